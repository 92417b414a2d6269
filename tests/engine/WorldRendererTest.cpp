// The world renderer on the OpenGL driver of an off-screen window: its start from the registry's graphics settings,
// the frame counter, the text overlay read back from the picture and the sample level's sky at four hours of the day.
#include "engine/frame/WorldRenderer.h"

#include "../level/LevelFixture.h"
#include "StoredImage.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Session.h"
#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "databuilder/DataSet.h"
#include "databuilder/ModelSamples.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/TextureSamples.h"
#include "engine/EngineConsole.h"
#include "engine/effect/Effect.h"
#include "engine/effect/EffectDraw.h"
#include "engine/frame/FogMode.h"
#include "engine/frame/GameModeSwitch.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/overlay/OverlayFont.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "objects/AttachedObject.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "objects/PassiveObject.h"
#include "objects/TrailRecord.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"
#include "sound/SoundUpdateCounter.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"

#include <cmath>
#include <string>

namespace
{
void SetUserValue(const char* key, const char* name, u32 value)
{
	const std::string path = std::string(RegistryProgramKey) + "\\" + key;
	HKEY handle = nullptr;
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &handle), eRegSuccess);
	ASSERT_EQ(RegSetValueEx(handle, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
	RegCloseKey(handle);
}

void SetUserText(const char* key, const char* name, const char* text)
{
	const std::string path = std::string(RegistryProgramKey) + "\\" + key;
	HKEY handle = nullptr;
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &handle), eRegSuccess);
	ASSERT_EQ(RegSetValueEx(handle, name, REG_SZ, text, static_cast<u32>(std::strlen(text) + 1)), eRegSuccess);
	RegCloseKey(handle);
}

bool UserHasValue(const char* key, const char* name)
{
	const std::string path = std::string(RegistryProgramKey) + "\\" + key;
	HKEY handle = nullptr;
	if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != eRegSuccess)
	{
		return false;
	}
	u32 value = 0;
	u32 size = sizeof(value);
	const bool found = RegQueryValueEx(handle, name, nullptr, &value, &size) == eRegSuccess;
	RegCloseKey(handle);
	return found;
}

/** The picture's pixel at (x, y) from the top left, red in bits 0-7, alpha dropped. */
u32 ScreenPixel(i32 x, i32 y)
{
	u32 pixel = 0;
	CRenderDriver::ReadScreenRect(x, y, x, y, &pixel);
	return pixel & 0xFFFFFF;
}

/**
 * The sample levels in a data folder, a window, the OpenGL device listed and stored as the chosen one under
 * `Graphics\Default`; each test starts the renderer itself.
 */
class WorldRendererTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		window = CreateMainWindow("World renderer test", 640, 480);
		ASSERT_NE(window, nullptr);
		ClearRenderDevices();
		EnumerateRenderDevices(window);
		ASSERT_GE(RenderDevices.count, 1);
		CRenderDevice* device = RenderDevices[RenderDevices.count - 1];
		ASSERT_EQ(device->Kind, eDeviceOpenGL);
		ASSERT_NE(device->Modes, nullptr);
		SetUserText("Graphics\\Default", "Renderer", device->Name.Text());
		SetUserValue("Graphics\\Default", "Width", static_cast<u32>(device->Modes->Width));
		SetUserValue("Graphics\\Default", "Height", static_cast<u32>(device->Modes->Height));
		SetUserValue("Graphics\\Default", "BitDepth", static_cast<u32>(device->Modes->BitsPerPixel));
		savedGameMode = GameMode;
		// The session's switch, as the program's start-up installs it: the first frame moves to the front end.
		GameModeSwitch = &SetGameMode;
		GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
		CalibrationPending = 1;
		// The cursor in the bottom-right corner, away from the overlay and the middle of the picture.
		PointerX = 600 * 8;
		PointerY = 440 * 8;
	}

	void TearDown() override
	{
		StopWorldRenderer();
		ResetCameras();
		CurrentView.SelectedView = -1;
		CurrentView.CurrentCamera = CCamera();
		GameModeSwitch = nullptr;
		GameMode = savedGameMode;
		GameTickCounter = 0;
		DisplayShow = 0;
		(void)DisplayClear();
		GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
		PointerX = PointerY = 0;
		DestroyMainWindow(window);
		window = nullptr;
		CLevelFixture::TearDown();
	}

	/** The sample level in slot 0 with one full-screen view on one camera at its centre; a campaign game. */
	void ShowSampleLevel()
	{
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
		CLevelMap* level = LevelTable[0];
		ASSERT_NE(level, nullptr);
		SetCameraCount(1);
		Views.SetSize(1, -1, 0);
		const i32 rect[4] = {0, 0, ScreenWidth, ScreenHeight};
		Views[0].SetRect(rect, 0);
		Views[0].Enabled = 1;
		CamerasActive = 1;
		InitCamera(0, 0, (level->x0 + level->x1) / 2, (level->y0 + level->y1) / 2, 0, 1);
		CurrentView.SelectedView = 0;
		GameMode = eModeCampaign;
	}

	/**
	 * The sample models and textures as the data builder writes them, the renderer started and the sample level shown
	 * at midday with all its land in view, shadows on and the cursor off the picture.
	 */
	void ShowSampleModels()
	{
		{
			CDataSet data(DataRoot());
			AddModelSamples(data, ReferencedModelNames(BuildSampleParameters()));
			AddTextureSamples(data);
			ASSERT_EQ(data.GetFailures(), 0);
		}
		Rescan();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		InitSearchStampSources();
		ASSERT_EQ(StartWorldRenderer(window), 1);
		ShowSampleLevel();
		std::memset(FogPlane, 0, sizeof(FogPlane));
		GameTickCounter = 9000;
		TerrainViewDistance = 40.0f;
		ShowShadows = 1;
		PointerX = PointerY = -8000; // the pointer off the picture
	}

	WindowHandle window = nullptr;
	int savedGameMode = 0;
};
} // namespace

