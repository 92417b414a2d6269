// The cell marker layer: the marker fields of the cell words, the styles and cell rules of the command kinds, and the
// painters of cell lists, rectangles, footprints, the tunnel overlay and the power ranges.
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "controller/OrderMarkers.h"
#include "engine/terrain/TerrainGrid.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/BridgePlanner.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** Bit where the marker field of level 0 starts; level L at 22 + 5 L. */
constexpr i32 eMarkerShift = 22;
// Five bits hold the values 0 to 31. Level 0 takes bits 22 to 26 and level 1 bits 27 to 31, which
// fills the 32-bit word.
constexpr u32 eMarkerMask = 31;
/** Class masks read here. */
constexpr u32 eMaskSapper = 0x8c00101;
constexpr u32 eMaskBuilding = 0x10101;
/** Rule bits of the cell test. */
enum : u8
{
	eRuleLand = 1,      ///< cell kinds 0..7 that are free (not a surface bridge)
	eRuleWater = 2,     ///< cell kinds 8..10
	eRuleBridge = 4,    ///< with eRuleLand, surface bridge cells too
	eRuleBuildable = 8, ///< free land that is no water, bridge or unsuitable ground (replaces 1, 2 and 4)
	eRuleNoShore = 16,  ///< no surface shore cells
};
/** Marker values. */
constexpr i32 eValueRefused = 6;
// Placement codes 0 to 3 are added to eValueRefused and take 6 to 9, and the four facings added to
// eValueArrow take 11 to 14. The entrance value 10 sits between them, so these constants cannot be
// moved independently.
constexpr i32 eValueEntrance = 10;
constexpr i32 eValueArrow = 11;
constexpr i32 eValueTunnelView = 29;
constexpr i32 eValueFirstRange = 4;
constexpr i32 eValueSecondRange = 5;
/** Symbol frames of marker values 1..31. */
constexpr u32 MarkerSymbolFrames[31] = {0,  1,  2,  5,  4,  8,  9,  10, 11, 6,  20, 21, 22, 23, 6, 16,
										17, 18, 19, 14, 15, 24, 25, 26, 12, 13, 27, 63, 61, 3,  7};

/** The sapper rule bits of a unit of chassis kind @p chassis. */
u8 SapperRuleBits(i32 chassis)
{
	// The numbers are rule bits: 3 is land and water, 2 is water alone and 1 is land alone.
	return chassis == 1 ? 3 : chassis == 2 ? 2 : 1;
}
} // namespace

// Chooses the marker values for accepted and refused cells and the rules that TestCell applies.
// When areaTestOut is 0, TestCell checks only the position, so the flags set beside it have no
// effect there.
void COrderMarkers::GetCommandStyles(i32 kind, i32& areaTestOut, u8& flagsOut, i32& good, i32& bad, CWorldObject* unit)
{
	areaTestOut = 1;
	switch (kind)
	{
	case 29:
		flagsOut = eRuleBuildable | eRuleNoShore;
		good = 18;
		bad = 19;
		return;
	case 30:
		flagsOut = eRuleBuildable | eRuleNoShore;
		good = 16;
		bad = 17;
		return;
	case 31:
	case 293:
		flagsOut = eRuleLand | eRuleNoShore;
		good = 20;
		bad = 21;
		return;
	case 32:
		flagsOut = eRuleLand | eRuleNoShore;
		good = 16;
		bad = 17;
		return;
	case 37:
	case 38:
	case 39:
	case 40:
		// These kinds depend on the units that carry them out, so their rules are gathered below.
		break;
	default:
		areaTestOut = 0;
		flagsOut = eRuleLand;
		good = 1;
		bad = 1;
		return;
	}
	good = 27;
	bad = 28;
	u8 flags = 0;
	// A given unit alone decides the rules. Without one, the bits of the local player's matching
	// selected units are joined, so a cell counts as accepted when the ground suits at least one
	// of them. A land unit and a water unit give 1 | 2 = 3, and the bridge bit added below makes
	// 7.
	if (unit)
	{
		if (IsClassId(unit->GetTypeId(), 0xc00101))
		{
			flags |= SapperRuleBits(static_cast<CMovingUnit*>(unit)->ChassisKind());
		}
	}
	else if (GameController)
	{
		CLazyList* list = *GameController->GetSelection();
		CLevelPlayer* local = GameController->GetLocalPlayer();
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			if (IsClassId(object->GetTypeId(), eMaskSapper) && local && object->GetLevelPlayer() == local)
			{
				flags |= SapperRuleBits(static_cast<CMovingUnit*>(object)->ChassisKind());
			}
		}
	}
	// With no matching unit the flags would refuse each cell, so plain land is taken instead.
	if (flags == 0)
	{
		flags = eRuleLand;
	}
	if (flags & eRuleLand)
	{
		flags |= eRuleBridge;
	}
	flagsOut = flags;
}

