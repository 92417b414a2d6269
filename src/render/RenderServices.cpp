/*
 * Do-nothing defaults fill the service table from static initialization, so a driver can call an
 * entry without a null check before the engine installs its own.
 */
#include "render/RenderServices.h"

namespace
{
void NoTextureRef(CTexture*) {}

i32 NoTextureRelease(CTexture*)
{
	return 0;
}

void NoTextureSelect(CTexture*, u32, u32) {}

u32 NoTextureStatus(const CTexture*)
{
	return 0;
}

u32 NoPartTextureStatus(const CVertexBlock*)
{
	return 0;
}

void NoResidentImages() {}

void NoDisplayPrint(i32, i32, const char*, ...) {}

i32 NoTerrainMesh(const CTerrainBackEnd&, i32, i32)
{
	return 0;
}

void NoTerrainDecal(const CTerrainBackEnd&, ETerrainDecalKind, i32, i32, i32, i32, float, float, i32, float, float,
					float, float, const float*, float, i32)
{
}
} // namespace

// Initialized by position: the order here must follow the member order of SRenderServices.
SRenderServices RenderServices = {
	NoTextureRef,     NoTextureRelease, NoTextureSelect, NoTextureStatus, NoPartTextureStatus,
	NoResidentImages, NoDisplayPrint,   NoTerrainMesh,   NoTerrainDecal,
};
