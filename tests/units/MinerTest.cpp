/*
 * Tests how a miner digs loads from its cell, searches for resources, takes a delivery building
 * and unloads there, and how it comes through saving and loading. Tests place a miner on the open
 * movement level, give it a dig or unload command and step it tick by tick while they watch its
 * state number, cargo and timer. The usual path is dig, raise the tool, go idle, stand at the
 * delivery point, turn, hold the dock and book the loads. Cell resources, fog, occupancy, the tick
 * counter and the per-load amounts are global, so cases that share a cell or a player must reset
 * what they changed. The last test runs the whole path on a loaded sample level.
 */
#include "units/Miner.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "buildings/BuildingFixture.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFixture.h"
#include "objects/FollowingEffect.h"
#include "units/MinerFixture.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The player talk events of kind @p kind the listener saw. */
i32 CountPlayerTalk(const CRecordingListener& listener, i32 kind)
{
	i32 count = 0;
	for (const CTalkEvent& event : listener.events)
	{
		count += event.what == "player" && event.index == kind ? 1 : 0;
	}
	return count;
}

// Holds the block that the memory stream fills through the two pointers it is given. The
// destructor frees the block, so copying is deleted: a copy would free the same block twice.
struct SMinerBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SMinerBytes() = default;
	SMinerBytes(const SMinerBytes&) = delete;
	SMinerBytes& operator=(const SMinerBytes&) = delete;
	~SMinerBytes() { FreeMemory(data); }
};

/** Writes @p miner through an archive into @p bytes; 1 when the archive closed well. */
i32 SaveMiner(CMiner* miner, SMinerBytes& bytes)
{
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
	archive.WriteObjectRef(miner);
	// The result covers the writing only. A miner with contradictory fields still saves with 1,
	// and it is the reading side that refuses it.
	return archive.Close();
}

/** Reads a miner back from @p bytes into @p loaded; answers what the archive's close answers. */
i32 LoadMiner(SMinerBytes& bytes, CMiner*& loaded)
{
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	return archive.Close();
}

// Adds a dock model and fixed load values to the movement world. Docks and miners get a fresh
// definition for each object, so a test can vary one object's values without touching another's.
class CMinerTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		AddDockModel();
		// These two globals set what a load takes from the cell and what it is worth: with 8 and
		// 250, five loads take 40 units and store 1250.
		ResourceUnitsPerLoad = 8;
		MoneyPerLoad = 250;
	}
	void TearDown() override
	{
		// The globals outlive the test and some cases set other amounts, so the values go back
		// before the next test runs.
		ResourceUnitsPerLoad = 8;
		MoneyPerLoad = 250;
		CMoveWorldTest::TearDown();
	}

	// Defines a new record for each miner and checks that it really stands in the asked column.
	// Timing checks assume the default values: capacity 5 and dig time 40, on a one-cell model
	// without animation frames.
	CMiner* MakeMiner(i32 x, i32 y, const SMinerValues& values = SMinerValues{}, i32 player = 0)
	{
		CMiner* miner = MakeActive<CMiner>(DefineMinerRecord("Miner", values, nextTable++), player, x, y);
		EXPECT_EQ(miner->CellX(), x);
		return miner;
	}

	// The defaults give a building that accepts miner deliveries. The record uses the race of
	// player 0 even when another player owns the dock, so only ownership differs between the owner
	// cases.
	CBuilding* MakeDock(i32 x, i32 y, i32 kind = 10, i32 flags = 0x20, i32 player = 0)
	{
		const i32 id = DefineDockRecord("Dock", kind, flags, nextTable++, players[0]->race);
		CBuilding* dock = MakeActive<CBuilding>(id, player, x, y, 0, false);
		(void)dock->PlaceAtCell(x, y, 0, 64, 1);
		return dock;
	}

	// Tests read the result in two ways: at most the limit means the condition was reached, while
	// exactly limit + 1 proves that it did not come true in that many ticks. An exact number pins
	// the timing.
	template <class Done>
	static i32 RunUntil(CMiner* miner, i32 limit, Done done)
	{
		return RunMinerUntil(miner, limit, done);
	}

	/** A ground miner with @p cargo loads standing at the delivery point of @p dock, which it has taken. */
	CMiner* MinerAtDock(CBuilding* dock, i32 cargo)
	{
		// The delivery point comes from the building's anchors and is known only after a miner has
		// taken the building, so a throwaway miner asks for it first. For a dock at (20, 40) it is
		// (20, 42). The probe leaves the map before the real miner is made there.
		CMiner* probe = MakeMiner(100, 100);
		EXPECT_EQ(probe->SetDeliveryBuilding(dock), 1);
		const i32 x = probe->GetDeliveryBuildingX();
		const i32 y = probe->GetDeliveryBuildingY();
		probe->RemoveFromMap(0);
		CMiner* miner = MakeMiner(x, y);
		EXPECT_EQ(miner->SetDeliveryBuilding(dock), 1);
		// Cargo is set directly, so the unloading tests need no digging first. The field is one
		// byte, which limits it to 255 loads.
		miner->cargo = static_cast<u8>(cargo);
		return miner;
	}

	// Counts up with each definition, so records that share the name "Miner" or "Dock" lie in
	// different tables. Tables with fixed numbers in this fixture, such as 0x6E for the dust, stay
	// below the start value.
	u16 nextTable = 0x70;
};
} // namespace

