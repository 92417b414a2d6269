/** @file
 * `CPlayerAI` (class id 0x804): a level player's computer player.
 *
 * The class is spread over several files: PlayerAI.cpp (fields, construction, the stored form, the per-tick
 * schedule, platoon lists, the building names), PlayerAIBuild.cpp (building orders, placement and the cell search,
 * production start, tags), PlayerAIPlanner.cpp (the planner and its economy steps), PlayerAIAttack.cpp (threats,
 * enemy choice and attacks), PlayerAIUnits.cpp (filing new units, platoons, refits), PlayerAIAirFreight.cpp (air
 * freight, the army's refits), PlayerAILaserWalls.cpp (laser walls) and PlayerAISupply.cpp (resupply).
 */
#pragma once

#include "base/RefCounted.h"
#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

#include <vector>

class CBuilding;
class CCommand;
class CPlatoon;
class CPlayer;
class CProductionPlanner;
class CRegionNode;
class CScriptInstance;
class CScriptedUnit;

/** The region of plane @p plane (of the level's region cells) at cell (@p x, @p y) or, when that cell has none (a
 * building stands there), of the nearest cell within four rings around it that has one; null when none has. */
const CRegionNode* RegionNear(i32 x, i32 y, i32 plane);
/** What a computer player aims at on @p enemy's side of the land: its first live building or, when it has none left,
 * its first live unit on the ground; null when neither is (or no enemy is given). */
CWorldObject* EnemyLandmark(CLevelPlayer* enemy);
/** 1 when a surface cell on the straight way from cell (@p x, @p y) to cell (@p toX, @p toY), both ends left out, holds
 * water that units driving on land and water reach from (@p x, @p y). */
bool WaterOnStraightWay(i32 x, i32 y, i32 toX, i32 toY);

/** A building ordered at a cell whose object does not exist yet (or a module ordered on a building). */
struct CPendingBuild
{
	CRefHolder<CWorldObject> Builder; ///< the builder given the job; null without one
	i16 X = 0;
	i16 Y = 0;
	i16 Z = 0;
	u32 Tag = 0; ///< the tag the new building receives
};

/** A production order handed to a factory. */
struct CProductionJob
{
	CRefHolder<CWorldObject> Factory;
	u32 DesignSlot = 0; ///< best-design slot of the production planner the request named
	u32 DesignId = 0;   ///< design number in the player's technology state
	u32 Reserved = 0;
	CRefHolder<CWorldObject> Unit; ///< kept and saved; no step fills it
	i32 Purpose = -1;              ///< tag of the building the unit is meant for; -1 none
};

/** One entry of the building-order queue: a building (kind 0) or modules for a building (kind 1). */
struct CBuildOrder
{
	u32 OrderKind = 0;    ///< 0 building, 1 module
	u32 BuildingKind = 0; ///< 1..30 for a building order (31 the air base), 0 for a module order
	u32 Tag = 0;          ///< the building's tag; a module order's parent tag
	CRefHolder<CWorldObject> Object;
	i32 X = -1; ///< wished start cell, -1 none
	i32 Y = -1;
	u32 Count = 0; ///< module order: the number of modules the parent shall have
	u32 Reserved = 0;
};

/** A unit the computer player wants from a factory. */
struct CProductionRequest
{
	i32 Purpose = -1;
	u32 DesignSlot = 0;
};

/** A command given at the next planner step: to a unit, or without one to the owner's construction orders. */
struct CDeferredCommand
{
	CRefHolder<CWorldObject> Unit;
	CRefHolder<CCommand> Command;
};

/**
 * A level player's computer player. For a computer-controlled player (control type 2) it keeps the lists of the
 * player's working units, platoons, building and production orders and targets, and runs the planner once per tick;
 * for any other player it runs the few support steps that the headquarters switch on.
 *
 * Ownership: created by its level player (not counted back); holds counted references to the objects of its lists
 * and owns its AI script instance. Game thread only, under the world semaphore.
 */
class CPlayerAI : public CComputerPlayer
{
public:
	/** Node of the class registry (class id 0x804). */
	static CClassRegistration classRegistration;

