/** @file
 * What the players ask of a building of theirs: the daylight of solar plants, the owner's technology, designs and
 * sending to base, a supply centre's queues, the transport centre's mark and landing anchor, a factory's reservation
 * and a store's resources. The building class implements it; the players reach it from the world object.
 */
#pragma once

#include "platform/Types.h"

struct CPosition;
class CWorldObject;

/** The building as its level player and player use it. Game thread, under the world semaphore. */
class CPlayerBuilding
{
public:
	/** Supply-target entry values. */
	enum : i32
	{
		eTargetUrgent = 0,
		eTargetPriority = 1,
		eTargetQueuedTick = 2,
	};

	/** 1 while the building works. */
	virtual i32 IsWorking() const = 0;
	/** Solar battery panels turn to day phase @p phase or close at night. */
	virtual void UpdateSolarPanels(i32 phase, i32 nested) = 0;
	/** Solar plants and batteries follow the daylight @p percent; on a root the network production follows. */
	virtual void UpdateSolarOutput(i32 percent, i32 nested) = 0;
	/** The owner's technology changed. */
	virtual void OnTechnologyChanged() = 0;
	/** The owner's design @p number was deleted (@p mode 0) or changed (1); 2 is a change for one factory kind and a
	 * deletion for the others. */
	virtual void OnDesignChanged(i32 number, i32 second, i32 mode) = 0;
	/** The owner starts (@p on) or stops sending to base. */
	virtual void OnSendingToBaseChanged(i32 on) = 0;

	/** 1 when @p unit is in either supply-target list. */
	virtual i32 HasSupplyTarget(const CWorldObject* unit) const = 0;
	/** Finds @p unit in the supply centre's queues, or queues it (see the building); callers use the answer only as
	 * found or not. */
	virtual i32 FindSupplyTarget(CWorldObject* unit, i32 queuedTick, i32 urgent) = 0;
	/** Counts the live suppliers into @p total and the idle ones into @p idle; dead ones are dropped. */
	virtual void CountSuppliers(i32& total, i32& idle) = 0;
	/** Entries of the active supply-target list. */
	virtual i32 CountActiveSupplyTargets() const = 0;

	/** The transport-centre mark: 1 set, 0 cleared. */
	virtual void SetListValue(i32 value) = 0;
	/** The transport-centre mark. */
	virtual i32 IsTransportCenter() const = 0;
	/** The landing anchor (model anchor 48) in the world. */
	virtual void GetAnchor48(CPosition& out) = 0;
	/** 0 when the building cannot stand at the cell; else 1..3 by the power supply of the site. */
	virtual i32 TestPlacement(i32 x, i32 y, i32 level, i32 direction, i32 ignoreOccupied) = 0;

	/** 1 for the factory kinds. */
	virtual i32 IsFactory() const = 0;
	/** Gives back the units limit reserved for the item in production. */
	virtual void ReleaseProductionReservation() = 0;
	/** The unit leaving the factory, or null. */
	virtual CWorldObject* GetLeavingUnit() const = 0;

	/** Resources in the store. */
	virtual i32 GetStock() const = 0;
	/** Adds @p amount to the store and to the owner's income. */
	virtual void AddResources(i32 amount) = 0;

protected:
	~CPlayerBuilding() = default;
};

/** The building behind @p object, or null when it is none. */
CPlayerBuilding* PlayerBuildingOf(CWorldObject* object);
/** The building behind @p object while it is attached to the world (a live building), else null. */
CPlayerBuilding* LivePlayerBuildingOf(CWorldObject* object);
