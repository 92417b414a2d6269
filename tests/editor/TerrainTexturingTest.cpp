// Whole-level texturing and the class refinements on the editor's 96 x 96 level: filling with a kind, painting by
// altitude, the wide classes and the closing of small passable pockets.
#include "editor/TerrainTexturing.h"

#include "EditorFixture.h"
#include "base/MemoryStream.h"
#include "editor/EditorLand.h"
#include "editor/ReliefGenerators.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"

#include <algorithm>

namespace
{
class TerrainTexturingTest : public CEditorFixture
{
protected:
	CLevelMap& Level() { return *LevelTable[0]; }
	void RecomputeAll() { (void)RecomputeTerrainRect(Level(), 0, 0, 96, 96, 0); }
	static i32 KindAt(i32 x, i32 y) { return CornerKindLayer[CellIndex(x, y)] & 7; }
	static void SetClass(i32 x, i32 y, u32 value)
	{
		u32& word = CellWords[CellIndex(x, y)];
		word = (word & ~0xFu) | value;
	}
	static u32 TileAt(i32 x, i32 y) { return TerrainTiles[CellIndex(x, y)] & 0x7FFF; }

	/** Makes current a terrain set with a tile for every corner combination of the kinds but 2 (the sample set
	 * knows kinds 2 to 4 only), two tiles for each uniform one. */
	static void LoadFullTerrainSet()
	{
		std::vector<u8> body{3};
		auto add = [&](u32 code)
		{
			body.push_back(static_cast<u8>(code));
			body.push_back(static_cast<u8>(code >> 8));
		};
		for (u32 code = 0; code < 4096; ++code)
		{
			u32 canonical = code;
			(void)CanonicalCornerCode(&canonical);
			const bool usesTwo =
				((code >> 9) & 7) == 2 || ((code >> 6) & 7) == 2 || ((code >> 3) & 7) == 2 || (code & 7) == 2;
			if (canonical != code || usesTwo)
			{
				continue;
			}
			add(code);
			if (code == ((code & 7) * 01111u))
			{
				add(code);
			}
		}
		add(0xFFFF);
		for (const u8 byte : {u8{4}, u8{0}, u8{0}, u8{0}, u8{'F'}, u8{'u'}, u8{'l'}, u8{'l'}})
		{
			body.push_back(byte);
		}
		body.resize(body.size() + 32, 0xFF);
		u8* buffer = static_cast<u8*>(AllocZeroed(body.size() + 1));
		std::copy(body.begin(), body.end(), buffer);
		u32 size = static_cast<u32>(body.size());
		CMemoryStream stream(&buffer, &size, CStream::eModeRead);
		const GUID guid = {0x7E57, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
		ASSERT_EQ(ReadTerrainSet(stream, 0x05004454, "FULL", guid), 1);
		stream.Close();
		FreeMemory(buffer);
	}
};
} // namespace

TEST_F(TerrainTexturingTest, OpenGroundSandAndDeepWaterWidenWhereTheWindowIsClear)
{
	RecomputeAll();
	const i32 r = Level().editorWindow / 2;
	ASSERT_EQ(r, 2);
	// A patch of sand, one of deep water, a rock and a blocked marker in open ground.
	for (i32 y = 30; y < 40; ++y)
	{
		for (i32 x = 30; x < 40; ++x)
		{
			SetClass(x, y, eTerrainSand);
			SetClass(x + 20, y, eTerrainDeepWater);
		}
	}
	SetClass(40, 60, eTerrainRock);
	CellWords[CellIndex(60, 60)] |= BlockedCellMarker << 22;
	UpdateClearanceClasses(0, 0, 96, 96, Level().editorWindow);
	const struct
	{
		i32 x;
		i32 y;
		u32 expected;
	} cells[] = {
		{48, 48, eTerrainWideOpen},      // open all round
		{35, 35, eTerrainWideSand},      // sand all round
		{30, 35, eTerrainWideSand},      // sand beside open ground: still wide sand
		{55, 35, eTerrainWideDeepWater}, // water all round
		{51, 35, eTerrainDeepWater},     // water within r of the open ground
		{28, 35, eTerrainOpen},          // open ground within r of the sand
		{40 - r, 60, eTerrainOpen},      // the rock at the window's edge
		{40 - r - 1, 60, eTerrainWideOpen},
		{60 + r, 60 + r, eTerrainOpen}, // the blocked marker counts as anything else
		{60 + r + 1, 60, eTerrainWideOpen},
		{16 + r, 48, eTerrainOpen}, // the border ring in the window
		{16 + r + 1, 48, eTerrainWideOpen},
	};
	for (const auto& c : cells)
	{
		EXPECT_EQ(ClassAt(c.x, c.y), c.expected) << c.x << "," << c.y;
	}
	// Back: the rock gone, the cells beside it widen; sand that meets a rock narrows again.
	SetClass(40, 60, eTerrainWideOpen);
	SetClass(35, 37, eTerrainRock);
	UpdateClearanceClasses(0, 0, 96, 96, Level().editorWindow);
	EXPECT_EQ(ClassAt(40 - r, 60), eTerrainWideOpen);
	EXPECT_EQ(ClassAt(35, 35), eTerrainSand);
}

TEST_F(TerrainTexturingTest, PocketsUpToTheLimitAreClosed)
{
	const i32 limit = Level().editorSetting;
	ASSERT_EQ(limit, 2);
	const struct
	{
		i32 cells;
		i32 limit;
		bool closed;
	} cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, false}, {3, 3, true}, {4, 3, false}};
	for (const auto& c : cases)
	{
		RecomputeAll();
		Level().editorSetting = c.limit;
		// A row of c.cells cells on row 40 from column 40, joined only to each other, in a ring of rock.
		for (i32 y = 39; y <= 41; ++y)
		{
			for (i32 x = 39; x <= 40 + c.cells; ++x)
			{
				CellWords[CellIndex(x, y)] &= ~static_cast<u32>(ePassageMask);
				SetClass(x, y, y == 40 && x >= 40 && x < 40 + c.cells ? eTerrainOpen : eTerrainRock);
			}
		}
		for (i32 x = 41; x < 40 + c.cells; ++x)
		{
			CellWords[CellIndex(x, 40)] |= ePassageLeft;
		}
		// The ring's neighbours lead into it no more.
		for (i32 x = 38; x <= 41 + c.cells; ++x)
		{
			CellWords[CellIndex(x, 42)] &= ~static_cast<u32>(ePassageMask);
		}
		for (i32 y = 38; y <= 42; ++y)
		{
			CellWords[CellIndex(41 + c.cells, y)] &= ~static_cast<u32>(ePassageLeft | ePassageUpLeft);
			CellWords[CellIndex(38, y)] &= ~static_cast<u32>(ePassageUpRight);
		}
		EXPECT_EQ(ClosePassablePockets(0, 0, 96, 96), c.closed ? 1 : 0) << c.cells << " cells, limit " << c.limit;
		for (i32 x = 40; x < 40 + c.cells; ++x)
		{
			EXPECT_EQ(ClassAt(x, 40), c.closed ? eTerrainBorder : eTerrainOpen)
				<< c.cells << " cells, limit " << c.limit;
		}
		EXPECT_EQ(ClassAt(48, 60), eTerrainWideOpen) << "the open level stays open";
	}
}

