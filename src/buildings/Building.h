/** @file
 * `CBuilding` (class id 0x10101): every building on the map, one class whose kind selects what it does.
 *
 * The class is spread over several files: Building.cpp (the object, its kinds and starting state), BuildingRecord.cpp
 * (the save record), BuildingPower.cpp (power networks, supply queries, daylight), BuildingWorking.cpp (the working
 * state), BuildingModules.cpp (modules), BuildingPlacement.cpp (the placement test), BuildingGround.cpp (placing on
 * the ground), BuildingLife.cpp (activation, power switch, destruction), BuildingCarried.cpp (a building carried by
 * air) and BuildingEntrances.cpp (entrances and unit passage). The fields and the kind constants stand in
 * buildings/BuildingFields.h, the free building queries in buildings/BuildingQueries.h; this header brings both.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "base/StoredValues.h"
#include "buildings/BuildingFields.h"
#include "buildings/BuildingQueries.h"
#include "buildings/BuildingTypes.h"
#include "game/PlayerBuilding.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ClassRegistry.h"
#include "world/Footprint.h"
#include "world/LiveObject.h"
#include "world/PointArray.h"

#include <vector>

class CBuilding;
class CUnitDesign;
class CFollowingEffect;
struct CSupplyOrder;

/**
 * A building. There are no subclasses: `buildingKind` (taken from the definition) selects power, production, mining,
 * supply, teleport, laser-wall, dome and defence behaviour. Its state is the one base CBuildingFields.
 *
 * Ownership: every pointer field to another object is a counted reference (CRefHolder or a reference array) and is
 * dropped by ReleaseReferences (when the building leaves the world; links between buildings can form cycles, which it
 * breaks) and by the destructor. Threading: game thread inside a tick, or the main thread inside a frame, under the
 * world semaphore; nothing here locks.
 */
class CBuilding : public CBuildingFields, public CPlayerBuilding
{
public:
	/** Node of the class registry (class id 0x10101). */
	static CClassRegistration classRegistration;

	/** Every field at its default: zero, null or empty except the values the class table gives. */
	CBuilding() = default;
	/** Releases every reference the building holds. */
	~CBuilding() override;

	// ---- The object (Building.cpp) ----

	/** 0x10101. */
	u32 GetTypeId() const override { return 0x10101; }
	/** The active-object initialisation (0 on failure, the building untouched), then kind, work state 0, the work
	 * routine and the kind's starting state; 1. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** The active set-up, then the four part definitions, each in the newest version the owner has researched. */
	void Setup(i32 variant) override;
	/** 1 while carried by air (kind 35). */
	i32 IsFlying() override { return buildingKind == 35 ? 1 : 0; }
	/** `buildingKind`. */
	i32 GetBuildingKind() const override { return buildingKind; }
	/** `switchedOn`. */
	i32 IsSwitchedOn() const override { return switchedOn; }
	/** The owner's talk of an attacked factory (0), other building (1) or kind 28 (2). */
	void PlayAttackedTalk() override;
	/** The default click commands, an armed building's attack, a teleport's destination and a laser-wall tower's
	 * partner (buildings/BuildingClickTable.cpp). */
	void FillClickCommandTable(CClickCommandTable& table) override;
	/** 8 while carried by air, else the definition's render kind. */
	i32 GetRenderKind() const;
	/** 1: a building stands still on its cells. */
	i32 IsStatic() override { return 1; }
	/** Sets `tickRoutine` from `buildingKind`. */
	void SelectTickRoutine();
	/** The kind's starting values (run by InitFromDefinition). */
	void InitKindState();
	/** Accumulator charge set to @p percent of the capacity, with the matching frame of animation track 2. */
	void SetChargePercent(i32 percent);
	/** Definition word @p index, or @p fallback without a definition or when the record is shorter. */
	i32 Word(i32 index, i32 fallback = 0) const;
	/** The definition's kind (`keptKind` stands for it while the building is of another side). */
	i32 DefinitionKind() const { return Word(eWordBuildingKind, 0); }
	/** 1 when the owner player's race equals the race of the table that holds the definition. */
	i32 MatchesOwnerRace() const;

	// ---- The save record (BuildingRecord.cpp) ----

	/** Reads the active record, then the building's 60 items; 0 only when the active part fails. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the active record, then the building's 60 items. */
	[[nodiscard]] int Save(CStream& stream) override;

	// ---- Life cycle (BuildingLife.cpp) ----

	/** Drops every link to other objects, then the active object's references. */
	void ReleaseReferences() override;
	/** Takes the building off the map: owner lists, modules, entrance bits, then its cells. */
	void RemoveFromMap(i32 mode) override;
	/** Leaves the power network, schedules dependent buildings, kills linked ones, counts the loss. */
	void OnDestroyed() override;
	/** After placing for play: effects, mines' resources, power, modules, owner lists, another side's kind 33. */
	void Activate();
	/** Enters the owner's lists (nothing for another side's building). */
	void RegisterWithOwner(i32 quiet);
	/** Leaves the owner's lists. */
	void UnregisterFromOwner();
	/** The player's power switch: off. */
	void SwitchPowerOff();
	/** The player's power switch: on. */
	void SwitchPowerOn();
	/** Leaves or dissolves the power network (destruction, owner change). */
	void DisconnectFromPower();
	/** Gives every dependent building a random countdown to destruction. */
	void ScheduleModuleDestruction();
	/** The effects of the definition at model anchors 36 and 37, held until the building works (not in the editor). */
	void CreateAnchorEffects();
	/** Runs @p step (Restart, Hold, DieOut) on each present anchor effect. */
	void ForEachAnchorEffect(void (CFollowingEffect::*step)());
	/** A building read from a level file: registered again, mines tested for resources, power sought again. */
	void RestoreAfterLevelLoad();
	/** The id, the restore of a level file's building, then its cell marks and entrance bit. */
	void RegisterId() override;
	/** The visibility period moves on; the masks are refreshed every 30th call, or at once when @p forced. */
	void StepVisibility(i32 forced) override;
	void RevealTo(u16 mask) override;
	void AddVisibility(u16 mask) override;
	/** Nothing: a building is never hidden from other players (a shadow generator passes it by). */
	void AddSeenBy(u16) override {}
	/** Nothing: a building is never jammed (an enemy jammer passes it by). */
	void SetAuraMark() override {}
	/** Drops the held object, suppliers, supply targets and requests that lie on the removed level. */
	void OnLevelRemoved(i32 level) override;