TEST_F(WorldRendererTest, StartsFromTheRegistrysGraphicsSettingsOnOpenGL)
{
	SetUserValue("Graphics\\Textures", "ManualAdjust", 1);
	SetUserValue("Graphics\\Textures", "AdjustXYLeft", 384);
	SetUserValue("Graphics\\Textures", "AdjustXYRight", static_cast<u32>(-384));
	SetUserValue("Graphics\\Textures", "AdjustUVLeft", 255);
	ASSERT_EQ(StartWorldRenderer(window), 1);
	EXPECT_EQ(DriverRunning, 1);
	EXPECT_EQ(ActiveDriverKind, eDeviceOpenGL);
	EXPECT_EQ(ScreenWidth, RenderDevices[RenderDevices.count - 1]->Modes->Width);
	EXPECT_FLOAT_EQ(GraphX1, 1.0f);
	EXPECT_FLOAT_EQ(GraphX2, -1.0f) << "the division truncates toward zero";
	EXPECT_FLOAT_EQ(GraphS1, 0.0f);
	EXPECT_EQ(CalibrationPending, 0);
	EXPECT_FLOAT_EQ(AdjustXYLeft, 1.0f) << "the windows take the hand-set adjustment too";
	EXPECT_FLOAT_EQ(AdjustXYRight, -1.0f);
	EXPECT_TRUE(UserHasValue("Processor", "Variri")) << "a missing value is written with its default";
	EXPECT_TRUE(UserHasValue("Graphics", "GammaCorrection"));
	EXPECT_NE(BannerAtlas, nullptr);
	EXPECT_NE(OverlayFontTextures[1], nullptr);
	EXPECT_EQ(CRenderDriver::TransformVertices, CRenderDriver::TransformVerticesX87);

	// A second start of the same device stops the running one first.
	StartRenderer(RenderDevices.count - 1, window);
	EXPECT_EQ(DriverRunning, 1);
	StopWorldRenderer();
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(ActiveDriverKind, 0);
	EXPECT_EQ(BannerAtlas, nullptr);
	RenderWorld(0); // nothing runs, nothing breaks

	// Without a manual adjustment the four values are neither read nor created.
	SetUserValue("Graphics\\Textures", "ManualAdjust", 0);
	GraphX1 = GraphX2 = 0.0f;
	CalibrationPending = 1;
	ASSERT_EQ(StartWorldRenderer(window), 1);
	EXPECT_FLOAT_EQ(GraphX1, 0.0f);
	EXPECT_EQ(CalibrationPending, 1);
	EXPECT_FLOAT_EQ(AdjustXYLeft, 0.0f) << "OpenGL's pixel centres lie half a pixel in";
	StopWorldRenderer();

	// A device index outside the list, or no stored choice, starts nothing.
	EXPECT_EQ(LoadGraphicsSettings(RenderDevices.count, window), 0);
	EXPECT_EQ(LoadGraphicsSettings(-1, window), 0);
	EXPECT_EQ(DriverRunning, 0);
	SetUserText("Graphics\\Default", "Renderer", "No such device");
	EXPECT_EQ(StartWorldRenderer(window), 0);
}

// The sample data gives each side its banner: the players of a custom game get their side's banner in the atlas, the
// atlas's overlay (the console's Graph.Banners) draws them on the frame, and the statistics find the larger banners.
TEST_F(WorldRendererTest, SampleGamePlayersGetTheirSidesBanners)
{
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		ASSERT_EQ(data.GetFailures(), 0);
	}
	Rescan();
	InitSearchStampSources();
	ASSERT_EQ(StartWorldRenderer(window), 1);
	CGameSetup setup;
	for (u32 side = 1; side <= 3; ++side)
	{
		setup.SetPlayerSlot(static_cast<i32>(side - 1), side - 1, side, side == 1 ? 1 : 0, nullptr, 0);
	}
	setup.SetLevel(SampleMissionGuid, nullptr, 15, 0, 0);
	u32 atlas[3] = {};  // the middle texel of each player's atlas image
	u32 drawn[3] = {};  // and of its square on the frame
	u32 corner[3] = {}; // the frame texel of each atlas image
	WorldSemaphore.acquire();
	const i32 started = StartGameFromSetup(setup);
	if (started)
	{
		for (u32 slot = 0; slot < 3; ++slot)
		{
			const CTextureImage& image = BannerAtlas->Images[static_cast<i32>(BannerAtlas->ImageIndex(slot << 12))];
			atlas[slot] = image.Pixels[16 * BannerSide + 16];
			corner[slot] = image.Pixels[0];
		}
		GraphBanners = 1;
		RenderWorld(0);
		GraphBanners = 0;
		for (i32 slot = 0; slot < 3; ++slot)
		{
			drawn[slot] = ScreenPixel(116 + 64 * slot, 116);
		}
	}
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	ASSERT_EQ(started, 1);
	for (i32 slot = 0; slot < 3; ++slot)
	{
		EXPECT_EQ(atlas[slot] >> 24, 0xFFu) << "an opaque banner for side " << slot + 1;
		EXPECT_NE(atlas[slot], corner[slot]) << "a frame around the field";
		EXPECT_NE(atlas[slot], atlas[(slot + 1) % 3]) << "each side its own";
		for (u32 shift = 0; shift < 24; shift += 8)
		{
			const i32 want = static_cast<i32>(atlas[slot] >> shift & 0xFF);
			EXPECT_NEAR(static_cast<i32>(drawn[slot] >> shift & 0xFF), want, 24) << "side " << slot + 1;
		}
	}
	for (const char* name : {"Textures\\BannerRIRStat.tex", "Textures\\BannerEDStat.tex", "Textures\\BannerLCStat.tex"})
	{
		CTexture* banner = GetTexture(name);
		ASSERT_NE(banner, nullptr) << name;
		EXPECT_GE(banner->Images[0].Width, BannerSide) << name;
		(void)ReleaseTexture(banner);
	}
}

