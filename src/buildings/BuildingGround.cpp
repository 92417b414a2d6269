// Placing a building on the ground: the levelled ground under it, built ground, the cellar on the tunnel level, the
// occupancy and per-cell heights of its footprint, and the point that weapons aim at.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ModelPart.h"

namespace
{
/** The tunnel level's standing height drops by this much where a cellar is dug. */
constexpr i32 CellarDepth = 512;
/** Height of the tunnel floor above its level's base. */
constexpr i32 TunnelFloor = 2048;
/** Terrain kind of built ground. */
constexpr u8 BuiltGround = 3;

} // namespace

// Picks one of the model's 16 box heights for a footprint cell, turning the 4 x 4 table with the
// quarter instead of keeping four tables. Row 1, column 2 reads entry 10, 6, 5 or 9 for quarters 0
// to 3. Rows and columns are expected in 0 to 3. An index outside the table, or a missing model,
// gives 0.
i32 CBuilding::GetCellModelHeight(i32 quarter, i32 row, i32 column) const
{
	if (!model)
	{
		return 0;
	}
	i32 index = 0;
	switch (quarter & 3)
	{
	case 0:
		index = 4 * column - row + 3;
		break;
	case 1:
		index = 4 * row + column;
		break;
	case 2:
		index = 12 + row - 4 * column;
		break;
	default:
		index = 15 - 4 * row - column;
		break;
	}
	return index >= 0 && index < 16 ? model->BoxHeights[index] : 0;
}

void CBuilding::GetFootprintRect(i32 x, i32 y, i32 heading, CCellRect& out) const
{
	const u32 word = FootprintWord(heading);
	u64 mask = 0;
	ExpandFootprintMask(FootprintCells(word), mask);
	(void)GetMaskBounds(static_cast<u32>(mask), static_cast<u32>(mask >> 32), x - FootprintXOffset(word) - 1,
						y - FootprintYOffset(word) - 1, out);
}

// Opens the tunnel level under the rectangle and one cell around it. The right and bottom ends of
// the rectangle are exclusive, so left 10 and right 12 dig columns 9 to 12.
void CBuilding::DigCellar(const CCellRect& rect, i32 tile)
{
	const i32 x1 = rect.left - 1;
	const i32 y1 = rect.top - 1;
	const i32 x2 = rect.right;
	const i32 y2 = rect.bottom;
	i32 n = 0;
	for (i32 y = y1; y <= y2; ++y)
	{
		for (i32 x = x1; x <= x2; ++x)
		{
			if (!IsGridCell(x, y, 1))
			{
				continue;
			}
			const i32 index = CellIndex(x, y);
			// A cell that is already open is skipped, so overlapping cellars do not lower the same
			// floor twice.
			if ((CellWords[index] & CellTunnelOpen) || TunnelLayer[index] == ClosedToTunnels)
			{
				continue;
			}
			// The second half of GroundHeights belongs to the tunnel level, hence the offset by
			// GridCellCount.
			GroundHeights[GridCellCount + index] = static_cast<u16>(GroundHeights[GridCellCount + index] - CellarDepth);
			CellWords[index] |= CellTunnelOpen;
			const bool corner = (x == x1 || x == x2) && (y == y1 || y == y2);
			if (corner)
			{
				TunnelLayer[index] = static_cast<u8>(tile);
			}
			else
			{
				// Cells other than the corners cycle through the three tiles after the corner
				// tile: with tile 40 they get 41, 42, 43, 41 and so on. Skipped cells do not
				// advance the cycle.
				TunnelLayer[index] = static_cast<u8>(tile + 1 + n % 3);
				++n;
			}
		}
	}
}

