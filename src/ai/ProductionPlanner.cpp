/*
 * Chooses the unit designs a player should build, one per slot, and the research a computer player
 * should start next. Requests for a design go through GetBestDesign, which hands the slot to
 * MakeSimpleDesign or MakeCombatDesign; both store the result as a design id in BestDesign, -1
 * meaning none. The candidate lists hold what a side could own with the research cost still open,
 * and a cost of 0 means usable now. Combat designs read the ammunition list through
 * ChooseBestWeapon, so RebuildCandidates has to run before their hit values count. ChooseResearch
 * rebuilds the lists itself and then starts the best open entries.
 */
#include "ai/ProductionPlanner.h"

#include "ai/PlayerAI.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"
#include "world/RecordIo.h"
#include "world/ResearchEntry.h"

#include <algorithm>

CClassRegistration CProductionPlanner::classRegistration(0x1004, sizeof(CProductionPlanner),
														 CreateRegisteredObject<CProductionPlanner>);

namespace
{
/** Word @p byteOffset of record @p recordId (its value at byte offset / 4); 0 without one. */
u32 RecordWord(i32 recordId, i32 byteOffset)
{
	return static_cast<u32>(GetDefinitionValue(recordId, byteOffset / 4, 0));
}

/** 1 when record @p recordId's class id holds every bit of @p classId. */
bool RecordIsOfClass(i32 recordId, u32 classId)
{
	return (RecordWord(recordId, 0) & classId) == classId;
}

bool MasksMatch(u32 a, u32 b)
{
	return TargetMaskMatches(static_cast<i32>(a), static_cast<i32>(b)) != 0;
}

/** Role classes of the slots. */
constexpr u32 ClassMovingUnit = 0xC00101;
// Each unit class below is the moving unit's bits plus one more, so a record of such a class also
// passes a test for ClassMovingUnit. Test for the narrower class first where the difference
// matters.
constexpr u32 ClassSapper = 0x8C00101;
constexpr u32 ClassBuilder = 0x2C00101;
constexpr u32 ClassMiner = 0x4C00101;
constexpr u32 ClassSupplyTransporter = 0x1C00101;
constexpr u32 ClassRepairer = 0x20C00101;
constexpr u32 ClassContainerTransporter = 0x10C00101;
constexpr u32 ClassContainerEquipment = 0x402;
constexpr u32 ClassRepairEquipment = 0x202;
constexpr u32 ClassSpecialEquipment = 0x802;

/**
 * 1 when chassis @p recordId makes a unit with work of its own (builder, miner, sapper, repairer or one of the
 * transporters): such a unit takes up its work, never a platoon, however it is armed. The combat slots' words (124,
 * 140, 148) are step times, which every chassis sets, so only the class tells a fighting chassis from these.
 */
bool IsServiceChassis(i32 recordId)
{
	for (const u32 classId :
		 {ClassBuilder, ClassMiner, ClassSapper, ClassSupplyTransporter, ClassRepairer, ClassContainerTransporter})
	{
		// All bits of the class must be present. A plain comparison for a common bit would match
		// every moving unit, since the service classes share 0xC00101.
		if (RecordIsOfClass(recordId, classId))
		{
			return true;
		}
	}
	return false;
}

/** 1 when chassis @p recordId is the amphibious ground chassis (chassis kind 1, bits 3-5 of value 38), which drives
 * on land and water and joins the main platoons (the hovering kind 5 flies with the air platoons). */
bool DrivesOnWater(i32 recordId)
{
	return ((RecordWord(recordId, 152) >> 3) & 7) == 1;
}

/** The last byte of each slot's design GUID; -1 for the slots with the null GUID. Computer players add 0x100. */
constexpr i32 SlotGuidCode[CProductionPlanner::eSlots] = {2, 4, -1, -1, -1, 6, 7, 3, 0, -1, -1, 8, 5, 0};

/** A prerequisite walk deeper than this counts as out of reach: research data with such chains is damaged. */
constexpr size_t MaxResearchDepth = 256;

// Slot 6 of a computer player gets code 7 with a 1 in the byte before it; a human player's gets 7
// with a 0. Slots 8 and 13 share code 0, which still gives a non-null GUID because only negative
// codes leave it cleared.
void SetSlotGuid(GUID& guid, i32 slot, bool computer)
{
	guid = {};
	const i32 code = SlotGuidCode[slot];
	if (code < 0)
	{
		return;
	}
	guid.Data1 = 0x7C41D2B9;
	guid.Data2 = 0x3E58;
	guid.Data3 = 0x4A6F;
	guid.Data4[6] = computer ? 1 : 0;
	guid.Data4[7] = static_cast<u8>(code);
}

/** The game random generator's next value, 0..32767. */
u32 NextRandom()
{
	return static_cast<u32>(NextGameRandom());
}
} // namespace

