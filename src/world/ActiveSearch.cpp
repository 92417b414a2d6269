// Area searches of active objects: the block walk over a circle of blocks and the candidate filters.

#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/LevelMapQueries.h"
#include "world/ParameterDatabase.h"
#include "world/SearchResults.h"
#include "world/SightCircles.h"

namespace
{
/** Search-kind bits ("findTarget..."). */
enum : i32
{
	eFindWater = 1,
	eFindFlying = 2,
	eFindNormal = 4,
	eFindBuilding = 8,
	eFindWall = 16,
};

/** Presence bit of objects without owner that have a presence mark. */
constexpr u16 NeutralPresenceBit = 0x8000;

/** Definition word of passive objects with their flags (0x2, 0x4 walls; 0x20 containers). */
constexpr i32 PassiveFlagsWord = 21;

/** Octagonal distance in space: the largest difference + the middle / 2 + the smallest / 4. */
i32 Distance3D(const CPosition& a, const CPosition& b)
{
	return OctagonalLength3(static_cast<i32>(a.x) - b.x, static_cast<i32>(a.y) - b.y, static_cast<i32>(a.z) - b.z);
}

i32 PassiveFlags(CWorldObject* object)
{
	return object->definition ? object->definition->GetWord(PassiveFlagsWord) : 0;
}

bool IsWall(CWorldObject* object, u32 typeId)
{
	return IsClassId(typeId, eClassPassiveObject) && (PassiveFlags(object) & 0x6);
}

/** The kind filter (step 4): flying, water, moving-unit and building tests. @p testBuildings off lets buildings pass.
 */
bool PassesKindFilter(CMapObject* candidate, u32 typeId, i32 kinds, bool testBuildings)
{
	if (candidate->IsFlying() && !candidate->IsLanded() && !(kinds & eFindFlying))
	{
		return false;
	}
	if (IsClassId(typeId, eClassMovingUnit))
	{
		const i32 chassis = candidate->definition ? candidate->definition->GetWord(CActive::eWordChassis) : 0;
		if ((chassis & 0x38) == 0x10 && !(kinds & eFindWater))
		{
			return false;
		}
		if (!(kinds & eFindNormal))
		{
			return false;
		}
	}
	if (testBuildings && IsClassId(typeId, eClassBuilding) && !(kinds & eFindBuilding))
	{
		return false;
	}
	return true;
}

/** The destination filter (step 5) by the candidate's role flags. */
bool PassesDestinationFilter(CMapObject* candidate, i32 destinations)
{
	const u8 roles = candidate->GetRoleFlags();
	if (roles & CActive::eRoleArmed)
	{
		return destinations & 2;
	}
	if (roles & CActive::eRoleRepairer)
	{
		return destinations & 4;
	}
	if (roles & CActive::eRoleSupplyTransporter)
	{
		return destinations & 8;
	}
	return destinations & 1;
}

/** The search mask of relation bits of @p owner's player: enemies, allies, neutrals and the own player; bit 15 for
 * walls. */
u16 SearchMask(const CObjectOwner* owner, i32 relations, i32 kinds)
{
	u16 mask = 0;
	if (relations & 1)
	{
		mask |= owner->PlayerEnemyMask();
	}
	if (relations & 2)
	{
		mask |= owner->PlayerAllyMask();
	}
	if (relations & 4)
	{
		mask |= owner->PlayerNeutralMask();
	}
	if (relations & 8)
	{
		mask |= owner->PlayerOwnBit();
	}
	if (kinds & eFindWall)
	{
		mask |= NeutralPresenceBit;
	}
	else
	{
		mask &= static_cast<u16>(~NeutralPresenceBit);
	}
	return mask;
}

/**
 * True when @p candidate passes the filter that every search applies first: its owner is one of @p searchMask (or it
 * is a wall and @p kinds asks for walls), @p ownBit sees it, it is not @p searcher and it stands on @p level.
 */
bool IsSearchCandidate(const CWorldObject* searcher, CMapObject* candidate, u32 typeId, u16 searchMask, i32 kinds,
					   u16 ownBit, i32 level)
{
	CObjectOwner* candidateOwner = candidate->GetObjectOwner();
	const bool related = candidateOwner && (searchMask & (1u << (candidateOwner->playerNumber & 15)));
	if (!related && !((kinds & eFindWall) && IsWall(candidate, typeId)))
	{
		return false;
	}
	return candidate->IsVisibleTo(ownBit) && candidate != searcher && (candidate->position.z >> 13) == level;
}
} // namespace

