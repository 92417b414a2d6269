/*
 * Builds the sample data set in a temporary folder and checks that the readers accept what was
 * written, then checks the registry file that leads to it. The first test writes the archives and
 * reads each file back by its header and, for archives, by its directory. The other two write only
 * the machine registry, point the registry functions at it and query one value. GetFailures is
 * asked after the writes, so a failed write stops a test before it reads.
 */
#include "databuilder/SampleData.h"

#include "TempFolder.h"
#include "base/ArchiveDirectory.h"
#include "base/DataFileHeader.h"
#include "base/FileSystem.h"
#include "databuilder/DataSet.h"
#include "platform/Registry.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{
// The archives that the installation check looks for (string-table entries 8193-8207).
const char* const InstalledArchives[] = {
	"Textures.wd",  "Meshes.wd",     "Parameters.wd", "Language.wd",  "Terrains.wd",
	"Interface.wd", "Sounds.wd",     "players.wd",    "Levels.wd",    "InterfaceEx.wd",
	"Scripts.wd",   "TerrainsEx.wd", "Wave22kH.wd",   "Update001.wd", "Update002.wd",
};

TEST(SampleData, EveryFileOfTheDataSetReads)
{
	CTempFolder folder;
	CDataSet data(folder.File("data"));
	BuildSampleData(data);
	data.WriteArchives();
	data.WriteMachineRegistry(folder.File("machine.reg"));
	ASSERT_EQ(data.GetFailures(), 0);

	std::set<std::string> archives;
	int links = 0;
	int compressedMembers = 0;
	// The walk covers the whole data root, so loose files must pass the header check too; only
	// those with the archive value go on to the directory check.
	for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path / "data"))
	{
		if (!item.is_regular_file())
			continue;
		const std::string path = item.path().string();
		SCOPED_TRACE(path);
		CDataFileHeader header;
		ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
		if (header.value != ArchiveFileValue)
			continue;
		CArchiveDirectory directory;
		ASSERT_EQ(directory.Read(path.c_str(), header), 1);
		EXPECT_NE(directory.timeStamp, 0u); // a stamp of 0 counts as missing
		EXPECT_FALSE(directory.entries.empty());
		for (const CArchiveEntry& entry : directory.entries)
		{
			// Each comparison adds 1 or 0, and an entry with both bits set counts in both totals.
			links += (entry.flags & CFileSystem::eLink) != 0;
			compressedMembers += (entry.flags & CFileSystem::eCompressed) != 0;
		}
		archives.insert(item.path().filename().string());
	}
	for (const char* name : InstalledArchives)
		EXPECT_TRUE(archives.count(name)) << name;
	EXPECT_GT(links, 0);
	EXPECT_GT(compressedMembers, 0);
}

TEST(SampleData, RegistryFileNamesTheDataFolder)
{
	CTempFolder folder;
	CDataSet data(folder.File("data"));
	data.WriteMachineRegistry(folder.File("machine.reg"));
	ASSERT_EQ(data.GetFailures(), 0);

	RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
	HKEY key = nullptr;
	ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tessavane\\Orvale\\BaseGame\\FileSystem", 0, KEY_READ, &key),
			  eRegSuccess);
	char text[260] = {};
	u32 size = sizeof(text);
	u32 type = 0;
	EXPECT_EQ(RegQueryValueEx(key, "DataPath", &type, text, &size), eRegSuccess);
	RegCloseKey(key);
	// The paths are set for the whole process, so they are put back before the checks; later
	// registry calls must not go to this test's folder.
	RegistrySetPaths(nullptr, nullptr);

	EXPECT_EQ(type, REG_SZ);
	const std::string root = data.GetRoot();
	EXPECT_EQ(root.front(), '/');
	// Two entries joined by a semicolon: a root of /tmp/data gives
	// "/tmp/data/WDFiles\*.wd;/tmp/data/>".
	EXPECT_EQ(std::string(text), root + "/WDFiles\\*.wd;" + root + "/>");
}

TEST(SampleData, RegistryFileNamesTheOutputFolderWhenGiven)
{
	CTempFolder folder;
	CDataSet data(folder.File("data"));
	// The stored folder ends in exactly one slash: "out" gains one and "out/" keeps its own.
	const struct
	{
		std::string given;
		std::string stored; // "" when no value is written
	} cases[] = {
		{"", ""}, {folder.File("out"), folder.File("out") + "/"}, {folder.File("out") + "/", folder.File("out") + "/"}};
	for (const auto& c : cases)
	{
		data.WriteMachineRegistry(folder.File("machine.reg"), c.given);
		ASSERT_EQ(data.GetFailures(), 0);
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
		HKEY key = nullptr;
		ASSERT_EQ(
			RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tessavane\\Orvale\\BaseGame\\FileSystem", 0, KEY_READ, &key),
			eRegSuccess);
		char text[260] = {};
		// Set again in each round, because the query replaces the buffer size with the size of the
		// value.
		u32 size = sizeof(text);
		u32 type = 0;
		const bool found = RegQueryValueEx(key, "OutputDir", &type, text, &size) == eRegSuccess;
		RegCloseKey(key);
		RegistrySetPaths(nullptr, nullptr);
		EXPECT_EQ(found, !c.stored.empty()) << c.given;
		EXPECT_EQ(std::string(found ? text : ""), c.stored) << c.given;
	}
}
} // namespace
