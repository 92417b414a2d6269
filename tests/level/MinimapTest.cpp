#include "level/Minimap.h"

#include "base/FileSystemFixture.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "databuilder/DataSet.h"
#include "databuilder/TextureSamples.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/MinimapTextures.h"
#include "engine/texture/Texture.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/MinimapTexture.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"
#include "world/MapObject.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The interface's map window as the minimap sees it: a fixed client area less the scroll bars it was given. */
class CMinimapTestWindow : public CMinimapWindow
{
public:
	CMinimapTestWindow(i32 width, i32 height) : width(width), height(height) {}
	void GetClientSize(i32& w, i32& h) override
	{
		w = width - (verticalRange ? 8 : 0);
		h = height - (horizontalRange ? 8 : 0);
	}
	void SetScrollRanges(i32 horizontal, i32 vertical) override
	{
		horizontalRange = horizontal;
		verticalRange = vertical;
	}
	void SetScrollPositions(i32 x, i32 y) override
	{
		scrollX = x;
		scrollY = y;
	}
	void SetMinimapTexture(CTexture* texture, i32 tiles) override
	{
		shownTexture = texture;
		tilesPerSide = tiles;
	}
	void Redraw() override { ++redraws; }

	i32 width, height;
	i32 horizontalRange = 0, verticalRange = 0, scrollX = -1, scrollY = -1;
	CTexture* shownTexture = nullptr;
	i32 tilesPerSide = 0;
	i32 redraws = 0;
};

/** The engine's texture source that notes the tiles handed back as changed and the textures released. */
std::vector<i32> ChangedTiles;
std::vector<CTexture*> ReleasedTextures;
const SMinimapTextureSource RecordingTextures = {EngineMinimapTextures.create, EngineMinimapTextures.pixels,
												 [](CTexture* texture, i32 tile)
												 {
													 ChangedTiles.push_back(tile);
													 EngineMinimapTextures.changed(texture, tile);
												 },
												 [](CTexture* texture)
												 {
													 ReleasedTextures.push_back(texture);
													 EngineMinimapTextures.release(texture);
												 },
												 EngineMinimapTextures.readImage};

/** A map object that puts its own mark again when the minimap asks. */
class CMinimapMarkObject : public CMapObject
{
public:
	u32 GetTypeId() const override { return 0x101; }
	void UpdateMinimapMark(i32 set) override
	{
		MarkOnMinimap(markKind, position.x >> 8, position.y >> 8, position.z >> 13, set);
	}
	i32 markKind = 0x10;
};

CLevelMap* MinimapActiveLevel = nullptr;
CLevelMap* MinimapTestActiveView()
{
	return MinimapActiveLevel;
}
} // namespace

/** A 64 x 64 level without border at the grid's origin, the palette and side colours of the sample data, player 0. */
class MinimapTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		MinimapTextureSource = EngineMinimapTextures;
		ClearCellGrid();
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		ASSERT_EQ(data.GetFailures(), 0);
		BuildDefault();
		ASSERT_EQ(InitMinimap("Interface\\Legend.tex", "Interface\\SideCols.tex"), 1);
		level = new CLevelMap;
		level->x1 = 64;
		level->y1 = 64;
		level->borderWidth = 0;
		level->mapFlags = 0x1000 | 0x800 | 0x100 | 0x20 | 0x40 | 1; // cell kinds, every mark
		player = new CPlayer;
		player->ownBit = 1;
		player->enemyMask = 0xFFFE;
		MinimapView = CMinimapView{};
		MinimapActiveLevel = nullptr;
		MinimapHooks = SMinimapHooks{MinimapTestActiveView, nullptr, nullptr};
		std::memset(VisibleRange, 0xFF, sizeof(VisibleRange));
		std::memset(CellVisibility, 0, sizeof(CellVisibility));
	}
	void TearDown() override
	{
		for (CMinimapMarkObject* object : objects)
		{
			RemoveFromBlockObjectList(object, -1, -1);
			object->flags &= ~1u;
			object->Release();
		}
		FreeMinimap();
		ClearMinimapLevel();
		ClearMinimapPlayer();
		MinimapHooks = SMinimapHooks{};
		MinimapTextureSource = SMinimapTextureSource{};
		for (CLevelMap*& slot : LevelTable)
		{
			slot = nullptr;
		}
		CurrentLevel = nullptr;
		delete level;
		delete player;
		ClearCellGrid();
		CFileSystemFixture::TearDown();
	}

	/** Shows the level to the player in @p window at zoom @p zoom (0: fit). */
	void Show(CMinimapTestWindow& window, i32 zoom)
	{
		level->minimapZoom = zoom;
		SetMinimapLevel(level);
		SetMinimapPlayer(player);
		AttachMinimapWindow(&window);
	}
	/** The terrain-layer pixel at the top-left corner of cell (@p x, @p y). */
	static u32 CellPixel(i32 x, i32 y, i32 layer = 0)
	{
		i32 px0, py0, px1, py1;
		if (MinimapCellToPixels(x, y, 0, px0, py0, px1, py1) < 0)
		{
			return 0xDEADBEEF;
		}
		return GetMinimapPixel(layer, px0, py0);
	}
	CMinimapMarkObject* Place(i32 x, i32 y, i32 kind)
	{
		CMinimapMarkObject* object = new CMinimapMarkObject;
		object->position = CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
		object->flags |= 1;
		object->visibilityMask = 0xFFFF;
		object->markKind = kind;
		EXPECT_EQ(AddToBlockObjectList(object, -1, -1), 1);
		objects.push_back(object);
		return object;
	}

	CLevelMap* level = nullptr;
	CPlayer* player = nullptr;
	std::vector<CMinimapMarkObject*> objects;
};

