/*
 * Checks how the program starts: reading the settings and writing back missing ones, handing over
 * to the setup program, and ending when a game already runs. Each test has a fresh temporary
 * folder; the fixture puts both registry files there, and the instance lock test points
 * XDG_RUNTIME_DIR at it as well. The setup test passes functions that record their arguments in
 * globals in place of a real start. The lock test forks a child to hold the lock and steps it
 * through two pipes.
 */
#include "app/StartUp.h"

#include "base/Console.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

/** A folder of its own for each test: the registry files and the runtime folder of the instance lock. */
class StartUpTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The clock's tick count goes into the name so that each test gets a folder without files
		// left by another.
		folder = fs::temp_directory_path() /
				 ("orvale-startup-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
		fs::create_directories(folder);
		userFile = folder / "user.reg";
		machineFile = folder / "machine.reg";
		// The paths are fields, so the characters pointed to stay valid until TearDown resets the
		// registry.
		RegistrySetPaths(userFile.c_str(), machineFile.c_str());
	}
	void TearDown() override
	{
		RegistrySetPaths(nullptr, nullptr);
		// With an error code remove_all does not throw, so a file that cannot be deleted does not
		// fail the test.
		std::error_code error;
		fs::remove_all(folder, error);
	}
	/** A 4-byte number under the program's key @p key in the user branch, or -1 when it is not there. */
	static i64 UserNumber(const char* key, const char* name)
	{
		HKEY handle = nullptr;
		const std::string path = std::string(RegistryProgramKey) + "\\" + key;
		if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != eRegSuccess)
		{
			return -1;
		}
		// The size goes in as the room in value and comes back as the size of what was found.
		u32 value = 0, type = 0, size = sizeof value;
		const ERegResult result = RegQueryValueEx(handle, name, &type, &value, &size);
		RegCloseKey(handle);
		// The number is widened to 64 bits so that a stored 0xFFFFFFFF stays apart from the -1 for
		// a missing one.
		return result == eRegSuccess && type == REG_DWORD && size == 4 ? static_cast<i64>(value) : -1;
	}
	fs::path folder, userFile, machineFile;
};

TEST_F(StartUpTest, MissingSettingsAreWrittenWithTheirDefaultsAndFoundOnesKept)
{
	// The temporary stream closes at the end of this statement, so the text is on disc before the
	// settings are read.
	std::ofstream(machineFile) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\Sound]\n"
								  "\"SoundType\"=dword:00000000\n";
	const CStartUpSettings settings = ReadStartUpSettings();
	EXPECT_EQ(settings.showIntro, 1u);
	EXPECT_EQ(settings.sound.frequency, 22050u);
	EXPECT_EQ(settings.sound.soundType, 0u) << "the machine's value is used as read";
	EXPECT_EQ(settings.sound.hardwareChannels, 16u);
	EXPECT_EQ(settings.sound.softwareChannels, 16u);
	// SoundType expects -1: a value found in the machine branch is used but not copied to the user
	// branch.
	const struct
	{
		const char* key;
		const char* name;
		i64 value;
	} written[] = {{"Intro", "ShowOnStart", 1},
				   {"Sound", "Frequency", 22050},
				   {"Sound", "SoundType", -1},
				   {"Sound", "HardwareChannels", 16},
				   {"Sound", "SoftwareChannels", 16}};
	for (const auto& w : written)
	{
		EXPECT_EQ(UserNumber(w.key, w.name), w.value) << w.key << " " << w.name;
	}

	// The user's own values win over the defaults on the next start.
	HKEY sound = nullptr;
	const std::string path = std::string(RegistryProgramKey) + "\\Sound";
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &sound), eRegSuccess);
	const u32 frequency = 44100;
	ASSERT_EQ(RegSetValueEx(sound, "Frequency", REG_DWORD, &frequency, sizeof frequency), eRegSuccess);
	RegCloseKey(sound);
	EXPECT_EQ(ReadStartUpSettings().sound.frequency, 44100u);
}

