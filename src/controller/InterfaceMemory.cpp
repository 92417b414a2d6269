#include "controller/InterfaceMemory.h"

#include "game/LevelPlayer.h"
#include "world/RecordIo.h"

#include <utility>

namespace
{
void Drop(CWorldObject*& object)
{
	CWorldObject* old = object;
	object = nullptr;
	if (old)
	{
		old->Release();
	}
}

bool LiesOn(CWorldObject* object, const CLevelMap* map)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->GetLevelMap() == map;
}

/** Empties @p list whole when its first object lies on @p map. */
void ForgetListOn(CLazyList& list, const CLevelMap* map)
{
	if (list.count > 0 && LiesOn(list.items[0], map))
	{
		list.SetSize(0, -1, 1);
	}
}
} // namespace

CPanelMemoryRecord::CPanelMemoryRecord(CPanelMemoryRecord&& other) noexcept
	: object(std::exchange(other.object, nullptr)), value(other.value), values(std::move(other.values))
{
}

CPanelMemoryRecord& CPanelMemoryRecord::operator=(CPanelMemoryRecord&& other) noexcept
{
	if (this != &other)
	{
		Drop(object);
		object = std::exchange(other.object, nullptr);
		value = other.value;
		values = std::move(other.values);
	}
	return *this;
}

CPanelMemoryRecord::~CPanelMemoryRecord()
{
	values.SetSize(0, -1, 1);
	Drop(object);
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
	Drop(panelObject);
	buildingsList.SetSize(0, -1, 1);
	for (CLazyList& list : selectionTabGroups)
	{
		list.SetSize(0, -1, 1);
	}
	panelRecords.SetSize(0, -1, 1);
	Drop(productionObjects[0]);
	Drop(productionObjects[1]);
	constructorList.SetSize(0, -1, 1);
	Drop(constructorObject);
}

void CInterfaceMemory::ForgetLevel(const CLevelMap* map)
{
	Drop(panelObject);
	panelMarker = 0;
	ForgetListOn(buildingsList, map);
	for (CLazyList& list : selectionTabGroups)
	{
		ForgetListOn(list, map);
	}
	ForgetListOn(constructorList, map);
	for (i32 i = panelRecords.count - 1; i >= 0; --i)
	{
		if (LiesOn(panelRecords.items[i].object, map))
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
		if (LiesOn(object, map))
		{
			Drop(object);
		}
	}
	if (LiesOn(constructorObject, map))
	{
		Drop(constructorObject);
	}
}
