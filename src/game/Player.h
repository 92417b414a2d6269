/** @file
 * `CPlayer` (class id 0x404): one of the 16 players of a game, and the player table.
 */
#pragma once

#include "base/Serializable.h"
#include "game/TechnologyState.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CLevelPlayer;

/**
 * A player of the game. So far its index and its level-players (its state on each loaded level); the rest of the
 * player follows with the players' code.
 */
class CPlayer : public CFlaggedSerializable
{
public:
	/** Level slots a player can have a level-player on. */
	static constexpr i32 eLevelSlots = 4;

	/** Node of the class registry (class id 0x404). */
	static CClassRegistration classRegistration;

	CPlayer() = default;

	/** 0x404. */
	u32 GetTypeId() const override { return 0x404; }

	/** The level-player on the level in @p levelSlot (0..3), or null. */
	CLevelPlayer* GetLevelPlayer(i32 levelSlot) const;

	i32 number = 0;                                      ///< the player index, 0..15
	CLevelPlayer* levelPlayers[eLevelSlots] = {nullptr}; ///< not owned here

	// What the world objects read of a player.

	u16 ownBit = 0;              ///< 1 << number; the fog plane and the visibility masks are tested with it
	u16 allyMask = 0;            ///< the allies' bits
	u16 visionMask = 0;          ///< own bit and allies' bits
	u16 visionComplement = 0;    ///< ~visionMask
	u16 neutralMask = 0;         ///< neutral players
	u16 enemyMask = 0;           ///< enemy players
	i32 kind = 0;                ///< player kind (1: the kind object creation tests for)
	i32 voice = 0;               ///< active objects hold a voice pack only while this is not 0
	i32 race = 0;                ///< the side 1..3; compared with a parameter table's race
	CTechnologyState technology; ///< what the player has researched
};

/** Number of player slots. */
constexpr i32 MaxPlayers = 16;

/** The players by index; null for an absent player. */
extern CPlayer* PlayerTable[MaxPlayers];