TEST_F(TerrainTexturingTest, FillPaintsTheReplaceableKindsAndChoosesTilesAgain)
{
	LoadFullTerrainSet();
	RecomputeAll();
	FillTextures(5);
	for (const auto& [x, y] : {std::pair{0, 0}, std::pair{48, 48}, std::pair{94, 94}})
	{
		EXPECT_EQ(KindAt(x, y), 5) << x << "," << y;
	}
	EXPECT_EQ(ClassAt(48, 48), eTerrainWideSand);
	EXPECT_EQ(ClassAt(18, 48), eTerrainSand) << "the border ring in the window";
	// Every kind held: no corner changes, and the tiles drawn again are the same: a cell's variant follows its place,
	// so that a level recomputed after a load has the land it was saved with.
	std::vector<u32> tiles;
	for (i32 x = 20; x < 76; ++x)
	{
		tiles.push_back(TileAt(x, 48));
	}
	for (i32& kind : ReplaceableKinds)
	{
		kind = 0;
	}
	FillTextures(4);
	EXPECT_EQ(KindAt(48, 48), 5);
	std::vector<u32> again;
	for (i32 x = 20; x < 76; ++x)
	{
		again.push_back(TileAt(x, 48));
	}
	EXPECT_EQ(again, tiles);
}

TEST_F(TerrainTexturingTest, AddTexturesPaintsByAltitudeBands)
{
	LoadFullTerrainSet();
	// A gentle ramp along x: 768 at the left edge, 768 + 40 x 95 at the right.
	for (i32 y = 0; y < 96; ++y)
	{
		for (i32 x = 0; x < 96; ++x)
		{
			StoreVertexHeight(x, y, MinLandHeight + 40 * x);
		}
	}
	SetGameRandomSeed(11);
	AddTextures();
	EXPECT_EQ(AutoTexture, 0) << "the automatic rock texture was on for the call only";
	// Bands of 19 columns: sand, sand or grass, grass, grass or soil, soil; sand and grass have their second kinds.
	const struct
	{
		i32 x;
		std::vector<i32> kinds;
	} columns[] = {
		{10, {5, 6}}, {25, {4, 5, 6, 7}}, {48, {4, 7}}, {65, {0, 4, 7}}, {90, {0}},
	};
	i32 trash = 0;
	for (i32 y = 1; y < 95; ++y)
	{
		for (const auto& column : columns)
		{
			const i32 kind = KindAt(column.x, y);
			EXPECT_NE(std::find(column.kinds.begin(), column.kinds.end(), kind), column.kinds.end())
				<< column.x << "," << y << " kind " << kind;
		}
		for (i32 x = 0; x < 96; ++x)
		{
			trash += (CornerKindLayer[CellIndex(x, y)] & 0x08) ? 1 : 0;
		}
	}
	EXPECT_GT(trash, 100) << "one trash tile in most 8 x 8 blocks";
	EXPECT_LE(trash, 144);
	EXPECT_TRUE(ClassAt(48, 48) == eTerrainOpen || ClassAt(48, 48) == eTerrainWideOpen) << "grass";
	EXPECT_EQ(ClassAt(17, 48), eTerrainSand);
	// The same seed paints the same level.
	std::vector<u8> first(CornerKindLayer, CornerKindLayer + GridCellCount);
	SetGameRandomSeed(11);
	AddTextures();
	EXPECT_TRUE(std::equal(first.begin(), first.end(), CornerKindLayer));
}

TEST_F(TerrainTexturingTest, ThePagesButtonsRunOnTheEditorsTick)
{
	LoadFullTerrainSet();
	(void)editor->Tick(); // the editor's start
	editor->SelectTerrainKind(4);
	ASSERT_EQ(editor->QueueCommand(eButtonTextureFill, 0), 1);
	(void)editor->Tick();
	EXPECT_EQ(KindAt(48, 48), 4) << "the textures tool's kind";
	EXPECT_EQ(ClassAt(48, 48), eTerrainWideOpen);
}
