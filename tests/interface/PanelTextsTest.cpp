// The panel's texts over a running controller: the value lines of units and miners, the status text of each building
// kind, the record buttons' repeat and execute orders, the shortcut line of the tool tips, the Build page's prices and
// previews, and double clicks on the list pages returning the panel to its remembered page.

#include "PanelFixture.h"
#include "game/Player.h"
#include "units/Miner.h"
#include "world/CellGrid.h"
#include "world/ShortcutTable.h"

#include <functional>

namespace
{
/** A part that carries rounds: the unit sums them for its ammunition line. */
class CRoundsPart : public CWorldObject
{
public:
	u16 GetAmmo() override { return 7; }
	u16 GetMaxAmmo() override { return 12; }
};

/** Every value-line and status key, translated as its stem with one "%d" per argument. */
const char* const StatusTranslations[][2] = {
	{"translateUnitsDamageFormat", "Damage %d"},
	{"translateUnitsAmmoFormat", "Ammo %d"},
	{"translateUnitsRangeFormat", "Range %d"},
	{"translateUnitsResourcesFormat", "Resources %d"},
	{"translateInterfaceUnitDisabled", "Disabled"},
	{"translateBuildingUnitsLimitLeftLong", "Units left %d"},
	{"translateBuildingSupplyCentersSuppliersLong", "Suppliers %d"},
	{"translateBuildingSupplyCentersRequestsLong", "Requests %d"},
	{"translateBuildingMineMoneyLeftLong", "Money left %d"},
	{"translateBuildingRafineryContainersLong", "Containers %d"},
	{"translateBuildingRafineryResourcesLong", "Loads %d"},
	{"translateBuildingTransportBaseResourcesLong", "Stored %d"},
	{"translateHeadquatersStatusConstructions", "Constructions"},
	{"translateHeadquatersStatusNothing", "Nothing"},
	{"translateBuildingBalisticControlLong", "Silos %d of %d"},
	{"translateBuildingPlasmaControlLong", "Guns %d of %d"},
	{"translateBuildingSilosReadyLong", "Silo ready"},
	{"translateBuildingSilosEmptyLong", "Silo empty"},
	{"translateBuildingPlasmaReadyLong", "Gun ready"},
	{"translateBuildingPlasmaChargingLong", "Gun charging %d"},
	{"translateBuildingCopulaMoneyLong", "Dome %d"},
	{"translateBuildingSpaceStationNeededLong", "Needed %d"},
	{"translateBuildingSpaceStationFromMissionsLong", "Sent %d"},
	{"translateBuildingLandingTimeLong", "Lands in "},
	{"translateBuildingLandingTimeMinSec", "%d:%d"},
};
} // namespace

class PanelTextsTest : public PanelTest
{
protected:
	void SetUp() override
	{
		PanelTest::SetUp();
		for (const auto& entry : StatusTranslations)
		{
			(void)GetTranslationTable()->Insert(CCountedString(entry[0]), CCountedString(entry[1]));
		}
	}

	std::vector<std::string> ValueLines() const
	{
		std::vector<std::string> out;
		for (CStatic* line : panel->valueLines)
		{
			const std::string text = Text(line);
			if (!text.empty())
			{
				out.push_back(text);
			}
		}
		return out;
	}

	CBuilding* Building(i32 x, i32 y)
	{
		CActiveDefinition definition;
		definition.classId = 0x10101;
		CBuilding* building = MakeActive<CBuilding>(Define("Site", definition), 0, x, y);
		building->visibilityMask = 0xFFFF;
		return building;
	}
};

