#include "level/RegionNode.h"

#include "world/CellGrid.h"
#include "world/TakeOutAt.h"

constinit CObjectPool RegionPool(sizeof(CRegionNode));

i32 CRegionNode::Number() const
{
	return RegionCells[Plane() * GridCellCount + CellIndex(representativeX, representativeY)];
}

namespace
{
/** Where a link to @p node with @p edge stands in a neighbour list: by the node's level, block row, block column and
 * number, then by the edge word. A block built again after a terrain change links its new nodes in the places that
 * building the whole level gives them, so a rebuilt level searches its routes as the level that was changed does. */
i64 LinkOrder(const CRegionNode& node, u16 edge)
{
	const i64 block = (node.Level() * 16 + (node.representativeY >> 4)) * 16 + (node.representativeX >> 4);
	return (block * 256 + node.Number()) << 16 | edge;
}
} // namespace

void CRegionNode::AddNeighbour(CRegionNode* neighbour, u16 edge)
{
	const i64 order = LinkOrder(*neighbour, edge);
	i32 at = neighbours.count;
	while (at > 0 && LinkOrder(*neighbours.items[at - 1], edges.items[at - 1]) > order)
	{
		--at;
	}
	neighbour->AddRef();
	neighbours.Add(neighbour);
	edges.Add(edge);
	for (i32 i = neighbours.count - 1; i > at; --i)
	{
		neighbours.items[i] = neighbours.items[i - 1];
		edges.items[i] = edges.items[i - 1];
	}
	neighbours.items[at] = neighbour;
	edges.items[at] = edge;
}

void CRegionNode::RemoveNeighbour(i32 index)
{
	if (index < 0 || index >= neighbours.count)
	{
		return;
	}
	CRegionNode* neighbour = TakeOutAt(neighbours, index);
	(void)TakeOutAt(edges, index);
	if (neighbour)
	{
		neighbour->Release();
	}
}

i32 CRegionNode::FindNeighbour(const CRegionNode* neighbour) const
{
	for (i32 i = 0; i < neighbours.count; ++i)
	{
		if (neighbours.items[i] == neighbour)
		{
			return i;
		}
	}
	return -1;
}

void CRegionNode::SetEdgeClosed(i32 index, i32 closed)
{
	if (index >= 0 && index < edges.count)
	{
		edges.items[index] =
			static_cast<u16>(closed ? edges.items[index] | eEdgeClosed : edges.items[index] & ~eEdgeClosed);
	}
}
