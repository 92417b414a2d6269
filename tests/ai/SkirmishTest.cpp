// Two computer players of different sides play the sample level headless: the same start gives the same world, and
// both players organise their units, choose research and attack.
#include "../script/ScriptTestSupport.h"
#include "FreeLandCell.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramServices.h"
#include "app/Session.h"
#include "base/DataFile.h"
#include "base/FileSystemFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/AirPlanner.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "objects/Weapon.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/Builder.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/CommandKindTable.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ModelLoader.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** What one run leaves: the state hash and, per player, what its computer player did. */
struct SSkirmishRun
{
	u64 hash = 0;
	i32 platoonMembers[2] = {}; ///< the most members its platoons had at a time
	i32 research[2] = {};
	i32 researchAtStart[2] = {};
	i32 attacks[2] = {};
	i32 designs[2] = {};
	/** Sum of the unit's distances in cells to the enemy's start point, when placed and at the end. */
	i32 distanceToEnemy[2][2] = {};
	/** The most builders the computer player had at a time (the fighting may take them later), the building kinds
	 * (by their tags) that stood in its base at some time, and the pending buildings whose name the data lacks. */
	i32 builders[2] = {};
	std::set<u32> kindsBuilt[2];
	i32 unknownBuildings[2] = {};
	i32 moneyAtEnd[2] = {};
	/** What the game counted: buildings put up, units gained and units lost during the run. */
	i32 buildingsBuilt[2] = {};
	i32 unitsGained[2] = {};
	i32 unitsLost[2] = {};
	/** The resources of the level's cells at the start and at the end. */
	i64 resources[2] = {};
};

/** The sum of the resource bytes of the grid. */
i64 ResourceTotal()
{
	i64 total = 0;
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		total += ResourceLayer[i];
	}
	return total;
}

/** A unit of chassis @p name made as a factory makes it (its default unit script included) for @p levelPlayer,
 * placed at cell (@p x, @p y); null when it could not be made or placed. */
CWorldObject* PlaceDesignedUnit(const std::string& name, CLevelPlayer* levelPlayer, i32 x, i32 y)
{
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName(name.c_str());
	CWorldObject* unit = CreateObjectWithParts(design, levelPlayer);
	if (!unit)
	{
		return nullptr;
	}
	if (!static_cast<CMovingUnit*>(unit)->PlaceAtCell(x, y, 0, 0, 1))
	{
		unit->Release();
		return nullptr;
	}
	unit->Release();
	return unit;
}

/** A land unit that drives without a unit script: step times 8, 10, 12, 14 for the land classes. */
i32 DefineSkirmishTank()
{
	i32 words[49] = {};
	words[0] = 0xc00101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	const i32 steps[4] = {8, 10, 12, 14};
	for (i32 i = 0; i < 4; ++i)
	{
		words[31 + i] = steps[i];
	}
	for (i32 i = 39; i < 49; ++i)
	{
		words[i] = -1;
	}
	return ParameterDatabase.AddRecord(0x7F, "SkirmishTank", words, 49, "RIR_TankBody");
}

class SkirmishTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		// Mission files read their objects' lines as the start-up has them.
		InstallObjectLineHooks();
		ASSERT_EQ(LoadParameterFile(), 1);
		ASSERT_GE(DefineSkirmishTank(), 0);
		// The game program links every unit class in; this test program names the working vehicles it makes.
		ASSERT_EQ(CBuilder::classRegistration.classId, 0x2c00101u);
		ASSERT_EQ(CMiner::classRegistration.classId, 0x4c00101u);
		// The script runtime that platoons and units run on.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InitCommandKindTable();
		ComputerPlayerMakers = PlayerAIMakers;
	}

	void TearDown() override
	{
		TearDownSession();
		for (CPlayer*& player : PlayerTable)
		{
			delete player;
			player = nullptr;
		}
		ReleaseAllModels();
		ParameterDatabase.Clear();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		ComputerPlayerMakers = SComputerPlayerMakers{};
		CFileSystemFixture::TearDown();
	}

	/** The sum over player @p n's tanks placed at the start of their distance in cells (the larger axis) to the other's
	 * start point. */
	static i32 DistanceToEnemyStart(i32 n)
	{
		CLevelPlayer* levelPlayer = PlayerTable[n]->GetLevelPlayer(0);
		const CLevelMap* map = levelPlayer->GetLevelMap();
		const CStartPoint& enemy = map->description.startPoints[1 - n];
		i32 sum = 0;
		const i32 tank = ParameterDatabase.FindRecordIdByName("SkirmishTank");
		for (i32 i = 0; CWorldObject* unit = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
		{
			if (unit->definitionId != tank)
			{
				continue;
			}
			sum += std::max(std::abs((unit->position.x >> 8) - (map->x0 + enemy.x)),
							std::abs((unit->position.y >> 8) - (map->y0 + enemy.y)));
		}
		return sum;
	}

	/** Starts the sample level as the set-up screens start a custom game, with players 0 (side 1) and 1 (side 2)
	 * computer-controlled and @p scripts their computer players' scripts; 1 when it started. */
	static i32 Start(const char* const (&scripts)[2] = {"", ""})
	{
		GUID level{};
		EXPECT_EQ(FindLevelFileGuid(eMissionFile, "Sample", level), 1) << "the sample level's mission";
		CGameSetup setup;
		setup.SetPlayerSlot(0, eSlotComputer, 1, 0, nullptr, 0);
		setup.SetPlayerSlot(1, eSlotComputer, 2, 0, nullptr, 0);
		setup.aiScripts[0] = scripts[0];
		setup.aiScripts[1] = scripts[1];
		setup.SetLevel(level, 0, 15, 0, 0);
		WorldSemaphore.acquire();
		TearDownSession();
		ResetObjectIds();
		SetGameRandomSeed(1);
		const i32 started = StartGameFromSetup(setup);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		EXPECT_EQ(started, 1);
		return started;
	}

	/** Plays @p ticks ticks of the sample level with players 0 (side 1) and 1 (side 2) computer-controlled. */
	static SSkirmishRun Play(u32 ticks)
	{
		SSkirmishRun run;
		if (!Start())
		{
			return run;
		}
		const i32 tank = ParameterDatabase.FindRecordIdByName("SkirmishTank");
		// What a skirmish script sets up: each side's enemy, small platoons and an attack as soon as they are ready;
		// and four tanks of each side at its start point, there before the computer player collects its units.
		for (i32 n = 0; n < 2; ++n)
		{
			CLevelPlayer* levelPlayer = PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr;
			if (!levelPlayer || !PlayerAIOf(levelPlayer))
			{
				ADD_FAILURE() << "player " << n << " has no computer player on the level";
				return run;
			}
			CPlayerAI* ai = PlayerAIOf(levelPlayer);
			ai->EnemyPlayer = 1 - n;
			ai->PlatoonSize[0] = 2;
			ai->Features |= 0x10000000;
			run.researchAtStart[n] = PlayerTable[n]->technology.completedResearch.count;
			const CLevelMap* map = levelPlayer->GetLevelMap();
			const CStartPoint& start = map->description.startPoints[n];
			for (i32 k = 0; k < 4; ++k)
			{
				const auto [x, y] = FreeLandCell(map->x0 + start.x + 2 * k - 3, map->y0 + start.y + 3);
				CMovingUnit* unit = new CMovingUnit;
				EXPECT_EQ(unit->InitFromDefinition(tank), 1);
				unit->SetLevelPlayer(levelPlayer);
				unit->Setup(-1);
				EXPECT_EQ(unit->PlaceAtCell(x, y, 0, 0, 1), 1);
				unit->Release();
			}
			// A builder and a miner of the side beside the headquarters and the start money of a skirmish, for the
			// computer player's base.
			levelPlayer->SetMoney(8000);
			const char* const side = n == 0 ? "RIR_" : "ED_";
			const char* const civilNames[2] = {"Builder", "Miner"};
			for (i32 k = 0; k < 2; ++k)
			{
				const auto [x, y] = FreeLandCell(map->x0 + start.x + 2 * k - 1, map->y0 + start.y - 3);
				EXPECT_NE(PlaceDesignedUnit(side + std::string(civilNames[k]), levelPlayer, x, y), nullptr)
					<< civilNames[k];
			}
		}
		CPlayerStatistics atStart[2];
		for (i32 n = 0; n < 2; ++n)
		{
			atStart[n] = PlayerTable[n]->GetLevelPlayer(0)->statistics;
		}
		run.resources[0] = ResourceTotal();
		for (i32 n = 0; n < 2; ++n)
		{
			run.distanceToEnemy[n][0] = DistanceToEnemyStart(n);
		}
		i32 attackPoints[2] = {-1, -1};
		for (u32 i = 1; i < ticks; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
			for (i32 n = 0; n < 2; ++n)
			{
				CPlayerAI* ai = PlayerAIOf(PlayerTable[n]->GetLevelPlayer(0));
				run.builders[n] = std::max(run.builders[n], ai->Builders.count);
				const i32 point = ai->AttackPoint.x | (ai->AttackPoint.y << 16);
				if (ai->AttackPoint.x != 0x8000 && point != attackPoints[n])
				{
					attackPoints[n] = point;
					++run.attacks[n];
				}
				run.research[n] = std::max(run.research[n], PlayerTable[n]->researchList.count +
																PlayerTable[n]->technology.completedResearch.count);
				// The most members its platoons had at a time: the fighting may leave a side without any by the end.
				i32 members = 0;
				for (const CLazyList& list : ai->Platoons)
				{
					for (CWorldObject* platoon : list)
					{
						members += platoon && i % 100 == 0 ? static_cast<CPlatoon*>(platoon)->members.count : 0;
					}
				}
				run.platoonMembers[n] = std::max(run.platoonMembers[n], members);
				for (i32 k = 0; i % 100 == 0 && k < ai->LevelPlayer->GetBuildingList()->count; ++k)
				{
					CWorldObject* object = ai->LevelPlayer->GetBuildingList()->items[k];
					const u32 tag = IsLiveObject(object) ? static_cast<CBuilding*>(object)->GetAITag() : 0;
					if (tag != 0)
					{
						run.kindsBuilt[n].insert(tag >> 16);
					}
				}
			}
		}
		for (i32 n = 0; n < 2; ++n)
		{
			CPlayerAI* ai = PlayerAIOf(PlayerTable[n]->GetLevelPlayer(0));
			CProductionPlanner* planner = ai->GetPlanner();
			for (i32 slot = 0; planner && slot < CProductionPlanner::eSlots; ++slot)
			{
				run.designs[n] += planner->BestDesign[slot] != -1 ? 1 : 0;
			}
		}
		for (i32 n = 0; n < 2; ++n)
		{
			run.distanceToEnemy[n][1] = DistanceToEnemyStart(n);
			CLevelPlayer* levelPlayer = PlayerTable[n]->GetLevelPlayer(0);
			CPlayerAI* ai = PlayerAIOf(levelPlayer);
			run.moneyAtEnd[n] = levelPlayer->money;
			const CPlayerStatistics& counted = levelPlayer->statistics;
			run.buildingsBuilt[n] = counted.words[CPlayerStatistics::eBuildingsBuilt] -
									atStart[n].words[CPlayerStatistics::eBuildingsBuilt];
			run.unitsGained[n] =
				counted.words[CPlayerStatistics::eUnitsGained] - atStart[n].words[CPlayerStatistics::eUnitsGained];
			run.unitsLost[n] =
				counted.words[CPlayerStatistics::eUnitsLost] - atStart[n].words[CPlayerStatistics::eUnitsLost];
			for (const CPendingBuild& pending : ai->PendingBuildings)
			{
				// The threat step's defence orders carry their building kind itself as their tag.
				const i32 kind = static_cast<i32>(pending.Tag < 0x10000 ? pending.Tag : pending.Tag >> 16);
				const char* name = ai->OrderedBuildingName(kind);
				run.unknownBuildings[n] += name && ParameterDatabase.FindRecordIdByName(name) >= 0 ? 0 : 1;
			}
		}
		run.resources[1] = ResourceTotal();
		WorldSemaphore.acquire();
		run.hash = HashSessionState();
		WorldSemaphore.release();
		return run;
	}
};
} // namespace