TEST_F(MinimapTest, PaletteAndSideColoursAreHalvedAndMaskedAndAMissingFileChangesNothing)
{
	// Sample legend: entry 914 is black, entry 912 0xFF80A0C0; side colour 0 is full red.
	EXPECT_EQ(GetMinimapPalette(914), 0xFF000000u);
	EXPECT_EQ(GetMinimapPalette(912), 0xFF405060u);
	EXPECT_EQ(GetMinimapSideColour(0), 0xF00000F0u);
	for (i32 i = 0; i < 1024; ++i)
	{
		ASSERT_EQ(GetMinimapPalette(i) & 0x00808080u, 0u) << i;
	}
	EXPECT_EQ(InitMinimap("Interface\\NoSuch.tex", "Interface\\SideCols.tex"), 0);
	EXPECT_EQ(InitMinimap("Interface\\Legend.tex", "Interface\\NoSuch.tex"), 0);
	EXPECT_EQ(GetMinimapPalette(912), 0xFF405060u);
	const u32 terrain[8] = {0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0xFF102030};
	SetMinimapTerrainColours(terrain);
	EXPECT_EQ(GetMinimapPalette(1016), 0xFF7F7F7Fu);
	EXPECT_EQ(GetMinimapPalette(1023), 0xFF081018u);
}

TEST_F(MinimapTest, ZoomFitsTheWindowAndCentresTheLevel)
{
	struct SCase
	{
		i32 width, height, zoom;
		i32 originX, originY;
		i32 horizontalRange;
	};
	const SCase cases[] = {
		{128, 128, 2, 0, 0, 0},   // twice the level: 2 pixels a cell
		{200, 128, 2, -36, 0, 0}, // wider than the level: centred
		{32, 32, -2, 0, 0, 0},    // half the level: 2 x 2 cells a pixel
		{40, 20, -4, -48, -8, 0}, // the larger axis decides; both are centred
	};
	for (const SCase& c : cases)
	{
		CMinimapTestWindow window(c.width, c.height);
		Show(window, 0);
		SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
		EXPECT_EQ(level->minimapZoom, c.zoom);
		EXPECT_EQ(GetMinimapInfo().originX, c.originX);
		EXPECT_EQ(GetMinimapInfo().originY, c.originY);
		EXPECT_EQ(window.horizontalRange, c.horizontalRange);
		EXPECT_EQ(window.shownTexture, GetMinimapInfo().texture);
		FreeMinimap();
	}
	// From the fitted zoom to 4 pixels a cell in a 64-pixel window: 16 cells wide, centred on the level's centre.
	CMinimapTestWindow window(64, 64);
	Show(window, 0);
	ASSERT_EQ(level->minimapZoom, 1);
	SetMinimapZoom(4);
	// The scroll bars take 8 pixels: 56 / 4 = 14 cells, a range of 50 cells, the left cell 32 - 7 = 25.
	EXPECT_EQ(window.horizontalRange, 64 - 14);
	EXPECT_EQ(window.scrollX, 25);
	EXPECT_EQ(GetMinimapInfo().originX, 100);
	i32 x0, y0, x1, y1;
	EXPECT_EQ(MinimapPixelToCells(10, 10, x0, y0, x1, y1), level);
	EXPECT_EQ(x0, 27);
	EXPECT_EQ(y0, 27);
	// The edge cells of the level answer no level.
	SetMinimapZoom(1);
	ASSERT_EQ(ScrollMinimap(0, 0), 1);
	EXPECT_EQ(MinimapPixelToCells(0, 5, x0, y0, x1, y1), nullptr);
}