	/** Platoon lists: 0..2 main lists, 3..5 their reserve lists. */
	static constexpr i32 ePlatoonLists = 6;
	/** Slots of PlacementRetry (indexed by building kind). */
	static constexpr i32 eRetryKinds = 33;
	/** The value of every coordinate of an AttackPoint that holds no cell. */
	static constexpr i16 eNoPoint = -32768;

	/** Every field as for a new object; no owner (the registry's construction, used when a game is loaded). */
	CPlayerAI() = default;
	~CPlayerAI() override;
	CPlayerAI(const CPlayerAI&) = delete;
	CPlayerAI& operator=(const CPlayerAI&) = delete;

	/** 0x804. */
	u32 GetTypeId() const override { return 0x804; }
	/** Reads the stored form; a failing member marks the stream (status 2) and the rest is still read. 1 exactly
	 * when the script instance was read. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the stored form; 1 exactly when the script instance was written. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** The per-tick step (UpdatePlayerAI); 1. */
	i32 Update(i32 tickFlags) override;

	/** Binds the owner level player (the construction with an owner); StateBits 0. */
	void SetOwner(CLevelPlayer* owner);
	/** Keeps @p data in SetupData. */
	void SetSetupData(i32 data) override { SetupData = data; }

	// ---- Object (PlayerAI.cpp) ----

	/** 1 when the owner's control type is not 2. */
	i32 IsNotComputerControlled() const;
	/** The owner's player, or null. */
	CPlayer* GetPlayer() const;
	/** The owner player's production planner, or null. */
	CProductionPlanner* GetPlanner() const;
	/** The owner's side 1..3 (0 without owner). */
	i32 GetSide() const;
	/** Resizes platoon list @p list to @p n platoons (computer players only). */
	void SetPlatoonCount(i32 list, i32 n);
	/** Drops every listed object of a player on the level in slot @p slot (the level is going). */
	void RemoveFromAILists(i32 slot) override;
	/** Definition name of building kind 1..30 for the owner's side, or null. */
	const char* AIBuildingName(i32 kind) const;
	/** The same for any side (null outside the table). */
	static const char* BuildingNameOf(i32 side, i32 kind);
	/** Stores @p instance as the AI script (destroying a different one held before, at once or, when the held
	 * instance is running now, at the end of the planner step); answers it. */
	CScriptInstance* SetScript(CScriptInstance* instance);
	/** On sets, off clears @p bits of Features; 0x1, 0x4 and 0x8 never change. */
	void SetFeatures(u32 bits, i32 on) override;
	/** 1 when Features bit 0x80000000 is clear. */
	i32 AcceptsAlliance(i32 player) const;
	/** The player is out of the game: clears Features bit 0x1 and, when the level player has an owner, shows the
	 * elimination notice with the owner's name in a message box. */
	void Eliminate() override;

	// ---- Building orders and placement (PlayerAIBuild.cpp) ----

	/** Queues a building order of @p kind; 1 when one now waits, 0 when the side lacks the kind on this level. */
	i32 RequestBuilding(i32 kind, i32 tag, i32 x, i32 y, i32 priority);
	/** A new zeroed order: appended, or (urgent) at index 1 (0 for an empty queue). */
	CBuildOrder& NewQueueEntry(i32 urgent);
	/** Asks for @p count modules on the building tagged @p tag: an urgent module order, or the one that already
	 * waits for that building raised to @p count, so that a step repeated every cycle queues one order, not one a
	 * cycle. */
	void RequestModules(u32 tag, u32 count);
	/** One pass over the building orders; 1 when it acted on one. */
	i32 DispatchBuilders();
	/** Hands a production request to a free factory; 1 when one took it. */
	i32 StartProduction(i32 purpose, i32 designSlot);
	/** The first live building of the owner carrying @p tag, or null. */
	CBuilding* FindBuildingByTag(u32 tag);
	/** The owner's live buildings whose tag kind is @p kind. */
	i32 CountBuildings(i32 kind);
	/** The home cell (z 0). */
	void GetHomePoint(i32& x, i32& y);
	/** Adds a defence building when there are few. */
	void DefenceStep();
	/** Breadth-first search from the start cell for a cell that @p predicate accepts; 1 with the cell stored. */
	typedef i32 (*CellPredicate)(void* context, i32* x, i32* y);
	i32 SearchCells(void* context, i32 startX, i32 startY, i32& outX, i32& outY, CellPredicate predicate);
	/** The free builder for @p trial (side 3: the construction weight), or 0 / null. */
	CWorldObject* FindFreeBuilder(CWorldObject* trial, i32& weight);
	/** A fresh tag of building kind @p kind. */
	u32 FreshTag(i32 kind);
	/** Marks the cells around the owner's buildings and buildings ordered by air in the shared blocked-cell bitmap. */
	void BuildBlockedMap();
	/** The owner's laser-wall posts on its level, in the order of its building list. */
	std::vector<CBuilding*> LaserWallPosts() const;
	/** 1 when the blocked-cell bitmap, as the last BuildBlockedMap left it, marks cell (@p x, @p y); 0 off the grid. */
	static i32 IsBlockedCell(i32 x, i32 y);
	/** Marks the 7 x 7 cells around the owner's mines in the shared mine bitmap. */
	void MarkMineSurroundings();

