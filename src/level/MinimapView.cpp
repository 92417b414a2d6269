/** @file
 * The minimap's view area, scrolling, the conversions between pixels and cells, clicks, the saved state and queries.
 */
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "level/MinimapInternal.h"
#include "level/VisibleCells.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace MinimapInternal;

// Brings the lit cells up to date with VisibleRange: the range is cut to the cells under the
// window, its cells are lit or darkened one by one, cells that only the previous area held are
// darkened, and the new area is stored for the next comparison. An empty result is kept as four
// zeros.
void UpdateMinimapViewArea()
{
	if (!Ready() || Zoom() == 0)
	{
		return;
	}
	i32 x0, y0, x1, y1;
	CellsUnderWindow(x0, y0, x1, y1);
	i32 area[4] = {0, 0, 0, 0};
	// A first X of all ones means that nothing is visible: the area stays empty and the old one is
	// darkened whole.
	if (VisibleRange[eRangeFirstX] != 0xFFFFFFFFu)
	{
		area[0] = std::max(x0, static_cast<i32>(VisibleRange[eRangeFirstX]));
		area[1] = std::max(y0, static_cast<i32>(VisibleRange[eRangeFirstY]));
		area[2] = std::min(x1, static_cast<i32>(VisibleRange[eRangeLastX]));
		area[3] = std::min(y1, static_cast<i32>(VisibleRange[eRangeLastY]));
		if (area[0] >= area[2] || area[1] >= area[3])
		{
			std::memset(area, 0, sizeof(area));
		}
	}
	// A cell is lit when at least one of its four corner vertices is seen. The corners at x + 1 or
	// y + 1 can lie past the grid, hence the range test. CellVisibility is indexed column by
	// column.
	auto vertexSeen = [](i32 x, i32 y)
	{
		return x >= 0 && y >= 0 && x < GridSize && y < GridSize &&
			   (CellVisibility[x * GridSize + y] & (CellVisible | CellLiquid)) != 0;
	};
	for (i32 y = area[1]; y < area[3]; ++y)
	{
		for (i32 x = area[0]; x < area[2]; ++x)
		{
			LightCell(x, y,
					  vertexSeen(x, y) || vertexSeen(x + 1, y) || vertexSeen(x, y + 1) || vertexSeen(x + 1, y + 1));
		}
	}
	// Cells of the old area outside the new one, strip by strip: above, below, left and right of it.
	const i32* old = Map.viewArea;
	if (old[0] < old[2] && old[1] < old[3])
	{
		if (area[0] >= area[2] || area[1] >= area[3])
		{
			DarkenRect(old[0], old[1], old[2], old[3]);
		}
		else
		{
			// With an old area of 10, 10 to 20, 20 and a new one of 12, 8 to 25, 18, the strips
			// above and to the right are empty; rows 18 and 19 are darkened below, then columns 10
			// and 11 in rows 10 to 17.
			DarkenRect(old[0], old[1], old[2], std::min(old[3], area[1]));
			DarkenRect(old[0], std::max(old[1], area[3]), old[2], old[3]);
			const i32 midTop = std::max(old[1], area[1]);
			const i32 midBottom = std::min(old[3], area[3]);
			DarkenRect(old[0], midTop, std::min(old[2], area[0]), midBottom);
			DarkenRect(std::max(old[0], area[2]), midTop, old[2], midBottom);
		}
	}
	std::memcpy(Map.viewArea, area, sizeof(area));
}

