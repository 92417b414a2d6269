// The join check two machines compare: which of its parts differ, whatever the order or form of the texts.
#include "net/GameCheck.h"

#include <gtest/gtest.h>

TEST(GameCheckTest, ThePartsThatDifferAreNamed)
{
	const std::string own = MakeGameCheck("1.2", 0x00ABCDEF12345678ull);
	EXPECT_EQ(own, "version 1.2\ndata 00abcdef12345678");
	const struct
	{
		std::string other;
		u32 parts;
	} cases[] = {
		{own, 0},
		{MakeGameCheck("1.3", 0x00ABCDEF12345678ull), eGameCheckVersion},
		{MakeGameCheck("1.2", 0x00ABCDEF12345679ull), eGameCheckData},
		{MakeGameCheck("1.2.1", 1), eGameCheckVersion | eGameCheckData},
		// The lines in the other order are the same check; a version that only begins alike is another.
		{"data 00abcdef12345678\nversion 1.2", 0},
		{"version 1.23\ndata 00abcdef12345678", eGameCheckVersion},
		// A machine that sends nothing, or half a check, differs in what it lacks.
		{"", eGameCheckVersion | eGameCheckData},
		{"version 1.2", eGameCheckData},
		{"versions 1.2\ndata 00abcdef12345678", eGameCheckVersion},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(GameCheckDifference(own, c.other), c.parts) << c.other;
		EXPECT_EQ(GameCheckDifference(c.other, own), c.parts) << c.other << " (the other way round)";
	}
}
