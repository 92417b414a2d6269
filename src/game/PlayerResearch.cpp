/*
 * Runs a player's research queue: entries wait, are in progress one at a time or are paused, and
 * the level players with working research buildings pay for them in steps. UpdateResearch drives
 * the current entry, drawing money through PayResearch and counting its time down;
 * CompleteCurrentResearch hands the result to the technology and starts the next entry.
 * currentResearch is an index into researchList or -1, so whatever takes an entry out must correct
 * it and then renumber the queue. A change in the working buildings goes through
 * UpdateResearchFactor, which rescales the times and starts or halts research.
 */
#include "game/Census.h"
#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/LevelTable.h"
#include "world/ParameterDatabase.h"
#include "world/TakeOutAt.h"
#include "world/WorldObject.h"

i32 InstantResearchAll = 0;
i32 InstantResearchHumans = 0;

namespace
{
/** Statistics slot of research payments. */
constexpr i32 ResearchSpendingSlot = 8;
/** Ticks between research payment steps. */
constexpr i32 ResearchStepTicks = 20;

/** Research factor by the number of working research buildings. */
float ResearchFactorFor(i32 buildings)
{
	return buildings <= 1 ? 1.0f : (buildings == 2 ? 0.85f : 0.7f);
}

/** The payment of each step: the whole rest in the last step, else the rest spread over the steps left, plus 1. */
i32 StepPayment(const CResearchListEntry& entry)
{
	// With 1000 unpaid and 200 ticks left this gives 1000 / 10 + 1 = 101. The extra 1 makes up for
	// the rounding down, so ten such payments cover the cost. Below 21 ticks the whole rest is
	// due, which also keeps the divisor from being 0.
	const i32 rest = entry.cost - entry.paid;
	return entry.timeLeft < ResearchStepTicks + 1 ? rest : rest / (entry.timeLeft / ResearchStepTicks) + 1;
}

bool IsAttached(const CWorldObject* object)
{
	return object && (object->flags & 1) != 0;
}

/** Drops the entries whose object is no longer attached; deletes the list when that empties it. */
void PruneList(CArchivedObjectArray<CWorldObject>*& list)
{
	if (!list)
	{
		return;
	}
	// Compacts in place: kept never passes i, so only entries already looked at are overwritten.
	// The list's reference to each dropped object is released here.
	i32 kept = 0;
	for (i32 i = 0; i < list->count; ++i)
	{
		CWorldObject* object = list->items[i];
		if (IsAttached(object))
		{
			list->items[kept++] = object;
		}
		else if (object)
		{
			object->Release();
		}
	}
	for (i32 i = kept; i < list->count; ++i)
	{
		list->items[i] = nullptr;
	}
	list->SetSize(kept, -1, 1);
	if (list->count == 0)
	{
		delete list;
		list = nullptr;
	}
}
} // namespace

i32 CPlayer::FindResearch(i32 number) const
{
	for (i32 i = 0; i < researchList.count; ++i)
	{
		if (researchList[i].researchNumber == number)
		{
			return i;
		}
	}
	return -1;
}

// The first entry in list order that is not paused, or -1; list order is the queue's priority.
i32 CPlayer::PickNextResearch() const
{
	for (i32 i = 0; i < researchList.count; ++i)
	{
		if (researchList[i].state != CResearchListEntry::ePaused)
		{
			return i;
		}
	}
	return -1;
}

void CPlayer::RenumberResearch()
{
	i32 position = 0;
	for (CResearchListEntry& entry : researchList)
	{
		// Positions count from 1 over the entries that are not paused; a paused one shows -1.
		entry.queuePosition = entry.state == CResearchListEntry::ePaused ? -1 : ++position;
	}
}

i32 CPlayer::SlotOfObject(CWorldObject* object)
{
	return SlotOfLevelPlayer(object ? object->GetLevelPlayer() : nullptr);
}