TEST_F(WorldRendererTest, FrameNumberCountsTheFrameAndEachView)
{
	ASSERT_EQ(StartWorldRenderer(window), 1);
	CalibrationPending = 0; // the calibration's own frames are counted in its tests
	GameMode = eModeStartUp;
	u32 before = FrameNumber;
	RenderWorld(0);
	EXPECT_EQ(FrameNumber, before + 1) << "no view: the frame alone";
	EXPECT_EQ(GameMode, eModeFrontEnd) << "the first frame at start-up moves to the front end";
	EXPECT_EQ(ScreenPixel(320, 240), 0u) << "black without a view";

	ShowSampleLevel();
	Views.SetSize(2, -1, 0);
	const i32 corner[4] = {0, 0, 160, 120};
	Views[1].SetRect(corner, 0);
	Views[1].Enabled = 1;
	before = FrameNumber;
	RenderWorld(0);
	EXPECT_EQ(FrameNumber, before + 3) << "once before the frame and once before each of the two views";
	EXPECT_EQ(CurrentView.SelectedView, 0) << "the selected view is restored after the views";

	Views[1].Enabled = 0;
	before = FrameNumber;
	RenderWorld(0);
	EXPECT_EQ(FrameNumber, before + 2) << "a disabled view is not drawn";
}

TEST_F(WorldRendererTest, FrozenViewDrawsOnlyTheInterface)
{
	ASSERT_EQ(StartWorldRenderer(window), 1);
	static i32 interfaceFrames = 0;
	interfaceFrames = 0;
	SetInterfaceDrawer([] { ++interfaceFrames; });
	FrameTimeRing = SFrameTimeRing{};
	TerrainViewDistance = 0.0f;
	RenderWorld(0);
	RenderWorld(0);
	EXPECT_FLOAT_EQ(TerrainViewDistance, 0.5f) << "the first two frames lengthen the view whatever their times";
	interfaceFrames = 0;
	const u32 before = FrameNumber;
	// Freezing without a dialog: two frames fill both buffers, then one interface-only frame.
	ShowDialogOverFrozenView(1, nullptr);
	EXPECT_EQ(FrozenView, 1);
	EXPECT_EQ(CursorEnabled, 0);
	EXPECT_EQ(FrameNumber, before + 3);
	EXPECT_EQ(interfaceFrames, 3);
	// Unfreezing draws nothing.
	ShowDialogOverFrozenView(0, nullptr);
	EXPECT_EQ(FrozenView, 0);
	EXPECT_EQ(CursorEnabled, 1);
	EXPECT_EQ(FrameNumber, before + 3);
	SetInterfaceDrawer(nullptr);
}

TEST_F(WorldRendererTest, OverlayTextIsDrawnAndReadBack)
{
	ASSERT_EQ(StartWorldRenderer(window), 1);
	RenderWorld(0);
	const u32 before = ScreenPixel(4, 6);
	EXPECT_EQ(before, 0u) << "the overlay is off at start";

	// 'A', then two characters of the code page's upper half.
	const u8 codes[3] = {'A', 0x8A, 0xE8};
	(void)DisplayClear();
	OverlayText[0] = codes[0];
	OverlayText[1] = codes[1];
	OverlayText[2] = codes[2];
	DisplayShow = 1;
	GameMode = eModeFrontEnd;
	RenderWorld(0);
	u32 pixels[16][24] = {};
	CRenderDriver::ReadScreenRect(0, 0, 23, 15, &pixels[0][0]);
	i32 lit = 0;
	for (i32 c = 0; c < 3; ++c)
	{
		for (i32 row = 0; row < 16; ++row)
		{
			for (i32 x = 0; x < 8; ++x)
			{
				// A set texel is white as the driver draws it (within its colour rounding), every other one black.
				const bool set = (OverlayFontGlyphs[codes[c]][row] & (0x80 >> x)) != 0;
				const u32 pixel = pixels[row][8 * c + x] & 0xFFFFFF;
				const bool white = (pixel & 0xFF) > 0xF0 && (pixel >> 8 & 0xFF) > 0xF0 && (pixel >> 16) > 0xF0;
				EXPECT_TRUE(set ? white : pixel == 0u)
					<< "code " << static_cast<int>(codes[c]) << " row " << row << " column " << x << " " << pixel;
				lit += set;
			}
		}
	}
	EXPECT_GT(lit, 30) << "the glyphs are not empty";
}

TEST_F(WorldRendererTest, SampleLevelSkyTakesTheFogColourOfFourHours)
{
	ASSERT_EQ(StartWorldRenderer(window), 1);
	ShowSampleLevel();
	// The sky alone: no land drawn over it, and the fog into the clear colour as on a driver with fog coordinates
	// (as the terrain set chooses for OpenGL).
	TerrainLoaded = 0;
	FogMode = 2;
	// Night, dawn, day and dusk.
	const u32 ticks[4] = {0, 5600, 9000, 14800};
	u32 seen[4] = {};
	for (i32 h = 0; h < 4; ++h)
	{
		GameTickCounter = ticks[h];
		RenderWorld(0);
		SetDayLight(ticks[h], 0, 0.3f);
		u32 expected = 0;
		for (i32 c = 0; c < 3; ++c)
		{
			expected |= static_cast<u32>(std::lround(DayLight.FogColor[c] * 255.0f)) << (8 * c);
		}
		seen[h] = ScreenPixel(320, 240);
		for (i32 c = 0; c < 3; ++c)
		{
			EXPECT_NEAR(static_cast<i32>(seen[h] >> (8 * c) & 0xFF), static_cast<i32>(expected >> (8 * c) & 0xFF), 1)
				<< "hour " << h << " channel " << c;
		}
	}
	EXPECT_EQ(seen[0], 0u) << "night is black";
	EXPECT_GT(seen[2] & 0xFF, seen[1] & 0xFF) << "day is brighter than dawn";
	const u32 duskRed = seen[3] & 0xFF;
	const u32 duskBlue = seen[3] >> 16 & 0xFF;
	EXPECT_GT(duskRed, duskBlue) << "dusk is reddish";

	// A tunnel view clears to black whatever the hour.
	Cameras[0].Layer = 1;
	GameTickCounter = ticks[2];
	RenderWorld(0);
	EXPECT_EQ(ScreenPixel(320, 240), 0u);
}

