/** @file
 * CScriptHandleTable: the 32-bit handles through which scripts see host objects.
 */
#pragma once

#include "platform/Types.h"

#include <unordered_map>
#include <vector>

/**
 * Maps live host objects to 32-bit handles and back. A script never sees a host address: host functions return
 * handles and receive objects. Handle 0 is null. A handle carries a generation, so a handle whose object was
 * removed (and whose slot was reused) no longer finds anything.
 *
 * The owner of an object removes it (Remove) before the object dies. Each handle also records a tag that the host
 * chooses (the kind of object), so that a host function can refuse an object of the wrong kind.
 *
 * Threading: one thread at a time (under the world lock). Handles need not survive a save.
 */
class CScriptHandleTable
{
public:
	/** Bits of a handle that hold its slot; the bits above hold the generation. */
	static constexpr u32 SlotBits = 20;
	static constexpr u32 MaxSlots = (1u << SlotBits) - 1;

	/** The handle of object, adding it with tag when it has none yet; 0 for null or a full table. */
	u32 HandleFor(void* object, u32 tag = 0);
	/** The handle of object, or 0 when it has none. */
	u32 Find(const void* object) const;
	/** The object of a handle, or null for 0, a removed object or a foreign number. */
	void* Lookup(u32 handle) const
	{
		const u32 slot = handle & MaxSlots;
		if (slot == 0 || slot >= slots.size() || slots[slot].handle != handle)
			return nullptr;
		return slots[slot].object;
	}
	/** The tag given when the object got its handle (0 for an unknown handle). */
	u32 TagOf(u32 handle) const;
	/** Forgets object: its handle finds nothing from now on. */
	void Remove(const void* object);
	/** Forgets every object. */
	void Clear();
	/** Number of live handles. */
	u32 GetCount() const { return (u32)byObject.size(); }

private:
	struct SSlot
	{
		void* object = nullptr;
		u32 handle = 0;
		u32 tag = 0;
	};
	/** Slot 0 is never used, so that no handle is 0. */
	std::vector<SSlot> slots{1};
	std::vector<u32> freeSlots;
	std::unordered_map<const void*, u32> byObject;
};
