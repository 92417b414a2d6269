#include "setup/SetupProgram.h"

#include "SetupFixture.h"
#include "base/Installation.h"
#include "render/devices/DeviceEnumeration.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
/** The installation message as setup's own string table holds it (standard error without a display). */
constexpr const char* InstallationMessage = "Error: Orvale isn't properly installed. Please reinstall program. \\(";

class SetupProgramTest : public CSetupFixture
{
protected:
	void SetUp() override
	{
		CSetupFixture::SetUp();
		// No display: message boxes and the dialog fall back to standard error, no window can be made.
		for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
		{
			const char* value = std::getenv(name);
			saved.push_back({name, value != nullptr ? value : "", value != nullptr});
			unsetenv(name);
		}
		const char* driver = std::getenv("SDL_VIDEODRIVER");
		saved.push_back({"SDL_VIDEODRIVER", driver != nullptr ? driver : "", driver != nullptr});
		setenv("SDL_VIDEODRIVER", "dummy", 1);
	}
	void TearDown() override
	{
		for (const CSaved& s : saved)
		{
			if (s.set)
			{
				setenv(s.name, s.value.c_str(), 1);
			}
			else
			{
				unsetenv(s.name);
			}
		}
		CSetupFixture::TearDown();
	}

	struct CSaved
	{
		const char* name;
		std::string value;
		bool set;
	};
	std::vector<CSaved> saved;
};

TEST_F(SetupProgramTest, StartUpBuildsTheFileSystemWithSetupsSettings)
{
	WriteSampleData();
	ASSERT_EQ(SetupStartUp(), 1);
	ASSERT_NE(GetFileSystem(), nullptr);
	CFileInfo info;
	ASSERT_NE(GetFileSystem()->FindFile(SetupProgramName, &info), nullptr);
	EXPECT_EQ(info.value, SetupFileSystemNumber);
	ASSERT_NE(info.Guid(), nullptr);
	CCountedString guidText;
	GuidToText(guidText, info.Guid());
	EXPECT_TRUE(EqualsNoCase(guidText, SetupApplicationGuid)) << guidText.Text();
	// The translation table exists and takes the language file of the data set.
	ASSERT_EQ(LoadLanguageFile(), 1);
	EXPECT_STREQ(Translate("translateDialogButtonOK"), "OK");
	EXPECT_STREQ(Translate("translateDialogVideoMode"), "Video mode");
	// The program's key exists in the user branch.
	HKEY key = nullptr;
	EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, RegistryProgramKey, 0, KEY_READ, &key), eRegSuccess);
	RegCloseKey(key);
	SetupShutDown();
	EXPECT_EQ(GetFileSystem(), nullptr);
}

TEST_F(SetupProgramTest, StartUpChecksSetupsOwnArchiveList)
{
	WriteSampleData();
	// An archive that only the game requires is not setup's business.
	std::filesystem::remove(folder.File("data/WDFiles/Update002.wd"));
	ASSERT_EQ(SetupStartUp(), 1);
	SetupShutDown();
	// One of setup's archives may lie directly in the data folder.
	std::filesystem::rename(folder.File("data/WDFiles/Terrains.wd"), folder.File("data/Terrains.wd"));
	ASSERT_EQ(SetupStartUp(), 1);
	SetupShutDown();
	// A missing one ends the program with the installation message.
	std::filesystem::remove(folder.File("data/WDFiles/Sounds.wd"));
	EXPECT_EXIT((void)SetupStartUp(), ::testing::ExitedWithCode(InstallationCheckExitCode), InstallationMessage);
}

TEST_F(SetupProgramTest, StartUpWithoutDataPathEndsWithTheInstallationMessage)
{
	WriteMachineFile(
		"[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\r\n\"DataPath\"=\"\"\r\n");
	EXPECT_EXIT((void)SetupStartUp(), ::testing::ExitedWithCode(InstallationCheckExitCode), InstallationMessage);
}

