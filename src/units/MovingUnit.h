/** @file
 * `CMovingUnit` (class id 0xc00101): the vehicle class. Every unit that drives, hovers or flies over the cell grid is
 * one. The class is one header with its operations split by responsibility: units/MovingUnit.cpp (fields, placing,
 * occupancy, save record), units/MovingUnitCommands.cpp (commands and the per-tick state machine),
 * units/GroundSteps.cpp (steps between the stop points of a cell along straight lines and curves),
 * units/GroundSearch.cpp (direction choice, re-planning and pushes),
 * units/AirMovement.cpp (air layers, landing cells and pushes in the air) and units/AirSteps.cpp (flying steps).
 *
 * Definition words: 31-37 the step times of terrain classes 0..5 and of flying steps (0 impassable); 38 the movement
 * word (bits 0-2 drive style, bits 3-5 chassis kind; chassis 3, 4 and 5 fly) with the unit's height offset in its
 * high 16 bits; 39, 41, 43, 45, 47 the engine, dust, water, idle-water effects and the track mark.
 *
 * Everything here is game state: integer arithmetic, fixed orders, the game random generator only.
 * Game thread, under the world semaphore.
 */
#pragma once

#include "base/DynArray.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "platform/Types.h"
#include "units/ScriptedUnit.h"
#include "world/ClassRegistry.h"

class CBuilding;
class CMapObject;
class CRecordIo;

/** Result codes of the direction choice: a direction 0..7, arrived, no way, or a wait of -result ticks. */
constexpr i32 MoveArrived = static_cast<i32>(0x80000000u);
constexpr i32 MoveNoWay = static_cast<i32>(0x80000001u);

/** Direction d (0 north, 1 east, 2 south, 3 west, 4-7 NW, NE, SE, SW): headings and opposites; the cell offsets
 * are the level's DirectionDx and DirectionDy. */
extern const u8 DirectionHeading[8];
extern const u8 OppositeDirection[8];

/** One point of a movement curve: offset from the cell centre in 1/256 cell, and a heading. */
struct SCurvePoint
{
	i8 dx;
	i8 dy;
	u8 heading;
};
/** Point @p index (0..46) of curve @p curve (0..15) as drawn (units/GroundSteps.cpp tells how). */
SCurvePoint CurveTablePoint(i32 curve, i32 index);
/** Point @p index of curve code @p code (number, rotation, heading offset) rotated as the code says. */
SCurvePoint RotatedCurvePoint(u8 code, i32 index);

/** `AirLayerGrid` bookkeeping: sets or clears layers min(from, to) - margin .. max(from, to) + margin (0..14). */
void MarkAirLayers(i32 set, i32 x, i32 y, i32 from, i32 to, i32 margin);
/** The closed layers of a cell: its floor count's lowest layers and the held ones (15-bit mask). */
u16 ClosedAirLayers(i32 x, i32 y);
/** The candidate layers with 2 x margin + 1 free layers centred on them (layers above 14 count as free). */
u16 FindFreeAirLayers(u16 candidates, u16 closed, i32& changed, i32 margin);
/** The layers of a neighbouring cell reachable from @p from within @p step layers of t + @p shift and free around. */
u16 FindAirLayerWindows(u16 from, u16 closed, i32 shift, i32 margin, i32 step);

/**
 * A vehicle: the movement request, the planned path with its region route, the step under way, the occupancy marks
 * and the per-tick movement state machine. Ownership: the route holds counted references to region nodes; the effect
 * slots and the bound object are counted.
 */
class CMovingUnit : public CScriptedUnit
{
public:
	/** Node of the class registry (class id 0xc00101). */
	static CClassRegistration classRegistration;

	/** Object flag bits of the movement code. */
	enum : u32
	{
		eMoving = 0x1000,
		eEntering = 0x2000,
		ePushedWaiting = 0x4000,
		eHandOver = 0x8000,
		ePushed = 0x10000,
		eInsideBuilding = 0x20000,
		eLanded = 0x40000,
		eNearGround = 0x80000,
		eClimbingOut = 0x100000,
		eLandAtHeight = 0x200000,
		ePlatoonPath = 0x400000,
		eHoldsPlace = 0x800000,
		eNotPushable = 0x1000000,
	};

