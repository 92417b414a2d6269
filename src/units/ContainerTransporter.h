/** @file
 * `CContainerTransporter` (class id 0x10c00101): the vehicle that carries resource containers from a mine to a
 * refinery or a transport base with its load arm (`CContainerEquipment`).
 *
 * The unit script chooses the buildings and drives the vehicle to their loading points; the vehicle aligns there,
 * waits its turn at the building (the building's transporter mark), plays the arm's motion and moves the container.
 * States 25..41 (units/ContainerTransporterWork.cpp):
 *
 * | state | |
 * |---|---|
 * | 25, 26 | aligning before a load; 26: the load was cancelled, idle on arrival |
 * | 27 | waiting until the source can give a container |
 * | 28, 29 | empty motion forward (arm lowered); take the container |
 * | 30, 31, 32 | loaded motion forward, then idle / a new load / an unload |
 * | 33, 34 | aligning before an unload; 34: cancelled |
 * | 35 | waiting until the destination can take a container |
 * | 36, 37 | loaded motion backward; give the container away |
 * | 38, 39, 40 | empty motion backward, then idle / a load / an unload |
 * | 41 | a cancelled wait: idle at the next tick |
 *
 * Command codes: 16 load at the source, 17 unload at the destination, 18 pick up the loose container of a cell.
 * A motion under way is never cut short: a cancel lets the arm finish.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

class CBuilding;
class CContainerEquipment;

/**
 * The container transporter. Ownership: the arm, the source, the destination and the locked building are counted
 * references; the locked building is the one whose transporter mark this vehicle holds.
 */
class CContainerTransporter : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x10c00101). */
	static CClassRegistration classRegistration;

	/** Command codes of the class. */
	enum : i32
	{
		eCommandLoad = 16,
		eCommandUnload = 17,
		eCommandPickUp = 18,
	};

	/** Pick-up kinds. */
	enum : u8
	{
		ePickUpNone = 0,
		ePickUpSource = 1,
		ePickUpLoose = 2,
	};

	// Fields, in save order.
	CRefHolder<CContainerEquipment> equipment;
	u8 pickUpKind = ePickUpNone;
	u16 pickUpCell[3] = {0, 0, 0}; ///< x, y, level of the loose container
	CRefHolder<CBuilding> source;
	CPosition sourcePoint;
	CRefHolder<CBuilding> destination;
	CPosition destinationPoint;
	u32 lockHeld = 0;
	CRefHolder<CBuilding> lockedBuilding;
	u8 loadingHeading = 0;
	u16 loadingAltitude = 0;

	/** Out of line: the counted fields need their complete classes. */
	CContainerTransporter();
	~CContainerTransporter() override;

	/** 0x10c00101. */
	u32 GetTypeId() const override { return 0x10c00101; }
	/** The moving-unit record, then the transporter's 11 items; 0 only when the moving-unit part fails. A held
	 * reference of the wrong class marks the stream as bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Finds the arm among the parts. */
	void AfterCreate() override;
	/** Drops source and destination, lets go of the locked building, then the moving-unit references. */
	void ReleaseReferences() override;
	/** The moving-unit form, then drops the buildings whose owner lives on the removed level. */
	void OnLevelRemoved(i32 level) override;
	/** Lets go of the locked building, then the moving-unit form. */
	void RemoveFromMap(i32 mode) override;
	/** A change to no owner or to one that is not allied stops the work and forgets source and destination. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The moving-unit entries, then 26 and 27 = 5, 49 = 6, 30, 31, 36 and 37 = 7. */
	void GetCommandStates(i32* table) override;

	/** Takes the first container arm of the part slots 0..3 (a part, then its sub-part) as the equipment. */
	void FindEquipment() override;

	// ---- Buildings and loading points ----

	/** Takes @p building as the source (kinds 9, 30, 31); 1, or 0 with nothing changed when it is refused. */
	i32 SetContainerSource(CBuilding* building);
	/** Takes @p building as the destination (kinds 10, 11, 30, 31); 1, or 0 when refused. */
	i32 SetContainerDestination(CBuilding* building);
	/** Whether the vehicle stands at a loading point of @p building; its heading (and for flyers the altitude) into
	 * @p heading and @p altitude. */
	i32 IsAtLoadingPoint(CBuilding* building, u8& heading, u16& altitude);
	/** Whether the vehicle stands at the pick-up point of the loose container in the cell. */
	i32 IsAtPickUpPoint(i32 x, i32 y, i32 level, u8& heading, u16& altitude);
	i32 HasContainerSource() const { return source ? 1 : 0; }
	i32 HasContainerDestination() const { return destination ? 1 : 0; }
	/** The cell of the source's loading point. */
	void GetContainerSourceCell(i32& x, i32& y, i32& level) const;
	/** The cell of the destination's loading point. */
	void GetContainerDestinationCell(i32& x, i32& y, i32& level) const;

	// ---- The unit-script methods ----

	void StartCommand16() override;
	void StartCommand17() override;
	void StartCommand18(i32 x, i32 y, i32 level) override;
	i32 IsLoadingContainer() override;
	i32 IsUnloadingContainer() override;
	i32 HasContainer() override;
	i32 SetContainerSource(CWorldObject* object) override;
	CWorldObject* GetContainerSource() override;
	i32 GetContainerSourceX() override;
	i32 GetContainerSourceY() override;
	i32 GetContainerSourceZ() override;
	i32 SetContainerDestination(CWorldObject* object) override;
	CWorldObject* GetContainerDestination() override;
	i32 GetContainerDestinationX() override;
	i32 GetContainerDestinationY() override;
	i32 GetContainerDestinationZ() override;
	/** The pick-up point of the loose container in the cell into the shared point; its cell x, or 0. */
	i32 IsContainerBuildingAt(i32 x, i32 y, i32 level) override;
	/** Cell y of the shared pick-up point when the cell is inside the map, else 0. */
	i32 GetBuildingPointYAt(i32 x, i32 y, i32 level) override;
	/** Level of the shared pick-up point when the cell is inside the map, else 0. */
	i32 GetBuildingPointZAt(i32 x, i32 y, i32 level) override;
	/** The nearest own mine (kind 9) that works with container transporters, else null. */
	CWorldObject* FindNearestBuilding9() override;
	/** The same for a refinery (kind 10). */
	CWorldObject* FindNearestContainerBuilding10() override;
	/** The same for a transport base (kind 11). */
	CWorldObject* FindNearestContainerBuilding11() override;
	/** The nearest loose container within the sight range (counted). */
	CWorldObject* FindNearestUsableObject() override;

	// ---- States 25..41 (units/ContainerTransporterWork.cpp) ----

	/** The movement step, then the transporter's own states. */
	i32 StepState() override;
	/** Command codes 16, 17 and 18 start a load, an unload or a pick-up; any other winds the work down first. */
	void RunCommandCode() override;
	/** Lets go of the lock and moves the state to its wind-down (no notification). */
	void AbortWork();
	/** The command record is dropped: the moving-unit form, AbortWork, and the buildings are forgotten. */
	void ClearCommand();