// Works out a weapon's worth from its record. With word 124 at 499, word 132 at 1000, word 136 at
// 40 and word 92 at 4, t is 500 and v is 1000. Mode 1 then gives burst 40 / 4 * 500 = 5000, shot
// rate 4000 / 500 = 8 and sustained rate 4000 / 1000 = 4; mode 2 halves all three. Other modes
// than 0, 1 and 2 leave the results at 0.
void ComputeWeaponValues(i32 recordId, u32& burst, u32& shotRate, u32& sustainedRate)
{
	burst = shotRate = sustainedRate = 0;
	const u32 mode = RecordWord(recordId, 120);
	const u32 t = RecordWord(recordId, 124) + 1;
	const u32 n = RecordWord(recordId, 92);
	const u32 a = RecordWord(recordId, 136);
	const u32 v = std::max(t, RecordWord(recordId, 132));
	// Damaged data (a reload word of -1, no barrels for modes 1 and 2) would divide by zero: such a weapon is worth 0.
	if (t == 0 || v == 0 || ((mode == 1 || mode == 2) && n == 0))
	{
		return;
	}
	// The sustained rate counts only for a weapon whose word at 128 is 0; the others keep 0 and
	// are judged by burst and shot rate.
	const bool sustained = RecordWord(recordId, 128) == 0;
	switch (mode)
	{
	case 0:
		burst = t * a;
		shotRate = 1000 / t;
		sustainedRate = sustained ? 1000 / v : 0;
		break;
	case 1:
	case 2:
	{
		const u32 shift = mode == 2 ? 1 : 0;
		burst = ((a / n) * t) >> shift;
		shotRate = (n * 1000 / t) >> shift;
		sustainedRate = sustained ? (n * 1000 / v) >> shift : 0;
		break;
	}
	default:
		break;
	}
}

// ---- Update and slots ----

i32 CProductionPlanner::Update(u32)
{
	// Both flag bits are requests that other code sets, and each is cleared before its work, so
	// the work runs once per request.
	if (Flags & 0x2)
	{
		Flags &= ~0x2u;
		RebuildCandidates();
	}
	if (Flags & 0x1)
	{
		Flags &= ~0x1u;
		// Every slot is forgotten, but only the four simple ones are made again here. The combat
		// slots stay at -1 until someone calls GetBestDesign with recompute set.
		std::fill(std::begin(BestDesign), std::end(BestDesign), -1);
		for (i32 slot : {1, 7, 0, 6})
		{
			(void)GetBestDesign(slot, 1);
		}
	}
	return 1;
}

// Returns the stored id, after making the design anew when @p recompute is set. Slots 9 and 10
// have no maker, so their stored value comes back unchanged, as does any slot's while there is no
// owner. Slots out of range give -1.
i32 CProductionPlanner::GetBestDesign(i32 slot, i32 recompute)
{
	if (slot < 0 || slot >= eSlots)
	{
		return -1;
	}
	if (recompute && slot != 9 && slot != 10 && Owner)
	{
		if (slot == 8 || slot == 11 || slot == 13)
		{
			MakeCombatDesign(slot);
		}
		else
		{
			MakeSimpleDesign(slot);
		}
	}
	return BestDesign[slot];
}

void CProductionPlanner::RecomputeBestDesigns()
{
	// For a computer player the combat slots draw from the game random generator, so a call here
	// moves the shared random sequence on, and two calls in a row may give different designs.
	for (i32 slot = 0; slot < eSlots; ++slot)
	{
		(void)GetBestDesign(slot, 1);
	}
}

void CProductionPlanner::RefreshBestDesigns()
{
	if (!Owner || Owner->kind != 2)
	{
		return;
	}
	// The designs are scored with the candidate lists as they stand now; ChooseResearch rebuilds
	// those lists afterwards.
	RecomputeBestDesigns();
	ChooseResearch();
}

// Registers a design only when it differs from the one the slot already holds. An equal design
// keeps its id, so repeated recomputing does not fill the technology's lists with copies. The
// caller must have checked Owner.
void CProductionPlanner::StoreDesign(i32 slot, const CUnitDesign& design)
{
	CTechnologyState& technology = Owner->technology;
	if (BestDesign[slot] == -1)
	{
		BestDesign[slot] = technology.AddDesign(design);
		return;
	}
	const CUnitDesign* present = technology.FindDesignAnyList(BestDesign[slot]);
	if (present && !present->Equals(design))
	{
		BestDesign[slot] = technology.AddDesign(design);
	}
}