// Outside the grid the answer is 0, the same as for a cell without a marker.
i32 COrderMarkers::GetCellMarker(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		return 0;
	}
	return static_cast<i32>((CellWords[CellIndex(x, y)] >> (eMarkerShift + 5 * level)) & eMarkerMask);
}

void COrderMarkers::SetCellMarker(i32 x, i32 y, i32 level, i32 value)
{
	if (!IsGridCell(x, y, level))
	{
		return;
	}
	const i32 shift = eMarkerShift + 5 * level;
	u32& word = CellWords[CellIndex(x, y)];
	// Replaces just this level's five bits; the rest of the word holds other cell data and must
	// survive. Masking the value keeps a number above 31 from spilling upwards: 33 is stored as 1.
	word = (word & ~(eMarkerMask << shift)) | ((static_cast<u32>(value) & eMarkerMask) << shift);
}

// A set bit in the fog plane means the block is hidden from that player. The plane holds one run
// of blocks for each level, and cells outside the grid count as hidden.
bool COrderMarkers::IsCellHidden(i32 x, i32 y, i32 level) const
{
	if (!IsGridCell(x, y, level))
	{
		return true;
	}
	// Without a local player there is no fog to hide a cell.
	return localPlayer && (FogPlane[level * GridBlockCount + BlockIndexOfCell(x, y)] & localPlayer->ownBit) != 0;
}

// The right and bottom edges are exclusive. Without a local player or a level the answer is 0 and
// the rectangle is empty, so callers must test the answer before using it.
i32 COrderMarkers::GetMapRect(CCellRect& rect, i32& border) const
{
	const CLevelMap* map = localPlayer ? localPlayer->GetLevelMap() : nullptr;
	if (!map)
	{
		rect = CCellRect{0, 0, 0, 0};
		border = 0;
		return 0;
	}
	// The level's rectangle lies inside the grid; the clamp keeps a damaged one from reaching past it.
	rect.left = std::clamp(map->x0, 0, GridSize);
	rect.top = std::clamp(map->y0, 0, GridSize);
	// Using the clamped left edge as the lower limit keeps the width from going negative and keeps
	// the limits of the clamp in order.
	rect.right = std::clamp(map->x1, rect.left, GridSize);
	rect.bottom = std::clamp(map->y1, rect.top, GridSize);
	border = std::max(map->borderWidth, 0);
	return 1;
}

// The position is tested first and then, if asked for, the ground. With left 0, right 64 and
// border 2, the columns 3 to 60 pass.
i32 COrderMarkers::TestCell(i32 x, i32 y, i32 level, i32 test, u8 flags) const
{
	CCellRect rect;
	i32 border = 0;
	// Only the band inside the border is tested, so the rules never read a cell outside the grid.
	if (!GetMapRect(rect, border) || x < rect.left + border + 1 || x > rect.right - border - 2 ||
		y < rect.top + border + 1 || y > rect.bottom - border - 2 || !IsGridCell(x, y, level))
	{
		return 0;
	}
	if (!test)
	{
		return 1;
	}
	const i32 index = CellIndex(x, y);
	const u32 word = CellWords[index];
	const bool surface = level == 0;
	// Below the surface an open tunnel cell gets kind 0 and passes as land, while a closed one
	// gets 15, which neither the land nor the water rule accepts.
	const u32 t = surface ? GetSurfaceKind(word) : ((word & CellTunnelOpen) ? 0u : 15u);
	const bool occupied = GetOccupancyCode(word, level) != 0;
	const bool water = t >= 8 && t <= 10;
	const bool shore = surface && t == eCellKindShore && (flags & eRuleNoShore);
	// The buildable rule answers alone; land, water and bridge bits set beside it are not read.
	if (flags & eRuleBuildable)
	{
		return !water && !occupied && !(surface && t == eCellKindBridge) && (CornerKindLayer[index] & 7) != 1 && !shore
				   ? 1
				   : 0;
	}
	i32 accepted = 0;
	if ((flags & eRuleLand) && t <= 7 && !shore)
	{
		const bool bridge = surface && t == eCellKindBridge;
		accepted = !occupied && (!bridge || (flags & eRuleBridge)) ? 1 : 0;
	}
	// Land and water add up, so either can accept the cell. The water rule does not look at
	// occupancy, unlike the land rule.
	if ((flags & eRuleWater) && water)
	{
		accepted = 1;
	}
	return accepted;
}

