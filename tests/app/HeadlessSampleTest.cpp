// The headless game on the whole sample data set: the sample mission's objects are created with their models.
#include "ai/PlayerAI.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "app/SettingsRecord.h"
#include "base/FileSystem.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "game/CustomGamePlayers.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "interface/MessageList.h"
#include "interface/panel/PreviewModels.h"
#include "level/LevelMap.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/MovingUnit.h"
#include "units/Transporter.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ModelLoader.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class HeadlessSampleTest : public CFileSystemFixture
{
protected:
	// The games on the sample level have their computer players, as in the program.
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		// Mission files read their objects' lines as the start-up has them.
		InstallObjectLineHooks();
		ComputerPlayerMakers = PlayerAIMakers;
	}
	void TearDown() override
	{
		ComputerPlayerMakers = SComputerPlayerMakers{};
		CFileSystemFixture::TearDown();
	}

	/** A vehicle of record @p definition for player @p n at cell (@p x, @p y); null when it could not be placed. */
	static CMovingUnit* PlaceVehicle(i32 definition, i32 n, i32 x, i32 y)
	{
		CMovingUnit* unit = new CMovingUnit;
		if (!unit->InitFromDefinition(definition))
		{
			unit->Release();
			return nullptr;
		}
		unit->SetLevelPlayer(PlayerTable[n]->GetLevelPlayer(0));
		unit->Setup(-1);
		const i32 placed = unit->PlaceAtCell(x, y, 0, 0, 1);
		unit->Release();
		return placed ? unit : nullptr;
	}

	/** The vehicle's record: the moving-unit class on the ground, sight @p sight blocks, steps of the land classes. */
	static i32 DefineVehicle(i32 sight)
	{
		i32 words[49] = {};
		words[0] = 0xc00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[20] = 1; // fitted to the ground, not sunk into it
		words[21] = sight;
		words[23] = words[25] = -1;
		for (i32 i = 31; i < 35; ++i)
		{
			words[i] = 10;
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		return ParameterDatabase.AddRecord(0x7F, ("SightVehicle" + std::to_string(sight)).c_str(), words, 49,
										   "RIR_TankBody");
	}
};
} // namespace

TEST_F(HeadlessSampleTest, TheSampleMissionCreatesItsObjectsWithTheirModels)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	MakeCustomGamePlayers();
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	std::vector<std::string> created;
	i32 withModels = 0;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		// The computer players' platoons are not objects of the mission.
		if (object && !IsOfClass(object, eClassPlatoon))
		{
			created.push_back(object->definition ? object->definition->GetName() : "");
			withModels += object->model ? 1 : 0;
		}
	}
	std::sort(created.begin(), created.end());
	// Every object of the mission with an id but the tanks, which as moving units need the script runtime besides
	// their models; the four wall pieces took the shapes of their joins.
	EXPECT_EQ(created, std::vector<std::string>({"ED_Headquarters", "RIR_Headquarters", "SampleBridge", "SampleRock",
												 "SampleRock", "SampleTeleport", "SampleTeleport", "SampleWall1",
												 "SampleWall1", "SampleWall2", "SampleWall3"}));
	EXPECT_EQ(withModels, static_cast<i32>(created.size())) << "every object found its model";
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

// The previews of the sample data set, read as the program reads its parameter file: buildings and parts have views of
// their own in the buttons' table (alternate 1) and the designer's large-preview table (0), and the Defense page's
// special commands show the meshes and views of the player-interface mesh record.
TEST_F(HeadlessSampleTest, TheSamplePreviewsAreViewedByTheirInterfaceModels)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	struct SCase
	{
		const char* definition;
		i32 alternate;
		float distance;
	};
	const SCase cases[] = {
		{"RIR_Headquarters", 1, 8.0f}, {"RIR_Headquarters", 0, 6.0f}, {"RIR_Cannon0", 1, 1.6f},
		{"RIR_Cannon0", 0, 1.0f},      {"RIR_Tank0", 1, 2.0f},        {"RIR_Tank0", 0, 1.6f},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(std::string(c.definition) + " " + std::to_string(c.alternate));
		const i32 id = ParameterDatabase.FindRecordIdByName(c.definition);
		ASSERT_NE(id, -1);
		CPreviewModels models = {};
		const CMeshButtonData* view = LoadObjectPreviewModels(id, models, c.alternate);
		EXPECT_NE(models[0], nullptr) << "the definition's mesh from the sample models";
		ClearPreviewModels(models);
		ASSERT_NE(view, nullptr);
		EXPECT_FLOAT_EQ(view->w2, c.distance);
		EXPECT_FLOAT_EQ(view->w4, 1.0f);
	}
	for (i32 entry = 0; entry < eInterfaceMeshCount; ++entry)
	{
		SCOPED_TRACE(entry);
		CPreviewModels models = {};
		const CMeshButtonData* view = LoadInterfaceMeshPreviewModel(entry, models);
		EXPECT_NE(models[0], nullptr) << "the special command's mesh";
		ClearPreviewModels(models);
		ASSERT_NE(view, nullptr);
		EXPECT_FLOAT_EQ(view->w2, 2.5f);
	}
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