// Runs the same flatten search as PlaceOnGround, but over the plain footprint rather than the
// levelled rectangle, and writes no heights. If the search fails or there is no map, the terrain
// height of the cell itself is returned, or 0 off the grid.
i32 CBuilding::GetDeliveryGroundHeight(i32 x, i32 y, i32 heading)
{
	i32 height = IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0;
	const CLevelMap* map = GetLevelMap();
	if (map)
	{
		CCellRect rect{};
		GetFootprintRect(x, y, heading, rect);
		i32 levelled = 0;
		i32 flag = 0;
		if (FindFlattenHeight(rect.left, rect.top, rect.right, rect.bottom,
							  CCellRect{map->x0, map->y0, map->x1, map->y1}, levelled, flag))
		{
			height = levelled;
		}
	}
	return height;
}

// False off the grid, so a caller that gets true may index the cell layers with the same
// coordinates.
bool IsWaterCell(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return false;
	}
	return IsWaterKind(GetSurfaceKind(CellWords[CellIndex(x, y)]));
}

void CBuilding::RefreshTerrainAround(CLevelMap* map, const CCellRect& rect, i32 low, i32 high, i32 level)
{
	if (map)
	{
		(void)map->UpdateTerrainRect(rect.left - low, rect.top - low, rect.right + high, rect.bottom + high, level);
	}
}

void CBuilding::GetLevelledRect(i32 x, i32 y, i32 heading, CCellRect& rect)
{
	GetFootprintRect(x, y, heading, rect);
	const i32 kind = DefinitionKind();
	if (kind == 29)
	{
		// The landing place of a transport centre is levelled with it.
		CShortTriple offset{};
		if (GetAnchorOffset(48, heading, offset))
		{
			// Positions are in 1/256 cell and start from the cell's centre: x = 10 with an offset
			// of 300 gives 2988, which is cell 11. The rectangle grows by a single row or column,
			// and rows are tested first.
			const i32 ax = (x * 256 + 128 + offset.x) >> 8;
			const i32 ay = (y * 256 + 128 + offset.y) >> 8;
			if (ay < rect.top)
			{
				--rect.top;
			}
			else if (ay >= rect.bottom)
			{
				++rect.bottom;
			}
			else if (ax < rect.left)
			{
				--rect.left;
			}
			else if (ax >= rect.right)
			{
				++rect.right;
			}
		}
	}
	else if (kind == 7)
	{
		// The water side stays as it is: the levelled rectangle ends at the footprint's water edge.
		i32 column = 0;
		i32 row = 0;
		i32 side = 0;
		(void)GetWaterSide(heading, column, row, side);
		if (side == 0)
		{
			++rect.top;
		}
		else if (side == 3)
		{
			++rect.left;
		}
	}
}

// Returns the water level of the first water cell beyond the water side, or 0 when neither of the
// two distances has one. Callers must therefore test for a result above 0 before using it as a
// height.
i32 CBuilding::FindWaterBeside(i32 x, i32 y, i32 heading)
{
	i32 column = 0;
	i32 row = 0;
	i32 side = 0;
	(void)GetWaterSide(heading, column, row, side);
	// The row or column beyond the water side, then the next one out, in the footprint mask's order.
	const u32 word = FootprintWord(heading);
	for (i32 distance = 1; distance <= 2; ++distance)
	{
		for (i32 r = 0; r < 4; ++r)
		{
			for (i32 c = 0; c < 4; ++c)
			{
				// Sides 0 and 2 run along a row of the footprint, sides 1 and 3 along a column.
				const bool onEdge = (side == 0 || side == 2) ? r == row : c == column;
				if (!onEdge || !FootprintHasRowColumn(word, r, c))
				{
					continue;
				}
				const i32 wx = x - FootprintXOffset(word) + c + distance * SideStepX[side];
				const i32 wy = y - FootprintYOffset(word) + r + distance * SideStepY[side];
				if (IsWaterCell(wx, wy))
				{
					return WaterLayer[CellIndex(wx, wy)] & WaterLevelMask;
				}
			}
		}
	}
	return 0;
}