// ---- Digging ----

TEST_F(CMinerTest, DigsWholeLoadsInTheTimesAndAmountsOfItsDefinition)
{
	struct SCase
	{
		const char* what;
		SMinerValues values;
		u8 amount;
		i32 unitsPerLoad;
		i32 startCargo;
		i32 cargo;         ///< loads at the end
		u8 left;           ///< resources left in the cell
		i32 firstLoad;     ///< tick of the first load after the command
		i32 lastLoad;      ///< tick of the last load
		i32 raise;         ///< tick at which the dig loop ends (state 17)
		i32 idle;          ///< tick at which the miner is idle
		bool reportsEmpty; ///< the area around the cell ran out
	};
	// Lowering moves the first load from tick 42 to 46, and four more loads at 41 ticks each put
	// the last at 210. The dig loop then ends at 213 and the miner is idle at 218.
	SMinerValues frames;
	frames.lowered = 4;
	frames.digFirst = 4;
	frames.digLast = 7;
	frames.raiseFirst = 8;
	frames.raiseLast = 12;
	// With no dig time a load comes every tick. From 200 loads the cargo reaches 255 after 55
	// more, on ticks 2 to 56, and the cell keeps 100 - 55 = 45 units.
	SMinerValues big;
	big.capacity = 1000;
	big.digTime = 0;
	const SCase cases[] = {
		// 41 ticks a load after the tick that starts the dig: five loads, then the raise and idle.
		{"rich cell", SMinerValues{}, 200, 8, 0, 5, 160, 42, 206, 206, 207, false},
		// Lowering 4 frames first; the last load lets the 3-frame dig loop end before the 4-frame raise.
		{"animated", frames, 200, 8, 0, 5, 160, 46, 210, 213, 218, false},
		// A cell with less than a load still gives a whole load, and the area is then empty.
		{"poor cell", SMinerValues{}, 3, 8, 0, 1, 0, 42, 42, 42, 43, true},
		// Units per load set to nothing by a script: each load still takes one unit.
		{"no units per load", SMinerValues{}, 2, 0, 0, 2, 0, 42, 83, 83, 84, true},
		// A capacity beyond the cargo byte stops at 255 loads instead of wrapping the cargo to nothing and digging on.
		{"capacity beyond a byte", big, 100, 1, 200, 255, 45, 2, 56, 56, 57, false},
	};
	CModel* model = new CModel;
	model->Name = "Animated";
	model->Footprint = 0x8000;
	model->BoxHeights[0] = 64;
	// The animated case uses frames up to 12, so the count of 20 set here must stay above that.
	model->FrameCounts = 20u << 24;
	AddModelToCache(model);
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		SMinerValues values = c.values;
		// Every case uses this model, also those without frames, so only the definition's frame
		// values make a difference.
		values.model = "Animated";
		ResourceUnitsPerLoad = c.unitsPerLoad;
		ResourceLayer[CellIndex(30, 30)] = c.amount;
		map->description.totalResources = 1000;
		// Events pile up over the loop. Without clearing, the report of an empty area from one
		// case would count for the next.
		listener.events.clear();
		CMiner* miner = MakeMiner(30, 30, values);
		miner->cargo = static_cast<u8>(c.startCargo);
		ASSERT_EQ(miner->animationFrame, 0);
		miner->StartCommand14();
		ASSERT_EQ(miner->unitState, 15);
		EXPECT_EQ(miner->IsHarvesting(), 1);
		EXPECT_EQ(Occupancy(30, 30), 3u) << "a digging miner holds its place";
		// Taken after the command and before the first step. The run raises the counter before it
		// steps the miner, so the first step counts as tick 1.
		const i32 start = static_cast<i32>(GameTickCounter);
		std::vector<i32> loadTicks;
		i32 raise = 0;
		i32 cargo = c.startCargo;
		const i32 idle = RunUntil(miner, 2000,
								  [&]
								  {
									  const i32 now = static_cast<i32>(GameTickCounter) - start;
									  // A load is noticed as a change of cargo after a step. The
									  // number of changes is later compared with the cargo gained,
									  // which fails if two loads ever arrive in one step.
									  if (miner->cargo != cargo)
									  {
										  cargo = miner->cargo;
										  loadTicks.push_back(now);
									  }
									  // Keeps only the first tick in state 17, since an animated
									  // raise stays in that state for several ticks.
									  if (!raise && miner->unitState == 17)
									  {
										  raise = now;
									  }
									  return miner->unitState == 0;
								  });
		EXPECT_EQ(miner->cargo, c.cargo);
		EXPECT_EQ(ResourceLayer[CellIndex(30, 30)], c.left);
		// The level total falls by what really left the cell, not by loads times units: the poor
		// cell gives one load but only 3 units.
		EXPECT_EQ(map->description.totalResources, 1000 - (c.amount - c.left));
		// Must stop the test on failure, because front() and back() below are undefined on an
		// empty list.
		ASSERT_EQ(static_cast<i32>(loadTicks.size()), c.cargo - c.startCargo);
		EXPECT_EQ(loadTicks.front(), c.firstLoad);
		EXPECT_EQ(loadTicks.back(), c.lastLoad);
		EXPECT_EQ(raise, c.raise);
		EXPECT_EQ(idle, c.idle);
		EXPECT_EQ(miner->animationFrame, 0) << "back at the rest frame";
		EXPECT_EQ(miner->changeFlags & 0x20, 0);
		EXPECT_EQ(Occupancy(30, 30), 2u) << "idle and pushable again";
		// Compared as yes or no, so the test does not fix how often the report is made.
		EXPECT_EQ(CountPlayerTalk(listener, 22) > 0, c.reportsEmpty);
		// Frees cell (30, 30) for the miner of the next case.
		miner->RemoveFromMap(0);
	}
}

