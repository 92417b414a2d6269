/*
 * Runs builders tick by tick through their work states and compares the state sequence with what
 * the map holds afterwards. A test usually defines a builder with known times, gives it a job and
 * then a command, 26 for cell jobs and 25 for buildings, and steps it until state 0. Work is done
 * in state 68, state 67 waits for money and 69 plays the end animation. Work commands carry zero
 * coordinates because the place comes from the job, and a builder that is not at a work position
 * does not start.
 */
#include "ai/PlayerAI.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "units/Builder.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
// Holds a saved builder between writing and reading. The streams work on the addresses of data and
// size, and the destructor frees the block, so copies are ruled out.
struct SWorkBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SWorkBytes() = default;
	SWorkBytes(const SWorkBytes&) = delete;
	SWorkBytes& operator=(const SWorkBytes&) = delete;
	~SWorkBytes() { FreeMemory(data); }
};

/** Times and frames of the test builder. */
struct SBuilderValues
{
	i32 tunnelBase = 20;
	i32 cellTime = 5;
	i32 levellingRate = 32;
	i32 tunnelTime = 12;
	i32 wall = -1; ///< wall definition id
};

class CBuilderWorkTest : public CMoveWorldTest
{
protected:
	// Fills the 81 words of a builder record by hand; words not named here stay 0. Each call adds
	// a new record, so builders with different values can be made in one test.
	i32 DefineBuilder(const SBuilderValues& v)
	{
		i32 words[81] = {};
		words[0] = 0x2c00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = 100;
		words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		const i32 steps[7] = {16, 16, 24, 32, 0, 0, 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		words[50] = v.wall;
		words[52] = -1;
		words[53] = v.tunnelBase;
		words[54] = v.cellTime;
		words[55] = v.levellingRate;
		words[56] = 30;
		words[57] = v.tunnelTime;
		// Start, loop and end frames of the piece, tunnel and ground animations: 2, 3 and 2 frames long.
		for (i32 group = 61; group <= 73; group += 6)
		{
			const i32 frames[6] = {0, 2, 3, 6, 9, 7};
			for (i32 i = 0; i < 6; ++i)
			{
				words[group + i] = frames[i];
			}
		}
		words[80] = -1;
		return ParameterDatabase.AddRecord(0x61, "Builder", words, 81, "TestModel");
	}

	CBuilder* MakeBuilder(i32 x, i32 y, i32 level = 0, const SBuilderValues& v = SBuilderValues{})
	{
		return MakeActive<CBuilder>(DefineBuilder(v), 0, x, y, level);
	}

	/** Ticks until the builder is idle; the states it passed through, each once in order. */
	static std::vector<i32> RunJob(CBuilder* builder, i32 limit = 2000)
	{
		// The list begins with the state before the first tick. A job that stalls runs into the
		// limit and ends on a state other than 0, so a comparison fails instead of the test
		// hanging.
		std::vector<i32> states{builder->unitState};
		for (i32 tick = 0; tick < limit && builder->unitState != 0; ++tick)
		{
			++GameTickCounter;
			builder->StepState();
			if (builder->unitState != states.back())
			{
				states.push_back(builder->unitState);
			}
		}
		return states;
	}

	static void BlockCell(i32 x, i32 y, u32 code = 4)
	{
		u32& word = CellWords[CellIndex(x, y)];
		word = (word & ~(7u << 12)) | (code << 12);
	}

	// Keeps TerrainHeights and the surface part of GroundHeights equal, and clears corner kind and
	// water so that nothing left from earlier work affects the vertex.
	static void SetHeight(i32 x, i32 y, u16 h)
	{
		TerrainHeights[CellIndex(x, y)] = h;
		GroundHeights[CellIndex(x, y)] = h;
		CornerKindLayer[CellIndex(x, y)] = 0;
		WaterLayer[CellIndex(x, y)] = 0;
	}
};
} // namespace

