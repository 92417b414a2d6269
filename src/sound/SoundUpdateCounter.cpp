#include "sound/SoundUpdateCounter.h"

u32 SoundUpdateCounter = 0;
