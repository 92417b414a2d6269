// The unit designer and the building upgrade designer over the sample data: slots, choices and prices, a design put
// together by clicks and ordered through the controller, paging of the choice grid, the value texts, the upgrade
// price and orders, and what the designer does after research.

#include "DesignerFixture.h"
#include "app/GameThread.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/ConsoleLines.h"
#include "dialogs/designer/ConstructorLayout.h"
#include "dialogs/designer/ConstructorRecords.h"
#include "dialogs/designer/ConstructorTab.h"
#include "game/TechnologyState.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ToolTip.h"
#include "interface/panel/InterfacePanel.h"
#include "script/ScriptBuiltins.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"

#include <algorithm>

namespace
{
struct SSideCase
{
	i32 race;
	const char* prefix;
};

class DesignerSides : public CDesignerFixture, public ::testing::WithParamInterface<SSideCase>
{
};

/** The commands of @p levelPlayer's order queue, in order. */
std::vector<CCommand*> QueuedCommands(CLevelPlayer* levelPlayer)
{
	std::vector<CCommand*> out;
	for (CQueuedOrder& order : levelPlayer->orderQueue)
	{
		if (order.kind == CQueuedOrder::eCommand && order.command)
		{
			out.push_back(order.command);
		}
	}
	return out;
}
} // namespace

