// The side panel on the game screen, wired to a real game controller over the moving-unit test world: the display
// modes for the selection, texts and value lines, the command grid with its tips and scrolling, a click that issues a
// command, the transporter's status text, the panel's pages and the production window's sub-tabs.

#include "PanelFixture.h"
#include "units/Builder.h"

#include <algorithm>
#include <cstring>
#include <functional>

TEST_F(PanelTest, TheSelectionChoosesTheDisplayMode)
{
	ASSERT_EQ(panel->wide, 1) << "the panel at the bottom of the screen is wider than high";
	EXPECT_EQ(panel->mode, ePanelNothing);
	CMovingUnit* tank = Seen(10, 10);
	CMovingUnit* other = Seen(12, 10);
	CMovingUnit* enemy = Seen(20, 20, 2);
	Select({tank});
	EXPECT_EQ(panel->mode, ePanelUnit);
	EXPECT_EQ(panel->own, 1);
	EXPECT_EQ(GetPanelShownObject(), tank);
	EXPECT_EQ(Text(panel->titleText), "Tank");
	EXPECT_TRUE(Shown(panel->preview));
	EXPECT_FALSE(Shown(panel->selectionList));
	EXPECT_TRUE(Shown(panel->unitFrame));
	EXPECT_FALSE(Shown(panel->buildingFrame));

	Select({tank, other});
	EXPECT_EQ(panel->mode, ePanelSelection);
	ASSERT_NE(panel->selectionList, nullptr);
	EXPECT_EQ(panel->selectionList->Count(), 2);
	EXPECT_TRUE(Shown(panel->selectionList));
	EXPECT_FALSE(Shown(panel->preview));

	// One unit and one that died: the single-unit layout.
	other->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	(void)panel->UpdateSelectionInfo(0);
	EXPECT_EQ(panel->mode, ePanelUnit);
	other->flags |= CWorldObject::eFlagAttached;

	Select({enemy});
	EXPECT_EQ(panel->mode, ePanelUnit);
	EXPECT_EQ(panel->own, 0);
	EXPECT_TRUE(panel->commandButtons.empty());
	EXPECT_FALSE(Shown(panel->unitFrame));
	EXPECT_FALSE(Shown(panel->scrollBack));

	Select({});
	EXPECT_EQ(panel->mode, ePanelNothing);
	EXPECT_EQ(GetPanelShownObject(), nullptr);
}

TEST_F(PanelTest, ClickingThePreviewSwitchesToTheValueLinesAndBack)
{
	CMovingUnit* tank = Seen(10, 10);
	tank->hitPoints = 77;
	Select({tank});
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelPreview, 0), 1);
	EXPECT_EQ(PanelNameMode, 0);
	EXPECT_EQ(Text(panel->valueLines[0]), "HP 77");
	EXPECT_EQ(Text(panel->valueLines[1]).rfind("Armour ", 0), 0u) << "an own unit shows its armour";
	EXPECT_TRUE(Shown(panel->valueLines[0]));
	EXPECT_FALSE(Shown(panel->titleText));
	// The refresh redraws a changed value.
	tank->hitPoints = 60;
	panel->Refresh();
	EXPECT_EQ(Text(panel->valueLines[0]), "HP 60");
	// The mode survives a rebuild of the panel.
	(void)panel->RemoveAllControls();
	(void)panel->BuildLayout();
	EXPECT_EQ(PanelNameMode, 0);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelPreview, 0), 1);
	EXPECT_EQ(PanelNameMode, 1);
}

TEST_F(PanelTest, TheCommandGridLeavesOutTheRecordKindsScrollsAndRunsAClick)
{
	// Immediate commands (panel mode 0) for the grid, with two of the record kinds among them.
	std::vector<i32> immediate;
	for (i32 kind = 37; kind < 252 && immediate.size() < 40; ++kind)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(kind);
		if (info && info->panelMode == 0 && (kind < 122 || kind > 241))
		{
			immediate.push_back(kind);
		}
	}
	ASSERT_GE(immediate.size(), 12u);
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	unit->kinds = {30, immediate[0], 33};
	for (size_t i = 1; i < immediate.size(); ++i)
	{
		unit->kinds.push_back(immediate[i]);
	}
	Select({unit});
	ASSERT_EQ(panel->mode, ePanelUnit);
	// What the controller offers, in its order; the record kinds are among them but get no button.
	std::vector<std::string> offered;
	bool recordKindsOffered = false;
	for (const CCommandButton& button : *controller->GetCommandButtons())
	{
		if (button.kind == 30 || button.kind == 33)
		{
			recordKindsOffered = true;
			continue;
		}
		offered.push_back(button.text.Text());
	}
	ASSERT_TRUE(recordKindsOffered);
	const i32 visible = static_cast<i32>(offered.size());
	EXPECT_EQ(panel->visibleCount, visible) << "kinds 29 to 36 are neither shown nor counted";
	ASSERT_FALSE(panel->commandButtons.empty());
	const i32 shown = static_cast<i32>(panel->commandButtons.size());
	ASSERT_LT(shown, visible) << "the grid does not hold them all";
	EXPECT_EQ(CommandCaptions(), std::vector<std::string>(offered.begin(), offered.begin() + shown));
	for (CButton* button : panel->commandButtons)
	{
		EXPECT_TRUE(panel->unitFrameRect.left <= button->rect.left && button->rect.right <= panel->unitFrameRect.right);
		EXPECT_TRUE(panel->unitFrameRect.top <= button->rect.top && button->rect.bottom <= panel->unitFrameRect.bottom);
	}
	// Tool tips carry the descriptions.
	ASSERT_NE(panel->commandToolTips[1], nullptr);
	EXPECT_STREQ(panel->commandToolTips[1]->text.Text(), ("About " + offered[1].substr(3)).c_str());
	// Scrolling by a column.
	EXPECT_TRUE(panel->scrollBack->state & ControlDisabled);
	EXPECT_FALSE(panel->scrollForward->state & ControlDisabled);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelScrollForward, 0), 1);
	EXPECT_EQ(panel->firstCommand, panel->commandPage);
	EXPECT_EQ(CommandCaptions()[0], offered[static_cast<size_t>(panel->commandPage)]);
	EXPECT_FALSE(panel->scrollBack->state & ControlDisabled);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelScrollBack, 0), 1);
	EXPECT_EQ(panel->firstCommand, 0);
	// With the option, a scroll button that cannot scroll is hidden at the next refresh.
	LiveOptions.selectionFlags |= 0x800;
	panel->Refresh();
	EXPECT_TRUE(panel->scrollBack->state & ControlHidden);
	EXPECT_FALSE(panel->scrollForward->state & ControlHidden);
	// A click on the third button issues its command through the controller.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelCommand + 2, 0), 1);
	ASSERT_EQ(levelPlayers[0]->orderQueue.Count(), 1);
	EXPECT_EQ("Cmd" + std::to_string(levelPlayers[0]->orderQueue[0].command->kind), offered[2]);
	// Ids past the buttons shown are not the panel's.
	EXPECT_EQ(panel->OnMessage(DialogButton, eIdPanelCommand + shown, 0), 0);
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
}

