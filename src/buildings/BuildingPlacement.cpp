// The placement test: may a building of this definition stand at a cell with a given direction, and how would it be
// supplied with power there. A pure test: nothing on the map, the building or the owner changes.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/ArcTangentTable.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/Footprint.h"
#include "world/ModelPart.h"

namespace
{
constexpr u32 CellHasTunnel = 1u << 19;
// Inclusive in both directions, in the units of position.z.
constexpr i32 MaxNeighbourStep = 48;

// These kinds may cover resource cells, and TestPlacement demands at least one of them.
bool IsMiningKind(i32 kind)
{
	return kind == 9 || kind == 30 || kind == 31;
}

/** Kinds whose loading places 20 and 21 are entrances when the definition's entrance flags are set. */
bool IsLoadingKind(i32 kind)
{
	return kind == 9 || kind == 10 || kind == 11 || kind == 30 || kind == 31;
}

// The water-side test accepts surface kind 6 in addition to these.
bool IsBuildableSurface(u32 kind)
{
	return kind == 0 || kind == 2 || kind == 4 || kind == 7;
}

/** The level rectangle of @p levelPlayer's level, or an empty one. */
CCellRect OwnerRect(const CLevelPlayer* levelPlayer)
{
	// Inside fails for every cell of the empty rectangle, so without a player or map no placement
	// passes.
	const CLevelMap* map = levelPlayer ? levelPlayer->GetLevelMap() : nullptr;
	return map ? CCellRect{map->x0, map->y0, map->x1, map->y1} : CCellRect{0, 0, 0, 0};
}

bool Inside(const CCellRect& rect, i32 x, i32 y)
{
	// The right and bottom edges lie outside: a rectangle from 0 to 64 ends with cell 63.
	return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

/** The cell of an anchor offset for a building whose own cell is (@p x, @p y). */
void AnchorCell(i32 x, i32 y, const CShortTriple& offset, i32& outX, i32& outY)
{
	// A cell is 256 units wide and offsets count from its centre at 128. For x = 10, an offset of
	// 384 gives 3072 >> 8 = 12, and -300 gives 2388 >> 8 = 9.
	outX = (x * 256 + 128 + offset.x) >> 8;
	outY = (y * 256 + 128 + offset.y) >> 8;
}

/** The footprint window of a building at a cell: the window's origin, its footprint and ring masks. */
struct CWindow
{
	i32 originX;
	i32 originY;
	u64 footprint;
	u64 ring;

	// The window is 6 by 6 cells: the 4 by 4 footprint block with a border of one cell. For x = 10
	// and a footprint offset of 1 the origin is 8, and the block itself starts at 9. The ring is
	// the grown mask without the footprint, so no cell is in both.
	CWindow(u32 word, i32 x, i32 y)
	{
		originX = x - FootprintXOffset(word) - 1;
		originY = y - FootprintYOffset(word) - 1;
		ExpandFootprintMask(FootprintCells(word), footprint);
		u64 grown = 0;
		ExpandFootprintToNeighbours(FootprintCells(word), grown);
		ring = grown & ~footprint;
	}
	/** Calls @p visit (x, y) for each cell of @p mask in window order; stops at the first false. */
	template <class F>
	bool ForEach(u64 mask, F visit) const
	{
		for (i32 row = 0; row < 6; ++row)
		{
			for (i32 column = 0; column < 6; ++column)
			{
				// An empty mask returns true. After a false the remaining cells were not visited,
				// so anything a visitor gathered is complete only when the result is true.
				if ((mask & AreaBit(column, row)) && !visit(originX + column, originY + row))
				{
					return false;
				}
			}
		}
		return true;
	}
	CCellRect Bounds() const
	{
		CCellRect bounds{};
		(void)GetMaskBounds(static_cast<u32>(footprint), static_cast<u32>(footprint >> 32), originX, originY, bounds);
		return bounds;
	}
};

/** Steps 7 and 8: the ground can be levelled and the buildings around stand within 48 of that height. */
bool GroundAndNeighboursFit(const CWindow& window, const CCellRect& mapRect)
{
	const CCellRect bounds = window.Bounds();
	i32 height = 0;
	i32 flag = 0;
	// Without a common height there is nothing to compare the neighbours with, so this has to come
	// first.
	if (!FindFlattenHeight(bounds.left, bounds.top, bounds.right, bounds.bottom, mapRect, height, flag))
	{
		return false;
	}
	return window.ForEach(window.ring,
						  [&](i32 x, i32 y)
						  {
							  // A ring cell off the map fails too, which keeps the footprint from
							  // touching the map edge.
							  if (!Inside(mapRect, x, y))
							  {
								  return false;
							  }
							  // Code 4 marks a building; cells with other codes pass without an
							  // object lookup.
							  if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != 4)
							  {
								  return true;
							  }
							  CMapObjectHolder holder;
							  CBuilding* other = AsBuilding(FindStaticObjectInCell(x, y, 0, holder));
							  if (!other)
							  {
								  return true;
							  }
							  // A building carried by air is measured by the ground below it, not
							  // by its flying height. The mask keeps the low 13 bits.
							  const i32 standing =
								  (other->buildingKind == 35 ? other->groundHeight : other->position.z) & 0x1FFF;
							  // With a levelled height of 100, neighbours from 52 to 148 pass.
							  const i32 step = standing - height;
							  return step <= MaxNeighbourStep && step >= -MaxNeighbourStep;
						  });
}

/** An entrance cell passes when it is not blocked by a building and, on the surface, is land; on the tunnel level
 * only where a tunnel exists. */
bool EntranceCellPasses(i32 x, i32 y, i32 level)
{
	// This must precede the array access, since an anchor may point outside the grid.
	if (!IsGridCell(x, y, level))
	{
		return false;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	if (GetOccupancyCode(word, level) == 4)
	{
		return false;
	}
	return level == 0 ? GetSurfaceKind(word) < 8 : (word & CellHasTunnel) != 0;
}
} // namespace

// Turns a step into a heading of 256 units per full turn: 0 is towards negative y, 64 positive x,
// 128 positive y and 192 negative x. A step of (0, 0) gives 0. The axes are answered first, so
// neither division below can meet a zero.
i32 HeadingTowards(i32 dx, i32 dy)
{
	if (dx == 0)
	{
		return dy > 0 ? 128 : 0;
	}
	if (dy == 0)
	{
		return dx > 0 ? 64 : 192;
	}
	// The smaller side is divided by the larger, so the table index stays between 0 and 256: sides
	// of 50 and 100 give 128.
	const i32 ax = dx < 0 ? -dx : dx;
	const i32 ay = dy < 0 ? -dy : dy;
	// The angle from the y axis towards the x axis within the quadrant.
	const i32 a = ax <= ay ? ArcTangentTable[(256 * ax) / ay] : 64 - ArcTangentTable[(256 * ay) / ax];
	// The angle is mirrored into its quadrant. With a = 20 the four results are 20, 108, 148 and
	// 236; the final mask turns 256 back into 0 when a is 0.
	if (dx > 0)
	{
		return dy < 0 ? a : 128 - a;
	}
	return dy > 0 ? 128 + a : (256 - a) & 255;
}

// The heading is cut down to a quarter turn, so 100 is looked up as 64. Without a model, without
// the slot, or with AbsentSlot in x the result is 0, and out then holds no usable offset.
i32 CBuilding::GetAnchorOffset(i32 slot, i32 heading, CShortTriple& out) const
{
	return model && GetSlotOffset(model, slot, heading & 0xC0, out) && out.x != AbsentSlot ? 1 : 0;
}

// A pair stays at -1 when the kind has no such entrance or the model lacks the anchor, because
// take writes both coordinates or neither. Kinds with one entrance fill only the first pair.
void CBuilding::GetEntranceCells(i32 cellX, i32 cellY, i32 heading, i32& x1, i32& y1, i32& x2, i32& y2)
{
	x1 = y1 = x2 = y2 = -1;
	const i32 kind = DefinitionKind();
	CShortTriple offset{};
	auto take = [&](i32 slot, i32& outX, i32& outY)
	{
		if (GetAnchorOffset(slot, heading, offset))
		{
			AnchorCell(cellX, cellY, offset, outX, outY);
		}
	};
	if (kind == 5 || kind == 6 || kind == 7 || kind == 16 || kind == 25 || kind == 32)
	{
		take(47, x1, y1);
	}
	else if (kind == 29)
	{
		take(48, x1, y1);
	}
	else if (IsLoadingKind(kind) && (Word(eWordEntranceFlags) & 0x31))
	{
		take(20, x1, y1);
		take(21, x2, y2);
	}
}

// Works from an exact position, not from a cell: 2688 + 384 = 3072 lies in cell 12. Sums wrap at
// 16 bits, so cells run from 0 to 255. Any kind not named here is tried with slots 20 and 21
// without a look at its entrance flags; HasEntranceAt checks those before it calls.
i32 CBuilding::IsEntranceCellAt(i32 x, i32 y, const CPosition& at, i32 heading)
{
	const i32 kind = DefinitionKind();
	auto matches = [&](i32 slot)
	{
		CShortTriple offset{};
		if (!GetAnchorOffset(slot, heading, offset))
		{
			return false;
		}
		const u16 ax = static_cast<u16>(at.x + offset.x);
		const u16 ay = static_cast<u16>(at.y + offset.y);
		return (ax >> 8) == x && (ay >> 8) == y;
	};
	if (kind == 5 || kind == 6 || kind == 16 || kind == 25 || kind == 32)
	{
		return matches(47) ? 1 : 0;
	}
	if (kind == 29)
	{
		return matches(48) ? 1 : 0;
	}
	return matches(20) || matches(21) ? 1 : 0;
}

// Entrances follow the definition's kind, so a building that became inactive as kind 33 still
// keeps its entrance cells reserved.
i32 CBuilding::HasEntranceAt(i32 x, i32 y, i32 level)
{
	if (level != Level())
	{
		return 0;
	}
	auto hasEntrances = [](CBuilding* building)
	{
		const i32 kind = building->DefinitionKind();
		return kind == 5 || kind == 6 || kind == 16 || kind == 25 || kind == 29 || kind == 32 ||
			   (IsLoadingKind(kind) && (building->Word(eWordEntranceFlags) & 0x31));
	};
	if (hasEntrances(this))
	{
		return IsEntranceCellAt(x, y, position, direction);
	}
	if (buildingKind == 26)
	{
		// A dome answers for the building it raises while that one is not yet on the grid.
		CBuilding* raised = AsBuilding(domeBuilding.Get());
		if (raised && !(raised->flags & eFlagOnGrid) && hasEntrances(raised))
		{
			// The dome's position and direction stand in for those of the raised building.
			return raised->IsEntranceCellAt(x, y, position, direction);
		}
	}
	return 0;
}

// Looks through the object lists of up to three blocks and asks each building there through
// HasEntranceAt. Blocks are 4 cells wide: x = 7 also visits the block of cell 8, x = 8 that of
// cell 7, and x = 5 no other in that direction. A block left at -1 is skipped.
i32 IsBuildingEntranceCell(i32 x, i32 y, i32 level, const CCellRect& mapRect)
{
	if (!IsGridCell(x, y, level))
	{
		return 0;
	}
	// The cell's own block and the blocks beside it across the nearest edges; diagonal blocks are not visited.
	i32 blocks[3] = {BlockIndexOfCell(x, y), -1, -1};
	if ((x & 3) == 3 && Inside(mapRect, x + 1, y))
	{
		blocks[1] = BlockIndexOfCell(x + 1, y);
	}
	else if ((x & 3) == 0 && Inside(mapRect, x - 1, y))
	{
		blocks[1] = BlockIndexOfCell(x - 1, y);
	}
	if ((y & 3) == 3 && Inside(mapRect, x, y + 1))
	{
		blocks[2] = BlockIndexOfCell(x, y + 1);
	}
	else if ((y & 3) == 0 && Inside(mapRect, x, y - 1))
	{
		blocks[2] = BlockIndexOfCell(x, y - 1);
	}
	for (i32 block : blocks)
	{
		CBlockObjectList* list = block >= 0 ? BlockObjectLists[block] : nullptr;
		for (i32 i = 0; list && i < list->count;)
		{
			CWorldObject* object = list->items[i];
			// Empty or detached entries are dropped on the way. The index stays where it is after
			// a removal, since that place has to be looked at again.
			if (!object || !(object->flags & CWorldObject::eFlagAttached))
			{
				RemoveBlockListEntry(*list, i);
				continue;
			}
			CBuilding* building = AsBuilding(object);
			if (building && building->HasEntranceAt(x, y, level))
			{
				return 1;
			}
			++i;
		}
	}
	return 0;
}

// Returns 3 when power is no obstacle, 2 when sources were found but none can carry the demand,
// and 1 when there is no source to use. The placement tests pass this on and keep 0 for a refused
// site. Kinds 22 and 23, and consumers without demand, need no source.
i32 CBuilding::TestPowerAt(CLevelPlayer* levelPlayer, i32 kind, i32 demand, i32 x, i32 y)
{
	if (kind == 22 || kind == 23 || (!(kind >= 1 && kind <= 4) && demand == 0))
	{
		return 3;
	}
	const CPosition centre{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
	bool found = false;
	for (i32 index = -1;;)
	{
		// The search resumes from index on each round and ends at the first empty result.
		CRefHolder<CBuilding> root(FindPowerSourceFor(levelPlayer, kind, index, centre));
		if (!root)
		{
			break;
		}
		found = true;
		// Kinds 1, 2 and 4 are content with any source found; kind 3 and the consumers also need
		// it to bear the demand.
		if (kind == 1 || kind == 2 || kind == 4 || CanSupply(root.Get(), demand))
		{
			return 3;
		}
	}
	if (found)
	{
		return 2;
	}
	if (kind != 1 && kind != 2)
	{
		return 1;
	}
	// Kinds 1 and 2 may start a network: with no live power source in the player's list they get 3
	// anywhere. Once one exists, a site that finds none gets 1.
	i32 index = 0;
	return levelPlayer && NextLiveObject(*levelPlayer->GetPowerSourceList(), index) ? 1 : 3;
}

i32 CBuilding::TestPowerForPlacement(i32 x, i32 y, i32, i32 demand)
{
	return TestPowerAt(owner, DefinitionKind(), demand, x, y);
}

// Finds the side that must face water, from the direction of anchor 46 to anchor 47, and the last
// footprint cell on that side. The side is returned as well as stored.
i32 CBuilding::GetWaterSide(i32 heading, i32& column, i32& row, i32& side)
{
	// Zeroed because the lookup results are ignored: a missing anchor then counts as the
	// building's own centre.
	CShortTriple entrance{};
	CShortTriple exit{};
	(void)GetAnchorOffset(46, heading, entrance);
	(void)GetAnchorOffset(47, heading, exit);
	const i32 angle = HeadingTowards(exit.x - entrance.x, exit.y - entrance.y);
	side = HeadingSide(angle);
	// Converts the anchor into a column and row of the footprint block: an x of 256 gives 384 >> 8
	// = 1, and a footprint offset of 1 makes it column 2.
	const u32 word = FootprintWord(heading);
	column = ((entrance.x + 128) >> 8) + FootprintXOffset(word);
	row = ((entrance.y + 128) >> 8) + FootprintYOffset(word);
	// Walks outwards until the next cell leaves the 4 by 4 block or the footprint, so it takes at
	// most three steps.
	for (;;)
	{
		const i32 nextColumn = column + SideStepX[side];
		const i32 nextRow = row + SideStepY[side];
		if (nextColumn < 0 || nextColumn > 3 || nextRow < 0 || nextRow > 3 ||
			!FootprintHasRowColumn(word, nextRow, nextColumn))
		{
			break;
		}
		column = nextColumn;
		row = nextRow;
	}
	return side;
}

// The counterpart of TestPlacement for kind 7. The cells, the exit, the ground and the water must
// pass in turn before the power result is returned. ignoreOccupied lifts only the occupancy part;
// surface, resources and the entrances of other buildings still count.
i32 CBuilding::TestWaterSidePlacement(i32 x, i32 y, i32 level, i32 direction, i32 ignoreOccupied)
{
	const i32 heading = direction * 64;
	const u32 word = FootprintWord(heading);
	const CCellRect mapRect = OwnerRect(owner);
	const CWindow window(word, x, y);
	const bool cellsPass =
		window.ForEach(window.footprint,
					   [&](i32 cx, i32 cy)
					   {
						   if (!Inside(mapRect, cx, cy))
						   {
							   return false;
						   }
						   const u32 cell = CellWords[CellIndex(cx, cy)];
						   const u32 kind = GetSurfaceKind(cell);
						   if (!(IsBuildableSurface(kind) || kind == 6) || ResourceLayer[CellIndex(cx, cy)] != 0)
						   {
							   return false;
						   }
						   if (!ignoreOccupied && (GetOccupancyCode(cell, 0) != 0 || kind == 5))
						   {
							   return false;
						   }
						   return !IsBuildingEntranceCell(cx, cy, 0, mapRect);
					   });
	if (!cellsPass)
	{
		return 0;
	}
	CShortTriple exit{};
	if (GetAnchorOffset(47, heading, exit))
	{
		i32 ex = 0;
		i32 ey = 0;
		AnchorCell(x, y, exit, ex, ey);
		// Only the grid and buildings matter here. Unlike EntranceCellPasses this does not ask for
		// land, so the exit may lie on water.
		if (!IsGridCell(ex, ey, 0) || GetOccupancyCode(CellWords[CellIndex(ex, ey)], 0) == 4)
		{
			return 0;
		}
	}
	if (!GroundAndNeighboursFit(window, mapRect))
	{
		return 0;
	}
	i32 column = 0;
	i32 row = 0;
	i32 side = 0;
	(void)GetWaterSide(heading, column, row, side);
	// Goes along the outer line of the footprint: columns vary for sides 0 and 2, rows for the
	// others. One water cell just beyond that line is enough.
	for (i32 i = 0; i < 4; ++i)
	{
		const i32 r = (side == 0 || side == 2) ? row : i;
		const i32 c = (side == 0 || side == 2) ? i : column;
		if (!FootprintHasRowColumn(word, r, c))
		{
			continue;
		}
		// With x = 10, a footprint offset of 1, column 2 and a step of 1, the cell looked at is
		// 12.
		const i32 ox = x - FootprintXOffset(word) + c + SideStepX[side];
		const i32 oy = y - FootprintYOffset(word) + r + SideStepY[side];
		if (IsGridCell(ox, oy, 0) && IsWaterKind(GetSurfaceKind(CellWords[CellIndex(ox, oy)])))
		{
			return TestPowerForPlacement(x, y, level, Word(eWordPowerDemand));
		}
	}
	return 0;
}

// Returns 0 for a refused site, otherwise the power result from 1 to 3. A site with 1 or 2 is
// therefore allowed by the ground but lacks supply. Only kind 25 can be tested on the tunnel
// level.
i32 CBuilding::TestPlacement(i32 x, i32 y, i32 level, i32 direction, i32 ignoreOccupied)
{
	const i32 kind = DefinitionKind();
	if (level == 1 && kind != 25)
	{
		return 0;
	}
	if (kind == 7)
	{
		return TestWaterSidePlacement(x, y, level, direction, ignoreOccupied);
	}
	const i32 heading = direction * 64;
	const u32 word = FootprintWord(heading);
	const CCellRect mapRect = OwnerRect(owner);
	const CWindow window(word, x, y);
	const bool mining = IsMiningKind(kind);
	bool resources = false;
	const bool cellsPass = window.ForEach(window.footprint,
										  [&](i32 cx, i32 cy)
										  {
											  if (!Inside(mapRect, cx, cy))
											  {
												  return false;
											  }
											  const u32 cell = CellWords[CellIndex(cx, cy)];
											  const u32 surface = GetSurfaceKind(cell);
											  const u8 resource = ResourceLayer[CellIndex(cx, cy)];
											  if (!IsBuildableSurface(surface) || (!mining && resource != 0))
											  {
												  return false;
											  }
											  if (!ignoreOccupied && (GetOccupancyCode(cell, 0) != 0 || surface == 5))
											  {
												  return false;
											  }
											  // A building must not cover another one's entrance.
											  // Kind 25 takes up cells on both levels, so it is
											  // checked on both.
											  if (IsBuildingEntranceCell(cx, cy, 0, mapRect) ||
												  (kind == 25 && IsBuildingEntranceCell(cx, cy, 1, mapRect)))
											  {
												  return false;
											  }
											  resources = resources || (mining && resource != 0);
											  return true;
										  });
	if (!cellsPass)
	{
		return 0;
	}
	// The tunnel level gets a pass of its own. Started from there, every cell needs an existing
	// tunnel; from the surface, solid ground will do unless it is closed to tunnels. Occupied
	// tunnel cells refuse the site even with ignoreOccupied set.
	if (kind == 25 && !window.ForEach(window.footprint,
									  [&](i32 cx, i32 cy)
									  {
										  if (!Inside(mapRect, cx, cy))
										  {
											  return false;
										  }
										  const u32 cell = CellWords[CellIndex(cx, cy)];
										  const bool tunnel = (cell & CellHasTunnel) != 0;
										  if (level == 1 && !tunnel)
										  {
											  return false;
										  }
										  if (!tunnel && TunnelLayer[CellIndex(cx, cy)] == ClosedToTunnels)
										  {
											  return false;
										  }
										  return GetOccupancyCode(cell, 1) == 0;
									  }))
	{
		return 0;
	}
	if (!EntrancesPass(x, y, level, heading))
	{
		return 0;
	}
	if (!GroundAndNeighboursFit(window, mapRect))
	{
		return 0;
	}
	// Known only after the whole footprint was walked; one resource cell is enough.
	if (mining && !resources)
	{
		return 0;
	}
	const i32 demand = Word(eWordPowerDemand);
	// Kind 25 asks for double its demand: a definition with 10 is tested with 20.
	return TestPowerForPlacement(x, y, level, kind == 25 ? 2 * demand : demand);
}

// An anchor the model lacks counts as passed, so only entrances that exist can refuse the site.
bool CBuilding::EntrancesPass(i32 x, i32 y, i32 level, i32 heading)
{
	const i32 kind = DefinitionKind();
	CShortTriple offset{};
	i32 ax = 0;
	i32 ay = 0;
	auto anchorCell = [&](i32 slot)
	{
		if (!GetAnchorOffset(slot, heading, offset))
		{
			return false;
		}
		AnchorCell(x, y, offset, ax, ay);
		return true;
	};
	if (kind == 5 || kind == 6 || kind == 16 || kind == 32)
	{
		return !anchorCell(47) || EntranceCellPasses(ax, ay, 0);
	}
	if (kind == 29)
	{
		return !anchorCell(48) || EntranceCellPasses(ax, ay, 0);
	}
	if (kind == 25)
	{
		if (!anchorCell(47))
		{
			return true;
		}
		if (!EntranceCellPasses(ax, ay, level))
		{
			return false;
		}
		// The cell has passed on the level tested; now the other level must fit too. Below the
		// surface, a cell without a tunnel passes when it is not closed to tunnels, and an
		// existing tunnel must be free of buildings.
		if (level == 1)
		{
			return EntranceCellPasses(ax, ay, 0);
		}
		if (!IsGridCell(ax, ay, 0))
		{
			return false;
		}
		const bool tunnel = (CellWords[CellIndex(ax, ay)] & CellHasTunnel) != 0;
		if (!tunnel)
		{
			return TunnelLayer[CellIndex(ax, ay)] != ClosedToTunnels;
		}
		return EntranceCellPasses(ax, ay, 1);
	}
	if (IsLoadingKind(kind) && (Word(eWordEntranceFlags) & 0x31))
	{
		// Both loading places must pass, each judged only if present.
		for (i32 slot : {20, 21})
		{
			if (anchorCell(slot) && !EntranceCellPasses(ax, ay, 0))
			{
				return false;
			}
		}
	}
	return true;
}

i32 CBuilding::TestModulePlacement(i32 x, i32 y, i32 level)
{
	CBuilding* parent = FindModuleParent(x, y, level);
	return parent ? parent->CanStandOnCell(this, x, y, level, 0, 0) : 0;
}

// Tries the four cells sharing an edge, never the diagonals. A neighbour of the module's own kind
// leads to its parent, so modules can be set in a row away from the building. Any other neighbour
// must name this definition as its module.
CBuilding* CBuilding::FindModuleParent(i32 x, i32 y, i32 level)
{
	static constexpr i32 Neighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
	const i32 kind = DefinitionKind();
	for (const auto& step : Neighbours)
	{
		CMapObjectHolder holder;
		CBuilding* other = AsBuilding(FindStaticObjectInCell(x + step[0], y + step[1], level, holder));
		if (!other || other->owner != owner)
		{
			continue;
		}
		CBuilding* candidate = other->buildingKind == kind
								   ? other->parentBuilding.Get()
								   : (other->GetModuleDefinition() == definitionId ? other : nullptr);
		// A full parent does not end the search, since another neighbour may lead to one with
		// room.
		if (candidate && candidate->modules.Count() < candidate->Word(eWordMaxModules))
		{
			return candidate;
		}
	}
	return nullptr;
}
