/** @file
 * The class registry: one static node per creatable class, so that objects can be created from a class id (the
 * object-reference archive rebuilding saved objects, object creation from definitions).
 *
 * The registry is a singly linked list of the nodes, built by static initialisers before the program's entry point
 * and never changed afterwards; look-ups walk it from the most recently registered node. Read-only after start-up,
 * so any thread may walk it; creation uses the allocator or a pool, whose callers hold the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CSerializable;
class CStream;

/** A class's create function: allocates an object and runs the class's default constructor. */
typedef CSerializable* (*CreateObjectFunction)();

/**
 * The registration node of one class. Defining a node (a static object, one per class, normally the class's static
 * member `classRegistration`) links it in front of the list; nodes are never removed. Registration touches no pool.
 * The first registration also installs the registry's walkers in the object-reference archive.
 */
class CClassRegistration
{
public:
	CClassRegistration(u32 classId, u32 size, CreateObjectFunction create);
	CClassRegistration(const CClassRegistration&) = delete;
	CClassRegistration& operator=(const CClassRegistration&) = delete;

	CClassRegistration* next = nullptr; ///< the node registered before this one; null at the end
	u32 classId = 0;                    ///< what the class's GetTypeId answers
	u32 size = 0;                       ///< size of an object of the class in bytes
	CreateObjectFunction create = nullptr;
};

/** The most recently registered node; null before the first registration. */
extern constinit CClassRegistration* ClassRegistry;

/**
 * The create function of class @p T: `new T`, which takes zero-filled memory from the allocator, or a slot of the
 * class's pool for a pooled class (its own operator new). The caller owns the new object.
 *
 * A pooled class names the class its pool's slots are sized for as `PoolSlotClass` (world/ObjectPool.h); a subclass
 * inherits that name with the operator new, so registering one that is larger than the slot does not compile.
 */
template <class T>
CSerializable* CreateRegisteredObject()
{
	if constexpr (requires { typename T::PoolSlotClass; })
	{
		static_assert(sizeof(T) <= sizeof(typename T::PoolSlotClass),
					  "a pooled class larger than its pool's slot: give it a pool of its own");
	}
	return new T;
}

/** Creates an object of the class registered with @p classId (the first node with that id); null when none has it. */
CSerializable* CreateObjectByTypeId(u32 classId);

/**
 * Reads a 4-byte class id from @p stream and, when the stream is still open with status 0, creates an object of that
 * class; null for a failed read or an unregistered id. The stream stays after the id, ready for the object's Load.
 */
CSerializable* CreateObjectFromStream(CStream& stream);

/**
 * Writes the class id of @p object (its GetTypeId, when a registered class has that id) as 4 bytes; answers 1 when
 * the stream is still open with status 0 afterwards. An object whose id no node carries gets nothing written and 0.
 */
int WriteTypeId(CStream& stream, CSerializable* object);
