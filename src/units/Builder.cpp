/** @file
 * The builder's fields, work effects, job cells and lines, the tunnel line planner, and its save record. Work positions
 * are in units/BuilderPositions.cpp.
 */
#include "units/Builder.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "buildings/Building.h"
#include "level/LevelMap.h"
#include "objects/FollowingEffect.h"
#include "script/ScriptHostTable.h"
#include "units/BuilderInternal.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/ModelPart.h"
#include "world/RecordIo.h"

#include <algorithm>
#include <cstdlib>

// Plans and walks the cells a builder works on, and keeps the references and the save record of
// its job. The free functions trace lines and mark each cell as workable or not; AddJobLine and
// AddJobCell put the results into jobCells, and NextJobCell moves through them. The job kind
// decides how the list is read: line jobs consume it from the front, while bridge and tunnel jobs
// leave it in place and move currentIndex. A kind must therefore be set before cells are added,
// and StopJob is the common way back to an empty job. Load and Save share one walk over the
// fields, so both follow the same record order.
CClassRegistration CBuilder::classRegistration(0x2c00101, sizeof(CBuilder), CreateRegisteredObject<CBuilder>);

// Moves the remaining cells forward in place, then shortens the array. Copying in ascending order
// matters because source and target overlap. With 5 cells and n = 2, cells 2, 3 and 4 land in 0, 1
// and 2 and the size becomes 3. n must not be negative.
void DropLeadingCells(CPointArray& cells, i32 n)
{
	const i32 count = cells.Count();
	n = n > count ? count : n;
	for (i32 i = n; i < count; ++i)
	{
		cells[i - n] = cells[i];
	}
	cells.SetSize(count - n, -1, 1);
}

using namespace BuilderInternal;

namespace
{
/** Marks a damaged embedded record: the stream's status becomes bad data unless it failed already. */
void RefuseRecord(CStream& stream)
{
	if (stream.status == 0)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}

CCellPoint Cell(i32 x, i32 y, i32 level)
{
	return CCellPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
}
} // namespace