	// ---- Working state (BuildingWorking.cpp) ----

	/** `working`. */
	i32 IsWorking() const override { return working; }
	/** The one place where `working` changes; see BuildingWorking.cpp. Answers @p on. */
	i32 SetWorking(i32 on);
	/** Sets or clears the open-entrance bit at the entrance cell (teleports, tunnel entrances) and refreshes it. */
	void MarkEntranceOpen(i32 open);
	/** 1 when the entrance cell has the open-entrance bit. */
	i32 HasOpenEntrance();

	// ---- Power network (BuildingPower.cpp) ----

	/** Finds a network to join (or becomes a root); 1 when working or connected. */
	i32 FindPowerNetwork();
	/** The next root of the owner's power-source list after @p index whose reach covers @p point; counted, or null. */
	CBuilding* FindPowerSource(i32& index, const CPosition& point);
	/** The next power plant after @p index (-1 to start) that can supply this building where it stands: the next
	 * power source that FindPowerSource finds for its position; counted, or null at the end. */
	CBuilding* NextPowerPlantInRange(i32& index) { return FindPowerSource(index, position); }
	/** The same search for a building of definition kind @p kind owned by @p levelPlayer. */
	static CBuilding* FindPowerSourceFor(CLevelPlayer* levelPlayer, i32 kind, i32& index, const CPosition& point);
	/** The range rule for plants, relays and power plants. */
	static i32 InPlantRange(CBuilding* root, const CPosition& point);
	/** The range rule for consumers and accumulators. */
	static i32 InConsumerRange(CBuilding* root, const CPosition& point);
	/** 1 when @p root's network can take a consumer of @p demand. */
	static i32 CanSupply(CBuilding* root, i32 demand);
	static void JoinNetwork(CBuilding* root, CBuilding* member);
	static void MergeNetwork(CBuilding* oldRoot, CBuilding* newRoot);
	/** Accumulators charging or discharging, and shedding of consumers when even they cannot cover the demand. */
	static void RecomputePowerBalance(CBuilding* root);
	/** The output the computer player counts for a plant. */
	i32 GetNominalPowerOutput() const;
	/** Called on the root: takes @p member out of its network. */
	void RemoveFromNetwork(CBuilding* member);
	/** Called on the root: every member waits for power again. */
	void DissolveNetwork(i32 keepRoot, i32 unregister);
	/** Power the building's network supplies; 0 outside a network. */
	i32 GetPowerSupply();
	/** Power the building's network hands out; 0 outside a network. */
	i32 GetPowerDemand();
	/** GetPowerDemand plus the demand of the owner's waiting buildings in the network's consumer reach. */
	i32 GetPowerDemandWithWaiting();
	/** Solar plants and batteries follow the daylight @p percent; on a root the network production follows. */
	void UpdateSolarOutput(i32 percent, i32 nested) override;
	/** Solar battery panels turn to day phase @p phase or close at night. */
	void UpdateSolarPanels(i32 phase, i32 nested) override;
	/** The sun step of one solar battery. */
	void TrackSun(i32 phase);
	/** The root of the building's network, or null. */
	CBuilding* FindNetworkRoot();

	// ---- Modules (BuildingModules.cpp) ----

	/** 1 when the player may order another module now. */
	i32 CanAddModule();
	/** 1 when the connected modules reach the definition's maximum. */
	i32 IsConnectionFull() const;
	/** 0 when @p module (or a module of this building's module definition, for null) cannot stand on the cell, else
	 * 1..3 as the placement test's power answer. */
	i32 CanStandOnCell(CBuilding* module, i32 x, i32 y, i32 level, i32 ignoreDeliveryCells, i32 allowOccupied);
	/** 1 when the cell touches this building, one of its modules or one of its delivery cells and is not blocked. */
	i32 IsModuleCell(i32 x, i32 y, i32 level, i32 height);
	/** Starts a module on the cell, facing @p direction (0..3). */
	void BuildModule(i32 x, i32 y, i32 direction);
	/** Heading for a module on that cell built by a carrier with @p facingFlags. */
	i32 GetModuleFacing(i32 x, i32 y, i32 facingFlags);
	/** Connects @p module to @p parent; answers its index in `modules`. */
	static i32 ConnectModule(CBuilding* parent, CBuilding* module);
	static void DisconnectModule(CBuilding* parent, CBuilding* module);
	/** The delivery ordered for cell (@p x, @p y) arrived or was given up. */
	void RemoveCellPair(i32 x, i32 y);

	// ---- Placement test (BuildingPlacement.cpp) ----