	// ---- Economy and tags (PlayerAIPlanner.cpp) ----

	/** One planner tick. */
	void PlanPlayerAI();
	/** Requests in ProductionJobs and ProductionQueue for @p slot. */
	i32 CountPending(i32 slot) const;
	void AddProductionRequest(i32 slot, i32 purpose);
	void MiningStep();
	void SupplyStep();
	/** 1 when a weapon of a unit of the player that loads no rounds by itself holds half of its rounds or fewer: its
	 * army needs supplies (PlayerAISupply.cpp). */
	i32 ArmyNeedsSupply() const;
	/** With a supply centre: every unit on the ground whose weapon that loads no rounds by itself holds half of them
	 * or fewer asks the supply centres for more (PlayerAISupply.cpp). */
	void ResupplyStep();
	/** Queues the research that leads to the side's first defence tower while it is offered none and its base
	 * stands: 1 when it did. */
	i32 ResearchTowardsTower();

	// ---- The growing economy (PlayerAIEconomy.cpp) ----

	/** The bit of Features2 that holds EconomyGrowthStep back. Set, as every bit of the word is, until a level's
	 * script clears it (AIEnableFeatures2 (0x200, 0)); no script of the sample data does yet, as the step unbalances
	 * its long games. */
	static constexpr u32 eEconomyGrowthHeld = 0x200;
	/** The mining sites (side 1 refineries, sides 2 and 3 mines) wanted at this point of the game: one at its
	 * start, one more every 4,000 ticks, at most 3. */
	i32 WantedMiningSites() const;
	/** Without eEconomyGrowthHeld: 1 for a request of the army while a mining site's building order waits, the side
	 * holds a site and its money is below 2,500: its factories start no such unit meanwhile, so that the money gathers
	 * for the next site (miners, transporters and builders are made). */
	i32 HoldsForMiningSite(const CProductionRequest& request);
	/** Side 2: the waiting refinery order without a site goes beside a mine with resources that has no refinery
	 * within 10 cells, so that its transporters' hauls stay short. */
	void RefineryBesideLonelyMine();
	/** Side 3: a mine with resources that does not work (beyond its power plants' reach) gets a power plant ordered
	 * beside it. */
	void PowerForIdleMine();
	/** Without eEconomyGrowthHeld: asks for a mining site while the side has fewer than WantedMiningSites, then
	 * ResearchThroughTree. */
	void EconomyGrowthStep();
	/** While the research list is empty and 1,000 money is to spare: starts the cheapest open project of the side
	 * (its requirements completed). */
	void ResearchThroughTree();

	// ---- Silos (PlayerAIDefence.cpp) ----

	/** Once the base stands: researches and raises a ballistic control with its silos and a supply centre that loads
	 * them, and fires each loaded silo at the nearest enemy within its reach. */
	void SiloStep();
	/** With the base standing: researches towards a jammer or a radar dish while no design carries one. */
	void SpecialEquipmentStep();
	/** 1 when the owner is offered the building of definition @p id on its level. */
	i32 IsOffered(i32 id);
	void PowerStep();
	void RepairerStep();
	void SapperStep();
	void FactoryStep();

	// ---- Works (PlayerAIWorks.cpp) ----