// The sample level's land from its camera: the terrain set's textures loaded with the level, the fog mode chosen for
// the driver, and the middle of the picture covered with lit ground.
TEST_F(WorldRendererTest, SampleLevelShowsItsLand)
{
	ASSERT_EQ(StartWorldRenderer(window), 1);
	ShowSampleLevel();
	// The ground is drawn for a local player, here one from whom nothing of the land is hidden.
	std::memset(FogPlane, 0, sizeof(FogPlane));
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	levelPlayer.player = &player;
	controller.localPlayer = &levelPlayer;
	CGameController* const savedController = GameController;
	GameController = &controller;
	InstallControllerLocalPlayer();
	EXPECT_EQ(TerrainLoaded, 1);
	EXPECT_EQ(FogMode, 2) << "OpenGL fogs by fog coordinates";
	GameTickCounter = 9000;
	// The view distance that the frame time steers (it starts at the least the detail allows).
	TerrainViewDistance = 40.0f;
	TrianglesDrawn = 0;
	RenderWorld(0);
	EXPECT_GT(TrianglesDrawn, 200);
	EXPECT_NE(ScreenPixel(320, 240), 0u);
	GameController = savedController;
}

namespace
{
/** An active object of a side, with the shadow kind of its definition and a class id of the test's choosing. */
class CSideObject : public CActive
{
public:
	u32 GetTypeId() const override { return classId; }
	i32 GetGroundMarkKind() override { return shadowKind; }
	u16 GetMaxHP() override { return maxHitPoints; }

	u32 classId = 0x101;
	i32 shadowKind = 0;
};

/** Two sides, each seeing only itself, the first one local to a game controller installed while the object lives. */
struct CTwoSides
{
	CTwoSides()
	{
		for (i32 side = 0; side < 2; ++side)
		{
			players[side].ownBit = static_cast<u16>(1 << side);
			levelPlayers[side].player = &players[side];
			levelPlayers[side].visionMask = static_cast<u16>(1 << side);
		}
		controller.localPlayer = &levelPlayers[0];
		GameController = &controller;
		InstallControllerLocalPlayer();
	}
	~CTwoSides() { GameController = saved; }
	CTwoSides(const CTwoSides&) = delete;
	CTwoSides& operator=(const CTwoSides&) = delete;

	CPlayer players[2];
	CLevelPlayer levelPlayers[2];
	CGameController controller;
	CGameController* const saved = GameController;
};

/** An object to place near the middle of the sample level: its model, side, offset in cells from the middle, class,
 * shadow kind, heading, selection and hit points (of 100). */
struct SPlaced
{
	const char* model;
	i32 side, dx, dy;
	u32 classId;
	i32 shadowKind;
	u8 direction;
	bool selected;
	u16 hitPoints;
};

/** Places @p count objects on the level in slot 0, owned by @p levelPlayers and shown in @p colours by side. */
void PlaceSideObjects(const SPlaced* placed, size_t count, CLevelPlayer* levelPlayers, const u8* colours,
					  std::vector<CSideObject*>& objects)
{
	const CLevelMap* level = LevelTable[0];
	const i32 cx = (level->x0 + level->x1) / 2, cy = (level->y0 + level->y1) / 2;
	for (size_t i = 0; i < count; ++i)
	{
		const SPlaced& p = placed[i];
		CSideObject* object = new CSideObject;
		objects.push_back(object);
		object->classId = p.classId;
		object->shadowKind = p.shadowKind;
		object->flags |= CWorldObject::eFlagAttached | (p.selected ? CActive::eFlagSelected : 0u);
		object->model = GetModel(p.model);
		ASSERT_NE(object->model, nullptr) << p.model;
		object->singleCell = 1;
		object->visibilityMask = 0xFFFF;
		object->owner.Set(&levelPlayers[p.side]);
		object->colourIndex = colours[p.side];
		object->maxHitPoints = 100;
		object->hitPoints = p.hitPoints;
		object->direction = p.direction;
		const i32 x = cx + p.dx, y = cy + p.dy;
		object->position = CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
									 static_cast<u16>(TerrainHeights[y * 256 + x])};
		ASSERT_EQ(AddToBlockObjectList(object, x >> 2, y >> 2), 1);
	}
}

void RemoveSideObjects(std::vector<CSideObject*>& objects)
{
	for (CSideObject* object : objects)
	{
		EXPECT_EQ(RemoveFromBlockObjectList(object, -1, -1), 1);
		object->owner.Set(nullptr);
		object->Release();
	}
	objects.clear();
}
} // namespace

// The land far from the camera fades into the fog colour of the hour, as on the drivers with fog coordinates, and the
// sky above it is that colour: OpenGL once darkened the distant land towards black and cleared the sky black.
TEST_F(WorldRendererTest, SampleLevelDistantLandFadesIntoTheFogColour)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	// The camera tilted as far as it goes, looking over the land.
	const CLevelMap* level = LevelTable[0];
	PlacePlayerCamera(static_cast<float>(level->x0 + level->x1) / 2.0f,
					  static_cast<float>(level->y0 + level->y1) / 2.0f, 16.0f, 0.0f, 1.0f, -1);
	TerrainViewDistance = 12.0f;
	RenderWorld(0);
	RenderWorld(0);
	EXPECT_EQ(FogMode, 2);
	// Rows 0 .. height - 2: the read-back's last row lies outside the frame.
	std::vector<u32> frame(static_cast<size_t>(ScreenWidth * (ScreenHeight - 1)));
	CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 2, frame.data());
	i32 fogColoured = 0, black = 0, land = 0;
	i32 fog[3];
	for (i32 c = 0; c < 3; ++c)
	{
		fog[c] = static_cast<i32>(std::lround(DayLight.FogColor[c] * 255.0f));
	}
	ASSERT_GT(fog[0] + fog[1] + fog[2], 100) << "a day fog";
	for (u32 pixel : frame)
	{
		const i32 r = static_cast<i32>(pixel & 0xFF), g = static_cast<i32>(pixel >> 8 & 0xFF),
				  b = static_cast<i32>(pixel >> 16 & 0xFF);
		fogColoured += std::abs(r - fog[0]) <= 3 && std::abs(g - fog[1]) <= 3 && std::abs(b - fog[2]) <= 3;
		black += r + g + b < 20;
		// The land's kinds are of many colours: anything well away from the fog's.
		land += std::abs(r - fog[0]) + std::abs(g - fog[1]) + std::abs(b - fog[2]) > 60;
	}
	const i32 all = static_cast<i32>(frame.size());
	EXPECT_EQ(black, 0) << "nothing fades to black";
	EXPECT_GT(fogColoured, all / 10) << "the far land and the sky in the fog colour";
	EXPECT_GT(land, all / 5) << "the near land";
	// Down the middle column the picture goes from the fog colour at the top to the land at the bottom.
	const u32 top = frame[static_cast<size_t>(ScreenWidth / 2)];
	EXPECT_NEAR(static_cast<i32>(top & 0xFF), fog[0], 3);
	EXPECT_NEAR(static_cast<i32>(top >> 16 & 0xFF), fog[2], 3);
}

