#include "engine/frame/ScreenAdjust.h"

#include "engine/settings/GraphicsSettings.h"

float& AdjustXYLeft = GraphX1;
float& AdjustXYRight = GraphX2;
float& AdjustUVLeft = GraphS1;
float& AdjustUVRight = GraphS2;
u32 RenderedFrameCounter = 0;
u32 ModelTurnIndex = 0;
u32 ModelTint = 0xFFFFFFFF;
u32 ModelOverlayLevel = 0;