TEST_F(SetupProgramTest, SecondInstanceSaysSoAndEnds)
{
	if (std::system("command -v flock >/dev/null 2>&1") != 0)
	{
		GTEST_SKIP() << "the flock tool is not installed";
	}
	WriteSampleData();
	// Another process holds the lock for a few seconds; the marker tells when it has it.
	const std::string marker = folder.File("held");
	const std::string command = "flock -n \"" + folder.File("") + "/orvale-Orvale_Setup-$(id -u).lock\" -c 'touch \"" +
								marker + "\"; sleep 3' >/dev/null 2>&1 &";
	ASSERT_EQ(std::system(command.c_str()), 0);
	ASSERT_TRUE(WaitForFile(marker, 5.0));
	::testing::internal::CaptureStderr();
	EXPECT_EQ(SetupStartUp(), 0);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
			  "setup: setup runs already, or the game it started (one at a time); this start ends.\n");
	EXPECT_EQ(GetFileSystem(), nullptr) << "nothing after the lock was built";
}

TEST_F(SetupProgramTest, MissingSwitchesAreWrittenAsOneAndNothingElseWithoutDevices)
{
	WriteSampleData();
	ASSERT_EQ(SetupStartUp(), 1);
	const std::string marker = folder.File("started");
	::testing::internal::CaptureStderr();
	EXPECT_EQ(SetupMain(("/usr/bin/touch \"" + marker + "\"").c_str()), 0);
	const std::string errors = ::testing::internal::GetCapturedStderr();
	for (const char* name : {"Direct3D", "Glide", "OpenGL"})
	{
		EXPECT_EQ(ReadNumber(0, "Graphics\\Enumeration", name), 1) << name;
	}
	if (RenderDevices.count == 0)
	{
		EXPECT_NE(errors.find("Orvale: "), std::string::npos) << errors;
	}
	u32 type = 0;
	std::string bytes;
	EXPECT_FALSE(ReadUserValue("Graphics\\Default", "Renderer", &type, &bytes));
	EXPECT_FALSE(WaitForFile(marker, 0.3)) << "nothing is started";
	SetupShutDown();
}

TEST_F(SetupProgramTest, GlideSwitchOffInTheUserBranchWinsOverTheMachineBranch)
{
	WriteSampleData();
	std::string machine = "REGEDIT4\r\n\r\n";
	{
		std::ifstream in(folder.File("machine.reg"), std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		machine = text.str();
	}
	machine += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\Graphics\\Enumeration]\r\n"
			   "\"Glide\"=dword:00000001\r\n";
	folder.Write("machine.reg", std::vector<u8>(machine.begin(), machine.end()));
	RegistrySetPaths(nullptr, nullptr);
	WriteUserNumber("Graphics\\Enumeration", "Glide", 0);
	ASSERT_EQ(ReadNumber(1, "Graphics\\Enumeration", "Glide"), 1);
	ASSERT_EQ(SetupStartUp(), 1);
	::testing::internal::CaptureStderr();
	SetupMain("");
	::testing::internal::GetCapturedStderr();
	EXPECT_EQ(ReadEnumerationSwitch("Glide"), 0u);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Enumeration", "Glide"), 0) << "the user's 0 is kept";
	for (i32 i = 0; i < RenderDevices.count; ++i)
	{
		EXPECT_NE(RenderDevices[i]->Kind, eDeviceGlide) << RenderDevices[i]->Name.Text();
	}
	SetupShutDown();
}
} // namespace

// What setup answers for the program it starts: under ORVALE_SETUP_WAIT=1 (./run.sh) the program's own exit code,
// so that a game that fails to start its renderer fails the command; a program that cannot be started fails it too.
TEST_F(SetupProgramTest, StartCommandLineAnswersWhetherTheProgramRan)
{
	struct SCase
	{
		const char* wait;
		const char* commandLine;
		int expected;
		const char* said;
	};
	const SCase cases[] = {
		{"1", "/bin/true", 0, ""},
		{"1", "/bin/sh -c \"exit 3\"", 3, "ended with exit code 3"},
		{"1", "/nonexistent/orvale --level Sample", 1, "could not be started"},
		{"0", "/nonexistent/orvale", 1, "could not be started"},
		{"0", "/bin/false", 0, ""}, // not waited for: started is all setup knows
		{"1", "", 0, ""},
	};
	for (const SCase& c : cases)
	{
		setenv("ORVALE_SETUP_WAIT", c.wait, 1);
		::testing::internal::CaptureStderr();
		EXPECT_EQ(StartCommandLine(c.commandLine), c.expected) << c.commandLine;
		const std::string errors = ::testing::internal::GetCapturedStderr();
		EXPECT_NE(errors.find(c.said), std::string::npos) << c.commandLine << ": " << errors;
	}
	unsetenv("ORVALE_SETUP_WAIT");
}
