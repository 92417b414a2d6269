// An 8 x 8 level with a hill, a pond and four ground tiles, prepared by the terrain renderer and drawn through the
// OpenGL driver on an off-screen window: read back against a stored picture, and the cell under a pixel picked.
#include "StoredImage.h"
#include "TerrainTestSupport.h"
#include "base/LookupTables.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/texture/Texture.h"

namespace
{
void FillTerrainImage(CTextureImage& image, u32 colour)
{
	for (u32 i = 0; i < image.Width * image.Height; ++i)
	{
		image.Pixels[i] = colour;
	}
}

class TerrainDrawTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		OpenGLFixture::SetUp();
		InitLookupTables();
		std::memset(TerrainHeights, 0, sizeof(TerrainHeights));
		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		std::memset(CellWords, 0, sizeof(CellWords));
		std::memset(FogPlane, 0, sizeof(FogPlane));
		std::memset(PrecipitationMarks, 0, sizeof(PrecipitationMarks));
		std::memset(TerrainTiles, 0, sizeof(TerrainTiles));
		level.x0 = 0;
		level.y0 = 0;
		level.x1 = 8;
		level.y1 = 8;
		LevelTable[0] = &level;
		CurrentLevel = &level;
		player.ownBit = 1;
		levelPlayer.player = &player;
		controller.localPlayer = &levelPlayer;
		GameController = &controller;
		// A hill at (5, 3), a pond around vertex (2, 5), tiles by quarter of the level, one cell split the other way.
		TerrainHeights[3 * 256 + 5] = 400;
		TerrainHeights[2 * 256 + 5] = 200;
		TerrainHeights[3 * 256 + 4] = 200;
		for (i32 y = 4; y <= 6; ++y)
		{
			for (i32 x = 1; x <= 3; ++x)
			{
				WaterLayer[y * 256 + x] = x == 2 && y == 5 ? 300 : 100;
				TerrainHeights[y * 256 + x] = x == 2 && y == 5 ? 0 : 120;
			}
		}
		for (i32 y = 0; y < 8; ++y)
		{
			for (i32 x = 0; x < 8; ++x)
			{
				TerrainTiles[y * 256 + x] = static_cast<u32>((x >= 4 ? 1 : 0) + (y >= 4 ? 2 : 0));
			}
		}
		TerrainTiles[2 * 256 + 2] |= 0x8000 | (1u << 9);
		tiles = CreateTexture(64, 64, 4, 0, "tiles");
		const u32 colours[4] = {0xFF40A040u, 0xFF2080C0u, 0xFF60C0C0u, 0xFF3060A0u};
		for (i32 i = 0; i < 4; ++i)
		{
			FillTerrainImage(tiles->Images[i], colours[i]);
			// A darker texel row shows the orientation.
			for (u32 x = 0; x < 64; ++x)
			{
				tiles->Images[i].Pixels[8 * 64 + x] = 0xFF000000u;
			}
		}
		water = CreateTexture(64, 64, 24, 0, "water");
		for (i32 i = 0; i < 24; ++i)
		{
			FillTerrainImage(water->Images[i], 0xFFC06020u);
		}
		TerrainTileTexture = tiles;
		WaterTexture = water;
		TerrainLoaded = 1;
		TerrainDetail = 50.0f;
		TerrainViewDistance = 20.0f;
		GraphFogSmooth = 10;
		GraphCloudShadows = 1;
		const CSceneLight light = {
			{0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.7f}, {0.1f, 0.1f, 0.3f}, {0.0f, 0.0f, 0.2f}, {0.36f, -0.48f, 0.8f}};
		SceneLight = light;
		const i32 rect[4] = {0, 0, Width, Height};
		CurrentView.CurrentViewRecord.SetRect(rect, -1);
		CurrentView.SelectedView = 0;
		AimTerrainCamera(4.0f, 4.0f, 6.0f, 0.4f, 0.6f, 0, 0.5f);
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		(void)UpdateTerrainLighting(level, 0, 0, 8, 8, 0);
		FogMode = 1;
	}

	void TearDown() override
	{
		TerrainTileTexture = nullptr;
		WaterTexture = nullptr;
		TerrainLoaded = 0;
		tiles->Unload();
		water->Unload();
		ReleaseTexture(tiles);
		ReleaseTexture(water);
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		EndTerrainPicking();
		FogMode = 2;
		CurrentView.SelectedView = -1;
		OpenGLFixture::TearDown();
	}

	void DrawLevel()
	{
		ClearFrame(0, 0, 0);
		ASSERT_EQ(PrepareTerrainView(), 1);
		ComputeTerrainFog();
		DrawSurfaceTerrain();
		DrawLava();
		DrawWater();
	}

	CLevelMap level;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CTexture* tiles = nullptr;
	CTexture* water = nullptr;
};

TEST_F(TerrainDrawTest, LevelMatchesItsStoredPicture)
{
	DrawLevel();
	EXPECT_GT(TrianglesDrawn, 50);
	ExpectStoredImage("TerrainLevel8", ReadFrame());
}

// The middle of each cell projected to the screen picks that cell, whatever its diagonal, on land and on water.
TEST_F(TerrainDrawTest, PickingFindsTheCellUnderAPixel)
{
	struct
	{
		i32 x, y;
	} const cells[] = {{5, 3}, {2, 2}, {4, 4}, {2, 5}, {6, 5}};
	for (const auto& c : cells)
	{
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		ASSERT_EQ(PrepareTerrainView(), 1);
		// The middle of the cell on its own surface: the water where there is water, else the ground.
		float height = 0.0f;
		for (i32 k = 0; k < 4; ++k)
		{
			const i32 i = (c.y + CellCornerDY[k]) * 256 + c.x + CellCornerDX[k];
			const i32 ground = TerrainHeights[i];
			const i32 liquid = WaterLayer[i] & WaterLevelMask;
			height += static_cast<float>(liquid > ground ? liquid : ground) / 1024.0f;
		}
		float point[3];
		ProjectTerrainPoint(point, static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f, height);
		PickPoint[0] = point[0];
		PickPoint[1] = point[1];
		BeginTerrainPicking();
		DrawLevel();
		EndTerrainPicking();
		EXPECT_EQ(PickedCellX, c.x) << c.x << "," << c.y;
		EXPECT_EQ(PickedCellY, c.y) << c.x << "," << c.y;
		EXPECT_EQ(PickedCellLevel, 0);
	}
}
} // namespace
