// Faults that only whole games showed, each played after the program's own start-up on the shipped data set: the
// computer players' designs, orders and decisions, aircraft and miners under the orders of a running game.
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/UnitDesign.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace
{
class WholeGameTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		// The data set as the data builder writes it: the sample data and the skirmish maps.
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet([](CDataSet& data) { AddSkirmishMaps(data); }));
		ASSERT_EQ(ProgramStartUp(), 1);
	}
	void TearDown() override
	{
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		TearDownSession();
		(void)DeleteGameController();
		GameMode = eModeStartUp;
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}

	/** Starts @p players computer players on @p level as `orvale --headless --players` does; 1 when it started. */
	static i32 Start(const char* level, i32 players)
	{
		WorldSemaphore.acquire();
		TearDownSession();
		ResetObjectIds();
		SetGameRandomSeed(1);
		const i32 started = StartComputerGame(level, players);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return started;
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

	static CLevelPlayer* LevelPlayerOf(i32 n) { return PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr; }

	/** The nearest free land cell to (@p x, @p y) within 16 cells; x -1 when there is none. */
	static std::pair<i32, i32> FreeLandCell(i32 x, i32 y)
	{
		for (i32 r = 0; r < 16; ++r)
		{
			for (i32 dy = -r; dy <= r; ++dy)
			{
				for (i32 dx = -r; dx <= r; ++dx)
				{
					const i32 cx = x + dx;
					const i32 cy = y + dy;
					if (IsGridCell(cx, cy, 0) && RegionAt(cx, cy, 0) &&
						GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0)
					{
						return {cx, cy};
					}
				}
			}
		}
		return {-1, -1};
	}

	/** A unit of chassis @p chassis with @p weapon in its first slot, made as a factory makes it, for player @p n
	 * at the free cell nearest (@p x, @p y); null when it could not be made or placed. */
	static CMovingUnit* MakeUnit(const char* chassis, const char* weapon, i32 n, i32 x, i32 y)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis);
		design.slots[0].part = weapon ? ParameterDatabase.FindRecordIdByName(weapon) : -1;
		CWorldObject* unit = CreateObjectWithParts(design, LevelPlayerOf(n));
		if (!unit)
		{
			return nullptr;
		}
		const auto [cx, cy] = FreeLandCell(x, y);
		const i32 placed = static_cast<CMovingUnit*>(unit)->PlaceAtCell(cx, cy, 0, 0, 1);
		unit->Release();
		return placed ? static_cast<CMovingUnit*>(unit) : nullptr;
	}

	/** Queues a move order to cell (@p x, @p y) for @p unit as a click on the ground queues it for the next tick. */
	static void OrderMove(CMovingUnit* unit, i32 x, i32 y)
	{
		CCommand* command = new CCommand(7);
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		CLazyList units;
		unit->AddRef();
		units.Add(unit);
		WorldSemaphore.acquire();
		static_cast<CLevelPlayer*>(unit->GetLevelPlayer())->QueueCommand(command, &units);
		WorldSemaphore.release();
		units.SetSize(0, -1, 0);
		command->Release();
	}

	/** Player @p n's start point on the level, in cells. */
	static std::pair<i32, i32> StartCellOf(i32 n)
	{
		const CLevelMap* map = LevelPlayerOf(n)->GetLevelMap();
		const CStartPoint& start = map->description.startPoints[n];
		return {map->x0 + start.x, map->y0 + start.y};
	}
};
} // namespace

/** Player @p n's first working building of kind @p kind, or null. */
CBuilding* WorkingBuildingOf(CLevelPlayer* levelPlayer, i32 kind)
{
	for (i32 i = 0; CWorldObject* object = NextLiveObject(levelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* building = IsOfClass(object, eClassBuilding) ? static_cast<CBuilding*>(object) : nullptr;
		if (building && building->buildingKind == kind && building->working)
		{
			return building;
		}
	}
	return nullptr;
}

// Guards the fault where an aircraft that a factory let out stood in its cell and at its height for good under
// every order: driving out over the ground it closed the lowest air layer of each cell it crossed into, and so of
// the cell it stopped on, to its own take-off (all the gunships of a long game stood still under attack orders).
TEST_F(WholeGameTest, AGunshipOutOfAFactoryTakesOffUnderAMoveOrder)
{
	ASSERT_EQ(Start("Sample", 2), 1);
	CLevelPlayer* levelPlayer = LevelPlayerOf(0);
	CBuilding* factory = nullptr;
	for (i32 t = 0; t < 12000 && !factory; t += 100)
	{
		RunTicks(100);
		factory = WorkingBuildingOf(levelPlayer, 6);
	}
	ASSERT_NE(factory, nullptr) << "the computer player raised its military factory";
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName("RIR_Gunship");
	design.slots[0].part = ParameterDatabase.FindRecordIdByName("RIR_AirCannon0");
	WorldSemaphore.acquire();
	const i32 number = PlayerTable[0]->AddDesign(design);
	levelPlayer->SetMoney(50000);
	(void)factory->OrderProduction(number, 1);
	WorldSemaphore.release();
	// The first gunship the factory lets out (the computer player orders its own too), at rest outside.
	CMovingUnit* gunship = nullptr;
	for (i32 t = 0; t < 20000 && !gunship; t += 10)
	{
		RunTicks(10);
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
		{
			CMovingUnit* unit = static_cast<CMovingUnit*>(object);
			if (object->definitionId == design.chassis && !(unit->flags & CMovingUnit::eInsideBuilding) &&
				unit->unitState == 0)
			{
				gunship = unit;
				break;
			}
		}
	}
	ASSERT_NE(gunship, nullptr) << "the factory let a gunship out";
	gunship->AddRef();
	EXPECT_TRUE(gunship->flags & CMovingUnit::eLanded) << "it stands on the ground as a landed aircraft";
	const i32 cell[2] = {gunship->CellX(), gunship->CellY()};
	const i32 height = gunship->position.z & 0x1FFF;
	OrderMove(gunship, cell[0] + 8, cell[1] + 4);
	RunTicks(200);
	EXPECT_TRUE(gunship->CellX() != cell[0] || gunship->CellY() != cell[1]) << "it flew off";
	EXPECT_NE(gunship->position.z & 0x1FFF, height) << "it rose";
	gunship->Release();
}
