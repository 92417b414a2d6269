/*
 * Runs the controller's tick and checks what it keeps up to date: the money and energy texts, the
 * hand-over of the predefined designs, the selection and the local player's pointer. The tick
 * reaches its bars through the GetInterfaceBar hook, which these tests answer from TickBars, and
 * the controls placed there count their writes. A text is checked after at least 16 ticks, while
 * the selection is checked after one. The last test runs no tick: it follows a hit on a unit to
 * the controller's battle music.
 */
#include "buildings/Building.h"
#include "controller/ControllerFixture.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "gui/Dialog.h"
#include "gui/controls/Control.h"
#include "world/ParameterDatabase.h"

#include <map>
#include <string>

namespace
{
/** A control that keeps the last text written into it. */
class CTextControlDouble : public CControl
{
public:
	explicit CTextControlDouble(i32 controlId) { id = controlId; }
	i32 SetWindowText(const char* newText) override
	{
		text = newText;
		// Counted even if the text is the same, so that a needless rewrite is seen.
		++writes;
		return 1;
	}
	std::string text;
	i32 writes = 0;
};

/** The bars the tick writes into, as the interface shell will answer them. */
CDialog* TickBars[2] = {};

CDialog* TickBarOf(EInterfaceBar bar)
{
	// An entry that is still null answers like a bar that does not exist.
	return TickBars[bar];
}
} // namespace

class CControllerTickTest : public CControllerWorldTest
{
protected:
	void TearDown() override
	{
		// The hook goes first, so that nothing can be handed a bar that the loop below is
		// releasing.
		GetInterfaceBar = nullptr;
		for (CDialog*& bar : TickBars)
		{
			if (bar)
			{
				bar->Release();
				bar = nullptr;
			}
		}
		CControllerWorldTest::TearDown();
	}

	void RunTicks(i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			// A failed ASSERT leaves this helper but not the test that called it, which goes on to
			// its own checks.
			ASSERT_EQ(controller->Tick(), 1);
		}
	}
};

TEST_F(CControllerTickTest, ATickWithoutLocalPlayerSkipsWhatNeedsOne)
{
	// The local player's level was unloaded and the view has not moved on yet.
	CMovingUnit* unit = Seen(10, 10);
	(void)controller->AddToSelection(unit, 1);
	controller->SetLocalPlayer(nullptr);
	TickBars[eResourceBar] = new CDialog;
	GetInterfaceBar = TickBarOf;
	// 40 ticks are more than the 16 that are enough below once the player is back, so the zeros
	// here do not come from too short a run.
	RunTicks(40);
	EXPECT_EQ(controller->predefinedDesigns.handedOver, 0) << "waits for a local player";
	EXPECT_EQ(controller->lastMoney, 0);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{unit}) << "the selection waits for the view to come back";
	controller->SetLocalPlayer(levelPlayers[0]);
	RunTicks(16);
	EXPECT_EQ(controller->predefinedDesigns.handedOver, 1);
	EXPECT_EQ(controller->lastMoney, 1000);
}

TEST_F(CControllerTickTest, TheBarsAreLookedUpAndMissingControlsAreLeftAlone)
{
	RunTicks(20);
	EXPECT_EQ(controller->lastMoney, 1000) << "with no interface the tick still runs";

	// A resource bar with only its money control, and no information bar.
	TickBars[eResourceBar] = new CDialog;
	CTextControlDouble* money = new CTextControlDouble(CGameController::eControlMoney);
	ASSERT_EQ(TickBars[eResourceBar]->AddControl(money), 1);
	// Gives up the test's own reference; the pointer stays usable because the bar still holds the
	// control until TearDown.
	money->Release();
	GetInterfaceBar = TickBarOf;
	levelPlayers[0]->money = 1234;
	RunTicks(16);
	EXPECT_EQ(money->text, "1234");
	const i32 writes = money->writes;
	// Twice the 16 ticks that were enough for the first write, with the money unchanged.
	RunTicks(32);
	EXPECT_EQ(money->writes, writes) << "written again only when it changes";
}