	/** 0 when the building cannot stand at the cell; else 1..3 by the power supply of the site. */
	i32 TestPlacement(i32 x, i32 y, i32 level, i32 direction, i32 ignoreOccupied) override;
	/** The test of a building at the water's edge (kind 7). */
	i32 TestWaterSidePlacement(i32 x, i32 y, i32 level, i32 direction, i32 ignoreOccupied);
	/** 1 no source reaches the cell, 2 none can supply @p demand, 3 supplied or needing nothing. */
	i32 TestPowerForPlacement(i32 x, i32 y, i32 level, i32 demand);
	/** TestPowerForPlacement for a building of definition kind @p kind owned by @p levelPlayer. */
	static i32 TestPowerAt(CLevelPlayer* levelPlayer, i32 kind, i32 demand, i32 x, i32 y);
	/** 1 when the cell is one of this building's entrance cells. */
	i32 HasEntranceAt(i32 x, i32 y, i32 level);
	/** 1 when the cell is an entrance cell of a building of this definition at @p at with @p heading. */
	i32 IsEntranceCellAt(i32 x, i32 y, const CPosition& at, i32 heading);
	/** The entrance cells for a building of this kind at that cell and heading; -1 where there is none. */
	void GetEntranceCells(i32 cellX, i32 cellY, i32 heading, i32& x1, i32& y1, i32& x2, i32& y2);
	/** The water side of a kind-7 building for @p direction: a footprint column and row on that side, and the side. */
	i32 GetWaterSide(i32 direction, i32& column, i32& row, i32& side);
	/** The entrance cells of the kind at a site pass (placement test step 6). */
	bool EntrancesPass(i32 x, i32 y, i32 level, i32 heading);
	/** The test for a module (kinds 20 to 23): 0, or the parent's CanStandOnCell. */
	i32 TestModulePlacement(i32 x, i32 y, i32 level);
	/** The building a module placed at the cell would join, or null (no reference for the caller). */
	CBuilding* FindModuleParent(i32 x, i32 y, i32 level);

	// ---- Placing on the ground (BuildingGround.cpp) ----

	/** The map object's placement, the aim point, the ground (or the dome's steps), then the cells. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Levels the ground, digs the cellar, sets the height; activates with @p activate. */
	void PlaceOnGround(i32 x, i32 y, i32 level, i32 heading, i32 activate);
	/** The rectangle levelled for the building at that cell and heading: its footprint, with a transport centre's
	 * landing place and without a shipyard's water side. */
	void GetLevelledRect(i32 x, i32 y, i32 heading, CCellRect& rect);
	/** The water surface height a shipyard at that cell and heading finds beyond its water side; 0 without water. */
	i32 FindWaterBeside(i32 x, i32 y, i32 heading);
	/** The dome prepares the ground of the building it raises at that cell. */
	void PrepareDomeGround(i32 x, i32 y, i32 level, i32 heading);
	/** A shipyard standing by water at @p water cuts a channel from its entrance to its exit at water - 32. */
	void CutWaterChannel(i32 water);
	/** Moves a placed building to another cell: its marks go, the ground is prepared there, its marks come back. */
	void MoveToCell(i32 x, i32 y, i32 level, i32 heading);
	/** The passage bits around the footprint are cleared; a door of a teleport or tunnel entrance is opened again. */
	void RemoveFootprint() override;
	/** Writes occupancy @p code and the per-cell heights into the footprint cells; the aim point follows. */
	void SetFootprintCode(i32 code, i32 x, i32 y, i32 level, i32 footprintDirection) override;
	/** The footprint word for @p heading: the model's, or a single cell for a building that covers only its own. */
	u32 FootprintWord(i32 heading) const { return singleCell ? 0x8000u : GetFootprintMask(heading); }
	/** The footprint rectangle at a cell and heading (right and bottom one past the last cell). */
	void GetFootprintRect(i32 x, i32 y, i32 heading, CCellRect& out) const;
	/** The model's height of footprint cell (@p row, @p column) with the height table turned to @p quarter. */
	i32 GetCellModelHeight(i32 quarter, i32 row, i32 column) const;
	/** Refreshes the terrain of @p rect on @p level widened by @p low cells on the low sides and @p high on the high
	 * sides; nothing without @p map. */
	static void RefreshTerrainAround(CLevelMap* map, const CCellRect& rect, i32 low, i32 high, i32 level);
	/** Digs the cellar under @p rect with base tile @p tile. */
	static void DigCellar(const CCellRect& rect, i32 tile);
	/** The height at which the building would stand on that cell. */
	i32 GetDeliveryGroundHeight(i32 x, i32 y, i32 heading);
	/** The aim point. */
	void GetAimPoint(CPosition& out) const { out = aimPoint; }
	/** Target point @p index (model anchor 24 + index); a carried building answers its own position. */
	void GetTargetPoint(i32 index, CPosition& out) override;
	/** The aim point's height plus the model height; a carried building's position z plus the model height. */
	i32 GetTopHeight() override;

	// ---- Carried by air (BuildingCarried.cpp) ----

	void EnterCarriedState(const CPosition& point, i32 heading, i32 height);
	void LowerTo(const CPosition& point, u8 heading);
	void FinishDelivery(i32 x, i32 y, i32 heading);
	void SetServiceState(i32 height);
	/** Objects in the air under the building are crushed or, on set-down, sent aside. */
	void CrushObjectsBelow(i32 setDown, i32 fallStep);
	/** Occupancy 4 (@p on) or 0 on the surface level of the footprint at the cell and heading. */
	void MarkSurfaceOccupancy(i32 on, i32 x, i32 y, i32 heading);
	/** Sets (@p on) or clears the in-flight bit of the air-occupancy words of the footprint at the cell and heading. */
	void MarkAirOccupancy(i32 on, i32 x, i32 y, i32 heading);

	// ---- Entrances and passage (BuildingEntrances.cpp) ----

