// The editor's level dialogs built from their resources and run over the sample GUI: what they queue when they
// close, the names they refuse, and the level list of the open dialog.
#include "editor/EditorDialogs.h"

#include "EditorFixture.h"
#include "base/TranslationTable.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "editor/EditorLand.h"
#include "editor/ReliefGenerators.h"
#include "editor/TunnelCells.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "level/LevelFiles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
class EditorDialogsTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		Rescan();
		ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
		GuiScreenWidth = 640;
		GuiScreenHeight = 480;
		if (!GetTranslationTable())
		{
			CreateTranslationTable();
		}
		WritePalette("RIR_Headquarters\nED_Headquarters\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		RunQueue();
	}

	void TearDown() override
	{
		if (dialog)
		{
			(void)dialog->Close(2);
			dialog->Release();
		}
		(void)ShutdownWindowManager();
		SetFocusWindow(nullptr, 0);
		EmptyGuiTables();
		ReleaseTextureHoldList();
		CEditorFixture::TearDown();
	}

	void RunQueue()
	{
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
	}

	/** Dialog @p resource built and run modal with @p proc. */
	void Open(u16 resource, DialogProc proc)
	{
		if (dialog)
		{
			(void)dialog->Close(2);
			dialog->Release();
		}
		dialog = new CDialog;
		ASSERT_EQ(dialog->CreateFromResource(resource, nullptr), 1) << resource;
		ASSERT_EQ(dialog->Run(proc, 0, 1, 0), 1);
		this->proc = proc;
	}

	CButton* Button(i32 id) { return dynamic_cast<CButton*>(dialog->GetControl(id)); }
	bool Checked(i32 id) { return Button(id) && Button(id)->GetCheck(); }

	/** A click on button @p id, which leaves it checked as @p checked. */
	void Click(i32 id, i32 checked = 1)
	{
		if (CButton* button = Button(id))
		{
			button->SetCheck(checked);
		}
		(void)proc(dialog, 0, id, 0);
	}

	std::string Text(i32 id)
	{
		char buffer[128] = {};
		(void)dialog->GetControlText(id, buffer, static_cast<i32>(sizeof(buffer)));
		return buffer;
	}

	static bool LevelFileExists(const char* name)
	{
		GUID guid{};
		return FindLevelFileGuid(eMissionFile, name, guid) != 0;
	}

	CDialog* dialog = nullptr;
	DialogProc proc = nullptr;
};
} // namespace

// Each level dialog of the editor's menu is built from its resource and shown: the player sees it and the editor
// waits for it. A dialog left invisible took every click of the editor until Return closed it, and one that could
// not be built did nothing at all; the standard error's line names the resource that could not be built.
TEST_F(EditorDialogsTest, EveryLevelDialogOfTheMenuIsBuiltAndShown)
{
	const struct
	{
		const char* what;
		i32 (*run)(CMapEditor& editor);
	} dialogs[] = {{"new level", [](CMapEditor& e) { return e.RunNewLevelDialog(); }},
				   {"open level", [](CMapEditor& e) { return e.RunOpenLevelDialog(); }},
				   {"save as", [](CMapEditor& e) { return e.RunSaveAsDialog(); }},
				   {"level properties", [](CMapEditor& e) { return e.RunPropertiesDialog(); }}};
	for (const auto& d : dialogs)
	{
		const i32 before = TopLevelWindows.Count();
		testing::internal::CaptureStderr();
		const i32 result = d.run(*editor);
		const std::string said = testing::internal::GetCapturedStderr();
		ASSERT_EQ(result, 1) << d.what << ": " << said;
		ASSERT_EQ(TopLevelWindows.Count(), before + 1) << d.what;
		CWindow* window = TopLevelWindows[TopLevelWindows.Count() - 1];
		CDialog* shown = window && window->IsDialog() ? static_cast<CDialog*>(window) : nullptr;
		ASSERT_NE(shown, nullptr) << d.what;
		EXPECT_TRUE((shown->style & DialogVisible) && !(shown->dialogState & DialogHidden)) << d.what << " is hidden";
		EXPECT_EQ(FocusWindow, shown) << d.what << " does not take the input";
		(void)shown->Close(2);
	}
}

