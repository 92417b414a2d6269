/** @file
 * Air layers of the moving units of chassis kinds 3 and 4 (15 layers above each cell; a unit holds the layers from its
 * entry to its exit layer in each cell of its way, with one free layer above and below): their marks, the layer plan,
 * landing cells and the pushes between aircraft. The flying steps themselves are in units/AirSteps.cpp.
 *
 * Altitude of layer L over a cell of smoothed height h: 2 h + 64 L.
 */
#include "level/AirPlanner.h"
#include "level/LevelMap.h"
#include "units/AirMovementInternal.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"

#include <bit>
#include <climits>

using namespace AirMovementInternal;
using namespace MoveTables;

namespace
{
/** Calls @p visit with every live flying unit of chassis 3 or 4 whose own cell is (x, y), in block-list order, until
 * it answers true. */
template <class Visit>
void ForAircraftInCell(i32 x, i32 y, Visit visit)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	const CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
	for (i32 i = 0; list && i < list->count; ++i)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
		{
			continue;
		}
		CWorldObject* live = entry->GetLiveObject();
		auto* unit = IsOfClass(live, eClassMovingUnit) ? static_cast<CMovingUnit*>(live) : nullptr;
		if (unit && unit->FliesInLayers() && unit->CellX() == x && unit->CellY() == y && visit(*unit))
		{
			return;
		}
	}
}

/** Scratch state of the layer plan, refilled by every plan: one entry per cell of the way. */
constexpr i32 MaxPlanCells = 20;
struct SLayerPlanCell
{
	i32 x;
	i32 y;
	i32 h;          ///< smoothed ground height
	u16 window;     ///< the layers the unit may use in the cell
	bool range;     ///< more than one layer, or widened
	bool ascending; ///< the entry layer is the lower end
};
SLayerPlanCell LayerPlan[MaxPlanCells];

i32 LowestLayer(u16 layers)
{
	return layers ? std::countr_zero(static_cast<u32>(layers)) : -1;
}

i32 HighestLayer(u16 layers)
{
	return layers ? 31 - std::countl_zero(static_cast<u32>(layers)) : -1;
}

/** Layers a..b (either order) as a mask. */
u16 LayerRun(i32 a, i32 b)
{
	const i32 lo = a < b ? a : b;
	const i32 hi = a < b ? b : a;
	return lo < 0 ? 0 : static_cast<u16>(((1u << (hi + 1)) - 1) & ~((1u << lo) - 1) & 0x7FFF);
}

/** The layer of @p layers nearest @p preferred, trying preferred + k before preferred - k; -1 when none. */
i32 NearestLayer(u16 layers, i32 preferred)
{
	preferred = preferred < 0 ? 0 : (preferred > 14 ? 14 : preferred);
	for (i32 k = 0; k <= 14; ++k)
	{
		if (preferred + k <= 14 && (layers & (1u << (preferred + k))))
		{
			return preferred + k;
		}
		if (preferred - k >= 0 && (layers & (1u << (preferred - k))))
		{
			return preferred - k;
		}
	}
	return -1;
}

/** The layers a unit on the ground in cell (x, y) may climb through: the usable ones from layer 0 up to the first
 * closed one, less the topmost of them (it would have no free layer above) unless they reach layer 14; none when
 * layer 0 is closed. */
u16 GroundAirWindow(i32 x, i32 y)
{
	const u16 closed = ClosedAirLayers(x, y);
	i32 top = 0;
	while (top < 15 && !(closed & (1u << top)))
	{
		++top;
	}
	// Layers 0 .. top - 1 are usable.
	if (top < 15)
	{
		--top;
	}
	return top <= 0 ? 0 : static_cast<u16>((1u << top) - 1);
}

/** Grows a window over the free layers next to it (each with a free layer above and below). */
u16 WidenAirWindow(u16 window, u16 closed, i32& changed)
{
	changed = 0;
	for (;;)
	{
		const u16 grown = static_cast<u16>((window | (window << 1) | (window >> 1)) & 0x7FFF);
		i32 unused = 0;
		const u16 next = static_cast<u16>(FindFreeAirLayers(grown, closed, unused, 1) | window);
		if (next == window)
		{
			return window;
		}
		window = next;
		changed = 1;
	}
}

bool HasStepDeltas(const CMovingUnit& u)
{
	return u.stepDx != 0 || u.stepDy != 0 || u.stepDz != 0 || u.stepDHeading != 0;
}
} // namespace

