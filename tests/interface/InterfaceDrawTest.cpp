// The game screen drawn headless through the OpenGL driver and read back: the windows around the views at two screen
// sizes, the whole picture at 640 x 480 against a stored one, the level name's tip, a list page, and the panel
// showing a selected unit.

#include "InterfaceFixture.h"
#include "PanelFixture.h"
#include "app/SettingsRecord.h"
#include "base/FileSystem.h"
#include "databuilder/DataSet.h"
#include "databuilder/ModelSamples.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/model/Model.h"
#include "gui/Dialog.h"
#include "gui/GuiPictures.h"
#include "gui/KeyboardState.h"
#include "gui/ScreenDrawing.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Control.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/tabs/BuildTab.h"
#include "interface/tabs/InterfaceTab.h"
#include "render/RenderDriver.h"
#include "units/Miner.h"
#include "world/CellGrid.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr u32 FrameEdge = 0xB0B0B0; // the frame look's border
constexpr u32 FrameFill = 0x603010; // and its inside

struct SScreenSize
{
	i32 width;
	i32 height;
};

class GameScreenDrawing : public CInterfaceFixture,
						  public ::testing::WithParamInterface<SScreenSize>,
						  protected CScreenDrawing
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		ASSERT_NO_FATAL_FAILURE(StartScreen(GetParam().width, GetParam().height));
		LoadLevel(0, 0, 0);
		// Panel, map and extra views shown; the bar at the top and the panel on the right.
		InterfaceFlags = (InterfaceFlags & ~0xFu) | 3u | eFlagPanelShown | eFlagMapShown | eFlagExtraViews;
		ASSERT_EQ(OpenGameScreen(width, height), 1);
	}

	void TearDown() override
	{
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		StopScreen();
		CInterfaceFixture::TearDown();
	}
};

TEST_P(GameScreenDrawing, WindowsFrameTheViews)
{
	const CRect bar = Interface.topBar->rect;
	const CRect panel = Interface.panelWindow->rect;
	const CRect map = Interface.mapWindow->rect;
	const CRect main = GetViewRect(0);
	EXPECT_EQ(bar.top, 0);
	EXPECT_EQ(bar.right, width);
	EXPECT_EQ(bar.bottom, GetLookTable(23)->height);
	EXPECT_EQ(panel.right, width);
	EXPECT_EQ(map.right, width);
	EXPECT_EQ(map.top, bar.bottom) << "the map at the near (top) end of the right edge";
	EXPECT_EQ(panel.top, map.bottom) << "the panel leaves room for the map";
	EXPECT_EQ(main.top, bar.bottom);
	EXPECT_LE(main.right, panel.left);
	const std::vector<u32> pixels = Draw();
	for (const CRect& frame : {bar, panel, map})
	{
		EXPECT_TRUE(WithinTwo(At(pixels, frame.left + 1, frame.top + 1), FrameEdge)) << frame.left << "," << frame.top;
		EXPECT_TRUE(WithinTwo(At(pixels, frame.right - 2, frame.bottom - 2), FrameEdge)) << frame.right;
	}
	// The panel's empty Units page fills the window below its tab row.
	const i32 middleX = (panel.left + panel.right) / 2;
	const i32 middleY = (panel.top + panel.bottom) / 2;
	EXPECT_TRUE(WithinTwo(At(pixels, middleX, middleY), FrameFill) || panel.Width() < 12);
	// Where the main view lies no window is drawn.
	EXPECT_EQ(At(pixels, (main.left + main.right) / 2, (main.top + main.bottom) / 2), ScreenBackground);
	// The minimap square in the map window: 128 at a GUI scale below 2.
	const CControl* minimap = Interface.mapWindow->GetControl(eIdMinimap);
	ASSERT_NE(minimap, nullptr);
	EXPECT_EQ(minimap->rect.Width(), GuiScaleX >= 2.0f ? 256 : 128);
	if (width == 640)
	{
		EXPECT_EQ(CompareWithStoredPicture("GameScreen640.ppm", pixels, width, height), "");
	}
}

