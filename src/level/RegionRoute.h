/** @file
 * Ground route planning over the region graph (RegionGraph.h): a route of regions from the unit's region to the goal's
 * is kept by the caller, and each plan searches cells only inside the first two or three regions of it.
 *
 * Path word: up to 19 directions of 3 bits from bit 0 (the first step in bits 0-2), bit 57 set when the path ends on
 * the searched target, bit 58 set when the trace changed the route from the path's own cells (the moving unit reads
 * it as "local route"), bits 59-63 the number of directions.
 *
 * Game thread, under the world semaphore: the search stamp and `RegionCostGrid` are shared scratch state, one planner
 * at a time.
 */
#pragma once

#include "base/RefArray.h"
#include "level/RegionNode.h"
#include "platform/Types.h"

/** A route: counted references to region nodes, element 0 the unit's region. */
typedef CRefArray<CRegionNode> CRegionRoute;

/** Path-word bits. */
constexpr u64 PathComplete = 1ull << 57;
constexpr u64 PathRouteChanged = 1ull << 58;
constexpr i32 PathCountShift = 59;
constexpr i32 MaxPathDirections = 19;

/** Stamp of the last region search (1..0xFFFF; a node belongs to it when its stamp equals it). */
extern u16 RegionSearchStamp;

/**
 * Plans the next stretch of a ground unit's path from cell (@p x, @p y, @p level) to the goal. @p chassis bit 0 picks
 * the plane (land or land and water); @p stepTimes holds 16 step times by cell kind (0: cannot enter),
 * @p occupancyCosts 8 costs by occupancy code (0xFFFF: cannot enter). Answers the path word; 0 when there is no path;
 * PathComplete alone when the unit stands on the teleport cell that the route goes through.
 */
u64 PlanRegionRoute(i32 x, i32 y, i32 level, i32 goalX, i32 goalY, i32 goalLevel, u32 chassis, const u16* stepTimes,
					const u16* occupancyCosts, CRegionRoute& route);

/**
 * The sum of the link costs along the region route from the cell to the goal. @p flags: bit 0 the plane, bit 6 only
 * resolve the goal (answers 0), bit 7 no fallback. Without a route to the goal's region the goal outputs move to the
 * reached region nearest the goal (unless bit 7). -1 when the start or (with bit 7) the goal cannot be reached.
 */
i32 EstimateRegionDistance(i32 x, i32 y, i32 level, i32& goalX, i32& goalY, i32& goalLevel, u32 flags);

/** Dijkstra from @p start over open links; answers the goal's cost, 0 when it is not reached. A null @p goal searches
 * everything reachable. */
i32 SearchRegionGraph(CRegionNode* start, CRegionNode* goal);
/** The route from @p start to @p goal through the nodes of the last search; @p linkMask bit i is set when the edge
 * from element i to i + 1 is a teleport link. Answers 1, or 0 (and an empty route) when the last search did not
 * reach @p goal from @p start. */
i32 BuildRegionRoute(CRegionNode* start, CRegionNode* goal, CRegionRoute& route, u32& linkMask);
/** The teleport cell of region @p a whose destination lies in region @p b: 1 and the cell, or 0. */
i32 FindRegionLinkCell(i32& x, i32& y, const CRegionNode& a, const CRegionNode& b);
/** The region reached by the last search nearest the goal, in the first block along the line from the goal's block
 * to the start's that holds one; null when none. */
CRegionNode* FindReachedRegionTowards(i32 x, i32 y, i32 goalX, i32 goalY, i32 level);
/** Of @p nodes, the one reached by the last search whose representative is nearest (@p x, @p y), or null. */
CRegionNode* NearestReachedRegionInBlock(i32 x, i32 y, const CRefArray<CRegionNode>& nodes);
/** Moves (@p x, @p y) to the cell of @p node nearest it. */
void NearestCellOfRegion(i32& x, i32& y, const CRegionNode& node);
/** Costs the cells of the prepared search area from the target towards the start; answers the start's cost, 0 when
 * it is not reached. */
i32 SearchCellCosts(i32 x, i32 y, i32 targetX, i32 targetY, i32 level, const u16* stepTimes, const u16* occupancyCosts);
/**
 * The route planning of a level tick. A crowd that meets a jam, or an army given one order, would plan all its routes
 * in one tick; so within a level's object updates (between BeginRoutePlanningTick and EndRoutePlanningTick) units
 * plan freely until the tick's cell searches have taken RoutePlanningCellBudget cells, and after that a unit plans
 * only on a tick of its phase, one tick in RoutePlanningPhases by its cell, and waits a tick otherwise: the rest of
 * the crowd plans over the next ticks. The count starts again with every level tick and the phase follows the game's
 * tick count and the cell, so a loaded game defers the same plans as the straight run, and a save holds nothing of it.
 * Outside the object updates no plan is deferred.
 */
constexpr u32 RoutePlanningCellBudget = 60000;
constexpr u32 RoutePlanningPhases = 8;
void BeginRoutePlanningTick();
void EndRoutePlanningTick();
/** True when a unit on cell (@p x, @p y) is to wait a tick before it plans. */
bool RoutePlanningDeferred(i32 x, i32 y);

/** Walks the costs of the last cell search down from (@p x, @p y); see the path word above. */
u64 TraceCellPath(i32 x, i32 y, i32 level, i32 planeBit, i32 stopRegion, CRegionRoute& route);

/** A route element as a save game keeps it: 0 for none, else 1 << 24 | node flags << 16 | representative y << 8 |
 * representative x. The nodes themselves are not saved: the graph is built again from the cells after a load. */
u32 PackRouteNode(const CRegionNode* node);
/** True for a word that PackRouteNode can write. */
constexpr bool IsPackedRouteNode(u32 packed)
{
	return packed == 0 || (packed >> 24) == 1;
}
/**
 * The node that a packed element names, with a reference for the caller; null for 0. A node saved valid is the
 * region of its representative cell when that region has the same flags and representative; a node saved invalid,
 * or one whose region is gone, comes back as a new node outside every block and not valid, so that the route's
 * holder plans again.
 */
CRegionNode* UnpackRouteNode(u32 packed);

/** The number of directions of a path word, and direction @p i of it. */
constexpr i32 PathCount(u64 path)
{
	return static_cast<i32>(path >> PathCountShift);
}
constexpr i32 PathDirection(u64 path, i32 i)
{
	return static_cast<i32>((path >> (3 * i)) & 7);
}
