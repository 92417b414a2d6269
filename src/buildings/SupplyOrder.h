/** @file
 * What a supply centre hands to one of its supply transporters, and the few questions it asks a supply transporter.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"

#include <vector>

class CWorldObject;

/** One delivery of an order: where it goes on the target, what and how many. */
struct CSupplyDelivery
{
	i32 slot = -1;     ///< part n: 2n, its sub-part 2n + 1; -1 the target itself (a silo's missile, a sapper's mines)
	i32 recordId = -1; ///< the ammunition, mine or missile definition
	i32 count = 0;
};

/** The deliveries one supplier takes to one target. */
struct CSupplyOrder
{
	CRefHolder<CWorldObject> target; ///< counted
	i32 reserved = 0;                ///< 0 as planned
	i32 queuedTick = 0;              ///< when the target asked
	std::vector<CSupplyDelivery> deliveries;
	i32 load = 0; ///< the share of the supplier's capacity, as planned (not saved)
};

/**
 * The supply transporter's side of loading. The supply transporter installs its own functions; until then a supplier
 * carries nothing and refuses every order, so a centre never charges for a trip nobody makes. Game thread only.
 */
struct CSupplierHooks
{
	/** The load capacity of @p supplier's definition. */
	i32 (*definitionCapacity)(CWorldObject* supplier) = nullptr;
	/** What @p supplier can still carry on this trip. */
	i32 (*freeCapacity)(CWorldObject* supplier) = nullptr;
	/** 1 when @p supplier takes @p order (it then owns the order's contents), 0 when it refuses. */
	i32 (*takeOrder)(CWorldObject* supplier, CSupplyOrder& order) = nullptr;
	/** @p supplier sets off with what it took. */
	void (*startTrip)(CWorldObject* supplier) = nullptr;
	/** @p supplier's home @p centre goes away. */
	void (*detachFromBase)(CWorldObject* supplier, CWorldObject* centre) = nullptr;
};

/** The installed supplier functions; tests put doubles here and reset it afterwards. */
extern CSupplierHooks SupplierHooks;

class CBuilding;
/** Tells every live supplier of @p centre that its home goes away (a centre leaving the map). */
void DetachSuppliers(CBuilding* centre);