// Puts the cell x, y cells into the shown area at the window's top left. The origin counts pixels
// at a positive zoom and cells at a negative one. Answers 1 even when nothing moved.
i32 ScrollMinimap(i32 x, i32 y)
{
	const i32 zoom = Zoom();
	if (!Ready() || zoom == 0)
	{
		return 0;
	}
	i32 left, top, areaRight, areaBottom;
	ShownArea(left, top, areaRight, areaBottom);
	i32 w, h;
	ClientSize(w, h);
	const i32 spanX = zoom > 0 ? w / zoom : w * -zoom;
	const i32 spanY = zoom > 0 ? h / zoom : h * -zoom;
	// The inverse of the positions SetMinimapZoom gives the bars: the cell at the window's left (top) edge less the
	// shown area's left (top) edge. An axis on which the area fits keeps its centred origin.
	const i32 oldX = Map.originX;
	const i32 oldY = Map.originY;
	i32 newX = oldX;
	i32 newY = oldY;
	if (areaRight - left > spanX)
	{
		// At zoom 4 a window 200 wide spans 50 cells, so in an area from 2 to 126 the first cell
		// stops at 76: x = 100 gives an origin of 304.
		const i32 first = std::clamp(left + x, left, areaRight - spanX);
		newX = zoom > 0 ? zoom * first : first;
	}
	if (areaBottom - top > spanY)
	{
		const i32 first = std::clamp(top + y, top, areaBottom - spanY);
		newY = zoom > 0 ? zoom * first : first;
	}
	Map.originX = newX;
	Map.originY = newY;
	Map.right = newX + w;
	Map.bottom = newY + h;
	PublishView();
	const i32 side = Map.n * TileSide;
	const i32 dx = zoom > 0 ? newX - oldX : 0;
	const i32 dy = zoom > 0 ? newY - oldY : 0;
	// A shift by the cache's side or more leaves no pixel to keep. At a negative zoom dx and dy
	// are 0, so the origins themselves are compared.
	if (zoom < 0 || std::abs(dx) >= side || std::abs(dy) >= side)
	{
		if (newX != oldX || newY != oldY)
		{
			RedrawMinimapRect(-1, 0, 0, 0, -1, 1);
		}
	}
	else if (dx != 0 || dy != 0)
	{
		// Keep the pixels that stay visible: both layers move by (-dx, -dy) through a copy, so no row is
		// overwritten before it was read.
		std::vector<u32> copy(static_cast<size_t>(side) * side);
		for (i32 layer = 0; layer < 2; ++layer)
		{
			for (i32 py = 0; py < side; ++py)
			{
				for (i32 px = 0; px < side; ++px)
				{
					copy[static_cast<size_t>(py) * side + px] = *Pixel(layer, px, py);
				}
			}
			for (i32 py = 0; py < side; ++py)
			{
				for (i32 px = 0; px < side; ++px)
				{
					const i32 sx = px + dx;
					const i32 sy = py + dy;
					const bool inside = sx >= 0 && sy >= 0 && sx < side && sy < side;
					*Pixel(layer, px, py) = inside ? copy[static_cast<size_t>(sy) * side + sx] : 0;
				}
			}
		}
		// Redraw the strips that came into view.
		i32 x0, y0, x1, y1;
		CellsUnderWindow(x0, y0, x1, y1);
		if (dx > 0)
		{
			// The strip starts at the old right edge. At zoom 4, moving from 296 to 304 with a
			// width of 200 redraws from pixel 496, which is cell 124.
			RedrawMinimapRect(FloorDiv(newX + w - dx, zoom), y0, x1, y1, -1, 1);
		}
		else if (dx < 0)
		{
			RedrawMinimapRect(x0, y0, FloorDiv(newX - dx - 1, zoom) + 1, y1, -1, 1);
		}
		if (dy > 0)
		{
			RedrawMinimapRect(x0, FloorDiv(newY + h - dy, zoom), x1, y1, -1, 1);
		}
		else if (dy < 0)
		{
			RedrawMinimapRect(x0, y0, x1, FloorDiv(newY - dy - 1, zoom) + 1, -1, 1);
		}
	}
	i32 x0, y0, x1, y1;
	CellsUnderWindow(x0, y0, x1, y1);
	// Cells that scrolled out no longer count as lit. The cut can leave the area empty or
	// inverted, which UpdateMinimapViewArea skips.
	Map.viewArea[0] = std::max(Map.viewArea[0], x0);
	Map.viewArea[1] = std::max(Map.viewArea[1], y0);
	Map.viewArea[2] = std::min(Map.viewArea[2], x1);
	Map.viewArea[3] = std::min(Map.viewArea[3], y1);
	std::fill(Map.dirty.begin(), Map.dirty.end(), 1);
	return 1;
}

// Tells whether a move between two cells changes the pixel that shows them. From zoom 1 up,
// different cells have different pixels. At zoom -4 and origin 0, cells 4 and 7 share pixel 1,
// while 7 and 8 do not.
i32 MinimapPixelChanged(i32 x0, i32 y0, i32 x1, i32 y1)
{
	if (!Map.level || (x0 == x1 && y0 == y1))
	{
		return 0;
	}
	const i32 zoom = Zoom();
	if (zoom >= 0)
	{
		return 1;
	}
	return FloorDiv(x0 - Map.originX, -zoom) != FloorDiv(x1 - Map.originX, -zoom) ||
		   FloorDiv(y0 - Map.originY, -zoom) != FloorDiv(y1 - Map.originY, -zoom);
}

// Answers the row-by-row index of the tile that holds the cell's top left pixel, or -1 when the
// cell is not under the window.
i32 MinimapCellToPixels(i32 x, i32 y, i32 withinTile, i32& px0, i32& py0, i32& px1, i32& py1)
{
	if (!Map.level || !CellPixels(x, y, px0, py0, px1, py1))
	{
		return -1;
	}
	const i32 tile = (py0 / TileSide) * Map.n + px0 / TileSide;
	if (withinTile)
	{
		// The far corner goes first, because it needs px0 and py0 before they are reduced: 70 to
		// 73 becomes 6 to 9. It can exceed 31 when the rectangle crosses into the next tile.
		px1 -= px0 & ~(TileSide - 1);
		py1 -= py0 & ~(TileSide - 1);
		px0 &= TileSide - 1;
		py0 &= TileSide - 1;
	}
	return tile;
}

