// Saved games: the round trip that continues a game exactly, failed saves that keep the old file, damaged saves that
// are refused with the running game kept, the save names and slots, and the sample campaign played headless.
#include "app/SaveGame.h"

#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/PlayerProfile.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "app/SessionCommands.h"
#include "base/Console.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/ResourcePaths.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "databuilder/GuiData.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "databuilder/TextureSamples.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "level/LevelFixture.h"
#include "objects/Mine.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"
#include "world/ResearchEntry.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{
int FixedSaveGuid(GUID& out)
{
	out = TestGuid(0x5A);
	return 1;
}

int NoSaveGuid(GUID&)
{
	return 0;
}

void FixedSaveClock(u16 out[8])
{
	const u16 time[8] = {2026, 12, 1, 14, 18, 30, 0, 0};
	std::copy(std::begin(time), std::end(time), out);
}

std::vector<u8> ReadDisk(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SaveGameTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		// Naming the controller's registration node links its class into the test program, as save games need it.
		ASSERT_NE(&CGameController::classRegistration, nullptr);
		SetSaveGuidSource(&FixedSaveGuid);
		SetSaveClockSource(&FixedSaveClock);
		ResetPlayerProfile();
		// The restart question of the controller restarts through the program's file actions, as after start-up.
		InstallGameFileActions();
		// The controller forgets the level players that a load or a teardown deletes, as after start-up.
		InstallControllerLevelPlayerGone();
	}
	void TearDown() override
	{
		GameFileActions = SGameFileActions{};
		WorldSemaphore.acquire();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		ResetCampaign();
		(void)DeleteGameController();
		GameMode = eModeStartUp;
		SetSaveGuidSource(nullptr);
		SetSaveClockSource(nullptr);
		CLevelFixture::TearDown();
		ControllerNotices = SControllerNotices{};
	}

	/** Runs @p action holding the world semaphore, with the game thread stopped afterwards: the test ticks itself. */
	template <class F>
	static i32 HoldWorld(F action)
	{
		WorldSemaphore.acquire();
		const i32 result = action();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return result;
	}

	/** The level of @p mission from a fresh start, as a custom game with a controller for player 0. */
	void StartSample(const GUID& mission = SampleMissionGuid)
	{
		TearDownSession();
		MakeCustomGamePlayers();
		ResetObjectIds();
		SetGameRandomSeed(1);
		PlayerTable[0]->localFlag = 1;
		GameTickCounter = GameStartTick;
		ASSERT_EQ(StartLevel(mission, 0, 15, 0, 0), 1);
		GameController = new CGameController;
		GameController->SetLocalPlayer(PlayerTable[0]->GetLevelPlayer(0));
		GameMode = eModeCustom;
	}

	static void RunTicks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			(void)GameTick(0);
		}
	}

	/** The world as the session saves it, and the next random number. */
	static std::vector<u8> World()
	{
		std::vector<u8> bytes;
		EXPECT_EQ(WriteSessionState(bytes), 1);
		bytes.push_back(static_cast<u8>(GameTickCounter));
		bytes.push_back(static_cast<u8>(GameMode));
		const u8* seed = reinterpret_cast<const u8*>(&GameRandomSeed);
		bytes.insert(bytes.end(), seed, seed + sizeof GameRandomSeed);
		return bytes;
	}

	/** The body of a save of the running game (uncompressed, without the file header). */
	static std::vector<u8> SaveBody()
	{
		u8* data = nullptr;
		u32 size = 0;
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
		EXPECT_EQ(WriteSaveBody(archive, "Body"), 1);
		EXPECT_EQ(archive.Close(), 1);
		std::vector<u8> body(data, data + size);
		FreeMemory(data);
		return body;
	}

	/** Writes @p body as the save game @p name, as SaveGame would frame it. */
	void WriteSave(const std::string& name, const std::vector<u8>& body)
	{
		WriteLevelFile(name, Header("Damaged", SaveGameVersion, TestGuid(0x5B)), body);
		Rescan();
	}

	static i32 Load(const char* name)
	{
		return HoldWorld([name] { return LoadGame(name, 0); });
	}

	/** The marks that the objects leave on the grid and that a load builds again, which the save does not hold: the
	 * cell words (classes, passages, occupancy) and the players' presence in each block. Fault: the neutral objects
	 * of the sample level (walls, containers) lost their presence in a load, so the loaded game parted from the saved
	 * one. */
	static std::vector<u8> GridMarks()
	{
		std::vector<u8> bytes;
		const u8* words = reinterpret_cast<const u8*>(CellWords);
		bytes.insert(bytes.end(), words, words + sizeof CellWords);
		const u8* counts = &BlockPlayerCounts[0][0];
		bytes.insert(bytes.end(), counts, counts + sizeof BlockPlayerCounts);
		const u8* masks = reinterpret_cast<const u8*>(BlockPlayerMasks);
		bytes.insert(bytes.end(), masks, masks + sizeof BlockPlayerMasks);
		return bytes;
	}

	/**
	 * Runs the level of @p mission 1,000 ticks, saves, loads into a generator as a new program has it, saves again
	 * (the same bytes) and runs 1,000 more ticks; then the same level 2,000 ticks straight: the two worlds must be the
	 * same.
	 */
	void CheckLoadedGameContinues(const GUID& mission)
	{
		StartSample(mission);
		RunTicks(1000);
		const std::vector<u8> grid = GridMarks();
		ASSERT_EQ(SaveGame("000001.sav", "After 1000", 0), 1);
		const std::vector<u8> firstSave = ReadDisk(DataFile("000001.sav"));
		ASSERT_FALSE(firstSave.empty());
		const i32 savedSeed = GameRandomSeed;
		ASSERT_NE(savedSeed, 1) << "the level draws random numbers, or the fresh generator below shows nothing";

		SetGameRandomSeed(1);
		ASSERT_EQ(Load("000001.sav"), 1);
		EXPECT_EQ(GameRandomSeed, savedSeed);
		EXPECT_EQ(GameMode, eModeCustom);
		EXPECT_EQ(GameTickCounter, GameStartTick + 1000);
		ASSERT_NE(LevelTable[0], nullptr);
		ASSERT_NE(GameController, nullptr);
		EXPECT_EQ(GameController->localPlayer, PlayerTable[0]->GetLevelPlayer(0));
		EXPECT_EQ(GridMarks(), grid) << "the load puts back the marks of the grid that the game had";
		ASSERT_EQ(SaveGame("000002.sav", "After 1000", 0), 1);
		EXPECT_EQ(ReadDisk(DataFile("000002.sav")), firstSave) << "a loaded game saves as the same bytes";

		RunTicks(1000);
		const std::vector<u8> continued = World();
		StartSample(mission);
		RunTicks(2000);
		EXPECT_EQ(World(), continued) << "1,000 ticks, save, load, 1,000 ticks = 2,000 ticks straight";
	}
};

TEST_F(SaveGameTest, ALoadedGameContinuesExactlyAsTheGameThatRanOn)
{
	CheckLoadedGameContinues(TestMissionGuid);
}

TEST_F(SaveGameTest, ALoadedGameOnTheSampleLevelContinuesExactly)
{
	CheckLoadedGameContinues(SampleMissionGuid);
}

TEST_F(SaveGameTest, ALoadedGameOnASkirmishMapContinuesExactly)
{
	// The two-player skirmish map: cliffs, water, sand and shores recomputed after the load as before it.
	CDataSet data(DataRoot());
	AddSkirmishMaps(data);
	ASSERT_EQ(data.GetFailures(), 0);
	Rescan();
	CheckLoadedGameContinues(HighlandsMissionGuid);
}

