/** @file
 * The supply centre (building kind 8): its queues of supply targets, the planning and charging of its suppliers'
 * trips, their response delays, the direct refill of a unit at the centre and the centre's dispatch step.
 */
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "buildings/PartWeapons.h"
#include "buildings/SupplyOrder.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/SupplyCenters.h"
#include "objects/Weapon.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"

#include <algorithm>

// Keeps a centre's supply work moving between three lists: supplyTargets[0] holds targets to be
// served, supplyTargets[1] those waiting until CanSupplyNow accepts them, and supplyRequests pairs
// each target with the supplier that took an order for it. StepSupplyCentre looks for an idle
// supplier, weighs the queue's delay and load, and gives the supplier a load command. LoadSupplier
// plans each active target with PlanSupply, offers the order through the hooks, and only then
// charges the owner and records the request. ResupplyUnit bypasses the queues and pays for a
// unit's refill directly. Each hook may be null and is tested before its call.
CSupplierHooks SupplierHooks;

namespace
{
/** Statistics word of money spent on and refunded for supplies. */
constexpr i32 SupplyStatisticsSlot = 12;
/** Distance (1/256 cell) within which a target gets the base delay: ten cells. */
constexpr i32 NearDistance = 2560;

/** The response delay row: base ticks, ticks per 62976 of distance beyond ten cells, extra ticks beyond them. */
struct SDelayRow
{
	i32 base, slope, extra;
};
// Replaces the mode and priority row for an urgent target; its numbers equal those of quick mode
// with priority 2.
constexpr SDelayRow UrgentDelay = {40, 80, 60};
/** By supply mode (0 slow, 1 average, 2 quick) and priority 0..2. */
constexpr SDelayRow DelayRows[3][3] = {
	{{350, 300, 100}, {300, 300, 100}, {250, 300, 100}},
	{{250, 200, 100}, {200, 200, 100}, {150, 200, 100}},
	{{80, 80, 60}, {60, 80, 60}, {40, 80, 60}},
};

/** 1 when @p target stands on level 1, the tunnels. */
bool IsInTunnels(const CWorldObject* target)
{
	// Level 1 covers z from 8192 to 16383. Planning, loading and the load sum all pass over
	// targets there, but leave them queued.
	return (target->position.z >> 13) == 1;
}

/** The level player owning @p object, or null when it is no active object. */
CLevelPlayer* OwnerOf(CWorldObject* object)
{
	return object ? object->GetLevelPlayer() : nullptr;
}

/** The newest available version of @p recordId for @p owner's player; -1 for none. */
i32 AvailableVersion(CLevelPlayer* owner, i32 recordId)
{
	// A negative record answers -1 here, so callers can hand on a missing record word (-1) without
	// a test of their own.
	if (!owner || !owner->player || recordId < 0)
	{
		return -1;
	}
	return owner->player->technology.FindAvailableKind3(recordId);
}

/** What one unit of a supply costs: price in money and the share of a supplier's capacity. */
struct SUnitCost
{
	i32 price = 0;
	i32 load = 0;
};

SUnitCost UnitCostOf(i32 recordId)
{
	SUnitCost cost;
	// Negative definition values count as 0, so the load and cost sums built from them can never
	// shrink.
	cost.price = std::max(0, GetDefinitionValue(recordId, CBuilding::eWordSupplyPrice, 0));
	cost.load = std::max(0, GetDefinitionValue(recordId, CBuilding::eWordSupplyLoad, 0));
	return cost;
}

bool IsCovered(const SSupplyTarget& entry, i32 slot)
{
	// The binary search needs entry.list in ascending order, which Cover maintains. A covered slot
	// already went to a supplier in a partial order and must not be planned again.
	const i32* begin = entry.list.items;
	const i32* end = begin + entry.list.count;
	return std::binary_search(begin, end, slot);
}

void Cover(SSupplyTarget& entry, i32 slot)
{
	// Inserts in sorted place and ignores a slot that is already there. Slot 2 into {0, 3, 6}
	// finds index 1, Add makes {0, 3, 6, 2}, the shift gives {0, 3, 3, 6}, and the last store {0,
	// 2, 3, 6}.
	const i32* begin = entry.list.items;
	const i32* at = std::lower_bound(begin, begin + entry.list.count, slot);
	if (at != begin + entry.list.count && *at == slot)
	{
		return;
	}
	// Kept as an index because the pointer would dangle if Add moved the items.
	const i32 index = static_cast<i32>(at - begin);
	entry.list.Add(slot);
	for (i32 i = entry.list.count - 1; i > index; --i)
	{
		entry.list.items[i] = entry.list.items[i - 1];
	}
	entry.list.items[index] = slot;
}

/** The building a silo target is, or null. */
CBuilding* AsSilo(CWorldObject* target)
{
	return BuildingKindOf(target) == 20 ? static_cast<CBuilding*>(target) : nullptr;
}

/** Pays for as many of @p missing units at @p price as @p owner's money covers; answers how many. */
i32 ChargeForUnits(CLevelPlayer* owner, i32 missing, i32 price)
{
	if (missing <= 0)
	{
		return 0;
	}
	i32 count = missing;
	// The product is formed in 64 bits so that it cannot wrap. With 10 units missing at price 30
	// and 100 money, 300 is too much, so 100 / 30 = 3 units are bought for 90. A price of 0 grants
	// all units without spending.
	if (price > 0 && static_cast<i64>(missing) * price > owner->money)
	{
		count = owner->money > 0 ? owner->money / price : 0;
	}
	if (count > 0 && price > 0)
	{
		(void)owner->SpendMoney(count * price, SupplyStatisticsSlot);
	}
	return count;
}
} // namespace

