/*
 * Tracks one player's research and turns it into sorted lists of unlocked record ids, both
 * player-wide and per level slot, and saves and loads that state. AddResearch drives the flow: the
 * entry is first marked completed and its follow-up entries open, then the parameter tables are
 * scanned and records whose requirements are now met are filed by table kind, with chassis and
 * parts also passed to the design lists. Switched-off items wait in held-back lists until they are
 * switched on. Rebuild must run before levels and starting research enter, because it empties what
 * they fill.
 */
#include "game/TechnologyState.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "game/Player.h"
#include "world/ClassIds.h"
#include "world/LevelTable.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"
#include "world/WorldObject.h"

// The result is always 1, 2 or 3: id -1, an id without a record and a class other than a moving
// unit all count as domain 1, so callers need no error case.
i32 GetMovementDomain(i32 definitionId)
{
	const CParameterRecord* record = definitionId == -1 ? nullptr : GetDefinitionRecord(definitionId);
	if (!record || !IsClassId(static_cast<u32>(record->GetWord(0)), eClassMovingUnit))
	{
		return 1;
	}
	// Takes bits 3 to 5 of word 38. For example 0x10 gives 2 (domain 2), 0x20 gives 4 (domain 3)
	// and 0x30 gives 6, which falls back to domain 1.
	const i32 chassis = (record->GetWord(38) >> 3) & 7;
	if (chassis == 2)
	{
		return 2;
	}
	return chassis >= 3 && chassis <= 5 ? 3 : 1;
}