// Each case breaks one condition of digging or unloading and expects the miner to stay idle with
// its cargo unchanged. Five loads count as full because the default capacity is 5.
TEST_F(CMinerTest, RefusedCommandsLeaveTheMinerIdle)
{
	CBuilding* dock = MakeDock(60, 60);
	struct SCase
	{
		const char* what;
		i32 code;
		u8 resources;
		i32 cargo;
		bool withBuilding;
		bool atDock;
	};
	const SCase cases[] = {
		{"dig on an empty cell", 14, 0, 0, false, false},
		{"dig with a full cargo", 14, 50, 5, false, false},
		{"unload without a delivery building", 15, 0, 3, false, false},
		{"unload away from the delivery point", 15, 0, 3, true, false},
		{"unload without cargo", 15, 0, 0, true, true},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CMiner* miner = c.atDock ? MinerAtDock(dock, c.cargo) : MakeMiner(20, 20);
		if (!c.atDock)
		{
			miner->cargo = static_cast<u8>(c.cargo);
			ResourceLayer[CellIndex(20, 20)] = c.resources;
			if (c.withBuilding)
			{
				ASSERT_EQ(miner->SetDeliveryBuilding(dock), 1);
			}
		}
		// Goes through the general command entry instead of StartCommand14 or StartCommand15, so
		// the check covers the stored command too: a refused one must not stay behind as a waiting
		// command.
		miner->SetUnitCommandPoint(c.code, 0, 0, 0);
		EXPECT_EQ(miner->unitState, 0);
		EXPECT_EQ(miner->commandCode, 0);
		EXPECT_EQ(Occupancy(miner->CellX(), miner->CellY()), 2u);
		EXPECT_EQ(miner->cargo, c.cargo);
		miner->RemoveFromMap(0);
	}
}

// The order is given in the middle of a dig, after the first load. The miner cannot drive with its
// tool down, so state 17 comes first while the code of the move stays stored, and state 2 follows
// within ten ticks.
TEST_F(CMinerTest, AnotherCommandWindsTheDigDownAndRunsWhenIdle)
{
	ResourceLayer[CellIndex(30, 30)] = 200;
	CMiner* miner = MakeMiner(30, 30);
	miner->StartCommand14();
	(void)RunUntil(miner, 100, [&] { return miner->cargo == 1; });
	ASSERT_EQ(miner->unitState, 16);
	miner->SetUnitCommandPoint(2, 40, 30, 0);
	EXPECT_EQ(miner->unitState, 17) << "the tool rises first";
	EXPECT_EQ(miner->commandCode, 2) << "the move waits";
	const i32 ticks = RunUntil(miner, 10, [&] { return miner->unitState == 2; });
	EXPECT_LE(ticks, 10) << "the move starts once the miner is idle";
	EXPECT_EQ(miner->cargo, 1);
}

// Chassis 3 makes the miner fly, so digging starts with the descent in state 13 instead of state
// 15. That descent already counts as harvesting. The second half checks that a flying miner gets a
// different anchor of the same dock model than a ground miner.
TEST_F(CMinerTest, AFlyingMinerSettlesOnItsCellToDigAndDocksAtTheTopAnchor)
{
	SMinerValues values;
	values.chassis = 3;
	ResourceLayer[CellIndex(30, 30)] = 200;
	CMiner* miner = MakeMiner(30, 30, values);
	ASSERT_EQ(miner->IsFlying(), 1);
	miner->StartCommand14();
	EXPECT_EQ(miner->unitState, 13);
	EXPECT_EQ(miner->IsHarvesting(), 1);
	EXPECT_LE(RunUntil(miner, 100, [&] { return miner->unitState == 16; }), 100);
	EXPECT_LE(RunUntil(miner, 100, [&] { return miner->cargo == 1; }), 100);
	EXPECT_EQ(miner->CellX(), 30);
	EXPECT_EQ(miner->CellY(), 30);

	CBuilding* dock = MakeDock(40, 40);
	ASSERT_EQ(miner->SetDeliveryBuilding(dock), 1);
	EXPECT_EQ(miner->GetDeliveryBuildingX(), 40) << "anchor 2, on top of the building";
	EXPECT_EQ(miner->GetDeliveryBuildingY(), 40);
	// Anchor 2 has no sideways offset and a height of 300, so the goal is the dock's own cell at
	// 300 above its position.
	EXPECT_EQ(miner->deliveryAltitude, dock->position.z + 300);
}

// ---- Resource search ----

