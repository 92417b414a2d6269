/** @file
 * The sound pass counter: raised by 1 at the start of every sound update (UpdateSound).
 */
#pragma once

#include "platform/Types.h"

/** The stamp of the map objects' sound-side search, so that an object listed in several blocks is heard once per
 * update. */
extern u32 SoundUpdateCounter;

/** Points the map objects' search stamps (SearchStampSources) at the renderer's frame counter and at this counter;
 * installed at start-up, main thread, before any level is loaded. */
void InitSearchStampSources();
