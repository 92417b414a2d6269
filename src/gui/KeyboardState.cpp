#include "gui/KeyboardState.h"

u8 KeyboardState[256];