TEST_F(SaveGameTest, TheObjectUnderThePointerLeavesNoTraceInTheGame)
{
	// The fault: the view's counted pick of the object under the pointer was saved in that object's reference count,
	// so a save (and the peers' sync hash) depended on where the pointer rested.
	StartSample();
	RunTicks(200);
	ASSERT_EQ(SaveGame("000001.sav", "Pointer", 0), 1);
	const std::vector<u8> without = ReadDisk(DataFile("000001.sav"));
	const u64 hashWithout = HashSharedState();
	CWorldObject* unit = nullptr;
	for (u32 id = 0; id < NextObjectId && !unit; ++id)
	{
		CWorldObject* object = GetObjectIdEntry(static_cast<i32>(id));
		unit = IsOfClass(object, eClassActive) ? object : nullptr;
	}
	ASSERT_NE(unit, nullptr);
	const i32 count = unit->refCount;
	// What the frame does with the object its views found under the pointer.
	unit->AddRef();
	ObjectUnderCursor = unit;
	EXPECT_EQ(HashSharedState(), hashWithout);
	EXPECT_EQ(unit->refCount, count + 1) << "the hash leaves the pick's reference as it found it";
	ASSERT_EQ(SaveGame("000002.sav", "Pointer", 0), 1);
	EXPECT_EQ(ReadDisk(DataFile("000002.sav")), without);
	EXPECT_EQ(ObjectUnderCursor, nullptr) << "the next frame picks it again";
	EXPECT_EQ(unit->refCount, count);

	// The save made with the pointer on the unit loads and goes on as the game that was never pointed at.
	ASSERT_EQ(Load("000002.sav"), 1);
	RunTicks(300);
	const std::vector<u8> continued = World();
	StartSample();
	RunTicks(500);
	EXPECT_EQ(World(), continued);
}

TEST_F(SaveGameTest, LoadedTeleportsKeepTheirLinks)
{
	const auto linkOf = [](i32 x, i32 y) -> std::pair<CBuilding*, CBuilding*>
	{
		CWorldObject* object = ObjectAt(x, y, 0);
		if (!object || (object->GetTypeId() & 0x10101) != 0x10101)
		{
			return {nullptr, nullptr};
		}
		CBuilding* building = static_cast<CBuilding*>(object);
		return {building, building->linkedBuilding.Get()};
	};
	StartSample();
	auto [first, firstLink] = linkOf(22, 80);
	auto [second, secondLink] = linkOf(26, 84);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	ASSERT_EQ(firstLink, second);
	ASSERT_EQ(secondLink, first);
	const i32 refs[2] = {first->refCount, second->refCount};
	ASSERT_EQ(SaveGame("000001.sav", "Linked", 0), 1);
	ASSERT_EQ(Load("000001.sav"), 1);
	std::tie(first, firstLink) = linkOf(22, 80);
	std::tie(second, secondLink) = linkOf(26, 84);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(firstLink, second);
	EXPECT_EQ(secondLink, first);
	EXPECT_EQ(first->refCount, refs[0]);
	EXPECT_EQ(second->refCount, refs[1]);
}

TEST_F(SaveGameTest, ALoadRestoresTheSessionTablesAndTheController)
{
	StartSample();
	RunTicks(100);
	ASSERT_NE(GameController, nullptr);
	GameController->consoleLines[0] = CCountedString("Kept line");
	ASSERT_EQ(SaveGame("000001.sav", "After 100", 0), 1);
	Rescan();
	GameController->consoleLines[0] = CCountedString("Changed");
	CCountedString name;
	EXPECT_EQ(ReadSaveGameInfo("000001.sav", name), eSaveHeaderValid);
	RunTicks(30);
	ASSERT_EQ(Load("000001.sav"), 1);
	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(GameTickCounter, GameStartTick + 100);
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_EQ(LevelTable[0]->tickCount, 100);
	EXPECT_EQ(CurrentLevel, LevelTable[0]);
	ASSERT_NE(PlayerTable[0], nullptr);
	ASSERT_NE(PlayerTable[1], nullptr);
	ASSERT_NE(GameController, nullptr);
	EXPECT_EQ(GameController->localPlayer, PlayerTable[0]->GetLevelPlayer(0));
	EXPECT_STREQ(GameController->consoleLines[0].Text(), "Kept line") << "the controller's record is in the save";
	EXPECT_EQ(SaveHeaderLevelNames.size(), 1u);
}

TEST_F(SaveGameTest, AFailedSaveKeepsTheOldSaveWhole)
{
	StartSample();
	ASSERT_EQ(SaveGame("000003.sav", "Old", 0), 1);
	const std::vector<u8> old = ReadDisk(DataFile("000003.sav"));
	RunTicks(10);

	SetSaveGuidSource(&NoSaveGuid);
	EXPECT_EQ(SaveGame("000003.sav", "New", 0), 0) << "no GUID, no save";
	SetSaveGuidSource(&FixedSaveGuid);
	EXPECT_EQ(ReadDisk(DataFile("000003.sav")), old);

	// A folder that is a file: the new save cannot be created.
	ASSERT_EQ(WriteFileBytes(DataFile("blocker"), std::vector<u8>{1, 2, 3}), 1);
	for (const char* name : {"blocker\\000003.sav", "..\\000003.sav", ""})
	{
		EXPECT_EQ(SaveGame(name, "New", 0), 0) << name;
	}
	EXPECT_EQ(SaveGame(nullptr, "New", 0), 0);
	EXPECT_EQ(SaveGame("000003.sav", nullptr, 0), 0);
	EXPECT_EQ(ReadDisk(DataFile("000003.sav")), old);
	Rescan();
	CCountedString name;
	EXPECT_EQ(ReadSaveGameInfo("000003.sav", name), eSaveHeaderValid);
}

