#include "engine/view/EarGains.h"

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