	/** The works of a computer player's builders and sappers: a bridge over water that parts its start from the
	 * enemy's; once its base stands, a second builder and a sapper, a mine line, a wall and trenches across the way
	 * the enemy comes, and levelled ground behind the base where it is uneven. */
	void WorksStep();
	/** When the surface regions of start (@p x, @p y) and of the enemy's start (@p enemyX, @p enemyY) are not linked:
	 * sends an idle builder to bridge the first water on the way between them (unless one bridges already), and
	 * answers 1; 0 when the way is open. */
	i32 BridgeTowardsEnemy(i32 x, i32 y, i32 enemyX, i32 enemyY);
	/** The last idle builder of the list; the first (which the build orders take) only when @p urgent. */
	CScriptedUnit* FindWorksBuilder(bool urgent);

	// ---- Tunnels (PlayerAITunnels.cpp) ----

	/** The way through the tunnel level: while no tunnel links the foot of the player's tunnel entrance with the foot
	 * of the enemy's, a builder digs a wide tunnel from the one to the other; once one does, fighting units go
	 * through it to the enemy's start, a few at a time. */
	void TunnelStep();

	// ---- Air freight and the army's refits (PlayerAIAirFreight.cpp) ----

	/** Order kind of the air base, after the 30 kinds of the name table: the side's air base is ordered by name. */
	static constexpr i32 eAirBaseOrderKind = 31;
	/** Order kind of the laser-wall post, ordered by name as the air base is. */
	static constexpr i32 eLaserWallOrderKind = 32;
	/** The definition name a building order of @p kind raises: AIBuildingName, the side's air base, its laser-wall
	 * post or its weather control. */
	const char* OrderedBuildingName(i32 kind) const;
	/** Takes the air bases' stores as money; with money to spare orders an air base, then the air-freight mines
	 * (kind 9 of the name table) whose freighters fly their loads there. */
	void AirFreightStep();
	/** Refits (RefitUnitSlots) a few of the owner's fighting units beside its factories that carry a part of which
	 * research gave a newer version, or, out of money to spare, for which it gave a dearer best weapon. */
	void RefitArmyStep();
	/** 1 when @p unit stands within 8 cells of one of the owner's factories. */
	bool IsBesideFactory(const CWorldObject* unit);
	/** Adds a main platoon (list 0) while the owner's money piles up and every main platoon is full, so that a rich
	 * side's army grows to hundreds of units; at most 20 platoons. */
	void ArmyGrowthStep();

	// ---- Laser walls (PlayerAILaserWalls.cpp) ----

	/** The side's laser-wall post definition name, or null. */
	const char* LaserWallName() const;
	/** Once towers defend the base and the side offers laser-wall posts: raises two posts a few cells apart and links
	 * every two of the owner's posts that are not yet partners (within reach and with a free line). */
	void LaserWallStep();

	/** The enemy's level player on this level when an enemy is chosen and compared with (Features 0x8000000). */
	CLevelPlayer* GetEnemyLevelPlayer() const;
	i32 CountEnemyResearchCentres() const;
	/** Starts each deferred command and empties the list. */
	void FlushDeferredCommands();
	/** The building hooks of the owner level player. */
	void OnBuildingAdded(CWorldObject* building) override;
	void AssignTag(i32 x, i32 y, CBuilding* building);
	void AddPendingBuild(CWorldObject* builder, i32 x, i32 y, i32 definitionId, u32 tag);
	/**
	 * A construction order of this player at cell (@p x, @p y) was refused at its delivery (the money went back): the
	 * first pending building at that cell is dropped, with its share of the construction load, so that the build
	 * order step may order that kind again rather than wait for a building that never comes.
	 */
	void DropPendingBuild(i32 x, i32 y) override;
	void OnModuleAdded(CWorldObject* parent, CWorldObject* module) override;
	/** The level's mission script hears of the removal (for every player); a computer player forgets the factory. */
	void OnBuildingRemoved(CWorldObject* building) override;
	void RequeueBuildJob(i32 x, i32 y, i32 level, i32 direction, i32 definitionId, CWorldObject* unit) override;

	// ---- Service work, artefacts and water (PlayerAIService.cpp) ----

