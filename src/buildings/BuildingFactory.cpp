// Factory production: the work routine that takes the next design of the queue, pays its price in instalments,
// counts its production time down, creates the unit inside the factory, opens the door and lets the unit out. The
// queue itself is in BuildingProductionQueue.cpp, the unit's way out through the exit in BuildingEntrances.cpp.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "units/MovingUnit.h"
#include "world/ClassIds.h"
#include "world/ModelPart.h"
#include "world/ObjectCreation.h"
#include "world/UnitDesign.h"

namespace
{
/** Work states of the production. */
enum : i32
{
	eIdle = 0,
	eProducing = 1,
	eDoorOpening = 5,
	eReleasing = 6,
	eUnitLeaving = 7,
	eDoorClosing = 8,
	eNextItem = 9,
};

/** Design flag: the unit counts against the owner's units limit. */
constexpr i32 DesignCountsInLimit = 0x10;
/** Ticks between two instalments, less one (an instalment falls due every 21 ticks). */
constexpr i32 InstalmentTicks = 20;
/** Model anchor of the point where a new unit appears inside the factory. */
constexpr i32 InnerAnchor = 46;

/** Frames of the door, animation track 1 (byte 2 of the model's frame counts). */
i32 DoorTrackFrames(const CModel* model)
{
	return model ? static_cast<i32>((model->FrameCounts >> 16) & 0xFF) : 0;
}

/** The owner pays @p step of the current item, or what it has when that is less. A player in debt pays nothing: its
 * money is signed, and paying a negative amount would credit it. Answers 1 when the whole step was paid. */
i32 PayInstalment(CBuilding& factory, CLevelPlayer& owner, i32 step, i32 moneySlot)
{
	if (owner.money < step)
	{
		const i32 paid = owner.money > 0 ? owner.money : 0;
		(void)owner.SpendMoney(paid, moneySlot);
		factory.paymentBlocked = 1;
		factory.amountPaid += paid;
		(void)owner.PlayPlayerTalk(owner.baseLevel == 1 ? 5 : 4, 0);
		return 0;
	}
	factory.paymentBlocked = 0;
	(void)owner.SpendMoney(step, moneySlot);
	factory.amountPaid += step;
	return 1;
}

/** Stops production: idle, nothing in production, the queue emptied. */
void StopProduction(CBuilding& factory)
{
	factory.workState = eIdle;
	factory.productionIndex = -1;
	factory.currentProduction = -1;
	factory.limitReserved = 0;
	factory.reservedLimitCost = 0;
	factory.productionQueue.SetSize(0);
}

/** The queue moves on after an item: it stays and the position steps on in continuous mode, else it leaves. */
void AdvanceQueue(CBuilding& factory)
{
	if (factory.IsProductionContinuous())
	{
		++factory.productionIndex;
		return;
	}
	factory.RemoveQueuedAt(factory.productionIndex);
}
/** State 9: the next item of the queue starts, or production stops when there is none. */
void StartNextItem(CBuilding& factory)
{
	CValueArray& queue = factory.productionQueue;
	i32 item;
	if (factory.productionIndex >= 0 && factory.productionIndex < queue.Count())
	{
		item = queue[factory.productionIndex];
	}
	else if (factory.IsProductionContinuous() && queue.Count() > 0)
	{
		factory.productionIndex = 0;
		item = queue[0];
	}
	else
	{
		StopProduction(factory);
		return;
	}
	factory.workState = eProducing;
	factory.currentProduction = item;
	const CUnitDesign* design = factory.FindDesign(item);
	if (!design)
	{
		factory.workState = eIdle;
		return;
	}
	const i32 time = design->totalTime;
	const i32 price = design->totalCost;
	factory.limitReserved = design->flags & DesignCountsInLimit;
	factory.reservedLimitCost = 0;
	factory.workTicks = time;
	factory.StartInstalments(price, time);
	if (factory.owner)
	{
		(void)factory.owner->PlayPlayerTalk(9, 1);
	}
}

/** The unit is made inside the factory and the door starts to open; a unit that cannot be made gives back what
 * its item took. */
void CreateProducedUnit(CBuilding& factory, const CUnitDesign& design)
{
	CLevelPlayer* owner = factory.owner;
	const i32 reserved = factory.reservedLimitCost;
	factory.reservedLimitCost = 0;
	CWorldObject* created = CreateObjectWithParts(design, owner);
	if (!created)
	{
		// Nothing to let out: the owner gets back what it paid and the limit it reserved, and the queue moves on
		// so that a design that cannot be made does not hold the factory for ever.
		if (owner && factory.amountPaid > 0)
		{
			owner->RefundMoney(factory.amountPaid, CBuilding::ProductionMoneySlot);
		}
		factory.amountPaid = 0;
		if (owner && factory.limitReserved && reserved > 0)
		{
			owner->ReleaseUnitsLimit(reserved);
		}
		AdvanceQueue(factory);
		factory.workState = eNextItem;
		return;
	}
	// The new unit counts against the limit by itself once it joins its owner's units, as every unit does until it is
	// removed: the factory's reservation ends here, or each unit made would hold its price in the limit for ever and
	// a long game's factories would stop at a limit its living units are far from.
	if (owner && factory.limitReserved && reserved > 0)
	{
		owner->ReleaseUnitsLimit(reserved);
	}
	// The held object takes over the creation's reference (a previous one is released).
	factory.heldObject.Reset(created);
	if (IsOfClass(created, eClassActive))
	{
		CActive* unit = static_cast<CActive*>(created);
		unit->SetVisibilityMask(factory.GetVisibilityMask());
		CPosition inside;
		u8 heading = 0;
		factory.GetAnchorPoint(inside, heading);
		unit->PlaceAt(inside, heading, CMovingUnit::ePlaceNew);
	}
	AdvanceQueue(factory);
	const i32 frames = DoorTrackFrames(factory.model);
	if (frames >= 2)
	{
		factory.workState = eDoorOpening;
		factory.workTicks = frames;
		factory.animation[1] = 0;
		factory.SetChangeFlagsNow(2);
	}
	else
	{
		factory.workState = eReleasing;
	}
}

/** State 1: the units limit, the instalment that falls due, then the production time. */
void StepProduction(CBuilding& factory)
{
	CLevelPlayer* owner = factory.owner;
	// A design without a price takes no room in the limit: the reservation would answer 0 for ever.
	if (factory.limitReserved && factory.reservedLimitCost == 0 && factory.amountTotal > 0)
	{
		factory.reservedLimitCost = owner ? owner->ReserveUnitsLimit(factory.amountTotal) : 0;
		if (factory.reservedLimitCost == 0)
		{
			return;
		}
	}
	if (!factory.StepInstalments(CBuilding::ProductionMoneySlot))
	{
		return;
	}
	if (--factory.workTicks >= 1)
	{
		return;
	}
	if (factory.amountPaid < factory.amountTotal)
	{
		factory.workTicks = 0;
		return;
	}
	const CUnitDesign* design = factory.FindDesign(factory.currentProduction);
	if (!design)
	{
		factory.workState = eIdle;
		return;
	}
	CreateProducedUnit(factory, *design);
}

/** State 6: the unit is sent on its way out. */
void ReleaseProducedUnit(CBuilding& factory)
{
	CPosition exit;
	u8 heading = 0;
	factory.GetExitPoint(exit, heading);
	factory.workState = eUnitLeaving;
	// The unit walks to the exit steered by the building's passage, which reads the same exit point.
	if (IsOfClass(factory.heldObject.Get(), eClassActive))
	{
		static_cast<CActive*>(factory.heldObject.Get())->ExitBuilding(&factory, nullptr);
	}
	if (factory.owner)
	{
		factory.owner->PlayPlayerTalkAt(10, factory.position, 0);
	}
}
} // namespace