	/** Anchor 46 snapped to its cell centre, with the rounded heading. */
	void GetAnchorPoint(CPosition& out, u8& heading);
	/** Anchor 47 snapped to its cell centre, with the rounded heading. */
	void GetExitPoint(CPosition& out, u8& inOutDirection) override;
	/** The path code for a unit stepping into the building (direction 0..7, or one of the codes below). */
	i32 TestUnitEntry(CActive* unit);
	/** 1 admitted, -1 wait, 0 refused. */
	i32 RequestEntry(CActive* unit);
	void OnUnitReachedEntrance(CActive* unit);
	void OnUnitReachedExit(CActive* unit);
	void OnEntryAbandoned(CActive* unit);
	/** 1 when @p unit is on its way through the building (admitted and walking in or out), or the building opens its
	 * door with no unit taken yet. */
	bool HoldsPassageFor(const CActive* unit) const;
	/** A free cell near the exit for a leaving unit (x, y and level of @p out). */
	void FindExitCell(CCellPoint& out);
	/** Anchor 48, not snapped (the landing place of aircraft). */
	void GetAnchor48(CPosition& out) override;
	/** Anchor 48 snapped to its cell centre, with the rounded heading. */
	void GetAnchor48Cell(CPosition& out, u8& heading);
	/** Anchor 48 for a building of this definition that would stand at @p at with @p heading (a preview). */
	void GetAnchor48At(const CPosition& at, u8 heading, CPosition& out, u8& outHeading);
	/** Loading place 20 + @p side (0 or 1; -1 takes `sideOrAngle` and flips it), the other one when that is blocked;
	 * not snapped, rounded heading. */
	void GetLoadingPoint(CPosition& out, u8& heading, i32 side);
	/** Loading place 20 + @p index without the blocking test. */
	void GetLoadingAnchor(CPosition& out, u8& heading, i32 index);
	/** Marks the cells of the passage from the entrance towards the exit on the minimap. */
	void MarkPassage();
	/** One cell's step towards each side (0 north: -y, 1 east: +x, 2 south: +y, 3 west: -x). */
	static constexpr i32 SideStepX[4] = {0, 1, 0, -1};
	static constexpr i32 SideStepY[4] = {-1, 0, 1, 0};
	/** The side (0 north, 1 east, 2 south, 3 west) that a heading faces. */
	static i32 HeadingSide(i32 heading)
	{
		return heading > 224 || heading <= 32 ? 0 : heading <= 96 ? 1 : heading <= 160 ? 2 : 3;
	}
	/** Anchor @p slot for this building's heading; 0 when the model lacks it. */
	i32 GetAnchorOffset(i32 slot, i32 heading, CShortTriple& out) const;

	/** Path codes of TestUnitEntry besides the direction codes. */
	static constexpr i32 eEntryHold = static_cast<i32>(0x80000001u);
	static constexpr i32 eEntryDone = static_cast<i32>(0x80000002u);
	static constexpr i32 eEntryWait = static_cast<i32>(0x80000003u);

	// ---- Links kept by level files ----

	/** Stores @p building (or null) as the linked building without any other effect. */
	void SetLinkedBuilding(CBuilding* building);
	CBuilding* GetLinkedBuilding() const { return linkedBuilding.Get(); }
	/** Links this teleport to its destination @p destination (or null); setting the same link again does nothing. */
	void SetTeleportDestination(CBuilding* destination);
	/** Makes @p parent (or null) the building this module belongs to. */
	void SetParentBuilding(CBuilding* parent);
	/** The link a level file names, with @p building (a building of the same owner): a teleport to a teleport, a
	 * module (kinds 20..23) to a building that takes modules of its definition; nothing for other pairs. */
	void LinkWithBuilding(CMapObject* building) override;
	CBuilding* GetParentBuilding() const { return parentBuilding.Get(); }
	/** The definition of the module this building takes, or -1. */
	i32 GetModuleDefinition() const { return Word(eWordModuleDefinition, -1); }
	/** Puts @p module at the front of the connected modules unless it is there already; answers its index. */
	i32 AddConnection(CBuilding* module);
	i32 GetConnectedCount() const { return modules.Count(); }
	/** Connected module @p index (newest first). */
	CBuilding* GetConnection(i32 index) const { return modules[index]; }

	/** 1 for the factory kinds 5, 6, 7 and 32. */
	i32 IsFactory() const override
	{
		return buildingKind == 5 || buildingKind == 6 || buildingKind == 7 || buildingKind == 32 ? 1 : 0;
	}
	/** 1 for a construction site (kind 26). */
	i32 IsUnderConstruction() const { return buildingKind == 26 ? 1 : 0; }

	// ---- Factory production (BuildingFactory.cpp) and its queue (BuildingProductionQueue.cpp) ----

	/** Statistics word of the money a factory spends on and gets back from its production. */
	static constexpr i32 ProductionMoneySlot = 6;
	/** The factory work routine, run by the building tick while the factory is switched on and working: takes the
	 * next queued design, pays it in instalments, counts its time down, creates the unit and lets it out. */
	void UpdateFactory();
	/** The instalment of the price being paid (`amountPaid` of `amountTotal`) that falls due this tick, every 21
	 * ticks `paymentStep` and the rest at once when fewer than 19 ticks (`workTicks`) are left, booked under
	 * statistics word @p moneySlot. A short owner pays what it has and is told (player talk 4 or 5). Answers 0 when
	 * no progress may be made this tick (the payment is blocked). */
	i32 StepInstalments(i32 moneySlot);
	/** Starts paying @p price over @p time ticks: the first instalment falls due at once, one every 21 ticks. */
	void StartInstalments(i32 price, i32 time);
	/** Adds (@p add not 0) design @p number at the end of the queue, or cancels its last occurrence (refunding and
	 * restarting when that is the item in production); answers 0. */
	i32 OrderProduction(i32 number, i32 add);
	/** Removes queue entry @p index (the later entries move down); an index off the queue changes nothing. */
	void RemoveQueuedAt(i32 index);
	/** The owner's design @p number in the list(s) this factory kind builds from, or null. */
	const CUnitDesign* FindDesign(i32 number) const;
	/** 1 in continuous mode (the queue repeats). */
	i32 IsProductionContinuous() const { return productionMode == 1 ? 1 : 0; }
	/** Gives back the units limit reserved for the item in production. */
	void ReleaseProductionReservation() override;
	/** The unit leaving the factory (work states 5 to 7), or null. */
	CWorldObject* GetLeavingUnit() const override;
	/** Occurrences of design @p number from the item in production to the end of the queue. */
	i32 CountQueuedFrom(i32 number) const;
	/** Occurrences of design @p number in the whole queue. */
	i32 CountQueued(i32 number) const;
	i32 GetCurrentProduction() const { return currentProduction; }
	/** The design of the item in production, or null. */
	const CUnitDesign* GetCurrentProductionDesign() const;
	/** Production ticks left, or -1 with nothing in production. */
	i32 GetProductionProgress() const { return currentProduction == -1 ? -1 : workTicks; }
	/** Design @p number was deleted (@p mode 0) or changed (1); 2 is a change for kind 32 and a deletion for the
	 * other factories. Other kinds and modes ignore it. */
	void OnDesignChanged(i32 number, i32 second, i32 mode) override;
	/** Cell x, cell y and level (as x, y and z) where produced units are sent. */
	void GetDestinationPoint(CPosition& out) const { out = destinationPoint; }
	// ---- The tick (BuildingTick.cpp) ----