TEST_P(GameScreenDrawing, TheCompassNeedleTurnsWithTheSelectedView)
{
	// A red ring under a needle whose upper half is green.
	CTexture* compass = CreateTexture(32, 32, 2, 0x80, nullptr);
	compass->SetFrameCounts(2, 1, 1);
	compass->Images[0].Fill(0xFF0000FFu);
	for (u32 i = 0; i < 32 * 32; ++i)
	{
		compass->Images[1].Pixels[i] = i < 16 * 32 ? 0xFF00FF00u : 0x00000000u;
	}
	CTexture* const held = Interface.compass;
	Interface.compass = compass;
	InterfaceFlags |= eFlagCompass;
	LayoutCompass(Interface.activeView);
	const CRect at = Interface.compassRect;
	ASSERT_GT(at.Width(), 8);
	const i32 x = (at.left + at.right) / 2;
	const i32 upper = at.top + at.Height() / 4;
	const i32 lower = at.bottom - at.Height() / 4;
	const auto drawInterface = [&]
	{
		const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
		EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawInterface();
		std::vector<u32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
		CRenderDriver::ReadScreenRect(0, 0, width - 1, height - 1, pixels.data());
		(void)CRenderDriver::EndFrame(0);
		return pixels;
	};
	CurrentView.CurrentCamera.PlacedTilt = 0.0f;
	for (const i32 direction : {0, 128})
	{
		CurrentView.CurrentCamera.Direction = direction;
		const std::vector<u32> pixels = drawInterface();
		const u32 green = 0x00F000u;
		const u32 red = 0x0000F0u;
		EXPECT_EQ(At(pixels, x, upper) & 0xF0F0F0, direction == 0 ? green : red) << "direction " << direction;
		EXPECT_EQ(At(pixels, x, lower) & 0xF0F0F0, direction == 0 ? red : green) << "direction " << direction;
	}
	InterfaceFlags &= ~eFlagCompass;
	Interface.compass = held;
	CurrentView.CurrentCamera.Direction = 0;
	(void)ReleaseTexture(compass);
}

TEST_P(GameScreenDrawing, ALevelNameTooLongForTheBarIsDrawnWholeInItsTipOverTheView)
{
	constexpr u32 TipEdge = 0x000000;
	constexpr u32 TipFill = 0xFFFFE0;
	LevelTable[0]->name = "Across the frozen wastes beyond the northern marshes";
	ShowLevelName();
	const CControl* label = Interface.topBar->GetControl(eIdLevelName);
	ASSERT_NE(label, nullptr);
	CToolTip* tip = label->toolTip;
	ASSERT_NE(tip, nullptr);
	u32 frame = 700;
	auto restAt = [&](i32 x, i32 y)
	{
		PointerX = x * 8;
		PointerY = y * 8;
		(void)BroadcastTimer(++frame);
		(void)BroadcastTimer(++frame);
	};
	restAt(label->rect.left + 2, label->rect.top + 2);
	ASSERT_FALSE(tip->state & ToolTipHidden);
	const CRect shown = tip->rect;
	EXPECT_GT(shown.Width(), label->rect.Width()) << "the whole name is wider than the label";
	EXPECT_GE(shown.top, GetViewRect(0).top) << "below the bar, over the main view";
	auto fillShare = [&](const std::vector<u32>& pixels)
	{
		i32 fill = 0;
		for (i32 y = shown.top; y < shown.bottom; ++y)
		{
			for (i32 x = shown.left; x < shown.right; ++x)
			{
				fill += WithinTwo(At(pixels, x, y), TipFill) ? 1 : 0;
			}
		}
		return fill * 100 / (shown.Width() * shown.Height());
	};
	const std::vector<u32> withTip = Draw();
	EXPECT_TRUE(WithinTwo(At(withTip, shown.left, shown.top), TipEdge));
	EXPECT_GT(fillShare(withTip), 50) << "the tip's light ground behind the name";
	// The pointer leaves: the view shows through again.
	restAt(GetViewRect(0).left + 5, GetViewRect(0).bottom - 5);
	const std::vector<u32> without = Draw();
	EXPECT_EQ(fillShare(without), 0);
	EXPECT_EQ(At(without, shown.left, shown.top), ScreenBackground);
}