// Tests run from the grid bounds to the ground kind, then the entrances for walls, and last the
// occupancy. The own-cell exception comes at the very end, so it forgives only an occupied or
// bridge cell, never impassable ground or a building entrance.
i32 CanWorkOnCell(i32 kind, i32 x, i32 y, i32 level, const CPosition& position, i32 allowOwnCell, i32 ignoreKind)
{
	if (!IsGridCell(x, y, level))
	{
		return 0;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	if (!(ignoreKind && kind == buildTrench))
	{
		const u32 cellKind = GetPassabilityKind(x, y, level);
		// Kinds 0 to 7 are passable, except that kind 6 is refused on the surface. On level 1 kind
		// 6 is accepted.
		const bool passable = cellKind <= 7 && !(level == 0 && cellKind == 6);
		const bool levellingRock = kind == buildFlatTerrain && level == 0 && (cellKind == 11 || cellKind == 12);
		if (!passable && !levellingRock)
		{
			return 0;
		}
	}
	if (kind == buildWall)
	{
		// A building near the cell keeps it clear as one of its entrances.
		const CCellRect mapRect =
			CurrentLevel && CurrentLevel->Contains(x, y)
				? CCellRect{CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1, CurrentLevel->y1}
				: CCellRect{0, 0, GridSize, GridSize};
		if (IsBuildingEntranceCell(x, y, level, mapRect))
		{
			return 0;
		}
	}
	if (GetOccupancyCode(word, level) == 0 && !(level == 0 && GetSurfaceKind(word) == 5))
	{
		return 1;
	}
	// The high byte of a position is its cell: x = 0x1234 lies in cell 0x12, which is 18. Only x
	// and y are compared, so the caller has to pass the level that belongs to the position.
	return allowOwnCell && x == (position.x >> 8) && y == (position.y >> 8) ? 1 : 0;
}

// The flag usePositionLevel does two things: it takes the level from the position, in steps of
// 8192 of z, and it lets the position's own cell count as free. Without it the line is judged on
// level 0 and position has no influence.
void PlanLineCells(i32 kind, CPointArray& out, CCellPoint from, CCellPoint to, const CPosition& position,
				   i32 usePositionLevel)
{
	const i32 level = usePositionLevel ? position.z >> 13 : 0;
	TraceCellLine(from, to, kind == buildCells ? eCellLineWide : eCellLineThin, &out);
	for (CMapPoint& cell : out)
	{
		cell.z = static_cast<u16>(CanWorkOnCell(kind, cell.x, cell.y, level, position, usePositionLevel, 0));
	}
}

i32 ValidateLineStart(i32 kind, CPointArray& cells, CCellPoint anchor, const CPosition& position, i32 usePositionLevel,
					  i32 ignoreKind)
{
	const i32 level = usePositionLevel ? position.z >> 13 : 0;
	while (cells.Count() > 0)
	{
		CMapPoint& first = cells[0];
		first.z =
			static_cast<u16>(CanWorkOnCell(kind, first.x, first.y, level, position, usePositionLevel, ignoreKind));
		// The distance rule is waived for the last remaining cell, so a line can still end closer
		// than 4 cells to the anchor. That cell must be workable all the same; otherwise it is
		// dropped too, and the list is empty when 0 is returned.
		if (first.z == 1 && (cells.Count() == 1 || OctagonalLength(first.x - anchor.x, first.y - anchor.y) > 3))
		{
			return 1;
		}
		DropLeadingCells(cells, 1);
	}
	return 0;
}

// Takes a cell, makes it the new anchor and lets ValidateLineStart skip to the next one. On a
// straight, fully workable line with x from 10 to 20 at y = 50, it takes 10, 14 and 18, drops 19
// as too near, and takes 20 because it is the only one left.
void PlanOrderedLine(CCellPoint from, CCellPoint to, CPointArray& out)
{
	const CPosition nowhere{};
	CPointArray line;
	PlanLineCells(buildWall, line, from, to, nowhere, 0);
	CCellPoint anchor{0, 0, 0};
	while (ValidateLineStart(buildWall, line, anchor, nowhere, 0, 0))
	{
		const CMapPoint cell = line[0];
		out.Add(cell);
		anchor = CCellPoint{cell.x, cell.y, 0};
		DropLeadingCells(line, 1);
	}
}

i32 IsCellSlopeWalkable(i32 h0, i32 h1, i32 h2, i32 h3)
{
	const i32 highest = std::max({h0, h1, h2, h3});
	const i32 lowest = std::min({h0, h1, h2, h3});
	// Twist compares the sums of the two diagonals, so an evenly tilted cell has none. Heights
	// 100, 50, 100, 60 give 200 - 110 = 90 and pass; with 50 as the last height the twist is 100
	// and the cell is refused, although the spread is only 50. The halving rounds an odd sum of h1
	// and h3 to an even one.
	const i32 twist = h0 + h2 - 2 * ((h1 + h3) / 2);
	return highest - lowest <= 179 && std::abs(twist) <= 93 ? 1 : 0;
}

i32 IsDiggableTunnelCell(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 1))
	{
		return 0;
	}
	const i32 index = CellIndex(x, y);
	return !(CellWords[index] & CellTunnelOpen) && TunnelLayer[index] != ClosedToTunnels ? 1 : 0;
}

i32 PlanTunnelLine(CCellPoint from, CCellPoint to, i32 wide, CPointArray& out)
{
	if (from.level != 1 || to.level != 1)
	{
		return 0;
	}
	TraceCellLine(from, to, wide ? eCellLineWide : eCellLineThin, &out);
	// Once set, this stays set for the rest of the line, since digging cannot pass a cell closed
	// to tunnels. Cells that are diggable, open, diggable, closed, diggable get the marks 1, 0, 1,
	// 0, 0. A cell outside the grid gets 0 without closing the line.
	bool closed = false;
	for (CMapPoint& cell : out)
	{
		if (!IsGridCell(cell.x, cell.y, 1))
		{
			cell.z = 0;
			continue;
		}
		const i32 index = CellIndex(cell.x, cell.y);
		closed = closed || (!(CellWords[index] & CellTunnelOpen) && TunnelLayer[index] == ClosedToTunnels);
		cell.z = closed || (CellWords[index] & CellTunnelOpen) ? 0 : 1;
	}
	return 1;
}

