/** @file
 * The minimap's state, palette, window and level, zoom, cell redraws and object marks. The view area, scrolling,
 * clicks, the saved state and the queries are in level/MinimapView.cpp.
 */
#include "level/Minimap.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "game/MinimapPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/MinimapInternal.h"
#include "level/MinimapTexture.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"
#include "world/MapObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

SMinimapHooks MinimapHooks = {};
SMinimapTextureSource MinimapTextureSource = {};

namespace
{
/** Gives the world objects the minimap's drawing, and the players its release of a deleted viewer, as the program
 * starts: before any object, player or minimap exists. */
struct SMinimapDrawingInstaller
{
	SMinimapDrawingInstaller()
	{
		MinimapDrawing = SMinimapDrawing{&RedrawMinimapCell, &AddMinimapMark};
		MinimapPlayerHooks = SMinimapPlayerHooks{&ReleaseMinimapPlayer};
	}
} MinimapDrawingInstaller;
} // namespace

using namespace MinimapInternal;

namespace
{
constexpr u32 RichResource = 113;

/** The minimap lets go of its picture. */
void ReleaseMinimapTexture()
{
	if (Map.texture && MinimapTextureSource.release)
	{
		MinimapTextureSource.release(Map.texture);
	}
	// Null makes Ready() false and Pixel() return null, so later drawing stops instead of touching
	// the released texture.
	Map.texture = nullptr;
}

// The mask drops the bit that slides in from the channel above: 0xFFC08040 becomes 0xFF604020.
// Channels end at 0x7F at most, the headroom Doubled needs.
u32 Halved(u32 colour)
{
	return ((colour >> 1) & 0x7F7F7Fu) | 0xFF000000u;
}
// Expects channels of at most 0x7F, or green and blue would spill upwards. Bit 23 is set first so
// that alpha is still 0xFF after the shift: 0xFF604020 becomes 0xFFC08040.
u32 Doubled(u32 colour)
{
	return (colour | 0xFF800000u) << 1;
}
// Undoes Doubled. Doubled channels have a zero low bit, so only alpha's leaks down, and the mask
// clears it at bit 23.
u32 Darkened(u32 colour)
{
	return ((colour >> 1) & 0xFF7FFFFFu) | 0x80000000u;
}
u32 Settings()
{
	return Map.level ? Map.level->mapFlags : 0;
}
void MarkDirty(i32 layer, i32 px, i32 py)
{
	// Tiles count row by row, the mark layer after the n * n terrain tiles. With n = 4, mark pixel
	// (70, 40) is in tile 1 * 4 + 2 + 16 = 22.
	Map.dirty[static_cast<size_t>((py / TileSide) * Map.n + px / TileSide + layer * Map.n * Map.n)] = 1;
}
void Store(i32 layer, i32 px, i32 py, u32 value)
{
	// Equal values are skipped to keep unchanged tiles out of the next hand-over; a direct write
	// elsewhere would miss the dirty flag.
	if (u32* pixel = Pixel(layer, px, py); pixel && *pixel != value)
	{
		*pixel = value;
		MarkDirty(layer, px, py);
	}
}

/** The palette entry of one cell under the display settings @p settings, or -1 when it shows nothing. */
i32 CellEntry(i32 x, i32 y, i32 level, u32 settings)
{
	const CLevelMap& map = *Map.level;
	const i32 index = y * GridSize + x;
	const u32 mode = settings & MinimapModeMask;
	const bool rich = (settings & MinimapShowResources) && ResourceLayer[index] >= RichResource;
	// Rich cells override the colours of modes 1 to 5; in other modes they go on to the default
	// case.
	if (rich && mode >= 1 && mode <= 5)
	{
		return MinimapRichEntry;
	}
	const i32 landKind = std::min<i32>(map.description.landKind, 2);
	const i32 terrain = level == 1 ? 2048 : TerrainHeights[index];
	const i32 water = WaterLayer[index] & 0x1FFF;
	const bool wet = terrain < water;
	switch (mode)
	{
	case 1:
		return 896 + static_cast<i32>(CellWords[index] & 0xF);
	case 5:
		return (CellWords[index] & 0x80000u) ? 912 : 913;
	case 4:
		return wet ? 1013 + landKind : MinimapTerrainEntries + (CornerKindLayer[index] & 7);
	case 2:
	case 3:
	{
		// Each of the two modes has 384 entries: from 0 for heights above sea level, from 128 for
		// those below, from 256 for water depth. With band 16 and sea level 1000, dry terrain 1100
		// in mode 3 gives 384 + 6 = 390, and 900 gives 384 + 128 + 6 = 518.
		const i32 base = mode == 3 ? 384 : 0;
		const i32 band = std::max(map.heightBand, 1);
		if (wet)
		{
			return landKind >= 2 ? 1015 : base + 256 + std::min((water - terrain) / band, 127);
		}
		const i32 height = (terrain - map.seaLevel) / band;
		return height < 0 ? base + 128 + std::min(-height, 127) : base + std::min(height, 127);
	}
	default:
		if (settings & MinimapShowResources)
		{
			return wet ? 1013 + landKind : 768 + ResourceLayer[index] / 2;
		}
		return -1;
	}
}

/** Resets the pixels of one rectangle: terrain to the background (with @p clear), marks to their lit bit. */
void ResetPixels(i32 px0, i32 py0, i32 px1, i32 py1, i32 clear)
{
	for (i32 py = py0; py <= py1; ++py)
	{
		for (i32 px = px0; px <= px1; ++px)
		{
			u32* mark = Pixel(1, px, py);
			if (!mark)
			{
				continue;
			}
			if (clear)
			{
				Store(0, px, py, Map.palette[MinimapBackgroundEntry]);
				Store(1, px, py, 0);
			}
			else
			{
				// The lit bit must survive because the terrain pixel keeps its brightness; without
				// it LightCell would double that pixel a second time.
				Store(1, px, py, *mark & MinimapLitBit);
			}
		}
	}
}

/** Puts the marks of the live objects of @p level standing in the blocks of the cell rectangle again. */
void RemarkObjects(i32 x0, i32 y0, i32 x1, i32 y1, i32 level)
{
	// The end is exclusive, hence the - 1 before the shift. Cells 5 to 9 touch blocks 1 and 2, so
	// objects in cells 4 to 11 are marked again.
	for (i32 by = y0 >> 2; by <= (y1 - 1) >> 2; ++by)
	{
		for (i32 bx = x0 >> 2; bx <= (x1 - 1) >> 2; ++bx)
		{
			if (bx < 0 || by < 0 || bx >= BlockGridSize || by >= BlockGridSize)
			{
				continue;
			}
			CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = (*list)[i];
				// z >> 13 gives the level: 8191 is on level 0, 8192 on level 1. IsMapObject must
				// hold before the cast below.
				if (object && (object->flags & 1) && !object->carrier && IsMapObject(object) &&
					(object->position.z >> 13) == level)
				{
					static_cast<CMapObject*>(object)->UpdateMinimapMark(1);
				}
			}
		}
	}
}

