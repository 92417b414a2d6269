/** @file
 * `CObjectOwner`: the owner of the world's objects as the world reads it, a player's presence on one level. The
 * level player (game/LevelPlayer.h) is the only kind; the world holds its objects' owners through this class and hands
 * them out as `CLevelPlayer*` for the code above it.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/Position.h"

class CLevelMap;
class CLevelPlayer;
class CPlayer;
class CWorldObject;

/**
 * What the world objects read of their owner and ask it to do. The fields are the level player's own (it stores them
 * in its saved form); the functions answer for its player or reach the game's services (money, voice messages,
 * statistics, supply centres).
 *
 * Ownership: objects do not own their owner (the link is not counted). Threading: under the world semaphore.
 */
class CObjectOwner : public CFlaggedSerializable
{
public:
	/** Statistics words of SpendMoney's callers that exchange parts (the player statistics' numbering). */
	enum : i32
	{
		eSpentOnBuildings = 10,
		eSpentOnUnits = 11,
	};

	/** The level player this owner is. */
	virtual CLevelPlayer* AsLevelPlayer() = 0;

	CLevelMap* GetLevelMap() const { return levelMap; }

	// The owning player's relations, voice and kind; only while `player` is set.

	virtual u16 PlayerOwnBit() const = 0;
	virtual u16 PlayerAllyMask() const = 0;
	virtual u16 PlayerEnemyMask() const = 0;
	virtual u16 PlayerNeutralMask() const = 0;
	/** Not 0 when the player's objects hold voice packs. */
	virtual i32 PlayerVoice() const = 0;
	/** 1 human, 2 computer. */
	virtual i32 PlayerKind() const = 0;

	// The owning player's technology (only while `player` is set): the newest available version of a record, as the
	// technology state answers it.

	virtual i32 FindAvailableChassis(i32 recordId) const = 0;
	virtual i32 FindAvailablePart(i32 recordId) const = 0;
	virtual i32 FindAvailableKind3(i32 recordId) const = 0;
	virtual i32 FindAvailableShieldGenerator(i32 recordId) const = 0;

	// Money and statistics.

	/** money -= amount; statistics word @p slot and the spent total += amount. */
	virtual i32 SpendMoney(i32 amount, i32 slot) = 0;
	/** One part upgrade more in the statistics. */
	virtual void CountPartUpgrade() = 0;
	/** One object of player @p victimPlayer (0..15) destroyed: a building, or else a unit. */
	virtual void CountObjectDestroyed(i32 victimPlayer, bool building) = 0;

	// Notices, voice messages and supply.

	/** An attack on one of the owner's objects. */
	virtual void NoteAttack() = 0;
	/** One of the owner's objects was hit. */
	virtual void NoteBattle() = 0;
	/** @p object changed (0 purchase refused, 2 parts exchanged, 3 shield changed). */
	virtual void NotifyObjectChanged(CWorldObject* object, i32 kind) = 0;
	/** Unit remark @p kind of @p object with @p variant (the health state). */
	virtual void PlayObjectTalk(CWorldObject* object, i32 kind, i32 variant) = 0;
	/** The same, recording @p at as the latest event position. */
	virtual void PlayObjectTalkAt(CWorldObject* object, i32 kind, const CPosition& at, i32 variant) = 0;
	/** Announcement @p kind, waiting with @p delayed; not 0 when it was played or queued. */
	virtual i32 PlayPlayerTalk(i32 kind, i32 delayed) = 0;
	/** The same, recording @p at. */
	virtual void PlayPlayerTalkAt(i32 kind, const CPosition& at, i32 delayed) = 0;
	/** Announcement @p kind at @p at, at once, for the first level player on this level of each ally of the owning
	 * player. */
	virtual void PlayAlliesTalkAt(i32 kind, const CPosition& at) = 0;
	/** Hands @p unit to a supply centre (see CLevelPlayer::HandToSupplyCenter); answers its index there, or -1. */
	virtual i32 HandToSupplyCenter(CWorldObject* unit, i32 urgent) = 0;
	/** The building list, created when there is none. */
	virtual CArchivedObjectArray<CWorldObject>* GetBuildingList() = 0;

	// Fields (stored by the level player, in its order).

	CPlayer* player = nullptr;     ///< the owning player; not owned
	CLevelMap* levelMap = nullptr; ///< the level; not owned
	u16 ownBit = 1;                ///< 1 << player index
	i32 playerNumber = 0;          ///< player index, 0..15
	u8 colour = 0;                 ///< colour index (the player index); objects take it when given
	u16 visionMask = 0;            ///< the owner's own-or-allies mask: the shared vision
	i32 money = 0;                 ///< money on this level
	u8 side = 1;                   ///< the owner's side 1..3 (not stored: SetPlayer and Load take it from the player)
};

/** The level player that @p owner is; null for null. */
inline CLevelPlayer* LevelPlayerOf(CObjectOwner* owner)
{
	return owner ? owner->AsLevelPlayer() : nullptr;
}

/**
 * An active object's link to its owner, not counted. The world reads the owner through Get; the code above the world
 * sees the level player itself: the link converts to `CLevelPlayer*` and `->` reaches the level player's members.
 */
class COwnerLink
{
public:
	CObjectOwner* Get() const { return owner; }
	void Set(CObjectOwner* newOwner) { owner = newOwner; }

	operator CLevelPlayer*() const { return LevelPlayerOf(owner); }
	CLevelPlayer* operator->() const { return owner->AsLevelPlayer(); }
	explicit operator bool() const { return owner != nullptr; }

private:
	CObjectOwner* owner = nullptr;
};

/**
 * The owner that a level file names by player index: player @p player's level player on level slot @p slot, null for
 * none (an index outside 0..15, an absent player). The program installs the player table's at start-up; null finds
 * none, and objects read from level files stay without owner.
 */
extern CObjectOwner* (*LevelFileOwnerSource)(i32 player, i32 slot);
