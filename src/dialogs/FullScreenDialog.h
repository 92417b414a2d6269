/** @file
 * What the full-screen dialogs (the designers, the research dialog, the end-of-mission screen) and the smaller in-game
 * dialogs share: the open flag (`FullScreenDialogOpen`, with the interface's state), centring in the part of the screen
 * the game-screen windows leave free, and switching the game screen's tool tips off while a full-screen dialog covers
 * it.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "interface/Interface.h"
#include "platform/Types.h"

/**
 * The top-left point at which a window of @p width x @p height is centred in the screen area that the top bar, the
 * panel window and the production window leave free (by the layout bits of `InterfaceFlags`).
 */
void CenterInFreeScreenArea(i32 width, i32 height, i32& x, i32& y);

/**
 * Turns the tool tips of the game screen's panel and production window off (0) while a full-screen dialog opens and
 * on again (1) when it closes; only the current page of each tab control shows its tips again.
 */
void SetGameScreenToolTips(i32 enable);
