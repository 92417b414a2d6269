#include "FileSystemFixture.h"
#include "platform/Files.h"

#include <filesystem>
#include <set>

namespace
{
constexpr u64 BaseStamp = 126227808000000000ull;

using DataFileTest = CFileSystemFixture;

/** Names of the files in a disc folder, without regard to what registered them. */
std::set<std::string> FilesIn(const std::string& folder)
{
	std::set<std::string> names;
	std::vector<CDiskEntry> entries;
	ListDiskFolder(folder.c_str(), entries);
	for (const CDiskEntry& entry : entries)
		names.insert(entry.name);
	return names;
}

TEST_F(DataFileTest, WrittenFileIsFoundByNameAndGuidOnceClosed)
{
	BuildDefault();
	{
		CDataFile file("Saves\\Game.sav", CStream::eModeWrite | (6u << CStream::eModeLevelShift));
		ASSERT_NE(file.mode, 0u);
		file.WriteHeader(TestGuidAt(1), "Saved game", 0x00015347, 1);
		const std::string body(5000, 's');
		file.Write(body.data(), static_cast<u32>(body.size()));
		// Not visible while it is being written.
		EXPECT_EQ(Files().FileExists("Saves\\Game.sav"), 0u);
		EXPECT_EQ(file.Close(), 1);
	}
	EXPECT_EQ(ReadBody("saves\\game.SAV"), std::string(5000, 's'));
	EXPECT_EQ(ReadBodyByGuid(TestGuid(1)), std::string(5000, 's'));
	CFileInfo info;
	ASSERT_NE(Files().FindFile("Saves\\Game.sav", &info), nullptr);
	EXPECT_EQ(info.value, 0x00015347u);
	EXPECT_EQ(info.flags & CFileSystem::eCompressed, CFileSystem::eCompressed);
	// Only the file itself is left in the folder: no temporary file.
	EXPECT_EQ(FilesIn(DataFile("Saves")), std::set<std::string>{"Game.sav"});

	// The destructor closes and registers too.
	{
		CDataFile file("Saves\\Other.sav", CStream::eModeWrite);
		file.Write("x", 1);
	}
	EXPECT_EQ(ReadBody("Saves\\Other.sav"), "x");
}

TEST_F(DataFileTest, FailedWriteKeepsTheOldFile)
{
	BuildDefault();
	ASSERT_EQ(WriteDataFile("Players\\Ann\\UserInfo.dat", "old profile", TestGuidAt(3)), 1);

	{
		CDataFile file("Players\\Ann\\UserInfo.dat", CStream::eModeWrite);
		ASSERT_NE(file.mode, 0u);
		file.WriteHeader(TestGuidAt(4), "test", 1, 1);
		file.Write("new and incomplete", 18);
		file.status = CStream::eStatusDeviceError; // the disc failed half-way
		EXPECT_EQ(file.Close(), 0);
	}
	EXPECT_EQ(ReadBody("Players\\Ann\\UserInfo.dat"), "old profile");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(3)), "old profile");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(4)), "<missing>");
	EXPECT_EQ(FilesIn(DataFile("Players\\Ann")), std::set<std::string>{"UserInfo.dat"});

	// A successful rewrite replaces it, and what the old file contributed (its GUID) goes.
	ASSERT_EQ(WriteDataFile("Players\\Ann\\UserInfo.dat", "new profile", TestGuidAt(5)), 1);
	EXPECT_EQ(ReadBody("Players\\Ann\\UserInfo.dat"), "new profile");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(3)), "<missing>");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(5)), "new profile");
}

TEST_F(DataFileTest, NumberedNamesInCache)
{
	BuildDefault();
	CCountedString name;
	Files().NextNumberedFileName(name, "Cache\\??????.eco");
	EXPECT_STREQ(name.Text(), "Cache\\000000.eco");
	// The name is reserved at once: a second writer that has not written yet gets the next number.
	Files().NextNumberedFileName(name, "Cache\\??????.eco");
	EXPECT_STREQ(name.Text(), "Cache\\000001.eco");

	ASSERT_EQ(WriteDataFile("Cache\\000007.eco", "7"), 1);
	ASSERT_EQ(WriteDataFile("Cache\\000012.eco", "12"), 1);
	ASSERT_EQ(WriteDataFile("Cache\\!00099.eco", "not a number"), 1);
	Files().NextNumberedFileName(name, "Cache\\??????.eco");
	EXPECT_STREQ(name.Text(), "Cache\\000013.eco");

	// Writing the reserved name replaces the empty reservation.
	ASSERT_EQ(WriteDataFile(name.Text(), "13"), 1);
	EXPECT_EQ(ReadBody("Cache\\000013.eco"), "13");

	// After 999999 the number wraps, past the names that are taken.
	ASSERT_EQ(WriteDataFile("Cache\\999999.eco", "last"), 1);
	Files().NextNumberedFileName(name, "Cache\\??????.eco");
	EXPECT_STREQ(name.Text(), "Cache\\000002.eco");
	EXPECT_EQ(ReadBody("Cache\\000000.eco"), "<missing>"); // reserved, not registered

	// Another pattern counts only its own names.
	Files().NextNumberedFileName(name, "Cache\\??????.tex");
	EXPECT_STREQ(name.Text(), "Cache\\000000.tex");
	Files().NextNumberedFileName(name, "Temp\\????????.tmp");
	EXPECT_STREQ(name.Text(), "Temp\\00000000.tmp");
}

