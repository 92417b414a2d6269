#include "engine/view/EarGains.h"

#include "engine/view/View.h"

CEarListener EarListener;
i32 SwapSoundChannels = 0;

namespace
{
float EarGain(float x, float y, float z, float side)
{
	const float dx = x - (EarListener.x + side * EarListener.sideX);
	const float dy = y - (EarListener.y + side * EarListener.sideY);
	const float dz = z - (EarListener.z + side * EarListener.sideZ);
	const float squared = dx * dx + dy * dy + dz * dz;
	// At the ear itself (and within about 5.5 units of it) the gain is full.
	if (squared <= 30.0f)
	{
		return 1.0f;
	}
	return 30.0f / squared;
}
} // namespace

void GetEarGains(float x, float y, float z, float* left, float* right)
{
	const float l = EarGain(x, y, z, -3.0f);
	const float r = EarGain(x, y, z, 3.0f);
	*left = SwapSoundChannels ? r : l;
	*right = SwapSoundChannels ? l : r;
}

void ListenFromCamera(const CCamera* camera)
{
	if (!camera)
	{
		EarListener.valid = 0;
		return;
	}
	EarListener.valid = 1;
	EarListener.tunnels = camera->Layer != 0 ? 1 : 0;
	EarListener.x = camera->X;
	EarListener.y = camera->Y;
	EarListener.z = camera->Height;
	// The camera looks along (-sin a, cos a) from its eye; its right hand lies a quarter turn on, at (-cos a, -sin a).
	EarListener.sideX = -camera->HeadingMatrix[0];
	EarListener.sideY = -camera->HeadingMatrix[1];
	EarListener.sideZ = 0.0f;
}
