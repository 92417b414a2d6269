/** @file
 * `CRegionNode`: one region of a 16 x 16 block of the cell grid, a node of the region graph that ground route planning
 * searches, taken from the region pool.
 */
#pragma once

#include "base/RefArray.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool of region nodes. */
extern constinit CObjectPool RegionPool;

/** Edge-word bits of a region link. */
enum : u16
{
	eEdgeCostMask = 0x3FFF,
	eEdgeTeleport = 0x4000, ///< a teleport link
	eEdgeClosed = 0x8000,   ///< closed in this direction (the reverse of a teleport, or closed by a path search)
};

/**
 * A set of cells of one block connected for one movement class on one level (a counted object). Nodes are owned by
 * their block's array (`RegionBlocks`) and by the routes that hold them; dismantling a block clears the valid bit of
 * its nodes, so that a route holding one sees that it must plan again. Game thread, under the world semaphore.
 */
class CRegionNode : public CRefCounted
{
public:
	i32 representativeX = 0; ///< the region's cell nearest the block centre
	i32 representativeY = 0;
	u8 flags = 0;                       ///< bit 0 level, bits 1-2 movement class, bit 7 valid
	u16 searchCost = 0;                 ///< working value of the region search
	u16 searchStamp = 0;                ///< stamp of the last region search that reached the node
	i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< bounding rectangle of its cells, end exclusive
	CRefArray<CRegionNode> neighbours;  ///< linked regions
	CDynArray<u16> edges;               ///< parallel to neighbours: bits 0-13 cost, bit 14 teleport, bit 15 closed

	CRegionNode() = default;

	i32 Level() const { return flags & 1; }
	i32 MovementClass() const { return (flags >> 1) & 3; }
	bool IsValid() const { return (flags & 0x80) != 0; }
	/** The `RegionCells` plane of the node: level x 2, plus 1 for class 1 (land and water). */
	i32 Plane() const { return Level() * 2 + (MovementClass() == 1 ? 1 : 0); }
	/** The node's number in its block (its byte in `RegionCells`). */
	i32 Number() const;

	/** Adds @p neighbour (adding a reference) with @p edge, keeping the lists ordered by the neighbour's level,
	 * block and number: the same links give the same lists however the blocks were built. */
	void AddNeighbour(CRegionNode* neighbour, u16 edge);
	/** Removes entry @p index of the neighbour and edge lists (releasing the neighbour). */
	void RemoveNeighbour(i32 index);
	/** The index of the first entry of @p neighbour, or -1. */
	i32 FindNeighbour(const CRegionNode* neighbour) const;
	/** Sets (@p closed non-zero) or clears bit 15 of edge @p index. */
	void SetEdgeClosed(i32 index, i32 closed);

	/** The class RegionPool's slots are sized for. */
	typedef CRegionNode PoolSlotClass;
	static void* operator new(std::size_t size) { return RegionPool.Allocate(size); }
	static void operator delete(void* memory) { RegionPool.Free(memory); }
};
