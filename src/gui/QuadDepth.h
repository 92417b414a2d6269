/** @file
 * The depth at which the interface draws its quads. Main thread only.
 */
#pragma once

#include "platform/Types.h"

/** The depth of a GUI quad drawn with window drawing flags @p flags (bit 0: nearer; bit 1: at the far plane): what a
 * control that draws quads of its own uses, so that the cursor, drawn nearer than any, stays over it. */
float QuadDepth(u32 flags);