u32 QueueKey(i32 x, i32 y)
{
	// The block sits above the cell in the key, so sorting keeps a block's cells together. Cell
	// (10, 7) in block (2, 1) gives 0x81070A.
	return static_cast<u32>(x & 0xFF) | static_cast<u32>(y & 0xFF) << 8 | static_cast<u32>((y >> 2) & 0x3F) << 16 |
		   static_cast<u32>((x >> 2) & 0x3F) << 22;
}
void Enqueue(i32 x, i32 y)
{
	const u32 key = QueueKey(x, y);
	// Keeps the queue sorted, which FlushMinimapRedraws relies on to gather blocks. Duplicate keys
	// are allowed and merge there.
	Map.queue.insert(std::upper_bound(Map.queue.begin(), Map.queue.end(), key), key);
}

void SetScrollRanges(i32 W, i32 H, i32 cellsPerWidth, i32 cellsPerHeight)
{
	Map.window->SetScrollRanges(std::max(W - cellsPerWidth, 0), std::max(H - cellsPerHeight, 0));
}

/** Redraws the whole map with the current zoom and origin and hands the texture to the window. */
void RedrawAll()
{
	RedrawMinimapRect(-1, 0, 0, 0, -1, 1);
	PublishView();
	if (Map.window)
	{
		Map.window->SetMinimapTexture(Map.texture, Map.n);
		Map.window->Redraw();
	}
}
} // namespace

