/** @file
 * `CObjectSpawner` (class id 0x10004): the delayed object spawner, which creates an object of a definition later.
 */
#pragma once

#include "base/SharedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

class CLevelMap;

/** The pool that every CObjectSpawner comes from. */
extern constinit CObjectPool SpawnerPool;

/**
 * The delayed object spawner, which creates an object of a definition later. So far its class id and registration; its
 * memory comes from SpawnerPool and goes back there when the object is deleted (a reused slot is not cleared: the
 * constructor sets every field); the rest follows with the class's own code.
 */
class CObjectSpawner : public CSharedObject
{
public:
	/** Node of the class registry (class id 0x10004). */
	static CClassRegistration classRegistration;

	CObjectSpawner() = default;

	/** 0x10004. */
	u32 GetTypeId() const override { return 0x10004; }

	/** The class SpawnerPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CObjectSpawner PoolSlotClass;
	static void* operator new(std::size_t size) { return SpawnerPool.Allocate(size); }
	static void operator delete(void* memory) { SpawnerPool.Free(memory); }

	/**
	 * Starts the spawner: it will create the object of definition @p id on @p map (null: none) at @p where with the
	 * angles and the visibility mask. So far it records them.
	 */
	void Start(i32 id, CLevelMap* map, const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll, u16 mask);

	i32 definitionId = -1;         ///< what to create
	CLevelMap* levelMap = nullptr; ///< where; not counted
	CPosition position;
	u8 direction = 0;
	u8 pitch = 0;
	u8 roll = 0;
	u16 visibilityMask = 0;
};
