// Save games loaded from their files on disc, as `orvale --headless --load FILE` loads them: a game the program saved
// into its output folder and one that a headless run wrote, each after the program's own start-up on the sample data
// set.
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "controller/GameController.h"
#include "databuilder/SampleData.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"
#include "world/RecordLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
int FixedGuid(GUID& out)
{
	out = GUID{};
	out.Data1 = 0x5A7E;
	return 1;
}

class SaveGameFileTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		SetSaveGuidSource(&FixedGuid);
	}
	void TearDown() override
	{
		SetSaveGuidSource(nullptr);
		ToFrontEnd();
		// The custom game's mission script lives in the campaign's state: it goes with the session.
		ResetCampaign();
		(void)DeleteGameController();
		GameMode = eModeStartUp;
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}

	static void ToFrontEnd()
	{
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		TearDownSession();
	}

	/** Loads @p path as a headless run starts from a save: the front end, ids from 0, the generator's first seed. */
	static i32 Load(const std::string& path)
	{
		ToFrontEnd();
		ResetObjectIds();
		SetGameRandomSeed(1);
		WorldSemaphore.acquire();
		const i32 loaded = LoadGameFromPath(path.c_str());
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return loaded;
	}

	/** The world as the session writes it, and the generator's seed. */
	static std::vector<u8> World()
	{
		std::vector<u8> bytes;
		EXPECT_EQ(WriteSessionState(bytes), 1);
		const u8* seed = reinterpret_cast<const u8*>(&GameRandomSeed);
		bytes.insert(bytes.end(), seed, seed + sizeof GameRandomSeed);
		return bytes;
	}

	static void RunTicks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
	}
};
} // namespace

// Guards the fault where --load refused every save: it looked the file up among the data files.
TEST_F(SaveGameFileTest, ASaveOfTheGameOrOfAHeadlessRunLoadsFromItsFile)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	// The computer player has built and its builders and tanks are out after 2,000 ticks.
	ASSERT_EQ(RunHeadlessLevel("Sample", 2000), 1);
	const u32 tick = GameTickCounter;
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGame("Game.sav", "In a game", 0), 1);
	ASSERT_EQ(SaveGameToPath((DataRoot() + "/headless.sav").c_str(), "Headless"), 1);
	WorldSemaphore.release();

	std::vector<std::vector<u8>> worlds;
	for (const char* file : {"Game.sav", "headless.sav"})
	{
		SCOPED_TRACE(file);
		ASSERT_EQ(Load(DataRoot() + "/" + file), 1);
		EXPECT_EQ(GameMode, eModeCustom) << "the game runs in its saved mode";
		EXPECT_EQ(GameTickCounter, tick);
		worlds.push_back(World());
	}
	EXPECT_EQ(worlds[0], worlds[1]) << "the program's save and the headless one are the same game";
	// Saved again and loaded again, it is the same game: nothing is lost on the way (a weapon's owner, the tiles of
	// levelled ground were).
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGameToPath((DataRoot() + "/again.sav").c_str(), "Again"), 1);
	WorldSemaphore.release();
	ASSERT_EQ(Load(DataRoot() + "/again.sav"), 1);
	EXPECT_EQ(World(), worlds[1]);
	RunTicks(100);
	EXPECT_EQ(GameTickCounter, tick + 100) << "and it goes on";

	// What is not a save game is refused, and the front end stays.
	for (const std::string& path : {DataRoot() + "/missing.sav", DataRoot() + "/machine.reg", DataRoot()})
	{
		SCOPED_TRACE(path);
		EXPECT_EQ(Load(path), 0);
		EXPECT_EQ(GameMode, eModeFrontEnd);
	}
}

// Guards the faults where a loaded game went on differently: units lost their region routes and all of their path
// but the step under way (they planned again), and the scripts of units and of the game type lost their variables
// (builders forgot their job, the game type started the game again and gave every player new builders).
TEST_F(SaveGameFileTest, ALoadedGameGoesOnAsTheStraightRun)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	ASSERT_EQ(RunHeadlessLevel("Sample", 2000), 1);
	const std::string path = DataRoot() + "/headless.sav";
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGameToPath(path.c_str(), "Headless"), 1);
	WorldSemaphore.release();
	RunTicks(1000);
	const std::vector<u8> straight = World();
	ASSERT_EQ(Load(path), 1);
	RunTicks(1000);
	EXPECT_EQ(World(), straight);
}

// Guards the faults where a game of two computer players went on differently after a load: a miner's record was
// refused (a push had given a unit that never stepped one tick of step left), destroyed units still named by weapons
// and commands took ids again, a tank's attack target (a script variable) was lost and the tank gave up, and a
// platoon whose members had all left had its member index changed, a removed construction site left its cells closed
// to units (the loaded game opened them), and a platoon member routed without its marks lifted wrote an old standing
// mark into the cell it was leaving (the loaded game had none). Saved mid-game and later in the fighting, each save
// loaded goes on as the straight run, byte for byte.
TEST_F(SaveGameFileTest, AGameOfComputerPlayersGoesOnAsTheStraightRun)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	SHeadlessRun run;
	run.ticks = 6000;
	ASSERT_EQ(RunHeadlessGame("Sample", 2, run), 1);
	ASSERT_EQ(FindGameWinner(), -2) << "the game goes on";
	const std::string early = DataRoot() + "/early.sav";
	const std::string late = DataRoot() + "/late.sav";
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGameToPath(early.c_str(), "Early"), 1);
	WorldSemaphore.release();
	RunTicks(1);
	const std::vector<u8> earlyNext = World();
	RunTicks(999);
	const std::vector<u8> earlyLater = World();
	RunTicks(5000);
	ASSERT_EQ(FindGameWinner(), -2) << "the game still goes on";
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGameToPath(late.c_str(), "Late"), 1);
	WorldSemaphore.release();
	RunTicks(1);
	const std::vector<u8> lateNext = World();
	// Some tanks plan their routes over regions that buildings changed since the start; the loaded game builds its
	// regions afresh.
	RunTicks(999);
	const std::vector<u8> lateLater = World();

	ASSERT_EQ(Load(early), 1);
	RunTicks(1);
	EXPECT_EQ(World(), earlyNext) << "the first tick after the load";
	RunTicks(999);
	EXPECT_EQ(World(), earlyLater) << "a thousand ticks after the load";
	ASSERT_EQ(Load(late), 1);
	RunTicks(1);
	EXPECT_EQ(World(), lateNext) << "the first tick after the later save's load";
	RunTicks(999);
	EXPECT_EQ(World(), lateLater) << "a thousand ticks after the later save's load";
}

// Guards the fault where a loaded game's information bar stayed empty: the console line of the level in view is shown
// again once the interface is back.
TEST_F(SaveGameFileTest, ALoadedGameShowsTheConsoleLineOfItsLevel)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	ASSERT_NE(GameController, nullptr);
	for (CCountedString& line : GameController->consoleLines)
	{
		line = "Scouts report movement";
	}
	GameController->shownConsoleLine = "";
	WorldSemaphore.acquire();
	ASSERT_EQ(SaveGame("Line.sav", "Line", 0), 1);
	WorldSemaphore.release();
	ASSERT_EQ(Load(DataRoot() + "/Line.sav"), 1);
	ASSERT_NE(GameController, nullptr);
	EXPECT_STREQ(GameController->shownConsoleLine.Text(), "Scouts report movement");
}