/** A list page that shows three named items without models. */
class CDrawnTab : public CInterfaceTab
{
public:
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 1; }
	i32 ShowsLeftTextInToolTip() override { return 1; }
	void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) override { out = text; }
	i32 HasRightText() override { return 1; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 1; }
	i32 IsCheckable() override { return 0; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32, i32) override {}
	i32 OnItemRightClick(i32) override { return 0; }
	float GetModelSpin() override { return 0.0f; }
	const CMeshButtonData* LoadItemModels(i32, CModel* (&)[AnimButtonModelCount]) override { return nullptr; }
	i32 GetItemColour(i32) override { return 0; }
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }
};

/** The game screen at one size: a page's drawing does not depend on the screen's. */
class ListPageDrawing : public GameScreenDrawing
{
};

TEST_P(ListPageDrawing, AListPageDrawsItsItemButtonsTextsAndProgressBar)
{
	// Names on the buttons rather than in tool tips.
	struct SOptions
	{
		u32 saved = LiveOptions.selectionFlags;
		~SOptions() { LiveOptions.selectionFlags = saved; }
	} options;
	LiveOptions.selectionFlags &= ~0x1000u;
	CTabControl* tabs = dynamic_cast<CTabControl*>(Interface.panelWindow->GetControl(eIdPanelTabs));
	ASSERT_NE(tabs, nullptr);
	CDrawnTab* page = new CDrawnTab;
	ASSERT_EQ(page->Create(tabs, tabs->Count(), "Drawn", "Drawn"), 1);
	page->Release();
	page->ClearItems();
	for (const char* name : {"First", "Second", "Third", "Fourth"})
	{
		(void)page->AddItem(name, "12", "3");
	}
	page->ShowItems();
	page->ShowItemProgress(0, 10, 10);
	ASSERT_NE(page->progressBar, nullptr);
	const std::vector<u32> pixels = Draw();
	const CAnimButton* button = page->SlotButton(0);
	ASSERT_NE(button, nullptr);
	// The name's glyphs lie in white over the button's top rows; the full progress bar near its bottom.
	bool glyph = false;
	for (i32 y = button->rect.top; y < button->rect.top + 12 && y < height; ++y)
	{
		for (i32 x = button->rect.left; x < button->rect.right; ++x)
		{
			glyph = glyph || WithinTwo(At(pixels, x, y), 0xFFFFFF);
		}
	}
	EXPECT_TRUE(glyph) << "the item's name is drawn on its button";
	const CRect bar = page->progressBar->rect;
	const u32 barMiddle = At(pixels, (bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
	EXPECT_NE(barMiddle, ScreenBackground);
	EXPECT_FALSE(WithinTwo(barMiddle, FrameFill)) << "the bar covers the page";
	// Scrolled by one, the first slot shows the second item.
	page->ScrollDown(0);
	ASSERT_NE(page->nameStatics[0], nullptr);
	EXPECT_STREQ(page->nameStatics[0]->GetWindowText(), "Second");
}

/** The panel over a running controller, drawn at 640 x 480. */
class PanelDrawing : public PanelTest, protected CScreenDrawing
{
protected:
	void BeforeInterface() override { ASSERT_NO_FATAL_FAILURE(StartScreen(Width, Height)); }

	void TearDown() override
	{
		PanelTest::TearDown();
		StopScreen();
	}

	/** Pixels inside @p area that differ between @p a and @p b, and the white ones of @p b. */
	static void CountIn(const CRect& area, const std::vector<u32>& a, const std::vector<u32>& b, i32& changed,
						i32& white)
	{
		changed = 0;
		white = 0;
		for (i32 y = std::max(area.top, 0); y < area.bottom && y < Height; ++y)
		{
			for (i32 x = std::max(area.left, 0); x < area.right && x < Width; ++x)
			{
				const size_t at = static_cast<size_t>(y * Width + x);
				changed += a[at] != b[at] ? 1 : 0;
				white += WithinTwo(b[at], 0xFFFFFF) ? 1 : 0;
			}
		}
	}

	static constexpr i32 Width = 640;
	static constexpr i32 Height = 480;
};

TEST_F(PanelDrawing, ASelectedUnitFillsThePanelsTitleAndValueLines)
{
	ASSERT_EQ(panel->mode, ePanelNothing);
	// The panel slides in first.
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.panelWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	ASSERT_LE(Interface.panelWindow->rect.bottom, Height);
	const std::vector<u32> empty = Draw();
	Select({Seen(10, 10)});
	ASSERT_EQ(panel->mode, ePanelUnit);
	ASSERT_NE(panel->titleText, nullptr);
	const std::vector<u32> named = Draw();
	// The title "Tank" in white glyphs where the empty panel had none.
	i32 changed = 0;
	i32 white = 0;
	CountIn(panel->titleText->rect, empty, named, changed, white);
	EXPECT_GT(changed, 0) << "the title area is drawn anew";
	EXPECT_GT(white, 0) << "the title's glyphs";
	// The unit frame with its command area shows where the empty panel showed nothing.
	CountIn(panel->unitFrame->rect, empty, named, changed, white);
	EXPECT_GT(changed, 0);

	// A click on the preview switches to the value lines: "HP 100" and the rest in place of the preview.
	ASSERT_EQ(panel->OnMessage(DialogButton, eIdPanelPreview, 0), 1);
	ASSERT_EQ(PanelNameMode, 0);
	ASSERT_NE(panel->valueLines[0], nullptr);
	ASSERT_TRUE(Shown(panel->valueLines[0]));
	const std::vector<u32> values = Draw();
	CountIn(panel->valueLines[0]->rect, named, values, changed, white);
	EXPECT_GT(changed, 0);
	EXPECT_GT(white, 0) << "the first value line's glyphs";
}

/**
 * Previews drawn from the interface-model records: two boxes of one size, one viewed from three times as far as the
 * other, on the panel's preview and on the Build page's item buttons.
 */
class PreviewDrawing : public PanelDrawing
{
protected:
	void BeforeInterface() override
	{
		PanelDrawing::BeforeInterface();
		CDataSet data(folder.File("data"));
		data.WriteLoose("Meshes\\PreviewBox.aod", SHeaderFields{}, SampleBoxMeshText("PreviewBox", 0.25f, 0.25f, 0.25f),
						false);
		// The file system takes in the new mesh, which the previews load as after the program's start-up.
		SetFileSystem(new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, "FileSystem",
									  "DataPath", "OutputDir"));
		ModelLoader = &LoadModel;
		// The buttons' table (special update 3): version 0 the near view, version 1 the far one.
		const i32 near[5] = {0, 0, Bits(NearDistance), 0, Bits(1.0f)};
		const i32 far[5] = {0, 0, Bits(FarDistance), 0, Bits(1.0f)};
		const i32 table = ParameterDatabase.AddRecord(0x7C, "ButtonNear", near, 5, "");
		(void)ParameterDatabase.AddRecord(0x7C, "ButtonFar", far, 5, "");
		ParameterDatabase.SetSpecialUpdateId(3, table);
	}

	static constexpr float NearDistance = 3.0f;
	static constexpr float FarDistance = 9.0f;

	static i32 Bits(float value)
	{
		i32 bits = 0;
		std::memcpy(&bits, &value, sizeof bits);
		return bits;
	}

	/** A definition of class @p classId with the box mesh, viewed by record @p view. */
	i32 Boxed(const char* name, u32 classId, i32 view)
	{
		CActiveDefinition definition;
		definition.classId = classId;
		definition.interfaceModel = view;
		definition.model = "PreviewBox";
		return Define(name, definition, 0x7E);
	}

	/**
	 * The model's pixels in @p area of @p pixels: those that differ from its top-left corner's (the button's own
	 * colour) and are not white (the glyphs of a name over it).
	 */
	i32 ModelPixels(const std::vector<u32>& pixels, const CRect& area)
	{
		const u32 background = At(pixels, area.left + 2, area.top + 2);
		i32 count = 0;
		for (i32 y = std::max(area.top + 2, 0); y < area.bottom - 2 && y < Height; ++y)
		{
			for (i32 x = std::max(area.left + 2, 0); x < area.right - 2 && x < Width; ++x)
			{
				const u32 pixel = At(pixels, x, y);
				count += WithinTwo(pixel, background) || WithinTwo(pixel, 0xFFFFFF) ? 0 : 1;
			}
		}
		return count;
	}
};

TEST_F(PreviewDrawing, ThePanelsPreviewIsDrawnAsItsViewRecordSays)
{
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.panelWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	PanelNameMode = 1;
	i32 drawn[2] = {};
	for (i32 view = 0; view < 2; ++view)
	{
		const i32 definition = Boxed(view ? "FarBox" : "NearBox", 0xc00101, view);
		CMovingUnit* unit = Seen(10 + 4 * view, 10, 0, definition);
		ASSERT_NE(unit->model, nullptr) << "the box mesh loaded";
		Select({unit});
		ASSERT_EQ(panel->mode, ePanelUnit);
		ASSERT_NE(panel->preview, nullptr);
		RenderedFrameCounter = 0; // the preview turns with the frames
		drawn[view] = ModelPixels(Draw(), panel->preview->rect);
	}
	EXPECT_GT(drawn[1], 0) << "the far box is drawn";
	EXPECT_GT(drawn[0], 4 * drawn[1]) << "the near box fills many times the far one's pixels";
}

TEST_F(PreviewDrawing, TheBuildPagesItemsAreDrawnAsTheirViewRecordsSay)
{
	struct SOptions
	{
		u32 saved = LiveOptions.selectionFlags;
		~SOptions() { LiveOptions.selectionFlags = saved; }
	} options;
	LiveOptions.selectionFlags &= ~0x1000u; // names on the buttons, not over the models' middle
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.panelWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	for (i32 view = 0; view < 2; ++view)
	{
		players[0]->technology.levelAvailableBuildings[0].Add(Boxed(view ? "FarDepot" : "NearDepot", 0x10101, view));
	}
	CTabControl* tabs = dynamic_cast<CTabControl*>(Interface.panelWindow->GetControl(eIdPanelTabs));
	ASSERT_NE(tabs, nullptr);
	CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[1]);
	ASSERT_NE(build, nullptr);
	(void)tabs->SetCurSel(1);
	build->Refresh();
	ASSERT_EQ(build->itemCount, 2);
	RenderedFrameCounter = 0;
	const std::vector<u32> pixels = Draw();
	i32 drawn[2] = {};
	for (i32 item = 0; item < 2; ++item)
	{
		const CAnimButton* button = build->SlotButton(item);
		ASSERT_NE(button, nullptr);
		ASSERT_NE(button->models[0], nullptr) << item;
		drawn[item] = ModelPixels(pixels, button->rect);
	}
	EXPECT_GT(drawn[1], 0) << "the far depot is drawn";
	EXPECT_GT(drawn[0], 4 * drawn[1]) << "the near depot fills many times the far one's pixels";
}

