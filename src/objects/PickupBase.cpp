/*
 * Lets an object standing on the pick-up's own cell take it. Update counts down, uses that cell's
 * occupancy code as a cheap gate, and only then has FindTaker scan for an object to hand to
 * OnTaken. The countdown is saved after the base record, so a loaded pick-up resumes its wait.
 */
#include "objects/PickupBase.h"

#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/RecordIo.h"

#include <cstdlib>

CClassRegistration CPickupBase::classRegistration(0x20201, sizeof(CPickupBase), CreateRegisteredObject<CPickupBase>);

namespace
{
/** Ticks between two looks for a taker, less one. */
constexpr u8 PickupInterval = 10;
/** Below this octagonal distance (1/256 cell) a single-cell object stands on the pick-up. */
constexpr i32 TakeDistance = 193;
} // namespace

int CPickupBase::Load(CStream& stream)
{
	if (!CPassiveObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	io.Value(checkCountdown);
	return 1;
}

int CPickupBase::Save(CStream& stream)
{
	if (!CPassiveObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Value(checkCountdown);
	return stream.status == 0 ? 1 : 0;
}

void CPickupBase::MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading)
{
	// A -1 in one of the three replaces them all, so a cell and its level stay together.
	if (x == -1 || y == -1 || level == -1)
	{
		x = CellX();
		y = CellY();
		level = Level();
	}
	heading = heading == -1 ? direction : heading;
	const i32 kind = GetMinimapKind();
	if (singleCell)
	{
		MarkOnMinimap(kind, x, y, level, code != 0 ? 1 : 0);
		return;
	}
	ForFootprintCells(x, y, heading,
					  [&](i32 cx, i32 cy, i32, i32)
					  {
						  if (code != 0)
						  {
							  MarkOnMinimap(kind, cx, cy, level, 1);
							  return;
						  }
						  // A mark stays where something else holds the cell.
						  if (!IsGridCell(cx, cy, level))
						  {
							  return;
						  }
						  const u32 word = CellWords[CellIndex(cx, cy)];
						  // A level 0 bridge cell keeps its mark even when its occupancy code is
						  // 0.
						  if (GetOccupancyCode(word, level) == 0 &&
							  !(level == 0 && GetSurfaceKind(word) == eCellKindBridge))
						  {
							  MarkOnMinimap(kind, cx, cy, level, 0);
						  }
					  });
}

i32 CPickupBase::OnTaken(CWorldObject*)
{
	Kill(0, 0);
	return 0;
}

i32 CPickupBase::FindTaker(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	out.Reset();
	if (!IsGridCell(x, y, level))
	{
		return 0;
	}
	out.Reset(ScanBlock(x, y,
						[&](CMapObject& object)
						{
							if (&object == this || !object.IsHittable() || (object.IsFlying() && !object.IsLanded()))
							{
								return false;
							}
							if (object.singleCell)
							{
								const i32 dx = std::abs(object.position.x - position.x);
								const i32 dy = std::abs(object.position.y - position.y);
								// Longer axis plus half the shorter: offsets 128 and 128 give 192,
								// a take; 150 and 90 give 195, no take.
								const i32 distance = dx > dy ? dx + dy / 2 : dy + dx / 2;
								return distance < TakeDistance;
							}
							return object.IsInFootprint(x, y, level);
						}));
	return out.Get() ? 1 : 0;
}

i32 CPickupBase::Update(i32)
{
	// Tests the value before the decrement: from 10, ten ticks return here and the eleventh looks.
	// At 0 the u8 wraps to 255, so the reload below must follow on every path.
	if (checkCountdown-- != 0)
	{
		return 1;
	}
	checkCountdown = PickupInterval;
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	if (!IsGridCell(x, y, level) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) == 0)
	{
		return 1;
	}
	CMapObjectHolder taker;
	if (FindTaker(x, y, level, taker))
	{
		// OnTaken may kill this pick-up, so no member is touched afterwards.
		return OnTaken(taker.Get());
	}
	checkCountdown = PickupInterval / 2;
	return 1;
}