// About 25 s in the sanitized build: two runs of 20,000 ticks, long enough for the platoons to reach each other.
TEST_F(SkirmishTest, TwoComputerPlayersPlayTheSampleLevelTheSameWayTwice)
{
	const u32 ticks = 20000;
	const SSkirmishRun first = Play(ticks);
	const SSkirmishRun second = Play(ticks);
	ASSERT_NE(first.hash, 0u);
	EXPECT_EQ(first.hash, second.hash) << "the same start gives the same world";
	for (i32 n = 0; n < 2; ++n)
	{
		EXPECT_EQ(first.platoonMembers[n], second.platoonMembers[n]);
		EXPECT_EQ(first.attacks[n], second.attacks[n]);
		EXPECT_GT(first.platoonMembers[n], 0) << "player " << n << " filed its tanks into platoons";
		EXPECT_GT(first.attacks[n], 0) << "player " << n << " attacked";
		EXPECT_LT(first.distanceToEnemy[n][1], first.distanceToEnemy[n][0] / 2)
			<< "player " << n << "'s platoons drove towards the enemy";
		EXPECT_GT(first.designs[n], 0) << "player " << n << " has designs";
		EXPECT_GT(first.research[n], first.researchAtStart[n]) << "player " << n << " chose research";
		// The base: the builder placed at the start is the computer player's, and it raises the buildings of the
		// side by the names the computer player knows them by — power, the mining building of the side (the
		// refinery on side 1, the mine on side 2), both factories and the research centre. Once the base stands a
		// second builder comes for the works.
		EXPECT_GE(first.builders[n], 1) << "player " << n;
		EXPECT_LE(first.builders[n], 2) << "player " << n;
		EXPECT_EQ(first.builders[n], second.builders[n]) << "player " << n;
		EXPECT_EQ(first.unknownBuildings[n], 0) << "player " << n << " ordered only buildings the data names";
		const std::set<u32> base = {1, n == 0 ? 7u : 6u, 15};
		for (const u32 kind : base)
		{
			EXPECT_TRUE(first.kindsBuilt[n].count(kind)) << "player " << n << " built building kind " << kind;
		}
		EXPECT_EQ(first.kindsBuilt[n], second.kindsBuilt[n]);
		EXPECT_EQ(first.moneyAtEnd[n], second.moneyAtEnd[n]);
		// The real game: the builder raised the base; what the factories made and what the fighting cost is the
		// same in both runs.
		EXPECT_GE(first.buildingsBuilt[n], 3) << "player " << n << " built its base";
		EXPECT_EQ(first.buildingsBuilt[n], second.buildingsBuilt[n]);
		EXPECT_EQ(first.unitsGained[n], second.unitsGained[n]);
		EXPECT_EQ(first.unitsLost[n], second.unitsLost[n]);
	}
	// Both players raise both factories, and their military factories turn out units.
	for (i32 n = 0; n < 2; ++n)
	{
		EXPECT_TRUE(first.kindsBuilt[n].count(11) && first.kindsBuilt[n].count(12)) << "player " << n;
		EXPECT_GT(first.unitsGained[n], 0) << "player " << n << " produced units";
	}
	// The armed units fight: within the run's ticks a side loses units, the same ones in both runs (checked above).
	EXPECT_GT(first.unitsLost[0] + first.unitsLost[1], 0)
		<< "lost " << first.unitsLost[0] << " and " << first.unitsLost[1];
	EXPECT_LT(first.resources[1], first.resources[0]) << "the miners dug resources";
	EXPECT_EQ(first.resources[1], second.resources[1]);
}

// A game started after another one in the same process plays as the first game of the process: what the game before
// left pending (a full tick an alliance asked for at its end, path-search stamps near their wrap) is not carried over.
TEST_F(SkirmishTest, AGameStartedAfterAnotherGamePlaysAsTheFirstGame)
{
	InstallSessionHooks();
	const u32 ticks = 1500;
	const SSkirmishRun first = Play(ticks);
	ASSERT_NE(first.hash, 0u);

	// A different game: two computer players of its own set-up, run for a while, at whose end the two become allies.
	WorldSemaphore.acquire();
	TearDownSession();
	const i32 started = StartComputerGame("Sample", 2);
	(void)StartStopGameThread(0);
	for (i32 i = 0; started && i < 300; ++i)
	{
		(void)GameTick(0);
	}
	if (started && PlayerTable[0] && PlayerTable[1])
	{
		PlayerTable[0]->AllyWith(PlayerTable[1]->ownBit);
	}
	PushStamp = 0xFFF0;
	RegionSearchStamp = 0xFFF0;
	WorldSemaphore.release();
	ASSERT_EQ(FullTickRequest, 1);

	const SSkirmishRun again = Play(ticks);
	EXPECT_EQ(first.hash, again.hash) << "the game after another game is the same game";
	for (i32 n = 0; n < 2; ++n)
	{
		EXPECT_EQ(first.unitsGained[n], again.unitsGained[n]) << "player " << n;
		EXPECT_EQ(first.moneyAtEnd[n], again.moneyAtEnd[n]) << "player " << n;
	}
}

