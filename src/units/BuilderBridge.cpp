// The builder's bridge jobs: the plan with its two ramps, the near ramp that reshapes the bank behind the start row,
// one bridge piece a job cell (through its construction site when it has one), and the far ramp beyond the landing
// row. The near ramp's terrain changes come first in the builder's terrain changes, the far ramp's after them;
// `rampChanges` counts the leading records of the ramp that runs.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "objects/PassiveObject.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

#include <cstdlib>

namespace
{
/** A remembered bridge-end cell with no code. */
constexpr u16 NoEndCode = 0xFFFF;
/** Ticks of a ramp phase. */
constexpr i32 RampTicks = 100;

/** One of eight headings: @p heading less @p offset, the low five bits cleared. */
u8 EighthHeading(i32 heading, i32 offset)
{
	// Headings run 0 to 255 for a full turn. A negative difference wraps before rounding down:
	// heading 10 less offset 20 is -10, then 246, then 224.
	return static_cast<u8>(((heading - offset) & 0xFF) & ~31);
}

i32 HeadingFromTo(i32 x, i32 y, i32 tx, i32 ty)
{
	// Two equal points give no direction, so 64 stands in for it.
	return tx == x && ty == y ? 64 : HeadingTowards(tx - x, ty - y);
}
} // namespace