// The sample level with units and buildings of two sides in the middle of the picture, drawn by RenderWorld: their
// meshes in their sides' colours, their shadows, the bars of the selected ones, against a stored image of the
// middle of the picture; then the unit under the mouse becomes the object under the cursor.
TEST_F(WorldRendererTest, SampleLevelWithTwoSidesMatchesTheStoredImage)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	CLevelPlayer* const levelPlayers = sides.levelPlayers;
	ShowLights = 1;

	const SPlaced placed[] = {
		{"RIR_Headquarters", 0, -2, -1, 0x10101, 1, 0, true, 100},
		{"RIR_TankBody", 0, 0, 1, 0x101, 6, 32, true, 60},
		{"RIR_TankBody", 0, -1, 1, 0x101, 7, 64, false, 100},
		{"ED_PowerPlant", 1, 2, -1, 0x10101, 1, 64, false, 100},
		{"ED_TankBody", 1, 1, 0, 0x101, 6, 160, true, 25},
	};
	const u8 colours[2] = {1, 4};
	std::vector<CSideObject*> objects;
	ASSERT_NO_FATAL_FAILURE(PlaceSideObjects(placed, std::size(placed), levelPlayers, colours, objects));

	RenderWorld(0);
	EXPECT_EQ(SolidObjectList.count, static_cast<i32>(std::size(placed)));
	// The part of the picture below and right of its middle where the three tanks stand with their shadows and bars.
	std::vector<u32> middle(static_cast<size_t>(ImageWidth * ImageHeight));
	const i32 left = ScreenWidth / 2 - 10, top = ScreenHeight / 2 - 12;
	CRenderDriver::ReadScreenRect(left, top, left + ImageWidth - 1, top + ImageHeight - 1, middle.data());
	for (u32& pixel : middle)
	{
		pixel &= 0xFFFFFF;
	}
	ExpectStoredImage("SampleLevelTwoSides", middle);
	EXPECT_EQ(ObjectUnderCursor, nullptr);

	// The pointer over the enemy tank (1/8 pixel, y from the top): the next frame takes it as its mouse position and
	// finds the tank under the cursor.
	CSideObject* enemy = objects[4];
	const CScreenPoint at =
		ProjectWorldPoint(enemy->position.x / 256.0f, enemy->position.y / 256.0f, enemy->position.z / 256.0f + 0.2f);
	PointerX = static_cast<i32>(at.p[0] * 8.0f);
	PointerY = static_cast<i32>((ScreenHeightF - at.p[1]) * 8.0f);
	RenderWorld(0);
	EXPECT_EQ(MousePosition[0], PointerX);
	EXPECT_EQ(MousePosition[1], PointerY);
	EXPECT_EQ(ObjectUnderCursor, enemy);
	ClearObjectUnderCursor();

	RemoveSideObjects(objects);
	PointerX = PointerY = 0;
}

// The start of a game on the sample level as the shipped data shows it: each side's base and first units near the
// middle of the land, drawn with the sample models and textures that the data builder writes. Every model is
// textured (no default checker), each side shows its own colour, the lit windows shine, the land is around them;
// the base of the first side matches a stored image.
TEST_F(WorldRendererTest, SampleStartShowsTexturedUnitsInTheirSidesColours)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	CLevelPlayer* const levelPlayers = sides.levelPlayers;

	const SPlaced placed[] = {
		{"RIR_Headquarters", 0, -5, -2, 0x10101, 1, 64, false, 100},
		{"RIR_Factory", 0, -2, -2, 0x10101, 1, 64, false, 100},
		{"RIR_PowerPlant", 0, -5, 1, 0x10101, 1, 64, false, 100},
		{"RIR_TankBody", 0, -3, 1, 0x101, 6, 40, false, 100},
		{"RIR_BuilderBody", 0, -1, 0, 0x101, 6, 90, false, 100},
		{"RIR_MinerBody", 0, -3, 0, 0x101, 6, 20, false, 70},
		{"ED_Headquarters", 1, 2, -2, 0x10101, 1, 64, false, 100},
		{"ED_ResearchCentre", 1, 5, -2, 0x10101, 1, 64, false, 100},
		{"ED_Refinery", 1, 5, 0, 0x10101, 1, 64, false, 40},
		{"ED_TankBody", 1, 1, 1, 0x101, 6, 200, false, 100},
		{"ED_TransporterBody", 1, 3, 1, 0x101, 6, 150, false, 100},
	};
	// The first two side colours: red and blue.
	const u8 colours[2] = {0, 1};
	std::vector<CSideObject*> objects;
	ASSERT_NO_FATAL_FAILURE(PlaceSideObjects(placed, std::size(placed), levelPlayers, colours, objects));
	RenderWorld(0);
	EXPECT_EQ(SolidObjectList.count, static_cast<i32>(std::size(placed)));

	std::vector<u32> frame(static_cast<size_t>(ScreenWidth * ScreenHeight));
	CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, frame.data());
	i32 checker = 0, red = 0, blue = 0, windows = 0, land = 0;
	for (u32 pixel : frame)
	{
		const i32 r = static_cast<i32>(pixel & 0xFF), g = static_cast<i32>(pixel >> 8 & 0xFF),
				  b = static_cast<i32>(pixel >> 16 & 0xFF);
		// Side colours are shaded by the day light: told by how far one channel stands above the others.
		checker += r > 60 && b > 60 && 3 * g < std::min(r, b);
		red += r > 2 * (g + b) + 30;
		blue += b > 2 * (r + g) + 30;
		windows += r > 190 && g > 140 && b < 150;
		// The land's kinds (grass, soil, sand) are coloured, neither grey nor dark.
		land += std::max({r, g, b}) - std::min({r, g, b}) > 25 && r + g + b > 90;
	}
	EXPECT_EQ(checker, 0) << "no model shows the default texture's magenta checker";
	EXPECT_GT(red, 40) << "the first side's colour on its models";
	EXPECT_GT(blue, 40) << "the second side's colour on its models";
	EXPECT_GT(windows, 10) << "the lit windows of the buildings";
	EXPECT_GT(land, static_cast<i32>(frame.size()) / 4) << "the land around the bases";

	// The first side's headquarters and its units, left of the middle of the picture.
	std::vector<u32> base(static_cast<size_t>(ImageWidth * ImageHeight));
	const i32 left = ScreenWidth / 2 - 170, top = ScreenHeight / 2 - 15;
	CRenderDriver::ReadScreenRect(left, top, left + ImageWidth - 1, top + ImageHeight - 1, base.data());
	for (u32& pixel : base)
	{
		pixel &= 0xFFFFFF;
	}
	ExpectStoredImage("SampleStartFirstBase", base);

	RemoveSideObjects(objects);
	PointerX = PointerY = 0;
}

