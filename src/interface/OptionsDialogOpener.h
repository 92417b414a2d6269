/** @file
 * The options dialog as the game menu opens it: the program's dialog (OpenOptionsDialog) is installed at start-up;
 * null: the menu entry does nothing.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

/** Opens the options dialog (modal) on the live settings. */
extern void (*OptionsDialogOpener)();