// The builder's own cell passes whatever its occupancy or surface, because the builder itself may
// be what occupies it.
bool CBuilder::IsBridgeWorkCell(i32 x, i32 y) const
{
	if (!IsGridCell(x, y, 0))
	{
		return false;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	const bool open = GetOccupancyCode(word, 0) == 0 && GetSurfaceKind(word) != eCellKindBridge;
	return open || (x == CellX() && y == CellY());
}

// Turns the ramp vertices of one end into timed height changes. A delta of 250 gives a step of 2:
// 100 ticks make 200, and FinishRampRecords applies the last 50.
void CBuilder::AddRampChanges(const SBridgePlan& plan, i32 far)
{
	SRampVertex vertices[16];
	const i32 count = CollectRampVertices(plan, far, vertices, 16);
	for (i32 i = 0; i < count; ++i)
	{
		const SRampVertex& v = vertices[i];
		const i32 target = v.kind == 1 ? plan.deck : plan.deck - 32;
		const i32 delta = target - VertexHeight(v.x, v.y);
		i32 step = delta / RampTicks;
		// BridgeWorkStep skips a height change of 64 or more, so the step is held within 63 either
		// way.
		step = step > 63 ? 63 : (step < -63 ? -63 : step);
		// A vertex already at its target keeps still; a step of 1 would leave it one off.
		step = step != 0 || delta == 0 ? step : (delta < 0 ? -1 : 1);
		terrainChanges.Add(CTerrainChange{static_cast<u8>(v.x), static_cast<u8>(v.y), static_cast<u8>(v.kind),
										  static_cast<i8>(step), delta, 0, 0});
	}
}

// Bounds the chosen records and widens the result by 3 on the low side and 4 on the high side: one
// vertex at (10, 20) gives 7, 17, 14, 24. When no record qualifies, rampRect keeps its former
// values.
void CBuilder::SetRampRect(i32 from, i32 count, bool edgesOnly)
{
	bool any = false;
	for (i32 i = from; i < from + count && i < terrainChanges.Count(); ++i)
	{
		const CTerrainChange& change = terrainChanges[i];
		if (edgesOnly && change.kind != 1)
		{
			continue;
		}
		if (!any)
		{
			rampRect[0] = rampRect[2] = change.x;
			rampRect[1] = rampRect[3] = change.y;
			any = true;
		}
		rampRect[0] = change.x < rampRect[0] ? change.x : rampRect[0];
		rampRect[1] = change.y < rampRect[1] ? change.y : rampRect[1];
		rampRect[2] = change.x > rampRect[2] ? change.x : rampRect[2];
		rampRect[3] = change.y > rampRect[3] ? change.y : rampRect[3];
	}
	if (any)
	{
		rampRect[0] -= 3;
		rampRect[1] -= 3;
		rampRect[2] += 4;
		rampRect[3] += 4;
	}
}

// Returns 1 with a work cell and heading set, either for the near ramp or for the first piece
// still to lay, and 0 when there is no plan or nowhere to stand. The old job's cells and changes
// are cleared before planning, so a failed plan leaves none behind.
i32 CBuilder::PlanBridgeJob(i32 x0, i32 y0, i32 level0, i32 x1, i32 y1, i32 level1)
{
	const i32 wide = jobKind == buildWideBridge ? 1 : 0;
	nearRamp = 0;
	farRamp = 0;
	farRampDue = 0;
	rampChanges = 0;
	currentIndex = 0;
	currentCell.z = NoEndCode;
	previousCell.z = NoEndCode;
	jobCells.SetSize(0, -1, 1);
	terrainChanges.SetSize(0, -1, 1);
	SBridgePlan plan;
	if (!PlanBridge(wide, CCellPoint{static_cast<u16>(x0), static_cast<u16>(y0), static_cast<u16>(level0)},
					CCellPoint{static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(level1)}, plan))
	{
		return 0;
	}
	for (const CMapPoint& cell : plan.cells)
	{
		jobCells.Add(cell);
	}
	deckHeight = plan.deck;
	nearDirection = plan.nearDirection;
	farDirection = plan.farDirection;
	AddRampChanges(plan, 0);
	// The count must be taken before the far ramp's records are added, since it marks where the
	// near ramp's records end.
	rampChanges = terrainChanges.Count();
	SetRampRect(0, rampChanges, true);
	AddRampChanges(plan, 1);

	// A wide bridge starts with a row of two cells. One start cell that is not yet bridge is
	// enough to call for the near ramp.
	const i32 startCells = wide ? 2 : 1;
	bool fromBank = false;
	for (i32 i = 0; i < startCells; ++i)
	{
		fromBank = fromBank || !IsBridgeCell(jobCells[i].x, jobCells[i].y);
	}
	if (fromBank)
	{
		// The builder reshapes the bank from the land behind the start row.
		static const i32 behindX[4] = {0, 0, -1, 1};
		static const i32 behindY[4] = {-1, 1, 0, 0};
		// Codes 0 to 3 index the tables above; a larger one, such as 255 for no direction, falls
		// back to 0.
		const i32 code = nearDirection < 4 ? nearDirection : 0;
		CMapPoint stand{0, 0, 0};
		i32 found = 0;
		i32 bx = 0;
		i32 by = 0;
		for (i32 i = 0; i < startCells && !found; ++i)
		{
			if (IsBridgeCell(jobCells[i].x, jobCells[i].y))
			{
				continue;
			}
			bx = jobCells[i].x + behindX[code];
			by = jobCells[i].y + behindY[code];
			// The search stops at the first success, so bx and by still name the bank cell that
			// the heading below is computed from.
			found = FindStandCellNear(bx, by, 0, stand);
		}
		if (!found)
		{
			return 0;
		}
		workX = static_cast<u8>(stand.x);
		workY = static_cast<u8>(stand.y);
		workLevel = 0;
		rampHeading = EighthHeading(HeadingFromTo(stand.x, stand.y, bx, by), Value(59));
		jobTimer = RampTicks;
		nearRamp = 1;
		return 1;
	}
	// The bridge continues an existing one: no near ramp.
	rampChanges = 0;
	// The start row is already bridge here, so work begins at the row after it.
	currentIndex = startCells;
	if (!SkipBuiltBridgeCells())
	{
		return 0;
	}
	CMapPoint stand{0, 0, 0};
	if (!FindBridgeWorkPosition(currentIndex, stand))
	{
		return 0;
	}
	workX = static_cast<u8>(stand.x);
	workY = static_cast<u8>(stand.y);
	workLevel = 0;
	rampHeading =
		EighthHeading(HeadingFromTo(stand.x, stand.y, jobCells[currentIndex].x, jobCells[currentIndex].y), Value(58));
	return 1;
}

bool CBuilder::IsBridgeCell(i32 x, i32 y) const
{
	return IsGridCell(x, y, 0) && GetSurfaceKind(CellWords[CellIndex(x, y)]) == eCellKindBridge;
}

// Moves currentIndex to the next cell that passes IsBridgeWorkCell, starting with the current one.
// When none is left it empties jobCells and returns 0, which AdvanceBridgePhase takes as the end
// of the laying.
i32 CBuilder::SkipBuiltBridgeCells()
{
	for (i32 i = currentIndex < 0 ? 0 : currentIndex; i < jobCells.Count(); ++i)
	{
		if (IsBridgeWorkCell(jobCells[i].x, jobCells[i].y))
		{
			currentIndex = i;
			return 1;
		}
	}
	jobCells.SetSize(0, -1, 1);
	return 0;
}

// Chooses what follows a finished step: another piece while cells remain, then the far ramp if a
// landing piece asked for it, then 0 for the end of the job.
i32 CBuilder::AdvanceBridgePhase()
{
	nearRamp = 0;
	farRamp = 0;
	if (SkipBuiltBridgeCells())
	{
		return 1;
	}
	if (!farRampDue || terrainChanges.Count() == 0)
	{
		return 0;
	}
	// The far ramp is worked from where the builder already stands, so no work cell is searched.
	workX = static_cast<u8>(CellX());
	workY = static_cast<u8>(CellY());
	workLevel = 0;
	// Cleared here so that the far ramp is started once.
	farRampDue = 0;
	static const i32 headings[4] = {0, 128, 192, 64};
	rampHeading = EighthHeading(farDirection < 4 ? headings[farDirection] : 0, Value(60));
	farRamp = 1;
	rampChanges = terrainChanges.Count();
	jobTimer = RampTicks;
	SetRampRect(0, rampChanges, false);
	return 1;
}

// Finds where to stand for a piece: the first cell from nearby land, later ones from an adjoining
// bridge cell laid before.
i32 CBuilder::FindBridgeWorkPosition(i32 index, CMapPoint& out)
{
	if (index < 0 || index >= jobCells.Count())
	{
		return 0;
	}
	if (index == 0)
	{
		return FindStandCellNear(jobCells[0].x, jobCells[0].y, 0, out);
	}
	const CMapPoint cell = jobCells[index];
	// Three cells back are enough to reach the previous row of a wide bridge: for index 4 the
	// cells 3, 2 and 1 are tried. The builder's own cell is accepted although it is occupied.
	for (i32 back = index - 1; back >= index - 3 && back >= 0; --back)
	{
		const CMapPoint before = jobCells[back];
		const i32 distance = std::abs(before.x - cell.x) + std::abs(before.y - cell.y);
		const bool own = before.x == CellX() && before.y == CellY();
		if (distance == 1 && IsBridgeCell(before.x, before.y) &&
			(GetOccupancyCode(CellWords[CellIndex(before.x, before.y)], 0) == 0 || own))
		{
			out = CMapPoint{before.x, before.y, 0};
			return 1;
		}
	}
	// The second cell of a wide start row may have no bridge beside it yet, so it can also be laid
	// from land.
	if (jobKind == buildWideBridge && index == 1)
	{
		return FindStandCellNear(cell.x, cell.y, 0, out);
	}
	return 0;
}

i32 CBuilder::CheckBridgeStart()
{
	if (InRampPhase())
	{
		return 1;
	}
	return currentIndex >= 0 && currentIndex < jobCells.Count() &&
				   IsBridgeWorkCell(jobCells[currentIndex].x, jobCells[currentIndex].y)
			   ? 1
			   : 0;
}

// Returns 0 when the step cannot start, 1 while money is lacking and 2 once work has begun.
i32 CBuilder::StartBridgeStep()
{
	if (InRampPhase())
	{
		bool marked = false;
		for (i32 i = 0; i < rampChanges && i < terrainChanges.Count(); ++i)
		{
			const CTerrainChange& change = terrainChanges[i];
			if (change.kind == 1)
			{
				u8& corner = CornerKindLayer[CellIndex(change.x, change.y)];
				// Replaces the low three bits with 3 and keeps the other bits of the corner.
				corner = static_cast<u8>((corner & ~7) | 3);
				(void)RedrawMinimapCell(8, change.x, change.y, 0);
				marked = true;
			}
		}
		if (marked)
		{
			UpdateLand(rampRect[0], rampRect[1], rampRect[2], rampRect[3], 0);
		}
		return 2;
	}
	if (!CheckBridgeStart())
	{
		return 0;
	}
	const CMapPoint cell = jobCells[currentIndex];
	i32 end = -1;
	// A cell with z 0 gets no piece; one with z 2 belongs to an end row and needs an end
	// direction.
	if (cell.z == 0)
	{
		ReleaseRef(site);
		return 0;
	}
	if (cell.z == 2)
	{
		const bool startRow = currentIndex == 0 || (currentIndex == 1 && jobKind == buildWideBridge);
		end = startRow ? nearDirection : farDirection;
		end = end == 255 ? -1 : end;
		if (!startRow)
		{
			// Up to two landing cells are remembered, with z reused for the end direction, so that
			// BridgeWorkStep can adjust their pieces after the far ramp.
			farRampDue = 1;
			CMapPoint& remembered = currentCell.z == NoEndCode ? currentCell : previousCell;
			remembered = CMapPoint{cell.x, cell.y, static_cast<u16>(end < 0 ? NoEndCode : end)};
		}
	}
	i32 version = 0;
	i32 heading = 0;
	CPassiveObject::ConnectionMaskAt(reinterpret_cast<const u16*>(&jobCells[0]), jobCells.Count(), currentIndex, end,
									 deckHeight, version, heading);
	// The high 16 bits name the table and the low 16 the version: 0x00120003 with version 5
	// becomes 0x00120005.
	const i32 pieceId = static_cast<i32>((static_cast<u32>(Value(52)) & 0xFFFF0000u) | static_cast<u32>(version));
	return LayPieceAsSite(pieceId, cell.x, cell.y, 0, heading, deckHeight, end);
}

// Applies what the rounded steps left over, then removes the finished ramp's records and moves the
// others to the front. With height 500, delta 250 and 200 done, the vertex ends at 550. A
// remainder of 64 or more is not applied.
void CBuilder::FinishRampRecords()
{
	const i32 count = rampChanges < terrainChanges.Count() ? rampChanges : terrainChanges.Count();
	for (i32 i = 0; i < count; ++i)
	{
		const CTerrainChange& change = terrainChanges[i];
		const i32 h = VertexHeight(change.x, change.y);
		i32 n = h + change.delta - change.done;
		n = n < 0 ? 0 : n;
		if (std::abs(n - h) < 64)
		{
			SetLandVertex(change.x, change.y, Level(), n);
		}
	}
	const i32 total = terrainChanges.Count();
	for (i32 i = count; i < total; ++i)
	{
		terrainChanges[i - count] = terrainChanges[i];
	}
	terrainChanges.SetSize(total - count, -1, 1);
	rampChanges = 0;
}

// Returns 1 while work goes on and 0 when it has ended. In a ramp phase a positive timer moves the
// vertices one step, 0 completes the ramp and -1 marks it as completed.
i32 CBuilder::BridgeWorkStep()
{
	if (InRampPhase())
	{
		if (jobTimer > 0)
		{
			--jobTimer;
			i32 kept = 0;
			// Fixed before the loop, because rampChanges drops as records finish while i still
			// runs over the old positions.
			const i32 count = rampChanges < terrainChanges.Count() ? rampChanges : terrainChanges.Count();
			for (i32 i = 0; i < terrainChanges.Count(); ++i)
			{
				CTerrainChange change = terrainChanges[i];
				if (i < count)
				{
					// Ramps are made also beside buildings; only the limit of a step holds.
					const i32 h = VertexHeight(change.x, change.y);
					const i32 n = h + change.step < 0 ? 0 : h + change.step;
					if (std::abs(n - h) < 64)
					{
						SetLandVertex(change.x, change.y, Level(), n);
					}
					change.done += change.step;
					// A finished record is left out of the compacted list, so FinishRampRecords
					// will not touch it again.
					if (std::abs(change.done) >= std::abs(change.delta))
					{
						--rampChanges;
						continue;
					}
				}
				terrainChanges[kept++] = change;
			}
			terrainChanges.SetSize(kept, -1, 1);
			return 1;
		}
		if (jobTimer < 0)
		{
			return 0;
		}
		jobTimer = -1;
		FinishRampRecords();
		if (farRamp)
		{
			// The landing row's pieces meet the reshaped bank.
			for (CMapPoint* remembered : {&currentCell, &previousCell})
			{
				if (remembered->z == NoEndCode)
				{
					continue;
				}
				CMapObjectHolder held;
				if (CPassiveObject* piece =
						static_cast<CPassiveObject*>(FindBridgeInCell(remembered->x, remembered->y, 0, held)))
				{
					// The z value holds the end direction saved by StartBridgeStep. Resetting it
					// afterwards frees the slot.
					piece->SetVariant(static_cast<i16>(remembered->z));
					piece->UpdateBridgeCellBits();
				}
				remembered->z = NoEndCode;
			}
		}
		UpdateLand(rampRect[0], rampRect[1], rampRect[2], rampRect[3], 0);
		return 0;
	}
	// Laying pieces: the site of the piece is watched as a building site is.
	return BuildingWorkStep();
}