// Takes the first or last fitting record of the player's available lists, without scoring, and
// puts at most one part on it, in design slot 0. Needs an owner, which GetBestDesign checks.
void CProductionPlanner::MakeSimpleDesign(i32 slot)
{
	const CTechnologyState& technology = Owner->technology;
	const CSortedIdArray& ground = technology.availableRecords[CTechnologyState::eRecordsDomain1];
	const CSortedIdArray& air = technology.availableRecords[CTechnologyState::eRecordsDomain3];
	const CSortedIdArray& parts = technology.availableRecords[CTechnologyState::eRecordsKind6];
	i32 chassis = -1;
	i32 part = -1;
	const auto firstOf = [](const CSortedIdArray& list, u32 classId)
	{
		for (i32 id : list)
		{
			if (RecordIsOfClass(id, classId))
			{
				return id;
			}
		}
		return -1;
	};
	const auto lastOf = [](const CSortedIdArray& list, u32 classId)
	{
		for (i32 i = list.count - 1; i >= 0; --i)
		{
			if (RecordIsOfClass(list[i], classId))
			{
				return list[i];
			}
		}
		return -1;
	};
	// Compares only the word at 108, the chassis's first mount, because the part always goes into
	// design slot 0.
	const auto groundFitting = [&ground](i32 partId)
	{
		for (i32 id : ground)
		{
			if (MasksMatch(RecordWord(id, 108), RecordWord(partId, 60)))
			{
				return id;
			}
		}
		return -1;
	};
	switch (slot)
	{
	case 0:
	case 12:
		// Only the first part of the class is tried. If no available ground chassis takes it, the
		// slot ends up with no design, even when a later part would fit.
		part = firstOf(parts, slot == 0 ? ClassContainerEquipment : ClassRepairEquipment);
		chassis = part == -1 ? -1 : groundFitting(part);
		break;
	case 1:
		chassis = firstOf(ground, ClassMiner);
		break;
	case 2:
	case 3:
	case 4:
	{
		// Unlike the cases above, this goes on to the next part until one finds a chassis. The
		// part is set only together with its chassis, so a failed search leaves both at -1.
		const u32 capability = slot == 2 ? 8 : slot == 3 ? 4 : 2;
		for (i32 id : parts)
		{
			if (RecordIsOfClass(id, ClassSpecialEquipment) && (RecordWord(id, 76) & capability))
			{
				chassis = groundFitting(id);
				if (chassis != -1)
				{
					part = id;
					break;
				}
			}
		}
		break;
	}
	case 5:
		chassis = firstOf(ground, ClassSapper);
		break;
	case 6:
		// A flying supply transporter first; a side without one sends its ground vehicle.
		chassis = lastOf(air, ClassSupplyTransporter);
		chassis = chassis == -1 ? lastOf(ground, ClassSupplyTransporter) : chassis;
		break;
	case 7:
		chassis = lastOf(ground, ClassBuilder);
		break;
	default:
		return;
	}
	// Clearing the slot matters when a chassis is no longer available: keeping the old id would
	// offer a design the player cannot make.
	if (chassis == -1)
	{
		BestDesign[slot] = -1;
		return;
	}
	CUnitDesign design;
	design.chassis = chassis;
	design.slots[0].part = part;
	SetSlotGuid(design.scriptGuid, slot, Owner->kind == 2);
	StoreDesign(slot, design);
}

// Best hit value among ammunition of type @p kind that needs no more research. Gives 0 when none
// matches or the candidate list is still empty, and the weapon is then scored by its burst alone.
u32 CProductionPlanner::BestAvailableHit(u32 kind) const
{
	u32 best = 0;
	for (const CAmmunitionCandidate& ammunition : AmmunitionCandidates)
	{
		if (ammunition.Cost == 0 && ammunition.Type == kind)
		{
			best = std::max(best, ammunition.Hit);
		}
	}
	return best;
}

