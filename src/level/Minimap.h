/** @file
 * The minimap: the small top-down picture of one level in the interface's map window. One shown level, one viewing
 * player, one window. The picture lives in a texture of 32 x 32-pixel tiles in two layers: the terrain layer, whose
 * colours come from the level's cells through a 1024-entry palette, and the mark layer with the objects' marks.
 *
 * Pixel words. Terrain layer: a colour with alpha 0xFF; unlit pixels hold the half-brightness colour (every channel at
 * most 0x7F), lit pixels (inside the active view's area) the doubled form. Mark layer: 0 nothing; bits 24-26 the mark
 * code (1 one mark, 2 several), bit 27 the cell is in the view area, bits 16-19 the colour index, the rest the side
 * colour.
 *
 * Marks and cell redraws come from the game thread during the tick, the window reads the texture on the main thread;
 * both hold the world semaphore, so nothing here is locked.
 */
#pragma once

#include "platform/Types.h"

class CLevelMap;
class CPlayer;
class CStream;
class CTexture;

/**
 * What the minimap needs of the interface's map window. The interface implements it; the minimap never owns it.
 */
class CMinimapWindow
{
public:
	virtual ~CMinimapWindow() = default;
	/** The client area in pixels (it shrinks while a scroll bar shows). */
	virtual void GetClientSize(i32& width, i32& height) = 0;
	/** Scroll ranges in cells; 0 hides that bar. */
	virtual void SetScrollRanges(i32 horizontal, i32 vertical) = 0;
	/** Scroll positions in cells from the shown area's left and top edges. */
	virtual void SetScrollPositions(i32 x, i32 y) = 0;
	/** The texture to draw (2 n² frames: n² terrain tiles, then n² mark tiles) and its tiles per side n. */
	virtual void SetMinimapTexture(CTexture* texture, i32 tilesPerSide) = 0;
	/** Redraws the window. */
	virtual void Redraw() = 0;
};

/** What the minimap asks of the interface and the game controller; null members do nothing. */
struct SMinimapHooks
{
	/** The level that the active interface view shows, or null. */
	CLevelMap* (*activeViewLevel)();
	/** Centres the active view's camera for @p level on cell (@p x, @p y) (mode 1). */
	void (*centerView)(CLevelMap* level, i32 x, i32 y);
	/** The game controller's minimap click at map position (@p x, @p y, @p z) with @p argument. */
	void (*click)(i32 x, i32 y, i32 z, i32 argument);
};
/** The installed hooks; all null by default. */
extern SMinimapHooks MinimapHooks;

/** Display settings: bits of the shown level's `mapFlags`. */
constexpr u32 MinimapModeMask = 0x7;
constexpr u32 MinimapShowResources = 0x8;
constexpr u32 MinimapFogOfWar = 0x10;
constexpr u32 MinimapSurfaceMarks = 0x20;
constexpr u32 MinimapTunnelMarks = 0x40;
constexpr u32 MinimapOwnMarks = 0x100;
constexpr u32 MinimapAllyMarks = 0x200;
constexpr u32 MinimapNeutralMarks = 0x400;
constexpr u32 MinimapEnemyMarks = 0x800;
constexpr u32 MinimapOwnerlessMarks = 0x1000;
constexpr u32 MinimapTerrainHeld = 0x80000000u;

/** Mark-layer pixel bits. */
constexpr u32 MinimapMarkCodeMask = 0x07000000u;
constexpr u32 MinimapLitBit = 0x08000000u;

/** Palette entries the code names. */
constexpr i32 MinimapRichEntry = 895;
constexpr i32 MinimapBackgroundEntry = 914;
constexpr i32 MinimapTerrainEntries = 1016;

/**
 * Start-up: reads the palette image @p paletteFile (its first 1024 pixels) and the side-colour image @p sideFile (its
 * pixels row by row, the first 128), then halves the palette and masks the side colours. Answers 0, and leaves both
 * tables as they were, when either file does not read or no texture source is installed (level/MinimapTexture.h).
 */
i32 InitMinimap(const char* paletteFile, const char* sideFile);
/** Writes the terrain set's eight colours into palette entries 1016-1023, at half brightness like the rest. */
void SetMinimapTerrainColours(const u32 colours[8]);
/** Releases the texture and forgets the window (the end of a game). */
void FreeMinimap();

/** Gives the minimap a window: sizes the tile cache to it, clears it, and shows the level and player it has. */
void AttachMinimapWindow(CMinimapWindow* window);
/** Forgets the window. */
void DetachMinimapWindow();
/** Shows @p level. */
void SetMinimapLevel(CLevelMap* level);
/** Shows @p level (nothing when it is already shown); null: the next loaded level after the shown one in slot order,
 * cycling. */
