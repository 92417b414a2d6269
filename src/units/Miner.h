/** @file
 * `CMiner` (class id 0x4c00101): the mining vehicle, and the resource search its unit script asks for.
 *
 * The miner digs whole loads out of the `ResourceLayer` byte of the cell it stands on, carries them as a count, and
 * hands them to a delivery building (a refinery or a transport base) at that building's loading point. Its unit
 * script chooses where to dig and where to deliver and drives it there with the ordinary movement commands; the
 * vehicle itself runs commands 14 (dig here) and 15 (unload at the delivery building) through its work states:
 *
 *   13 a flying miner descends to dig          19 aligning at the delivery point
 *   14 descent after a cancel: idle on arrival 20 aligning after a cancel: idle on arrival
 *   15 lowering the tool                       21 waiting for the building's dock to be free
 *   16 digging (dig loop and countdown)        22 waiting for the building to be ready
 *   17 raising the tool, then idle             23 unloading (60 ticks a load)
 *   18 raising the tool, then to the delivery  24 a cancelled wait or unload: idle at the next tick
 *
 * Work is never cut in the middle of a motion: a command that arrives during work winds it down (AbortWork) and runs
 * once the miner is idle. While it waits at or unloads into a building the miner holds that building's miner mark.
 *
 * Definition values after the moving unit's: 49 capacity (loads), 50 dig time (ticks a load), 51 heading offset of
 * the delivery anchor, 52 rest frame, 53 lowered frame, 54/55 the dig loop's first and last frame, 56/57 the raise
 * motion's first and last frame (backwards when the first is larger), 58/59 the dig effect (name, record id; -1
 * none). A frame number outside the model's frames is never taken.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "buildings/Building.h"
#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

class CLevelPlayer;

/**
 * The first cell with resources that @p levelPlayer may see, searched from cell (@p x, @p y) of @p level: that cell
 * itself when it holds resources, else the blocks of 4 x 4 cells in growing square rings around its block, clamped to
 * the level's rectangle, skipping blocks hidden from the player; a cell is taken when it holds resources, its
 * surface kind is below 8 and nothing stands on it. 1 with the cell in @p out (level 0), or 0.
 */
i32 FindVisibleResourceCell(CLevelPlayer* levelPlayer, i32 x, i32 y, i32 level, CCellPoint& out);
/** 1 when the cell and every cell within 2 cells of it (clamped to the grid) hold no resources. */
i32 IsResourceAreaEmpty(i32 x, i32 y);

/**
 * The mining vehicle. Ownership: the delivery building and the two dig effects are counted references.
 */
