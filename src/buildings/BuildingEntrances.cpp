// Entrances and unit passage: the anchor points of the building's model, the protocol by which a unit is admitted,
// guided through and released, the marking of the passage, and the free cell where a leaving unit is sent.
#include "base/AngleTables.h"
#include "buildings/Building.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ModelPart.h"

#include <cmath>

namespace
{
/** Work states of the passage. */
enum : i32
{
	eStateDoorOpening = 5,
	eStateUnitLeaving = 7,
	eStateDoorClosing = 8,
	eStateNextProduction = 9,
	eStateUnitEntering = 25,
	eStateReserved = 27,
	eStateTransferPending = 28,
};

/** Unit flag: the unit has not yet stopped on its cell. */
constexpr u32 UnitStillMoving = 0x1000;
/** Command kind of a plain move. */
constexpr u16 MoveCommand = 7;
/** Command kind of a walk into a teleport or tunnel entrance. */
constexpr u16 TransferCommand = 25;
/** Cell-word bit of a cell with a tunnel under it. */
constexpr u32 CellHasTunnel = 1u << 19;

/** Direction codes 0..7 by (dx, dy), each -1..1. */
i32 DirectionCode(i32 dx, i32 dy)
{
	dx = dx < -1 ? -1 : (dx > 1 ? 1 : dx);
	dy = dy < -1 ? -1 : (dy > 1 ? 1 : dy);
	static constexpr i32 Codes[3][3] = {
		{4, 0, 5}, // dy = -1: dx = -1, 0, 1
		{3, -1, 1},
		{7, 2, 6},
	};
	return Codes[dy + 1][dx + 1];
}

/** A heading rounded to a multiple of 32; a remainder of 15 or more rounds up (wrapping at 256). */
u8 RoundHeading(i32 heading)
{
	const i32 rest = heading & 31;
	return static_cast<u8>((rest >= 15 ? heading - rest + 32 : heading - rest) & 255);
}

/** Frames of the door animation (track 0); below 2 means no door. */
i32 DoorFrames(const CBuilding& building)
{
	return building.model ? static_cast<i32>(building.model->FrameCounts >> 24) : 0;
}

/** The terrain kind of a cell on @p level for the exit search: on the tunnel level kind 0 where a tunnel runs,
 * else 15. */
u32 ExitTerrainKind(i32 x, i32 y, i32 level)
{
	const u32 word = CellWords[CellIndex(x, y)];
	if (level == 1)
	{
		return (word & CellHasTunnel) ? 0 : 15;
	}
	return GetSurfaceKind(word);
}

void SendTo(CActive* unit, const CPosition& cell)
{
	CCommand* command = new CCommand(MoveCommand);
	command->cellX = static_cast<u8>(cell.x);
	command->cellY = static_cast<u8>(cell.y);
	command->cellLayer = static_cast<u8>(cell.z);
	(void)unit->StartCommand(command);
	command->Release();
}
} // namespace

/** Anchor @p slot snapped to its cell centre with the rounded heading; the position when the model lacks it. */
static void SnappedAnchor(CBuilding& building, i32 slot, CPosition& out, u8& heading)
{
	CShortTriple offset{};
	out = building.position;
	heading = RoundHeading(building.direction);
	if (!building.GetAnchorOffset(slot, building.direction, offset))
	{
		return;
	}
	out.x = static_cast<u16>((((building.position.x + offset.x) >> 8) << 8) + 128);
	out.y = static_cast<u16>((((building.position.y + offset.y) >> 8) << 8) + 128);
	out.z = static_cast<u16>(building.position.z + offset.z);
	heading = RoundHeading(building.direction + building.model->Slots[slot].Direction);
}

void CBuilding::GetAnchorPoint(CPosition& out, u8& heading)
{
	SnappedAnchor(*this, 46, out, heading);
}

void CBuilding::GetExitPoint(CPosition& out, u8& inOutDirection)
{
	SnappedAnchor(*this, 47, out, inOutDirection);
}

void CBuilding::GetAnchor48(CPosition& out)
{
	CShortTriple offset{};
	out = position;
	if (GetAnchorOffset(48, direction, offset))
	{
		out.x = static_cast<u16>(position.x + offset.x);
		out.y = static_cast<u16>(position.y + offset.y);
		out.z = static_cast<u16>(position.z + offset.z);
	}
}

