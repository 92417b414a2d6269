/*
 * Checks the program's text services from start to shutdown, and the argument check of a headless
 * run. A typed command goes through the console, and its answer lands in the message list.
 */
#include "app/ProgramEntry.h"

#include "base/Console.h"
#include "base/TranslationTable.h"
#include "interface/MessageList.h"

#include <gtest/gtest.h>

namespace
{
i32 Variable = 0;

TEST(ProgramEntry, TextServicesAnswerThroughTheMessageList)
{
	// The list is made before the text services and destroyed after them, because the console's
	// answers are written to it.
	CreateMessageList();
	GetMessageList()->maximumLines = 4;
	InitProgramText();
	ASSERT_NE(GetConsole(), nullptr);
	ASSERT_NE(GetTranslationTable(), nullptr);
	EXPECT_EQ(GetTranslationTable()->BucketCount(), CTranslationTable::eSessionBuckets);
	// Without a data folder the language does not load, but the table's look-up is the callback already.
	EXPECT_EQ(GetTranslationCallback(), &TranslateToString);

	CConsoleCommand entry;
	ASSERT_EQ(GetConsole()->RegisterConsoleCommand(entry.InitIntVariable("Test.Variable", &Variable)), 1);
	EXPECT_EQ(RunProgramCommandLine("Test.Variable 12"), 1);
	EXPECT_EQ(Variable, 12);
	EXPECT_EQ(RunProgramCommandLine("Nothing"), 0);
	ASSERT_EQ(GetMessageList()->lines.Count(), 2);
	EXPECT_STREQ(GetMessageList()->lines[0].Text(), "Test.Variable = 12\n");
	EXPECT_STREQ(GetMessageList()->lines[1].Text(), "translateUnknownCommand\n");

	ShutdownProgramText();
	EXPECT_EQ(GetConsole(), nullptr);
	EXPECT_EQ(GetTranslationTable(), nullptr);
	EXPECT_NE(GetTranslationCallback(), &TranslateToString);
	// With the console gone a command is refused with 0, even one that worked before.
	EXPECT_EQ(RunProgramCommandLine("Test.Variable 13"), 0);
	DestroyMessageList();
}

TEST(ProgramEntry, HeadlessRunsRefuseBadArgumentsBeforeStartingUp)
{
	const struct
	{
		int count;
		const char* ticks;
	} cases[] = {{1, "10"}, {3, "10"}, {2, "0"}, {2, "-5"}, {2, "12x"}, {2, ""}, {2, "10000001"}, {2, "99999999999"}};
	for (const auto& c : cases)
	{
		// The array holds three strings in every case; the count alone says how many were given.
		// So 1 and 3 fail although "10" is a valid number.
		const char* arguments[] = {"Sample", c.ticks, "extra"};
		EXPECT_EQ(RunHeadlessProgram(c.count, arguments), 1) << c.count << " " << c.ticks;
		EXPECT_EQ(GetConsole(), nullptr) << "nothing was started";
	}
}
} // namespace
