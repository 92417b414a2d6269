#include "level/RegionRoute.h"

#include "base/GameTick.h"
#include "level/RegionGraph.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <vector>

u16 RegionSearchStamp = 0;

namespace
{
i32 OctagonalDistance(i32 dx, i32 dy)
{
	dx = std::abs(dx);
	dy = std::abs(dy);
	return std::max(dx, dy) + std::min(dx, dy) / 2;
}

u16 NextRegionSearchStamp()
{
	if (RegionSearchStamp == 0xFFFF)
	{
		for (const CRefArray<CRegionNode>& nodes : RegionBlocks)
		{
			for (CRegionNode* node : nodes)
			{
				node->searchStamp = 0;
			}
		}
		RegionSearchStamp = 0;
	}
	return ++RegionSearchStamp;
}

bool Reached(const CRegionNode* node)
{
	return node && node->searchStamp == RegionSearchStamp;
}

/** The edge word of @p from's first open link to @p to, or -1. */
i32 OpenEdge(const CRegionNode& from, const CRegionNode* to)
{
	for (i32 i = 0; i < from.neighbours.count; ++i)
	{
		if (from.neighbours.items[i] == to && !(from.edges.items[i] & eEdgeClosed))
		{
			return from.edges.items[i];
		}
	}
	return -1;
}

/** True when @p from has an open teleport link to @p to. */
bool TeleportEdge(const CRegionNode& from, const CRegionNode* to)
{
	for (i32 i = 0; i < from.neighbours.count; ++i)
	{
		if (from.neighbours.items[i] == to && (from.edges.items[i] & (eEdgeTeleport | eEdgeClosed)) == eEdgeTeleport)
		{
			return true;
		}
	}
	return false;
}

/** A cell search may step from (x, y) in direction d through an open passage, or into a cell of a building. */
bool CanCellStep(i32 x, i32 y, i32 d, i32 level)
{
	const i32 nx = x + DirectionDx[d];
	const i32 ny = y + DirectionDy[d];
	if (!IsGridCell(nx, ny, level))
	{
		return false;
	}
	return IsPassageOpen(x, y, d, level) || GetOccupancyCode(CellWords[CellIndex(nx, ny)], level) == eOccupancyStatic;
}

void DropRouteFront(CRegionRoute& route, i32 n)
{
	for (i32 i = 0; i < n && i < route.count; ++i)
	{
		if (route.items[i])
		{
			route.items[i]->Release();
			route.items[i] = nullptr;
		}
	}
	n = std::min(n, route.count);
	if (n <= 0)
	{
		return;
	}
	for (i32 i = n; i < route.count; ++i)
	{
		route.items[i - n] = route.items[i];
		route.items[i] = nullptr;
	}
	route.SetSize(route.count - n, -1, 1);
}

void AppendToRoute(CRegionRoute& route, CRegionNode* node)
{
	node->AddRef();
	route.Add(node);
}

/** The regions of the nine cells around the goal reached by the last search: the cheapest, or null. */
CRegionNode* CheapestReachedAroundGoal(i32 goalX, i32 goalY, i32 plane)
{
	CRegionNode* best = nullptr;
	for (i32 dx = -1; dx <= 1; ++dx)
	{
		for (i32 dy = -1; dy <= 1; ++dy)
		{
			CRegionNode* node = RegionAt(goalX + dx, goalY + dy, plane);
			if (Reached(node) && (!best || node->searchCost < best->searchCost))
			{
				best = node;
			}
		}
	}
	return best;
}

/** After a failed region search: the reached region that stands in for an unreachable goal, or null. */
CRegionNode* FallbackRegion(const CRegionNode& start, i32 goalX, i32 goalY, i32 goalPlane)
{
	CRegionNode* node = CheapestReachedAroundGoal(goalX, goalY, goalPlane);
	return node ? node
				: FindReachedRegionTowards(start.representativeX, start.representativeY, goalX, goalY, start.Level());
}
} // namespace

u32 PackRouteNode(const CRegionNode* node)
{
	if (!node)
	{
		return 0;
	}
	return 1u << 24 | static_cast<u32>(node->flags) << 16 | static_cast<u32>(node->representativeY & 0xFF) << 8 |
		   static_cast<u32>(node->representativeX & 0xFF);
}

