// Pick-ups and artefacts: the look for a taker, effects that count as taken, money, and the return after a delay.
#include "objects/Artefact.h"

#include "PassiveFixture.h"
#include "level/ArtefactMaker.h"

// Drives pick-ups tick by tick in a small world and checks what each look at a taker gives,
// whether the artefact stays on the grid, and when it returns. A test defines an artefact, places
// it on a cell, puts a unit of player 0 there and calls Run, except where it calls OnTaken or the
// respawn queue directly. The maker, the respawn divisor and the mission hook are globals that
// outlive a test, so they have to be put back afterwards.
class ArtefactTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 ArtefactTable = 0x34;

	// The artefacts come back through the maker the program installs.
	void SetUp() override
	{
		// The base fixture goes first here and last in TearDown, so the maker is installed only
		// while the world is set up.
		CPassiveWorldTest::SetUp();
		ArtefactMaker = &CreateArtefactById;
	}
	void TearDown() override
	{
		ArtefactMaker = nullptr;
		ArtefactRespawnDivisor = 4;
		CPassiveWorldTest::TearDown();
	}

	// The delay picks the outcome: -1 uses the artefact up for good, 0 leaves it in place to be
	// taken again, and a positive value queues a return. The closing number is the one the tests
	// hand to CountLive, so the two must change together.
	i32 DefineArtefact(const char* name, i32 artefactFlags, i32 amount, i32 delay)
	{
		return DefinePassive(ArtefactTable, name, 1,
							 {{CArtefact::eWordArtefactFlags, artefactFlags},
							  {CArtefact::eWordAmount, amount},
							  {CArtefact::eWordRespawnDelay, delay}},
							 0x1020201);
	}

	CArtefact* Place(i32 definition, i32 x, i32 y)
	{
		CArtefact* artefact = Make<CArtefact>(definition);
		artefact->PlaceAtCell(x, y, 0, 0, 1);
		return artefact;
	}

	/** A unit of player 0 standing on cell (@p x, @p y). */
	CActive* Taker(i32 x, i32 y)
	{
		CActive* unit = MakeActive(unitDefinition, 0, x, y);
		// The mark is set separately from making the unit, so a test that takes the unit away
		// again must also free the cell.
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
		return unit;
	}

	/** Updates @p artefact @p ticks times; the tick (1-based) on which it answered 0, or 0. */
	static i32 Run(CPickupBase* pickup, i32 ticks)
	{
		for (i32 tick = 1; tick <= ticks; ++tick)
		{
			// Stops at the first 0, so a used-up pick-up gets no further update. Ticks count from
			// 1 in each call: ten quiet updates and then Run(artefact, 1) give 1, though that is
			// the eleventh update overall.
			if (!pickup->Update(0))
			{
				return tick;
			}
		}
		return 0;
	}
};

TEST_F(ArtefactTest, AMoneyArtefactIsTakenOnTheEleventhTickAndPaysOnce)
{
	CArtefact* artefact = Place(DefineArtefact("Gold", CArtefact::eArtefactMoney, 250, -1), 10, 10);
	// Checked before Taker, which marks this same cell as occupied.
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(10, 10)], 0), 0u) << "a pick-up does not block its cell";
	Taker(10, 10);
	EXPECT_EQ(Run(artefact, 10), 0);
	EXPECT_EQ(levelPlayers[0]->money, 1000);
	EXPECT_EQ(Run(artefact, 1), 1);
	EXPECT_EQ(levelPlayers[0]->money, 1250);
	EXPECT_FALSE(artefact->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(map->artefactRespawns.empty()) << "a respawn delay of -1 never brings it back";
}

TEST_F(ArtefactTest, ARepairArtefactWaitsForATakerThatNeedsIt)
{
	// The amount is 0, yet the unit is expected to end at full hit points.
	CArtefact* artefact = Place(DefineArtefact("Repair", CArtefact::eArtefactHitPoints, 0, -1), 20, 20);
	CActive* unit = Taker(20, 20);
	EXPECT_EQ(Run(artefact, 11), 0) << "full hit points: nothing to take";
	EXPECT_TRUE(artefact->flags & CWorldObject::eFlagOnGrid);
	unit->hitPoints = 40;
	EXPECT_EQ(Run(artefact, 11), 11) << "a taker that took nothing is looked at again after the full interval";
	EXPECT_EQ(unit->GetHP(), unit->GetMaxHP());
}

TEST_F(ArtefactTest, AnArtefactWithoutRespawnDelayIsNeverUsedUp)
{
	CArtefact* artefact = Place(DefineArtefact("Spring", CArtefact::eArtefactMoney, 100, 0), 30, 30);
	Taker(30, 30);
	// Two full intervals of 11 ticks make two looks, so the money goes from 1000 to 1000 + 2 * 100
	// = 1200.
	EXPECT_EQ(Run(artefact, 22), 0);
	EXPECT_EQ(levelPlayers[0]->money, 1200) << "paid at every look";
	EXPECT_TRUE(artefact->flags & CWorldObject::eFlagOnGrid);
}