TEST_F(PanelTest, ButtonsRebuiltForTheSameSelectionRenewTheirCaptionsOrTheWholeGrid)
{
	std::vector<i32> immediate;
	for (i32 kind = 37; kind < 252 && immediate.size() < 4; ++kind)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(kind);
		if (info && info->panelMode == 0 && (kind < 122 || kind > 241))
		{
			immediate.push_back(kind);
		}
	}
	ASSERT_EQ(immediate.size(), 4u);
	const auto offered = [this]()
	{
		std::vector<std::string> out;
		for (const CCommandButton& button : *controller->GetCommandButtons())
		{
			out.push_back(button.text.Text());
		}
		return out;
	};
	const auto shows = [this](i32 kind)
	{
		const std::vector<std::string> captions = CommandCaptions();
		return std::find(captions.begin(), captions.end(), "Cmd" + std::to_string(kind)) != captions.end();
	};
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	unit->kinds = {immediate[0], immediate[1]};
	Select({unit});
	ASSERT_EQ(CommandCaptions(), offered());
	ASSERT_TRUE(shows(immediate[1]));

	// The unit offers another command in the place of one: the periodic refresh renews the captions.
	unit->kinds = {immediate[0], immediate[2]};
	controller->RefreshCommandButtonsIfNeeded();
	EXPECT_TRUE(shows(immediate[1])) << "nothing without the unit's change flag";
	unit->flags |= CWorldObject::eFlagCommandsChanged;
	controller->RefreshCommandButtonsIfNeeded();
	EXPECT_EQ(CommandCaptions(), offered());
	EXPECT_TRUE(shows(immediate[2]));
	EXPECT_FALSE(shows(immediate[1]));

	// One command more: the grid is laid out again with a button more.
	const i32 before = panel->visibleCount;
	unit->kinds = {immediate[0], immediate[2], immediate[3]};
	unit->flags |= CWorldObject::eFlagCommandsChanged;
	controller->RefreshCommandButtonsIfNeeded();
	EXPECT_EQ(panel->visibleCount, before + 1);
	EXPECT_EQ(CommandCaptions(), offered());
	EXPECT_TRUE(shows(immediate[3]));
}

TEST_F(PanelTest, AClickInThePanelWindowReachesThePageAndTheCommandRunsOnTheNextTick)
{
	std::vector<i32> immediate;
	for (i32 kind = 37; kind < 252 && immediate.empty(); ++kind)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(kind);
		if (info && info->panelMode == 0 && info->argumentSignature == 0 && (kind < 122 || kind > 241))
		{
			immediate.push_back(kind);
		}
	}
	ASSERT_FALSE(immediate.empty());
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	unit->kinds = immediate;
	Select({unit});
	ASSERT_FALSE(panel->commandButtons.empty());
	CButton* button = nullptr;
	for (CButton* candidate : panel->commandButtons)
	{
		button = std::string(candidate->GetWindowText()) == "Cmd" + std::to_string(immediate[0]) ? candidate : button;
	}
	ASSERT_NE(button, nullptr);
	// The button reports to the panel window, whose callback hands it to the page in front.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	EXPECT_EQ(button->SendToRoot(DialogButton, 0), 1);
	ASSERT_EQ(levelPlayers[0]->orderQueue.Count(), 1);
	EXPECT_EQ(levelPlayers[0]->orderQueue[0].command->kind, immediate[0]);
	EXPECT_EQ(unit->commandQueue.count, 0) << "nothing happens before the tick";
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
}

TEST_F(PanelTest, TheTransporterStatusFollowsItsStateAndIsRebuiltOnlyOnChange)
{
	CActiveDefinition definition;
	definition.classId = 0x4040101;
	const i32 id = Define("Lifter", definition);
	CTransporter* transporter = MakeActive<CTransporter>(id, 0, 30, 30);
	transporter->visibilityMask = 0xFFFF;
	transporter->mode = 4;
	transporter->moneyAboard = 250;
	Select({transporter});
	ASSERT_EQ(panel->mode, ePanelTransporter);
	EXPECT_STREQ(panel->statusText.Text(), "Unloading\n0 of 0 units\nMoney 250");
	CControl* status = panel->GetControl(eIdPanelStatus);
	ASSERT_NE(status, nullptr);
	EXPECT_TRUE(Shown(panel->buildingFrame));
	EXPECT_FALSE(Shown(panel->unitFrame));
	panel->Refresh();
	EXPECT_EQ(panel->GetControl(eIdPanelStatus), status) << "nothing changed: the text stays";
	transporter->mode = 1;
	panel->Refresh();
	EXPECT_STREQ(panel->statusText.Text(), "0 of 0 units\nMoney 250") << "neither unloading nor waiting";
	transporter->mode = 5;
	transporter->moneyAboard = 0;
	panel->Refresh();
	EXPECT_STREQ(panel->statusText.Text(), "Waiting\n0 of 0 units\nMoney 0");
	EXPECT_STREQ(Text(panel->GetControl(eIdPanelStatus)).c_str(), "Waiting\n0 of 0 units\nMoney 0");
	// Leaving the transporter removes the text.
	Select({Seen(10, 10)});
	EXPECT_EQ(panel->GetControl(eIdPanelStatus), nullptr);
}

TEST_F(PanelTest, TheBuildPageListsWhatMayBeOrderedAndStartsPlacingOne)
{
	CTabControl* tabs = GetPanelTabs();
	ASSERT_NE(tabs, nullptr);
	ASSERT_EQ(tabs->Count(), 5);
	EXPECT_EQ(tabs->current, 0) << "the Units page stays in front";
	CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[1]);
	ASSERT_NE(build, nullptr);
	CActiveDefinition definition;
	definition.classId = 0x10101;
	const i32 first = Define("Plant", definition);
	const i32 second = Define("Tower", definition);
	players[0]->technology.levelAvailableBuildings[0].Add(first);
	players[0]->technology.levelAvailableBuildings[0].Add(second);
	build->Refresh();
	ASSERT_EQ(build->itemCount, 2);
	EXPECT_EQ(build->recordIds, (std::vector<i32>{first, second}));
	EXPECT_STREQ(build->names[0].Text(), "translatePlant");
	EXPECT_STREQ(build->rightTexts[0].Text(), "") << "no waiting orders";
	// A right click on an item without waiting orders is not the page's: the panel switches pages.
	const CRect b = build->SlotButton(0)->rect;
	(void)tabs->SetCurSel(1);
	EXPECT_EQ(build->OnMessage(DialogRButtonUp, 0, PackControlPoint(b.left + 1, b.top + 1)), 1);
	EXPECT_EQ(tabs->current, 2);
	// A click starts placing the building for a construction order.
	EXPECT_EQ(build->OnMessage(DialogButton, eIdTabItemButton + 1, 0), 1);
	EXPECT_EQ(controller->pendingCommandKind, 292);
	EXPECT_EQ(controller->inputMode, 4);
	EXPECT_EQ(build->FindBuildableDefinition(0, 5), -1);
}