void COrderMarkers::TestAreaCells(CPointArray& list, i32 level, i32 test, u8 flags) const
{
	for (CMapPoint& cell : list)
	{
		// The result overwrites z, so the list no longer carries a level and the caller must keep
		// it separately. PaintCellList reads z in this form.
		cell.z = static_cast<u16>(TestCell(cell.x, cell.y, level, test, flags));
	}
}

// Expects z to hold the result of TestAreaCells, not a level. A hidden cell gets the bad value
// even when its test passed.
void COrderMarkers::PaintCellList(const CPointArray& list, i32 level, i32 good, i32 bad, i32 draw)
{
	for (const CMapPoint& cell : list)
	{
		const i32 value = !draw ? 0 : cell.z != 0 && !IsCellHidden(cell.x, cell.y, level) ? good : bad;
		SetCellMarker(cell.x, cell.y, level, value);
	}
}

// The corners may come in any order and both are included. Note that bad comes before good here,
// the reverse of PaintCellList and PaintTestedCellList.
void COrderMarkers::PaintTestedRect(const CMapPoint& a, const CMapPoint& b, i32 level, i32 test, u8 flags, i32 bad,
									i32 good, i32 draw)
{
	const i32 left = std::min(a.x, b.x);
	const i32 right = std::max(a.x, b.x);
	const i32 top = std::min(a.y, b.y);
	const i32 bottom = std::max(a.y, b.y);
	for (i32 y = top; y <= bottom; ++y)
	{
		for (i32 x = left; x <= right; ++x)
		{
			// Hidden cells look the same as refused ones, so the marker does not tell the player
			// what lies under the fog.
			const bool accepted = TestCell(x, y, level, test, flags) && !IsCellHidden(x, y, level);
			SetCellMarker(x, y, level, !draw ? 0 : accepted ? good : bad);
		}
	}
}

void COrderMarkers::PaintPlacementCell(const CMapPoint& point, i32 code, i32 draw)
{
	// Here z is the level. Codes 0 to 3 give the values 6 to 9, and any other code falls back to
	// 6.
	SetCellMarker(point.x, point.y, point.z, !draw ? 0 : code >= 0 && code <= 3 ? eValueRefused + code : eValueRefused);
}