namespace
{
/** Table kinds the state keeps. */
enum : i32
{
	eKindChassis = 1,
	eKindWeapon = 2,
	eKindOther = 3,
	eKindBuilding = 4,
	eKindPart = 6,
	eKindShield = 7,
};

// Masking an id with this clears the version, which leaves the id of version 0, the lowest id a
// table can have.
constexpr u32 TableBits = 0xFFFF0000u;

// The shift is done unsigned so that a set top bit is not smeared into the table number.
// 0x00050002 gives table 5.
i32 TableOf(i32 recordId)
{
	return static_cast<i32>(static_cast<u32>(recordId) >> 16);
}

// The version is not masked, so it must fit in 16 bits or it would change the table number. Table
// 5, version 2 gives 0x00050002.
i32 MakeId(i32 table, i32 version)
{
	return static_cast<i32>((static_cast<u32>(table) << 16) | static_cast<u32>(version));
}

/** 1 when research entry @p entry belongs to @p side (or to every side). */
bool EntryOfSide(const CResearchEntry* entry, i32 side)
{
	return entry && (entry->race == side || entry->race == 0);
}

bool ListContains(const CDynArray<i32>& list, i32 value)
{
	for (i32 v : list)
	{
		if (v == value)
		{
			return true;
		}
	}
	return false;
}

/** The available-records array of a kind-1 table, by the movement domain of its record @p recordId; -1 for none. */
i32 ChassisArrayOf(i32 recordId)
{
	switch (GetMovementDomain(recordId))
	{
	case 1:
		return CTechnologyState::eRecordsDomain1;
	case 2:
		return CTechnologyState::eRecordsDomain2;
	case 3:
		return CTechnologyState::eRecordsDomain3;
	default:
		return -1;
	}
}

/** The available-records array of a table of kind @p kind other than 1 and 4, or -1. */
i32 RecordArrayOfKind(i32 kind)
{
	switch (kind)
	{
	case eKindWeapon:
		return CTechnologyState::eRecordsKind2;
	case eKindPart:
		return CTechnologyState::eRecordsKind6;
	case eKindOther:
		return CTechnologyState::eRecordsKind3;
	case eKindShield:
		return CTechnologyState::eRecordsKind7;
	default:
		return -1;
	}
}

/**
 * Enters @p recordId into @p ids as an unlocked version: version 0 is inserted in order; a later version replaces
 * the previous version in place and enters nothing when that version is not there.
 */
void UpgradeOrInsert(CSortedIdArray& ids, i32 recordId)
{
	if ((recordId & 0xFFFF) == 0)
	{
		if (ids.Find(recordId) == -1)
		{
			ids.Insert(recordId);
		}
		return;
	}
	// Versions of a table are consecutive ids, so the predecessor is simply one less: 0x00050002
	// looks for 0x00050001. Overwriting that element keeps the array sorted, since no other
	// table's id can lie between the two.
	const i32 index = ids.Find(recordId - 1);
	if (index != -1)
	{
		ids[index] = recordId;
	}
}

/** Research array form: u32 count, u32 grow step, the indices. */
void SaveResearchArray(CStream& stream, const CSortedIdArray& ids)
{
	// The grow step goes through u32 and is cast back on load, so -1 survives. Three indices take
	// 8 + 12 = 20 bytes; an empty array is the 8-byte head alone.
	const u32 head[2] = {static_cast<u32>(ids.count), static_cast<u32>(ids.growBy)};
	stream.Write(head, sizeof(head));
	if (ids.count > 0)
	{
		stream.Write(ids.items, static_cast<u32>(sizeof(i32) * static_cast<u32>(ids.count)));
	}
}

/** Reads a research array; a count beyond the data, an index outside the research array or a disordered array is
 * bad data, and the array ends empty. */
void LoadResearchArray(CStream& stream, CSortedIdArray& ids)
{
	u32 head[2] = {};
	stream.Read(head, sizeof(head));
	ids.SetSize(0, -1, 1);
	if (stream.status != CStreamBase::eStatusGood)
	{
		return;
	}
	const u32 remaining = stream.Remaining();
	const i32 storedGrowBy = static_cast<i32>(head[1]);
	// Checks the count against the data left before anything is read: 12 remaining bytes allow at
	// most 3 entries, so a count of 4 is refused. A remaining size of 0xFFFFFFFF skips this test
	// and leaves it to the loop to stop on a failed read.
	if ((remaining != 0xFFFFFFFFu && head[0] > remaining / 4) || storedGrowBy < -1 || storedGrowBy > MaxStoredGrowBy)
	{
		stream.status = CStreamBase::eStatusBadData;
		return;
	}
	// A stored -1 leaves the array's present grow step alone.
	if (storedGrowBy != -1)
	{
		ids.growBy = storedGrowBy;
	}
	for (u32 i = 0; i < head[0] && stream.status == CStreamBase::eStatusGood; ++i)
	{
		i32 number = -1;
		stream.Read(&number, sizeof(number));
		// Equal neighbours pass, as only a smaller number is refused: 2, 5, 5 is accepted, while
		// 2, 9, 5 stops at the last 5. A number that a failed read left at -1 is caught here too.
		if (number < 0 || number >= ParameterDatabase.GetResearchCount() ||
			(ids.count > 0 && number < ids[ids.count - 1]))
		{
			// An error the stream already carries is kept; bad data is set only when there is none
			// yet.
			stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
			break;
		}
		(void)ids.Add(number);
	}
	if (stream.status != CStreamBase::eStatusGood)
	{
		ids.SetSize(0, -1, 1);
	}
}

/** Writes record ids by definition name. */
void SaveRecordArray(CStream& stream, const CSortedIdArray& ids)
{
	(void)CWorldObject::WriteDefinitionRefArray(stream, ids);
}

/** Reads record ids by name; names the database does not know are dropped, the rest are kept in order. */
void LoadRecordArray(CStream& stream, CSortedIdArray& ids)
{
	CDynArray<i32> read;
	if (!CWorldObject::ReadDefinitionRefArray(stream, read))
	{
		stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
	}
	ids.SetSize(0, -1, 1);
	// Names resolve to ids of the database loaded now, whose order can differ from the stored one,
	// so each id goes through Insert instead of being appended.
	for (i32 id : read)
	{
		if (id != -1)
		{
			ids.Insert(id);
		}
	}
}
} // namespace

i32 FindSameTable(const CSortedIdArray& ids, i32 recordId)
{
	if (recordId == -1)
	{
		return -1;
	}
	// Searches from the table's version-0 id, so whichever version is stored is the first element
	// at or after it. With 0x00050002 stored, asking for 0x00050000 or 0x00050007 finds the same
	// element. The table comparison then rejects a hit that belongs to a later table.
	const i32 first = static_cast<i32>(static_cast<u32>(recordId) & TableBits);
	const i32 index = ids.LowerBound(first);
	return index < ids.count && TableOf(ids[index]) == TableOf(recordId) ? index : -1;
}