TEST_F(SaveGameTest, DamagedSavesAreRefusedAndTheRunningGameStays)
{
	// The test level: a load that is refused after the running game was torn down brings it back whole.
	StartSample(TestMissionGuid);
	RunTicks(50);
	const std::vector<u8> body = SaveBody();
	const std::vector<u8> running = World();
	const u32 tick = GameTickCounter;

	// Cut inside the information block at every word, then at points through the objects.
	std::vector<size_t> cuts;
	for (size_t n = 0; n < 200 && n < body.size(); n += 4)
	{
		cuts.push_back(n);
	}
	for (size_t n = 200; n + 1 < body.size(); n += body.size() / 23)
	{
		cuts.push_back(n);
	}
	cuts.push_back(body.size() - 1);
	for (size_t cut : cuts)
	{
		WriteSave("000004.sav", std::vector<u8>(body.begin(), body.begin() + static_cast<long>(cut)));
		ASSERT_EQ(Load("000004.sav"), 0) << "cut at " << cut;
		ASSERT_EQ(GameMode, eModeCustom) << cut;
		ASSERT_EQ(GameTickCounter, tick) << cut;
		ASSERT_EQ(World(), running) << "the running game is kept; cut at " << cut;
		ASSERT_NE(GameController, nullptr) << cut;
	}

	struct SDamage
	{
		const char* what;
		size_t offset;
		u32 value;
		i32 code;
	};
	const SDamage damages[] = {
		{"version 2", 0, 0x02005347, eSaveHeaderNotASave},
		{"version with a middle byte", 0, 0x01015347, eSaveHeaderNotASave},
		{"title longer than the file", 4, 0x7FFFFFF0, eSaveHeaderNotASave},
	};
	for (const SDamage& damage : damages)
	{
		std::vector<u8> damaged = body;
		std::memcpy(damaged.data() + damage.offset, &damage.value, 4);
		WriteSave("000004.sav", damaged);
		CCountedString name;
		EXPECT_EQ(ReadSaveGameInfo("000004.sav", name), damage.code) << damage.what;
		EXPECT_EQ(Load("000004.sav"), 0) << damage.what;
		EXPECT_EQ(World(), running) << damage.what;
	}

	// A level whose land file is gone: code 3 with its name; a land file with another GUID: code 1, still loads.
	std::vector<u8> missing = body;
	const std::string sample = "TestLevel";
	// The level's display name comes first (field 4); the land file's name is the next "TestLevel" (field 10).
	auto at = std::search(missing.begin(), missing.end(), sample.begin(), sample.end());
	ASSERT_NE(at, missing.end());
	at = std::search(at + 1, missing.end(), sample.begin(), sample.end());
	ASSERT_NE(at, missing.end());
	std::copy_n("NowhereXX", 9, at);
	const std::vector<u8> before = World();
	WriteSave("000004.sav", missing);
	CCountedString name;
	EXPECT_EQ(ReadSaveGameInfo("000004.sav", name), eSaveHeaderLandMissing);
	EXPECT_STREQ(name.Text(), "NowhereXX");
	EXPECT_EQ(Load("000004.sav"), 0);
	EXPECT_EQ(World(), before) << "refused before the running game was touched";
	EXPECT_EQ(ReadSaveGameInfo("NoSuchSave.sav", name), eSaveHeaderLandMissing);
	EXPECT_STREQ(name.Text(), "NoSuchSave.sav");
	EXPECT_EQ(Load("NoSuchSave.sav"), 0);

	// Fault: the header's level rectangles were taken unchecked, and the load progress multiplied them in 32 bits.
	ASSERT_NE(LevelTable[0], nullptr);
	const i32 levelRect[4] = {LevelTable[0]->x0, LevelTable[0]->y0, LevelTable[0]->x1, LevelTable[0]->y1};
	const u8* rectBytes = reinterpret_cast<const u8*>(levelRect);
	// The header's rectangle follows the land file's name and GUID.
	const auto rectIt =
		std::search(body.begin() + (at - missing.begin()), body.end(), rectBytes, rectBytes + sizeof levelRect);
	ASSERT_NE(rectIt, body.end());
	const size_t rectAt = static_cast<size_t>(rectIt - body.begin());
	const struct
	{
		const char* what;
		i32 index;
		i32 value;
	} rects[] = {{"huge right edge", 2, 0x7FFFFFF0},
				 {"negative left edge", 0, -0x7FFFFFF0},
				 {"edge off a multiple of 16", 3, 17},
				 {"empty", 2, 0}};
	for (const auto& r : rects)
	{
		std::vector<u8> damaged = body;
		std::memcpy(damaged.data() + rectAt + 4 * static_cast<size_t>(r.index), &r.value, 4);
		WriteSave("000004.sav", damaged);
		EXPECT_EQ(ReadSaveGameInfo("000004.sav", name), eSaveHeaderNotASave) << r.what;
		EXPECT_EQ(Load("000004.sav"), 0) << r.what;
		EXPECT_EQ(World(), before) << r.what;
	}
}

// Fault: of saves with bytes flipped inside their body, some loaded a game whose records held values out of their
// ranges or links to objects of the wrong kind, and played on with them. Each damaged save is refused, or loads a game
// that plays on and saves and loads again (the sanitizers watch the ticks).
TEST_F(SaveGameTest, SavesWithFlippedBytesAreRefusedOrLoadAGameThatPlaysOn)
{
	StartSample(SampleMissionGuid);
	RunTicks(300);
	const std::vector<u8> body = SaveBody();
	ASSERT_GT(body.size(), 1000u);
	u32 draw = 0x2545F491u;
	const auto next = [&draw]
	{
		draw = draw * 1664525u + 1013904223u;
		return draw >> 8;
	};
	i32 loaded = 0;
	constexpr i32 Saves = 40;
	for (i32 n = 0; n < Saves; ++n)
	{
		std::vector<u8> damaged = body;
		std::vector<size_t> flipped;
		for (i32 k = 0; k < 20; ++k)
		{
			// Past the version word: the body's fields and records.
			const size_t at = 4 + next() % (damaged.size() - 4);
			damaged[at] = static_cast<u8>(damaged[at] ^ (1u << (next() % 8)));
			flipped.push_back(at);
		}
		SCOPED_TRACE(::testing::Message() << "save " << n << ", first flipped byte " << flipped[0]);
		WriteSave("000004.sav", damaged);
		if (!Load("000004.sav"))
		{
			// A refused load leaves the front end or the game it was in, never half a game.
			EXPECT_TRUE(GameMode == eModeFrontEnd || GameMode == eModeCustom);
			StartSample(SampleMissionGuid);
			continue;
		}
		++loaded;
		RunTicks(100);
		ASSERT_EQ(SaveGame("000005.sav", "Again", 0), 1);
		EXPECT_EQ(Load("000005.sav"), 1) << "a loaded game saves a game that loads";
		RunTicks(20);
	}
	std::printf("%d of %d damaged saves loaded and played on\n", loaded, Saves);
}

// Fault: an object record whose values lay out of the ranges the game keeps them in (a colour past the 16 players',
// electronics damage past its most, an experience level past the last) loaded and played on with them. Each flip names
// a field of the record of the first active object on the map, found by marks set into it before the save: out of range
// it must be refused, in range it loads and plays on.
TEST_F(SaveGameTest, AnObjectRecordWithFlippedFieldsIsRefusedOrPlaysOn)
{
	StartSample(SampleMissionGuid);
	RunTicks(50);
	CActive* unit = nullptr;
	for (i32 block = 0; block < GridBlockCount && !unit; ++block)
	{
		const CBlockObjectList* list = BlockObjectLists[block];
		for (i32 i = 0; list && i < list->count && !unit; ++i)
		{
			CWorldObject* object = list->items[i];
			if (object && IsClassId(object->GetTypeId(), eClassActive) && (object->flags & 1))
			{
				unit = static_cast<CActive*>(object);
			}
		}
	}
	ASSERT_NE(unit, nullptr);
	// Marks: values no other record holds, at known places of the unit's record.
	constexpr i32 SpendingMark = 0x13572468;
	unit->upgradeSpending = SpendingMark;
	unit->hitPoints = 0x01A7;
	unit->maxHitPoints = 0x01A8;
	const std::vector<u8> body = SaveBody();
	const u8* spending = reinterpret_cast<const u8*>(&SpendingMark);
	const auto markAt = std::search(body.begin(), body.end(), spending, spending + 4);
	ASSERT_NE(markAt, body.end());
	ASSERT_EQ(std::search(markAt + 1, body.end(), spending, spending + 4), body.end()) << "the mark is unique";
	const u8 hitPointBytes[4] = {0xA7, 0x01, 0xA8, 0x01};
	const auto hitPointsAt = std::search(body.begin(), body.end(), hitPointBytes, hitPointBytes + 4);
	ASSERT_NE(hitPointsAt, body.end());
	const size_t mark = static_cast<size_t>(markAt - body.begin());
	const size_t hitPoints = static_cast<size_t>(hitPointsAt - body.begin());

	// The record's fields around the spending mark: colour (u8) 24 bytes before it, electronics damage (u16) 23,
	// shield present (i32) 14, shield points (u16) 6, generator points (u16) 4; experience (u8) 6 after it.
	struct SFlip
	{
		const char* what;
		size_t offset;
		std::vector<u8> bytes;
		bool refused;
	};
	const SFlip flips[] = {
		{"hit points lowered", hitPoints, {0x20}, false},
		{"hit points past the most, as experience gives", hitPoints + 1, {0x02}, false},
		{"colour 16", mark - 24, {16}, true},
		{"colour 15", mark - 24, {15}, false},
		{"electronics damage past the most", mark - 23, {0x01, 0x04}, true},
		{"electronics damage at the most", mark - 23, {0x00, 0x04}, false},
		{"shield flag 2", mark - 14, {2, 0, 0, 0}, true},
		{"a shield above its generator's points", mark - 14, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 8, 0}, true},
		{"a shield within its generator's points", mark - 14, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 9, 0}, false},
		{"experience level 9", mark + 6, {9}, true},
		{"experience level 8", mark + 6, {8}, false},
	};
	for (const SFlip& flip : flips)
	{
		SCOPED_TRACE(flip.what);
		std::vector<u8> damaged = body;
		std::copy(flip.bytes.begin(), flip.bytes.end(), damaged.begin() + static_cast<long>(flip.offset));
		WriteSave("000004.sav", damaged);
		const i32 loaded = Load("000004.sav");
		EXPECT_EQ(loaded, flip.refused ? 0 : 1);
		if (!loaded)
		{
			EXPECT_TRUE(GameMode == eModeFrontEnd || GameMode == eModeCustom);
			StartSample(SampleMissionGuid);
			continue;
		}
		RunTicks(100);
		ASSERT_EQ(SaveGame("000005.sav", "Again", 0), 1);
		EXPECT_EQ(Load("000005.sav"), 1);
		RunTicks(20);
	}
}