TEST_F(PanelTest, TheBuildingsPageSortsByDefinitionAndFollowsTheSelection)
{
	CTabControl* tabs = GetPanelTabs();
	CBuildingsTab* buildings = dynamic_cast<CBuildingsTab*>(tabs->pages[2]);
	ASSERT_NE(buildings, nullptr);
	CActiveDefinition definition;
	definition.classId = 0x10101;
	const i32 plant = Define("Plant", definition);
	const i32 depot = Define("Depot", definition);
	// Listed by definition; two of one definition keep their order in the player's list.
	CActive* a = MakeActive<CBuilding>(depot, 0, 20, 20);
	CActive* b = MakeActive<CBuilding>(plant, 0, 24, 20);
	CActive* c = MakeActive<CBuilding>(depot, 0, 28, 20);
	CLazyList** list = levelPlayers[0]->GetBuildingListAddress();
	for (CActive* object : {a, b, c})
	{
		object->visibilityMask = 0xFFFF;
		if (!*list || std::find((*list)->begin(), (*list)->end(), object) == (*list)->end())
		{
			AddToLazyList(*list, object);
		}
	}
	buildings->Refresh();
	ASSERT_EQ(buildings->listed.size(), 3u);
	const bool plantFirst = plant < depot;
	EXPECT_EQ(buildings->listed[plantFirst ? 0 : 2], b);
	EXPECT_EQ(buildings->listed[plantFirst ? 1 : 0], a);
	EXPECT_EQ(buildings->listed[plantFirst ? 2 : 1], c);
	Select({c});
	const i32 at = plantFirst ? 2 : 1;
	EXPECT_EQ(buildings->checkFlags[static_cast<size_t>(at)], 1) << "the check follows the selection";
	EXPECT_EQ(buildings->checkFlags[static_cast<size_t>(plantFirst ? 1 : 0)], 0);
}

TEST_F(PanelTest, BuildingStatusTextsByKindWithAnEmptyAccumulatorShowingNoEnergy)
{
	CActiveDefinition definition;
	definition.classId = 0x10101;
	CBuilding* building = MakeActive<CBuilding>(Define("Store", definition), 0, 40, 40);
	building->visibilityMask = 0xFFFF;
	building->buildingKind = 4;
	building->storedCharge = 50;
	building->chargeCapacity = 0; // a capacity of 0 must not divide by zero
	Select({building});
	ASSERT_EQ(panel->mode, ePanelBuilding);
	EXPECT_TRUE(Shown(panel->buildingFrame));
	ASSERT_EQ(building->working, 1);
	EXPECT_STREQ(panel->statusText.Text(), "Discharging\nEnergy 0");
	building->chargeCapacity = 200;
	panel->Refresh();
	EXPECT_STREQ(panel->statusText.Text(), "Discharging\nEnergy 25");
	CControl* status = panel->GetControl(eIdPanelStatus);
	panel->Refresh();
	EXPECT_EQ(panel->GetControl(eIdPanelStatus), status) << "unchanged figures rebuild nothing";
	// A mine with nothing left around it.
	building->buildingKind = 9;
	(void)panel->UpdateSelectionInfo(1);
	EXPECT_STREQ(panel->statusText.Text(), "Exploited");
	// A launch base: the money still needed is its launch price less what the owner sent to orbit, never below 0.
	building->buildingKind = 28;
	building->stock = 300;
	building->launchPrice = 5000;
	(void)panel->UpdateSelectionInfo(1);
	EXPECT_STREQ(panel->statusText.Text(), "Stored 300\nNeeded 5000");
	players[0]->orbitTransfers.Add(COrbitTransfer{1200, 2000, 100, 100});
	panel->Refresh();
	EXPECT_STREQ(panel->statusText.Text(), "Stored 300\nNeeded 3800\nFrom missions 1200");
	players[0]->orbitTransfers.Add(COrbitTransfer{6000, 2000, 100, 100});
	panel->Refresh();
	EXPECT_STREQ(panel->statusText.Text(), "Stored 300\nNeeded 0\nFrom missions 7200");
	players[0]->orbitTransfers.SetSize(0);
}

TEST_F(PanelTest, AFullScreenDialogSwitchesTheGameScreenToolTipsOffAndOnlyTheCurrentPageBack)
{
	LiveOptions.selectionFlags |= 0x1000; // descriptions as tool tips on the list pages
	CTabControl* tabs = GetPanelTabs();
	CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[1]);
	ASSERT_NE(build, nullptr);
	CActiveDefinition definition;
	definition.classId = 0x10101;
	players[0]->technology.levelAvailableBuildings[0].Add(Define("Plant", definition));
	build->Refresh();
	ASSERT_EQ(build->toolTips.size(), 1u);
	EXPECT_TRUE(build->toolTips[0]->state & ToolTipSuppressed) << "a page behind the Units page keeps its tips quiet";
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	unit->kinds = {2};
	for (i32 kind = 37; kind < 122; ++kind)
	{
		if (GetCommandKindInfo(kind))
		{
			unit->kinds = {kind};
			break;
		}
	}
	Select({unit});
	ASSERT_FALSE(panel->commandToolTips.empty());
	ASSERT_NE(panel->commandToolTips[0], nullptr);
	EXPECT_FALSE(panel->commandToolTips[0]->state & ToolTipSuppressed);
	SetGameScreenToolTips(0);
	EXPECT_TRUE(panel->commandToolTips[0]->state & ToolTipSuppressed);
	SetGameScreenToolTips(1);
	EXPECT_FALSE(panel->commandToolTips[0]->state & ToolTipSuppressed) << "the Units page is in front";
	EXPECT_TRUE(build->toolTips[0]->state & ToolTipSuppressed) << "a page behind stays quiet";
	// A switch to the Build page moves the tips along.
	panel->SelectNextTab();
	EXPECT_EQ(tabs->current, 1);
	EXPECT_TRUE(panel->commandToolTips[0]->state & ToolTipSuppressed);
	EXPECT_FALSE(build->toolTips[0]->state & ToolTipSuppressed);
}

TEST_F(PanelTest, ThePanelsToolTipsGoWhenItSlidesInAndComeBackWhenItSlidesOut)
{
	LiveOptions.selectionFlags |= 0x1000; // descriptions as tool tips on the list pages
	CTabControl* tabs = GetPanelTabs();
	CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[1]);
	ASSERT_NE(build, nullptr);
	CActiveDefinition definition;
	definition.classId = 0x10101;
	players[0]->technology.levelAvailableBuildings[0].Add(Define("Plant", definition));
	build->Refresh();
	ASSERT_EQ(build->toolTips.size(), 1u);
	CPanelOfferingUnit* unit = MakeActive<CPanelOfferingUnit>(tank, 0, 10, 10);
	unit->visibilityMask = 0xFFFF;
	for (i32 kind = 37; kind < 122 && unit->kinds.empty(); ++kind)
	{
		if (GetCommandKindInfo(kind))
		{
			unit->kinds = {kind};
		}
	}
	Select({unit});
	ASSERT_FALSE(panel->commandToolTips.empty());
	ASSERT_NE(panel->commandToolTips[0], nullptr);

	// The panel window has slid in: no tip of the panel or its pages is left over the screen.
	InterfaceFlags &= ~eFlagPanelShown;
	(void)HandleSlidingWindows(Interface.panelWindow, DialogSlideEnded, 0, 0);
	EXPECT_EQ(panel->commandToolTips[0], nullptr);
	EXPECT_TRUE(build->toolTips.empty());
	// Out again: they are back.
	InterfaceFlags |= eFlagPanelShown;
	(void)HandleSlidingWindows(Interface.panelWindow, DialogSlideEnded, 0, 0);
	EXPECT_NE(panel->commandToolTips[0], nullptr);
	EXPECT_EQ(build->toolTips.size(), 1u);
}