// At night a unit's switched-on head lights light the ground ahead of it (the cones and glares are left out here):
// the lights of the models were once never added to the terrain, and a unit at night lit nothing around it.
TEST_F(WorldRendererTest, HeadLightsOfAUnitLightTheGroundAtNight)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	CLevelPlayer* const levelPlayers = sides.levelPlayers;
	ShowLights = 0;
	GameTickCounter = 0; // midnight
	const SPlaced placed[] = {{"RIR_TankBody", 0, 0, 0, 0x101, 6, 64, false, 100}};
	const u8 colours[1] = {0};
	std::vector<CSideObject*> objects;
	ASSERT_NO_FATAL_FAILURE(PlaceSideObjects(placed, std::size(placed), levelPlayers, colours, objects));
	const auto frame = [&]
	{
		RenderWorld(0);
		std::vector<u32> pixels(static_cast<size_t>(ScreenWidth * (ScreenHeight - 1)));
		CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 2, pixels.data());
		return pixels;
	};
	objects[0]->light = 0;
	// The first frame after the start settles what it settles once (the texel calibration).
	(void)frame();
	const std::vector<u32> dark = frame();
	objects[0]->light = 0x03; // spot lights 1 and 2
	const std::vector<u32> lit = frame();
	i32 brighter = 0, darker = 0;
	for (size_t i = 0; i < dark.size(); ++i)
	{
		i32 sum = 0;
		for (i32 c = 0; c < 3; ++c)
		{
			sum += static_cast<i32>(lit[i] >> (8 * c) & 0xFF) - static_cast<i32>(dark[i] >> (8 * c) & 0xFF);
		}
		brighter += sum > 30;
		darker += sum < -3;
	}
	EXPECT_GT(brighter, 200) << "the ground in the head lights";
	EXPECT_EQ(darker, 0);
	RemoveSideObjects(objects);
	ShowLights = 1;
}

// An explosion made by the game's own creation in the middle of the sample level shows in the next frame: its
// effect runs on the explosion's life, which the object passes once left out, so that no explosion was ever seen.
TEST_F(WorldRendererTest, ExplosionMadeByTheGameShowsInTheFrame)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	const CLevelMap* level = LevelTable[0];
	const i32 cx = (level->x0 + level->x1) / 2 + 1, cy = (level->y0 + level->y1) / 2 + 1;
	const CPosition point{static_cast<u16>(cx * 256 + 128), static_cast<u16>(cy * 256 + 128),
						  static_cast<u16>(TerrainHeights[cy * 256 + cx] + 64)};
	// The sample explosion's definition with the sample data's explosion model, in a table of its own.
	i32 words[40] = {};
	words[0] = 0x20401;
	words[21] = 24; // its duration in ticks
	words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
	const i32 id = ParameterDatabase.AddRecord(200, "SmallExplosion", words, 40, "Explosion1");
	ASSERT_GE(id, 0);
	// Made with a start delay of 4 ticks: until then its remaining life lies above its total and nothing is drawn.
	CExplosion* explosion = CExplosion::Create(id, 0xFFFF, point, 0, 0, 4);
	ASSERT_NE(explosion, nullptr);
	ASSERT_GT(explosion->lifetimeTotal, 2);
	// The first frame after the start settles what it settles once (the texel calibration); the second is compared.
	RenderWorld(0);
	RenderWorld(0);
	std::vector<u32> before(static_cast<size_t>(ScreenWidth * ScreenHeight));
	CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, before.data());
	// Two ticks into its life.
	for (i32 tick = 0; tick < 6; ++tick)
	{
		EXPECT_EQ(explosion->CTransientObject::Update(0), 1);
	}
	RenderWorld(0);
	std::vector<u32> after(before.size());
	CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, after.data());
	const CScreenPoint at = ProjectWorldPoint(point.x / 256.0f, point.y / 256.0f, (point.z & 0x1FFF) / 256.0f);
	const i32 px = static_cast<i32>(at.p[0]), py = static_cast<i32>(ScreenHeightF - at.p[1]);
	// The pixels around the explosion that it brightened (the water further down the picture moves by itself).
	const auto brightness = [](u32 pixel) { return (pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF); };
	i32 brightened = 0;
	for (i32 y = std::max(py - 50, 0); y < std::min(py + 50, ScreenHeight); ++y)
	{
		for (i32 x = std::max(px - 50, 0); x < std::min(px + 50, ScreenWidth); ++x)
		{
			const size_t i = static_cast<size_t>(y * ScreenWidth + x);
			brightened += brightness(after[i]) > brightness(before[i]) + 60 ? 1 : 0;
		}
	}
	EXPECT_GT(brightened, 40) << "the explosion's pixels around (" << px << ", " << py << ")";
	explosion->RemoveFromMap(0);
}