// ---- The queues ----

bool CBuilding::IsForeignOrGone(CWorldObject* target) const
{
	// The live test comes first because the later tests read the object. A unit that changed sides
	// counts as foreign, since its owner no longer matches the centre's.
	return !IsLiveObject(target) || !(target->flags & CWorldObject::eFlagOnGrid) || OwnerOf(target) != owner;
}

void CBuilding::DropForeignTargets()
{
	// Only the active queue is cleaned here; RecheckWaitingTargets filters the waiting one.
	std::vector<SSupplyTarget>& active = supplyTargets[0];
	std::erase_if(active, [&](const SSupplyTarget& entry) { return IsForeignOrGone(entry.unit.Get()); });
}

i32 CBuilding::IsSupplyTarget(const CWorldObject* object) const
{
	if (HasSupplyTarget(object))
	{
		return 1;
	}
	for (const SSupplyRequest& request : supplyRequests)
	{
		// A target whose order is already with a supplier still counts, even after it left the
		// queue. The null test keeps a null object from matching a holder that is empty.
		if (object && request.unit.Get() == object)
		{
			return 1;
		}
	}
	return 0;
}

void CBuilding::RemoveRequestPair(CWorldObject* target, CWorldObject* supplier)
{
	for (size_t i = 0; i < supplyRequests.size(); ++i)
	{
		// Only the first matching pair is removed, and the return follows at once because the
		// erase shifts the later entries.
		if (supplyRequests[i].unit.Get() == target && supplyRequests[i].supplier.Get() == supplier)
		{
			supplyRequests.erase(supplyRequests.begin() + static_cast<std::ptrdiff_t>(i));
			return;
		}
	}
}

void CBuilding::RemoveSupplyRequest(CWorldObject* supplier, CWorldObject* target, i32 queuedTick)
{
	// Note the swapped argument order of the two functions. After the pair is gone, a target that
	// is still ours is filed again under its old queue tick, so it keeps its age, but with urgency
	// 0.
	RemoveRequestPair(target, supplier);
	if (target && !IsForeignOrGone(target))
	{
		(void)FindSupplyTarget(target, queuedTick, 0);
	}
}

void CBuilding::RefundSupplies(i32 recordId, i32 count)
{
	if (owner && count > 0)
	{
		// A supplier's count is not trusted to keep the product in range.
		const i64 amount = static_cast<i64>(count) * UnitCostOf(recordId).price;
		owner->RefundMoney(static_cast<i32>(std::min<i64>(amount, 0x7fffffff)), SupplyStatisticsSlot);
	}
}

// ---- Suppliers ----

void CBuilding::AddSupplier(CWorldObject* supplier)
{
	if (!supplier)
	{
		return;
	}
	AddToLazyList(suppliers, supplier);
	// One capacity serves the whole centre: that of the supplier added last. IsSupplyLoadFull
	// measures the queue against it; without the hook it is 0.
	supplierCapacity = SupplierHooks.definitionCapacity ? SupplierHooks.definitionCapacity(supplier) : 0;
}

