/** @file
 * `CLevelPlayer` (class id 0x204): a player's presence on one loaded level.
 *
 * The class is spread over several files: LevelPlayer.cpp (fields, binding, tick, persistence), LevelPlayerOrders.cpp
 * (the order queue), LevelPlayerServices.cpp (money, lists, numbers, notifications, voice messages, statistics),
 * LevelPlayerQueries.cpp (resource questions and the area operations).
 */
#pragma once

#include "base/DynArray.h"
#include "base/Guid.h"
#include "base/ObjectArchive.h"
#include "base/Serializable.h"
#include "game/PlayerStatistics.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectOwner.h"
#include "world/Position.h"
#include "world/UnitDesign.h"

#include <vector>

class CCommand;
class CComputerPlayer;
class CLevelMap;
class CLevelPlayerController;
class CPlayer;
class CPlayerBuilding;
class CSoundPack;
class CWorldObject;
struct SSupplyTarget;

/**
 * A list of counted object references that a level player keeps: null until the first insertion, deleted when a
 * removal empties it. Every walk drops the entries whose object is no longer attached (see NextLiveObject).
 */
typedef CArchivedObjectArray<CWorldObject> CLazyList;

/**
 * The live-entry walk of a lazy list: from @p index on, entries whose object is no longer attached (flags bit 0) are
 * released and removed, and the first live object is answered with @p index at it; null at the end. The caller
 * advances @p index itself. An emptied list stays in place (only the removal operations delete it).
 */
CWorldObject* NextLiveObject(CLazyList* list, i32& index);
/** Releases and removes entry @p index of @p list; the later entries move down. */
void RemoveListEntry(CLazyList& list, i32 index);
/** Appends @p object with a new reference, creating the list on first use. */
void AddToLazyList(CLazyList*& list, CWorldObject* object);
/** Removes the first entry that is @p object (live-entry walk); the list is deleted when it becomes empty. */
void RemoveFromLazyList(CLazyList*& list, CWorldObject* object);

/** One order waiting in a level player's queue for the next tick. Copies add references; destruction drops them. */
struct CQueuedOrder
{
	/** Entry kinds. */
	enum : u32
	{
		eCommand = 0,
		eAddDesign = 1,
		eUpdateDesign = 2,
	};

	CQueuedOrder() = default;
	CQueuedOrder(const CQueuedOrder& other);
	CQueuedOrder& operator=(const CQueuedOrder& other);
	~CQueuedOrder();

	u32 kind = eCommand;
	CCommand* command = nullptr; ///< counted; kind 0 only
	CLazyList units;             ///< counted, in selection order; kind 0 only
	CUnitDesign design;          ///< kinds 1 and 2
};

/**
 * A player's presence on one loaded level: the lists of its units, buildings, modules, construction sites, power
 * sources and platoons there, its money, the orders that arrived since the last tick, its voice messages, its
 * computer player and its statistics. Every unit, building and platoon of the level reaches its owner through one.
 *
 * Ownership: the level player owns its lists and the references in them, the order queue, the waiting suppliers,
 * the delayed voice messages, the numbering nodes and the statistics; it holds one reference to the transport centre,
 * the talk pack and the computer player. It does not own its player, its level map or its game controller.
 *
 * Threading: everything runs under the world semaphore, on the game thread during a tick or on the main thread while
 * it holds the semaphore.
 */
class CLevelPlayer final : public CObjectOwner
{
public:
	/** Node of the class registry (class id 0x204). */
	static CClassRegistration classRegistration;

	static_assert(static_cast<i32>(eSpentOnBuildings) == CPlayerStatistics::eSpentOnBuildings &&
					  static_cast<i32>(eSpentOnUnits) == CPlayerStatistics::eSpentOnUnits,
				  "the owner's statistics words of part exchanges");

	/** Headquarters computer-player modes. */
	enum : u8
	{
		eModeResearch = 1,
		eModeConstruction = 2,
		eModeCannons = 4,
		eModeDefence = 8,
	};

