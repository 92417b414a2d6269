/*
 * Plans a bridge by tracing the cells between two surface points, marking each one as end, span or
 * outside, and working out one deck height for the whole bridge. PlanBridge runs the narrow or
 * wide planner, cuts the list at the first mark 0 and derives the end codes; the planners walk
 * outward from the start row and ask the fit functions for a landing before they accept a cell as
 * span. CollectRampVertices then turns a finished plan into the land vertices to reshape, and
 * LayInstantBridge applies both ends before it hands out the pieces. The tunnel code shares the
 * instant builders but digs cells on level 1. Results go straight into the shared terrain, ground,
 * cell and corner arrays.
 */
#include "units/BridgePlanner.h"

#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "objects/PassiveObject.h"
#include "units/Builder.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/WorldObject.h"

#include <cstdlib>

namespace
{
/** Ground more than this far below the deck ends a bridge. */
constexpr i32 DeepestSpan = 512;
/** A landing deck is lifted this much above the higher of its two ends. */
constexpr i32 LandingLift = 64;
/** A deck rises this much above ground it follows. */
constexpr i32 DeckRise = 16;

/** Front neighbour steps of the direction codes. */
constexpr i32 StepX[4] = {0, 0, 1, -1};
// Opposite directions are paired, 0 with 1 along y and 2 with 3 along x; PlanWideBridge relies on
// this when it tries two neighbouring codes for a single row.
constexpr i32 StepY[4] = {1, -1, 0, 0};

i32 V(i32 x, i32 y)
{
	// A vertex outside the grid counts as height 0, so it pulls down any end height averaged from
	// it.
	return IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0;
}

/** The surface cell kind, 15 (nothing) outside the grid. */
u32 Kind(i32 x, i32 y)
{
	// Kind 15 is in none of the bank, firm or gap sets below, so a cell beyond the grid fails each
	// of those tests without a separate check.
	return IsGridCell(x, y, 0) ? GetSurfaceKind(CellWords[CellIndex(x, y)]) : 15;
}

bool Free(i32 x, i32 y)
{
	// A cell outside the grid is not free, so callers may pass neighbour coordinates unchecked.
	return IsGridCell(x, y, 0) && GetOccupancyCode(CellWords[CellIndex(x, y)], 0) == 0;
}

// Kinds an end cell may stand on. This set is wider than IsFirm by 11 and 12, which may carry an
// end but not serve as the ground behind it.
bool IsBank(u32 kind)
{
	return kind <= 4 || kind == 7 || kind == 11 || kind == 12;
}

bool IsFirm(u32 kind)
{
	return kind <= 4 || kind == 7;
}

// Kinds that count as open in front of an end whatever their height; kinds 11 and 12 must also lie
// lower than the end cell, see IsBridgeAbutment.
bool IsGap(u32 kind)
{
	return (kind >= 8 && kind <= 10) || kind == 6;
}

bool IsBridge(i32 x, i32 y)
{
	return Kind(x, y) == eCellKindBridge;
}

/** The deck height of the bridge in cell (x, y); false when there is no bridge object. */
bool BridgeHeight(i32 x, i32 y, i32& height)
{
	CMapObjectHolder held;
	const CMapObject* bridge = FindBridgeInCell(x, y, 0, held);
	if (!bridge)
	{
		return false;
	}
	height = bridge->position.z;
	return true;
}

bool SharesLine(const CMapPoint& a, const CMapPoint& b)
{
	return a.x == b.x || a.y == b.y;
}

bool IsDiagonal(const CMapPoint& a, const CMapPoint& b)
{
	return a.x != b.x && a.y != b.y;
}

// Gives every cell from index from to the end of the list the same mark; a negative index starts
// at 0.
void SetMarks(CPointArray& cells, i32 from, u16 mark)
{
	for (i32 i = from < 0 ? 0 : from; i < cells.Count(); ++i)
	{
		cells[i].z = mark;
	}
}

/** The vertices of cell (x, y)'s land-side edge and the outer ones behind them for an end facing (dx, dy): the two
 * corners on the side away from the bridge. @p rowAlongX: the end row runs along x. */
void EndCellVertices(i32 x, i32 y, bool rowAlongX, i32 dx, i32 dy, i32 (&edge)[2][2], i32 (&outer)[2][2])
{
	if (rowAlongX)
	{
		// The land lies opposite to the running direction: for y = 10 and dy = 5 the edge row is
		// 10 and the outer row 9, while for dy = -5 they are 11 and 12.
		const i32 edgeRow = dy < 1 ? y + 1 : y;
		const i32 outerRow = dy < 1 ? y + 2 : y - 1;
		edge[0][0] = x;
		edge[0][1] = edgeRow;
		edge[1][0] = x + 1;
		edge[1][1] = edgeRow;
		outer[0][0] = x;
		outer[0][1] = outerRow;
		outer[1][0] = x + 1;
		outer[1][1] = outerRow;
	}
	else
	{
		const i32 edgeColumn = dx < 1 ? x + 1 : x;
		const i32 outerColumn = dx < 1 ? x + 2 : x - 1;
		edge[0][0] = edgeColumn;
		edge[0][1] = y;
		edge[1][0] = edgeColumn;
		edge[1][1] = y + 1;
		outer[0][0] = outerColumn;
		outer[0][1] = y;
		outer[1][0] = outerColumn;
		outer[1][1] = y + 1;
	}
}

/** Narrow-planner step 5 for one cell that is not tested as a landing: 1 span, 0 stop. */
i32 SpanCell(const CMapPoint& cell, i32 index, bool extending, i32& running, i32 nearOuter, i32& riseIndex)
{
	if (IsBridge(cell.x, cell.y))
	{
		i32 height = 0;
		// An existing bridge cell can be passed only when the new bridge itself continues a deck,
		// and only at exactly the same height.
		return extending && BridgeHeight(cell.x, cell.y, height) && height == running ? 1 : 0;
	}
	if (!Free(cell.x, cell.y))
	{
		return 0;
	}
	const i32 h = V(cell.x, cell.y);
	// Both limits are exclusive: with running at 600, ground from 89 to 599 is spanned, and ground
	// at 88 ends the bridge.
	if (h < running && h > running - DeepestSpan)
	{
		return 1;
	}
	// Ground that reaches the deck lifts it, unless the bridge extends an existing deck, whose
	// height is fixed. With nearOuter 300 and running 300, ground at 400 differs by 100, less than
	// 144, so running becomes 416. The caller keeps the first such index to undo the rise if no
	// landing follows.
	if (h >= running && !extending && std::abs(h - nearOuter) < BridgeHeightTolerance - DeckRise)
	{
		running = h + DeckRise;
		riseIndex = riseIndex < 0 ? index : riseIndex;
		return 1;
	}
	return 0;
}

/** Steps 2 to 7 of fitting a landing with its edge and outer heights (@p edge, @p outer). */
i32 FitLanding(i32 edge, i32 outer, i32 extending, i32 deck, i32 nearOuter, i32& out)
{
	const i32 t = BridgeHeightTolerance;
	// An extended deck cannot change height, so the landing must come within the tolerance of it.
	if (extending)
	{
		out = deck;
		return std::abs(deck - outer) < t ? 1 : 0;
	}
	// The two banks may differ by less than 320, since one level deck has to serve both.
	if (std::abs(nearOuter - outer) >= 2 * t)
	{
		return 0;
	}
	// Both ends dip below the land behind them, so the deck is raised. With deck 200, nearOuter
	// 300, edge 220 and outer 280, lifted is 284, close enough to both outer heights. If it is too
	// far from either one, the cases below overwrite out.
	if (deck < nearOuter && edge < outer)
	{
		const i32 lifted = (edge > deck ? edge : deck) + LandingLift;
		out = lifted;
		if (std::abs(lifted - nearOuter) < t && std::abs(lifted - outer) < t)
		{
			return 1;
		}
	}
	if (edge < deck)
	{
		// The deck keeps its height unless the far land is out of tolerance; then the mean of both
		// outer heights is used. Deck 500 with edge 400, outer 300 and nearOuter 500 gives 400.
		out = std::abs(deck - outer) >= t ? (outer + nearOuter) / 2 : deck;
		return 1;
	}
	// Here the landing edge is at least as high as the deck, so the edge height is the candidate
	// and is measured against the near land instead.
	out = std::abs(edge - nearOuter) >= t ? (outer + nearOuter) / 2 : edge;
	return 1;
}

bool LandingCell(i32 x, i32 y)
{
	return Free(x, y) && !IsBridge(x, y) && IsBank(Kind(x, y));
}
} // namespace