TEST_F(CMinerTest, FindResourceTakesTheNearestSideOfVisibleBlocksAndSkipsTakenCells)
{
	// Blocks are 4 cells wide: the miner's block covers cells 40 to 43, its left neighbour 36 to
	// 39 and its right neighbour 44 to 47. The search goes by block order and then by column, so
	// (44, 43) beats (47, 40).
	struct SCase
	{
		const char* what;
		std::vector<std::pair<i32, i32>> resources;
		std::vector<i32> hiddenBlocks; ///< block indexes hidden from player 0
		std::pair<i32, i32> occupied;  ///< a cell a unit stands on
		i32 found;
		i32 x;
		i32 y;
	};
	const SCase cases[] = {
		{"own cell", {{40, 40}}, {}, {-1, -1}, 1, 40, 40},
		// Centre block (10, 10) scanned right to left: (41, 42) before (40, 42).
		{"centre block", {{40, 42}, {41, 42}}, {}, {-1, -1}, 1, 41, 42},
		// Ring 1: the left column comes first; in it the column nearest the centre.
		{"left column first", {{38, 40}, {36, 40}, {45, 40}}, {}, {-1, -1}, 1, 38, 40},
		{"right column, nearest first", {{47, 40}, {44, 43}}, {}, {-1, -1}, 1, 44, 43},
		{"top row before bottom row", {{41, 38}, {41, 44}}, {}, {-1, -1}, 1, 41, 38},
		{"hidden block skipped", {{38, 40}, {45, 40}}, {BlockIndexOfCell(38, 40)}, {-1, -1}, 1, 45, 40},
		{"occupied cell skipped", {{38, 40}, {45, 40}}, {}, {38, 40}, 1, 45, 40},
		{"nothing visible", {{38, 40}}, {BlockIndexOfCell(38, 40)}, {-1, -1}, 0, 40, 41},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Resources and occupancy of the previous case must go. Otherwise its cells, often in the
		// centre block, would be found first.
		ClearCellGrid();
		for (const auto& [x, y] : c.resources)
		{
			ResourceLayer[CellIndex(x, y)] = 10;
		}
		for (i32 block : c.hiddenBlocks)
		{
			// A set bit hides the block from that player, and zero means explored.
			FogPlane[block] = levelPlayers[0]->ownBit;
		}
		if (c.occupied.first >= 0)
		{
			// Writes the code of an idle unit straight into the cell word, so the cell counts as
			// taken without a second unit on the map.
			CellWords[CellIndex(c.occupied.first, c.occupied.second)] |= 2u << 12;
		}
		// The miner stands on the resource only in the own-cell case. Elsewhere it stands at (40,
		// 41), still in the centre block, and a failed search answers that same cell as its
		// result.
		CMiner* miner = MakeMiner(40, c.resources.front() == std::pair{40, 40} ? 40 : 41);
		EXPECT_EQ(miner->FindResource(), c.found);
		EXPECT_EQ(miner->GetFoundResourceX(), c.x);
		EXPECT_EQ(miner->GetFoundResourceY(), c.y);
		EXPECT_EQ(miner->GetFoundResourceZ(), 0);
		miner->RemoveFromMap(0);
	}
}

// The area is a square that includes its corners. (12, 12) is two away from (10, 10) in both
// directions and counts, but it is three columns from (9, 10) and does not.
TEST_F(CMinerTest, ResourceAreaIsEmptyOnlyWithoutResourcesTwoCellsAround)
{
	EXPECT_EQ(IsResourceAreaEmpty(10, 10), 1);
	ResourceLayer[CellIndex(12, 12)] = 1;
	EXPECT_EQ(IsResourceAreaEmpty(10, 10), 0);
	EXPECT_EQ(IsResourceAreaEmpty(9, 10), 1);
	// Around (1, 254) the square would reach column -1 and row 256, both outside the grid, so this
	// corner cell is found only if the bounds are clamped properly.
	ResourceLayer[CellIndex(0, 255)] = 1;
	EXPECT_EQ(IsResourceAreaEmpty(1, 254), 0) << "clamped at the grid's edge";
}

// ---- Delivery ----

TEST_F(CMinerTest, DeliveryBuildingsMustTakeMinerDeliveriesAndBeAllied)
{
	struct SCase
	{
		const char* what;
		i32 kind;
		i32 flags;
		i32 owner;
		i32 taken;
	};
	const SCase cases[] = {
		{"own refinery", 10, 0x20, 0, 1},
		{"ally's transport base", 11, 0x20, 1, 1},
		{"mine with refinery", 30, 0x21, 0, 1},
		{"refinery without the miner dock", 10, 0x01, 0, 0},
		{"factory", 5, 0x20, 0, 0},
		{"enemy refinery", 10, 0x20, 2, 0},
		{"neutral refinery", 10, 0x20, 3, 0},
		{"refinery without owner", 10, 0x20, -1, 0},
	};
	// A valid building that every miner takes first. A refusal then shows as this one being kept,
	// which differs from having none.
	CBuilding* first = MakeDock(80, 80);
	i32 x = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* dock = MakeDock(x, 80, c.kind, c.flags, c.owner);
		// Docks stay on the map, so each case moves six cells on to find free ground.
		x += 6;
		CMiner* miner = MakeMiner(x, 70);
		ASSERT_EQ(miner->SetDeliveryBuilding(first), 1);
		EXPECT_EQ(miner->SetDeliveryBuilding(dock), c.taken);
		EXPECT_EQ(miner->GetDeliveryBuilding(), c.taken ? static_cast<CWorldObject*>(dock) : first)
			<< "a refused building keeps the old one";
		miner->RemoveFromMap(0);
	}
	CMiner* miner = MakeMiner(50, 50);
	ASSERT_EQ(miner->SetDeliveryBuilding(first), 1);
	EXPECT_EQ(miner->GetDeliveryBuildingX(), 80);
	EXPECT_EQ(miner->GetDeliveryBuildingY(), 82) << "anchor 0, two cells south";
	EXPECT_EQ(miner->GetDeliveryBuildingZ(), 0);
	// Null is not treated as a refused building: it also answers 0, but it drops the current
	// building and sets the delivery point back to zero.
	EXPECT_EQ(miner->SetDeliveryBuilding(nullptr), 0);
	EXPECT_EQ(miner->HasDeliveryBuilding(), 0);
	EXPECT_EQ(miner->GetDeliveryBuildingX(), 0);
}