TEST_F(DataFileTest, CacheFilesNeverTakeThePlaceOfInstalledData)
{
	const GUID installed = TestGuid(1);
	CArchiveWriter archive;
	archive.SetTimeStamp(BaseStamp);
	SMemberOptions options;
	options.header = TestHeader("script", 0x0B, &installed);
	archive.AddMember("Scripts\\Units\\Tank.eco", std::string("installed"), options);
	WriteArchive("WDFiles\\Scripts.wd", archive);
	// A received file of the last session, newer than the installed one, with the same GUID.
	WriteLoose("Cache\\000000.eco", TestHeader("script", 0x100B, &installed), "received before", BaseStamp * 2);
	// The cache is scanned after the installed archives.
	Build(DataRoot() + "/WDFiles\\*.wd;" + DataRoot() + "/Cache\\*.eco", DataRoot() + "/");
	EXPECT_EQ(ReadBody("Cache\\000000.eco"), "received before");
	EXPECT_EQ(ReadBodyByGuid(installed), "installed");

	// A file received now, with the same GUID.
	ASSERT_EQ(WriteDataFile("Cache\\000001.eco", "received now", &installed), 1);
	CCountedString name;
	EXPECT_STREQ(Files().FindFileByGuid(name, &installed).Text(), "Scripts\\Units\\Tank.eco");
	EXPECT_EQ(ReadBodyByGuid(installed), "installed");
	EXPECT_EQ(ReadBody("Cache\\000001.eco"), "received now"); // still found by its own name

	// A received file with a GUID of its own is found by it.
	ASSERT_EQ(WriteDataFile("Cache\\000002.eco", "own guid", TestGuidAt(2)), 1);
	EXPECT_EQ(ReadBodyByGuid(TestGuid(2)), "own guid");
}

TEST_F(DataFileTest, UnsafeNamesAreRefused)
{
	WriteLoose("Levels\\Map.lnd", {}, "map");
	Build(DataRoot() + "/>", folder.File("out") + "/");
	const char* const unsafe[] = {"",
								  "..\\escape.dat",
								  "Players\\..\\..\\escape.dat",
								  "Players/../../escape.dat",
								  "\\escape.dat",
								  "/tmp/escape.dat",
								  "C:\\escape.dat",
								  "C:escape.dat",
								  ".."};
	for (const char* name : unsafe)
	{
		SCOPED_TRACE(name);
		CDataFile file(name, CStream::eModeWrite);
		EXPECT_EQ(file.mode, 0u);
		EXPECT_NE(file.status, 0);
		EXPECT_EQ(CopyDataFile(name, "Levels\\Map.lnd"), 0);
		EXPECT_EQ(CopyDataFile("Levels\\Copy.lnd", name), 0);
		EXPECT_EQ(DeleteDataFile(name), 0);
	}
	EXPECT_FALSE(std::filesystem::exists(folder.File("escape.dat")));
	EXPECT_FALSE(std::filesystem::exists(folder.path.parent_path() / "escape.dat"));
	EXPECT_EQ(ReadBody("Levels\\Map.lnd"), "map");
	// Dots inside names are fine.
	EXPECT_EQ(WriteDataFile("Players\\A..B\\x.dat", "ok"), 1);
}