TEST_P(DesignerSides, ADesignMadeByClicksIsNamedOrderedStoredAndBuilt)
{
	const std::string p = GetParam().prefix;
	MakePlayer(GetParam().race);
	ASSERT_NE(Open(0), nullptr);
	EXPECT_EQ(FullScreenDialogOpen, 1);
	EXPECT_EQ(controller->openDialog, designer);
	EXPECT_EQ(designer->GetDialogKind(), 10);

	// A new design: only the chassis radio, checked, with the side's available chassis and their prices.
	EXPECT_EQ(designer->phase, 2);
	ASSERT_EQ(designer->slotCodes, std::vector<i32>{eSlotCodeChassis});
	EXPECT_EQ(designer->currentRadio, 0);
	ASSERT_NE(ChoiceOf(p + "Tank0"), -1);
	EXPECT_EQ(ChoiceOf(p + "Tank1"), -1) << "the newer tank needs research";
	EXPECT_EQ(ChoiceOf("RIR_Tank0") != -1, GetParam().race == 1) << "only the own side's chassis";
	for (size_t i = 0; i < designer->choiceIds.size(); ++i)
	{
		EXPECT_EQ(designer->choicePrices[i], GetDefinitionValue(designer->choiceIds[i], 4, 0));
	}
	EXPECT_FALSE(!(designer->primaryActionButton->state & ControlHidden));

	// The tank: its radios follow (shield, the one weapon slot) and the name edit shows the chassis.
	ASSERT_TRUE(ClickChoice(p + "Tank0"));
	EXPECT_EQ(designer->editedView.chassis, Id(p + "Tank0"));
	EXPECT_EQ(designer->slotCodes, (std::vector<i32>{eSlotCodeChassis, eSlotCodeShield, 0}));
	EXPECT_EQ(Text(eIdConstructorName), std::string(RecordName(Id(p + "Tank0")).Text()));
	EXPECT_EQ(designer->canAdd, 0) << "the weapon slot is still empty";

	// The shield offers the available versions from 0, each with its price.
	ASSERT_TRUE(SelectSlot(eSlotCodeShield));
	ASSERT_EQ(designer->choiceIds.size(), 1u);
	EXPECT_EQ(designer->choiceIds[0], Id(p + "ShieldGenerator0"));
	EXPECT_EQ(designer->choicePrices[0], 200);

	// The cannon: the ammunition sub-slot appears, the design is complete and takes its default name.
	ASSERT_TRUE(SelectSlot(0));
	const i32 cannon = ChoiceOf(p + "Cannon0");
	ASSERT_NE(cannon, -1);
	EXPECT_EQ(designer->choicePrices[static_cast<size_t>(cannon)], 300);
	ASSERT_TRUE(ClickChoice(p + "Cannon0"));
	EXPECT_EQ(designer->slotCodes, (std::vector<i32>{eSlotCodeChassis, eSlotCodeShield, 0, eSlotCodeFirstAmmunition}));
	EXPECT_EQ(designer->canAdd, 1);
	EXPECT_TRUE(!(designer->primaryActionButton->state & ControlHidden));
	EXPECT_EQ(designer->primaryActionButton->GetWindowText(), std::string(Translate("translateConstructorAddToList")));
	CUnitDesign expected;
	expected.chassis = Id(p + "Tank0");
	expected.slots[0].part = Id(p + "Cannon0");
	EXPECT_EQ(Text(eIdConstructorName), std::string(MakeDesignName(expected).Text()));

	// Named and added: the order goes to the player, the tick stores it and the designer lists it on its page, told
	// by the controller (the designer's own tick compares nothing).
	designer->SetControlText(eIdConstructorName, "Hunter");
	Press(eIdConstructorPrimaryAction);
	EXPECT_EQ(designer->phase, 2) << "ready for the next design";
	ASSERT_EQ(levelPlayer->orderQueue.count, 1);
	RunQueuedOrders();
	CTechnologyState& technology = player->technology;
	ASSERT_EQ(technology.militaryDesigns.count, 1);
	const CUnitDesign stored = technology.militaryDesigns[0];
	EXPECT_STREQ(stored.name.Text(), "Hunter");
	EXPECT_EQ(stored.slots[0].part, Id(p + "Cannon0"));
	ASSERT_FALSE(designer->pages.empty());
	EXPECT_EQ(designer->pages[0]->designNumbers, std::vector<i32>{stored.number});

	// A factory's production order names the stored design, which makes an armed tank.
	controller->OrderProduction(stored.number, 1);
	const std::vector<CCommand*> orders = QueuedCommands(levelPlayer);
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0]->kind, 261);
	EXPECT_EQ(orders[0]->value, stored.number);
	levelPlayer->orderQueue.SetSize(0, -1, 1);
	{
		// The side's factory, working as a military one, turns the order into a tank with the cannon fitted; the tank
		// runs the side's default unit script.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		CWorldObject* made = CreateObjectFromDefinition(Id(p + "Factory"), levelPlayer, 1);
		CBuilding* factory = dynamic_cast<CBuilding*>(made);
		ASSERT_NE(factory, nullptr);
		factory->buildingKind = 6;
		(void)factory->OrderProduction(stored.number, 1);
		for (i32 tick = 0; tick <= stored.totalTime + 2 && !factory->heldObject.Get(); ++tick)
		{
			factory->UpdateFactory();
		}
		const CActive* unit = dynamic_cast<CActive*>(factory->heldObject.Get());
		ASSERT_NE(unit, nullptr) << "the factory made the unit within the design's time";
		EXPECT_EQ(unit->definitionId, stored.chassis);
		EXPECT_EQ(unit->designNumber, stored.number);
		ASSERT_NE(unit->parts[0], nullptr);
		EXPECT_EQ(unit->parts[0]->definitionId, Id(p + "Cannon0"));
		EXPECT_EQ(unit->owner, levelPlayer);
		factory->heldObject.Reset(nullptr);
		made->Release();
	}
	i32 armedUnit = 0;
	i32 flying = 0;
	EXPECT_EQ(GetDesignClassId(stored, armedUnit, flying), static_cast<u32>(GetDefinitionValue(stored.chassis, 0, 0)));
	EXPECT_EQ(armedUnit, 1);

	// Adding the same parts again with a new name renames the stored design instead of adding another.
	ASSERT_TRUE(ClickChoice(p + "Tank0"));
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_TRUE(ClickChoice(p + "Cannon0"));
	designer->SetControlText(eIdConstructorName, "Stalker");
	Press(eIdConstructorPrimaryAction);
	RunQueuedOrders();
	ASSERT_EQ(technology.militaryDesigns.count, 1);
	EXPECT_STREQ(technology.militaryDesigns[0].name.Text(), "Stalker");

	// Closing ends the full-screen state.
	Press(eIdConstructorClose);
	EXPECT_EQ(FullScreenDialogOpen, 0);
	EXPECT_FALSE(designer->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(EverySide, DesignerSides,
						 ::testing::Values(SSideCase{1, "RIR_"}, SSideCase{2, "ED_"}, SSideCase{3, "LC_"}));

TEST_F(CDesignerFixture, EditingUpdatingDeletingAndMovingStoredDesigns)
{
	MakePlayer(1);
	CTechnologyState& technology = player->technology;
	CUnitDesign armed;
	armed.chassis = Id("RIR_Tank0");
	armed.slots[0].part = Id("RIR_Cannon0");
	const i32 first = player->AddDesign(armed);
	CUnitDesign builder;
	builder.chassis = Id("RIR_Builder");
	const i32 civil = player->AddDesign(builder);
	CUnitDesign shielded = armed;
	shielded.shieldGenerator = 0;
	const i32 second = player->AddDesign(shielded);
	ASSERT_NE(Open(0), nullptr);
	ASSERT_GE(designer->pages.size(), 2u);
	EXPECT_EQ(designer->pages[0]->designNumbers, (std::vector<i32>{second, first})) << "new designs come first";
	EXPECT_EQ(designer->pages[1]->designNumbers, std::vector<i32>{civil});

	// A click on a page item loads the design: no chassis radio, the first radio current, nothing to add yet.
	EXPECT_EQ(designer->CurrentPageIndex(), 0);
	Press(eIdTabItemButton + 1);
	EXPECT_EQ(designer->phase, 3);
	EXPECT_EQ(designer->designNumber, first);
	EXPECT_EQ(designer->slotCodes, (std::vector<i32>{eSlotCodeShield, 0, eSlotCodeFirstAmmunition}));
	EXPECT_EQ(designer->canAdd + designer->canUpdate, 0);

	// A new name offers both add and update; update keeps the number and reselects the design when it arrives.
	designer->SetControlText(eIdConstructorName, "Renamed");
	(void)designer->SendMessage(768, eIdConstructorName, 0);
	EXPECT_EQ(designer->canAdd, 1);
	EXPECT_EQ(designer->canUpdate, 1);
	EXPECT_TRUE(!(designer->secondActionButton->state & ControlHidden));
	Press(eIdConstructorPrimaryAction);
	EXPECT_EQ(designer->selectPending, 1);
	RunQueuedOrders();
	EXPECT_EQ(designer->selectPending, 0);
	EXPECT_STREQ(technology.FindDesignAnyList(first)->name.Text(), "Renamed");
	EXPECT_EQ(designer->designNumber, first);
	EXPECT_EQ(designer->currentEntry, 1);

	// Moving left orders command 282 naming the previous item as the moved design and this one as the target.
	Press(eIdConstructorMoveLeft);
	std::vector<CCommand*> commands = QueuedCommands(levelPlayer);
	ASSERT_EQ(commands.size(), 1u);
	EXPECT_EQ(commands[0]->kind, 282);
	EXPECT_EQ(commands[0]->value, second);
	RunQueuedOrders();
	EXPECT_EQ(designer->pages[0]->designNumbers, (std::vector<i32>{first, second}));
	EXPECT_EQ(designer->currentEntry, 0) << "the selection follows its design";

	// Delete orders command 281 and empties the edit area; the design leaves its page at the tick.
	Press(eIdConstructorDelete);
	commands = QueuedCommands(levelPlayer);
	ASSERT_EQ(commands.size(), 1u);
	EXPECT_EQ(commands[0]->kind, 281);
	EXPECT_EQ(commands[0]->value, first);
	EXPECT_EQ(designer->phase, 0);
	RunQueuedOrders();
	EXPECT_EQ(designer->pages[0]->designNumbers, std::vector<i32>{second});
}

TEST_F(CDesignerFixture, ADesignWithPartsThePlayerCannotUseIsNotOrdered)
{
	MakePlayer(1);
	ASSERT_NE(Open(0), nullptr);
	ASSERT_TRUE(ClickChoice("RIR_Tank0"));
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_TRUE(ClickChoice("RIR_Cannon0"));
	ASSERT_EQ(designer->canAdd, 1);
	// The edited view names a cannon the player has not researched (as a stale or forged edit would).
	designer->editedView.slots[0].part = Id("RIR_Cannon1");
	Press(eIdConstructorPrimaryAction);
	EXPECT_EQ(levelPlayer->orderQueue.count, 0);
	EXPECT_EQ(player->technology.militaryDesigns.count, 0);
}

TEST_F(CDesignerFixture, ChoiceGridPagesTwoRowsOverTheHalves)
{
	MakePlayer(1);
	ASSERT_NE(Open(0), nullptr);
	// Seven choices in three columns: row 0 holds the first half (4), row 1 the rest.
	designer->choiceColumns = 3;
	designer->choiceIds.assign(7, Id("RIR_Tank0"));
	designer->choicePrices.assign(7, -1);
	designer->ShowChoices(0);
	const auto shown = [&]
	{
		std::vector<i32> out;
		for (size_t b = 0; b < designer->choiceButtons.size(); ++b)
		{
			out.push_back(designer->ChoiceOfButton(static_cast<i32>(b)));
		}
		return out;
	};
	EXPECT_EQ(shown(), (std::vector<i32>{0, 1, 2, 4, 5, 6}));
	designer->ScrollChoicesForward(0);
	EXPECT_EQ(shown(), (std::vector<i32>{1, 2, 3, 5, 6}));
	designer->ScrollChoicesForward(0);
	EXPECT_EQ(designer->firstChoiceColumn, 1) << "the last column is shown";
	EXPECT_EQ(designer->GetChoiceButtonIndex(0), -1);
	EXPECT_EQ(designer->GetChoiceButtonIndex(3), 2);
	EXPECT_EQ(designer->GetChoiceButtonIndex(5), 3);
	designer->ScrollToChoice(0);
	EXPECT_EQ(designer->firstChoiceColumn, 0);
	// Everything fits in two rows of four: no paging.
	designer->choiceColumns = 4;
	designer->ShowChoices(0);
	EXPECT_EQ(shown(), (std::vector<i32>{0, 1, 2, 3, 4, 5, 6}));
	designer->ScrollChoicesForward(1);
	EXPECT_EQ(designer->firstChoiceColumn, 0);
	EXPECT_GE(designer->choiceColumns, 1);
}

TEST_F(CDesignerFixture, BuildTimeTextFollowsTheTickRate)
{
	MakePlayer(1);
	ASSERT_NE(Open(0), nullptr);
	const u32 savedRate = GetTickRate();
	struct
	{
		u32 rate;
		i32 ticks;
		const char* key;
		std::vector<i32> values;
	} cases[] = {
		{20, 59 * 20, "translateConstructorTimeSec", {59}},
		{20, 120 * 20, "translateConstructorTimeMin", {2}},
		{20, 125 * 20, "translateConstructorTimeMinSec", {2, 5}},
		{40, 125 * 20, "translateConstructorTimeMinSec", {1, 2}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.ticks);
		SetTickRate(c.rate);
		designer->ShowTime(1, c.ticks);
		CCountedString expected;
		if (c.values.size() == 2)
		{
			(void)FormatDataText(expected, Translate(c.key),
								 {SDataTextArgument(c.values[0]), SDataTextArgument(c.values[1])});
		}
		else
		{
			(void)FormatDataText(expected, Translate(c.key), {SDataTextArgument(c.values[0])});
		}
		EXPECT_EQ(Text(eIdConstructorTime), std::string(expected.Text()));
	}
	SetTickRate(savedRate);
}

TEST_F(CDesignerFixture, ResearchMovesANewDesignToTheNewestParts)
{
	MakePlayer(1);
	ASSERT_NE(Open(0), nullptr);
	ASSERT_TRUE(ClickChoice("RIR_Tank0"));
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_TRUE(ClickChoice("RIR_Cannon0"));
	designer->SetControlText(eIdConstructorName, "Mine");
	player->technology.AddResearched(Id("RIR_Cannon1"));
	designer->Tick(); // nothing counted as research yet: the tick only notices completed research
	designer->OnResearchCompleted(-1);
	EXPECT_EQ(designer->phase, 2);
	EXPECT_EQ(designer->editedView.chassis, Id("RIR_Tank0"));
	EXPECT_EQ(designer->editedView.slots[0].part, Id("RIR_Cannon1"));
	ASSERT_GE(designer->currentRadio, 0);
	EXPECT_EQ(designer->slotCodes[static_cast<size_t>(designer->currentRadio)], 0) << "the weapon slot stays current";
	EXPECT_EQ(designer->choiceIds[static_cast<size_t>(designer->currentChoice)], Id("RIR_Cannon1"));
	EXPECT_EQ(designer->canAdd, 1);
	EXPECT_EQ(Text(eIdConstructorName), "Mine");
}

TEST_F(CDesignerFixture, UpgradePriceAndOrders)
{
	MakePlayer(1);
	ASSERT_NE(Open(1), nullptr);
	EXPECT_EQ(designer->IsBuildingConstructor(), 1);
	EXPECT_EQ(designer->phase, 0) << "no building handed over";
	EXPECT_EQ(Text(eIdConstructorMoney), "5000");
	levelPlayer->money = 4200;
	designer->Tick();
	EXPECT_EQ(Text(eIdConstructorMoney), "4200");

	// A building with the first cannon and shield 0, as the designer loads it.
	CBuilding* building = new CBuilding;
	building->definitionId = Id("RIR_Tank0"); // its slots and shield table serve as the building's
	building->shieldGenerator = 0;
	designer->SelectBuilding(building);
	building->Release();
	EXPECT_EQ(designer->phase, 1);
	EXPECT_EQ(designer->fittedDesign.shieldGenerator, 0);
	EXPECT_EQ(designer->GetUpgradeCost(), 0);

	// The shield choices start at the fitted version, which shows no price.
	ASSERT_TRUE(SelectSlot(eSlotCodeShield));
	ASSERT_FALSE(designer->choiceIds.empty());
	EXPECT_EQ(designer->choiceIds[0], Id("RIR_ShieldGenerator0"));
	EXPECT_EQ(designer->choicePrices[0], -1);

	struct
	{
		const char* what;
		CUnitDesignSlot fitted, edited;
		i32 change, first, second;
	} cases[] = {
		{"weapon fitted", {-1, -1}, {Id("RIR_Cannon0"), -1}, 1, Id("RIR_Cannon0"), -1},
		{"weapon removed", {Id("RIR_Cannon0"), -1}, {-1, -1}, 0, -1, -1},
		{"ammunition only", {Id("RIR_Cannon0"), -1}, {Id("RIR_Cannon0"), Id("CannonShell")}, 2, Id("CannonShell"), -1},
		{"both",
		 {Id("RIR_Cannon0"), Id("HeavyShell")},
		 {Id("RIR_Cannon1"), Id("CannonShell")},
		 3,
		 Id("RIR_Cannon1"),
		 Id("CannonShell")},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		designer->fittedDesign.slots[0] = c.fitted;
		designer->editedView.FromDesign(designer->fittedDesign);
		CUnitDesign edited = designer->fittedDesign;
		edited.slots[0] = c.edited;
		designer->editedView.FromDesign(edited);
		levelPlayer->orderQueue.SetSize(0, -1, 1);
		designer->OrderUpgrade();
		const std::vector<CCommand*> commands = QueuedCommands(levelPlayer);
		ASSERT_EQ(commands.size(), 1u);
		EXPECT_EQ(commands[0]->kind, 283);
		EXPECT_EQ(commands[0]->cellX, c.change);
		EXPECT_EQ(commands[0]->cellY, 0);
		EXPECT_EQ(commands[0]->definitionId1, c.first);
		EXPECT_EQ(commands[0]->definitionId2, c.second);
	}

	// Prices: a newer version of the fitted cannon costs half, another part the full price, the shield the
	// difference to the fitted version.
	designer->fittedDesign.slots[0] = {Id("RIR_Cannon0"), -1};
	CUnitDesign edited = designer->fittedDesign;
	edited.slots[0].part = Id("RIR_Cannon1");
	edited.shieldGenerator = 2;
	designer->editedView.FromDesign(edited);
	EXPECT_EQ(designer->GetUpgradeCost(), 450 / 2 + (600 - 200));
	levelPlayer->orderQueue.SetSize(0, -1, 1);
	designer->OrderUpgrade();
	const std::vector<CCommand*> commands = QueuedCommands(levelPlayer);
	ASSERT_EQ(commands.size(), 2u);
	EXPECT_EQ(commands[0]->kind, 284);
	EXPECT_EQ(commands[0]->value, 2);
	EXPECT_EQ(commands[1]->kind, 283);
	levelPlayer->orderQueue.SetSize(0, -1, 1);
}

TEST_F(CDesignerFixture, TheDesignerKeyOpensTheDesignerAndTheOtherModeClosesIt)
{
	MakePlayer(1);
	InstallConstructorDialog();
	controller->ExecuteKeyCommand(138, 1);
	auto* unitDesigner = dynamic_cast<CConstructorDialog*>(controller->openDialog);
	ASSERT_NE(unitDesigner, nullptr);
	EXPECT_EQ(unitDesigner->IsUnitConstructor(), 1);
	unitDesigner->AddRef();
	controller->ExecuteKeyCommand(140, 1);
	auto* upgrade = dynamic_cast<CConstructorDialog*>(controller->openDialog);
	ASSERT_NE(upgrade, nullptr);
	EXPECT_EQ(upgrade->IsBuildingConstructor(), 1);
	EXPECT_FALSE(unitDesigner->IsOpen()) << "one designer at a time";
	unitDesigner->Release();
	designer = upgrade;
	// Escape closes it.
	(void)designer->SendMessage(257, 0, 1);
	EXPECT_FALSE(designer->IsOpen());
	EXPECT_EQ(FullScreenDialogOpen, 0);
}

TEST_F(CDesignerFixture, PagesByKindWaterOnlyWithShipyardsAndPredefinedSigns)
{
	struct
	{
		i32 race;
		u8 landKind;
		size_t pages;
	} cases[] = {{1, 0, 2}, {1, 1, 3}, {3, 1, 2}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.race * 10 + c.landKind);
		level->description.landKind = c.landKind;
		MakePlayer(c.race);
		ASSERT_NE(Open(0), nullptr);
		EXPECT_EQ(designer->pages.size(), c.pages);
		EXPECT_EQ(designer->pages[0]->GetDialogKind(), 11);
		EXPECT_EQ(designer->pages[0]->kindMask, eDesignKindMilitary);
		EXPECT_EQ(designer->GetControl(eIdConstructorSave), nullptr) << "no predefined designs, no save button";
		CloseDesigner();
		GameController = nullptr;
		delete controller;
		controller = nullptr;
		PlayerTable[0] = nullptr;
		delete player;
		player = nullptr;
	}
	level->description.landKind = 0;

	// With predefined designs: the save button marks the selected design, whose item then carries the sign.
	MakePlayer(1);
	controller->predefinedDesigns.FillFromProfile(1, 1);
	CUnitDesign armed;
	armed.chassis = Id("RIR_Tank0");
	armed.slots[0].part = Id("RIR_Cannon0");
	const i32 number = player->AddDesign(armed);
	ASSERT_NE(Open(0), nullptr);
	ASSERT_NE(designer->GetControl(eIdConstructorSave), nullptr);
	CConstructorTab* page = designer->pages[0];
	ASSERT_EQ(page->designNumbers, std::vector<i32>{number});
	EXPECT_STREQ(page->rightTexts[0].Text(), "");
	Press(eIdTabItemButton + 0);
	EXPECT_EQ(designer->currentEntry, 0);
	Press(eIdTabItemButton + 0);
	EXPECT_EQ(page->checkFlags[0], 1) << "a click on the selected design keeps it selected";
	EXPECT_EQ(designer->designNumber, number);
	Press(eIdConstructorSave);
	EXPECT_EQ(IsPredefinedDesign(1, *player->technology.FindDesignAnyList(number)), 1);
	EXPECT_STREQ(page->rightTexts[0].Text(), Translate("translateConstructorPredefinedSign"));
	EXPECT_EQ(page->checkFlags[0], 1);
}

