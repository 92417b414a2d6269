// From a screen's choices to the game set-up record: start positions, shuffles, races and occupants.
#include "frontend/GameSetupAssembly.h"

#include "app/GameStart.h"
#include "level/LevelDescription.h"
#include "world/GameRandom.h"

#include <set>

#include <gtest/gtest.h>

namespace
{
/** A level whose start points @p used are in use, with the fixed races @p races (by start point). */
CLevelDescription LevelWith(const std::vector<i32>& used, const std::vector<i32>& races = {})
{
	CLevelDescription level;
	for (size_t i = 0; i < used.size(); ++i)
	{
		// A start point with no entry in the race list gets race 1.
		const i32 race = i < races.size() ? races[i] : 1;
		// Bit 0 marks the start point as in use and the race sits from bit 2 up: race 3 gives 1 |
		// 12 = 13.
		level.startPoints[used[i]].flags = 1 | static_cast<u32>(race) << 2;
	}
	return level;
}

/** A skirmish: the human (row n + 1) in slot 0, computer players in the next slots, then open slots. */
SSetupChoices Skirmish(i32 computers, i32 usedSlots)
{
	SSetupChoices choices;
	choices.computerPlayers = {"First", "Second"};
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		// Two computer players take values 1 and 2, so the human's is 3. Skirmish(1, 3) gives 3,
		// 1, 0, then -1 for the slots beyond the used ones; with more computers the two scripts
		// alternate.
		choices.slotValues[k] = k >= usedSlots ? -1 : k == 0 ? 3 : k <= computers ? 1 + (k - 1) % 2 : 0;
		choices.raceRows[k] = 1 + k % 3;
		choices.slotNames[k] = k == 0 ? "Human" : "";
	}
	return choices;
}

/** The seed whose next draw is @p draw (the generator: seed x 214013 + 2531011, bits 16-30). */
i32 SeedDrawing(i32 draw)
{
	// 214013 is odd: its inverse modulo 2^32 by Newton's steps.
	u32 inverse = 214013u;
	for (i32 i = 0; i < 5; ++i)
	{
		// An odd number is its own inverse modulo 8, so the start value has 3 correct bits. Each
		// step doubles them (6, 12, 24, 48), which passes 32 within the five steps; unsigned
		// arithmetic supplies the modulo.
		inverse *= 2u - 214013u * inverse;
	}
	// The wanted draw is placed in bits 16-30 of the state after the step, the other bits being
	// zero; the next line then undoes the addition and the multiplication.
	const u32 next = static_cast<u32>(draw) << 16;
	return static_cast<i32>((next - 2531011u) * inverse);
}

// The set-up is indexed by start position, the races by screen slot.
struct SAssembled
{
	CGameSetup setup;
	i32 races[SetupSlots] = {};
};

SAssembled Assemble(const SSetupChoices& choices, const CLevelDescription& level)
{
	SAssembled out;
	AssembleGameSetup(choices, level, GUID{7, 0, 0, {}}, out.setup, out.races);
	return out;
}

TEST(GameSetupAssembly, SlotKStartsAtTheKthStartPointInUse)
{
	const CLevelDescription level = LevelWith({1, 4, 6});
	// Slots 0, 1 and 2 hold the human, "First" and an open seat, and land at positions 1, 4 and 6.
	const SAssembled built = Assemble(Skirmish(1, 3), level);
	const CGameSetup& setup = built.setup;
	EXPECT_EQ(setup.level.Data1, 7u);
	EXPECT_EQ(setup.flags, 15u) << "no network, races fixed, mode bits 15";
	struct SExpected
	{
		i32 position;
		u32 kind;
		bool local;
		const char* script;
		u32 race;
	};
	// The races 1, 2, 3 at positions 1, 4, 6 are the slots' own rows, although LevelWith gave
	// every start point race 1: the start point's race counts only when positions are drawn.
	const SExpected expected[] = {
		{0, eSlotEmpty, false, "", 1},         {1, 0, true, "", 1},           {2, eSlotEmpty, false, "", 1},
		{4, eSlotComputer, false, "First", 2}, {6, eSlotEmpty, false, "", 3}, {15, eSlotEmpty, false, "", 1},
	};
	for (const SExpected& e : expected)
	{
		const u32 word = setup.slots[e.position];
		EXPECT_EQ(CGameSetup::SlotKind(word), e.kind) << e.position;
		EXPECT_EQ(CGameSetup::IsLocalSlot(word), e.local) << e.position;
		EXPECT_STREQ(setup.aiScripts[e.position].Text(), e.script) << e.position;
		EXPECT_EQ(CGameSetup::SlotRace(word), e.race) << e.position;
	}
	EXPECT_STREQ(setup.names[1].Text(), "Human");
	EXPECT_EQ(built.races[0], 1);
	EXPECT_EQ(built.races[1], 2);
	EXPECT_EQ(built.races[3], 0) << "slots without start point get no race";
}