TEST_F(DataFileTest, CopiesTakeTheFormTheirFlagsAsk)
{
	CArchiveWriter archive;
	archive.SetTimeStamp(BaseStamp);
	SMemberOptions plain;
	SMemberOptions packed; // stored compressed, loose form compressed: the stored bytes are copied
	packed.compressed = true;
	packed.compressedOnDisc = true;
	SMemberOptions text; // stored compressed, loose form a text file: inflated, line ends as they are
	text.compressed = true;
	text.text = true;
	SMemberOptions plainText; // stored as its loose form: copied byte for byte
	plainText.text = true;
	archive.AddMember("Members\\Plain.dat", std::string("plain"), plain);
	archive.AddMember("Members\\Packed.dat", std::string("packed packed packed"), packed);
	archive.AddMember("Members\\Text.txt", std::string("line 1\r\nline 2\r\nbare\nend"), text);
	archive.AddMember("Members\\PlainText.txt", std::string("one\r\ntwo\r\r\n"), plainText);
	WriteArchive("WDFiles\\Members.wd", archive);
	WriteLoose("Loose\\File.dat", TestHeader("loose", 7), "loose body");
	Build(DataRoot() + "/>", folder.File("out") + "/");

	ASSERT_EQ(CopyDataFile("Copies\\Plain.dat", "Members\\Plain.dat"), 1);
	ASSERT_EQ(CopyDataFile("Copies\\Packed.dat", "Members\\Packed.dat"), 1);
	ASSERT_EQ(CopyDataFile("Copies\\Text.txt", "Members\\Text.txt"), 1);
	ASSERT_EQ(CopyDataFile("Copies\\PlainText.txt", "Members\\PlainText.txt"), 1);
	ASSERT_EQ(CopyDataFile("Copies\\File.dat", "Loose\\File.dat"), 1);
	EXPECT_EQ(CopyDataFile("Copies\\None.dat", "Members\\Missing.dat"), 0);

	const std::vector<u8> packedBytes = folder.Read("out/Copies/Packed.dat");
	EXPECT_EQ(packedBytes, CompressZlib(std::vector<u8>({'p', 'a', 'c', 'k', 'e', 'd', ' ', 'p', 'a', 'c',
														 'k', 'e', 'd', ' ', 'p', 'a', 'c', 'k', 'e', 'd'})));
	// A text member's copy equals its body: CR LF once became CR CR LF.
	const std::vector<u8> textBytes = folder.Read("out/Copies/Text.txt");
	EXPECT_EQ(std::string(textBytes.begin(), textBytes.end()), "line 1\r\nline 2\r\nbare\nend");
	const std::vector<u8> plainTextBytes = folder.Read("out/Copies/PlainText.txt");
	EXPECT_EQ(std::string(plainTextBytes.begin(), plainTextBytes.end()), "one\r\ntwo\r\r\n");
	EXPECT_EQ(ReadBody("Copies\\Plain.dat"), "plain");
	EXPECT_EQ(ReadBody("Copies\\Packed.dat", CStream::eModeRead | (6u << CStream::eModeLevelShift)),
			  "packed packed packed");
	EXPECT_EQ(ReadBody("Copies\\File.dat"), "loose body"); // a loose file is copied whole, header and all

	// A copy replaces an older copy only when it succeeds.
	ASSERT_EQ(CopyDataFile("Copies\\Plain.dat", "Members\\Text.txt"), 1);
	EXPECT_EQ(ReadBody("Copies\\Plain.dat", CStream::eModeRead | CStream::eModeText), "line 1\nline 2\nbare\nend");
	EXPECT_EQ(FilesIn(folder.File("out/Copies")),
			  (std::set<std::string>{"File.dat", "Packed.dat", "Plain.dat", "PlainText.txt", "Text.txt"}));
}

TEST_F(DataFileTest, DeleteRemovesLooseFilesFromDiscAndMembersFromTheTable)
{
	CArchiveWriter archive;
	archive.SetTimeStamp(BaseStamp);
	archive.AddMember("Members\\One.dat", std::string("one"));
	archive.AddLink("Members\\Link.dat", "Loose\\Target.dat");
	WriteArchive("WDFiles\\Members.wd", archive);
	WriteLoose("Loose\\Target.dat", {}, "target");
	WriteLoose("Loose\\Gone.dat", {}, "gone");
	BuildDefault();

	EXPECT_EQ(DeleteDataFile("loose\\GONE.dat"), 1);
	EXPECT_FALSE(std::filesystem::exists(DataFile("Loose\\Gone.dat")));
	EXPECT_EQ(Files().FileExists("Loose\\Gone.dat"), 0u);
	EXPECT_EQ(DeleteDataFile("Loose\\Gone.dat"), 0);

	EXPECT_EQ(DeleteDataFile("Members\\One.dat"), 1);
	EXPECT_EQ(Files().FileExists("Members\\One.dat"), 0u);
	EXPECT_TRUE(std::filesystem::exists(DataFile("WDFiles\\Members.wd")));

	// Deleting a link removes the link only, never its target's file.
	EXPECT_EQ(DeleteDataFile("Members\\Link.dat"), 1);
	EXPECT_EQ(Files().FileExists("Members\\Link.dat"), 0u);
	EXPECT_EQ(ReadBody("Loose\\Target.dat"), "target");
	EXPECT_TRUE(std::filesystem::exists(DataFile("Loose\\Target.dat")));
}

TEST_F(DataFileTest, OpenByStringIdAndFormattedPaths)
{
	CCountedString path;
	EXPECT_EQ(FormatPath(path, "Levels", "Map%02d.lnd", 7), 16);
	EXPECT_STREQ(path.Text(), "Levels\\Map07.lnd");
	FormatPath(path, "100%", "x%d", 1);
	EXPECT_STREQ(path.Text(), "100%\\x1");
	// Through a pointer, so that the compiler does not check the deliberately empty formats.
	i32 (*format)(CCountedString&, const char*, const char*, ...) = FormatPath;
	format(path, "Folder%d", "", 3);
	EXPECT_STREQ(path.Text(), "Folder3");
	format(path, "", "File%d", 4);
	EXPECT_STREQ(path.Text(), "File4");
	format(path, "", "");
	EXPECT_STREQ(path.Text(), "");

	WriteLoose("Levels\\Map07.lnd", {}, "seven");
	Build(DataRoot() + "/>");
	CDataFile file;
	EXPECT_EQ(file.OpenFormatted("Levels", "Map%02d.lnd", 7), 1);
	char body[6] = {};
	file.Read(body, 5);
	EXPECT_STREQ(body, "seven");
}
} // namespace
