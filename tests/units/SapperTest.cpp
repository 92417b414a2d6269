/*
 * Drives sappers through planning, laying, detecting and clearing mines, and through a save and
 * load. Planning calls fill a field or list of cells, which the tests read with the GetMinePlan
 * calls and advance with NextMinePoint. Laying works only on the cell where the sapper stands, so
 * a test moves it to the planned cell first. The fixture defines one mine record and two sappers,
 * for ground and water, that carry it. Enemy tests rely on players 0 and 2 being hostile and on
 * the countdown that paces detection.
 */
#include "units/Sapper.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "game/LevelPlayer.h"
#include "objects/Mine.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ParameterTable.h"
#include "world/SightCircles.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using SCell = std::pair<i32, i32>;

// Must stay below five: the laying test plans five cells and expects the stock, not the field, to
// run out first.
constexpr i32 SapperCapacity = 3;

/** The memory a saved sapper is written to. */
struct SSapperBytes
{
	// The write stream fills this pointer and the size through their addresses, and the destructor
	// frees the block. Copying is deleted because two owners would free it twice.
	u8* data = nullptr;
	u32 size = 0;
	SSapperBytes() = default;
	SSapperBytes(const SSapperBytes&) = delete;
	SSapperBytes& operator=(const SSapperBytes&) = delete;
	~SSapperBytes() { FreeMemory(data); }
};

class CSapperTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		// The game links every class in; this program keeps the mine class by naming it.
		ASSERT_EQ(CMine::classRegistration.classId, static_cast<u32>(eClassMine));
		BuildSightCircles();
		i32 mine[24] = {};
		mine[0] = 0x801;
		mine[7] = mine[9] = mine[11] = mine[13] = -1;
		mine[14] = 10;
		// Has to come before the sappers, because DefineSapper stores this id in their records.
		mineDefinition = ParameterDatabase.AddRecord(0x67, "Mine", mine, 24, "TestModel");
		groundSapper = DefineSapper("Sapper", 0);
		waterSapper = DefineSapper("Boat", 2);
	}

	/** A sapper record of chassis class @p chassis: capacity 3, detection radius 2 blocks, no laying effect. */
	i32 DefineSapper(const char* name, i32 chassis)
	{
		i32 words[59] = {};
		words[0] = 0x8c00101;
		words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
		words[14] = words[17] = words[18] = 100;
		words[21] = 3;
		for (i32 i = 31; i < 38; ++i)
		{
			words[i] = 16;
		}
		// The chassis class sits above the low three bits of the movement word: class 2 is stored
		// as 16, class 0 as 0.
		words[CMovingUnit::eWordMovement] = chassis << 3;
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		words[CSapper::eWordDetectionRadius] = 2;
		words[CSapper::eWordMineDefinition] = mineDefinition;
		words[CSapper::eWordMineCapacity] = SapperCapacity;
		words[CSapper::eWordArmOpen] = 2;
		words[CSapper::eWordLayingStart] = 2;
		words[CSapper::eWordLayingEnd] = 0;
		words[CSapper::eWordLayingEffect] = -1;
		return ParameterDatabase.AddRecord(0x68, name, words, 59, "TestModel");
	}

	// A definition of -1 stands for the ground sapper. The sapper faces 64, which is toward larger
	// x.
	CSapper* Sapper(i32 x, i32 y, i32 player = 0, i32 definition = -1)
	{
		CSapper* sapper = MakeActive<CSapper>(definition == -1 ? groundSapper : definition, player, x, y);
		sapper->direction = 64;
		return sapper;
	}

	/** The cells the field answers, from the current one to its end. */
	static std::vector<SCell> Walk(CSapper* sapper)
	{
		std::vector<SCell> cells;
		// The loop below reads a cell before it advances, so without this test a sapper that has
		// no plan would still report one cell.
		if (!sapper->HasMinePlan())
		{
			return cells;
		}
		do
		{
			// Walking uses up the plan, so a test that needs the plan afterwards has to save it
			// first. The limit of 200 cells ends the loop if the plan never does.
			cells.emplace_back(sapper->GetMinePlanX(), sapper->GetMinePlanY());
		} while (sapper->NextMinePoint() && cells.size() < 200);
		return cells;
	}

	/** Lays one mine where @p sapper stands; answers the ticks taken. */
	static i32 LayMine(CSapper* sapper)
	{
		// Answers 0 when the command is refused, since the state then stays 0 and the loop never
		// runs. An answer of 100 means that laying did not finish. The plan is not advanced here.
		sapper->StartCommand13();
		i32 ticks = 0;
		while (sapper->unitState != 0 && ticks < 100)
		{
			++GameTickCounter;
			sapper->StepState();
			++ticks;
		}
		return ticks;
	}

	/** Moves @p sapper to cell (@p x, @p y). */
	static void Put(CSapper* sapper, i32 x, i32 y)
	{
		// The sapper leaves its old cell before it enters the new one. The plan and the mine stock
		// are left alone.
		sapper->RemoveFromMap(0);
		ASSERT_EQ(sapper->PlaceAtCell(x, y, 0, 64, 1), 1);
	}

	i32 mineDefinition = -1;
	i32 groundSapper = -1;
	i32 waterSapper = -1;
};
} // namespace

