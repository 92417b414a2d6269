/*
 * Checks that a command line is cut into arguments at blanks and tabs outside quotes, and that
 * joined arguments are quoted so that splitting gives back the same list.
 */
#include "setup/CommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct CSplitCase
{
	const char* line;
	std::vector<std::string> arguments;
};

TEST(CommandLineTest, SplitsIntoArguments)
{
	// A backslash is literal unless its run ends at a quote: there two give one backslash and the
	// quote still closes the argument, while a single one makes the quote part of the text.
	const CSplitCase cases[] = {
		{"", {}},
		{" \t ", {}},
		{"\"/opt/orvale/orvale\"", {"/opt/orvale/orvale"}},
		{"\"/opt/my games/orvale\" -window", {"/opt/my games/orvale", "-window"}},
		{"  a\tb  ", {"a", "b"}},
		{"\"\"", {""}},
		{"a\"b c\"d", {"ab cd"}},
		{"\"a\"\"b\"", {"a\"b"}},
		{"a\\b\\\\c", {"a\\b\\\\c"}},
		{"a\\\"b", {"a\"b"}},
		{"\"a\\\\\" b", {"a\\", "b"}},
		{"\"unclosed quote", {"unclosed quote"}},
	};
	for (const CSplitCase& c : cases)
	{
		EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << "line: " << c.line;
	}
	EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(CommandLineTest, JoinedArgumentsSplitBackUnchanged)
{
	const std::vector<std::vector<std::string>> cases = {
		{"/opt/orvale/orvale"}, {"/opt/my games/orvale", "second"},  {""},
		{"a\"b", "tab\there"},  {"ends with backslash\\", "\\\\\""}, {"x", "", "y"},
	};
	for (const std::vector<std::string>& arguments : cases)
	{
		const std::string line = JoinCommandLine(arguments);
		EXPECT_EQ(SplitCommandLine(line.c_str()), arguments) << "line: " << line;
	}
	// An argument without blanks comes out bare; one with a blank gets quotes.
	EXPECT_EQ(JoinCommandLine({"/opt/orvale/orvale"}), "/opt/orvale/orvale");
	EXPECT_EQ(JoinCommandLine({"/opt/my games/orvale"}), "\"/opt/my games/orvale\"");
	EXPECT_EQ(JoinCommandLine({}), "");
}
} // namespace