i32 CanStartTunnelAt(i32 x, i32 y, i32 level)
{
	if (level != 1 || !IsDiggableTunnelCell(x, y))
	{
		return 0;
	}
	static const i32 offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
	for (const auto& offset : offsets)
	{
		const i32 nx = x + offset[0];
		const i32 ny = y + offset[1];
		if (IsGridCell(nx, ny, 1) && (CellWords[CellIndex(nx, ny)] & CellTunnelOpen))
		{
			return 1;
		}
	}
	return 0;
}

CBuilder::~CBuilder()
{
	DropWorkEffects();
	ReleaseRef(currentTower);
	ReleaseRef(previousTower);
	ReleaseRef(site);
	ReleaseRef(building);
}

// Clears the pointer after the release, so ReleaseReferences, StopJob and the destructor can run
// one after another without releasing an object twice.
void CBuilder::ReleaseRef(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}

void CBuilder::DropWorkEffects()
{
	for (CWorldObject*& effect : workEffects)
	{
		StopEffect(effect);
	}
}

void CBuilder::StopEffect(CWorldObject*& effect)
{
	// The effect lets its particles die out and leaves the map by itself.
	if (IsOfClass(effect, eClassFollowingEffect))
	{
		static_cast<CFollowingEffect*>(effect)->DieOut();
	}
	ReleaseRef(effect);
}

// Does nothing when the definition value is 0 or -1. Each slot is handled on its own, so a missing
// attachment point or a failed effect does not prevent the other one.
void CBuilder::StartWorkEffects()
{
	const i32 effectId = Value(80);
	if (effectId == -1 || effectId == 0)
	{
		return;
	}
	for (i32 slot = 0; slot < 2; ++slot)
	{
		CShortTriple offset{};
		if (!model || !GetSlotPosition(model, 36 + slot, direction, offset))
		{
			continue;
		}
		CWorldObject*& held = workEffects[slot];
		// The old effect goes first, which also empties the slot; if the new effect then fails to
		// initialise, the slot stays null.
		StopEffect(held);
		CFollowingEffect* effect = new CFollowingEffect;
		if (!effect->InitFromDefinition(effectId))
		{
			effect->Release();
			continue;
		}
		effect->SetVisibilityMask(GetVisibilityMask());
		CPosition at = position;
		at.x = static_cast<u16>(position.x + offset.x);
		at.y = static_cast<u16>(position.y + offset.y);
		at.z = static_cast<u16>(position.z + offset.z);
		(void)effect->SetPosition(at, 0, 0, 0, 1);
		effect->SetTarget(this);
		// The slot takes over the reference the new effect was created with, and StopEffect gives
		// it back later.
		held = effect;
	}
}

void CBuilder::Enable()
{
	CActive::Enable();
	// The last comparison takes in both tunnel kinds and single-cell changes (7, 8 and 9).
	// Buildings, walls and bridges get no effects here.
	if (unitState == 68 && (jobKind == buildTrench || jobKind == buildFlatTerrain || jobKind >= buildWideTunnel))
	{
		StartWorkEffects();
	}
}

void CBuilder::ReleaseReferences()
{
	ReleaseRef(building);
	ReleaseRef(site);
	ReleaseRef(previousTower);
	ReleaseRef(currentTower);
	DropWorkEffects();
	CMovingUnit::ReleaseReferences();
}

bool CBuilder::IsInsideMap(i32 x, i32 y, i32 level) const
{
	return IsInsideLevelMap(GetLevelMap(), x, y, level) != 0;
}

