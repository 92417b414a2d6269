#include "app/Session.h"

#include "ai/PlayerAI.h"
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/LoadProgress.h"
#include "controller/GameController.h"
#include "controller/MissionStatistics.h"
#include "game/LevelPlayer.h"
#include "interface/tabs/BuildTab.h"
#include "level/LevelFixture.h"
#include "scriptapi/MissionScript.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/LevelFile.h"
#include "world/ObjectIdTable.h"

#include <utility>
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

TEST(SessionTimeOfDay, MovesToThePhaseOfThisDayOrTheNext)
{
	const u32 saved = GameTickCounter;
	const struct
	{
		u32 tick;
		u32 phase;
		u32 result;
	} cases[] = {
		{20000, 0, 32768},                 // past phase 0 of the second day: the third day's start
		{20000, 100, 16384 + 6400},        // still ahead today
		{16384 + 6400, 100, 32768 + 6400}, // at it already: a whole day on
		{6144, 255, 16320},
	};
	for (const auto& c : cases)
	{
		GameTickCounter = c.tick;
		SetTimeOfDay(c.phase);
		EXPECT_EQ(GameTickCounter, c.result) << c.tick << " phase " << c.phase;
		EXPECT_EQ(IsResyncRequested(), 1);
	}
	GameTickCounter = saved;
	EXPECT_EQ(DeleteGameController(), 0);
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
		// The players take their computer players as after the program's start-up.
		ComputerPlayerMakers = PlayerAIMakers;
	}
	void TearDown() override
	{
		ComputerPlayerMakers = SComputerPlayerMakers{};
		delete GameController;
		GameController = nullptr;
		GameMode = eModeStartUp;
		FullTickRequest = 0;
		CLevelFixture::TearDown();
	}

	/** Loads the sample level from its mission file, from the start of a game: new players, a new level. */
	void StartSample()
	{
		RemoveAllLevels();
		MakeCustomGamePlayers();
		ClearObjectIdTable();
		ResetObjectIds();
		SetGameRandomSeed(1);
		GameTickCounter = GameStartTick;
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	}

	/** The saved state of the session: every level with its objects, the tick counter, the next random number. */
	static std::vector<u8> SavedState()
	{
		std::vector<u8> bytes;
		EXPECT_EQ(WriteSessionState(bytes), 1);
		const i32 random = NextGameRandom();
		const u8* word = reinterpret_cast<const u8*>(&random);
		bytes.insert(bytes.end(), word, word + sizeof random);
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
	EXPECT_EQ(FindLevelAt(LevelTable[0]->x0, LevelTable[0]->y0), LevelTable[0]);
	EXPECT_EQ(FindLevelAt(LevelTable[0]->x1, LevelTable[0]->y0), nullptr);
	EXPECT_EQ(FindLevelAt(-1, 0), nullptr);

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
	// The main thread switches modes inside a frame, holding the world semaphore.
	WorldSemaphore.acquire();
	GameMode = eModeFrontEnd;
	SetGameMode(eModeCustom);
	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(GameTickCounter, GameStartTick);
	EXPECT_EQ(IsGameThreadRunning(), 1);
	EXPECT_EQ(IsGamePaused(), 0);
	ASSERT_NE(LevelTable[0], nullptr) << "moves into a game keep the levels";

	GameTickCounter = 1;
	SetGameMode(eModeCustom); // the same mode: nothing, not even the tick counter
	EXPECT_EQ(GameTickCounter, 1u);
	GameController = new CGameController;

	SetGameMode(eModeEditor);
	EXPECT_EQ(GameMode, eModeEditor);
	EXPECT_EQ(GameTickCounter, EditorStartTick);
	EXPECT_EQ(IsGameThreadRunning(), 1);

	// To the front end: the game thread stops although this thread holds the semaphore, and the campaign ends with
	// the game (fault: a pending mission-start save and the campaign byte outlived it into the next game).
	Campaign.missions.resize(2);
	Campaign.saveRequest = 1;
	Campaign.campaignByte = 7;
	Campaign.pendingEnd = 1;
	SetGameMode(eModeFrontEnd);
	EXPECT_TRUE(Campaign.missions.empty());
	EXPECT_EQ(Campaign.saveRequest, 0);
	EXPECT_EQ(Campaign.campaignByte, 0);
	EXPECT_EQ(Campaign.pendingEnd, 0);
	EXPECT_EQ(IsGameThreadRunning(), 0);
	EXPECT_EQ(GameTickCounter, GameStartTick);
	WorldSemaphore.release();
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

	SetLevelFileMode(1, 2);
	OpenLoadingDialog("Loading", 1);
	FullTickRequest = 1;
	EXPECT_EQ(ResetSessionMode(), 1);
	EXPECT_EQ(GameMode, eModeStartUp);
	EXPECT_EQ(IsLevelFileMode(), 0);
	EXPECT_EQ(IsLoadingDialogOpen(), 0);
	EXPECT_EQ(FullTickRequest, 0);
}