TEST_F(CDesignerFixture, LayoutKeepsOneColumnWhereNoneFits)
{
	// Grids narrower than one item: one column each, so the item widths divide by at least one.
	for (const CRect client : {CRect{0, 0, 40, 40}, CRect{0, 0, 120, 300}, CRect{0, 0, 632, 472}})
	{
		for (i32 mode = 0; mode < 2; ++mode)
		{
			SCOPED_TRACE(client.right * 10 + mode);
			CConstructorLayout layout;
			layout.Compute(client, mode);
			EXPECT_GE(layout.choiceColumns, 1);
			EXPECT_GE(layout.itemHeight, layout.m(80));
			if (mode == 1)
			{
				EXPECT_GE(layout.buildingColumns, 1);
			}
		}
	}
	CConstructorLayout wide;
	wide.Compute({0, 0, 632, 472}, 1);
	EXPECT_GT(wide.choiceColumns, 1);
	EXPECT_EQ(wide.choiceItemWidth * wide.choiceColumns + (wide.choiceColumns - 1) * wide.m(4) <=
				  wide.choiceArea.Width(),
			  true);
}

TEST_F(CDesignerFixture, TheBuildingListHoldsTheOwnBuildingsThatCarryWeapons)
{
	MakePlayer(1);
	const auto make = [&](const char* name)
	{
		CBuilding* building = new CBuilding;
		building->definitionId = Id(name);
		building->definition = GetDefinitionRecord(building->definitionId);
		building->flags |= CWorldObject::eFlagAttached | 0x02;
		levelPlayer->AddBuilding(building);
		building->Release(); // the player's list holds it
		return building;
	};
	CBuilding* laser = make("LaserTower");
	CBuilding* gun = make("MachineGunTower");
	(void)make("RIR_Factory");
	CBuilding* cannon = make("HeavyCannonTower");
	ASSERT_NE(Open(1, cannon), nullptr);
	// By definition id, the factory (no weapon slot) left out; the handed building selected.
	EXPECT_EQ(ConstructorBuildings, (std::vector<CWorldObject*>{gun, cannon, laser}));
	EXPECT_EQ(designer->phase, 1);
	EXPECT_EQ(designer->currentEntry, 1);
	EXPECT_EQ(ConstructorSelectedObject, cannon);
	EXPECT_EQ(designer->fittedDesign.chassis, Id("HeavyCannonTower"));
	EXPECT_EQ(designer->GetUpgradeCost(), 0);
	ASSERT_GE(designer->buildingButtons.size(), 3u);
	EXPECT_NE(designer->buildingButtons[1]->GetCheck(), 0u);

	// A click on another building selects and loads it.
	Press(eIdConstructorFirstBuilding + 2);
	EXPECT_EQ(ConstructorSelectedObject, laser);
	EXPECT_EQ(designer->buildingButtons[1]->GetCheck(), 0u);

	// The selected building leaves the world: the player's notice, passed on by the controller, rebuilds the list
	// and empties the edit area.
	laser->flags &= ~(CWorldObject::eFlagAttached | 0x02u);
	laser->AddRef(); // the test's own hold while the player lets it go
	levelPlayer->RemoveBuilding(laser);
	EXPECT_EQ(ConstructorBuildings, (std::vector<CWorldObject*>{gun, cannon}));
	EXPECT_EQ(designer->phase, 0);
	EXPECT_EQ(ConstructorSelectedObject, nullptr);

	// Closing lets the list go.
	Press(eIdConstructorClose);
	EXPECT_TRUE(ConstructorBuildings.empty());
	laser->Release();
}

