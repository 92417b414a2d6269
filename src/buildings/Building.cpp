// The building object: creation, the kinds' work routines and starting state, set-up and the destructor.
#include "buildings/Building.h"

#include "base/GameTick.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "world/ModelPart.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"

// A static object, so the class id, object size and creation function are registered during static
// initialisation, without a call from the building code.
CClassRegistration CBuilding::classRegistration(0x10101, sizeof(CBuilding), CreateRegisteredObject<CBuilding>);

namespace
{
/** Work routine of each kind 0..35; kinds beyond the table have none. */
constexpr u8 KindRoutines[36] = {
	CBuilding::eRoutineNone,              // 0
	CBuilding::eRoutineNone,              // 1 power plant
	CBuilding::eRoutineNone,              // 2 solar power plant
	CBuilding::eRoutineNone,              // 3 relay
	CBuilding::eRoutineAccumulator,       // 4
	CBuilding::eRoutineProduction,        // 5 factory
	CBuilding::eRoutineProduction,        // 6
	CBuilding::eRoutineProduction,        // 7
	CBuilding::eRoutineSupplyCentre,      // 8
	CBuilding::eRoutineMine,              // 9
	CBuilding::eRoutineRefinery,          // 10
	CBuilding::eRoutineTransportBase,     // 11
	CBuilding::eRoutineNone,              // 12 research centre
	CBuilding::eRoutineNone,              // 13 headquarters
	CBuilding::eRoutineNone,              // 14 ballistic control
	CBuilding::eRoutineNone,              // 15 plasma control
	CBuilding::eRoutineTeleport,          // 16
	CBuilding::eRoutineNone,              // 17 plasma gun
	CBuilding::eRoutineNone,              // 18
	CBuilding::eRoutineNone,              // 19
	CBuilding::eRoutineSilo,              // 20
	CBuilding::eRoutinePlasmaCannon,      // 21
	CBuilding::eRoutineNone,              // 22 generator
	CBuilding::eRoutineSolarBattery,      // 23
	CBuilding::eRoutineWeatherControl,    // 24
	CBuilding::eRoutineTeleport,          // 25 tunnel entrance
	CBuilding::eRoutineDome,              // 26
	CBuilding::eRoutineLaserWall,         // 27
	CBuilding::eRoutineLaunchBase,        // 28
	CBuilding::eRoutineNone,              // 29 transport centre
	CBuilding::eRoutineMineRefinery,      // 30
	CBuilding::eRoutineMineTransportBase, // 31
	CBuilding::eRoutineProduction,        // 32 factory
	CBuilding::eRoutineNone,              // 33 another side's building
	CBuilding::eRoutineNone,              // 34 raised by a dome
	CBuilding::eRoutineCarried,           // 35 carried by air
};

} // namespace

i32 TrackFrames(const CModel* model, i32 track)
{
	// The four counts are packed one byte per track, with track 0 in the highest byte. For track 2
	// the shift is 8, so a word of 0x01020A04 gives 10 frames. A missing model or a zero count
	// becomes 1, so that frames - 1 can serve as the index of the last frame.
	const i32 frames = model ? static_cast<i32>((model->FrameCounts >> (8 * (3 - track))) & 0xFF) : 0;
	return frames ? frames : 1;
}

namespace
{
/** Sets the frame of animation track 2 for a charge of @p percent, when it is below the track's frame count. */
void SetChargeFrame(CBuilding& building, i32 percent)
{
	const i32 frames = TrackFrames(building.model, 2);
	// Scales to the last frame index: with 11 frames, 25 percent gives 25 * 10 / 100 = 2 and 100
	// percent gives 10. A percentage high enough to pass the last frame leaves the animation as it
	// was.
	const i32 frame = percent * (frames - 1) / 100;
	if (frame < frames)
	{
		building.animation[2] = static_cast<u8>(frame);
	}
}
} // namespace

