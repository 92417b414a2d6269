// The editor's level commands: a new level from its record, saving under a checked name, a saved level opened again,
// and a level made from scratch with the editor's commands that plays as a skirmish.
#include "EditorFixture.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "controller/GameFileActions.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/TerrainRecompute.h"
#include "world/ObjectIdTable.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
class EditorLevelFilesTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		// A level without its mission file opens from its land file through the program's file actions.
		InstallGameFileActions();
		WritePalette("RIR_Headquarters\nED_Headquarters\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		RunQueue();
	}

	void TearDown() override
	{
		GameFileActions = SGameFileActions{};
		CEditorFixture::TearDown();
	}

	void RunQueue()
	{
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
	}

	static CMapEditor::CNewLevelRecord Record(u32 width, u32 height, u32 landKind)
	{
		CMapEditor::CNewLevelRecord record;
		record.width = width;
		record.height = height;
		record.seaLevel = 1000;
		record.landKind = landKind;
		std::strcpy(record.terrainSet, "teren1");
		return record;
	}

	/** Start point of @p player at cell (@p x, @p y), placed as a click in start-point mode places it. */
	void PlaceStart(i32 player, i32 x, i32 y)
	{
		editor->SelectListKind(CMapEditor::eListStartPoints);
		editor->currentPlayer = player;
		ASSERT_EQ(editor->PlaceObject(static_cast<u32>(x) | (static_cast<u32>(y) << 16), 0), 1);
	}

	/** The side's headquarters for @p player at cell (@p x, @p y). */
	void PlaceHeadquarters(i32 side, i32 player, i32 x, i32 y)
	{
		editor->SelectListKind(CMapEditor::eListBuildings);
		editor->objectCategory = side;
		editor->paletteItem = 0;
		editor->currentPlayer = player;
		ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
		ASSERT_EQ(editor->PlaceObject(static_cast<u32>(x) | (static_cast<u32>(y) << 16), 0), 1);
	}

	/** A hill of the cone shape at cell (@p x, @p y). */
	void RaiseHill(i32 x, i32 y)
	{
		editor->SetTool(eToolAltitudes);
		editor->SelectAltitudeShape(CMapEditor::eShapeCone);
		Stroke(x, y, CMapEditor::eButtonsLeft, 6);
	}

	static bool LevelFileExists(const char* name)
	{
		GUID guid{};
		return FindLevelFileGuid(eMissionFile, name, guid) || FindLevelFileGuid(eLandFile, name, guid);
	}
};
} // namespace

TEST_F(EditorLevelFilesTest, ANewLevelIsMadeOnTheNextTick)
{
	editor->levelName = "Valley";
	ASSERT_EQ(editor->QueueNewLevel(Record(64, 80, 2)), 1);
	EXPECT_EQ(LevelTable[0]->x1 - LevelTable[0]->x0, 96) << "not before the tick";
	editor->Tick();
	const CLevelMap* level = LevelTable[0];
	ASSERT_NE(level, nullptr);
	EXPECT_EQ(level->x1 - level->x0, 64);
	EXPECT_EQ(level->y1 - level->y0, 80);
	EXPECT_EQ(level->seaLevel, 1000);
	EXPECT_EQ(level->description.landKind, 2);
	EXPECT_STREQ(level->description.name.Text(), "Valley");
	// The new level's only player is player 0 of side 1 with its start point at the centre.
	ASSERT_NE(PlayerTable[0], nullptr);
	EXPECT_EQ(PlayerTable[0]->race, 1);
	for (i32 n = 1; n < 16; ++n)
	{
		EXPECT_EQ(PlayerTable[n], nullptr) << n;
	}
	EXPECT_EQ(level->description.startPoints[0].x, 32);
	EXPECT_EQ(level->description.startPoints[0].y, 40);
	EXPECT_EQ(editor->GetLocalPlayer(), PlayerTable[0]->GetLevelPlayer(0));

	// A record of no size the grid can hold changes nothing.
	for (const auto& [width, height] : {std::pair<u32, u32>{0, 64}, {64, 300}, {5000, 5000}})
	{
		ASSERT_EQ(editor->QueueNewLevel(Record(width, height, 0)), 1);
		editor->Tick();
		EXPECT_EQ(LevelTable[0], level) << width << " x " << height;
	}
}