void CBuilding::GetAnchor48Cell(CPosition& out, u8& heading)
{
	SnappedAnchor(*this, 48, out, heading);
}

void CBuilding::GetAnchor48At(const CPosition& at, u8 heading, CPosition& out, u8& outHeading)
{
	CShortTriple offset{};
	out = at;
	outHeading = heading;
	if (GetAnchorOffset(48, heading, offset))
	{
		out.x = static_cast<u16>(at.x + offset.x);
		out.y = static_cast<u16>(at.y + offset.y);
		out.z = static_cast<u16>(at.z + offset.z);
		outHeading = RoundHeading(heading + model->Slots[48].Direction);
	}
}

void CBuilding::GetLoadingAnchor(CPosition& out, u8& heading, i32 index)
{
	CShortTriple offset{};
	out = position;
	heading = RoundHeading(direction);
	if (GetAnchorOffset(20 + index, direction, offset))
	{
		out.x = static_cast<u16>(position.x + offset.x);
		out.y = static_cast<u16>(position.y + offset.y);
		out.z = static_cast<u16>(position.z + offset.z);
		heading = RoundHeading(direction + model->Slots[20 + index].Direction);
	}
}

void CBuilding::GetLoadingPoint(CPosition& out, u8& heading, i32 side)
{
	if (side == -1)
	{
		side = sideOrAngle & 1;
		sideOrAngle = static_cast<u8>(side ^ 1);
	}
	side = side ? 1 : 0;
	GetLoadingAnchor(out, heading, side);
	const i32 x = out.x >> 8;
	const i32 y = out.y >> 8;
	const i32 level = Level();
	const bool blocked = !IsGridCell(x, y, level) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) == 4 ||
						 ExitTerrainKind(x, y, level) > 7;
	CShortTriple other{};
	if (blocked && GetAnchorOffset(20 + (1 - side), direction, other))
	{
		GetLoadingAnchor(out, heading, 1 - side);
	}
}

void CBuilding::MarkPassage()
{
	CShortTriple entrance{};
	CShortTriple exit{};
	if (!GetAnchorOffset(46, direction, entrance) || !GetAnchorOffset(47, direction, exit))
	{
		return;
	}
	const i32 ex = (position.x + entrance.x) >> 8;
	const i32 ey = (position.y + entrance.y) >> 8;
	const i32 xx = (position.x + exit.x) >> 8;
	const i32 xy = (position.y + exit.y) >> 8;
	i32 side = 0;
	if (ex == xx)
	{
		side = xy > ey ? 2 : 0;
	}
	else if (ey == xy)
	{
		side = xx > ex ? 1 : 3;
	}
	else
	{
		const i32 angle = HeadingTowards(xx - ex, xy - ey);
		side = HeadingSide(angle);
	}
	const u32 word = FootprintWord(direction);
	for (i32 x = ex, y = ey;; x += SideStepX[side], y += SideStepY[side])
	{
		const i32 dx = x - CellX();
		const i32 dy = y - CellY();
		const i32 column = dx + FootprintXOffset(word);
		const i32 row = dy + FootprintYOffset(word);
		if (column < 0 || column > 3 || row < 0 || row > 3 || !FootprintHasRowColumn(word, row, column))
		{
			break;
		}
		MarkOnMinimap(64, x, y, Level(), 1);
	}
}

i32 CBuilding::RequestEntry(CActive* unit)
{
	CBuilding* linked = linkedBuilding.Get();
	if (!linked || !(linked->flags & eFlagOnGrid))
	{
		linkedBuilding.Reset();
		return 0;
	}
	if (!working || (heldObject && heldObject.Get() != unit) || (linkState == 0 && linked->workState != 0))
	{
		return 0;
	}
	const i32 frames = DoorFrames(*this);
	if (frames >= 2)
	{
		if (workState != eStateDoorOpening)
		{
			linkState = 1;
			linked->workState = eStateReserved;
			workState = eStateDoorOpening;
			workTicks = frames;
			animation[0] = 0;
			return -1;
		}
		if (animation[0] < frames - 1)
		{
			return -1;
		}
	}
	else
	{
		linkState = 1;
		linked->workState = eStateReserved;
	}
	unit->AddRef();
	heldObject.Reset(unit);
	workState = eStateUnitEntering;
	return 1;
}