TEST_F(EditorDialogsTest, TheNewLevelDialogQueuesTheLevelItsButtonsDescribe)
{
	struct SCase
	{
		const char* what;
		std::vector<i32> unchecked;
		std::vector<i32> clicked;
		i32 width;
		i32 height;
		i32 landKind;
		u8 surface;
	};
	const SCase cases[] = {
		{"the first state", {}, {}, 96, 96, 1, 0},
		{"no size", {1133}, {}, 64, 64, 1, 0},
		{"base", {1133}, {1149}, 64, 80, 1, 0},
		{"lava clears shipyards", {1145}, {1147, 1371}, 96, 96, 2, 0},
		{"normal without shipyards", {1371}, {}, 96, 96, 0, 0},
		{"large, summer", {1133, 1137}, {1134, 1140}, 192, 256, 1, 3},
		{"the surface chosen last", {}, {}, 96, 96, 1, 3},
	};
	for (const SCase& c : cases)
	{
		Open(128, &NewLevelDialogProc);
		EXPECT_TRUE(Checked(1133) && Checked(1145) && Checked(1371)) << "small, normal, shipyards at first";
		for (const i32 id : c.unchecked)
		{
			Button(id)->SetCheck(0);
		}
		for (const i32 id : c.clicked)
		{
			Click(id);
		}
		dialog->SetControlText(1150, "Made");
		Click(1);
		EXPECT_FALSE(dialog->IsOpen()) << c.what;
		dialog->Release();
		dialog = nullptr;
		ASSERT_EQ(editor->QueuedCommands(), 1) << c.what;
		EXPECT_EQ(editor->queue[0].newLevel.width, static_cast<u32>(c.width)) << c.what;
		EXPECT_EQ(editor->queue[0].newLevel.height, static_cast<u32>(c.height)) << c.what;
		EXPECT_EQ(editor->queue[0].newLevel.landKind, static_cast<u32>(c.landKind)) << c.what;
		EXPECT_EQ(editor->queue[0].newLevel.terrainSet, "teren" + std::to_string(c.surface + 1)) << c.what;
		EXPECT_EQ(editor->levelFileName, "Made");
		RunQueue();
		EXPECT_EQ(LevelTable[0]->x1 - LevelTable[0]->x0, c.width) << c.what;
		EXPECT_EQ(LevelTable[0]->description.landKind, c.landKind) << c.what;
	}
	// Cancel queues nothing; a name longer than the record's buffer is cut.
	Open(128, &NewLevelDialogProc);
	dialog->SetControlText(1131, std::string(100, 'n').c_str());
	Click(2);
	EXPECT_EQ(editor->QueuedCommands(), 0);
	Open(128, &NewLevelDialogProc);
	dialog->SetControlText(1131, std::string(100, 'n').c_str());
	Click(1);
	EXPECT_EQ(editor->levelName, std::string(63, 'n'));
}

TEST_F(EditorDialogsTest, SaveAsRefusesReservedNamesAndKeepsTheFileName)
{
	editor->levelFileName = "Kept";
	Open(15517, &SaveAsDialogProc);
	dialog->SetControlText(1132, "!Reserved");
	Click(1);
	EXPECT_TRUE(dialog->IsOpen()) << "the dialog stays for another name";
	EXPECT_EQ(Text(1132), "!translateEditorInvalidName");
	dialog->SetControlText(1132, "..\\Outside");
	(void)proc(dialog, 1281, 1132, 1); // Enter in the edit box
	EXPECT_TRUE(dialog->IsOpen());
	dialog->SetControlText(1132, "Copy");
	(void)proc(dialog, 1281, 1132, 1);
	EXPECT_FALSE(dialog->IsOpen());
	Rescan();
	EXPECT_TRUE(LevelFileExists("Copy"));
	EXPECT_FALSE(LevelFileExists("Reserved"));
	EXPECT_FALSE(LevelFileExists("!Reserved"));
	EXPECT_EQ(editor->levelFileName, "Kept");
}

