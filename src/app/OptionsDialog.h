/** @file
 * The options dialog: six tab pages (Graphics, Interface, Selection, Keyboard, Speed, Sound; the Selection and Sound
 * pages only in a game) over a copy of the settings record. Gamma, tunnel light, mouse sensitivity and music volume
 * show at once while a slider moves; OK reads every control back and applies the record, Cancel puts the previews
 * back. The player profile is saved whenever the dialog closes.
 *
 * The keyboard page lists the shortcuts of the game (or of the map editor) with their keys; a row is rebound by
 * pressing Enter (or double-clicking) and then the new key.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

/** Opens the options dialog (modal) on the live settings; pauses a single-player game while it is open. */
void OpenOptionsDialog();