i32 IsBridgeAbutment(i32 x, i32 y, i32 direction)
{
	if (direction < 0 || direction > 3 || !IsGridCell(x, y, 0))
	{
		return 0;
	}
	const i32 fx = x + StepX[direction];
	const i32 fy = y + StepY[direction];
	const i32 bx = x - StepX[direction];
	const i32 by = y - StepY[direction];
	const u32 kind = Kind(x, y);
	const u32 front = Kind(fx, fy);
	if (IsBank(kind))
	{
		// On land, the cell and the one in front must be free, the front must drop away, and the
		// cell behind must be firm ground for the ramp to rest on.
		const bool frontOpen = Free(fx, fy) && (IsGap(front) || ((front == 11 || front == 12) && V(fx, fy) < V(x, y)));
		return Free(x, y) && frontOpen && IsFirm(Kind(bx, by)) ? 1 : 0;
	}
	if (kind == eCellKindBridge)
	{
		i32 height = 0;
		if (!BridgeHeight(x, y, height))
		{
			return 0;
		}
		// From an existing bridge cell the way forward is either more deck at the same height, a
		// free gap, or free ground below the deck. No firm ground behind is asked for, because the
		// deck is already there.
		if (front == eCellKindBridge)
		{
			i32 frontHeight = 0;
			return BridgeHeight(fx, fy, frontHeight) && frontHeight == height ? 1 : 0;
		}
		if (IsGap(front))
		{
			return Free(fx, fy) ? 1 : 0;
		}
		return IsGridCell(fx, fy, 0) && Free(fx, fy) && V(fx, fy) < height ? 1 : 0;
	}
	return 0;
}