bool CTechnologyState::ConsidersTable(i32 table) const
{
	const CParameterTable* t = ParameterDatabase.GetTable(table);
	// Side 0 is treated more narrowly here than for research entries: for side 2, a side-0 table
	// of kind 3 counts, but a side-0 building table does not.
	return t && (t->race == side || (t->race == 0 && (t->kind == eKindOther || t->kind == eKindShield)));
}

void CTechnologyState::Rebuild(CPlayer* player, i32 newSide)
{
	owner = player;
	side = newSide;
	completedResearch.SetSize(0, -1, 1);
	availableResearch.SetSize(0, -1, 1);
	availableBuildings.SetSize(0, -1, 1);
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		levelPresent[slot] = 0;
		levelAvailableBuildings[slot].SetSize(0, -1, 1);
		levelHeldBackBuildings[slot].SetSize(0, -1, 1);
		levelDisabledBuildings[slot].SetSize(0, -1, 1);
	}
	for (CSortedIdArray& records : availableRecords)
	{
		records.SetSize(0, -1, 1);
	}
	militaryDesigns.SetSize(0, -1, 1);
	civilDesigns.SetSize(0, -1, 1);
	waterDesigns.SetSize(0, -1, 1);
	deletedDesigns.SetSize(0, -1, 1);

	// Seeds the research tree with its roots. Entries still listed in the disabled research, which
	// is not emptied above, land in the held-back list.
	for (i32 i = 0; i < ParameterDatabase.GetResearchCount(); ++i)
	{
		const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(i);
		if (EntryOfSide(entry, side) && entry->requirements.count == 0)
		{
			MakeResearchAvailable(i);
		}
	}
	// Only version 0 is tried, as a later version needs its predecessor in place. No level is
	// present at this point, so buildings enter just the player-wide list, from which OnLevelAdded
	// copies.
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		const CParameterRecord* first = table->GetRecord(0);
		if (ConsidersTable(t) && first && first->numbers.count == 0)
		{
			UnlockRecord(MakeId(t, 0), table->kind);
		}
	}
}

void CTechnologyState::OnLevelAdded(i32 slot)
{
	if (slot < 0 || slot >= eLevelSlots)
	{
		return;
	}
	// From here on UnlockRecord also feeds this slot. Buildings unlocked earlier arrive only
	// through the copy below, and the slot starts with nothing switched off, so building switches
	// have to be set after this call.
	levelPresent[slot] = 1;
	levelAvailableBuildings[slot].CopyFrom(availableBuildings);
	levelHeldBackBuildings[slot].SetSize(0, -1, 1);
	levelDisabledBuildings[slot].SetSize(0, -1, 1);
}

void CTechnologyState::OnLevelRemoved(i32 slot)
{
	for (i32 s = 0; s < eLevelSlots; ++s)
	{
		// An index outside the slots, other than -1, matches no slot and changes nothing.
		if (slot == -1 || slot == s)
		{
			levelPresent[s] = 0;
			levelAvailableBuildings[s].SetSize(0, -1, 1);
			levelHeldBackBuildings[s].SetSize(0, -1, 1);
			levelDisabledBuildings[s].SetSize(0, -1, 1);
		}
	}
}

// Single gate for entries whose requirements are met; callers make sure that the entry is not
// already listed.
void CTechnologyState::MakeResearchAvailable(i32 number)
{
	if (disabledResearch.Contains(number))
	{
		heldBackResearch.Insert(number);
	}
	else
	{
		availableResearch.Insert(number);
	}
}

void CTechnologyState::AddResearch(i32 number)
{
	// The number may come from a script or a peer: only entries of the research array are completed.
	if (number < 0 || number >= ParameterDatabase.GetResearchCount() || IsResearchCompleted(number))
	{
		return;
	}
	// The order matters: UnlockRecords tests requirements against the completed list, so the entry
	// must be in it first. Neither step asks whether the entry's own requirements were met, which
	// lets starting research be completed directly.
	CompleteResearch(number);
	UnlockRecords(number);
}