namespace MinimapInternal
{
SMinimap Map;

i32 FloorDiv(i32 a, i32 b)
{
	// Rounds down for negative a too, with b positive: FloorDiv(-1, 4) is -1 where plain division
	// gives 0. The origin can be negative when a small map is centred in the window.
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

i32 Zoom()
{
	return Map.level ? Map.level->minimapZoom : 0;
}
bool Ready()
{
	return Map.window && Map.level && Map.player && Map.texture;
}
void ClientSize(i32& w, i32& h)
{
	w = 0;
	h = 0;
	if (Map.window)
	{
		Map.window->GetClientSize(w, h);
	}
	// The cache is sized to the window it was made for; a larger client area is cut to it.
	w = std::clamp(w, 0, Map.n * TileSide);
	h = std::clamp(h, 0, Map.n * TileSide);
}

u32* Pixel(i32 layer, i32 px, i32 py)
{
	const i32 side = Map.n * TileSide;
	if (!Map.texture || px < 0 || py < 0 || px >= side || py >= side)
	{
		return nullptr;
	}
	const i32 tile = (py / TileSide) * Map.n + px / TileSide + layer * Map.n * Map.n;
	u32* pixels = MinimapTextureSource.pixels ? MinimapTextureSource.pixels(Map.texture, tile) : nullptr;
	return pixels ? pixels + (py % TileSide) * TileSide + px % TileSide : nullptr;
}

void ShownArea(i32& left, i32& top, i32& right, i32& bottom)
{
	const CLevelMap& level = *Map.level;
	left = level.x0 + level.borderWidth;
	top = level.y0 + level.borderWidth;
	// At least one cell in both directions, because SetMinimapZoom divides by the width and
	// height.
	right = std::max(left + 1, level.x1 - level.borderWidth);
	bottom = std::max(top + 1, level.y1 - level.borderWidth);
}

void CellsUnderWindow(i32& x0, i32& y0, i32& x1, i32& y1)
{
	i32 w, h;
	ClientSize(w, h);
	const i32 zoom = Zoom();
	// The zoom's sign sets the origin's unit: scaled pixels above 0, cells below 0. With zoom 4,
	// origin -6 and width 100 the columns run from -2 to 24, end exclusive, so they may lie
	// outside the map.
	if (zoom > 0)
	{
		x0 = FloorDiv(Map.originX, zoom);
		y0 = FloorDiv(Map.originY, zoom);
		x1 = FloorDiv(Map.originX + w - 1, zoom) + 1;
		y1 = FloorDiv(Map.originY + h - 1, zoom) + 1;
	}
	else if (zoom < 0)
	{
		x0 = Map.originX;
		y0 = Map.originY;
		x1 = Map.originX + w * -zoom;
		y1 = Map.originY + h * -zoom;
	}
	else
	{
		x0 = y0 = x1 = y1 = 0;
	}
}

void PublishView()
{
	i32 x0, y0, x1, y1;
	CellsUnderWindow(x0, y0, x1, y1);
	// This is a copy: after a change of masks, origin, zoom or client size it is stale until this
	// runs again.
	MinimapView = CMinimapView{Map.ownBit, Map.shownOwners, x0, y0, x1, y1};
}

bool CellPixels(i32 x, i32 y, i32& px0, i32& py0, i32& px1, i32& py1)
{
	i32 w, h;
	ClientSize(w, h);
	const i32 zoom = Zoom();
	if (zoom > 0)
	{
		// Ends are inclusive, then clipped: zoom 4 and origin 10 put cell 3 on pixels 2 to 5 and
		// cell 2 on 0 to 1. A cell wholly off the left gets px1 below px0 and fails the last test.
		px0 = x * zoom - Map.originX;
		py0 = y * zoom - Map.originY;
		px1 = std::min(px0 + zoom - 1, w - 1);
		py1 = std::min(py0 + zoom - 1, h - 1);
		px0 = std::max(px0, 0);
		py0 = std::max(py0, 0);
	}
	else if (zoom < 0)
	{
		// Tested before dividing, since truncation would put a cell just left of the origin on
		// pixel 0.
		if (x < Map.originX || y < Map.originY)
		{
			return false;
		}
		px0 = px1 = (x - Map.originX) / -zoom;
		py0 = py1 = (y - Map.originY) / -zoom;
	}
	else
	{
		return false;
	}
	return px0 <= px1 && py0 <= py1 && px0 < w && py0 < h && px1 >= 0 && py1 >= 0;
}

void LightCell(i32 x, i32 y, bool lit)
{
	i32 px0, py0, px1, py1;
	if (!CellPixels(x, y, px0, py0, px1, py1))
	{
		return;
	}
	for (i32 py = py0; py <= py1; ++py)
	{
		for (i32 px = px0; px <= px1; ++px)
		{
			u32* mark = Pixel(1, px, py);
			u32* terrain = Pixel(0, px, py);
			// Lit bit and terrain brightness change together. When several cells share a pixel,
			// this test keeps the second one from doubling or darkening it again.
			if (!mark || !terrain || ((*mark & MinimapLitBit) != 0) == lit)
			{
				continue;
			}
			Store(1, px, py, lit ? *mark | MinimapLitBit : *mark & ~MinimapLitBit);
			Store(0, px, py, lit ? Doubled(*terrain) : Darkened(*terrain));
		}
	}
}
void DarkenRect(i32 x0, i32 y0, i32 x1, i32 y1)
{
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			LightCell(x, y, false);
		}
	}
}
} // namespace MinimapInternal