	/** Every field empty, sending to base and counted in results on, a computer player of its own. */
	CLevelPlayer();
	~CLevelPlayer() override;
	CLevelPlayer(const CLevelPlayer&) = delete;
	CLevelPlayer& operator=(const CLevelPlayer&) = delete;

	/** 0x204. */
	u32 GetTypeId() const override { return 0x204; }
	/** Reads the stored form (see LevelPlayer.cpp); 0 only when the flags word cannot be read. A bad member sets the
	 * stream's status 2 and the rest is still read. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the stored form; 0 only when the flags word cannot be written. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** Stores the current day phase, so that the first tick sees no change of phase. */
	void SetAttached() override;

	// The owner as the world reads it (LevelPlayer.cpp).

	CLevelPlayer* AsLevelPlayer() override { return this; }
	u16 PlayerOwnBit() const override;
	u16 PlayerAllyMask() const override;
	u16 PlayerEnemyMask() const override;
	u16 PlayerNeutralMask() const override;
	i32 PlayerVoice() const override;
	i32 PlayerKind() const override;
	i32 FindAvailableChassis(i32 recordId) const override;
	i32 FindAvailablePart(i32 recordId) const override;
	i32 FindAvailableKind3(i32 recordId) const override;
	i32 FindAvailableShieldGenerator(i32 recordId) const override;
	void CountPartUpgrade() override;
	void CountObjectDestroyed(i32 victimPlayer, bool building) override;
	void PlayAlliesTalkAt(i32 kind, const CPosition& at) override;

	/**
	 * Gives @p player a level player on @p map in level slot @p slot, in the binding order (construction, SetAttached,
	 * the player's slot, SetPlayer, SetLevel with role 0). Answers it; the existing one when the player has one there
	 * already; null for a slot outside 0..3.
	 */
	static CLevelPlayer* CreateOnLevel(CPlayer* player, CLevelMap* map, i32 slot);
	/** Deletes @p player's level player in @p slot, if any. */
	static void RemoveFromLevel(CPlayer* player, i32 slot);

	// Binding.

	/** Binds the owner: own bit, index, colour, shared vision, side and the local player's talk pack. Null changes
	 * only the owner. */
	void SetPlayer(CPlayer* newPlayer);
	/** Stores the level, its level-table slot and the level's role for the player (0, 1 base level, 2). */
	void SetLevel(CLevelMap* map, u8 role);
	/** Becomes (controller) or stops being (null) the local player's view of the level. */
	void SetGameController(CLevelPlayerController* controller);
	CLevelPlayerController* GetGameController() const { return gameController; }
	i32 GetLevelIndex() const { return levelIndex; }
	CComputerPlayer* GetComputerPlayer() const { return computerPlayer; }
	CWorldObject* GetTransportCenter() const { return transportCenter; }
	/** The address of the list pointer, so that callers can walk and prune the lazy list. */
	CLazyList** GetPowerSourceList() { return &powerSources; }
	CLazyList** GetBuildingListAddress() { return &buildings; }
	CLazyList** GetModuleList() { return &modules; }
	CLazyList** GetConstructionSiteList() { return &constructionSites; }
	CLazyList** GetPlatoonList() { return &platoons; }
	CLazyList** GetUnitList() { return &units; }
	/** The building list, created when there is none (for callers that add and prune themselves). */
	CLazyList* GetBuildingList() override;

	/**
	 * The tick: the queued orders, the day phase of side-3 power sources, the platoons, the delayed voice messages.
	 * Run by the player's tick with this level as the current level. Answers 1.
	 */
	int Tick(u32 tickFlags);
	/** Empties and deletes the object lists, empties the waiting list and the order queue, drops the transport
	 * centre; money, numbers, delayed voice messages and statistics stay. */
	void Clear();
	/** Level slot @p slot leaves the level table: its objects of this player's lists are told, and the waiting list
	 * and the order queue drop what lies on that level. */
	void OnLevelRemoved(i32 slot);
	/** Registers the id of every live platoon (after a game is loaded). */
	void RegisterPlatoonIds();

