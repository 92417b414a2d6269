#include "app/GameStart.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "controller/GameController.h"
#include "game/Player.h"
#include "level/LevelFixture.h"

#include <gtest/gtest.h>

namespace
{
/** The sample data set; the session in the front end. */
class GameStartTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		TearDownSession();
		GameMode = eModeFrontEnd;
	}
	void TearDown() override
	{
		SetCampaignHooks(CCampaignHooks());
		(void)StartStopGameThread(0);
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		CLevelFixture::TearDown();
	}
	/** Runs @p start inside a frame, as the interface does, and stops the game thread it started before the game
	 * thread gets a tick in: the checks then see the state the start left. @p running: whether a thread ran. */
	template <typename Start>
	i32 InFrame(Start start, int& running)
	{
		WorldSemaphore.acquire();
		const i32 result = start();
		running = IsGameThreadRunning();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return result;
	}
	static i32 PlayerCount()
	{
		i32 count = 0;
		for (const CPlayer* player : PlayerTable)
		{
			count += player ? 1 : 0;
		}
		return count;
	}
};

TEST(GameSetupRecord, SlotWordsAndFlagsArePacked)
{
	CGameSetup setup;
	EXPECT_EQ(setup.slots[5], 0x111u) << "a new record's slots are empty (kind 17, race 1)";
	setup.SetPlayerSlot(0, 1, 3, 1, "Anna", 0);
	EXPECT_EQ(setup.slots[0], 0x0321u);
	EXPECT_EQ(CGameSetup::SlotKind(0x0321), 1u);
	EXPECT_EQ(CGameSetup::SlotRace(0x0321), 3u);
	EXPECT_TRUE(CGameSetup::IsLocalSlot(0x0321));
	EXPECT_STREQ(setup.names[0].Text(), "Anna");
	setup.SetPlayerSlot(16, 1, 1, 0, nullptr, 0); // outside: ignored
	setup.SetPlayerSlot(1, eSlotComputer, 2, 0, nullptr, 77);
	EXPECT_EQ(setup.slots[1], 0x210u);
	EXPECT_EQ(setup.slotData[1], 77);
	EXPECT_STREQ(setup.names[1].Text(), "");
	setup.SetLevel(GUID{}, nullptr, 0, 1, 1);
	EXPECT_EQ(setup.flags, 0xC0000000u);
	EXPECT_EQ(setup.script, nullptr);
	setup.SetLevel(GUID{}, 0, 15, 0, 0);
	EXPECT_EQ(setup.flags, 15u);
}

TEST_F(GameStartTest, ACustomGameGetsItsPlayersAControllerAndItsMode)
{
	for (int network : {0, 1})
	{
		CGameSetup setup;
		setup.SetPlayerSlot(0, 0, 1, 1, "Local", 0);
		setup.SetPlayerSlot(1, eSlotComputer, 3, 0, nullptr, 0);
		setup.SetLevel(SampleMissionGuid, 0, 15, 0, network);
		SetTickRate(10);
		int running = 0;
		ASSERT_EQ(InFrame([&] { return StartGameFromSetup(setup); }, running), 1) << "network " << network;
		EXPECT_EQ(running, 1);
		EXPECT_EQ(GameMode, network ? eModeNetwork : eModeCustom);
		EXPECT_EQ(GameTickCounter, GameStartTick);
		EXPECT_EQ(GetTickRate(), network ? 20u : 10u);
		ASSERT_EQ(PlayerCount(), 2);
		EXPECT_EQ(PlayerTable[0]->kind, 1);
		EXPECT_EQ(PlayerTable[1]->kind, 2);
		EXPECT_EQ(PlayerTable[1]->race, 3);
		ASSERT_NE(LevelTable[0], nullptr);
		ASSERT_NE(GameController, nullptr);
		EXPECT_EQ(GameController->GetLocalPlayer(), PlayerTable[0]->GetLevelPlayer(0));
		EXPECT_NE(GameController->GetLocalPlayer(), nullptr);
	}

	// A level that does not start leaves the front end, with the players until the next teardown.
	CGameSetup missing;
	missing.SetPlayerSlot(3, 0, 2, 1, nullptr, 0);
	missing.SetLevel(GUID{1, 2, 3, {4}}, 0, 15, 0, 0);
	int running = 1;
	EXPECT_EQ(InFrame([&] { return StartGameFromSetup(missing); }, running), 0);
	EXPECT_EQ(running, 0);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(LevelTable[0], nullptr);
	EXPECT_EQ(GameController, nullptr);
	EXPECT_EQ(PlayerCount(), 1);
	EXPECT_NE(PlayerTable[3], nullptr);
}

