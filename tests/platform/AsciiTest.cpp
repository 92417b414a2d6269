#include "platform/Ascii.h"

#include <gtest/gtest.h>

namespace
{
TEST(AsciiTest, CaseFoldingTouchesOnlyAsciiLetters)
{
	EXPECT_EQ('a', AsciiLower('A'));
	EXPECT_EQ('z', AsciiLower('Z'));
	// The neighbours of the capitals, lower case, digits, bytes above 127 and negative chars stay as they are.
	for (const int c : {int('@'), int('['), int('a'), int('z'), int('0'), 0, 0xC9, -55, -1})
		EXPECT_EQ(c, AsciiLower(c)) << c;

	EXPECT_TRUE(EqualsAsciiNoCase("Textures\\HP.TEX", "textures\\hp.tex"));
	EXPECT_TRUE(EqualsAsciiNoCase("", ""));
	EXPECT_FALSE(EqualsAsciiNoCase("abc", "abcd"));
	EXPECT_FALSE(EqualsAsciiNoCase("abc", "ab"));
	EXPECT_FALSE(EqualsAsciiNoCase("[", "{")); // 0x5B and 0x7B differ by the case bit but are no letters
	EXPECT_FALSE(EqualsAsciiNoCase("\xC9", "\xE9"));
}

TEST(AsciiTest, DigitValues)
{
	const struct
	{
		int c;
		int digit; // base up to 36
		int hex;
	} cases[] = {
		{'0', 0, 0},   {'9', 9, 9},   {'a', 10, 10}, {'F', 15, 15}, {'f', 15, 15},  {'g', 16, -1},
		{'Z', 35, -1}, {'z', 35, -1}, {'/', -1, -1}, {':', -1, -1}, {'@', -1, -1},  {'[', -1, -1},
		{'`', -1, -1}, {'{', -1, -1}, {0, -1, -1},   {-48, -1, -1}, {0xC1, -1, -1},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(c.digit, AsciiDigitValue(c.c)) << c.c;
		EXPECT_EQ(c.hex, HexDigitValue(c.c)) << c.c;
	}
}
} // namespace