void CBuilding::RemoveSupplier(CWorldObject* supplier)
{
	RemoveFromLazyList(suppliers, supplier);
}

void CBuilding::AddLinkedObject(CWorldObject* object)
{
	if (object && object != this)
	{
		AddToLazyList(linkedObjects, object);
	}
}

void CBuilding::RemoveLinkedObject(CWorldObject* object)
{
	RemoveFromLazyList(linkedObjects, object);
}

void DetachSuppliers(CBuilding* centre)
{
	for (i32 i = 0; CWorldObject* supplier = NextLiveObject(centre->suppliers, i); ++i)
	{
		if (SupplierHooks.detachFromBase)
		{
			SupplierHooks.detachFromBase(supplier, centre);
		}
	}
}

CWorldObject* CBuilding::FindIdleSupplier()
{
	CWorldObject* best = nullptr;
	i32 bestDistance = 0;
	for (i32 i = 0; CWorldObject* supplier = NextLiveObject(suppliers, i); ++i)
	{
		// Idle means that the supplier has no supply targets of its own. Among idle ones the
		// nearest wins, and the strict comparison below keeps the earlier one on a tie.
		if (supplier->HasSupplyTargets())
		{
			continue;
		}
		const i32 distance = SupplyDistance(position, supplier->position);
		if (!best || distance < bestDistance)
		{
			best = supplier;
			bestDistance = distance;
		}
	}
	return best;
}

void CBuilding::CountSuppliers(i32& total, i32& idle)
{
	total = 0;
	idle = 0;
	for (i32 i = 0; CWorldObject* supplier = NextLiveObject(suppliers, i); ++i)
	{
		++total;
		if (!supplier->HasSupplyTargets())
		{
			++idle;
		}
	}
}

// ---- What a target needs ----

i32 CBuilding::CanSupplyNow(CWorldObject* target)
{
	if (CBuilding* silo = AsSilo(target))
	{
		// Only availability is judged here. Money, capacity and the silo's work state are left to
		// PlanSupply.
		return AvailableVersion(owner, silo->Word(eWordMissileRecord, -1)) != -1 ? 1 : 0;
	}
	bool can = false;
	ForEachPartWeapon(target,
					  [&](i32, CWeapon* weapon)
					  {
						  can =
							  weapon->ammoCount != weapon->maxAmmo && AvailableVersion(owner, weapon->ammoRecord) != -1;
						  // One weapon that can be refilled settles the answer, so the walk ends
						  // there.
						  return !can;
					  });
	return can ? 1 : 0;
}

i32 CBuilding::PlanSupply(const SSupplyTarget& entry, i32 capacity, i32 money, CSupplyOrder& order, i32& load,
						  i32& cost)
{
	// Both results are running sums for the weapon walk below, so they must start at 0. The plan
	// charges nothing and changes no queue; LoadSupplier does that once the order is accepted, and
	// HasSupplyWork uses the same plan as a mere trial.
	load = 0;
	cost = 0;
	order.deliveries.clear();
	CWorldObject* target = entry.unit.Get();
	if (CBuilding* silo = AsSilo(target))
	{
		// A silo asks for its single missile only in work state 13; in other states it needs
		// nothing.
		if (silo->workState != 13)
		{
			return eSupplyNothingNeeded;
		}
		const i32 missile = AvailableVersion(owner, silo->Word(eWordMissileRecord, -1));
		if (missile == -1)
		{
			return eSupplyNone;
		}
		const SUnitCost unit = UnitCostOf(missile);
		if (capacity < unit.load || money < unit.price)
		{
			return eSupplyNone;
		}
		order.deliveries.push_back({-1, missile, 1});
		load = unit.load;
		cost = unit.price;
		return eSupplyComplete;
	}
	bool needed = false;
	if (IsOfClass(target, eClassSapper))
	{
		i32 mineKind = -1;
		const i32 missing = static_cast<const CActive*>(target)->GetMissingMines(mineKind);
		if (missing > 0)
		{
			const SUnitCost unit = UnitCostOf(mineKind);
			needed = true;
			// The mines go all together or the plan ends. The 64-bit comparison also shows that
			// the 32-bit products stored below fit, as neither exceeds capacity or money.
			if (static_cast<i64>(missing) * unit.load > capacity || static_cast<i64>(missing) * unit.price > money)
			{
				return eSupplyNone;
			}
			order.deliveries.push_back({-1, mineKind, missing});
			load = missing * unit.load;
			cost = missing * unit.price;
		}
	}
	bool stopped = false;
	ForEachPartWeapon(target,
					  [&](i32 slot, CWeapon* weapon)
					  {
						  if (weapon->ammoCount == weapon->maxAmmo || IsCovered(entry, slot))
						  {
							  return true;
						  }
						  needed = true;
						  const i32 ammo = AvailableVersion(owner, weapon->ammoRecord);
						  if (ammo == -1)
						  {
							  // The walk goes on, since another weapon may use ammunition that is
							  // available. As needed is already set, a target with no delivery at
							  // all answers eSupplyNone rather than eSupplyNothingNeeded.
							  return true;
						  }
						  const i64 missing = weapon->maxAmmo - weapon->ammoCount;
						  const SUnitCost unit = UnitCostOf(ammo);
						  // Each weapon is filled completely or not at all. With capacity 100, a
						  // first weapon missing 10 rounds of load 6 takes 60; a second missing 10
						  // of load 5 would reach 110, so the walk stops and the plan is partial
						  // with load 60.
						  if (load + missing * unit.load > capacity || cost + missing * unit.price > money)
						  {
							  stopped = true;
							  return false;
						  }
						  order.deliveries.push_back({slot, ammo, static_cast<i32>(missing)});
						  load += static_cast<i32>(missing * unit.load);
						  cost += static_cast<i32>(missing * unit.price);
						  return true;
					  });
	if (!order.deliveries.empty())
	{
		return stopped ? eSupplyPartial : eSupplyComplete;
	}
	return needed ? eSupplyNone : eSupplyNothingNeeded;
}