TEST_F(CSapperTest, FieldsAreSweptByTheTableFromTheNearestCorner)
{
	struct SCase
	{
		const char* name;
		i32 pattern; ///< 1 all, 2 sparse
		SCell sapperAt;
		SCell first;
		SCell second;
		u8 direction;
		std::vector<SCell> cells;
	};
	// The sweep starts at the corner nearest the sapper and runs along the longer side, turning
	// back at each end. From (36, 9) the field x 30 to 34, y 10 to 11 starts at (34, 10). From
	// (29, 14) the field x 30 to 31, y 10 to 12 starts at (30, 12) and goes by columns. The sparse
	// case keeps cells whose x + y is even: 30 + 10, 32 + 10, 33 + 11, 31 + 11.
	const SCase cases[] = {
		{"5 x 2 from (x2, y1): rows toward smaller x first",
		 1,
		 {36, 9},
		 {30, 10},
		 {34, 11},
		 2,
		 {{34, 10}, {33, 10}, {32, 10}, {31, 10}, {30, 10}, {30, 11}, {31, 11}, {32, 11}, {33, 11}, {34, 11}}},
		{"2 x 3 tall from (x1, y2): columns upward",
		 1,
		 {29, 14},
		 {30, 10},
		 {31, 12},
		 6,
		 {{30, 12}, {30, 11}, {30, 10}, {31, 10}, {31, 11}, {31, 12}}},
		{"every second cell: rows offset by one",
		 2,
		 {29, 9},
		 {30, 10},
		 {33, 11},
		 0,
		 {{30, 10}, {32, 10}, {33, 11}, {31, 11}}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CSapper* sapper = Sapper(c.sapperAt.first, c.sapperAt.second);
		// The sparse case passes its corners in swapped order, yet must still start at (30, 10):
		// the sapper's position decides the start, not the argument order.
		const i32 planned =
			c.pattern == 1 ? sapper->PlanMineLine(c.first.first, c.first.second, 0, c.second.first, c.second.second, 0)
						   : sapper->PlanMineArea(c.second.first, c.second.second, 0, c.first.first, c.first.second, 0);
		ASSERT_EQ(planned, 1);
		EXPECT_EQ(sapper->sweepDirection, c.direction);
		EXPECT_EQ(sapper->IsMinePlanShaped(), 1);
		EXPECT_EQ(Walk(sapper), c.cells);
		EXPECT_EQ(sapper->HasMinePlan(), 0) << "the field ends with its last cell";
		RemoveAllObjects();
	}
}

TEST_F(CSapperTest, FieldSetUpRefusesAndSkipsCellsItCannotMine)
{
	CSapper* sapper = Sapper(20, 20);
	EXPECT_EQ(sapper->PlanMineLine(-1, 10, 0, 5, 10, 0), 0) << "outside the map";
	// A row where the middle cell is rock and the one after it is taken by another unit.
	Rock(31, 10);
	(void)Sapper(32, 10);
	ASSERT_EQ(sapper->PlanMineLine(30, 10, 0, 33, 10, 0), 1);
	EXPECT_EQ(sapper->PlanMineArea(30, 10, 0, 33, 10, 0), 0) << "a field is active";
	EXPECT_EQ(Walk(sapper), (std::vector<SCell>{{30, 10}, {33, 10}}));
	// Nothing mineable at all leaves the mode at 0.
	Rock(40, 40);
	// Walk has already ended the earlier field, so this refusal comes from the rock and not from
	// an active plan.
	EXPECT_EQ(sapper->PlanMineLine(40, 40, 0, 40, 40, 0), 0);
	EXPECT_EQ(sapper->HasMinePlan(), 0);
	// A water sapper mines water cells only.
	CSapper* boat = Sapper(50, 50, 0, waterSapper);
	// Only the low four bits, the surface kind, are replaced; 9 is water. The neighbour at (61,
	// 60) stays land for comparison.
	CellWords[CellIndex(60, 60)] = (CellWords[CellIndex(60, 60)] & ~0xFu) | 9;
	EXPECT_EQ(boat->CanLayMineAt(60, 60, 0), 1);
	EXPECT_EQ(boat->CanLayMineAt(61, 60, 0), 0);
	EXPECT_EQ(sapper->CanLayMineAt(60, 60, 0), 0);
}

TEST_F(CSapperTest, RandomFieldsTakeAtLeastEveryFourthCell)
{
	for (i32 seed : {1, 7, 12345})
	{
		SCOPED_TRACE(seed);
		SetGameRandomSeed(seed);
		CSapper* sapper = Sapper(29, 9);
		ASSERT_EQ(sapper->PlanMineBorder(30, 10, 0, 45, 10, 0), 1);
		const std::vector<SCell> cells = Walk(sapper);
		ASSERT_FALSE(cells.empty());
		EXPECT_EQ(cells.front(), (SCell{30, 10})) << "the start cell is taken as it is";
		for (size_t i = 1; i < cells.size(); ++i)
		{
			// The field is a single row, so x alone gives the step. A step of 4, from 30 to 34,
			// passes over 31, 32 and 33.
			EXPECT_GE(cells[i].first - cells[i - 1].first, 1);
			EXPECT_LE(cells[i].first - cells[i - 1].first, 4) << "no more than three passing cells skipped";
		}
		RemoveAllObjects();
	}
}

TEST_F(CSapperTest, ListsFollowTheirCellsAndAnswerTheOwnCellWhenEmpty)
{
	CSapper* sapper = Sapper(20, 20);
	EXPECT_EQ(sapper->AddMinePoint(25, 25, 0), 1);
	EXPECT_EQ(sapper->IsMinePointPlan(), 1);
	// Appends to the list instead of replacing it: the point (25, 25) stays first and the three
	// cells of the row follow.
	EXPECT_EQ(sapper->ExtendMinePlan(30, 20, 0, 32, 20, 0), 1);
	EXPECT_EQ(sapper->PlanMineLine(1, 1, 0, 2, 2, 0), 0) << "not while a list is active";
	EXPECT_EQ(Walk(sapper), (std::vector<SCell>{{25, 25}, {30, 20}, {31, 20}, {32, 20}}));
	// Walk has used up the list, so the mode is set by hand to get list mode without cells. Once
	// the plan is cleared the answer is 0 instead of the sapper's y of 20.
	sapper->fieldMode = CSapper::eFieldList;
	EXPECT_EQ(sapper->GetMinePlanY(), 20) << "an empty list answers the sapper's own cell";
	sapper->ClearMinePlan();
	EXPECT_EQ(sapper->GetMinePlanY(), 0);
}

TEST_F(CSapperTest, LaysAFieldUntilTheStockRunsOutThenAskForMore)
{
	CSapper* sapper = Sapper(29, 10);
	ASSERT_EQ(sapper->GetMineCount(), SapperCapacity);
	ASSERT_EQ(sapper->PlanMineLine(30, 10, 0, 34, 10, 0), 1);
	std::vector<SCell> mined;
	// Three mines for five cells: the loop stops on the empty stock after x = 32, and 33 and 34
	// are never mined.
	while (sapper->HasMines() && sapper->HasMinePlan())
	{
		const SCell cell{sapper->GetMinePlanX(), sapper->GetMinePlanY()};
		Put(sapper, cell.first, cell.second);
		EXPECT_GT(LayMine(sapper), 3);
		CRefHolder<CMine> laid;
		EXPECT_EQ(FindMineInCell(cell.first, cell.second, 0, laid), 1);
		mined.push_back(cell);
		(void)sapper->NextMinePoint();
	}
	EXPECT_EQ(mined, (std::vector<SCell>{{30, 10}, {31, 10}, {32, 10}}));
	EXPECT_EQ(sapper->GetMineCount(), 0);
	EXPECT_EQ(sapper->NeedsAmmo(), 1);
	EXPECT_EQ(sapper->GetAmmo(), 0);
	EXPECT_EQ(sapper->GetMaxAmmo(), SapperCapacity);

	// Without mines, and on a mined cell, the order does nothing.
	EXPECT_EQ(LayMine(sapper), 0);
	// One mine in stock rules out the empty stock as the cause, so only the mine already in the
	// cell can stop the order. The unchanged count shows that none was spent.
	sapper->AddMines(mineDefinition, 1);
	EXPECT_EQ(LayMine(sapper), 0) << "the cell holds a mine already";
	EXPECT_EQ(sapper->GetMineCount(), 1);
}

// The buildings reach the stock, the refill and the goal through the active-object base; every other active object
// answers that it is none of these.
TEST_F(CSapperTest, TheActiveBaseReachesTheStockAndTheGoal)
{
	CSapper* sapper = Sapper(29, 10);
	// Calls go through the base type, so they reach the sapper only if its overrides are used.
	CActive& active = *sapper;
	i32 kind = -1;
	// The kind is filled in even when nothing is missing, so a caller must test the count and not
	// the kind.
	EXPECT_EQ(active.GetMissingMines(kind), 0) << "full";
	EXPECT_EQ(kind, mineDefinition);
	// With one mine left of three, two are missing; adding that number fills the stock again.
	sapper->mineCount = 1;
	kind = -1;
	EXPECT_EQ(active.GetMissingMines(kind), SapperCapacity - 1);
	EXPECT_EQ(kind, mineDefinition);
	active.AddMines(kind, SapperCapacity - 1);
	EXPECT_EQ(sapper->GetMineCount(), SapperCapacity);
	sapper->targetX = 33;
	sapper->targetY = 12;
	i32 goalX = -1;
	i32 goalY = -1;
	EXPECT_EQ(active.GetGoalCell(goalX, goalY), 1);
	EXPECT_EQ(goalX, 33);
	EXPECT_EQ(goalY, 12);

	CActive* plain = new CActive;
	// Marker values: a plain active object must leave the caller's variables as they were, besides
	// answering 0.
	kind = 7;
	goalX = goalY = 5;
	EXPECT_EQ(plain->GetMissingMines(kind), 0);
	plain->AddMines(mineDefinition, 2);
	EXPECT_EQ(plain->GetGoalCell(goalX, goalY), 0);
	EXPECT_EQ(kind, 7);
	EXPECT_EQ(goalX, 5);
	EXPECT_EQ(goalY, 5);
	// This object was never handed to the fixture, so the test gives up its reference itself.
	plain->Release();
}

TEST_F(CSapperTest, AnEnemySapperUncoversAndClearsTheMines)
{
	CSapper* layer = Sapper(30, 10);
	ASSERT_GT(LayMine(layer), 0);
	CRefHolder<CMine> held;
	ASSERT_EQ(FindMineInCell(30, 10, 0, held), 1);
	CMine* mine = held.Get();
	EXPECT_EQ(mine->owner, levelPlayers[0]) << "the sapper's side owns it";
	// Each player has a bit in the mask, so visibility is tested by masking with the enemy's bit.
	EXPECT_EQ(mine->GetVisibilityMask() & levelPlayers[2]->visionMask, 0) << "hidden from the enemy";
	Put(layer, 20, 20);

	// Player 2 drives up from the west: within two blocks the mine shows; the cell ahead is cleared.
	CSapper* enemy = Sapper(26, 10, 2);
	// Uncovering and clearing are separate steps: this one only sets the enemy's bit in the mine's
	// visibility mask, and the mine stays in its cell.
	enemy->OnMarksUpdated();
	EXPECT_NE(mine->GetVisibilityMask() & levelPlayers[2]->visionMask, 0);
	// At zero the search is due in the next PreUpdate, which then leaves 11 in the countdown.
	// Without this reset the test would depend on the value left from creation.
	enemy->detectionCountdown = 0;
	enemy->PreUpdate();
	CRefHolder<CMine> still;
	EXPECT_EQ(FindMineInCell(30, 10, 0, still), 1) << "four cells off: not ahead yet";
	EXPECT_EQ(enemy->detectionCountdown, 11);
	Put(enemy, 29, 10);
	// Facing 64 from (29, 10) makes (30, 10) the cell ahead.
	enemy->direction = 64;
	enemy->detectionCountdown = 0;
	enemy->PreUpdate();
	CRefHolder<CMine> gone;
	EXPECT_EQ(FindMineInCell(30, 10, 0, gone), 0) << "the cell ahead is cleared";
}

// A cell ahead that holds one of the sapper's own mines first and an enemy's behind it: the enemy's is found and
// cleared (the clearing looked only at the first mine of the cell and passed the cell over).
TEST_F(CSapperTest, ClearingFindsTheEnemyMineBehindAnOwnOne)
{
	// The sapper's own mine has to be laid before the foreign one is placed, so that it comes
	// first in the cell. The check on the first mine's owner guards this setup.
	CSapper* sapper = Sapper(30, 10, 2);
	ASSERT_GT(LayMine(sapper), 0);
	CMine* foreign = dynamic_cast<CMine*>(CWorldObject::CreateObjectForDefinition(mineDefinition));
	ASSERT_NE(foreign, nullptr);
	(void)foreign->SetOwner(levelPlayers[0]);
	ASSERT_EQ(foreign->PlaceAtCell(30, 10, 0, 0, 1), 1);
	foreign->Release();
	CRefHolder<CMine> first;
	ASSERT_EQ(FindMineInCell(30, 10, 0, first), 1);
	ASSERT_EQ(first->owner, levelPlayers[2]) << "the sapper's own mine is the first of the cell";
	first.Reset();

	Put(sapper, 29, 10);
	sapper->direction = 64;
	sapper->detectionCountdown = 0;
	sapper->PreUpdate();
	CRefHolder<CMine> left;
	// Searches by player 0's bit, because a plain search could answer with the sapper's own mine.
	EXPECT_EQ(FindOwnMineInCell(30, 10, 0, levelPlayers[0]->ownBit, left), 0) << "the enemy's mine is cleared";
}

TEST_F(CSapperTest, SavedMidFieldTheSapperWalksOnAsBefore)
{
	CSapper* sapper = Sapper(29, 9);
	// One step along the plan and one mine fewer make the saved state differ from a fresh
	// sapper's, so a load that reset either would be noticed.
	ASSERT_EQ(sapper->PlanMineArea(30, 10, 0, 36, 13, 0), 1);
	(void)sapper->NextMinePoint();
	(void)sapper->AddMines(mineDefinition, -1);
	// The owner is detached so that the archive does not take in the level player too; both
	// sappers get it back afterwards.
	sapper->SetLevelPlayer(nullptr);
	SSapperBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(sapper);
		ASSERT_EQ(archive.Close(), 1);
	}
	sapper->SetLevelPlayer(levelPlayers[0]);
	// Walked only after saving, since walking consumes the plan the archive had to record.
	const std::vector<SCell> original = Walk(sapper);
	ASSERT_GT(original.size(), 3u);
	CSapper* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	// The loaded sapper joins the fixture's object list, to be cleaned up with the others.
	objects.push_back(loaded);
	loaded->SetLevelPlayer(levelPlayers[0]);
	EXPECT_EQ(loaded->GetMineCount(), SapperCapacity - 1);
	EXPECT_EQ(loaded->maxMines, SapperCapacity);
	EXPECT_EQ(Walk(loaded), original);
}
