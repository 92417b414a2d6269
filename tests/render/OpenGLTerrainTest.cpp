// The OpenGL terrain mesh and decals on a grid of 3 x 3 cells that the view maps onto 32 x 32-pixel squares.
#include "OpenGLFixture.h"
#include "base/LookupTables.h"
#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "platform/Gl.h"
#include "world/CellGrid.h"

#include <cstring>

namespace
{
constexpr i32 First = 10; // grid vertices 10..13, cells 10..12
constexpr i32 Last = 13;

i32 Index(i32 x, i32 y)
{
	return (y - First) * (Last - First + 1) + (x - First);
}

// World (X, Y) lands at OpenGL pixel (16 + 32 (X - 10), 32 (13 - Y)): world y runs down the screen as in a view.
float ScreenX(float x)
{
	return 16.0f + 32.0f * (x - 10.0f);
}

float ScreenY(float y)
{
	return 32.0f * (13.0f - y);
}

// OpenGL pixel at position (fx, fy) inside cell (x, y), fractions of the cell.
u32 CellPixel(i32 x, i32 y, float fx, float fy)
{
	return OpenGLFixture::GlPixel(static_cast<i32>(ScreenX(static_cast<float>(x) + fx)),
								  static_cast<i32>(ScreenY(static_cast<float>(y) + fy)));
}
void FillImage(CTextureImage& image, u32 colour)
{
	for (u32 i = 0; i < image.Width * image.Height; ++i)
	{
		image.Pixels[i] = colour;
	}
}
} // namespace

class OpenGLTerrainTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		OpenGLFixture::SetUp();
		InitLookupTables();
		// View depth 0.5 everywhere, so q = 32; heights do not move a point.
		CCurrentView& view = CurrentView;
		view.ViewMatrix.SetIdentity();
		view.ViewMatrix.m[0][0] = 1.0f;
		view.ViewMatrix.m[1][1] = -1.0f;
		view.ViewMatrix.m[2][1] = 0.0f;
		view.ViewMatrix.m[2][2] = 0.0f;
		view.ViewMatrix.m[3][0] = -10.0f;
		view.ViewMatrix.m[3][1] = 13.0f;
		view.ViewMatrix.m[3][2] = 0.5f;
		view.DepthScale = 16.0f;
		view.CurrentViewRecord.CenterX = 16.0f;
		view.CurrentViewRecord.CenterY = 0.0f;

		std::memset(CellVisibility, 0, sizeof(CellVisibility));
		std::memset(TerrainHeights, 0, sizeof(TerrainHeights));
		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		std::memset(TerrainTiles, 0, sizeof(TerrainTiles));
		std::memset(CellWords, 0, sizeof(CellWords));
		SetVisibleRange(First, Last, First, Last);
		for (i32 y = First; y <= Last; ++y)
		{
			for (i32 x = First; x <= Last; ++x)
			{
				CellVisibility[x * 256 + y] = 3;
				CTerrainVertex& v = TerrainVertices[Index(x, y)];
				v = CTerrainVertex{};
				v.Shade = 1.0f;
				v.Fog = 255.0f;
				TerrainColor[Index(x, y)] = CTerrainColor{1.0f, 1.0f, 1.0f};
			}
		}
		level.description.landKind = 0;
		LevelTable[0] = &level;
		CurrentLevel = &level;
		player.ownBit = 1;
		levelPlayer.player = &player;
		controller.localPlayer = &levelPlayer;
		GameController = &controller;
		InstallControllerLocalPlayer();

		// Tile 0 green, tile 1 blue. Tiles are sampled from 1/64 inside their edges, so at 64 texels no sample
		// reaches past the edge texels, whatever the wrap mode.
		tiles = CreateTexture(64, 64, 2, 0, "tiles");
		FillImage(tiles->Images[0], 0xFF00FF00u);
		FillImage(tiles->Images[1], 0xFFFF0000u);
		TerrainTileTexture = tiles;
		ClearFrame(0, 0, 0);
	}

	void TearDown() override
	{
		TerrainTileTexture = nullptr;
		ArrowsTexture = nullptr;
		tiles->Unload();
		ReleaseTexture(tiles);
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		EndTerrainPicking();
		OpenGLFixture::TearDown();
	}

	CLevelMap level;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CTexture* tiles = nullptr;
};