void SelectMinimapLevel(CLevelMap* level);
void ClearMinimapLevel();
/** The shown level, or null. */
CLevelMap* GetMinimapLevel();
/** Views the map as @p player: its bit becomes the own bit and `LocalViewMask`. */
void SetMinimapPlayer(CPlayer* player);
/** No viewing player: `LocalViewMask` 0 (the own bit stays for a save). */
void ClearMinimapPlayer();
/** ClearMinimapPlayer when @p player is the viewing player (a player that is deleted must not stay it). */
void ReleaseMinimapPlayer(const CPlayer* player);
/** Redraws everything for the current window, level and player. */
void RefreshMinimap();
/** The own bit and shown-owners mask from the player and the display settings, then the level's zoom again. */
void ApplyMinimapView();
/** Sets the zoom (> 0: one cell is z x z pixels; < 0: one pixel covers -z x -z cells; 0: fit the window). */
void SetMinimapZoom(i32 zoom);

/** Redraws cell (@p x, @p y) of @p level when a change of layers @p mask (1 cell kinds, 2 heights, 4 resources,
 * 8 corner kinds) concerns what is shown; answers 1 when it drew. */
i32 RedrawMinimapCell(i32 mask, i32 x, i32 y, i32 level);
/** Sets or removes a mark of @p kind with @p ownerBit (0 none) and @p colourIndex (16 none) at cell (@p x, @p y). */
void AddMinimapMark(i32 kind, u16 ownerBit, i32 colourIndex, i32 x, i32 y, i32 level, i32 set);
/** Resets and redraws cells (@p x0, @p y0) to (@p x1, @p y1), end exclusive; @p x0 < 0: the whole window. @p clear
 * also redraws the terrain. Answers 1 when it ran. */
i32 RedrawMinimapRect(i32 x0, i32 y0, i32 x1, i32 y1, i32 level, i32 clear);
/** Rebuilds the marks of queued cells, updates the view area and hands changed tiles back to the renderer. */
void FlushMinimapRedraws();
/** The view area from the renderer's visible cells; lit cells at full brightness, the rest darkened. */
void UpdateMinimapViewArea();
/** Scrolls to the scroll-bar positions (@p x, @p y) in cells; answers 1 when it scrolled. */
i32 ScrollMinimap(i32 x, i32 y);

/** 1 when a mark moving from cell (@p x0, @p y0) to (@p x1, @p y1) changes a pixel. */
i32 MinimapPixelChanged(i32 x0, i32 y0, i32 x1, i32 y1);
/**
 * The window pixels of cell (@p x, @p y): the square from (@p px0, @p py0) to (@p px1, @p py1) inclusive, clipped to
 * the window; with @p withinTile the corner is reduced to the tile (& 31). Answers the tile index of the corner, or
 * -1 when the cell is outside the window.
 */
i32 MinimapCellToPixels(i32 x, i32 y, i32 withinTile, i32& px0, i32& py0, i32& px1, i32& py1);
/** The cells under window pixel (@p px, @p py), inclusive; answers the shown level when they lie inside its rectangle
 * less one cell on each side, else null. */
CLevelMap* MinimapPixelToCells(i32 px, i32 py, i32& x0, i32& y0, i32& x1, i32& y1);
/** Centres the active view on the cells under pixel (@p px, @p py). */
void CenterViewOnMinimap(i32 px, i32 py);
/** Hands a click on pixel (@p px, @p py) to the game controller with @p argument. */
void ClickMinimap(i32 px, i32 py, i32 argument);

/** The minimap's part of a save game: view area, masks, tiles per side, scroll origin, player and level references
 * (through the object archive). A saved tile count is read and ignored: the cache keeps the current window's. */
[[nodiscard]] i32 SaveMinimapState(CStream& stream);
[[nodiscard]] i32 LoadMinimapState(CStream& stream);

/** What tests and the interface read of the minimap. */
struct SMinimapInfo
{
	CMinimapWindow* window;
	CLevelMap* level;
	CPlayer* player;
	CTexture* texture;
	i32 tilesPerSide;
	u16 ownBit;
	u16 shownOwners;
	i32 originX, originY, right, bottom;
	i32 viewArea[4];
	i32 queued; ///< keys in the redraw queue
};
[[nodiscard]] SMinimapInfo GetMinimapInfo();
/** Palette entry @p index (0..1023). */
[[nodiscard]] u32 GetMinimapPalette(i32 index);
/** Side colour @p index (0..127). */
[[nodiscard]] u32 GetMinimapSideColour(i32 index);
/** The pixel of layer @p layer (0 terrain, 1 marks) at window pixel (@p px, @p py); 0 outside the cache. */
[[nodiscard]] u32 GetMinimapPixel(i32 layer, i32 px, i32 py);
/** 1 when tile @p index waits to be handed to the renderer. */
[[nodiscard]] i32 IsMinimapTileDirty(i32 index);
