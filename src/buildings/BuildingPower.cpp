// Power networks: the search for a network, the range rule, joining, merging, the balance of production and demand,
// members leaving, networks dissolving, the read-only supply queries and the daylight of solar plants.
//
// A network belongs to its root (a power plant listed in its owner's power-source list). The root keeps the sums; the
// balance runs only when something joins, leaves or changes its output.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "world/CellGrid.h"

namespace
{
/** 1 for the kinds that join a network as sources (plants, relays, accumulators). */
bool IsSourceKind(i32 kind)
{
	return kind >= 1 && kind <= 4;
}

/** 1 for the kinds that produce power into a network. */
bool IsPlantKind(i32 kind)
{
	return kind == 1 || kind == 2;
}

bool IsDisabled(const CBuilding* building)
{
	return (building->flags & CWorldObject::eFlagDisabled) != 0;
}

/** The live member at @p index or after it (dead entries are dropped), as a building; null at the end. */
CBuilding* NextMember(CObjectRefArray* array, i32& index)
{
	return static_cast<CBuilding*>(NextLiveObject(array, index));
}

/** Charge as a percentage of capacity above 1, computed without overflowing 32 bits (capacity not 0). */
bool HoldsMoreThanOnePercent(const CBuilding* accumulator)
{
	// A capacity of 0 answers false here, before the division below could divide by zero.
	if (accumulator->chargeCapacity == 0)
	{
		return false;
	}
	// The 64-bit product matters: a charge of 50,000,000 times 100 is 5,000,000,000, which no
	// longer fits 32 bits.
	const u64 percent = static_cast<u64>(static_cast<u32>(accumulator->storedCharge)) * 100u /
						static_cast<u32>(accumulator->chargeCapacity);
	// The division truncates, so the limit is really 2 percent: with a capacity of 10000, a charge
	// of 199 gives 1 and fails, while 200 gives 2 and passes.
	return percent > 1;
}

/** Removes @p member from @p array (live-entry walk); the array is freed when it becomes empty. 1 when found. */
bool RemoveMember(CObjectRefArray*& array, CBuilding* member)
{
	bool found = false;
	for (i32 i = 0; CBuilding* entry = NextMember(array, i); ++i)
	{
		if (entry == member)
		{
			RemoveListEntry(*array, i);
			found = true;
			break;
		}
	}
	// The array comes in by reference to the owner's pointer, so an emptied list leaves that field
	// null and not dangling. This also runs when the member was not found.
	if (array && array->count == 0)
	{
		delete array;
		array = nullptr;
	}
	return found;
}

/** Shares @p amount among @p count accumulators: each gets the share, the first one also the rest. */
struct CShare
{
	i32 share;
	i32 rest;
};
CShare ShareAmong(i32 amount, i32 count)
{
	// The count must not be 0; both callers in the balance test that first. For example, 10 among
	// 3 gives a share of 3 and a rest of 1, so the rates become 4, 3 and 3 and add up to exactly
	// 10.
	return CShare{amount / count, amount % count};
}
} // namespace

// Climbs the parent links until a building marked as root is reached. The answer is null when the
// chain ends without one, so callers must test it. JoinNetwork links members straight to the root,
// which makes this one step for a joined building.
CBuilding* CBuilding::FindNetworkRoot()
{
	CBuilding* building = this;
	while (!building->isNetworkRoot)
	{
		CBuilding* parent = building->powerParent.Get();
		if (!parent || parent == building)
		{
			return nullptr;
		}
		building = parent;
	}
	return building;
}

// Tests the root's own source range first, then that of its member plants and relays, which is how
// relays stretch a network. Accumulators (kind 4) do not extend this reach. A member that is not
// itself a root answers for its own range only, which ends the recursion.
i32 CBuilding::InPlantRange(CBuilding* root, const CPosition& point)
{
	if (CellDistance(root->position, point) <= root->Word(eWordSourceRange))
	{
		return 1;
	}
	if (!root->isNetworkRoot)
	{
		return 0;
	}
	for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
	{
		if (member != root && member->buildingKind >= 1 && member->buildingKind <= 3 && InPlantRange(member, point))
		{
			return 1;
		}
	}
	return 0;
}

// Works like InPlantRange but with the consumer range, and here accumulators extend the reach as
// well.
i32 CBuilding::InConsumerRange(CBuilding* root, const CPosition& point)
{
	if (CellDistance(root->position, point) <= root->Word(eWordConsumerRange))
	{
		return 1;
	}
	if (!root->isNetworkRoot)
	{
		return 0;
	}
	for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
	{
		// The root is skipped because it has been tested above, and calling again with it would
		// never end.
		if (member != root && InConsumerRange(member, point))
		{
			return 1;
		}
	}
	return 0;
}

