/*
 * Keeps the interface's remembered objects and lists, carrying them into and out of a save and
 * dropping them when a level goes away. One field walk serves both saving and loading, so the two
 * directions cannot drift apart. Object pointers are counted references: a move hands the
 * reference over, and clearing gives it back.
 */
#include "controller/InterfaceMemory.h"

#include "world/RecordIo.h"

#include <utility>

namespace
{
/** Empties @p list whole when its first object lies on @p map. */
void ForgetListOn(CLazyList& list, const CLevelMap* map)
{
	if (list.count > 0 && LiesOnLevel(list.items[0], map))
	{
		list.SetSize(0, -1, 1);
	}
}
} // namespace

// Taking the pointer by exchange leaves null in the source, so its destructor does not release the
// same reference again.
CPanelMemoryRecord::CPanelMemoryRecord(CPanelMemoryRecord&& other) noexcept
	: object(std::exchange(other.object, nullptr)), value(other.value), values(std::move(other.values))
{
}

CPanelMemoryRecord& CPanelMemoryRecord::operator=(CPanelMemoryRecord&& other) noexcept
{
	if (this != &other)
	{
		// The old reference is given back before the pointer is overwritten. The self test above
		// matters here: moving a record onto itself would release its object and leave null.
		ReleaseObjectRef(object);
		object = std::exchange(other.object, nullptr);
		value = other.value;
		values = std::move(other.values);
	}
	return *this;
}

CPanelMemoryRecord::~CPanelMemoryRecord()
{
	values.SetSize(0, -1, 1);
	ReleaseObjectRef(object);
}

int CPanelMemoryRecord::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	io.Counted(object);
	io.Value(value);
	io.Array(values);
	return 1;
}

int CPanelMemoryRecord::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	io.Counted(object);
	io.Value(value);
	io.Array(values);
	return 1;
}

void CInterfaceMemory::Fields(CRecordIo& io)
{
	// The order of these calls is the saved layout; changing it makes existing saves read wrongly.
	io.Counted(panelObject);
	io.Array(buildingsList);
	for (CLazyList& list : selectionTabGroups)
	{
		io.Array(list);
	}
	io.Array(panelRecords);
	io.Counted(productionObjects[0]);
	io.Counted(productionObjects[1]);
	io.Array(constructorList);
	io.Counted(constructorObject);
}

void CInterfaceMemory::Clear()
{
	ReleaseObjectRef(panelObject);
	buildingsList.SetSize(0, -1, 1);
	for (CLazyList& list : selectionTabGroups)
	{
		list.SetSize(0, -1, 1);
	}
	panelRecords.SetSize(0, -1, 1);
	ReleaseObjectRef(productionObjects[0]);
	ReleaseObjectRef(productionObjects[1]);
	constructorList.SetSize(0, -1, 1);
	ReleaseObjectRef(constructorObject);
}

void CInterfaceMemory::ForgetLevel(const CLevelMap* map)
{
	ReleaseObjectRef(panelObject);
	panelMarker = 0;
	ForgetListOn(buildingsList, map);
	for (CLazyList& list : selectionTabGroups)
	{
		ForgetListOn(list, map);
	}
	ForgetListOn(constructorList, map);
	// Walking backwards means a removal shifts down only records that were already checked, so
	// none is skipped.
	for (i32 i = panelRecords.count - 1; i >= 0; --i)
	{
		if (LiesOnLevel(panelRecords.items[i].object, map))
		{
			for (i32 j = i; j + 1 < panelRecords.count; ++j)
			{
				panelRecords.items[j] = std::move(panelRecords.items[j + 1]);
			}
			panelRecords.SetSize(panelRecords.count - 1, -1, 1);
		}
	}
	for (CWorldObject*& object : productionObjects)
	{
		if (LiesOnLevel(object, map))
		{
			ReleaseObjectRef(object);
		}
	}
	if (LiesOnLevel(constructorObject, map))
	{
		ReleaseObjectRef(constructorObject);
	}
}
