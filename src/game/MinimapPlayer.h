/** @file
 * The minimap's viewing player as the players see it. The minimap (level/Minimap.cpp) views the map as one player
 * and keeps a pointer to it; a player that is deleted must not stay that viewer. The minimap fills this in as the
 * program starts, beside its drawing for the world objects (world/LocalView.h), so that whatever program or test has
 * a minimap has it; null members: no minimap, nothing to let go.
 *
 * Under the world semaphore.
 */
#pragma once

class CPlayer;

struct SMinimapPlayerHooks
{
	/** @p player is being deleted: the minimap stops viewing the map as it when it does. */
	void (*release)(const CPlayer* player);
};
/** The installed hooks. */
extern SMinimapPlayerHooks MinimapPlayerHooks;