i32 InitMinimap(const char* paletteFile, const char* sideFile)
{
	if (!MinimapTextureSource.readImage)
	{
		return 0;
	}
	// Local buffers first, so that a failure of either image leaves the tables in use unchanged.
	// The loops below rely on the reader returning no more than the limit passed.
	u32 legend[PaletteSize];
	u32 sides[SideColourCount];
	const i32 legendPixels = MinimapTextureSource.readImage(paletteFile, legend, PaletteSize);
	const i32 sidePixels = legendPixels < 0 ? -1 : MinimapTextureSource.readImage(sideFile, sides, SideColourCount);
	if (sidePixels < 0)
	{
		return 0;
	}
	for (i32 i = 0; i < legendPixels; ++i)
	{
		Map.palette[i] = Halved(legend[i]);
	}
	for (i32 i = 0; i < sidePixels; ++i)
	{
		// Clearing the low nibbles frees the bits where AddMinimapMark stores the colour index
		// (16-19), mark code and lit bit (24-27). 0x00C8A43B becomes 0xF0C0A030.
		Map.sideColours[i] = (sides[i] & 0xF0F0F0u) | 0xF0000000u;
	}
	return 1;
}

void SetMinimapTerrainColours(const u32 colours[8])
{
	for (i32 i = 0; i < 8; ++i)
	{
		Map.palette[MinimapTerrainEntries + i] = Halved(colours[i]);
	}
}

void FreeMinimap()
{
	ReleaseMinimapTexture();
	Map.window = nullptr;
	Map.n = 0;
	Map.dirty.clear();
	Map.queue.clear();
}

void AttachMinimapWindow(CMinimapWindow* window)
{
	ReleaseMinimapTexture();
	Map.window = window;
	if (!window)
	{
		Map.n = 0;
		return;
	}
	i32 w = 0, h = 0;
	window->GetClientSize(w, h);
	// The cache is square, so the longer side decides: a 200 x 90 window needs 7 by 3 tiles,
	// giving n = 7 and 98 tiles for both layers.
	Map.n = std::max({(w + TileSide - 1) / TileSide, (h + TileSide - 1) / TileSide, 1});
	const u32 tiles = static_cast<u32>(2 * Map.n * Map.n);
	Map.texture = MinimapTextureSource.create ? MinimapTextureSource.create(TileSide, tiles) : nullptr;
	Map.dirty.assign(tiles, 1);
	Map.originX = Map.originY = Map.right = Map.bottom = 0;
	std::memset(Map.viewArea, 0, sizeof(Map.viewArea));
	if (Map.level && Map.player)
	{
		ApplyMinimapView();
	}
	PublishView();
}