// The player presence of every block, counted again from its object list, is what the running game kept: the objects
// placed at the start, those made, moved, taken inside and destroyed in the fighting each count once.
TEST_F(SkirmishTest, TheBlocksPresenceCountsStayExactInARunningGame)
{
	InstallSessionHooks();
	const SSkirmishRun run = Play(3000);
	ASSERT_NE(run.hash, 0u);
	WorldSemaphore.acquire();
	i32 wrong = 0;
	i32 counted = 0;
	for (i32 block = 0; block < GridBlockCount; ++block)
	{
		u32 counts[16] = {};
		const CBlockObjectList* list = BlockObjectLists[block];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			CWorldObject* entry = list->items[i];
			if (!IsLiveObject(entry) || !IsOfClass(entry, eClassMapObject) ||
				!(entry->flags & CWorldObject::eFlagOnGrid))
			{
				continue;
			}
			CMapObject* object = static_cast<CMapObject*>(entry);
			CLevelPlayer* owner = object->GetLevelPlayer();
			const i32 index = owner ? owner->playerNumber : (object->HasPresenceMark() ? 15 : -1);
			if (index >= 0 && index < 16)
			{
				++counts[index];
			}
		}
		for (i32 p = 0; p < 16; ++p)
		{
			counted += static_cast<i32>(counts[p]);
			if (BlockPlayerCounts[block][p] != std::min<u32>(counts[p], 255))
			{
				++wrong;
				ADD_FAILURE() << "block " << block << " player " << p << ": kept " << +BlockPlayerCounts[block][p]
							  << ", counted " << counts[p];
			}
		}
	}
	WorldSemaphore.release();
	EXPECT_GT(counted, 10) << "the game has objects on the map";
	EXPECT_EQ(wrong, 0);
}

TEST_F(SkirmishTest, ABuilderOfTheSampleDataRaisesTheBuildingOfABuildOrder)
{
	ASSERT_EQ(Start(), 1);
	CLevelPlayer* levelPlayer = PlayerTable[0]->GetLevelPlayer(0);
	levelPlayer->SetMoney(8000);
	const CLevelMap* map = levelPlayer->GetLevelMap();
	const CStartPoint& start = map->description.startPoints[0];
	const auto [bx, by] = FreeLandCell(map->x0 + start.x, map->y0 + start.y - 3);
	CWorldObject* builder = PlaceDesignedUnit("RIR_Builder", levelPlayer, bx, by);
	ASSERT_NE(builder, nullptr);
	ASSERT_NE(static_cast<CScriptedUnit*>(builder)->script, nullptr) << "the builder runs the sample builder script";
	// A cell a few steps away where the power plant may stand.
	const i32 plant = ParameterDatabase.FindRecordIdByName("RIRBPP");
	CWorldObject* trial = CreateObjectFromDefinition(plant, levelPlayer, 1);
	ASSERT_NE(trial, nullptr);
	i32 cellX = -1;
	i32 cellY = -1;
	for (i32 r = 4; r < 12 && cellX < 0; ++r)
	{
		for (const auto& [dx, dy] : {std::pair{-r, 0}, std::pair{0, -r}, std::pair{r, 0}, std::pair{-r, -r}})
		{
			if (static_cast<CBuilding*>(trial)->TestPlacement(bx + dx, by + dy, 0, 0, 0))
			{
				cellX = bx + dx;
				cellY = by + dy;
				break;
			}
		}
	}
	trial->Release();
	ASSERT_GE(cellX, 0);
	const i32 moneyBefore = levelPlayer->money;
	CCommand* command = NewAICellCommand(28, cellX, cellY, 0, 0, plant);
	(void)static_cast<CActive*>(builder)->GiveCommand(command);
	command->Release();
	const auto plantAtCell = [&]() -> CBuilding*
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(levelPlayer->GetBuildingList(), i); ++i)
		{
			if (object->definitionId == plant && (object->position.x >> 8) == cellX &&
				(object->position.y >> 8) == cellY)
			{
				return static_cast<CBuilding*>(object);
			}
		}
		return nullptr;
	};
	i32 ticks = 0;
	for (; ticks < 3000 && !plantAtCell(); ++ticks)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
	ASSERT_NE(plantAtCell(), nullptr) << "the power plant stands after " << ticks << " ticks";
	EXPECT_LT(levelPlayer->money, moneyBefore) << "the building was paid for";
}

TEST_F(SkirmishTest, AComputerPlayersScriptNamedByTheSetUpIsLoadedAndTickedByItsPlanner)
{
	// A script that counts its runs in its second word.
	SHeaderFields header;
	header.name = "Counter";
	header.value = 1;
	header.hasGuid = true;
	header.guid = {0x5A3D6E47, 0x1C2B, 0x4A10, {0x80, 0x02, 0, 0, 0, 0, 0, 1}};
	const std::vector<u8> body = AssembleBody(R"(
variables 8
state s0
code
s0: 0x1600 ecx, [esp+4]
    0x1600 eax, [ecx+4]
    0x300 eax, 1
    0x1600 [ecx+4], eax
    0x1600 eax, 0
    0x1B00 4
)");
	ASSERT_EQ(WriteFileBytes(DataFile("Scripts\\AIPlayers\\Counter.eco"), EncodeDataFile(header, body, false)), 1);
	BuildDefault();
	// Player 1's name climbs out of the folder: refused as a missing script is, and the game still starts.
	ASSERT_EQ(Start({"Counter", "..\\AIPlayers\\Counter"}), 1);
	CPlayerAI* named = PlayerAIOf(PlayerTable[0]->GetLevelPlayer(0));
	CPlayerAI* refused = PlayerAIOf(PlayerTable[1]->GetLevelPlayer(0));
	ASSERT_NE(named->Script, nullptr);
	EXPECT_EQ(refused->Script, nullptr);
	const i32 runs = static_cast<i32>(named->Script->Variables()[1]);
	EXPECT_GE(runs, 1) << "ticked once when loaded";
	for (i32 tick = 0; tick < 200; ++tick)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
	EXPECT_GT(static_cast<i32>(named->Script->Variables()[1]), runs) << "the planner ticks it";
}