TEST(GameSetupAssembly, ShuffledPositionsGiveEveryStartPointOneOccupant)
{
	const CLevelDescription level = LevelWith({0, 2, 3, 5, 9});
	SSetupChoices choices = Skirmish(4, 5);
	choices.randomPositions = 1;
	// All computer players share one kind, so an arrangement tells only where the human sits: five
	// are possible here.
	std::set<std::vector<u32>> arrangements;
	// Seed 0 onwards, and the seeds whose first draw is the largest, which once gave an index past the end.
	std::vector<i32> seeds{SeedDrawing(32767), SeedDrawing(32766)};
	for (i32 seed = 0; seed < 300; ++seed)
	{
		seeds.push_back(seed);
	}
	for (i32 seed : seeds)
	{
		// The seed is set before each assembly, so a failure can be repeated from the seed in its
		// message.
		SetGameRandomSeed(seed);
		const CGameSetup setup = Assemble(choices, level).setup;
		std::vector<u32> kinds;
		i32 humans = 0;
		for (i32 position : {0, 2, 3, 5, 9})
		{
			const u32 kind = CGameSetup::SlotKind(setup.slots[position]);
			// The only human of a skirmish has kind 0; computer players have eSlotComputer.
			humans += kind == 0 ? 1 : 0;
			EXPECT_NE(kind, static_cast<u32>(eSlotEmpty)) << "seed " << seed << " position " << position;
			kinds.push_back(kind);
		}
		EXPECT_EQ(humans, 1) << seed;
		arrangements.insert(kinds);
	}
	EXPECT_GT(arrangements.size(), 3u) << "the human lands on different start points";
	// Checks SeedDrawing itself: if its arithmetic were wrong, the two extra seeds above would no
	// longer reach the largest draws and the loop would still pass.
	SetGameRandomSeed(SeedDrawing(32767));
	EXPECT_EQ(NextGameRandom(), 32767) << "the seed search";
}

TEST(GameSetupAssembly, FixedRacesFollowTheStartPointWhenPositionsAreDrawn)
{
	// The races run against the slots' rows 1, 2, 3, so a race taken from the row would show up as
	// a mismatch.
	const CLevelDescription level = LevelWith({0, 1, 2}, {3, 2, 1});
	SSetupChoices choices = Skirmish(2, 3);
	choices.randomPositions = 1;
	for (i32 seed = 1; seed < 40; ++seed)
	{
		SetGameRandomSeed(seed);
		const CGameSetup setup = Assemble(choices, level).setup;
		for (i32 position = 0; position < 3; ++position)
		{
			EXPECT_EQ(CGameSetup::SlotRace(setup.slots[position]), static_cast<u32>(3 - position)) << seed;
		}
	}
	// Races left free: each occupant keeps its own row.
	choices.racesFree = 1;
	// Without the shuffle slot k sits at position k, so the rows can be checked by position: 1, 2,
	// 3 instead of the level's 3, 2, 1.
	choices.randomPositions = 0;
	const CGameSetup free = Assemble(choices, level).setup;
	EXPECT_EQ(free.flags, 15u | CGameSetup::eLeaveOutActives);
	for (i32 position = 0; position < 3; ++position)
	{
		EXPECT_EQ(CGameSetup::SlotRace(free.slots[position]), static_cast<u32>(1 + position % 3));
	}
}

