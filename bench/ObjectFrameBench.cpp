// Frames per second of a skirmish map of the sample data (the two-player highlands) with no unit, 100 or 500 units in
// view, at 1024 x 768 off screen (Mesa's llvmpipe when there is no card), through each of the three drivers (OpenGL,
// Direct3D, Glide), and the milliseconds of each pass of the frame: the view preparation, the terrain (ground, lava,
// water), the objects (their collection, meshes and shadows), the effects (lights, blended triangles, effect
// objects), the interface drawn over the world (status bars and selection marks) and the end of the frame (the swap
// and the read back that waits for the rasteriser). Half the units are selected and show their bars; every unit casts
// the shadow of its outline. Beside the times, the objects and triangles drawn per frame; a frame that draws fewer
// units than the benchmark names, or no land, is an error, not a figure. The program's services are installed as the
// program's start-up installs them (the local player's view among them, without which nothing passes the visibility
// test). Wall-clock time: the rasteriser runs on its own threads; the first frames, which load the textures, are
// drawn before the figures are taken.
//
// Two more scenes draw the 500 units as the game shows them: with the game screen's windows open over the view (the
// top bar, the map and the side panel of the builder's sample interface set, which narrow the view), and in the
// morning haze, with the terrain view distance steered by the frame time as the game's frames steer it.
#include "BenchDrivers.h"
#include "SampleLand.h"
#include "app/ProgramServices.h"
#include "base/CpuInfo.h"
#include "base/FileSystem.h"
#include "base/GameMode.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "controller/GameController.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/ModelSamples.h"
#include "databuilder/SkirmishMaps.h"
#include "databuilder/TextureSamples.h"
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
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/WindowManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "sound/SoundUpdateCounter.h"
#include "world/Active.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 ObjectBenchWidth = 1024;
constexpr i32 ObjectBenchHeight = 768;
constexpr i32 WarmUpFrames = 5;
// The land in view of the skirmish camera draws a few thousand triangles; a frame under this drew no land.
constexpr i32 MinimumLandTriangles = 1000;
// The game screen's windows (top bar, map, panel) draw a few hundred triangles; fewer and a window is missing.
constexpr i32 MinimumWindowTriangles = 100;
// A game tick in the morning phase of the day, when the fog is at its heaviest near the eye.
constexpr u32 HazeTick = 6000;
// The view distance a game starts with; the haze scene steers it from there.
constexpr float StartViewDistance = 50.0f;

/** What the frame shows besides the land and the units. */
enum EFrameScene
{
	eSceneClear, ///< midday, the view over the whole screen
	eScenePanel, ///< midday, the game screen's windows open around the view
	eSceneHaze,  ///< morning haze, the view distance steered by the frame time
};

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
	eTerrain,
	eObjects,
	eEffects,
	eInterface,
	eWindows,
	eEnd,
	ePassCount
};
const char* const PassNames[ePassCount] = {"prepare", "terrain", "objects", "effects", "interface", "windows", "end"};