	/** Phase 135 of 200: RepairStep, ArtefactStep and WaterStep (computer players only). */
	void ServiceStep();
	/** Sends each idle repairer to the nearest damaged own unit or building, or else disabled building of the enemy,
	 * within its reach: to repair it or to take it over. */
	void RepairStep();
	/** The object within reach of @p repairer that it should work on, with the order in @p kind; null when none. */
	CWorldObject* FindRepairWork(CWorldObject* repairer, u16& kind);
	/** Sends idle fighting ground units that belong to no platoon to the first few artefacts, in block order, that lie
	 * on blocks the player sees: one unit an artefact, within reach, the nearest pair first. */
	void ArtefactStep();
	/**
	 * While the enemy's base (or, once it has no building left, its last units) lies beyond water that the land
	 * units cannot cross (no land route in the region graph, one for units that drive on water), or water lies on
	 * the straight way there that units driving on water can cross: the production planner designs the main
	 * platoons' units on the amphibious chassis, which is researched first when the side lacks it; once the side has
	 * it, the land units leave the land platoons (main and reserve) and stop where they are, so that the platoons
	 * fill again with amphibians, whose routes cross the water.
	 */
	void WaterStep();

	// ---- The weather control (PlayerAIWeather.cpp) ----

	/** Order kind of the weather control, ordered by name as the air base is. */
	static constexpr i32 eWeatherControlOrderKind = 36;
	/** The side's weather control's definition name; null for a player of no side. */
	const char* WeatherControlName() const;
	/** Every 200 ticks: while rain, snow or a storm is over its level and it has money to spare, orders a weather
	 * control when the player has none; once the one it has is fully charged, clears the sky over the first of its
	 * buildings, else of its units, under weather. */
	void WeatherControlStep();

	// ---- Threats, enemy choice and attacks (PlayerAIAttack.cpp) ----

	void ThreatStep(i32 alsoList0);
	void ScanThreatsAround(CBuilding* building);
	void ChooseAIEnemy();
	void AttackStep();
	/**
	 * A platoon sent to attack (flag 0x10) is back in the pool once its attack is over: when it has lost every
	 * member, or when its leader stands within 5 cells of the attack point (the nearness the attack report counts
	 * as home) on its level. The flag is cleared, so that the refill rule fills it again and the strength test can
	 * send it out once more. Nothing else clears the flag: survivors would stay out of the refills and the strength
	 * test for the rest of the game, and a beaten side was never finished.
	 */
	void ReturnSentPlatoons();
	/**
	 * Whether platoon list @p list is strong enough to attack: any one of its platoons holds at least the list's
	 * platoon size divided by @p divisor. (Looking at the first platoon alone, a first platoon thinned by a fight
	 * kept a full one behind it at home for the rest of the game.)
	 */
	bool ListStrongEnough(i32 list, i32 divisor) const;
	/**
	 * Whether @p enemy is beaten (it lost more units than it has fighting units left, service vehicles not counted)
	 * and the platoons of all lists, reserves too, hold more members than those fighting units: such an army goes
	 * out whole to finish the enemy off without waiting to fill a platoon (players without money, none's platoons
	 * ever full again, stood for ever).
	 */
	bool OutnumbersUnitsOf(CLevelPlayer* enemy) const;
	/** 1 when a cell beside @p target lies in a region linked to @p start (null start: 1). */
	i32 IsTargetReachable(CWorldObject* target, const CRegionNode* start);

	// ---- Units, platoons, refits (PlayerAIUnits.cpp) ----

	void OnUnitAdded(CWorldObject* unit, CWorldObject* factory) override;
	i32 PickPlatoon(i32 list, i32 wantedSize);
	void JoinPlatoon(CPlatoon* platoon, CWorldObject* unit, i32 assembleIndex);
	void AssignToPlatoonPair(i32 main, i32 reserve, CWorldObject* unit, i32 size);
	/** The level's mission script hears of the removal (for every player); the unit leaves the tracked lists. */
	void OnUnitRemoved(CWorldObject* unit) override;
	void ForgetTrackedUnit(CWorldObject* unit);
	void RefitUnitSlots(CWorldObject* object);

	// ---- Fields, in declaration order ----

