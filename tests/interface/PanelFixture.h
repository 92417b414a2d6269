/** @file
 * The side panel on the game screen wired to a real game controller over the moving-unit test world: the sample
 * interface set, single-player, the panel shown. A drawing test starts its screen in BeforeInterface.
 */
#pragma once

#include "app/Session.h"
#include "app/SettingsRecord.h"
#include "base/FileSystem.h"
#include "base/TempFolder.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/ControllerFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "dialogs/FullScreenDialog.h"
#include "engine/texture/Texture.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PanelPages.h"
#include "interface/tabs/BuildTab.h"
#include "interface/tabs/PlatoonsTab.h"
#include "interface/tabs/ProductionTab.h"
#include "interface/tabs/SelectionTab.h"
#include "net/ControllerLink.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "units/Transporter.h"
#include "world/CommandList.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PanelFixture
{
/** A single-player game: no session, the game running. */
class CPanelLink : public CControllerLink
{
public:
	u32 SessionFlags() override { return 0; }
	i32 IsGamePaused() override { return 0; }
};

/** A tank that offers a button of each kind in `kinds` (value = its place), excluded kinds among them. */
class CPanelOfferingUnit : public CMovingUnit
{
public:
	// The place in kinds is stored as the value, so a test can tell which entry a button came from
	// even when a kind is repeated or left out by the panel.
	void FillCommandPanel(CCommandList& list) override
	{
		for (size_t i = 0; i < kinds.size(); ++i)
		{
			CCommandButton button;
			button.kind = kinds[i];
			button.value = static_cast<i32>(i);
			button.enabled = 1;
			// Caption and description both contain the kind number, so tests can find a button or
			// its tool tip by text alone.
			button.text = ("Cmd" + std::to_string(kinds[i])).c_str();
			button.text3 = ("About " + std::to_string(kinds[i])).c_str();
			list.Add(button);
		}
	}
	std::vector<i32> kinds;
};

// Pairs of key and text, inserted before the interface starts. A key without an entry here shows
// up in a test as the key itself.
const char* const Translations[][2] = {
	{"translateTank", "Tank"},
	{"translateUnitsHPFormat", "HP %d"},
	{"translateUnitsArmourFormat", "Armour %d"},
	{"translateUnitsShieldFormat", "Shield %d"},
	{"translateTransporterUnloadingLong", "Unloading"},
	{"translateTransporterWaitingLong", "Waiting"},
	{"translateTransporterCountUnitsLong", "%d of %d units"},
	{"translateTransporterMoneyInsideLong", "Money %d"},
	{"translateInterfaceButtonWidth", "Move here"},
	{"translateBuildingAccumulatorEnergyLong", "Energy %d"},
	{"translateBuildingMineExploitedLong", "Exploited"},
	{"translateBuildingAccumulatorDischargingLong", "Discharging"},
	{"translateBuildingTransportBaseResourcesLong", "Stored %d"},
	{"translateBuildingSpaceStationNeededLong", "Needed %d"},
	{"translateBuildingSpaceStationFromMissionsLong", "From missions %d"},
	{"translateSelectionListItemBuildRobots", "Builders"},
	{"translateSelectionListItemMinningRobots", "Miners"},
};
} // namespace PanelFixture

using namespace PanelFixture;

// Sets up, in order, the world and controller, translations, sample data, file system and
// interface, and takes them down again after each test. Derived fixtures must call this SetUp
// first, since panel is null until it has finished.
class PanelTest : public CControllerWorldTest
{
protected:
	void SetUp() override
	{
		CControllerWorldTest::SetUp();
		// The link is a member of the fixture, so the controller borrows it and must not delete
		// it.
		controller->link = &link;
		CreateTranslationTable();
		for (const auto& entry : Translations)
		{
			(void)GetTranslationTable()->Insert(CCountedString(entry[0]), CCountedString(entry[1]));
		}
		CDataSet data(folder.File("data"));
		AddTextureSamples(data);
		AddGuiSamples(data);
		AddInterfaceSetSamples(data);
		const std::string text =
			"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]"
			"\r\n\"DataPath\"=\"" +
			Escaped(folder.File("data") + "/>") + "\"\r\n";
		folder.Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
		// Has to come before the file system is created, which is given the same key and value
		// names, FileSystem and DataPath, as the text written above.
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
		SetFileSystem(new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, "FileSystem",
									  "DataPath", "OutputDir"));
		ResetInterfaceState();
		// Saved before being changed, so that TearDown can put the old mode back for other tests.
		savedGameMode = GameMode;
		GameMode = eModeCustom;
		savedOptions = LiveOptions.selectionFlags;
		LiveOptions.selectionFlags &= ~0x1800u; // names on the buttons, scroll buttons disabled when not needed
		InstallControllerHookup();
		BeforeInterface();
		(void)InitInterface(640, 480, "InterfaceRIR", 0);
		InterfaceMode = 1;
		CreateInterfaceViews();
		// The result of the first call is ignored; this second one, made with InterfaceMode set
		// and the views in place, must succeed.
		ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 0), 1);
		SetPanelVisible(1);
		panel = GetInterfacePanel();
		ASSERT_NE(panel, nullptr);
	}

	void TearDown() override
	{
		(void)controller->ClearSelection(nullptr);
		// The selection, the command buttons and the shown object are let go while the interface
		// and the world still exist; the base class takes the world down last.
		controller->commandButtons.RemoveAll();
		SetPanelShownObject(nullptr);
		RemoveControllerHookup();
		ShutdownInterface();
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		DestroyFileSystem();
		RegistrySetPaths(nullptr, nullptr);
		DestroyTranslationTable();
		GameMode = savedGameMode;
		LiveOptions.selectionFlags = savedOptions;
		// Clicking the panel's preview changes this global to 0, which would otherwise carry over
		// into the next test.
		PanelNameMode = 1;
		CControllerWorldTest::TearDown();
	}

	/** Runs before the interface starts (a drawing test opens its window and device here). */
	virtual void BeforeInterface() {}

	static std::string Escaped(const std::string& path)
	{
		std::string out;
		for (char c : path)
		{
			// A string in a .reg file needs each backslash doubled: C:\data is written as
			// C:\\data.
			out += c == '\\' ? std::string("\\\\") : std::string(1, c);
		}
		return out;
	}

	/** Makes @p objects the selection, as a click would. */
	void Select(std::initializer_list<CWorldObject*> objects)
	{
		(void)controller->ClearSelection(nullptr);
		for (CWorldObject* object : objects)
		{
			(void)controller->AddToSelection(object, 0);
		}
		// Called once after all objects are in, so the panel sees the complete selection. An empty
		// list leaves nothing selected.
		controller->OnSelectionChanged(0, 0);
	}

	std::vector<std::string> CommandCaptions() const
	{
		std::vector<std::string> out;
		for (CButton* button : panel->commandButtons)
		{
			out.push_back(button->GetWindowText());
		}
		return out;
	}

	static std::string Text(CControl* control) { return control ? control->GetWindowText() : "<none>"; }

	// Looks only at the control's own hidden flag; a null control counts as not shown.
	static bool Shown(CControl* control) { return control && !(control->state & ControlHidden); }

	CTempFolder folder;
	CPanelLink link;
	// Borrowed from the interface and no longer valid after ShutdownInterface.
	CInterfacePanel* panel = nullptr;
	int savedGameMode = 0;
	u32 savedOptions = 0;
};