/** Runs @p ticks ticks of the game in progress, each under the world semaphore. */
void RunTicks(u32 ticks)
{
	for (u32 i = 0; i < ticks; ++i)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
}

/** The live units of @p levelPlayer made from the definition called @p name. */
i32 CountUnitsOf(CLevelPlayer* levelPlayer, const char* name)
{
	const i32 definition = ParameterDatabase.FindRecordIdByName(name);
	i32 count = 0;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
	{
		count += unit->definitionId == definition ? 1 : 0;
	}
	return count;
}

// The start the headless runner and the level command use: the sides come from the sample level's start points (it
// fixes RIR and ED), and the first game type of the data runs as the level's mission script. Its first tick gives
// each player the default money of the type and two default units (the side's builder) and makes all players enemies.
TEST_F(SkirmishTest, TheGameTypeStartsTheCustomGameOnTheLevel)
{
	InstallSessionHooks();
	struct SCase
	{
		i32 computers;
		i32 firstKind;
	} cases[] = {{0, 1}, {2, 2}};
	for (const SCase& c : cases)
	{
		WorldSemaphore.acquire();
		TearDownSession();
		const i32 started = c.computers ? StartComputerGame("Sample", c.computers) : StartLevelGame("Sample");
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		ASSERT_EQ(started, 1) << c.computers;
		ASSERT_NE(PlayerTable[0], nullptr);
		ASSERT_NE(PlayerTable[1], nullptr);
		EXPECT_EQ(PlayerTable[2], nullptr);
		EXPECT_EQ(PlayerTable[0]->race, 1);
		EXPECT_EQ(PlayerTable[1]->race, 2);
		EXPECT_EQ(PlayerTable[0]->kind, c.firstKind);
		EXPECT_EQ(PlayerTable[1]->kind, 2);
		EXPECT_EQ(GameController != nullptr, c.computers == 0) << "a controller only for a human";
		ASSERT_NE(MissionScriptTable[0], nullptr);
		EXPECT_NE(MissionScriptTable[0]->instance, nullptr) << "the game type is the level's mission script";
		RunTicks(3);
		const char* const builders[2] = {"RIRUBU1", "EDUBU1"};
		for (i32 n = 0; n < 2; ++n)
		{
			CLevelPlayer* levelPlayer = PlayerTable[n]->GetLevelPlayer(0);
			EXPECT_EQ(levelPlayer->money, 10000) << "the game type's default money, player " << n;
			EXPECT_EQ(CountUnitsOf(levelPlayer, builders[n]), 2) << "the default units, player " << n;
			EXPECT_NE(PlayerTable[n]->enemyMask & PlayerTable[1 - n]->ownBit, 0) << "player " << n;
			if (PlayerTable[n]->kind == 2)
			{
				ASSERT_NE(PlayerAIOf(levelPlayer), nullptr);
				EXPECT_EQ(PlayerAIOf(levelPlayer)->Features2 & 0x8, 0u)
					<< "the game type's computer players order no sappers";
			}
		}
		if (c.computers)
		{
			// Every five minutes the game type has the computer players attack at once with what they have (at their
			// units limit their platoons never filled up, and a beaten side was never finished). Word 26 counts the
			// watches (every 20 ticks) since the last time.
			u32& watches = MissionScriptTable[0]->instance->Variables()[26];
			EXPECT_LT(watches, 300u);
			for (i32 n = 0; n < 2; ++n)
			{
				// As an attack leaves it.
				PlayerAIOf(PlayerTable[n]->GetLevelPlayer(0))->Features &= ~0x10000000u;
			}
			RunTicks(21);
			EXPECT_EQ(PlayerAIOf(PlayerTable[0]->GetLevelPlayer(0))->Features & 0x10000000, 0u) << "not yet";
			watches = 299;
			RunTicks(21);
			EXPECT_EQ(watches, 0u);
			for (i32 n = 0; n < 2; ++n)
			{
				EXPECT_NE(PlayerAIOf(PlayerTable[n]->GetLevelPlayer(0))->Features & 0x10000000, 0u) << "player " << n;
			}
		}
	}
	// The level has two start points: three computer players find no place.
	WorldSemaphore.acquire();
	EXPECT_EQ(StartComputerGame("Sample", 3), 0);
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
}

// The game type's watch: a player with neither units nor buildings is defeated and out of the game; the last one
// left wins, which the headless report states with the tick the game ended.
TEST_F(SkirmishTest, ThePlayerLeftAloneWinsAndTheReportSaysSo)
{
	// Player 1's units and buildings go before the watch looks for the first time.
	InstallSessionHooks();
	WorldSemaphore.acquire();
	TearDownSession();
	ResetObjectIds();
	ASSERT_EQ(StartComputerGame("Sample", 2), 1);
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	RunTicks(2);
	CLevelPlayer* loser = PlayerTable[1]->GetLevelPlayer(0);
	for (CLazyList* list : {*loser->GetUnitList(), *loser->GetBuildingListAddress()})
	{
		std::vector<CWorldObject*> objects;
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			objects.push_back(object);
		}
		WorldSemaphore.acquire();
		for (CWorldObject* object : objects)
		{
			object->Kill(0, 0);
		}
		WorldSemaphore.release();
	}
	EXPECT_EQ(FindGameWinner(), -2) << "the game goes on until the game type has looked";
	RunTicks(40);
	EXPECT_EQ(FindGameWinner(), 0);
	EXPECT_EQ(PlayerAIOf(PlayerTable[1]->GetLevelPlayer(0))->Features & 1, 0u) << "the loser's computer player stops";
}