i32 CanStartNarrowBridgeAt(i32 x, i32 y, i32 level)
{
	if (level != 0)
	{
		return 0;
	}
	for (i32 d = 0; d < 4; ++d)
	{
		if (IsBridgeAbutment(x, y, d))
		{
			return 1;
		}
	}
	return 0;
}

i32 CanStartWideBridgeAt(i32 x, i32 y, i32 level)
{
	if (level != 0)
	{
		return 0;
	}
	for (i32 d = 0; d < 4; ++d)
	{
		if (!IsBridgeAbutment(x, y, d))
		{
			continue;
		}
		// Directions 0 and 1 run along y, so the second cell of the row is looked for along x, and
		// the other way round for 2 and 3.
		const bool acrossX = d == 0 || d == 1;
		for (i32 side : {-1, 1})
		{
			if (IsBridgeAbutment(acrossX ? x + side : x, acrossX ? y : y + side, d))
			{
				return 1;
			}
		}
	}
	return 0;
}

void GetNarrowBridgeEndHeights(i32 x, i32 y, i32 dx, i32 dy, i32& edge, i32& outer)
{
	i32 e[2][2];
	i32 o[2][2];
	// Equal distances in x and y count as running along y, the same tie rule as in
	// PlanNarrowBridge.
	EndCellVertices(x, y, !(std::abs(dx) > std::abs(dy)), dx, dy, e, o);
	edge = (V(e[0][0], e[0][1]) + V(e[1][0], e[1][1])) / 2;
	outer = (V(o[0][0], o[0][1]) + V(o[1][0], o[1][1])) / 2;
}

void GetWideBridgeEndHeights(i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, i32& edge, i32& outer)
{
	if (y1 == y2)
	{
		const i32 low = x1 < x2 ? x1 : x2;
		// The row has three vertices: cells at x 4 and 5 use 4, 5 and 6.
		const i32 high = (x1 > x2 ? x1 : x2) + 1;
		const i32 edgeRow = dy < 1 ? y1 + 1 : y1;
		const i32 outerRow = dy < 1 ? y1 + 2 : y1 - 1;
		edge = (V(low, edgeRow) + V(low + 1, edgeRow) + V(high, edgeRow)) / 3;
		outer = (V(low, outerRow) + V(low + 1, outerRow) + V(high, outerRow)) / 3;
		return;
	}
	const i32 low = y1 < y2 ? y1 : y2;
	const i32 high = (y1 > y2 ? y1 : y2) + 1;
	const i32 edgeColumn = dx < 1 ? x1 + 1 : x1;
	const i32 outerColumn = dx < 1 ? x1 + 2 : x1 - 1;
	edge = (V(edgeColumn, low) + V(edgeColumn, low + 1) + V(edgeColumn, high)) / 3;
	outer = (V(outerColumn, low) + V(outerColumn, low + 1) + V(outerColumn, high)) / 3;
}

i32 FitNarrowBridgeEnd(i32 x, i32 y, i32 dx, i32 dy, i32 extending, i32 deck, i32 nearOuter, i32& out)
{
	if (!LandingCell(x, y))
	{
		return 0;
	}
	const bool alongX = std::abs(dx) > std::abs(dy);
	const i32 bx = alongX ? x + (dx > 0 ? 1 : -1) : x;
	const i32 by = alongX ? y : y + (dy > 0 ? 1 : -1);
	if (!IsFirm(Kind(bx, by)))
	{
		return 0;
	}
	i32 edge = 0;
	i32 outer = 0;
	// The direction is negated because at a landing the land lies ahead of the bridge, not behind
	// it. For dy = 5 this picks rows y + 1 and y + 2.
	GetNarrowBridgeEndHeights(x, y, -dx, -dy, edge, outer);
	return FitLanding(edge, outer, extending, deck, nearOuter, out);
}