// Gives the inclusive cell range under a pixel. The range is written even when the answer is null
// for a place outside the level; it stays unset without a level or zoom.
CLevelMap* MinimapPixelToCells(i32 px, i32 py, i32& x0, i32& y0, i32& x1, i32& y1)
{
	const i32 zoom = Zoom();
	if (!Map.level || zoom == 0)
	{
		return nullptr;
	}
	if (zoom > 0)
	{
		x0 = x1 = FloorDiv(px + Map.originX, zoom);
		y0 = y1 = FloorDiv(py + Map.originY, zoom);
	}
	else
	{
		// One pixel covers -zoom cells: at zoom -4 and origin 10, pixel 3 covers cells 22 to 25.
		x0 = Map.originX + px * -zoom;
		y0 = Map.originY + py * -zoom;
		x1 = x0 - zoom - 1;
		y1 = y0 - zoom - 1;
	}
	const CLevelMap& map = *Map.level;
	// The level's outermost ring of cells counts as outside.
	const bool inside = x0 > map.x0 && y0 > map.y0 && x1 < map.x1 - 1 && y1 < map.y1 - 1;
	return inside ? Map.level : nullptr;
}

void CenterViewOnMinimap(i32 px, i32 py)
{
	i32 x0, y0, x1, y1;
	if (CLevelMap* level = MinimapPixelToCells(px, py, x0, y0, x1, y1); level && MinimapHooks.centerView)
	{
		MinimapHooks.centerView(level, (x0 + x1) / 2, (y0 + y1) / 2);
	}
}

void ClickMinimap(i32 px, i32 py, i32 argument)
{
	i32 x0, y0, x1, y1;
	if (MinimapPixelToCells(px, py, x0, y0, x1, y1) && MinimapHooks.click)
	{
		// Turns the middle cell into a position of 256 units per cell, near the cell's centre:
		// cells 22 to 25 give 23, then 6015.
		MinimapHooks.click((x0 + x1) / 2 * 256 + 127, (y0 + y1) / 2 * 256 + 127, 0, argument);
	}
}

// The order and sizes written here must match LoadMinimapState exactly.
i32 SaveMinimapState(CStream& stream)
{
	const i32 words[] = {Map.viewArea[0], Map.viewArea[1], Map.viewArea[2], Map.viewArea[3]};
	const u16 masks[] = {Map.shownOwners, Map.ownBit};
	const i32 rest[] = {Map.n, Map.originX, Map.originY, Map.right, Map.bottom};
	stream.Write(words, sizeof(words)).Write(masks, sizeof(masks)).Write(rest, sizeof(rest));
	CObjectArchive::WriteRef(stream, Map.player);
	CObjectArchive::WriteRef(stream, Map.level);
	return stream.status == 0;
}

i32 LoadMinimapState(CStream& stream)
{
	// Everything is read into locals first, so a failed stream leaves the minimap as it was.
	i32 area[4] = {};
	u16 masks[2] = {};
	i32 rest[5] = {}; // the saving window's tiles per side (this cache keeps its own), then the scroll origin
	stream.Read(area, sizeof(area)).Read(masks, sizeof(masks)).Read(rest, sizeof(rest));
	CPlayer* player = nullptr;
	CLevelMap* level = nullptr;
	CObjectArchive::ReadUncountedRef(stream, player);
	CObjectArchive::ReadUncountedRef(stream, level);
	if (stream.status != 0)
	{
		return 0;
	}
	std::memcpy(Map.viewArea, area, sizeof(area));
	Map.shownOwners = masks[0];
	Map.ownBit = masks[1];
	LocalViewMask = Map.ownBit;
	Map.originX = rest[1];
	Map.originY = rest[2];
	Map.right = rest[3];
	Map.bottom = rest[4];
	Map.player = player;
	Map.level = level;
	PublishView();
	return 1;
}

SMinimapInfo GetMinimapInfo()
{
	// The values are matched by position, so their order must follow the fields of SMinimapInfo.
	SMinimapInfo info{Map.window,
					  Map.level,
					  Map.player,
					  Map.texture,
					  Map.n,
					  Map.ownBit,
					  Map.shownOwners,
					  Map.originX,
					  Map.originY,
					  Map.right,
					  Map.bottom,
					  {Map.viewArea[0], Map.viewArea[1], Map.viewArea[2], Map.viewArea[3]},
					  static_cast<i32>(Map.queue.size())};
	return info;
}

u32 GetMinimapPalette(i32 index)
{
	return index >= 0 && index < PaletteSize ? Map.palette[index] : 0;
}

u32 GetMinimapSideColour(i32 index)
{
	return index >= 0 && index < SideColourCount ? Map.sideColours[index] : 0;
}

u32 GetMinimapPixel(i32 layer, i32 px, i32 py)
{
	// Only the lowest bit of the layer counts, so the layer is 0 or 1 whatever is passed.
	const u32* pixel = Pixel(layer & 1, px, py);
	return pixel ? *pixel : 0;
}

i32 IsMinimapTileDirty(i32 index)
{
	return index >= 0 && static_cast<size_t>(index) < Map.dirty.size() ? Map.dirty[static_cast<size_t>(index)] : 0;
}