TEST_F(CDesignerFixture, OpeningPausesASinglePlayerGameAndThePausedTextFollows)
{
	MakePlayer(1);
	const i32 savedOption = GetPauseInConstructionDialog();
	SetPauseInConstructionDialog(1);
	(void)PauseGameThread(0);
	ASSERT_NE(Open(0), nullptr);
	EXPECT_EQ(designer->pausedByDialog, 1);
	EXPECT_EQ(IsGamePaused(), 1);
	EXPECT_EQ(Text(eIdConstructorPaused), std::string(Translate("translateFullDialogInfoGamePaused")));
	Press(eIdConstructorClose);
	EXPECT_EQ(IsGamePaused(), 0) << "closing resumes what opening paused";

	// Opened in a paused game: closing leaves it paused; the text follows the pause state at the tick.
	(void)PauseGameThread(1);
	ASSERT_NE(Open(0), nullptr);
	EXPECT_EQ(designer->pausedByDialog, 0);
	(void)PauseGameThread(0);
	designer->Tick();
	EXPECT_EQ(Text(eIdConstructorPaused), "");
	(void)PauseGameThread(1);
	designer->Tick();
	EXPECT_EQ(Text(eIdConstructorPaused), std::string(Translate("translateFullDialogInfoGamePaused")));
	Press(eIdConstructorClose);
	EXPECT_EQ(IsGamePaused(), 1);
	SetPauseInConstructionDialog(savedOption);
}