namespace
{
/** Weapon word 27 (byte offset 108): the weapon may aim at aircraft in the air. */
constexpr i32 AntiAirWord = 108;

/** 1 when a player that @p owner counts as its enemy has an aircraft on one of its levels. */
bool EnemyFlies(const CPlayer& owner)
{
	for (const CPlayer* player : PlayerTable)
	{
		// The test is one-sided: it asks whom the owner counts as an enemy, not who counts the
		// owner as one.
		if (!player || player == &owner || !(owner.enemyMask & player->ownBit))
		{
			continue;
		}
		for (i32 level = 0; level < CPlayer::eLevelSlots; ++level)
		{
			CLevelPlayer* levelPlayer = player->GetLevelPlayer(level);
			if (!levelPlayer)
			{
				continue;
			}
			for (i32 i = 0; CWorldObject* object = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
			{
				if (object->IsFlying())
				{
					return true;
				}
			}
		}
	}
	return false;
}
} // namespace

// Returns an index into the player's weapon list, not a record id, so callers must look it up in
// that same list. @p score receives the winner's value; the result is -1, with score 0, when
// nothing fits the mask or every fitting weapon is worth 0.
i32 CProductionPlanner::ChooseBestWeapon(i32 mask, u32& score, i32 spread, u32 antiAirPercent) const
{
	score = 0;
	if (!Owner)
	{
		return -1;
	}
	const CSortedIdArray& weapons = Owner->technology.availableRecords[CTechnologyState::eRecordsKind2];
	i32 best = -1;
	for (i32 i = 0; i < weapons.count; ++i)
	{
		const i32 id = weapons[i];
		if (!MasksMatch(RecordWord(id, 60), static_cast<u32>(mask)))
		{
			continue;
		}
		u32 burst = 0;
		u32 shotRate = 0;
		u32 sustainedRate = 0;
		ComputeWeaponValues(id, burst, shotRate, sustainedRate);
		const u32 hit = BestAvailableHit(RecordWord(id, 104));
		// Burst 1500, shot rate 2, sustained rate 1 and hit 10 give 1500 + 10 * (1500 * 2 + 2000 *
		// 1) = 51500. Inside the product burst is capped at 2000, so a huge single burst cannot
		// outweigh everything else.
		u32 value = burst + hit * (std::min(burst, 2000u) * shotRate + 2000 * sustainedRate);
		if (RecordWord(id, AntiAirWord) != 0)
		{
			// The product is taken in 64 bits because a percentage such as 300 could overflow 32
			// bits before the division. At 25 percent, 51500 becomes 12875.
			value = static_cast<u32>(static_cast<u64>(value) * antiAirPercent / 100);
		}
		if (spread > 0)
		{
			const u32 s = static_cast<u32>(spread);
			// A spread of 30 multiplies by 115 to 144 percent, so weapons of similar worth trade
			// places between calls. With spread 0 no random number is drawn and the result is
			// repeatable.
			value = value * ((NextRandom() % s) + s / 2 + 100) / 100;
		}
		// A strict comparison keeps the earlier weapon on a tie and lets no weapon worth 0 win.
		if (value > score)
		{
			score = value;
			best = i;
		}
	}
	return best;
}

// Tries each available chassis with the best weapon for every mount and keeps the most valuable
// whole. Slot 11 draws on the air list, slots 8 and 13 on the ground list; the chosen word must be
// nonzero for a chassis to serve in the slot. A computer player's choice is partly random, a human
// player's is not.
void CProductionPlanner::MakeCombatDesign(i32 slot)
{
	const bool computer = Owner->kind == 2;
	const i32 spread = computer ? 30 : 0;
	const CTechnologyState& technology = Owner->technology;
	const CSortedIdArray& chassisList =
		technology.availableRecords[slot == 11 ? CTechnologyState::eRecordsDomain3 : CTechnologyState::eRecordsDomain1];
	const CSortedIdArray& weapons = technology.availableRecords[CTechnologyState::eRecordsKind2];
	const i32 slotWord = slot == 8 ? 124 : slot == 11 ? 148 : 140;
	// The ground designs arm against aircraft when the enemy flies; otherwise a weapon that can shoot up is worth a
	// quarter of what its shots are worth: its quick light shots are made for aircraft, the others hit the ground
	// harder.
	const u32 antiAir = slot == 11 ? 100 : EnemyFlies(*Owner) ? 300 : 25;
	u32 bestValue = 0;
	CUnitDesign best;
	// Across water only the chassis that drive on it, when the player has one for the slot.
	bool waterOnly = false;
	// The limit applies only if at least one chassis passes the same tests as the main loop below.
	// Without that check a player lacking such a chassis would get no design for slot 8 at all.
	for (i32 c = 0; c < chassisList.count && slot == 8 && WaterCrossing; ++c)
	{
		waterOnly = waterOnly || (DrivesOnWater(chassisList[c]) && RecordWord(chassisList[c], slotWord) != 0 &&
								  !IsServiceChassis(chassisList[c]));
	}
	for (i32 c = chassisList.count - 1; c >= 0; --c)
	{
		const i32 chassis = chassisList[c];
		if (RecordWord(chassis, slotWord) == 0 || IsServiceChassis(chassis) || (waterOnly && !DrivesOnWater(chassis)))
		{
			continue;
		}
		const u32 armour = RecordWord(chassis, 64);
		// Armour of 100 or more would divide by zero (or wrap): such a chassis is not considered.
		if (armour >= 100)
		{
			continue;
		}
		CUnitDesign design;
		design.chassis = chassis;
		u32 sum = 0;
		bool rejected = false;
		for (i32 s = 0; s < CUnitDesign::eSlotCount && !rejected; ++s)
		{
			// The mount masks lie in consecutive words from byte offset 108, so mount 2 is read at
			// 116. A mask of 0 means there is no such mount, and it is skipped without rejecting
			// the chassis.
			const u32 mask = RecordWord(chassis, 108 + 4 * s);
			if (mask == 0)
			{
				continue;
			}
			u32 score = 0;
			const i32 weapon = ChooseBestWeapon(static_cast<i32>(mask), score, spread, antiAir);
			// One mount that cannot be filled rejects the whole chassis, so a stored design never
			// has a mount left empty.
			if (weapon < 0)
			{
				rejected = true;
				break;
			}
			design.slots[s].part = weapons[weapon];
			// The weapon's score must be added before the next call, which writes its own result
			// into the same variable.
			sum += score;
			// A weapon with a nonzero word at 64 needs a second part, found in the same weapon
			// list by that mask. Failing to find one also rejects the chassis.
			const u32 ammoMask = RecordWord(weapons[weapon], 64);
			if (ammoMask != 0)
			{
				const i32 ammunition = ChooseBestWeapon(static_cast<i32>(ammoMask), score, spread);
				if (ammunition < 0)
				{
					rejected = true;
					break;
				}
				design.slots[s].subPart = weapons[ammunition];
				sum += score;
			}
		}
		if (rejected)
		{
			continue;
		}
		// Hit points are scaled up by armour: 400 points with armour 20 count as 40000 / 80 = 500.
		// A weapon sum of 51500 then gives 500 * 51 = 25500. A sum below 1000 rounds to 0, so an
		// unarmed chassis cannot win.
		u32 value = (RecordWord(chassis, 56) * 100 / (100 - armour)) * (sum / 1000);
		if (computer)
		{
			// The factor runs from 0 to 199 percent. It can turn a weaker chassis into the winner,
			// and a draw of 0 takes the chassis out for this call.
			value = value * (NextRandom() % 200) / 100;
		}
		if (value > bestValue)
		{
			bestValue = value;
			best = design;
		}
	}
	// Reached when no chassis qualified or every value came out as 0.
	if (bestValue == 0)
	{
		BestDesign[slot] = -1;
		return;
	}
	SetSlotGuid(best.scriptGuid, slot, computer);
	StoreDesign(slot, best);
}

// ---- Candidates and research ----

u32 CProductionPlanner::ResearchCostOnPath(i32 number, u32& time, std::vector<i32>& path) const
{
	// Sums the cost of @p number and of its open prerequisites, depth first. The path holds only
	// the entries now being walked, so every return after the push has to pop. A prerequisite
	// shared by two branches is therefore not taken for a cycle, and is counted once per branch.
	// Completed entries cost 0.
	const CTechnologyState& technology = Owner->technology;
	if (technology.IsResearchCompleted(number))
	{
		return 0;
	}
	const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(number);
	// Race 0 marks an entry open to every side; other entries must match the owner's race.
	if (!entry || (entry->race != 0 && entry->race != Owner->race) || technology.disabledResearch.Contains(number))
	{
		return eUnreachable;
	}
	u32 cost = static_cast<u32>(entry->GetCost(LoadedLevelCount()));
	const u32 ownTime = static_cast<u32>(entry->GetTime(LoadedLevelCount()));
	time += ownTime;
	path.push_back(number);
	for (i32 p : entry->requirements)
	{
		if (technology.IsResearchCompleted(p))
		{
			continue;
		}
		// A prerequisite on the walk's own path (a cycle of any length) or a walk too deep can never complete.
		if (std::find(path.begin(), path.end(), p) != path.end() || path.size() >= MaxResearchDepth ||
			technology.disabledResearch.Contains(p))
		{
			path.pop_back();
			return eUnreachable;
		}
		cost += ResearchCostOnPath(p, time, path);
		// The entry's own time is added again for each open prerequisite. An entry of time 100
		// with two open prerequisites of time 50 each gives 100 + 150 + 150 = 400.
		time += ownTime;
	}
	path.pop_back();
	return cost;
}

// Adds to @p time without resetting it, so a caller that wants the time of one item must start it
// at 0.
u32 CProductionPlanner::ResearchCost(i32 number, u32& time) const
{
	std::vector<i32> path;
	return Owner ? ResearchCostOnPath(number, time, path) : eUnreachable;
}

// Finds the entry to start first on the way to @p number, going down through the prerequisites in
// their listed order. If 7 needs 3, which is completed, and 5, which is open with nothing open
// below it, the answer is 5. Returns -1 when the entry is completed already and -2 when the way is
// blocked by an unknown entry, a cycle or too deep a chain.
i32 CProductionPlanner::FirstOpenOnPath(i32 number, std::vector<i32>& path) const
{
	if (Owner->technology.IsResearchCompleted(number))
	{
		return -1;
	}
	const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(number);
	if (!entry)
	{
		return -2;
	}
	path.push_back(number);
	for (i32 p : entry->requirements)
	{
		if (std::find(path.begin(), path.end(), p) != path.end() || path.size() >= MaxResearchDepth)
		{
			path.pop_back();
			return -2;
		}
		const i32 open = FirstOpenOnPath(p, path);
		if (open >= 0 || open == -2)
		{
			path.pop_back();
			return open;
		}
	}
	path.pop_back();
	return number;
}

i32 CProductionPlanner::FirstOpenResearch(i32 number) const
{
	std::vector<i32> path;
	return Owner ? FirstOpenOnPath(number, path) : -1;
}

i32 CProductionPlanner::NextResearchFor(i32 recordId) const
{
	// A record id holds the table in its upper 16 bits and the position in its lower 16. For
	// 0x00050002 the loop checks records 0, 1 and 2 of table 5, so the research of earlier records
	// comes first. Both -1 and -2 tell the caller there is nothing to start.
	const CParameterTable* table = ParameterDatabase.GetTable(recordId >> 16);
	if (!table || !Owner)
	{
		return -1;
	}
	const i32 last = recordId & 0xFFFF;
	for (i32 v = 0; v <= last; ++v)
	{
		const CParameterRecord* record = table->GetRecord(v);
		if (!record)
		{
			break;
		}
		for (i32 f : record->numbers)
		{
			if (Owner->technology.IsResearchCompleted(f))
			{
				continue;
			}
			const i32 open = FirstOpenResearch(f);
			if (open >= 0 || open == -2)
			{
				return open;
			}
		}
	}
	return -1;
}

u32 CProductionPlanner::RequirementCost(i32 recordId, u32& time) const
{
	const CParameterTable* table = ParameterDatabase.GetTable(recordId >> 16);
	if (!table || !Owner)
	{
		return eUnreachable;
	}
	u32 cost = 0;
	const i32 last = recordId & 0xFFFF;
	for (i32 v = 0; v <= last; ++v)
	{
		const CParameterRecord* record = table->GetRecord(v);
		if (!record)
		{
			break;
		}
		// The whole list counts once per entry it holds.
		for (i32 pass = 0; pass < record->numbers.count; ++pass)
		{
			// With two open entries costing 100 and 200, the two passes give 600, and the time
			// doubles in the same way. Completed entries add nothing, so a record with all its
			// research done, or with an empty list, costs 0.
			for (i32 number : record->numbers)
			{
				cost += ResearchCost(number, time);
			}
		}
	}
	return cost;
}

void CProductionPlanner::RebuildCandidates()
{
	// The lists are emptied before the owner check, so a planner without an owner is left with no
	// candidates instead of old ones.
	WeaponCandidates.clear();
	AmmunitionCandidates.clear();
	ChassisCandidates.clear();
	EquipmentCandidates.clear();
	SpecialEquipmentCandidates.clear();
	ShieldCandidates.clear();
	UpgradeCandidates.clear();
	if (!Owner)
	{
		return;
	}
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		// Tables of kinds 3 and 7 are also taken when they belong to race 0; all other kinds must
		// be of the owner's race.
		const bool sideZeroKind = table->kind == 3 || table->kind == 7;
		if (table->race != Owner->race && !(sideZeroKind && table->race == 0))
		{
			continue;
		}
		for (i32 v = 0; v < table->GetRecordCount(); ++v)
		{
			const i32 id = (t << 16) | v;
			u32 time = 0;
			u32 cost = 0;
			switch (table->kind)
			{
			case 1:
			{
				cost = RequirementCost(id, time);
				CChassisCandidate c;
				c.Record = id;
				c.Cost = cost;
				c.Time = time;
				const u32 classId = RecordWord(id, 0);
				if ((classId & ClassMovingUnit) == ClassMovingUnit)
				{
					const u32 kind = (RecordWord(id, 152) >> 3) & 7;
					// Chassis kinds 0, 1 and 2 get the bits 0x1, 0x2 and 0x4, kinds 3 to 5 share
					// 0x8, and 6 and 7 get none. ChooseResearch holds these bits against
					// ResearchCategories.
					c.ChassisFlags = kind == 0 ? 0x1 : kind == 1 ? 0x2 : kind == 2 ? 0x4 : kind <= 5 ? 0x8 : 0;
				}
				else
				{
					c.ChassisFlags = 0x1;
				}
				// Only the first matching role is recorded. The last branch marks a chassis with
				// no such role and no mount; all these bits lie within the 0x1F00 that
				// ChooseResearch tests.
				if ((classId & ClassSapper) == ClassSapper)
				{
					c.ChassisFlags |= 0x100;
				}
				else if ((classId & ClassBuilder) == ClassBuilder)
				{
					c.ChassisFlags |= 0x200;
				}
				else if ((classId & ClassMiner) == ClassMiner)
				{
					c.ChassisFlags |= 0x400;
				}
				else if ((classId & ClassSupplyTransporter) == ClassSupplyTransporter)
				{
					c.ChassisFlags |= 0x800;
				}
				else if ((RecordWord(id, 108) | RecordWord(id, 112) | RecordWord(id, 116) | RecordWord(id, 120)) == 0)
				{
					c.ChassisFlags |= 0x1000;
				}
				c.MountMask0 = RecordWord(id, 108);
				c.MountMask1 = RecordWord(id, 112);
				c.HitPoints = RecordWord(id, 56);
				c.Armour = RecordWord(id, 64);
				ChassisCandidates.push_back(c);
				break;
			}
			case 2:
			{
				CWeaponCandidate w;
				w.Record = id;
				w.Cost = RequirementCost(id, time);
				w.Time = time;
				ComputeWeaponValues(id, w.BurstValue, w.ShotRate, w.SustainedRate);
				w.WeaponKind = RecordWord(id, 104);
				w.FireValue = RecordWord(id, 116);
				w.MountMask = RecordWord(id, 60);
				w.AmmoMask = RecordWord(id, 64);
				WeaponCandidates.push_back(w);
				break;
			}
			case 3:
			{
				CAmmunitionCandidate a;
				a.Record = id;
				a.Cost = RequirementCost(id, time);
				a.Time = time;
				a.Type = RecordWord(id, 84);
				a.Hit = RecordWord(id, 132);
				a.Fire = RecordWord(id, 116);
				AmmunitionCandidates.push_back(a);
				break;
			}
			case 4:
			case 7:
			{
				CShortCandidate s;
				s.Record = id;
				s.Cost = RequirementCost(id, time);
				s.Time = time;
				(table->kind == 4 ? UpgradeCandidates : ShieldCandidates).push_back(s);
				break;
			}
			case 6:
			{
				const u32 classId = RecordWord(id, 0);
				CEquipmentCandidate e;
				e.Record = id;
				e.Cost = RequirementCost(id, time);
				e.Time = time;
				if ((classId & ClassSpecialEquipment) == ClassSpecialEquipment)
				{
					e.EquipmentKind = RecordWord(id, 76);
					SpecialEquipmentCandidates.push_back(e);
					break;
				}
				// Records with bit 0x2 that are neither repair nor container equipment are left
				// out. Those without that bit are kept, with kind 0.
				if ((classId & ClassRepairEquipment) != ClassRepairEquipment &&
					(classId & ClassContainerEquipment) != ClassContainerEquipment && (classId & 0x2))
				{
					break;
				}
				e.EquipmentKind = (classId & ClassContainerEquipment) == ClassContainerEquipment ? 1 : 0;
				e.MountMask = RecordWord(id, 60);
				e.Word64 = RecordWord(id, 64);
				EquipmentCandidates.push_back(e);
				break;
			}
			default:
				break;
			}
		}
	}
}

