/*
 * Holds the shared drawing state of the model renderers and saves and restores the object matrix
 * on a fixed-size stack.
 */
#include "engine/model/ModelDraw.h"

CModelCamera ModelCamera;
CMatrix ObjectMatrixStack[ObjectMatrixStackSize];
i32 ObjectMatrixDepth = 0;
u8 ObjectDirection = 0;
u8 ObjectPitch = 0;
u8 RotorPhase = 0;
u32 SnowCoverCode = 0;
i32 MeshSnowEnabled = 1;
u32 ModelDrawTick = 0;

void SetModelCamera(i32 direction, i32 tiltStep, float scale, i32 layer)
{
	ModelCamera.Direction = static_cast<u8>(direction & 255);
	ModelCamera.TiltStep = static_cast<u8>(tiltStep & 255);
	ModelCamera.Scale = scale;
	ModelCamera.Layer = layer;
}

i32 PushObjectMatrix()
{
	if (ObjectMatrixDepth >= ObjectMatrixStackSize)
	{
		return 0;
	}
	ObjectMatrixStack[ObjectMatrixDepth++] = ObjectMatrix;
	return 1;
}

void PopObjectMatrix(i32 count)
{
	for (i32 i = 0; i < count && ObjectMatrixDepth > 0; ++i)
	{
		// After pushing A, B and C, a count of 2 restores B and leaves A on the stack.
		ObjectMatrix = ObjectMatrixStack[--ObjectMatrixDepth];
	}
}
