/** @file
 * The minimap's state and the helpers that its drawing and its view, scrolling and saved state share.
 */
#pragma once

#include "level/Minimap.h"
#include "platform/Types.h"

#include <vector>

namespace MinimapInternal
{
inline constexpr i32 TileSide = 32;
inline constexpr i32 PaletteSize = 1024;
inline constexpr i32 SideColourCount = 128;

struct SMinimap
{
	CMinimapWindow* window = nullptr;
	CLevelMap* level = nullptr;
	CPlayer* player = nullptr;
	u16 ownBit = 0;
	u16 shownOwners = 0;
	i32 n = 0;
	CTexture* texture = nullptr;
	std::vector<u8> dirty;
	i32 originX = 0, originY = 0, right = 0, bottom = 0;
	i32 viewArea[4] = {};
	std::vector<u32> queue;
	u32 palette[PaletteSize] = {};
	u32 sideColours[SideColourCount] = {};
};

/** The one minimap. */
extern SMinimap Map;

/** a / b rounded towards minus infinity (b > 0). */
i32 FloorDiv(i32 a, i32 b);
/** The shown level's zoom: pixels per cell when positive, cells per pixel when negative; 0 without a level. */
i32 Zoom();
/** A window, a level, a player and the texture are all there. */
bool Ready();
/** The window's client size, cut to the cache. */
void ClientSize(i32& w, i32& h);

/** Address of the pixel of layer @p layer at window pixel (@p px, @p py), or null outside the cache. */
u32* Pixel(i32 layer, i32 px, i32 py);

/** The shown area: the level's rectangle less its border. */
void ShownArea(i32& left, i32& top, i32& right, i32& bottom);

/** The cells under the window: left, top inclusive; right, bottom exclusive. */
void CellsUnderWindow(i32& x0, i32& y0, i32& x1, i32& y1);

/** Tells the world objects which marks to put and where (they test before they call AddMinimapMark). */
void PublishView();

/** The pixel rectangle of a cell, inclusive, clipped to the window; false outside it. */
bool CellPixels(i32 x, i32 y, i32& px0, i32& py0, i32& px1, i32& py1);

/** Sets one cell's lit state: its mark pixels' bit 27 and its terrain pixels' brightness. */
void LightCell(i32 x, i32 y, bool lit);
/** Darkens the cells x0..x1 - 1, y0..y1 - 1. */
void DarkenRect(i32 x0, i32 y0, i32 x1, i32 y1);
} // namespace MinimapInternal
