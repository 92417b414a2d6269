/*
 * Saves and loads the command buttons and selection groups through CRecordIo, keeps the id list of
 * order messages and trims held object lists. One field routine serves both directions of a
 * button, so its saved order cannot differ between them. A failed load shows in the stream's
 * status, not in the return value. The id list owns a single block, which it replaces when that is
 * too small.
 */
#include "controller/ControllerArrays.h"

#include "base/Memory.h"
#include "base/Stream.h"
#include "world/RecordIo.h"
#include "world/WorldObject.h"

#include <cstring>

namespace
{
/** The fields of one command button, in their saved order. */
void ButtonFields(CRecordIo& io, CCommandButton& entry)
{
	io.Value(entry.kind);
	io.Value(entry.parameter1);
	io.Value(entry.parameter2);
	io.Value(entry.enabled);
	io.Value(entry.active);
	io.String(entry.text);
	io.Value(entry.value);
	io.String(entry.text2);
	io.Value(entry.value2);
	io.String(entry.text3);
}
} // namespace

int CCommandButtonArray::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	u32 header[2] = {static_cast<u32>(count), static_cast<u32>(growBy)};
	io.Value(header[0]);
	io.Value(header[1]);
	for (CCommandButton& entry : *this)
	{
		ButtonFields(io, entry);
	}
	return 1;
}

int CCommandButtonArray::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	u32 storedCount = 0;
	i32 storedGrowBy = 0;
	io.Value(storedCount);
	io.Value(storedGrowBy);
	// Emptied before the header is judged, so a bad growth step leaves no old buttons behind.
	SetSize(0, -1, 1);
	if (stream.status != 0 || storedGrowBy < -1 || storedGrowBy > MaxStoredGrowBy)
	{
		io.BadData();
		return 1;
	}
	if (storedGrowBy != -1)
	{
		growBy = storedGrowBy;
	}
	// One entry at a time: a damaged count costs no more memory than the data that is there.
	for (u32 i = 0; i < storedCount && stream.status == 0; ++i)
	{
		CCommandButton entry;
		ButtonFields(io, entry);
		// An entry cut off halfway is not added; the same status then ends the loop.
		if (stream.status == 0)
		{
			Add(entry);
		}
	}
	if (stream.status != 0)
	{
		SetSize(0, -1, 1);
	}
	return 1;
}

i32 IsBeforeInButtonOrder(const CCommandButton& a, const CCommandButton& b)
{
	if (a.value2 != b.value2)
	{
		return a.value2 < b.value2 ? 1 : 0;
	}
	// Buttons with equal value2 but different kinds have no order between them: both directions
	// answer 0.
	return a.kind == b.kind && a.value < b.value ? 1 : 0;
}

int CSelectionGroup::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	io.Value(levelSlot);
	io.Array(objects);
	return 1;
}

int CSelectionGroup::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	io.Value(levelSlot);
	io.Array(objects);
	return 1;
}

CIdList::~CIdList()
{
	FreeMemory(ids);
}

void CIdList::Assign(const CIdList& other)
{
	if (this != &other)
	{
		AssignArray(other.ids, other.count);
	}
}

void CIdList::AssignArray(const u32* source, i32 n)
{
	if (n <= 0 || !source)
	{
		// Only the count is reset; the block stays for the next assignment.
		count = 0;
		return;
	}
	// Ids past the first 65535 are dropped, because count and capacity are 16 bits wide.
	n = n > 0xFFFF ? 0xFFFF : n;
	if (capacity < n)
	{
		FreeMemory(ids);
		ids = static_cast<u32*>(AllocZeroed(sizeof(u32) * static_cast<std::size_t>(n)));
		capacity = static_cast<u16>(n);
	}
	std::memcpy(ids, source, sizeof(u32) * static_cast<std::size_t>(n));
	count = static_cast<u16>(n);
}

i32 CIdList::Append(u32 id)
{
	if (count == 0xFFFF)
	{
		// The 16-bit count holds no more: the id is refused rather than wrapping the list to empty.
		return 0;
	}
	if (count >= capacity)
	{
		// The sum is an int, so it cannot wrap before the cap: a capacity of 65530 gives 65540,
		// stored as 65535.
		const i32 grown = capacity + 10 > 0xFFFF ? 0xFFFF : capacity + 10;
		u32* block = static_cast<u32*>(AllocZeroed(sizeof(u32) * static_cast<std::size_t>(grown)));
		if (count)
		{
			std::memcpy(block, ids, sizeof(u32) * count);
		}
		FreeMemory(ids);
		ids = block;
		capacity = static_cast<u16>(grown);
	}
	ids[count++] = id;
	return 1;
}

void FirstLiveInHeldArray(CLazyList*& holder)
{
	i32 first = 0;
	(void)NextLiveObject(holder, first);
	if (holder && holder->count == 0)
	{
		delete holder;
		holder = nullptr;
	}
}

CWorldObject* FirstLiveObject(CLazyList*& holder)
{
	FirstLiveInHeldArray(holder);
	// A holder that is still set has at least one entry, so items[0] exists. No reference is added
	// for the caller.
	return holder ? holder->items[0] : nullptr;
}

void ReleaseObjectRef(CWorldObject*& holder)
{
	CWorldObject* object = holder;
	holder = nullptr;
	if (object)
	{
		object->Release();
	}
}

bool LiesOnLevel(CWorldObject* object, const CLevelMap* map)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->GetLevelMap() == map;
}
