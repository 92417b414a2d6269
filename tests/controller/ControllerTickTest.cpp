#include "controller/ControllerFixture.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "gui/Dialog.h"
#include "gui/controls/Control.h"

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
	return TickBars[bar];
}
} // namespace

class CControllerTickTest : public CControllerWorldTest
{
protected:
	void TearDown() override
	{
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
	money->Release();
	GetInterfaceBar = TickBarOf;
	levelPlayers[0]->money = 1234;
	RunTicks(16);
	EXPECT_EQ(money->text, "1234");
	const i32 writes = money->writes;
	RunTicks(32);
	EXPECT_EQ(money->writes, writes) << "written again only when it changes";
}

TEST_F(CControllerTickTest, ADeletedLevelPlayerLeavesNoDanglingLocalPlayer)
{
	CLevelPlayer* going = new CLevelPlayer;
	going->player = players[1];
	going->levelMap = map;
	controller->SetLocalPlayer(going);
	controller->orderMarkers.SetLocalPlayer(going);
	delete going;
	EXPECT_EQ(controller->GetLocalPlayer(), nullptr);
	EXPECT_EQ(controller->orderMarkers.GetLocalPlayer(), nullptr);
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
	hidden->visibilityMask = 0;
	hidden->visibleToPrevious = 0;
	gone->RemoveFromMap(0);
	RunTicks(1);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{stays});
	EXPECT_FALSE(Marked(hidden));
}

TEST_F(CControllerWorldTest, AHitOnALocalObjectIsABattleForTheMusic)
{
	CMovingUnit* own = Seen(20, 20, 0);
	CMovingUnit* other = Seen(24, 20, 1);
	const CPosition at = own->position;
	const u32 tick = GameTickCounter;
	GameTickCounter = 9000;
	controller->music.battleFlag = 0;
	controller->music.lastBattleTick = -1;
	// The level player tells its controller of the battle, as the program's start-up has it.
	const SControllerNotices saved = ControllerNotices;
	ControllerNotices.battle = [](CLevelPlayer* levelPlayer)
	{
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