TEST_F(EditorDialogsTest, TheOpenDialogListsEachLevelOnceAndOpensTheChosenOne)
{
	ASSERT_EQ(SaveLevel("!Hidden", GUID{}, 0), 1); // written by hand: the editor refuses the name
	LevelTable[0]->description.name = "Zulu";
	ASSERT_EQ(editor->SaveLevelAs("Alpha"), 1);
	LevelTable[0]->description.name = "Able";
	ASSERT_EQ(editor->SaveLevelAs("Beta"), 1);
	Rescan();
	Open(127, &OpenLevelDialogProc);
	CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(1130));
	ASSERT_NE(list, nullptr);
	std::vector<std::string> rows;
	for (const CCountedString& text : list->texts)
	{
		rows.emplace_back(text.Text());
	}
	ASSERT_GE(rows.size(), 2u);
	EXPECT_EQ(std::count(rows.begin(), rows.end(), "Alpha"), 1) << "its land file does not list it again";
	EXPECT_EQ(std::count(rows.begin(), rows.end(), "!Hidden"), 0);
	EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
	const i32 beta = list->FindString(-1, "Beta");
	ASSERT_GE(beta, 0);
	(void)list->SetCurSel(beta);
	Click(1393); // sorted by level name: Able (Beta) before Zulu (Alpha)
	ASSERT_GE(list->selection, 0);
	CCountedString shown;
	(void)list->GetItemText(list->selection, shown);
	EXPECT_STREQ(shown.Text(), "Able") << "the highlighted level stays highlighted";
	Click(1);
	EXPECT_FALSE(dialog->IsOpen());
	ASSERT_EQ(editor->QueuedCommands(), 1);
	RunQueue();
	EXPECT_EQ(editor->levelFileName, "Beta");
	EXPECT_STREQ(LevelTable[0]->description.name.Text(), "Able");
}

TEST_F(EditorDialogsTest, PropertiesKeepTheSurfaceAndRecomputeOnClose)
{
	editor->levelName = "Before";
	Open(129, &LevelPropertiesDialogProc);
	EXPECT_EQ(Text(1131), "Before");
	(void)proc(dialog, 276, 1170, 3000); // the sea level moves at once
	EXPECT_EQ(LevelTable[0]->seaLevel, 3000);
	Click(2);
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_EQ(LevelTable[0]->seaLevel, 3000) << "Cancel does not put it back";
	EXPECT_EQ(editor->QueuedCommands(), 0);

	Open(129, &LevelPropertiesDialogProc);
	dialog->SetControlText(1131, "After");
	Button(1145)->SetCheck(0);
	Click(1147); // lava
	Click(1);
	EXPECT_EQ(LevelTable[0]->description.landKind, 2);
	EXPECT_EQ(editor->levelName, "After");
	EXPECT_STREQ(LevelTable[0]->description.name.Text(), "After");
}

namespace
{
/** A dialog of @p width x @p height holding a tab control, as the interface's panel window holds the editor's. */
struct SPanelHost
{
	SPanelHost(i32 width, i32 height)
	{
		host = new CDialog;
		EXPECT_EQ(host->Create(0x10000000, CRect{0, 0, width, height}, nullptr), 1);
		tabs = new CTabControl;
		EXPECT_EQ(tabs->Create(0x90000000, host->ToShown(host->GetClientRect()), host, 8461, nullptr), 1);
		tabs->Release();
	}
	~SPanelHost() { host->Release(); }
	CDialog* host = nullptr;
	CTabControl* tabs = nullptr;
};
} // namespace

