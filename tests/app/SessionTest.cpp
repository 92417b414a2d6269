#include "app/Session.h"

#include "app/GameThread.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "controller/GameController.h"
#include "level/LevelFixture.h"
#include "world/GameRandom.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
TEST(SessionTickFlags, FollowTheTickCounterAndTheFullTickRequest)
{
	const struct
	{
		u32 tick;
		int full;
		u32 flags;
	} cases[] = {
		{399, 0, 3}, // 19 x 21: both periodic slots
		{21, 0, 2},  {19, 0, 1}, {20, 0, 0}, {6144, 0, 0}, {20, 1, 7}, {0, 0, 3},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(ComputeTickFlags(0, c.tick, c.full), c.flags) << c.tick << " full " << c.full;
	}
	EXPECT_EQ(ComputeTickFlags(8, 20, 0), 8u) << "the caller's flags are kept";
}

/** The sample level loaded into slot 0 with players 0 and 1, the session in a custom game. */
class SessionTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		GameMode = eModeCustom;
		FullTickRequest = 0;
	}
	void TearDown() override
	{
		delete GameController;
		GameController = nullptr;
		GameMode = eModeStartUp;
		FullTickRequest = 0;
		CLevelFixture::TearDown();
	}

	/** Loads the sample level from its mission file, from the start of a game. */
	void StartSample()
	{
		RemoveAllLevels();
		ClearObjectIdTable();
		ResetObjectIds();
		SetGameRandomSeed(1);
		GameTickCounter = GameStartTick;
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	}

	/** The saved record of every loaded level with its objects, as a save game holds them. */
	static std::vector<u8> SavedState()
	{
		u8* data = nullptr;
		u32 size = 0;
		{
			CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
			for (CLevelMap* level : LevelTable)
			{
				archive.WriteObjectRef(level);
			}
			const u32 words[2] = {GameTickCounter, static_cast<u32>(NextGameRandom())};
			archive.Write(words, sizeof words);
			EXPECT_EQ(archive.status, 0);
			archive.Close();
		}
		std::vector<u8> bytes(data, data + size);
		FreeMemory(data);
		return bytes;
	}

	static void RunTicks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			ASSERT_EQ(GameTick(0), 0);
		}
	}
};

TEST_F(SessionTest, TheSampleLevelTicksTheSameWayEveryTime)
{
	StartSample();
	const std::vector<u8> start = SavedState();
	StartSample();
	RunTicks(400);
	EXPECT_EQ(GameTickCounter, GameStartTick + 400);
	EXPECT_EQ(LevelTable[0]->tickCount, 400);
	const std::vector<u8> first = SavedState();
	EXPECT_NE(first, start);

	StartSample();
	RunTicks(400);
	EXPECT_EQ(SavedState(), first) << "the same ticks on the same start give the same world";
}

TEST_F(SessionTest, TheTickPassesItsFlagsAndClearsAFullTickRequest)
{
	StartSample();
	GameTickCounter = 19 * 21 - 1;
	RequestFullTick();
	ASSERT_EQ(GameTick(0), 0);
	EXPECT_EQ(FullTickRequest, 0);
	EXPECT_EQ(GameTickCounter, 399u);
	// No controller: the tick passes it over, and the level ticked stays current.
	EXPECT_EQ(GameController, nullptr);
	EXPECT_EQ(CurrentLevel, LevelTable[0]);

	// The editor counts its own ticks and leaves the game's counter and the levels alone.
	GameMode = eModeEditor;
	const u32 editorTicks = EditorTickCounter;
	const i32 levelTicks = LevelTable[0]->tickCount;
	ASSERT_EQ(GameTick(0), 0);
	EXPECT_EQ(EditorTickCounter, editorTicks + 1);
	EXPECT_EQ(GameTickCounter, 399u);
	EXPECT_EQ(LevelTable[0]->tickCount, levelTicks);
}

TEST_F(SessionTest, GameModesStartStopAndTearDown)
{
	StartSample();
	GameMode = eModeFrontEnd;
	SetGameMode(eModeCustom);
	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(IsGameThreadRunning(), 1);
	EXPECT_EQ(IsGamePaused(), 0);
	ASSERT_NE(LevelTable[0], nullptr) << "moves into a game keep the levels";

	WorldSemaphore.acquire();
	GameTickCounter = 1;
	SetGameMode(eModeCustom); // the same mode: nothing, not even the tick counter
	EXPECT_EQ(GameTickCounter, 1u);
	GameController = new CGameController;
	WorldSemaphore.release();

	// Into the editor: the tick counter starts at 8192.
	SetGameMode(eModeEditor);
	EXPECT_EQ(GameMode, eModeEditor);
	EXPECT_EQ(IsGameThreadRunning(), 1);

	SetGameMode(eModeFrontEnd);
	EXPECT_EQ(IsGameThreadRunning(), 0);
	EXPECT_EQ(GameTickCounter, GameStartTick);
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		EXPECT_EQ(LevelTable[slot], nullptr);
	}
	for (CPlayer* player : PlayerTable)
	{
		EXPECT_EQ(player, nullptr);
	}
	EXPECT_EQ(GameController, nullptr);
	EXPECT_EQ(CurrentLevel, nullptr);

	EXPECT_EQ(ResetSessionMode(), 1);
	EXPECT_EQ(GameMode, eModeStartUp);
}
} // namespace
