/*
 * Checks how programs are started and how lines reach the terminal. The process tests run short
 * shell scripts and tell from a file in a temporary folder whether the call waited for the script.
 * Both start functions are expected to return 1 for a started program and 0 for a refused one. The
 * terminal test captures standard error around each call and compares the exact text.
 */
#include "platform/Process.h"

#include "base/TempFolder.h"
#include "platform/Terminal.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Runs "sh -c SCRIPT", started at a moment the test knows.
std::vector<std::string> Shell(const std::string& script)
{
	return {"sh", "-c", script};
}

TEST(ProcessTest, RunToEndWaitsForTheProgramAndStartDoesNot)
{
	CTempFolder folder;
	const std::string late = folder.File("late");
	// The program writes its file only after a pause: the waiting start sees it at once on return.
	ASSERT_EQ(RunProcessToEnd(Shell("sleep 0.3; touch '" + late + "'")), 1);
	EXPECT_TRUE(std::filesystem::exists(late));

	const std::string other = folder.File("other");
	ASSERT_EQ(StartProcess(Shell("sleep 0.3; touch '" + other + "'")), 1);
	// This has to run within the script's 0.3 second pause, or the file may already exist.
	EXPECT_FALSE(std::filesystem::exists(other)) << "a plain start returns before the program has ended";
	// Polls at most 100 times 50 ms, about 5 seconds, and stops as soon as the file appears.
	for (int i = 0; i < 100 && !std::filesystem::exists(other); ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(ProcessTest, NothingToStartIsRefused)
{
	const std::vector<std::vector<std::string>> cases = {{}, {""}, {"/nowhere/no-such-program"}};
	for (const auto& arguments : cases)
	{
		EXPECT_EQ(StartProcess(arguments), 0) << arguments.size();
		EXPECT_EQ(RunProcessToEnd(arguments), 0) << arguments.size();
	}
}

TEST(ProcessTest, TerminalLinesGoToStandardErrorWithOneLineBreak)
{
	// A leading line break is dropped, and one is added at the end only where the text lacks it.
	const struct
	{
		const char* text;
		const char* shown;
	} cases[] = {{"plain", "plain\n"}, {"ended\n", "ended\n"}, {"\noverlay line", "overlay line\n"}, {"", "\n"}};
	for (const auto& c : cases)
	{
		testing::internal::CaptureStderr();
		PrintTerminalLine(c.text);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown) << c.text;
	}
	// A null text prints nothing, while the empty text above still gives a line break.
	testing::internal::CaptureStderr();
	PrintTerminalLine(nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
} // namespace