	/** Definition words. */
	enum : i32
	{
		eWordStepTimes = 31,
		eWordMovement = 38,
		// The effect definitions are reference slots: each follows the value that names it (39, 41, 43, 45, 47).
		eWordEngineEffect = 40,
		eWordDustEffect = 42,
		eWordWaterEffect = 44,
		eWordIdleWaterEffect = 46,
		eWordTrackMark = 48,
		eWordCarry = 60, ///< where a transporter shows the unit on its ramp: 2 the second place, else the first
	};
	/** The effect pairs (SetEffectPair). */
	enum : i32
	{
		eEnginePair = 0,
		eGroundPair = 1,
	};
	/** The model point that stands for the unit's own position in SetEffectPair. */
	static constexpr i32 eOwnPositionPoint = 49;

	/** The building kind that supplies units (they land on its landing place). */
	static constexpr i32 eSupplyCenterKind = 8;

	// Fields, in save order where they are saved.
	u8 targetX = 0;
	u8 targetY = 0;
	u16 targetFlags = 0;
	u16 landingHeight = 0;
	u64 path = 0;
	u64 airLayers = 0;
	u64 savedPath = 0;
	CRegionRoute route; ///< saved after the bound object as its regions' places (SaveRoute)
	u8 plannedGoalX = 0;
	u8 plannedGoalY = 0;
	u16 pushStamp = 0; ///< not saved
	i16 pushCost = 0;
	u8 pushRequest = 0;
	u16 waitTicks = 0;
	u16 stepLength = 0;
	u16 stepLeft = 0;
	i16 stepEndX = 0;
	i16 stepEndY = 0;
	i16 stepEndZ = 0;
	u8 stepCurve = 255;
	u8 stepEndHeading = 0;
	u8 curveStart = 0;
	u8 stepEndFrame = 0;
	i16 stepDx = 0;
	i16 stepDy = 0;
	i16 stepDz = 0;
	i8 stepDHeading = 0;
	i8 curveSpan = 0;
	i8 stepDFrame = 0;
	i8 bank = 0;
	i8 pitchEnd = 0;
	i8 pitchDelta = 0;
	u8 rotorSpeed = 0;
	u8 rotorAngle = 0;
	CWorldObject* effects[2][2] = {}; ///< counted: the engine pair, then the ground (dust or water) pair
	i16 heightOffset = 0;
	u8 entryWait = 0;
	u32 scriptValue = 0;
	CWorldObject* boundObject = nullptr; ///< counted
	u8 animationFrame = 0;               ///< the frame byte the steps drive
	/** The route as a save game named it (PackRouteNode's words), from Load until the regions are built again and
	 * AfterLevelsPlaced takes it up; empty otherwise. Not saved. */
	CDynArray<u32, CPersistentPlainKind<u32>> loadedRoute;

	CMovingUnit() = default;
	/** Releases the bound object and the route entries. */
	~CMovingUnit() override;

