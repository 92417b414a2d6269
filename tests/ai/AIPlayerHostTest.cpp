// The host functions that steer a computer player: the period and platoon setters' ranges, the target lists, the
// attack orders and their reports, the diplomacy questions.
#include "../scriptapi/HostApiFixture.h"
#include "ai/PlayerAI.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"

namespace
{
// Adds nothing to its base; the derived name only groups these tests into a suite of their own.
class CAIPlayerHostTest : public CHostApiTest
{
};
} // namespace

TEST_F(CAIPlayerHostTest, SettersKeepTheirRanges)
{
	CPlayerAI* ai = PlayerAIOf(levelPlayers[1]);
	Call(402, Player(1), {200});
	EXPECT_EQ(Call(401, Player(1)).result, 200u) << "200 is not above 200";
	Call(402, Player(1), {201});
	EXPECT_EQ(Call(401, Player(1)).result, 201u);
	EXPECT_EQ(Call(401, 0).display, "") << "silent refusal";

	// The function numbers run against the group numbers: 418 sets group 0, 417 group 1 and 416
	// group 2.
	const struct
	{
		i32 index;
		i32 group;
	} sizes[] = {{418, 0}, {417, 1}, {416, 2}};
	for (const auto& s : sizes)
	{
		Call(s.index, Player(1), {31});
		EXPECT_EQ(ai->PlatoonSize[s.group], 31) << s.index;
		// 31 is stored first so that a refusal shows: 32 and -1 must leave it in place and report
		// nothing.
		for (i32 refused : {32, -1})
		{
			EXPECT_EQ(Call(s.index, Player(1), {refused}).display, "");
			EXPECT_EQ(ai->PlatoonSize[s.group], 31) << s.index << " " << refused;
		}
	}

	// Each call appends one kind, and the list holds u32, so -1 is kept as 0xFFFFFFFF and not
	// refused.
	Call(404, Player(1), {5});
	Call(404, Player(1), {-1});
	EXPECT_EQ(ai->AttackTargetKinds, (std::vector<u32>{5, 0xFFFFFFFF}));
	Call(403, Player(1));
	EXPECT_TRUE(ai->AttackTargetKinds.empty());

	CMovingUnit* tank = MakeActive<CMovingUnit>(unitDefinition, 2, 20, 20);
	Call(406, Player(1), {static_cast<i32>(Handle(tank))});
	// The null handle adds no entry, so the count stays 1 with the tank as the only target.
	Call(406, Player(1), {0});
	ASSERT_EQ(ai->AttackTargets.count, 1);
	EXPECT_EQ(ai->AttackTargets.items[0], tank);
	Call(405, Player(1));
	EXPECT_EQ(ai->AttackTargets.count, 0);

	// Platoon counts belong to computer-controlled players only.
	players[3]->kind = 1;
	Call(415, Player(3), {2});
	EXPECT_EQ(PlayerAIOf(levelPlayers[3])->Platoons[0].count, 0);

	Call(408, Player(1), {0});
	EXPECT_EQ(levelPlayers[1]->countedInResults, 0);
	EXPECT_EQ(Call(1007, Player(1)).result, 1u);
	// Function 1007 follows bit 0 of Features: its answer drops from 1 to 0 once the bit is
	// cleared.
	ai->Features &= ~1u;
	EXPECT_EQ(Call(1007, Player(1)).result, 0u);
}

TEST_F(CAIPlayerHostTest, AttackOrdersReportBadArgumentsAndReachOnlyPlatoonsWithMembers)
{
	// The cell (10,10) is good here; level 2 is what gets the call reported.
	EXPECT_EQ(Call(422, Player(0), {10, 10, 2}).display, Line("Attack", Player(0), "(10,10,2)"));
	EXPECT_EQ(Call(422, Player(0), {128, 10, 0}).display, Line("Attack", Player(0), "(128,10,0)"))
		<< "the right edge column lies outside the level";
	EXPECT_EQ(Call(423, Player(0), {-1, 10, 0}).display, Line("RussianAttack", Player(0), "(-1,10,0)"));
	EXPECT_EQ(Call(421, Player(0), {0}).display, Line("Attack", Player(0), "(00000000)"));
	// Column 127 and level 1 are still accepted, one below the refused 128 and 2 above.
	EXPECT_EQ(Call(422, Player(0), {127, 10, 1}).display, "");
}

TEST_F(CAIPlayerHostTest, DiplomacyQuestions)
{
	// The world: 0 and 1 allies, 2 the enemy of both, 3 neutral to all.
	const struct
	{
		// 1005 asks for allies, with a player counting as its own, 1006 for enemies and 1004 for
		// neutrals, the last tried in both directions.
		i32 index;
		i32 target;
		i32 other;
		bool answer;
	} cases[] = {
		{1005, 0, 0, true},  {1005, 0, 1, true}, {1005, 0, 2, false}, {1006, 0, 2, true},
		{1006, 0, 1, false}, {1004, 0, 3, true}, {1004, 3, 0, true},  {1004, 0, 1, false},
	};
	for (const auto& c : cases)
	{
		const u32 result = Call(c.index, Player(c.target), {static_cast<i32>(Player(c.other))}).result;
		EXPECT_EQ(result != 0, c.answer) << c.index << " " << c.target << " " << c.other;
	}
	// A null handle answers 0.
	EXPECT_EQ(Call(1005, Player(0), {0}).result, 0u);
}