TEST_F(EditorDialogsTest, ThePanelBuildsItsPagesAndShowsTheTools)
{
	{
		SPanelHost tall(120, 400);
		EXPECT_EQ(editor->BuildEditorPanel(tall.tabs), 0);
		EXPECT_EQ(tall.tabs->Count(), 0) << "a panel taller than wide stays empty";
	}
	SPanelHost panel(2400, 200); // wide: the captions are the untranslated keys
	ASSERT_EQ(editor->BuildEditorPanel(panel.tabs), 1);
	ASSERT_EQ(panel.tabs->Count(), 7);
	EXPECT_STREQ(panel.tabs->tabs[0]->caption.Text(), "translateTabTextures");
	// Every button the pages promise, on its page.
	const std::vector<std::pair<i32, std::vector<i32>>> pages = {
		{0, {1240, 1247, 1249, 1256, 1052, 1053, 1168, 1056, 1268, 1269}},
		{1, {1072, 1082, 1236, 1097, 1057}},
		{2, {1280, 1281, 1282, 1327, 1320, 1322, 1323, 1108, 1111}},
		{3, {1262, 1266, 1257, 1261, 1286, 1288, 1311, 1314, 1248, 1389, 1166, 1325, 1326}},
		{4, {1209, 1212, 1213, 1228, 1229, 1231, 1239, 1316, 1324}},
		{5, {1305, 1307, 1304, 1306, 1318, 1317, 1321}},
		{6, {1308, 1309, 1310}},
	};
	for (const auto& [page, ids] : pages)
	{
		for (const i32 id : ids)
		{
			EXPECT_NE(panel.tabs->pages[static_cast<size_t>(page)]->GetControl(id), nullptr) << page << ": " << id;
		}
	}
	auto checked = [&](i32 id)
	{
		const CButton* button = dynamic_cast<CButton*>(editor->PanelControl(id));
		return button && button->GetCheck();
	};
	EXPECT_TRUE(checked(1209) && checked(1229) && checked(1308) && checked(1310) && checked(1111));
	EXPECT_TRUE(checked(1240 + editor->terrainKind));

	// A click on a real button reads its check state.
	dynamic_cast<CButton*>(editor->PanelControl(1249))->SetCheck(1);
	EXPECT_EQ(editor->OnPanelMessage(panel.host, 0, 1249, 0), 1);
	EXPECT_EQ(ReplaceableKinds[0], 0);
	// Bars set the sizes; a size changed by a key moves the bar.
	EXPECT_EQ(editor->OnPanelMessage(panel.host, 276, 1056, 4), 1);
	EXPECT_EQ(editor->terrainSizeIndex, 4);
	editor->SetTool(eToolTextures);
	editor->ChangeBrushSize(1);
	EXPECT_EQ(dynamic_cast<CScrollBar*>(editor->PanelControl(1056))->position, 3);
	// The objects page lists the start points.
	editor->SelectListKind(CMapEditor::eListStartPoints);
	const CListBox* list = dynamic_cast<CListBox*>(editor->PanelControl(1320));
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->Count(), 1);
	editor->resourceTotal = 8;
	editor->ShowToolFigures();
	EXPECT_STREQ(editor->PanelControl(1325)->GetWindowText(), "250");
}

TEST_F(EditorDialogsTest, ThePlayersDialogChangesRacesAtOnceAndQueuesTheDeletions)
{
	ASSERT_NE(editor->MakeEditorPlayer(2, 2), nullptr);
	ASSERT_NE(editor->MakeEditorPlayer(5, 3), nullptr);
	dialog = MakePlayersDialog();
	ASSERT_NE(dialog, nullptr);
	const i32 narrow = dialog->GetClientRect().Width();
	ASSERT_EQ(dialog->Run(&PlayersDialogProc, 3, 1, 0), 1);
	proc = &PlayersDialogProc;
	// Rows 0, 1, 2 are players 0, 2, 5; each row's radio button of its race is checked.
	EXPECT_TRUE(Checked(1307 + 0) && Checked(1307 + 3 + 1) && Checked(1307 + 6 + 2));
	Button(1307 + 3 + 1)->SetCheck(0);
	Button(1307 + 3 + 2)->SetCheck(1); // player 2 becomes LC
	Button(1376 + 5)->SetCheck(1);     // player 5 is deleted
	Click(1);
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_EQ(PlayerTable[2]->race, 3) << "at once";
	ASSERT_NE(PlayerTable[5], nullptr) << "not before the tick";
	ASSERT_EQ(editor->QueuedCommands(), 1);
	EXPECT_EQ(editor->queue[0].parameter, 1 << 5);
	RunQueue();
	EXPECT_EQ(PlayerTable[5], nullptr);

	// With nine players the dialog is twice as wide.
	for (i32 n = 6; n < 13; ++n)
	{
		ASSERT_NE(editor->MakeEditorPlayer(n, 1), nullptr);
	}
	CDialog* wide = MakePlayersDialog();
	ASSERT_NE(wide, nullptr);
	EXPECT_NEAR(wide->GetClientRect().Width(), 2 * narrow, 16) << "the client areas, without the frame";
	wide->Release();
}