CBuilding* CBuilding::FindPowerSource(i32& index, const CPosition& point)
{
	return FindPowerSourceFor(owner, DefinitionKind(), index, point);
}

// Continues the search behind index, so a caller starts with -1 and passes the same variable again
// to get the next network. The index changes only on a hit. The root comes back with a reference
// added, which the caller has to give up; FindPowerNetwork does so through CRefHolder.
CBuilding* CBuilding::FindPowerSourceFor(CLevelPlayer* levelPlayer, i32 kind, i32& index, const CPosition& point)
{
	if (!levelPlayer)
	{
		return nullptr;
	}
	// Plants and relays connect by source range; accumulators and consumers connect by consumer
	// range.
	const bool plantReach = kind >= 1 && kind <= 3;
	CLazyList* list = *levelPlayer->GetPowerSourceList();
	for (i32 i = index + 1; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		CBuilding* root = static_cast<CBuilding*>(entry);
		if (plantReach ? InPlantRange(root, point) : InConsumerRange(root, point))
		{
			index = i;
			root->AddRef();
			return root;
		}
	}
	return nullptr;
}

i32 CBuilding::CanSupply(CBuilding* root, i32 demand)
{
	if (demand == 0)
	{
		return 1;
	}
	// Power that now charges accumulators may be taken over by a new consumer. With production
	// 100, demand 70 and surplus 30, a demand of 20 fails the first test (100 against 120) but
	// passes the second (30 against 20).
	if (root->networkProduction + root->networkDeficit >= root->networkDemand + root->networkSurplus + demand ||
		root->networkSurplus >= demand)
	{
		return 1;
	}
	// One switched-on accumulator above the charge limit is enough, however large the demand; the
	// balance run after joining then shares out the load.
	for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
	{
		if (member->buildingKind == 4 && member->switchedOn && member->storedCharge > 0 &&
			HoldsMoreThanOnePercent(member))
		{
			return 1;
		}
	}
	return 0;
}

// Looks for a network in reach and joins the first one that can carry this building. If there is
// none, a plant founds its own network and anything else goes into waiting with a retry time.
i32 CBuilding::FindPowerNetwork()
{
	if (buildingKind == 22 || buildingKind == 23)
	{
		return 1;
	}
	if (!owner)
	{
		return 0;
	}
	// A working building is taken as connected already; searching again would enter it in a
	// network's list twice.
	if (working)
	{
		return 1;
	}
	const i32 demand = Word(eWordPowerDemand);
	// A consumer without demand needs no network, so it works at once and never gets a power
	// parent.
	if (!IsSourceKind(buildingKind) && demand == 0)
	{
		SetWorking(1);
		return 1;
	}
	i32 index = -1;
	CRefHolder<CBuilding> found;
	for (;;)
	{
		CRefHolder<CBuilding> root(FindPowerSource(index, position));
		if (!root)
		{
			break;
		}
		// An accumulator is accepted by any network in reach, even one short of power. Others must
		// pass CanSupply, where a demand of 0 always passes.
		if (buildingKind == 4 || CanSupply(root.Get(), demand))
		{
			found = root;
			break;
		}
	}
	if (!found)
	{
		if (IsPlantKind(buildingKind))
		{
			SetWorking(1);
			isNetworkRoot = 1;
			// The new root is not entered in its own source list, so its output has to start the
			// sum here. UpdateSolarOutput relies on the same rule.
			networkProduction = powerOutput;
			networkDemand = networkSurplus = networkDeficit = 0;
			owner->AddPowerSource(this);
			return 1;
		}
		waitingForPower = 1;
		powerRetryTicks = 80;
		SetWorking(0);
		return 0;
	}
	// A connected building works; the balance below may still shed it or set an accumulator's work.
	SetWorking(1);
	// Joining comes after the building is set working, because the balance run inside it sheds
	// only consumers that are working.
	JoinNetwork(found.Get(), this);
	if (buildingKind >= 1 && buildingKind <= 3)
	{
		// Every further network in reach of this plant or relay merges into the one it joined.
		for (;;)
		{
			CRefHolder<CBuilding> other(FindPowerSource(index, position));
			if (!other)
			{
				break;
			}
			if (other.Get() == found.Get())
			{
				continue;
			}
			MergeNetwork(other.Get(), found.Get());
			owner->RemovePowerSource(other.Get());
			// Removing the merged root moves the following entries down by one. Stepping back
			// keeps the next one from being skipped: after a merge at index 3 the search starts at
			// 3 again.
			--index;
		}
	}
	return 1;
}

