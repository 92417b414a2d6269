#include "world/GameRandom.h"

#include <gtest/gtest.h>

namespace
{
/** The two scalings of one draw: the fraction of n reaches n on the top draw, the index stays below n. */
TEST(GameRandomTest, ScaledDrawReachesTheTopAndIndexStaysBelowIt)
{
	struct SCase
	{
		i32 seed;
		i32 n;
		i32 scaled; ///< draw x n / 32767
		i32 index;  ///< draw x n / 32768
	};
	// From seed 1 the draws are 41, 18467, 6334; seed -266602943 draws 32767.
	const SCase cases[] = {
		{1, 48, 0, 0}, {1, 32767, 41, 40}, {-266602943, 8, 8, 7}, {-266602943, 48, 48, 47}, {-266602943, 1, 1, 0},
	};
	for (const SCase& c : cases)
	{
		SetGameRandomSeed(c.seed);
		EXPECT_EQ(NextGameRandomScaled(c.n), c.scaled) << c.seed << " x " << c.n;
		SetGameRandomSeed(c.seed);
		EXPECT_EQ(NextGameRandomIndex(c.n), c.index) << c.seed << " x " << c.n;
	}
	// Both share the one seed: every scaled draw advances it, even of an empty range, which the index skips.
	SetGameRandomSeed(1);
	EXPECT_EQ(NextGameRandomScaled(0), 0);
	EXPECT_EQ(NextGameRandomIndex(0), 0);
	EXPECT_EQ(NextGameRandom(), 18467);
	SetGameRandomSeed(1);
}
} // namespace
