/*
 * Checks how lines reach the interface's message list through AddInterfaceMessage, which answers 1
 * when the list takes the line and 0 when there is no list. Each test starts with a fresh list and
 * can lower its limit, send lines directly or through the console, and compare what is stored.
 * Without a list the text goes to standard error instead.
 */
#include "interface/MessageList.h"

#include "base/Console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class MessageListTest : public ::testing::Test
{
protected:
	void SetUp() override { CreateMessageList(); }
	void TearDown() override
	{
		// The console goes first, because its output may still be directed at the message list.
		DestroyConsole();
		DestroyMessageList();
	}
	std::vector<std::string> Lines() const
	{
		std::vector<std::string> lines;
		for (const CCountedString& line : GetMessageList()->lines)
			lines.emplace_back(line.Text());
		return lines;
	}
};

TEST_F(MessageListTest, TheOldestLineGoesWhenTheListIsFull)
{
	GetMessageList()->maximumLines = 3;
	for (const char* text : {"one", "two", "three"})
		EXPECT_EQ(AddInterfaceMessage(text), 1);
	EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two", "three"}));
	// The percent sign must arrive unchanged: the text is not treated as a format string.
	EXPECT_EQ(AddInterfaceMessage("100% four"), 1);
	EXPECT_EQ(Lines(), (std::vector<std::string>{"two", "three", "100% four"}));
	DropOldestMessage();
	EXPECT_EQ(Lines(), (std::vector<std::string>{"three", "100% four"}));
}

TEST_F(MessageListTest, ConsoleAnswersArriveAsMessageLines)
{
	CreateConsole();
	ASSERT_EQ(GetConsole()->SetOutput(&AddInterfaceMessage, "Nothing"), 1);
	EXPECT_EQ(Lines(), (std::vector<std::string>{"translateUnknownCommand\n"}));
}

TEST_F(MessageListTest, WithoutTheListMessagesGoToStandardErrorALineEach)
{
	DestroyMessageList();
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	// A line break is added only where the text lacks one, and a leading one is dropped.
	EXPECT_EQ(AddInterfaceMessage("a line\n"), 0);
	EXPECT_EQ(AddInterfaceMessage("50% more"), 0);
	EXPECT_EQ(AddInterfaceMessage("\nError in script -> (00000001)->Stop()"), 0);
	// A player's name in his colour reads plain on a terminal; a doubled "<" stands for one.
	EXPECT_EQ(AddInterfaceMessage("<0xFF0B10D9>Marshal<*> is now your enemy <<"), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "a line\n50% more\nError in script -> (00000001)->Stop()\n"
													  "Marshal is now your enemy <\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "standard output is kept for a program's results";
}
} // namespace
