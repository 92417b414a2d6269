/*
 * Defines the shared drawing values with neutral starts: zero offsets, full tint, no overlay.
 */
#include "engine/frame/ScreenAdjust.h"

float AdjustXYLeft = 0.0f;
float AdjustXYRight = 0.0f;
float AdjustUVLeft = 0.0f;
float AdjustUVRight = 0.0f;
u32 RenderedFrameCounter = 0;
u32 ModelTurnIndex = 0;
u32 ModelTint = 0xFFFFFFFF;
u32 ModelOverlayLevel = 0;
