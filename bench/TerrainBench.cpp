// Frames per second of the sample level's land through the OpenGL driver at 1024 x 768 off screen (Mesa's llvmpipe
// when there is no card), each frame cleared, prepared (view preparation and fog), drawn (ground, lava, water) and
// swapped; beside it the time of the view preparation alone and the triangles drawn. The program's services are
// installed as its start-up installs them (the local player's view among them, without which the terrain walk draws
// nothing); a frame of the land that draws no land is an error, not a figure. Wall-clock time: the rasteriser runs on
// its own threads.
#include "SampleLand.h"
#include "app/ProgramServices.h"
#include "controller/GameController.h"
#include "engine/frame/FogMode.h"
#include "engine/light/DayLight.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/TerrainSet.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "render/opengl/OpenGLDriver.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 BenchWidth = 1024;
constexpr i32 BenchHeight = 768;
// The sample land in view draws about 4,300 triangles; a frame under this drew no land.
constexpr i32 MinimumLandTriangles = 1000;

CTexture* FilledTexture(u32 count, const char* name, u32 base)
{
	CTexture* texture = CreateTexture(64, 64, count, 0, name);
	for (u32 i = 0; i < count; ++i)
	{
		CTextureImage& image = texture->Images[static_cast<i32>(i)];
		for (u32 t = 0; t < image.Width * image.Height; ++t)
		{
			image.Pixels[t] = base + (i * 0x0A0D07u & 0x3F3F3Fu) + ((t / 64 + t) % 7) * 0x020202u;
		}
	}
	return texture;
}

/** The land, textures, camera and local player of the benchmark; the OpenGL driver started. */
struct CLandScene
{
	WindowHandle window = nullptr;
	CLevelMap* level = nullptr;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;

	bool Start()
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		window = CreateMainWindow("Terrain benchmark", BenchWidth, BenchHeight);
		if (window == nullptr)
		{
			return false;
		}
		// The services the program's start-up installs, and the engine's textures and terrain walk, as its start of a
		// driver installs them.
		InstallProgramServices();
		InstallRenderServices();
		AllocateRenderBuffers();
		if (StartOpenGLContext(OpenGLLibraryName, window, 0, BenchWidth, BenchHeight, 32, 3) == 0)
		{
			return false;
		}
		level = LoadSampleLand();
		if (level == nullptr)
		{
			return false;
		}
		LevelTable[0] = level;
		CurrentLevel = level;
		levelPlayer.player = &player;
		levelPlayer.visionMask = player.ownBit;
		controller.localPlayer = &levelPlayer;
		GameController = &controller;
		u32 tiles = 1;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			const u32 tile = (TerrainTiles[i] & 0x1FF) + 1;
			tiles = tile > tiles ? tile : tiles;
		}
		TerrainTileTexture = FilledTexture(tiles, "tiles", 0xFF306030u);
		WaterTexture = FilledTexture(24, "water", 0xC0A06020u);
		LavaTexture = FilledTexture(16, "lava", 0xFF1040C0u);
		TerrainLoaded = 1;
		FogMode = 1;
		(void)UpdateTerrainLighting(*level, level->x0, level->y0, level->x1, level->y1, 0);
		InitDayPhaseTable();
		SetDayLight(9000, 0, 0.3f);

		// The game's view: the farthest distance and steepest tilt the camera limits allow, over the middle.
		SetCameraCount(1);
		Views.SetSize(1, -1, 0);
		const i32 rect[4] = {0, 0, BenchWidth, BenchHeight};
		Views[0].SetRect(rect, 0);
		Views[0].Enabled = 1;
		CamerasActive = 1;
		InitCamera(0, 0, (level->x0 + level->x1) / 2, (level->y0 + level->y1) / 2, 0, 1);
		PlaceCamera(Cameras[0], -1.0f, -1.0f, CameraLimits.MaxDistance, 0.6f, CameraLimits.MaxTilt);
		return SelectView(0) != 0;
	}

	void Stop()
	{
		ReleaseTexture(TerrainTileTexture);
		ReleaseTexture(WaterTexture);
		ReleaseTexture(LavaTexture);
		TerrainTileTexture = WaterTexture = LavaTexture = nullptr;
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		delete level;
		StopOpenGL();
		FreeRenderBuffers();
		DestroyMainWindow(window);
	}
};

// Argument 1 draws the land; 0 only clears and swaps the frame, the floor under the land's figure.
void BM_SampleLandFrame(benchmark::State& state)
{
	const bool land = state.range(0) != 0;
	CLandScene scene;
	if (!scene.Start())
	{
		state.SkipWithError("the OpenGL driver or the sample land did not start");
		return;
	}
	const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	double prepareSeconds = 0.0;
	i64 triangles = 0;
	i64 fewest = -1;
	i64 frames = 0;
	for (auto _ : state)
	{
		(void)CRenderDriver::BeginFrame(clear, 1);
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		// The view distance as the frame time leaves it on a steady 60 frames a second: the game's start value.
		TerrainViewDistance = 50.0f;
		TrianglesDrawn = 0;
		if (land)
		{
			const auto start = std::chrono::steady_clock::now();
			if (PrepareTerrainView() != 0)
			{
				ComputeTerrainFog();
			}
			prepareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			DrawSurfaceTerrain();
			DrawLava();
			DrawWater();
		}
		(void)CRenderDriver::EndFrame(1);
		triangles += TrianglesDrawn;
		fewest = fewest < 0 || TrianglesDrawn < fewest ? TrianglesDrawn : fewest;
		++frames;
	}
	scene.Stop();
	if (land && fewest < MinimumLandTriangles)
	{
		const std::string error = "a frame drew " + std::to_string(fewest) + " triangles of land";
		state.SkipWithError(error.c_str());
		return;
	}
	state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
	state.counters["prepare_ms"] = frames > 0 ? prepareSeconds * 1000.0 / static_cast<double>(frames) : 0.0;
	state.counters["triangles"] = frames > 0 ? static_cast<double>(triangles) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_SampleLandFrame)->ArgName("land")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
