/** @file
 * Engine values that screen-quad drawing reads: the screen and texture adjustments from the registry key
 * `Graphics\Textures`, the rendered-frame counter, and the model tint and overlay level of models drawn in windows.
 */
#pragma once

#include "platform/Types.h"

/** Screen offsets in pixels added to the start and end coordinates of every screen quad. */
extern float AdjustXYLeft;
extern float AdjustXYRight;
/** Texture offsets: 32 times each is added to the start and end pixel edges before dividing by the texture size. */
extern float AdjustUVLeft;
extern float AdjustUVRight;
/** One step per rendered frame. */
extern u32 RenderedFrameCounter;
/** The 8-bit turn phase of models that turn by themselves; set once per drawn frame by the GUI. */
extern u32 ModelTurnIndex;
/** Packed tint of models and the per-object overlay level (0: none). */
extern u32 ModelTint;
extern u32 ModelOverlayLevel;