i32 FitWideBridgeEnd(i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, i32 extending, i32 deck, i32 nearOuter, i32& out)
{
	if (!LandingCell(x1, y1) || !LandingCell(x2, y2))
	{
		return 0;
	}
	// The row's direction comes from its two cells, not from dx and dy, so the firm ground test
	// steps across the row even when the line is slanted.
	const bool rowAlongX = y1 == y2;
	const i32 sx = rowAlongX ? 0 : (dx > 0 ? 1 : -1);
	const i32 sy = rowAlongX ? (dy > 0 ? 1 : -1) : 0;
	if (!IsFirm(Kind(x1 + sx, y1 + sy)) || !IsFirm(Kind(x2 + sx, y2 + sy)))
	{
		return 0;
	}
	i32 edge = 0;
	i32 outer = 0;
	GetWideBridgeEndHeights(x1, y1, x2, y2, -dx, -dy, edge, outer);
	return FitLanding(edge, outer, extending, deck, nearOuter, out);
}

// Walks the traced line once. The first cell that fits as a landing ends the bridge and fixes the
// deck; until then each cell must pass SpanCell, and the first that fails ends it without a
// landing.
i32 PlanNarrowBridge(CCellPoint start, CCellPoint end, CPointArray& out, i32& deck)
{
	if (start.level != 0 || end.level != 0)
	{
		return 0;
	}
	TraceCellLine(start, end, eCellLineThin, &out);
	const i32 n = out.Count();
	if (n == 0)
	{
		return 0;
	}
	const i32 dx = end.x - start.x;
	const i32 dy = end.y - start.y;
	// Picks the longer axis, with a tie going to y: dx = -4, dy = 1 gives 3, and dx = 3, dy = 3
	// gives 0.
	const i32 direction = std::abs(dy) < std::abs(dx) ? (dx > 0 ? 2 : 3) : (dy < 1 ? 1 : 0);
	const CMapPoint first = out[0];
	if (!IsBridgeAbutment(first.x, first.y, direction))
	{
		SetMarks(out, 0, 0);
		return 0;
	}
	const bool extending = IsBridge(first.x, first.y);
	i32 nearDeck = 0;
	i32 nearOuter = 0;
	if (extending)
	{
		if (!BridgeHeight(first.x, first.y, nearDeck))
		{
			return 0;
		}
		// An extended bridge has no ramp at its start, so the deck height stands in for the outer
		// land height too.
		nearOuter = nearDeck;
	}
	else
	{
		GetNarrowBridgeEndHeights(first.x, first.y, dx, dy, nearDeck, nearOuter);
	}
	out[0].z = 2;
	// The deck height assumed so far; SpanCell may raise it, and the landing test then works with
	// the raised value.
	i32 running = nearDeck;
	bool stop = false;
	bool landing = false;
	i32 riseIndex = -1;
	for (i32 i = 1; i < n; ++i)
	{
		CMapPoint& cell = out[i];
		i32 landingDeck = 0;
		if (stop)
		{
			cell.z = 0;
		}
		else if (FitNarrowBridgeEnd(cell.x, cell.y, dx, dy, extending ? 1 : 0, running, nearOuter, landingDeck))
		{
			cell.z = 2;
			deck = landingDeck;
			landing = true;
			stop = true;
		}
		else
		{
			cell.z = static_cast<u16>(SpanCell(cell, i, extending, running, nearOuter, riseIndex));
			stop = cell.z == 0;
		}
	}
	if (landing)
	{
		return 1;
	}
	// Without a landing the deck stays at the near height, so cells accepted under a raised deck
	// no longer fit. With the first rise at index 4, cells 0 to 3 remain.
	if (riseIndex >= 0)
	{
		SetMarks(out, riseIndex, 0);
	}
	deck = nearDeck;
	return 1;
}