TEST_F(CBuilderWorkTest, LevellingMovesTheSelectedVerticesToTheirMean)
{
	// The 4 x 4 vertices around cell (50, 50) are at 1000 but for the cell's own four: mean 1012. Vertex (50, 51) is
	// only 12 away and stays; the other three level to (1200 + 1100 + 900) / 3 = 1066. With a rate of 1 the timer is
	// one tick and the step 188: steps of 64 or more are never made, so only (51, 50), 34 away, moves.
	struct SCase
	{
		i32 rate;
		i32 timer;
		// At rate 1 the whole way has to fit into one step: 1200 needs 134 and 900 needs 166, both
		// past the bound, while 1100 needs 34 and arrives at 1066.
		u16 expected[4]; // (50, 50), (51, 50), (50, 51), (51, 51)
	};
	const SCase cases[] = {
		{32, 41, {1066, 1066, 1000, 1066}},
		{1, 1, {1200, 1066, 1000, 900}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.rate);
		// The case before leaves levelled heights behind, so the patch is rebuilt for each one.
		for (i32 y = 49; y <= 52; ++y)
		{
			for (i32 x = 49; x <= 52; ++x)
			{
				SetHeight(x, y, 1000);
			}
		}
		SetHeight(50, 50, 1200);
		SetHeight(51, 50, 1100);
		SetHeight(51, 51, 900);
		SBuilderValues values;
		values.levellingRate = c.rate;
		CBuilder* builder = MakeBuilder(49, 50, 0, values);
		builder->SetJobKind(buildFlatTerrain);
		ASSERT_EQ(builder->AddJobCell(50, 50, 0), 1);
		ASSERT_EQ(builder->IsWorkPosition(49, 50, 0), 1);
		builder->SetUnitCommandPoint(26, 0, 0, 0);
		ASSERT_EQ(builder->unitState, 63);
		const std::vector<i32> states = RunJob(builder);
		EXPECT_EQ(states, (std::vector<i32>{63, 64, 66, 68, 69, 0}));
		EXPECT_EQ(builder->levelHeight, 1066);
		EXPECT_EQ(builder->jobTimer, -1);
		const i32 vx[4] = {50, 51, 50, 51};
		const i32 vy[4] = {50, 50, 51, 51};
		for (i32 i = 0; i < 4; ++i)
		{
			EXPECT_EQ(TerrainHeights[CellIndex(vx[i], vy[i])], c.expected[i]) << i;
			EXPECT_EQ(GroundHeights[CellIndex(vx[i], vy[i])], c.expected[i]) << i;
		}
		EXPECT_EQ(TerrainHeights[CellIndex(52, 52)], 1000);
		// Frees (49, 50), where the next case puts its own builder.
		builder->RemoveFromMap(1);
	}
}

TEST_F(CBuilderWorkTest, LevellingThatFindsNothingToChangeGoesIdle)
{
	for (i32 y = 49; y <= 52; ++y)
	{
		for (i32 x = 49; x <= 52; ++x)
		{
			SetHeight(x, y, 1000);
		}
	}
	// The mean of the sixteen vertices is 16016 / 16 = 1001, so this one is 15 away and the others
	// 1. None is far enough off to be moved, and the job ends from state 63 without an animation,
	// with its kind and cell kept.
	SetHeight(50, 50, 1016);
	CBuilder* builder = MakeBuilder(49, 50);
	builder->SetJobKind(buildFlatTerrain);
	ASSERT_EQ(builder->AddJobCell(50, 50, 0), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 0}));
	EXPECT_EQ(builder->GetJobKind(), buildFlatTerrain);
	EXPECT_EQ(builder->jobCells.Count(), 1);
}

TEST_F(CBuilderWorkTest, JobNineMakesKindFourOnceAndCommandsThatDoNotFitStop)
{
	CBuilder* builder = MakeBuilder(20, 20);
	builder->SetJobKind(buildCells);
	ASSERT_EQ(builder->AddJobCell(21, 20, 0), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	EXPECT_EQ(GetSurfaceKind(CellWords[CellIndex(21, 20)]), 4u);
	// The same cell again: it already has kind 4, the work fails after the start animation.
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 64, 66, 69, 0}));
	// From a cell that is no work position, and with the building code, the builder does not start.
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	EXPECT_EQ(builder->unitState, 0);
	// Ten columns from the builder at (20, 20), the cell can no longer be worked from there.
	builder->jobCells[0].x = 30;
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(builder->unitState, 0);
}