i32 CBuilding::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	// The map object's placement registers the id; the ground is prepared and the cells marked below.
	placingOnCell = 1;
	CActive::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	placingOnCell = 0;
	// A provisional aim point. SetFootprintCode replaces it with the tallest footprint cell when
	// the cells are marked.
	aimPoint = position;
	aimPoint.z = static_cast<u16>(position.z + (model ? model->BoxHeights[0] : 0));
	if (buildingKind == 26)
	{
		PrepareDomeGround(cellX, cellY, level, newDirection);
	}
	else
	{
		PlaceOnGround(cellX, cellY, level, newDirection, 1);
	}
	// Marking comes after the ground is prepared, because the aim point is computed from the final
	// position.z and PlaceOnGround moves the standing height of unoccupied cells only.
	if ((mode & 1) && (flags & eFlagOnGrid))
	{
		SetFootprintCode(4, -1, -1, -1, -1);
	}
	return 1;
}

// Fixes the target height and the step per tick for the ground under a dome, but leaves
// TerrainHeights unchanged here. The rectangles and the kind come from the building being raised,
// or from the dome itself when there is none.
void CBuilding::PrepareDomeGround(i32 x, i32 y, i32 level, i32 heading)
{
	if (owner)
	{
		owner->AddConstructionSite(this);
	}
	// The on-grid test keeps a linked end that is already placed from being placed again.
	if (CBuilding* linked = linkedBuilding.Get(); linked && !(linked->flags & eFlagOnGrid))
	{
		// The other end of a tunnel pair appears under (or over) the dome at once.
		linked->SetVisibilityMask(GetVisibilityMask());
		(void)linked->PlaceAtCell(x, y, 1 - level, heading, 1);
	}
	SetWorking(1);
	// Nothing is levelled in the tunnels: the height is then 2048 + 8192 = 10240 and the whole
	// levelling block below is skipped.
	if (level == 1)
	{
		levelGround = 0;
	}
	CBuilding* raised = AsBuilding(domeBuilding.Get());
	CBuilding& shape = raised ? *raised : *this;
	const i32 raisedKind = shape.DefinitionKind();
	CCellRect rect{};
	shape.GetLevelledRect(x, y, heading, rect);
	groundRect[0] = rect.left;
	groundRect[1] = rect.top;
	groundRect[2] = rect.right;
	groundRect[3] = rect.bottom;
	i32 height = level == 1 ? TunnelFloor : (IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0);
	const CLevelMap* map = GetLevelMap();
	i32 levelled = 0;
	i32 flag = 0;
	if (levelGround && map &&
		FindFlattenHeight(rect.left, rect.top, rect.right, rect.bottom, CCellRect{map->x0, map->y0, map->x1, map->y1},
						  levelled, flag))
	{
		height = levelled;
	}
	groundHeight = height + level * 8192;
	position.z = static_cast<u16>(groundHeight);
	CCellRect footprint{};
	shape.GetFootprintRect(x, y, heading, footprint);
	if (levelGround)
	{
		if (raisedKind == 7)
		{
			const i32 water = shape.FindWaterBeside(x, y, heading);
			if (water > 0 && water + 32 < groundHeight)
			{
				groundHeight = water + 32;
			}
		}
		// The ground moves by the same amount each tick and arrives with the dome's last stage.
		i32 largest = 0;
		for (i32 cy = rect.top; cy <= rect.bottom; ++cy)
		{
			for (i32 cx = rect.left; cx <= rect.right; ++cx)
			{
				if (!IsGridCell(cx, cy, 0) || (raisedKind == 7 && IsWaterCell(cx, cy)))
				{
					continue;
				}
				const i32 terrain = level == 1 ? TunnelFloor : TerrainHeights[CellIndex(cx, cy)];
				const i32 difference = groundHeight - terrain;
				// Compares magnitudes but keeps the sign, so lowering by 300 outweighs raising by
				// 200.
				if ((difference < 0 ? -difference : difference) > (largest < 0 ? -largest : largest))
				{
					largest = difference;
				}
			}
		}
		for (i32 cy = footprint.top; cy < footprint.bottom; ++cy)
		{
			for (i32 cx = footprint.left; cx < footprint.right; ++cx)
			{
				if (IsGridCell(cx, cy, 0))
				{
					u8& corner = CornerKindLayer[CellIndex(cx, cy)];
					// Only the low three bits hold the terrain kind; the upper bits of the byte
					// must survive.
					corner = static_cast<u8>((corner & ~7) | BuiltGround);
				}
			}
		}
		// A dome without stages would divide by zero: it moves the whole way at once.
		const i32 distance = largest < 0 ? -largest : largest;
		stageValue = workTicks > 0 ? distance / workTicks : distance;
		// Integer division gives 0 when the distance is shorter than the tick count, such as 40
		// over 100 ticks, and a step of 0 would move nothing.
		if (stageValue < 1)
		{
			stageValue = 1;
		}
	}
	if (level == 1 && !(raisedKind == 25 && builtUnderDome))
	{
		const i32 foundation = shape.Word(eWordFoundationTerrain, -1);
		DigCellar(footprint, foundation == -1 ? 0 : foundation);
	}
}