TEST_F(EditorLevelFilesTest, SavingRefusesNamesThatAreNoPlainFileNames)
{
	const std::string longName(300, 'a');
	for (const char* name :
		 {"!Reserved", "../Outside", "..\\Outside", "Sub/Level", "Sub\\Level", "C:Level", "", longName.c_str()})
	{
		editor->lastMessage.clear();
		EXPECT_EQ(editor->SaveLevelAs(name), 0) << name;
		EXPECT_EQ(editor->lastMessage, "translateEditorInvalidName") << name;
	}
	Rescan();
	EXPECT_FALSE(LevelFileExists("Reserved"));
	EXPECT_FALSE(LevelFileExists("Outside"));
	EXPECT_EQ(editor->SaveLevelAs("Plain"), 1);
	Rescan();
	EXPECT_TRUE(LevelFileExists("Plain"));
}

TEST_F(EditorLevelFilesTest, SaveStopsWhileAPlayerHasNoStartPoint)
{
	editor->levelFileName = "Checked";
	PlaceHeadquarters(2, 1, 60, 60);
	(void)LevelTable[0]->description.SetStartPoint(1, -1, -1);
	EXPECT_EQ(editor->OnEditorMenuCommand(CMapEditor::eMenuSave), 1);
	Rescan();
	EXPECT_FALSE(LevelFileExists("Checked"));
	PlaceStart(1, 64, 64);
	EXPECT_EQ(editor->SaveCurrentLevel(), 1);
	Rescan();
	EXPECT_TRUE(LevelFileExists("Checked"));
}

TEST_F(EditorLevelFilesTest, ASavedLevelOpensWithItsCellsObjectsPointsAndPlayers)
{
	RaiseHill(30, 30);
	PlaceHeadquarters(1, 0, 30, 60);
	PlaceHeadquarters(2, 1, 60, 30);
	PlaceStart(0, 20, 70);
	PlaceStart(1, 70, 20);
	editor->SelectListKind(CMapEditor::eListMarkPoints);
	editor->markPointId = 7;
	ASSERT_EQ(editor->PlacePoint(50, 50, 0), 1);
	editor->levelFileName = "RoundTrip";
	ASSERT_EQ(editor->SaveCurrentLevel(), 1);
	Rescan();

	// Opening recomputes the whole level's terrain; the saved level's is compared after the same.
	(void)RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	const std::vector<u16> heights(TerrainHeights, TerrainHeights + GridCellCount);
	// The corner kinds and trash marks; a cell's diagonal (bit 7) is chosen again by the recompute.
	auto cornerKinds = []
	{
		std::vector<u8> kinds(CornerKindLayer, CornerKindLayer + GridCellCount);
		for (u8& kind : kinds)
		{
			kind &= 0x0F;
		}
		return kinds;
	};
	const std::vector<u8> kinds = cornerKinds();
	const i32 objects = CountObjects(*LevelTable[0]);
	const CLevelDescription description = LevelTable[0]->description;

	// Another level in between, then the saved one opened again.
	ASSERT_EQ(editor->QueueNewLevel(Record(64, 64, 0)), 1);
	RunQueue();
	ASSERT_EQ(LevelTable[0]->x1, 64);
	ASSERT_EQ(editor->QueueCommand(CMapEditor::eCommandOpenLevel, 0, "RoundTrip"), 1);
	RunQueue();
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_EQ(LevelTable[0]->x1, 96);
	EXPECT_EQ(std::vector<u16>(TerrainHeights, TerrainHeights + GridCellCount), heights);
	EXPECT_EQ(cornerKinds(), kinds);
	EXPECT_EQ(CountObjects(*LevelTable[0]), objects) << "buildings and the markers of the points";
	for (i32 n = 0; n < 2; ++n)
	{
		EXPECT_EQ(LevelTable[0]->description.startPoints[n].x, description.startPoints[n].x) << n;
		EXPECT_EQ(LevelTable[0]->description.startPoints[n].y, description.startPoints[n].y) << n;
		ASSERT_NE(PlayerTable[n], nullptr) << n;
		EXPECT_NE(editor->startMarkers[n], nullptr) << n;
	}
	EXPECT_EQ(PlayerTable[1]->race, 2);
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 value = 0;
	ASSERT_EQ(LevelTable[0]->FindPoint(7, x, y, level, value), 1);
	EXPECT_EQ(x, 50);
	EXPECT_EQ(y, 50);
	EXPECT_EQ(editor->levelFileName, "RoundTrip");
}