TEST_F(CBuilderWorkTest, AMovementCommandWhileWorkingEndsTheWorkButKeepsTheJob)
{
	CBuilder* builder = MakeBuilder(20, 20);
	builder->SetJobKind(buildCells);
	ASSERT_EQ(builder->AddJobCell(21, 20, 0), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	for (i32 tick = 0; tick < 200 && builder->unitState != 68; ++tick)
	{
		builder->StepState();
	}
	ASSERT_EQ(builder->unitState, 68);
	// The move is neither lost nor carried out at once: state 69 first plays the two end frames,
	// and after the third step below the builder is in the move state 2.
	builder->SetUnitCommandPoint(2, 25, 20, 0);
	EXPECT_EQ(builder->unitState, 69);
	EXPECT_EQ(builder->animationStep, -1); // the end frames run backwards: 9 down to 7
	EXPECT_EQ(builder->animationCount, 2);
	EXPECT_EQ(builder->GetJobKind(), buildCells);
	EXPECT_EQ(builder->jobCells.Count(), 1);
	// After the end animation the pending move runs.
	for (i32 tick = 0; tick < 3; ++tick)
	{
		builder->StepState();
	}
	EXPECT_EQ(builder->unitState, 2);
}

TEST_F(CBuilderWorkTest, TunnelCellsAreDugAndSaveAndLoadMidJobGivesTheSameResult)
{
	const i32 y = 60;
	for (i32 x = 10; x <= 14; ++x)
	{
		// The tunnel level follows the surface in GroundHeights, hence GridCellCount added to the
		// index. Undug cells are set to 2560 and the open one to 2048; digging brings the new cell
		// down to that same height.
		GroundHeights[GridCellCount + CellIndex(x, y)] = 2560;
		TunnelLayer[CellIndex(x, y)] = NoTunnel;
	}
	CellWords[CellIndex(10, y)] |= CellTunnelOpen;
	GroundHeights[GridCellCount + CellIndex(10, y)] = 2048;
	CBuilder* builder = MakeBuilder(10, y, 1);
	ASSERT_EQ(builder->Level(), 1);
	builder->SetJobKind(buildNarrowTunnel);
	ASSERT_EQ(builder->AddJobLine(11, y, 1, 14, y, 1), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	ASSERT_EQ(builder->unitState, 63);
	// Stops halfway through the tunnel time of 12, so that the save falls in the middle of a cell.
	for (i32 tick = 0; tick < 200 && !(builder->unitState == 68 && builder->jobTimer == 6); ++tick)
	{
		builder->StepState();
	}
	ASSERT_EQ(builder->unitState, 68);
	builder->SetLevelPlayer(nullptr); // level players are saved with the game
	SWorkBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(builder);
		ASSERT_EQ(archive.Close(), 1);
	}
	const std::vector<i32> original = RunJob(builder);
	EXPECT_EQ(original, (std::vector<i32>{68, 69, 0}));
	const i32 index = CellIndex(11, y);
	EXPECT_NE(CellWords[index] & CellTunnelOpen, 0u);
	EXPECT_EQ(GroundHeights[GridCellCount + index], 2048);
	EXPECT_EQ(TunnelLayer[index], 20); // the first cell is an end piece: the base code
	// The next cell is an inner one: base + index % 4.
	ASSERT_EQ(builder->NextJobCell(), 1);
	EXPECT_EQ(builder->currentIndex, 1);
	builder->RemoveFromMap(1);

	// Puts the cell back as it was at the moment of saving; otherwise the loaded builder would
	// find it already dug by the first one.
	CellWords[index] &= ~CellTunnelOpen;
	GroundHeights[GridCellCount + index] = 2560;
	TunnelLayer[index] = NoTunnel;
	CBuilder* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	EXPECT_EQ(loaded->jobTimer, 6);
	EXPECT_EQ(RunJob(loaded), original);
	EXPECT_NE(CellWords[index] & CellTunnelOpen, 0u);
	EXPECT_EQ(GroundHeights[GridCellCount + index], 2048);
	EXPECT_EQ(TunnelLayer[index], 20);
	// Digging an open cell again does not lower it again.
	loaded->jobTimer = 0;
	// The cell is open by now: a second drop of 512 would leave it at 1536.
	EXPECT_EQ(loaded->WorkStep(), 0);
	EXPECT_EQ(GroundHeights[GridCellCount + index], 2048);
}

TEST_F(CBuilderWorkTest, TrenchProfilesReachTheirTargetHeights)
{
	// A trench along x from (30, 70): its first cell's profile runs along y, vertices (30, 69..72), at mean 1000:
	// banks at y 69 and 72 rise to 1064, the centre and its inner side sink to 920.
	for (i32 y = 66; y <= 76; ++y)
	{
		for (i32 x = 26; x <= 36; ++x)
		{
			SetHeight(x, y, 1000);
		}
	}
	// One column and two rows from the job cell (30, 70), within the two cells from which a trench
	// may be worked.
	CBuilder* builder = MakeBuilder(29, 72);
	builder->SetJobKind(buildTrench);
	ASSERT_EQ(builder->AddJobLine(30, 70, 0, 32, 70, 0), 1);
	ASSERT_EQ(builder->IsWorkPosition(29, 72, 0), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	// Flat ground at 1000 goes up 64 at the banks and down 80 between them, half of what the
	// middle cell gets below with 128 and 160.
	const u16 expected[4] = {1064, 920, 920, 1064};
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(TerrainHeights[CellIndex(30, 69 + i)], expected[i]) << i;
		EXPECT_EQ(CornerKindLayer[CellIndex(30, 69 + i)] & 7, 3) << i;
	}
	EXPECT_EQ(TerrainHeights[CellIndex(31, 70)], 1000);
	EXPECT_EQ(builder->terrainChanges.Count(), 0);

	// The middle of the trench, straight on: centre and inner side 160 down, banks 128 up. With a one-tick timer
	// the steps are clamped to 63 either way, never wrapped into the other direction.
	EXPECT_EQ(builder->NextJobCell(), 1);
	// The two stages are called by hand, in their order: the profile has to be listed before its
	// heights can be computed. The timer is set before both because the step depends on it: in one
	// tick a delta of -160 would need a step of -160, which is held at -63.
	builder->jobTimer = 1;
	builder->BuildTrenchProfile();
	ASSERT_EQ(builder->ComputeTrenchHeights(), 1);
	struct SChange
	{
		i32 y, kind, delta, step;
	};
	const SChange middle[4] = {{70, 0, -160, -63}, {71, 2, -160, -63}, {69, 4, 128, 63}, {72, 4, 128, 63}};
	ASSERT_EQ(builder->terrainChanges.Count(), 4);
	for (i32 i = 0; i < 4; ++i)
	{
		const CTerrainChange& change = builder->terrainChanges[i];
		EXPECT_EQ(change.x, 31) << i;
		EXPECT_EQ(change.y, middle[i].y) << i;
		EXPECT_EQ(change.kind, middle[i].kind) << i;
		EXPECT_EQ(change.delta, middle[i].delta) << i;
		EXPECT_EQ(change.step, middle[i].step) << i;
	}

	// Vertices under water or beside a building are left out.
	WaterLayer[CellIndex(31, 69)] = 1500;
	BlockCell(31, 72);
	builder->BuildTrenchProfile();
	ASSERT_EQ(builder->ComputeTrenchHeights(), 1);
	ASSERT_EQ(builder->terrainChanges.Count(), 2);
	EXPECT_EQ(builder->terrainChanges[0].y, 70);
	EXPECT_EQ(builder->terrainChanges[1].y, 71);
	BlockCell(31, 72, 0);
}

namespace
{
class CBuilderBuildingJobTest : public CBuilderWorkTest
{
protected:
	void SetUp() override
	{
		CBuilderWorkTest::SetUp();
		// The player gets the race of the hut's table before a job is set, because SetBuildingJob
		// refuses a building of another race.
		players[0]->race = 1;
		hut = DefineHut(0x70, 1, 4);
	}

	/** A one-cell building of price 100 without construction site in a table of @p race and table kind @p kind. */
	static i32 DefineHut(u16 table, i32 race, i32 kind, i32 buildingKind = 12, u32 classId = 0x10101, i32 site = -1)
	{
		i32 values[82] = {};
		values[0] = static_cast<i32>(classId);
		values[4] = 100;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		// Has to follow the loop, which writes -1 into word 43 as well.
		values[43] = site;
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordBuildingKind] = buildingKind;
		const i32 id = ParameterDatabase.AddRecord(table, "Hut", values, 82, "TestModel");
		// Race and kind belong to the table, so two huts in one table share the values of the
		// later call.
		ParameterDatabase.tables.items[table].race = race;
		ParameterDatabase.tables.items[table].kind = kind;
		return id;
	}

	/** Sets the building job at (21, 20) facing east and keeps a reference to the planned building. */
	CWorldObject* PlanHut(CBuilder* builder)
	{
		EXPECT_EQ(builder->SetBuildingJob(21, 20, 0, 1, hut), 1);
		CWorldObject* planned = builder->building;
		EXPECT_NE(planned, nullptr);
		EXPECT_EQ(builder->site, planned) << "without a construction site the building is its own site";
		// Keeps the building alive after the builder lets go of it; the caller has to release it.
		planned->AddRef();
		return planned;
	}

	i32 hut = -1;
};
} // namespace