namespace
{
/** FNV-1a over the level's heights. */
u32 LevelHeightHash()
{
	u32 hash = 2166136261u;
	for (i32 y = 0; y < 96; ++y)
	{
		for (i32 x = 0; x < 96; ++x)
		{
			hash = (hash ^ static_cast<u32>(TerrainHeights[CellIndex(x, y)])) * 16777619u;
		}
	}
	return hash;
}
} // namespace

TEST_F(EditorDialogsTest, GeneratorButtonsRunWithTheValuesTheirPageHolds)
{
	SPanelHost panel(2400, 200);
	ASSERT_EQ(editor->BuildEditorPanel(panel.tabs), 1);
	ASSERT_EQ(dynamic_cast<CScrollBar*>(editor->PanelControl(1305))->SetPos(400, 0), 1);
	ASSERT_EQ(dynamic_cast<CScrollBar*>(editor->PanelControl(1307))->SetPos(9, 0), 1);
	dynamic_cast<CButton*>(editor->PanelControl(1317))->SetCheck(1);
	const i32 pageValues = GeneratorParameter(400, 9, 1);

	// A hill in the middle, so that inverting, roughening and smoothing all have something to work on.
	std::vector<u16> start;
	for (i32 y = 0; y < 96; ++y)
	{
		for (i32 x = 0; x < 96; ++x)
		{
			const i32 d = std::max(std::abs(x - 48), std::abs(y - 48));
			StoreVertexHeight(x, y, static_cast<u16>(d < 6 ? 2048 + (6 - d) * 700 : 2048));
			start.push_back(HeightAt(x, y));
		}
	}
	// The runs choose cell diagonals again, and the slope limiter follows the diagonals: both are put back.
	const std::vector<u8> startKinds(CornerKindLayer, CornerKindLayer + GridCellCount);
	auto reset = [&](i32 seed)
	{
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				StoreVertexHeight(x, y, start[static_cast<size_t>(y * 96 + x)]);
			}
		}
		std::copy(startKinds.begin(), startKinds.end(), CornerKindLayer);
		ClearReliefUndo();
		SetGameRandomSeed(seed);
	};
	const struct
	{
		i32 button;
		bool unchecked; // a check-style button is unchecked again after its click
		bool pageMatters;
	} cases[] = {
		{1306, false, true}, {1304, false, true},  {1318, false, false},
		{1303, true, false}, {1236, false, false}, {1321, true, false},
	};
	for (const auto& c : cases)
	{
		reset(4321);
		if (c.button == 1321)
		{
			(void)RunReliefButton(1306, pageValues); // something to undo
		}
		if (CButton* button = dynamic_cast<CButton*>(editor->PanelControl(c.button)))
		{
			button->SetCheck(1);
		}
		const u32 before = LevelHeightHash();
		EXPECT_EQ(editor->OnPanelMessage(panel.host, 0, c.button, 0), 1) << c.button;
		ASSERT_EQ(editor->QueuedCommands(), 1) << c.button;
		EXPECT_EQ(editor->queue[0].parameter, pageValues) << c.button;
		editor->Tick();
		const u32 clicked = LevelHeightHash();
		EXPECT_NE(clicked, before) << c.button << " changed the heights";
		if (c.unchecked)
		{
			EXPECT_FALSE(dynamic_cast<CButton*>(editor->PanelControl(c.button))->GetCheck()) << c.button;
		}

		reset(4321);
		if (c.button == 1321)
		{
			(void)RunReliefButton(1306, pageValues);
		}
		ASSERT_EQ(RunReliefButton(c.button, pageValues), 1);
		EXPECT_EQ(LevelHeightHash(), clicked) << c.button << ": the click is the direct run with the page's values";
		if (c.pageMatters)
		{
			reset(4321);
			(void)RunReliefButton(c.button, GeneratorParameter(1000, 5, 0));
			EXPECT_NE(LevelHeightHash(), clicked) << c.button << ": the page's values are not the defaults";
		}
	}
}