CRegionNode* UnpackRouteNode(u32 packed)
{
	if (packed == 0)
	{
		return nullptr;
	}
	const u8 flags = static_cast<u8>(packed >> 16);
	const i32 x = static_cast<i32>(packed & 0xFF);
	const i32 y = static_cast<i32>((packed >> 8) & 0xFF);
	CRegionNode* node = nullptr;
	if (flags & 0x80)
	{
		const i32 plane = (flags & 1) * 2 + (((flags >> 1) & 3) == 1 ? 1 : 0);
		node = RegionAt(x, y, plane);
		if (node && (node->flags != flags || node->representativeX != x || node->representativeY != y))
		{
			node = nullptr;
		}
	}
	if (node)
	{
		node->AddRef();
		return node;
	}
	node = new CRegionNode;
	node->flags = static_cast<u8>(flags & 0x7F);
	node->representativeX = x;
	node->representativeY = y;
	return node;
}

i32 SearchRegionGraph(CRegionNode* start, CRegionNode* goal)
{
	// The open list is a binary heap ordered by cost and then by the order of entry, which takes the nodes in the
	// order of a list kept sorted by cost where each node enters behind those of its cost. A node whose cost drops
	// enters again; its older entry is passed over when taken.
	struct SOpen
	{
		u16 cost;
		u32 entry;
		CRegionNode* node;
		bool operator>(const SOpen& other) const
		{
			return cost != other.cost ? cost > other.cost : entry > other.entry;
		}
	};
	static std::vector<SOpen> open;
	open.clear();
	u32 entries = 0;
	const u16 stamp = NextRegionSearchStamp();
	start->searchStamp = stamp;
	start->searchCost = 0;
	open.push_back({0, entries++, start});
	i32 best = start == goal ? 0 : -1;
	auto insert = [&](CRegionNode* node)
	{
		open.push_back({node->searchCost, entries++, node});
		std::push_heap(open.begin(), open.end(), std::greater<>());
	};
	while (!open.empty())
	{
		std::pop_heap(open.begin(), open.end(), std::greater<>());
		const SOpen taken = open.back();
		open.pop_back();
		CRegionNode* node = taken.node;
		if (taken.cost != node->searchCost)
		{
			continue;
		}
		if (best >= 0 && best < node->searchCost)
		{
			break;
		}
		for (i32 i = 0; i < node->neighbours.count; ++i)
		{
			const u16 edge = node->edges.items[i];
			CRegionNode* neighbour = node->neighbours.items[i];
			const i32 cost = node->searchCost + (edge & eEdgeCostMask);
			// Costs are u16: a way so long that it cannot be held is not taken.
			if ((edge & eEdgeClosed) || cost > 0xFFFF)
			{
				continue;
			}
			if (neighbour->searchStamp != stamp)
			{
				neighbour->searchStamp = stamp;
				neighbour->searchCost = static_cast<u16>(cost);
				insert(neighbour);
			}
			else if (cost < neighbour->searchCost)
			{
				neighbour->searchCost = static_cast<u16>(cost);
				insert(neighbour);
			}
			else
			{
				continue;
			}
			if (neighbour == goal)
			{
				best = cost;
			}
		}
	}
	return best > 0 ? best : 0;
}