void DetachMinimapWindow()
{
	// The texture stays, but Ready() is now false, so cell and mark drawing stops.
	Map.window = nullptr;
}

CLevelMap* GetMinimapLevel()
{
	return Map.level;
}

void SetMinimapLevel(CLevelMap* level)
{
	Map.level = level;
	if (Map.window && Map.player && level)
	{
		ApplyMinimapView();
	}
}

void SelectMinimapLevel(CLevelMap* level)
{
	if (level && level == Map.level)
	{
		return;
	}
	if (!level)
	{
		const i32 shown = Map.level ? FindLevelSlot(Map.level) : -1;
		for (i32 step = 1; step <= MaxLevelSlots && !level; ++step)
		{
			// With nothing shown the search starts at slot 0 (-1 + 1). The last step returns to
			// the shown slot, so finding the shown level means there is no other.
			level = LevelTable[(shown + step + MaxLevelSlots) % MaxLevelSlots];
		}
		if (!level || level == Map.level)
		{
			return;
		}
	}
	SetMinimapLevel(level);
}

void ClearMinimapLevel()
{
	Map.level = nullptr;
}

void SetMinimapPlayer(CPlayer* player)
{
	Map.player = player;
	// The viewing player's blocks are redrawn as its fog clears, whether or not a window shows them yet.
	if (player)
	{
		Map.ownBit = player->ownBit;
		LocalViewMask = Map.ownBit;
	}
	if (Map.window && Map.level && player)
	{
		ApplyMinimapView();
	}
}

void ClearMinimapPlayer()
{
	Map.player = nullptr;
	Map.shownOwners = 0;
	LocalViewMask = 0;
	PublishView();
}

void ReleaseMinimapPlayer(const CPlayer* player)
{
	if (Map.player == player)
	{
		ClearMinimapPlayer();
	}
}

void RefreshMinimap()
{
	if (Ready())
	{
		ApplyMinimapView();
	}
}

void ApplyMinimapView()
{
	if (!Map.level || !Map.player)
	{
		return;
	}
	const u32 settings = Settings();
	const CPlayer& player = *Map.player;
	Map.ownBit = player.ownBit;
	LocalViewMask = Map.ownBit;
	Map.shownOwners = static_cast<u16>(((settings & MinimapOwnMarks) ? player.ownBit : 0) |
									   ((settings & MinimapAllyMarks) ? player.allyMask : 0) |
									   ((settings & MinimapNeutralMarks) ? player.neutralMask : 0) |
									   ((settings & MinimapEnemyMarks) ? player.enemyMask : 0));
	// SetMinimapZoom returns early for an unchanged zoom, so the stored one is set to 0 first to
	// force a full redraw. This also centres the view on the middle of the level again.
	const i32 zoom = Map.level->minimapZoom;
	Map.level->minimapZoom = 0;
	SetMinimapZoom(zoom);
}