TEST_F(PanelTest, TheSelectionPageGroupsUnitsByKindWithinTheRaceMask)
{
	CTabControl* tabs = GetPanelTabs();
	ASSERT_EQ(tabs->Count(), 5);
	CSelectionTab* selection = dynamic_cast<CSelectionTab*>(tabs->pages[4]);
	ASSERT_NE(selection, nullptr);
	ASSERT_NE(selection->groupList, nullptr);
	players[0]->race = 1;
	CActive* builder = SeenOfClass<0x2c00101>(10, 10);
	CActive* miner = SeenOfClass<0x4c00101>(12, 10);
	CActive* secondMiner = SeenOfClass<0x4c00101>(14, 10);
	(void)Seen(16, 10); // a plain tank belongs to no group
	CLazyList** units = levelPlayers[0]->GetUnitList();
	for (CActive* unit : {builder, miner, secondMiner})
	{
		if (!*units || std::find((*units)->begin(), (*units)->end(), unit) == (*units)->end())
		{
			AddToLazyList(*units, unit);
		}
	}
	(void)tabs->SetCurSel(4);
	selection->Refresh();
	EXPECT_EQ(selection->presentGroupMask, 0x3u);
	ASSERT_EQ(selection->groupList->Count(), 2);
	EXPECT_EQ(selection->groupOfRow, (std::vector<i32>{0, 1}));
	EXPECT_EQ(selection->currentGroup, 0) << "the first group present is chosen";
	EXPECT_EQ(selection->itemCount, 1);
	// Choosing the second row shows the miners.
	(void)selection->groupList->SetCurSel(1);
	EXPECT_EQ(selection->OnMessage(17, eIdSelectionGroupList, 0), 1);
	EXPECT_EQ(selection->currentGroup, 1);
	EXPECT_EQ(selection->itemCount, 2);
	// Removing both miners switches to the builders.
	selection->OnUnitRemoved(miner);
	EXPECT_EQ(selection->itemCount, 1);
	selection->OnUnitRemoved(secondMiner);
	EXPECT_EQ(selection->currentGroup, 0);
	EXPECT_EQ(selection->groupList->Count(), 1);
	EXPECT_EQ(controller->rememberedSelectionGroup, 0) << "the controller keeps the choice for the next page";
	// A race without these groups lists nothing.
	players[0]->race = 3;
	selection->Refresh();
	EXPECT_EQ(selection->groupList->Count(), 0);
	EXPECT_EQ(selection->currentGroup, -1);
}

namespace
{
/** A stored design of @p number in @p flags' category with its cost and time. */
CUnitDesign MakeDesign(i32 number, i32 flags, const char* name, i32 cost, i32 time)
{
	CUnitDesign design;
	design.number = number;
	design.flags = flags;
	design.name = name;
	design.totalCost = cost;
	design.totalTime = time;
	return design;
}

/** The sub-tab pages of the production window, or an empty list. */
std::vector<CInterfaceTab*> SubTabPages()
{
	std::vector<CInterfaceTab*> out;
	CProductionWindow* production = GetProductionWindow();
	for (i32 i = 0; production && production->subTabs && i < production->subTabs->Count(); ++i)
	{
		out.push_back(dynamic_cast<CInterfaceTab*>(production->subTabs->pages[static_cast<size_t>(i)]));
	}
	return out;
}
} // namespace

TEST_F(PanelTest, AFactoryGetsTheProductionPagesOfItsKind)
{
	CActiveDefinition definition;
	definition.classId = 0x10101;
	const i32 works = Define("Works", definition);
	const struct
	{
		i32 kind;
		std::vector<i32> categories;
	} cases[] = {{32, {CUnitDesign::eFlagMilitary, CUnitDesign::eFlagCivil}},
				 {7, {CUnitDesign::eFlagWater}},
				 {6, {CUnitDesign::eFlagLand, CUnitDesign::eFlagAir}},
				 {5, {CUnitDesign::eFlagLand, CUnitDesign::eFlagAir}}};
	for (const auto& c : cases)
	{
		CBuilding* factory = MakeActive<CBuilding>(works, 0, 40, 40);
		factory->visibilityMask = 0xFFFF;
		factory->buildingKind = c.kind;
		Select({factory});
		ASSERT_NE(GetProductionWindow(), nullptr);
		EXPECT_EQ(GetProductionWindow()->kind, 2) << c.kind;
		EXPECT_EQ(ProductionBuilding, factory);
		std::vector<i32> categories;
		for (CInterfaceTab* page : SubTabPages())
		{
			ASSERT_EQ(page->GetDialogKind(), 8);
			categories.push_back(static_cast<CProductionTab*>(page)->category);
		}
		EXPECT_EQ(categories, c.categories) << "building kind " << c.kind;
		factory->RemoveFromMap(0);
	}
	// With the option on, the tabs get their tips only while the window is out and taller than wide.
	CProductionWindow* production = GetProductionWindow();
	const i32 savedOption = ShowTabToolTips;
	const u32 savedFlags = InterfaceFlags;
	const CRect savedRect = production->rect;
	ShowTabToolTips = 1;
	InterfaceFlags |= eFlagProductionShown;
	production->rect = CRect{0, 0, 300, 100};
	production->UpdateSubTabToolTips();
	EXPECT_TRUE(production->toolTips.empty()) << "wider than high";
	production->rect = CRect{0, 0, 100, 300};
	production->UpdateSubTabToolTips();
	EXPECT_EQ(production->toolTips.size(), 2u);
	InterfaceFlags &= ~static_cast<u32>(eFlagProductionShown);
	production->UpdateSubTabToolTips();
	EXPECT_TRUE(production->toolTips.empty()) << "the window is in";
	production->rect = savedRect;
	InterfaceFlags = savedFlags;
	ShowTabToolTips = savedOption;
	// An enemy factory or a plain unit asks for no sub-tabs.
	CBuilding* enemy = MakeActive<CBuilding>(works, 2, 44, 44);
	enemy->visibilityMask = 0xFFFF;
	enemy->buildingKind = 6;
	Select({enemy, Seen(10, 10)});
	EXPECT_EQ(GetProductionWindow()->kind, 0);
	EXPECT_TRUE(SubTabPages().empty());
	EXPECT_EQ(ProductionBuilding, nullptr);
}

