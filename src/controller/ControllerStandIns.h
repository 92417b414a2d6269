/** @file
 * Settings of the controller that the mouse input reads.
 */
#pragma once

#include "platform/Types.h"

/** Non-zero while the projected selection rectangle setting is on: a dragged rectangle turns with the camera. */
i32 GetProjectedSelectionOption();