// Works like the narrow planner on a band of cells, but first has to pair cells into rows, because
// the traced order does not guarantee that both cells of a row are neighbours in the list. Pairs
// are therefore swapped or shifted in out as they are found, and later code relies on that order.
i32 PlanWideBridge(CCellPoint start, CCellPoint end, CPointArray& out, i32& deck)
{
	if (start.level != 0 || end.level != 0)
	{
		return 0;
	}
	TraceCellLine(start, end, eCellLineWide, &out);
	const i32 n = out.Count();
	if (n == 0)
	{
		return 0;
	}
	if (n == 1)
	{
		out[0].z = 0;
		return 0;
	}
	if (n == 2)
	{
		const CMapPoint a = out[0];
		const CMapPoint b = out[1];
		// A shared row tries directions 0 and 1, a shared column 2 and 3. A diagonal pair gets 4,
		// so the loop does not run and the plan is refused.
		const i32 first = a.y == b.y ? 0 : (a.x == b.x ? 2 : 4);
		for (i32 d = first; d < first + 2 && d < 4; ++d)
		{
			if (IsBridgeAbutment(a.x, a.y, d) && IsBridgeAbutment(b.x, b.y, d))
			{
				out[0].z = 2;
				out[1].z = 2;
				// A single row is all end: its deck lies at the height of its land side.
				i32 outer = 0;
				GetWideBridgeEndHeights(a.x, a.y, b.x, b.y, StepX[d], StepY[d], deck, outer);
				return 1;
			}
		}
		SetMarks(out, 0, 0);
		return 0;
	}
	const i32 dx = end.x - start.x;
	const i32 dy = end.y - start.y;
	const CMapPoint c0 = out[0];
	// Tests both cells as abutments in the direction that crosses their row; a diagonal pair never
	// holds.
	auto pairHolds = [&](const CMapPoint& a, const CMapPoint& b)
	{
		if (a.y == b.y)
		{
			const i32 d = dy < 1 ? 1 : 0;
			return IsBridgeAbutment(a.x, a.y, d) && IsBridgeAbutment(b.x, b.y, d);
		}
		if (a.x == b.x)
		{
			const i32 d = dx < 1 ? 3 : 2;
			return IsBridgeAbutment(a.x, a.y, d) && IsBridgeAbutment(b.x, b.y, d);
		}
		return false;
	};
	if (IsDiagonal(c0, out[1]) || (n == 3 && IsDiagonal(c0, out[2])))
	{
		SetMarks(out, 0, 0);
		return 0;
	}
	// The second candidate for the start cell's partner is cell 2, or cell 3 when cell 2 lies
	// diagonal to the start.
	const i32 k = IsDiagonal(c0, out[2]) && n > 3 ? 3 : 2;
	const bool firstHolds = pairHolds(c0, out[1]);
	const bool secondHolds = !IsDiagonal(c0, out[k]) && pairHolds(c0, out[k]);
	if (!firstHolds && !secondHolds)
	{
		SetMarks(out, 0, 0);
		return 0;
	}
	const CMapPoint ck = out[k];
	// The code below takes cells 0 and 1 as the start row, so the chosen partner moves to index 1.
	// A partner lying across the main run is preferred: with dx = 6 and dy = 1 that is one with
	// the start cell's x.
	const bool across = (ck.x == c0.x && std::abs(dy) < std::abs(dx)) || (ck.y == c0.y && std::abs(dx) < std::abs(dy));
	if (!firstHolds || across)
	{
		std::swap(out[1], out[k]);
	}
	const CMapPoint c1 = out[1];
	bool extending = false;
	i32 nearDeck = 0;
	i32 nearOuter = 0;
	// One bridge cell in the start row is enough to make this an extension, and its height becomes
	// the deck.
	if (IsBridge(c0.x, c0.y) || IsBridge(c1.x, c1.y))
	{
		extending = true;
		const CMapPoint& held = IsBridge(c0.x, c0.y) ? c0 : c1;
		if (!BridgeHeight(held.x, held.y, nearDeck))
		{
			return 0;
		}
		nearOuter = nearDeck;
	}
	else
	{
		GetWideBridgeEndHeights(c0.x, c0.y, c1.x, c1.y, dx, dy, nearDeck, nearOuter);
	}
	out[0].z = 2;
	out[1].z = 2;
	i32 running = nearDeck;
	bool stop = false;
	bool landing = false;
	i32 riseIndex = -1;
	for (i32 i = 2; i < out.Count(); ++i)
	{
		if (stop)
		{
			out[i].z = 0;
			continue;
		}
		const i32 count = out.Count();
		i32 landingDeck = 0;
		bool row = false;
		// A landing needs two cells in line. The next cell in the list is tried first, then the
		// one after it, which is swapped into place if it fits.
		if (i < count - 1 && SharesLine(out[i], out[i + 1]))
		{
			if (FitWideBridgeEnd(out[i].x, out[i].y, out[i + 1].x, out[i + 1].y, dx, dy, extending ? 1 : 0, running,
								 nearOuter, landingDeck))
			{
				row = true;
			}
			else if (i < count - 2 && SharesLine(out[i], out[i + 2]) &&
					 FitWideBridgeEnd(out[i].x, out[i].y, out[i + 2].x, out[i + 2].y, dx, dy, extending ? 1 : 0,
									  running, nearOuter, landingDeck))
			{
				std::swap(out[i + 1], out[i + 2]);
				row = true;
			}
		}
		if (!row)
		{
			// A cell that starts no landing row is judged alone, so its partner gets its own turn
			// on the next pass.
			out[i].z = static_cast<u16>(SpanCell(out[i], i, extending, running, nearOuter, riseIndex));
			stop = out[i].z == 0;
			continue;
		}
		if (i + 2 < count)
		{
			// A cell that the band lists after the landing row but that does not lie beyond it belongs to the span.
			const CMapPoint next = out[i + 2];
			const CMapPoint a = out[i];
			const CMapPoint b = out[i + 1];
			const bool beyondY = dy < 1 ? (next.y < a.y && next.y < b.y) : (next.y > a.y && next.y > b.y);
			const bool beyondX = dx < 1 ? (next.x < a.x && next.x < b.x) : (next.x > a.x && next.x > b.x);
			if (!beyondY && !beyondX)
			{
				// Rotates the three entries so that the landing row stays last. For a row (4,9),
				// (5,9) with dx = 0 and dy = 5, a following (5,8) moves in front of it as span,
				// and i moves on to the row's new first index.
				out[i + 2] = out[i + 1];
				out[i + 1] = out[i];
				out[i] = CMapPoint{next.x, next.y, 1};
				++i;
			}
		}
		out[i].z = 2;
		out[i + 1].z = 2;
		deck = landingDeck;
		landing = true;
		stop = true;
		// Skips the second landing cell; otherwise the stop branch would reset its mark to 0.
		++i;
	}
	if (landing)
	{
		return 1;
	}
	if (riseIndex >= 0)
	{
		SetMarks(out, riseIndex, 0);
	}
	deck = nearDeck;
	return 1;
}