class CMiner : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x4c00101). */
	static CClassRegistration classRegistration;

	/** Definition values read by the miner. */
	enum : i32
	{
		eWordCapacity = 49,
		eWordDigTime = 50,
		eWordHeadingOffset = 51,
		eWordRestFrame = 52,
		eWordLoweredFrame = 53,
		eWordDigFirstFrame = 54,
		eWordDigLastFrame = 55,
		eWordRaiseFirstFrame = 56,
		eWordRaiseLastFrame = 57,
		eWordDigEffect = 59,
	};

	/** Unit commands of the miner. */
	enum : i32
	{
		eCommandDig = 14,
		eCommandUnload = 15,
	};

	/** The harvest point's level when the script remembers none. */
	static constexpr u16 eNoHarvestPoint = 2;
	/** Ticks of unloading per load. */
	static constexpr i32 eUnloadTicksPerLoad = 60;

	/** The cell that the last FindResource of any miner found (or that miner's own cell when it found none). */
	static CCellPoint foundResourceCell;

	// Fields, in save order.
	u8 cargo = 0;
	i32 timer = 0;           ///< dig countdown in state 16 (-1: digging finished), unload countdown in state 23
	i32 steps = 0;           ///< frames left in the current motion
	i32 motionDirection = 1; ///< +1 or -1 per step of the current motion
	CRefHolder<CBuilding> deliveryBuilding;
	u32 markHeld = 0; ///< 1 while the miner holds the delivery building's miner mark
	CPosition deliveryPoint;
	u8 deliveryHeading = 0;
	u16 deliveryAltitude = 0;
	CRefHolder<CWorldObject> digEffects[2]; ///< the effects at model anchors 36 and 37 while digging
	u16 harvestX = 0;
	u16 harvestY = 0;
	u16 harvestLevel = eNoHarvestPoint;

	CMiner() { roleFlags |= eRoleMiner; }

	/** 0x4c00101. */
	u32 GetTypeId() const override { return 0x4c00101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The moving unit's initialisation, then the rest frame. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Drops the delivery building and the dig effects. */
	void ReleaseReferences() override;
	/** Drops the delivery building when its owner lives on the level that goes away. */
	void OnLevelRemoved(i32 level) override;
	/** Gives up a held miner mark and ends the dig effects first. */
	void RemoveFromMap(i32 mode) override;
	/** The moving unit's entries, then entry 6 = 4 and entries 32, 33, 38, 39 = 7. */
	void GetCommandStates(i32* table) override;
	/** Ends the dig effects as well. */
	void Disable() override;
	/** A miner that digs shows its dig effects again. */
	void Enable() override;
	/** A change to no owner or to one outside the old owner's own-or-allies mask ends the work and forgets the
	 * delivery building. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The movement step; a tick that began in a work state runs the miner's own step. */
	i32 StepState() override;
	/** Codes 14 and 15 start the dig or the unload; any other code during work winds the work down. */
	void RunCommandCode() override;

	// ---- Unit-script operations ----

	/** Command 14: dig here. */
	void StartCommand14() override;
	/** Command 15: unload at the delivery building. */
	void StartCommand15() override;
	/** 1 in states 13, 15, 16 and 17. */
	i32 IsHarvesting() override;
	/** 1 in states 18 to 24. */
	i32 IsUnloading() override;
	/** Null forgets the building (giving up a held mark) and answers 0; else AssignDeliveryBuilding. */
	i32 SetDeliveryBuilding(CWorldObject* object) override;
	/** The delivery building while it is live; a dead one is forgotten. */
	CWorldObject* GetDeliveryBuilding() override;
	/** Remembers the point when it lies inside the level. */
	void SetHarvestPoint(i32 x, i32 y, i32 level) override;
	void ClearHarvestPoint() override { harvestLevel = eNoHarvestPoint; }
	/** The delivery point's cell x, y and level; 0 without a delivery building. */
	i32 GetDeliveryBuildingX() override;
	i32 GetDeliveryBuildingY() override;
	i32 GetDeliveryBuildingZ() override;
	/** 1 when the cargo reaches the capacity. */
	i32 IsFull() override;
	/** 1 with cargo. */
	i32 HasLoad() override { return cargo != 0 ? 1 : 0; }
	/** FindVisibleResourceCell from the miner's cell into foundResourceCell; without a find the miner's own cell
	 * goes there and the answer is 0. */
	i32 FindResource() override;
	i32 GetFoundResourceX() override { return foundResourceCell.x; }
	i32 GetFoundResourceY() override { return foundResourceCell.y; }
	i32 GetFoundResourceZ() override { return foundResourceCell.level; }
	/** The nearest own refinery (kind 10) that takes miner deliveries, or null. */
	CWorldObject* FindNearestBuilding10() override;
	/** The nearest own transport base (kind 11) that takes miner deliveries, or null. */
	CWorldObject* FindNearestBuilding11() override;

	// ---- Queries of the order markers and the panel ----

	i32 HasHarvestPoint() const { return harvestLevel != eNoHarvestPoint ? 1 : 0; }
	void GetHarvestPoint(i32& x, i32& y, i32& level) const;
	i32 HasDeliveryBuilding() const { return deliveryBuilding ? 1 : 0; }
	/** The cell of the delivery point. */
	void GetDeliveryBuildingCell(i32& x, i32& y, i32& level) const;

	// ---- Work ----

	/**
	 * Takes @p object as the delivery building: a building of kind 10, 11, 30 or 31 that takes miner deliveries,
	 * owned by a player in the miner owner's own-or-allies mask (else 0, the old one kept). The delivery point and
	 * heading come from its loading anchor (2 for a flying miner, 0 or its blocked-cell alternative 1 on the ground).
	 * The same building again answers 1 and recomputes nothing.
	 */
	i32 AssignDeliveryBuilding(CWorldObject* object);
	/** Gives up a held mark and moves a work state to its wind-down state; the dig effects end. */
	void AbortWork();
	/** Creates the dig effects at model anchors 36 and 37, replacing those there were. */
	void StartDigEffects();
	/** Ends and drops both dig effects. */
	void StopDigEffects();
	/** Drops both dig effects without ending them. */
	void DropDigEffects();

private:
	i32 Value(i32 index) const;
	/** The dig time, at least 0. */
	i32 DigTime() const;
	/** The capacity, at most what the cargo byte holds. */
	i32 Capacity() const;
	/** 1 ground miner, 2 flying one (the kinds of the miner mark). */
	i32 MarkKind() { return IsFlying() ? 2 : 1; }
	static bool IsLive(const CWorldObject* object) { return object && (object->flags & eFlagInitialised); }
	/** Takes @p frame when it is one of the model's frames. */
	void SetFrame(i32 frame);
	/** The raise motion from the current frame towards the raise motion's last frame. */
	void StartRaise();
	/** Gives up the miner mark when it is held. */
	void ClearHeldMark();
	void DropDeliveryBuilding();
	/** Pushable and idle (a pending command runs). */
	void GoIdle();
	/** The dig loop from its first frame, with the dig effects (state 16). */
	void StartDigLoop();
	/** One load out of the miner's cell (state 16 when the countdown ends). */
	void DigLoad();
	/** The step of the work states 13..24. */
	void WorkStep();
};