	/** 0..100: the sunlight of day phase @p phase. */
	static i32 SunlightPercent(i32 phase);

	// Orders (LevelPlayerOrders.cpp). Nothing queued acts before the next tick.

	/** Queues @p command for the live units of @p unitList (detached entries leave the caller's list). */
	void QueueCommand(CCommand* command, CLazyList* unitList);
	/** Queues a design to add. */
	void QueueAddDesign(const CUnitDesign& newDesign);
	/** Queues a design whose stored twin of the same number takes its content. */
	void QueueRemoveDesign(const CUnitDesign& newDesign);
	/** Carries out a player-level command (kinds 278..288, 290, 292..294); 1 for those kinds, else 0. */
	i32 ExecutePlayerCommand(CCommand* command);
	/** Command 277: a new platoon of @p unitList. */
	void CreatePlatoonFromUnits(CLazyList& unitList);
	/** Command 289: the own moving units of @p unitList go to ally @p receiver's level player here. */
	void GiveUnitsToPlayer(i32 receiver, CLazyList& unitList);
	/** Command 291: the scripts of the own units and platoons of @p unitList; 0 for a null @p guid. */
	i32 SetScriptsByGuid(const GUID& guid, CLazyList& unitList);
	/** The definition of the next platoon, advancing the platoon counter; -1 without a platoon table. */
	i32 NextPlatoonDefinition();

	// Money (LevelPlayerServices.cpp). Money may go negative: callers check the balance.

	/** money -= amount; statistics word @p slot and the spent total += amount. */
	i32 SpendMoney(i32 amount, i32 slot) override;
	/** money += amount; statistics word @p slot and the spent total -= amount. */
	void RefundMoney(i32 amount, i32 slot);
	/** money += amount; statistics word @p slot and the income total += amount. */
	void EarnMoney(i32 amount, i32 slot);
	/** money += amount; the income total and statistics word 2 += amount. */
	void AddMoney(i32 amount);
	/** money -= amount; the income total and statistics word 2 -= amount. */
	void RemoveMoney(i32 amount);
	/** money := amount; the income total and statistics word 2 += amount (the new value, not the difference). */
	void SetMoney(i32 amount);

	// Military units limit.

	/** The granted cost: 0 when the owner's limit is on and too little is left, else @p cost (charged when on). */
	i32 ReserveUnitsLimit(i32 cost);
	/** Gives @p cost back to the owner's limit when it is on. */
	void ReleaseUnitsLimit(i32 cost);
	/** The limit cost of @p unit: 0 unless military or a sapper, else its definition's cost with shield and parts. */
	static i32 GetUnitLimitCost(CWorldObject* unit);

	// Lists.