TEST_F(MinimapTest, CellsAreRedrawnOnlyForChangesThatConcernTheMode)
{
	CMinimapTestWindow window(128, 128);
	struct SCase
	{
		u32 mode;
		i32 mask;
		i32 drawn;
	};
	const SCase cases[] = {
		{1, 1, 1}, {1, 2, 0}, {1, 8, 0}, {2, 2, 1}, {3, 2, 1}, {2, 1, 0}, {4, 8, 1}, {4, 2, 0}, {5, 1, 0},
	};
	for (const SCase& c : cases)
	{
		level->mapFlags = (level->mapFlags & ~MinimapModeMask) | c.mode;
		Show(window, 2);
		EXPECT_EQ(RedrawMinimapCell(c.mask, 10, 10, 0), c.drawn) << "mode " << c.mode << " mask " << c.mask;
	}
	// Mode 5 draws the tunnel level only.
	EXPECT_EQ(RedrawMinimapCell(1, 10, 10, 1), 1);
	// Held terrain updates draw nothing.
	level->mapFlags |= MinimapTerrainHeld;
	EXPECT_EQ(RedrawMinimapCell(1, 10, 10, 1), 0);
}

TEST_F(MinimapTest, ColoursByModeAndTheAverageAtNegativeZoom)
{
	CellWords[CellIndex(10, 10)] = 2;
	CellWords[CellIndex(11, 10)] = 3;
	CellWords[CellIndex(10, 11)] = 5;
	CellWords[CellIndex(11, 11)] = 9;
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	EXPECT_EQ(CellPixel(10, 10), GetMinimapPalette(896 + 2));
	EXPECT_EQ(CellPixel(11, 11), GetMinimapPalette(896 + 9));
	// Modes 2 and 4: dry land above the sea by height band, water by depth, corner kinds.
	TerrainHeights[CellIndex(20, 20)] = 2048 + 16 * 5 + 3;
	TerrainHeights[CellIndex(21, 20)] = 2000;
	WaterLayer[CellIndex(21, 20)] = 2000 + 16 * 2;
	CornerKindLayer[CellIndex(22, 20)] = 6;
	TerrainHeights[CellIndex(22, 20)] = 2048;
	level->mapFlags = (level->mapFlags & ~MinimapModeMask) | 2;
	RefreshMinimap();
	EXPECT_EQ(CellPixel(20, 20), GetMinimapPalette(5));
	EXPECT_EQ(CellPixel(21, 20), GetMinimapPalette(256 + 2));
	level->mapFlags = (level->mapFlags & ~MinimapModeMask) | 4;
	RefreshMinimap();
	EXPECT_EQ(CellPixel(21, 20), GetMinimapPalette(1013));
	EXPECT_EQ(CellPixel(22, 20), GetMinimapPalette(1016 + 6));
	// At -2 one pixel shows four cells, each channel (sum + 2) / 4.
	level->mapFlags = (level->mapFlags & ~MinimapModeMask) | 1;
	CMinimapTestWindow small(32, 32);
	FreeMinimap();
	Show(small, -2);
	u32 expected = 0xFF000000u;
	for (i32 shift = 0; shift < 24; shift += 8)
	{
		u32 sum = 0;
		for (u32 kind : {2u, 3u, 5u, 9u})
		{
			sum += (GetMinimapPalette(896 + static_cast<i32>(kind)) >> shift) & 0xFF;
		}
		expected |= ((sum + 2) / 4) << shift;
	}
	EXPECT_EQ(GetMinimapPixel(0, 5, 5), expected);
}