TEST_F(SessionTest, ARemovedLevelLeavesTheControllerAndEndsThePlayersWithoutTheKeepFlag)
{
	struct SCase
	{
		i32 keep0;
		i32 keep1;
	};
	// A custom or network game's players (no keep flag), a campaign's (both kept), and a mix.
	for (const SCase& entry : {SCase{0, 0}, SCase{1, 1}, SCase{1, 0}})
	{
		SCOPED_TRACE(testing::Message() << "keep " << entry.keep0 << entry.keep1);
		StartSample();
		InstallSessionHooks();
		PlayerTable[0]->keepFlag = entry.keep0;
		PlayerTable[1]->keepFlag = entry.keep1;
		GameController = new CGameController;
		GameController->SetLocalPlayer(PlayerTable[0]->GetLevelPlayer(0));
		CWorldObject* unit = nullptr;
		for (u32 id = 0; id < NextObjectId && !unit; ++id)
		{
			CMapObject* object = FindObjectById(static_cast<i32>(id));
			const CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
			unit = owner && owner->playerNumber == 0 && IsOfClass(object, eClassActive) ? object : nullptr;
		}
		ASSERT_NE(unit, nullptr);
		unit->AddRef();
		ASSERT_EQ(GameController->SelectOnly(unit, 0), 1);
		ASSERT_NE(GameController->selectionLists[0], nullptr);
		// The level's mission knows its players; it must not outlive them and run in the next game.
		SetSlotMissionScript(0, new CMissionScript(LevelTable[0], nullptr));
		ASSERT_EQ(GetSlotMissionScript(0)->FillPlayers(), 1);
		ASSERT_NE(GetSlotMissionScript(0)->players[0], nullptr);

		RemoveLevel(0);
		EXPECT_EQ(GetSlotMissionScript(0), nullptr) << "the mission went with its level";
		EXPECT_EQ(GameController->GetLocalPlayer(), nullptr);
		for (CLazyList* list : GameController->selectionLists)
		{
			EXPECT_EQ(list, nullptr) << "the level's selection went with it";
		}
		EXPECT_EQ(PlayerTable[0] != nullptr, entry.keep0 != 0);
		EXPECT_EQ(PlayerTable[1] != nullptr, entry.keep1 != 0);
		EXPECT_EQ(unit->flags & CWorldObject::eFlagAttached, 0u);
		EXPECT_EQ(unit->refCount, 1) << "only the test holds the unit";
		(void)unit->Release();
		delete GameController;
		GameController = nullptr;
		LevelTableHooks = SLevelTableHooks{};
		for (CPlayer*& player : PlayerTable)
		{
			delete player;
			player = nullptr;
		}
	}
}

TEST_F(SessionTest, HeadlessRunsOfTheSampleLevelGiveTheSameHash)
{
	ASSERT_EQ(RunHeadlessLevel("Sample", 300), 1);
	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(GameTickCounter, GameStartTick + 300);
	const u64 first = HashSessionState();
	EXPECT_NE(first, 0u);

	TearDownSession();
	ResetObjectIds();
	MakeCustomGamePlayers(); // the fixture's players again
	ASSERT_EQ(RunHeadlessLevel("Sample", 300), 1);
	EXPECT_EQ(HashSessionState(), first);
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1) << "a new start replaces the level";
	EXPECT_NE(HashSessionState(), first);

	for (const char* refused : {"NoSuchLevel", "../Sample", ""})
	{
		EXPECT_EQ(RunHeadlessLevel(refused, 10), 0) << refused;
	}
}

