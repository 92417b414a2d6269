/*
 * Keeps a beam stretched between two towers, which it holds by reference from Connect until it is
 * destroyed. Connect stores the end point before it places the beam at the start, and visibility
 * is asked of the towers. Update only turns the animation counter.
 */
#include "objects/LaserWallBeam.h"

#include "objects/Weapon.h"
#include "world/RecordIo.h"

constinit CObjectPool LaserWallBeamPool(sizeof(CLaserWallBeam));

CClassRegistration CLaserWallBeam::classRegistration(0x1100401, sizeof(CLaserWallBeam),
													 CreateRegisteredObject<CLaserWallBeam>);

namespace
{
/** Ticks of the beam's animation cycle, less one. */
constexpr i32 BeamCycle = 10;
} // namespace

CLaserWallBeam::CLaserWallBeam()
{
	lifetimeRemaining = BeamCycle;
	lifetimeTotal = BeamCycle;
}

CLaserWallBeam::~CLaserWallBeam()
{
	towerA.Reset();
	towerB.Reset();
}

int CLaserWallBeam::Save(CStream& stream)
{
	if (!CBeam::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Ref(towerA);
	io.Ref(towerB);
	return stream.status == 0 ? 1 : 0;
}

int CLaserWallBeam::Load(CStream& stream)
{
	if (!CBeam::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	io.Ref(towerA);
	io.Ref(towerB);
	// The lifetime is not saved: a loaded beam starts its cycle again.
	lifetimeRemaining = lifetimeTotal = BeamCycle;
	return 1;
}

i32 CLaserWallBeam::PlaceAtCell(i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CLaserWallBeam::Update(i32)
{
	// The old value is tested, so a counter at 0 drops to -1 and is set back to 10 within the same
	// call.
	if (lifetimeRemaining-- <= 0)
	{
		lifetimeRemaining = lifetimeTotal;
	}
	return 1;
}

i32 CLaserWallBeam::IsSeenBy(u16 mask)
{
	CMapObject* a = dynamic_cast<CMapObject*>(towerA.Get());
	CMapObject* b = dynamic_cast<CMapObject*>(towerB.Get());
	return a && b && a->IsSeenBy(mask) && b->IsSeenBy(mask) ? 1 : 0;
}

void CLaserWallBeam::Connect(CWorldObject* a, CWorldObject* b, const CPosition& start, const CPosition& end)
{
	// The new count is taken before Reset lets go of the old one, so connecting the same tower
	// again cannot free it in between.
	if (a)
	{
		a->AddRef();
	}
	towerA.Reset(a);
	if (b)
	{
		b->AddRef();
	}
	towerB.Reset(b);
	endPoint = end;
	const u8 heading = DirectionOf(static_cast<i32>(end.x) - start.x, static_cast<i32>(end.y) - start.y);
	(void)SetPosition(start, heading, 0, 0, 1);
}

void CLaserWallBeam::RemoveIfPlaced()
{
	if (flags & eFlagInitialised)
	{
		RemoveFromMap(0);
	}
}