TEST_F(SaveGameTest, ALandFileLoadsAsTheOnlyLevel)
{
	StartSample(TestMissionGuid);
	const i32 sampleWidth = [this]
	{
		StartSample();
		return LevelTable[0]->x1 - LevelTable[0]->x0;
	}();
	StartSample(TestMissionGuid);
	CLevelMap* running = LevelTable[0];

	// Refused before anything changes: not a land file, no GUID, another land version than asked for.
	GUID null{};
	const struct
	{
		const char* what;
		const GUID* guid;
		u32 version;
	} refused[] = {
		{"a mission file", &SampleMissionGuid, 0},
		{"the null GUID", &null, 0},
		{"an unknown GUID", TestGuidAt(0x77), 0},
		{"version 3 asked for", &SampleLandGuid, 0x03000000},
	};
	for (const auto& entry : refused)
	{
		EXPECT_EQ(LoadLandFile(*entry.guid, entry.version), 0) << entry.what;
		EXPECT_EQ(LevelTable[0], running) << entry.what;
		EXPECT_EQ(GameMode, eModeCustom) << entry.what;
	}

	for (const u32 version : {0u, 0x04000000u})
	{
		ASSERT_EQ(LoadLandFile(SampleLandGuid, version), 1) << version;
		ASSERT_NE(LevelTable[0], nullptr);
		EXPECT_EQ(LevelTable[0]->x1 - LevelTable[0]->x0, sampleWidth);
		EXPECT_EQ(CountObjects(*LevelTable[0]), 0) << "the land alone, no mission objects";
		for (i32 slot = 1; slot < MaxLevelSlots; ++slot)
		{
			EXPECT_EQ(LevelTable[slot], nullptr) << slot;
		}
	}

	// A land whose body is refused after the levels were removed: the session goes back to the front end.
	std::vector<u8> body(12, 0);
	const u32 head[3] = {64, 64, 1000};
	std::memcpy(body.data(), head, sizeof head);
	WriteLevelFile("Levels\\BadBorder.lnd", Header("BadBorder", 0x0400444C, TestGuid(0x78)), body);
	Rescan();
	StartSample(TestMissionGuid);
	EXPECT_EQ(LoadLandFile(TestGuid(0x78), 0), 0);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(GameTickCounter, GameStartTick);
	for (const CLevelMap* level : LevelTable)
	{
		EXPECT_EQ(level, nullptr);
	}
}

TEST_F(SaveGameTest, SaveNamesAndQuicksaveSlots)
{
	CCountedString name;
	EXPECT_STREQ(MakeSaveFileName(name, eSaveAuto).Text(), "099999.sav");
	CurrentProfile.folder = "Players\\Default";
	EXPECT_STREQ(MakeSaveFileName(name, 42).Text(), "Players\\Default\\000042.sav");
	CurrentProfile.folder = "";
	const struct
	{
		const char* path;
		i32 number;
	} numbers[] = {{"Players\\Default\\000042.sav", 42}, {"notes.txt", -1}, {"120000.sav", 120000}, {nullptr, -1}};
	for (const auto& entry : numbers)
	{
		EXPECT_EQ(ParseSaveFileNumber(entry.path), entry.number) << (entry.path ? entry.path : "null");
	}
	EXPECT_STREQ(MakeResourcePath(name, eStringLandFile, "", "Moon").Text(), "Levels\\Moon.lnd");
	EXPECT_STREQ(MakeResourcePath(name, eStringMissionFile, "%s-%d", "Moon", 2).Text(), "Levels\\Moon-2");
	EXPECT_TRUE(GetResourceFileGuid(eStringLandFile, nullptr, "Sample") == SampleLandGuid);
	EXPECT_TRUE(IsNullGuid(GetResourceFileGuid(eStringLandFile, nullptr, "Nowhere")));

	StartSample();
	// Each quicksave frees the slot after it; the fifth goes back to slot 0.
	const i32 expected[][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}};
	for (const auto& slots : expected)
	{
		ASSERT_EQ(QuickSave(), 1);
		Rescan();
		for (i32 slot = 0; slot < eSaveQuickSlots; ++slot)
		{
			EXPECT_EQ(ResourceFileExists(0, "%06d.sav", eSaveQuickFirst + slot) != 0, slots[slot] != 0) << slot;
		}
	}

	// A player save with the companion flag takes a copy of the mission-start save; deleting it deletes both.
	ASSERT_EQ(SaveMissionStartGame(), 1);
	ASSERT_EQ(SaveGame("012345.sav", "Mine", 1), 1);
	Rescan();
	EXPECT_EQ(ResourceFileExists(0, "112345.sav"), 1);
	EXPECT_EQ(DeleteSaveGame("012345.sav"), 1);
	EXPECT_EQ(ResourceFileExists(0, "112345.sav"), 0);
	EXPECT_EQ(DeleteSaveGame("012345.sav"), 0);
}

