/** @file
 * The removals the level's mission script hears of: the computer player of every player (a human player's too)
 * passes on each unit and building its player loses. The script runtime's start installs MissionRemovalHooks with
 * the mission handles (InstallScriptMissionResolver); until then nobody hears them.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

class CLevelMap;
class CWorldObject;

/** Null members: not installed. */
struct SMissionRemovalHooks
{
	/** @p unit of a player on @p level was removed. */
	void (*unitRemoved)(const CLevelMap* level, CWorldObject* unit);
	/** @p building of a player on @p level was removed. */
	void (*buildingRemoved)(const CLevelMap* level, CWorldObject* building);
};

extern SMissionRemovalHooks MissionRemovalHooks;
