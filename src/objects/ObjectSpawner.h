/** @file
 * `CObjectSpawner` (class id 0x10004): plays a timed sequence of short-lived objects at one place.
 */
#pragma once

#include "level/LevelSpawner.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

class CLevelMap;
class CParameterRecord;
class CRecordIo;

/** The pool that every CObjectSpawner comes from. */
extern constinit CObjectPool SpawnerPool;

/**
 * Plays the sequence of its definition: up to eight entries, each an object definition (explosion, following effect,
 * debris or another spawner), the tick it is spawned at and an offset (direction, distance) from the spawner. The level
 * map keeps started spawners in its spawner list, ticks them once per game tick and drops them when the sequence is
 * over. The spawner keeps no reference to what it spawns.
 *
 * A due tick at or below the counter (a definition whose due ticks do not rise) is spawned at once rather than never,
 * so that no spawner stays in the list for good.
 *
 * Save record after the CSharedObject record: the definition (by name), position (three u16), angles (three bytes),
 * counter, next due, entry (i32 each). The visibility mask is not in it: a loaded spawner shows what it still spawns
 * to every player.
 *
 * Its memory comes from SpawnerPool and goes back there when the object is deleted.
 */
class CObjectSpawner : public CLevelSpawner
{
public:
	/** Spawner definition words: entry i at eWordEntries + 5 i: the name, the definition id, the due tick, the
	 * direction offset and the distance. */
	enum : i32
	{
		eWordEntries = 17,
		eEntryWords = 5,
		eEntryCount = 8,
	};

	/** Node of the class registry (class id 0x10004). */
	static CClassRegistration classRegistration;

	CObjectSpawner() = default;

	/** 0x10004. */
	u32 GetTypeId() const override { return 0x10004; }
	/** A definition the parameter database does not know, an entry outside 0..7 or a failed read: 0. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/**
	 * Starts the sequence of definition @p id on @p map (null: the current level map; none: nothing) at @p where with
	 * the angles and @p mask. A definition whose entry 0 is empty does nothing; else the map's spawner list takes it.
	 */
	void Start(i32 id, CLevelMap* map, const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll, u16 mask);
	/** One game tick: spawns the entries that are due. 1 keeps the spawner in the list, 0 drops it. */
	i32 Tick(CLevelMap* map) override;
	/** Creates one object of definition @p objectId at the offset (@p directionOffset, @p distance). */
	void Spawn(CLevelMap* map, i32 objectId, i32 directionOffset, i32 distance);

	i32 definitionId = -1;
	const CParameterRecord* definition = nullptr;
	u16 visibilityMask = 0xFFFF; ///< players that see the spawned objects
	CPosition position;
	u8 direction = 0;
	u8 pitch = 0;
	u8 roll = 0;
	i32 counter = 0; ///< ticks since the start
	i32 nextDue = 0; ///< counter value at which the current entry is spawned
	i32 entry = 0;   ///< 0..7, the next entry to spawn

	/** The class SpawnerPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CObjectSpawner PoolSlotClass;
	static void* operator new(std::size_t size) { return SpawnerPool.Allocate(size); }
	static void operator delete(void* memory) { SpawnerPool.Free(memory); }

private:
	/** Word @p word (1 id, 2 due, 3 direction, 4 distance) of entry @p index; -1 without a definition. */
	i32 EntryWord(i32 index, i32 word) const;
	void WalkRecord(CRecordIo& io);
};