/** The panel window of each picture, stored: units, a miner's values, buildings' status texts, several objects. */
class PanelPictures : public PanelDrawing
{
public:
	CMovingUnit* Tank(i32 x, i32 y, i32 player) { return Seen(x, y, player); }

	CBuilding* Site(i32 kind)
	{
		CActiveDefinition definition;
		definition.classId = 0x10101;
		CBuilding* building = MakeActive<CBuilding>(Define("Site", definition), 0, 40, 40);
		building->visibilityMask = 0xFFFF;
		building->buildingKind = kind;
		return building;
	}

	CActive* Miner()
	{
		CActiveDefinition definition;
		definition.classId = 0x4c00101;
		definition.armour = 20;
		CActive* miner = MakeActive<CMiner>(Define("Miner", definition), 0, 20, 20);
		miner->visibilityMask = 0xFFFF;
		static_cast<CMiner*>(miner)->SetHarvestPoint(21, 20, 0);
		ResourceLayer[CellIndex(21, 20)] = 9;
		return miner;
	}

protected:
	void TearDown() override
	{
		ResourceLayer[CellIndex(21, 20)] = 0;
		PanelDrawing::TearDown();
	}
};

/** One selection of the panel table: what is selected and how the panel shows it. */
struct SPanelPicture
{
	const char* name;
	std::function<std::vector<CWorldObject*>(PanelPictures&)> make;
	i32 valuesMode;
};