TEST_F(ArtefactTest, ATakenArtefactComesBackAfterItsDividedDelay)
{
	struct SCase
	{
		i32 divisor;
		i32 returnTick; ///< 0: never
	};
	// A delay of d ticks brings the artefact back on the (d + 1)-th pass: its countdown is tested, then decremented.
	const SCase cases[] = {{4, 1001}, {0, 4001}, {-1, 0}};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		ArtefactRespawnDivisor = c.divisor;
		const i32 x = 40 + 3 * n;
		const i32 definition =
			DefineArtefact(("Returning" + std::to_string(n)).c_str(), CArtefact::eArtefactMoney, 1, 4000);
		CArtefact* artefact = Place(definition, x, 40);
		artefact->value = 7;
		CActive* unit = Taker(x, 40);
		ASSERT_EQ(Run(artefact, 11), 11);
		unit->RemoveFromMap(0);
		SetCellMark(eOccupancyFree, x, 40, 0, 0);
		// Artefacts returned in earlier cases are still live, so only growth over this count shows
		// a return.
		const i32 before = CountLive(0x1020201);
		i32 returned = 0;
		// The limit lies past the latest expected pass, 4001, so a late return is still told apart
		// from none.
		for (i32 tick = 1; tick <= 4100 && !returned; ++tick)
		{
			map->TickArtefactRespawns();
			returned = CountLive(0x1020201) > before ? tick : 0;
		}
		EXPECT_EQ(returned, c.returnTick) << c.divisor;
		++n;
	}
}

TEST_F(ArtefactTest, WithoutAMakerADueReturnLeavesTheQueueAndNothingComesBack)
{
	ArtefactMaker = nullptr;
	// The entry falls due on the second pass, as a countdown of 1 does; the definition's own delay
	// of 4000 plays no part here.
	map->QueueArtefactRespawn(DefineArtefact("Lost", CArtefact::eArtefactMoney, 1, 4000), 70, 70, 0, 7, 0, 1);
	map->TickArtefactRespawns();
	EXPECT_EQ(map->artefactRespawns.size(), 1u) << "not due yet";
	map->TickArtefactRespawns();
	EXPECT_TRUE(map->artefactRespawns.empty());
	EXPECT_EQ(CountLive(0x1020201), 0);
}

TEST_F(ArtefactTest, ScriptsCreateArtefactsByName)
{
	DefineArtefact("Crystal", CArtefact::eArtefactMoney, 1, -1);
	EXPECT_EQ(CreateArtefactByName("Crystal", 60, 60, 0, 3, 2), 1);
	EXPECT_EQ(CreateArtefactByName("NoSuchThing", 60, 61, 0, 3, 2), 0);
	EXPECT_EQ(CreateArtefactByName(nullptr, 60, 62, 0, 3, 2), 0);
	// One live artefact shows that neither the unknown name nor the null one created anything.
	EXPECT_EQ(CountLive(0x1020201), 1);

	CArtefact* artefact = Place(DefineArtefact("Kept", CArtefact::eArtefactMoney, 1, -1), 62, 62);
	// Three different non-zero values, so a field that is lost or swapped in the round trip shows
	// up.
	artefact->value = 11;
	artefact->parameter = 2;
	artefact->checkCountdown = 4;
	i32 closed = 0;
	CArtefact* copy = RoundTrip<CArtefact>(artefact, closed);
	EXPECT_EQ(closed, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->value, 11);
	EXPECT_EQ(copy->parameter, 2);
	EXPECT_EQ(copy->checkCountdown, 4);
}

namespace
{
// What the mission hook was last asked, and the answer it is to give. The player starts at -1
// because the test expects 0, which an untouched record must not match.
struct SArtefactQuestion
{
	CLevelMap* level = nullptr;
	i32 value = 0;
	i32 player = -1;
	i32 asked = 0;
	i32 answer = 0;
};
// The hook takes no context argument, so its record lives at file level and the test resets it
// before use.
SArtefactQuestion Question;

i32 AnswerArtefact(CLevelMap* level, i32 value, i32 player)
{
	Question.level = level;
	Question.value = value;
	Question.player = player;
	++Question.asked;
	return Question.answer;
}
} // namespace

TEST_F(ArtefactTest, AScriptArtefactIsTakenOnlyWhenTheMissionSaysSo)
{
	CArtefact* artefact = Place(DefineArtefact("Relic", CArtefact::eArtefactScript, 0, -1), 50, 50);
	artefact->value = 31;
	artefact->parameter = 1;
	CActive* taker = Taker(50, 50);
	CurrentLevel = map;

	// Without a mission to ask, and while the mission says no, the artefact stays.
	ArtefactMissionHook = nullptr;
	// OnTaken is called directly, which skips the wait between looks; 1 means the artefact stays,
	// 0 that it is used up.
	EXPECT_EQ(artefact->OnTaken(taker), 1);
	Question = SArtefactQuestion{};
	ArtefactMissionHook = &AnswerArtefact;
	EXPECT_EQ(artefact->OnTaken(taker), 1);
	EXPECT_EQ(Question.asked, 1);
	EXPECT_EQ(Question.level, map);
	EXPECT_EQ(Question.value, 31);
	EXPECT_EQ(Question.player, 0);
	EXPECT_TRUE(artefact->flags & CWorldObject::eFlagOnGrid);

	// A yes uses it up (no respawn for a delay of -1).
	Question.answer = 1;
	EXPECT_EQ(artefact->OnTaken(taker), 0);
	EXPECT_FALSE(artefact->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(map->artefactRespawns.empty());
	// TearDown does not clear this hook, so the test does it itself.
	ArtefactMissionHook = nullptr;
}