TEST_F(OpenGLTerrainTest, MeshDrawsEveryVisibleCellWithItsTile)
{
	TerrainTiles[11 * 256 + 11] = 1; // the middle cell shows tile 1
	EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 1);
	EXPECT_EQ(TrianglesSubmitted, 18);
	EXPECT_EQ(TrianglesDrawn, 18);
	for (i32 y = 10; y <= 12; ++y)
	{
		for (i32 x = 10; x <= 12; ++x)
		{
			const u32 expected = x == 11 && y == 11 ? Rgb(0, 0, 255) : Rgb(0, 255, 0);
			EXPECT_EQ(CellPixel(x, y, 0.5f, 0.5f), expected) << x << "," << y;
		}
	}
	// Every corner was projected once and marked.
	const CProjectedCorner& corner = ProjectedCorners[Index(12, 11)];
	EXPECT_FLOAT_EQ(corner.x, ScreenX(12.0f));
	EXPECT_FLOAT_EQ(corner.y, ScreenY(11.0f));
	EXPECT_FLOAT_EQ(corner.w, 0.5f);
	EXPECT_EQ(CellVisibility[12 * 256 + 11] & CellProjected, CellProjected);
	// Equal neighbours merge; the last column, row and vertex carry 1, 2 and 3.
	EXPECT_EQ(TerrainVertices[Index(10, 10)].MergeFlags, 3);
	EXPECT_EQ(TerrainVertices[Index(13, 10)].MergeFlags, 1);
	EXPECT_EQ(TerrainVertices[Index(10, 13)].MergeFlags, 2);
	EXPECT_EQ(TerrainVertices[Index(13, 13)].MergeFlags, 3);
	EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(OpenGLTerrainTest, MeshDrawsNothingWithoutLocalPlayerOrLevel)
{
	GameController = nullptr;
	EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 0);
	GameController = &controller;
	controller.localPlayer = nullptr;
	EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 0);
	controller.localPlayer = &levelPlayer;
	CurrentLevel = nullptr;
	EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 0);
	EXPECT_EQ(TrianglesSubmitted, 0);
	EXPECT_EQ(CellPixel(11, 11, 0.5f, 0.5f), Rgb(0, 0, 0));
}

TEST_F(OpenGLTerrainTest, OnlyCellsWithAVisibleCornerAreDrawn)
{
	for (i32 y = First; y <= Last; ++y)
	{
		for (i32 x = First; x <= Last; ++x)
		{
			CellVisibility[x * 256 + y] = 0;
		}
	}
	CellVisibility[10 * 256 + 10] = 3; // a corner of cell (10, 10) only
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	EXPECT_EQ(TrianglesDrawn, 2);
	EXPECT_EQ(CellPixel(10, 10, 0.5f, 0.5f), Rgb(0, 255, 0));
	EXPECT_EQ(CellPixel(11, 11, 0.5f, 0.5f), Rgb(0, 0, 0));
}

TEST_F(OpenGLTerrainTest, DiagonalBitChoosesTheSplit)
{
	// Corner c3 = (x + 1, y + 1) of cell (10, 10) black, the others white: the point (0.6, 0.2) of the cell lies in
	// a triangle with c3 only when the cell is split along c0-c3.
	TerrainColor[Index(11, 11)] = CTerrainColor{0.0f, 0.0f, 0.0f};
	FillImage(tiles->Images[0], 0xFFFFFFFFu);
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	const u32 split03 = CellPixel(10, 10, 0.6f, 0.2f) & 0xFF;
	EXPECT_NEAR(static_cast<double>(split03), 0.8 * 255, 8.0);

	ClearFrame(0, 0, 0);
	for (i32 y = First; y <= Last; ++y)
	{
		for (i32 x = First; x <= Last; ++x)
		{
			CellVisibility[x * 256 + y] &= static_cast<u8>(~CellProjected);
			TerrainColor[Index(x, y)] = CTerrainColor{1.0f, 1.0f, 1.0f};
		}
	}
	TerrainColor[Index(11, 11)] = CTerrainColor{0.0f, 0.0f, 0.0f};
	TerrainTiles[10 * 256 + 10] = 0x8000;
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	EXPECT_EQ(CellPixel(10, 10, 0.6f, 0.2f), Rgb(255, 255, 255)) << "split along c1-c2";
}

TEST_F(OpenGLTerrainTest, LavaGlowsRedIntoItsNeighbours)
{
	level.description.landKind = 2;
	WaterLayer[11 * 256 + 11] = 100; // vertex (11, 11) under lava
	for (i32 i = 0; i < TerrainColor.count; ++i)
	{
		TerrainColor[i] = CTerrainColor{0.2f, 0.2f, 0.2f};
	}
	TerrainVertices[Index(12, 12)].AddedLight[1] = 0.5f;
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	EXPECT_FLOAT_EQ(TerrainColor[Index(11, 11)].r, 0.5f);
	EXPECT_FLOAT_EQ(TerrainColor[Index(10, 10)].r, 0.3f);
	EXPECT_FLOAT_EQ(TerrainColor[Index(13, 13)].r, 0.2f) << "two vertices away";
	EXPECT_FLOAT_EQ(TerrainColor[Index(12, 12)].g, 0.7f) << "a dry vertex adds its light";
	EXPECT_FLOAT_EQ(TerrainColor[Index(11, 11)].g, 0.2f) << "a submerged vertex adds none";
}

TEST_F(OpenGLTerrainTest, PickingFindsTheCellUnderThePickPoint)
{
	BeginTerrainPicking();
	// (0.3125, 0.375) into cell (11, 11): inside the picking triangle (c0, c1, c3).
	PickPoint[0] = ScreenX(11.3125f);
	PickPoint[1] = ScreenY(11.375f);
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	EXPECT_EQ(PickedCellX, 11);
	EXPECT_EQ(PickedCellY, 11);
	EXPECT_EQ(PickedCellLevel, 0);
	EXPECT_FLOAT_EQ(TerrainPickDepth, 1.5f);
	PickPoint[0] = -10000.0f;
	PickPoint[1] = -10000.0f;
}