i32 CBuilding::TestUnitEntry(CActive* unit)
{
	CPosition exit;
	u8 heading = 0;
	GetExitPoint(exit, heading);
	const i32 ux = unit->CellX();
	const i32 uy = unit->CellY();
	if (heldObject.Get() != unit)
	{
		const i32 answer = RequestEntry(unit);
		if (answer == 0)
		{
			return -1;
		}
		if (answer == -1)
		{
			return eEntryWait;
		}
	}
	if (heldObject.Get() != unit)
	{
		return -1;
	}
	if (workState == eStateUnitLeaving)
	{
		if (ux == exit.x >> 8 && uy == exit.y >> 8)
		{
			if (unit->flags & UnitStillMoving)
			{
				return eEntryHold;
			}
			OnUnitReachedExit(unit);
			return eEntryDone;
		}
		return DirectionCode((exit.x >> 8) - ux, (exit.y >> 8) - uy);
	}
	if (workState == eStateUnitEntering)
	{
		CPosition entrance;
		GetAnchorPoint(entrance, heading);
		if (ux == entrance.x >> 8 && uy == entrance.y >> 8)
		{
			if (unit->flags & UnitStillMoving)
			{
				return eEntryHold;
			}
			OnUnitReachedEntrance(unit);
			return -1;
		}
		return DirectionCode((entrance.x >> 8) - ux, (entrance.y >> 8) - uy);
	}
	return -1;
}

void CBuilding::OnUnitReachedEntrance(CActive*)
{
	const i32 frames = DoorFrames(*this);
	if (frames >= 2)
	{
		workState = eStateDoorClosing;
		animation[0] = static_cast<u8>(frames - 1);
	}
	else
	{
		workState = eStateTransferPending;
	}
}

/** Whether a unit leaving teleport or tunnel entrance @p exit is sent on to its destination point. */
static bool TakesOrderAtExit(const CBuilding& exit, CActive* unit)
{
	// A unit with orders of its own keeps them; one that came through the link to this end is sent on.
	const CCommand* current = unit->GetCurrentCommand();
	if (!current)
	{
		return !unit->pendingCommand && unit->commandQueue.count == 0;
	}
	if (current->kind != TransferCommand)
	{
		return false;
	}
	const CBuilding* entered = AsBuilding(current->target);
	return entered && entered->GetLinkedBuilding() == &exit;
}

void CBuilding::OnUnitReachedExit(CActive* unit)
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	MarkPassage();
	// heldObject is the unit here (TestUnitEntry lets only the held unit reach the exit).
	if (IsFactory())
	{
		SendTo(unit, destinationPoint);
		unit->OnLeftBuilding(1);
	}
	else
	{
		if ((buildingKind == 16 || buildingKind == 25) && TakesOrderAtExit(*this, unit))
		{
			const i32 level = destinationPoint.z;
			if (IsGridCell(destinationPoint.x, destinationPoint.y, level) &&
				GetOccupancyCode(CellWords[CellIndex(destinationPoint.x, destinationPoint.y)], level) == 4)
			{
				CCellPoint cell{};
				FindExitCell(cell);
				destinationPoint = CPosition{cell.x, cell.y, cell.level};
			}
			SendTo(unit, destinationPoint);
		}
		unit->OnLeftBuilding(0);
	}
	heldObject.Reset();
	const i32 frames = DoorFrames(*this);
	if (frames >= 2)
	{
		workState = eStateDoorClosing;
		animation[0] = static_cast<u8>(frames - 1);
		if (buildingKind != 16 && buildingKind != 25)
		{
			SetChangeFlagsNow(4);
		}
	}
	else if (IsFactory())
	{
		workState = eStateNextProduction;
	}
	else
	{
		linkState = 0;
		workState = 0;
	}
}

bool CBuilding::HoldsPassageFor(const CActive* unit) const
{
	// Once the unit stands on the entrance (transfer pending, door closing) the transfer owns it.
	if (!heldObject)
	{
		return workState == eStateDoorOpening;
	}
	return heldObject.Get() == unit && (workState == eStateUnitEntering || workState == eStateUnitLeaving);
}

