// Frames per second of the sample level with 500 units in view through the OpenGL driver at 1024 x 768 off screen
// (Mesa's llvmpipe when there is no card), and the share of the frame that each pass takes: the view preparation,
// the ground, the object collection, the objects, the water, the shadows and lights, the blended triangles and
// effects, the status bars, and the end of the frame (the swap, where the rasteriser catches up). Half the units are
// selected and show their bars; every unit casts a shadow cast from its outline. Wall-clock time: the rasteriser runs
// on its own threads.
#include "SampleLand.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "controller/GameController.h"
#include "databuilder/ModelSamples.h"
#include "engine/frame/FogMode.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/object/EffectObjects.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/object/StatusBars.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDriver.h"
#include "world/Active.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 ObjectBenchWidth = 1024;
constexpr i32 ObjectBenchHeight = 768;
constexpr i32 UnitCount = 500;

/** A unit of the benchmark: an active object that casts the shadow of its outline. */
class CBenchUnit : public CActive
{
public:
	i32 GetGroundMarkKind() override { return 6; }
};

CTexture* PlainTexture(u32 count, const char* name, u32 colour)
{
	CTexture* texture = CreateTexture(64, 64, count, 0, name);
	for (u32 i = 0; i < count; ++i)
	{
		texture->Images[static_cast<i32>(i)].Fill(colour + i * 0x030201u);
	}
	return texture;
}

/** A model read from a model text in memory, or null. */
CModelPart* ModelOfText(const std::string& text, const char* name)
{
	u8* data = static_cast<u8*>(AllocZeroed(text.size() + 1));
	std::memcpy(data, text.data(), text.size());
	u32 size = static_cast<u32>(text.size());
	CModelPart* model = nullptr;
	{
		CMemoryStream stream(&data, &size, CStream::eModeRead);
		model = ReadModelText(stream, name);
	}
	FreeMemory(data);
	return model;
}

/** The passes timed, in frame order. */
enum EObjectPass
{
	ePrepare,
	eGround,
	eCollect,
	eObjects,
	eWater,
	eShadows,
	eEffects,
	eMarks,
	eEnd,
	ePassCount
};
const char* const PassNames[ePassCount] = {"prepare", "ground",  "collect", "objects", "water",
										   "shadows", "effects", "marks",   "end"};

struct CObjectScene
{
	WindowHandle window = nullptr;
	CLevelMap* level = nullptr;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CModelPart* model = nullptr;
	std::vector<CBenchUnit*> units;
	std::vector<CTexture*> textures;

	bool Start()
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		window = CreateMainWindow("Object benchmark", ObjectBenchWidth, ObjectBenchHeight);
		if (window == nullptr)
		{
			return false;
		}
		AllocateRenderBuffers();
		if (StartOpenGLContext(OpenGLLibraryName, window, 0, ObjectBenchWidth, ObjectBenchHeight, 32, 3) == 0)
		{
			return false;
		}
		level = LoadSampleLand();
		model = ModelOfText(SampleBoxMeshText("BenchTank", 0.6f, 0.8f, 0.4f), "BenchTank");
		if (level == nullptr || model == nullptr)
		{
			return false;
		}
		InitSearchStampSources();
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
		TerrainTileTexture = PlainTexture(tiles, "tiles", 0xFF306030u);
		WaterTexture = PlainTexture(24, "water", 0xC0A06020u);
		LavaTexture = PlainTexture(16, "lava", 0xFF1040C0u);
		SelectionMarkTexture = PlainTexture(1, "select", 0xFF00FF00u);
		textures = {TerrainTileTexture, WaterTexture, LavaTexture, SelectionMarkTexture};
		TerrainLoaded = 1;
		FogMode = 1;
		(void)UpdateTerrainLighting(*level, level->x0, level->y0, level->x1, level->y1, 0);
		InitDayPhaseTable();
		SetDayLight(9000, 0, 0.3f);

