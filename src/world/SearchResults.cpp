/*
 * Keeps a list of counted object references, each with a value, that is filled by AddEntry,
 * ordered by Sort and read through Next. AddEntry takes a reference, and Destroy or LoadElement
 * gives it back. First must start each read pass, since Sort, Clear and AddEntry leave the read
 * position as it is.
 */
#include "world/SearchResults.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "world/QuickSort.h"
#include "world/WorldObject.h"

#include <cstring>

CRefValueArray SearchResults;

void CRefValueKind::Construct(CRefValue* slots, i32 n)
{
	for (i32 i = 0; i < n; ++i)
	{
		slots[i].object = nullptr;
		slots[i].value = 2147483647;
	}
}

void CRefValueKind::Destroy(CRefValue* slots, i32 n)
{
	for (i32 i = 0; i < n; ++i)
	{
		CWorldObject* object = slots[i].object;
		// Nulled before the release, so that whatever Release sets off no longer finds the object
		// in this slot.
		slots[i].object = nullptr;
		if (object)
		{
			object->Release();
		}
	}
}

// The references move with the bytes, so the counts stay as they are and the old slots must not be
// destroyed afterwards.
void CRefValueKind::Relocate(CRefValue* to, CRefValue* from, i32 n)
{
	if (n > 0)
	{
		std::memcpy(static_cast<void*>(to), from, sizeof(CRefValue) * static_cast<std::size_t>(n));
	}
}

int CRefValueKind::SaveElement(CStream& stream, const CRefValue& element)
{
	CObjectArchive::WriteRef(stream, element.object);
	const u32 value = static_cast<u32>(element.value);
	stream.Write(&value, sizeof(value));
	return 1;
}

int CRefValueKind::LoadElement(CStream& stream, CRefValue& element)
{
	CWorldObject* object = nullptr;
	CObjectArchive::ReadRef(stream, object);
	CWorldObject* old = element.object;
	element.object = object;
	if (old)
	{
		old->Release();
	}
	u32 value = 0;
	stream.Read(&value, sizeof(value));
	element.value = static_cast<i32>(value);
	return 1;
}

void CRefValueArray::AddEntry(CWorldObject* object, i32 value)
{
	if (object)
	{
		object->AddRef();
	}
	// The new slot starts with a null object, so the assignments below overwrite no counted
	// reference.
	SetSize(count + 1, -1, 1);
	items[count - 1].object = object;
	items[count - 1].value = value;
}

void CRefValueArray::Clear()
{
	SetSize(0, -1, 0);
}

void CRefValueArray::Sort()
{
	if (count > 1)
	{
		QuickSortRange(items, 0, count - 1, less ? less : ValueLess);
	}
}

i32 CRefValueArray::First()
{
	if (count == 0)
	{
		return 0;
	}
	readPosition = 0;
	return 1;
}

CWorldObject* CRefValueArray::Next()
{
	if (readPosition >= count)
	{
		return nullptr;
	}
	return items[readPosition++].object;
}