void CBuilding::OnEntryAbandoned(CActive*)
{
	heldObject.Reset();
	MarkPassage();
	const i32 frames = DoorFrames(*this);
	if (IsFactory())
	{
		if (frames >= 2)
		{
			workState = eStateDoorClosing;
			animation[0] = static_cast<u8>(frames - 1);
			SetChangeFlagsNow(4);
		}
		else
		{
			workState = eStateNextProduction;
		}
		return;
	}
	const bool passing = workState == eStateDoorOpening || workState == eStateDoorClosing ||
						 workState == eStateUnitEntering || workState == eStateTransferPending;
	if (passing && linkState)
	{
		if (CBuilding* linked = linkedBuilding.Get())
		{
			linked->workState = 0;
		}
		linkState = 0;
	}
	if (frames >= 2 && workState != eStateDoorClosing)
	{
		workState = eStateDoorClosing;
		animation[0] = static_cast<u8>(frames - 1);
	}
	else
	{
		workState = 0;
	}
}

void CBuilding::FindExitCell(CCellPoint& out)
{
	CPosition start = position;
	u8 heading = direction;
	i32 distance = 3;
	if (buildingKind == 8 || buildingKind == 29)
	{
		GetAnchor48(start);
		distance = buildingKind == 8 ? 4 : 3;
	}
	else
	{
		GetExitPoint(start, heading);
		distance = IsFactory() ? 4 : 3;
	}
	const i32 level = Level();
	const i32 sx = start.x >> 8;
	const i32 sy = start.y >> 8;
	out = CCellPoint{static_cast<u16>(sx), static_cast<u16>(sy), static_cast<u16>(level)};
	const CLevelMap* map = GetLevelMap();
	auto inside = [&](i32 x, i32 y)
	{ return IsGridCell(x, y, level) && (!map || (x >= map->x0 && x < map->x1 && y >= map->y0 && y < map->y1)); };
	if (buildingKind == 25 && level == 1)
	{
		auto suitable = [&](i32 x, i32 y)
		{
			return inside(x, y) && ExitTerrainKind(x, y, level) <= 7 &&
				   GetOccupancyCode(CellWords[CellIndex(x, y)], level) != 4;
		};
		const i32 side = heading >> 6;
		i32 x = sx;
		i32 y = sy;
		// At most two steps ahead, each only onto a suitable cell: the answer is the last suitable cell reached, never
		// a second cell that is blocked or rock.
		for (i32 step = 0; step < 2 && suitable(x + SideStepX[side], y + SideStepY[side]); ++step)
		{
			x += SideStepX[side];
			y += SideStepY[side];
		}
		if (x == sx && y == sy)
		{
			static constexpr i32 Around[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
			for (const auto& step : Around)
			{
				if (suitable(sx + step[0], sy + step[1]))
				{
					x = sx + step[0];
					y = sy + step[1];
					break;
				}
			}
		}
		out.x = static_cast<u16>(x);
		out.y = static_cast<u16>(y);
		return;
	}
	const bool water = buildingKind == 7;
	auto isFree = [&](i32 x, i32 y)
	{
		if (!inside(x, y) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != 0)
		{
			return false;
		}
		const u32 kind = ExitTerrainKind(x, y, level);
		return water ? IsWaterKind(kind) : kind <= 7;
	};
	const i32 cx = sx + static_cast<i32>(std::lround(distance * SinTable[heading]));
	const i32 cy = sy - static_cast<i32>(std::lround(distance * CosTable[heading]));
	out.x = static_cast<u16>(cx);
	out.y = static_cast<u16>(cy);
	if (isFree(cx, cy))
	{
		return;
	}
	auto offer = [&](i32 x, i32 y)
	{
		if ((x == sx && y == sy) || !isFree(x, y))
		{
			return false;
		}
		out.x = static_cast<u16>(x);
		out.y = static_cast<u16>(y);
		return true;
	};
	for (i32 r = 1; r <= 4; ++r)
	{
		for (i32 x = cx - r; x <= cx + r; ++x)
		{
			if (offer(x, cy - r))
			{
				return;
			}
		}
		for (i32 x = cx - r; x <= cx + r; ++x)
		{
			if (offer(x, cy + r))
			{
				return;
			}
		}
		for (i32 y = cy - r + 1; y <= cy + r - 1; ++y)
		{
			if (offer(cx - r, y))
			{
				return;
			}
		}
		for (i32 y = cy - r + 1; y <= cy + r - 1; ++y)
		{
			if (offer(cx + r, y))
			{
				return;
			}
		}
	}
	out.x = static_cast<u16>(cx);
	out.y = static_cast<u16>(cy);
}