void MarkAirLayers(i32 set, i32 x, i32 y, i32 from, i32 to, i32 margin)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	i32 lo = (from < to ? from : to) - margin;
	i32 hi = (from < to ? to : from) + margin;
	lo = lo < 0 ? 0 : lo;
	hi = hi > 14 ? 14 : hi;
	u16& word = AirLayerGrid[CellIndex(x, y)];
	for (i32 layer = lo; layer <= hi; ++layer)
	{
		word = static_cast<u16>(set ? (word | (1u << layer)) : (word & ~(1u << layer)));
	}
}

u16 ClosedAirLayers(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0) || (SmoothedHeights[CellIndex(x, y)] >> 12) == 15)
	{
		return 0x7FFF;
	}
	const i32 floor = GetObstacleStep(x, y);
	return static_cast<u16>((AirLayerGrid[CellIndex(x, y)] | ((1u << floor) - 1)) & 0x7FFF);
}

u16 FindFreeAirLayers(u16 candidates, u16 closed, i32& changed, i32 margin)
{
	u16 result = 0;
	for (i32 t = 0; t < 15; ++t)
	{
		if (!(candidates & (1u << t)))
		{
			continue;
		}
		bool free = true;
		for (i32 k = t - margin; k <= t + margin && free; ++k)
		{
			// Below layer 0 lies the ground a unit lands on, above layer 14 open sky: both count as free.
			free = k < 0 || k > 14 || !(closed & (1u << k));
		}
		if (free)
		{
			result = static_cast<u16>(result | (1u << t));
		}
	}
	changed = result != candidates ? 1 : 0;
	return result;
}

u16 FindAirLayerWindows(u16 from, u16 closed, i32 shift, i32 margin, i32 step)
{
	u16 reach = 0;
	for (i32 t = 0; t < 15; ++t)
	{
		for (i32 f = t + shift - step; f <= t + shift + step; ++f)
		{
			if (f >= 0 && f < 15 && (from & (1u << f)))
			{
				reach = static_cast<u16>(reach | (1u << t));
				break;
			}
		}
	}
	i32 changed = 0;
	return FindFreeAirLayers(reach, closed, changed, margin);
}

i32 CMovingUnit::EntryLayer(i32 k) const
{
	const i32 byte = static_cast<i32>((airLayers >> (8 * k)) & 0xFF);
	return (byte & 15) - 1;
}

i32 CMovingUnit::ExitLayer(i32 k) const
{
	const i32 byte = static_cast<i32>((airLayers >> (8 * k)) & 0xFF);
	return (byte >> 4) != 0 ? (byte >> 4) - 1 : (byte & 15) - 1;
}

i32 CMovingUnit::HoldsAirLayer(i32 layer)
{
	if (!FliesInLayers() || airLayers == 0 || (flags & eLanded))
	{
		return 0;
	}
	if (airLayers < 16)
	{
		return layer <= EntryLayer(0) ? 1 : 0;
	}
	const i32 a = EntryLayer(0);
	const i32 b = ExitLayer(0);
	return layer >= (a < b ? a : b) - 1 && layer <= (a < b ? b : a) + 1 ? 1 : 0;
}

CMovingUnit* CMovingUnit::AircraftHoldingLayer(i32 x, i32 y, i32 layer, const CMovingUnit* except)
{
	if (!IsGridCell(x, y, 0) || layer < 0 || layer > 14 || !(AirLayerGrid[CellIndex(x, y)] & (1u << layer)))
	{
		return nullptr;
	}
	CMovingUnit* found = nullptr;
	ForAircraftInCell(x, y,
					  [&](CMovingUnit& unit)
					  {
						  if (&unit != except && unit.HoldsAirLayer(layer))
						  {
							  found = &unit;
						  }
						  return found != nullptr;
					  });
	return found;
}