// Leaves the current work state first, while the job kind, cells and references are still there
// for EndWorkNow, and only then clears them. Without clear, the job stays in place and only the
// state and the effects change. The clearing part leaves terrainChanges alone.
i32 CBuilder::StopJob(i32 clear)
{
	switch (unitState)
	{
	case 63:
		SetUnitState(71);
		break;
	case 64:
		SetUnitState(65);
		break;
	case 66:
	case 67:
	case 68:
		EndWorkNow(69);
		break;
	case 70:
		ClearChangeFlags(0x20);
		SetUnitState(69);
		break;
	default:
		break;
	}
	DropWorkEffects();
	if (!clear)
	{
		return 0;
	}
	jobKind = buildNone;
	ReleaseRef(building);
	ReleaseRef(site);
	jobCells.SetSize(0, -1, 1);
	currentCell.z = 0;
	previousCell.z = 0;
	ReleaseRef(previousTower);
	ReleaseRef(currentTower);
	currentIndex = -1;
	jobTimer = -1;
	nearRamp = 0;
	farRamp = 0;
	return 0;
}

i32 CBuilder::SetJobKind(i32 kind)
{
	StopJob(1);
	if (kind >= buildWall && kind <= buildCells)
	{
		jobKind = static_cast<u16>(kind);
	}
	return kind;
}

i32 CBuilder::StopWork()
{
	// Kept aside because StopJob (1) resets the kind; new cells can then be added without choosing
	// the kind again.
	const u16 kind = jobKind;
	StopJob(1);
	jobKind = kind;
	return 0;
}

void CBuilder::PlanLine(CPointArray& out, i32 x0, i32 y0, i32 x1, i32 y1)
{
	out.SetSize(0, -1, 0);
	PlanLineCells(jobKind, out, Cell(x0, y0, 0), Cell(x1, y1, 0), position, 1);
}

// The search includes start itself and treats a negative start as 0. Cells opened since the line
// was planned are passed over, because the grid is read again here. On failure currentIndex keeps
// its value, but the emptied list makes it invalid for HasJobCells and GetJobCell.
i32 CBuilder::SeekTunnelCell(i32 start)
{
	for (i32 i = start < 0 ? 0 : start; i < jobCells.Count(); ++i)
	{
		const CMapPoint& cell = jobCells[i];
		if (cell.z == 1 && IsGridCell(cell.x, cell.y, 1) && !(CellWords[CellIndex(cell.x, cell.y)] & CellTunnelOpen))
		{
			currentIndex = i;
			return 1;
		}
	}
	jobCells.SetSize(0, -1, 1);
	return 0;
}

// The first line of a job has to offer a workable cell, while later lines are appended as they are
// and answer 1 whatever their marks. Bridges take one line only: a second is refused while cells
// or a ramp phase remain.
i32 CBuilder::AddJobLine(i32 x0, i32 y0, i32 level0, i32 x1, i32 y1, i32 level1)
{
	if (!IsInsideMap(x0, y0, level0) || !IsInsideMap(x1, y1, level1))
	{
		return 0;
	}
	const i32 kind = jobKind;
	if (IsLineKind(kind))
	{
		if (level0 == 1 || level1 == 1)
		{
			return 0;
		}
		if (jobCells.Count() > 0)
		{
			// PlanLine empties the array it fills, so planning straight into jobCells would lose
			// the cells already queued.
			CPointArray scratch;
			PlanLine(scratch, x0, y0, x1, y1);
			for (const CMapPoint& cell : scratch)
			{
				jobCells.Add(cell);
			}
			return 1;
		}
		PlanLine(jobCells, x0, y0, x1, y1);
		// Marks 0, 0, 1, 0, 1 become 1, 0, 1: only the leading blocked cells go. Those further
		// along stay, and NextJobCell tests them again when they reach the front.
		i32 leading = 0;
		while (leading < jobCells.Count() && jobCells[leading].z == 0)
		{
			++leading;
		}
		DropLeadingCells(jobCells, leading);
		return jobCells.Count() > 0 ? 1 : 0;
	}
	if (IsTunnelKind(kind))
	{
		if (level0 != 1 || level1 != 1)
		{
			return 0;
		}
		const i32 wide = kind == buildWideTunnel ? 1 : 0;
		if (jobCells.Count() > 0)
		{
			CPointArray scratch;
			PlanTunnelLine(Cell(x0, y0, 1), Cell(x1, y1, 1), wide, scratch);
			for (const CMapPoint& cell : scratch)
			{
				jobCells.Add(cell);
			}
			return 1;
		}
		currentIndex = 0;
		PlanTunnelLine(Cell(x0, y0, 1), Cell(x1, y1, 1), wide, jobCells);
		return SeekTunnelCell(0);
	}
	if (IsBridgeKind(kind))
	{
		if (level0 == 1 || level1 == 1 || jobCells.Count() > 0 || InRampPhase())
		{
			return 0;
		}
		return PlanBridgeJob(x0, y0, level0, x1, y1, level1);
	}
	return 0;
}