private:
	/** 1 for a flying chassis. */
	bool Flies() { return IsFlying() != 0; }
	/** Lets go of the locked building's mark when the lock is held. */
	void ReleaseLock();
	/** Clears a held lock, then holds @p building's mark. */
	void LockBuilding(CBuilding* building);
	/** Computes the loading point of @p building: anchor 2 for flyers, else the alternating anchors 0 and 1. */
	void ComputeLoadingPoint(CBuilding* building, CPosition& point);
	/** A building that may serve as the source (@p giving) or the destination. */
	i32 AcceptsBuilding(CBuilding* building, bool giving) const;
	/** Drops @p held when its building is no longer live; answers the live building or null. */
	static CBuilding* LiveOrDrop(CRefHolder<CBuilding>& held);
	/** The loose container in the pick-up cell, or null. */
	CWorldObject* LooseContainerInPickUpCell();
	/** The building of kind @p kind nearest to the vehicle when it works with container transporters. */
	CWorldObject* NearestContainerBuilding(i32 kind);
	/** The arm restarts its loaded motion forward. */
	void RestartLoadedMotion();
	/** The arm starts its empty motion backward. */
	void RestartEmptyReturn();
	/** Steps 7 and 8 of a command: a load that starts (@p start) or a refused command, by the arm's state. */
	void BeginLoad();
	void RefuseCommand();
	void StepAlign();
	void StepWaitAtSource();
	void StepTake();
	void StepWaitAtDestination();
	void StepGive();
	/** The end of an arm motion in states 30..32 and 38..40. */
	void FinishMotion();
};

/** 1 when @p object is a loose container: a passive object whose definition flags (value 1) have 0x20. */
i32 IsLooseContainer(CWorldObject* object);