TEST_F(CControllerTickTest, TheEnergyFieldFollowsThePowerOfThePlantsWhileTheGameRuns)
{
	// The tick once wrote only the money: the energy field kept what the last view rebuild had written.
	TickBars[eResourceBar] = new CDialog;
	CTextControlDouble* fields[2] = {new CTextControlDouble(CGameController::eControlMoney),
									 new CTextControlDouble(CGameController::eControlPower)};
	for (CTextControlDouble* field : fields)
	{
		ASSERT_EQ(TickBars[eResourceBar]->AddControl(field), 1);
		field->Release();
	}
	GetInterfaceBar = TickBarOf;
	RunTicks(16);
	EXPECT_EQ(fields[1]->text, "0") << "no plant yet";

	// The length is given again as 82 to AddRecord below, so the two have to change together.
	i32 values[82] = {};
	values[0] = 0x10101;
	values[7] = values[9] = values[11] = values[13] = values[23] = values[25] = -1;
	values[14] = values[17] = values[18] = 100;
	values[21] = 3;
	for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
	{
		values[reference] = -1;
	}
	values[CBuilding::eWordFoundationTerrain] = -1;
	values[CBuilding::eWordBuildingKind] = 1;
	const i32 plantDefinition = ParameterDatabase.AddRecord(0x62, "TickPlant", values, 82, "TestModel");
	// Two networks, each counted once by its root.
	CBuilding* plants[2] = {MakeActive<CBuilding>(plantDefinition, 0, 20, 20),
							MakeActive<CBuilding>(plantDefinition, 0, 60, 20)};
	i32 index = 0;
	// Makes sure that the plants joined the player's power sources when they were made; without
	// that the sum below would test nothing.
	ASSERT_EQ(NextLiveObject(*levelPlayers[0]->GetPowerSourceList(), index), plants[0]);
	// The network results are set by hand. Each root adds its network's production once, so the
	// field shows 100 + 60 = 160.
	plants[0]->isNetworkRoot = plants[1]->isNetworkRoot = 1;
	plants[0]->networkProduction = 100;
	plants[1]->networkProduction = 60;
	RunTicks(16);
	EXPECT_EQ(fields[1]->text, "160");
	const i32 writes = fields[1]->writes;
	RunTicks(32);
	EXPECT_EQ(fields[1]->writes, writes) << "written again only when it changes";

	// Plant 1 leaves both the map and the attached state, and its 60 drops out of the sum.
	plants[1]->RemoveFromMap(0);
	plants[1]->ClearAttached();
	RunTicks(16);
	EXPECT_EQ(fields[1]->text, "100") << "a plant that left the world no longer counts";
	EXPECT_EQ(fields[0]->text, "1000");
}

TEST_F(CControllerTickTest, ADeletedLevelPlayerLeavesNoDanglingLocalPlayer)
{
	CLevelPlayer* going = new CLevelPlayer;
	going->player = players[1];
	going->levelMap = map;
	controller->SetLocalPlayer(going);
	controller->orderMarkers.SetLocalPlayer(going);
	// Deleting the player reaches the controller through the notice that the fixture installed.
	// Both the controller and its markers point at this player, so both have to be cleared.
	delete going;
	EXPECT_EQ(controller->GetLocalPlayer(), nullptr);
	EXPECT_EQ(controller->orderMarkers.GetLocalPlayer(), nullptr);
	// Ticks after the deletion would use the old pointer if one had been left behind.
	RunTicks(20);
}

TEST_F(CControllerTickTest, EveryRefreshDropsSelectedObjectsThatLeftOrWereHidden)
{
	CMovingUnit* stays = Seen(10, 10);
	CMovingUnit* hidden = Seen(11, 10);
	CMovingUnit* gone = Seen(12, 10);
	for (CMovingUnit* unit : {stays, hidden, gone})
	{
		(void)controller->AddToSelection(unit, 1);
	}
	// This unit stays on the map and loses its visibility, while the next one leaves the map: two
	// separate reasons to be dropped.
	hidden->visibilityMask = 0;
	hidden->visibleToPrevious = 0;
	gone->RemoveFromMap(0);
	RunTicks(1);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{stays});
	// Dropping an object also takes its selected mark away, not just its place in the list.
	EXPECT_FALSE(Marked(hidden));
}

TEST_F(CControllerWorldTest, AHitOnALocalObjectIsABattleForTheMusic)
{
	CMovingUnit* own = Seen(20, 20, 0);
	CMovingUnit* other = Seen(24, 20, 1);
	const CPosition at = own->position;
	const u32 tick = GameTickCounter;
	// The counter is global, so its old value is put back at the end. 9000 is the number looked
	// for in lastBattleTick.
	GameTickCounter = 9000;
	controller->music.battleFlag = 0;
	// Copied whole before one notice is replaced, so the one that the fixture installed is kept
	// and comes back at the end.
	controller->music.lastBattleTick = -1;
	// The level player tells its controller of the battle, as the program's start-up has it.
	const SControllerNotices saved = ControllerNotices;
	ControllerNotices.battle = [](CLevelPlayer* levelPlayer)
	{
		// A null player and a player without a controller are both passed over.
		if (CGameController* held =
				levelPlayer ? static_cast<CGameController*>(levelPlayer->GetGameController()) : nullptr)
		{
			held->NoteBattle();
		}
	};

	// Another player's object: no battle music for the local player.
	(void)other->Hit(nullptr, other->position, 0, 1, 0, nullptr, 0);
	EXPECT_EQ(controller->music.battleFlag, 0u);
	EXPECT_EQ(controller->music.lastBattleTick, -1);

	// A hit without a report (a follow-up or a script's damage) counts too.
	(void)own->Hit(nullptr, at, 0, 1, 0, nullptr, 0);
	EXPECT_EQ(controller->music.battleFlag, 1u);
	EXPECT_EQ(controller->music.lastBattleTick, 9000);
	ControllerNotices = saved;
	GameTickCounter = tick;
}
