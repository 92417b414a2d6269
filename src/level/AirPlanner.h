/** @file
 * The air path planners of the current level: a straight-line planner, a flood that costs every cell from a goal,
 * a tracer that walks the flood's costs back to the goal, joining two paths, and the push stamp that ground units
 * use when they ask each other to make room.
 *
 * Paths are the packed path word of RegionRoute.h (directions from bit 0, bit 57 ended where the planner meant it to,
 * bits 59-63 the count). Height class of a cell: the top four bits of its `SmoothedHeights` value (15 on the closed
 * border, which flying units do not enter). Game thread only; the flood shares `RegionCostGrid` with the region
 * searches, so one planner runs at a time.
 */
#pragma once

#include "platform/Types.h"

class CWorldObject;

/** The path along the straight line from (@p x, @p y) towards (@p goalX, @p goalY), at most 19 directions; it stops
 * before a border cell. */
u64 PlanAirLine(i32 x, i32 y, i32 goalX, i32 goalY, i32 unused = 0);
/** @p a followed by @p b's directions; A's flag bits are kept. Directions past the 19th are dropped and the count
 * stays at 19 (the direction bits end at bit 56). */
u64 AppendPath(u64 a, u64 b);
/** Costs the cells of the current level from (@p goalX, @p goalY) until the frontier passes (@p x, @p y); answers
 * the cost of (@p x, @p y), 0 when the flood does not reach it. */
i32 FloodAirDistances(i32 x, i32 y, i32 goalX, i32 goalY);
/** The path from (@p x, @p y) towards the goal of the last flood. */
u64 TraceAirPath(i32 x, i32 y, i32 unused = 0);

/** The stamp of the last push search: 0 at start, then 2, 4, ... 65534, then 1, 3, 5, ... after a wrap. */
extern u16 PushStamp;
/** Clears the push stamp of one moving unit; set by the units subsystem, which owns the field. */
typedef void (*PushStampClearFunction)(CWorldObject* unit);
extern PushStampClearFunction PushStampClearer;
/** The next push stamp; at the wrap every moving unit on the grid without a carrier has its stamp cleared. */
u16 NextPushStamp();