TEST_F(HeadlessSampleTest, AHeadlessGameSeesEnemiesWithinSightAndNoneBeyond)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	const i32 sighted = DefineVehicle(3);
	const i32 blind = DefineVehicle(0);
	ASSERT_GE(sighted, 0);
	ASSERT_GE(blind, 0);
	MakeCustomGamePlayers();
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	// Player 0's scout in the open middle of the level; player 1's vehicles, which see their own block alone, two
	// cells off (within the scout's three blocks) and thirty-six cells off, away from player 0's base (beyond them).
	const CLevelMap* map = PlayerTable[0]->GetLevelPlayer(0)->GetLevelMap();
	ASSERT_NE(map, nullptr);
	const i32 x = map->x0 + 48;
	const i32 y = map->y0 + 48;
	CMovingUnit* scout = PlaceVehicle(sighted, 0, x, y);
	CMovingUnit* near = PlaceVehicle(blind, 1, x + 2, y);
	CMovingUnit* far = PlaceVehicle(blind, 1, x - 36, y - 8);
	ASSERT_TRUE(scout && near && far);
	const u16 player0 = PlayerTable[0]->ownBit;
	EXPECT_EQ(near->IsVisibleTo(player0), 0) << "nothing has looked yet";
	for (i32 i = 0; i < 40; ++i)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
	EXPECT_EQ(near->IsVisibleTo(player0), player0) << "the enemy within sight is seen";
	EXPECT_EQ(far->IsVisibleTo(player0), 0) << "the enemy beyond sight is not";
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

// Guards the sample transport centres that named no transporter: on the sample level, a side's first transport centre
// on the player's base brings the side's transporter, which lands at it.
TEST_F(HeadlessSampleTest, TheFirstTransportCentreOnABaseBringsTheSidesTransporter)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	MakeCustomGamePlayers();
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	for (i32 n = 0; n < 2; ++n)
	{
		const std::string side = n == 0 ? "RIR_" : "ED_";
		SCOPED_TRACE(side);
		CLevelPlayer* owner = PlayerTable[n]->GetLevelPlayer(0);
		ASSERT_NE(owner, nullptr);
		owner->baseLevel = 1;
		ASSERT_EQ(PlayerTable[n]->transporter, nullptr);
		const CLevelMap* map = owner->GetLevelMap();
		CWorldObject* centre = CreateObjectFromDefinition(
			ParameterDatabase.FindRecordIdByName((side + "TransportCentre").c_str()), owner, 1);
		ASSERT_NE(centre, nullptr);
		ASSERT_EQ(centre->PlaceAtCell(map->x0 + 40 + 12 * n, map->y0 + 48, 0, 64, 1), 1);
		centre->Release();
		CTransporter* transporter = dynamic_cast<CTransporter*>(PlayerTable[n]->transporter);
		ASSERT_NE(transporter, nullptr) << "no transporter came";
		EXPECT_EQ(transporter->definitionId, ParameterDatabase.FindRecordIdByName((side + "Transporter").c_str()));
		for (i32 tick = 0; tick < 2000 && transporter->mode != CTransporter::eModeLanded; ++tick)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
		EXPECT_EQ(transporter->mode, CTransporter::eModeLanded) << "it lands at the centre";
	}
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

// Guards the fault where the game tick never autosaved: with the option at one minute, a game on the sample level
// writes the autosave slot at the first whole minute of game time, and the save leaves the world as it was.
TEST_F(HeadlessSampleTest, AGameAutosavesAtItsIntervalAndTheSaveChangesNothing)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	CCountedString autosave;
	(void)MakeSaveFileName(autosave, eSaveAuto);
	const u32 ticks = 7200 - 6144 + 5; // a game starts at tick 6144; one minute at 20 ticks a second is 1200
	u64 hashes[2] = {};
	// The lines the message list took in each run: the autosave's message is the one line they differ by.
	i32 messages[2] = {};
	SetMessageListSettings(64, 8);
	for (i32 on = 0; on < 2; ++on)
	{
		CGameSettings settings;
		settings.Collect();
		settings.selectionFlags =
			on ? (settings.selectionFlags | eSelectionAutosave) : (settings.selectionFlags & ~eSelectionAutosave);
		settings.autosaveInterval = 1;
		settings.Apply();
		CreateMessageList();
		ASSERT_EQ(RunHeadlessLevel("Sample", ticks), 1);
		messages[on] = GetMessageList() ? GetMessageList()->lines.Count() : 0;
		DestroyMessageList();
		EXPECT_EQ(GetFileSystem()->FileExists(autosave.Text()) != 0, on == 1) << "autosave " << on;
		hashes[on] = HashSessionState();
		TearDownSession();
	}
	EXPECT_EQ(hashes[0], hashes[1]) << "saving does not change the game";
	EXPECT_EQ(messages[1], messages[0] + 1) << "the player is told of the written save";

	// A run that keeps no numbered saves, as the headless program, writes no autosave and says it wrote none.
	(void)DeleteDataFile(autosave.Text());
	KeepNumberedSaves = false;
	CreateMessageList();
	ASSERT_EQ(RunHeadlessLevel("Sample", ticks), 1);
	const i32 unsaved = GetMessageList() ? GetMessageList()->lines.Count() : 0;
	DestroyMessageList();
	KeepNumberedSaves = true;
	ResetMessageListSettings();
	EXPECT_FALSE(GetFileSystem()->FileExists(autosave.Text()) != 0);
	EXPECT_EQ(unsaved, messages[0]) << "no message of a save that was not written";
	TearDownSession();
	ResetLiveOptions();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