/** What the headless report says of one player at its last line, and the most buildings any of its lines gave. */
struct SReportedPlayer
{
	i32 units = -1;
	i32 buildings = -1;
	i32 mostBuildings = -1;
	i32 money = -1;
	i32 mined = -1;
	i32 research = -1;
	i32 produced = -1;
	i32 lost = -1;
	bool out = false; ///< beaten: the line ends with "out"
};

/** The report of a headless game of @p players computer players on @p level over @p ticks ticks: its text, and each
 * player's last line. */
std::string ReportOfSkirmish(const char* level, i32 players, u32 ticks, std::vector<SReportedPlayer>& last)
{
	std::string text;
	std::FILE* report = std::tmpfile();
	EXPECT_NE(report, nullptr);
	if (!report)
	{
		return text;
	}
	SHeadlessRun run;
	run.ticks = ticks;
	run.reportEvery = 2000;
	run.report = report;
	EXPECT_EQ(RunHeadlessGame(level, players, run), 1) << level;
	std::rewind(report);
	last.assign(static_cast<size_t>(players), SReportedPlayer());
	char line[256];
	while (std::fgets(line, sizeof line, report))
	{
		text += line;
		u32 tick = 0;
		i32 number = -1;
		char side[8] = {};
		SReportedPlayer p;
		if (std::sscanf(
				line,
				"tick %u player %d side %7s units %d buildings %d money %d mined %d research %d produced %d lost %d",
				&tick, &number, side, &p.units, &p.buildings, &p.money, &p.mined, &p.research, &p.produced,
				&p.lost) == 10 &&
			number >= 0 && number < players)
		{
			p.mostBuildings = std::max(p.buildings, last[static_cast<size_t>(number)].mostBuildings);
			p.out = std::strstr(line, " out\n") != nullptr;
			last[static_cast<size_t>(number)] = p;
		}
	}
	std::fclose(report);
	return text;
}

// Computer players play the shipped skirmish maps from the game type's start (builders and money at each start
// point): each builds its base, its miners or container transporters bring in money, its research completes and its
// factories turn out units beyond the two builders it started with; and the same start plays the same way twice.
// Twenty minutes of game time on Highlands (two players, who meet and fight by then) and on Crossroads with its four
// players, each twice: about 50 s in the sanitized build, the time the players need to meet.
TEST_F(SkirmishTest, ComputerPlayersBuildMineResearchProduceAndFightOnTheSkirmishMaps)
{
	// The skirmish maps as the data builder writes them beside the sample data.
	CDataSet data(DataRoot());
	AddSkirmishMaps(data);
	ASSERT_EQ(data.GetFailures(), 0);
	BuildDefault();
	InstallSessionHooks();
	struct SCase
	{
		const char* level;
		i32 players;
		bool fight; ///< units are lost within the run
	} cases[] = {{"Highlands", 2, true}, {"Crossroads", 4, false}};
	for (const SCase& c : cases)
	{
		std::vector<SReportedPlayer> first;
		std::vector<SReportedPlayer> second;
		const std::string text = ReportOfSkirmish(c.level, c.players, 24000, first);
		EXPECT_EQ(ReportOfSkirmish(c.level, c.players, 24000, second), text) << c.level << ": the same game twice";
		i32 lost = 0;
		for (i32 n = 0; n < c.players; ++n)
		{
			// Crossroads' third start point seats side LC, whose buildings come by lifter, a class that only the
			// program (and app_tests' ShippedSkirmishTest, which plays LC's base) links in.
			if (std::string(c.level) == "Crossroads" && n == 2)
			{
				continue;
			}
			const SReportedPlayer& p = first[static_cast<size_t>(n)];
			// The base stood at some time: by the end the enemy may have torn it down.
			EXPECT_GE(p.mostBuildings, 5) << c.level << " player " << n << " built its base\n" << text;
			EXPECT_GT(p.mined, 0) << c.level << " player " << n << " mined";
			// A player beaten within the run may not have got so far (side ED on Highlands, which mines little).
			if (!p.out)
			{
				EXPECT_GT(p.research, 0) << c.level << " player " << n << " completed research";
			}
			EXPECT_GT(p.produced, 6) << c.level << " player " << n << "'s factories produced";
			lost += p.lost;
		}
		if (c.fight)
		{
			EXPECT_GT(lost, 0) << c.level << ": the players fought\n" << text;
		}
	}
}

// The headless runner's report: a line per player every N ticks with what the game counted, the same in two runs of
// the same start, and the end line.
TEST_F(SkirmishTest, TheHeadlessReportIsTheSameInTwoRuns)
{
	std::string texts[2];
	for (std::string& text : texts)
	{
		std::FILE* report = std::tmpfile();
		ASSERT_NE(report, nullptr);
		SHeadlessRun run;
		run.ticks = 400;
		run.reportEvery = 200;
		run.report = report;
		ASSERT_EQ(RunHeadlessGame("Sample", 2, run), 1);
		std::rewind(report);
		char line[256];
		while (std::fgets(line, sizeof line, report))
		{
			text += line;
		}
		std::fclose(report);
	}
	EXPECT_EQ(texts[0], texts[1]);
	EXPECT_NE(texts[0].find("tick 6200 player 0 side RIR units 4 buildings 3 money "), std::string::npos) << texts[0];
	EXPECT_NE(texts[0].find("tick 6200 player 1 side ED units 4 buildings 1 money "), std::string::npos) << texts[0];
	EXPECT_NE(texts[0].find("no winner yet at tick 6544\n"), std::string::npos) << texts[0];
}

