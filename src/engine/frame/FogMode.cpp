/*
 * Stores the requested fog mode, lowered to 1 where the driver lacks fog coordinates; the
 * effective mode is worked out afresh at each call.
 */
#include "engine/frame/FogMode.h"

#include "engine/view/View.h"
#include "render/RenderDriver.h"

i32 FogMode = 2;
float TerrainViewDistance = 50.0f;

void SetFogMode(i32 mode)
{
	const bool vertexFog = CRenderDriver::HasFogCoordinates != nullptr && CRenderDriver::HasFogCoordinates() != 0;
	FogMode = mode == 2 && !vertexFog ? 1 : mode;
}

i32 GetEffectiveFogMode()
{
	return FogMode == 2 && CurrentView.SelectedView >= 0 && CurrentView.CurrentCamera.Layer != 0 ? 1 : FogMode;
}
