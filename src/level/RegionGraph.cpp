/*
 * Divides the grid into blocks of 16 x 16 cells, floods each block into connected regions per
 * movement class and links the regions into a graph for reachability questions. RebuildRegions
 * drives the work: the touched blocks are all built first, then linked to adjacent blocks and
 * through teleports. The region number stored in a cell is the position, counted from 1, of its
 * node in the block's list, so the two must change together. Link searches share one cost grid,
 * which must be prepared before each search. That grid and the static work lists allow only one
 * caller at a time.
 */
#include "level/RegionGraph.h"

#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

// The nodes by level, then block row, then block column.
CRefArray<CRegionNode> RegionBlocks[2 * RegionBlocksPerSide * RegionBlocksPerSide];
u16 RegionCostGrid[256 * 256];
// Cost of stepping into a cell, by its passability kind. The kinds with cost 0, 11 to 15, are in
// no class mask and so never enter a region.
const u16 RegionLinkStepCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
// Straight directions come first, then diagonals. The opposite of direction d is d ^ 2, such as 1
// and 3 or 4 and 6. Passage tests take the same numbers, so the order is fixed.
const i32 DirectionDx[8] = {0, 1, 0, -1, -1, 1, 1, -1};
const i32 DirectionDy[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
CellLinkSourceFunction CellLinkSource = nullptr;

namespace
{
/** Kind masks and plane offsets of the movement classes. */
constexpr u32 ClassMasks[3] = {0x00FF, 0x07FF, 0x0700};
// Classes 0 and 2 have no kind in common and can share a plane of cell numbers. Class 1 overlaps
// both and needs its own.
constexpr i32 ClassPlaneOffsets[3] = {0, 1, 0};

CRefArray<CRegionNode>& BlockRegions(i32 blockX, i32 blockY, i32 level)
{
	return RegionBlocks[level * 256 + blockY * RegionBlocksPerSide + blockX];
}

// Approximates the distance to cell 8, 8 of the block as the longer axis plus half the shorter:
// cell 3, 5 gives 5 + 3 / 2 = 6.
i32 OctagonalDistanceToCentre(i32 x, i32 y)
{
	const i32 dx = std::abs((x & 15) - 8);
	const i32 dy = std::abs((y & 15) - 8);
	return std::max(dx, dy) + std::min(dx, dy) / 2;
}

bool InsideMap(const CLevelMap& map, i32 x, i32 y)
{
	return x >= map.x0 && x < map.x1 && y >= map.y0 && y < map.y1;
}

/** Empties the block's regions, last first, unlinking each from its neighbours. */
void DismantleBlock(i32 blockX, i32 blockY, i32 level)
{
	CRefArray<CRegionNode>& nodes = BlockRegions(blockX, blockY, level);
	for (i32 n = nodes.count - 1; n >= 0; --n)
	{
		CRegionNode* node = nodes.items[n];
		// Clears the mark that BuildBlockRegions sets on a node in use, for those who may still
		// hold the node.
		node->flags &= 0x7F;
		for (i32 i = node->neighbours.count - 1; i >= 0; --i)
		{
			CRegionNode* neighbour = node->neighbours.items[i];
			// The reference keeps the neighbour alive until the links in both directions are gone.
			// The loops are needed because two regions can share several edges.
			neighbour->AddRef();
			for (i32 j = neighbour->FindNeighbour(node); j >= 0; j = neighbour->FindNeighbour(node))
			{
				neighbour->RemoveNeighbour(j);
			}
			for (i32 j = node->FindNeighbour(neighbour); j >= 0; j = node->FindNeighbour(neighbour))
			{
				node->RemoveNeighbour(j);
			}
			neighbour->Release();
			// Several entries may have gone at once. If five neighbours shrink to three at i = 4,
			// i becomes 3 and the loop goes on with 2.
			i = std::min(i, node->neighbours.count);
		}
	}
	nodes.SetSize(0, -1, 1);
}

/** Floods region @p number of the class from (@p sx, @p sy) inside its block; fills @p node's shape. */
void FloodRegion(const CLevelMap& map, CRegionNode& node, i32 sx, i32 sy, i32 level, i32 plane, u32 mask, u8 number)
{
	// Kept between calls to reuse its memory; the flood must therefore not be entered twice at
	// once.
	static std::vector<i32> stack;
	stack.clear();
	const i32 bx = sx & ~15;
	const i32 by = sy & ~15;
	i32 best = OctagonalDistanceToCentre(sx, sy);
	node.representativeX = sx;
	node.representativeY = sy;
	node.x0 = sx, node.y0 = sy, node.x1 = sx + 1, node.y1 = sy + 1;
	RegionCells[plane * GridCellCount + CellIndex(sx, sy)] = number;
	stack.push_back(CellIndex(sx, sy));
	while (!stack.empty())
	{
		const i32 cell = stack.back();
		stack.pop_back();
		const i32 x = cell & 255;
		const i32 y = cell >> 8;
		for (i32 d = 0; d < 8; ++d)
		{
			const i32 nx = x + DirectionDx[d];
			const i32 ny = y + DirectionDy[d];
			if (nx < bx || nx >= bx + 16 || ny < by || ny >= by + 16 || !InsideMap(map, nx, ny))
			{
				continue;
			}
			u8& region = RegionCells[plane * GridCellCount + CellIndex(nx, ny)];
			// A cell with a number is taken, be it by this region or by another class on the same
			// plane.
			if (region || !((mask >> GetPassabilityKind(nx, ny, level)) & 1) || !IsPassageOpen(x, y, d, level))
			{
				continue;
			}
			// Numbering a cell when it is pushed, not when it is popped, lets it enter the stack
			// only once.
			region = number;
			const i32 distance = OctagonalDistanceToCentre(nx, ny);
			// The representative is thus a cell of the region itself, the first found among those
			// nearest the centre. Link searches start and end there.
			if (distance < best)
			{
				best = distance;
				node.representativeX = nx;
				node.representativeY = ny;
			}
			node.x0 = std::min(node.x0, nx);
			node.y0 = std::min(node.y0, ny);
			node.x1 = std::max(node.x1, nx + 1);
			node.y1 = std::max(node.y1, ny + 1);
			stack.push_back(CellIndex(nx, ny));
		}
	}
}

bool AnyPassageOpen(i32 x, i32 y, i32 level)
{
	for (i32 d = 0; d < 8; ++d)
	{
		if (IsPassageOpen(x, y, d, level))
		{
			return true;
		}
	}
	return false;
}

/** Best-first search of the link cost between regions a (block A) and b (block B); 0 when not connected. */
u16 SearchLinkCost(const CRegionNode& a, const CRegionNode& b)
{
	// Runs from b's representative to a's and stays inside the two regions. PrepareSearchArea must
	// have reset the cost grid for both. Each step costs at least 3, so 0 is free to mean not
	// connected.
	typedef std::pair<u32, i32> SEntry; // cost, cell
	static std::vector<SEntry> heap;
	heap.clear();
	const i32 level = a.Level();
	const i32 plane = a.Plane();
	const i32 numberA = a.Number();
	const i32 numberB = b.Number();
	const i32 blockA = ((a.representativeY >> 4) << 4) | (a.representativeX >> 4);
	const i32 blockB = ((b.representativeY >> 4) << 4) | (b.representativeX >> 4);
	const i32 goal = CellIndex(a.representativeX, a.representativeY);
	const i32 start = CellIndex(b.representativeX, b.representativeY);
	RegionCostGrid[start] = 0;
	heap.push_back({0, start});
	while (!heap.empty())
	{
		std::pop_heap(heap.begin(), heap.end(), std::greater<>());
		const SEntry entry = heap.back();
		heap.pop_back();
		if (entry.second == goal)
		{
			// The cap keeps the cost out of the edge's flag bits.
			return static_cast<u16>(std::min<u32>(entry.first, eEdgeCostMask));
		}
		const i32 x = entry.second & 255;
		const i32 y = entry.second >> 8;
		for (i32 d = 0; d < 8; ++d)
		{
			const i32 nx = x + DirectionDx[d];
			const i32 ny = y + DirectionDy[d];
			if (nx < 0 || nx >= GridSize || ny < 0 || ny >= GridSize)
			{
				continue;
			}
			const i32 cell = CellIndex(nx, ny);
			// The first arrival is final. Cells leave the heap in order of cost and a step's cost
			// depends only on the cell entered, so no later way in can be cheaper.
			if (RegionCostGrid[cell] != CostUnreached)
			{
				continue;
			}
			const i32 block = ((ny >> 4) << 4) | (nx >> 4);
			const i32 number = RegionCells[plane * GridCellCount + cell];
			// Region numbers repeat from block to block, so the block must match as well.
			const bool inA = block == blockA && number == numberA;
			const bool inB = block == blockB && number == numberB;
			if ((!inA && !inB) || !IsPassageOpen(x, y, d, level))
			{
				continue;
			}
			const u32 cost = entry.first + RegionLinkStepCosts[GetPassabilityKind(nx, ny, level)];
			// Only the 16-bit copy in the grid is capped; the heap goes on with the full cost.
			RegionCostGrid[cell] = static_cast<u16>(std::min<u32>(cost, 0xFEFD));
			heap.push_back({cost, cell});
			std::push_heap(heap.begin(), heap.end(), std::greater<>());
		}
	}
	return 0;
}

/** True when @p node already links to @p neighbour with @p edge (a teleport is linked once however often its
 * blocks are re-linked). */
bool HasEdge(const CRegionNode& node, const CRegionNode* neighbour, u16 edge)
{
	for (i32 i = 0; i < node.neighbours.count; ++i)
	{
		if (node.neighbours.items[i] == neighbour && node.edges.items[i] == edge)
		{
			return true;
		}
	}
	return false;
}

// Links the regions of both cells on each of the level's two planes, with one edge value per
// direction. A plane where either cell has no region is skipped, as is a teleport within one
// region.
void LinkTeleportPlane(i32 x, i32 y, i32 level, i32 tx, i32 ty, i32 tlevel, u16 forward, u16 backward)
{
	for (i32 p = 0; p < 2; ++p)
	{
		CRegionNode* s = RegionAt(x, y, level * 2 + p);
		CRegionNode* t = RegionAt(tx, ty, tlevel * 2 + p);
		if (s && t && s != t && !HasEdge(*s, t, forward))
		{
			s->AddNeighbour(t, forward);
			t->AddNeighbour(s, backward);
		}
	}
}
} // namespace

bool IsPassageOpen(i32 x, i32 y, i32 d, i32 level)
{
	const i32 nx = x + DirectionDx[d];
	const i32 ny = y + DirectionDy[d];
	// Both cells are tested before their words are read, so steps off the grid count as closed.
	if (!IsGridCell(x, y, level) || !IsGridCell(nx, ny, level))
	{
		return false;
	}
	return PassageBitOpen(CellWords[CellIndex(x, y)], CellWords[CellIndex(nx, ny)], d, level);
}

CRegionNode* RegionAt(i32 x, i32 y, i32 plane)
{
	if (x < 0 || x >= GridSize || y < 0 || y >= GridSize || plane < 0 || plane > 3)
	{
		return nullptr;
	}
	const i32 number = RegionCells[plane * GridCellCount + CellIndex(x, y)];
	const CRefArray<CRegionNode>& nodes = BlockRegions(x >> 4, y >> 4, plane >> 1);
	// Number 0 means no region. A number above the count is left over from a dismantled block and
	// also gives null.
	return number > 0 && number <= nodes.count ? nodes.items[number - 1] : nullptr;
}

// Packs the number into bits 0 to 7, the block column into 8 to 11 and the block row into 12 to
// 15: region 3 at cell 37, 20 gives 0x1203. The plane is not part of it, and the cell must be on
// the grid.
i32 PackedRegionId(i32 x, i32 y, i32 plane)
{
	return RegionCells[plane * GridCellCount + CellIndex(x, y)] | (x >> 4) << 8 | (y >> 4) << 12;
}

// Replaces the block's regions on both planes of the level, without linking them. Answers 0 when
// the block needs too many regions and was left empty.
i32 BuildBlockRegions(const CLevelMap& map, i32 blockX, i32 blockY, i32 level)
{
	DismantleBlock(blockX, blockY, level);
	const i32 bx = blockX * 16;
	const i32 by = blockY * 16;
	for (i32 y = by; y < by + 16; ++y)
	{
		for (i32 x = bx; x < bx + 16; ++x)
		{
			RegionCells[(level * 2) * GridCellCount + CellIndex(x, y)] = 0;
			RegionCells[(level * 2 + 1) * GridCellCount + CellIndex(x, y)] = 0;
		}
	}
	CRefArray<CRegionNode>& nodes = BlockRegions(blockX, blockY, level);
	for (i32 movementClass = 0; movementClass < 3; ++movementClass)
	{
		const u32 mask = ClassMasks[movementClass];
		const i32 plane = level * 2 + ClassPlaneOffsets[movementClass];
		for (i32 y = by; y < by + 16; ++y)
		{
			for (i32 x = bx; x < bx + 16; ++x)
			{
				if (!InsideMap(map, x, y) || RegionCells[plane * GridCellCount + CellIndex(x, y)] ||
					!((mask >> GetPassabilityKind(x, y, level)) & 1))
				{
					continue;
				}
				// A statically occupied cell with no way out would only become a region of one
				// cell that nothing can reach.
				if (GetOccupancyCode(CellWords[CellIndex(x, y)], level) == eOccupancyStatic &&
					!AnyPassageOpen(x, y, level))
				{
					continue;
				}
				// Region numbers are bytes: a block that would need a 256th region is left without regions.
				if (nodes.count >= MaxBlockRegions)
				{
					ReportLevelError("Level: block %d, %d of level %d has more than %d regions", blockX, blockY, level,
									 MaxBlockRegions);
					DismantleBlock(blockX, blockY, level);
					for (i32 cy = by; cy < by + 16; ++cy)
					{
						for (i32 cx = bx; cx < bx + 16; ++cx)
						{
							RegionCells[(level * 2) * GridCellCount + CellIndex(cx, cy)] = 0;
							RegionCells[(level * 2 + 1) * GridCellCount + CellIndex(cx, cy)] = 0;
						}
					}
					return 0;
				}
				CRegionNode* node = new CRegionNode;
				// The number must be one more than the index the node gets from Add below, since
				// RegionAt relies on it.
				FloodRegion(map, *node, x, y, level, plane, mask, static_cast<u8>(nodes.count + 1));
				// The level is in bit 0 and the class in the bits above it: class 2 on level 1
				// gives 0x85.
				node->flags = static_cast<u8>(movementClass * 2 | level | 0x80);
				nodes.Add(node);
			}
		}
	}
	return 1;
}

i32 PrepareSearchArea(const CRegionNode* a, const CRegionNode* b, const CRegionNode* c)
{
	// First a blocked frame is drawn around each region's rectangle, then all the rectangles are
	// opened. Doing both node by node would let a later frame close cells of a neighbouring
	// rectangle that was already open.
	const CRegionNode* nodes[3] = {a, b, c};
	for (const CRegionNode* node : nodes)
	{
		if (!node)
		{
			continue;
		}
		const i32 fx0 = std::max(node->x0 - 1, 0);
		const i32 fy0 = std::max(node->y0 - 1, 0);
		const i32 fx1 = std::min(node->x1 + 1, GridSize);
		const i32 fy1 = std::min(node->y1 + 1, GridSize);
		for (i32 y = fy0; y < fy1; ++y)
		{
			for (i32 x = fx0; x < fx1; ++x)
			{
				if (x == fx0 || x == fx1 - 1 || y == fy0 || y == fy1 - 1)
				{
					RegionCostGrid[CellIndex(x, y)] = CostBlocked;
				}
			}
		}
	}
	for (const CRegionNode* node : nodes)
	{
		for (i32 y = node ? node->y0 : 0; node && y < node->y1; ++y)
		{
			std::fill_n(RegionCostGrid + CellIndex(node->x0, y), node->x1 - node->x0, CostUnreached);
		}
	}
	return c ? PackedRegionId(c->representativeX, c->representativeY, c->Plane()) : -1;
}

// Links each connected pair of the same class in both directions at one cost. Existing links are
// not looked for, so a pair of blocks must come here once per rebuild.
void LinkRegionBlocks(i32 ax, i32 ay, i32 bx, i32 by, i32 level)
{
	const CRefArray<CRegionNode>& blockA = BlockRegions(ax, ay, level);
	const CRefArray<CRegionNode>& blockB = BlockRegions(bx, by, level);
	for (i32 i = 0; i < blockA.count; ++i)
	{
		for (i32 j = 0; j < blockB.count; ++j)
		{
			CRegionNode* a = blockA.items[i];
			CRegionNode* b = blockB.items[j];
			PrepareSearchArea(a, b, nullptr);
			if (a->MovementClass() != b->MovementClass())
			{
				continue;
			}
			const u16 cost = SearchLinkCost(*a, *b);
			if (cost)
			{
				a->AddNeighbour(b, cost);
				b->AddNeighbour(a, cost);
			}
		}
	}
}

// Takes a cell in x, y and level and replaces it with the link's other end. Answers 0x100 for a
// link, otherwise 0xFFFF, and then the coordinates may already have changed.
u32 EnumerateCellLinks(i32 index, i32& x, i32& y, i32& level)
{
	if (!CellLinkSource || !IsGridCell(x, y, level))
	{
		return 0xFFFF;
	}
	const u32 result = CellLinkSource(index, x, y, level);
	// The destination indexes the grid layers: one outside them counts as no link.
	return result == 0x100 && IsGridCell(x, y, level) ? result : 0xFFFF;
}

void LinkTeleportRegions(i32 blockX, i32 blockY, i32 level)
{
	for (i32 y = blockY * 16; y < blockY * 16 + 16; ++y)
	{
		for (i32 x = blockX * 16; x < blockX * 16 + 16; ++x)
		{
			if (!(CellWords[CellIndex(x, y)] & 0x40000))
			{
				continue;
			}
			i32 tx = x, ty = y, tlevel = level;
			// Index 0 is the way out of this cell: open from here, closed on the way back.
			if (EnumerateCellLinks(0, tx, ty, tlevel) == 0x100)
			{
				LinkTeleportPlane(x, y, level, tx, ty, tlevel, 256 | eEdgeTeleport, 256 | eEdgeTeleport | eEdgeClosed);
			}
			for (i32 index = 1;; ++index)
			{
				// The higher indices are ways in, with the closed edge on this side. The
				// coordinates are set again because each call overwrites them, and the first index
				// without a link ends the list.
				tx = x, ty = y, tlevel = level;
				if (EnumerateCellLinks(index, tx, ty, tlevel) != 0x100)
				{
					break;
				}
				LinkTeleportPlane(x, y, level, tx, ty, tlevel, 256 | eEdgeTeleport | eEdgeClosed, 256 | eEdgeTeleport);
			}
		}
	}
}

// Rebuilds the blocks touched by a rectangle whose right and bottom are exclusive: x from 30 to 33
// touches block columns 1 and 2. An empty rectangle or an unknown level is a success with nothing
// done.
i32 RebuildRegions(const CLevelMap& map, i32 rx0, i32 ry0, i32 rx1, i32 ry1, i32 level)
{
	if (level < 0 || level > 1 || rx1 <= rx0 || ry1 <= ry0)
	{
		return 1;
	}
	const i32 bx0 = rx0 / 16, bx1 = (rx1 - 1) / 16;
	const i32 by0 = ry0 / 16, by1 = (ry1 - 1) / 16;
	i32 result = 1;
	for (i32 by = by0; by <= by1; ++by)
	{
		for (i32 bx = bx0; bx <= bx1; ++bx)
		{
			// All blocks are built before any is linked, as dismantling a block drops its links.
			// One failure makes the result 0 but does not stop the others.
			result &= BuildBlockRegions(map, bx, by, level);
		}
	}
	const i32 levelBx0 = map.x0 / 16, levelBx1 = (map.x1 - 1) / 16;
	const i32 levelBy0 = map.y0 / 16, levelBy1 = (map.y1 - 1) / 16;
	auto rebuilt = [&](i32 bx, i32 by) { return bx >= bx0 && bx <= bx1 && by >= by0 && by <= by1; };
	// Two blocks that were both kept are linked already: linking them again would double their links.
	auto link = [&](i32 ax, i32 ay, i32 bx, i32 by)
	{
		if (rebuilt(ax, ay) || rebuilt(bx, by))
		{
			LinkRegionBlocks(ax, ay, bx, by, level);
		}
	};
	// The blocks above and to the left link down and right into the rebuilt ones; those to the right link down-left.
	for (i32 by = std::max(by0 - 1, levelBy0); by <= by1; ++by)
	{
		// Each block links right, down-left, down and down-right, so a pair is met once. If only
		// block 5, 5 was rebuilt, rows 4 to 5 and columns 4 to 6 reach all eight of its
		// neighbours.
		for (i32 bx = std::max(bx0 - 1, levelBx0); bx <= std::min(bx1 + 1, levelBx1); ++bx)
		{
			if (bx + 1 <= levelBx1)
			{
				link(bx, by, bx + 1, by);
			}
			if (by + 1 <= levelBy1)
			{
				if (bx - 1 >= levelBx0)
				{
					link(bx, by, bx - 1, by + 1);
				}
				link(bx, by, bx, by + 1);
				if (bx + 1 <= levelBx1)
				{
					link(bx, by, bx + 1, by + 1);
				}
			}
			LinkTeleportRegions(bx, by, level);
		}
	}
	return result;
}

// Cell numbers stay in place; RegionAt answers null for them because the lists are empty.
void DismantleLevelRegions(const CLevelMap& map)
{
	if (map.x1 <= map.x0 || map.y1 <= map.y0)
	{
		return;
	}
	for (i32 level = 0; level < 2; ++level)
	{
		for (i32 by = map.y0 / 16; by <= (map.y1 - 1) / 16; ++by)
		{
			for (i32 bx = map.x0 / 16; bx <= (map.x1 - 1) / 16; ++bx)
			{
				DismantleBlock(bx, by, level);
			}
		}
	}
}

void ClearAllRegions()
{
	for (i32 level = 0; level < 2; ++level)
	{
		for (i32 block = 0; block < 256; ++block)
		{
			DismantleBlock(block & 15, block >> 4, level);
		}
	}
}

// Searches breadth first along open edges. Closed edges are skipped, so a one-way teleport can
// make the answer differ when the two regions are swapped.
bool RegionsConnected(const CRegionNode* from, const CRegionNode* to)
{
	if (from == to)
	{
		return true;
	}
	// Serves as both queue and visited list. It is walked by index because it grows, and may move
	// in memory, during the loop.
	std::vector<const CRegionNode*> seen = {from};
	for (size_t i = 0; i < seen.size(); ++i)
	{
		const CRegionNode* node = seen[i];
		for (i32 n = 0; n < node->neighbours.count; ++n)
		{
			const CRegionNode* next = node->neighbours[n];
			if (!next || (node->edges.count > n && (node->edges[n] & 0x8000)))
			{
				continue;
			}
			if (next == to)
			{
				return true;
			}
			if (std::find(seen.begin(), seen.end(), next) == seen.end())
			{
				seen.push_back(next);
			}
		}
	}
	return false;
}