	/** 0xc00101. */
	u32 GetTypeId() const override { return 0xc00101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The items of the moving unit's record, after the scripted unit's, in record order (Load and Save). */
	void WalkMovingRecord(CRecordIo& io);
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Places a standing unit at the cell centre; 0 (nothing placed) when the cell is taken or impassable for it. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Takes the unit off the grid: its occupancy, reservation and air layers are cleared, waiting units let go. */
	void RemoveFromMap(i32 mode) override;
	void ReleaseReferences() override;
	i32 IsFlying() override;
	i32 IsLanded() override;
	/** Move on the ground it can drive on, enter teleports and transporters, attack enemies when armed
	 * (units/MovingUnitClickTable.cpp). */
	void FillClickCommandTable(CClickCommandTable& table) override;
	void UpdateMinimapMark(i32 set) override;
	/** After a load: puts the unit's minimap mark, occupancy and air-layer marks back. The path, its air layers and
	 * the route (AfterLevelsPlaced) stay as saved, so that the loaded unit goes on as it would have. */
	void RegisterId() override;
	/** Takes up the route that the record named, in the regions built again after the load. */
	void AfterLevelsPlaced() override;
	u8 GetBankingRoll() override { return static_cast<u8>(bank); }
	/** The unit state code. */
	u8 GetMoveState() override { return unitState; }
	/** A flying unit that moves or holds air layers crashes; any other is disabled. */
	void Disable() override;
	/** A change to no owner or to one that is not allied ends the movement where the unit will stand. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The bound object is dropped when it lives on the level that goes away. */
	void OnLevelRemoved(i32 level) override;
	/** Adjusts the 52-entry command table of the selection by the terrain the unit crosses and its weapons. */
	void GetCommandStates(i32* table) override;
	i32 StepState() override;
	void RunCommandCode() override;
	void SetPushable(i32 flag) override;

	// ---- Unit-script operations of moving units (units/MovingUnitScript.cpp) ----

	/** Movement code @p code (2..7) to a cell inside the unit's level (z 0 or 1); else nothing. */
	void RequestMoveCode(i32 code, i32 x, i32 y, i32 z);
	/** MoveTo and its siblings: RequestMoveCode with their code. */
	void StartCommand2(i32 x, i32 y, i32 z) override;
	void StartCommand3(i32 x, i32 y, i32 z) override;
	void StartCommand4(i32 x, i32 y, i32 z) override;
	void StartCommand5(i32 x, i32 y, i32 z) override;
	void StartCommand6(i32 x, i32 y, i32 z) override;
	void StartCommand7(i32 x, i32 y, i32 z) override;
	/** Code 8 with parameter 1, or with @p parameter. */
	void StartCommand8(i32 x, i32 y, i32 z) override;
	void StartCommand8WithFlag(i32 x, i32 y, i32 z, i32 parameter) override;
	/** Code 3 to the entrance anchor of a teleport or tunnel entrance, code 5 (flying) or 3 to a transporter, else
	 * code 2 to the object's cell. */
	void MoveToObject(CWorldObject* object) override;
	/** Stop (10), HoverHere (11), TurnTo (9, heading), LandOnSupplyCenter (12). */
	void StartCommand10() override;
	void StartCommand11() override;
	void StartCommand9(i32 heading) override;
	void StartCommand12() override;
	/** IsInTransit: the flags AND 0x1000. */
	i32 HasFlag1000() override;
	/** IsDocking: 1 in state 4 or 6. */
	i32 IsMoveState4Or6() override;
	/** GetMoveCellX: keeps cell, level and heading of the unit (the cell it enters while it steps) in one record
	 * shared by all moving units; answers x. The three others answer the kept values. */
	i32 ComputeStandPoint() override;
	i32 GetStandPointY() override;
	i32 GetStandPointZ() override;
	i32 GetStandPointDirection() override;
	/** Light mode 0..2; other values are ignored. */
	void SetLights(i32 mode) override;
	/** CanStandAt: non-zero when the unit's chassis can stand on the free cell. */
	i32 IsCellPassable(i32 x, i32 y, i32 level) override;
	/** RequestSupply: an armed unit on the ground asks its owner for supply. */
	void GoToSupplyCenter() override;
	i32 GetWeaponCount() override;
	/** Weapon n's cannon type; 0 without weapon n. */
	i32 GetCannonType(i32 n) override;
	/** Weapon n's firing range in cells. */
	i32 GetWeaponRange(i32 n) override;
	/** Mode 0 or 1 on weapon n, or every weapon for n < 0. */
	void SetWeaponMode(i32 n, i32 mode) override;
	/** WeaponNeedsAmmunition: weapon n's flag bit 0; n < 0: 1 when any weapon has it. */
	i32 IsWeaponFlag1(i32 n) override;
	/** WeaponHitsAir: weapon n's flags AND 2; n < 0: 1 when any weapon has it. */
	i32 IsWeaponFlag2(i32 n) override;
	/** HasExperienceBooster, HasRadar, HasJammer, HasShadowGenerator: a part or sub-part of special equipment has
	 * capability bit 1, 2, 4 or 8. */
	i32 HasEquipmentCapability1() override;
	i32 HasEquipmentCapability2() override;
	i32 HasEquipmentCapability4() override;
	i32 HasEquipmentCapability8() override;
	/** 1 when a part or sub-part of special equipment has capability @p bit. */
	i32 HasSpecialCapability(u32 bit);
	/** The bound object becomes @p object (counted; null clears). */
	void SetLinkedObject(CWorldObject* object) override;
	/** The bound object, or null; the order display shows it. */
	CWorldObject* GetLinkedObject() const { return boundObject; }
	/** Talk 0..6 with the health class; other values are ignored. */
	void PlayTalk(i32 index) override;
	/** GetDirectionTo / GetDirectionToPoint: one of the eight headings towards the object or the cell corner. */
	i32 GetAngleToObject(CWorldObject* object) override;
	i32 GetAngleToPoint(i32 x, i32 y, i32 z) override;
	/** GetWeaponDirectionTo / ...ToPoint: weapon n's turn towards the object or the cell corner, in eighths. */
	i32 IsWeaponTargetable(i32 n, CWorldObject* object) override;
	/** Weapon n's search range times 4; 0 without weapon n. */
	i32 GetWeaponReach(i32 n) override;
	/** Weapon n (every weapon, with n as selector, for n < 0) takes @p object as its target for @p shots. */
	void SetWeaponTarget(i32 n, CWorldObject* object, i32 shots) override;
	/** The same for a point, only when it lies inside the level. */
	void SetWeaponTargetPoint(i32 n, i32 x, i32 y, i32 level, i32 shots) override;
	/** Weapon n's test of @p object: not in range 0, bad angle 1 or 2, bad hit 3, good hit 4; 0 without either. */
	i32 GetWeaponHitState(i32 n, CWorldObject* object) override;
	/** The same for a cell inside the level; else 0. */
	i32 GetWeaponHitStateAt(i32 n, i32 x, i32 y, i32 level) override;
	/** Weapon n, or every weapon for n < 0, stops firing. */
	void StopWeapon(i32 n) override;
	i32 GetWeaponAngleToPoint(i32 n, i32 x, i32 y, i32 z) override;
	/** SetHoldFlag: 0 holds the unit in its cell, non-zero releases it. */
	void SetCellHold(i32 release) override;
	/** IsFreeToMove: neither standing nor held. */
	i32 IsNotHeld() override;
	/** FindNearestSupplyCenter: the landing cell of the owner's nearest supply centre (1), or the unit's cell (0). */
	i32 FindSupplyCenter() override;
	i32 GetSupplyCenterX() override;
	i32 GetSupplyCenterY() override;
	i32 GetSupplyCenterZ() override;
	/** GetRallyPointX: the destination point of the supply centre the unit stands in, or the unit's cell. */
	i32 GetExitPointX() override;
	i32 GetExitPointY() override;
	i32 GetExitPointZ() override;

	// Notifications that reach the unit script as events.
	i32 OnAttacked() override;
	i32 OnAmmoLow(CWorldObject* weapon) override;
	i32 OnAmmoOut(CWorldObject* weapon) override;
	i32 OnWeaponTargetFound(CWorldObject* weapon, CWorldObject* target) override;
	i32 OnCannonEndFire(CWorldObject* weapon, i32 reason) override;
	/** A serving unit asks the unit to hold still for @p ticks (event 5). */
	i32 OnTaskTime(i32 ticks) override;
	/** A weapon without ammunition: the owner's supply, unless the unit flies. */
	void RequestSupply(i32 arg) override;
	/** The scripted unit's, then the movement ends where the unit will stand. */
	void ClearCommand() override;
	/** The current command of the unit script (not counted). */
	CCommand* GetCurrentCommand() override;
	/** The building has let the unit out: it leaves building mode and may be pushed again. */
	void OnLeftBuilding(i32 sentOn) override;
	/** How PlaceAt puts a unit inside a building. */
	enum : i32
	{
		ePlacePassedOn = 0,   ///< handed on by a teleport or a tunnel entrance: it keeps its goal
		ePlaceNew = 1,        ///< made there (a factory's unit): on the grid, joining its owner's units
		ePlaceNewOffGrid = 2, ///< made and given its position only (an aircraft its home sends on at once)
	};
	/** A unit put inside a building: it stands at @p at, in a cell the building covers, holding no occupancy mark of
	 * its own there (building mode), its movement reset; nothing outside the grid. A unit made there (@p isNew
	 * ePlaceNew, a factory's; ePlaceNewOffGrid: given only its position) takes its cell as its goal and joins its
	 * owner's units; one passed on by a teleport or a tunnel entrance (ePlacePassedOn) keeps its goal. */
	void PlaceAt(const CPosition& at, i32 newDirection, i32 isNew) override;
	/** The building lets the unit out: it leaves steered by the building's passage, to @p building's exit point when
	 * its goal was that building (RetargetFromBuilding), else on to its own goal. */
	void ExitBuilding(CActive* building, CWorldObject* target) override;
	/** When the unit's goal is @p building's exit position, or that of a teleport leading to @p building (with the
	 * level, for ground units), the goal becomes @p position's cell; answers 1 then, else 0. */
	i32 RetargetFromBuilding(CBuilding* building, const CPosition& position);
	/** 1 when the unit's goal is @p point's cell (ground units: on its level too). */
	i32 TargetsCellOf(const CPosition& point);
	/** The goal cell (`targetX`, `targetY`): 1. */
	i32 GetGoalCell(i32& outX, i32& outY) const override
	{
		outX = targetX;
		outY = targetY;
		return 1;
	}

	/** Weapon @p n (parts and sub-parts of class 0x102 in slot order), or null. */
	CWorldObject* GetWeapon(i32 n);
	/** The number of @p weapon among the unit's weapons; 0 when it is none of them. */
	i32 GetWeaponIndex(CWorldObject* weapon);

	// ---- Movement kind ----

	i32 DriveStyle() const;
	i32 ChassisKind() const;
	/** Chassis 3 or 4: steps and choices of the air. */
	bool FliesInLayers() const;

	// ---- Requests and commands (units/MovingUnitCommands.cpp) ----

	/** x < 0 takes the unit's own cell. @p levelOrBand is the level (ground) or the altitude band (flying). */
	void SetMoveTarget(i32 x, i32 y, i32 levelOrBand, i32 heading, i32 requestFlags, i32 patience);
	/** Takes the command out of the command record and acts by its code (2..12). */
	void StartMoveCommand();
	/** The cell where the unit will stand; 1 when the reservation of the next cell is to be dropped. */
	i32 GetStandCell(i32& x, i32& y, i32& level, i32& heading);
	void SnapToStandCell();
	/** Writes occupancy @p code of the cell and, with @p updateHeight, its ground height. */
	void SetCellOccupancy(i32 code, i32 x, i32 y, i32 level, i32 updateHeight);
	/** 1 when the unit is entering cell (@p x, @p y) of @p level, the next cell of its path. */
	i32 IsEnteringCell(i32 x, i32 y, i32 level) const;
	/** 1 when @p at lies on the unit's level in its cell, or, while it enters the next cell, in that one. */
	i32 IsAtCell(const CPosition& at) const;
	/** The centre of the stand cell, at ground height while the unit moves, else at its own height. */
	void GetStandPosition(CPosition& out);
	/** Turns on the spot to @p heading (a multiple of 32) and holds the command; begins at once unless moving. */
	void TurnTo(i32 heading);
	/** Flying kinds come down over their own cell and settle at @p height (band 1, the land flag); ground kinds turn
	 * to @p heading as TurnTo does. */
	void SettleAt(i32 heading, i32 height);
	/** Command 12: on the landing place of the supply centre in the unit's cell, settles there with the place's
	 * heading (flying kinds land at its height) and moves into the building (state 4); elsewhere nothing. */
	void SettleOnSupplyCenter();
	/** Runs one step of the kind; 1 while a step is under way or the unit is moving. */
	i32 ContinueMove();
	/** The movement state machine, once per tick. */
	void MoveStep();

	// ---- Steps on the ground (units/GroundSteps.cpp) ----

	i32 AdvanceGroundStep();
	i32 BeginGroundStep();
	/** Ticks, plus 1, to end the step under way and then follow @p count directions. */
	i32 EstimateStepTicks(i32 count, const u8* directions);
	/** The step time of terrain class @p terrainClass in the cell; 0 impassable; never negative. */
	i32 GetTerrainStepTime(i32 terrainClass, i32 x, i32 y, i32 level);
	/** The terrain class of a cell (0..5), or -1 when there is none. */
	static i32 TerrainClassOf(i32 x, i32 y, i32 level);
	/** The terrain class of a terrain nibble (0..5), or -1 when it has none. */
	static i32 NibbleClass(u32 nibble) { return nibble < 11 ? "\0\2\0\2\1\1\3\2\4\5\5"[nibble] : -1; }
	/** 1 when the unit can step on the cell's terrain. */
	bool CanCross(i32 x, i32 y, i32 level);

	// ---- Direction choice and pushes (units/GroundSearch.cpp) ----

	i32 ChooseGroundDirection(i32 x, i32 y, i32 level, i32 atEdge);
	/** The step of a unit inside a building, as the building's entry test directs it; CBuilding::eEntryDone when
	 * the unit has left the building and goes on by its own path. */
	i32 StepInsideBuilding(i32 x, i32 y, i32 level, i32 atEdge);
	/** The building whose passage the unit follows from cell (@p x, @p y): the one under it, or the one its path
	 * leads into or comes out of; null when there is none. */
	CBuilding* BuildingOfPassage(i32 x, i32 y, i32 level, CRefHolder<CMapObject>& holder) const;
	/** A flying unit's steps know no building passage: come to rest, it shows itself to the building that holds its
	 * passage, which lets it out when it rests on the exit; resting elsewhere it gives the passage up. */
	void EndPassageAtRest();
	/** The building whose passage holds this unit, looked for in the unit's cell (@p x, @p y) and the eight around;
	 * null when none. @p holder keeps it alive. */
	CBuilding* BuildingHoldingPassage(i32 x, i32 y, i32 level, CRefHolder<CMapObject>& holder) const;
	/** A unit that leaves the map on its way through a building (walking in or out, or waiting for the door) leaves
	 * building mode and frees the building. A unit on the entrance is left to the building's transfer. */
	void AbandonPassage();
	i32 RequestPushAside(i32 x, i32 y, i32 level, i32 direction, i32 depth, u64 pusherPath);
	/** Ticks @p unit needs to make room for a pusher (its way stored in its push request); negative when it cannot be
	 * asked now (minus the ticks until it can), INT_MAX when every way out of its cell is closed or full. */
	static i32 PushCost(CMovingUnit* unit, i32 depth, u64 pusherPath);
	static i32 ApplyPush(CMovingUnit* unit, i32 wait, i32 pusherDirection);
	/** The cost of making a flying unit climb: @p offset 2 when a ground or landed unit asks, 0 for an aircraft. */
	static i32 AirPushCost(CMovingUnit* unit, i32 depth, u64 pusherPath, i32 offset);
	/** Makes a flying unit climb by its push request - 8 layers (out of its landed cell: to layer 0). */
	static i32 ApplyAirPush(CMovingUnit* unit, i32 wait, i32 pusherRequest);

	// ---- Flight (units/AirMovement.cpp, units/AirSteps.cpp) ----

	i32 AdvanceAirStep();
	i32 BeginAirStep();
	i32 AdvanceHoverStep();
	i32 ChooseAirDirection(i32 x, i32 y, i32& h, i32& h2, i32 atEdge);
	i32 CheckAirLayer(i32 x, i32 y, i32& h);
	/** 1 when the unit holds @p layer over its own cell. */
	i32 HoldsAirLayer(i32 layer);
	/** Looks for a cell near (@p x, @p y) that can take the unit when it comes down there: 0 when this cell can,
	 * otherwise the cell found is written back and the answer is its distance in steps; INT_MAX below depth -5.
	 * @p way is the path whose first direction is tried last at depth 1 and more; @p strict asks for a cell with at
	 * most two held layers and no other aircraft at its centre. */
	i32 FindLandingCell(i32 depth, u64 way, i32& x, i32& y, i32 strict);
	/** The flying unit other than @p except that holds @p layer over cell (@p x, @p y), or null. */
	static CMovingUnit* AircraftHoldingLayer(i32 x, i32 y, i32 layer, const CMovingUnit* except);
	/** Entry and exit layer of byte @p k of the air-layer field (-1 when the byte is empty). */
	i32 EntryLayer(i32 k = 0) const;
	i32 ExitLayer(i32 k = 0) const;
	/** Sets or clears the marks of every byte the unit holds, along its way. */
	void MarkHeldAirLayers(i32 set);
	void ClearAirMarks() { MarkHeldAirLayers(0); }

	// ---- Path word helpers ----

	i32 PathDirectionCount() const { return PathCount(path); }
	i32 FirstDirection() const { return static_cast<i32>(path & 7); }
	void DropFirstDirection();
	void DropPath() { path &= ~((31ull << PathCountShift) | PathComplete); }
	static u64 MakePath(i32 count, i32 first, i32 second = 0)
	{
		return (static_cast<u64>(count) << PathCountShift) | static_cast<u64>(first) | (static_cast<u64>(second) << 3);
	}
	/** The route holds no node, or one that is no longer valid. */
	bool RouteInvalid() const;
	void EmptyRoute() { route.SetSize(0, -1, 1); }

protected:
	/**
	 * Lets the effects of @p pair (eEnginePair, eGroundPair) die out and, unless @p definitionId is -1, starts new
	 * ones of it following the unit: the first at model point @p point1 (eOwnPositionPoint: the unit's position), the
	 * second at @p point2 (a model point only). A model without the point starts no effect there. @p moving unset
	 * makes the effects stand still (flag 4); @p turning makes them turn with the unit (follow flags 0x38, else 0x28).
	 */
	void SetEffectPair(i32 pair, i32 definitionId, i32 point1, i32 point2, i32 moving, i32 turning);
	/** Lets every effect of both pairs die out. */
	void DropEffects();
	/** A track mark at the unit's position on a dusty cell (@p nibble 1 or 3) that takes marks, when the definition
	 * has one: an explosion of a random version of it. */
	void LeaveTrack(u32 nibble, i32 x, i32 y, i32 level);
	/** The effects of a unit that starts or keeps moving on a cell of terrain @p nibble: engine, dust or water. */
	void StartMovingEffects(u32 nibble);
	/** The ground effects of a unit that crossed from a cell of terrain @p fromNibble into one of @p nibble. */
	void CrossGroundEffects(u32 fromNibble, u32 nibble, i32 level);
	/** The effects of a unit that stopped on a cell of terrain @p nibble: no engine, idle water on water. */
	void StopMovingEffects(u32 nibble);
	/** The terrain nibble of a cell: bits 0-3 of its word on level 0, on level 1 0 in a dug tunnel, else 15. */
	static u32 TerrainNibbleOf(i32 x, i32 y, i32 level);
	/** The step time table (terrain classes 0..5 and flying). */
	i32 StepTimeWord(i32 terrainClass) const;
	/** Resets the step fields to a standing unit at the current position; empties path, layers, route. */
	void ResetToStanding(i32 level);
	/** Fits the unit's height and tilt to the ground under it (FitToGround) whatever its definition's ground-fit
	 * mode or chassis: placed, a unit of mode 0 or an aircraft (landed) stands on the land like any other; mode 0
	 * only keeps its roll. Airborne aircraft never come here: their height is their air steps'. */
	void FitUnitToGround();
	/** The ground advance; @p hover (chassis 5) interpolates z on straight steps, takes the end z, banks on every
	 * step and is not fitted to the ground. */
	i32 AdvanceAlongStep(bool hover);
	/** Moves @p p's x and y and sets @p heading to where the current step stands with stepLeft ticks to go: on the
	 * step's curve (codes below 254) or along its straight line. True for the straight line. Ground and air steps. */
	bool PlaceBetweenStepEnds(CPosition& p, u8& heading) const;
	/** Begins the step of a given type from already chosen values (units/GroundSteps.cpp). */
	i32 FinishGroundStep(i32 type, i32 g, i32 turnSign, bool startFlag, i32 passCurve, i32 stopPoint);
	/** Ends the movement as a command change or owner change does. */
	void EndMovementByState();
	/** Fills the planner's step-time table for this unit. */
	void FillPlannerStepTimes(u16* table);
	/** The region node of the unit's cell or of another cell on this unit's plane. */
	CRegionNode* RegionOfCell(i32 x, i32 y, i32 level) const;
	/** Starts over: empties the route, copies the target into the planned goal, clears the path. */
	void StartOver();
	/** Plans a new path (with an optional temporarily closed cell or region link). */
	void PlanGroundPath(i32 level, i32 closeCellX, i32 closeCellY, CRegionNode* blockFrom, CRegionNode* blockTo);
	/** Lets go the unit that waits for this one (the pusher or the unit in the requested layer). */
	void ReleaseWaitingUnit(i32 direction);
	/** Moves the unit's block-list entry and presence from the block of cell (@p fromX, @p fromY) to the block of
	 * its position, when they differ. */
	void FollowIntoBlock(i32 fromX, i32 fromY);
	/** Finds a moving unit standing on the level in the cell. */
	static CMovingUnit* MovingUnitInCell(i32 x, i32 y, i32 level);
	/** The platoon whose route and pace this unit moves by (a member carrying ePlatoonPath that does not fly), or
	 * null. */
	CPlatoon* PathPlatoon() const;
	/** Whether a member of the unit's own platoon blocks cell (@p nx, @p ny) (standing there, or stepping into it from
	 * a neighbour) and the platoon lets the unit wait for it rather than plan around it. */
	bool MayPassPlatoonMember(i32 nx, i32 ny, i32 level);
	/** Whether the unit this one waits for after a push (in the direction of its push request) is still there and
	 * making room: pushed, waiting in turn for the unit ahead of it, or stepping. */
	bool AwaitedUnitMakesRoom();
	/** Whether @p other, a member of the unit's platoon, waits (directly or through further waiting members) for the
	 * cell this unit holds on @p level. */
	bool WaitsInCircle(CMovingUnit* other, i32 level);
	/** Whether the cell carries a reservation (occupancy 1) that no unit holds: none stands in it, none of the
	 * cells around holds a unit stepping, pushed or handing over into it, and no aircraft is over it. */
	bool IsUnownedReservation(i32 x, i32 y, i32 level);
	/** Whether @p other, standing in cell (@p x, @p y) on @p level, has that cell as its move target and this unit,
	 * moving on the ground, has it too. */
	bool SharesTargetCell(const CMovingUnit& other, i32 x, i32 y, i32 level);
	/** A flying unit that was made to climb lets go the unit that waited for it; -20 when that one is still busy. */
	i32 ReleaseUnitBelow(i32 x, i32 y);
	/** A ground unit that moved out of cell (@p x, @p y) for a landing aircraft lets the aircraft go: it reserves the
	 * cell and lands at its next step. 0, or -20 while the aircraft is still busy with a step. */
	i32 ReleaseLandingAircraft(i32 x, i32 y);
	/** Keeps the unit where it stands for a step of @p ticks (a wait with no deltas). */
	void HoldStepInPlace(i32 ticks);
	/** Drops the bytes of the cells after the unit's own, with their marks. */
	void DropAirLayersAhead();
	/** The layer plan of the flying kinds: bytes for the next cells of the way; the first direction, or a wait. */
	i32 PlanAirLayers(i32 x, i32 y, i32& h, i32& h2);
	/** A rotor (drive style 2) still below the speed it lifts off at. */
	bool NeedsSpinUp() const;
	/** The rotor speed a flying step of @p type ends at (the current speed for units without a rotor). */
	i32 RotorTarget(i32 type) const;
};

/** The heading (0..255) of the displacement (@p dx, @p dy) in 1/256 cell: 0 towards decreasing y, 64 increasing x;
 * from the arc-tangent table by octant. (0, 0) gives 128. */
i32 HeadingOfDelta(i32 dx, i32 dy);