void CTechnologyState::CompleteResearch(i32 number)
{
	// The entry may wait in either list, or in neither when it is completed ahead of its
	// requirements.
	if (!availableResearch.Remove(number))
	{
		(void)heldBackResearch.Remove(number);
	}
	// Must precede the loop, which counts this entry among the completed requirements.
	completedResearch.Insert(number);
	for (i32 i = 0; i < ParameterDatabase.GetResearchCount(); ++i)
	{
		const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(i);
		if (i == number || !EntryOfSide(entry, side) || !ListContains(entry->requirements, number))
		{
			continue;
		}
		// All requirements have to be completed, not just this one: an entry requiring 3 and 5
		// stays closed when 3 is completed and opens when 5 follows.
		bool met = true;
		for (i32 required : entry->requirements)
		{
			met = met && IsResearchCompleted(required);
		}
		// A requirement listed twice would name the completed research twice: enter the entry once.
		if (met && !IsResearchCompleted(i) && !availableResearch.Contains(i) && !heldBackResearch.Contains(i))
		{
			MakeResearchAvailable(i);
		}
	}
}

void CTechnologyState::UnlockRecords(i32 number)
{
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		if (!ConsidersTable(t))
		{
			continue;
		}
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		// Versions must be visited in ascending order. If versions 0 and 1 both need only this
		// research, 0 is inserted and 1 then replaces it; the other way round, 1 would find no
		// predecessor and be lost.
		for (i32 v = 0; v < table->GetRecordCount(); ++v)
		{
			const CDynArray<i32>& required = table->GetRecord(v)->numbers;
			// Skipping records that do not name this research means a record is unlocked when its
			// last requirement completes, not again with every later research.
			if (!ListContains(required, number))
			{
				continue;
			}
			bool met = true;
			for (i32 r : required)
			{
				met = met && IsResearchCompleted(r);
			}
			if (met)
			{
				UnlockRecord(MakeId(t, v), table->kind);
			}
		}
	}
}

// Expects the requirements to be checked already and files the record by kind; an unlisted kind is
// ignored.
void CTechnologyState::UnlockRecord(i32 recordId, i32 kind)
{
	switch (kind)
	{
	case eKindChassis:
	{
		const i32 array = ChassisArrayOf(recordId);
		if (array == -1)
		{
			return;
		}
		UpgradeOrInsert(availableRecords[array], recordId);
		// Water chassis concern only the water designs, and land and air chassis only the military
		// and civil ones. Weapons and kind-6 parts below go to all three lists.
		if (array == eRecordsDomain2)
		{
			UpgradeDesigns(waterDesigns, recordId, kind);
		}
		else
		{
			UpgradeDesigns(militaryDesigns, recordId, kind);
			UpgradeDesigns(civilDesigns, recordId, kind);
		}
		return;
	}
	case eKindWeapon:
	case eKindPart:
		UpgradeOrInsert(availableRecords[RecordArrayOfKind(kind)], recordId);
		UpgradeDesigns(militaryDesigns, recordId, kind);
		UpgradeDesigns(civilDesigns, recordId, kind);
		UpgradeDesigns(waterDesigns, recordId, kind);
		return;
	case eKindOther:
	case eKindShield:
		UpgradeOrInsert(availableRecords[RecordArrayOfKind(kind)], recordId);
		return;
	case eKindBuilding:
		UpgradeOrInsert(availableBuildings, recordId);
		for (i32 slot = 0; slot < eLevelSlots; ++slot)
		{
			if (!levelPresent[slot])
			{
				continue;
			}
			// The switch applies to this exact version, on this level only; the player-wide list
			// above receives the building regardless.
			if (levelDisabledBuildings[slot].Contains(recordId))
			{
				levelHeldBackBuildings[slot].Insert(recordId);
			}
			else
			{
				UpgradeOrInsert(levelAvailableBuildings[slot], recordId);
			}
		}
		return;
	default:
		return;
	}
}

void CTechnologyState::AddResearched(i32 recordId)
{
	const CParameterTable* table = recordId >= 0 ? ParameterDatabase.GetTable(TableOf(recordId)) : nullptr;
	if (!table || !table->GetRecord(recordId & 0xFFFF))
	{
		return;
	}
	// Granted directly, a version need not follow the one before it: the table's entry is replaced or inserted.
	const i32 array = table->kind == eKindChassis ? ChassisArrayOf(recordId) : RecordArrayOfKind(table->kind);
	// Buildings have no available-records array, so the lookup above gives -1 for them and this
	// pointer stands. Other kinds without an array leave it null and are ignored.
	CSortedIdArray* ids = table->kind == eKindBuilding ? &availableBuildings : nullptr;
	if (array != -1)
	{
		ids = &availableRecords[array];
	}
	if (!ids)
	{
		return;
	}
	// Removing whatever version is stored keeps one version per table, so a grant can lower the
	// version as well as raise it.
	const i32 index = FindSameTable(*ids, recordId);
	if (index != -1)
	{
		ids->RemoveAt(index);
	}
	ids->Insert(recordId);
}