i32 CMovingUnit::FindLandingCell(i32 depth, u64 way, i32& x, i32& y, i32 strict)
{
	if (depth < -5)
	{
		return INT_MAX;
	}
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	const i32 floor = GetObstacleStep(x, y);
	const i32 held = std::popcount(static_cast<u32>(AirLayerGrid[CellIndex(x, y)] & 0x7FFF));
	if (held + floor <= 9 && (!strict || held <= 2))
	{
		return 0;
	}
	if (depth == 1)
	{
		// The aircraft waiting at the centre, less the asking unit itself.
		i32 others = -1;
		ForAircraftInCell(x, y,
						  [&](CMovingUnit& unit)
						  {
							  if (unit.airLayers != 0 && !(unit.flags & eLanded) &&
								  static_cast<u8>(unit.position.x) == 128 && static_cast<u8>(unit.position.y) == 128)
							  {
								  ++others;
							  }
							  return false;
						  });
		if (strict ? others <= 0 : others < 4 - (floor + 2) / 3)
		{
			return 0;
		}
	}
	// One neighbour slot is looked at: the first usable one in slot order from (entry layer + 1) mod 9, so that
	// aircraft stacked at different layers spread out in different directions.
	const i32 first = static_cast<i32>(way & 7);
	const bool hasFirst = PathCount(way) > 0;
	const i32 start = (EntryLayer(0) + 1) % 9;
	for (i32 k = 0; k < 9; ++k)
	{
		const i32 slot = (start + (start < 0 ? 9 : 0) + k) % 9;
		i32 d = slot;
		if (slot == 8)
		{
			if (depth < 1 || !hasFirst)
			{
				continue;
			}
			d = first;
		}
		else if (depth >= 1 && hasFirst && slot == first)
		{
			continue;
		}
		i32 nx = x + DirectionDx[d];
		i32 ny = y + DirectionDy[d];
		if (!IsGridCell(nx, ny, 0) || (SmoothedHeights[CellIndex(nx, ny)] >> 12) == 15)
		{
			continue;
		}
		const u64 rest =
			hasFirst ? (((way & ((1ull << 57) - 1)) >> 3) | (static_cast<u64>(PathCount(way) - 1) << PathCountShift))
					 : 0;
		const i32 answer = FindLandingCell(depth - 1, rest, nx, ny, strict);
		if (answer == INT_MAX)
		{
			return 0;
		}
		x = nx;
		y = ny;
		return answer + 1;
	}
	return 0;
}

void CMovingUnit::HoldStepInPlace(i32 ticks)
{
	stepLeft = stepLength = static_cast<u16>(ticks);
	stepCurve = 254;
	stepEndX = static_cast<i16>(position.x);
	stepEndY = static_cast<i16>(position.y);
	stepEndZ = static_cast<i16>(position.z & 0x1FFF);
	stepEndHeading = direction;
	pitchEnd = static_cast<i8>(pitch);
	stepEndFrame = rotorSpeed;
	stepDx = stepDy = stepDz = 0;
	stepDHeading = 0;
	stepDFrame = 0;
	pitchDelta = 0;
}

i32 CMovingUnit::AirPushCost(CMovingUnit* u, i32 depth, u64 pusherPath, i32 offset)
{
	if (u->pushStamp == PushStamp)
	{
		return u->pushCost;
	}
	u->pushStamp = PushStamp;
	u->pushCost = -1;
	if (u->flags & (ePushedWaiting | eHandOver | ePushed | eHoldsPlace | eNotPushable))
	{
		return -1;
	}
	const bool holds = u->airLayers != 0 && !(u->flags & eLanded);
	const i32 entry = holds ? u->EntryLayer(0) : -1;
	if (HasStepDeltas(*u) || (holds && entry + 1 + offset >= 15))
	{
		return -1;
	}
	// The layer it rises to: entry + 2 + offset (the top of its new run); layer 1 out of its landed cell.
	const i32 layer = holds ? entry + 2 + offset : 1;
	i32 cost = 10 * (offset + 1);
	const i32 x = u->CellX();
	const i32 y = u->CellY();
	if (AirLayerGrid[CellIndex(x, y)] & (1u << layer))
	{
		CMovingUnit* above = AircraftHoldingLayer(x, y, layer, u);
		const i32 c = above ? AirPushCost(above, depth - 1, pusherPath, 0) : -1;
		if (c < 0)
		{
			return -1;
		}
		cost += c;
	}
	u->pushRequest = static_cast<u8>((u->pushRequest & 0xF0) | (holds ? 9 + offset : 11));
	u->pushCost = static_cast<i16>(cost > 0x7FFF ? 0x7FFF : cost);
	return cost;
}