TEST_F(GameStartTest, FreeRacesStartTheLevelWithoutItsUnitsBuildingsAndMines)
{
	// The set-up screens pass the game type's "races free" answer as the leave-out flag: a level's own units and
	// buildings belong to the fixed race of their start point, so with free races they stay out; scenery stays.
	const struct
	{
		i32 racesFree;
		u32 flags;
		i32 objects;
	} cases[] = {{0, 15u, 18}, {1, 15u | CGameSetup::eLeaveOutActives, 9}};
	for (const auto& c : cases)
	{
		CGameSetup setup;
		setup.SetPlayerSlot(0, 0, 2, 1, "Local", 0);
		setup.SetPlayerSlot(1, eSlotComputer, 3, 0, nullptr, 0);
		setup.SetLevel(SampleMissionGuid, 0, 15, c.racesFree, 0);
		EXPECT_EQ(setup.flags, c.flags);
		int running = 0;
		ASSERT_EQ(InFrame([&] { return StartGameFromSetup(setup); }, running), 1) << c.racesFree;
		ASSERT_NE(LevelTable[0], nullptr);
		EXPECT_EQ(CountObjects(*LevelTable[0]), c.objects) << c.racesFree;
	}
}

TEST_F(GameStartTest, TheEditorStartsOnOneEmptyLevelEachTime)
{
	for (int start = 0; start < 2; ++start)
	{
		int running = 0;
		ASSERT_EQ(InFrame([] { return StartEditor(); }, running), 1);
		// The second start finds the editor's mode already on, and the thread as it was (stopped by InFrame).
		EXPECT_EQ(running, start == 0 ? 1 : 0);
		EXPECT_EQ(GameMode, eModeEditor);
		ASSERT_NE(LevelTable[0], nullptr);
		EXPECT_EQ(LevelTable[0]->x1 - LevelTable[0]->x0, EditorLevelSize);
		EXPECT_EQ(LevelTable[0]->y1 - LevelTable[0]->y0, EditorLevelSize);
		for (i32 slot = 1; slot < 4; ++slot)
		{
			EXPECT_EQ(LevelTable[slot], nullptr);
		}
		(void)GameTick(0); // the editor ticks without its controller
	}
}

i32 LoadScript(const char* name)
{
	return std::string(name) == "Known" ? 1 : 0;
}
i32 CampaignTicks = 0;
i32 TickWithScript(u32)
{
	++CampaignTicks;
	return 1;
}
i32 TickWithoutScript(u32)
{
	++CampaignTicks;
	return 0;
}

TEST_F(GameStartTest, ACampaignRunsOnlyWithItsScript)
{
	int running = 1;
	EXPECT_EQ(InFrame([] { return StartCampaign("Known"); }, running), 0) << "no campaign controller";
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(running, 0);

	CCampaignHooks hooks;
	hooks.load = &LoadScript;
	hooks.tick = &TickWithScript;
	SetCampaignHooks(hooks);
	EXPECT_EQ(InFrame([] { return StartCampaign("Unknown"); }, running), 0);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	ASSERT_EQ(InFrame([] { return StartCampaign("Known"); }, running), 1);
	EXPECT_EQ(running, 1);
	EXPECT_EQ(GameMode, eModeCampaign);
	CampaignTicks = 0;
	(void)GameTick(0);
	EXPECT_EQ(CampaignTicks, 1);
	EXPECT_EQ(GameMode, eModeCampaign);

	// A campaign that lost its script goes back to the front end within the tick.
	hooks.tick = &TickWithoutScript;
	SetCampaignHooks(hooks);
	const u32 tick = GameTickCounter;
	(void)GameTick(0);
	EXPECT_EQ(CampaignTicks, 2);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(IsGameThreadRunning(), 0);
	EXPECT_NE(GameTickCounter, tick + 1) << "the front end starts the counter again";
}
} // namespace