TEST_F(CBuilderBuildingJobTest, BuildingJobPlacesTheBuildingBesideTheBuilder)
{
	CBuilder* builder = MakeBuilder(20, 20);
	CWorldObject* planned = PlanHut(builder);
	EXPECT_EQ(builder->GetJobKind(), buildBuilding);
	EXPECT_EQ(builder->buildDirection, 64);
	// The building object exists as soon as the job is set, but it is put on the map only during
	// the work.
	EXPECT_EQ(planned->flags & CWorldObject::eFlagOnGrid, 0u);
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	EXPECT_NE(planned->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(AsBuilding(planned)->CellX(), 21);
	EXPECT_EQ(AsBuilding(planned)->CellY(), 20);
	EXPECT_EQ(Occupancy(21, 20), 4u);
	EXPECT_EQ(builder->building, nullptr);
	EXPECT_EQ(builder->site, nullptr) << "a finished building is not watched any more";
	planned->RemoveFromMap(0);
	planned->Release();
}

TEST_F(CBuilderBuildingJobTest, BuildingJobWaitsWhileThereIsNoMoney)
{
	CBuilder* builder = MakeBuilder(20, 20);
	CWorldObject* planned = PlanHut(builder);
	// Money below 0 counts as none, as 0 does.
	levelPlayers[0]->money = -5;
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	// A fixed number of ticks, since a waiting builder stays in state 67 and RunJob would use up
	// its whole limit.
	for (i32 tick = 0; tick < 100; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
	}
	EXPECT_EQ(builder->unitState, 67);
	EXPECT_EQ(planned->flags & CWorldObject::eFlagOnGrid, 0u);
	levelPlayers[0]->money = 0;
	for (i32 tick = 0; tick < 30; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
	}
	EXPECT_EQ(builder->unitState, 67);
	levelPlayers[0]->money = 500;
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{67, 68, 69, 0}));
	EXPECT_EQ(Occupancy(21, 20), 4u);
	planned->RemoveFromMap(0);
	planned->Release();
}

