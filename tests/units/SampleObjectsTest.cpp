// The sample level with its walls, mine and artefacts: it loads them, and units drive across it the same way twice.
#include "MoveFixture.h"
#include "base/CountedString.h"
#include "editor/LevelObjectText.h"
#include "level/LevelFixture.h"
#include "objects/Mine.h"
#include "units/MovingUnit.h"
#include "world/GameRandom.h"

#include <cstring>
#include <vector>

class CSampleObjectsTest : public CLevelFixture
{
protected:
	/** A land unit with a track mark that every dusty cell takes. */
	i32 DefineTracker()
	{
		i32 mark[24] = {};
		mark[0] = 0x20401;
		mark[7] = mark[9] = mark[11] = mark[13] = -1;
		mark[21] = 5;
		const i32 markId = ParameterDatabase.AddRecord(0x7D, "SampleObjectsTrack", mark, 24, "TestModel");
		SMoverDefinition tank;
		const i32 steps[7] = {8, 10, 12, 14, 0, 0, 0};
		std::memcpy(tank.stepTimes, steps, sizeof(steps));
		tank.effects[4] = markId;
		return CMoveWorldTest::DefineMover("SampleObjectsTank", tank, 0x7E);
	}

	/** Three units sent across the level's middle from fixed cells; every tick the level ticks and the units step.
	 * Answers a trace of their positions, headings and states after every tick. */
	std::vector<i32> DriveAcross(i32 definition)
	{
		std::vector<i32> trace;
		SetGameRandomSeed(1);
		GameTickCounter = 0;
		const i32 from[3][2] = {{20, 70}, {22, 70}, {20, 72}};
		std::vector<CMovingUnit*> units;
		for (const auto& cell : from)
		{
			CMovingUnit* unit = new CMovingUnit;
			EXPECT_EQ(unit->InitFromDefinition(definition), 1);
			unit->Setup(-1);
			EXPECT_EQ(unit->PlaceAtCell(cell[0], cell[1], 0, 0, 1), 1);
			unit->SetUnitCommandPoint(2, 70, 20, 0);
			units.push_back(unit);
		}
		CLevelMap* map = LevelTable[0];
		for (i32 tick = 0; tick < 600; ++tick)
		{
			++GameTickCounter;
			EXPECT_EQ(map->Tick(static_cast<u32>(tick % 4)), 0);
			for (CMovingUnit* unit : units)
			{
				unit->MoveStep();
				trace.push_back(unit->position.x | (unit->position.y << 16));
				trace.push_back(unit->direction | (unit->unitState << 8));
			}
		}
		for (CMovingUnit* unit : units)
		{
			unit->RemoveFromMap(1);
			unit->Release();
		}
		return trace;
	}
};

TEST_F(CSampleObjectsTest, TheSampleLevelPlacesItsWallsMineAndArtefacts)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* map = LevelTable[0];
	const i32 walls[4][2] = {{80, 86}, {81, 86}, {82, 86}, {82, 87}};
	for (const auto& cell : walls)
	{
		CWorldObject* piece = ObjectAt(cell[0], cell[1], 0);
		ASSERT_NE(piece, nullptr) << cell[0] << "," << cell[1];
		ASSERT_EQ(piece->GetTypeId(), 0x201u);
		EXPECT_TRUE(static_cast<CPassiveObject*>(piece)->IsWallPiece());
	}
	EXPECT_EQ(CPassiveObject::GetNeighbourWallMask(81, 86), 2 | 8);
	EXPECT_EQ(CPassiveObject::GetNeighbourWallMask(82, 86), 4 | 8);

	CRefHolder<CMine> mine;
	ASSERT_NE(FindMineInCell(86, 86, 0, mine), 0);
	ASSERT_NE(mine.Get(), nullptr);
	EXPECT_EQ(mine.Get()->owner, PlayerTable[1]->GetLevelPlayer(0)) << "the mine is the second player's";
	EXPECT_EQ(mine.Get()->GetVisibilityMask(), PlayerTable[1]->GetLevelPlayer(0)->visionMask);
	CCountedString line;
	ASSERT_EQ(WriteObjectLine(mine.Get(), 0, 0, line), 1);
	EXPECT_STREQ(line.Text(), "86, 86, 0, 0, 1, 100, 0, 0, -1 SampleMine") << "the line keeps the mine's player";

	for (const i32 y : {46, 48})
	{
		CWorldObject* artefact = ObjectAt(10, y, 0);
		ASSERT_NE(artefact, nullptr) << y;
		EXPECT_EQ(artefact->GetTypeId(), 0x1020201u) << y;
	}

	// The level runs with them: nobody comes near, so nothing goes off and nothing is taken.
	for (i32 tick = 0; tick < 100; ++tick)
	{
		++GameTickCounter;
		EXPECT_EQ(map->Tick(static_cast<u32>(tick % 4)), 0);
	}
	CRefHolder<CMine> still;
	EXPECT_NE(FindMineInCell(86, 86, 0, still), 0);
	EXPECT_NE(ObjectAt(10, 46, 0), nullptr);
}

TEST_F(CSampleObjectsTest, UnitsDriveAcrossTheSampleLevelTheSameWayTwice)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	const i32 tank = DefineTracker();
	const std::vector<i32> first = DriveAcross(tank);
	RemoveAllLevels();
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	const std::vector<i32> second = DriveAcross(tank);
	ASSERT_EQ(first.size(), second.size());
	EXPECT_TRUE(first == second) << "the same orders on the same level give the same moves";
	// They got under way.
	EXPECT_NE(first[first.size() - 2], first[0]);
}
