/** @file
 * `CSupplyTransporter` (class id 0x1c00101): the vehicle that carries ammunition, mines and missiles from its home
 * supply centre to the units and buildings that asked for them. The centre plans each trip and charges the owner;
 * the transporter takes the orders (one per target, each with its deliveries), sorts its route, and its unit script
 * sequences the trip with the docking points and the two docking codes, 23 at home and 24 at a target.
 *
 * States (units/SupplyTransporterDocking.cpp):
 *
 * | state | |
 * |---|---|
 * | 54 | begin docking: the turn to the docking heading starts |
 * | 55, 56 | turning to dock; 56: an interrupted turn ends, then idle |
 * | 57 | docked at home, waiting to load (in steps of 100 ticks while the home does not work) |
 * | 58, 59 | the docking animation opens; handing over (60 ticks) |
 * | 60, 61 | closing, then idle (60) or docking again (61) |
 * | 62 | cancel: idle at once |
 *
 * Docking points are map positions: x and y in 1/256 cell, z a height with the level in bits 13 and up, so that a
 * docking point on the tunnel level compares equal to a unit standing there.
 *
 * Definition words (after the moving unit's 49): 49 capacity, 50 extended docking frame, 51 and 52 the first and
 * second closing values.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "buildings/SupplyOrder.h"
#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

#include <vector>

class CBuilding;

/**
 * The supply transporter. Ownership: home, source and the order targets are counted references.
 */
