/** @file
 * The terrain's fog mode and view distance as the frame reads them: whether fog of war and the distance fog go into
 * the driver's per-vertex fog (mode 2, the picture then clears to the fog colour) or darken the vertices (mode 1).
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

/** 1: fog darkens the vertex shade; 2: it goes into the per-vertex fog. 2 at start. */
extern i32 FogMode;
/** Length of the drawn terrain (the view range option, 50 at start); the frame time steers it by 0.25 a frame, the
 * terrain clamps it per view. */
extern float TerrainViewDistance;

/** `FogMode` = @p mode, except that 2 becomes 1 on a back end that does not fog from per-vertex values. */
void SetFogMode(i32 mode);
/** `FogMode`, but 1 when it is 2 and the selected view looks at the tunnel level. */
[[nodiscard]] i32 GetEffectiveFogMode();