TEST_F(PanelTextsTest, ValueLinesReadArmourAmmunitionAndTheResourcesUnderAMiner)
{
	CActiveDefinition armoured;
	armoured.armour = 30;
	CActive* armed = MakeActive<CActive>(Define("Armoured", armoured), 0, 10, 10);
	armed->parts[1] = new CRoundsPart; // the object holds the reference
	SUnitPanelValues values;
	GetUnitPanelValues(armed, values);
	EXPECT_EQ(values.armour, 30) << "the definition's armour, not 0";
	EXPECT_EQ(values.ammunition, 7) << "the rounds of the parts that carry any";
	EXPECT_EQ(values.resources, -1) << "no miner";

	CActiveDefinition minerDefinition;
	minerDefinition.classId = 0x4c00101;
	CMiner* miner = MakeActive<CMiner>(Define("Miner", minerDefinition), 0, 20, 20);
	miner->visibilityMask = 0xFFFF;
	GetUnitPanelValues(miner, values);
	EXPECT_EQ(values.resources, -1) << "a miner without a harvest point";
	EXPECT_EQ(values.ammunition, -1) << "no part carries rounds";
	miner->SetHarvestPoint(21, 20, 0);
	ResourceLayer[CellIndex(21, 20)] = 9;
	Select({miner});
	ASSERT_EQ(panel->OnMessage(DialogButton, eIdPanelPreview, 0), 1);
	ASSERT_EQ(PanelNameMode, 0);
	// 9 units are two loads of 8 begun: 500 in money.
	EXPECT_EQ(ValueLines(), (std::vector<std::string>{"HP 100", "Armour 0", "Resources 500"}));
	ResourceLayer[CellIndex(21, 20)] = 0;
	panel->Refresh();
	EXPECT_EQ(ValueLines(), (std::vector<std::string>{"HP 100", "Armour 0", "Resources 0"}))
		<< "the refresh follows the cell";
	miner->ClearHarvestPoint();
}

TEST_F(PanelTextsTest, ValueLinesStayWithinSixAndShowOtherPlayersLess)
{
	struct SCase
	{
		const char* what;
		SUnitPanelValues values;
		i32 own;
		std::vector<std::string> lines;
	};
	SUnitPanelValues armed;
	armed.hitPoints = 80;
	armed.shield = 5;
	armed.maxShield = 20;
	armed.armour = 10;
	armed.damage = 40;
	armed.range = 6;
	armed.ammunition = 12;
	armed.resources = 9;
	SUnitPanelValues disabled = armed;
	disabled.disabled = 1;
	const SCase cases[] = {
		{"armed, not disabled: the shield, and no room for resources",
		 armed,
		 1,
		 {"HP 80", "Shield 5", "Armour 10", "Damage 40", "Ammo 12", "Range 6"}},
		{"disabled and armed: the shield gives way",
		 disabled,
		 1,
		 {"Disabled", "HP 80", "Armour 10", "Damage 40", "Ammo 12", "Range 6"}},
		{"another player's unit", armed, 0, {"HP 80", "Shield 5"}},
	};
	for (const SCase& c : cases)
	{
		panel->ShowUnitValues(c.values, c.own);
		EXPECT_EQ(ValueLines(), c.lines) << c.what;
	}
}

