#include "base/Wildcard.h"

#include <gtest/gtest.h>

namespace
{
struct WildcardCase
{
	const char* pattern;
	const char* text;
	int expected;
};

const WildcardCase WildcardCases[] = {
	// Names as the data roots and searches use them.
	{"Levels\\*.mis", "levels\\Map01.MIS", 1},
	{"Levels\\*.mis", "Levels\\Sub\\Map01.mis", 0},
	{"Players\\*\\UserInfo.dat", "Players\\Anna\\UserInfo.dat", 1},
	{">.eco", "Scripts\\Units\\Tank.eco", 1},
	{"Cache\\??????.eco", "Cache\\000012.eco", 1},
	{"Cache\\??????.eco", "Cache\\12.eco", 0},
	// Empty pattern and a lone ">".
	{"", "", 1},
	{"", "a", 0},
	{">", "", 1},
	{">", "Any\\Deep/Path.txt", 1},
	// "?" never matches a separator or the end of the text.
	{"a?b", "a\\b", 0},
	{"a?b", "a/b", 0},
	{"ab?", "ab", 0},
	{"a?c", "abc", 1},
	// Case and the two separators do not matter.
	{"TEXTURES/HP.TEX", "textures\\hp.tex", 1},
	{"textures\\hp.tex", "TEXTURES/HP.TEX", 1},
	{"a\\b", "ab", 0},
	// A star stays within its component when followed by a letter or at the end...
	{"*", "name.txt", 1},
	{"*", "dir\\name.txt", 0},
	{"*", "", 1},
	{"WDFiles\\*.wd", "WDFiles\\Textures.wd", 1},
	{"WDFiles\\*.wd", "WDFiles\\Sub\\Textures.wd", 0},
	{"*.wd", "Textures.wdx", 0},
	// ...but crosses separators when followed by a separator or "?".
	{"*\\x.dat", "a\\b\\x.dat", 1},
	{"*?", "a\\b", 1},
	{"*?.dat", "dir\\x.dat", 1},
	// ">" spans components; before a letter it compares with case.
	{"Scripts>.eco", "Scripts\\Units\\Tank.eco", 1},
	{">\\Tank.eco", "Scripts\\Units\\Tank.eco", 1},
	{">Tank.eco", "Scripts\\Units\\Tank.eco", 1},
	{">tank.eco", "Scripts\\Units\\Tank.eco", 0},
	{">.eco", "Scripts\\Units\\Tank.wd", 0},
	{">?", "", 0},
	// A run counts as ">" when it starts or ends with ">".
	{"*>.eco", "a\\b.eco", 1},
	{">*.eco", "a\\b.eco", 1},
	{"*.eco", "a\\b.eco", 0},
};

TEST(Wildcard, TableOfCases)
{
	for (const WildcardCase& c : WildcardCases)
		EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.expected)
			<< "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}
} // namespace