TEST_F(OpenGLTerrainTest, ArrowOverlayOnlyWhereTheCellWordsHaveArrows)
{
	CTexture* arrows = CreateTexture(1, 1, 16, 0, "arrows");
	for (i32 i = 0; i < arrows->Images.count; ++i)
	{
		arrows->Images[i].Pixels[0] = 0xFF0000FFu;
	}
	ArrowsTexture = arrows;
	CRenderDriver::DrawTerrainMesh(1, 1, 0, 0);
	EXPECT_EQ(TrianglesDrawn, 18) << "no arrow bits: no arrow quads";

	for (i32 y = First; y <= Last; ++y)
	{
		for (i32 x = First; x <= Last; ++x)
		{
			CellVisibility[x * 256 + y] &= static_cast<u8>(~CellProjected);
		}
	}
	TrianglesDrawn = 0;
	CellWords[11 * 256 + 11] = 0x10; // bit 4 of cell (11, 11): quad 1 there, quad 2 of cell (11, 10)
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::DrawTerrainMesh(1, 1, 0, 0);
	EXPECT_EQ(TrianglesDrawn, 18 + 4);
	EXPECT_EQ(CellPixel(11, 11, 0.5f, 0.5f), Rgb(255, 0, 0)) << "the arrow quad lies over the tile";
	ArrowsTexture = nullptr;
	arrows->Unload();
	ReleaseTexture(arrows);
}

// Guards a slow frame: the overlay once selected the resource texture in every cell, and under OpenGL each switch of
// texture ends the batch of vertices gathered so far, so the whole ground went out one cell at a time.
TEST_F(OpenGLTerrainTest, ResourceOverlayOnlyOnCellsWithResourcesThePlayerSees)
{
	CTexture* resource = CreateTexture(64, 64, 1, 0, "resource");
	FillImage(resource->Images[0], 0xFF0000FFu);
	ResourceTexture = resource;
	std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
	std::memset(FogPlane, 0, sizeof(FogPlane));
	ResourceLayer[11 * 256 + 11] = 200;
	ResourceLayer[11 * 256 + 12] = 200;
	FogPlane[2 * 64 + 3] = 1; // the block of cells x 12..15, y 8..11 is hidden from the local player
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 1);
	EXPECT_EQ(TrianglesDrawn, 18 + 2) << "one overlay quad, on the seen cell";
	EXPECT_EQ(CellPixel(11, 11, 0.5f, 0.5f), Rgb(255, 0, 0)) << "the overlay lies over the tile";
	EXPECT_EQ(CellPixel(12, 11, 0.5f, 0.5f), Rgb(0, 255, 0)) << "resources under the fog are not shown";
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(static_cast<u32>(bound), tiles->Images[0].DriverWords[0])
		<< "the cells after the overlay leave the resource texture unselected";
	ResourceTexture = nullptr;
	std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
	std::memset(FogPlane, 0, sizeof(FogPlane));
	resource->Unload();
	ReleaseTexture(resource);
}

TEST_F(OpenGLTerrainTest, DecalsCoverTheirCellsInsideTheVisibleRange)
{
	CRenderDriver::DrawTerrainMesh(1, 0, 0, 0);
	TrianglesDrawn = 0;
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::SetDepthTest(0);
	const float blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
	CRenderDriver::DrawTerrainDecalColored(10, 10, 12, 11, 10.0f, 10.0f, 0, 0, 0, 1, 1, blue, 0);
	EXPECT_EQ(TrianglesDrawn, 4);
	EXPECT_EQ(CellPixel(10, 10, 0.5f, 0.5f), Rgb(0, 0, 255)) << "alpha is not passed: opaque colour";
	EXPECT_EQ(CellPixel(11, 10, 0.5f, 0.5f), Rgb(0, 0, 255));
	EXPECT_EQ(CellPixel(10, 11, 0.5f, 0.5f), Rgb(0, 255, 0));

	// A rectangle partly outside the range draws its visible cells only.
	TrianglesDrawn = 0;
	CRenderDriver::DrawTerrainDecal(5, 5, 11, 11, 0, 0, 0, 0, 0, 1, 1);
	EXPECT_EQ(TrianglesDrawn, 2);
	EXPECT_EQ(CellPixel(10, 10, 0.5f, 0.5f), Rgb(255, 255, 255));

	// The shaded decal takes the terrain colour of each corner.
	TrianglesDrawn = 0;
	for (i32 i = 0; i < TerrainColor.count; ++i)
	{
		TerrainColor[i] = CTerrainColor{1.0f, 0.0f, 0.0f};
	}
	CRenderDriver::DrawTerrainDecalShaded(12, 12, 20, 20, 0, 0, 0, 0, 0, 1, 1, 128.0f, 1);
	EXPECT_EQ(TrianglesDrawn, 2);
	EXPECT_EQ(CellPixel(12, 12, 0.5f, 0.5f), Rgb(255, 0, 0));
}