TEST(GameSetupAssembly, RaceRowsDrawTheirRaces)
{
	struct SCase
	{
		i32 row;
		double share[4]; // by race 0..3
	};
	// A draw has 32768 values, of which 10922 go to race 1; the other two races halve the rest.
	const double third = 10922.0 / 32768.0;
	const SCase cases[] = {
		{0, {0, third, (1 - third) / 2, (1 - third) / 2}},
		{1, {0, 1, 0, 0}},
		{2, {0, 0, 1, 0}},
		{3, {0, 0, 0, 1}},
		{4, {0, 0, 0.5, 0.5}},
		{5, {0, 0.5, 0, 0.5}},
		{6, {0, 0.5, 0.5, 0}},
		{-1, {0, 1, 0, 0}},
		{9, {0, 1, 0, 0}},
	};
	for (const SCase& c : cases)
	{
		// The fixed seed makes the counts the same on every run, so the tolerance below cannot
		// fail by chance.
		SetGameRandomSeed(12345);
		i32 counts[4] = {};
		const i32 draws = 60000;
		for (i32 i = 0; i < draws; ++i)
		{
			const i32 race = DrawSetupRace(c.row);
			// Both bounds must stop the test, since the race indexes counts on the next lines.
			ASSERT_GE(race, 1);
			ASSERT_LE(race, 3);
			++counts[race];
		}
		for (i32 race = 1; race <= 3; ++race)
		{
			// For a share of one half the standard deviation over 60000 draws is about 0.002, so
			// 0.01 leaves ample room.
			EXPECT_NEAR(counts[race] / static_cast<double>(draws), c.share[race], 0.01)
				<< "row " << c.row << " race " << race;
		}
	}
}

TEST(GameSetupAssembly, NetworkSlotValuesNameHumansComputersAndEmptySeats)
{
	const CLevelDescription level = LevelWith({0, 1, 2, 3, 4});
	SSetupChoices choices;
	choices.network = 1;
	choices.localSlotValue = 257;
	choices.computerPlayers = {"First", "Second"};
	// Network values differ from a skirmish's: 0 is open, 1 closed, and computer players start at
	// 2, so 3 is "Second". Humans are 256 plus their number, and the one equal to localSlotValue
	// is the local player.
	const i32 values[SetupSlots] = {256, 257, 3, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		choices.slotValues[k] = values[k];
		choices.raceRows[k] = 1;
		// Every slot gets a name, the computer's too, so the empty name expected at position 2
		// shows that it was dropped.
		choices.slotNames[k] = "P" + std::to_string(k);
	}
	const CGameSetup setup = Assemble(choices, level).setup;
	EXPECT_EQ(setup.flags, 15u | CGameSetup::eNetworkGame);
	EXPECT_EQ(CGameSetup::SlotKind(setup.slots[0]), 0u);
	EXPECT_FALSE(CGameSetup::IsLocalSlot(setup.slots[0])) << "the host's human, seen from a client";
	EXPECT_EQ(CGameSetup::SlotKind(setup.slots[1]), 1u);
	EXPECT_TRUE(CGameSetup::IsLocalSlot(setup.slots[1]));
	EXPECT_STREQ(setup.names[1].Text(), "P1");
	EXPECT_EQ(CGameSetup::SlotKind(setup.slots[2]), static_cast<u32>(eSlotComputer));
	EXPECT_STREQ(setup.aiScripts[2].Text(), "Second");
	EXPECT_STREQ(setup.names[2].Text(), "") << "computer players have no name";
	EXPECT_EQ(CGameSetup::SlotKind(setup.slots[3]), static_cast<u32>(eSlotEmpty)) << "open";
	EXPECT_EQ(CGameSetup::SlotKind(setup.slots[4]), static_cast<u32>(eSlotEmpty)) << "closed";
}

// A level with all 16 start points in use: the screens have 15 slots, so the 16th start point stays empty and the
// slot table is never read past its end.
TEST(GameSetupAssembly, TheSixteenthStartPointStaysEmpty)
{
	std::vector<i32> all;
	for (i32 i = 0; i < 16; ++i)
	{
		all.push_back(i);
	}
	const CLevelDescription level = LevelWith(all);
	SSetupChoices choices = Skirmish(2, 15);
	// The last start point must stay empty both in plain order and when positions are drawn.
	for (i32 randomPositions : {0, 1})
	{
		choices.randomPositions = randomPositions;
		SetGameRandomSeed(99);
		const CGameSetup setup = Assemble(choices, level).setup;
		i32 occupied = 0;
		for (i32 position = 0; position < 15; ++position)
		{
			// Open seats count as empty, so 12 of the 15 positions add nothing.
			occupied += CGameSetup::SlotKind(setup.slots[position]) != eSlotEmpty ? 1 : 0;
		}
		EXPECT_EQ(occupied, 3) << "the human and two computer players";
		EXPECT_EQ(CGameSetup::SlotKind(setup.slots[15]), static_cast<u32>(eSlotEmpty));
	}
}
} // namespace