void CProductionPlanner::StartResearchFor(i32 recordId)
{
	// Without an owner NextResearchFor returns -1, so the call below is never made on a null
	// owner.
	const i32 number = NextResearchFor(recordId);
	if (number >= 0)
	{
		Owner->StartResearch(number);
	}
}

// Starts research only while none is listed, and returns 1 if it did. QueueResearchForBuilding
// does the same without that condition, so it can add to research already under way.
i32 CProductionPlanner::ResearchForBuilding(i32 recordId)
{
	if (!Owner || Owner->researchList.count > 0)
	{
		return 0;
	}
	const i32 number = NextResearchFor(recordId);
	if (number < 0)
	{
		return 0;
	}
	Owner->StartResearch(number);
	return 1;
}

i32 CProductionPlanner::QueueResearchForBuilding(i32 recordId)
{
	const i32 number = Owner ? NextResearchFor(recordId) : -1;
	if (number < 0)
	{
		return 0;
	}
	Owner->StartResearch(number);
	return 1;
}

// Runs four separate rounds: weapons, ammunition, chassis, and then all remaining kinds together.
// The research list is checked only on entry, so one call may start up to four entries.
void CProductionPlanner::ChooseResearch()
{
	if (!Owner || Owner->researchList.count > 0)
	{
		return;
	}
	RebuildCandidates();
	// Candidates whose research has no time (damaged data) would divide by zero; they are left out.
	const auto open = [](u32 cost, u32 time) { return cost > 0 && cost < eUnreachable && time > 0; };
	i32 winner = -1;
	// Starting far below 0 lets a candidate with score 0 still win when nothing better is open.
	i32 bestScore = -2147483647;
	for (const CWeaponCandidate& w : WeaponCandidates)
	{
		if (!open(w.Cost, w.Time))
		{
			continue;
		}
		// Value per research time: rates 1 and 2 with hit 10 and time 6000 give 3 * 10 * 10000 /
		// 6000 = 50. If no available chassis can mount the weapon, the score is cut to a
		// hundredth, so it comes behind usable ones of similar worth but is not excluded.
		i32 score = static_cast<i32>((w.SustainedRate + w.ShotRate) * BestAvailableHit(w.WeaponKind) * 10000 / w.Time);
		const bool mountable = std::any_of(ChassisCandidates.begin(), ChassisCandidates.end(),
										   [&w](const CChassisCandidate& c) {
											   return c.Cost == 0 && (MasksMatch(c.MountMask0, w.MountMask) ||
																	  MasksMatch(c.MountMask1, w.MountMask));
										   });
		if (!mountable)
		{
			score /= 100;
		}
		if (score > bestScore)
		{
			bestScore = score;
			winner = w.Record;
		}
	}
	if (winner != -1)
	{
		StartResearchFor(winner);
	}
	winner = -1;
	bestScore = -2147483647;
	for (const CAmmunitionCandidate& a : AmmunitionCandidates)
	{
		if (!open(a.Cost, a.Time))
		{
			continue;
		}
		i32 score = static_cast<i32>((a.Fire + a.Hit) * 10000 / a.Time);
		const bool usable =
			std::any_of(WeaponCandidates.begin(), WeaponCandidates.end(),
						[&a](const CWeaponCandidate& w) { return w.Cost == 0 && w.WeaponKind == a.Type; });
		if (!usable)
		{
			score /= 100;
		}
		if (score > bestScore)
		{
			bestScore = score;
			winner = a.Record;
		}
	}
	if (winner != -1)
	{
		StartResearchFor(winner);
	}
	winner = -1;
	bestScore = -2147483647;
	for (const CChassisCandidate& c : ChassisCandidates)
	{
		if (!open(c.Cost, c.Time) || c.Armour >= 100)
		{
			continue;
		}
		// Each of these chassis groups is researched only if its category bit is set. A chassis
		// with flag 0x1 alone needs no category.
		if (((c.ChassisFlags & 0x4) && !(ResearchCategories & 0x2)) ||
			((c.ChassisFlags & 0x8) && !(ResearchCategories & 0x4)) ||
			((c.ChassisFlags & 0x2) && !(ResearchCategories & 0x8)) ||
			((c.ChassisFlags & 0x1F00) && !(ResearchCategories & 0x10)))
		{
			continue;
		}
		// 400 hit points, armour 20 and time 2000 give 500 * 100 / 2000 = 25. The armour check
		// above keeps the divisor positive.
		i32 score = static_cast<i32>((c.HitPoints * 100 / (100 - c.Armour)) * 100 / c.Time);
		if (c.Extra > 1)
		{
			score = score * 3 / 2;
		}
		if (c.ChassisFlags & 0x8)
		{
			score = score * 3 / 2;
		}
		const auto armed = [this](u32 mask)
		{
			return std::any_of(WeaponCandidates.begin(), WeaponCandidates.end(),
							   [mask](const CWeaponCandidate& w)
							   { return w.Cost == 0 && MasksMatch(w.MountMask, mask); });
		};
		// Each existing mount that no available weapon fits halves the score, so 25 falls to 12
		// and then to 6.
		if (c.MountMask0 != 0 && !armed(c.MountMask0))
		{
			score /= 2;
		}
		if (c.MountMask1 != 0 && !armed(c.MountMask1))
		{
			score /= 2;
		}
		if (score > bestScore)
		{
			bestScore = score;
			winner = c.Record;
		}
	}
	if (winner != -1)
	{
		StartResearchFor(winner);
	}
	winner = -1;
	bestScore = -2147483647;
	// Only research time counts here, and the shortest wins. Times above 10000 all score 0, and
	// among equals the first one considered stays, so the order of the four loops breaks ties.
	const auto consider = [&](i32 record, u32 cost, u32 time)
	{
		if (!open(cost, time))
		{
			return;
		}
		const i32 score = static_cast<i32>(10000 / time);
		if (score > bestScore)
		{
			bestScore = score;
			winner = record;
		}
	};
	for (const CEquipmentCandidate& e : EquipmentCandidates)
	{
		consider(e.Record, e.Cost, e.Time);
	}
	for (const CEquipmentCandidate& e : SpecialEquipmentCandidates)
	{
		consider(e.Record, e.Cost, e.Time);
	}
	for (const CShortCandidate& s : ShieldCandidates)
	{
		consider(s.Record, s.Cost, s.Time);
	}
	for (const CShortCandidate& s : UpgradeCandidates)
	{
		consider(s.Record, s.Cost, s.Time);
	}
	if (winner != -1 && (ResearchCategories & 0x1))
	{
		StartResearchFor(winner);
	}
}