// Sets the ground for a building in one go. On level 1 it digs the cellar and uses the fixed
// tunnel height; on level 0 it chooses a height, writes it to the terrain, digs a cellar if the
// definition has a foundation tile, and then refreshes the terrain.
void CBuilding::PlaceOnGround(i32 x, i32 y, i32 level, i32 heading, i32 activate)
{
	CLevelMap* map = GetLevelMap();
	const i32 kind = DefinitionKind();
	const bool tunnelEntrance = kind == 25;
	i32 foundation = Word(eWordFoundationTerrain, -1);
	CCellRect rect{};
	GetFootprintRect(x, y, heading, rect);
	i32 height = 0;
	i32 water = 0; ///< the water surface a shipyard found beside it
	if (level == 1)
	{
		if (!tunnelEntrance || builtUnderDome)
		{
			DigCellar(rect, foundation == -1 ? 0 : foundation);
		}
		height = 8192 + TunnelFloor;
	}
	else
	{
		GetLevelledRect(x, y, heading, rect);
		const i32 terrain = IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0;
		// A height stored earlier is reused while it lies within 256 of the terrain, so 3000 over
		// terrain at 2900 stays, but over terrain at 2700 a new one is searched. A stored 0 counts
		// as none.
		const i32 kept = groundHeight - terrain;
		if (groundHeight != 0 && kept <= 256 && kept >= -256)
		{
			height = groundHeight;
		}
		else
		{
			height = terrain;
			i32 levelled = 0;
			i32 flag = 0;
			if (map && FindFlattenHeight(rect.left, rect.top, rect.right, rect.bottom,
										 CCellRect{map->x0, map->y0, map->x1, map->y1}, levelled, flag))
			{
				height = levelled;
			}
		}
		if (kind == 7)
		{
			water = FindWaterBeside(x, y, heading);
			// Keeps the shipyard at most 32 above its water: with water at 1000, a height of 1200
			// becomes 1032 and 1020 stays.
			if (water > 0 && water + 32 < height)
			{
				height = water + 32;
			}
		}
		// Both ends are inclusive because heights belong to cell corners: two cells from 10 to 12
		// touch corners 10, 11 and 12.
		for (i32 cy = rect.top; cy <= rect.bottom; ++cy)
		{
			for (i32 cx = rect.left; cx <= rect.right; ++cx)
			{
				if (!IsGridCell(cx, cy, 0))
				{
					continue;
				}
				const i32 index = CellIndex(cx, cy);
				const u32 word = CellWords[index];
				const u32 surface = GetSurfaceKind(word);
				if (kind == 7 && IsWaterCell(cx, cy))
				{
					continue;
				}
				TerrainHeights[index] = static_cast<u16>(height);
				// The standing height follows the terrain only where nothing occupies the cell and
				// the surface kind is not 5; elsewhere it keeps its own value.
				if (GetOccupancyCode(word, 0) == 0 && surface != 5)
				{
					GroundHeights[index] = static_cast<u16>(height);
				}
				CornerKindLayer[index] = static_cast<u8>((CornerKindLayer[index] & ~7) | BuiltGround);
			}
		}
		if (foundation != -1 && (!tunnelEntrance || builtUnderDome))
		{
			DigCellar(rect, foundation);
		}
		// Must follow the height and cellar changes, so that the recomputation sees them.
		RefreshTerrainAround(map, rect, 3, 2, 0);
	}
	position.z = static_cast<u16>(height);
	if (level == 0 && kind == 7 && water > 0 && height - water < 512 && water - height < 512)
	{
		CutWaterChannel(water);
	}
	if (activate && buildingKind != 34)
	{
		Activate();
	}
	// Kind 27 is not counted, and kind 25 is counted on level 0 only, so an entrance with an end
	// on each level adds one. Kinds 20 to 23 count as modules.
	if (owner && kind != 27 && !(kind == 25 && level == 1))
	{
		owner->statistics.Add(
			kind >= 20 && kind <= 23 ? CPlayerStatistics::eModulesBuilt : CPlayerStatistics::eBuildingsBuilt, 1);
	}
}