// Five loads at 60 ticks each hold the dock for 300 ticks, and the booking follows on tick 301,
// all loads at once. A refinery gets 5 batches, while a transport base gets 5 * 250 = 1250 in its
// stock.
TEST_F(CMinerTest, UnloadingHoldsTheDockSixtyTicksALoadThenBooksTheLoads)
{
	struct SCase
	{
		const char* what;
		i32 kind;
		i32 refineBatches;
		i32 stock;
	};
	const SCase cases[] = {
		{"refinery queues the loads", 10, 5, 0},
		{"transport base stores their money", 11, 0, 5 * 250},
	};
	i32 x = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* dock = MakeDock(x, 40, c.kind);
		x += 10;
		ASSERT_EQ(dock->working, 1);
		CMiner* miner = MinerAtDock(dock, 5);
		// Both cases share the player, so income is compared as a difference and not as an
		// absolute value.
		const i32 income = levelPlayers[0]->statistics.words[CPlayerStatistics::eIncomeTotal];
		miner->StartCommand15();
		ASSERT_EQ(miner->unitState, 19);
		EXPECT_EQ(miner->IsUnloading(), 1);
		ASSERT_LE(RunUntil(miner, 100, [&] { return miner->unitState == 23; }), 100);
		EXPECT_EQ(miner->direction, miner->deliveryHeading) << "turned to the dock";
		EXPECT_EQ(dock->minerMark, 1);
		EXPECT_EQ(miner->markHeld, 1u);
		EXPECT_EQ(dock->IsMinerDockFree(), 0);
		EXPECT_EQ(RunUntil(miner, 400, [&] { return miner->cargo == 0; }), 301) << "300 ticks, then the booking";
		EXPECT_EQ(miner->unitState, 0);
		EXPECT_EQ(dock->minerMark, 0);
		EXPECT_EQ(miner->markHeld, 0u);
		EXPECT_EQ(dock->refineBatches, c.refineBatches);
		EXPECT_EQ(dock->stock, c.stock);
		EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::eIncomeTotal] - income, 0)
			<< "a load is income when a refinery pays it, not when it is stored";
		miner->RemoveFromMap(0);
	}
}

// Covers the two waits before unloading: state 21 while the dock's mark is taken, and state 22
// while the player's sendingToBase is 0.
TEST_F(CMinerTest, MinerWaitsForTheDockAndForATransportBaseThatSendsToBase)
{
	CBuilding* refinery = MakeDock(20, 40, 10);
	CMiner* miner = MinerAtDock(refinery, 2);
	refinery->SetMinerMark(1); // another miner holds the dock
	miner->StartCommand15();
	// The answer 51 is the limit plus one: in 50 ticks the miner never got past the taken dock.
	EXPECT_EQ(RunUntil(miner, 50, [&] { return miner->unitState == 22; }), 51);
	EXPECT_EQ(miner->unitState, 21);
	refinery->ClearMinerMark();
	EXPECT_LE(RunUntil(miner, 5, [&] { return miner->unitState == 23; }), 5);
	// Removed in the middle of unloading, while it holds the mark. If the mark stayed set, the
	// dock would be blocked for later miners.
	miner->RemoveFromMap(0);
	EXPECT_EQ(refinery->minerMark, 0) << "a miner that leaves the map gives the dock up";

	CBuilding* base = MakeDock(40, 40, 11);
	levelPlayers[0]->sendingToBase = 0;
	CMiner* second = MinerAtDock(base, 2);
	second->StartCommand15();
	EXPECT_EQ(RunUntil(second, 50, [&] { return second->unitState == 23; }), 51);
	EXPECT_EQ(second->unitState, 22);
	levelPlayers[0]->sendingToBase = 1;
	// One tick leads from state 22 to 23, two loads take 2 * 60 = 120, and the booking takes one
	// more: 122.
	EXPECT_EQ(RunUntil(second, 200, [&] { return second->unitState == 0; }), 122);
	EXPECT_EQ(base->stock, 500);
}