// A launcher's loaded rockets ride on it at the gun points of its model: the object passes once took a part's
// riders for nothing (and drew its one sub-part at all four gun points), so that no launcher ever showed a rocket.
TEST_F(WorldRendererTest, LoadedRocketsRideOnTheLauncher)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	const SPlaced placed[] = {{"RIR_TankBody", 0, 0, 0, 0x101, 6, 64, false, 100}};
	const u8 colours[1] = {0};
	std::vector<CSideObject*> objects;
	ASSERT_NO_FATAL_FAILURE(PlaceSideObjects(placed, std::size(placed), sides.levelPlayers, colours, objects));
	CAttachedObject* launcher = new CAttachedObject;
	launcher->model = GetModel("RocketLauncher");
	ASSERT_NE(launcher->model, nullptr);
	ASSERT_EQ(objects[0]->AttachPart(launcher, 0, 0), 1);
	launcher->Release();
	// The picture around the tank (the water further off moves by itself).
	const CPosition& at = objects[0]->position;
	const CScreenPoint on = ProjectWorldPoint(at.x / 256.0f, at.y / 256.0f, (at.z & 0x1FFF) / 256.0f);
	const i32 px = static_cast<i32>(on.p[0]), py = static_cast<i32>(ScreenHeightF - on.p[1]);
	const i32 left = std::max(px - 40, 0), top = std::max(py - 110, 0);
	const i32 right = std::min(px + 110, ScreenWidth - 1), bottom = std::min(py + 30, ScreenHeight - 2);
	const auto frame = [&]
	{
		RenderWorld(0);
		std::vector<u32> pixels(static_cast<size_t>((right - left + 1) * (bottom - top + 1)));
		CRenderDriver::ReadScreenRect(left, top, right, bottom, pixels.data());
		for (u32& pixel : pixels)
		{
			pixel &= 0xFFFFFF;
		}
		return pixels;
	};
	// The first frame after the start settles what it settles once (the texel calibration).
	(void)frame();
	const std::vector<u32> empty = frame();
	for (i32 i = 0; i < CAttachedObject::AttachmentCount; ++i)
	{
		CPassiveObject* rocket = new CPassiveObject;
		rocket->model = GetModel("Rocket");
		ASSERT_NE(rocket->model, nullptr);
		ASSERT_EQ(launcher->AddAttachment(rocket, -1), 1);
		rocket->Release();
	}
	const std::vector<u32> loaded = frame();
	i32 changed = 0;
	for (size_t i = 0; i < empty.size(); ++i)
	{
		changed += empty[i] != loaded[i] ? 1 : 0;
	}
	EXPECT_GT(changed, 20) << "the four rockets on the launcher";
	(void)launcher->RemoveAttachments(-1);
	EXPECT_EQ(frame(), empty) << "an empty launcher draws as before";
	RemoveSideObjects(objects);
}

// The status marks of the sample data stand over a unit that other players detected and over one that raised its
// alarm; the renderer's start loads them, and the object pass once drew neither.
TEST_F(WorldRendererTest, NoiseAndScreamMarksShowOverTheirUnits)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides;
	const SPlaced placed[] = {{"RIR_TankBody", 0, -1, 0, 0x101, 6, 64, false, 100},
							  {"RIR_TankBody", 0, 2, 0, 0x101, 6, 64, false, 100}};
	const u8 colours[1] = {0};
	std::vector<CSideObject*> objects;
	ASSERT_NO_FATAL_FAILURE(PlaceSideObjects(placed, std::size(placed), sides.levelPlayers, colours, objects));
	const auto frame = [&]
	{
		RenderWorld(0);
		std::vector<u32> pixels(static_cast<size_t>(ScreenWidth * (ScreenHeight - 1)));
		CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 2, pixels.data());
		return pixels;
	};
	// Pixels changed near each unit's place on the screen (the water further off moves by itself).
	const auto changedNear = [&](const std::vector<u32>& a, const std::vector<u32>& b, const CSideObject& unit)
	{
		const CPosition& at = unit.position;
		const CScreenPoint on = ProjectWorldPoint(at.x / 256.0f, at.y / 256.0f, (at.z & 0x1FFF) / 256.0f);
		const i32 px = static_cast<i32>(on.p[0]), py = static_cast<i32>(ScreenHeightF - on.p[1]);
		i32 changed = 0;
		for (i32 y = std::max(py - 120, 0); y < std::min(py + 40, ScreenHeight - 1); ++y)
		{
			for (i32 x = std::max(px - 40, 0); x < std::min(px + 120, ScreenWidth); ++x)
			{
				const size_t i = static_cast<size_t>(y * ScreenWidth + x);
				changed += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
			}
		}
		return changed;
	};
	(void)frame(); // the first frame after the start settles the texel calibration
	const std::vector<u32> plain = frame();
	objects[0]->seenByCurrent = 0x2; // the other side's detection reached it, the local player's did not
	objects[1]->bonusFlags = 0x01;   // its alarm
	const std::vector<u32> marked = frame();
	EXPECT_GT(changedNear(plain, marked, *objects[0]), 20) << "the noise mark";
	EXPECT_GT(changedNear(plain, marked, *objects[1]), 20) << "the scream mark";
	objects[0]->seenByCurrent = 0x3; // the local player's detection too
	objects[1]->bonusFlags = 0x22;   // a bonus that is no alarm
	const std::vector<u32> quiet = frame();
	EXPECT_EQ(changedNear(plain, quiet, *objects[0]), 0);
	EXPECT_EQ(changedNear(plain, quiet, *objects[1]), 0);
	RemoveSideObjects(objects);
}