template <class Visit>
void CActive::WalkSearchBlocks(i32 radius, u16 searchMask, Visit visit, const i32* nearestBound)
{
	const CLevelMap* map = GetLevelMap();
	if (!map)
	{
		return;
	}
	const i32 r = ClampSightRadius(radius);
	const i32 blockX = position.x >> 10;
	const i32 blockY = position.y >> 10;
	const CCellRect cells = LevelMapCells(*map);
	const i32 mapTop = cells.top / 4;
	const i32 mapBottom = (cells.bottom - 1) / 4;
	const i32 mapLeft = cells.left / 4 < 0 ? 0 : cells.left / 4;
	const i32 mapRight = (cells.right - 1) / 4 >= BlockGridSize ? BlockGridSize - 1 : (cells.right - 1) / 4;
	i32 firstRow = blockY - r < mapTop ? mapTop : blockY - r;
	i32 lastRow = blockY + r > mapBottom ? mapBottom : blockY + r;
	firstRow = firstRow < 0 ? 0 : firstRow;
	lastRow = lastRow >= BlockGridSize ? BlockGridSize - 1 : lastRow;

	// The columns of each row of the circle, clipped to the level: first > last for an empty row.
	i32 rowFirst[BlockGridSize];
	i32 rowLast[BlockGridSize];
	for (i32 row = firstRow; row <= lastRow; ++row)
	{
		// r is within the table and |blockY - row| <= r.
		const CCircleSpan span = SightCircles[r][blockY - row + 32];
		const i32 first = span.first + blockX - 32;
		const i32 last = span.last + blockX - 32;
		rowFirst[row] = span.first > span.last ? 1 : (first < mapLeft ? mapLeft : first);
		rowLast[row] = span.first > span.last ? 0 : (last > mapRight ? mapRight : last);
	}

	// Examines the list of one block: dead entries leave it as the walk meets them; every live object is visited with
	// a key that orders the candidates as the walk row by row meets them (block index, then list position).
	auto examine = [&](i32 block)
	{
		CBlockObjectList* list = BlockObjectLists[block];
		if (!list)
		{
			return;
		}
		for (i32 i = 0; i < list->count;)
		{
			CWorldObject* entry = list->items[i];
			if (!entry || !(entry->flags & eFlagAttached))
			{
				RemoveBlockListEntry(*list, i);
				continue;
			}
			// Block lists hold map objects and cell markers, whose live object is their map object.
			const u32 entryType = entry->GetTypeId();
			CWorldObject* live = IsClassId(entryType, eClassCellMarker) ? entry->GetLiveObject() : entry;
			const u32 typeId = live == entry ? entryType : (live ? live->GetTypeId() : 0);
			if (live && IsClassId(typeId, eClassMapObject))
			{
				visit(static_cast<CMapObject*>(live), typeId,
					  static_cast<u32>(block) << 16 | static_cast<u32>(i & 0xFFFF));
			}
			++i;
		}
	};

	if (!nearestBound)
	{
		for (i32 row = firstRow; row <= lastRow; ++row)
		{
			for (i32 column = rowFirst[row]; column <= rowLast[row]; ++column)
			{
				const i32 block = row * BlockGridSize + column;
				if (BlockPlayerMasks[block] & searchMask)
				{
					examine(block);
				}
			}
		}
		return;
	}

	// The nearest search takes the blocks ring by ring around its own block and stops at the first ring that cannot
	// hold anything as near as the best so far; within a ring it skips the blocks that cannot either. A block lists
	// the objects standing in it and, through cell markers, footprint objects of its eight neighbours: its bound is the
	// distance to the 3 x 3 blocks around it, and ring d lies at least (d - 2) x 1024 + 1 away. An object's distance in
	// space is never below its distance in the plane, so the bounds hold for the heights too.
	const i32 x = position.x;
	const i32 y = position.y;
	auto consider = [&](i32 row, i32 column)
	{
		if (row < firstRow || row > lastRow || column < rowFirst[row] || column > rowLast[row])
		{
			return;
		}
		const i32 block = row * BlockGridSize + column;
		if (!(BlockPlayerMasks[block] & searchMask))
		{
			return;
		}
		const i32 left = (column - 1) * 1024;
		const i32 right = (column + 2) * 1024 - 1;
		const i32 top = (row - 1) * 1024;
		const i32 bottom = (row + 2) * 1024 - 1;
		const i32 dx = x < left ? left - x : (x > right ? x - right : 0);
		const i32 dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
		if (OctagonalLength(dx, dy) <= *nearestBound)
		{
			examine(block);
		}
	};
	for (i32 d = 0; d <= r; ++d)
	{
		if ((d - 2) * 1024 + 1 > *nearestBound)
		{
			break;
		}
		if (d == 0)
		{
			consider(blockY, blockX);
			continue;
		}
		for (i32 column = blockX - d; column <= blockX + d; ++column)
		{
			consider(blockY - d, column);
		}
		for (i32 row = blockY - d + 1; row <= blockY + d - 1; ++row)
		{
			consider(row, blockX - d);
			consider(row, blockX + d);
		}
		for (i32 column = blockX - d; column <= blockX + d; ++column)
		{
			consider(blockY + d, column);
		}
	}
}