// Lowers the ground from the anchor cell outwards to 32 below the water surface and gives it that
// water level. It handles at most five cells and ends after the exit cell.
void CBuilding::CutWaterChannel(i32 water)
{
	CPosition anchor;
	CPosition exit;
	u8 heading = 0;
	u8 exitHeading = 0;
	GetAnchorPoint(anchor, heading);
	GetExitPoint(exit, exitHeading);
	const i32 side = HeadingSide(heading);
	const i32 exitX = exit.x >> 8;
	const i32 exitY = exit.y >> 8;
	const i32 floor = water - 32;
	i32 x = anchor.x >> 8;
	i32 y = anchor.y >> 8;
	for (i32 step = 0; step < 5; ++step, x += SideStepX[side], y += SideStepY[side])
	{
		// Visits the cell's four corners: bit 0 steps in x and bit 1 in y, so corner 3 is (x + 1,
		// y + 1).
		for (i32 corner = 0; corner < 4; ++corner)
		{
			const i32 cx = x + (corner & 1);
			const i32 cy = y + (corner >> 1);
			if (!IsGridCell(cx, cy, 0))
			{
				continue;
			}
			const i32 index = CellIndex(cx, cy);
			u16& surface = WaterLayer[index];
			// A corner that is deep enough and already under its own water stays as it is. With
			// water at 1000 the floor is 968, so terrain at 980 is cut to 968.
			if (TerrainHeights[index] <= floor && TerrainHeights[index] < (surface & WaterLevelMask))
			{
				continue;
			}
			TerrainHeights[index] = static_cast<u16>(floor);
			surface = static_cast<u16>((surface & ~WaterLevelMask) | (water & WaterLevelMask));
			const u32 word = CellWords[index];
			if (GetOccupancyCode(word, 0) == 0 && GetSurfaceKind(word) != 5)
			{
				GroundHeights[index] = static_cast<u16>(floor);
			}
		}
		if (x == exitX && y == exitY)
		{
			break;
		}
	}
}

// The old cells must be cleared first, since the -1 arguments stand for the current cell, level
// and direction. The ground is then laid without activating the building again, and the new cells
// are marked last.
void CBuilding::MoveToCell(i32 x, i32 y, i32 level, i32 heading)
{
	SetFootprintCode(0, -1, -1, -1, -1);
	placingOnCell = 1;
	(void)CMapObject::PlaceAtCell(x, y, level, heading, 3);
	placingOnCell = 0;
	PlaceOnGround(x, y, level, heading, 0);
	SetFootprintCode(4, -1, -1, -1, -1);
}