	/** Lists @p unit; @p kind 0 charges the limit and counts a gain, 1 counts without charging, 2 and 3 count their
	 * own words and charge. */
	void AddUnit(CWorldObject* unit, i32 kind, i32 argument);
	/** Removes @p unit; @p reason 0 (lost), 1 or 2 count and give the limit back, others neither. */
	void RemoveUnit(CWorldObject* unit, i32 reason);
	void AddBuilding(CWorldObject* building);
	void RemoveBuilding(CWorldObject* building);
	i32 AddModule(CWorldObject* parent, CWorldObject* module, i32 notify);
	void RemoveModule(CWorldObject* parent, CWorldObject* module);
	void AddConstructionSite(CWorldObject* building);
	void RemoveConstructionSite(CWorldObject* building);
	void AddPowerSource(CWorldObject* building);
	void RemovePowerSource(CWorldObject* building);
	void AddPlatoon(CWorldObject* platoon);
	void RemovePlatoon(CWorldObject* platoon);
	/**
	 * Hands @p unit to the supply centre that already serves it, else to the best one (FindSupplyCenter), queued
	 * now with the urgent flag @p urgent; answers its index there. Without any supply centre the unit waits for one
	 * (answer: its index in the waiting list when it was there already, else -1).
	 */
	i32 HandToSupplyCenter(CWorldObject* unit, i32 urgent) override;
	/** For a live @p unit: the best supply centre queues it at @p queuedTick, else the unit waits for one. */
	void HandToSupplyCenterOrWait(CWorldObject* unit, i32 queuedTick);
	/** Hands the live units of @p entries (the targets of @p building, a centre going away) to the other supply
	 * centres, keeping each entry's queued tick and urgent flag; units without a centre wait. */
	void HandUnitsToSupplyCenters(CWorldObject* building, const std::vector<SSupplyTarget>& entries);
	/** The waiting list: the index of @p unit, or -1. */
	i32 FindWaitingSupplier(const CWorldObject* unit) const;
	/** The supply centre (building of kind 8) that @p unit is best sent to, other than @p excluded; null for none.
	 * See SupplyCenterBeats. */
	CWorldObject* FindSupplyCenter(CWorldObject* unit, CWorldObject* excluded);

	// The transport centre: the building of kind 29 where the player's transporter lands (SupplyCenters.cpp).

	/** The number of live buildings of kind 29 in the building list. */
	i32 CountTransportCenters();
	/** With @p flag, @p building becomes the transport centre; without, the first other live building of kind 29
	 * does. Answers 1, or 0 when there is no other one (nothing changes). */
	i32 SetTransportCenter(CWorldObject* building, i32 flag);
	/**
	 * The transport centre; without one a landing base of the first kind-29 definition available on this level is
	 * placed at the first free cell near the player's start point, else inside the level's border, and answered.
	 * Null when no such definition is available or no cell takes it.
	 */
	CWorldObject* GetOrCreateLandingBase();
	/** A new transporter for the owner, made from @p building's transporter definition (value 68), flying in to land
	 * on it; it becomes the owner's transporter. Nothing when the definition makes no transporter. */
	void CreateTransporterFor(CWorldObject* building);

	// Display numbers per definition table.

	/** The lowest free number from 1 of the table of @p object's definition, now taken. */
	i32 AssignNumber(CWorldObject* object);
	/** Frees @p number of that table; an unknown table or number changes nothing. */
	void ReleaseNumber(CWorldObject* object, i32 number);

	// Notifications and switches.

	/** When this level player is the local one, the controller's under-attack notice (through the listener). */
	void NoteAttack() override;
	/** One of the level player's objects was hit: the battle notice goes to its controller, when it has one. */
	void NoteBattle() override;
	/** Tells the local interface that @p object changed (0 purchase refused, 2 parts exchanged, 3 shield changed). */
	void NotifyObjectChanged(CWorldObject* object, i32 kind) override;
	/** Research @p number completed for the owner: every live building and then every module hears that the
	 * technology changed (CPlayerBuilding::OnTechnologyChanged), the local view is told (through the listener), then it
	 * is counted and announced (8). */
	void OnResearchCompleted(i32 number);
	/** The owner stored @p design. */
	void OnDesignAdded(const CUnitDesign& design);
	/** The owner changed design @p number: @p change 0 deleted, 1 updated in place, 2 updated and moved, 3 moved
	 * after design @p other. Every live building of the list hears of it first (its factory queue follows). */
	void OnDesignRemoved(i32 number, i32 other, i32 change);
	/** A script switched building definition @p recordId on or off on this level. */
	void OnBuildingEnabled(i32 recordId, i32 flag);
	/** A script switched research @p number on or off; nothing on a level depends on it. */
	void OnResearchEnabled(i32 number, i32 flag) const;
	/** Sending to base := @p flag; every live building of the list follows the switch. */
	void EnableSendingToBase(i32 flag);
	i32 IsHeadquartersAIModeOn(i32 bit) const { return bit & headquartersModes; }
	/** On sets the bit and nothing else; off clears it and the computer player drops the work of the bit. Answers 1. */
	i32 SetHeadquartersAIMode(i32 bit, i32 on);
	/** The computer player takes up (@p value not 0) or drops the work of headquarters mode @p bit; the mode bits
	 * stay as they are. Answers 1. */
	i32 NotifyHeadquartersAIMode(i32 bit, i32 value);
	/** The computer player's feature of headquarters mode @p bit (only its low byte counts): 1 research 0x1000, 2
	 * constructions 0x2, 4 automatic cannons 0x20000000, 8 defence 0x2000, any other 0. */
	static u32 HeadquartersAIFeature(i32 bit);