class SampleCampaignTest : public SaveGameTest
{
protected:
	void SetUp() override
	{
		SaveGameTest::SetUp();
		CDataSet data(DataRoot());
		AddScriptSamples(data);
		AddCampaignBaseLevel(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		Rescan();
		// Scripts bind their host calls through the host-function table.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InstallCampaignController();
	}
	void TearDown() override
	{
		for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
		{
			SetScriptHostFunction(index, nullptr);
		}
		SetCampaignHooks(CCampaignHooks{});
		SaveGameTest::TearDown();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
	}
};

TEST_F(SampleCampaignTest, TheFirstMissionEndsByScriptAndTheSecondStarts)
{
	TearDownSession();
	ASSERT_EQ(HoldWorld([] { return StartCampaign("SampleCampaign"); }), 1);
	EXPECT_EQ(GameMode, eModeCampaign);
	ASSERT_EQ(Campaign.missions.size(), 3u);
	EXPECT_STREQ(Campaign.missions[1].script.Text(), "SampleCampaignSecond");
	EXPECT_EQ(Campaign.missions[2].Word(11), -1);
	ASSERT_NE(LevelTable[0], nullptr);
	ASSERT_NE(LevelTable[1], nullptr);
	EXPECT_EQ(Campaign.currentMission, 0);
	EXPECT_EQ(Campaign.levelMissions[0], 0);
	EXPECT_EQ(Campaign.levelMissions[1], 2);
	CLevelMap* first = LevelTable[0];

	RunTicks(60);
	EXPECT_EQ(GameMode, eModeCampaign);
	EXPECT_EQ(Campaign.lastResult, 1) << "the first mission's script ended it with result 1";
	EXPECT_EQ(Campaign.currentMission, 1);
	EXPECT_EQ(Campaign.levelMissions[0], 1);
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_NE(LevelTable[0], first);
	EXPECT_NE(LevelTable[1], nullptr) << "the base stays";

	// The mission-start save was written at the next tick, and the campaign comes back with it.
	RunTicks(1);
	Rescan();
	ASSERT_EQ(ResourceFileExists(0, "999999.sav"), 1);
	ASSERT_EQ(HoldWorld([] { return RestartMission(); }), 1);
	EXPECT_EQ(GameMode, eModeCampaign);
	EXPECT_EQ(Campaign.currentMission, 1);
	ASSERT_EQ(Campaign.missions.size(), 3u);
	EXPECT_NE(Campaign.instance, nullptr);
}

TEST_F(SampleCampaignTest, FlightsBetweenTheCampaignsLevelsTakeTheTimesOfItsMissionTable)
{
	TearDownSession();
	ASSERT_EQ(HoldWorld([] { return StartCampaign("SampleCampaign"); }), 1);
	CPlayer* human = nullptr;
	for (CPlayer* player : PlayerTable)
	{
		if (player && player->kind == 1 && player->levelPlayers[0] && player->levelPlayers[1])
		{
			human = player;
			break;
		}
	}
	ASSERT_NE(human, nullptr);
	// Word 8 + 1 of the main level's mission: the flight between the mission and the base, either way.
	Campaign.missions[static_cast<size_t>(Campaign.levelMissions[0])].Word(9) = 321;
	EXPECT_EQ(human->GetLevelTransferTime(human->levelPlayers[0], human->levelPlayers[1]), 321);
	EXPECT_EQ(human->GetLevelTransferTime(human->levelPlayers[1], human->levelPlayers[0]), 321);
	const u32 active = Campaign.activeLevels;
	Campaign.activeLevels = 3;
	EXPECT_EQ(human->HasActiveLevelPlayer(1), 1);
	Campaign.activeLevels = 1;
	EXPECT_EQ(human->HasActiveLevelPlayer(1), 0) << "the campaign hides the base";
	Campaign.activeLevels = active;
}

/** The ids of the objects in the world; with @p level, only those that stand on it or whose owner is there. */
std::vector<i32> LiveIds(const CLevelMap* level = nullptr)
{
	std::vector<i32> ids;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		const CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		const bool there = !level || (owner ? owner->levelMap == level
											: FindLevelAt(object->position.x >> 8, object->position.y >> 8) == level);
		if (object && there)
		{
			ids.push_back(static_cast<i32>(id));
		}
	}
	return ids;
}

/** Class, cell and owner's player number (-1 none) of every object in the world, sorted: a load gives new ids. */
std::vector<std::tuple<u32, i32, i32, i32>> LiveObjects()
{
	std::vector<std::tuple<u32, i32, i32, i32>> objects;
	for (i32 id : LiveIds())
	{
		CMapObject* object = FindObjectById(id);
		const CLevelPlayer* owner = object->GetLevelPlayer();
		objects.emplace_back(object->GetTypeId(), object->position.x >> 8, object->position.y >> 8,
							 owner ? owner->playerNumber : -1);
	}
	std::sort(objects.begin(), objects.end());
	return objects;
}

TEST_F(SampleCampaignTest, ASaveAfterAMissionEndedNamesNothingOfItsLevel)
{
	TearDownSession();
	ASSERT_EQ(HoldWorld([] { return StartCampaign("SampleCampaign"); }), 1);
	RunTicks(3);
	const std::vector<i32> firstLevel = LiveIds(LevelTable[0]);
	ASSERT_FALSE(firstLevel.empty());
	RunTicks(60);
	ASSERT_EQ(Campaign.currentMission, 1) << "the first mission ended and its level went";
	for (i32 id : firstLevel)
	{
		EXPECT_EQ(GetObjectIdEntry(id), nullptr) << id;
	}
	const auto live = LiveObjects();
	ASSERT_FALSE(live.empty());

	ASSERT_EQ(SaveGame("000006.sav", "Second mission", 0), 1);
	Rescan();
	ASSERT_EQ(Load("000006.sav"), 1);
	EXPECT_EQ(LiveObjects(), live) << "the loaded game has the objects of the levels that stayed, and no others";
	RunTicks(20);
	EXPECT_EQ(Campaign.currentMission, 1);
}

TEST_F(SampleCampaignTest, TheMissionObjectsTravelInTheSave)
{
	TearDownSession();
	ASSERT_EQ(HoldWorld([] { return StartCampaign("SampleCampaign"); }), 1);
	RunTicks(3);
	CMissionScript* first = GetSlotMissionScript(0);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->level, LevelTable[0]);
	ASSERT_NE(first->instance, nullptr);
	EXPECT_EQ(first->instance->Words()[0], 1u) << "the script names its mission by its level slot";
	ASSERT_NE(GetSlotMissionScript(1), nullptr) << "the base has its own mission";
	EXPECT_EQ(GetSlotMissionScript(1)->level, LevelTable[1]);
	EXPECT_EQ(first->players[0], PlayerTable[0]->GetLevelPlayer(0));
	first->Goal(2)->text = CCountedString("Hold the bridge");
	first->Goal(2)->state = 1;
	first->AddBriefing(CCountedString("Briefing"));
	ASSERT_TRUE(first->SetTimer(4, 77));
	first->missionResult = 9;
	ASSERT_EQ(SaveGame("000005.sav", "Mission", 0), 1);
	Rescan();

	ASSERT_EQ(Load("000005.sav"), 1);
	CMissionScript* loaded = GetSlotMissionScript(0);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->level, LevelTable[0]) << "the level reference resolves to the loaded level";
	EXPECT_EQ(loaded->players[0], PlayerTable[0]->GetLevelPlayer(0));
	ASSERT_EQ(loaded->goals.size(), 3u);
	EXPECT_STREQ(loaded->goals[2].text.Text(), "Hold the bridge");
	EXPECT_EQ(loaded->goals[2].state, 1);
	ASSERT_EQ(loaded->briefings.size(), 1u);
	EXPECT_EQ(loaded->timerPeriods[4], 77);
	EXPECT_EQ(loaded->missionResult, 9);
	ASSERT_NE(loaded->instance, nullptr);
	EXPECT_EQ(loaded->instance->Words()[0], 1u);

	// The loaded mission still ends by its script (which keeps no variables of its own, so it starts its wait anew)
	// with the result it gives.
	RunTicks(120);
	EXPECT_EQ(Campaign.lastResult, 1);
	EXPECT_EQ(Campaign.currentMission, 1);
}

TEST_F(SaveGameTest, CampaignVideosPlayOnlyPlainNamesOfPresentFiles)
{
	InstallCampaignController();
	ASSERT_EQ(WriteDataFile("Video\\Clip_1.wd1", "video"), 1);
	Rescan();
	CurrentProfile.seenVideos.clear();
	CGameController controller;
	struct SCase
	{
		const char* name;
		i32 played;
	};
	const SCase cases[] = {{"Clip_1", 1}, {"Missing", 0}, {"..\\Clip_1", 0}, {"Clip_1.wd1", 0}, {"", 0}, {nullptr, 0}};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(controller.PlayVideo(c.name), c.played) << (c.name ? c.name : "null");
	}
	EXPECT_EQ(controller.PlayVideo("Clip_1"), 1);
	ASSERT_EQ(CurrentProfile.seenVideos.size(), 1u) << "a video is registered as seen once";
	EXPECT_EQ(CurrentProfile.seenVideos[0], "Clip_1");
	CurrentProfile.seenVideos.clear();
	SetCampaignHooks(CCampaignHooks{});
	for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
	{
		SetScriptHostFunction(index, nullptr);
	}
}