void CTechnologyState::AddStartingResearch(int networkGame)
{
	bool extraLevel = false;
	// Slot 0 is left out on purpose: only a level in a further slot selects the first variant.
	// LevelTable is read at the time of the call, so the levels must be entered before it.
	for (i32 slot = 1; slot < MaxLevelSlots; ++slot)
	{
		extraLevel = extraLevel || LevelTable[slot] != nullptr;
	}
	// Yields the pair 1 and -1 with an extra level, otherwise 2 and 3 in a network game or 2 and 4
	// outside one. The -1 is skipped in the loop.
	const i32 names[2] = {extraLevel ? 1 : 2, extraLevel ? -1 : (networkGame ? 3 : 4)};
	for (i32 n : names)
	{
		const char* name = n >= 0 ? ParameterDatabase.GetSpecialName(n) : nullptr;
		if (name)
		{
			AddResearch(FindEntryByName(name));
		}
	}
}

void CTechnologyState::CopyFrom(const CPlayer* player)
{
	// Besides a null player and another side, copying from itself is refused. Owner, designs and
	// the next design number stay as they are.
	if (!player || player->technology.side != side || &player->technology == this)
	{
		return;
	}
	const CTechnologyState& other = player->technology;
	completedResearch.CopyFrom(other.completedResearch);
	availableResearch.CopyFrom(other.availableResearch);
	heldBackResearch.CopyFrom(other.heldBackResearch);
	disabledResearch.CopyFrom(other.disabledResearch);
	availableBuildings.CopyFrom(other.availableBuildings);
	// Must follow the copy of the available buildings, as each present slot is refilled from them.
	// Which slots are present stays this state's own matter, and their building switches are
	// cleared.
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		if (levelPresent[slot])
		{
			OnLevelAdded(slot);
		}
	}
	for (i32 i = 0; i < eRecordsCount; ++i)
	{
		availableRecords[i].CopyFrom(other.availableRecords[i]);
	}
}

// The given version does not matter: the id returned is the one stored for the table, which may be
// older or newer than the one asked for.
i32 CTechnologyState::FindAvailableChassis(i32 recordId) const
{
	for (i32 array : {eRecordsDomain1, eRecordsDomain3, eRecordsDomain2})
	{
		const i32 index = FindSameTable(availableRecords[array], recordId);
		if (index != -1)
		{
			return availableRecords[array][index];
		}
	}
	return -1;
}

i32 CTechnologyState::FindAvailablePart(i32 recordId) const
{
	for (i32 array : {eRecordsKind2, eRecordsKind6})
	{
		const i32 index = FindSameTable(availableRecords[array], recordId);
		if (index != -1)
		{
			return availableRecords[array][index];
		}
	}
	return -1;
}

i32 CTechnologyState::FindAvailableKind3(i32 recordId) const
{
	const i32 index = FindSameTable(availableRecords[eRecordsKind3], recordId);
	return index != -1 ? availableRecords[eRecordsKind3][index] : -1;
}

i32 CTechnologyState::FindAvailableShieldGenerator(i32 recordId) const
{
	const i32 index = FindSameTable(availableRecords[eRecordsKind7], recordId);
	return index != -1 ? availableRecords[eRecordsKind7][index] : -1;
}

// ---- Availability switches ----

void CTechnologyState::SetResearchEnabled(const char* name, i32 enable)
{
	const i32 number = name ? FindEntryByName(name) : -1;
	if (number == -1)
	{
		return;
	}
	// Switching on moves the entry only if it was held back, meaning its requirements are already
	// met. Otherwise just the mark goes, and the entry becomes available later through
	// MakeResearchAvailable.
	if (enable)
	{
		(void)disabledResearch.Remove(number);
		if (heldBackResearch.Remove(number))
		{
			availableResearch.Insert(number);
		}
	}
	else
	{
		// The mark is set even for research not yet open, so that it is held back once its
		// requirements are met. Completed research stays completed.
		disabledResearch.Insert(number);
		if (availableResearch.Remove(number))
		{
			heldBackResearch.Insert(number);
		}
	}
}