	// Working research buildings: forwarded to the owner (CPlayer::AddWorkingBuilding).

	/** A research building of this level player started working. */
	void AddWorkingBuilding(CWorldObject* building);
	/** A research building of this level player stopped working (or went). */
	void RemoveWorkingBuilding(CWorldObject* building);
	/** The owner's working research buildings changed: the local view hears of it (through the listener). */
	void OnWorkingBuildingsChanged();

	// Voice messages and statistics (LevelPlayerServices.cpp).

	/** Unit remark @p kind of @p object with @p variant (the health state), when the limiter agrees and the object
	 * has a voice; nothing for -1. */
	void PlayObjectTalk(CWorldObject* object, i32 kind, i32 variant) override;
	/** The same, recording @p at as the latest event position of the player once it plays. */
	void PlayObjectTalkAt(CWorldObject* object, i32 kind, const CPosition& at, i32 variant) override;
	/** Announcement @p kind; with @p delayed it waits until 3 seconds after the last one. Not 0 when it was played
	 * or queued. */
	i32 PlayPlayerTalk(i32 kind, i32 delayed) override;
	/** The same, recording @p at once the limiter agreed. */
	void PlayPlayerTalkAt(i32 kind, const CPosition& at, i32 delayed) override;
	/** The statistics completed with the snapshot figures (score, sums, owner's name and marks, money). */
	const CPlayerStatistics& TakeStatisticsSnapshot();
	/** The score from the statistics; words 69 and 70 must be current. */
	i32 ComputeScore() const;

	// Queries (LevelPlayerQueries.cpp).

	i32 CountMiners();
	i32 CountContainerTransporters();
	i32 CountWorkingMines();
	i32 CountWorkingResourceBases();
	/** Resource bytes of the level's blocks that the player has uncovered. */
	i32 CountExploredResources() const;
	/** Resources around the working mines (sides 2 and 3); @p count gets the number of mines. */
	i32 CountResourcesAroundMines(i32& count);
	/** 0 while a neutral or enemy player has a live building or unit on this level. */
	i32 AreResourcesSecure() const;
	/** @p money gets the money still to be had; 1 when it is above 0 and the side's resource chain works. */
	i32 EstimateRemainingResources(i32& money);

	// Fields (the stored form follows their order, with CObjectOwner's: player, level map, own bit, player number,
	// colour, vision mask and money).

	/** The first live building of kind 29 of the list other than @p other, or null. */
	CWorldObject* FirstTransportCenterOtherThan(const CWorldObject* other);
	/** Makes @p building (or null) the transport centre, with a reference of its own. */
	void ReplaceTransportCenter(CWorldObject* building);
	/** A new supply centre @p centre queues every live waiting supplier; the waiting list is emptied. */
	void TakeWaitingSuppliers(CPlayerBuilding* centre);
	/** Puts @p unit on the waiting list unless it is there; answers its earlier index, or -1 when it was added. */
	i32 AddWaitingSupplier(CWorldObject* unit);