i32 PlanBridge(i32 wide, CCellPoint start, CCellPoint end, SBridgePlan& plan)
{
	// Clears what an earlier plan left behind, so a plan can be reused. After a refusal the cell
	// list is empty and landing is -1, but dx and dy keep their old values.
	plan.cells.SetSize(0, -1, 1);
	plan.wide = wide ? 1 : 0;
	plan.landing = -1;
	plan.nearDirection = 255;
	plan.farDirection = 255;
	const i32 planned =
		wide ? PlanWideBridge(start, end, plan.cells, plan.deck) : PlanNarrowBridge(start, end, plan.cells, plan.deck);
	if (!planned)
	{
		plan.cells.SetSize(0, -1, 1);
		return 0;
	}
	i32 cut = 0;
	while (cut < plan.cells.Count() && plan.cells[cut].z != 0)
	{
		++cut;
	}
	plan.cells.SetSize(cut, -1, 1);
	// A wide bridge needs at least its complete start row.
	if (cut < (wide ? 2 : 1))
	{
		plan.cells.SetSize(0, -1, 1);
		return 0;
	}
	const i32 dx = end.x - start.x;
	const i32 dy = end.y - start.y;
	plan.dx = dx;
	plan.dy = dy;
	const CPointArray& cells = plan.cells;
	const bool alongX = std::abs(dy) < std::abs(dx);
	if (wide)
	{
		const bool differY = cells[0].y != cells[1].y;
		plan.nearDirection = differY ? (cells[0].x != cells[1].x ? 255 : (dx < 1 ? 3 : 2)) : (dy < 1 ? 1 : 0);
	}
	else
	{
		plan.nearDirection = alongX ? (dx < 1 ? 3 : 2) : (dy < 1 ? 1 : 0);
	}
	const i32 rowStart = wide ? 2 : 1;
	for (i32 i = rowStart; i < cut; ++i)
	{
		if (cells[i].z != 2)
		{
			continue;
		}
		// A mark 2 on the last cell has no partner left in the list, and reading cells[i + 1]
		// would run past the end.
		if (wide && i == cut - 1)
		{
			break;
		}
		plan.landing = i;
		if (wide)
		{
			const bool differY = cells[i].y != cells[i + 1].y;
			// The far end faces back towards the start: with dy = 5 the near code is 0 and the far
			// code 1.
			plan.farDirection = differY ? (cells[i].x != cells[i + 1].x ? 255 : (dx >= 0 ? 3 : 2)) : (dy >= 0 ? 1 : 0);
		}
		else
		{
			plan.farDirection = alongX ? (dx >= 0 ? 3 : 2) : (dy >= 0 ? 1 : 0);
		}
		break;
	}
	return 1;
}

i32 CollectRampVertices(const SBridgePlan& plan, i32 far, SRampVertex* out, i32 capacity)
{
	const i32 first = far ? plan.landing : 0;
	// A plan without a landing row has landing -1 and yields no far vertices.
	if (first < 0 || first >= plan.cells.Count())
	{
		return 0;
	}
	const i32 rowCells = plan.wide && first + 1 < plan.cells.Count() ? 2 : 1;
	// Reversed for the far end, so that EndCellVertices finds the land beyond the landing.
	const i32 dx = far ? -plan.dx : plan.dx;
	const i32 dy = far ? -plan.dy : plan.dy;
	const bool rowAlongX =
		rowCells == 2 ? plan.cells[first].y == plan.cells[first + 1].y : !(std::abs(plan.dx) > std::abs(plan.dy));
	i32 count = 0;
	for (i32 c = first; c < first + rowCells; ++c)
	{
		const CMapPoint& cell = plan.cells[c];
		// A cell that already carries a bridge needs no ramp, and its land is left alone.
		if (IsBridge(cell.x, cell.y))
		{
			continue;
		}
		i32 edge[2][2];
		i32 outer[2][2];
		EndCellVertices(cell.x, cell.y, rowAlongX, dx, dy, edge, outer);
		for (i32 v = 0; v < 2; ++v)
		{
			bool known = false;
			for (i32 k = 0; k < count; ++k)
			{
				// Neighbouring cells of a wide row share a corner: cells at x 4 and 5 give 4, 5
				// and 5, 6, and the second 5 is dropped.
				known = known || (out[k].kind == 1 && out[k].x == edge[v][0] && out[k].y == edge[v][1]);
			}
			// Room for two entries is required up front, so an edge vertex is not stored without
			// space for its outer one.
			if (known || !IsGridCell(edge[v][0], edge[v][1], 0) || count + 2 > capacity)
			{
				continue;
			}
			out[count++] = SRampVertex{edge[v][0], edge[v][1], 1};
			// Land already at or below deck - 32 stays as it is. With deck 300, an outer vertex at
			// 290 is listed and one at 268 is not.
			if (IsGridCell(outer[v][0], outer[v][1], 0) && V(outer[v][0], outer[v][1]) > plan.deck - 32)
			{
				out[count++] = SRampVertex{outer[v][0], outer[v][1], 2};
			}
		}
	}
	return count;
}