void SetMinimapZoom(i32 zoom)
{
	if (!Map.window || !Map.level || !Map.texture)
	{
		return;
	}
	i32 left, top, areaRight, areaBottom;
	ShownArea(left, top, areaRight, areaBottom);
	const i32 W = areaRight - left;
	const i32 H = areaBottom - top;
	i32 w, h;
	ClientSize(w, h);
	const i32 stored = Map.level->minimapZoom;
	if (zoom == stored && zoom != 0)
	{
		return;
	}
	i32 centreX, centreY;
	// The centre is worked out from the old zoom and origin, before either changes.
	if (stored > 0)
	{
		centreX = (Map.originX + w / 2) / stored;
		centreY = (Map.originY + h / 2) / stored;
	}
	else if (stored < 0)
	{
		// The cell at the window's centre stays there.
		centreX = Map.originX + (w / 2) * -stored;
		centreY = Map.originY + (h / 2) * -stored;
	}
	else
	{
		centreX = (Map.level->x0 + Map.level->x1) / 2;
		centreY = (Map.level->y0 + Map.level->y1) / 2;
	}
	if (zoom == 0)
	{
		// The fit rounds so that the whole area shows: 100 x 100 cells in 250 x 200 pixels give
		// zoom 2; 300 x 200 cells in 128 x 128 pixels need 300 / 128 rounded up, so zoom -3.
		if (W <= std::max(w, 1) && H <= std::max(h, 1))
		{
			zoom = std::max(std::min(w / W, h / H), 1);
		}
		else
		{
			zoom = -std::max((W + std::max(w, 1) - 1) / std::max(w, 1), (H + std::max(h, 1) - 1) / std::max(h, 1));
		}
	}
	// Cells the window spans across and down at this zoom.
	auto span = [zoom](i32 pixels) { return zoom > 0 ? pixels / zoom : pixels * -zoom; };
	// A scroll bar shrinks the client area, which may call for the other bar: twice.
	for (i32 pass = 0; pass < 2; ++pass)
	{
		SetScrollRanges(W, H, span(w), span(h));
		ClientSize(w, h);
	}
	const i32 spanX = span(w);
	const i32 spanY = span(h);
	auto place = [zoom](i32 centre, i32 low, i32 extent, i32 spanCells, i32 windowPixels, i32& origin, i32& first)
	{
		// A smaller map is centred: zoom 2, low 10, extent 50 and 128 pixels give origin 20 - 14 =
		// 6, so cell 10 starts at pixel 14. A larger one is held at its edges: low 10, centre 12
		// and span 64 would start at -20, but start at 10.
		if (extent <= spanCells)
		{
			first = low;
			origin = zoom > 0 ? zoom * low - (windowPixels - zoom * extent) / 2 : low - (spanCells - extent) / 2;
			return;
		}
		first = std::clamp(centre - spanCells / 2, low, low + extent - spanCells);
		origin = zoom > 0 ? zoom * first : first;
	};
	i32 firstX, firstY;
	place(centreX, left, W, spanX, w, Map.originX, firstX);
	place(centreY, top, H, spanY, h, Map.originY, firstY);
	Map.right = Map.originX + (zoom > 0 && W <= spanX ? W * zoom : w);
	Map.bottom = Map.originY + (zoom > 0 && H <= spanY ? H * zoom : h);
	Map.window->SetScrollPositions(firstX - left, firstY - top);
	// Stored before RedrawAll, which reads the zoom back through Zoom().
	Map.level->minimapZoom = zoom;
	RedrawAll();
}