// The building is killed in each state that depends on it. The miner must notice on its next step,
// keep all four loads and let go of mark and building, and nothing may be booked for a partly
// finished unloading.
TEST_F(CMinerTest, DestroyedDeliveryBuildingSendsTheMinerIdleWithItsCargo)
{
	struct SCase
	{
		const char* what;
		i32 state; ///< the state in which the building goes
	};
	const SCase cases[] = {{"waiting for the dock", 21}, {"waiting for the building", 22}, {"unloading", 23}};
	i32 x = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* dock = MakeDock(x, 40, 11);
		x += 10;
		CMiner* miner = MinerAtDock(dock, 4);
		// State 21 needs a dock that is already taken, so the mark is set by hand. State 22 needs
		// a free dock and a player that is not sending to base.
		if (c.state == 21)
		{
			dock->SetMinerMark(1);
		}
		levelPlayers[0]->sendingToBase = c.state == 22 ? 0 : 1;
		miner->StartCommand15();
		ASSERT_LE(RunUntil(miner, 100, [&] { return miner->unitState == c.state; }), 100);
		(void)RunUntil(miner, 10, [] { return false; });
		// Ten further ticks have passed, so the building goes while the miner is settled in the
		// state and not on the tick it entered. Four loads need 240 ticks, so unloading is still
		// far from its end.
		ASSERT_EQ(miner->unitState, c.state);
		dock->Kill(0, 0);
		EXPECT_EQ(RunUntil(miner, 5, [&] { return miner->unitState == 0; }), 1);
		EXPECT_EQ(miner->cargo, 4);
		EXPECT_EQ(miner->markHeld, 0u);
		EXPECT_EQ(miner->HasDeliveryBuilding(), 0);
		EXPECT_EQ(dock->stock, 0);
		EXPECT_EQ(Occupancy(miner->CellX(), miner->CellY()), 2u);
		miner->RemoveFromMap(0);
	}
}

// The miner digs on the delivery point itself, so it can unload without moving. State 18 raises
// the tool like 17 but leads on to the turn in state 19 instead of to idle.
TEST_F(CMinerTest, UnloadCommandWhileDiggingRaisesTheToolThenUnloads)
{
	CBuilding* dock = MakeDock(20, 40, 11);
	CMiner* miner = MinerAtDock(dock, 0);
	ResourceLayer[CellIndex(miner->CellX(), miner->CellY())] = 200;
	miner->StartCommand14();
	(void)RunUntil(miner, 200, [&] { return miner->cargo == 2; });
	ASSERT_EQ(miner->unitState, 16);
	miner->StartCommand15();
	EXPECT_EQ(miner->unitState, 18);
	EXPECT_EQ(miner->IsUnloading(), 1);
	EXPECT_LE(RunUntil(miner, 10, [&] { return miner->unitState == 19; }), 10);
	EXPECT_LE(RunUntil(miner, 200, [&] { return miner->unitState == 0; }), 200);
	EXPECT_EQ(miner->cargo, 0);
	EXPECT_EQ(dock->stock, 500);
	// Two loads of 8 units left the cell: 200 - 16 = 184.
	EXPECT_EQ(ResourceLayer[CellIndex(miner->CellX(), miner->CellY())], 184);
}

// The same unloading miner changes hands twice. Player 1 is allied with the dock's owner, so
// nothing is interrupted. Player 2 is an enemy: building and mark are gone at once, and state 24
// needs one step to reach idle. The cargo goes along with the miner.
TEST_F(CMinerTest, OwnerChangeToAnotherSideEndsTheWorkAndForgetsTheBuilding)
{
	CBuilding* dock = MakeDock(20, 40, 11);
	CMiner* miner = MinerAtDock(dock, 3);
	miner->StartCommand15();
	ASSERT_LE(RunUntil(miner, 100, [&] { return miner->unitState == 23; }), 100);
	miner->ChangeOwner(levelPlayers[1]); // an ally keeps the work
	EXPECT_EQ(miner->unitState, 23);
	EXPECT_EQ(miner->HasDeliveryBuilding(), 1);
	miner->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(miner->unitState, 24);
	EXPECT_EQ(miner->HasDeliveryBuilding(), 0);
	EXPECT_EQ(dock->minerMark, 0);
	EXPECT_EQ(RunUntil(miner, 5, [&] { return miner->unitState == 0; }), 1);
	EXPECT_EQ(miner->cargo, 3);
}

// ---- Dig effects ----

