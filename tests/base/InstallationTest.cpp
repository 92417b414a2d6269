#include "base/Installation.h"

#include "FileSystemFixture.h"
#include "databuilder/SampleData.h"

#include <filesystem>

namespace
{
/** The check's message as the test program's string table holds it, in one line, before the file that shows the
 * fault (standard error without a display). */
constexpr const char* FailureMessage = "Error: Orvale isn't properly installed. Please reinstall program. \\(";

class InstallationTest : public CFileSystemFixture
{
protected:
	/** Writes the sample data set and the machine registry file that names it. */
	void WriteSampleData()
	{
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		data.WriteMachineRegistry(folder.File("machine.reg"));
		ASSERT_EQ(data.GetFailures(), 0);
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
	}
};

TEST_F(InstallationTest, PassesOnTheSampleDataSet)
{
	WriteSampleData();
	CheckInstallation(0);
	CreateFileSystem();
	CheckInstallation(1);
	EXPECT_NE(Files().FileExists("WDFiles\\Textures.wd"), 0u);
	EXPECT_NE(Files().FileExists("WDFiles\\Update002.wd"), 0u);
}

TEST_F(InstallationTest, AnArchiveAtTheRootPasses)
{
	WriteSampleData();
	std::filesystem::rename(DataFile("WDFiles\\Textures.wd"), DataFile("Textures.wd"));
	CreateFileSystem();
	EXPECT_EQ(Files().FileExists("WDFiles\\Textures.wd"), 0u);
	EXPECT_NE(Files().FileExists("Textures.wd"), 0u);
	CheckInstallation(1);
}

TEST_F(InstallationTest, AMissingArchiveEndsTheProgramWithItsMessage)
{
	WriteSampleData();
	std::filesystem::remove(DataFile("WDFiles\\Scripts.wd"));
	CreateFileSystem();
	EXPECT_EXIT(CheckInstallation(1), ::testing::ExitedWithCode(1),
				std::string(FailureMessage) + "the data set has no archive \"WDFiles.Scripts.wd\"\\)");
}

TEST_F(InstallationTest, AnArchiveWithStampZeroCountsAsMissing)
{
	WriteSampleData();
	CArchiveWriter archive;
	archive.SetTimeStamp(0);
	archive.AddMember("Textures\\Textures.txt", std::string("stamp 0"));
	WriteArchive("WDFiles\\Textures.wd", archive);
	CreateFileSystem();
	EXPECT_NE(Files().FindFile("WDFiles\\Textures.wd", nullptr), nullptr);
	EXPECT_EXIT(CheckInstallation(1), ::testing::ExitedWithCode(1), FailureMessage);
}

TEST_F(InstallationTest, RegistryCheckReadsTheMachineBranchOnly)
{
	// Only in the user's branch.
	WriteRegistry(DataRoot() + "/>", "", true);
	EXPECT_EXIT(CheckInstallation(0), ::testing::ExitedWithCode(1), FailureMessage);
	// Present but empty: the message names the machine branch's file.
	WriteRegistry("", DataRoot() + "/");
	EXPECT_EXIT(CheckInstallation(0), ::testing::ExitedWithCode(1),
				std::string(FailureMessage) + "the machine registry \"" + RegistryFilePath(1) +
					"\" names no data folder\\)");
	// Any mode but 0 and 1 fails.
	EXPECT_EXIT(CheckInstallation(2), ::testing::ExitedWithCode(1), FailureMessage);
	// Without a file system the archives cannot be found.
	DestroyFileSystem();
	EXPECT_EXIT(CheckInstallation(1), ::testing::ExitedWithCode(1), FailureMessage);
	WriteRegistry(DataRoot() + "/>", "");
	CheckInstallation(0);
}

TEST(VersionText, IsTheProductVersion)
{
	CCountedString text;
	ASSERT_EQ(GetProgramVersionText(text), 1);
	EXPECT_STREQ(text.Text(), "1.2");
}
} // namespace