i32 RedrawMinimapCell(i32 mask, i32 x, i32 y, i32 level)
{
	if (!Ready() || Zoom() == 0)
	{
		return 0;
	}
	const u32 settings = Settings();
	const u32 mode = settings & MinimapModeMask;
	if ((settings & MinimapTerrainHeld) || x < 0 || y < 0 || x >= GridSize || y >= GridSize || level < 0 || level > 1)
	{
		return 0;
	}
	// A set own bit in the fog plane leaves the terrain pixel as it is.
	if ((settings & MinimapFogOfWar) && (FogPlane[level * GridBlockCount + BlockIndexOfCell(x, y)] & Map.ownBit))
	{
		return 0;
	}
	const bool resources = (settings & MinimapShowResources) != 0;
	if (level == 0 ? !(resources || (mode >= 1 && mode <= 4)) : mode != 5)
	{
		return 0;
	}
	const bool concerns = ((mask & 1) && (mode == 1 || mode == 5)) || ((mask & 2) && (mode == 2 || mode == 3)) ||
						  ((mask & 4) && resources) || ((mask & 8) && mode == 4);
	if (!concerns)
	{
		return 0;
	}
	// The pixels are addressed in window coordinates (Pixel finds their tile), so not reduced to the tile.
	i32 px0, py0, px1, py1;
	if (MinimapCellToPixels(x, y, 0, px0, py0, px1, py1) < 0)
	{
		return 0;
	}
	// At -m cells per pixel the pixel shows the average of the m x m cells it covers.
	const i32 m = Zoom() < -1 ? -Zoom() : 1;
	// Snaps to the pixel's first cell, counted from the origin: m = 3, origin 10 and x = 18 give
	// 16, so cells 16 to 18 are averaged.
	const i32 cx0 = m > 1 ? Map.originX + (x - Map.originX) / m * m : x;
	const i32 cy0 = m > 1 ? Map.originY + (y - Map.originY) / m * m : y;
	u32 sum[3] = {};
	u32 count = 0;
	for (i32 cy = cy0; cy < cy0 + m; ++cy)
	{
		for (i32 cx = cx0; cx < cx0 + m; ++cx)
		{
			if (cx < 0 || cy < 0 || cx >= GridSize || cy >= GridSize)
			{
				continue;
			}
			const i32 entry = CellEntry(cx, cy, level, settings);
			if (entry < 0)
			{
				continue;
			}
			const u32 colour = Map.palette[entry];
			for (i32 channel = 0; channel < 3; ++channel)
			{
				sum[channel] += (colour >> (8 * channel)) & 0xFF;
			}
			++count;
		}
	}
	if (count == 0)
	{
		return 0;
	}
	u32 colour = 0xFF000000u;
	for (i32 channel = 0; channel < 3; ++channel)
	{
		// Half the count rounds to nearest: sum 10 over 4 cells gives 3, not 2. Averages of halved
		// colours stay below 0x80, so Doubled can take them.
		colour |= ((sum[channel] + count / 2) / count) << (8 * channel);
	}
	for (i32 py = py0; py <= py1; ++py)
	{
		for (i32 px = px0; px <= px1; ++px)
		{
			if (const u32* mark = Pixel(1, px, py))
			{
				Store(0, px, py, (*mark & MinimapLitBit) ? Doubled(colour) : colour);
			}
		}
	}
	return 1;
}

void AddMinimapMark(i32 kind, u16 ownerBit, i32 colourIndex, i32 x, i32 y, i32 level, i32 set)
{
	if (!Ready())
	{
		return;
	}
	const u32 settings = Settings();
	if ((ownerBit == 0 && !(settings & MinimapOwnerlessMarks)) ||
		!(settings & (level == 0 ? MinimapSurfaceMarks : MinimapTunnelMarks)))
	{
		return;
	}
	i32 px0, py0, px1, py1;
	if (!CellPixels(x, y, px0, py0, px1, py1))
	{
		return;
	}
	static constexpr i32 Shades[9] = {0, 0, 1, 0, 2, 0, 0, 1, 2};
	const u32 highNibble = (static_cast<u32>(kind) >> 4) & 0xF;
	// The nibble picks the shade: kind 0x20 gives 1, 0x40 gives 2. Colour indices are four slots
	// apart, so the highest slot read is 2 + 4 * 31 = 126.
	const i32 shade = highNibble < 9 ? Shades[highNibble] : 0;
	const u32 index = static_cast<u32>(std::clamp(colourIndex, 0, 31));
	const u32 colour = Map.sideColours[shade + 4 * index];
	bool queued = false;
	for (i32 py = py0; py <= py1; ++py)
	{
		for (i32 px = px0; px <= px1; ++px)
		{
			const u32* mark = Pixel(1, px, py);
			if (!mark)
			{
				continue;
			}
			const u32 code = (*mark & MinimapMarkCodeMask) >> 24;
			if (set)
			{
				// The code goes from 0 to 1 and then stays at 2, so it cannot count marks; the
				// newest colour wins. Colour 0xF0C0A030 with index 5 on an empty lit pixel gives
				// 0xF9C5A030.
				Store(1, px, py,
					  (colour & ~(MinimapMarkCodeMask | MinimapLitBit | 0xF0000u)) | (index & 0xF) << 16 |
						  (code == 0 ? 1u : 2u) << 24 | (*mark & MinimapLitBit));
			}
			else if (code >= 2)
			{
				// Another mark may share the pixel: the cell's marks are rebuilt at the next flush.
				if (!queued)
				{
					Enqueue(x, y);
					queued = true;
				}
			}
			else if (code == 1)
			{
				Store(1, px, py, *mark & MinimapLitBit);
			}
		}
	}
}