CWorldObject* CActive::FindObject(i32 kinds, i32 relations, i32 order, i32 destinations, i32 radius)
{
	if (order != 1 && order != 2 && order != 4 && order != 8 && order != 16)
	{
		return nullptr;
	}
	if (!owner || !owner.Get()->player)
	{
		return nullptr;
	}
	const CObjectOwner* searcher = owner.Get();
	const u16 searchMask = SearchMask(searcher, relations, kinds);
	const u16 ownBit = searcher->PlayerOwnBit();
	const i32 level = position.z >> 13;
	CWorldObject* best = nullptr;
	i32 bestValue = 0;
	u32 bestKey = 0;
	// The nearest search may stop early: nothing beyond the best distance found so far can win.
	i32 nearestBound = 0x7FFFFFFF;
	WalkSearchBlocks(
		radius, searchMask,
		[&](CMapObject* candidate, u32 typeId, u32 key)
		{
			if (!IsSearchCandidate(this, candidate, typeId, searchMask, kinds, ownBit, level))
			{
				return;
			}
			if (!PassesKindFilter(candidate, typeId, kinds, true) || !PassesDestinationFilter(candidate, destinations))
			{
				return;
			}
			i32 value = 0;
			bool better = false;
			switch (order)
			{
			case 1:
				value = Distance3D(position, candidate->position);
				better = !best || value < bestValue;
				break;
			case 2:
				value = candidate->GetHP();
				better = !best || value < bestValue;
				break;
			case 4:
				value = candidate->GetHP();
				better = !best || value > bestValue;
				break;
			case 8:
			{
				CActive* active = IsClassId(typeId, eClassActive) ? static_cast<CActive*>(candidate) : nullptr;
				if (!active)
				{
					return;
				}
				const i32 threshold = active->DefinitionWord(eWordDisabledThreshold, 0);
				if (active->disabledCounter < threshold)
				{
					return;
				}
				value = active->disabledCounter - threshold;
				better = !best || value > bestValue;
				break;
			}
			default:
			{
				const i32 maximum = candidate->GetMaxHP();
				const i32 hp = candidate->GetHP();
				if (hp >= maximum)
				{
					return;
				}
				value = hp * 100 / maximum;
				better = !best || value < bestValue;
				break;
			}
			}
			// Ties keep the candidate that the walk meets first.
			if (better || (best && value == bestValue && key < bestKey))
			{
				best = candidate;
				bestValue = value;
				bestKey = key;
				if (order == 1)
				{
					nearestBound = value;
				}
			}
		},
		order == 1 ? &nearestBound : nullptr);
	if (best)
	{
		best->AddRef();
	}
	return best;
}

void CActive::VisitObjectsInBlocks(i32 radius, u16 searchMask, u16 fogMask, CBlockObjectVisitor& visitor)
{
	const i32 level = (position.z >> 13) & 3;
	WalkSearchBlocks(radius, searchMask,
					 [&](CMapObject* candidate, u32 typeId, u32 key)
					 {
						 // The walk key's high half is the block index.
						 if (FogPlane[level * GridBlockCount + static_cast<i32>(key >> 16)] & fogMask)
						 {
							 return;
						 }
						 visitor.Visit(*candidate, typeId);
					 });
}