// Guards the fault where a level whose mission file was gone could not be opened: its land file opens alone.
TEST_F(EditorLevelFilesTest, ALevelWithoutItsMissionFileOpensFromItsLand)
{
	RaiseHill(40, 40);
	PlaceStart(0, 20, 70);
	editor->levelFileName = "LandOnly";
	ASSERT_EQ(editor->SaveCurrentLevel(), 1);
	(void)RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	const std::vector<u16> heights(TerrainHeights, TerrainHeights + GridCellCount);
	i32 removed = 0;
	for (const auto& entry :
		 std::filesystem::recursive_directory_iterator(std::filesystem::path(DataRoot()).parent_path()))
	{
		if (entry.path().filename() == "LandOnly.mis")
		{
			removed += std::filesystem::remove(entry.path()) ? 1 : 0;
		}
	}
	ASSERT_EQ(removed, 1);
	Rescan();
	GUID guid{};
	ASSERT_FALSE(FindLevelFileGuid(eMissionFile, "LandOnly", guid));

	ASSERT_EQ(editor->QueueNewLevel(Record(64, 64, 0)), 1);
	RunQueue();
	ASSERT_EQ(editor->QueueCommand(CMapEditor::eCommandOpenLevel, 0, "LandOnly"), 1);
	RunQueue();
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_EQ(LevelTable[0]->x1, 96);
	EXPECT_EQ(std::vector<u16>(TerrainHeights, TerrainHeights + GridCellCount), heights) << "the hill came back";
	EXPECT_EQ(editor->levelFileName, "LandOnly");
}

TEST_F(EditorLevelFilesTest, ALevelMadeFromScratchPlaysAsASkirmish)
{
	// New level, two hills, a start point and headquarters for each of two players, saved: all as the editor's
	// commands and clicks do it.
	editor->levelName = "Scratch";
	editor->levelFileName = "Scratch";
	ASSERT_EQ(editor->QueueNewLevel(Record(96, 96, 1)), 1);
	RunQueue();
	RaiseHill(30, 30);
	RaiseHill(66, 66);
	PlaceStart(0, 24, 70);
	PlaceStart(1, 70, 24);
	PlaceHeadquarters(1, 0, 20, 64);
	PlaceHeadquarters(2, 1, 64, 20);
	ASSERT_EQ(editor->OnEditorMenuCommand(CMapEditor::eMenuSave), 1);
	Rescan();
	GUID guid{};
	ASSERT_EQ(FindLevelFileGuid(eMissionFile, "Scratch", guid), 1);

	// The skirmish: both players computer-controlled, as the set-up screens start it.
	delete GameController;
	GameController = nullptr;
	TearDownSession();
	CGameSetup setup;
	setup.SetPlayerSlot(0, eSlotComputer, 1, 0, nullptr, 0);
	setup.SetPlayerSlot(1, eSlotComputer, 2, 0, nullptr, 0);
	setup.SetLevel(guid, 0, 15, 0, 0);
	ResetObjectIds();
	// Inside a frame, as the set-up screens start it: the game thread it starts gets no tick in before it stops.
	WorldSemaphore.acquire();
	const i32 started = StartGameFromSetup(setup);
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	ASSERT_EQ(started, 1);
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_EQ(LevelTable[0]->x1 - LevelTable[0]->x0, 96);
	for (i32 n = 0; n < 2; ++n)
	{
		ASSERT_NE(PlayerTable[n], nullptr) << n;
		ASSERT_NE(PlayerTable[n]->GetLevelPlayer(0), nullptr) << n;
		i32 index = 0;
		EXPECT_NE(NextLiveObject(PlayerTable[n]->GetLevelPlayer(0)->GetBuildingList(), index), nullptr)
			<< "its headquarters";
	}
	const u32 start = GameTickCounter;
	for (i32 i = 0; i < 200; ++i)
	{
		(void)GameTick(0);
	}
	EXPECT_EQ(GameTickCounter, start + 200);
	EXPECT_EQ(LevelTable[0]->tickCount, 200);
	TearDownSession();
	GameMode = eModeStartUp;
}