void SetLandVertex(i32 x, i32 y, i32 level, i32 height)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	// Heights are held to 0 to 8191 before they are narrowed to 16 bits.
	height = height < 0 ? 0 : (height > 0x1FFF ? 0x1FFF : height);
	const i32 index = CellIndex(x, y);
	TerrainHeights[index] = static_cast<u16>(height);
	(void)RedrawMinimapCell(2, x, y, level);
	const u32 word = CellWords[index];
	// The terrain height changes in any case, but the ground height is left alone where the cell
	// is occupied on that level or is a surface bridge cell.
	if (GetOccupancyCode(word, level) == 0 && !(level == 0 && GetSurfaceKind(word) == eCellKindBridge))
	{
		GroundHeights[level * GridCellCount + index] = static_cast<u16>(height);
	}
}

void DigTunnelCell(const CPointArray& cells, i32 index, i32 wide, i32 base)
{
	const i32 count = cells.Count();
	if (index < 0 || index >= count || !IsGridCell(cells[index].x, cells[index].y, 1))
	{
		return;
	}
	const i32 x = cells[index].x;
	const i32 y = cells[index].y;
	const i32 cell = CellIndex(x, y);
	// The open bit guards the lowering, so it has to be tested before it is set below; digging the
	// same cell again does not sink the floor twice. Ground at 1000 goes to 488, and ground below
	// 512 stops at 0 instead of wrapping.
	if (!(CellWords[cell] & CellTunnelOpen))
	{
		u16& ground = GroundHeights[GridCellCount + cell];
		ground = static_cast<u16>(ground >= 512 ? ground - 512 : 0);
	}
	CellWords[cell] |= CellTunnelOpen;
	(void)RedrawMinimapCell(1, x, y, 1);
	// The end rows keep the plain base code. Of 8 cells, indexes 2 to 5 are inner in a wide tunnel
	// and 1 to 6 in a narrow one; index 5 takes base + 1.
	const bool inner = wide ? index >= 2 && index <= count - 3 : index != 0 && index != count - 1;
	TunnelLayer[cell] = static_cast<u8>(base + (inner ? index % 4 : 0));
	if (CurrentLevel)
	{
		(void)CurrentLevel->UpdateTerrainRect(x - 1, y - 1, x + 2, y + 2, 1);
	}
}

namespace
{
/** Reshapes one end of an instant bridge at once. */
void ReshapeInstantEnd(const SBridgePlan& plan, i32 far)
{
	SRampVertex vertices[16];
	const i32 count = CollectRampVertices(plan, far, vertices, 16);
	if (count == 0)
	{
		return;
	}
	// The first vertex is an edge vertex whenever there is one at all, so it can seed the box.
	// Outer vertices do not widen the box; they lie one row away, within the margin added to the
	// update below.
	i32 x0 = vertices[0].x;
	i32 y0 = vertices[0].y;
	i32 x1 = x0;
	i32 y1 = y0;
	for (i32 i = 0; i < count; ++i)
	{
		const SRampVertex& v = vertices[i];
		if (v.kind == 1)
		{
			SetLandVertex(v.x, v.y, 0, plan.deck);
			x0 = v.x < x0 ? v.x : x0;
			y0 = v.y < y0 ? v.y : y0;
			x1 = v.x > x1 ? v.x : x1;
			y1 = v.y > y1 ? v.y : y1;
		}
		else
		{
			SetLandVertex(v.x, v.y, 0, plan.deck - 32);
		}
		u8& corner = CornerKindLayer[CellIndex(v.x, v.y)];
		// Replaces the low three bits with 3 and keeps the rest of the corner entry.
		corner = static_cast<u8>((corner & ~7) | 3);
		(void)RedrawMinimapCell(8, v.x, v.y, 0);
	}
	if (CurrentLevel)
	{
		(void)CurrentLevel->UpdateTerrainRect(x0 - 3, y0 - 3, x1 + 4, y1 + 4, 0);
	}
}

} // namespace