// The start function gets nothing but the argument list, so what it saw is handed to the test
// through these globals.
std::vector<std::string> StartedArguments;
int StartCount = 0;

i32 RecordStart(const std::vector<std::string>& arguments)
{
	StartedArguments = arguments;
	++StartCount;
	return 1;
}

i32 RefuseStart(const std::vector<std::string>& arguments)
{
	StartedArguments = arguments;
	++StartCount;
	return 0;
}

TEST_F(StartUpTest, SetupIsStartedFromTheProgramsFolderWithTheProgramsPath)
{
	const struct
	{
		const char* program;
		const char* setup;
	} cases[] = {
		{"/opt/orvale bin/orvale", "/opt/orvale bin/setup"}, // a blank needs no quoting in an argument list
		{"/orvale", "/setup"},
		{"orvale", "./setup"},
	};
	for (const auto& c : cases)
	{
		// Reset for each case, so that a count of 1 proves exactly one start for this program
		// path.
		StartCount = 0;
		EXPECT_EQ(StartSetupProgram(c.program, &RecordStart), 1);
		EXPECT_EQ(StartCount, 1);
		EXPECT_EQ(StartedArguments, (std::vector<std::string>{c.setup, c.program})) << c.program;
	}
	// A start that fails is said (a message box; on standard error without a display) and answered 0.
	testing::internal::CaptureStderr();
	EXPECT_EQ(StartSetupProgram("/nowhere/orvale", &RefuseStart), 0);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("/nowhere/setup"), std::string::npos) << said;
}

TEST_F(StartUpTest, ASecondGameEndsAtOnceSayingThatAGameRuns)
{
	const char* saved = std::getenv("XDG_RUNTIME_DIR");
	// Copied because setenv may invalidate the pointer from getenv; afterwards saved only tells
	// whether the variable was set.
	const std::string savedValue = saved ? saved : "";
	ASSERT_EQ(setenv("XDG_RUNTIME_DIR", folder.c_str(), 1), 0);
	// Both pipes must exist before the fork: ready carries the child's answer to the test, release
	// carries the word to end.
	int ready[2], release[2];
	ASSERT_EQ(pipe(ready), 0);
	ASSERT_EQ(pipe(release), 0);
	const pid_t first = fork();
	ASSERT_GE(first, 0);
	if (first == 0)
	{
		// The running game: holds the lock until told to end.
		char byte = AcquireInstanceLock(ProgramTitle) ? 1 : 0;
		(void)!write(ready[1], &byte, 1);
		(void)!read(release[0], &byte, 1);
		// Leaves without exit handlers or a flush of inherited buffers, so the child does not run
		// the test program's own ending.
		_exit(0);
	}
	char held = 0;
	// Blocks until the child has tried for the lock, so the second game cannot get there first.
	ASSERT_EQ(read(ready[0], &held, 1), 1);
	ASSERT_EQ(held, 1);
	testing::internal::CaptureStderr();
	EXPECT_EQ(RunGameProgram(0, nullptr), 1);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("the game runs already"), std::string::npos)
		<< "a second game says why it ends, instead of a silent exit 0";
	EXPECT_EQ(GetConsole(), nullptr) << "and builds nothing";
	(void)!write(release[1], &held, 1);
	int status = 0;
	// The child must be gone before the lock is asked for below, as it holds it until its end.
	ASSERT_EQ(waitpid(first, &status, 0), first);
	for (int fd : {ready[0], ready[1], release[0], release[1]})
	{
		close(fd);
	}
	// The lock goes with its process.
	EXPECT_EQ(AcquireInstanceLock(ProgramTitle), 1);
	// A variable that was not set is removed again, since an empty one is not the same as none.
	if (saved)
	{
		setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
	}
	else
	{
		unsetenv("XDG_RUNTIME_DIR");
	}
}
} // namespace