TEST_F(CBuilderBuildingJobTest, BuildingJobGivesUpWhereTheBuildingCannotStand)
{
	CBuilder* builder = MakeBuilder(20, 20);
	CWorldObject* planned = PlanHut(builder);
	// Rock under the planned building does not keep a job from being set. It is found when the
	// work starts: state 63 goes straight to 0 with no animation, and the builder clears both
	// pointers.
	Rock(21, 20);
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 0}));
	EXPECT_EQ(builder->building, nullptr);
	EXPECT_EQ(builder->site, nullptr);
	EXPECT_EQ(planned->flags & CWorldObject::eFlagOnGrid, 0u);
	planned->Release();
	// Without a site, or away from the footprint, code 25 does not start the work.
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	EXPECT_EQ(builder->unitState, 0);
	CWorldObject* again = PlanHut(builder);
	// Replaces the job with one far from the builder. The first building has a reference of its
	// own through again, so it can still be released after the switch.
	builder->SetBuildingJob(40, 40, 0, 1, hut);
	builder->SetUnitCommandPoint(25, 0, 0, 0);
	EXPECT_EQ(builder->unitState, 0);
	again->Release();
}

TEST_F(CBuilderBuildingJobTest, AJobThatCannotStandGoesBackToAComputerOwner)
{
	// Kind 1 is a human owner, kind 2 the computer: only the computer player gets the job back, as a build order for
	// the same cell, direction byte and building.
	CBuilder* builder = MakeBuilder(20, 20);
	Rock(21, 20);
	for (const i32 kind : {1, 2})
	{
		players[0]->kind = kind;
		// Both owner kinds have an AI object here, so an empty list for the human owner means that
		// no order was queued, not that there was nowhere to put it.
		CPlayerAI* ai = PlayerAIOf(levelPlayers[0]);
		ASSERT_NE(ai, nullptr);
		ai->DeferredCommands.clear();
		CWorldObject* planned = PlanHut(builder);
		builder->SetUnitCommandPoint(25, 0, 0, 0);
		EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 0})) << "owner kind " << kind;
		if (kind == 1)
		{
			EXPECT_TRUE(ai->DeferredCommands.empty());
		}
		else
		{
			ASSERT_EQ(ai->DeferredCommands.size(), 1u);
			const CCommand* command = ai->DeferredCommands[0].Command.Get();
			ASSERT_NE(command, nullptr);
			EXPECT_EQ(command->kind, 28);
			EXPECT_EQ(command->cellX, 21);
			EXPECT_EQ(command->cellY, 20);
			EXPECT_EQ(command->cell2X, 64) << "the direction byte";
			EXPECT_EQ(command->value, hut);
			EXPECT_EQ(ai->DeferredCommands[0].Unit.Get(), nullptr) << "no pending building names a builder";
		}
		ai->DeferredCommands.clear();
		planned->Release();
	}
}

