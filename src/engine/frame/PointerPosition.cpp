/*
 * Defines the shared pointer state, zero until the interface first sets it.
 */
#include "engine/frame/PointerPosition.h"

i32 PointerX = 0;
i32 PointerY = 0;
i32 PointerWheel = 0;
