#include "controller/OrderMarkers.h"

#include "game/LevelPlayer.h"
#include "world/RecordIo.h"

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

/** The object's owner lives on @p map. */
bool LiesOn(CWorldObject* object, const CLevelMap* map)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->GetLevelMap() == map;
}

/** The fields of the record, in their saved order. */
void MarkerFields(CRecordIo& io, COrderMarkers& m)
{
	io.Value(m.refreshCountdown);
	io.Value(m.modeType);
	io.Value(m.allowedLevels);
	io.Value(m.cellMarkerValue);
	io.Value(m.areaTest);
	io.Value(m.areaTestFlags);
	io.Value(m.goodStyle);
	io.Value(m.badStyle);
	io.Uncounted(m.localPlayer);
	io.Value(m.state);
	io.Array(m.cells);
	io.Point(*reinterpret_cast<CMapPoint*>(m.firstPoint));
	io.Point(*reinterpret_cast<CMapPoint*>(m.secondPoint));
	io.Value(m.lastResult);
	io.Definition(m.definitionId);
	io.Value(m.reserved);
	io.Counted(m.previewObject);
	io.Value(m.direction);
	io.Counted(m.building);
	for (i32& value : m.viewRect)
	{
		io.Value(value);
	}
	io.Value(m.rangesShown);
	io.Records(m.rangeCircles, m.rangeCirclesGrowBy,
			   [&](CRangeCircle& circle)
			   {
				   io.Value(circle.centre[0]);
				   io.Value(circle.centre[1]);
				   io.Value(circle.centre[2]);
				   io.Value(circle.firstRange);
				   io.Value(circle.secondRange);
			   });
	io.Value(m.tunnelViewShown);
	io.Value(m.ordersShown);
	io.Value(m.allUnitsOrders);
	u32 entries[2] = {0, static_cast<u32>(m.orderEntriesGrowBy)};
	io.Value(entries[0]);
	io.Value(entries[1]);
	if (io.reading)
	{
		if (entries[0] != 0)
		{
			io.BadData();
		}
		else if (static_cast<i32>(entries[1]) != -1)
		{
			m.orderEntriesGrowBy = static_cast<i32>(entries[1]);
		}
	}
	io.Value(m.playerOrderCount);
}
} // namespace

COrderMarkers::~COrderMarkers()
{
	Drop(previewObject);
	Drop(building);
}

int COrderMarkers::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	MarkerFields(io, *this);
	return 1;
}

int COrderMarkers::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	MarkerFields(io, *this);
	return 1;
}

void COrderMarkers::Reset()
{
	Drop(previewObject);
	Drop(building);
	modeType = 0;
	state = 0;
	cells.SetSize(0, -1, 1);
}

void COrderMarkers::ReleaseLevelObjects(const CLevelMap* map)
{
	if (LiesOn(previewObject, map) || LiesOn(building, map))
	{
		Drop(previewObject);
		Drop(building);
		state = 0;
	}
}