i32 BuildRegionRoute(CRegionNode* start, CRegionNode* goal, CRegionRoute& route, u32& linkMask)
{
	route.SetSize(0, -1, 1);
	linkMask = 0;
	if (!Reached(start) || !Reached(goal))
	{
		return 0;
	}
	static std::vector<CRegionNode*> reversed;
	reversed.clear();
	reversed.push_back(goal);
	CRegionNode* current = goal;
	while (current != start)
	{
		CRegionNode* previous = nullptr;
		for (i32 i = 0; i < current->neighbours.count && !previous; ++i)
		{
			CRegionNode* neighbour = current->neighbours.items[i];
			const u16 edge = current->edges.items[i];
			// The link must be open from the neighbour to the current node: the reverse of a teleport is not a
			// way, however well its cost fits.
			const i32 forward = Reached(neighbour) ? OpenEdge(*neighbour, current) : -1;
			if (forward >= 0 && neighbour->searchCost + (edge & eEdgeCostMask) == current->searchCost &&
				neighbour->searchCost + (forward & eEdgeCostMask) == current->searchCost)
			{
				previous = neighbour;
				linkMask = linkMask << 1 | ((edge & eEdgeTeleport) ? 1 : 0);
			}
		}
		// Costs fall strictly along the way back, so the walk ends; a node without a predecessor means that the
		// search did not come from the start.
		if (!previous || reversed.size() > 0x10000)
		{
			linkMask = 0;
			return 0;
		}
		reversed.push_back(previous);
		current = previous;
	}
	for (auto node = reversed.rbegin(); node != reversed.rend(); ++node)
	{
		AppendToRoute(route, *node);
	}
	return 1;
}

i32 FindRegionLinkCell(i32& x, i32& y, const CRegionNode& a, const CRegionNode& b)
{
	const i32 bx = a.representativeX & ~15;
	const i32 by = a.representativeY & ~15;
	const i32 plane = a.Plane();
	const i32 number = a.Number();
	for (i32 cx = bx; cx < bx + 16; ++cx)
	{
		for (i32 cy = by; cy < by + 16; ++cy)
		{
			const i32 index = CellIndex(cx, cy);
			if (RegionCells[plane * GridCellCount + index] != number || !(CellWords[index] & 0x40000))
			{
				continue;
			}
			i32 tx = cx, ty = cy, tlevel = a.Level();
			if (EnumerateCellLinks(0, tx, ty, tlevel) == 0x100 && RegionAt(tx, ty, tlevel * 2 + (plane & 1)) == &b)
			{
				x = cx;
				y = cy;
				return 1;
			}
		}
	}
	return 0;
}

CRegionNode* NearestReachedRegionInBlock(i32 x, i32 y, const CRefArray<CRegionNode>& nodes)
{
	CRegionNode* best = nullptr;
	i32 bestDistance = 0;
	for (CRegionNode* node : nodes)
	{
		const i32 distance = OctagonalDistance(node->representativeX - x, node->representativeY - y);
		if (Reached(node) && (!best || distance < bestDistance))
		{
			best = node;
			bestDistance = distance;
		}
	}
	return best;
}

CRegionNode* FindReachedRegionTowards(i32 x, i32 y, i32 goalX, i32 goalY, i32 level)
{
	if (level < 0 || level > 1)
	{
		return nullptr;
	}
	const i32 sx = std::clamp(x, 0, GridSize - 1) >> 4, sy = std::clamp(y, 0, GridSize - 1) >> 4;
	const i32 gx = std::clamp(goalX, 0, GridSize - 1) >> 4, gy = std::clamp(goalY, 0, GridSize - 1) >> 4;
	const i32 steps = std::max(std::abs(sx - gx), std::abs(sy - gy));
	for (i32 i = 0; i <= steps; ++i)
	{
		const i32 bx = steps ? gx + (sx - gx) * i / steps : gx;
		const i32 by = steps ? gy + (sy - gy) * i / steps : gy;
		CRegionNode* node = NearestReachedRegionInBlock(goalX, goalY, RegionBlocks[level * 256 + by * 16 + bx]);
		if (node)
		{
			return node;
		}
	}
	return nullptr;
}

void NearestCellOfRegion(i32& x, i32& y, const CRegionNode& node)
{
	const i32 plane = node.Plane();
	const i32 number = node.Number();
	i32 bestX = node.representativeX, bestY = node.representativeY;
	i32 bestDistance = OctagonalDistance(bestX - x, bestY - y);
	for (i32 cy = node.y0; cy < node.y1; ++cy)
	{
		for (i32 cx = node.x0; cx < node.x1; ++cx)
		{
			const i32 distance = OctagonalDistance(cx - x, cy - y);
			if (RegionCells[plane * GridCellCount + CellIndex(cx, cy)] == number && distance < bestDistance)
			{
				bestX = cx, bestY = cy, bestDistance = distance;
			}
		}
	}
	x = bestX;
	y = bestY;
}