TEST_F(CDesignerFixture, TheControllerTickRefreshesTheOpenDesigner)
{
	MakePlayer(1);
	ASSERT_NE(Open(1), nullptr);
	for (const i32 money : {1234, 1300, 99})
	{
		levelPlayer->money = money;
		(void)controller->Tick();
		EXPECT_EQ(Text(eIdConstructorMoney), std::to_string(money)) << "every tick";
	}
}

TEST_F(CDesignerFixture, RightButtonDragsScrollAndARightClickRemovesThePart)
{
	MakePlayer(1);
	ASSERT_NE(Open(0), nullptr);
	ASSERT_TRUE(ClickChoice("RIR_Tank0"));
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_TRUE(ClickChoice("RIR_Cannon0"));
	// Enough choices to page: a drag to the left scrolls forward by one column once it has moved half an item.
	designer->choiceColumns = 1;
	designer->choiceIds.assign(6, Id("RIR_Cannon0"));
	designer->choicePrices.assign(6, -1);
	designer->ShowChoices(0);
	const CRect grid = designer->choiceArea;
	const i32 x = grid.left + grid.Width() / 2;
	const i32 y = grid.top + 4;
	EXPECT_EQ(designer->OnMouseMove(x, y, 2), 1);
	EXPECT_EQ(designer->OnMouseMove(x - 3, y, 2), 1);
	EXPECT_EQ(designer->drag.dragging, 0) << "shorter than five pixels is no drag";
	EXPECT_EQ(designer->OnMouseMove(x - designer->itemHeight / 2 - 1, y, 2), 1);
	EXPECT_EQ(designer->drag.dragging, 1);
	EXPECT_EQ(designer->firstChoiceColumn, 1);
	(void)designer->SendMessage(517, 0, PackControlPoint(x, y));
	EXPECT_EQ(designer->drag.dragging, 0) << "the release ends the drag and removes nothing";
	EXPECT_NE(designer->editedView.slots[0].flags & CUnitDesignView::eSlotHasPart, 0);

	// A right click that is no drag removes the current part and steps back to the previous radio.
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_NE(designer->currentChoice, -1);
	const i32 radio = designer->currentRadio;
	(void)designer->SendMessage(517, 0, PackControlPoint(x, y));
	EXPECT_EQ(designer->editedView.slots[0].flags & CUnitDesignView::eSlotHasPart, 0);
	EXPECT_EQ(designer->currentRadio, radio - 1);
	EXPECT_EQ(designer->canAdd, 0);
}