TEST_F(PanelTest, TheProductionPageFollowsTheQueueAndItsClicksOrderThroughTheController)
{
	CTechnologyState& technology = players[0]->technology;
	technology.militaryDesigns.Add(
		MakeDesign(7, CUnitDesign::eFlagLand | CUnitDesign::eFlagMilitary, "Hunter", 450, 60));
	technology.militaryDesigns.Add(MakeDesign(8, CUnitDesign::eFlagAir | CUnitDesign::eFlagMilitary, "Hawk", 900, 80));
	technology.militaryDesigns.Add(MakeDesign(9, CUnitDesign::eFlagLand | CUnitDesign::eFlagMilitary, "Ram", 300, 40));
	technology.civilDesigns.Add(MakeDesign(10, CUnitDesign::eFlagLand | CUnitDesign::eFlagCivil, "Digger", 100, 20));
	CActiveDefinition definition;
	definition.classId = 0x10101;
	CBuilding* factory = MakeActive<CBuilding>(Define("Works", definition), 0, 40, 40);
	factory->visibilityMask = 0xFFFF;
	factory->buildingKind = 6;
	Select({factory});
	std::vector<CInterfaceTab*> pages = SubTabPages();
	ASSERT_EQ(pages.size(), 2u);
	CProductionTab* land = static_cast<CProductionTab*>(pages[0]);
	// Only the military list, only the land designs, in list order, with their cost and no queue text.
	EXPECT_EQ(land->designNumbers, (std::vector<i32>{7, 9}));
	EXPECT_STREQ(land->names[1].Text(), "Ram");
	EXPECT_STREQ(land->leftTexts[0].Text(), "450");
	EXPECT_STREQ(land->rightTexts[0].Text(), "");
	EXPECT_EQ(static_cast<CProductionTab*>(pages[1])->designNumbers, std::vector<i32>{8});

	// A click orders through the controller; the factory takes it on the player's next tick.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	ASSERT_NE(land->SlotButton(1), nullptr);
	ASSERT_EQ(land->SlotButton(1)->SendToRoot(DialogButton, 0), 1) << "through the production window to its page";
	ASSERT_EQ(levelPlayers[0]->orderQueue.Count(), 1);
	EXPECT_EQ(levelPlayers[0]->orderQueue[0].command->kind, 261);
	EXPECT_EQ(factory->productionQueue.Count(), 0) << "nothing happens before the tick";
	(void)levelPlayers[0]->Tick(0);
	ASSERT_EQ(factory->productionQueue.Count(), 1);
	EXPECT_EQ(factory->productionQueue[0], 9);

	// The queue as the page shows it after the next update: ahead, and in continuous mode ahead/total.
	const struct
	{
		std::vector<i32> queue;
		i32 index;
		u8 mode;
		const char* ram;
	} cases[] = {
		{{9}, 0, 0, "1"}, {{9, 9, 7}, 0, 0, "2"}, {{9, 9, 7}, 2, 0, ""}, {{9, 9, 7}, 2, 1, "0/2"}, {{}, -1, 1, ""}};
	for (const auto& c : cases)
	{
		factory->productionQueue.SetSize(0, -1, 1);
		for (i32 number : c.queue)
		{
			factory->productionQueue.Add(number);
		}
		factory->productionIndex = c.index;
		factory->productionMode = c.mode;
		land->Tick();
		EXPECT_STREQ(land->rightTexts[1].Text(), c.ram) << c.queue.size() << " queued from " << c.index;
	}

	// Taking one back with nothing ahead still sends the order but leaves the click to the page switch.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	EXPECT_EQ(land->OnItemRightClick(0), 0);
	ASSERT_EQ(levelPlayers[0]->orderQueue.Count(), 1);
	EXPECT_EQ(levelPlayers[0]->orderQueue[0].command->value, 7);
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	factory->productionQueue.SetSize(0, -1, 1);
}

TEST_F(PanelTest, TheProgressBarSitsOnTheDesignInProductionWhileTheFactoryWorks)
{
	CTechnologyState& technology = players[0]->technology;
	technology.militaryDesigns.Add(
		MakeDesign(7, CUnitDesign::eFlagLand | CUnitDesign::eFlagMilitary, "Hunter", 450, 60));
	technology.militaryDesigns.Add(MakeDesign(9, CUnitDesign::eFlagLand | CUnitDesign::eFlagMilitary, "Ram", 300, 40));
	CActiveDefinition definition;
	definition.classId = 0x10101;
	CBuilding* factory = MakeActive<CBuilding>(Define("Works", definition), 0, 40, 40);
	factory->visibilityMask = 0xFFFF;
	factory->buildingKind = 6;
	factory->productionQueue.Add(9);
	factory->productionQueue.Add(7);
	factory->productionIndex = 0;
	factory->currentProduction = 9;
	factory->workTicks = 30;
	factory->workState = 1;
	Select({factory});
	CProductionTab* land = static_cast<CProductionTab*>(SubTabPages().at(0));
	EXPECT_EQ(land->progressItem, 1);
	EXPECT_EQ(land->progressMaximum, 40);
	EXPECT_EQ(land->progressPosition, 10);
	// It follows the ticks left, leaves while the factory is not working, and moves with the production.
	factory->workTicks = 10;
	land->Tick();
	EXPECT_EQ(land->progressPosition, 30);
	factory->workState = 0;
	land->Tick();
	EXPECT_EQ(land->progressItem, -1);
	factory->workState = 1;
	factory->currentProduction = 7;
	factory->productionIndex = 1;
	factory->workTicks = 60;
	land->Tick();
	EXPECT_EQ(land->progressItem, 0);
	EXPECT_EQ(land->progressMaximum, 60);
	EXPECT_EQ(land->progressPosition, 0);
	factory->workState = 0;
	factory->currentProduction = -1;
	factory->productionQueue.SetSize(0, -1, 1);
}

namespace
{
/** A builder vehicle that offers the controller's buttons of `kinds`. */
class CPanelOfferingBuilder : public CPanelOfferingUnit
{
public:
	u32 GetTypeId() const override { return 0x2c00101; }
};

/** A builder that offers the controller's buttons of `kinds`, pricing its walls and bridges by its definition. */
class CPanelPricingBuilder : public CBuilder
{
public:
	void FillCommandPanel(CCommandList& list) override
	{
		for (size_t i = 0; i < kinds.size(); ++i)
		{
			CCommandButton button;
			button.kind = kinds[i];
			button.value = static_cast<i32>(i);
			button.enabled = 1;
			button.text = ("Cmd" + std::to_string(kinds[i])).c_str();
			list.Add(button);
		}
	}
	std::vector<i32> kinds;
};

/** A building definition (version 0 of table @p table) with its price, building kind and, unless -1, its category
 * word. */
i32 DefineBuilding(u16 table, const char* name, i32 kind, i32 category, i32 price)
{
	i32 words[83] = {};
	words[0] = 0x10101;
	words[4] = price;
	words[31] = kind;
	words[82] = category;
	return ParameterDatabase.AddRecord(table, name, words, category < 0 ? 40 : 83, "TestModel");
}
} // namespace