void CTechnologyState::SetBuildingEnabled(i32 level, const char* name, i32 enable)
{
	// The slot may come from a script: only the four level slots have building arrays.
	const i32 recordId = name ? ParameterDatabase.FindRecordIdByName(name) : -1;
	if (recordId == -1 || level < 0 || level >= eLevelSlots)
	{
		return;
	}
	if (enable)
	{
		(void)levelDisabledBuildings[level].Remove(recordId);
		if (levelHeldBackBuildings[level].Remove(recordId))
		{
			levelAvailableBuildings[level].Insert(recordId);
		}
	}
	else
	{
		// A building that is not yet unlocked is only marked here; UnlockRecord sees the mark
		// later and holds it back on this level.
		levelDisabledBuildings[level].Insert(recordId);
		if (levelAvailableBuildings[level].Remove(recordId))
		{
			levelHeldBackBuildings[level].Insert(recordId);
		}
	}
}

// ---- Persistence ----
//
// Stored form: the owner (object reference); u32 side; the completed, available, held-back and disabled research
// (u32 count, u32 grow step, the indices); the available buildings as definition names (u32 count, then per id the
// name as u32 length and bytes); 4 x u32 level present; the 4 level available, 4 level held-back and 4 level
// disabled building arrays and the 7 available-records arrays, by name; u32 next design number; the four design
// lists.

int CTechnologyState::Save(CStream& stream)
{
	CObjectArchive::WriteRef(stream, owner);
	stream.Write(&side, sizeof(side));
	SaveResearchArray(stream, completedResearch);
	SaveResearchArray(stream, availableResearch);
	SaveResearchArray(stream, heldBackResearch);
	SaveResearchArray(stream, disabledResearch);
	SaveRecordArray(stream, availableBuildings);
	stream.Write(levelPresent, sizeof(levelPresent));
	// Grouped by list and then by slot: all four available arrays, then the held-back, then the
	// disabled ones. Load walks the same order, and the two must change together.
	for (CSortedIdArray* arrays : {levelAvailableBuildings, levelHeldBackBuildings, levelDisabledBuildings})
	{
		for (i32 slot = 0; slot < eLevelSlots; ++slot)
		{
			SaveRecordArray(stream, arrays[slot]);
		}
	}
	for (const CSortedIdArray& records : availableRecords)
	{
		SaveRecordArray(stream, records);
	}
	stream.Write(&nextDesignNumber, sizeof(nextDesignNumber));
	for (CUnitDesignArray* list : {&militaryDesigns, &civilDesigns, &waterDesigns, &deletedDesigns})
	{
		if (!list->Save(stream))
		{
			stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
		}
	}
	return stream.status == CStreamBase::eStatusGood;
}

int CTechnologyState::Load(CStream& stream)
{
	// The parameter database must be loaded before this, since research indices are checked
	// against its count and definitions are looked up by name.
	CObjectArchive::ReadUncountedRef(stream, owner);
	stream.Read(&side, sizeof(side));
	LoadResearchArray(stream, completedResearch);
	LoadResearchArray(stream, availableResearch);
	LoadResearchArray(stream, heldBackResearch);
	LoadResearchArray(stream, disabledResearch);
	LoadRecordArray(stream, availableBuildings);
	stream.Read(levelPresent, sizeof(levelPresent));
	for (i32& present : levelPresent)
	{
		// Brings any nonzero stored value to 1, so a stored 5 reads back as present.
		present = present ? 1 : 0;
	}
	for (CSortedIdArray* arrays : {levelAvailableBuildings, levelHeldBackBuildings, levelDisabledBuildings})
	{
		for (i32 slot = 0; slot < eLevelSlots; ++slot)
		{
			LoadRecordArray(stream, arrays[slot]);
		}
	}
	for (CSortedIdArray& records : availableRecords)
	{
		LoadRecordArray(stream, records);
	}
	stream.Read(&nextDesignNumber, sizeof(nextDesignNumber));
	for (CUnitDesignArray* list : {&militaryDesigns, &civilDesigns, &waterDesigns, &deletedDesigns})
	{
		if (!list->Load(stream))
		{
			stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
		}
	}
	// On failure the former state is not restored: what was read before the error stays in the
	// fields, so callers must act on a result of 0.
	return stream.status == CStreamBase::eStatusGood;
}