TEST_F(CDesignerFixture, ResearchReloadsAnEditedDesignAndKeepsThePendingShield)
{
	MakePlayer(1);
	CUnitDesign armed;
	armed.chassis = Id("RIR_Tank0");
	armed.slots[0].part = Id("RIR_Cannon0");
	const i32 number = player->AddDesign(armed);
	ASSERT_NE(Open(0), nullptr);
	Press(eIdTabItemButton + 0);
	ASSERT_EQ(designer->designNumber, number);
	// A shield chosen but not yet ordered.
	ASSERT_TRUE(SelectSlot(eSlotCodeShield));
	ASSERT_TRUE(ClickChoice("RIR_ShieldGenerator0"));
	EXPECT_EQ(designer->canUpdate, 1);
	// Research reloads the stored design: a part of the stored design's own table stays as stored, the pending
	// shield is kept.
	player->technology.AddResearched(Id("RIR_Cannon1"));
	controller->OnResearchCompleted(-1); // the controller tells the open designer
	EXPECT_EQ(designer->phase, 3);
	EXPECT_EQ(designer->editedView.slots[0].part, player->technology.FindDesignAnyList(number)->slots[0].part);
	EXPECT_EQ(designer->editedView.shieldGenerator, 0);
	EXPECT_EQ(designer->slotCodes[static_cast<size_t>(designer->currentRadio)], eSlotCodeShield);
	EXPECT_EQ(designer->currentEntry, 0);
}

