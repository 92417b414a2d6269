// The factory's production queue: orders and cancellations, the queries of the production tab and the unit-limit
// recount, and how the queue follows deleted and changed designs. The state machine that works the queue off is in
// BuildingFactory.cpp.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/TechnologyState.h"
#include "world/ClassIds.h"
#include "world/TakeOutAt.h"
#include "world/UnitDesign.h"

namespace
{
/** Occurrences of @p number in @p queue from @p from to the end. */
i32 CountFrom(const CValueArray& queue, i32 from, i32 number)
{
	i32 found = 0;
	for (i32 i = from; i < queue.Count(); ++i)
	{
		found += queue[i] == number ? 1 : 0;
	}
	return found;
}

/** Work states of a factory that the queue reads and sets. */
enum : i32
{
	eFactoryIdle = 0,
	eFactoryProducing = 1,
	eFactoryNextItem = 9,
};
} // namespace

void CBuilding::RemoveQueuedAt(i32 index)
{
	// The range test lets callers pass productionIndex as it is, even when it is negative or past
	// the end.
	if (index >= 0 && index < productionQueue.Count())
	{
		TakeOutAt(productionQueue, index);
	}
}

const CUnitDesign* CBuilding::FindDesign(i32 number) const
{
	if (!owner || !owner->player)
	{
		return nullptr;
	}
	const CTechnologyState& technology = owner->player->technology;
	switch (buildingKind)
	{
	case 5:
		return technology.FindCivilDesign(number);
	case 6:
		return technology.FindMilitaryDesign(number);
	case 7:
		return technology.FindWaterDesign(number);
	case 32:
		// This kind builds from both lists; the civil one is asked first and wins if a number is
		// in both.
		if (const CUnitDesign* design = technology.FindCivilDesign(number))
		{
			return design;
		}
		return technology.FindMilitaryDesign(number);
	default:
		return nullptr;
	}
}

i32 CBuilding::OrderProduction(i32 number, i32 add)
{
	if (add)
	{
		productionQueue.Add(number);
		// An idle factory starts at the head of the queue; a busy one reaches the new order in its
		// turn.
		if (workState == eFactoryIdle)
		{
			workState = eFactoryNextItem;
			productionIndex = 0;
		}
		return 0;
	}
	// Searching from the end cancels the latest order first. With the queue 5, 7, 5 and the first
	// 5 in production, cancelling 5 removes the last entry and the running item goes on.
	i32 index = productionQueue.Count() - 1;
	while (index >= 0 && productionQueue[index] != number)
	{
		--index;
	}
	if (index < 0)
	{
		return 0;
	}
	if (workState == eFactoryIdle)
	{
		RemoveQueuedAt(index);
		return 0;
	}
	if (owner)
	{
		(void)owner->PlayPlayerTalk(11, 0);
	}
	RemoveQueuedAt(index);
	if (workState == eFactoryProducing && index == productionIndex)
	{
		--productionIndex;
		// In continuous mode another copy, which must lie earlier in the queue, takes over the
		// running production, so nothing is refunded.
		if (IsProductionContinuous() && CountQueued(number) > 0)
		{
			return 0;
		}
		if (owner && amountPaid > 0)
		{
			owner->RefundMoney(amountPaid, ProductionMoneySlot);
		}
		// Nothing is left to give back should the item be cancelled or changed again before the next one starts.
		amountPaid = 0;
		// This has to come before the state changes, because ReleaseProductionReservation does
		// nothing unless the factory is still producing.
		ReleaseProductionReservation();
		workState = eFactoryNextItem;
		// Undoes the step back above, so the index points at the entry that moved into the removed
		// one's place.
		++productionIndex;
		return 0;
	}
	// Removing an earlier entry shifts the current one down, and the index follows it.
	if (index < productionIndex)
	{
		--productionIndex;
	}
	return 0;
}

void CBuilding::ReleaseProductionReservation()
{
	if (workState != eFactoryProducing || currentProduction == -1 || !limitReserved)
	{
		return;
	}
	if (reservedLimitCost > 0 && owner)
	{
		owner->ReleaseUnitsLimit(reservedLimitCost);
	}
	// Clearing the cost makes a second call harmless: the same units limit is not released twice.
	reservedLimitCost = 0;
}

CWorldObject* CBuilding::GetLeavingUnit() const
{
	if (workState != 5 && workState != 6 && workState != 7)
	{
		return nullptr;
	}
	CWorldObject* unit = heldObject.Get();
	return IsOfClass(unit, eClassMovingUnit) ? unit : nullptr;
}

i32 CBuilding::CountQueuedFrom(i32 number) const
{
	// With the queue 3, 5, 3, 3 and index 1, number 3 counts 2 here and 3 in CountQueued. A
	// negative index counts nothing.
	return productionIndex < 0 ? 0 : CountFrom(productionQueue, productionIndex, number);
}

i32 CBuilding::CountQueued(i32 number) const
{
	return CountFrom(productionQueue, 0, number);
}

const CUnitDesign* CBuilding::GetCurrentProductionDesign() const
{
	return currentProduction == -1 ? nullptr : FindDesign(currentProduction);
}

void CBuilding::OnDesignChanged(i32 number, i32, i32 mode)
{
	if (!IsFactory())
	{
		return;
	}
	if (mode == 2)
	{
		// Mode 2 acts as a change for kind 32 and as a deletion for the other factories.
		mode = buildingKind == 32 ? 1 : 0;
	}
	const bool producingIt = workState == eFactoryProducing && currentProduction == number;
	if (mode == 0)
	{
		if (producingIt)
		{
			if (owner && amountPaid > 0)
			{
				owner->RefundMoney(amountPaid, ProductionMoneySlot);
			}
			amountPaid = 0;
			ReleaseProductionReservation();
			workState = eFactoryNextItem;
			if (IsProductionContinuous())
			{
				// The index steps past the deleted entry, which the loop below then removes while
				// taking the index back by one. With 4, 8, 4 and index 0, deleting 4 leaves 8 at
				// index 0.
				++productionIndex;
			}
			else
			{
				RemoveQueuedAt(productionIndex);
			}
		}
		for (i32 i = 0; i < productionQueue.Count();)
		{
			if (productionQueue[i] != number)
			{
				++i;
				continue;
			}
			RemoveQueuedAt(i);
			if (i < productionIndex)
			{
				--productionIndex;
			}
		}
		return;
	}
	if (mode == 1 && producingIt)
	{
		if (const CUnitDesign* design = FindDesign(number))
		{
			amountTotal = design->totalCost;
		}
		// Money paid beyond the new cost is returned: 300 paid against a new cost of 250 refunds
		// 50. Production itself goes on.
		if (amountPaid > amountTotal)
		{
			if (owner)
			{
				owner->RefundMoney(amountPaid - amountTotal, ProductionMoneySlot);
			}
			amountPaid = amountTotal;
		}
		ReleaseProductionReservation();
	}
}
