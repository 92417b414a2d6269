// The 8 x 8 land drawn by the Direct3D and the Glide driver beside the OpenGL driver: the same picture within 2 per
// channel away from edges (Glide's 565 read-back besides).
#include "DriverPicks.h"
#include "TerrainDrawScene.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "gui/KeyboardState.h"
#include "render/Direct3DFixture.h"

#include <string>
#include <vector>

namespace
{
class TerrainDriverCompareTest : public Direct3DFixture
{
protected:
	// The land's lit slopes and fog leave fewer even pixels than the flat test scenes.
	static constexpr i32 LeastCompared = Width * (Height - 1) / 4;

	void SetUp() override
	{
		Direct3DFixture::SetUp();
		// Textures go to the card in 8 bits a channel, as OpenGL keeps them.
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 1);
		// Plain tiles: the orientation row would compare a mipmap choice that each rasteriser makes its own way.
		scene.markedTiles = false;
		scene.SetUp();
	}

	void TearDown() override
	{
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
		Direct3DFixture::TearDown();
		scene.TearDown();
	}

	// The view over the running driver's screen. OpenGL samples a pixel at its middle and its read-back starts a row
	// lower; the other drivers sample on whole coordinates: their view centre moves to sample the same points.
	static void DrawLand()
	{
		CTerrainDrawScene::Aim(Width, Height);
		if (!OpenGLRunning())
		{
			CurrentView.CurrentViewRecord.CenterX -= 0.5f;
			CurrentView.CurrentViewRecord.CenterY -= 1.5f;
		}
		ClearFrame(0, 0, 0);
		CTerrainDrawScene::Draw();
	}

	CTerrainDrawScene scene;
};

TEST_F(TerrainDriverCompareTest, Direct3DDrawsTheLandAsOpenGL)
{
	CFrame openGl;
	CFrame direct3D;
	DrawWithBoth(DrawLand, openGl, direct3D);
	EXPECT_EQ(CompareFrames(openGl, direct3D, 2, LeastCompared), "");
}

// The Glide view lies at the top of its larger screen, where the frame is read: its y grows downward.
TEST_F(TerrainDriverCompareTest, GlideDrawsTheLandAsOpenGL)
{
	EXPECT_EQ(CompareWithGlide(DrawLand, LeastCompared), "");
}

// The cell under the pointer: the pointer that the input poll keeps (1/8 pixel, y from the top) becomes the frame's
// mouse position and pick point, and each driver picks the same cell of the land at each position of the table.
// Guards the mouse position that nothing fed: Direct3D and Glide picked at the screen's corner, OpenGL below it.
TEST_F(TerrainDriverCompareTest, TheCellUnderThePointerIsTheSameOnTheThreeDrivers)
{
	struct SCase
	{
		i32 x, y; ///< pixels from the top left
		i32 cellX, cellY;
	};
	static const SCase cases[] = {
		// The camera of the scene shows the cells of small y at the top of the picture.
		{64, 48, 4, 3}, {20, 80, 1, 5}, {110, 80, 5, 6}, {64, 20, 4, 2}, {30, 30, 2, 1}, {100, 60, 5, 5},
	};
	static std::vector<std::pair<i32, i32>> picked;
	const auto pickEach = []
	{
		CTerrainDrawScene::Aim(Width, Height);
		ClearFrame(0, 0, 0);
		for (const SCase& c : cases)
		{
			PointerX = c.x * 8 + 4;
			PointerY = c.y * 8 + 4;
			UpdateMousePosition();
			BeginTerrainPicking();
			CTerrainDrawScene::Draw();
			EndTerrainPicking();
			picked.emplace_back(PickedCellX, PickedCellY);
		}
	};
	std::vector<std::pair<i32, i32>> expected;
	for (const SCase& c : cases)
	{
		expected.emplace_back(c.cellX, c.cellY);
	}
	ExpectSamePicksOnEachDriver(pickEach, picked, expected,
								[](size_t i) { return std::to_string(cases[i].x) + "," + std::to_string(cases[i].y); });
}
} // namespace