i32 CBuilder::CanAddJobCell(i32 x, i32 y, i32 level)
{
	if (!IsInsideMap(x, y, level))
	{
		return 0;
	}
	// For line jobs this is stricter than AddJobCell once the list has cells, since that method
	// then also appends a cell that cannot be worked at present.
	if (IsLineKind(jobKind) && level != 1)
	{
		return CanWorkOnCell(jobKind, x, y, level, position, 1, 0);
	}
	if (IsTunnelKind(jobKind) && level == 1)
	{
		return IsDiggableTunnelCell(x, y);
	}
	return 0;
}

// Asked by the script entry points before they add anything; direct calls of AddJobLine and
// AddJobCell do not pass through this limit.
bool CBuilder::PlanFull()
{
	if (jobCells.Count() < MaxScriptPlanCells)
	{
		return false;
	}
	ReportRunningHostCall();
	return true;
}

i32 CBuilder::AddJobCell(i32 x, i32 y, i32 level)
{
	if (!IsInsideMap(x, y, level))
	{
		return 0;
	}
	if (IsLineKind(jobKind) && level != 1)
	{
		const i32 mark = CanWorkOnCell(jobKind, x, y, level, position, 1, 0);
		// Only the first cell must be workable now. A later one is stored with its mark, even 0,
		// and judged again when its turn comes.
		if (jobCells.Count() == 0 && mark != 1)
		{
			return 0;
		}
		jobCells.Add(CMapPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(mark)});
		return 1;
	}
	if (IsTunnelKind(jobKind) && level == 1)
	{
		if (!IsDiggableTunnelCell(x, y))
		{
			return 0;
		}
		jobCells.Add(CMapPoint{static_cast<u16>(x), static_cast<u16>(y), 1});
		if (jobCells.Count() == 1)
		{
			currentIndex = 0;
		}
		return 1;
	}
	return 0;
}

// For line jobs the finished front cell moves to currentCell and the old currentCell to
// previousCell, which IsWorkPosition uses for trenches. With cells A, B, C and B blocked by now, A
// becomes current, B is dropped and C is left in front. An answer of 0 means the list has run out.
i32 CBuilder::NextJobCell()
{
	const i32 kind = jobKind;
	if (IsLineKind(kind))
	{
		if (jobCells.Count() == 0)
		{
			return 0;
		}
		previousCell = currentCell;
		currentCell = jobCells[0];
		currentCell.z = 1;
		DropLeadingCells(jobCells, 1);
		if (jobCells.Count() == 0)
		{
			return 0;
		}
		if (kind == buildWall && buildingWalls)
		{
			// Towers keep their spacing: the next one must lie more than 3 cells from the tower
			// cell just finished, unless it is the last cell of the line.
			return ValidateLineStart(buildWall, jobCells, Cell(currentCell.x, currentCell.y, 0), position, 1, 1);
		}
		while (jobCells.Count() > 0)
		{
			CMapPoint& first = jobCells[0];
			first.z = static_cast<u16>(CanWorkOnCell(kind, first.x, first.y, Level(), position, 1, 1));
			if (first.z == 1)
			{
				return 1;
			}
			DropLeadingCells(jobCells, 1);
		}
		return 0;
	}
	if (IsTunnelKind(kind))
	{
		return SeekTunnelCell(currentIndex + 1);
	}
	if (IsBridgeKind(kind))
	{
		// A ramp phase has no cell of its own, so the index stands still during it. When the last
		// piece is done the list is emptied, but AdvanceBridgePhase still decides, as the far ramp
		// may be due.
		if (!InRampPhase())
		{
			++currentIndex;
			if (currentIndex >= jobCells.Count())
			{
				jobCells.SetSize(0, -1, 1);
			}
		}
		return AdvanceBridgePhase();
	}
	return 0;
}

