#include "base/CRuntime.h"

#include "TempFolder.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{
TEST(CRuntimeTest, RandFollowsTheRuntimeSequence)
{
	// The runtime's well-known first values after srand(1), which is also the state of a thread that never seeded.
	const int seedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
	CrtSrand(1);
	for (const int expected : seedOne)
	{
		EXPECT_EQ(expected, CrtRand());
	}
	std::thread fresh(
		[&]
		{
			for (const int expected : seedOne)
			{
				EXPECT_EQ(expected, CrtRand());
			}
		});
	fresh.join();

	// Seed 17 (the lookup tables' seed): state 17 * 214013 + 2531011 = 6169232, bits 16..30 = 94.
	CrtSrand(17);
	EXPECT_EQ(94, CrtRand());
	// The same seed gives the same sequence, and every value stays within 0..32767.
	CrtSrand(0xDEADBEEF);
	int first[1000];
	for (int& value : first)
	{
		value = CrtRand();
		ASSERT_GE(value, 0);
		ASSERT_LE(value, CrtRandMax);
	}
	CrtSrand(0xDEADBEEF);
	for (const int value : first)
	{
		EXPECT_EQ(value, CrtRand());
	}
}

TEST(CRuntimeTest, CharacterClassesOfTheCLocaleOnSignedCharacters)
{
	// Every value a signed or unsigned character can take: only ASCII letters fold, and only the six ASCII
	// white-space characters are space; bytes 0x80..0xFF, as -128..-1 or as 128..255, are neither.
	for (int c = -128; c <= 255; ++c)
	{
		const int lower = c >= 'A' && c <= 'Z' ? c + 32 : c;
		EXPECT_EQ(lower, CrtToLower(c)) << c;
		const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
		EXPECT_EQ(space ? CrtSpaceFlag : 0, CrtIsSpace(c)) << c;
	}
	// The cases a hash over signed characters meets: Latin-1 capitals stay as they are.
	EXPECT_EQ(-60, CrtToLower(static_cast<signed char>('\xC4')));
	EXPECT_EQ(0xC4, CrtToLower(0xC4));
	EXPECT_EQ(0, CrtIsSpace(static_cast<signed char>('\xA0')));
	EXPECT_EQ(0, CrtIsSpace(0xA0));
	EXPECT_EQ(0, CrtIsSpace(-1));
	EXPECT_EQ('@', CrtToLower('@'));
	EXPECT_EQ('[', CrtToLower('['));
}

struct IntegerCase
{
	const char* text;
	int base;
	long long value;
	int consumed;
	bool range;
};

TEST(CRuntimeTest, StrtolWithA32BitLong)
{
	const IntegerCase cases[] = {
		{"123", 10, 123, 3, false},
		{"  -42x", 10, -42, 5, false},
		{"+7", 10, 7, 2, false},
		{"\t\n\v\f\r 5", 10, 5, 7, false},
		{"\xA0"
		 "5",
		 10, 0, 0, false}, // a no-break space is not white space
		{"0x1F", 0, 31, 4, false},
		{"0X1f", 16, 31, 4, false},
		{"1f", 16, 31, 2, false},
		{"017", 0, 15, 3, false},
		{"019", 0, 1, 2, false},
		{"0", 0, 0, 1, false},
		{"0x", 0, 0, 0, false}, // the runtime reads no number here, not "0"
		{"0xg", 16, 0, 0, false},
		{"-0x10", 0, -16, 5, false},
		{"", 10, 0, 0, false},
		{"   ", 10, 0, 0, false},
		{"-", 10, 0, 0, false},
		{"+-5", 10, 0, 0, false},
		{"1,5", 10, 1, 1, false},
		{"zZ", 36, 35 * 36 + 35, 2, false},
		{"12", 1, 0, 0, false},
		{"12", 37, 0, 0, false},
		{"2147483647", 10, 2147483647, 10, false},
		{"2147483648", 10, 2147483647, 10, true},
		{"-2147483648", 10, -2147483648LL, 11, false},
		{"-2147483649", 10, -2147483648LL, 11, true},
		{"0xFFFFFFFF", 0, 2147483647, 10, true}, // a 32-bit long saturates where a 64-bit one would not
		{"99999999999999999999", 10, 2147483647, 20, true},
	};
	for (const IntegerCase& c : cases)
	{
		errno = 0;
		const char* end = nullptr;
		EXPECT_EQ(c.value, CrtStrtol(c.text, &end, c.base)) << c.text;
		EXPECT_EQ(c.consumed, end - c.text) << c.text;
		EXPECT_EQ(c.range, errno == ERANGE) << c.text;
	}
	EXPECT_EQ(-12, CrtStrtol("-12", nullptr, 0));
}

TEST(CRuntimeTest, StrtoulWithA32BitLong)
{
	const IntegerCase cases[] = {
		{"4294967295", 10, 4294967295LL, 10, false},
		{"4294967296", 10, 4294967295LL, 10, true},
		{"0xFFFFFFFF", 0, 4294967295LL, 10, false},
		{"-1", 10, 4294967295LL, 2, false},
		{"-4294967296", 10, 1, 11, true}, // saturates, then the sign negates it, as the runtime does
		{" 010", 0, 8, 4, false},
		{"0x", 16, 0, 0, false},
	};
	for (const IntegerCase& c : cases)
	{
		errno = 0;
		const char* end = nullptr;
		EXPECT_EQ(static_cast<u32>(c.value), CrtStrtoul(c.text, &end, c.base)) << c.text;
		EXPECT_EQ(c.consumed, end - c.text) << c.text;
		EXPECT_EQ(c.range, errno == ERANGE) << c.text;
	}
}