CBuilding* AsBuilding(CWorldObject* object)
{
	// The attached flag is tested as well as the class, so a building without that flag also
	// answers null.
	return object && (object->flags & CWorldObject::eFlagAttached) && IsClassId(object->GetTypeId(), 0x10101)
			   ? static_cast<CBuilding*>(object)
			   : nullptr;
}

// Approximates the straight-line distance without a square root: the larger offset plus half the
// smaller, at 256 position units per cell. Offsets of 768 and 512 give (768 + 256) >> 8 = 4 cells.
i32 CellDistance(const CPosition& a, const CPosition& b)
{
	const i32 dx = a.x > b.x ? a.x - b.x : b.x - a.x;
	const i32 dy = a.y > b.y ? a.y - b.y : b.y - a.y;
	const i32 larger = dx > dy ? dx : dy;
	const i32 smaller = dx > dy ? dy : dx;
	return (larger + smaller / 2) >> 8;
}

CBuilding::~CBuilding()
{
	// Released in the class's order: supply, links, wall, dome, missile, held object, networks, modules, parent.
	supplyRequests.clear();
	supplyTargets[1].clear();
	supplyTargets[0].clear();
	// These lists are owned through plain pointers. Deleting null does nothing, so a building that
	// never created one needs no test.
	delete suppliers;
	suppliers = nullptr;
	delete linkedObjects;
	linkedObjects = nullptr;
	linkedBuilding.Reset();
	launchObject.Reset();
	wallPartners[0].Reset();
	wallPartners[1].Reset();
	delete wallBeams[0];
	delete wallBeams[1];
	wallBeams[0] = wallBeams[1] = nullptr;
	domeBuilding.Reset();
	missile.Reset();
	heldObject.Reset();
	productionQueue.SetSize(0);
	delete networkSources;
	delete networkConsumers;
	networkSources = networkConsumers = nullptr;
	modules.SetSize(0);
	parentBuilding.Reset();
	deliveryCells.SetSize(0);
	pendingModule.Reset();
	effects[0].Reset();
	effects[1].Reset();
	powerParent.Reset();
}

int CBuilding::InitFromDefinition(i32 id)
{
	if (!CActive::InitFromDefinition(id))
	{
		return 0;
	}
	buildingKind = Word(eWordBuildingKind, 0);
	// The order matters: both calls below read buildingKind, and InitKindState replaces this zero
	// for several kinds, for example with 36 for kind 24.
	workState = 0;
	SelectTickRoutine();
	InitKindState();
	return 1;
}

void CBuilding::SelectTickRoutine()
{
	// The range test guards the array access, so a negative kind or one from 36 up gets no work
	// routine.
	tickRoutine = buildingKind >= 0 && buildingKind < 36 ? KindRoutines[buildingKind] : u8{eRoutineNone};
}