TEST_F(PanelTest, ABuilderGetsItsBuildingsByCategoryAndTheKeysPlaceThem)
{
	const i32 plant = DefineBuilding(0x61, "Plant", 1, 1, 500);
	const i32 yard = DefineBuilding(0x62, "Yard", 7, -1, 800); // no category word: a factory kind is Production
	const i32 hall = DefineBuilding(0x63, "Hall", 6, 3, 700);  // the word wins over the kind
	const i32 gun = DefineBuilding(0x64, "Gun", 0, 2, 250);
	for (i32 id : {plant, yard, hall, gun})
	{
		players[0]->technology.levelAvailableBuildings[0].Add(id);
	}
	CPanelOfferingBuilder* builder = MakeActive<CPanelOfferingBuilder>(tank, 0, 10, 10);
	builder->visibilityMask = 0xFFFF;
	builder->kinds = {36, 31, 2};
	const struct
	{
		u8 landKind;
		std::vector<std::vector<i32>> pages;
	} cases[] = {{0, {{}, {plant}, {gun}, {hall}}}, {1, {{yard}, {plant}, {gun}, {hall}}}};
	for (const auto& c : cases)
	{
		map->description.landKind = c.landKind;
		(void)controller->ClearSelection(nullptr);
		controller->OnSelectionChanged(0, 0);
		Select({builder});
		ASSERT_EQ(GetProductionWindow()->kind, 1);
		const std::vector<CInterfaceTab*> pages = SubTabPages();
		ASSERT_EQ(pages.size(), 4u);
		for (size_t i = 0; i < pages.size(); ++i)
		{
			ASSERT_EQ(pages[i]->GetDialogKind(), 9);
			EXPECT_EQ(static_cast<CBuildingsCategoryTab*>(pages[i])->recordIds, c.pages[i])
				<< "land kind " << int(c.landKind) << ", page " << i;
		}
	}
	// The Defense page ends with the builder's special commands, in the page's order, captioned like their buttons.
	CBuildingsCategoryTab* defense = static_cast<CBuildingsCategoryTab*>(SubTabPages()[2]);
	EXPECT_EQ(defense->extraCount, 2);
	ASSERT_EQ(defense->itemCount, 3);
	EXPECT_STREQ(defense->leftTexts[0].Text(), "250");
	EXPECT_STREQ(defense->names[1].Text(), "Cmd31");
	EXPECT_STREQ(defense->names[2].Text(), "Cmd36");
	EXPECT_EQ(defense->SpecialKindOf(2), 36);
	EXPECT_EQ(defense->SpecialKindOf(0), -1);

	// A building item starts the builder's placement; so does its key, found on the builder's pages.
	defense->OnItemClick(0, 0);
	EXPECT_EQ(controller->pendingCommandKind, 28);
	EXPECT_EQ(controller->inputMode, 4);
	controller->LeaveInputMode();
	players[0]->race = 1;
	controller->ExecuteKeyCommand(217, 1); // kind 1: the plant
	EXPECT_EQ(controller->pendingCommandKind, 28);
	EXPECT_EQ(controller->inputMode, 4);
	controller->LeaveInputMode();
	controller->ExecuteKeyCommand(239, 1); // a medium tower: none here
	EXPECT_EQ(controller->inputMode, 0);

	// The LC side orders its buildings from the panel's Build page instead.
	players[0]->race = 3;
	CBuildTab* build = dynamic_cast<CBuildTab*>(GetPanelTabs()->pages[1]);
	ASSERT_NE(build, nullptr);
	build->Refresh();
	controller->ExecuteKeyCommand(238, 1); // a small tower: the gun is version 0 of its table
	EXPECT_EQ(controller->pendingCommandKind, 292);
	EXPECT_EQ(controller->inputMode, 4);
	controller->LeaveInputMode();
	players[0]->race = 0;
	map->description.landKind = 0;
}

TEST_F(PanelTest, TheDefensePageShowsThePricesOfTheBuildersWallAndBridgePieces)
{
	players[0]->technology.levelAvailableBuildings[0].Add(DefineBuilding(0x64, "Gun", 0, 2, 250));
	// A builder whose definition names a wall piece and a bridge piece shows their prices beside those commands.
	const i32 wallPiece = DefineBuilding(0x65, "WallPiece", 0, -1, 40);
	const i32 bridgePiece = DefineBuilding(0x66, "BridgePiece", 0, -1, 90);
	SMoverDefinition look;
	look.classId = 0x2c00101;
	const CParameterRecord* plain = ParameterDatabase.GetRecord(DefineMover("PlainBuilder", look, 0x67));
	ASSERT_NE(plain, nullptr);
	i32 words[61] = {};
	for (i32 i = 0; i < 61; ++i)
	{
		words[i] = plain->GetWord(i);
	}
	words[50] = wallPiece;
	words[52] = bridgePiece;
	CPanelPricingBuilder* pricing = MakeActive<CPanelPricingBuilder>(
		ParameterDatabase.AddRecord(0x68, "PricingBuilder", words, 61, "TestModel"), 0, 14, 10);
	pricing->visibilityMask = 0xFFFF;
	pricing->kinds = {31, 34, 36};
	Select({pricing});
	CBuildingsCategoryTab* priced = static_cast<CBuildingsCategoryTab*>(SubTabPages()[2]);
	ASSERT_EQ(priced->itemCount, 4);
	const std::vector<std::string> prices = {priced->leftTexts[1].Text(), priced->leftTexts[2].Text(),
											 priced->leftTexts[3].Text()};
	EXPECT_EQ(prices, (std::vector<std::string>{"40", "90", ""})) << "wall, bridge, and a command without a price";

	// Each special command shows the mesh of its entry of the player-interface mesh record (entries in the order of
	// kinds 31, 34, 33, 36, ...: mesh names, then view indices), viewed by the buttons' record at its index.
	const i32 view[5] = {3, 0, 0x40400000, 0, 0x3F800000}; // 3.0f and 1.0f
	ParameterDatabase.SetSpecialUpdateId(3, ParameterDatabase.AddRecord(0x7C, "MeshView", view, 5, ""));
	i32 entries[16] = {};
	const i32 meshes = ParameterDatabase.AddRecord(0x7D, "InterfaceMeshes", entries, 16, "");
	CParameterRecord* record = ParameterDatabase.GetTable(0x7D)->GetRecord(0);
	for (i32 j : {0, 1}) // a mesh for walls and the first bridge; the rest name none
	{
		record->valueTypes.items[j] = 1;
		record->texts.items[j] = "TestModel";
	}
	ParameterDatabase.SetSpecialUpdateId(8, meshes);
	struct SCase
	{
		i32 item;
		bool mesh;
		bool view;
	};
	for (const SCase c : {SCase{1, true, true}, SCase{2, true, true}, SCase{3, false, true}, SCase{4, false, false}})
	{
		SCOPED_TRACE(c.item);
		CModel* models[AnimButtonModelCount] = {};
		models[5] = GetModel("TestModel"); // emptied by the load
		const CMeshButtonData* loaded = priced->LoadItemModels(c.item, models);
		EXPECT_EQ(models[0] != nullptr, c.mesh);
		EXPECT_EQ(models[5], nullptr);
		EXPECT_EQ(loaded != nullptr, c.view);
		EXPECT_EQ(loaded ? loaded->w0 : 0, c.view ? 3 : 0);
		ClearPreviewModels(models);
	}
}