namespace
{
/**
 * The open list of the cell search: one bucket per cost. Every step adds at least 1 (a step time of 0 is a wall), so
 * when the search comes to a cost no cell of that cost is still to be found, and taking a bucket's cells in ascending
 * order takes the cells in (cost, cell) order, as a heap of such pairs would, at a fraction of its work. Each bucket is
 * a chain of entries; a bit per cost marks the buckets that hold any. The storage is kept from search to search.
 */
class CCellSearchQueue
{
public:
	/** Empties the queue, clearing only the marks that the last search left. */
	void Reset()
	{
		for (u32 word = scanWord; word <= topWord; ++word)
		{
			used[word] = 0;
		}
		scanWord = topWord = 0;
		entries.clear();
	}

	void Push(u32 cost, u32 cell)
	{
		const u64 bit = 1ull << (cost & 63);
		u64& word = used[cost >> 6];
		entries.push_back({cell, (word & bit) ? first[cost] : NoEntry});
		first[cost] = static_cast<u32>(entries.size() - 1);
		word |= bit;
		topWord = std::max(topWord, cost >> 6);
	}

	/** Takes the cheapest bucket at or above @p from: its cells in ascending order into @p cells, its cost as the
	 * answer; -1 when the queue is empty. */
	i32 TakeBucket(u32 from, std::vector<u16>& cells)
	{
		for (u32 word = from >> 6; word <= topWord; ++word)
		{
			u64 bits = used[word];
			if (word == from >> 6)
			{
				bits &= ~0ull << (from & 63);
			}
			if (!bits)
			{
				continue;
			}
			const u32 cost = word * 64 + static_cast<u32>(std::countr_zero(bits));
			used[word] &= ~(1ull << (cost & 63));
			scanWord = word;
			cells.clear();
			for (u32 entry = first[cost]; entry != NoEntry; entry = entries[entry].next)
			{
				cells.push_back(static_cast<u16>(entries[entry].cell));
			}
			std::sort(cells.begin(), cells.end());
			return static_cast<i32>(cost);
		}
		scanWord = topWord;
		return -1;
	}

private:
	struct SEntry
	{
		u32 cell;
		u32 next;
	};
	static constexpr u32 NoEntry = 0xFFFFFFFF;
	static constexpr u32 CostCount = 0x10000;

	u32 first[CostCount] = {};
	u64 used[CostCount / 64] = {};
	u32 scanWord = 0;
	u32 topWord = 0;
	std::vector<SEntry> entries;
};

CCellSearchQueue CellSearchQueue;
std::vector<u16> CellSearchBucket;

/** The level tick's route planning: whether a level's objects are updating, and the cells its searches have taken. */
bool RoutePlanningTickActive = false;
u32 RoutePlanningCellsTaken = 0;

/** The index offsets of the eight directions (DirectionDx, DirectionDy) in the 256-wide grid. */
constexpr i32 DirectionOffsets[8] = {-GridSize,    1,           GridSize, -1, -GridSize - 1, 1 - GridSize,
									 GridSize + 1, GridSize - 1};

/** Bit d set for each direction d from @p cell whose neighbour has no cost yet and lies on the grid. */
u32 UnreachedNeighbours(i32 cell)
{
	const i32 cx = cell & 255;
	const i32 cy = cell >> 8;
	u32 mask = 0;
	if (cx > 0 && cx < GridSize - 1 && cy > 0 && cy < GridSize - 1)
	{
		// Inside the edge: eight comparisons without a branch, since whether a neighbour is costed yet is
		// unpredictable.
		const u16* grid = RegionCostGrid + cell;
		for (i32 d = 0; d < 8; ++d)
		{
			mask |= static_cast<u32>(grid[DirectionOffsets[d]] == CostUnreached) << d;
		}
		return mask;
	}
	for (i32 d = 0; d < 8; ++d)
	{
		const i32 nx = cx + DirectionDx[d];
		const i32 ny = cy + DirectionDy[d];
		if (nx >= 0 && nx < GridSize && ny >= 0 && ny < GridSize)
		{
			mask |= static_cast<u32>(RegionCostGrid[cell + DirectionOffsets[d]] == CostUnreached) << d;
		}
	}
	return mask;
}
} // namespace