void CBuilding::JoinNetwork(CBuilding* root, CBuilding* member)
{
	// The parent link holds a counted reference to the root, so it is added before the link is
	// set.
	root->AddRef();
	member->powerParent.Reset(root);
	if (IsSourceKind(member->buildingKind))
	{
		AddToLazyList(root->networkSources, member);
		// Relays and accumulators are listed as sources but add nothing to production; an
		// accumulator's share enters through the balance.
		if (IsPlantKind(member->buildingKind))
		{
			root->networkProduction += member->powerOutput;
		}
	}
	else
	{
		AddToLazyList(root->networkConsumers, member);
		root->networkDemand += member->Word(eWordPowerDemand);
	}
	RecomputePowerBalance(root);
}

void CBuilding::MergeNetwork(CBuilding* oldRoot, CBuilding* newRoot)
{
	CRefHolder<CBuilding> keep(oldRoot);
	oldRoot->AddRef();
	oldRoot->isNetworkRoot = 0;
	oldRoot->powerParent.Reset();
	// The old root joins first, as an ordinary source. Its root mark must be cleared by then, or
	// range tests would still walk its old lists.
	JoinNetwork(newRoot, oldRoot);
	// Sources move before consumers so that their production is counted before the demand arrives;
	// the other way round, consumers could be shed on the way. Each array is taken off the old
	// root before its members rejoin.
	for (CObjectRefArray** arrayField : {&oldRoot->networkSources, &oldRoot->networkConsumers})
	{
		CObjectRefArray* array = *arrayField;
		*arrayField = nullptr;
		for (i32 i = 0; CBuilding* member = NextMember(array, i); ++i)
		{
			member->powerParent.Reset();
			JoinNetwork(newRoot, member);
		}
		delete array;
	}
}

// Shares a shortage among charged accumulators, or sheds consumers when there are none, and
// otherwise shares the spare power among accumulators that are not full. Deficit and surplus are
// set afresh on each run, and at most one of them ends up above 0.
void CBuilding::RecomputePowerBalance(CBuilding* root)
{
	auto usable = [](const CBuilding* b) { return b->buildingKind == 4 && b->switchedOn && !IsDisabled(b); };
	if (root->networkProduction < root->networkDemand)
	{
		i32 count = 0;
		for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
		{
			// An accumulator already discharging (state 40) may go on until it is empty, while
			// another one needs more than 1 percent to start. Without this difference a nearly
			// empty one would stop at the limit. The test must match the one in the sharing loop,
			// or the shares would not add up to the deficit.
			if (usable(member) && member->storedCharge > 0 &&
				(HoldsMoreThanOnePercent(member) || member->workState == 40))
			{
				++count;
			}
		}
		root->networkDeficit = 0;
		root->networkSurplus = 0;
		if (count > 0)
		{
			root->networkDeficit = root->networkDemand - root->networkProduction;
			const CShare share = ShareAmong(root->networkDeficit, count);
			bool first = true;
			for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
			{
				if (!usable(member))
				{
					continue;
				}
				member->SetWorking(1);
				if (member->storedCharge > 0 && (HoldsMoreThanOnePercent(member) || member->workState == 40))
				{
					member->workState = 40;
					member->chargeRate = share.share + (first ? share.rest : 0);
					first = false;
				}
				else
				{
					member->workState = 0;
					member->chargeRate = 0;
				}
			}
			return;
		}
		// Nothing can cover the demand: consumers are shed in array order until production covers it.
		i32 shed = 0;
		// The index stays put after a removal because the next consumer moves into that place.
		// With production 100 and demand 130, shedding two consumers of 20 each gives 110 and then
		// 90, where the loop stops and the remaining 10 can charge accumulators below.
		for (i32 i = 0; root->networkProduction < root->networkDemand;)
		{
			CBuilding* consumer = NextMember(root->networkConsumers, i);
			if (!consumer)
			{
				break;
			}
			if (!consumer->switchedOn || !consumer->working)
			{
				++i;
				continue;
			}
			// The list entry and the parent link are both given up below, so this reference keeps
			// the consumer valid until its fields are set.
			CRefHolder<CBuilding> keep(consumer);
			consumer->AddRef();
			RemoveListEntry(*root->networkConsumers, i);
			root->networkDemand -= consumer->Word(eWordPowerDemand);
			consumer->powerParent.Reset();
			consumer->SetWorking(0);
			consumer->waitingForPower = 1;
			// Retry times run from 40 to 59 and then start over, so that many shed consumers do
			// not all search in the same tick.
			consumer->powerRetryTicks = 40 + shed % 20;
			++shed;
		}
		if (root->networkConsumers && root->networkConsumers->count == 0)
		{
			delete root->networkConsumers;
			root->networkConsumers = nullptr;
		}
		if (root->networkProduction < root->networkDemand)
		{
			return;
		}
	}
	i32 count = 0;
	for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
	{
		if (usable(member) && member->storedCharge < member->chargeCapacity)
		{
			++count;
		}
	}
	root->networkDeficit = 0;
	root->networkSurplus = 0;
	if (count == 0)
	{
		return;
	}
	// All production beyond the demand goes into charging. It may be 0, in which case the
	// accumulators are in the charging state with a rate of 0.
	root->networkSurplus = root->networkProduction - root->networkDemand;
	const CShare share = ShareAmong(root->networkSurplus, count);
	bool first = true;
	for (i32 i = 0; CBuilding* member = NextMember(root->networkSources, i); ++i)
	{
		if (!usable(member))
		{
			continue;
		}
		member->SetWorking(1);
		if (member->storedCharge < member->chargeCapacity)
		{
			member->workState = 39;
			member->chargeRate = share.share + (first ? share.rest : 0);
			first = false;
		}
		else
		{
			member->workState = 0;
			member->chargeRate = 0;
		}
	}
}