	i32 levelIndex = 0;                               ///< slot 0..3 of the level in the level table
	CLevelPlayerController* gameController = nullptr; ///< while this is the local player's view of the level; not owned
	u8 baseLevel = 0;                                 ///< the level's role for the player (0, 1 base level, 2)
	CLazyList* powerSources = nullptr;                ///< lazy
	CLazyList* buildings = nullptr;                   ///< lazy; every registered building
	CLazyList* modules = nullptr;                     ///< lazy; add-on buildings of kinds 20..23
	CLazyList* constructionSites = nullptr;           ///< lazy; buildings of kind 26
	CLazyList* platoons = nullptr;                    ///< lazy
	i32 platoonCounter = 0;                           ///< platoons created so far
	CLazyList* units = nullptr;                       ///< lazy; every registered unit

	/** The display numbers in use of one definition table, sorted. */
	struct CNumbering
	{
		i32 table = 0;          ///< definition id >> 16
		CDynArray<i32> numbers; ///< ascending
		CNumbering* next = nullptr;
	};
	CNumbering* numbering = nullptr; ///< owned; newest first

	i32 dayPhase = 0;               ///< the last day phase the tick saw, 0..255
	CTalkLimiter talkLimiter;       ///< intervals of the voice messages
	CSoundPack* talkPack = nullptr; ///< counted; the local human player's announcements, else null
	u32 lastPlayerTalkTick = 0;     ///< tick of the last announcement played at once

	/** An announcement waiting to play. */
	struct CDelayedTalk
	{
		i32 kind;
		i32 ticksLeft;
	};
	CDynArray<CDelayedTalk> delayedTalk;       ///< in order of queuing
	CLazyList waitingSuppliers;                ///< units waiting for a supply centre; counted
	i32 ordersPending = 0;                     ///< not 0 while the queue holds entries
	CDynArray<CQueuedOrder> orderQueue;        ///< orders since the last tick
	CWorldObject* transportCenter = nullptr;   ///< counted; the first building of kind 29
	i32 sendingToBase = 1;                     ///< scripts switch it
	u8 headquartersModes = 0;                  ///< bits 1, 2, 4, 8
	CComputerPlayer* computerPlayer = nullptr; ///< counted; null without installed makers
	i32 countedInResults = 1;                  ///< 0 leaves the level player out of the mission results
	CPlayerStatistics statistics;              ///< see CPlayerStatistics

	CPosition lastEventPosition; ///< latest position given to a voice message (not stored)

private:
	/** Applies one queue entry. */
	void ApplyOrder(CQueuedOrder& order);
	/** Command 290: a money gift to ally @p receiver. */
	void GiveMoney(i32 receiver, i32 amount);
	/** The talk pack of the owner's side when the owner is the local player; null otherwise. */
	void AcquireTalkPack();
	/** Step 2 of the tick. */
	void UpdateDayPhase();
	/** Step 4 of the tick. */
	void PlayDelayedTalk();

public:
	// Build jobs given back by builders.
	/** A builder could not place the building of its job at (@p cellX, @p cellY, @p level) facing @p direction (a
	 * direction byte): the job goes back to the computer player, when this player has one. @p unit: the builder
	 * that keeps the job, or null. */
	void RequeueBuildOrder(i32 cellX, i32 cellY, i32 level, i32 direction, i32 definitionId, CWorldObject* unit);
};

/**
 * What the local view does with the voice messages and notices of the level players: installed by the interface that
 * shows the game (null: nothing is played or shown). The level player decides what is asked for; the listener plays
 * it.
 */