i32 SearchCellCosts(i32 x, i32 y, i32 targetX, i32 targetY, i32 level, const u16* stepTimes, const u16* occupancyCosts)
{
	if (!IsGridCell(x, y, level) || !IsGridCell(targetX, targetY, level))
	{
		return 0;
	}
	const i32 start = CellIndex(x, y);
	const i32 target = CellIndex(targetX, targetY);
	CCellSearchQueue& queue = CellSearchQueue;
	std::vector<u16>& bucket = CellSearchBucket;
	queue.Reset();
	RegionCostGrid[target] = 0;
	queue.Push(0, static_cast<u32>(target));
	for (i32 cost = queue.TakeBucket(0, bucket); cost >= 0; cost = queue.TakeBucket(static_cast<u32>(cost) + 1, bucket))
	{
		RoutePlanningCellsTaken += static_cast<u32>(bucket.size());
		for (const u16 cell : bucket)
		{
			if (cell == start)
			{
				return cost;
			}
			const u32 word = CellWords[cell];
			// A cell already costed or blocked is passed over before the passage is looked at: most neighbours of a
			// taken cell are, and the passage test is the dearer one.
			for (u32 open = UnreachedNeighbours(cell); open; open &= open - 1)
			{
				const i32 d = std::countr_zero(open);
				const i32 next = cell + DirectionOffsets[d];
				const u32 nextWord = CellWords[next];
				const u32 code = GetOccupancyCode(nextWord, level);
				if (!PassageBitOpen(word, nextWord, d, level) && code != eOccupancyStatic)
				{
					continue;
				}
				const u32 v = stepTimes[PassabilityKindOfWord(nextWord, level)];
				const u32 w = occupancyCosts[code];
				const u32 total = static_cast<u32>(cost) + v + w;
				if (v == 0 || w == 0xFFFF || total >= 0xFFFF)
				{
					RegionCostGrid[next] = CostBlocked;
					continue;
				}
				RegionCostGrid[next] = static_cast<u16>(total);
				queue.Push(total, static_cast<u32>(next));
			}
		}
	}
	return 0;
}

void BeginRoutePlanningTick()
{
	RoutePlanningTickActive = true;
	RoutePlanningCellsTaken = 0;
}

void EndRoutePlanningTick()
{
	RoutePlanningTickActive = false;
}

bool RoutePlanningDeferred(i32 x, i32 y)
{
	if (!RoutePlanningTickActive || RoutePlanningCellsTaken < RoutePlanningCellBudget)
	{
		return false;
	}
	// x + 3y differs modulo 8 between any two neighbouring cells: the units of a crowd fall on different ticks.
	return (GameTickCounter + static_cast<u32>(x) + 3 * static_cast<u32>(y)) % RoutePlanningPhases != 0;
}

u64 TraceCellPath(i32 x, i32 y, i32 level, i32 planeBit, i32 stopRegion, CRegionRoute& route)
{
	const i32 plane = level * 2 + (planeBit & 1);
	u64 path = 0;
	i32 count = 0;
	i32 current = 0;
	while (count < MaxPathDirections && RegionCostGrid[CellIndex(x, y)] != 0)
	{
		i32 best = -1;
		u16 bestCost = RegionCostGrid[CellIndex(x, y)];
		for (i32 d = 0; d < 8; ++d)
		{
			if (CanCellStep(x, y, d, level) &&
				RegionCostGrid[CellIndex(x + DirectionDx[d], y + DirectionDy[d])] < bestCost)
			{
				best = d;
				bestCost = RegionCostGrid[CellIndex(x + DirectionDx[d], y + DirectionDy[d])];
			}
		}
		if (best < 0)
		{
			break;
		}
		path |= static_cast<u64>(best) << (3 * count++);
		x += DirectionDx[best];
		y += DirectionDy[best];
		CRegionNode* region = RegionAt(x, y, plane);
		if (region && (current >= route.count || region != route.items[current]))
		{
			if (current + 1 < route.count && region == route.items[current + 1])
			{
				++current;
			}
			else
			{
				route.SetSize(std::min(current + 1, route.count), -1, 1);
				AppendToRoute(route, region);
				current = route.count - 1;
				path |= PathRouteChanged;
			}
		}
		if (stopRegion >= 0 && PackedRegionId(x, y, plane) == stopRegion)
		{
			break;
		}
	}
	if (RegionCostGrid[CellIndex(x, y)] == 0)
	{
		path |= PathComplete;
	}
	return path | static_cast<u64>(count) << PathCountShift;
}