i32 CBuilding::GetNominalPowerOutput() const
{
	if (disabledCounter == eMaxElectronics && !(flags & 0x40))
	{
		return 0;
	}
	if (buildingKind == 2 || buildingKind == 23)
	{
		// The first module's rating stands for all of them. A rating of 100 with 3 modules of 40
		// gives 220, whatever the daylight or weather.
		const i32 moduleRated = modules.Count() > 0 ? modules[0]->Word(eWordRatedPower) : 0;
		return Word(eWordRatedPower) + modules.Count() * moduleRated;
	}
	return powerOutput;
}

void CBuilding::RemoveFromNetwork(CBuilding* member)
{
	if (IsSourceKind(member->buildingKind))
	{
		const bool found = ::RemoveMember(networkSources, member);
		if (found && member->switchedOn && member->working && member->buildingKind == 4)
		{
			if (member->workState == 39)
			{
				networkSurplus -= member->chargeRate;
			}
			else if (member->workState == 40)
			{
				networkDeficit -= member->chargeRate;
			}
		}
	}
	else if (::RemoveMember(networkConsumers, member) && member->switchedOn && member->working)
	{
		// Only a switched-on, working consumer gives its demand back, so it must leave the network
		// before either field is cleared.
		networkDemand -= member->Word(eWordPowerDemand);
	}
	RecomputePowerBalance(this);
}

void CBuilding::DissolveNetwork(i32 keepRoot, i32 unregister)
{
	if (!owner)
	{
		return;
	}
	// Members drop their references to this root below, so one is held here until the last field
	// has been written.
	CRefHolder<CBuilding> keep(this);
	AddRef();
	if (unregister)
	{
		owner->RemovePowerSource(this);
	}
	isNetworkRoot = 0;
	for (CObjectRefArray** arrayField : {&networkConsumers, &networkSources})
	{
		CObjectRefArray* array = *arrayField;
		*arrayField = nullptr;
		const bool consumers = arrayField == &networkConsumers;
		for (i32 i = 0; CBuilding* member = NextMember(array, i); ++i)
		{
			member->SetWorking(0);
			member->waitingForPower = 1;
			// Plants search first, relays and accumulators next, consumers last: the roots exist when they look.
			member->powerRetryTicks = consumers ? 2 : (IsPlantKind(member->buildingKind) ? 0 : 1);
			member->powerParent.Reset();
		}
		delete array;
	}
	// With keepRoot set, the former root keeps its working state, but it has lost its root mark
	// and its members all the same.
	if (!keepRoot)
	{
		SetWorking(0);
		waitingForPower = 1;
		powerRetryTicks = 1;
	}
}

i32 CBuilding::GetPowerSupply()
{
	CBuilding* root = FindNetworkRoot();
	// Accumulator discharge counts as supply here, and charging counts as demand in
	// GetPowerDemand. Production 70 with demand 100 and deficit 30 therefore shows 100 against
	// 100.
	return root ? root->networkProduction + root->networkDeficit : 0;
}

