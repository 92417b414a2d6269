/** @file
 * The console line of a level, which the mission scripts write: the game controller keeps one a level and shows the
 * one of the level in view. The program installs MissionConsoleHooks at start-up; until then the texts go nowhere.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CCountedString;
class CLevelMap;

/** Null members drop the text. */
struct SMissionConsoleHooks
{
	/** Sets @p level's console line to @p text. */
	void (*text)(CLevelMap* level, const CCountedString& text);
	/** The same, with @p text in player @p player's colour. */
	void (*colouredText)(CLevelMap* level, i32 player, const CCountedString& text);
};

extern SMissionConsoleHooks MissionConsoleHooks;