TEST_F(CMinerTest, DigEffectsFollowTheDigAndDisableRemovesThem)
{
	CModel* model = new CModel;
	model->Name = "Digger";
	model->Footprint = 0x8000;
	model->BoxHeights[0] = 64;
	// Slots 36 and 37 lie 64 to either side of the model at height 32, and the test expects one
	// dust effect for each.
	model->Slots[36] = CModelSlot{64, 0, 32, 0, 0};
	model->Slots[37] = CModelSlot{-64, 0, 32, 0, 0};
	AddModelToCache(model);
	i32 words[33] = {};
	words[0] = 0x80401;
	words[7] = words[9] = words[11] = words[13] = -1;
	SMinerValues values;
	values.effect = ParameterDatabase.AddRecord(0x6E, "Dust", words, 33, "TestModel");
	values.model = "Digger";
	ResourceLayer[CellIndex(30, 30)] = 200;
	CMiner* miner = MakeMiner(30, 30, values);
	miner->StartCommand14();
	(void)RunUntil(miner, 3, [&] { return miner->unitState == 16; });
	ASSERT_EQ(miner->unitState, 16);
	CWorldObject* effect = miner->digEffects[0].Get();
	ASSERT_NE(effect, nullptr);
	ASSERT_NE(miner->digEffects[1].Get(), nullptr);
	EXPECT_EQ(static_cast<CFollowingEffect*>(effect)->target, miner);
	EXPECT_NE(effect->flags & CWorldObject::eFlagOnGrid, 0u);
	// The miner lets go of its effects in Disable. This extra reference keeps the object valid for
	// the checks below and is given back by the Release after the loop.
	effect->AddRef();
	miner->Disable();
	EXPECT_EQ(miner->digEffects[0].Get(), nullptr);
	EXPECT_EQ(miner->digEffects[1].Get(), nullptr);
	EXPECT_EQ(static_cast<CFollowingEffect*>(effect)->phase, CFollowingEffect::ePhaseDyingOut);
	EXPECT_NE(effect->flags & CWorldObject::eFlagOnGrid, 0u) << "the dust dies out where it was";
	// The bound keeps an effect that never dies out from hanging the test; the check after the
	// loop then fails instead.
	for (i32 tick = 0; tick < 1000 && (effect->flags & CWorldObject::eFlagOnGrid); ++tick)
	{
		(void)effect->Update(0);
	}
	EXPECT_EQ(effect->flags & CWorldObject::eFlagOnGrid, 0u) << "and then leaves the map by itself";
	effect->Release();
	// The miner is still in its dig state, so enabling it must create the effects anew.
	miner->Enable();
	EXPECT_NE(miner->digEffects[0].Get(), nullptr) << "digging again shows them again";

	// A damaged record that carries the effects is refused, and the half-loaded miner and effects are let go.
	miner->SetLevelPlayer(nullptr);
	// Zero contradicts a miner in motion state and makes the saved record invalid. The live miner
	// gets a direction back right after saving, because it is used again below.
	miner->motionDirection = 0;
	SMinerBytes bytes;
	ASSERT_EQ(SaveMiner(miner, bytes), 1);
	miner->motionDirection = 1;
	CMiner* loaded = nullptr;
	EXPECT_EQ(LoadMiner(bytes, loaded), 0);
	EXPECT_EQ(loaded, nullptr);

	// No step is run after this command, so the effects must go with the order itself and not when
	// the tool is up.
	miner->SetUnitCommandPoint(2, 40, 30, 0);
	EXPECT_EQ(miner->digEffects[0].Get(), nullptr);
}

// ---- Save record ----

TEST_F(CMinerTest, SaveAndLoadMidDigContinueIdentically)
{
	ResourceLayer[CellIndex(30, 30)] = 100;
	SMinerValues values;
	values.lowered = 0;
	CMiner* miner = MakeMiner(30, 30, values);
	// Differs from the cell being dug, so the loaded point cannot be right by chance through the
	// miner's position.
	miner->SetHarvestPoint(31, 32, 0);
	miner->StartCommand14();
	(void)RunUntil(miner, 200, [&] { return miner->cargo == 2 && miner->timer == 17; });
	ASSERT_EQ(miner->unitState, 16);
	const u8 resourcesAtSave = ResourceLayer[CellIndex(30, 30)];
	miner->SetLevelPlayer(nullptr); // level players are saved with the game
	SMinerBytes bytes;
	ASSERT_EQ(SaveMiner(miner, bytes), 1);
	// Packs state, cargo and timer of each tick into one number: state 16 with 2 loads and timer
	// 17 gives 16002018. Adding 1 lets a timer of -1 count as 0 instead of borrowing from the
	// cargo digits. It stops at idle or after 400 ticks.
	auto trace = [this](CMiner* unit)
	{
		std::vector<i32> out;
		for (i32 tick = 0; tick < 400 && unit->unitState != 0; ++tick)
		{
			++GameTickCounter;
			unit->StepState();
			out.push_back(unit->unitState * 1000000 + unit->cargo * 1000 + unit->timer + 1);
		}
		return out;
	};
	const std::vector<i32> original = trace(miner);
	const u8 resourcesAfter = ResourceLayer[CellIndex(30, 30)];
	EXPECT_EQ(miner->cargo, 5);
	miner->RemoveFromMap(1);

	// The first trace has dug this cell further. The loaded miner needs the amount from the moment
	// of saving, or its loads could not match. The tick counter is not set back, so the traces
	// agree only if the dig does not depend on the absolute tick.
	ResourceLayer[CellIndex(30, 30)] = resourcesAtSave;
	CMiner* loaded = nullptr;
	ASSERT_EQ(LoadMiner(bytes, loaded), 1);
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	EXPECT_EQ(loaded->timer, 17);
	EXPECT_EQ(loaded->HasHarvestPoint(), 1);
	i32 hx = 0, hy = 0, hl = 0;
	loaded->GetHarvestPoint(hx, hy, hl);
	EXPECT_EQ(hx * 100 + hy * 10 + hl, 3100 + 320);
	EXPECT_EQ(trace(loaded), original);
	EXPECT_EQ(ResourceLayer[CellIndex(30, 30)], resourcesAfter);
}