i32 CBuilding::HasSupplyWork(CWorldObject* supplier)
{
	if (!owner)
	{
		return 0;
	}
	// Uses the capacity of the supplier's definition, while LoadSupplier uses what is still free
	// on this trip.
	const i32 capacity = SupplierHooks.definitionCapacity ? SupplierHooks.definitionCapacity(supplier) : 0;
	for (const SSupplyTarget& entry : supplyTargets[0])
	{
		CWorldObject* target = entry.unit.Get();
		if (!target || IsInTunnels(target))
		{
			continue;
		}
		// The order is scratch space: only the result code counts, and nothing is taken or
		// charged.
		CSupplyOrder order;
		i32 load = 0;
		i32 cost = 0;
		const i32 code = PlanSupply(entry, capacity, owner->money, order, load, cost);
		if (code == eSupplyPartial || code == eSupplyComplete)
		{
			return 1;
		}
	}
	return 0;
}

i32 CBuilding::GetSupplyDelay(const SSupplyTarget& entry) const
{
	const CWorldObject* target = entry.unit.Get();
	const i32 distance = target ? SupplyDistance(position, target->position) : 0;
	// The clamps keep mode and priority inside the 3 by 3 table.
	const i32 mode = std::clamp<i32>(supplyMode, 0, 2);
	const i32 priority = std::clamp(entry.values[eTargetPriority], 0, 2);
	const SDelayRow& row = entry.values[eTargetUrgent] ? UrgentDelay : DelayRows[mode][priority];
	if (distance < NearDistance)
	{
		return row.base;
	}
	// Beyond ten cells the extra ticks come at once and the slope adds to them. Average mode,
	// priority 1, distance 12800: 200 + 100 + 10240 * 200 / 62976 = 332 ticks, the division
	// rounding 32.5 down.
	return row.base + row.extra + (distance - NearDistance) * row.slope / 62976;
}

