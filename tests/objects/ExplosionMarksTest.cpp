/*
 * Checks cell marks, version choice and the lifetime countdown of explosions without creating an
 * explosion object. The fixture empties two global stores, the mark map and the parameter
 * database, around each of its tests, because marks and definitions would otherwise leak into the
 * next one. Its helpers supply cell positions and multi-version definitions; the variant test also
 * fixes the random seed, so the expected version is exact. The clock test uses none of that state
 * and drives a plain clock through a table of cases.
 */
#include "objects/ExplosionMarks.h"

#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
CPosition MarkPoint(i32 cellX, i32 cellY, i32 level)
{
	CPosition point;
	point.x = static_cast<u16>(cellX * 256 + 128);
	point.y = static_cast<u16>(cellY * 256 + 128);
	// The level sits in the bits from 13 up, with the height inside the level below them: level 2
	// gives 16384 + 100 = 16484.
	point.z = static_cast<u16>((level << 13) | 100);
	return point;
}

class CExplosionMarksTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
		ParameterDatabase.Clear();
	}
	void TearDown() override
	{
		std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
		ParameterDatabase.Clear();
	}
	/** An explosion definition of @p versions versions with @p flags and the next explosion @p next. */
	static i32 Define(u16 table, i32 flags, i32 versions, i32 next = -1)
	{
		i32 words[23] = {};
		words[eExplosionWordEffect] = -1;
		words[eExplosionWordNext] = next;
		words[eExplosionWordSpawned] = -1;
		words[eExplosionWordDuration] = 10;
		words[eExplosionWordFlags] = flags;
		i32 first = -1;
		for (i32 v = 0; v < versions; ++v)
		{
			const i32 id = ParameterDatabase.AddRecord(table, nullptr, words, 23, "");
			// Keeps the id of version 0; the tests reach later versions by adding to it, as in
			// fire + 2.
			first = v == 0 ? id : first;
		}
		return first;
	}
};
} // namespace

TEST_F(CExplosionMarksTest, LevelsAndBitsMarkIndependently)
{
	const CPosition ground = MarkPoint(5, 7, 0);
	const CPosition tunnel = MarkPoint(5, 7, 1);
	MarkExplosionCell(eExplosionMarksOwnLevel, ground);
	EXPECT_TRUE(IsExplosionMarked(ground));
	EXPECT_FALSE(IsExplosionMarked(tunnel)) << "another level of the same cell";
	EXPECT_FALSE(IsExplosionMarked(MarkPoint(6, 7, 0))) << "the neighbouring cell";
	// Cells are stored row by row, so (5, 7) is entry 7 * 256 + 5 = 1797 while (7, 5) is entry
	// 1287.
	EXPECT_FALSE(IsExplosionMarked(MarkPoint(7, 5, 0))) << "x and y swapped";

	// Flag 0x20 shares bit 2 whatever the level: it shows as a mark of level 2 only.
	MarkExplosionCell(eExplosionMarksBit2, tunnel);
	EXPECT_FALSE(IsExplosionMarked(tunnel));
	EXPECT_TRUE(IsExplosionMarked(MarkPoint(5, 7, 2)));
	ClearExplosionCell(eExplosionMarksBit2, ground);
	EXPECT_FALSE(IsExplosionMarked(MarkPoint(5, 7, 2))) << "bit 2 cleared from any level";
	EXPECT_TRUE(IsExplosionMarked(ground)) << "clearing bit 2 leaves the level bit";

	// A non-marking explosion neither sets nor clears; mine bits 3-5 are never touched.
	ExplosionMarkMap[7 * 256 + 5] |= 0x38;
	ClearExplosionCell(0, ground);
	ClearExplosionCell(eExplosionMarksOwnLevel, ground);
	EXPECT_EQ(ExplosionMarkMap[7 * 256 + 5], 0x38);

	// Heights above level 2 have no bit: nothing is marked and nothing spills into the mine bits.
	MarkExplosionCell(eExplosionMarksOwnLevel, MarkPoint(5, 7, 5));
	EXPECT_EQ(ExplosionMarkMap[7 * 256 + 5], 0x38);
	// Bit 5 of this byte is set by now, so the query has to reject level 5 itself instead of
	// testing the bit of that number.
	EXPECT_FALSE(IsExplosionMarked(MarkPoint(5, 7, 5)));
}

