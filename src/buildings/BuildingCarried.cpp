// A building carried by air: hanging under its lifter (kind 35), lowered step by step while the air below is cleared,
// set down as an ordinary building, or let go to fall.
#include "buildings/Building.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/Command.h"

namespace
{
/** Hit points of a building while it hangs under its lifter. */
constexpr u16 CarriedHitPoints = 50;
/** Bit of an air-occupancy word: something in flight is over the cell. */
constexpr u16 AirOccupied = 0x8000;
/** Bits of an air-occupancy word: the height bands taken by aircraft. */
constexpr u16 AirBands = 0x7FFF;
/** Object flags: hit-point regeneration running, and the definition gives regeneration. */
constexpr u32 FlagRegenerating = 0x10;
constexpr u32 FlagRegenerates = 0x20;
/** Command kind of a plain move. */
constexpr u16 MoveCommand = 7;
/** How far east an aircraft under a building being set down is sent. */
constexpr i32 MoveAsideCells = 5;

/** Calls @p visit (x, y, row, column) for each footprint cell of @p building at cell (x, y) with @p heading. */
template <class F>
void ForEachFootprintCell(const CBuilding& building, i32 x, i32 y, i32 heading, F visit)
{
	const u32 word = building.FootprintWord(heading);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (FootprintHasRowColumn(word, row, column))
			{
				visit(x + column - FootprintXOffset(word), y + row - FootprintYOffset(word), row, column);
			}
		}
	}
}

void SetAirBit(i32 x, i32 y, bool on)
{
	if (IsGridCell(x, y, 0))
	{
		u16& word = AirLayerGrid[CellIndex(x, y)];
		word = on ? static_cast<u16>(word | AirOccupied) : static_cast<u16>(word & ~AirOccupied);
	}
}
} // namespace

void CBuilding::MarkAirOccupancy(i32 on, i32 x, i32 y, i32 heading)
{
	ForEachFootprintCell(*this, x, y, heading, [on](i32 cx, i32 cy, i32, i32) { SetAirBit(cx, cy, on != 0); });
}

void CBuilding::MarkSurfaceOccupancy(i32 on, i32 x, i32 y, i32 heading)
{
	ForEachFootprintCell(*this, x, y, heading,
						 [&](i32 cx, i32 cy, i32, i32)
						 {
							 if (IsGridCell(cx, cy, 0))
							 {
								 u32& word = CellWords[CellIndex(cx, cy)];
								 word = (word & ~(7u << 12)) | (on ? 4u << 12 : 0u);
							 }
						 });
}

void CBuilding::EnterCarriedState(const CPosition& point, i32 heading, i32 height)
{
	groundHeight = height;
	buildingKind = 35;
	SelectTickRoutine();
	SetChanged();
	hitPoints = maxHitPoints = CarriedHitPoints;
	flags &= ~FlagRegenerating;
	const i32 x = point.x >> 8;
	const i32 y = point.y >> 8;
	MarkSurfaceOccupancy(1, x, y, heading);
	MarkAirOccupancy(1, x, y, heading);
	(void)SetPosition(point, static_cast<u8>(heading), 0, 0, 1);
	CMapObject::RegisterId();
	CCellRect rect{};
	GetFootprintRect(x, y, heading, rect);
	RefreshTerrainAround(GetLevelMap(), rect, 2, 3, 0);
}

void CBuilding::LowerTo(const CPosition& point, u8 heading)
{
	(void)SetPosition(point, heading, pitch, roll, 3);
	CrushObjectsBelow(1, 0);
}

void CBuilding::CrushObjectsBelow(i32 setDown, i32 fallStep)
{
	if (!IsGridCell(CellX(), CellY(), 0))
	{
		return;
	}
	const i32 floor = SmoothedHeights[CellIndex(CellX(), CellY())] & 0xFFF;
	i32 d = ((position.z & 0x1FFF) - 2 * floor) / 64;
	if (d < 1 || d > 16)
	{
		return;
	}
	i32 reach = 0;
	if (d >= 15)
	{
		if (!setDown)
		{
			return;
		}
		d = 14;
	}
	else if (setDown)
	{
		reach = 1;
	}
	else
	{
		reach = fallStep / 64;
		reach = reach < 1 ? 1 : (reach > d + 1 ? d + 1 : reach);
	}
	const i32 quarter = (direction >> 6) & 3;
	ForEachFootprintCell(*this, CellX(), CellY(), direction,
						 [&](i32 x, i32 y, i32 row, i32 column)
						 {
							 if (!IsGridCell(x, y, 0) || !(AirLayerGrid[CellIndex(x, y)] & AirBands))
							 {
								 return;
							 }
							 i32 t = GetCellModelHeight(quarter, row, column) / 64;
							 if (d + t > 14)
							 {
								 t = 14 - d;
							 }
							 for (i32 band = d + t; band > d + t - (reach + t) && band >= 0; --band)
							 {
								 CMapObjectHolder holder;
								 if (CMapObject* victim = FindAircraftInCell(x, y, band, holder))
								 {
									 (void)victim->HitBySplash(victim->position, 0, 32767, 3);
								 }
							 }
							 if (!setDown)
							 {
								 return;
							 }
							 const CLevelMap* map = GetLevelMap();
							 for (i32 band = d - reach; band >= 0; --band)
							 {
								 CMapObjectHolder holder;
								 CMapObject* parked = FindAircraftInCell(x, y, band, holder);
								 if (!parked || !IsClassId(parked->GetTypeId(), 0x101))
								 {
									 continue;
								 }
								 // One on its way elsewhere flies on; one parked here, or bound for a cell under
								 // the building, is sent aside.
								 i32 goalX = 0;
								 i32 goalY = 0;
								 const bool hasGoal =
									 static_cast<const CActive*>(parked)->GetGoalCell(goalX, goalY) != 0;
								 const bool inTransit = parked->HasFlag1000() != 0;
								 if (inTransit && !(hasGoal && IsInFootprint(goalX, goalY, 0)))
								 {
									 continue;
								 }
								 // Five cells east, but never beyond the level's last column: a cell off the level, or
								 // one wrapped round to the west edge by the command's byte, would strand the aircraft.
								 i32 targetX = x + MoveAsideCells;
								 const i32 lastX = map ? map->x1 - 1 : GridSize - 1;
								 if (targetX > lastX)
								 {
									 targetX = lastX;
								 }
								 CCommand* command = new CCommand(MoveCommand);
								 command->cellX = static_cast<u8>(targetX);
								 command->cellY = static_cast<u8>(y);
								 command->cellLayer = 0;
								 (void)static_cast<CActive*>(parked)->StartCommand(command);
								 command->Release();
							 }
						 });
}

void CBuilding::FinishDelivery(i32 x, i32 y, i32 heading)
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	MarkSurfaceOccupancy(0, x, y, heading);
	MarkAirOccupancy(0, x, y, heading);
	buildingKind = DefinitionKind();
	if (flags & FlagRegenerates)
	{
		flags |= FlagRegenerating;
	}
	hitPoints = maxHitPoints = static_cast<u16>(Word(eWordHitPoints) & 0xFFFF);
	SelectTickRoutine();
	SetChanged();
	SetChangeFlagsNow(8);
	(void)SetPosition(position, direction, pitch, roll, 2);
	(void)PlaceAtCell(x, y, 0, heading, 1);
}

void CBuilding::SetServiceState(i32 height)
{
	workState = 34;
	groundHeight = height;
	workTicks = 0;
	working = 1;
}