struct DoubleCase
{
	const char* text;
	double value;
	int consumed;
	bool range;
};

const DoubleCase DoubleCases[] = {
	{"1.5", 1.5, 3, false},
	{"  -2.25e2x", -225.0, 9, false},
	{".5", 0.5, 2, false},
	{"+.5e1", 5.0, 5, false},
	{"5.", 5.0, 2, false},
	{".", 0.0, 0, false},
	{"-", 0.0, 0, false},
	{"", 0.0, 0, false},
	{"1e", 1.0, 1, false},
	{"1e+", 1.0, 1, false},
	{"1E-2", 0.01, 4, false},
	{"1d2", 100.0, 3, false}, // the runtime's other exponent letters
	{"2D-1", 0.2, 4, false},
	{"3,5", 3.0, 1, false},
	{"inf", 0.0, 0, false},
	{"nan", 0.0, 0, false},
	{"0x10", 0.0, 1, false},
	{"\xA0"
	 "1",
	 0.0, 0, false},
	{"0.1", 0.1, 3, false},
	{"123456789012345678901234567890", 1.2345678901234568e29, 30, false},
	{"0e99999999999", 0.0, 13, false},
	{"1e400", HUGE_VAL, 5, true},
	{"-1e400", -HUGE_VAL, 6, true},
	{"1e-400", 0.0, 6, true},
	{"0.000001e-330", 0.0, 13, true},
	{"1000000e303", HUGE_VAL, 11, true},
	{"4.9e-324", 4.9406564584124654e-324, 8, false},
};

void ExpectDoubleCases()
{
	for (const DoubleCase& c : DoubleCases)
	{
		errno = 0;
		const char* end = nullptr;
		EXPECT_EQ(c.value, CrtStrtod(c.text, &end)) << c.text;
		EXPECT_EQ(c.consumed, end - c.text) << c.text;
		EXPECT_EQ(c.range, errno == ERANGE) << c.text;
	}
}

TEST(CRuntimeTest, StrtodInTheCLocale)
{
	ExpectDoubleCases();
	EXPECT_EQ(2.5, CrtStrtod("2.5", nullptr));
}

/**
 * Builds, in @p folder, a locale named "comma" whose decimal point is a comma and whose thousands separator is a
 * point, from a source and an ASCII character map written there: localedef needs nothing of the system's locale
 * sources, and LOCPATH pointing at the folder makes it loadable without root. Answers localedef's output.
 */
std::string BuildCommaLocale(const CTempFolder& folder)
{
	std::string charmap = "<code_set_name> ORVALE-ASCII\n<escape_char> /\n<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n";
	for (int c = 0; c < 128; ++c)
	{
		char line[32];
		std::snprintf(line, sizeof(line), "<U%04X> /x%02x\n", c, c);
		charmap += line;
	}
	charmap += "END CHARMAP\n";
	const std::string source = "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
							   "END LC_NUMERIC\n";
	folder.Write("charmap", std::vector<u8>(charmap.begin(), charmap.end()));
	folder.Write("source", std::vector<u8>(source.begin(), source.end()));
	// -c writes the locale although the source defines no other category (localedef warns about each and exits 1).
	const std::string command = "localedef -c -f '" + folder.File("charmap") + "' -i '" + folder.File("source") +
								"' '" + folder.File("comma") + "' >'" + folder.File("output") + "' 2>&1";
	(void)std::system(command.c_str());
	const std::vector<u8> output = folder.Read("output");
	return std::string(output.begin(), output.end());
}

TEST(CRuntimeTest, StrtodIgnoresTheProcessLocale)
{
	CTempFolder folder;
	const std::string output = BuildCommaLocale(folder);
	const char* oldLocPath = std::getenv("LOCPATH");
	const std::string savedLocPath = oldLocPath != nullptr ? oldLocPath : "";
	setenv("LOCPATH", folder.path.c_str(), 1);
	const bool switched = std::setlocale(LC_ALL, "comma") != nullptr;
	EXPECT_TRUE(switched) << "localedef (libc-bin) made no usable locale in " << folder.path << ":\n" << output;
	if (switched)
	{
		// The host library now reads "3,5" as 3.5 and stops at the '.' of "1.5": ours does neither.
		EXPECT_EQ(3.5, std::strtod("3,5", nullptr));
		EXPECT_EQ(1.0, std::strtod("1.5", nullptr));
		ExpectDoubleCases();
		EXPECT_EQ(-42, CrtStrtol("  -42", nullptr, 10));
	}
	std::setlocale(LC_ALL, "C");
	if (oldLocPath != nullptr)
	{
		setenv("LOCPATH", savedLocPath.c_str(), 1);
	}
	else
	{
		unsetenv("LOCPATH");
	}
}
} // namespace
