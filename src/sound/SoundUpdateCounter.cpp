/*
 * Defines the update counter and registers it, by address, as a stamp source.
 */
#include "sound/SoundUpdateCounter.h"

#include "render/RenderDriver.h"
#include "world/MapObject.h"

u32 SoundUpdateCounter = 0;

void InitSearchStampSources()
{
	SearchStampSources[0] = &FrameNumber;
	SearchStampSources[1] = &SoundUpdateCounter;
}