void CBuilding::InitKindState()
{
	switch (buildingKind)
	{
	case 1:
	case 22:
		powerOutput = Word(eWordRatedPower);
		break;
	case 2:
	case 23:
	{
		// The day phase advances once every 64 ticks and wraps after 256 phases, or 16384 ticks;
		// tick 6400 is phase 100. A rated power of 200 at 50 percent sunlight then starts with an
		// output of 100.
		sunlightPercent = CLevelPlayer::SunlightPercent(static_cast<i32>((GameTickCounter >> 6) & 255));
		powerOutput =
			static_cast<i32>(static_cast<u32>(Word(eWordRatedPower)) * static_cast<u32>(sunlightPercent) / 100u);
		if (buildingKind == 23)
		{
			workState = 33;
		}
		break;
	}
	case 4:
		// Charge is counted in 1/16384 of the definition's unit, so a capacity of 100 becomes
		// 1638400. It must be set before SetChargePercent, which takes its share from it: 25
		// percent stores 409600.
		chargeCapacity = static_cast<i32>(static_cast<u32>(Word(eWordAccumulatorCapacity)) << 14);
		SetChargePercent(25);
		break;
	case 8:
		workTicks = 40;
		break;
	case 9:
	case 30:
	case 31:
		// Kinds 30 and 31 first clear the fields of their second role, refining or storing, then
		// share the mine's starting values with kind 9.
		if (buildingKind == 30)
		{
			refining = refineBatches = refineTicks = 0;
			minerMark = 0;
		}
		else if (buildingKind == 31)
		{
			stock = 0;
			minerMark = 0;
		}
		sideOrAngle = 1;
		transporterMark = 0;
		workState = 0;
		break;
	case 10:
		refining = refineBatches = refineTicks = 0;
		sideOrAngle = 0;
		transporterMark = 0;
		minerMark = 0;
		workState = 0;
		break;
	case 11:
		sideOrAngle = 0;
		transporterMark = 0;
		stock = 0;
		minerMark = 0;
		workState = 0;
		break;
	case 13:
		headquartersMode = 255;
		break;
	case 16:
	case 25:
		linkState = 0;
		break;
	case 17:
		workState = 10;
		break;
	case 20:
	case 21:
		workState = buildingKind == 20 ? 13 : 10;
		missileDefinition = Word(eWordMissileRecord, -1);
		break;
	case 24:
		workState = 36;
		workTicks = 0;
		break;
	case 27:
		wallLinkFlags = 0;
		break;
	case 28:
	{
		stock = 0;
		resourcesSent = 0;
		// Without a launch record the price is 0.
		const CParameterRecord* aircraft = ParameterDatabase.GetRecord(Word(eWordLaunchRecord, -1));
		launchPrice = aircraft ? aircraft->GetWord(eWordLaunchPrice) : 0;
		break;
	}
	default:
		break;
	}
}

void CBuilding::SetChargePercent(i32 percent)
{
	workState = 0;
	chargeRate = 10;
	// The product overflows 32 bits for capacities above 2^32 / 100 (an accumulator capacity of 2622 or more).
	storedCharge =
		static_cast<i32>(static_cast<u64>(static_cast<u32>(percent)) * static_cast<u32>(chargeCapacity) / 100u);
	workTicks = 0;
	SetChargeFrame(*this, percent);
}

i32 CBuilding::Word(i32 index, i32 fallback) const
{
	return definition && index >= 0 && index < definition->GetValueCount() ? definition->GetWord(index) : fallback;
}

i32 CBuilding::GetRenderKind() const
{
	return buildingKind == 35 ? 8 : Word(eWordRenderKind, 0);
}

i32 CBuilding::MatchesOwnerRace() const
{
	if (!owner || !owner->player)
	{
		return 0;
	}
	// The upper 16 bits of a definition id select its table, so id 0x00030005 lies in table 3. A
	// negative id has no table and therefore matches no owner.
	const CParameterTable* table = definitionId >= 0 ? ParameterDatabase.GetTable(definitionId >> 16) : nullptr;
	// A table of race 0 holds definitions of every side: they match every owner.
	return table && (table->race == 0 || table->race == owner->player->race) ? 1 : 0;
}

void CBuilding::Setup(i32 variant)
{
	CActive::Setup(variant);
	for (i32 slot = 0; slot < 4; ++slot)
	{
		// The part words stand two apart, so slot 3 reads the first part word + 6. A record too
		// short for a slot answers -1 and is treated like an empty slot.
		const i32 part = Word(eWordFirstPartDefinition + 2 * slot, -1);
		if (part == -1)
		{
			continue;
		}
		// The definition's own part is the fallback when there is no owning player or the
		// technology finds no available version.
		i32 newest = owner && owner->player ? owner->player->technology.FindAvailablePart(part) : -1;
		if (newest == -1)
		{
			newest = part;
		}
		CWorldObject* object = CreateObjectFromDefinition(newest, nullptr, 0);
		if (!object)
		{
			continue;
		}
		(void)AttachPart(object, slot, 0);
		object->Setup(-1);
		// Gives up the reference held since creation, so the part must not be used through this
		// pointer afterwards; its set-up has to come first.
		object->Release();
	}
}

// ---- Supply centre queues ----