void CPlayer::ActivateCurrentResearch()
{
	// An index of -1 ends here, so callers may pass on the result of PickNextResearch unchecked.
	if (currentResearch < 0 || currentResearch >= researchList.count)
	{
		return;
	}
	CResearchListEntry& entry = researchList[currentResearch];
	if (workingBuildingCount > 0)
	{
		entry.state = CResearchListEntry::eInProgress;
		// A countdown of 0 makes the next UpdateResearch call take a payment at once.
		stepCountdown = 0;
		perStepPayment = StepPayment(entry);
	}
	else if (entry.state != CResearchListEntry::ePaused)
	{
		entry.state = CResearchListEntry::eWaiting;
		currentResearch = -1;
	}
}

void CPlayer::StartResearch(i32 number)
{
	const CResearchEntry* research = ParameterDatabase.GetResearchEntry(number);
	// A number from a peer's order must name a research entry of the table.
	if (!research || FindResearch(number) != -1)
	{
		return;
	}
	CResearchListEntry entry;
	entry.researchNumber = number;
	entry.cost = research->GetCost(LoadedLevelCount());
	// The time is stored already scaled by the present factor; UpdateResearchFactor relies on this
	// when it applies only the ratio of new to old.
	entry.timeLeft = ScaleByResearchFactor(research->GetTime(LoadedLevelCount()));
	entry.totalTime = entry.timeLeft;
	researchList.Add(entry);
	if (currentResearch == -1 && workingBuildingCount > 0)
	{
		currentResearch = researchList.count - 1;
		ActivateCurrentResearch();
	}
	RenumberResearch();
}

void CPlayer::CancelResearch(i32 number)
{
	const i32 index = FindResearch(number);
	if (index == -1)
	{
		return;
	}
	// A copy, because the entry is taken out of the list below. Each level slot gets back what it
	// paid itself; a slot without a level player gets nothing.
	const CResearchListEntry entry = researchList[index];
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		if (entry.paidPerSlot[slot] > 0 && levelPlayers[slot])
		{
			levelPlayers[slot]->RefundMoney(entry.paidPerSlot[slot], ResearchSpendingSlot);
		}
	}
	TakeOutAt(researchList, index);
	if (index == currentResearch)
	{
		currentResearch = -1;
		if (workingBuildingCount > 0)
		{
			currentResearch = PickNextResearch();
			ActivateCurrentResearch();
		}
	}
	else if (index < currentResearch)
	{
		// The entries behind the removed one moved up by one, so the index follows the research in
		// progress.
		--currentResearch;
	}
	RenumberResearch();
}

void CPlayer::ToggleResearchPause(i32 number)
{
	const i32 index = FindResearch(number);
	if (index == -1)
	{
		return;
	}
	CResearchListEntry& entry = researchList[index];
	if (entry.state == CResearchListEntry::eWaiting)
	{
		entry.state = CResearchListEntry::ePaused;
	}
	else if (entry.state == CResearchListEntry::ePaused)
	{
		entry.state = CResearchListEntry::eWaiting;
		if (workingBuildingCount > 0)
		{
			if (currentResearch == -1)
			{
				currentResearch = index;
				ActivateCurrentResearch();
			}
			else if (index < currentResearch)
			{
				researchList[currentResearch].state = CResearchListEntry::eWaiting;
				currentResearch = index;
				ActivateCurrentResearch();
			}
		}
	}
	else
	{
		// Marked as paused before the next pick, or PickNextResearch could choose this same entry
		// again.
		entry.state = CResearchListEntry::ePaused;
		currentResearch = -1;
		if (workingBuildingCount > 0)
		{
			currentResearch = PickNextResearch();
			ActivateCurrentResearch();
		}
	}
	RenumberResearch();
}

void CPlayer::AddResearch(i32 number)
{
	technology.AddResearch(number);
	NotifyResearchCompleted(number);
}

void CPlayer::NotifyResearchCompleted(i32 number)
{
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer)
		{
			levelPlayer->OnResearchCompleted(number);
		}
	}
}