	/** One game tick: the active update, the power retry and the work routine; 0 once the building left the game. */
	i32 Update(i32 tickFlags) override;
	/** One power search now; a failure is announced and the next search comes 81 ticks later. */
	void RetryPowerConnection();
	/** The kind's work routine (`tickRoutine`) once. */
	void RunTickRoutine();
	/** The tick of a building counting down to its destruction; 0 when the countdown ended. */
	i32 UpdateDying(i32 tickFlags);

	// ---- The end of a building (BuildingCollapse.cpp) and the power routines (BuildingPowerRoutines.cpp) ----

	/** A carried building high above its ground falls; a collapse record starts the collapse; else the active
	 * object's death. */
	void Destroy(i32 damage, i32 damageFlags) override;
	/** None for a carried building; else the active object's remains. */
	CWorldObject* SpawnRemains(i32 damage, i32 damageFlags) override;
	/** The delay and sinking time of the definition's destruction record when it is a collapse; false otherwise. */
	bool FindCollapseRecord(i32& delay, i32& sinking) const;
	/** One tick of the sinking stage: the remains at its start, the step down, the shake. */
	void StepCollapse();
	/** The collapse is over: the building leaves the map and its remains mark their cells again. */
	void EndCollapse();
	/** The carried building that was let go of falls faster each tick and is killed on the ground. */
	void UpdateFalling();
	/** The accumulator charges or discharges; its charge display follows every 41 ticks. */
	void UpdateAccumulator();
	/** The solar battery's panel turns, opens and closes. */
	void UpdateSolarBattery();

	// ---- Mining, refining and stores (BuildingMining.cpp) ----

	/** The first cell with resources in the 7 x 7 cells around the building (columns outer), into @p out; 0 none. */
	i32 FindResourceCell(CPosition& out);
	/** The resource units of the 7 x 7 cells around the cell, clipped to the map; 0 for an exhausted mine. */
	i32 SumResourcesAround(i32 x, i32 y);
	/** SumResourcesAround at the building's own cell. */
	i32 GetResourcesAround();
	/** GetResourcesAround as money: whole loads, a started load counting as one, at MoneyPerLoad each. */
	i32 GetResourcesAroundInMoney();
	/** A launch base's price still to be sent off: its launch price less the money its owner has sent to orbit,
	 * never below 0. */
	i32 GetLaunchPriceLeft();
	/** Digging again (work state 1) when resources are left around, else exhausted. */
	void ResumeMining();
	/** Work state 2 with its announcement; with @p switchOff the mine also switches itself off. */
	void ExhaustMine(i32 switchOff);
	/** 1, with the dig countdown started, when `resourceCell` or another cell around still holds resources. */
	i32 NextResourceCell();
	/** One tick of the dig countdown; 1 when a load was taken from `resourceCell`. */
	i32 Dig(i32 switchOffWhenExhausted);
	void UpdateMine();
	void UpdateRefiningMine();
	void UpdateMineWithBase();
	void UpdateRefinery();
	void UpdateTransportBase();
	/** The miner dock door moves one frame towards open (a miner holds the dock) or closed; work state 0 at the end. */
	void MoveMinerDoor();
	/** Advances animation track @p track by one frame when it has one more; answers the frame after the current. */
	i32 AdvanceTrack(i32 track);
	/** The definition's refining ticks per load, at least 1. */
	i32 RefiningTicksPerLoad() const;
	/** The next queued load starts refining. */
	void StartRefining();
	/** One refining tick: a payment step, or the rest of the load's money and the next load. */
	void UpdateRefining();
	/** Stores @p count loads as money and asks for a transport when the store is full while the owner sends to base. */
	void StoreLoads(i32 count);
	/** A load taken from the store (its load size, or what is left when less); the amount. */
	i32 TakeStoredLoad();
	/** TakeStoredLoad for a container transporter; no load stays reserved. */
	i32 TakeContainerLoad();

	// ---- Stores and the launch base (BuildingStores.cpp) ----

	/** The definition's load size in money (its store capacity); never below 0. */
	i32 LoadSize() const;
	/** `stock`. */
	i32 GetStock() const override { return stock; }
	/** Adds @p amount to the store and to the owner's income, then CheckFullLoad. */
	void AddResources(i32 amount) override;
	/** A full load in the store reserves it and calls its carrier: the launch base's own aircraft (delivery mode 1),
	 * a container raised for the owner's resource aircraft (2), or the resource aircraft alone. */
	void CheckFullLoad();
	/** A full load while the owner sends to base asks for a transport pick-up. */
	void CheckTransportPickup();
	/** A load taken from the store by an aircraft, counted as money sent off; the amount. */
	i32 GiveLoadToAircraft();
	/** A container load and the container (counted, or null) into @p container; the building closes (work state 24). */
	i32 TakeContainerObject(CWorldObject*& container);
	/** Delivery mode 2: the container stands ready (track 1 at its last frame); else 1 while working. */
	i32 IsReadyForAircraft();
	/** Transport bases and mines with a base stop (and switch off) or go on as the owner's sending to base does. */
	void OnSendingToBaseChanged(i32 on) override;
	/** The launch base's routine: its aircraft leaves, the base waits and closes; a raised container stands. */
	void UpdateSpaceStation();
	/** A container of the definition's container definition, attached in cargo slot 0 facing the building's way. */
	void AttachNewContainer();

	// ---- Miner deliveries (Building.cpp) ----