TEST_F(SessionTest, SharedStateHashLeavesOutWhatBelongsToThisMachine)
{
	ASSERT_EQ(RunHeadlessLevel("Sample", 40), 1);
	ASSERT_NE(GameController, nullptr);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	ASSERT_TRUE(local && local->player);
	CActive* own = nullptr;
	for (u32 id = 0; id < NextObjectId && !own; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		if (IsOfClass(object, eClassActive) && object->GetLevelPlayer() == local)
		{
			own = static_cast<CActive*>(object);
		}
	}
	ASSERT_NE(own, nullptr);

	WorldSemaphore.acquire();
	const u64 shared = HashSharedState();
	const u64 whole = HashSessionState();
	EXPECT_NE(shared, 0u);
	EXPECT_NE(shared, whole) << "the controller and the local flag are in the saved state";

	// The selection marks the object and the controller's list holds a reference to it: both are saved.
	ASSERT_EQ(GameController->SelectOnly(own, 0), 1);
	const i32 references = own->refCount;
	const u64 selected = HashSessionState();
	EXPECT_NE(selected, whole);
	EXPECT_EQ(HashSharedState(), shared);
	// The world is as it was: the mark, the reference, the controller and the local flag are back.
	EXPECT_EQ(own->IsSelected(), 1);
	EXPECT_EQ(own->refCount, references);
	EXPECT_EQ(local->GetGameController(), GameController);
	EXPECT_EQ(local->player->localFlag, 1);
	EXPECT_EQ(HashSessionState(), selected);

	// The panel of the machine that selected it clears the object's commands-changed mark, which stands elsewhere.
	const u32 flags = own->flags;
	own->flags ^= CWorldObject::eFlagCommandsChanged;
	EXPECT_EQ(HashSharedState(), shared);
	EXPECT_EQ(own->flags, flags ^ CWorldObject::eFlagCommandsChanged) << "the mark is back";
	own->flags = flags;

	// A selection group holds the object too.
	GameController->selectionGroups.SetSize(1);
	GameController->selectionGroups.items[0].levelSlot = 0;
	own->AddRef();
	(void)GameController->selectionGroups.items[0].objects.Add(own);
	EXPECT_EQ(HashSharedState(), shared);

	// Another machine sees the same world from the other player's seat, with no selection.
	(void)GameController->ClearSelection(nullptr);
	GameController->selectionGroups.SetSize(0);
	local->SetGameController(nullptr);
	EXPECT_EQ(HashSharedState(), shared);
	local->SetGameController(GameController);

	// A player with no buildings yet (as in a network game's start) has no building list: the building pages of his
	// machine's panel read it without making one, which his machine alone would have.
	CLazyList** buildings = local->GetBuildingListAddress();
	CLazyList* const kept = std::exchange(*buildings, nullptr);
	const u64 noList = HashSharedState();
	std::vector<CWorldObject*> listed;
	CollectSortedOwnObjects(listed);
	EXPECT_EQ(*buildings, nullptr);
	EXPECT_EQ(HashSharedState(), noList);
	*buildings = kept;

	// A change of the shared world shows.
	own->SetColourIndex(static_cast<u8>(own->colourIndex + 1));
	EXPECT_NE(HashSharedState(), shared);
	WorldSemaphore.release();
}
} // namespace

TEST_F(SessionTest, MissionStatisticsAreTakenOfThePlayersCountedInTheResults)
{
	RemoveAllLevels();
	CollectMissionStatistics(3);
	EXPECT_TRUE(GetMissionStatistics().players.empty()) << "no level in slot 0";
	EXPECT_EQ(GetMissionStatistics().count, 0);

	StartSample();
	CLevelPlayer* first = PlayerTable[0]->levelPlayers[0];
	CLevelPlayer* second = PlayerTable[1]->levelPlayers[0];
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	first->statistics.words[CPlayerStatistics::eSpentOnUnits] = 1234;
	second->countedInResults = 0;
	GameController = new CGameController;
	GameController->localPlayer = first;
	CollectMissionStatistics(2);
	const SMissionStatistics& taken = GetMissionStatistics();
	ASSERT_EQ(taken.players.size(), 1u);
	EXPECT_EQ(taken.players[0].words[CPlayerStatistics::eSpentOnUnits], 1234);
	EXPECT_EQ(taken.count, 2);
	EXPECT_EQ(taken.race, PlayerTable[0]->race);
	ClearMissionStatistics();
	EXPECT_TRUE(GetMissionStatistics().players.empty());
	EXPECT_EQ(GetMissionStatistics().race, 0);
}