TEST_F(MinimapTest, MarksOfObjectsAndTheirFilters)
{
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	CMinimapMarkObject* rock = Place(10, 10, 0x20);
	rock->MarkOnMinimap(0x20, 10, 10, 0, 1);
	const u32 mark = CellPixel(10, 10, 1);
	EXPECT_EQ(mark >> 24 & 7, 1u);
	EXPECT_EQ(mark >> 16 & 0xF, 0u); // colour index 16 (none) lands on the first nibble
	EXPECT_EQ(mark & 0xF0F0F0F0u, GetMinimapSideColour(1 + 4 * 16));
	struct SCase
	{
		const char* what;
		u16 fog;
		u16 visibility;
		i32 x, level;
		bool marked;
	};
	const SCase cases[] = {
		{"fogged block", 0x0001, 0xFFFF, 20, 0, false},
		{"fog of the surface only", 0x0001, 0xFFFF, 21, 1, true},
		{"unseen object", 0, 0x0002, 22, 0, false},
		{"outside the grid", 0, 0xFFFF, 300, 0, false},
		{"plain", 0, 0xFFFF, 24, 0, true},
	};
	for (const SCase& c : cases)
	{
		FogPlane[BlockIndexOfCell(c.x & 0xFF, 30)] = c.fog;
		rock->visibilityMask = c.visibility;
		rock->MarkOnMinimap(0x20, c.x, 30, c.level, 1);
		EXPECT_EQ(CellPixel(c.x & 0xFF, 30, 1) != 0, c.marked) << c.what;
		FogPlane[BlockIndexOfCell(c.x & 0xFF, 30)] = 0;
	}
	rock->visibilityMask = 0xFFFF;
	// Outside the cells under the window.
	SetMinimapZoom(8);
	rock->MarkOnMinimap(0x20, 2, 2, 0, 1);
	EXPECT_EQ(CellPixel(2, 2, 1), 0xDEADBEEFu);
}

TEST_F(MinimapTest, RemovingOneOfTwoMarksLeavesTheOtherAfterTheFlush)
{
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	CMinimapMarkObject* first = Place(12, 12, 0x20);
	CMinimapMarkObject* second = Place(12, 12, 0x40);
	first->UpdateMinimapMark(1);
	second->UpdateMinimapMark(1);
	EXPECT_EQ(CellPixel(12, 12, 1) >> 24 & 7, 2u);
	// The first goes: the pixel keeps a mark it cannot attribute until the queue is flushed.
	first->UpdateMinimapMark(0);
	RemoveFromBlockObjectList(first, -1, -1);
	EXPECT_EQ(GetMinimapInfo().queued, 1);
	FlushMinimapRedraws();
	EXPECT_EQ(GetMinimapInfo().queued, 0);
	const u32 after = CellPixel(12, 12, 1);
	EXPECT_EQ(after >> 24 & 7, 1u);
	EXPECT_EQ(after & 0xF0F0F0F0u, GetMinimapSideColour(2 + 4 * 16));
	// The flush handed changed tiles back and cleared their flags.
	for (i32 tile = 0; tile < 2 * 16; ++tile)
	{
		EXPECT_EQ(IsMinimapTileDirty(tile), 0);
	}
	// A single mark removed clears at once.
	second->UpdateMinimapMark(0);
	EXPECT_EQ(CellPixel(12, 12, 1), 0u);
	EXPECT_EQ(IsMinimapTileDirty(4 * 4), 1); // the first tile of the mark layer
}

TEST_F(MinimapTest, TheViewAreaIsLitAndDarkenedBackExactly)
{
	CellWords[CellIndex(30, 30)] = 4;
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	const u32 unlit = CellPixel(30, 30);
	MinimapActiveLevel = level;
	VisibleRange[eRangeFirstX] = 28;
	VisibleRange[eRangeLastX] = 34;
	VisibleRange[eRangeFirstY] = 28;
	VisibleRange[eRangeLastY] = 34;
	CellVisibility[31 * 256 + 31] = CellVisible; // a corner of cells (30..31, 30..31)
	FlushMinimapRedraws();
	EXPECT_EQ(CellPixel(30, 30), (unlit | 0xFF800000u) << 1);
	EXPECT_NE(CellPixel(30, 30, 1) & MinimapLitBit, 0u);
	EXPECT_EQ(CellPixel(29, 29, 1) & MinimapLitBit, 0u); // in the area, no seen corner
	const SMinimapInfo info = GetMinimapInfo();
	EXPECT_EQ(info.viewArea[0], 28);
	EXPECT_EQ(info.viewArea[3], 34);
	// A redraw of a lit cell keeps it lit; the area moving away darkens it to the very colour it had.
	EXPECT_EQ(RedrawMinimapCell(1, 30, 30, 0), 1);
	EXPECT_EQ(CellPixel(30, 30), (unlit | 0xFF800000u) << 1);
	VisibleRange[eRangeFirstX] = 40;
	VisibleRange[eRangeLastX] = 44;
	FlushMinimapRedraws();
	EXPECT_EQ(CellPixel(30, 30), unlit);
	EXPECT_EQ(CellPixel(30, 30, 1), 0u);
}