void CActive::FindObjectsInRange(i32 kinds, i32 relations, i32 destinations, i32 radius)
{
	SearchResults.Clear();
	if (owner && owner.Get()->player)
	{
		const CObjectOwner* searcher = owner.Get();
		const u16 searchMask = SearchMask(searcher, relations, kinds);
		const u16 ownBit = searcher->PlayerOwnBit();
		const i32 level = position.z >> 13;
		WalkSearchBlocks(radius, searchMask,
						 [&](CMapObject* candidate, u32 typeId, u32)
						 {
							 if (!IsSearchCandidate(this, candidate, typeId, searchMask, kinds, ownBit, level))
							 {
								 return;
							 }
							 if (!PassesKindFilter(candidate, typeId, kinds, true) ||
								 !PassesDestinationFilter(candidate, destinations))
							 {
								 return;
							 }
							 SearchResults.AddEntry(candidate, Distance3D(position, candidate->position));
						 });
	}
	SearchResults.readPosition = SearchResults.count;
}

void CActive::SortSearchResults()
{
	SearchResults.Sort();
}

i32 CActive::GetSearchResultCount()
{
	return SearchResults.count;
}

i32 CActive::FirstSearchResult()
{
	return SearchResults.First();
}

CWorldObject* CActive::NextSearchResult()
{
	return SearchResults.Next();
}

void CActive::ClearSearchResults()
{
	SearchResults.Clear();
}

CWorldObject* CActive::FindNearestEnemy(i32 radius)
{
	return FindObject(15, 1, 1, 15, radius);
}

CWorldObject* CActive::FindNearestEnemyOfKinds(i32 kinds, i32 radius)
{
	return FindObject(kinds, 1, 1, 15, radius);
}

CWorldObject* CActive::FindNearestEnemyTarget(i32 kinds, i32 radius)
{
	if (!owner || !owner.Get()->player)
	{
		return nullptr;
	}
	const CObjectOwner* searcher = owner.Get();
	const u16 searchMask = SearchMask(searcher, 1, kinds);
	const u16 ownBit = searcher->PlayerOwnBit();
	const i32 level = position.z >> 13;
	CWorldObject* best = nullptr;
	bool bestIsUnit = false;
	bool bestIsBuilding = false;
	i32 bestDistance = 0;
	WalkSearchBlocks(radius, searchMask,
					 [&](CMapObject* candidate, u32 typeId, u32)
					 {
						 if (!IsSearchCandidate(this, candidate, typeId, searchMask, kinds, ownBit, level))
						 {
							 return;
						 }
						 const bool isUnit = IsClassId(typeId, eClassMovingUnit);
						 const i32 distance = Distance3D(position, candidate->position);
						 bool take = false;
						 if (!best)
						 {
							 take = PassesKindFilter(candidate, typeId, kinds, false);
						 }
						 else if (!isUnit)
						 {
							 take = !bestIsUnit && distance < bestDistance;
						 }
						 else if (PassesKindFilter(candidate, typeId, kinds, false))
						 {
							 // Moving units are preferred: one replaces a best building whatever the distance.
							 take = bestIsBuilding || distance < bestDistance;
						 }
						 if (take)
						 {
							 best = candidate;
							 bestIsUnit = isUnit;
							 bestIsBuilding = IsClassId(typeId, eClassBuilding);
							 bestDistance = distance;
						 }
					 });
	if (best)
	{
		best->AddRef();
	}
	return best;
}

CWorldObject* CActive::FindNearestContainer(i32 radius)
{
	if (!owner || !owner.Get()->player)
	{
		return nullptr;
	}
	const u16 ownBit = owner.Get()->PlayerOwnBit();
	const i32 level = position.z >> 13;
	CWorldObject* best = nullptr;
	i32 bestDistance = 0;
	WalkSearchBlocks(radius, NeutralPresenceBit,
					 [&](CMapObject* candidate, u32 typeId, u32)
					 {
						 if (!IsClassId(typeId, eClassPassiveObject) || !(PassiveFlags(candidate) & 0x20))
						 {
							 return;
						 }
						 if (!candidate->IsVisibleTo(ownBit) || (candidate->position.z >> 13) != level)
						 {
							 return;
						 }
						 const i32 distance = Distance3D(position, candidate->position);
						 if (!best || distance < bestDistance)
						 {
							 best = candidate;
							 bestDistance = distance;
						 }
					 });
	if (best)
	{
		best->AddRef();
	}
	return best;
}
