#include "base/LookupTables.h"

#include "base/CRuntime.h"

#include <gtest/gtest.h>

namespace
{
TEST(LookupTables, TrigonometryKeepsTheTruncatedStep)
{
	InitLookupTables();
	EXPECT_EQ(SineTable[0], 0.0f);
	EXPECT_EQ(SineTable[64], 1.0f);
	EXPECT_EQ(CosineTable[0], 1.0f);
	EXPECT_FLOAT_EQ(CosineTable[128], -1.0f);
	// pi is truncated to 3.1415926535, so the half turn is not exactly zero.
	EXPECT_GT(SineTable[128], 5e-11f);
	EXPECT_LT(SineTable[128], 2e-10f);
	EXPECT_NEAR(SineTable[32], 0.70710678f, 1e-7f);
	// The quarter turns give large finite tangents.
	EXPECT_NEAR(TangentTable[64], 2.2e10f, 0.1e10f);
	EXPECT_NEAR(TangentTable[192], 7.4e9f, 0.1e9f);
	EXPECT_FLOAT_EQ(TangentTable[32], 1.0f);
}

TEST(LookupTables, BitCounts)
{
	InitLookupTables();
	EXPECT_EQ(BitCountTable[0], 0);
	EXPECT_EQ(BitCountTable[1], 1);
	EXPECT_EQ(BitCountTable[0x5A], 4);
	EXPECT_EQ(BitCountTable[0x80], 1);
	EXPECT_EQ(BitCountTable[255], 8);
}

TEST(LookupTables, RandomBytesFollowTheRuntimeGenerator)
{
	InitLookupTables();
	EXPECT_EQ(RandomByteTable[0], 0);
	EXPECT_EQ(RandomByteTable[1], 207);
	EXPECT_EQ(RandomByteTable[2], 233);
	EXPECT_EQ(RandomByteTable[3], 142);

	// The generator is left after the 256 draws: the next value is the 257th of seed 17.
	const int next = CrtRand();
	CrtSrand(17);
	for (int i = 0; i < 256; ++i)
		(void)CrtRand();
	EXPECT_EQ(CrtRand(), next);
}
} // namespace