// A factory of the sample data makes its unit on a cell of its own footprint and lets it out on the cell beside
// it: the points of the sample buildings' models lie where the boxes put the building (they once lay three cells
// off, so that every unit a factory made waited for ever outside a building it was not in).
TEST_F(SkirmishTest, TheSampleFactoriesMakeTheirUnitsInsideAndLetThemOutBeside)
{
	ASSERT_EQ(Start(), 1);
	CLevelPlayer* levelPlayer = PlayerTable[0]->GetLevelPlayer(0);
	const CLevelMap* map = levelPlayer->GetLevelMap();
	const CStartPoint& start = map->description.startPoints[0];
	for (const char* name : {"RIRBFA", "RIRBBA", "EDBFA", "EDBBA"})
	{
		const i32 definition = ParameterDatabase.FindRecordIdByName(name);
		ASSERT_GE(definition, 0) << name;
		CWorldObject* object = CreateObjectFromDefinition(definition, levelPlayer, 0);
		ASSERT_NE(object, nullptr) << name;
		CBuilding* building = static_cast<CBuilding*>(object);
		i32 placed = 0;
		for (i32 r = 3; r < 14 && !placed; ++r)
		{
			for (i32 dx = -r; dx <= r && !placed; dx += r)
			{
				const i32 x = map->x0 + start.x + dx;
				const i32 y = map->y0 + start.y + r;
				placed = building->TestPlacement(x, y, 0, 0, 0) && building->PlaceAtCell(x, y, 0, 0, 1);
			}
		}
		ASSERT_TRUE(placed) << name;
		const auto footprint = [&](i32 x, i32 y)
		{
			CMapObjectHolder holder;
			return FindStaticObjectInCell(x, y, 0, holder) == object;
		};
		CPosition inside;
		CPosition exit;
		u8 heading = 0;
		building->GetAnchorPoint(inside, heading);
		building->GetExitPoint(exit, heading);
		EXPECT_TRUE(footprint(inside.x >> 8, inside.y >> 8)) << name << ": the unit is made inside";
		EXPECT_FALSE(footprint(exit.x >> 8, exit.y >> 8)) << name << ": the exit lies outside";
		EXPECT_LE(std::max(std::abs((exit.x >> 8) - (inside.x >> 8)), std::abs((exit.y >> 8) - (inside.y >> 8))), 1)
			<< name << ": the exit is the cell beside the door";
		building->Release();
	}
}

// Every side's default unit, as the game type names it at the start of a custom game (chassis, and for side 3 its
// gun, no ammunition), is made from the sample data and stands at its cell, the gun loaded with its default shells.
// (Side 3's gun once asked for an ammunition part that nobody names: side 3 started with no unit, the game type
// found it without units and buildings at its first look and put it out, and its computer player never played.)
TEST_F(SkirmishTest, EverySidesDefaultUnitIsMadeFromItsNames)
{
	ASSERT_EQ(Start(), 1);
	CLevelPlayer* levelPlayer = PlayerTable[0]->GetLevelPlayer(0);
	const CLevelMap* map = levelPlayer->GetLevelMap();
	const CStartPoint& start = map->description.startPoints[0];
	const struct
	{
		const char* chassis;
		const char* weapon;
	} defaults[] = {{"RIRUBU1", nullptr}, {"EDUBU1", nullptr}, {"LCUOB1", "LCSOB1"}};
	for (const auto& d : defaults)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(d.chassis);
		ASSERT_GE(design.chassis, 0) << d.chassis;
		EXPECT_TRUE(IsClassId(static_cast<u32>(GetDefinitionValue(design.chassis, 0, 0)), eClassMovingUnit))
			<< d.chassis;
		if (d.weapon)
		{
			const i32 weapon = ParameterDatabase.FindRecordIdByName(d.weapon);
			ASSERT_GE(weapon, 0) << d.weapon;
			EXPECT_TRUE(TargetMaskMatches(GetDefinitionValue(design.chassis, 27, 0), GetDefinitionValue(weapon, 15, 0)))
				<< d.weapon << " fits the first slot of " << d.chassis;
			EXPECT_EQ(GetDefinitionValue(weapon, 16, 0), 0) << d.weapon << " takes no ammunition part";
			design.slots[0].part = weapon;
		}
		CWorldObject* unit = CreateObjectWithParts(design, levelPlayer);
		ASSERT_NE(unit, nullptr) << d.chassis;
		const auto [x, y] = FreeLandCell(map->x0 + start.x, map->y0 + start.y + 4);
		ASSERT_GE(x, 0);
		EXPECT_TRUE(static_cast<CMovingUnit*>(unit)->PlaceAtCell(x, y, 0, 0, 1)) << d.chassis;
		if (d.weapon)
		{
			const CWorldObject* gun = static_cast<CMovingUnit*>(unit)->GetWeapon(0);
			EXPECT_TRUE(gun && static_cast<const CWeapon*>(gun)->ammoRecord != -1)
				<< d.weapon << " is mounted with its default shells";
		}
		unit->Release();
	}
}

// A ground tank of the sample data reaches an enemy building from beside it: its gun elevates from the horizontal up.
// (Marked as a part of flying carriers, it once aimed only downwards, so that a tank beside a building or below a
// slope never fired, and no base was ever destroyed.)
TEST_F(SkirmishTest, AGroundTanksGunReachesABuildingBesideIt)
{
	ASSERT_EQ(Start(), 1);
	CLevelPlayer* own = PlayerTable[0]->GetLevelPlayer(0);
	CLevelPlayer* enemy = PlayerTable[1]->GetLevelPlayer(0);
	CWorldObject* headquarters = nullptr;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(enemy->GetBuildingList(), i); ++i)
	{
		headquarters = headquarters ? headquarters : building;
	}
	ASSERT_NE(headquarters, nullptr);
	const i32 hx = headquarters->position.x >> 8;
	const i32 hy = headquarters->position.y >> 8;
	const std::pair<i32, i32> cell = FreeLandCell(hx, hy + 3);
	ASSERT_GE(cell.first, 0);
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName("RIR_Tank0");
	design.slots[0].part = ParameterDatabase.FindRecordIdByName("RIR_Cannon0");
	design.slots[0].subPart = ParameterDatabase.FindRecordIdByName("CannonShell");
	ASSERT_GE(design.chassis, 0);
	ASSERT_GE(design.slots[0].part, 0);
	CWorldObject* tank = CreateObjectWithParts(design, own);
	ASSERT_NE(tank, nullptr);
	ASSERT_TRUE(static_cast<CMovingUnit*>(tank)->PlaceAtCell(cell.first, cell.second, 0, 0, 1));
	CWorldObject* gun = static_cast<CMovingUnit*>(tank)->GetWeapon(0);
	ASSERT_NE(gun, nullptr) << "the cannon fits the tank's slot";
	EXPECT_EQ(static_cast<CWeapon*>(gun)->CanHitObject(headquarters), CWeapon::eReachCanHit)
		<< "the headquarters at " << hx << "," << hy << " from " << cell.first << "," << cell.second;
	tank->Release();
}