i32 CBuilding::GetPowerDemand()
{
	CBuilding* root = FindNetworkRoot();
	return root ? root->networkDemand + root->networkSurplus : 0;
}

i32 CBuilding::GetPowerDemandWithWaiting()
{
	CBuilding* root = FindNetworkRoot();
	if (!root)
	{
		return 0;
	}
	i32 demand = root->networkDemand + root->networkSurplus;
	if (!root->owner)
	{
		return demand;
	}
	for (CLazyList* list : {*root->owner->GetBuildingListAddress(), *root->owner->GetModuleList()})
	{
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			CBuilding* building = AsBuilding(entry);
			// A shed consumer was taken out of networkDemand when it was set waiting, so adding it
			// here does not count it twice.
			if (building && building->waitingForPower == 1 && building->switchedOn == 1 && !IsDisabled(building) &&
				InConsumerRange(root, building->position))
			{
				demand += building->Word(eWordPowerDemand);
			}
		}
	}
	return demand;
}

void CBuilding::UpdateSolarOutput(i32 percent, i32 nested)
{
	if (buildingKind == 2 || buildingKind == 23)
	{
		sunlightPercent = percent;
		// Positions are in 1/256 cell, so a shift by 10 gives blocks of 4 cells, and the marks are
		// stored row by row.
		const i32 weather = PrecipitationMarks[(position.y >> 10) * BlockGridSize + (position.x >> 10)];
		// Weather lowers the output to 40 percent at worst: a mark of 0 gives 100, 128 gives 69
		// and 255 gives 40. With factor 69, a rating of 200 and 50 percent sunlight, the output is
		// 69.
		const u64 factor = static_cast<u64>((255 - weather) * 60 / 255 + 40);
		powerOutput = static_cast<i32>(
			static_cast<u32>(factor * static_cast<u32>(Word(eWordRatedPower)) * static_cast<u32>(percent) / 10000u));
	}
	if (buildingKind == 2)
	{
		for (CBuilding* module : modules)
		{
			module->UpdateSolarOutput(percent, 1);
			powerOutput += module->powerOutput;
		}
	}
	// Only the outermost call on a root rebuilds the sum; nested calls just refresh their own
	// output, so the balance runs at most once, after all members are up to date.
	if (isNetworkRoot && !nested)
	{
		const i32 old = networkProduction;
		networkProduction = powerOutput;
		for (i32 i = 0; CBuilding* member = NextMember(networkSources, i); ++i)
		{
			member->UpdateSolarOutput(percent, 1);
			if (IsPlantKind(member->buildingKind))
			{
				networkProduction += member->powerOutput;
			}
		}
		if (networkProduction != old)
		{
			RecomputePowerBalance(this);
		}
	}
}

void CBuilding::UpdateSolarPanels(i32 phase, i32 nested)
{
	if (isNetworkRoot && !nested)
	{
		for (i32 i = 0; CBuilding* member = NextMember(networkSources, i); ++i)
		{
			member->UpdateSolarPanels(phase, 1);
		}
	}
	if (buildingKind == 2)
	{
		for (CBuilding* module : modules)
		{
			module->UpdateSolarPanels(phase, 1);
		}
	}
	else if (buildingKind == 23)
	{
		TrackSun(phase);
	}
}

void CBuilding::TrackSun(i32 phase)
{
	// The mask wraps the difference into a heading from 0 to 255 relative to the building: phase
	// 100 with direction 192 gives 164.
	const u8 sunDirection = static_cast<u8>((phase - direction) & 255);
	if (phase <= 70 || phase > 210)
	{
		// A panel that is closing (32) or closed (33) is left alone, so closing is not started
		// over.
		if (workState != 33 && workState != 32)
		{
			workState = 32;
		}
		return;
	}
	if (workState == 33 || workState == 32)
	{
		workState = 29;
		// This is the heading UpdateSolarBattery turns the panel to before opening it. It stays
		// fixed while the turn (29) lasts; afterwards the panel follows the sun directly.
		sideOrAngle = sunDirection;
		return;
	}
	if (workState == 29)
	{
		return;
	}
	if (CWorldObject* panel = parts[0])
	{
		// A panel that turns sheds half of the snow on the battery.
		if (panel->direction != sunDirection)
		{
			snowCover = static_cast<u8>(snowCover >> 1);
		}
		panel->direction = sunDirection;
	}
}