// Picks parts for one mount of an existing object and returns record ids, not list indices. The
// spread of 0 makes the choice repeatable. A weapon can come back with ammunition -1, either
// because it needs none or because none fits.
void CProductionPlanner::SelectBestPart(CWorldObject* object, i32 slot, i32& weapon, i32& ammunition)
{
	weapon = ammunition = -1;
	if (!object || !Owner || slot < 0 || slot > 3)
	{
		return;
	}
	const u32 mask = RecordWord(object->definitionId, 108 + 4 * slot);
	if (mask == 0)
	{
		return;
	}
	const CSortedIdArray& weapons = Owner->technology.availableRecords[CTechnologyState::eRecordsKind2];
	u32 score = 0;
	const i32 best = ChooseBestWeapon(static_cast<i32>(mask), score, 0);
	if (best < 0)
	{
		return;
	}
	weapon = weapons[best];
	const u32 ammoMask = RecordWord(weapon, 64);
	if (ammoMask != 0)
	{
		const i32 ammo = ChooseBestWeapon(static_cast<i32>(ammoMask), score, 0);
		ammunition = ammo < 0 ? -1 : weapons[ammo];
	}
}

// A computer player's offer is accepted at once, even without an owner. For others the owner's AI
// on each level is asked and the answers are joined, so one level's consent is enough.
i32 CProductionPlanner::AcceptsAllianceFrom(i32 player) const
{
	if (player >= 0 && player < MaxPlayers && PlayerTable[player] && PlayerTable[player]->kind == 2)
	{
		return 1;
	}
	if (!Owner)
	{
		return 0;
	}
	i32 answer = 0;
	for (i32 slot = 0; slot < CPlayer::eLevelSlots; ++slot)
	{
		CLevelPlayer* levelPlayer = Owner->GetLevelPlayer(slot);
		if (PlayerAIOf(levelPlayer))
		{
			answer |= PlayerAIOf(levelPlayer)->AcceptsAlliance(player);
		}
	}
	return answer;
}