TEST_F(EditorDialogsTest, TheTexturesPageFillsTheLevelWithItsKind)
{
	SPanelHost panel(2400, 200);
	ASSERT_EQ(editor->BuildEditorPanel(panel.tabs), 1);
	dynamic_cast<CButton*>(editor->PanelControl(1242))->SetCheck(1);
	ASSERT_EQ(editor->OnPanelMessage(panel.host, 0, 1242, 0), 1);
	ASSERT_EQ(editor->terrainKind, 2);
	ASSERT_EQ(editor->OnPanelMessage(panel.host, 0, 1168, 0), 1);
	EXPECT_NE(CornerKindLayer[CellIndex(30, 30)] & 7, 2) << "nothing before the tick";
	editor->Tick();
	for (const auto& [x, y] : {std::pair{0, 0}, {30, 30}, {94, 94}, {10, 80}})
	{
		EXPECT_EQ(CornerKindLayer[CellIndex(x, y)] & 7, 2) << x << "," << y;
	}
}

TEST_F(EditorDialogsTest, TheTunnelsPageShowsTunnelsAndItsDragHoldsTheBrush)
{
	SPanelHost panel(2400, 200);
	ASSERT_EQ(editor->BuildEditorPanel(panel.tabs), 1);
	editor->tunnelType = 1;
	editor->tunnelVariantMask = 1;
	DigTunnelCells(40, 40, 44, 42, eTunnelDig);
	auto marker = [](i32 x, i32 y) { return (CellWords[CellIndex(x, y)] >> 22) & 31; };
	auto clickShow = [&](i32 on)
	{
		dynamic_cast<CButton*>(editor->PanelControl(1239))->SetCheck(on);
		EXPECT_EQ(editor->OnPanelMessage(panel.host, 0, 1239, 0), 1);
		editor->Tick();
	};
	clickShow(1);
	EXPECT_EQ(editor->showTunnels, 1);
	EXPECT_EQ(marker(41, 41), 3u);
	EXPECT_EQ(marker(60, 60), 0u) << "rock is not marked";
	clickShow(0);
	EXPECT_EQ(marker(41, 41), 0u);

	// A view put into the tunnels takes the marks under the cursor away; back on the surface they return.
	clickShow(1);
	ASSERT_NE(ViewLevelHook, nullptr) << "the editor follows the views";
	editor->cursorRect[0] = 39;
	editor->cursorRect[1] = 39;
	editor->cursorRect[2] = 45;
	editor->cursorRect[3] = 43;
	ViewLevelHook(0, Interface.activeView);
	EXPECT_EQ(marker(41, 41), 0u);
	ViewLevelHook(1, Interface.activeView);
	EXPECT_EQ(marker(41, 41), 3u);

	// The tunnel drag switch puts the markers into a tunnel mode; the tunnels tool does not dig meanwhile.
	editor->SetTool(eToolTunnels);
	dynamic_cast<CButton*>(editor->PanelControl(1316))->SetCheck(1);
	ASSERT_EQ(editor->OnPanelMessage(panel.host, 0, 1316, 0), 1);
	EXPECT_EQ(editor->markerModeActive, 1);
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 1);
	Stroke(20, 20, CMapEditor::eButtonsLeft);
	EXPECT_EQ(CellWords[CellIndex(20, 20)] & CellTunnelOpen, 0u);
	dynamic_cast<CButton*>(editor->PanelControl(1316))->SetCheck(0);
	ASSERT_EQ(editor->OnPanelMessage(panel.host, 0, 1316, 0), 1);
	EXPECT_EQ(editor->markerModeActive, 0);
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 0);
	Stroke(20, 20, CMapEditor::eButtonsLeft);
	EXPECT_NE(CellWords[CellIndex(20, 20)] & CellTunnelOpen, 0u);
}