i32 CBuilding::IsSupplyLoadFull()
{
	// A capacity of -1 switches the test off, so the queue then never counts as full.
	if (supplierCapacity == -1)
	{
		return 0;
	}
	i64 sum = 0;
	std::vector<SSupplyTarget>& active = supplyTargets[0];
	for (size_t i = 0; i < active.size();)
	{
		const SSupplyTarget& entry = active[i];
		CWorldObject* target = entry.unit.Get();
		if (IsForeignOrGone(target))
		{
			// The index stays where it is, because the next entry moves into the freed place.
			active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		++i;
		if (IsInTunnels(target))
		{
			continue;
		}
		if (CBuilding* silo = AsSilo(target))
		{
			const i32 missile = AvailableVersion(owner, silo->Word(eWordMissileRecord, -1));
			if (silo->workState == 13 && missile != -1)
			{
				sum += UnitCostOf(missile).load;
			}
		}
		if (IsOfClass(target, eClassSapper))
		{
			i32 mineKind = -1;
			const i32 missing = static_cast<const CActive*>(target)->GetMissingMines(mineKind);
			if (missing > 0)
			{
				sum += static_cast<i64>(missing) * UnitCostOf(mineKind).load;
			}
		}
		ForEachPartWeapon(target,
						  [&](i32 slot, CWeapon* weapon)
						  {
							  // Sums the whole shortage of the slots not yet covered, whatever the
							  // owner can pay.
							  const i32 ammo = AvailableVersion(owner, weapon->ammoRecord);
							  if (weapon->ammoCount != weapon->maxAmmo && !IsCovered(entry, slot) && ammo != -1)
							  {
								  sum += static_cast<i64>(weapon->maxAmmo - weapon->ammoCount) * UnitCostOf(ammo).load;
							  }
							  return true;
						  });
		// Tested after each counted target, so the sum can stop early. With capacity 100,
		// shortages of 40 and 70 make 110 and answer 1, which lets StepSupplyCentre dispatch
		// before the delay is over.
		if (sum >= supplierCapacity)
		{
			return 1;
		}
	}
	return 0;
}

void CBuilding::RecheckWaitingTargets()
{
	// The queue is moved out and rebuilt. Ready entries are collected first and filed only after
	// this loop, so FindSupplyTarget never runs while the waiting list is being walked or
	// refilled.
	std::vector<SSupplyTarget> waiting = std::move(supplyTargets[1]);
	supplyTargets[1].clear();
	std::vector<SSupplyTarget> ready;
	for (SSupplyTarget& entry : waiting)
	{
		CWorldObject* target = entry.unit.Get();
		if (IsForeignOrGone(target))
		{
			continue;
		}
		if (CanSupplyNow(target))
		{
			ready.push_back(std::move(entry));
		}
		else
		{
			supplyTargets[1].push_back(std::move(entry));
		}
	}
	for (const SSupplyTarget& entry : ready)
	{
		(void)FindSupplyTarget(entry.unit.Get(), entry.values[eTargetQueuedTick], entry.values[eTargetUrgent]);
	}
}

// ---- Loading a supplier ----

void CBuilding::LoadSupplier(CWorldObject* supplier)
{
	if (!supplier || !owner)
	{
		return;
	}
	i32 capacity = SupplierHooks.freeCapacity ? SupplierHooks.freeCapacity(supplier) : 0;
	std::vector<SSupplyTarget>& active = supplyTargets[0];
	for (size_t i = 0; i < active.size();)
	{
		SSupplyTarget& entry = active[i];
		CWorldObject* target = entry.unit.Get();
		if (IsForeignOrGone(target))
		{
			active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		if (IsInTunnels(target))
		{
			++i;
			continue;
		}
		CSupplyOrder order;
		i32 load = 0;
		i32 cost = 0;
		const i32 code = PlanSupply(entry, capacity, owner->money, order, load, cost);
		// The target stays queued for a later trip, and the loop tries the next one, which may
		// need less.
		if (code == eSupplyNone || code == eSupplyNothingNeeded)
		{
			++i;
			continue;
		}
		// The order's holder is counted, so it gets a reference of its own; the request below
		// takes another for the same reason.
		target->AddRef();
		order.target.Reset(target);
		order.queuedTick = entry.values[eTargetQueuedTick];
		order.load = load;
		// Copied before the hook runs, because a supplier that takes the order owns its contents
		// and may empty the list. The slots are needed afterwards for Cover.
		const std::vector<CSupplyDelivery> planned = order.deliveries;
		// A refusal ends the loading before any money is spent or any request is recorded. Orders
		// taken earlier in the loop stay valid.
		if (owner->money < cost || !SupplierHooks.takeOrder || !SupplierHooks.takeOrder(supplier, order))
		{
			break;
		}
		(void)owner->SpendMoney(cost, SupplyStatisticsSlot);
		capacity -= load;
		SSupplyRequest request;
		target->AddRef();
		request.unit.Reset(target);
		supplier->AddRef();
		request.supplier.Reset(supplier);
		supplyRequests.push_back(std::move(request));
		// A complete plan removes the target from the queue. A partial one leaves it there with
		// the planned slots covered, so the next plan starts with the remaining weapons.
		if (code == eSupplyComplete)
		{
			active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		for (const CSupplyDelivery& delivery : planned)
		{
			Cover(entry, delivery.slot);
		}
		++i;
	}
	if (SupplierHooks.startTrip)
	{
		SupplierHooks.startTrip(supplier);
	}
	// Shortens the wait: the next call of StepSupplyCentre only counts down, and the one after it
	// does the work.
	workTicks = 1;
}

// ---- Refill at the centre ----

void CBuilding::ResupplyUnit(CWorldObject* unit)
{
	if (!unit || !owner)
	{
		return;
	}
	Census(ECensus::eAmmoRefill);
	if (IsOfClass(unit, eClassSapper))
	{
		CActive* sapper = static_cast<CActive*>(unit);
		i32 mineKind = -1;
		const i32 missing = sapper->GetMissingMines(mineKind);
		// Buys as many mines as the money covers, unlike PlanSupply, which wants all of them or
		// none.
		const i32 count = ChargeForUnits(owner, missing, UnitCostOf(mineKind).price);
		if (count > 0)
		{
			sapper->AddMines(mineKind, count);
		}
	}
	ForEachPartWeapon(unit,
					  [&](i32, CWeapon* weapon)
					  {
						  const i32 ammo = AvailableVersion(owner, weapon->ammoRecord);
						  if (ammo != -1)
						  {
							  // A full weapon misses 0 rounds, for which ChargeForUnits answers 0
							  // without charging.
							  const i32 count =
								  ChargeForUnits(owner, weapon->maxAmmo - weapon->ammoCount, UnitCostOf(ammo).price);
							  if (count > 0)
							  {
								  weapon->SetAmmo(ammo, count);
							  }
						  }
						  return true;
					  });
}

// ---- The dispatch step ----

void CBuilding::StepSupplyCentre()
{
	// The value is tested before it is lowered: after 40 is set, 40 calls return here and the 41st
	// works.
	if (workTicks-- > 0)
	{
		return;
	}
	// The default wait is set before the early returns; the branches below lengthen it to 80 or
	// 100.
	workTicks = 40;
	DropForeignTargets();
	std::vector<SSupplyTarget>& active = supplyTargets[0];
	if (active.empty())
	{
		return;
	}
	if (CWorldObject* supplier = FindIdleSupplier())
	{
		if (!HasSupplyWork(supplier))
		{
			workTicks = 80;
			return;
		}
		const SSupplyTarget& first = active.front();
		// The front entry's delay decides for the whole queue. Queued at tick 1000 with a delay of
		// 200, it is due at 1200 and the supplier goes from tick 1201 on. The due tick is computed
		// before IsSupplyLoadFull, which may erase entries and leave the reference stale.
		const i64 due = static_cast<i64>(first.values[eTargetQueuedTick]) + GetSupplyDelay(first);
		if (due < static_cast<i64>(GameTickCounter) || IsSupplyLoadFull())
		{
			if (CActive* unit = dynamic_cast<CActive*>(supplier))
			{
				CCommand* command = new CCommand(eCommandLoadSupplies);
				(void)unit->GiveCommand(command);
				// Gives up the reference from new; after this the command must not be used here.
				command->Release();
			}
			workTicks = 100;
		}
		return;
	}
	workTicks = 80;
	i32 first = 0;
	// A live supplier found here is merely busy, so the queue waits for it. Only a centre without
	// live suppliers hands its targets on.
	if (NextLiveObject(suppliers, first) || !owner)
	{
		return;
	}
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(owner->GetBuildingList(), i); ++i)
	{
		if (entry == this || BuildingKindOf(entry) != eBuildingKindSupplyCenter)
		{
			continue;
		}
		CBuilding* other = static_cast<CBuilding*>(entry);
		i32 index = 0;
		if (!NextLiveObject(other->suppliers, index))
		{
			continue;
		}
		// Moved out first, so the loop walks a private list while the other centre files the
		// targets. The first other centre in the building list with a live supplier gets them all,
		// with their old ticks and urgency.
		std::vector<SSupplyTarget> handed = std::move(active);
		active.clear();
		for (const SSupplyTarget& target : handed)
		{
			if (IsLiveObject(target.unit.Get()))
			{
				(void)other->FindSupplyTarget(target.unit.Get(), target.values[eTargetQueuedTick],
											  target.values[eTargetUrgent]);
			}
		}
		return;
	}
}
