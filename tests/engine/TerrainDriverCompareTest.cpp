// The 8 x 8 land drawn by the Direct3D and the Glide driver beside the OpenGL driver: the same picture within 2 per
// channel away from edges (Glide's 565 read-back besides).
#include "TerrainDrawScene.h"
#include "render/Direct3DFixture.h"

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
} // namespace
