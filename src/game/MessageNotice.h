/** @file
 * A notice that the game shows the player in a message box with one button, raised above the panels (a player
 * eliminated, a mission won or lost). The GUI toolkit draws the box; the program installs MessageNoticeShower at
 * start-up. Until then a notice is not shown.
 *
 * Main thread and game thread, under the world semaphore.
 */
#pragma once

/** Shows @p text in the box; null while not installed. */
extern void (*MessageNoticeShower)(const char* text);

/** Shows @p text through MessageNoticeShower; nothing when it is not installed. */
void ShowMessageNotice(const char* text);