	/** Entrance-flag bit of a building that takes miner deliveries and has a dock door (animation track 1). */
	static constexpr i32 eEntranceMinerDock = 0x20;
	/** 1 when the definition takes miner deliveries. */
	i32 TakesMinerDeliveries() const { return (Word(eWordEntranceFlags) & eEntranceMinerDock) ? 1 : 0; }
	/** 1 while no miner holds the dock. */
	i32 IsMinerDockFree() const { return minerMark == 0 ? 1 : 0; }
	/** A miner (1 ground, 2 flying) takes the dock; a building with a dock door starts moving it (work state 4). */
	void SetMinerMark(i32 kind);
	/** The miner leaves the dock. */
	void ClearMinerMark() { minerMark = 0; }
	/** 0 unless the building works (transport bases also need the owner's sending to base); with a dock door, a
	 * ground miner (@p kind 1) waits for the door fully open, a flying one for it closed. */
	i32 IsReadyForMiner(i32 kind);

	// ---- Containers and the transporter mark (BuildingContainers.cpp) ----

	/** Ticks a container transporter's mark holds the building before it lapses. */
	static constexpr i32 TransporterMarkTicks = 400;
	/** The transport flags byte of the definition (value 61): 0x01 or 0x10 container transport, 0x20 miner
	 * deliveries. */
	i32 TransportFlags() const { return Word(eWordEntranceFlags) & 0xFF; }
	/** 1 when the definition works with container transporters. */
	i32 TakesContainerTransporters() const { return (TransportFlags() & 0x11) ? 1 : 0; }
	/** 0 while a transporter mark younger than TransporterMarkTicks holds (an older one is cleared); else 1 when the
	 * building is idle and holds a container in cargo slot 0. */
	i32 CanGiveContainer();
	/** As CanGiveContainer without the container. */
	i32 CanAcceptContainer();
	/** Sets the transporter mark, stamped with the current tick. */
	void SetContainerTransporterMark();
	void ClearContainerTransporterMark() { transporterMark = 0; }
	/** The container of cargo slot 0, handed out counted (facing north), the slot emptied; a mine (kind 9) goes back to
	 * digging. Null when empty. */
	CWorldObject* GiveContainer();
	/** Puts @p container into cargo slot 0 and books one load; 0, with nothing changed, when the slot is taken. */
	i32 AcceptContainer(CWorldObject* container);
	/**
	 * Books @p count delivered loads (from a container or a miner): a refinery (kinds 10, 30) queues them for
	 * refining; a container-transport building then starts unloading (work state 3); any other building stores
	 * count x MoneyPerLoad and asks for a transport when the store is full while the owner sends to base.
	 */
	void BookLoads(i32 count);

	// ---- Commands (BuildingCommands.cpp) ----

	/** Command kinds buildings carry out. */
	enum : u16
	{
		eCommandAttack = 8,
		eCommandAttackPoint = 9,
		eCommandSupplyRequest = 26,
		eCommandLight = 44,
		eCommandFireAtCell = 248,
		eCommandBuildModule = 249,
		eCommandTeleportDestination = 250,
		eCommandDestination = 251,
		eCommandSupplyMode = 252,
		eCommandTransportCentre = 253,
		eCommandMoneyToBase = 254,
		eCommandMoneyToStation = 255,
		eCommandMoneyFromStation = 256,
		eCommandUpgradeWeapons = 257,
		eCommandPower = 258,
		eCommandAutodestruction = 259,
		eCommandProductionMode = 260,
		eCommandOrderProduction = 261,
		eCommandRain = 262, ///< 262..267: rain, snow, rain storm, meteor rain, wind, clear sky
		eCommandLaserWallPartner = 268,
		eCommandCallTransporter = 269,
		eCommandRequestPickup = 270,
		eCommandHeadquartersMode = 271,
		eCommandHeadquartersOff = 272,
	};
	/**
	 * Carries out @p command at once. 1 for every building command kind, also when its conditions do not hold and
	 * nothing happens (so the command goes no further); 0 for other kinds and from a building that is not alive or
	 * not on the grid.
	 */
	i32 StartCommand(CCommand* command) override;
	/** The building's command buttons for the panel, by kind and state (BuildingPanel.cpp). */
	void FillCommandPanel(CCommandList& list) override;
	/** 1 when @p object's owner is this building's owner or an ally of it. */
	bool IsAlliedWith(CWorldObject* object) const;
	/** 1 when the weather order of @p command passes its terrain and charge tests. */
	i32 AcceptWeatherOrder(const CCommand& command);

	// ---- Supply centre queues, as the level player reads and fills them ----

	/** 1 when @p unit is in either supply-target list. */
	i32 HasSupplyTarget(const CWorldObject* unit) const override;
	/**
	 * The index of @p unit in the active targets, else in the waiting targets, else in the requests; when absent it
	 * is queued in the active targets (priority 0, queued at @p queuedTick, -1 for now, urgent when @p urgent is not
	 * 0) and that index answered. Callers use the result only as found or not.
	 */
	i32 FindSupplyTarget(CWorldObject* unit, i32 queuedTick, i32 urgent) override;
	/** Counts the live suppliers into @p total and the idle ones into @p idle; dead ones are dropped. */
	void CountSuppliers(i32& total, i32& idle) override;
	/** Entries of the active targets (`supplyTargets[0]`). */
	i32 CountActiveSupplyTargets() const override { return static_cast<i32>(supplyTargets[0].size()); }

	// ---- The supply centre (SupplyCentre.cpp) ----