void CPlayer::CompleteCurrentResearch()
{
	// Read before the entry is taken out. This local hides the player's own number, hence
	// this->number below.
	const i32 number = researchList[currentResearch].researchNumber;
	TakeOutAt(researchList, currentResearch);
	currentResearch = -1;
	technology.AddResearch(number);
	Census(ECensus::eResearch, this->number);
	NotifyResearchCompleted(number);
	currentResearch = PickNextResearch();
	if (currentResearch != -1)
	{
		ActivateCurrentResearch();
	}
	RenumberResearch();
	// A computer player's planner takes what the research opened into its designs and chooses the next research.
	if (CPlayerPlanner* productionPlanner = dynamic_cast<CPlayerPlanner*>(planner))
	{
		productionPlanner->RefreshBestDesigns();
	}
}

void CPlayer::AddWorkingBuilding(CWorldObject* building)
{
	// Objects no longer attached go first; that can delete the list and leave the pointer null, so
	// it is tested only afterwards.
	PruneList(workingBuildings);
	if (!building)
	{
		return;
	}
	if (workingBuildings)
	{
		// A building already listed is not counted twice, so its share of the costs and the
		// research factor stay right.
		for (CWorldObject* listed : *workingBuildings)
		{
			if (listed == building)
			{
				return;
			}
		}
	}
	else
	{
		workingBuildings = new CArchivedObjectArray<CWorldObject>;
	}
	// The list holds a reference of its own, given back in RemoveWorkingBuilding or PruneList.
	building->AddRef();
	workingBuildings->Add(building);
	++workingBuildingCount;
	const i32 slot = SlotOfObject(building);
	if (slot != -1)
	{
		++workingPerSlot[slot];
	}
	UpdateResearchFactor();
	NotifyWorkingBuildingsChanged();
}

void CPlayer::RemoveWorkingBuilding(CWorldObject* building)
{
	if (!workingBuildings || !building)
	{
		return;
	}
	i32 index = -1;
	for (i32 i = 0; i < workingBuildings->count; ++i)
	{
		if (workingBuildings->items[i] == building)
		{
			index = i;
			break;
		}
	}
	if (index == -1)
	{
		return;
	}
	(void)TakeOutAt(*workingBuildings, index);
	if (workingBuildings->count == 0)
	{
		delete workingBuildings;
		workingBuildings = nullptr;
	}
	--workingBuildingCount;
	const i32 slot = SlotOfObject(building);
	if (slot != -1 && workingPerSlot[slot] > 0)
	{
		--workingPerSlot[slot];
	}
	// Released only after SlotOfObject has used the building, as this may be the last reference.
	building->Release();
	UpdateResearchFactor();
	NotifyWorkingBuildingsChanged();
}

void CPlayer::NotifyWorkingBuildingsChanged()
{
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer)
		{
			levelPlayer->OnWorkingBuildingsChanged();
		}
	}
}

void CPlayer::UpdateResearchFactor()
{
	const float newFactor = ResearchFactorFor(workingBuildingCount);
	// Stored times already contain the old factor, so only the ratio is applied: a second building
	// turns 1000 ticks left into 850. Fractions are cut off.
	const float ratio = newFactor / researchFactor;
	for (CResearchListEntry& entry : researchList)
	{
		entry.timeLeft = static_cast<i32>(static_cast<float>(entry.timeLeft) * ratio);
		entry.totalTime = static_cast<i32>(static_cast<float>(entry.totalTime) * ratio);
	}
	researchFactor = newFactor;
	if (currentResearch != -1)
	{
		// The time left has changed, so the payment per step is worked out again and a new step
		// starts at once.
		stepCountdown = 0;
		perStepPayment = StepPayment(researchList[currentResearch]);
	}
	if (workingBuildingCount <= 0)
	{
		// Without a working building the current entry returns to waiting; what was paid and the
		// time left stay in it.
		if (currentResearch != -1)
		{
			researchList[currentResearch].state = CResearchListEntry::eWaiting;
			currentResearch = -1;
		}
	}
	else if (currentResearch == -1)
	{
		currentResearch = PickNextResearch();
		ActivateCurrentResearch();
	}
}