// Paints a building preview: its footprint, then the entrances, then an arrow on the side it
// faces. Later parts overwrite earlier ones. The cells are computed anew on each call, so erasing
// needs the same preview, point and facing as drawing did.
void COrderMarkers::PaintFootprint(CWorldObject* preview, const CMapPoint& point, i32 facing, i32 code, i32 draw)
{
	CCellRect rect;
	i32 border = 0;
	if (!preview || !IsClassId(preview->GetTypeId(), eMaskBuilding) || !GetMapRect(rect, border))
	{
		return;
	}
	CBuilding* building = static_cast<CBuilding*>(preview);
	const u32 footprint = building->FootprintWord(facing & 3);
	const i32 ox = FootprintXOffset(footprint);
	const i32 oy = FootprintYOffset(footprint);
	const i32 level = point.z;
	const auto inside = [&](i32 x, i32 y)
	{ return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; };
	const i32 value = !draw ? 0 : code >= 0 && code <= 3 ? eValueRefused + code : eValueRefused;
	// The occupied grid cells inside the rectangle, and their span for the arrow.
	i32 firstRow = 4, lastRow = -1, firstColumn = 4, lastColumn = -1;
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			// The footprint's offsets say which cell of its 4 by 4 grid lies on the point;
			// subtracting them gives the map cell of row 0 and column 0.
			const i32 x = point.x - ox + column;
			const i32 y = point.y - oy + row;
			if (!FootprintHasRowColumn(footprint, row, column) || !inside(x, y))
			{
				continue;
			}
			SetCellMarker(x, y, level, value);
			firstRow = std::min(firstRow, row);
			lastRow = std::max(lastRow, row);
			firstColumn = std::min(firstColumn, column);
			lastColumn = std::max(lastColumn, column);
		}
	}
	// Two pairs of x and y; a pair left at -1 is an entrance that does not exist.
	i32 entrance[4] = {-1, -1, -1, -1};
	building->GetEntranceCells(point.x, point.y, (facing & 3) * 64, entrance[0], entrance[1], entrance[2], entrance[3]);
	for (i32 e = 0; e < 2; ++e)
	{
		if (entrance[2 * e] >= 0 && inside(entrance[2 * e], entrance[2 * e + 1]))
		{
			SetCellMarker(entrance[2 * e], entrance[2 * e + 1], level, draw ? eValueEntrance : 0);
		}
	}
	// No footprint cell was inside the map, so there is no side to put an arrow beside.
	if (lastRow < 0)
	{
		return;
	}
	// The arrow beside the side the building faces: in the middle of a long side, at its end of a short one.
	const auto cellsOfRow = [&](i32 row, i32& from, i32& to)
	{
		from = 4;
		to = -1;
		for (i32 column = 0; column < 4; ++column)
		{
			if (FootprintHasRowColumn(footprint, row, column) && inside(point.x - ox + column, point.y - oy + row))
			{
				from = std::min(from, column);
				to = std::max(to, column);
			}
		}
	};
	const auto cellsOfColumn = [&](i32 column, i32& from, i32& to)
	{
		from = 4;
		to = -1;
		for (i32 row = 0; row < 4; ++row)
		{
			if (FootprintHasRowColumn(footprint, row, column) && inside(point.x - ox + column, point.y - oy + row))
			{
				from = std::min(from, row);
				to = std::max(to, row);
			}
		}
	};
	i32 from = 0, to = 0, ax = 0, ay = 0;
	// Facings 0 to 3 put the arrow above, right of, below and left of the footprint. For facing 0,
	// a front row over columns 0 to 2 puts it at column 1, and one over columns 0 to 1 at column
	// 0.
	switch (facing & 3)
	{
	case 0:
		cellsOfRow(firstRow, from, to);
		ax = from + (to - from >= 2 ? 1 : 0);
		ay = firstRow - 1;
		break;
	case 1:
		cellsOfColumn(lastColumn, from, to);
		ax = lastColumn + 1;
		ay = from + (to - from >= 2 ? 1 : 0);
		break;
	case 2:
		cellsOfRow(lastRow, from, to);
		// Facings 2 and 3 count from the far end, so the arrow's place turns with the building:
		// columns 0 to 1 give 1 here, not 0.
		ax = to - (to - from >= 2 ? 1 : 0);
		ay = lastRow + 1;
		break;
	default:
		cellsOfColumn(firstColumn, from, to);
		ax = firstColumn - 1;
		ay = to - (to - from >= 2 ? 1 : 0);
		break;
	}
	i32 x = point.x - ox + ax;
	i32 y = point.y - oy + ay;
	static constexpr i32 Outwards[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
	for (i32 e = 0; e < 2; ++e)
	{
		// An entrance already has this cell, so the arrow moves one cell further out instead of
		// painting over it.
		if (entrance[2 * e] == x && entrance[2 * e + 1] == y)
		{
			x += Outwards[facing & 3][0];
			y += Outwards[facing & 3][1];
			break;
		}
	}
	if (inside(x, y))
	{
		SetCellMarker(x, y, level, draw ? eValueArrow + (facing & 3) : 0);
	}
}

// Here z is each cell's own level, so one list may span both levels; PaintCellList reads the same
// field as a test result.
void COrderMarkers::PaintTestedCellList(const CPointArray& list, i32 test, u8 flags, i32 good, i32 bad, i32 draw)
{
	for (const CMapPoint& cell : list)
	{
		const bool accepted = TestCell(cell.x, cell.y, cell.z, test, flags) && !IsCellHidden(cell.x, cell.y, cell.z);
		SetCellMarker(cell.x, cell.y, cell.z, !draw ? 0 : accepted ? good : bad);
	}
}