// Needs at least two planned cells. Each piece is passed to lay in list order, from the start row
// outward, with its shape already worked out.
i32 LayInstantBridge(i32 wide, i32 x0, i32 y0, i32 x1, i32 y1, const std::function<void(const SBridgePiece&)>& lay)
{
	SBridgePlan plan;
	if (!PlanBridge(wide, CCellPoint{static_cast<u16>(x0), static_cast<u16>(y0), 0},
					CCellPoint{static_cast<u16>(x1), static_cast<u16>(y1), 0}, plan) ||
		plan.cells.Count() < 2)
	{
		return 0;
	}
	// Both ends are reshaped before any piece is laid, because SetLandVertex does not update the
	// ground height of occupied or bridge cells. The far call does nothing when there is no
	// landing row.
	ReshapeInstantEnd(plan, 0);
	ReshapeInstantEnd(plan, 1);
	const i32 count = plan.cells.Count();
	// The points are handed on as one flat run of 16-bit values, so this depends on the layout of
	// CMapPoint and on the cells lying back to back.
	const u16* line = reinterpret_cast<const u16*>(&plan.cells[0]);
	for (i32 i = 0; i < count; ++i)
	{
		const CMapPoint cell = plan.cells[i];
		if (IsBridge(cell.x, cell.y))
		{
			continue;
		}
		SBridgePiece piece;
		piece.x = cell.x;
		piece.y = cell.y;
		piece.deck = plan.deck;
		if (cell.z == 2)
		{
			// The first row takes the near code and any later end cell the far one; 255, meaning
			// no direction, becomes the -1 that SBridgePiece uses.
			piece.end = i < (wide ? 2 : 1) ? plan.nearDirection : plan.farDirection;
			piece.end = piece.end == 255 ? -1 : piece.end;
		}
		// Fills in version and heading from the cell's place in the whole line, including cells
		// skipped above, so it must run before lay.
		CPassiveObject::ConnectionMaskAt(line, count, i, piece.end, plan.deck, piece.version, piece.heading);
		lay(piece);
	}
	return 1;
}

namespace
{
i32 BuildInstantBridge(i32 wide, i32 x0, i32 y0, i32 x1, i32 y1, i32 pieceDefinition)
{
	return LayInstantBridge(wide, x0, y0, x1, y1,
							[pieceDefinition](const SBridgePiece& p)
							{
								// The version replaces the low 16 bits of the definition id:
								// 0x00050003 with version 7 becomes 0x00050007.
								const i32 id = static_cast<i32>((static_cast<u32>(pieceDefinition) & 0xFFFF0000u) |
																static_cast<u32>(p.version));
								CWorldObject* made = CWorldObject::CreateObjectForDefinition(id);
								CPassiveObject* piece = dynamic_cast<CPassiveObject*>(made);
								if (piece)
								{
									(void)piece->PlaceOnCell(p.x, p.y, p.heading, p.deck, p.end);
								}
								// The reference from creation is given up even when the object
								// turned out not to be a CPassiveObject and was not placed.
								if (made)
								{
									made->Release();
								}
							});
}

i32 BuildInstantTunnel(i32 wide, i32 x0, i32 y0, i32 x1, i32 y1, i32 baseCode)
{
	CPointArray cells;
	if (!PlanTunnelLine(CCellPoint{static_cast<u16>(x0), static_cast<u16>(y0), 1},
						CCellPoint{static_cast<u16>(x1), static_cast<u16>(y1), 1}, wide, cells))
	{
		return 0;
	}
	for (i32 i = 0; i < cells.Count(); ++i)
	{
		// Cells with another mark stay in the list undug, because DigTunnelCell works out ends and
		// piece codes from the index within the full line.
		if (cells[i].z == 1)
		{
			DigTunnelCell(cells, i, wide, baseCode);
		}
	}
	return 1;
}
} // namespace

i32 BuildWideBridge(i32 x0, i32 y0, i32 x1, i32 y1, i32 pieceDefinition)
{
	return BuildInstantBridge(1, x0, y0, x1, y1, pieceDefinition);
}

i32 BuildNarrowBridge(i32 x0, i32 y0, i32 x1, i32 y1, i32 pieceDefinition)
{
	return BuildInstantBridge(0, x0, y0, x1, y1, pieceDefinition);
}

i32 BuildWideTunnel(i32 x0, i32 y0, i32 x1, i32 y1, i32 baseCode)
{
	return BuildInstantTunnel(1, x0, y0, x1, y1, baseCode);
}

i32 BuildNarrowTunnel(i32 x0, i32 y0, i32 x1, i32 y1, i32 baseCode)
{
	return BuildInstantTunnel(0, x0, y0, x1, y1, baseCode);
}
