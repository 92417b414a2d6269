/*
 * Sets up a model's shape data and moves it to and from a binary stream, behind a magic number and
 * a version. Loading and saving list the same fields in the same order, so a change to one needs
 * the same change to the other. The drawing and light methods are neutral defaults for derived
 * models to override.
 */
#include "world/ModelPart.h"

#include "base/Stream.h"

namespace
{
constexpr u32 MeshMagic = 0x4853454D; // "MESH"
constexpr u32 MeshVersion = 1;
} // namespace

CModelPart::CModelPart()
{
	// Zero is a valid slot coordinate, so absence has to be marked explicitly.
	for (CModelSlot& slot : Slots)
	{
		slot = CModelSlot{AbsentSlot, 0, 0, 0, 0};
	}
}

CModelPart::~CModelPart() = default;

int CModelPart::LoadBinary(CStream& stream)
{
	u32 magic = 0;
	u32 version = 0;
	stream.Read(&magic, 4).Read(&version, 4);
	// A wrong header is refused before any member is overwritten; a read failing later can leave
	// the part half filled.
	if (stream.status != 0 || magic != MeshMagic || version != MeshVersion)
	{
		return 0;
	}
	stream.Read(&IsEffect, 4).Read(&Footprint, 4).Read(&FrameCounts, 4).Read(&Frames, 4);
	stream.Read(GunPoints, sizeof GunPoints).Read(SpotLights, sizeof SpotLights).Read(OmniLights, sizeof OmniLights);
	stream.Read(BoxHeights, sizeof BoxHeights).Read(BoxSides, sizeof BoxSides);
	stream.Read(FootprintWords, sizeof FootprintWords).Read(SideWords, sizeof SideWords);
	stream.Read(Slots, sizeof Slots).Read(Extents, sizeof Extents);
	return stream.status == 0 ? 1 : 0;
}

int CModelPart::SaveBinary(CStream& stream) const
{
	const u32 head[2] = {MeshMagic, MeshVersion};
	stream.Write(head, sizeof head).Write(&IsEffect, 4).Write(&Footprint, 4).Write(&FrameCounts, 4).Write(&Frames, 4);
	stream.Write(GunPoints, sizeof GunPoints).Write(SpotLights, sizeof SpotLights).Write(OmniLights, sizeof OmniLights);
	stream.Write(BoxHeights, sizeof BoxHeights).Write(BoxSides, sizeof BoxSides);
	stream.Write(FootprintWords, sizeof FootprintWords).Write(SideWords, sizeof SideWords);
	stream.Write(Slots, sizeof Slots).Write(Extents, sizeof Extents);
	return stream.status == 0 ? 1 : 0;
}

i32 CModelPart::Render(const CModelOwner*)
{
	return 0;
}

void CModelPart::AddLights(const CModelOwner*) {}
void CModelPart::AddSpotLights(const CModelOwner*) {}
void CModelPart::DrawLightCones(const CModelOwner*) {}

u8 CModelPart::GetBarrelAngle() const
{
	return 0;
}