// The sample wake shows on the sample level's water: a boat's wake is a following effect whose nodes show the sample
// data's "Kilwater" model, flat on the water in its colour and added to it, so that the foam brightens the water it
// lies on. The data set once had no wake model, and no wake was ever drawn.
TEST_F(WorldRendererTest, SampleWakeBrightensTheWaterItLiesOn)
{
	ASSERT_NO_FATAL_FAILURE(ShowSampleModels());
	CTwoSides sides; // the local player, to whom the wake shows
	CModelPart* kilwater = GetModel("Kilwater");
	ASSERT_NE(kilwater, nullptr);
	ASSERT_TRUE(kilwater->IsEffect);
	ASSERT_EQ(static_cast<CEffect*>(kilwater)->Type, CEffect::eKilwater);
	// The sample boats' body has the two stern points its water effect starts from.
	for (const char* body : {"RIR_HoverBody", "ED_HoverBody", "LC_HoverBody"})
	{
		CModelPart* model = GetModel(body);
		ASSERT_NE(model, nullptr) << body;
		CShortTriple offset{};
		EXPECT_NE(GetSlotPosition(model, 42, 0, offset), 0) << body;
		EXPECT_NE(GetSlotPosition(model, 43, 0, offset), 0) << body;
		ReleaseModel(model);
	}
	// The first frame after the start settles the texel calibration (and the water colour the wake takes).
	RenderWorld(0);
	// A run of four water cells, nearest the middle of the level, whose middle lies well inside the picture.
	const CLevelMap* level = LevelTable[0];
	const auto water = [](i32 x, i32 y)
	{
		const u32 kind = CellWords[CellIndex(x, y)] & 15;
		return kind >= 8 && kind <= 10 && (WaterLayer[CellIndex(x, y)] & WaterLevelMask) != 0;
	};
	// A water cell's floor: the higher of its ground and its water surface.
	const auto surfaceOf = [](i32 x, i32 y)
	{ return std::max<i32>(TerrainHeights[CellIndex(x, y)] & 0x1FFF, WaterLayer[CellIndex(x, y)] & WaterLevelMask); };
	i32 wx = -1, wy = -1, px = 0, py = 0;
	const i32 mx = (level->x0 + level->x1) / 2, my = (level->y0 + level->y1) / 2;
	for (i32 r = 0; r < 40 && wx < 0; ++r)
	{
		for (i32 y = std::max(my - r, level->y0); y <= std::min(my + r, level->y1 - 1) && wx < 0; ++y)
		{
			for (i32 x = std::max(mx - r, level->x0); x <= std::min(mx + r, level->x1 - 5) && wx < 0; ++x)
			{
				if (!water(x, y) || !water(x + 1, y) || !water(x + 2, y) || !water(x + 3, y))
				{
					continue;
				}
				const float height = surfaceOf(x + 2, y) / 256.0f;
				const CScreenPoint at = ProjectWorldPoint(x + 2.0f, y + 0.5f, height);
				const i32 sx = static_cast<i32>(at.p[0]), sy = static_cast<i32>(ScreenHeightF - at.p[1]);
				if (sx > 60 && sx < ScreenWidth - 60 && sy > 60 && sy < ScreenHeight - 60)
				{
					wx = x;
					wy = y;
					px = sx;
					py = sy;
				}
			}
		}
	}
	ASSERT_GE(wx, 0) << "water in the picture";
	const u16 surface = static_cast<u16>(surfaceOf(wx + 2, wy));
	const auto frame = [&]
	{
		RenderWorld(0);
		std::vector<u32> pixels(static_cast<size_t>(ScreenWidth * ScreenHeight));
		CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, pixels.data());
		return pixels;
	};
	// The wake's own definition in a table of the fixture's (its particles are laid below, as the boat leaves them).
	std::vector<i32> words(33, 0);
	words[0] = 0x80401;
	words[7] = words[9] = words[11] = words[13] = -1;
	const i32 id = ParameterDatabase.AddRecord(201, "Wake", words.data(), 33, "");
	ASSERT_GE(id, 0);
	CFollowingEffect* wake = new CFollowingEffect;
	ASSERT_TRUE(wake->InitFromDefinition(id));
	wake->SetVisibilityMask(0xFFFF);
	(void)wake->SetPosition(CPosition{static_cast<u16>(wx * 256 + 128), static_cast<u16>(wy * 256 + 128), surface}, 0,
							0, 0, 1);
	const std::vector<u32> plain = frame();
	// Nodes a quarter cell apart along the run, the newest at its end, as a boat heading along +x leaves them.
	for (i32 k = 0; k < 12; ++k)
	{
		CTrailRecord* node = new CTrailRecord;
		node->x = static_cast<u16>(wx * 256 + 128 + 64 * k);
		node->y = static_cast<u16>(wy * 256 + 128);
		node->z = surface;
		node->heading = 64;
		node->SetModel(kilwater);
		node->lifetime = 40;
		node->ticksLeft = static_cast<u16>(40 - 2 * (11 - k));
		node->next = wake->particles;
		wake->particles = node;
	}
	const std::vector<u32> waked = frame();
	const auto brightness = [](u32 pixel) { return (pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF); };
	i32 brighter = 0, darker = 0;
	for (i32 y = std::max(py - 60, 0); y < std::min(py + 60, ScreenHeight - 1); ++y)
	{
		for (i32 x = std::max(px - 60, 0); x < std::min(px + 60, ScreenWidth); ++x)
		{
			const size_t i = static_cast<size_t>(y * ScreenWidth + x);
			brighter += brightness(waked[i]) > brightness(plain[i]) + 30 ? 1 : 0;
			darker += brightness(waked[i]) + 30 < brightness(plain[i]) ? 1 : 0;
		}
	}
	EXPECT_GT(brighter, 100) << "the foam around (" << px << ", " << py << ")";
	EXPECT_EQ(darker, 0) << "foam only adds light";
	wake->RemoveFromMap(0);
	wake->Release();
	ReleaseModel(kilwater);
}
