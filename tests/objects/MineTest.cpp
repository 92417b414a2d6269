// Mines: the check every seventh tick, who sets a mine off, hidden visibility, the cell look-ups and the owner that
// goes with its level.
#include "objects/Mine.h"

#include "PassiveFixture.h"
#include "objects/ExplosionMarks.h"
#include "units/MovingUnit.h"

class MineTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 MineTable = 0x33;
	static constexpr u16 VehicleTable = 0x3A;

	i32 mineDefinition = -1;

	void SetUp() override
	{
		CPassiveWorldTest::SetUp();
		mineDefinition = DefineObject(MineTable, "Mine", 0x801, 24,
									  {{14, 10}, {CMine::eWordDamage, 30}, {CMine::eWordDamageFlags, 0}});
	}

	/** A vehicle definition whose ground contact (definition word 20) is @p contact. */
	i32 DefineVehicle(const char* name, i32 contact)
	{
		// Step times 16 on every terrain class, so that the vehicle can stand anywhere.
		return DefineObject(VehicleTable, name, 0xc00101, 40,
							{{14, 100},
							 {17, 100},
							 {18, 100},
							 {CMapObject::eWordGroundFitMode, contact},
							 {31, 16},
							 {32, 16},
							 {33, 16},
							 {34, 16},
							 {35, 16},
							 {36, 16},
							 {37, 16}});
	}

	/** A vehicle of @p player standing at (@p x, @p y), its cell marked as the movement code marks it. */
	CMovingUnit* Vehicle(i32 definition, i32 player, i32 x, i32 y)
	{
		CMovingUnit* unit = MakeActive<CMovingUnit>(definition, player, x, y);
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
		return unit;
	}

	CMine* Lay(i32 x, i32 y, i32 player = 0)
	{
		CMine* mine = Make<CMine>(mineDefinition);
		mine->SetOwner(levelPlayers[player]);
		mine->PlaceAtCell(x, y, 0, 0, 1);
		return mine;
	}

	/** Updates @p mine @p ticks times; the tick (1-based) on which it answered 0, or 0. */
	static i32 Run(CMine* mine, i32 ticks)
	{
		for (i32 tick = 1; tick <= ticks; ++tick)
		{
			if (!mine->Update(0))
			{
				return tick;
			}
		}
		return 0;
	}
};

TEST_F(MineTest, AMineLooksAtItsCellEverySeventhTick)
{
	const i32 tank = DefineVehicle("Tank", 1);
	CMine* mine = Lay(10, 10);
	EXPECT_TRUE(ExplosionMarkMap[CellIndex(10, 10)] & 0x08);
	EXPECT_EQ(Run(mine, 3), 0);
	CMovingUnit* enemy = Vehicle(tank, 2, 10, 10);
	EXPECT_EQ(Run(mine, 3), 0) << "ticks 4 to 6 do not look";
	EXPECT_EQ(enemy->GetHP(), 100);
	EXPECT_EQ(Run(mine, 1), 1) << "the seventh tick finds the enemy";
	EXPECT_EQ(enemy->GetHP(), 70);
	EXPECT_FALSE(mine->flags & CWorldObject::eFlagOnGrid);
	EXPECT_FALSE(ExplosionMarkMap[CellIndex(10, 10)] & 0x08) << "the cell holds no mine any more";

	// A tank that crossed the cell between two looks is not hit.
	CMine* second = Lay(20, 20);
	CMovingUnit* passing = Vehicle(tank, 2, 20, 20);
	EXPECT_EQ(Run(second, 3), 0);
	SetCellMark(eOccupancyFree, 20, 20, 0, 0);
	passing->SetPosition(CPosition{21 * 256 + 128, 20 * 256 + 128, GroundLevel}, 0, 0, 0, 3);
	EXPECT_EQ(Run(second, 14), 0);
	EXPECT_EQ(passing->GetHP(), 100);
}

TEST_F(MineTest, OnlyAnEnemyStandingOnTheGroundSetsAMineOff)
{
	struct SCase
	{
		const char* name;
		i32 player; ///< 0 owner, 1 ally, 2 enemy
		i32 contact;
		bool goesOff;
	};
	const SCase cases[] = {
		{"enemy tank", 2, 1, true}, {"hovering enemy", 2, 2, false}, {"enemy without ground contact", 2, 0, false},
		{"own tank", 0, 1, false},  {"allied tank", 1, 1, false},
	};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		const i32 x = 30 + 3 * n;
		CMine* mine = Lay(x, 30);
		CMovingUnit* unit = Vehicle(DefineVehicle(("Vehicle" + std::to_string(n)).c_str(), c.contact), c.player, x, 30);
		EXPECT_EQ(Run(mine, 7) == 7, c.goesOff) << c.name;
		EXPECT_EQ(unit->GetHP() < 100, c.goesOff) << c.name;
		++n;
	}
}

TEST_F(MineTest, AnUncoveredMineStaysSeenForTwoRefreshes)
{
	CMine* mine = Lay(40, 40);
	const u16 ownBit = 0x1;
	const u16 enemyBit = 0x4;
	mine->RefreshVisibility();
	mine->RefreshVisibility();
	EXPECT_NE(mine->IsSeenBy(ownBit), 0);
	EXPECT_EQ(mine->IsSeenBy(enemyBit), 0) << "hidden from the enemy";
	mine->MakeVisibleTo(enemyBit);
	EXPECT_NE(mine->IsSeenBy(enemyBit), 0);
	mine->RefreshVisibility();
	EXPECT_NE(mine->IsSeenBy(enemyBit), 0) << "the previous refresh still shows it";
	EXPECT_TRUE(mine->GetVisibilityMask() & enemyBit);
	mine->RefreshVisibility();
	EXPECT_EQ(mine->IsSeenBy(enemyBit), 0);
}

TEST_F(MineTest, TheCellLookUpsFindMinesByOwner)
{
	Lay(50, 50, 0);
	CRefHolder<CMine> found;
	EXPECT_EQ(FindMineInCell(50, 50, 0, found), 1);
	EXPECT_NE(found.Get(), nullptr);
	EXPECT_EQ(FindOwnMineInCell(50, 50, 0, 0x1, found), 1);
	EXPECT_EQ(FindOwnMineInCell(50, 50, 0, 0x4, found), 0) << "a mask without the owner's bit finds nothing";
	EXPECT_EQ(found.Get(), nullptr);
	EXPECT_EQ(FindMineInCell(51, 50, 0, found), 0);
	EXPECT_EQ(FindMineInCell(50, 50, 1, found), 0) << "another level";
	EXPECT_EQ(FindMineInCell(-1, 300, 0, found), 0);
}

TEST_F(MineTest, AMineLetsGoOfItsOwnerWhenItsLevelGoesAndKeepsItsRecord)
{
	const i32 tank = DefineVehicle("Tank", 1);
	CMine* mine = Lay(60, 60);
	CMovingUnit* enemy = Vehicle(tank, 2, 60, 60);
	// The level runs ReleaseReferences on every object it removes, before its level players go.
	mine->ReleaseReferences();
	EXPECT_EQ(mine->owner, nullptr);
	EXPECT_EQ(Run(mine, 14), 0) << "a mine without owner never goes off";
	EXPECT_EQ(enemy->GetHP(), 100);

	mine->checkCountdown = 3;
	mine->previousMask = 0x0123;
	i32 closed = 0;
	CMine* copy = RoundTrip<CMine>(mine, closed);
	EXPECT_EQ(closed, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->checkCountdown, 3);
	EXPECT_EQ(copy->previousMask, 0x0123);
}
