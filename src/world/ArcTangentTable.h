/** @file
 * `ArcTangentTable`: the angle of a slope, in 1/256 turns, for the direction and heading computations.
 */
#pragma once

#include "platform/Types.h"

/** Entry i = round (atan (i / 256) * 128 / pi), i = 0 .. 256: 0 at entry 0, 32 (an eighth turn) at entry 256. */
extern const u8 ArcTangentTable[257];