i32 RedrawMinimapRect(i32 x0, i32 y0, i32 x1, i32 y1, i32 level, i32 clear)
{
	(void)level;
	if (!Ready())
	{
		return 0;
	}
	CurrentLevel = Map.level;
	if (x0 < 0)
	{
		const i32 side = Map.n * TileSide;
		ResetPixels(0, 0, side - 1, side - 1, clear);
		// A clearing reset has wiped the lit bits, so the stored view area must be empty to match.
		std::memset(Map.viewArea, 0, sizeof(Map.viewArea));
		CellsUnderWindow(x0, y0, x1, y1);
	}
	else
	{
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				i32 px0, py0, px1, py1;
				if (CellPixels(x, y, px0, py0, px1, py1))
				{
					ResetPixels(px0, py0, px1, py1, clear);
				}
			}
		}
	}
	const CLevelMap& map = *Map.level;
	x0 = std::max(x0, map.x0 + 1);
	y0 = std::max(y0, map.y0 + 1);
	x1 = std::min(x1, map.x1 - 1);
	y1 = std::min(y1, map.y1 - 1);
	if (x0 >= x1 || y0 >= y1)
	{
		return 1;
	}
	const u32 settings = Settings();
	for (i32 shownLevel = 0; shownLevel < 2; ++shownLevel)
	{
		if (!(settings & (shownLevel == 0 ? MinimapSurfaceMarks : MinimapTunnelMarks)))
		{
			continue;
		}
		RemarkObjects(x0, y0, x1, y1, shownLevel);
		if (clear)
		{
			for (i32 y = y0; y < y1; ++y)
			{
				for (i32 x = x0; x < x1; ++x)
				{
					RedrawMinimapCell(shownLevel == 0 ? 15 : 3, x, y, shownLevel);
				}
			}
		}
	}
	return 1;
}

void FlushMinimapRedraws()
{
	if (!Map.texture)
	{
		Map.queue.clear();
		return;
	}
	// Taken out first, so that a key queued during the redraws waits for the next flush and cannot
	// disturb this loop.
	const std::vector<u32> queue = std::move(Map.queue);
	Map.queue.clear();
	for (size_t i = 0; i < queue.size();)
	{
		const u32 block = queue[i] >> 16;
		// Starts inverted so that the first cell sets both ends. Cells (8, 4) and (10, 5) share a
		// block and make one rectangle from (8, 4) to (11, 6), end exclusive.
		i32 x0 = 255, y0 = 255, x1 = 0, y1 = 0;
		for (; i < queue.size() && queue[i] >> 16 == block; ++i)
		{
			const i32 x = static_cast<i32>(queue[i] & 0xFF);
			const i32 y = static_cast<i32>((queue[i] >> 8) & 0xFF);
			x0 = std::min(x0, x);
			y0 = std::min(y0, y);
			x1 = std::max(x1, x);
			y1 = std::max(y1, y);
		}
		RedrawMinimapRect(x0, y0, x1 + 1, y1 + 1, -1, 0);
	}
	if (MinimapHooks.activeViewLevel && Map.level && MinimapHooks.activeViewLevel() == Map.level)
	{
		// Must come before the loop below, because lighting cells writes pixels and marks tiles
		// dirty.
		UpdateMinimapViewArea();
	}
	for (size_t tile = 0; tile < Map.dirty.size(); ++tile)
	{
		if (Map.dirty[tile])
		{
			if (MinimapTextureSource.changed)
			{
				MinimapTextureSource.changed(Map.texture, static_cast<i32>(tile));
			}
			Map.dirty[tile] = 0;
		}
	}
}
