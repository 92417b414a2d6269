#include "level/RegionNode.h"

#include "level/CellGrid.h"

constinit CObjectPool RegionPool(sizeof(CRegionNode));

i32 CRegionNode::Number() const
{
	return RegionCells[Plane() * GridCellCount + CellIndex(representativeX, representativeY)];
}

void CRegionNode::AddNeighbour(CRegionNode* neighbour, u16 edge)
{
	neighbour->AddRef();
	neighbours.Add(neighbour);
	edges.Add(edge);
}

void CRegionNode::RemoveNeighbour(i32 index)
{
	if (index < 0 || index >= neighbours.count)
	{
		return;
	}
	CRegionNode* neighbour = neighbours.items[index];
	for (i32 i = index; i + 1 < neighbours.count; ++i)
	{
		neighbours.items[i] = neighbours.items[i + 1];
		edges.items[i] = edges.items[i + 1];
	}
	neighbours.items[neighbours.count - 1] = nullptr;
	neighbours.SetSize(neighbours.count - 1, -1, 1);
	edges.SetSize(edges.count - 1, -1, 1);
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