namespace
{
/** True when a cell of @p node got a cost in the last cell search. */
bool CellSearchReached(const CRegionNode& node)
{
	const i32 plane = node.Plane();
	const i32 number = node.Number();
	for (i32 y = node.y0; y < node.y1; ++y)
	{
		for (i32 x = node.x0; x < node.x1; ++x)
		{
			const i32 cell = CellIndex(x, y);
			if (RegionCells[plane * GridCellCount + cell] == number && RegionCostGrid[cell] < CostBlocked)
			{
				return true;
			}
		}
	}
	return false;
}

/** One plan over the route (a new route when it is empty): the path word, 0 when there is none. When the cell search
 * ran and did not reach the unit, @p searchedLast is set to the last route element it covered (else it stays -1). */
u64 PlanOverRoute(i32 x, i32 y, i32 level, i32 goalX, i32 goalY, i32 goalLevel, i32 planeBit, CRegionNode* r0,
				  const u16* stepTimes, const u16* occupancyCosts, CRegionRoute& route, i32& searchedLast)
{
	const i32 goalPlane = goalLevel * 2 + planeBit;
	if (route.count == 0)
	{
		CRegionNode* goal = RegionAt(goalX, goalY, goalPlane);
		if (goal == r0)
		{
			AppendToRoute(route, r0);
		}
		else
		{
			if (!goal || !SearchRegionGraph(r0, goal))
			{
				if (!goal)
				{
					SearchRegionGraph(r0, nullptr);
				}
				goal = FallbackRegion(*r0, goalX, goalY, goalPlane);
				if (!goal)
				{
					return 0;
				}
			}
			u32 linkMask = 0;
			if (goal == r0)
			{
				AppendToRoute(route, r0);
			}
			else if (!BuildRegionRoute(r0, goal, route, linkMask))
			{
				return 0;
			}
		}
	}

	// The target of this plan: the next teleport cell, the representative of the third region, or the goal (the
	// last region's cell nearest it).
	const i32 n = route.count;
	i32 k = n;
	if (n > 1 && TeleportEdge(*route.items[0], route.items[1]))
	{
		k = 0;
	}
	else if (k > 2 && TeleportEdge(*route.items[1], route.items[2]))
	{
		k = 1;
	}
	i32 targetX = goalX, targetY = goalY;
	if (k < 2 && k < n)
	{
		if (!FindRegionLinkCell(targetX, targetY, *route.items[k], *route.items[k + 1]))
		{
			route.SetSize(0, -1, 1);
			return 0;
		}
		if (targetX == x && targetY == y)
		{
			return PathComplete;
		}
	}
	else if (n > 2)
	{
		k = 2;
		targetX = route.items[2]->representativeX;
		targetY = route.items[2]->representativeY;
	}
	else
	{
		k = n - 1;
		if (RegionAt(goalX, goalY, goalPlane) != route.items[k])
		{
			NearestCellOfRegion(targetX, targetY, *route.items[k]);
			if (targetX == x && targetY == y)
			{
				route.SetSize(0, -1, 1);
				return 0;
			}
		}
	}
	const i32 stopRegion =
		PrepareSearchArea(route.items[0], k >= 1 ? route.items[1] : nullptr, k >= 2 ? route.items[2] : nullptr);
	if (!SearchCellCosts(x, y, targetX, targetY, level, stepTimes, occupancyCosts))
	{
		searchedLast = k;
		return 0;
	}
	return TraceCellPath(x, y, level, planeBit, stopRegion, route);
}
} // namespace