// The reach depends on the kind. With the job cell at (10, 10), a wall accepts only its four
// direct neighbours, levelling and cell changes also (11, 11), and a trench up to two cells away,
// such as (12, 11). The job cell itself is refused for all of these, except that a trench may be
// worked from the previous cell.
i32 CBuilder::IsWorkPosition(i32 x, i32 y, i32 level)
{
	const i32 kind = jobKind;
	const bool hasCells = jobCells.Count() > 0;
	const i32 fx = hasCells ? jobCells[0].x : 0;
	const i32 fy = hasCells ? jobCells[0].y : 0;
	const bool indexValid = currentIndex >= 0 && currentIndex < jobCells.Count();
	switch (kind)
	{
	case buildWall:
		// Walls of towers also keep off the link line from the previous tower to the cell.
		return level == 0 && hasCells && IsFourNeighbour(x, y, fx, fy) && IsOffTowerLink(x, y) ? 1 : 0;
	case buildTrench:
	{
		if (previousCell.z && x == previousCell.x && y == previousCell.y)
		{
			return 1;
		}
		if (!hasCells || (x == fx && y == fy))
		{
			return 0;
		}
		const i32 dx = x > fx ? x - fx : fx - x;
		const i32 dy = y > fy ? y - fy : fy - y;
		return dx <= 2 && dy <= 2 ? 1 : 0;
	}
	case buildFlatTerrain:
	case buildCells:
	{
		if (level != 0 || !hasCells || (x == fx && y == fy))
		{
			return 0;
		}
		const i32 dx = x > fx ? x - fx : fx - x;
		const i32 dy = y > fy ? y - fy : fy - y;
		return dx <= 1 && dy <= 1 ? 1 : 0;
	}
	case buildWideBridge:
	case buildNarrowBridge:
		if (level != 0)
		{
			return 0;
		}
		if (InRampPhase())
		{
			const i32 dx = x > workX ? x - workX : workX - x;
			const i32 dy = y > workY ? y - workY : workY - y;
			return dx <= 1 && dy <= 1 ? 1 : 0;
		}
		return indexValid && IsFourNeighbour(x, y, jobCells[currentIndex].x, jobCells[currentIndex].y) ? 1 : 0;
	case buildWideTunnel:
	case buildNarrowTunnel:
		return level == 1 && indexValid && IsFourNeighbour(x, y, jobCells[currentIndex].x, jobCells[currentIndex].y)
				   ? 1
				   : 0;
	default:
		return 0;
	}
}

i32 CBuilder::CanWorkFrom(i32 x, i32 y, i32 level)
{
	if (!IsInsideMap(x, y, level))
	{
		return 0;
	}
	if (jobKind == buildBuilding)
	{
		// Adjacency is measured from the planned cell and direction, not from where the site
		// stands, so the test also works before the site is on the grid.
		const CMapObject* held = IsOfClass(site, eClassMapObject) ? static_cast<const CMapObject*>(site) : nullptr;
		return held && held->IsAdjacentAt(buildX, buildY, buildLevel, buildDirection, x, y, level) ? 1 : 0;
	}
	return jobKind >= buildWall && jobKind <= buildCells ? IsWorkPosition(x, y, level) : 0;
}