TEST_F(SaveGameTest, TheCampaignsMessageBoxShowsTheTranslatedText)
{
	CreateTranslationTable();
	GetTranslationTable()->Insert("translateInterfaceStandardButtons", "OK;Cancel;Yes;No;Retry;Abort;Ignore");
	GetTranslationTable()->Insert("translateCampaignHello", "Hello, commander");
	EXPECT_EQ(ShowCampaignMessage("translateCampaignHello"), nullptr) << "no looks, no box";

	CDataSet data(DataRoot());
	AddTextureSamples(data);
	AddGuiSamples(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	Rescan();
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	GuiScreenWidth = 640;
	GuiScreenHeight = 480;
	CDialog* box = ShowCampaignMessage("translateCampaignHello");
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(TopLevelWindows.Count(), 1);
	std::vector<std::string> texts;
	for (CControl* control : box->controls)
	{
		texts.emplace_back(control->GetWindowText() ? control->GetWindowText() : "");
	}
	EXPECT_NE(std::find(texts.begin(), texts.end(), "Hello, commander"), texts.end());
	EXPECT_NE(std::find(texts.begin(), texts.end(), "OK"), texts.end()) << "one OK button";
	(void)ShutdownWindowManager();
	SetFocusWindow(nullptr, 0);
	DestroyTranslationTable();
	ReleaseTextureHoldList();
}

TEST_F(SaveGameTest, TheRestartQuestionRestartsFromTheLevelStartOnYes)
{
	CreateTranslationTable();
	GetTranslationTable()->Insert("translateInterfaceStandardButtons", "OK;Cancel;Yes;No;Retry;Abort;Ignore");
	GetTranslationTable()->Insert("translateRestartGameSingleMessage", "Restart the game?");
	CDataSet data(DataRoot());
	AddTextureSamples(data);
	AddGuiSamples(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	Rescan();
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	GuiScreenWidth = 640;
	GuiScreenHeight = 480;

	StartSample();
	ASSERT_EQ(SaveMissionStartGame(), 1);
	Rescan();
	auto ask = []()
	{
		(void)GameController->OnPanelMessage(nullptr, 273, 8196, 0);
		return TopLevelWindows.Count() > 0 ? dynamic_cast<CDialog*>(TopLevelWindows[TopLevelWindows.Count() - 1])
										   : nullptr;
	};
	for (const i32 answer : {MessageBoxNo, MessageBoxYes})
	{
		RunTicks(30);
		ASSERT_EQ(GameTickCounter, GameStartTick + (answer == MessageBoxNo ? 30u : 60u));
		CDialog* box = ask();
		ASSERT_NE(box, nullptr);
		std::vector<std::string> texts;
		for (CControl* control : box->controls)
		{
			texts.emplace_back(control->GetWindowText() ? control->GetWindowText() : "");
		}
		EXPECT_NE(std::find(texts.begin(), texts.end(), "Restart the game?"), texts.end());
		(void)box->SendMessage(DialogButton, answer, 0);
		EXPECT_EQ(TopLevelWindows.Count(), 0) << "the answer closes the question";
	}
	EXPECT_EQ(GameTickCounter, GameStartTick) << "Yes: the game is back at its start";
	ASSERT_NE(GameController, nullptr);
	EXPECT_EQ(GameMode, eModeCustom);

	(void)ShutdownWindowManager();
	SetFocusWindow(nullptr, 0);
	DestroyTranslationTable();
	ReleaseTextureHoldList();
}

TEST_F(SaveGameTest, PlayTimesAreShownInMinutesOrHours)
{
	CDataSet data(DataRoot());
	AddLanguageFile(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	Rescan();
	CreateTranslationTable();
	ASSERT_EQ(LoadLanguageFile(), 1);
	const struct
	{
		i32 ticks;
		const char* text;
	} times[] = {{75000, "1:02:30"}, {1300, "1:05"}, {0, "0:00"}, {72000 * 10 + 59 * 1200 + 59 * 20, "10:59:59"}};
	for (const auto& entry : times)
	{
		CCountedString text;
		FormatPlayTime(text, entry.ticks);
		EXPECT_STREQ(text.Text(), entry.text) << entry.ticks;
	}
	// The title of a quicksave: its prefix, the level's name and the ticks played on it.
	StartSample();
	RunTicks(1300 - LevelTable[0]->tickCount);
	CCountedString title;
	GetLevelNameWithTime(title);
	EXPECT_STREQ(title.Text(), "Sample 1:05");
	DestroyTranslationTable();
}

TEST_F(SaveGameTest, CheatsAreRefusedInNetworkGames)
{
	CreateConsole();
	RegisterSessionCommands();
	ResetCheats();
	StartSample();
	SetCheatKeysHeld([]() -> i32 { return 1; });
	CConsole& console = *GetConsole();

	// In a network game the enabling command and every hidden command but one change nothing.
	GameMode = eModeNetwork;
	const std::vector<u8> world = World();
	const i32 objects = CountObjects(*LevelTable[0]);
	for (const char* line : {"Q_plead_bonus", "Two_less_thanks 40, 40 SampleRock", "Q-eve_bags", "U_adore_my_tanks 500",
							 "No_caps_today 500", "Newtonic 1", "Save_us_quickly?? 1", "Hours_bend_often",
							 "Quick_lab_discounts", "A_sword_for_Odinus", "Rampages", "meet_me_other_day",
							 "Wrong_hour_wrongly", "Hawk_look", "Night_falls_now", "All_cards_shown", "Doomsdayer"})
	{
		(void)console.ExecuteConsoleLine(line);
		EXPECT_EQ(Cheats.enabled, 0) << line;
	}
	EXPECT_EQ(World(), world);
	EXPECT_EQ(CountObjects(*LevelTable[0]), objects);
	EXPECT_EQ(ResearchTimeDivisor, 1);
	EXPECT_EQ(ResearchCostDivisor, 1);
	EXPECT_EQ(InstantResearchAll, 0);
	EXPECT_EQ(PlayerTable[0]->GetMilitaryUnitsLimit(), PlayerTable[1]->GetMilitaryUnitsLimit());
	(void)console.ExecuteConsoleLine("All_are_seen");
	EXPECT_EQ(Cheats.drawHiddenObjects, 1) << "shown in every mode";

	// In a single-player game, once enabled, they act.
	GameMode = eModeCustom;
	(void)console.ExecuteConsoleLine("Hours_bend_often");
	EXPECT_EQ(ResearchTimeDivisor, 1) << "not before the enabling command";
	(void)console.ExecuteConsoleLine("Q_plead_bonus");
	ASSERT_EQ(Cheats.enabled, 1);
	(void)console.ExecuteConsoleLine("Hours_bend_often");
	EXPECT_EQ(ResearchTimeDivisor, 10);
	(void)console.ExecuteConsoleLine("No_caps_today abc");
	EXPECT_NE(PlayerTable[0]->GetMilitaryUnitsLimit(), 500) << "not a number";
	(void)console.ExecuteConsoleLine("No_caps_today 500");
	EXPECT_EQ(PlayerTable[0]->GetMilitaryUnitsLimit(), 500);
	// The view centre on the first object of the level's block lists.
	static CCellRect centre;
	const CLevelMap& level = *LevelTable[0];
	centre = CCellRect{-1, -1, 0, 0};
	for (i32 block = 0; block < GridBlockCount && centre.left < 0; ++block)
	{
		const CBlockObjectList* list = BlockObjectLists[block];
		if (list && list->count > 0 && list->items[0])
		{
			centre.left = list->items[0]->position.x >> 8;
			centre.top = list->items[0]->position.y >> 8;
		}
	}
	ASSERT_TRUE(level.Contains(centre.left, centre.top));
	SetCheatViewCentre(
		[](i32& x, i32& y) -> i32
		{
			x = centre.left;
			y = centre.top;
			return 1;
		});
	(void)console.ExecuteConsoleLine("Rampages");
	RunTicks(2);
	EXPECT_LT(CountObjects(*LevelTable[0]), objects) << "every object around the view centre is killed";
	SetCheatViewCentre(nullptr);

	// The cheats end with the next start of a game; without the keys held the enabling command is refused.
	ResetCheats();
	EXPECT_EQ(ResearchTimeDivisor, 1);
	SetCheatKeysHeld(nullptr);
	(void)console.ExecuteConsoleLine("Q_plead_bonus");
	(void)console.ExecuteConsoleLine("Quick_lab_discounts");
	EXPECT_EQ(ResearchCostDivisor, 1);
	ResetCheats();
	DestroyConsole();
}

TEST_F(SaveGameTest, GlowbombsMinesTheCellsAroundTheViewCentreInsideTheLevel)
{
	CreateConsole();
	RegisterSessionCommands();
	ResetCheats();
	StartSample();
	SetCheatKeysHeld([]() -> i32 { return 1; });
	CConsole& console = *GetConsole();
	(void)console.ExecuteConsoleLine("Q_plead_bonus");
	ASSERT_EQ(Cheats.enabled, 1);
	const CLevelMap& level = *LevelTable[0];
	// The cells with a mine, leaving out the mines the sample level places itself.
	std::vector<std::pair<i32, i32>> placed;
	const auto mines = [&level, &placed]()
	{
		std::vector<std::pair<i32, i32>> cells;
		for (i32 y = level.y0; y < level.y1; ++y)
		{
			for (i32 x = level.x0; x < level.x1; ++x)
			{
				CRefHolder<CMine> mine;
				if (FindMineInCell(x, y, 0, mine) &&
					std::find(placed.begin(), placed.end(), std::make_pair(x, y)) == placed.end())
				{
					cells.emplace_back(x, y);
				}
			}
		}
		return cells;
	};
	placed = mines();
	static CCellRect centre;
	centre = CCellRect{level.x0 - 5, level.y0 + 3, 0, 0};
	SetCheatViewCentre(
		[](i32& x, i32& y) -> i32
		{
			x = centre.left;
			y = centre.top;
			return 1;
		});
	(void)console.ExecuteConsoleLine("Glowbombs");
	EXPECT_TRUE(mines().empty()) << "no mine definition in the data: nothing";

	std::vector<i32> words(24, 0);
	words[0] = 0x801;
	for (i32 reference : {7, 9, 11, 13, 19, 23})
	{
		words[static_cast<size_t>(reference)] = -1;
	}
	words[CMine::eWordDamage] = 30;
	// With the model of the sample's rock, which the data set has.
	const CParameterRecord* rock = GetDefinitionRecord(ParameterDatabase.FindRecordIdByName("SampleRock"));
	ASSERT_NE(rock, nullptr);
	ASSERT_GE(ParameterDatabase.AddRecord(0x33, "EDMINE", words.data(), 24, rock->GetModelName()), 0);
	GameMode = eModeNetwork;
	(void)console.ExecuteConsoleLine("Glowbombs");
	EXPECT_TRUE(mines().empty()) << "refused in a network game";
	GameMode = eModeCustom;
	(void)console.ExecuteConsoleLine("Glowbombs");
	// The centre clamps to the level's left column: columns x0 .. x0 + 12, rows y0 .. y0 + 15.
	const std::vector<std::pair<i32, i32>> laid = mines();
	ASSERT_EQ(laid.size(), 13u * 16u);
	EXPECT_EQ(laid.front(), std::make_pair(level.x0, level.y0));
	EXPECT_EQ(laid.back(), std::make_pair(level.x0 + 12, level.y0 + 15));
	CRefHolder<CMine> one;
	ASSERT_TRUE(FindMineInCell(level.x0, level.y0, 0, one));
	EXPECT_EQ(one->owner, GameController->GetLocalPlayer());
	(void)console.ExecuteConsoleLine("Glowbombs");
	EXPECT_EQ(mines().size(), laid.size()) << "a cell with a mine gets no second one";
	SetCheatViewCentre(nullptr);
	SetCheatKeysHeld(nullptr);
	ResetCheats();
	DestroyConsole();
}

TEST_F(SaveGameTest, FarewellDestroysTheDrawnVisibleEnemiesOnly)
{
	CreateConsole();
	RegisterSessionCommands();
	ResetCheats();
	StartSample();
	SetCheatKeysHeld([]() -> i32 { return 1; });
	CConsole& console = *GetConsole();
	(void)console.ExecuteConsoleLine("Q_plead_bonus");
	ASSERT_EQ(Cheats.enabled, 1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	// The active objects of the level, the local player's enemies among them in cell order.
	std::vector<CRefHolder<CMapObject>> enemies;
	i32 others = 0;
	for (i32 block = 0; block < GridBlockCount; ++block)
	{
		const CBlockObjectList* list = BlockObjectLists[block];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			CMapObject* object = dynamic_cast<CMapObject*>(list->items[i]);
			if (!object || !IsOfClass(object, eClassActive))
			{
				continue;
			}
			const CLevelPlayer* holder = object->GetLevelPlayer();
			if (holder && (local->player->enemyMask & holder->ownBit))
			{
				object->AddRef();
				enemies.emplace_back(object);
			}
			else
			{
				++others;
			}
		}
	}
	ASSERT_GE(enemies.size(), 3u) << "the sample's computer player";
	// The first enemy is drawn and seen, the second drawn but not seen, the third seen but not drawn.
	SetVisibleRange(0, 95, 0, 95);
	std::memset(CellVisibility, 0, sizeof CellVisibility);
	const auto draw = [](const CMapObject& object) { CellVisibility[object.CellX() * 256 + object.CellY()] = 0x04; };
	draw(*enemies[0].Get());
	draw(*enemies[1].Get());
	enemies[0]->SetVisibilityMask(static_cast<u16>(enemies[0]->GetVisibilityMask() | local->ownBit));
	enemies[1]->SetVisibilityMask(static_cast<u16>(enemies[1]->GetVisibilityMask() & ~local->ownBit));
	enemies[2]->SetVisibilityMask(static_cast<u16>(enemies[2]->GetVisibilityMask() | local->ownBit));
	for (size_t n = 3; n < enemies.size(); ++n)
	{
		enemies[n]->SetVisibilityMask(static_cast<u16>(enemies[n]->GetVisibilityMask() & ~local->ownBit));
	}
	const auto alive = [](const CRefHolder<CMapObject>& object)
	{ return (object->flags & CWorldObject::eFlagOnGrid) != 0; };

	GameMode = eModeNetwork;
	(void)console.ExecuteConsoleLine("Farewell_to_all_chums");
	EXPECT_TRUE(alive(enemies[0])) << "refused in a network game";
	GameMode = eModeCustom;
	(void)console.ExecuteConsoleLine("Farewell_to_all_chums");
	RunTicks(2);
	EXPECT_FALSE(alive(enemies[0])) << "drawn, seen, an enemy";
	EXPECT_TRUE(alive(enemies[1])) << "not seen by the local player";
	EXPECT_TRUE(alive(enemies[2])) << "not on a drawn cell";
	i32 othersAfter = 0;
	for (i32 block = 0; block < GridBlockCount; ++block)
	{
		const CBlockObjectList* list = BlockObjectLists[block];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			CMapObject* object = dynamic_cast<CMapObject*>(list->items[i]);
			const CLevelPlayer* holder = object ? object->GetLevelPlayer() : nullptr;
			othersAfter +=
				object && IsOfClass(object, eClassActive) && !(holder && (local->player->enemyMask & holder->ownBit));
		}
	}
	EXPECT_EQ(othersAfter, others) << "the local player's side keeps everything";
	enemies.clear();
	std::memset(CellVisibility, 0, sizeof CellVisibility);
	SetVisibleRange(0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0);
	SetCheatKeysHeld(nullptr);
	ResetCheats();
	DestroyConsole();
}

TEST_F(SaveGameTest, TheEnablingCommandNeedsItsKeyCombinationOnTheKeyboard)
{
	CreateConsole();
	RegisterSessionCommands();
	SetCheatKeysHeld(&CheatKeysHeldOnKeyboard);
	StartSample();
	// Left Ctrl 0x1D, left Shift 0x2A; right Ctrl 0x9D, right Shift 0x36, left Alt 0x38, right Alt 0xB8; Q 0x10.
	const struct
	{
		const char* what;
		std::vector<u8> down;
		i32 enabled;
	} cases[] = {
		{"both", {0x1D, 0x2A}, 1},
		{"both and a letter", {0x1D, 0x2A, 0x10}, 1},
		{"Ctrl alone", {0x1D}, 0},
		{"Shift alone", {0x2A}, 0},
		{"none", {}, 0},
		{"with right Ctrl", {0x1D, 0x2A, 0x9D}, 0},
		{"with right Shift", {0x1D, 0x2A, 0x36}, 0},
		{"with left Alt", {0x1D, 0x2A, 0x38}, 0},
		{"with right Alt", {0x1D, 0x2A, 0xB8}, 0},
	};
	for (const auto& entry : cases)
	{
		ResetCheats();
		std::fill(std::begin(KeyboardState), std::end(KeyboardState), u8{0});
		for (const u8 key : entry.down)
		{
			KeyboardState[key] = 0x80;
		}
		(void)GetConsole()->ExecuteConsoleLine("Q_plead_bonus");
		EXPECT_EQ(Cheats.enabled, entry.enabled) << entry.what;
	}
	std::fill(std::begin(KeyboardState), std::end(KeyboardState), u8{0});
	SetCheatKeysHeld(nullptr);
	ResetCheats();
	DestroyConsole();
}

TEST(CampaignState, TheCampaignBlockRoundTripsAndRefusesDamage)
{
	ResetCampaign();
	Campaign.missions.resize(3);
	Campaign.missions[1].script = "Second";
	Campaign.missions[1].level = "Sample";
	Campaign.missions[1].title = "Title";
	Campaign.missions[1].Word(11) = 7;
	Campaign.timers[2] = 200;
	Campaign.currentMission = 1;
	Campaign.levelMissions[0] = 1;
	Campaign.campaignByte = 9;
	Campaign.lastResult = 2;
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
		ASSERT_EQ(SaveCampaignState(archive), 1);
		ASSERT_EQ(archive.Close(), 1);
	}
	const std::vector<u8> block(data, data + size);
	FreeMemory(data);
	ResetCampaign();

	const auto load = [](std::vector<u8> bytes)
	{
		u8* memory = bytes.data();
		u32 length = static_cast<u32>(bytes.size());
		CObjectArchive archive(new CMemoryStream(&memory, &length, CStream::eModeRead, static_cast<i32>(length)));
		const i32 loaded = LoadCampaignState(archive);
		(void)archive.Close();
		return loaded;
	};
	ASSERT_EQ(load(block), 1);
	ASSERT_EQ(Campaign.missions.size(), 3u);
	EXPECT_STREQ(Campaign.missions[1].script.Text(), "Second");
	EXPECT_EQ(Campaign.missions[1].Word(11), 7);
	EXPECT_EQ(GetMissionTravelTime(1, 3), 7) << "word 11 is also the travel time to slot 3";
	EXPECT_EQ(GetMissionTravelTime(3, 0), -1);
	EXPECT_EQ(GetMissionTravelTime(1, -1), -1);
	EXPECT_EQ(Campaign.timers[2], 200);
	EXPECT_EQ(Campaign.levelMissions[0], 1);
	EXPECT_EQ(Campaign.campaignByte, 9);
	EXPECT_EQ(Campaign.lastResult, 2);

	// A mission count beyond the table's limit, and a block cut short, are refused with an empty table.
	std::vector<u8> huge = block;
	const u32 count = MaxCampaignMissions + 1;
	std::memcpy(huge.data() + 8, &count, 4);
	EXPECT_EQ(load(huge), 0);
	EXPECT_TRUE(Campaign.missions.empty());
	EXPECT_EQ(load(std::vector<u8>(block.begin(), block.end() - 4)), 0);
	EXPECT_TRUE(Campaign.missions.empty());

	// A mission index outside the table starts nothing; a timer of period 0 never comes due.
	StartCampaignMission(0, 5, -1);
	StartCampaignMission(-1, 0, -1);
	StartCampaignMission(4, 0, -1);
	EXPECT_EQ(LevelTable[0], nullptr);
	Campaign.timers[0] = 0;
	Campaign.timers[1] = -5;
	EXPECT_EQ(CampaignTick(0), 0) << "no campaign instance";
	ResetCampaign();
	EXPECT_EQ(GetActiveLevelsMask(), 15u);
	EXPECT_EQ(IsLevelActive(3), 1);
	EXPECT_EQ(IsLevelActive(4), 0);
}

/** What the interface hooks saw: which hook ran, and whether the loaded game was installed by then. */
std::vector<std::string> InterfaceHookCalls;

i32 RecordInterfaceSave(CObjectArchive& archive)
{
	const i32 marker = 0x4B4C4249;
	archive.Write(&marker, 4);
	return 1;
}

i32 RecordInterfaceLoad(CObjectArchive& archive)
{
	i32 marker = 0;
	archive.Read(&marker, 4);
	InterfaceHookCalls.push_back(std::string("load, installed ") + (LevelTable[0] ? "yes" : "no"));
	return marker == 0x4B4C4249 ? 1 : 0;
}

void RecordInterfaceLoaded(i32 loaded)
{
	InterfaceHookCalls.push_back("loaded " + std::to_string(loaded) + ", installed " +
								 (LevelTable[0] && GameController ? "yes" : "no"));
}

TEST_F(SaveGameTest, TheInterfaceBlockIsReadBeforeAndAppliedAfterTheLoadedGameIsInstalled)
{
	StartSample(TestMissionGuid);
	RunTicks(10);
	SSaveInterfaceHooks hooks;
	hooks.save = &RecordInterfaceSave;
	hooks.load = &RecordInterfaceLoad;
	hooks.loaded = &RecordInterfaceLoaded;
	SetSaveInterfaceHooks(hooks);
	struct SUnhook
	{
		~SUnhook() { SetSaveInterfaceHooks(SSaveInterfaceHooks()); }
	} unhook;
	InterfaceHookCalls.clear();
	ASSERT_EQ(SaveGame("000007.sav", "Hooks", 0), 1);
	Rescan();
	ASSERT_EQ(Load("000007.sav"), 1);
	EXPECT_EQ(InterfaceHookCalls, (std::vector<std::string>{"load, installed no", "loaded 1, installed yes"}));

	// Refused after the block was read: the interface hears of it, then of the running game brought back.
	const std::vector<u8> body = SaveBody();
	WriteSave("000008.sav", std::vector<u8>(body.begin(), body.end() - 1));
	InterfaceHookCalls.clear();
	ASSERT_EQ(Load("000008.sav"), 0);
	EXPECT_EQ(InterfaceHookCalls, (std::vector<std::string>{"load, installed no", "loaded 0, installed no",
															"load, installed no", "loaded 1, installed yes"}));
}
} // namespace