TEST_F(CExplosionMarksTest, VariantIsRandomOnlyForMarkingDefinitions)
{
	const i32 plain = Define(1, eExplosionMarksBit2, 3);
	const i32 fire = Define(2, eExplosionMarksOwnLevel, 3);
	const CPosition point = MarkPoint(3, 3, 0);

	SetGameRandomSeed(1);
	i32 out = -1;
	EXPECT_EQ(ChooseExplosionVariant(plain + 2, point, out), 1);
	EXPECT_EQ(out, plain + 2) << "kept as given";
	EXPECT_EQ(GameRandomSeed, 1) << "no draw";

	// From seed 1 the first draw is 41: version 41 % 3 = 2 of the same table.
	EXPECT_EQ(ChooseExplosionVariant(fire, point, out), 1);
	EXPECT_EQ(out, fire + 2);

	MarkExplosionCell(eExplosionMarksOwnLevel, point);
	EXPECT_EQ(ChooseExplosionVariant(fire, point, out), 0) << "the cell burns on this level";
	EXPECT_EQ(out >> 16, fire >> 16);
	EXPECT_EQ(ChooseExplosionVariant(fire, MarkPoint(3, 3, 1), out), 1) << "another level";
	EXPECT_EQ(ChooseExplosionVariant(plain, point, out), 1) << "a non-marking follower is never blocked";

	// Having no follower counts as allowed: the result is 1, and the -1 in out tells the caller
	// that there is nothing to start.
	EXPECT_EQ(ChooseExplosionVariant(-1, point, out), 1);
	EXPECT_EQ(out, -1);
}

TEST(ExplosionClockTest, DelayFramesAndEnd)
{
	struct SCase
	{
		const char* name;
		i32 duration, delay, frames;
		// In these cases the first tick comes on update delay + 1 and the end on delay + duration:
		// delay 6 and duration 5 give 7 and 11.
		i32 firstTickAt;        // update (1-based) on which the first tick comes
		i32 endAt;              // update on which the explosion ends
		std::vector<i32> shown; // frames shown, in update order
	} cases[] = {
		{"no delay", 5, 0, 3, 1, 5, {0, 1, 2}},
		{"delay 6", 5, 6, 3, 7, 11, {0, 1, 2}},
		{"one frame", 4, 0, 1, 1, 4, {}},
		{"no model frames", 3, 0, 0, 1, 3, {}},
		{"more frames than ticks", 3, 0, 8, 1, 3, {0, 1}},
		{"duration 1", 1, 0, 4, 1, 1, {}},
	};
	for (const SCase& c : cases)
	{
		SExplosionClock clock;
		clock.Start(c.duration, c.frames);
		clock.remaining += c.delay;
		std::vector<i32> shown;
		i32 firstTickAt = 0;
		i32 endAt = 0;
		// The cap of 40 stops a clock that never ends; endAt then stays 0 and fails the comparison
		// below.
		for (i32 update = 1; update <= 40 && endAt == 0; ++update)
		{
			const SExplosionClock::SStep step = clock.Tick(c.frames);
			if (step.firstTick)
			{
				EXPECT_EQ(firstTickAt, 0) << c.name << ": a second first tick";
				firstTickAt = update;
			}
			if (step.frame >= 0)
			{
				shown.push_back(step.frame);
			}
			endAt = step.ended ? update : 0;
		}
		EXPECT_EQ(firstTickAt, c.firstTickAt) << c.name;
		EXPECT_EQ(endAt, c.endAt) << c.name;
		EXPECT_EQ(shown, c.shown) << c.name;
	}

	SExplosionClock zero;
	zero.Start(0, 3);
	EXPECT_TRUE(zero.Tick(3).ended) << "a lifetime of 0 ends at once";
	EXPECT_FALSE(zero.Tick(3).firstTick);
}
