// An 8 x 8 level with a hill, a pond and four ground tiles, prepared by the terrain renderer and drawn through the
// OpenGL driver on an off-screen window: read back against a stored picture, and the cell under a pixel picked.
#include "StoredImage.h"
#include "TerrainDrawScene.h"
#include "engine/light/DayLight.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/terrain/TerrainGrid.h"
#include "render/SceneLight.h"

namespace
{
class TerrainDrawTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		OpenGLFixture::SetUp();
		scene.SetUp();
		CTerrainDrawScene::Aim(Width, Height);
	}

	void TearDown() override
	{
		scene.TearDown();
		OpenGLFixture::TearDown();
	}

	static void DrawLevel()
	{
		ClearFrame(0, 0, 0);
		CTerrainDrawScene::Draw();
	}

	CTerrainDrawScene scene;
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

namespace
{
// Land in the full light of the day, drawn without and then with a point light one cell above a vertex.
class TerrainSunlitLightTest : public TerrainDrawTest
{
protected:
	void SetUp() override
	{
		TerrainDrawTest::SetUp();
		InitDayPhaseTable();
		// The start of the bright day, the sun at its highest.
		SetDayLight(DayTicks * 258 / DaySteps - 43, 0, 0);
		FogMode = 2;
		GraphCloudShadows = 0;
	}

	/** The frame of the land with, when @p lit, a light of @p colour one cell above vertex (x, y). */
	static std::vector<u32> DrawWithLight(bool lit, i32 x, i32 y, const float* colour)
	{
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		ClearFrame(0, 0, 0);
		EXPECT_EQ(PrepareTerrainView(), 1);
		ComputeTerrainFog();
		if (lit)
		{
			AddTerrainLight3D(x * 256, y * 256, TerrainHeights[y * 256 + x] + 256, colour[0], colour[1], colour[2]);
		}
		DrawSurfaceTerrain();
		DrawLava();
		DrawWater();
		return ReadFrame();
	}

	/** Channel @p c (0 red) of the pixel of @p frame where ground vertex (x, y) lies; the read-back rows run up. */
	static i32 GroundChannel(const std::vector<u32>& frame, i32 x, i32 y, i32 c)
	{
		float point[3];
		ProjectTerrainPoint(point, static_cast<float>(x), static_cast<float>(y),
							static_cast<float>(TerrainHeights[y * 256 + x]) / 256.0f);
		const i32 px = static_cast<i32>(point[0]);
		const i32 py = ImageHeight - 1 - static_cast<i32>(point[1]);
		EXPECT_TRUE(px >= 0 && px < ImageWidth && py >= 0 && py < ImageHeight) << x << "," << y;
		if (px < 0 || px >= ImageWidth || py < 0 || py >= ImageHeight)
		{
			return -1;
		}
		return static_cast<i32>((frame[static_cast<size_t>(py * ImageWidth + px)] >> (8 * c)) & 0xFF);
	}
};
} // namespace

// At the height of the day level ground is lit below full brightness, so an explosion's light (the sample
// explosion's colour at half its life's strength) shows on it; on a slope facing the sun red and green are at full
// brightness already and stay as they were.
TEST_F(TerrainSunlitLightTest, ExplosionLightBrightensLevelGroundAtMidday)
{
	const float colour[3] = {1.5f, 1.05f, 0.45f};
	const std::vector<u32> day = DrawWithLight(false, 4, 5, colour);
	const std::vector<u32> lit = DrawWithLight(true, 4, 5, colour);
	const i32 least[3] = {16, 8, 4};
	for (i32 c = 0; c < 3; ++c)
	{
		EXPECT_GE(GroundChannel(lit, 4, 5, c), GroundChannel(day, 4, 5, c) + least[c]) << "channel " << c;
	}
	for (i32 c = 0; c < 2; ++c)
	{
		EXPECT_NEAR(GroundChannel(lit, 5, 4, c), GroundChannel(day, 5, 4, c), 1) << "channel " << c;
	}
}
