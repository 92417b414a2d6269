/** @file
 * How a won or lost game without a campaign ends: the interface shows the text in a box whose OK ends the mission
 * and leads to the mission's statistics. The program installs MissionEndShower at start-up; until then the text is
 * only shown as a notice (ShowMessageNotice) and the game runs on.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

/** Shows @p text and ends the mission once the player has answered it. */
extern void (*MissionEndShower)(const char* text);