class CSupplyTransporter : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x1c00101). */
	static CClassRegistration classRegistration;

	/** Definition words. */
	enum : i32
	{
		eWordCapacity = 49,
		eWordExtendedFrame = 50,
		eWordClosingFirst = 51,
		eWordClosingSecond = 52,
	};

	/** Command codes of the class. */
	enum : i32
	{
		eCommandDockAtHome = 23,
		eCommandDockAtTarget = 24,
	};

	/** Dock modes. */
	enum : u8
	{
		eDockNone,
		eDockHome,
		eDockTarget,
	};

	// Fields, in save order.
	CRefHolder<CBuilding> home;
	CPosition homeDock;           ///< where the transporter docks at home
	u8 homeDockHeading = 0;       ///< heading when docked at home
	u16 reserved = 0;             ///< kept in the record; nothing reads it
	u16 homeExit[3] = {};         ///< cell x, cell y and level of the home's destination point
	CRefHolder<CBuilding> source; ///< the centre whose orders are carried
	std::vector<CSupplyOrder> orders;
	i32 ordersGrowBy = -1; ///< the record's growth step of the orders
	i32 currentOrder = -1;
	i32 load = 0;
	u8 dockMode = eDockNone;
	i32 dockCountdown = 0;
	i32 animationSteps = 0;
	i8 animationDirection = 1;
	u16 dockHeight = 0; ///< height of the docking point at a target

	CSupplyTransporter();
	~CSupplyTransporter() override;

	/** 0x1c00101. */
	u32 GetTypeId() const override { return 0x1c00101; }
	/** The moving-unit record, then the transporter's; held objects of the wrong class and out-of-range values are
	 * dropped as bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Releases home and source and destroys the orders, then the moving-unit references. */
	void ReleaseReferences() override;
	/** The moving-unit form; then home, source and order targets on the removed level are dropped. */
	void OnLevelRemoved(i32 level) override;
	/** Unless @p mode is 1 the orders go back and the home is left; then the moving-unit removal. */
	void RemoveFromMap(i32 mode) override;
	/** The orders go back and the home is left, then the moving-unit owner change. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The moving-unit entries, then 40 and 41 = 36. */
	void GetCommandStates(i32* table) override;

	// ---- For the supply centre ----

	/** Hands the orders back keeping the source, has the home refund every delivery, empties the cargo; answers the
	 * definition's capacity. */
	i32 ResetCargo();
	/** Takes a copy of @p order with @p orderLoad when it fits: 1; else 0. @p freeCapacity: what is left. */
	i32 AddOrder(const CSupplyOrder& order, i32 orderLoad, i32& freeCapacity);
	/** Sorts the route and starts at its first order (linked to its target). */
	void StartRoute();
	/** The home went away: released, and the script hears event 8. */
	void DetachFromBase(CBuilding* building);
	/** Makes @p building the home: 1, or 0 when it is no supply centre of the same player. */
	i32 SetHomeBuilding(CBuilding* building);
	/** The definition's capacity. */
	i32 Capacity() const;

	// ---- The trip ----

	/** 1 when the current order is valid and has a target standing next to the unit (ground) or under it (flying,
	 * with @p height the docking height). */
	i32 CanDockAtTarget(u16& height);
	/** Hands the deliveries of the current order to its target. */
	void DeliverCargo();
	/** Nearest target first, each next one nearest to the one before. */
	void SortRoute();
	/** Every order with a target goes back to the source or to the owner's supply centres; the orders are emptied;
	 * the source is released unless @p keepSource. */
	void ReturnOrders(bool keepSource = false);
	/** The current order when it is in range, else null. */
	CSupplyOrder* CurrentOrder();
	/** The docking point of a ground chassis beside @p object: the free neighbour cell nearest to the unit. 0 when
	 * there is none. */
	i32 GroundDockBeside(CMapObject* object, CPosition& out, u8& heading);

	// ---- The unit-script methods ----

	/** DockAtHome, DockAtTarget. */
	void StartCommand23() override;
	void StartCommand24() override;
	/** IsDockingAtHome, IsDockingAtTarget, HasSupplyOrders. */
	i32 IsLoadingSupply() override;
	i32 IsDeliveringSupply() override;
	i32 HasSupplyTargets() override;
	/** SetSupplyCenter, GetSupplyCenter. */
	i32 SetSupplyTarget(CWorldObject* object) override;
	CWorldObject* GetHomeBuilding() override;
	/** GetSupplyCenterDockX/Y/Level. */
	i32 GetHomeX() override;
	i32 GetHomeY() override;
	i32 GetHomeZ() override;
	/** GetSupplyCenterExitX/Y/Level. */
	i32 GetHomeExitX() override;
	i32 GetHomeExitY() override;
	i32 GetHomeExitZ() override;
	CWorldObject* GetSupplyTarget() override;
	i32 IsSupplyTargetValid() override;
	/** IsSupplyTargetServed. */
	i32 IsSupplyTargetGone() override;
	/** NextSupplyTarget. */
	i32 DeliverSupply() override;
	/** GetSupplyTargetDockX/Y/Level. */
	i32 FindSupplyTargetPoint() override;
	i32 GetSupplyTargetPointY() override;
	i32 GetSupplyTargetPointZ() override;
	/** CanDockAtSupplyTarget. */
	i32 NextSupplyTarget() override;
	/** AnnounceSupplyLoading. */
	void TurnToSupplyTarget() override;
	/** FindNearestSupplyCenter. */
	CWorldObject* FindNearestBuilding8() override;

	// ---- Docking (units/SupplyTransporterDocking.cpp) ----

	i32 StepState() override;
	void RunCommandCode() override;
	/** The moving-unit form; then the docking winds down, the source is released and the home left. */
	void ClearCommand() override;

private:
	bool Flies() { return IsFlying() != 0; }
	/** The docking animation's frame count (the model's, 0 counting as 1). */
	i32 FrameCount() const;
	/** Starts the closing animation and enters @p state. */
	void StartClosing(i32 state);
	/** One frame of the docking animation; 1 while frames remained. */
	i32 StepAnimation();
	/** Asks the current target to hold still while the transporter docks. */
	void HoldCurrentTarget();
	/** Leaves the home: it drops the transporter from its suppliers; released. */
	void LeaveHome();
	/** The fallback of codes 23 and 24 away from a docking point. */
	void RefuseDocking();
	/** A docking in progress is interrupted by another order. */
	void InterruptDocking();
	/** The current target as a live object owned by the transporter's owner, or null. */
	CWorldObject* CurrentTarget();
	bool AtHomeDock() const;
};

/** Puts the supply transporter's functions into SupplierHooks (done at start-up; tests that replaced them call it
 * again). */
void InstallSupplierHooks();