// Paints the part of an area that is still ahead of the current cell, which itself is included.
// For an area of columns 2 to 6 and rows 3 to 8, the cell (4, 5) and pattern 0, A is (4, 5) to (6,
// 5) and B is (2, 6) to (6, 8).
void COrderMarkers::PaintRemainingArea(const CMapPoint& a, const CMapPoint& b, i32 level, const CMapPoint& current,
									   i32 pattern, i32 test, u8 flags, i32 bad, i32 good, i32 draw)
{
	const i32 xa = std::min(a.x, b.x);
	const i32 xb = std::max(a.x, b.x);
	const i32 ya = std::min(a.y, b.y);
	const i32 yb = std::max(a.y, b.y);
	const i32 cx = current.x;
	const i32 cy = current.y;
	// Rectangle A: the rest of the current row (patterns 0..3) or column (4..7); B: the rows or columns ahead.
	i32 ra[4] = {};
	i32 rb[4] = {};
	const auto Set4 = [](i32 r[4], i32 x0, i32 y0, i32 x1, i32 y1)
	{
		r[0] = x0;
		r[1] = y0;
		r[2] = x1;
		r[3] = y1;
	};
	// Bit 2 of the pattern chooses columns over rows. Bit 1 reverses the direction along the line,
	// and bit 0 reverses the direction from line to line.
	switch (pattern & 7)
	{
	case 0:
		Set4(ra, cx, cy, xb, cy);
		Set4(rb, xa, cy + 1, xb, yb);
		break;
	case 1:
		Set4(ra, cx, cy, xb, cy);
		Set4(rb, xa, ya, xb, cy - 1);
		break;
	case 2:
		Set4(ra, xa, cy, cx, cy);
		Set4(rb, xa, cy + 1, xb, yb);
		break;
	case 3:
		Set4(ra, xa, cy, cx, cy);
		Set4(rb, xa, ya, xb, cy - 1);
		break;
	case 4:
		Set4(ra, cx, cy, cx, yb);
		Set4(rb, cx + 1, ya, xb, yb);
		break;
	case 5:
		Set4(ra, cx, cy, cx, yb);
		Set4(rb, xa, ya, cx - 1, yb);
		break;
	case 6:
		Set4(ra, cx, ya, cx, cy);
		Set4(rb, cx + 1, ya, xb, yb);
		break;
	default:
		Set4(ra, cx, ya, cx, cy);
		Set4(rb, xa, ya, cx - 1, yb);
		break;
	}
	const auto paint = [&](const i32 r[4])
	{
		// PaintTestedRect orders its corners, so an empty rectangle (end before start) must be skipped here.
		if (r[0] > r[2] || r[1] > r[3] || r[0] < 0 || r[1] < 0 || r[2] >= GridSize || r[3] >= GridSize)
		{
			return;
		}
		// The casts to u16 rely on the test above: cy - 1 in row 0 is -1 and would become 65535.
		const CMapPoint from = {static_cast<u16>(r[0]), static_cast<u16>(r[1]), static_cast<u16>(level)};
		const CMapPoint to = {static_cast<u16>(r[2]), static_cast<u16>(r[3]), static_cast<u16>(level)};
		PaintTestedRect(from, to, level, test, flags, bad, good, draw);
	};
	paint(ra);
	paint(rb);
}

void COrderMarkers::PaintBridgeCells(const CPointArray& list, i32 level, i32 draw)
{
	for (const CMapPoint& cell : list)
	{
		i32 value = 0;
		if (draw)
		{
			// In this list z is a code and not a level. Code 1 gives 23 and code 2 gives 22; other
			// codes and hidden cells share 24.
			value = IsCellHidden(cell.x, cell.y, level) ? 24 : cell.z == 1 ? 23 : cell.z == 2 ? 22 : 24;
		}
		SetCellMarker(cell.x, cell.y, level, value);
	}
}

void COrderMarkers::PaintTunnelCells(const CPointArray& list, i32 level, i32 draw)
{
	for (const CMapPoint& cell : list)
	{
		// Again z is a code: 1 gives 25 and anything else 26. Fog is not considered here.
		SetCellMarker(cell.x, cell.y, level, !draw ? 0 : cell.z == 1 ? 25 : 26);
	}
}