u64 PlanRegionRoute(i32 x, i32 y, i32 level, i32 goalX, i32 goalY, i32 goalLevel, u32 chassis, const u16* stepTimes,
					const u16* occupancyCosts, CRegionRoute& route)
{
	if (!IsGridCell(x, y, level) || !IsGridCell(goalX, goalY, goalLevel) ||
		(x == goalX && y == goalY && level == goalLevel))
	{
		route.SetSize(0, -1, 1);
		return 0;
	}
	const i32 planeBit = static_cast<i32>(chassis & 1);
	CRegionNode* r0 = RegionAt(x, y, level * 2 + planeBit);
	if (!r0)
	{
		return 0;
	}
	i32 front = 0;
	while (front < route.count && route.items[front] != r0)
	{
		++front;
	}
	DropRouteFront(route, front);

	// The region graph links regions whose cells touch, but a building may stand on every cell of the link: then the
	// cell search cannot cross from one region into the next, although the graph says it can. The link the search did
	// not cross is closed for this call and the route is searched again round it, a few times at most.
	constexpr i32 MaxClosedLinks = 4;
	CRegionNode* closedFrom[MaxClosedLinks] = {};
	i32 closedIndex[MaxClosedLinks] = {};
	i32 closed = 0;
	u64 path = 0;
	for (;;)
	{
		i32 searchedLast = -1;
		path = PlanOverRoute(x, y, level, goalX, goalY, goalLevel, planeBit, r0, stepTimes, occupancyCosts, route,
							 searchedLast);
		if (searchedLast <= 0 || closed == MaxClosedLinks)
		{
			break;
		}
		// The search ran from the target back towards the unit: the first element from the target's end that it did
		// not reach lies before the link it could not cross.
		i32 j = searchedLast - 1;
		while (j >= 0 && CellSearchReached(*route.items[j]))
		{
			--j;
		}
		const i32 index = j >= 0 ? route.items[j]->FindNeighbour(route.items[j + 1]) : -1;
		if (index < 0 || (route.items[j]->edges.items[index] & eEdgeClosed))
		{
			break;
		}
		route.items[j]->SetEdgeClosed(index, 1);
		closedFrom[closed] = route.items[j];
		closedIndex[closed++] = index;
		route.SetSize(0, -1, 1);
	}
	while (closed > 0)
	{
		--closed;
		closedFrom[closed]->SetEdgeClosed(closedIndex[closed], 0);
	}
	return path;
}

i32 EstimateRegionDistance(i32 x, i32 y, i32 level, i32& goalX, i32& goalY, i32& goalLevel, u32 flags)
{
	if (!IsGridCell(x, y, level) || !IsGridCell(goalX, goalY, goalLevel))
	{
		return -1;
	}
	const i32 planeBit = static_cast<i32>(flags & 1);
	CRegionNode* r0 = RegionAt(x, y, level * 2 + planeBit);
	if (!r0)
	{
		return -1;
	}
	const i32 goalPlane = goalLevel * 2 + planeBit;
	CRegionNode* goal = RegionAt(goalX, goalY, goalPlane);
	if (!goal && (flags & 0x80))
	{
		return -1;
	}
	if (goal == r0)
	{
		return 0;
	}
	if (!goal || !SearchRegionGraph(r0, goal))
	{
		if (flags & 0x80)
		{
			return -1;
		}
		if (!goal)
		{
			SearchRegionGraph(r0, nullptr);
		}
		goal = FallbackRegion(*r0, goalX, goalY, goalPlane);
		if (!goal)
		{
			return -1;
		}
		goalX = goal->representativeX;
		goalY = goal->representativeY;
		goalLevel = goal->Level();
		if (goal == r0)
		{
			return 0;
		}
	}
	CRegionRoute route;
	u32 linkMask = 0;
	if (!BuildRegionRoute(r0, goal, route, linkMask))
	{
		return -1;
	}
	if (flags & 0x40)
	{
		return 0;
	}
	i32 sum = 0;
	for (i32 i = 0; i + 1 < route.count; ++i)
	{
		sum += OpenEdge(*route.items[i], route.items[i + 1]) & eEdgeCostMask;
	}
	return sum;
}
