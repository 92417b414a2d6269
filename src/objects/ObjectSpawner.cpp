/*
 * Plays a timed list of up to eEntryCount spawns from a definition record. Start loads the record
 * and joins the map, which keeps the spawner going through Tick; Tick compares its counter with
 * the due tick of the current entry and hands due entries to Spawn. Spawn creates an explosion, a
 * following effect, debris or a further spawner, depending on the class in the entry's record. The
 * place in the list is saved and loaded with the object, while the definition is looked up again
 * from its id.
 */
#include "objects/ObjectSpawner.h"

#include "base/AngleTables.h"
#include "level/LevelMap.h"
#include "objects/Debris.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

#include <cmath>

// Constant initialisation has the pool ready before dynamic initialisers run.
constinit CObjectPool SpawnerPool(sizeof(CObjectSpawner));

CClassRegistration CObjectSpawner::classRegistration(0x10004, sizeof(CObjectSpawner),
													 CreateRegisteredObject<CObjectSpawner>);

// In an entry, word 1 is the object id, 2 the due tick, 3 the direction offset and 4 the distance.
// The -1 for a bad index reads like the end of the list.
i32 CObjectSpawner::EntryWord(i32 index, i32 word) const
{
	if (!definition || index < 0 || index >= eEntryCount)
	{
		return -1;
	}
	return definition->GetWord(eWordEntries + index * eEntryWords + word);
}

void CObjectSpawner::Start(i32 id, CLevelMap* map, const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll,
						   u16 mask)
{
	map = map ? map : CurrentLevel;
	if (!map)
	{
		return;
	}
	definitionId = id;
	definition = GetDefinitionRecord(id);
	if (!definition)
	{
		return;
	}
	position = where;
	direction = newDirection;
	pitch = newPitch;
	roll = newRoll;
	visibilityMask = mask;
	counter = 0;
	if (EntryWord(0, 1) == -1)
	{
		return;
	}
	entry = 0;
	nextDue = EntryWord(0, 2);
	// Joining comes last, with all fields set; a missing map or definition or an empty list
	// returns before it.
	map->AddSpawner(this);
}

// Returns 1 while entries remain and 0 when done. With due ticks 0, 0 and 5 the first call spawns
// two entries and the sixth call the last.
i32 CObjectSpawner::Tick(CLevelMap* map)
{
	const i32 c = counter++;
	if (!definition || c < nextDue)
	{
		return definition ? 1 : 0;
	}
	for (;;)
	{
		Spawn(map, EntryWord(entry, 1), EntryWord(entry, 3), EntryWord(entry, 4));
		if (entry >= eEntryCount - 1 || EntryWord(entry + 1, 1) == -1)
		{
			return 0;
		}
		++entry;
		nextDue = EntryWord(entry, 2);
		// Entries due on this tick, or already overdue, are spawned now.
		if (nextDue > c)
		{
			return 1;
		}
	}
}

void CObjectSpawner::Spawn(CLevelMap* map, i32 objectId, i32 directionOffset, i32 distance)
{
	CPosition where = position;
	if (distance > 0)
	{
		const i32 angle = (direction + directionOffset) & 0xFF;
		// Distances are in quarter cells: 4 gives 256 units, one cell.
		const float radius = static_cast<float>(distance * 64);
		CPosition offset = position;
		offset.x = static_cast<u16>(position.x + static_cast<i32>(std::lround(SinTable[angle] * radius)));
		offset.y = static_cast<u16>(position.y - static_cast<i32>(std::lround(CosTable[angle] * radius)));
		// A spawn point off the level's rectangle falls back on the spawner's own position.
		if (!map || map->Contains(offset.x >> 8, offset.y >> 8))
		{
			where = offset;
		}
	}
	const CParameterRecord* record = GetDefinitionRecord(objectId);
	const u32 classId = record ? static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)) : 0;
	if (!record)
	{
		return;
	}
	if (IsClassId(classId, eClassExplosion))
	{
		// The map holds the explosion; the creation reference goes.
		if (CExplosion* explosion = CExplosion::Create(objectId, visibilityMask, where, direction, pitch, 0))
		{
			explosion->Release();
		}
	}
	else if (IsClassId(classId, eClassFollowingEffect))
	{
		CFollowingEffect* effect = new CFollowingEffect;
		if (effect->InitFromDefinition(objectId))
		{
			effect->SetVisibilityMask(visibilityMask);
			(void)effect->SetPosition(where, direction, pitch, roll, 1);
		}
		effect->Release();
	}
	else if (IsClassId(classId, eClassDebris))
	{
		CDebris* debris = new CDebris;
		if (debris->InitFromDefinition(objectId))
		{
			debris->SetVisibilityMask(visibilityMask);
			debris->Throw(where, static_cast<u8>(direction + directionOffset), pitch, roll);
		}
		debris->Release();
	}
	else if (classId == 0x10004)
	{
		CObjectSpawner* nested = new CObjectSpawner;
		nested->Start(objectId, map, where, direction, pitch, roll, visibilityMask);
		nested->Release();
	}
}

// Used for both saving and loading, so the order of these calls is the record's format.
void CObjectSpawner::WalkRecord(CRecordIo& io)
{
	io.Definition(definitionId);
	io.Point(position);
	io.Value(direction);
	io.Value(pitch);
	io.Value(roll);
	io.Value(counter);
	io.Value(nextDue);
	io.Value(entry);
}

int CObjectSpawner::Save(CStream& stream)
{
	if (!CSharedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CObjectSpawner::Load(CStream& stream)
{
	if (!CSharedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	definition = GetDefinitionRecord(definitionId);
	// A loaded spawner has no mask in its record: what it still spawns is shown to every player.
	visibilityMask = 0xFFFF;
	// An entry index out of range would break the list walk, so such a record is refused.
	if (stream.status != 0 || !definition || entry < 0 || entry >= eEntryCount)
	{
		io.BadData();
		return 0;
	}
	return 1;
}
