#include "controller/OrderMarkers.h"

#include "controller/ControllerArrays.h"
#include "world/RecordIo.h"

#include <algorithm>
#include <iterator>

namespace
{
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
	io.Point(m.firstPoint);
	io.Point(m.secondPoint);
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
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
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
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
	modeType = 0;
	state = 0;
	cells.SetSize(0, -1, 1);
}

void COrderMarkers::ReleaseLevelObjects(const CLevelMap* map)
{
	if (LiesOnLevel(previewObject, map) || LiesOnLevel(building, map))
	{
		ReleaseObjectRef(previewObject);
		ReleaseObjectRef(building);
		state = 0;
	}
}

i32 COrderMarkers::TrackCursor(i32, i32, i32, i32, i32, i32)
{
	return modeType != 0 ? 1 : 0;
}

i32 COrderMarkers::ClickCell(i32 x, i32 y, i32 level)
{
	if (modeType == 0)
	{
		return 0;
	}
	firstPoint.x = static_cast<decltype(firstPoint.x)>(x);
	firstPoint.y = static_cast<decltype(firstPoint.y)>(y);
	firstPoint.z = static_cast<decltype(firstPoint.z)>(level);
	modeType = 0;
	return 1;
}

void COrderMarkers::PaintDragRect(i32 draw, const CMapPoint& cornerA, const CMapPoint& cornerB, u32, u8)
{
	dragRectShown = draw ? 1 : 0;
	const CMapPoint none = {};
	const CMapPoint& a = draw ? cornerA : none;
	const CMapPoint& b = draw ? cornerB : none;
	const u16 words[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
	std::copy(std::begin(words), std::end(words), dragRect);
}

void COrderMarkers::RotatePlacement()
{
	if (modeType != 8 || !previewObject)
	{
		return;
	}
	direction = (direction + 1) % 4;
	(void)TrackCursor(firstPoint.x, firstPoint.y, firstPoint.z, 0, 1, -1);
}
