/** @file
 * The Glide back end's depth mapping and fog coordinates, as the vertex transform and the triangle slots use them.
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

/** Depth = z x `GlideDepthScale` + `GlideDepthOffset`; `BeginFrame` sets -65,535 and 65,535 (65,535 x (1 - z)). */
extern float GlideDepthScale;
extern float GlideDepthOffset;

/** 1 when the fog-coordinate extension is used; it selects the fog variants of the transform. */
extern i32 GlideFogCoordinates;

/**
 * Fog coordinate of each fog value f (0..255, 255 = no fog): entry f = 2 raised to (f - 255) / 16, so entry 255 is
 * 1.0 and entry 0 is 2 to the power -15.9375. Filled by `FillFogCoordinateTable` at every Glide start.
 */
extern float FogCoordinateTable[256];

/** Fills `FogCoordinateTable`. */
void FillFogCoordinateTable();
