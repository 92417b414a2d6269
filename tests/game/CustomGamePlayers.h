/** @file
 * The players that a custom game's set-up leaves before its level starts, for tests that start a level.
 */
#pragma once

#include "game/Player.h"

/**
 * Players 0 (side 1) and 1 (side 2), each seeing only what it owns, as a custom game's set-up leaves them before the
 * level starts (the level's start creates their level players). Players in those two slots before are deleted: their
 * levels must be gone.
 */
inline void MakeCustomGamePlayers()
{
	for (i32 n = 0; n < 2; ++n)
	{
		delete PlayerTable[n];
		CPlayer* player = new CPlayer;
		player->number = n;
		player->ownBit = static_cast<u16>(1u << n);
		player->visionMask = player->ownBit;
		player->race = n + 1;
		PlayerTable[n] = player;
	}
}