// A dome in work state 21 or 22 keeps its footprint. For kinds 16 and 25 the passage bits at the
// door are set after the base class has done its part.
void CBuilding::RemoveFootprint()
{
	if (buildingKind == 26 && (workState == 21 || workState == 22))
	{
		return;
	}
	CActive::RemoveFootprint();
	const i32 kind = DefinitionKind();
	const i32 level = Level();
	if (buildingKind == 27)
	{
		// The lines of the beams that are on stay closed through every terrain refresh.
		ClearLaserWallCells();
	}
	if ((kind != 16 && kind != 25) || (level != 0 && level != 1))
	{
		return;
	}
	// The door stays passable: from the entrance cell towards the exit, along the entrance's side.
	CPosition anchor;
	CPosition exit;
	u8 heading = 0;
	u8 exitHeading = 0;
	GetAnchorPoint(anchor, heading);
	GetExitPoint(exit, exitHeading);
	const i32 side = HeadingSide(heading);
	// Each level has four passage bits from bit 4 up, north first and then west. Side 1 on level 0
	// gives bit 5, side 2 on level 1 gives bit 8.
	const u32 passage = 1u << (4 + 4 * level + side % 2);
	const i32 exitX = exit.x >> 8;
	const i32 exitY = exit.y >> 8;
	// A cell stores only its north and west passages, so going east or south the bit lies in the
	// next cell.
	i32 x = (anchor.x >> 8) + (side == 1 ? 1 : 0);
	i32 y = (anchor.y >> 8) + (side == 2 ? 1 : 0);
	for (i32 step = 0; step < 4 && !(x == exitX && y == exitY); ++step, x += SideStepX[side], y += SideStepY[side])
	{
		if (IsGridCell(x, y, level))
		{
			CellWords[CellIndex(x, y)] |= passage;
		}
	}
}

// Marks the footprint cells with the code and their model heights, or clears them with code 0,
// which leaves the aim point alone. Each argument of -1 is replaced by the building's current
// value.
void CBuilding::SetFootprintCode(i32 code, i32 x, i32 y, i32 level, i32 footprintDirection)
{
	if (code == 0 && buildingKind == 26 && workState == 22)
	{
		return;
	}
	x = x == -1 ? CellX() : x;
	y = y == -1 ? CellY() : y;
	level = level == -1 ? Level() : level;
	footprintDirection = footprintDirection == -1 ? direction : footprintDirection;
	const u32 word = FootprintWord(footprintDirection);
	const i32 quarter = (footprintDirection >> 6) & 3;
	// Starts below 0 so that a cell of height 0 can still be chosen; on equal heights the first
	// cell wins.
	i32 greatest = -10;
	i32 aimX = x;
	i32 aimY = y;
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (!FootprintHasRowColumn(word, row, column))
			{
				continue;
			}
			const i32 cx = x + column - FootprintXOffset(word);
			const i32 cy = y + row - FootprintYOffset(word);
			const i32 m = GetCellModelHeight(quarter, row, column);
			SetCellMark(code, cx, cy, level, code != 0 ? m : 0);
			MarkOnMinimap(64, cx, cy, level, code != 0 ? 1 : 0);
			if (code != 0 && m > greatest)
			{
				greatest = m;
				aimX = cx;
				aimY = cy;
			}
		}
	}
	if (code != 0)
	{
		// Aims at the centre of the tallest cell: cell 10 gives 10 * 256 + 128 = 2688.
		aimPoint = CPosition{static_cast<u16>(aimX * 256 + 128), static_cast<u16>(aimY * 256 + 128),
							 static_cast<u16>(position.z + greatest)};
	}
	CCellRect rect{};
	GetFootprintRect(x, y, footprintDirection, rect);
	RefreshTerrainAround(GetLevelMap(), rect, 2, 3, level);
}

// Kind 35 is targeted at its plain position; other kinds leave the choice to the base class.
void CBuilding::GetTargetPoint(i32 index, CPosition& out)
{
	if (buildingKind == 35)
	{
		out = position;
		return;
	}
	CMapObject::GetTargetPoint(index, out);
}

i32 CBuilding::GetTopHeight()
{
	const i32 modelHeight = model ? model->BoxHeights[0] : 0;
	return (buildingKind == 35 ? position.z : aimPoint.z) + modelHeight;
}
