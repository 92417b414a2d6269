// An 8 x 8 level with a hill, a pond and four ground tiles, prepared by the terrain renderer and drawn through the
// OpenGL driver on an off-screen window: read back against a stored picture, and the cell under a pixel picked.
#include "StoredImage.h"
#include "TerrainDrawScene.h"
#include "engine/terrain/TerrainCells.h"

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
