// The simulation's trigonometry must give the same bits on every machine: these are the bits it gave when written.
// A changed bit here is a changed game (saved games and network peers drift), not a rounding detail.
#include "base/PortableMaths.h"

#include "base/AngleTables.h"
#include "base/LookupTables.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace
{
u64 Bits(double value)
{
	u64 bits = 0;
	std::memcpy(&bits, &value, sizeof bits);
	return bits;
}

/** FNV-1a over the bit patterns of a float table. */
u32 TableHash(const float* table, int count)
{
	u32 hash = 2166136261u;
	for (int i = 0; i < count; ++i)
	{
		u32 bits = 0;
		std::memcpy(&bits, &table[i], sizeof bits);
		for (int b = 0; b < 4; ++b)
		{
			hash = (hash ^ ((bits >> (8 * b)) & 0xFF)) * 16777619u;
		}
	}
	return hash;
}

struct SCircularCase
{
	double x;
	u64 sine;
	u64 cosine;
	u64 tangent;
};

// Zero, a tiny angle, the eighth and quarter turns (the quarter turn as the lookup tables' truncated step gives it,
// where the tangent is about 2.2e10), the half turn, negative angles and angles beyond a full turn.
constexpr SCircularCase CircularCases[] = {
	{0x0p+0, 0x0000000000000000ull, 0x3ff0000000000000ull, 0x0000000000000000ull},
	{0x1.12e0be826d695p-30, 0x3e112e0be826d695ull, 0x3ff0000000000000ull, 0x3e112e0be826d695ull},
	{0x1p-1, 0x3fdeaee8744b05f0ull, 0x3fec1528065b7d50ull, 0x3fe17b4f5bf3474aull},
	{0x1.921fb54442d18p-1, 0x3fe6a09e667f3bccull, 0x3fe6a09e667f3bcdull, 0x3fefffffffffffffull},
	{0x1p+0, 0x3feaed548f090ceeull, 0x3fe14a280fb5068cull, 0x3ff8eb245cbee3a5ull},
	{0x1.921fb54411744p+0, 0x3ff0000000000000ull, 0x3dc8aea234c4c663ull, 0x4214be64c7e7d140ull},
	{0x1p+1, 0x3fed18f6ead1b446ull, 0xbfdaa22657537205ull, 0xc0017af62e0950f8ull},
	{0x1.921fb54442d18p+1, 0x3ca1a62633145c07ull, 0xbff0000000000000ull, 0xbca1a62633145c07ull},
	{-0x1.4p+1, 0xbfe326af0dcfcab0ull, 0xbfe9a2f7ef858b7dull, 0x3fe7e79b4e00bb14ull},
	{0x1.2d97c7f30d173p+2, 0xbff0000000000000ull, 0xbde282f9a79394caull, 0x41fba8865fdfc1abull},
	{0x1.921fb54442d18p+2, 0xbcb1a62633145c07ull, 0x3ff0000000000000ull, 0xbcb1a62633145c07ull},
	{0x1.9p+6, 0xbfe03425b78c4db8ull, 0x3feb981dbf665fdfull, 0xbfe2ca74d62b5d38ull},
	{-0x1.f42p+9, 0xbfee1702343c0531ull, 0x3fd5c7d948a31cf2ull, 0xc0061a9ac4ac0b18ull},
};

TEST(PortableMaths, SineCosineTangentGiveTheStoredBits)
{
	for (const SCircularCase& c : CircularCases)
	{
		SCOPED_TRACE(c.x);
		EXPECT_EQ(Bits(PortableSin(c.x)), c.sine);
		EXPECT_EQ(Bits(PortableCos(c.x)), c.cosine);
		EXPECT_EQ(Bits(PortableTan(c.x)), c.tangent);
	}
}

struct SAngleCase
{
	double y;
	double x;
	u64 angle;
};

// Each quadrant and axis, both zeros, each interval of the arc tangent's table (below 7/16, 11/16, 19/16, 39/16 and
// above), a slope of one cell in 255 as the ground fit gives it, and the far ends of the exponent range.
constexpr SAngleCase AngleCases[] = {
	{0x0p+0, 0x1p+0, 0x0000000000000000ull},
	{0x1p+0, 0x1p+0, 0x3fe921fb54442d18ull},
	{0x1p+0, 0x0p+0, 0x3ff921fb54442d18ull},
	{-0x1p+0, 0x0p+0, 0xbff921fb54442d18ull},
	{0x0p+0, -0x1p+0, 0x400921fb54442d18ull},
	{-0x0p+0, -0x1p+0, 0xc00921fb54442d18ull},
	{0x1.8p+1, -0x1p+2, 0x4003fc176b7a8560ull},
	{-0x1.cp+2, -0x1p+1, 0xbffd95e5ac22d08cull},
	{0x1.0624dd2f1a9fcp-10, 0x1.fep+7, 0x3ed072c09384d276ull},
	{-0x1.9p+6, 0x1.8p+1, 0xbff8a7237b339feaull},
	{0x1p+1, 0x1.93e5939a08ceap+99, 0x39c4484bfeebc29full},
	{0x1.4p+2, -0x1.56e1fc2f8f359p-997, 0x3ff921fb54442d19ull},
	{0x1.999999999999ap-2, 0x1p+0, 0x3fd85a376b677dc0ull},
	{0x1.3333333333333p-1, 0x1p+0, 0x3fe14b1dd5f90ce1ull},
	{0x1p+0, 0x1.ccccccccccccdp-1, 0x3fead0be00825672ull},
	{0x1p+1, 0x1p+0, 0x3ff1b6e192ebbe44ull},
	{0x1.9p+6, 0x1p+0, 0x3ff8f905eb2def22ull},
};

TEST(PortableMaths, ArcTangentGivesTheStoredBits)
{
	for (const SAngleCase& c : AngleCases)
	{
		SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
		EXPECT_EQ(Bits(PortableAtan2(c.y, c.x)), c.angle);
	}
	EXPECT_EQ(Bits(PortableAtan(0.5)), Bits(PortableAtan2(0.5, 1.0)));
}

TEST(PortableMaths, OutsideTheDomainGivesNan)
{
	EXPECT_TRUE(std::isnan(PortableSin(1e10)));
	EXPECT_TRUE(std::isnan(PortableCos(-INFINITY)));
	EXPECT_TRUE(std::isnan(PortableTan(NAN)));
	EXPECT_TRUE(std::isnan(PortableAtan2(NAN, 1.0)));
	EXPECT_EQ(PortableAtan2(1.0, INFINITY), 0.0);
	EXPECT_EQ(PortableAtan2(INFINITY, 5.0), PortableAtan2(1.0, 0.0));
}

// A wrong coefficient or a lost reduction term shows as a large error somewhere in a sweep: the portable functions
// stay within a few units in the last place of the C library's.
TEST(PortableMaths, StaysWithinAFewUnitsOfTheLibrary)
{
	const auto ulps = [](double ours, double theirs)
	{ return ours == theirs ? 0.0 : std::fabs(ours - theirs) / std::fabs(std::nextafter(theirs, INFINITY) - theirs); };
	double worst[4] = {};
	for (int i = -20000; i <= 20000; ++i)
	{
		const double x = i * 0.0012345;
		worst[0] = std::fmax(worst[0], ulps(PortableSin(x), std::sin(x)));
		worst[1] = std::fmax(worst[1], ulps(PortableCos(x), std::cos(x)));
		worst[2] = std::fmax(worst[2], ulps(PortableTan(x), std::tan(x)));
		worst[3] = std::fmax(worst[3], ulps(PortableAtan2(x, 7.0 - i * 0.0003), std::atan2(x, 7.0 - i * 0.0003)));
	}
	EXPECT_LE(worst[0], 1.0);
	EXPECT_LE(worst[1], 1.0);
	EXPECT_LE(worst[2], 4.0);
	EXPECT_LE(worst[3], 1.0);
}

// The angle tables the simulation reads, every entry's bits (an FNV-1a hash of all 256) and their anchors.
TEST(PortableMaths, AngleTablesHoldTheStoredBits)
{
	InitLookupTables();
	EXPECT_EQ(TableHash(SinTable, 256), 0x15b6159eu);
	EXPECT_EQ(TableHash(CosTable, 256), 0x1d25ddd8u);
	EXPECT_EQ(TableHash(SineTable, 256), 0x68a5c2bfu);
	EXPECT_EQ(TableHash(CosineTable, 256), 0x77ade821u);
	EXPECT_EQ(TableHash(TangentTable, 256), 0x86ae7792u);
	EXPECT_EQ(SinTable[64], 1.0f);
	EXPECT_EQ(CosTable[128], -1.0f);
	EXPECT_EQ(SinTable[32], CosTable[32]);
}
} // namespace