class CLevelPlayerListener
{
public:
	virtual ~CLevelPlayerListener() = default;
	/** Object talk: sample @p index of @p voicePack for @p object; @p at is null without a position. */
	virtual void ObjectTalk(CLevelPlayer* levelPlayer, CWorldObject* object, CSoundPack* voicePack, i32 index,
							const CPosition* at, i32 arg) = 0;
	/** Player talk @p index; answers not 0 when it was played. */
	virtual i32 PlayerTalk(CLevelPlayer* levelPlayer, i32 index, const CPosition* at, i32 delayed) = 0;
	/** An attack on one of the level player's objects. */
	virtual void AttackNoted(CLevelPlayer* levelPlayer) = 0;
	/** An object of the level player changed. */
	virtual void ObjectChanged(CLevelPlayer* levelPlayer, CWorldObject* object, i32 kind) = 0;
	/** A unit asks for supply and no supply centre took it. */
	virtual void SupplyRequested(CLevelPlayer* levelPlayer, CWorldObject* unit, i32 arg) = 0;
	/** The player's designs changed: @p design stored, or design @p number changed (OnDesignRemoved's codes). */
	virtual void DesignAdded(CLevelPlayer*, const CUnitDesign&) {}
	virtual void DesignRemoved(CLevelPlayer*, i32 /*number*/, i32 /*other*/, i32 /*change*/) {}
	/** A building definition was switched on or off on the level player's level. */
	virtual void BuildingEnabled(CLevelPlayer*, i32 /*recordId*/, i32 /*flag*/) {}
	/** Research @p number completed for the level player's owner (the buildings have been told already). */
	virtual void ResearchCompleted(CLevelPlayer*, i32 /*number*/) {}
	/** The owner's working research buildings changed. */
	virtual void WorkingBuildingsChanged(CLevelPlayer*) {}
	/** A building or a unit joined (@p added 1) or left (0) the level player's lists. */
	virtual void BuildingListChanged(CLevelPlayer*, CWorldObject* /*building*/, i32 /*added*/) {}
	virtual void UnitListChanged(CLevelPlayer*, CWorldObject* /*unit*/, i32 /*added*/) {}
	/** The level player formed @p platoon from units it chose. */
	virtual void PlatoonFormed(CLevelPlayer*, CWorldObject* /*platoon*/) {}
	/** Players @p a and @p b changed their alliance: @p kind 0 allies, 1 neutral, 2 enemies, 3 a asks b, 4 b refused
	 * a (the player commands 285 to 288). */
	virtual void AllianceChanged(i32 /*a*/, i32 /*b*/, i32 /*kind*/) {}
};

/** The listener of the local view, or null. */
extern CLevelPlayerListener* LevelPlayerListener;

// Area operations over the players' objects of one level (LevelPlayerQueries.cpp). Radii are in cells; a block
// is taken when its octagonal distance in blocks is at most ceil(radius / 4), an object when its octagonal distance
// in cells is at most the radius.

/** Resource units that one miner load takes out of a cell (8 by default); scripts may change it. */
extern i32 ResourceUnitsPerLoad;
/** Money value of one load (250 by default); scripts may change it. */
extern i32 MoneyPerLoad;

/** Player mask bit (beyond the 16 player bits) that also selects passive objects in KillInArea and DamageInArea. */
constexpr u32 AreaPassiveObjects = 0x10000;

/** Kills the objects of the players of @p mask (and passive objects with AreaPassiveObjects) on height level
 * @p level within @p radius of cell (@p x, @p y). */
void KillInArea(CLevelMap* map, u32 mask, i32 x, i32 y, i32 level, i32 radius);
/** Takes @p percent of their current hit points from the same selection. */
void DamageInArea(CLevelMap* map, u32 mask, i32 x, i32 y, i32 level, i32 radius, i32 percent);
/** Uncovers the area's blocks on height level @p level for the players of @p mask. */
void ShowAreaToPlayers(CLevelMap* map, u16 mask, i32 x, i32 y, i32 level, i32 radius);
/** Covers the area's blocks for the players of @p mask. */
void HideAreaFromPlayers(CLevelMap* map, u16 mask, i32 x, i32 y, i32 level, i32 radius);
/** Removes every object of player @p p from the current level (both height levels); 0 for an invalid call. */
i32 EliminatePlayerOnLevel(i32 p);