TEST_F(CBuilderBuildingJobTest, BuildingJobRefusals)
{
	const i32 otherRace = DefineHut(0x71, 2, 4);
	const i32 notBuildings = DefineHut(0x72, 1, 3);
	// A damaged database: a vehicle in a building table of the right race.
	const i32 vehicle = DefineHut(0x74, 1, 4, 12, 0xc00101);
	struct SCase
	{
		const char* what;
		i32 x, y, level, direction, id;
	};
	// hut + 5 names a record of the hut's table that the test never added. The last three cases
	// differ from the hut in one property each: race, table kind and class word.
	const SCase cases[] = {
		{"outside the level", 200, 20, 0, 1, hut},
		{"direction 4", 21, 20, 0, 4, hut},
		{"negative direction", 21, 20, 0, -1, hut},
		{"no definition", 21, 20, 0, 1, -1},
		{"a missing version", 21, 20, 0, 1, hut + 5},
		{"another race", 21, 20, 0, 1, otherRace},
		{"not a building table", 21, 20, 0, 1, notBuildings},
		{"not a building class", 21, 20, 0, 1, vehicle},
	};
	CBuilder* builder = MakeBuilder(20, 20);
	for (const SCase& c : cases)
	{
		// A known job is set before each case, so a refusal that changed the kind on its way out
		// would show.
		builder->SetJobKind(buildWall);
		EXPECT_EQ(builder->SetBuildingJob(c.x, c.y, c.level, c.direction, c.id), 0) << c.what;
		EXPECT_EQ(builder->GetJobKind(), buildWall) << c.what << ": the job stays";
		EXPECT_EQ(builder->building, nullptr) << c.what;
	}
}