TEST_F(MinimapTest, ScrollingKeepsThePictureOfAFullRedraw)
{
	for (i32 i = 0; i < 64 * 64; ++i)
	{
		CellWords[CellIndex(i % 64, i / 64)] = static_cast<u32>((i * 7 + i / 64) % 11);
	}
	CMinimapTestWindow window(64, 64);
	Show(window, 4);
	Place(30, 35, 0x20)->UpdateMinimapMark(1);
	const i32 moves[][2] = {
		{window.scrollX + 3, window.scrollY - 2}, {window.scrollX - 5, window.scrollY + 6}, {0, 0}, {60, 60}};
	for (const auto& move : moves)
	{
		ASSERT_EQ(ScrollMinimap(move[0], move[1]), 1);
		std::vector<u32> scrolled;
		for (i32 layer = 0; layer < 2; ++layer)
		{
			for (i32 py = 0; py < 56; ++py)
			{
				for (i32 px = 0; px < 56; ++px)
				{
					scrolled.push_back(GetMinimapPixel(layer, px, py));
				}
			}
		}
		RedrawMinimapRect(-1, 0, 0, 0, -1, 1);
		std::vector<u32> redrawn;
		for (i32 layer = 0; layer < 2; ++layer)
		{
			for (i32 py = 0; py < 56; ++py)
			{
				for (i32 px = 0; px < 56; ++px)
				{
					redrawn.push_back(GetMinimapPixel(layer, px, py));
				}
			}
		}
		EXPECT_EQ(scrolled, redrawn) << "scroll to " << move[0] << ", " << move[1];
	}
	// The position maps back to the cell at the left edge, clamped to the shown area.
	EXPECT_EQ(GetMinimapInfo().originX, 4 * (64 - 14));
	EXPECT_EQ(MinimapView.left, 64 - 14);
}

TEST_F(MinimapTest, SelectingTheNextLevelCyclesThroughOccupiedSlots)
{
	CLevelMap* other = new CLevelMap;
	other->x0 = 64;
	other->x1 = 128;
	other->y1 = 64;
	LevelTable[0] = level;
	LevelTable[2] = other;
	SetMinimapLevel(level);
	SelectMinimapLevel(nullptr);
	EXPECT_EQ(GetMinimapInfo().level, other);
	SelectMinimapLevel(nullptr);
	EXPECT_EQ(GetMinimapInfo().level, level);
	SelectMinimapLevel(level);
	EXPECT_EQ(GetMinimapInfo().level, level);
	LevelTable[2] = nullptr;
	ClearMinimapLevel();
	delete other;
}

// The fault it guards: nothing set the local viewing player's bit, so the game's fog clearing never redrew a block
// and the minimap of a game stayed black.
TEST_F(MinimapTest, ARevealedBlockIsDrawnWhenItsFogClears)
{
	level->mapFlags |= MinimapFogOfWar;
	CellWords[CellIndex(8, 8)] = 6;
	FogPlane[BlockIndexOfCell(8, 8)] = 0x0001;
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	EXPECT_EQ(LocalViewMask, 1) << "the viewing player's bit is the local view's";
	EXPECT_EQ(CellPixel(8, 8), GetMinimapPalette(MinimapBackgroundEntry));
	// The player's own fog clearing, as its units' sight does it in a game.
	player->RevealRect(level, 0);
	EXPECT_EQ(FogPlane[BlockIndexOfCell(8, 8)], 0);
	EXPECT_EQ(CellPixel(8, 8), GetMinimapPalette(896 + 6));
	ClearMinimapPlayer();
	EXPECT_EQ(LocalViewMask, 0);
}

TEST_F(MinimapTest, ADeletedViewingPlayerStopsBeingTheViewerAndAnotherPlayerDoesNot)
{
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	delete new CPlayer;
	EXPECT_EQ(GetMinimapInfo().player, player) << "another player's end leaves the view as it is";
	EXPECT_EQ(LocalViewMask, 1);
	// The minimap would otherwise read the deleted player at its next refresh.
	delete player;
	player = nullptr;
	EXPECT_EQ(GetMinimapInfo().player, nullptr);
	EXPECT_EQ(LocalViewMask, 0);
}

