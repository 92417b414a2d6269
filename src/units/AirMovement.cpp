/** @file
 * Flight of the moving units of chassis kinds 3 and 4: take-off from the ground grid, flight in the air layers (15
 * layers above each cell; a unit holds the layers from its entry to its exit layer in each cell of its way, with one
 * free layer above and below), descent to the lowest landing layer and landing.
 *
 * Altitude of layer L over a cell of smoothed height h: 2 h + 64 L.
 */
#include "buildings/Building.h"
#include "level/AirPlanner.h"
#include "level/CellGrid.h"
#include "level/LevelMap.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"

#include <bit>
#include <climits>
#include <cstdlib>

using namespace MoveTables;

namespace
{
/** Air time factors by step type 0..6. */
constexpr u8 AirTimeFactors[7] = {3, 3, 3, 3, 8, 8, 8};
/** Turn curves of flying units by heading index and direction; 255 turn first. */
constexpr u8 AirTurnCurves[8][8] = {
	{8, 5, 255, 69, 68, 4, 255, 255},      {85, 24, 21, 255, 255, 84, 20, 255},   {255, 101, 40, 37, 255, 255, 100, 36},
	{53, 255, 117, 56, 52, 255, 255, 116}, {54, 255, 255, 70, 57, 55, 255, 71},   {86, 6, 255, 255, 87, 9, 7, 255},
	{255, 102, 22, 255, 255, 103, 25, 23}, {255, 255, 118, 38, 39, 255, 119, 41},
};

enum : i32
{
	eAirTurn = 0,
	eAirLift = 1,
	eAirClimb = 2,
	eAirLand = 3,
	eAirLeave = 4,
	eAirReach = 5,
	eAirPass = 6,
	eAirWait = 7,
	eAirStop = 8,
	eAirSpinUp = 10,
};

/** The rotor speed of a drive-style-2 unit in flight and at full speed before it lifts off. */
constexpr i32 RotorFlying = 132;
constexpr i32 RotorReady = 126;

i32 SmoothedHeight(i32 x, i32 y)
{
	return IsGridCell(x, y, 0) ? (SmoothedHeights[CellIndex(x, y)] & 0xFFF) : 0;
}

i32 Altitude(i32 x, i32 y, i32 layer)
{
	return 2 * SmoothedHeight(x, y) + 64 * layer;
}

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

/** Answer of the layer plan when the way must be planned again. */
constexpr i32 AirReplan = static_cast<i32>(0x80000002u);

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

i32 CMovingUnit::ChooseAirDirection(i32 x, i32 y, i32& h, i32& h2, i32 atEdge)
{
	const i32 own = airLayers != 0 ? ExitLayer(0) : 0;
	h = airLayers != 0 ? Altitude(x, y, own) : (position.z & 0x1FFF);
	h2 = h;
	if (flags & eEntering)
	{
		const i32 d = FirstDirection();
		h2 = Altitude(x + DirectionDx[d], y + DirectionDy[d], EntryLayer(1) < 0 ? 0 : EntryLayer(1));
		return d;
	}
	// A unit let go to land (request 8) keeps pushed until its landing check hands the cell over.
	if ((flags & ePushed) && airLayers != 0 && (pushRequest & 15) != 8)
	{
		// It has climbed as asked: the unit that waited for the room goes on.
		const i32 released = ReleaseUnitBelow(x, y);
		if (released < 0)
		{
			return released;
		}
		flags &= ~ePushed;
	}
	if (flags & ePushedWaiting)
	{
		return -32767;
	}
	if (flags & eHandOver)
	{
		// Landed in the cell the ground unit handed over: one wait, then on as usual.
		if (atEdge)
		{
			return MoveNoWay;
		}
		flags &= ~eHandOver;
		return -static_cast<i32>(waitTicks == 0 ? 1 : waitTicks);
	}
	if (flags & eLandAtHeight)
	{
		// Settling at a set height: down to the lowest landing layer first, then from its single layer to the
		// landing height.
		if (airLayers < 16)
		{
			h = h2 = landingHeight;
			return MoveArrived;
		}
		const i32 floor = GetObstacleStep(x, y);
		const i32 lowest = floor == 0 ? 0 : floor + 1;
		if (EntryLayer(0) == lowest && ExitLayer(0) == lowest)
		{
			const i32 finalHeading = (targetFlags >> 5) & 7;
			if (!(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3)
			{
				h = h2 = Altitude(x, y, lowest);
			}
			else
			{
				airLayers = static_cast<u64>(lowest + 1);
				h = h2 = landingHeight;
			}
			return MoveArrived;
		}
		const i32 answer = CheckAirLayer(x, y, h);
		h2 = h;
		return answer >= 0 ? MoveArrived : answer;
	}
	if (airLayers != 0 && airLayers < 16)
	{
		const i32 entry = EntryLayer(0);
		airLayers = static_cast<u64>(((entry + 1) << 4) | (entry + 1));
		flags |= eMoving;
		h = h2 = Altitude(x, y, entry);
		return MoveNoWay;
	}
	// Inside a building (a factory's new aircraft): the building steers it over the ground to its exit, as it steers
	// a ground unit, whatever order the unit has been given meanwhile; once let out it goes on to its own goal.
	if (flags & eInsideBuilding)
	{
		const i32 answer = StepInsideBuilding(x, y, 0, atEdge);
		if (answer != CBuilding::eEntryDone)
		{
			return answer;
		}
		OnLeftBuilding(0);
	}
	const CLevelMap* map = GetLevelMap();
	if (airLayers == 0 && map && map->wind[2] >= 12)
	{
		return -200;
	}
	if (atEdge)
	{
		DropFirstDirection();
	}
	if (!(targetFlags & 0x800))
	{
		const i32 patience = targetFlags >> 12;
		if (patience == 0)
		{
			targetX = static_cast<u8>(x);
			targetY = static_cast<u8>(y);
			targetFlags |= 0x800;
		}
		else
		{
			targetFlags = static_cast<u16>(targetFlags - 0x1000);
		}
	}
	if (x == targetX && y == targetY)
	{
		DropAirLayersAhead();
		bool redirected = false;
		if (airLayers != 0 && !(flags & eLanded) && static_cast<u8>(position.x) == 128 &&
			static_cast<u8>(position.y) == 128 && (stepDx != 0 || stepDy != 0))
		{
			// Just arrived over a crowded cell: look for a nearby one that can take it.
			MarkHeldAirLayers(0);
			i32 lx = x;
			i32 ly = y;
			const i32 found = FindLandingCell(1, path, lx, ly, (targetFlags >> 2) & 1);
			MarkHeldAirLayers(1);
			if (found > 0 && found != INT_MAX && (lx != x || ly != y))
			{
				targetX = static_cast<u8>(lx);
				targetY = static_cast<u8>(ly);
				targetFlags = 0xFFFF;
				redirected = true;
			}
		}
		if (!redirected)
		{
			DropPath();
			return MoveArrived;
		}
	}
	bool replan = targetX != plannedGoalX || targetY != plannedGoalY || PathCount(path) == 0;
	bool planned = false;
	for (i32 pass = 0; pass < 4; ++pass)
	{
		if (!replan && (planned || PathCount(path) > 9 || (path & PathComplete)))
		{
			const i32 ahead = PathCount(path) < 4 ? PathCount(path) : 4;
			if (ahead > 0 && ((airLayers >> (8 * ahead)) & 0xFF) != 0)
			{
				flags |= eEntering;
				const i32 d = FirstDirection();
				h2 = Altitude(x + DirectionDx[d], y + DirectionDy[d], EntryLayer(1));
				return d;
			}
			const i32 answer = PlanAirLayers(x, y, h, h2);
			if (answer != AirReplan)
			{
				return answer;
			}
			if (pass >= 3)
			{
				path = (path & PathRouteChanged) | MakePath(1, FirstDirection());
				return -20;
			}
			replan = true;
		}
		if (replan)
		{
			// Start over from the unit's own cell; a second failure asks the flood planner.
			DropAirLayersAhead();
			plannedGoalX = targetX;
			plannedGoalY = targetY;
			path = 0;
			pass = pass < 1 ? 1 : pass;
		}
		i32 ex = x;
		i32 ey = y;
		for (i32 k = 0; k < PathCount(path); ++k)
		{
			ex += DirectionDx[PathDirection(path, k)];
			ey += DirectionDy[PathDirection(path, k)];
		}
		u64 more = 0;
		if (pass == 2)
		{
			more = FloodAirDistances(ex, ey, plannedGoalX, plannedGoalY) > 0 ? TraceAirPath(ex, ey) : 0;
		}
		else
		{
			more = PlanAirLine(ex, ey, targetX, targetY);
		}
		// New directions are appended to the kept ones, so the bytes of the cells ahead stay where they are.
		path = AppendPath(path, more);
		if (PathCount(path) == 0)
		{
			h = h2 = position.z & 0x1FFF;
			const i32 d = DirectionOfHeading(direction);
			path = MakePath(0, DriveStyle() == 3 || d > 7 ? 0 : d);
			return MoveNoWay;
		}
		replan = false;
		planned = true;
	}
	path = (path & PathRouteChanged) | MakePath(1, FirstDirection());
	return -20;
}

i32 CMovingUnit::AdvanceAirStep()
{
	if (stepLeft == 0)
	{
		return 0;
	}
	--stepLeft;
	CPosition p = position;
	u8 heading = direction;
	const i32 endZ = stepEndZ;
	if (stepLeft == 0)
	{
		p.x = static_cast<u16>(stepEndX);
		p.y = static_cast<u16>(stepEndY);
		p.z = static_cast<u16>(endZ < 0 ? 0 : endZ);
		pitch = static_cast<u8>(pitchEnd);
		rotorSpeed = stepEndFrame;
		SetPosition(p, DriveStyle() == 3 ? direction : stepEndHeading, pitch, roll, 0);
		return 0;
	}
	if (stepCurve < 254)
	{
		i32 index = curveStart - stepLeft * curveSpan / stepLength;
		index = index <= 0 ? 0 : (index >= 48 ? 46 : index - 1);
		const SCurvePoint point = RotatedCurvePoint(stepCurve, index);
		p.x = static_cast<u16>((p.x & 0xFF00) + 128 + point.dx);
		p.y = static_cast<u16>((p.y & 0xFF00) + 128 + point.dy);
		heading = point.heading;
	}
	else
	{
		p.x = static_cast<u16>(static_cast<u16>(stepEndX) - stepLeft * stepDx / stepLength);
		p.y = static_cast<u16>(static_cast<u16>(stepEndY) - stepLeft * stepDy / stepLength);
		heading = static_cast<u8>(stepEndHeading - stepLeft * stepDHeading / stepLength);
	}
	const i32 z = endZ - stepLeft * stepDz / stepLength;
	p.z = static_cast<u16>(z < 0 ? 0 : z);
	pitch = static_cast<u8>(pitchEnd - stepLeft * pitchDelta / stepLength);
	rotorSpeed = static_cast<u8>(stepEndFrame - stepDFrame * stepLeft / stepLength);
	SetPosition(p, DriveStyle() == 3 ? direction : heading, pitch, roll, 0);
	return 1;
}

i32 CMovingUnit::AdvanceHoverStep()
{
	return AdvanceAlongStep(true);
}

bool CMovingUnit::NeedsSpinUp() const
{
	return DriveStyle() == 2 && rotorSpeed < RotorReady;
}

i32 CMovingUnit::RotorTarget(i32 type) const
{
	if (DriveStyle() != 2 || type == eAirWait)
	{
		return rotorSpeed;
	}
	if (type == eAirStop)
	{
		return (flags & eLanded) ? 0 : RotorReady;
	}
	if (type == eAirSpinUp)
	{
		return RotorReady;
	}
	// Moving steps bring the rotor a sixth of the way (and one more) up or down to its flying speed.
	const i32 difference = RotorFlying - rotorSpeed;
	return difference > 0 ? rotorSpeed + difference / 6 + 1
						  : (difference < 0 ? rotorSpeed + difference / 6 - 1 : RotorFlying);
}

i32 CMovingUnit::BeginAirStep()
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 i = StopPointOf(position);
	const i32 z = position.z & 0x1FFF;
	i32 h = z;
	i32 h2 = z;
	i32 type = eAirStop;
	i32 g = 0;
	i32 wait = 0;
	u8 curve = 254;
	u16 endX = position.x;
	u16 endY = position.y;
	u8 endHeading = direction;
	i32 endZ = z;
	i8 endPitch = 0;
	curveStart = 0;
	curveSpan = 0;
	// To the entry point of the next cell in direction g, along the turn curve (a straight line for 255).
	auto leaveCentre = [&](u8 turn)
	{
		type = eAirLeave;
		curve = DriveStyle() == 3 ? 254 : turn;
		curveStart = 48;
		curveSpan = 48;
		endX = static_cast<u16>((x + DirectionDx[g]) * 256 + StopX[OppositeDirection[g]]);
		endY = static_cast<u16>((y + DirectionDy[g]) * 256 + StopY[OppositeDirection[g]]);
		endHeading = DirectionHeading[g];
		endZ = (h + h2) / 2;
		endPitch = DriveStyle() == 3 ? 0 : -8;
	};
	if ((flags & ePushed) && (flags & eEntering) && airLayers != 0 && (pushRequest & 15) == 8)
	{
		// Let go to land where the ground unit made room: it comes down in its own cell, not along its path.
		flags &= ~eEntering;
	}
	if (i < 8)
	{
		// Crossed into this cell: the previous cell's byte is let go and the field moves down by one byte.
		flags &= ~eEntering;
		const i32 back = FirstDirection();
		const i32 px = x - DirectionDx[back];
		const i32 py = y - DirectionDy[back];
		MarkAirLayers(0, px, py, EntryLayer(0), ExitLayer(0), 1);
		airLayers >>= 8;
		if (IsGridCell(px, py, 0))
		{
			FollowIntoBlock(px, py);
		}
		MarkAirLayers(1, x, y, EntryLayer(0), ExitLayer(0), 1);
		g = ChooseAirDirection(x, y, h, h2, 1);
		const i32 halfChange = stepDz / 2;
		if (g >= 0 && g < 8 && PassCurves[i][g] != 255 && std::abs(z + halfChange - h) < 32)
		{
			type = eAirPass;
			curve = PassCurves[i][g];
		}
		else
		{
			type = eAirReach;
			endZ = z + halfChange;
		}
	}
	else if ((flags & ePushed) && (flags & eEntering) && airLayers != 0 && (pushRequest & 15) >= 9 &&
			 (pushRequest & 15) <= 11)
	{
		// Asked to make room: it climbs to its raised exit layer (out of its landed cell: to layer 0). A landed rotor
		// craft gets its rotor up to speed first, still asked to make room.
		if ((flags & eLanded) && NeedsSpinUp())
		{
			type = eAirSpinUp;
			flags = (flags | eMoving) & ~0x10u;
		}
		else
		{
			flags &= ~eEntering;
			if (flags & eLanded)
			{
				if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
				{
					SetCellOccupancy(0, x, y, 0, 1);
				}
				flags = (flags & ~eLanded) | eClimbingOut;
			}
			flags = (flags | eMoving) & ~0x10u;
			type = eAirClimb;
			endZ = Altitude(x, y, ExitLayer(0));
		}
	}
	else if (airLayers == 0 && (flags & eNearGround))
	{
		// Lifted off its cell to turn on the spot: it turns to the final heading, then sets down again.
		const i32 finalHeading = (targetFlags >> 5) & 7;
		if (!(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3)
		{
			type = eAirTurn;
			const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
			endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
		}
		else
		{
			type = eAirLand;
			flags = (flags | eLanded) & ~(eNearGround | eClimbingOut);
			endZ = GetCellHeight(x, y, 0);
		}
	}
	else if (airLayers == 0 || (flags & eLanded))
	{
		// On the ground. Layers planned for a departure that did not follow are given up.
		if (airLayers != 0 && !(flags & eEntering))
		{
			MarkHeldAirLayers(0);
			airLayers = 0;
		}
		g = ChooseAirDirection(x, y, h, h2, 0);
		const i32 band = targetFlags & 3;
		const i32 finalHeading = (targetFlags >> 5) & 7;
		const bool mustFace = !(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3;
		if (g >= 0 && g < 8)
		{
			// The layer plan gave it its way: the rotor comes up to speed, then it leaves the ground, climbing in its
			// cell when its first layer lies higher.
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
				{
					SetCellOccupancy(0, x, y, 0, 1);
				}
				flags &= ~eLanded;
				if (std::abs(h - z) > 32)
				{
					flags |= eClimbingOut;
					type = eAirClimb;
					endZ = h;
				}
				else
				{
					const i32 j = DirectionOfHeading(direction);
					leaveCentre(j < 8 ? AirTurnCurves[j][g] : 255);
				}
			}
		}
		else if (g == MoveArrived && (flags & eLandAtHeight) && h != z)
		{
			// Settling at a set height over its cell: one step to it, turning towards the final heading on the way.
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				type = eAirTurn;
				endZ = h;
				if (mustFace)
				{
					const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
					endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
				}
			}
		}
		else if (g == MoveArrived && mustFace)
		{
			// Landed facing the wrong way: it lifts a little to turn (its rotor up to speed first).
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				type = eAirLift;
				flags = (flags & ~eLanded) | eNearGround;
				endZ = GetCellHeight(x, y, 0) + 64;
			}
		}
		else if (g < 0 && g != MoveArrived && g != MoveNoWay)
		{
			type = eAirWait;
			wait = -g;
			flags |= eMoving;
			if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
			{
				SetCellOccupancy(1, x, y, 0, 1);
			}
		}
		else if (g != MoveArrived || band < 2)
		{
			type = eAirStop;
		}
		else
		{
			const u16 closed = ClosedAirLayers(x, y);
			if (closed & 3)
			{
				// The aircraft over the cell is asked to climb; the unit waits until it is let go.
				const i32 answer = RequestPushAside(x, y, GetObstacleStep(x, y), 9, 0, path);
				type = eAirWait;
				wait = answer < 0 && answer != MoveArrived && answer != MoveNoWay ? -answer : 20;
				flags |= eMoving;
			}
			else if (NeedsSpinUp())
			{
				type = eAirSpinUp;
				flags = (flags | eMoving) & ~0x10u;
			}
			else
			{
				MarkAirLayers(1, x, y, 0, 0, 1);
				airLayers = 0x11;
				SetCellOccupancy(0, x, y, 0, 1);
				flags = (flags & ~eLanded) | eClimbingOut | eMoving;
				type = eAirClimb;
				endZ = Altitude(x, y, 0);
			}
		}
	}
	else
	{
		// Airborne at a centre: the layer change in this cell ends (a single entry has none).
		if (airLayers >= 16)
		{
			const i32 exit = ExitLayer(0);
			MarkAirLayers(0, x, y, EntryLayer(0), exit, 1);
			airLayers = (airLayers & ~0xFFull) | static_cast<u64>(((exit + 1) << 4) | (exit + 1));
			MarkAirLayers(1, x, y, exit, exit, 1);
		}
		flags &= ~eClimbingOut;
		g = ChooseAirDirection(x, y, h, h2, 0);
		const i32 finalHeading = (targetFlags >> 5) & 7;
		const bool mustFace = !(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3;
		if (g == MoveArrived && (flags & eLandAtHeight) && (h != z || mustFace))
		{
			// Towards the set height, turning to the final heading on the way.
			type = eAirTurn;
			endZ = h;
			if (mustFace)
			{
				const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
				endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
			}
		}
		else if (g == MoveArrived && (flags & eLandAtHeight))
		{
			type = eAirStop;
		}
		else if (g >= 0 && g < 8)
		{
			const i32 j = DirectionOfHeading(direction);
			const u8 turn = j < 8 ? AirTurnCurves[j][g] : 255;
			if (std::abs(h - z) > 32)
			{
				type = eAirClimb;
				endZ = h;
			}
			else if (turn != 255 || DriveStyle() == 3)
			{
				leaveCentre(turn);
			}
			else
			{
				type = eAirTurn;
				const i32 sign = static_cast<i8>(static_cast<u8>(DirectionHeading[g] - direction));
				endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
				endZ = h;
			}
		}
		else if (g == MoveArrived)
		{
			const i32 band = targetFlags & 3;
			const i32 nibble = static_cast<i32>(CellWords[CellIndex(x, y)] & 15);
			if (band == 1 && nibble <= 7)
			{
				const i32 r = CheckAirLayer(x, y, h);
				if (r == 8)
				{
					type = eAirLand;
					MarkAirLayers(0, x, y, EntryLayer(0), ExitLayer(0), 1);
					airLayers = 0;
					flags = (flags | eLanded) & ~eClimbingOut;
					endZ = GetCellHeight(x, y, 0);
				}
				else if (r == 0)
				{
					type = eAirTurn;
					endZ = h;
				}
				else if (r == MoveNoWay)
				{
					type = eAirStop;
				}
				else
				{
					type = eAirWait;
					wait = -r;
				}
			}
			else
			{
				if (!(targetFlags & 0x100))
				{
					SetPushable(0);
				}
				type = eAirStop;
			}
		}
		else if (g == MoveNoWay)
		{
			type = (h >= 0 && std::abs(h - z) > 32) ? (NeedsSpinUp() ? eAirSpinUp : eAirClimb) : eAirStop;
			endZ = type == eAirSpinUp ? z : h;
		}
		else
		{
			type = eAirWait;
			wait = -g;
		}
		if (type != eAirStop)
		{
			flags = (flags | eMoving) & ~0x10u;
		}
	}
	if (type == eAirReach)
	{
		endX = static_cast<u16>(x * 256 + 128);
		endY = static_cast<u16>(y * 256 + 128);
		const i32 j = DirectionOfHeading(direction);
		if (j < 8 && DriveStyle() != 3)
		{
			curve = static_cast<u8>(HalfStepCurves[OppositeDirection[j]] + 128);
			curveSpan = -48;
		}
	}
	else if (type == eAirPass)
	{
		endX = static_cast<u16>((x + DirectionDx[g]) * 256 + StopX[OppositeDirection[g]]);
		endY = static_cast<u16>((y + DirectionDy[g]) * 256 + StopY[OppositeDirection[g]]);
		endHeading = DirectionHeading[g];
		endZ = z + 2 * (h2 - z) / 3;
		endPitch = DriveStyle() == 3 ? 0 : -16;
		if (curve != 254)
		{
			curveStart = (curve & 0x80) ? 0 : 48;
			curveSpan = (curve & 0x80) ? -48 : 48;
		}
	}
	if (type == eAirStop)
	{
		// Settling at a set height, the unit keeps moving until it holds its single layer, or stands on the ground.
		if ((flags & eMoving) && (!(flags & eLandAtHeight) || (airLayers != 0 && airLayers < 15) || (flags & eLanded)))
		{
			flags &= ~eMoving;
			if (flags & 0x20)
			{
				flags |= 0x10;
			}
		}
		if (flags & eLanded)
		{
			ClearChangeFlags(16);
			if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
			{
				SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, x, y, 0, 1);
			}
		}
	}
	if (type == eAirLand && GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
	{
		// On a building's landing place the cell stays the building's.
		SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, x, y, 0, 1);
	}
	if (type == eAirClimb)
	{
		flags &= ~eEntering;
	}
	stepCurve = curve;
	// In 64 bits: the factors multiply a step time that may be as large as the parameter file's word.
	i64 t = 0;
	if (type <= eAirPass)
	{
		t = static_cast<i64>(GetTerrainStepTime(6, x, y, 0)) * AirTimeFactors[type];
		const i32 dz = std::abs(endZ - z);
		if (type >= eAirLeave)
		{
			const i32 length = curve >= 254 ? (g >= 4 ? 11 : 8) : CurveLengths[curve & 15];
			t = t * length * ((dz + 63) / 128 + 1);
		}
		else
		{
			t = t * ((8 * dz + 504) / 64 + 1);
		}
	}
	else if (type == eAirWait)
	{
		t = wait * 8 * 8;
	}
	else if (type == eAirSpinUp)
	{
		t = ((RotorReady - rotorSpeed) / 6 + 1) * 64;
	}
	t /= 64;
	t = t < 0 ? 0 : (t > 32766 ? 32766 : t);
	stepLeft = stepLength = static_cast<u16>(t);
	stepEndX = static_cast<i16>(endX);
	stepEndY = static_cast<i16>(endY);
	stepEndZ = static_cast<i16>(endZ);
	stepEndHeading = endHeading;
	pitchEnd = endPitch;
	stepEndFrame = static_cast<u8>(RotorTarget(type));
	stepDFrame = static_cast<i8>(type == eAirStop ? 0 : stepEndFrame - rotorSpeed);
	stepDx = static_cast<i16>(endX - position.x);
	stepDy = static_cast<i16>(endY - position.y);
	stepDz = static_cast<i16>(endZ - z);
	stepDHeading = static_cast<i8>(static_cast<u8>(endHeading - direction));
	pitchDelta = static_cast<i8>(endPitch - static_cast<i8>(pitch));
	if (stepLeft == 0)
	{
		CPosition p = position;
		p.x = endX;
		p.y = endY;
		p.z = static_cast<u16>((position.z & 0xE000) | (endZ & 0x1FFF));
		stepDx = stepDy = stepDz = 0;
		stepDHeading = 0;
		SetPosition(p, endHeading, static_cast<u8>(endPitch), roll, 0);
	}
	return stepLeft != 0 ? 1 : 0;
}