TEST_F(PanelTextsTest, BuildingStatusTextsOfEveryKindThatHasLines)
{
	CBuilding* building = Building(40, 40);
	CBuilding* control = Building(50, 50);
	struct SCase
	{
		i32 kind;
		std::function<void()> arrange;
		std::string text;
	};
	const SCase cases[] = {
		{6,
		 [&]
		 {
			 players[0]->EnableMilitaryUnitsLimit(1);
			 players[0]->SetMilitaryUnitsLimit(10);
		 },
		 "Units left 10"},
		{32, [&] { players[0]->EnableMilitaryUnitsLimit(0); }, ""},
		{8, [&] { building->supplyRequests.resize(2); }, "Suppliers 0\nRequests 2"},
		{8, [&] { building->supplyRequests.clear(); }, "Suppliers 0"},
		{10, [&] { building->refineBatches = 3; }, "Loads 3"},
		{11, [&] { building->stock = 750; }, "Stored 750"},
		{31, [&] { building->stock = 40; }, "Exploited\nStored 40"},
		{13, [&] { building->headquartersMode = 2; }, "Constructions"},
		{13, [&] { building->headquartersMode = 255; }, "Nothing"},
		{14, [] {}, "Silos 0 of 0"},
		{15, [] {}, "Guns 0 of 0"},
		{20, [&] { building->workState = 10; }, ""}, // no control centre: nothing to say
		{20,
		 [&]
		 {
			 control->AddRef();
			 building->parentBuilding.Reset(control);
		 },
		 "Silo ready"},
		{20, [&] { building->workState = 0; }, "Silo empty"},
		{21, [&] { building->workState = 10; }, "Gun ready"},
		{26,
		 [&]
		 {
			 building->parentBuilding.Reset(nullptr);
			 building->amountTotal = 900;
			 building->amountPaid = 300;
		 },
		 "Dome 600"},
		{28,
		 [&]
		 {
			 building->stock = 2000;
			 building->launchPrice = 5000;
		 },
		 "Stored 2000\nNeeded 5000"},
	};
	for (const SCase& c : cases)
	{
		building->buildingKind = c.kind;
		c.arrange();
		Select({building});
		ASSERT_EQ(panel->mode, ePanelBuilding);
		(void)panel->UpdateSelectionInfo(1); // a switch to the building always rebuilds
		EXPECT_EQ(panel->statusText.Text(), c.text) << "kind " << c.kind;
	}
	// A landing building: the time of the coming transporter in minutes and seconds.
	building->buildingKind = 29;
	(void)panel->UpdateSelectionInfo(1);
	EXPECT_EQ(panel->GetControl(eIdPanelStatus) ? std::string(panel->statusText.Text()) : "", "")
		<< "no transporter comes";
	building->parentBuilding.Reset(nullptr);
}

TEST_F(PanelTextsTest, RecordButtonsRepeatAndExecuteTheRecordedOrders)
{
	// The order list and its record buttons come with the command-list option.
	struct SOptions
	{
		u32 saved = LiveOptions.interfaceFlags;
		~SOptions() { LiveOptions.interfaceFlags = saved; }
	} options;
	LiveOptions.interfaceFlags |= eInterfaceCommandList;
	(void)panel->RemoveAllControls();
	(void)panel->BuildLayout();
	CMovingUnit* tank = Seen(10, 10);
	Select({tank});
	for (i32 i = 0; i < 4; ++i)
	{
		ASSERT_NE(panel->recordButtons[i], nullptr) << i;
	}
	auto orders = [&]
	{
		std::vector<i32> kinds;
		for (CQueuedOrder& order : levelPlayers[0]->orderQueue)
		{
			kinds.push_back(order.command->kind);
		}
		levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
		return kinds;
	};
	(void)orders();
	// Recording, then Repeat: the recorded orders run in a cycle.
	panel->recordButtons[0]->SetCheck(1);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelRecord, 0), 1);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelRepeatRecorded, 0), 1);
	EXPECT_EQ(orders(), (std::vector<i32>{242, 247}));
	EXPECT_EQ(controller->panelToggleMode, 0);
	EXPECT_EQ(panel->recordButtons[0]->GetCheck(), 0) << "both record buttons are released";
	// Repeat without a recording does nothing; Execute always runs the queue once.
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelRepeatRecorded, 0), 1);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelExecuteRecorded, 0), 1);
	EXPECT_EQ(orders(), (std::vector<i32>{244}));
}