namespace
{
/** Index of the entry of @p targets that serves @p unit, or -1. */
i32 FindTargetEntry(const std::vector<SSupplyTarget>& targets, const CWorldObject* unit)
{
	for (size_t i = 0; i < targets.size(); ++i)
	{
		if (targets[i].unit.Get() == unit)
		{
			return static_cast<i32>(i);
		}
	}
	return -1;
}

/**
 * Where a new entry goes: before the first entry it overtakes. An urgent entry overtakes any entry that is not; a
 * higher priority overtakes an entry queued at most 300 ticks per priority step earlier.
 */
size_t TargetInsertPosition(const std::vector<SSupplyTarget>& targets, const SSupplyTarget& entry)
{
	const i32* n = entry.values;
	for (size_t i = 0; i < targets.size(); ++i)
	{
		const i32* e = targets[i].values;
		// Example: a new entry of priority 2 meets one of priority 1 queued at tick 1300, so steps
		// is 1 and the limit is 1600. Queued at 1500 it goes in front; queued at 1700 it stays
		// behind, which keeps old low-priority entries from waiting forever. With equal priority
		// and urgency the earlier entry stays ahead.
		const i32 steps = n[CBuilding::eTargetPriority] - e[CBuilding::eTargetPriority];
		if ((n[CBuilding::eTargetUrgent] && !e[CBuilding::eTargetUrgent]) ||
			(steps > 0 && n[CBuilding::eTargetQueuedTick] <= e[CBuilding::eTargetQueuedTick] + 300 * steps))
		{
			return i;
		}
	}
	return targets.size();
}
} // namespace

i32 CBuilding::HasSupplyTarget(const CWorldObject* unit) const
{
	return unit && (FindTargetEntry(supplyTargets[0], unit) >= 0 || FindTargetEntry(supplyTargets[1], unit) >= 0) ? 1
																												  : 0;
}

i32 CBuilding::FindSupplyTarget(CWorldObject* unit, i32 queuedTick, i32 urgent)
{
	if (!unit)
	{
		return -1;
	}
	// All three lists are searched before anything is added, so a unit already waiting or being
	// served is not queued twice.
	for (const std::vector<SSupplyTarget>& targets : supplyTargets)
	{
		const i32 index = FindTargetEntry(targets, unit);
		if (index >= 0)
		{
			return index;
		}
	}
	for (size_t i = 0; i < supplyRequests.size(); ++i)
	{
		if (supplyRequests[i].unit.Get() == unit)
		{
			return static_cast<i32>(i);
		}
	}
	SSupplyTarget entry;
	// This added reference is the one the queue entry keeps, so the unit stays allocated while it
	// is queued.
	unit->AddRef();
	entry.unit.Reset(unit);
	entry.values[eTargetUrgent] = urgent ? 1 : 0;
	// Priority 0 cannot outrank entries of priority 0 or more, so among those the unit joins at
	// the end unless it is urgent; an urgent one goes before the first entry that is not.
	entry.values[eTargetPriority] = 0;
	entry.values[eTargetQueuedTick] = queuedTick == -1 ? static_cast<i32>(GameTickCounter) : queuedTick;
	std::vector<SSupplyTarget>& active = supplyTargets[0];
	const size_t at = TargetInsertPosition(active, entry);
	active.insert(active.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
	return static_cast<i32>(at);
}

// ---- Miner deliveries ----

void CBuilding::SetMinerMark(i32 kind)
{
	minerMark = static_cast<u8>(kind);
	if (TakesMinerDeliveries())
	{
		workState = 4;
	}
}

i32 CBuilding::IsReadyForMiner(i32 kind)
{
	if (!working)
	{
		return 0;
	}
	if ((buildingKind == 11 || buildingKind == 31) && !(owner && owner->sendingToBase))
	{
		return 0;
	}
	if (!TakesMinerDeliveries())
	{
		return 1;
	}
	const i32 door = animation[1];
	// With 8 door frames a ground miner needs frame 7 and a flying one frame 0; in between neither
	// may dock. A model without frames on this track counts as one frame, so door position 0 then
	// suits both.
	return kind == 1 ? (door == TrackFrames(model, 1) - 1 ? 1 : 0) : (door == 0 ? 1 : 0);
}