TEST_F(MinimapTest, StateSavesAndLoadsAndIgnoresTheSavedTileCount)
{
	// Saved from a large window (10 tiles a side), without level and player references.
	CMinimapTestWindow large(320, 320);
	Show(large, 4);
	ASSERT_EQ(ScrollMinimap(3, 4), 1);
	ClearMinimapLevel();
	ClearMinimapPlayer();
	const SMinimapInfo before = GetMinimapInfo();
	ASSERT_EQ(before.tilesPerSide, 10);
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		ASSERT_EQ(SaveMinimapState(archive), 1);
		EXPECT_EQ(archive.Close(), 1);
	}
	std::vector<u8> bytes = buffer.Bytes();
	ASSERT_EQ(bytes.size(), 4 * 4 + 2 * 2 + 5 * 4 + 2 * 4u);
	// Loaded into the cache of a small window: its own 2 tiles a side stay.
	CMinimapTestWindow window(64, 64);
	AttachMinimapWindow(&window);
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		ASSERT_EQ(LoadMinimapState(archive), 1);
		EXPECT_EQ(archive.Close(), 1);
	}
	const SMinimapInfo after = GetMinimapInfo();
	EXPECT_EQ(after.tilesPerSide, 2);
	EXPECT_EQ(after.originX, before.originX);
	EXPECT_EQ(after.originY, before.originY);
	EXPECT_EQ(after.bottom, before.bottom);
	EXPECT_EQ(after.ownBit, before.ownBit);
	EXPECT_EQ(GetMinimapPixel(1, 600, 600), 0u);
	// Cut short: refused, nothing taken over.
	bytes.resize(10);
	buffer.Set(bytes);
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	EXPECT_EQ(LoadMinimapState(archive), 0);
	(void)archive.Close();
	EXPECT_EQ(GetMinimapInfo().originX, before.originX);
}

TEST_F(MinimapTest, TheFlushHandsBackOnlyTheChangedTilesAndTheTextureIsReleasedOnce)
{
	MinimapTextureSource = RecordingTextures;
	ChangedTiles.clear();
	ReleasedTextures.clear();
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	FlushMinimapRedraws();
	ChangedTiles.clear();
	CMinimapMarkObject* object = Place(12, 12, 0x20);
	object->UpdateMinimapMark(1);
	FlushMinimapRedraws();
	EXPECT_EQ(ChangedTiles, std::vector<i32>{4 * 4}) << "the first tile of the mark layer";
	FlushMinimapRedraws();
	EXPECT_EQ(ChangedTiles.size(), 1u) << "nothing changed since";
	CTexture* const texture = GetMinimapInfo().texture;
	ASSERT_NE(texture, nullptr);
	// A new window gets a new texture; the old one goes once.
	CMinimapTestWindow other(64, 64);
	AttachMinimapWindow(&other);
	EXPECT_EQ(ReleasedTextures, std::vector<CTexture*>{texture});
	FreeMinimap();
	EXPECT_EQ(ReleasedTextures.size(), 2u);
	EXPECT_EQ(GetMinimapInfo().texture, nullptr);
	FreeMinimap();
	EXPECT_EQ(ReleasedTextures.size(), 2u);
}

TEST_F(MinimapTest, WithoutATextureSourceTheMinimapReadsNoColoursAndDrawsNothing)
{
	MinimapTextureSource = SMinimapTextureSource{};
	EXPECT_EQ(InitMinimap("Interface\\Legend.tex", "Interface\\SideCols.tex"), 0);
	EXPECT_EQ(GetMinimapPalette(912), 0xFF405060u) << "the colours read before stay";
	CMinimapTestWindow window(128, 128);
	Show(window, 2);
	EXPECT_EQ(GetMinimapInfo().texture, nullptr);
	EXPECT_EQ(window.shownTexture, nullptr);
	Place(12, 12, 0x20)->UpdateMinimapMark(1);
	EXPECT_EQ(RedrawMinimapCell(1, 12, 12, 1), 0);
	FlushMinimapRedraws();
	EXPECT_EQ(GetMinimapPixel(1, 48, 48), 0u);
	EXPECT_EQ(GetMinimapInfo().queued, 0);
	FreeMinimap();
}