TEST_F(PanelTextsTest, ToolTipsCarryTheShortcutLineOnlyWithTheOption)
{
	ResetKeyBindings();
	// An immediate command that has a key of its own.
	i32 kind = -1;
	for (i32 k = 37; k < 122 && kind < 0; ++k)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(k);
		const i32 record = FindShortcutRecord(k);
		if (info && info->panelMode == 0 && info->argumentSignature == 0 && record >= 0 &&
			ShortcutTable[record].defaultKey != 0)
		{
			kind = k;
		}
	}
	ASSERT_GE(kind, 0);
	struct SOption
	{
		i32 saved = ShowShortcutsInToolTips;
		~SOption() { ShowShortcutsInToolTips = saved; }
	} option;
	ASSERT_TRUE(LiveOptions.selectionFlags & 0x200u) << "command tool tips on";
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	unit->kinds = {kind};
	for (i32 on : {1, 0})
	{
		ShowShortcutsInToolTips = on;
		Select({});
		Select({unit});
		// The unit's button among those the controller adds for every selection.
		const std::string description = "About " + std::to_string(kind);
		std::string tip;
		for (const CCountedString& text : panel->commandToolTipTexts)
		{
			tip = std::string(text.Text()).rfind(description, 0) == 0 ? text.Text() : tip;
		}
		ASSERT_FALSE(tip.empty());
		EXPECT_EQ(tip.find("\ntranslateShortcutKeyPrefix ") != std::string::npos, on == 1) << tip;
	}
}

TEST_F(PanelTextsTest, TheBuildPageShowsModelsAndPricesBothVersionsOfAType25Building)
{
	CTabControl* tabs = GetPanelTabs();
	CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[1]);
	ASSERT_NE(build, nullptr);
	// Two versions of one table of building type 25, and a plain building.
	auto add = [](u16 table, const char* name, i32 price, i32 type)
	{
		i32 words[40] = {};
		words[0] = 0x10101;
		words[4] = price;
		words[31] = type;
		return ParameterDatabase.AddRecord(table, name, words, 40, "TestModel");
	};
	const i32 lower = add(0x7A, "WallLower", 300, 25);
	const i32 upper = add(0x7A, "WallUpper", 200, 25);
	const i32 plain = add(0x7B, "Depot", 150, 9);
	for (i32 id : {upper, lower, plain})
	{
		players[0]->technology.levelAvailableBuildings[0].Add(id);
	}
	build->Refresh();
	ASSERT_EQ(build->itemCount, 3);
	EXPECT_STREQ(build->leftTexts[0].Text(), "500") << "version 1 adds version 0's price";
	EXPECT_STREQ(build->leftTexts[1].Text(), "500") << "version 0 adds version 1's price";
	EXPECT_STREQ(build->leftTexts[2].Text(), "150");
	// Each item previews its definition's model; beyond the list nothing.
	CModel* models[AnimButtonModelCount] = {};
	(void)build->LoadItemModels(2, models);
	EXPECT_NE(models[0], nullptr) << "the Build page shows what it offers";
	ClearPreviewModels(models);
	EXPECT_EQ(build->LoadItemModels(3, models), nullptr);
	EXPECT_EQ(models[0], nullptr);
}

TEST_F(PanelTextsTest, ADoubleClickOnAListReturnsThePanelToThePageLastChosenByItsTab)
{
	CTabControl* tabs = GetPanelTabs();
	CBuildingsTab* buildings = dynamic_cast<CBuildingsTab*>(tabs->pages[2]);
	ASSERT_NE(buildings, nullptr);
	CBuilding* depot = Building(20, 20);
	buildings->Refresh(); // the building joined its player's list when it was placed
	ASSERT_EQ(buildings->listed.size(), 1u);
	// The Units tab chosen by a click on it: the controller remembers it.
	const CRect unitsTab = tabs->tabs[0]->rect;
	(void)tabs->SetCurSel(3);
	EXPECT_EQ(tabs->OnLButtonDown(unitsTab.left + 1, unitsTab.top + 1, 0), 1);
	EXPECT_EQ(controller->currentTab, 0);
	EXPECT_EQ(tabs->current, 0);
	// The Buildings page brought forward another way; a single click selects, a double click goes back.
	SelectTab(tabs, 2);
	buildings->OnItemClick(0, 0);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{depot}));
	EXPECT_EQ(tabs->current, 2);
	buildings->OnItemClick(0, 1);
	EXPECT_EQ(tabs->current, 0) << "back on the remembered page";
	// With the panel window away the page stays.
	SelectTab(tabs, 2);
	SetPanelVisible(0);
	EXPECT_EQ(controller->GetCurrentTab(), -1);
	EXPECT_EQ(tabs->current, 2);
}