namespace
{
/**
 * A tank of player 0 (@p armed: with its cannon and the cannon's shells, as a factory fits them) placed on the free
 * land three cells beside the player's first building; null, with a failure, when none could be placed. The caller
 * releases it.
 */
CWorldObject* PlaceOwnTank(bool armed)
{
	CLevelPlayer* own = PlayerTable[0]->GetLevelPlayer(0);
	CWorldObject* base = nullptr;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(own->GetBuildingList(), i); ++i)
	{
		base = base ? base : building;
	}
	const std::pair<i32, i32> cell =
		base ? FreeLandCell((base->position.x >> 8) + 3, base->position.y >> 8) : std::pair<i32, i32>{-1, -1};
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName("RIR_Tank0");
	if (armed)
	{
		design.slots[0].part = ParameterDatabase.FindRecordIdByName("RIR_Cannon0");
		design.slots[0].subPart = ParameterDatabase.FindRecordIdByName("CannonShell");
	}
	CWorldObject* tank = cell.first >= 0 ? CreateObjectWithParts(design, own) : nullptr;
	if (tank && !static_cast<CMovingUnit*>(tank)->PlaceAtCell(cell.first, cell.second, 0, 0, 1))
	{
		tank->Release();
		tank = nullptr;
	}
	if (!tank)
	{
		ADD_FAILURE() << "no tank could be placed beside player 0's base";
	}
	return tank;
}
} // namespace

// A design's ammunition rides on its weapon as the weapon's sub-part and is updated with it every tick. It is no shot:
// it once took a flight step from the map's corner and burst there every tick, so that a game of a few hundred armed
// tanks piled up tens of thousands of explosions in the corner's block and spent most of its tick on them.
TEST_F(SkirmishTest, AnArmedTanksAmmunitionNeverBurstsOnTheMap)
{
	ASSERT_EQ(Start(), 1);
	CWorldObject* tank = PlaceOwnTank(true);
	ASSERT_NE(tank, nullptr);
	CWorldObject* gun = static_cast<CMovingUnit*>(tank)->GetWeapon(0);
	ASSERT_NE(gun, nullptr);
	CWorldObject* ammunition = gun->GetPart(0);
	ASSERT_TRUE(IsOfClass(ammunition, eClassMissile)) << "the design's shells ride on the cannon";
	auto cornerExplosions = []
	{
		i32 count = 0;
		const CBlockObjectList* list = BlockObjectLists[0];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			count += IsOfClass(list->items[i], eClassExplosion) ? 1 : 0;
		}
		return count;
	};
	const i32 before = cornerExplosions();
	RunTicks(40);
	WorldSemaphore.acquire();
	EXPECT_EQ(cornerExplosions(), before) << "explosions in the map's corner block";
	EXPECT_EQ(gun->GetPart(0), ammunition) << "the shells stay on the cannon";
	EXPECT_EQ(ammunition->flags & CWorldObject::eFlagOnGrid, 0u);
	WorldSemaphore.release();
	tank->Release();
}

// The weather's strikes of the sample data: a lightning hits what stands in its cell at once, a meteor falls from the
// sky onto its cell and bursts. Neither stays on the map (they once had no flight: every strike of a storm stood where
// it struck for the rest of the game, and a long game gathered some thousands in its storm's blocks).
TEST_F(SkirmishTest, TheWeathersStrikesHitAndLeaveNoMissileBehind)
{
	ASSERT_EQ(Start(), 1);
	// The strikes are launched through the service the program's start-up installs.
	InstallProgramServices();
	CLevelPlayer* own = PlayerTable[0]->GetLevelPlayer(0);
	CWorldObject* tank = PlaceOwnTank(false);
	ASSERT_NE(tank, nullptr);
	CMapObject* struck = static_cast<CMapObject*>(tank);
	auto missiles = []
	{
		i32 count = 0;
		for (const CBlockObjectList* list : BlockObjectLists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				count += IsOfClass(list->items[i], eClassMissile) ? 1 : 0;
			}
		}
		return count;
	};
	struct SStrike
	{
		const char* name;
		bool meteor;
	};
	for (const SStrike& strike : {SStrike{"lightning", false}, SStrike{"meteor", true}})
	{
		SCOPED_TRACE(strike.name);
		WorldSemaphore.acquire();
		const u16 before = struck->hitPoints;
		const i32 missilesBefore = missiles();
		CLevelMap* level = own->GetLevelMap();
		const i32 x = struck->position.x >> 8;
		const i32 y = struck->position.y >> 8;
		if (strike.meteor)
		{
			level->MeteorStrike(x, y, 10);
		}
		else
		{
			level->LightningStrike(x, y, 10);
		}
		WorldSemaphore.release();
		RunTicks(60);
		WorldSemaphore.acquire();
		EXPECT_LT(struck->hitPoints, before) << "the tank in the struck cell";
		EXPECT_LE(missiles(), missilesBefore) << "missiles on the map after the strike";
		WorldSemaphore.release();
	}
	tank->Release();
}