TEST_F(PanelTest, ThePreviewLoadersFillTheNineSlotsFromDesignsDefinitionsAndObjects)
{
	CActiveDefinition plain;
	const i32 cannon = Define("Cannon", plain);
	const i32 shell = Define("Shell", plain);
	const i32 missing = ParameterDatabase.AddRecord(0x65, "NoMesh", nullptr, 4, "");
	i32 words[83] = {};
	words[0] = 0x10101;
	words[CBuilding::eWordFirstPartDefinition] = cannon;
	words[CBuilding::eWordFirstPartDefinition + 2] = -1;
	words[CBuilding::eWordFirstPartDefinition + 4] = shell;
	words[CBuilding::eWordFirstPartDefinition + 6] = -1;
	const i32 bunker = ParameterDatabase.AddRecord(0x66, "Bunker", words, 83, "TestModel");

	auto filled = [](CPreviewModels& models)
	{
		std::vector<i32> out;
		for (i32 i = 0; i < AnimButtonModelCount; ++i)
		{
			out.push_back(models[i] ? 1 : 0);
		}
		return out;
	};
	CUnitDesign design;
	design.chassis = tank;
	design.slots[0] = {cannon, shell};
	design.slots[2] = {cannon, -1};
	design.slots[3] = {-1, shell}; // no part: the sub-part is not shown
	CPreviewModels models = {};
	EXPECT_EQ(LoadDesignPreviewModels(design, models, 1), nullptr) << "the default view";
	EXPECT_EQ(filled(models), (std::vector<i32>{1, 1, 0, 1, 0, 1, 0, 0, 0}));
	// A building names its parts; what they carry is not shown.
	(void)LoadObjectPreviewModels(bunker, models, 1);
	EXPECT_EQ(filled(models), (std::vector<i32>{1, 1, 0, 1, 0, 0, 0, 0, 0}));
	(void)LoadPartPreviewModel(cannon, models, 0);
	EXPECT_EQ(filled(models), (std::vector<i32>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
	// A mesh that does not load leaves the slots as they were; a design without chassis empties them.
	design.chassis = missing;
	(void)LoadDesignPreviewModels(design, models, 0);
	EXPECT_EQ(filled(models), (std::vector<i32>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
	design.chassis = -1;
	(void)LoadDesignPreviewModels(design, models, 0);
	EXPECT_EQ(filled(models), std::vector<i32>(9, 0));
	// An object as it stands: its model and its parts' models.
	CMovingUnit* unit = Seen(10, 10);
	(void)LoadUnitPreviewModels(unit, models, 1);
	EXPECT_EQ(models[0], unit->model);
	EXPECT_EQ(models[1], unit->parts[0] ? unit->parts[0]->model : nullptr);
	ClearPreviewModels(models);
	// The panel's preview shows the selected unit's model.
	Select({unit});
	ASSERT_NE(panel->preview, nullptr);
	EXPECT_EQ(panel->preview->models[0], unit->model);
}

namespace
{
/** The bits of @p value, as the view records keep their floats. */
i32 FloatBits(float value)
{
	i32 bits = 0;
	std::memcpy(&bits, &value, sizeof bits);
	return bits;
}
} // namespace

// Each preview is viewed by the record at its definition's interface-model index: the buttons' table (special update
// 3) for alternate 1, the large preview's (4) for 0. No record there, or one too short, gives the default view; a
// mesh that does not load still answers its view.
TEST_F(PanelTest, PreviewsTakeTheViewRecordAtTheirDefinitionsInterfaceModelIndex)
{
	const i32 near[5] = {0, 0, FloatBits(1.5f), 0, FloatBits(1.0f)};
	const i32 far[5] = {4, -2, FloatBits(6.0f), 32, FloatBits(0.5f)};
	const i32 buttons = ParameterDatabase.AddRecord(0x7C, "ButtonNear", near, 5, "");
	(void)ParameterDatabase.AddRecord(0x7C, "ButtonFar", far, 5, "");
	(void)ParameterDatabase.AddRecord(0x7C, "ButtonShort", far, 4, "");
	const i32 large = ParameterDatabase.AddRecord(0x7D, "LargeFar", far, 5, "");
	(void)ParameterDatabase.AddRecord(0x7D, "LargeNear", near, 5, "");
	ParameterDatabase.SetSpecialUpdateId(3, buttons);
	ParameterDatabase.SetSpecialUpdateId(4, large);
	const auto define = [this](const char* name, i32 index, u32 classId = 0x101)
	{
		CActiveDefinition definition;
		definition.classId = classId;
		definition.interfaceModel = index;
		return Define(name, definition, 0x7E);
	};
	const i32 nearThing = define("NearThing", 0);
	const i32 farThing = define("FarThing", 1);
	const i32 shortView = define("ShortView", 2);
	const i32 noView = define("NoView", 9);
	const i32 noMeshWords[4] = {0x101, 0, 0, 1};
	const i32 noMesh = ParameterDatabase.AddRecord(0x7E, "FarNoMesh", noMeshWords, 4, "");
	const i32 farTank = define("FarTank", 1, 0xc00101);
	CMovingUnit* unit = Seen(10, 10, 0, farTank);
	CUnitDesign design;
	design.chassis = farThing;

	struct SCase
	{
		const char* what;
		std::function<const CMeshButtonData*(CPreviewModels&)> load;
		const i32* expected; ///< the record's five words; null for the default view
	};
	const SCase cases[] = {
		{"index 0, buttons", [&](CPreviewModels& m) { return LoadObjectPreviewModels(nearThing, m, 1); }, near},
		{"index 1, buttons", [&](CPreviewModels& m) { return LoadObjectPreviewModels(farThing, m, 1); }, far},
		{"index 1, large", [&](CPreviewModels& m) { return LoadObjectPreviewModels(farThing, m, 0); }, near},
		{"a short record", [&](CPreviewModels& m) { return LoadObjectPreviewModels(shortView, m, 1); }, nullptr},
		{"beyond the table", [&](CPreviewModels& m) { return LoadObjectPreviewModels(noView, m, 1); }, nullptr},
		{"part without mesh", [&](CPreviewModels& m) { return LoadPartPreviewModel(noMesh, m, 1); }, far},
		{"design", [&](CPreviewModels& m) { return LoadDesignPreviewModels(design, m, 0); }, near},
		{"object", [&](CPreviewModels& m) { return LoadUnitPreviewModels(unit, m, 1); }, far},
		{"no object", [&](CPreviewModels& m) { return LoadUnitPreviewModels(nullptr, m, 1); }, nullptr},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CPreviewModels models = {};
		const CMeshButtonData* view = c.load(models);
		ClearPreviewModels(models);
		if (!c.expected)
		{
			EXPECT_EQ(view, nullptr);
			continue;
		}
		ASSERT_NE(view, nullptr);
		EXPECT_EQ(view->w0, c.expected[0]);
		EXPECT_EQ(view->w1, c.expected[1]);
		EXPECT_EQ(FloatBits(view->w2), c.expected[2]);
		EXPECT_EQ(view->w3, c.expected[3]);
		EXPECT_EQ(FloatBits(view->w4), c.expected[4]);
		// The pages keep the pointer: the same record answers the same place.
		CPreviewModels again = {};
		EXPECT_EQ(c.load(again), view);
		ClearPreviewModels(again);
	}

	// The panel's preview of the selected unit is viewed by the buttons' record: distance, offsets, heading, tilt.
	Select({unit});
	ASSERT_NE(panel->preview, nullptr);
	const CAnimButtonView& shown = panel->preview->view;
	EXPECT_FLOAT_EQ(shown.distance, 6.0f);
	EXPECT_FLOAT_EQ(shown.offsetX, 4.0f);
	EXPECT_FLOAT_EQ(shown.offsetY, -2.0f);
	EXPECT_FLOAT_EQ(shown.angle, 32.0f);
	EXPECT_FLOAT_EQ(shown.tilt, 0.5f);
}

TEST_F(PanelTest, ReselectingAFactoryBringsBackItsPageAndRows)
{
	CTechnologyState& technology = players[0]->technology;
	for (i32 n = 0; n < 12; ++n)
	{
		technology.militaryDesigns.Add(MakeDesign(20 + n, CUnitDesign::eFlagAir | CUnitDesign::eFlagMilitary,
												  ("Hawk" + std::to_string(n)).c_str(), 100, 10));
	}
	CActiveDefinition definition;
	definition.classId = 0x10101;
	CBuilding* factory = MakeActive<CBuilding>(Define("Works", definition), 0, 40, 40);
	factory->visibilityMask = 0xFFFF;
	factory->buildingKind = 6;
	CPanelOfferingBuilder* builder = MakeActive<CPanelOfferingBuilder>(tank, 0, 10, 10);
	builder->visibilityMask = 0xFFFF;
	Select({factory});
	CInterfaceTab* air = SubTabPages().at(1);
	ASSERT_GT(air->itemCount, air->visibleSlots + 3) << "the air page scrolls";
	air->ScrollTo(3);
	(void)GetProductionWindow()->subTabs->SetCurSel(1);
	Select({builder});
	ASSERT_EQ(GetProductionWindow()->kind, 1);
	EXPECT_EQ(GetProductionWindow()->subTabs->current, 0) << "nothing remembered for the builder";
	Select({factory});
	EXPECT_EQ(GetProductionWindow()->subTabs->current, 1);
	EXPECT_EQ(SubTabPages().at(1)->firstVisible, 3);
	EXPECT_EQ(SubTabPages().at(0)->firstVisible, 0);

	// A remembered row beyond a full last page of what is listed now is clamped.
	air = SubTabPages().at(1);
	air->ScrollTo(air->itemCount);
	Select({builder});
	technology.militaryDesigns.SetSize(8, -1, 1);
	Select({factory});
	air = SubTabPages().at(1);
	ASSERT_EQ(air->itemCount, 8);
	EXPECT_EQ(air->firstVisible, std::max(0, 8 - air->visibleSlots));
}

// The production window is built anew whenever the panel beside it slides in or out; the new one showed its first
// page, so that a builder's Economy page went back to Production after a building was placed, and the next click
// meant for the power plant ordered a second headquarters.
TEST_F(PanelTest, TheProductionWindowBuiltAnewKeepsThePageItShowed)
{
	CPanelOfferingBuilder* builder = MakeActive<CPanelOfferingBuilder>(tank, 0, 10, 10);
	builder->visibilityMask = 0xFFFF;
	Select({builder});
	ASSERT_EQ(GetProductionWindow()->kind, 1);
	ASSERT_EQ(GetProductionWindow()->subTabs->Count(), 4);
	(void)GetProductionWindow()->subTabs->SetCurSel(1);
	for (i32 rebuild = 0; rebuild < 2; ++rebuild)
	{
		ASSERT_EQ(CreateProductionWindow(), 1);
		// The new window fills itself from the selection, as its first message asks.
		FillProductionWindow();
		ASSERT_EQ(GetProductionWindow()->kind, 1);
		EXPECT_EQ(GetProductionWindow()->subTabs->current, 1) << "rebuild " << rebuild;
	}
	// The same builder selected again keeps it too.
	Select({builder});
	EXPECT_EQ(GetProductionWindow()->subTabs->current, 1);
}

TEST_F(PanelTest, PanelPageTabAndScrollKeysReachThePanelAndTheCameraKeysTheView)
{
	CTabControl* tabs = GetPanelTabs();
	ASSERT_NE(tabs, nullptr);
	ASSERT_EQ(tabs->Count(), 5);
	// Alt+Z, B, X, C, V: the Units, Build, Buildings, Platoons and Selection pages; 210 the next page, round.
	const i32 pages[][2] = {{206, 1}, {209, 4}, {208, 3}, {205, 0}, {207, 2}, {210, 3}, {210, 4}, {210, 0}};
	for (const auto& [key, page] : pages)
	{
		controller->ExecuteKeyCommand(key, 1);
		EXPECT_EQ(tabs->current, page) << "key " << key;
	}
	// A hidden panel takes no page key.
	SetPanelVisible(0);
	controller->ExecuteKeyCommand(206, 1);
	EXPECT_EQ(tabs->current, 0);
	SetPanelVisible(1);

	// The vertical keys scroll the builder window, which is hidden here: nothing moves and nothing breaks; the
	// horizontal keys scroll the current list page of the panel by one row.
	controller->ExecuteKeyCommand(207, 1);
	for (i32 key = 212; key <= 215; ++key)
	{
		controller->ExecuteKeyCommand(key, 1);
	}
	EXPECT_EQ(tabs->current, 2);

	// 153 turns the current view's camera to face north, keeping where it looks.
	CCamera& camera = Cameras[Interface.views[0]->CurrentCamera()];
	CenterViewAt(0, 20, 20);
	camera.Angle = 1.5f;
	const float x = camera.X;
	controller->ExecuteKeyCommand(153, 1);
	EXPECT_FLOAT_EQ(camera.Angle, 0.0f);
	EXPECT_FLOAT_EQ(camera.X, x);

	// 145 on a selected teleport shows the building it leads to.
	CActiveDefinition definition;
	definition.classId = 0x10101;
	const i32 gate = Define("Gate", definition);
	CBuilding* from = MakeActive<CBuilding>(gate, 0, 10, 10);
	CBuilding* to = MakeActive<CBuilding>(gate, 0, 40, 30);
	from->buildingKind = 16;
	from->visibilityMask = to->visibilityMask = 0xFFFF;
	CenterViewAt(0, 40, 30);
	const float thereX = camera.X;
	const float thereY = camera.Y;
	CenterViewAt(0, 10, 10);
	const float hereX = camera.X;
	ASSERT_NE(hereX, thereX);
	Select({from});
	controller->ExecuteKeyCommand(145, 1);
	EXPECT_FLOAT_EQ(camera.X, hereX) << "no link yet: the view stays";
	from->SetLinkedBuilding(to);
	controller->ExecuteKeyCommand(145, 1);
	EXPECT_FLOAT_EQ(camera.X, thereX);
	EXPECT_FLOAT_EQ(camera.Y, thereY);
}