i32 CMovingUnit::ApplyAirPush(CMovingUnit* u, i32 wait, i32 b)
{
	const i32 r = u->pushRequest & 15;
	u->pushRequest = static_cast<u8>((b & 15) * 16 + r);
	u->flags &= ~(ePushedWaiting | eHandOver | ePushed);
	const i32 x = u->CellX();
	const i32 y = u->CellY();
	const bool holds = u->airLayers != 0 && !(u->flags & eLanded);
	const i32 entry = holds ? u->EntryLayer(0) : -1;
	const i32 layer = holds ? entry + r - 7 : 1;
	if (CMovingUnit* above = AircraftHoldingLayer(x, y, layer, u))
	{
		// The aircraft above makes room first; this one waits until it is let go.
		const i32 t = ApplyAirPush(above, wait, b);
		u->HoldStepInPlace(32767);
		u->waitTicks = 20;
		u->flags |= ePushedWaiting;
		if (!(u->flags & eMoving))
		{
			u->SetUnitStateNotify(2);
		}
		return t + 10;
	}
	if (holds)
	{
		MarkAirLayers(1, x, y, entry + 2, entry + r - 7, 0);
		const i32 exit = u->ExitLayer(0) + r - 8;
		u->airLayers = (u->airLayers & ~0xF0ull) | static_cast<u64>((exit > 14 ? 14 : exit) + 1) << 4;
	}
	else
	{
		MarkAirLayers(1, x, y, 0, 1, 0);
		u->airLayers = 0x11;
		u->flags |= eClimbingOut;
	}
	u->flags |= ePushed | eEntering;
	if (!(u->flags & eMoving))
	{
		u->SetUnitStateNotify(2);
	}
	if (u->stepLeft == 0 || u->stepLength == 32767 || !HasStepDeltas(*u))
	{
		// A waiting unit ends its wait now and climbs with its next step.
		u->HoldStepInPlace(1);
	}
	u->waitTicks = static_cast<u16>(wait == 0 || wait > 4095 ? 1 : wait);
	return 10 * (r - 8) + 1;
}

i32 CMovingUnit::ReleaseLandingAircraft(i32 x, i32 y)
{
	// The aircraft waits at the cell's lowest landing layer for the ground unit to move out.
	const i32 floor = GetObstacleStep(x, y);
	const i32 lowest = floor == 0 ? 0 : floor + 1;
	CMovingUnit* waiting = nullptr;
	ForAircraftInCell(x, y,
					  [&](CMovingUnit& unit)
					  {
						  if (&unit != this && (unit.flags & ePushedWaiting) && !(unit.flags & eLanded) &&
							  unit.airLayers != 0 && unit.EntryLayer(0) <= lowest)
						  {
							  waiting = &unit;
						  }
						  return waiting != nullptr;
					  });
	if (!waiting)
	{
		return 0;
	}
	if (HasStepDeltas(*waiting) && waiting->stepLength != 32767)
	{
		return -20;
	}
	waiting->HoldStepInPlace(1);
	waiting->flags = (waiting->flags | eEntering | ePushed) & ~ePushedWaiting;
	if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
	{
		waiting->SetCellOccupancy(1, x, y, 0, 1);
	}
	return 0;
}