TEST_F(CBuilderBuildingJobTest, WallsOfTowersPlaceATowerACellAndKeepTheLastOne)
{
	SBuilderValues values;
	values.wall = DefineHut(0x73, 1, 4, 27);
	CBuilder* builder = MakeBuilder(20, 20, 0, values);
	ASSERT_EQ(builder->buildingWalls, 1);
	builder->SetJobKind(buildWall);
	// Both cells touch (20, 20) on a side, so the builder can work them without moving.
	ASSERT_EQ(builder->AddJobCell(21, 20, 0), 1);
	ASSERT_EQ(builder->AddJobCell(20, 21, 0), 1);
	levelPlayers[0]->money = -1;
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	for (i32 tick = 0; tick < 60; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
	}
	EXPECT_EQ(builder->unitState, 67) << "no money, no tower";
	EXPECT_EQ(Occupancy(21, 20), 0u);
	levelPlayers[0]->money = 1000;
	// The work goes on from 67 once there is money; the start animation is not played again.
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{67, 68, 69, 0}));
	EXPECT_EQ(Occupancy(21, 20), 4u);
	CWorldObject* first = builder->previousTower;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(AsBuilding(first)->CellX(), 21);
	EXPECT_EQ(builder->currentTower, nullptr);
	EXPECT_EQ(builder->site, nullptr);

	// previousTower still names the first tower while the second is built, which gives the second
	// one something to link to. Each tower ends up with the other as partner 0.
	ASSERT_EQ(builder->NextJobCell(), 1);
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	EXPECT_EQ(RunJob(builder), (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	EXPECT_EQ(Occupancy(20, 21), 4u);
	ASSERT_NE(builder->previousTower, nullptr);
	EXPECT_NE(builder->previousTower, first);
	EXPECT_EQ(AsBuilding(builder->previousTower)->CellY(), 21);
	EXPECT_EQ(AsBuilding(builder->previousTower)->wallPartners[0].Get(), first)
		<< "the second tower links to the first";
	EXPECT_EQ(AsBuilding(first)->wallPartners[0].Get(), builder->previousTower);
	for (CWorldObject* tower : {first, builder->previousTower})
	{
		tower->RemoveFromMap(0);
	}
}

TEST_F(CBuilderBuildingJobTest, WallsOfPiecesAreNotBuildingWalls)
{
	SBuilderValues values;
	// Neither a mover nor a missing definition counts as a building wall, unlike the hut of kind
	// 27 in the test above.
	values.wall = DefineMover("Piece", SMoverDefinition{});
	EXPECT_EQ(MakeBuilder(20, 20, 0, values)->buildingWalls, 0);
	values.wall = -1;
	EXPECT_EQ(MakeBuilder(22, 20, 0, values)->buildingWalls, 0);
}

TEST_F(CBuilderBuildingJobTest, TunnelEntrancesTakeTheVersionOfTheirLevel)
{
	// Two records of one table get consecutive ids, the first for the surface and the second for
	// the tunnel level. The level of the job decides, whichever id is passed: the tunnel id on
	// level 0 gives the surface building, and the surface id on level 1 the tunnel one.
	const i32 surface = DefineHut(0x75, 1, 4, 25);
	const i32 tunnel = DefineHut(0x75, 1, 4, 25);
	ASSERT_EQ(tunnel, surface + 1);
	CBuilder* builder = MakeBuilder(20, 20);
	ASSERT_EQ(builder->SetBuildingJob(21, 20, 0, 0, tunnel), 1);
	EXPECT_EQ(builder->building->definitionId, surface);
	ASSERT_EQ(builder->SetBuildingJob(21, 20, 1, 0, surface), 1);
	EXPECT_EQ(builder->building->definitionId, tunnel);
	EXPECT_EQ(builder->buildLevel, 1);
}

TEST_F(CBuilderBuildingJobTest, TowersWithASiteAreRaisedUnderItThatTakesThePrice)
{
	const i32 dome = DefineHut(0x76, 1, 4, 26);
	SBuilderValues values;
	values.wall = DefineHut(0x77, 1, 4, 27, 0x10101, dome);
	CBuilder* builder = MakeBuilder(20, 30, 0, values);
	ASSERT_EQ(builder->buildingWalls, 1);
	builder->SetJobKind(buildWall);
	ASSERT_EQ(builder->AddJobCell(21, 30, 0), 1);
	levelPlayers[0]->money = 1000;
	builder->SetUnitCommandPoint(26, 0, 0, 0);
	std::vector<i32> states{builder->unitState};
	CBuilding* site = nullptr;
	// RunJob would not do here, as it does not tick the site. The IsDome test keeps the tower
	// itself from being ticked should it be the builder's site.
	for (i32 tick = 0; tick < 300 && builder->unitState != 0; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
		if (CBuilding* raising = AsBuilding(builder->site); raising && raising->IsDome())
		{
			// Kept for the null check after the loop. The test holds no reference to the site, so
			// the pointer must not be followed once the site may be gone.
			site = raising;
			raising->RunTickRoutine();
		}
		if (builder->unitState != states.back())
		{
			states.push_back(builder->unitState);
		}
	}
	EXPECT_EQ(states, (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	ASSERT_NE(site, nullptr) << "the tower had a construction site";
	// 1000 less the price of 100, taken once: builder and site do not both charge for the tower.
	EXPECT_EQ(levelPlayers[0]->money, 900) << "the site took the tower's price";
	CBuilding* tower = AsBuilding(builder->previousTower);
	ASSERT_NE(tower, nullptr);
	EXPECT_TRUE(tower->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(tower->CellX(), 21);
	EXPECT_EQ(builder->currentTower, nullptr);
	tower->RemoveFromMap(0);
}
