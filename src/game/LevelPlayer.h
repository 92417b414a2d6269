/** @file
 * `CLevelPlayer` (class id 0x204): a player's state on one level.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

class CLevelMap;
class CPlayer;
class CSoundPack;
class CWorldObject;

/**
 * A player's state on one loaded level. So far the links to its player and its level; the rest follows with the
 * players' code.
 */
class CLevelPlayer : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x204). */
	static CClassRegistration classRegistration;

	CLevelPlayer() = default;

	/** 0x204. */
	u32 GetTypeId() const override { return 0x204; }

	/**
	 * Gives @p player a level-player on @p map in level slot @p slot (the player owns it from then on; its colour,
	 * side and vision are the player's). Answers it; the existing one when the player has one there already; null
	 * for a slot outside 0..3.
	 */
	static CLevelPlayer* CreateOnLevel(CPlayer* player, CLevelMap* map, i32 slot);
	/** Deletes @p player's level-player in @p slot, if any. */
	static void RemoveFromLevel(CPlayer* player, i32 slot);

	/** The level map of the level-player's level, or null. */
	CLevelMap* GetLevelMap() const { return levelMap; }

	CPlayer* player = nullptr;     ///< the player it belongs to; not owned
	i32 playerNumber = 0;          ///< its player's index, 0..15
	CLevelMap* levelMap = nullptr; ///< its level; not owned

	// What the active objects use of a level-player (game/LevelPlayerServices.cpp).

	/** Statistics slots of SpendMoney's reasons. */
	enum : i32
	{
		eSpentOnBuildings = 10,
		eSpentOnUnits = 11,
		eStatisticsSlots = 16,
	};

	/** The level-player's list of its buildings (counted references), created on first use; callers may remove
	 * dead entries from it. */
	CArchivedObjectArray<CWorldObject>* GetBuildingList();
	/** Gives @p unit, which needs supply, to one of the level-player's supply centres that accepts it. */
	void HandToSupplyCenter(CWorldObject* unit, i32 arg);
	/** When this level-player is the local one, the controller's under-attack flag and tick (through the local
	 * view's listener). */
	void NoteAttack();
	/** Tells the local interface that @p object changed (0 purchase refused, 2 parts exchanged, 3 shield changed). */
	void NotifyObjectChanged(CWorldObject* object, i32 kind);
	/** Plays sample @p index of the object's voice pack with @p arg (the health state); nothing for -1 or an object
	 * without a voice pack. */
	void PlayObjectTalk(CWorldObject* object, i32 index, i32 arg);
	/** The same, recording @p at as the latest event position of the player first. */
	void PlayObjectTalkAt(CWorldObject* object, i32 index, const CPosition& at, i32 arg);
	/** Plays sample @p index of the player talk pack; not 0 when it was played or queued. */
	i32 PlayPlayerTalk(i32 index, i32 delayed);
	/** The same, recording @p at first. */
	void PlayPlayerTalkAt(i32 index, const CPosition& at, i32 delayed);
	/** money -= amount; statistics slot @p reason and the spent total += amount. The caller checks the money. */
	void SpendMoney(i32 amount, i32 reason);
	/** money += amount; statistics slot @p reason and the spent total -= amount. */
	void RefundMoney(i32 amount, i32 reason);
	/** money += amount; statistics slot @p reason and the income total += amount. */
	void EarnMoney(i32 amount, i32 reason);
	/** money += amount; the income total and statistics slot 2 += amount. */
	void AddMoney(i32 amount);
	/** money -= amount; the income total and statistics slot 2 -= amount. */
	void RemoveMoney(i32 amount);
	/** money := amount; the income total and statistics slot 2 += amount (the new value, not the difference). */
	void SetMoney(i32 amount);

	/** The level-player's tick, run by its player's tick with its level as the current level. Answers 1. */
	int Tick(u32 tickFlags);

	u8 colour = 0;                         ///< the player's colour byte
	u8 side = 1;                           ///< 1, 2 or 3
	u16 visionMask = 0;                    ///< copy of the player's vision mask (own bit and allies): the shared vision
	i32 money = 0;                         ///< money on this level
	i32 exchangeCount = 0;                 ///< part and shield exchanges bought
	i32 unitsDestroyed[16] = {};           ///< per victim player number
	i32 buildingsDestroyed[16] = {};       ///< per victim player number
	i32 statistics[eStatisticsSlots] = {}; ///< money spent by reason
	i32 spentTotal = 0;                    ///< money spent in all
	i32 incomeTotal = 0;                   ///< money received in all
	u8 baseLevel = 0;                      ///< the level's role for the player (0, 1 or 2)
	CPosition lastEventPosition;           ///< latest event position (talk at a place)
	CArchivedObjectArray<CWorldObject>* buildingList = nullptr; ///< owned; see GetBuildingList

	~CLevelPlayer() override;
};

/**
 * What the local view does with the talk and the notices of the level-players: installed by the interface that shows
 * the game (null: nothing is played or shown). The level-player decides what is asked for; the listener plays it.
 */
class CLevelPlayerListener
{
public:
	virtual ~CLevelPlayerListener() = default;
	/** Object talk: sample @p index of @p voicePack for @p object; @p at is null without a position. */
	virtual void ObjectTalk(CLevelPlayer* levelPlayer, CWorldObject* object, CSoundPack* voicePack, i32 index,
							const CPosition* at, i32 arg) = 0;
	/** Player talk @p index; answers not 0 when it was played or queued. */
	virtual i32 PlayerTalk(CLevelPlayer* levelPlayer, i32 index, const CPosition* at, i32 delayed) = 0;
	/** An attack on one of the level-player's objects. */
	virtual void AttackNoted(CLevelPlayer* levelPlayer) = 0;
	/** An object of the level-player changed. */
	virtual void ObjectChanged(CLevelPlayer* levelPlayer, CWorldObject* object, i32 kind) = 0;
	/** A unit asks for supply. */
	virtual void SupplyRequested(CLevelPlayer* levelPlayer, CWorldObject* unit, i32 arg) = 0;
};

/** The listener of the local view, or null. */
extern CLevelPlayerListener* LevelPlayerListener;