// ---- Stored form ----

namespace
{
// Serves both saving and loading, so the order of the calls is the stored format. Adding, removing
// or moving a line makes existing data unreadable, and each list must keep its own grow step
// index.
void StreamPlanner(CProductionPlanner& p, CRecordIo& io)
{
	io.Uncounted(p.Owner);
	io.Value(p.Flags);
	for (i32& slot : p.BestDesign)
	{
		io.Value(slot);
	}
	// The shot rate is stored twice and the time not at all; both are rebuilt before any step reads them.
	io.Records(p.WeaponCandidates, p.growSteps[0],
			   [&io](CWeaponCandidate& w)
			   {
				   io.Definition(w.Record);
				   io.Value(w.Cost);
				   io.Value(w.ShotRate);
				   io.Value(w.ShotRate);
				   io.Value(w.SustainedRate);
				   io.Value(w.BurstValue);
				   io.Value(w.WeaponKind);
				   io.Value(w.FireValue);
				   io.Value(w.MountMask);
				   io.Value(w.AmmoMask);
			   });
	io.Records(p.AmmunitionCandidates, p.growSteps[1],
			   [&io](CAmmunitionCandidate& a)
			   {
				   io.Definition(a.Record);
				   io.Value(a.Cost);
				   io.Value(a.Type);
				   // The type takes up two places in the stored record. On loading, the second
				   // read replaces the first; without it every later field would shift.
				   io.Value(a.Type);
				   io.Value(a.Hit);
				   io.Value(a.Fire);
			   });
	io.Records(p.ChassisCandidates, p.growSteps[2],
			   [&io](CChassisCandidate& c)
			   {
				   io.Definition(c.Record);
				   io.Value(c.Cost);
				   io.Value(c.Time);
				   io.Value(c.ChassisFlags);
				   io.Value(c.Extra);
				   io.Value(c.MountMask0);
				   io.Value(c.MountMask1);
				   io.Value(c.HitPoints);
				   io.Value(c.Armour);
			   });
	const auto equipment = [&io](CEquipmentCandidate& e)
	{
		io.Definition(e.Record);
		io.Value(e.Cost);
		io.Value(e.Time);
		io.Value(e.EquipmentKind);
		io.Value(e.MountMask);
		io.Value(e.Word64);
	};
	io.Records(p.EquipmentCandidates, p.growSteps[3], equipment);
	io.Records(p.SpecialEquipmentCandidates, p.growSteps[4], equipment);
	const auto shortCandidate = [&io](CShortCandidate& s)
	{
		io.Definition(s.Record);
		io.Value(s.Cost);
		io.Value(s.Time);
	};
	io.Records(p.ShieldCandidates, p.growSteps[5], shortCandidate);
	io.Records(p.UpgradeCandidates, p.growSteps[6], shortCandidate);
	io.Value(p.ResearchCategories);
}
} // namespace

int CProductionPlanner::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	StreamPlanner(*this, io);
	return stream.status == 0 ? 1 : 0;
}

int CProductionPlanner::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	StreamPlanner(*this, io);
	// These times are not in the stream. At 0 they fail the open test in ChooseResearch, so no
	// score can divide by a leftover value.
	for (CWeaponCandidate& w : WeaponCandidates)
	{
		w.Time = 0;
	}
	for (CAmmunitionCandidate& a : AmmunitionCandidates)
	{
		a.Time = 0;
	}
	return stream.status == 0 ? 1 : 0;
}
