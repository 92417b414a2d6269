/** @file
 * The sound update counter: a value that changes once per sound update.
 */
#pragma once

#include "platform/Types.h"

/** Incremented by every sound update; map objects read it as the stamp of their sound-side search. */
extern u32 SoundUpdateCounter;