// Each case spoils one field of a live miner, saves it and expects loading to fail without handing
// out an object. The spoiled fields contradict each other or leave their range, such as a held
// mark with no building to hold it on.
TEST_F(CMinerTest, DamagedRecordsAreRefused)
{
	struct SCase
	{
		const char* what;
		void (*damage)(CMiner&);
	};
	const SCase cases[] = {
		{"motion without a direction", [](CMiner& m) { m.motionDirection = 0; }},
		{"mark without a building", [](CMiner& m) { m.markHeld = 1; }},
		{"harvest point on no level", [](CMiner& m) { m.harvestLevel = 5; }},
		{"harvest point off the grid",
		 [](CMiner& m)
		 {
			 // The level is made valid first, so that only the column is at fault: 300 lies beyond
			 // the last column, 255.
			 m.harvestLevel = 0;
			 m.harvestX = 300;
		 }},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CMiner* miner = MakeMiner(30, 30);
		miner->SetLevelPlayer(nullptr);
		c.damage(*miner);
		SMinerBytes bytes;
		ASSERT_EQ(SaveMiner(miner, bytes), 1);
		miner->RemoveFromMap(0);
		CMiner* loaded = nullptr;
		EXPECT_EQ(LoadMiner(bytes, loaded), 0);
		EXPECT_EQ(loaded, nullptr);
	}
}

// ---- The sample level ----

class CMinerSampleTest : public CLevelFixture
{
};

// Runs the complete cycle with real movement between the steps. Each drive must end in idle on the
// exact cell before the next command, since digging works on the cell under the miner and
// unloading is refused away from the delivery point.
TEST_F(CMinerSampleTest, AMinerDigsTheSampleFieldAndUnloadsAtARefinery)
{
	ResourceUnitsPerLoad = 8;
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* map = LevelTable[0];
	CLevelPlayer* owner = CLevelPlayer::CreateOnLevel(PlayerTable[0], map, 0);
	ASSERT_NE(owner, nullptr);
	AddDockModel();
	const i32 refineryId = DefineDockRecord("MinerRefinery", 10, 0x21, 0x7D, PlayerTable[0]->race);
	const i32 minerId = DefineMinerRecord("SampleMiner", SMinerValues{}, 0x7E);

	CRefHolder<CBuilding> refinery(new CBuilding);
	ASSERT_EQ(refinery->InitFromDefinition(refineryId), 1);
	refinery->SetLevelPlayer(owner);
	refinery->Setup(-1);
	ASSERT_EQ(refinery->PlaceAtCell(map->x0 + 22, map->y0 + 12, 0, 64, 1), 1);
	ASSERT_EQ(refinery->working, 1);

	CRefHolder<CMiner> miner(new CMiner);
	ASSERT_EQ(miner->InitFromDefinition(minerId), 1);
	miner->SetLevelPlayer(owner);
	miner->Setup(-1);
	ASSERT_EQ(miner->PlaceAtCell(map->x0 + 10, map->y0 + 10, 0, 0, 1), 1);
	miner->UpdateMarks(); // what the miner sees around it
	// The player has explored the level: the search looks at every block (the fog has its own tests).
	std::memset(FogPlane, 0, sizeof(FogPlane));

	// The field of the sample level lies at cells 14..19 in both directions, 200 units a cell.
	ASSERT_EQ(miner->FindResource(), 1);
	// The miner starts at (10, 10) from the level's corner, so the nearest cell of the field is
	// its corner at (14, 14).
	const i32 fx = miner->GetFoundResourceX();
	const i32 fy = miner->GetFoundResourceY();
	EXPECT_EQ(fx, map->x0 + 14);
	EXPECT_EQ(fy, map->y0 + 14);
	EXPECT_EQ(ResourceLayer[CellIndex(fx, fy)], 200);
	const i32 total = map->description.totalResources;

	auto run = [&](i32 limit, auto done) { return RunMinerUntil(miner.Get(), limit, done); };
	miner->SetUnitCommandPoint(2, fx, fy, 0);
	ASSERT_LE(run(2000, [&] { return miner->unitState == 0; }), 2000);
	ASSERT_EQ(miner->CellX(), fx);
	ASSERT_EQ(miner->CellY(), fy);
	miner->StartCommand14();
	// Five loads at 41 ticks, one tick to start the dig and one to go idle: 207, the same as the
	// rich cell in the digging test.
	EXPECT_EQ(run(1000, [&] { return miner->unitState == 0; }), 5 * 41 + 2);
	EXPECT_EQ(miner->IsFull(), 1);
	EXPECT_EQ(ResourceLayer[CellIndex(fx, fy)], 200 - 5 * 8);
	EXPECT_EQ(map->description.totalResources, total - 5 * 8);

	ASSERT_EQ(miner->FindNearestBuilding10(), refinery.Get());
	ASSERT_EQ(miner->SetDeliveryBuilding(refinery.Get()), 1);
	miner->SetUnitCommandPoint(2, miner->GetDeliveryBuildingX(), miner->GetDeliveryBuildingY(),
							   miner->GetDeliveryBuildingZ());
	ASSERT_LE(run(2000, [&] { return miner->unitState == 0; }), 2000);
	miner->StartCommand15();
	ASSERT_EQ(miner->unitState, 19);
	ASSERT_LE(run(200, [&] { return miner->unitState == 23; }), 200);
	EXPECT_EQ(run(400, [&] { return miner->unitState == 0; }), 301);
	EXPECT_EQ(miner->cargo, 0);
	EXPECT_EQ(refinery->refineBatches, 5);
	EXPECT_EQ(refinery->minerMark, 0);

	miner->RemoveFromMap(0);
	refinery->RemoveFromMap(0);
}