// The ramp phase is asked before the index, since its work position replaces the job cell while it
// runs. Without a job cell the builder's own cell is the answer, so callers that must tell the two
// apart need HasJobCells.
void CBuilder::GetJobCell(i32& x, i32& y, i32& level)
{
	const i32 kind = jobKind;
	const bool indexValid = currentIndex >= 0 && currentIndex < jobCells.Count();
	if (IsLineKind(kind) && jobCells.Count() > 0)
	{
		x = jobCells[0].x;
		y = jobCells[0].y;
		level = 0;
		return;
	}
	if (IsBridgeKind(kind) && InRampPhase())
	{
		x = workX;
		y = workY;
		level = 0;
		return;
	}
	if ((IsBridgeKind(kind) || IsTunnelKind(kind)) && indexValid)
	{
		x = jobCells[currentIndex].x;
		y = jobCells[currentIndex].y;
		level = IsTunnelKind(kind) ? 1 : 0;
		return;
	}
	x = CellX();
	y = CellY();
	level = Level();
}

// This getter and the two after it each look the cell up anew, so the three values belong together
// only if the job does not move on between the calls.
i32 CBuilder::GetJobCellX()
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	GetJobCell(x, y, level);
	return x;
}

i32 CBuilder::GetJobCellY()
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	GetJobCell(x, y, level);
	return y;
}

i32 CBuilder::GetJobCellLevel()
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	GetJobCell(x, y, level);
	return level;
}

i32 CBuilder::HasJobCells()
{
	const i32 kind = jobKind;
	if (IsLineKind(kind))
	{
		return jobCells.Count() > 0 ? 1 : 0;
	}
	// A ramp counts as work even with an empty list, because the far ramp can follow after the
	// last bridge cell has been dropped.
	if (IsBridgeKind(kind) && InRampPhase())
	{
		return 1;
	}
	if (IsBridgeKind(kind) || IsTunnelKind(kind))
	{
		return currentIndex >= 0 && currentIndex < jobCells.Count() ? 1 : 0;
	}
	return 0;
}

// The same calls read and write, so the order and width of these items are the save format:
// moving, adding or resizing one makes existing records unreadable.
void CBuilder::WalkBuilderRecord(CRecordIo& io)
{
	io.Value(jobKind);
	io.Counted(building);
	io.Counted(site);
	io.Value(buildX);
	io.Value(buildY);
	io.Value(buildLevel);
	io.Value(buildDirection);
	io.Value(workX);
	io.Value(workY);
	io.Value(workLevel);
	io.Value(rampHeading);
	io.Value(animationCount);
	io.Value(animationStep);
	io.Value(jobTimer);
	// The direction byte goes into the record a second time.
	io.Value(buildDirection);
	io.Value(buildingWalls);
	io.Array(jobCells);
	static_assert(sizeof(CMapPoint) == 6, "a cell is three 16-bit values in the record");
	io.Value(currentCell);
	io.Value(previousCell);
	io.Array(terrainChanges);
	io.Counted(previousTower);
	io.Counted(currentTower);
	io.Value(vertexMask);
	io.Value(levelHeight);
	io.Value(levelStep);
	io.Value(nearRamp);
	io.Value(farRamp);
	io.Value(rampChanges);
	io.Value(farRampDue);
	io.Value(rampRect);
	io.Value(currentIndex);
	io.Value(deckHeight);
	io.Value(nearDirection);
	io.Value(farDirection);
	io.Counted(workEffects[0]);
	io.Counted(workEffects[1]);
}

// The base record comes first here and in Load, and the builder's items follow directly after it.
int CBuilder::Save(CStream& stream)
{
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkBuilderRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CBuilder::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkBuilderRecord(io);
	if (stream.status != 0)
	{
		return 0;
	}
	// A damaged record must not name a job kind, a cell or a change outside what the grids hold.
	if (jobKind > buildCells || currentIndex < -1 || currentIndex > jobCells.Count() || rampChanges < 0 ||
		rampChanges > terrainChanges.Count())
	{
		RefuseRecord(stream);
		return 0;
	}
	for (const CMapPoint& cell : jobCells)
	{
		if (!IsGridCell(cell.x, cell.y, 0) || cell.z > 2)
		{
			RefuseRecord(stream);
			return 0;
		}
	}
	return 1;
}