// Guards the fault where only a campaign ran the level's mission script: in a custom game on the sample level the
// mission script of level slot 0 runs its first state at the next tick.
TEST_F(HeadlessSampleTest, ACustomGameTicksTheLevelsMissionScript)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	ClearScriptHostTable();
	RegisterScriptBuiltins();
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	ASSERT_EQ(GameMode, eModeCustom);
	CScriptClass* scriptClass = LoadScriptClass("Scripts\\Campaigns\\SampleMission.eco");
	ASSERT_NE(scriptClass, nullptr);
	CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
	(void)ReleaseScriptClass(scriptClass);
	ASSERT_NE(instance, nullptr);
	SetSlotMissionScript(0, new CMissionScript(LevelTable[0], instance));
	EXPECT_EQ(instance->GetStateIndex(), 0u);
	WorldSemaphore.acquire();
	(void)GameTick(0);
	WorldSemaphore.release();
	EXPECT_EQ(instance->GetStateIndex(), 1u) << "the start state ran and chose the waiting state";
	SetSlotMissionScript(0, nullptr);
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
	ShutdownScriptRegistry();
	ClearScriptHostTable();
}

// Guards the fault where traced shots were put on the cell grid like flying ones: on the sample level the machine gun
// and heavy cannon towers fire at an enemy vehicle in range, and their shots hit it at once, leaving none in the air.
TEST_F(HeadlessSampleTest, TracedShotsOfTheSampleTowersHitAtOnce)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	const i32 vehicle = DefineVehicle(3);
	MakeCustomGamePlayers();
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	// The two players are at war, as a custom game's teams leave them.
	PlayerTable[0]->enemyMask = PlayerTable[1]->ownBit;
	PlayerTable[1]->enemyMask = PlayerTable[0]->ownBit;
	CLevelPlayer* owner = PlayerTable[0]->GetLevelPlayer(0);
	const CLevelMap* map = owner->GetLevelMap();
	ASSERT_NE(map, nullptr);
	const char* const towers[][2] = {{"MachineGunTower", "Bullets"}, {"HeavyCannonTower", "HeavyShell"}};
	for (i32 n = 0; n < 2; ++n)
	{
		SCOPED_TRACE(towers[n][0]);
		const i32 x = map->x0 + 40 + 12 * n;
		const i32 y = map->y0 + 48;
		// The towers run on power: a power plant beside each.
		CWorldObject* plant = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIRBPP"), owner, 1);
		ASSERT_NE(plant, nullptr);
		ASSERT_EQ(plant->PlaceAtCell(x, y - 5, 0, 64, 1), 1);
		plant->Release();
		CWorldObject* tower = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName(towers[n][0]), owner, 1);
		ASSERT_NE(tower, nullptr);
		ASSERT_EQ(tower->PlaceAtCell(x, y, 0, 64, 1), 1);
		tower->Release();
		CWeapon* gun = dynamic_cast<CWeapon*>(tower->GetPart(0));
		ASSERT_NE(gun, nullptr);
		gun->SetAmmo(ParameterDatabase.FindRecordIdByName(towers[n][1]), gun->maxAmmo);
		// Far enough that the gun need not aim below its lowest elevation.
		CMovingUnit* enemy = PlaceVehicle(vehicle, 1, x + 6, y);
		ASSERT_NE(enemy, nullptr);
		const u16 full = enemy->GetHP();
		const u32 shots = MissilePool.GetLiveCount();
		const i32 rounds = gun->ammoCount;
		for (i32 tick = 0; tick < 200 && gun->ammoCount == rounds; ++tick)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
		ASSERT_LT(gun->ammoCount, rounds) << "the tower fired";
		EXPECT_LT(enemy->GetHP(), full) << "and hit the enemy";
		EXPECT_EQ(MissilePool.GetLiveCount(), shots) << "no shot stays on the map";
	}
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}