TEST_F(CDesignerFixture, DesignListButtonsCarryTipsWhileOtherTipsAreOnAndThePagesTurnTheirDesigns)
{
	MakePlayer(1);
	controller->predefinedDesigns.FillFromProfile(1, 1);
	CUnitDesign armed;
	armed.chassis = Id("RIR_Tank0");
	armed.slots[0].part = Id("RIR_Cannon0");
	(void)player->AddDesign(armed);
	const i32 saved = ShowOtherToolTips;
	const struct
	{
		i32 id;
		const char* key;
	} buttons[] = {{eIdConstructorSave, "translateContructorButtonSave"},
				   {eIdConstructorDelete, "translateContructorButtonDelete"},
				   {eIdConstructorMoveRight, "translateContructorButtonMoveRight"},
				   {eIdConstructorMoveLeft, "translateContructorButtonMoveLeft"}};
	for (i32 option : {1, 0})
	{
		ShowOtherToolTips = option;
		ASSERT_NE(Open(0), nullptr);
		for (const auto& b : buttons)
		{
			CControl* button = designer->GetControl(b.id);
			ASSERT_NE(button, nullptr) << b.key;
			if (option)
			{
				ASSERT_NE(button->toolTip, nullptr) << b.key;
				EXPECT_STREQ(button->toolTip->text.Text(), Translate(b.key));
			}
			else
			{
				EXPECT_EQ(button->toolTip, nullptr) << b.key;
			}
		}
		// The stored design turns on its page: the chassis and the cannon on its first slot.
		CConstructorTab* page = designer->pages[0];
		ASSERT_EQ(page->itemCount, 1);
		ASSERT_GE(page->itemModels.size(), 2u);
		EXPECT_NE(page->itemModels[0], nullptr);
		EXPECT_NE(page->itemModels[1], nullptr);
		CloseDesigner();
	}
	ShowOtherToolTips = saved;
}