i32 CMovingUnit::ReleaseUnitBelow(i32 x, i32 y)
{
	const i32 from = pushRequest >> 4;
	CMovingUnit* waiting = nullptr;
	if (from >= 9 && from <= 11)
	{
		// The push came from below: a unit on the ground, else the highest aircraft under this one that waits.
		if (CMovingUnit* ground = MovingUnitInCell(x, y, 0);
			ground && ground != this && (ground->flags & ePushedWaiting))
		{
			waiting = ground;
		}
		const i32 own = EntryLayer(0);
		ForAircraftInCell(x, y,
						  [&](CMovingUnit& unit)
						  {
							  if (!waiting && &unit != this && (unit.flags & ePushedWaiting) &&
								  (unit.airLayers == 0 || (unit.flags & eLanded) || unit.EntryLayer(0) < own))
							  {
								  waiting = &unit;
							  }
							  return false;
						  });
	}
	else if (from < 8 && (pushRequest & 15) >= 9 && EntryLayer(0) == 0 && ExitLayer(0) == 0)
	{
		// Climbed out of its cell for a ground unit: the cell is the pusher's now.
		SetCellOccupancy(1, x, y, 0, 0);
		waiting = MovingUnitInCell(x - DirectionDx[from], y - DirectionDy[from], 0);
		waiting = waiting == this ? nullptr : waiting;
	}
	if (!waiting)
	{
		return 0;
	}
	if (HasStepDeltas(*waiting) && waiting->stepLength != 32767)
	{
		return -20;
	}
	waiting->HoldStepInPlace(1);
	waiting->flags = (waiting->flags | eEntering | ePushed) & ~ePushedWaiting;
	if (waiting->FliesInLayers())
	{
		const i32 wx = waiting->CellX();
		const i32 wy = waiting->CellY();
		if (waiting->airLayers == 0 || (waiting->flags & eLanded))
		{
			MarkAirLayers(1, wx, wy, 0, 1, 0);
			waiting->airLayers = 0x11;
			waiting->flags |= eClimbingOut;
		}
		else
		{
			const i32 r = waiting->pushRequest & 15;
			const i32 climb = r >= 9 && r <= 11 ? r - 8 : 1;
			const i32 entry = waiting->EntryLayer(0);
			const i32 exit = entry + climb > 14 ? 14 : entry + climb;
			MarkAirLayers(1, wx, wy, entry + 2, exit + 1, 0);
			waiting->airLayers = (waiting->airLayers & ~0xF0ull) | static_cast<u64>(exit + 1) << 4;
		}
	}
	return 0;
}

i32 CMovingUnit::CheckAirLayer(i32 x, i32 y, i32& h)
{
	const i32 n = GetObstacleStep(x, y);
	const i32 lowest = n == 0 ? 0 : n + 1;
	const i32 entry = EntryLayer(0);
	if (entry <= lowest && ExitLayer(0) == entry)
	{
		h = Altitude(x, y, entry);
		if (flags & ePushed)
		{
			// Let go by the ground unit that made room, which reserved the cell for it: the hand-over follows.
			flags = (flags | eHandOver) & ~ePushed;
			return 8;
		}
		const u32 code = GetOccupancyCode(CellWords[CellIndex(x, y)], 0);
		if (code == eOccupancyStatic)
		{
			return MoveNoWay;
		}
		if (code >= 1 && code <= 3)
		{
			// The unit on the ground is asked to make room; the aircraft waits until that unit lets it go.
			return RequestPushAside(x, y, 0, 8, 0, path);
		}
		SetCellOccupancy(1, x, y, 0, 1);
		return 8;
	}
	MarkAirLayers(0, x, y, entry, ExitLayer(0), 1);
	i32 changed = 0;
	const u16 below = FindFreeAirLayers(static_cast<u16>(1u << (entry - 1)), ClosedAirLayers(x, y), changed, 1);
	i32 answer = -20;
	i32 layer = entry;
	if (below)
	{
		layer = entry - 1;
		answer = 0;
	}
	airLayers = (airLayers & ~0xFFull) | static_cast<u64>(((layer + 1) << 4) | (layer + 1));
	MarkAirLayers(1, x, y, layer, layer, 1);
	h = Altitude(x, y, layer);
	return answer;
}