void COrderMarkers::PaintBankOverlay(i32 draw)
{
	CCellRect rect;
	i32 border = 0;
	if (!GetMapRect(rect, border))
	{
		return;
	}
	// The stored view rectangle is inclusive; only its part inside the map is walked.
	const i32 left = std::max(viewRect[0], rect.left);
	const i32 top = std::max(viewRect[1], rect.top);
	const i32 right = std::min(viewRect[2], rect.right - 1);
	const i32 bottom = std::min(viewRect[3], rect.bottom - 1);
	// Bridges start only on the surface, so the overlay lives there whatever level the cursor has visited since.
	const i32 level = 0;
	for (i32 y = top; y <= bottom; ++y)
	{
		for (i32 x = left; x <= right; ++x)
		{
			if (!draw)
			{
				// Erasing clears the whole rectangle without asking which cells were banks, so
				// markers of other layers in it go as well.
				SetCellMarker(x, y, level, 0);
				continue;
			}
			const i32 bank = modeType == 3 ? CanStartWideBridgeAt(x, y, level) : CanStartNarrowBridgeAt(x, y, level);
			if (bank && !IsCellHidden(x, y, level))
			{
				SetCellMarker(x, y, level, 22);
			}
		}
	}
	if (!draw)
	{
		// Brings the other layers back after the rectangle was wiped. Drawing needs no repaint,
		// since it writes only the bank cells.
		RepaintLayers();
	}
}

void COrderMarkers::PaintTunnelView(i32 draw)
{
	CCellRect rect;
	i32 border = 0;
	if (!GetMapRect(rect, border))
	{
		return;
	}
	for (i32 y = rect.top; y < rect.bottom; ++y)
	{
		for (i32 x = rect.left; x < rect.right; ++x)
		{
			if ((CellWords[CellIndex(x, y)] & CellTunnelOpen) && !IsCellHidden(x, y, 1))
			{
				// The tunnel bit and the fog are those of level 1, but the marker goes into level
				// 0, so the tunnels show on the surface.
				SetCellMarker(x, y, 0, draw ? eValueTunnelView : 0);
			}
		}
	}
}

void COrderMarkers::PaintRangeDisc(const CMapPoint& centre, i32 radius, i32 value)
{
	CCellRect rect;
	i32 border = 0;
	if (!GetMapRect(rect, border) || radius < 0)
	{
		return;
	}
	// Only the rows and columns of the map rectangle are walked, however large the radius.
	const i32 left = std::max(rect.left, centre.x - radius);
	const i32 right = std::min(rect.right - 1, centre.x + radius);
	const i32 top = std::max(rect.top, centre.y - radius);
	const i32 bottom = std::min(rect.bottom - 1, centre.y + radius);
	for (i32 y = top; y <= bottom; ++y)
	{
		for (i32 x = left; x <= right; ++x)
		{
			const i32 dx = std::abs(x - centre.x);
			const i32 dy = std::abs(y - centre.y);
			// Estimates the distance without a square root, as the longer side plus half the
			// shorter, which gives an eight-sided disc. With radius 10, offsets 8 and 4 give 10
			// and are inside, while 8 and 6 give 11 and are outside.
			if (std::max(dx, dy) + std::min(dx, dy) / 2 <= radius)
			{
				SetCellMarker(x, y, centre.z, value);
			}
		}
	}
}

// Drawing takes two passes: all second ranges first, then all first ranges. In a single pass, the
// outer disc of one circle could cover the inner disc of its neighbour.
void COrderMarkers::PaintRanges(i32 draw)
{
	for (const CRangeCircle& circle : rangeCircles)
	{
		const CMapPoint centre = {circle.centre[0], circle.centre[1], circle.centre[2]};
		const i32 first = static_cast<i32>(circle.firstRange);
		const i32 second = static_cast<i32>(circle.secondRange);
		if (!draw)
		{
			// The larger radius covers both discs, so one pass with value 0 erases the circle.
			PaintRangeDisc(centre, std::max(first, second), 0);
		}
		else if (second > first)
		{
			PaintRangeDisc(centre, second, eValueSecondRange);
		}
	}
	if (!draw)
	{
		return;
	}
	for (const CRangeCircle& circle : rangeCircles)
	{
		const CMapPoint centre = {circle.centre[0], circle.centre[1], circle.centre[2]};
		PaintRangeDisc(centre, static_cast<i32>(circle.firstRange), eValueFirstRange);
	}
}

void COrderMarkers::ResetMarkerSymbols()
{
	for (i32 value = 1; value <= 31; ++value)
	{
		// Value 0 means no marker and has no symbol, so value v is kept at index v - 1: value 6
		// reads index 5, which is frame 8.
		SymbolFrameTable[value - 1] = MarkerSymbolFrames[value - 1];
	}
}