/** A fresh temporary folder for the scene's data. */
std::filesystem::path SceneDataFolder()
{
	return std::filesystem::temp_directory_path() /
		   ("orvale-object-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

struct CObjectScene
{
	CBenchDrivers drivers;
	CLevelMap* level = nullptr;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CModelPart* model = nullptr;
	std::vector<CBenchUnit*> units;
	std::vector<CTexture*> textures;
	EFrameScene scene = eSceneClear;
	/** The data folder of the game screen's interface set (panel scene), empty otherwise. */
	std::filesystem::path dataFolder;
	int savedGameMode = 0;

	bool Start(i32 driver, i32 unitCount, EFrameScene frameScene)
	{
		scene = frameScene;
		if (!drivers.Use(driver, ObjectBenchWidth, ObjectBenchHeight))
		{
			return false;
		}
		// The services the program's start-up installs: the local player's view, the search stamps and the rest.
		InstallProgramServices();
		level = LoadSampleLand(MakeHighlandsMap());
		model = ModelOfText(SampleBoxMeshText("BenchTank", 0.6f, 0.8f, 0.4f), "BenchTank");
		if (level == nullptr || model == nullptr)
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
		TerrainTileTexture = PlainTexture(tiles, "tiles", 0xFF306030u);
		WaterTexture = PlainTexture(24, "water", 0xC0A06020u);
		LavaTexture = PlainTexture(16, "lava", 0xFF1040C0u);
		SelectionMarkTexture = PlainTexture(1, "select", 0xFF00FF00u);
		// The resource and symbol overlays draw with textures of their own, as the game's data gives them.
		ResourceTexture = PlainTexture(1, "resource", 0xFF00C0FFu);
		SymbolTexture = PlainTexture(16, "symbols", 0xFF8080FFu);
		textures = {TerrainTileTexture,   WaterTexture,    LavaTexture,
					SelectionMarkTexture, ResourceTexture, SymbolTexture};
		TerrainLoaded = 1;
		FogMode = 1;
		(void)UpdateTerrainLighting(*level, level->x0, level->y0, level->x1, level->y1, 0);
		InitDayPhaseTable();
		SetDayLight(scene == eSceneHaze ? HazeTick : 9000, 0, 0.3f);
		// The fog colour of the day's phase, as each view of the game's frame sets it.
		float fog[3];
		for (i32 c = 0; c < 3; ++c)
		{
			fog[c] = DayLight.FogColor[c] * ColorScale;
		}
		CRenderDriver::SetFogColor(fog);
		TerrainViewDistance = StartViewDistance;

		const i32 cx = (level->x0 + level->x1) / 2, cy = (level->y0 + level->y1) / 2;
		i32 camera = 0;
		if (scene == eScenePanel)
		{
			if (!OpenGameScreen())
			{
				return false;
			}
			camera = Interface.views[0] != nullptr ? Interface.views[0]->CurrentCamera() : -1;
			if (camera < 0)
			{
				return false;
			}
		}
		else
		{
			SetCameraCount(1);
			Views.SetSize(1, -1, 0);
			const i32 rect[4] = {0, 0, ObjectBenchWidth, ObjectBenchHeight};
			Views[0].SetRect(rect, 0);
			Views[0].Enabled = 1;
		}
		CamerasActive = 1;
		InitCamera(camera, 0, cx, cy, 0, 1);
		PlaceCamera(Cameras[camera], -1.0f, -1.0f, CameraLimits.MaxDistance, 0.6f, CameraLimits.MaxTilt);
		if (SelectView(0) == 0)
		{
			return false;
		}
		// 25 x 20 units around the view's target, two to a cell where the land is dense enough.
		for (i32 i = 0; i < unitCount; ++i)
		{
			CBenchUnit* unit = new CBenchUnit;
			unit->flags |= CWorldObject::eFlagAttached | (i % 2 ? CActive::eFlagSelected : 0u);
			unit->model = model;
			model->AddRef();
			unit->singleCell = 1;
			unit->visibilityMask = 0xFFFF;
			unit->owner.Set(&levelPlayer);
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

	/**
	 * The game screen of a custom game over the builder's sample interface set, written into a data folder of the
	 * scene's own: the top bar, the map window and the side panel open, the main view between them.
	 */
	bool OpenGameScreen()
	{
		dataFolder = SceneDataFolder();
		CDataSet data((dataFolder / "data").string());
		AddTextureSamples(data);
		AddGuiSamples(data);
		AddInterfaceSetSamples(data);
		data.WriteArchives();
		data.WriteMachineRegistry((dataFolder / "machine.reg").string(), (dataFolder / "data").string());
		RegistrySetPaths((dataFolder / "user.reg").c_str(), (dataFolder / "machine.reg").c_str());
		if (data.GetFailures() != 0)
		{
			return false;
		}
		CreateFileSystem();
		ResetInterfaceState();
		savedGameMode = GameMode;
		GameMode = eModeCustom;
		// The bar at the top and the panel on the right, the map window above it; no extra views.
		InterfaceFlags = (InterfaceFlags & ~0xFu) | 3u | eFlagPanelShown | eFlagMapShown;
		(void)InitInterface(ObjectBenchWidth, ObjectBenchHeight, "InterfaceRIR", 0);
		InterfaceMode = 1;
		CreateInterfaceViews();
		return InitInterface(ObjectBenchWidth, ObjectBenchHeight, "InterfaceRIR", 0) == 1 &&
			   Interface.panelWindow != nullptr && Interface.mapWindow != nullptr;
	}

	void Stop()
	{
		ClearCellGrid();
		for (CBenchUnit* unit : units)
		{
			unit->owner.Set(nullptr);
			unit->Release();
		}
		ReleaseModel(model);
		for (CTexture* texture : textures)
		{
			ReleaseTexture(texture);
		}
		TerrainTileTexture = WaterTexture = LavaTexture = SelectionMarkTexture = ResourceTexture = SymbolTexture =
			nullptr;
		if (!dataFolder.empty())
		{
			ResetInterfaceState();
			(void)ShutdownWindowManager();
			ReleaseTextureHoldList();
			GameMode = savedGameMode;
			DestroyFileSystem();
			RegistrySetPaths(nullptr, nullptr);
			std::error_code error;
			std::filesystem::remove_all(dataFolder, error);
			dataFolder.clear();
		}
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		delete level;
		drivers.Close();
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

/** The time of each pass of the frame, summed over the frames drawn. */
struct CPassTimes
{
	double seconds[ePassCount] = {};
	i64 frames = 0, drawn = 0, triangles = 0;
	/** The fewest objects, land triangles and window triangles one frame drew. */
	i64 fewestDrawn = -1, fewestLand = -1, fewestWindows = -1;
	/** The terrain view distances of the frames drawn, summed. */
	double viewDistance = 0.0;
};

void KeepFewest(i64& fewest, i64 value)
{
	fewest = fewest < 0 || value < fewest ? value : fewest;
}

/** Draws one frame of the scene's view, adding the time of each pass to @p times. */
void DrawTimedFrame(EFrameScene scene, CPassTimes& times)
{
	const u64 frameStart = ReadTimeStamp();
	const float clear[4] = {0.0f, 0.0f, 0.0f, ColorScale};
	double* seconds = times.seconds;
	TrianglesDrawn = 0;
	(void)CRenderDriver::BeginFrame(clear, 1);
	++FrameNumber;
	DeferredTriangleCount = 0;
	SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
	if (scene != eSceneHaze)
	{
		TerrainViewDistance = StartViewDistance;
	}
	times.viewDistance += TerrainViewDistance;
	BuildViewMatrix();
	i32 prepared = 0;
	Timed(seconds[ePrepare],
		  [&]
		  {
			  prepared = PrepareTerrainView();
			  if (prepared)
			  {
				  ComputeTerrainFog();
				  CollectVisibleObjects(0, 0);
			  }
		  });
	if (prepared)
	{
		const i64 before = TrianglesDrawn;
		Timed(seconds[eTerrain],
			  []
			  {
				  DrawSurfaceTerrain();
				  DrawLava();
			  });
		KeepFewest(times.fewestLand, TrianglesDrawn - before);
		CSharedObject* underCursor = nullptr;
		Timed(seconds[eObjects], [&] { DrawObjects(underCursor, 0); });
		Timed(seconds[eTerrain], [] { DrawWater(); });
		Timed(seconds[eObjects], [] { DrawObjectShadows(); });
		Timed(seconds[eEffects],
			  []
			  {
				  CRenderDriver::SetFog(0);
				  DrawObjectLights();
				  CRenderDriver::SetFog(1);
				  FlushBlended();
				  DrawEffectObjects();
				  FlushBlended();
				  CRenderDriver::SetBlendNone();
			  });
		Timed(seconds[eInterface], [] { DrawObjectMarks(nullptr); });
		const i64 drawn = SolidObjectList.count;
		times.drawn += drawn;
		KeepFewest(times.fewestDrawn, drawn);
	}
	else
	{
		times.fewestDrawn = times.fewestLand = 0;
	}
	if (scene == eScenePanel)
	{
		// The game screen's windows over the views, as the frame draws the interface after them.
		CRenderDriver::SetDepthTest(1);
		CRenderDriver::SetBlendNone();
		const i64 before = TrianglesDrawn;
		Timed(seconds[eWindows], [] { DrawInterface(); });
		KeepFewest(times.fewestWindows, TrianglesDrawn - before);
	}
	times.triangles += TrianglesDrawn;
	Timed(seconds[eEnd], [] { FinishBenchFrame(1); });
	++times.frames;
	if (scene == eSceneHaze)
	{
		RecordFrameTime(ReadTimeStamp() - frameStart);
	}
}

/** Draws frames of @p scene with @p unitCount units through @p driver for the benchmark's iterations. */
void RunSkirmishFrames(benchmark::State& state, i32 driver, i32 unitCount, EFrameScene scene)
{
	CObjectScene objects;
	if (!objects.Start(driver, unitCount, scene))
	{
		state.SkipWithError("the driver, the skirmish land, the unit model or the game screen did not start");
		objects.Stop();
		return;
	}
	state.SetLabel(BenchDriverNames[driver]);
	// The first frames load every texture into the driver: warm-up, not counted. The haze scene's view distance
	// starts over from the game's start value after them, and its frame-time ring with it.
	CPassTimes warmUp;
	for (i32 i = 0; i < WarmUpFrames; ++i)
	{
		DrawTimedFrame(scene, warmUp);
	}
	TerrainViewDistance = StartViewDistance;
	FrameTimeRing = SFrameTimeRing{};
	CPassTimes times;
	for (auto _ : state)
	{
		DrawTimedFrame(scene, times);
	}
	const i64 frames = times.frames;
	const double* seconds = times.seconds;
	const i64 drawn = times.drawn;
	objects.Stop();
	// A frame that holds less than the benchmark names gives no figure.
	if (times.fewestDrawn < unitCount || times.fewestLand < MinimumLandTriangles ||
		(scene == eScenePanel && times.fewestWindows < MinimumWindowTriangles))
	{
		std::string error = "a frame drew " + std::to_string(times.fewestDrawn) + " of " + std::to_string(unitCount) +
							" units and " + std::to_string(times.fewestLand) + " land triangles";
		if (scene == eScenePanel)
		{
			error += " and " + std::to_string(times.fewestWindows) + " window triangles";
		}
		state.SkipWithError(error.c_str());
		return;
	}
	const double count = frames > 0 ? static_cast<double>(frames) : 1.0;
	state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
	state.counters["objects"] = static_cast<double>(drawn) / count;
	state.counters["triangles"] = static_cast<double>(times.triangles) / count;
	state.counters["view"] = times.viewDistance / count;
	for (i32 p = 0; p < ePassCount; ++p)
	{
		state.counters[std::string(PassNames[p]) + "_ms"] = 1000.0 * seconds[p] / count;
	}
}

void BM_SkirmishFrame(benchmark::State& state)
{
	RunSkirmishFrames(state, static_cast<i32>(state.range(0)), static_cast<i32>(state.range(1)), eSceneClear);
}
BENCHMARK(BM_SkirmishFrame)
	->ArgNames({"driver", "units"})
	->ArgsProduct({{eBenchOpenGL, eBenchDirect3D, eBenchGlide}, {0, 100, 500}})
	->Unit(benchmark::kMillisecond)
	->MinTime(3.0)
	->UseRealTime();

// The 500 units with the game screen's windows open around the view.
void BM_SkirmishPanelFrame(benchmark::State& state)
{
	RunSkirmishFrames(state, static_cast<i32>(state.range(0)), static_cast<i32>(state.range(1)), eScenePanel);
}
BENCHMARK(BM_SkirmishPanelFrame)
	->ArgNames({"driver", "units"})
	->ArgsProduct({{eBenchOpenGL, eBenchDirect3D, eBenchGlide}, {500}})
	->Unit(benchmark::kMillisecond)
	->MinTime(3.0)
	->UseRealTime();

// The 500 units in the morning haze, the view distance steered by the frame time.
void BM_SkirmishHazeFrame(benchmark::State& state)
{
	RunSkirmishFrames(state, static_cast<i32>(state.range(0)), static_cast<i32>(state.range(1)), eSceneHaze);
}
BENCHMARK(BM_SkirmishHazeFrame)
	->ArgNames({"driver", "units"})
	->ArgsProduct({{eBenchOpenGL, eBenchDirect3D, eBenchGlide}, {500}})
	->Unit(benchmark::kMillisecond)
	->MinTime(3.0)
	->UseRealTime();
} // namespace
