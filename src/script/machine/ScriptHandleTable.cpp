#include "script/machine/ScriptHandleTable.h"

u32 CScriptHandleTable::HandleFor(void* object, u32 tag)
{
	if (!object)
		return 0;
	const auto it = byObject.find(object);
	if (it != byObject.end())
		return it->second;
	u32 slot;
	if (!freeSlots.empty())
	{
		slot = freeSlots.back();
		freeSlots.pop_back();
	}
	else
	{
		if (slots.size() > MaxSlots)
			return 0;
		slot = (u32)slots.size();
		slots.emplace_back();
	}
	SSlot& s = slots[slot];
	// The generation in the upper bits changes each time the slot is reused; it starts at 1.
	u32 generation = (s.handle >> SlotBits) + 1;
	if (generation >= (1u << (32 - SlotBits)))
		generation = 1;
	s.object = object;
	s.tag = tag;
	s.handle = (generation << SlotBits) | slot;
	byObject.emplace(object, s.handle);
	return s.handle;
}

u32 CScriptHandleTable::Find(const void* object) const
{
	const auto it = byObject.find(object);
	return it != byObject.end() ? it->second : 0;
}

u32 CScriptHandleTable::TagOf(u32 handle) const
{
	return Lookup(handle) ? slots[handle & MaxSlots].tag : 0;
}

void CScriptHandleTable::Remove(const void* object)
{
	const auto it = byObject.find(object);
	if (it == byObject.end())
		return;
	const u32 slot = it->second & MaxSlots;
	// Keep the handle's generation bits so that the slot's next handle differs from this one.
	slots[slot].object = nullptr;
	slots[slot].handle &= ~MaxSlots;
	slots[slot].tag = 0;
	freeSlots.push_back(slot);
	byObject.erase(it);
}

void CScriptHandleTable::Clear()
{
	for (u32 slot = 1; slot < slots.size(); slot++)
		if (slots[slot].object)
		{
			slots[slot].object = nullptr;
			slots[slot].handle &= ~MaxSlots;
			slots[slot].tag = 0;
			freeSlots.push_back(slot);
		}
	byObject.clear();
}