// Splits the amount among the slots by their working buildings. For 101 with 2 and 1 buildings the
// shares are 67 and 33, and the 1 left over goes to the next round. Returns 1 only when all of it
// was paid; a part payment is still kept in the entry.
int CPlayer::PayResearch(i32 amount, CResearchListEntry& entry)
{
	bool complained = false;
	i32 left = amount;
	for (i32 round = 0; round < 10; ++round)
	{
		left = amount;
		bool someonePaidInFull = false;
		for (i32 step = 0; step < eLevelSlots; ++step)
		{
			const i32 slot = slotOrderToggle ? step : eLevelSlots - 1 - step;
			if (left <= 0)
			{
				return left == 0;
			}
			CLevelPlayer* levelPlayer = levelPlayers[slot];
			if (workingPerSlot[slot] <= 0 || !levelPlayer || workingBuildingCount <= 0)
			{
				continue;
			}
			// Multiplied in 64 bits so that a large amount cannot overflow before the division.
			i32 share = static_cast<i32>(static_cast<i64>(amount) * workingPerSlot[slot] / workingBuildingCount);
			// At least 1, and never more than is left: rounding up a share must not overcharge the step.
			share = share < 1 ? 1 : (share > left ? left : share);
			i32 charged = share;
			if (levelPlayer->money < share)
			{
				// All its money, and nothing from a level-player in debt.
				charged = levelPlayer->money > 0 ? levelPlayer->money : 0;
				if (!complained)
				{
					complained = true;
					(void)levelPlayer->PlayPlayerTalk(levelPlayer->baseLevel == 1 ? 5 : 4, 0);
				}
			}
			else
			{
				someonePaidInFull = true;
			}
			if (charged > 0)
			{
				levelPlayer->SpendMoney(charged, ResearchSpendingSlot);
				entry.paid += charged;
				entry.paidPerSlot[slot] += charged;
				left -= charged;
			}
		}
		// Another round makes sense only while some level player could still pay its full share;
		// the uncovered rest is then split anew.
		if (left <= 0 || !someonePaidInFull)
		{
			break;
		}
		amount = left;
	}
	return left == 0;
}

void CPlayer::UpdateResearch()
{
	if (currentResearch < 0 || currentResearch >= researchList.count || workingBuildingCount <= 0)
	{
		return;
	}
	CResearchListEntry& entry = researchList[currentResearch];
	if (InstantResearchAll || (InstantResearchHumans && kind == 1))
	{
		// Completes at once, whatever is unpaid. The entry reference is no longer valid after
		// this, hence the return.
		CompleteCurrentResearch();
		return;
	}
	// After a payment the counter runs from 20 to 0, so the next payment falls on the 21st call.
	const i32 before = stepCountdown--;
	if (before > 0)
	{
		// While payment is stalled the research time stands still, but the countdown goes on and
		// the payment is tried again at the next step.
		if (stalled)
		{
			return;
		}
	}
	else
	{
		// The order of the slots alternates from step to step, so the leftover from rounding does
		// not always fall on the same slot.
		slotOrderToggle ^= 1;
		stepCountdown = ResearchStepTicks;
		if (entry.paid < entry.cost)
		{
			const i32 rest = entry.cost - entry.paid;
			if (!PayResearch(perStepPayment < rest ? perStepPayment : rest, entry))
			{
				stalled = 1;
				return;
			}
			stalled = 0;
			// Near the end no further step may come in time, so the rest is collected now.
			if (entry.timeLeft < 19 && entry.paid < entry.cost && !PayResearch(entry.cost - entry.paid, entry))
			{
				stalled = 1;
				return;
			}
		}
		else
		{
			stalled = 0;
		}
	}
	if (--entry.timeLeft < 0)
	{
		if (entry.paid < entry.cost)
		{
			// Time is up but money is still owed: the entry is held at 0 until a later step pays
			// the rest.
			entry.timeLeft = 0;
		}
		else
		{
			CompleteCurrentResearch();
		}
	}
}