TEST_F(PanelPictures, ThePanelForEachKindOfSelection)
{
	const char* const texts[][2] = {
		{"translateSite", "Depot"},
		{"translateMiner", "Miner"},
		{"translateUnitsResourcesFormat", "Resources %d"},
		{"translateBuildingSupplyCentersSuppliersLong", "Suppliers: %d"},
		{"translateBuildingSupplyCentersRequestsLong", "Requests: %d"},
		{"translateBuildingTransportBaseResourcesLong", "Stored: %d"},
		{"translateBuildingSpaceStationNeededLong", "Still needed: %d"},
		{"translateHeadquatersStatusResearches", "Researching"},
	};
	for (const auto& entry : texts)
	{
		(void)GetTranslationTable()->Insert(CCountedString(entry[0]), CCountedString(entry[1]));
	}
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.panelWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	const SPanelPicture pictures[] = {
		{"PanelTank.ppm", [](PanelPictures& t) { return std::vector<CWorldObject*>{t.Tank(10, 10, 0)}; }, 0},
		{"PanelTankValues.ppm", [](PanelPictures& t) { return std::vector<CWorldObject*>{t.Tank(10, 12, 0)}; }, 1},
		{"PanelEnemyValues.ppm", [](PanelPictures& t) { return std::vector<CWorldObject*>{t.Tank(30, 30, 2)}; }, 1},
		{"PanelMinerValues.ppm", [](PanelPictures& t) { return std::vector<CWorldObject*>{t.Miner()}; }, 1},
		{"PanelSeveral.ppm",
		 [](PanelPictures& t) {
			 return std::vector<CWorldObject*>{t.Tank(14, 10, 0), t.Tank(16, 10, 0)};
		 },
		 0},
		{"PanelSupplyCentre.ppm",
		 [](PanelPictures& t)
		 {
			 CBuilding* centre = t.Site(8);
			 centre->supplyRequests.resize(2);
			 return std::vector<CWorldObject*>{centre};
		 },
		 0},
		{"PanelSpaceStation.ppm",
		 [](PanelPictures& t)
		 {
			 CBuilding* station = t.Site(28);
			 station->stock = 2000;
			 station->launchPrice = 5000;
			 return std::vector<CWorldObject*>{station};
		 },
		 0},
		{"PanelHeadquarters.ppm",
		 [](PanelPictures& t)
		 {
			 CBuilding* headquarters = t.Site(13);
			 headquarters->headquartersMode = 1;
			 return std::vector<CWorldObject*>{headquarters};
		 },
		 0},
	};
	for (const SPanelPicture& picture : pictures)
	{
		Select({});
		PanelNameMode = picture.valuesMode ? 0 : 1;
		const std::vector<CWorldObject*> objects = picture.make(*this);
		(void)controller->ClearSelection(nullptr);
		for (CWorldObject* object : objects)
		{
			(void)controller->AddToSelection(object, 0);
		}
		controller->OnSelectionChanged(0, 0);
		ASSERT_NE(panel->mode, ePanelNothing) << picture.name;
		// The panel window alone, cut from the screen.
		const std::vector<u32> screen = Draw();
		const CRect window = Interface.panelWindow->rect;
		// A status text laid out before the window slid in still lies inside it (it was drawn off the screen).
		if (const CControl* status = panel->GetControl(eIdPanelStatus))
		{
			EXPECT_GE(status->rect.top, window.top) << picture.name;
			EXPECT_LE(status->rect.bottom, window.bottom) << picture.name;
		}
		std::vector<u32> pixels;
		for (i32 y = window.top; y < window.bottom; ++y)
		{
			for (i32 x = window.left; x < window.right; ++x)
			{
				pixels.push_back(At(screen, x, y));
			}
		}
		EXPECT_EQ(CompareWithStoredPicture(picture.name, pixels, window.Width(), window.Height()), "") << picture.name;
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameScreenDrawing,
						 ::testing::Values(SScreenSize{640, 480}, SScreenSize{1024, 768}, SScreenSize{1280, 1024}));
INSTANTIATE_TEST_SUITE_P(Smallest, ListPageDrawing, ::testing::Values(SScreenSize{640, 480}));
} // namespace