void CBuilding::StartInstalments(i32 price, i32 time)
{
	paymentTicks = 0;
	amountTotal = price;
	amountPaid = 0;
	paymentStep = time > InstalmentTicks ? price / (time / InstalmentTicks) + 1 : price;
}

i32 CBuilding::StepInstalments(i32 moneySlot)
{
	if (paymentTicks-- > 0)
	{
		return paymentBlocked == 1 ? 0 : 1;
	}
	paymentTicks = InstalmentTicks;
	if (amountPaid < amountTotal && owner)
	{
		const i32 rest = amountTotal - amountPaid;
		if (!PayInstalment(*this, *owner, paymentStep < rest ? paymentStep : rest, moneySlot))
		{
			return 0;
		}
		// The next instalment would fall due after the time left: the rest is due now.
		if (workTicks < InstalmentTicks - 1 && amountPaid < amountTotal &&
			!PayInstalment(*this, *owner, amountTotal - amountPaid, moneySlot))
		{
			return 0;
		}
	}
	if (amountPaid >= amountTotal)
	{
		paymentBlocked = 0;
	}
	return 1;
}

void CBuilding::UpdateFactory()
{
	switch (workState)
	{
	case eNextItem:
		StartNextItem(*this);
		break;
	case eProducing:
		StepProduction(*this);
		break;
	case eDoorOpening:
	{
		const i32 next = animation[1] + 1;
		if (next >= workTicks)
		{
			workState = eReleasing;
		}
		else
		{
			animation[1] = static_cast<u8>(next);
		}
		break;
	}
	case eReleasing:
		ReleaseProducedUnit(*this);
		break;
	case eDoorClosing:
	{
		const i32 next = animation[1] - 1;
		if (next < 1)
		{
			workState = eNextItem;
		}
		else
		{
			animation[1] = static_cast<u8>(next);
		}
		break;
	}
	default:
		break;
	}
}