	/** Answers of PlanSupply. */
	enum : i32
	{
		eSupplyNone = 0,          ///< needed but nothing fits the capacity or the money, or nothing is available
		eSupplyNothingNeeded = 1, ///< the target is full
		eSupplyPartial = 2,       ///< some deliveries planned; the rest waits for another supplier
		eSupplyComplete = 3,      ///< everything the target needs is planned
	};
	/** The command a supplier gets when there is work: go to the centre and load. */
	static constexpr u16 eCommandLoadSupplies = 42;
	/** Appends @p supplier to the suppliers (creating the list); its definition's capacity becomes supplierCapacity. */
	void AddSupplier(CWorldObject* supplier);
	/** Removes @p supplier, dropping dead entries met on the way; the list goes when it becomes empty. */
	void RemoveSupplier(CWorldObject* supplier);
	/** Links @p object to this building: the power range display draws its ranges with the building's. */
	void AddLinkedObject(CWorldObject* object);
	/** Takes @p object out of the linked objects. */
	void RemoveLinkedObject(CWorldObject* object);
	/** The linked objects (null while there are none); walks drop the objects that left the world. */
	CObjectRefArray* GetLinkedObjects() const { return linkedObjects; }
	/** 1 when @p object is in the active targets, the waiting targets or the requests. */
	i32 IsSupplyTarget(const CWorldObject* object) const;
	/** Removes the (@p target, @p supplier) request. */
	void RemoveRequestPair(CWorldObject* target, CWorldObject* supplier);
	/** Removes the request; a target still alive, on the map and own is queued again (not urgent, @p queuedTick). */
	void RemoveSupplyRequest(CWorldObject* supplier, CWorldObject* target, i32 queuedTick);
	/** Gives @p count units of @p recordId's price back to the owner (a supplier's undelivered load). */
	void RefundSupplies(i32 recordId, i32 count);
	/** 1 when @p target's supplies are available to the owner now: a silo's missile, or ammunition a weapon lacks. */
	i32 CanSupplyNow(CWorldObject* target);
	/** Active targets whose supplies became available move from the waiting targets, in queue order. */
	void RecheckWaitingTargets();
	/** Plans and charges @p supplier's next trip over the active targets, then sends it off; workTicks = 1. */
	void LoadSupplier(CWorldObject* supplier);
	/** What @p entry's target gets within @p capacity and @p money: one of the eSupply answers. */
	i32 PlanSupply(const SSupplyTarget& entry, i32 capacity, i32 money, CSupplyOrder& order, i32& load, i32& cost);
	/** 1 when an active target outside the tunnels plans to a partial or complete order for @p supplier. */
	i32 HasSupplyWork(CWorldObject* supplier);
	/** The nearest live supplier that is not busy, or null; dead ones are dropped. */
	CWorldObject* FindIdleSupplier();
	/** Removes the active targets that are dead, off the map or another player's. */
	void DropForeignTargets();
	/** Ticks the centre waits before serving @p entry, by urgency, supplyMode, priority and distance. */
	i32 GetSupplyDelay(const SSupplyTarget& entry) const;
	/** 1 when what the active targets need fills one supplier. */
	i32 IsSupplyLoadFull();
	/** Refills @p unit standing at the centre as far as the owner's money goes. */
	void ResupplyUnit(CWorldObject* unit);
	/** The centre's work in the building tick: every 41 ticks, sends the nearest idle supplier when there is work due;
	 * a centre without suppliers hands its targets to another centre of the owner that has some. */
	void StepSupplyCentre();
	/** 1 when @p target is dead, off the map or not the owner's. */
	bool IsForeignOrGone(CWorldObject* target) const;
	/** The transport-centre mark: 1 set, 0 cleared. */
	void SetListValue(i32 value) override { listValue = value; }

	// ---- Silos, plasma cannons, their controls, weather control, headquarters, transport centre
	//      (BuildingSilo.cpp, BuildingServices.cpp) ----

	/** Definition words of the kinds below (positions of this data set). */
	enum : i32
	{
		eWordDomeFlags = 71,    ///< domes: bit 0 opening on track 2, bit 1 progress on track 2, bits 2-5 dust sides
		eWordActionEffect = 73, ///< silos and cannons: launch effect; teleports, tunnel entrances: teleport effect
		eWordRangeBonus = 74,   ///< silos and cannons: cells added to the missile's range
		eWordWallBeamDefinition = 76, ///< laser-wall towers: the beam
		eWordSlot16Exchange = 76,     ///< other kinds: the part exchange for part slot id 16
		eWordReloadTicks = 77,        ///< plasma cannons
		eWordOpeningFrames = 78,      ///< domes: frames of the opening on track 2
		eWordPartExchange = 80,       ///< the part exchange for every other part slot id
		eWordWorkCycle = 81,          ///< ticks of one work cycle (status texts)
	};
	/** The silo's work routine: load, open, launch, wait, close, ask for a new missile. */
	void UpdateSilo();
	/** The plasma cannon's work routine: fire, recoil, reload. */
	void UpdatePlasmaGun();
	/** One missile of `missileDefinition` launched at `targetPoint` from anchor 4; answers it, counted, or null. The
	 * start point is written to @p start. */
	CWorldObject* FireShot(CPosition& start);
	/** The definition's launch effect at @p start, when it has one. */
	void CreateLaunchEffect(const CPosition& start);
	/** Silos and cannons: the missile's damage raised by the experience bonus; others the weapons' sum. */
	i32 GetFirePower() override;
	/** Silos and cannons: experience bonus 5 + range bonus + the missile's range (cells); others the weapons'. */
	i32 GetFireRange() override;
	/** The part exchange of part slot id @p partRecord (16 has its own). */
	i32 GetExchangeDefinition(i32 partRecord) override;
	/** Command 248: a control hands the target to its first module, a module takes it itself; the module that took
	 * it goes to the end of its control's modules, so successive orders go round them. */
	void FireAtCell(i32 x, i32 y, i32 level);
	/** Sets the target point when the cell is within GetFireRange; 0 when refused. */
	i32 SetTargetCell(i32 x, i32 y, i32 level);
	/** Moves @p module to the end of `modules` (nothing when absent or last). */
	void MoveModuleToEnd(CBuilding* module);
	/** The players that see the building or a block of the 3 x 3 blocks around @p packed (x low, y high 16 bits). */
	u16 GetShotVisibility(u32 packed);
	/** A missile of definition @p id was delivered: ready to fire. */
	void LoadMissile(i32 id);
	/** Plasma gun (kind 17): ticks until its weapon is ready; -1 without a weapon in part slot 0. */
	i32 GetTicksUntilReady();
	i32 IsReadyToFire();
	i32 GetSecondsUntilReady();
	i32 GetWorkState() const { return workState; }
	/** The weather control's charge: workTicks x 100 / 18000. */
	i32 GetWeatherChargePercent() const { return workTicks * 100 / 18000; }
	/** The weather control's work routine: charging, and the launch of a stored order. */
	void UpdateWeatherControl();
	/** Starts weather order @p order (0 rain ... 5 clear sky) at cell (@p x, @p y). */
	void StartWeather(i32 x, i32 y, i32 order);
	/** Command 271: the headquarters takes mode @p bit for its owner. */
	void SetHeadquartersMode(i32 bit);
	u8 GetHeadquartersMode() const { return headquartersMode; }
	/** Command 272: the held mode is given up. */
	void StopHeadquartersMode();
	i32 SetTransportCenterFlag(i32 value) { return listValue = value; }
	i32 IsTransportCenter() const override { return listValue; }
	/** 1 when the owner's transporter is at or bound for this building. */
	i32 IsTransporterComing();
	/** The owner's estimate of the transporter's flight to this building, in seconds. */
	i32 GetTransporterSeconds();