	std::vector<CPendingBuild> PendingBuildings;
	std::vector<CPendingBuild> PendingModules;
	std::vector<CProductionJob> ProductionJobs;
	CLevelPlayer* LevelPlayer = nullptr; ///< the owner; not counted
	CLazyList Builders;
	CLazyList Harvesters;
	CLazyList Sappers;
	CLazyList SupplyTransporters;
	CLazyList SpareUnits; ///< no step fills it; saved as read
	CLazyList Threats;
	CLazyList Repairers;
	CLazyList TrackedUnits;
	i32 ConstructionLoad = 0;
	i32 EnemyPlayer = -1;
	/** The set-up's slot data for this player (CPlayer::SetComputerPlayerData); nothing reads it yet, not saved. */
	i32 SetupData = 0;
	CPointArray AssemblePoints;
	CPointArray GuardPoints;
	CPointArray QuarterPoints;
	CPointArray AvoidPoints;
	i32 PlatoonSize[3] = {10, 10, 10};
	CLazyList Platoons[ePlatoonLists];
	u32 Features = 0xFFFFFFFF;
	u32 Features2 = 0xFFFFFFFF;
	u32 StateBits = 0;
	std::vector<CBuildOrder> BuildOrders;
	std::vector<CProductionRequest> ProductionQueue;
	std::vector<CDeferredCommand> DeferredCommands;
	/** Objects named as attack targets; scripts' additions and a loaded save stop at MaxAttackTargets. */
	CLazyList AttackTargets;
	static constexpr i32 MaxAttackTargets = 1024;
	i32 PlacementRetry[eRetryKinds] = {};
	i32 EnemyChoicePeriod = 200;
	CMapPoint AttackPoint = {0x8000, 0x8000, 0x8000};
	/** Building kinds named as attack targets (more room than there are kinds); capped as AttackTargets. */
	std::vector<u32> AttackTargetKinds;
	static constexpr size_t MaxAttackTargetKinds = 256;
	CScriptInstance* Script = nullptr; ///< owned

	/** Grow steps of the record arrays, kept as read. */
	i32 growSteps[7] = {};

private:
	/** A replaced script that was running when it was replaced: destroyed at the end of the planner step. */
	CScriptInstance* retiredScript = nullptr;
	/** Destroys and frees the retired script, if any. */
	void DestroyRetiredScript();
};

/** The computer player of @p levelPlayer (the level players' computer players are CPlayerAI objects); null for a null
 * level player or one without a computer player. */
inline CPlayerAI* PlayerAIOf(const CLevelPlayer* levelPlayer)
{
	return levelPlayer ? static_cast<CPlayerAI*>(levelPlayer->GetComputerPlayer()) : nullptr;
}

/** The makers of CPlayerAI computer players and CProductionPlanner planners, which the program installs as
 * ComputerPlayerMakers. */
extern const SComputerPlayerMakers PlayerAIMakers;

/** Drops (releases) the entries of @p list whose object is not alive; the order of the rest stays. */
void DropDeadEntries(CLazyList& list);
/** The member count of the platoons of @p list. */
i32 MemberTotal(const CLazyList& list);
/** Appends @p object with a reference of its own. */
void AppendCounted(CLazyList& list, CWorldObject* object);
/** A new command of @p kind at cell (@p x, @p y, @p level), with @p direction in its second cell byte and
 * @p definitionId as its value (the building orders' form; a builder's build order, kind 28, also carries it as its
 * first definition id); the caller releases it. */
CCommand* NewAICellCommand(u16 kind, i32 x, i32 y, i32 level, i32 direction = 0, i32 definitionId = 0);
/** Starts a command of @p kind with @p target on @p unit (active objects only), releasing it afterwards. */
void StartAITargetCommand(CWorldObject* unit, u16 kind, CWorldObject* target);
/** The cell predicate that accepts a cell holding resources. */
i32 AIHasResources(void* context, i32* x, i32* y);
/** Whether @p unit fights: a unit of none of the service vehicles' classes (whatever chassis they stand on), nor a
 * freighter. */
bool IsFighter(const CWorldObject* unit);
/** 1 when @p unit is a scripted unit that works on no command and has none waiting. */
bool IsIdleScriptedUnit(CWorldObject* unit);
/** The AI tag of @p building (0 none). */
u32 BuildingTagOf(const CWorldObject* building);