i32 CMovingUnit::PlanAirLayers(i32 x, i32 y, i32& h, i32& h2)
{
	// The layer plan: windows of usable layers along the way, forward from the cells the unit holds already; the
	// last cell takes one layer near the preferred one; backward, each earlier cell takes the layer nearest the
	// straight line in levels (layer + ground height / 32) from start to end, or, where a window was widened, a range
	// that it climbs or sinks through inside the cell. Bytes are written for at most cells 0..6.
	SLayerPlanCell* plan = LayerPlan;
	const i32 count = PathCount(path) < MaxPlanCells - 1 ? PathCount(path) : MaxPlanCells - 1;
	plan[0].x = x;
	plan[0].y = y;
	plan[0].h = SmoothedHeight(x, y);
	for (i32 i = 1; i <= count; ++i)
	{
		const i32 d = PathDirection(path, i - 1);
		plan[i].x = plan[i - 1].x + DirectionDx[d];
		plan[i].y = plan[i - 1].y + DirectionDy[d];
		plan[i].h = SmoothedHeight(plan[i].x, plan[i].y);
	}
	auto heldCells = [&]
	{
		i32 m = 1;
		while (m <= count && m < 7 && ((airLayers >> (8 * m)) & 0xFF) != 0)
		{
			++m;
		}
		return m;
	};
	auto closedOf = [&](i32 i) { return ClosedAirLayers(plan[i].x, plan[i].y); };
	auto shift = [&](i32 from, i32 to) { return (2 * plan[to].h - 2 * plan[from].h) / 64; };
	// Forward pass from cell @p from; answers the first cell with an empty window (count + 1 when none).
	auto forward = [&](i32 from)
	{
		for (i32 i = from; i <= count; ++i)
		{
			plan[i].range = false;
			plan[i].ascending = false;
			plan[i].window = FindAirLayerWindows(plan[i - 1].window, closedOf(i), shift(i - 1, i), 1, 1);
			if (!plan[i].window)
			{
				return i;
			}
		}
		return count + 1;
	};
	// A unit on the ground holds no layer yet: its own cell offers the free layers it can climb through.
	const bool onGround = airLayers == 0;
	i32 m = heldCells();
	i32 n = 0;
	for (i32 attempt = onGround ? 2 : 0; attempt < 3; ++attempt)
	{
		const bool widen = attempt == 2;
		if (attempt == 1 && m == 1)
		{
			continue;
		}
		if (attempt >= 1)
		{
			DropAirLayersAhead();
			m = 1;
		}
		if (onGround)
		{
			plan[0].window = GroundAirWindow(x, y);
			plan[0].range = std::popcount(static_cast<u32>(plan[0].window)) > 1;
			plan[0].ascending = plan[0].range;
		}
		for (i32 k = onGround ? 1 : 0; k < m; ++k)
		{
			const i32 entry = EntryLayer(k);
			const i32 exit = ExitLayer(k);
			plan[k].window = LayerRun(entry, exit);
			plan[k].range = entry != exit;
			plan[k].ascending = entry < exit;
		}
		// The unit's own marks in its last held cell do not close that cell to it.
		if (!onGround)
		{
			MarkAirLayers(0, plan[m - 1].x, plan[m - 1].y, EntryLayer(m - 1), ExitLayer(m - 1), 1);
		}
		i32 empty = forward(m);
		while (widen && empty <= count)
		{
			// Go back to the nearest cell not widened yet and let the unit change layers inside it.
			i32 j = empty - 1;
			i32 changed = 0;
			for (; j >= m - 1 && !changed; --j)
			{
				if (plan[j].range)
				{
					plan[j].range = false;
					continue;
				}
				plan[j].window = WidenAirWindow(plan[j].window, closedOf(j), changed);
				plan[j].range = changed != 0;
				if (changed)
				{
					break;
				}
			}
			if (!changed)
			{
				break;
			}
			empty = forward(j + 1);
		}
		n = empty - 1;
		if (empty > count || widen)
		{
			break;
		}
		MarkAirLayers(1, plan[m - 1].x, plan[m - 1].y, EntryLayer(m - 1), ExitLayer(m - 1), 1);
	}
	if (onGround && !plan[0].window)
	{
		// No room to climb out of its cell: the aircraft over it is asked to climb, and the unit waits.
		path = (path & PathRouteChanged) | MakePath(1, FirstDirection());
		h = h2 = position.z & 0x1FFF;
		const i32 answer = RequestPushAside(x, y, GetObstacleStep(x, y), 9, 0, path);
		return answer < 0 && answer != MoveArrived && answer != MoveNoWay ? answer : -20;
	}
	h = Altitude(x, y, onGround ? 0 : ExitLayer(0));
	h2 = h;
	if (n < m)
	{
		if (!onGround)
		{
			MarkAirLayers(1, plan[m - 1].x, plan[m - 1].y, EntryLayer(m - 1), ExitLayer(m - 1), 1);
		}
		return AirReplan;
	}
	// The last cell: the preferred layer, 4 on the way, the lowest at the end of a complete way with bands 1 and 2
	// and the highest with band 3.
	i32 preferred = 4;
	const i32 band = targetFlags & 3;
	if ((path & PathComplete) && n == PathCount(path) && band != 0)
	{
		preferred = band == 3 ? 14 : 0;
	}
	plan[n].window = static_cast<u16>(1u << NearestLayer(plan[n].window, preferred));
	plan[n].range = false;
	const SLayerPlanCell& last = plan[m - 1];
	const i32 startLayer =
		(last.range || last.ascending) ? (onGround ? 0 : EntryLayer(m - 1)) : LowestLayer(last.window);
	const i32 startLevel = startLayer + last.h / 32;
	const i32 endLevel = LowestLayer(plan[n].window) + plan[n].h / 32;
	for (i32 i = n - 1; i >= m; --i)
	{
		const u16 toNext = static_cast<u16>(
			plan[i].window & FindAirLayerWindows(plan[i + 1].window, closedOf(i), shift(i + 1, i), 1, 1));
		const u16 fromPrevious = static_cast<u16>(
			plan[i].window & FindAirLayerWindows(plan[i - 1].window, closedOf(i), shift(i - 1, i), 1, 1));
		if (plan[i].range && toNext && fromPrevious)
		{
			// It comes in at the layer reachable from the previous cell nearest the next cell's, and leaves at the
			// layer reachable from the next cell nearest the previous cell's.
			const bool up = toNext > fromPrevious;
			const i32 entry = up ? HighestLayer(fromPrevious) : LowestLayer(fromPrevious);
			const i32 exit = up ? LowestLayer(toNext) : HighestLayer(toNext);
			plan[i].window = LayerRun(entry, exit);
			plan[i].range = entry != exit;
			plan[i].ascending = entry < exit;
			continue;
		}
		i32 line = startLevel + (i - m + 1) * (endLevel - startLevel) / (n - m + 1) - plan[i].h / 32;
		line = line < 0 ? 0 : (line > 14 ? 14 : line);
		plan[i].window = static_cast<u16>(1u << NearestLayer(toNext ? toNext : plan[i].window, line));
		plan[i].range = false;
	}
	SLayerPlanCell& held = plan[m - 1];
	if (held.range || onGround)
	{
		// The cell the unit holds last changes layers inside it: its exit layer is chosen again, towards the first
		// new cell. A unit on the ground comes into its own cell at layer 0 and climbs inside it to that layer.
		const i32 entry = onGround ? 0 : EntryLayer(m - 1);
		u16 reach = FindAirLayerWindows(plan[m].window, closedOf(m - 1), shift(m, m - 1), 1, 1);
		if (onGround)
		{
			reach = static_cast<u16>(reach & held.window);
		}
		const i32 exit = reach ? NearestLayer(reach, startLayer) : (onGround ? 0 : ExitLayer(m - 1));
		const u64 byte = static_cast<u64>(((exit + 1) << 4) | (entry + 1));
		airLayers = (airLayers & ~(0xFFull << (8 * (m - 1)))) | (byte << (8 * (m - 1)));
	}
	MarkAirLayers(1, held.x, held.y, EntryLayer(m - 1), ExitLayer(m - 1), 1);
	for (i32 i = m; i <= n && i <= 6; ++i)
	{
		const i32 lo = LowestLayer(plan[i].window);
		const i32 hi = HighestLayer(plan[i].window);
		const i32 entry = plan[i].ascending ? lo : hi;
		const i32 exit = plan[i].ascending ? hi : lo;
		const u64 byte = static_cast<u64>(((exit + 1) << 4) | (entry + 1));
		airLayers = (airLayers & ~(0xFFull << (8 * i))) | (byte << (8 * i));
		MarkAirLayers(1, plan[i].x, plan[i].y, entry, exit, 1);
	}
	h = Altitude(x, y, ExitLayer(0));
	if (PathCount(path) == 0)
	{
		return MoveNoWay;
	}
	if (((airLayers >> 8) & 0xFF) == 0)
	{
		return AirReplan;
	}
	flags |= eEntering;
	h2 = Altitude(plan[1].x, plan[1].y, EntryLayer(1));
	return FirstDirection();
}

/** Drops the bytes of the cells after the unit's own (their marks too). */
void CMovingUnit::DropAirLayersAhead()
{
	const u64 own = airLayers & 0xFF;
	airLayers &= ~0xFFull;
	const u64 ahead = airLayers;
	airLayers = ahead;
	// Clear the marks along the way, then keep the own cell's byte alone.
	i32 x = CellX();
	i32 y = CellY();
	for (i32 k = 1; k < 8 && k <= PathCount(path); ++k)
	{
		const i32 d = PathDirection(path, k - 1);
		x += DirectionDx[d];
		y += DirectionDy[d];
		if (((ahead >> (8 * k)) & 0xFF) != 0)
		{
			MarkAirLayers(0, x, y, EntryLayer(k), ExitLayer(k), 1);
		}
	}
	airLayers = own;
}