	// ---- Teleports and tunnel entrances (BuildingTeleport.cpp) ----

	/** The transfer routine of teleports and tunnel entrances. */
	void UpdateTeleport();
	/** The teleport effect of version @p version (0 leaving, 1 arriving) at anchor 46. */
	void CreateTeleportEffect(i32 version);
	/** Empties @p out, then lists the buildings a unit can reach this one from. */
	void GetTeleportLinks(CBuildingArray& out);
	/** The exit position of the building for units it lets out: the centre of its anchor-46 cell. */
	void GetExitPosition(CPosition& out, u8& heading);

	// ---- Domes (BuildingDome.cpp) ----

	/** Hands the dome @p building to raise at @p cell (x, y, level) with @p direction. */
	void StartRaising(CBuilding* building, const CPosition& cell, i32 direction, i32 levelFlag, i32 noPartner);
	i32 IsDome() const { return buildingKind == 26 ? 1 : 0; }
	void UpdateDome();
	/** One tick of raising: instalment, levelling, build time, and the building set down at the end. */
	void RaiseStep();
	/** The levelling of one raising tick: every cell of `groundRect` moves `stageValue` towards `groundHeight`. */
	void MoveGroundStep();
	/** The build time is over and the price paid: the building is placed under the dome (or the dome goes). */
	void SetDown();
	/** The dome is done: it leaves the map and the raised building comes to life. */
	void FinishDome();
	void CreateOpeningDust();
	void CreateClosingDust();
	void CreateSideDust(i32 opening, i32 side);
	/** Dust on every outer edge of the footprint at the cell and heading. */
	void CreateOutlineEffects(i32 x, i32 y, i32 level, i32 heading);
	/** Dust on every cell of the footprint at the cell and heading. */
	void CreateFootprintEffects(i32 x, i32 y, i32 level, i32 heading);
	/** One dust effect of @p definition at @p edge (0 north, 1 east, 2 south, 3 west) of the cell. */
	void CreateEdgeEffect(i32 x, i32 y, i32 level, i32 edge, i32 definition);

	// ---- Laser walls (BuildingLaserWall.cpp) ----

	/** Makes this tower and @p partner partners; beyond five cells only with @p force. */
	void LinkLaserWall(CBuilding* partner, i32 force);
	/** Switches the beam to @p partner on or off; @p restore only sets the flags (the beams exist). */
	void SetLaserWallBeam(CBuilding* partner, i32 on, i32 restore);
	/** A beam registers with the tower under @p partner's slot. */
	void AddWallBeam(CWorldObject* beam, CBuilding* partner);
	/** Strikes the lines that were occupied when their beam came on. */
	void UpdateLaserWallTower();
	/** Closes the passage bits of every line whose beam is on. */
	void ClearLaserWallCells();
	/** Hits what stands on the inner cells of slot @p slot's line; 1 when something was hit. */
	i32 StrikeLaserWallLine(i32 slot);
	/** 0 when cell (@p x, @p y) is on the line from this tower to @p point, else 1. */
	i32 IsCellOffLine(const CPosition& point, i32 x, i32 y);
	/** Model anchor 4 + @p index for the building's heading, not snapped. */
	void GetBeamAnchor(CPosition& out, i32 index);
	/** Unlinks the towers when they are partners, else links them when allowed. */
	void ToggleLaserWallPartner(CBuilding* other);
	/** Links to the friendly tower at each given cell (x -1 skips it). */
	void LinkLaserWallAt(i32 x1, i32 y1, i32 x2, i32 y2);
	/** 1 when an inner cell of the line to @p other is a building's entrance cell. */
	i32 IsLaserLineBlocked(CBuilding* other);
	/** The slot of @p partner, or -1. */
	i32 WallSlotOf(const CBuilding* partner) const;
	/** Traces the line between this tower and @p partner into @p out (ordered by packed cell). */
	void TraceWallLine(const CBuilding* partner, CPointArray& out) const;

	// ---- Owner change and disabling (BuildingOwner.cpp) ----

	/** Weapons: hands the building to a supply centre as urgent; 0 without weapons. */
	i32 SendSupplyRequest();
	i32 OnAmmoLow(CWorldObject* weapon) override;
	void Disable() override;
	void Enable() override;
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The owner's technology changed: a supply centre rechecks its waiting targets, and a building whose weapons or
	 * shield can change marks its panel for rebuilding. */
	void OnTechnologyChanged() override;
	/** 1 when the definition has a usable weapon slot, a better shield is researched or a shield is fitted. */
	i32 HasWeaponSlots();
	/** A building carried by air is destroyed instead of disabled or taken; @p counter receives the count. */
	void DestroyCarried(CLevelPlayer* counter, i32 index);
};