		SetCameraCount(1);
		Views.SetSize(1, -1, 0);
		const i32 rect[4] = {0, 0, ObjectBenchWidth, ObjectBenchHeight};
		Views[0].SetRect(rect, 0);
		Views[0].Enabled = 1;
		CamerasActive = 1;
		const i32 cx = (level->x0 + level->x1) / 2, cy = (level->y0 + level->y1) / 2;
		InitCamera(0, 0, cx, cy, 0, 1);
		PlaceCamera(Cameras[0], -1.0f, -1.0f, CameraLimits.MaxDistance, 0.6f, CameraLimits.MaxTilt);
		if (SelectView(0) == 0)
		{
			return false;
		}
		// 25 x 20 units around the view's target, two to a cell where the land is dense enough.
		for (i32 i = 0; i < UnitCount; ++i)
		{
			CBenchUnit* unit = new CBenchUnit;
			unit->flags |= CWorldObject::eFlagAttached | (i % 2 ? CActive::eFlagSelected : 0u);
			unit->model = model;
			model->AddRef();
			unit->singleCell = 1;
			unit->visibilityMask = 0xFFFF;
			unit->owner = &levelPlayer;
			unit->maxHitPoints = 100;
			unit->hitPoints = static_cast<u16>(20 + i % 80);
			unit->direction = static_cast<u8>(i * 37);
			const i32 x = cx - 6 + (i % 25) / 2, y = cy - 5 + (i / 25) / 2;
			unit->position = CPosition{static_cast<u16>(x * 256 + 64 + 128 * (i % 2)),
									   static_cast<u16>(y * 256 + 64 + 128 * ((i / 25) % 2)),
									   static_cast<u16>(TerrainHeights[CellIndex(x, y)])};
			if (AddToBlockObjectList(unit, x >> 2, y >> 2) == 0)
			{
				return false;
			}
			units.push_back(unit);
		}
		return true;
	}

	void Stop()
	{
		ClearCellGrid();
		for (CBenchUnit* unit : units)
		{
			unit->owner = nullptr;
			unit->Release();
		}
		ReleaseModel(model);
		for (CTexture* texture : textures)
		{
			ReleaseTexture(texture);
		}
		TerrainTileTexture = WaterTexture = LavaTexture = SelectionMarkTexture = nullptr;
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		delete level;
		StopOpenGL();
		FreeRenderBuffers();
		DestroyMainWindow(window);
	}
};

/** Times one pass into @p seconds. */
template <class Pass>
void Timed(double& seconds, Pass pass)
{
	const auto start = std::chrono::steady_clock::now();
	pass();
	seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FlushBlended()
{
	CRenderDriver::SetDepthWrite(0);
	CRenderDriver::FlushDeferredTriangles(0);
	CRenderDriver::SetDepthWrite(1);
	DeferredTriangleCount = 0;
}

void BM_SampleLevelWithUnits(benchmark::State& state)
{
	CObjectScene scene;
	if (!scene.Start())
	{
		state.SkipWithError("the OpenGL driver, the sample land or the unit model did not start");
		return;
	}
	const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	double seconds[ePassCount] = {};
	i64 frames = 0, drawn = 0;
	for (auto _ : state)
	{
		(void)CRenderDriver::BeginFrame(clear, 1);
		++FrameNumber;
		DeferredTriangleCount = 0;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		TerrainViewDistance = 50.0f;
		BuildViewMatrix();
		i32 prepared = 0;
		Timed(seconds[ePrepare],
			  [&]
			  {
				  prepared = PrepareTerrainView();
				  if (prepared)
				  {
					  ComputeTerrainFog();
				  }
			  });
		if (prepared)
		{
			Timed(seconds[eCollect], [] { CollectVisibleObjects(0, 0); });
			Timed(seconds[eGround],
				  []
				  {
					  DrawSurfaceTerrain();
					  DrawLava();
				  });
			CSharedObject* underCursor = nullptr;
			Timed(seconds[eObjects], [&] { DrawObjects(underCursor, 0); });
			Timed(seconds[eWater], [] { DrawWater(); });
			Timed(seconds[eShadows],
				  []
				  {
					  DrawObjectShadows();
					  CRenderDriver::SetFog(0);
					  DrawObjectLights();
					  CRenderDriver::SetFog(1);
				  });
			Timed(seconds[eEffects],
				  []
				  {
					  FlushBlended();
					  DrawEffectObjects();
					  FlushBlended();
				  });
			Timed(seconds[eMarks], [] { DrawObjectMarks(nullptr); });
			drawn += SolidObjectList.count;
		}
		Timed(seconds[eEnd], [] { (void)CRenderDriver::EndFrame(1); });
		++frames;
	}
	double total = 0.0;
	for (double s : seconds)
	{
		total += s;
	}
	state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
	state.counters["units"] = frames > 0 ? static_cast<double>(drawn) / static_cast<double>(frames) : 0.0;
	for (i32 p = 0; p < ePassCount; ++p)
	{
		state.counters[std::string("%") + PassNames[p]] = total > 0.0 ? 100.0 * seconds[p] / total : 0.0;
	}
	scene.Stop();
}
BENCHMARK(BM_SampleLevelWithUnits)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
