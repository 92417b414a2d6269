/*
 * Runs the disk layer on real files: time conversion, name resolution, handles, folder operations,
 * listings and the program's own path. The tests prepare and inspect files through the standard
 * library and call the layer with backslashes and other letter case, so that an error in its name
 * resolution cannot hide itself. The fixture gives each of them a folder of its own. The name
 * tests put files side by side that differ only in case, which needs a case-sensitive file system.
 */
#include "platform/Files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

/** A fresh folder under the system's temporary folder, removed again afterwards. */
class FilesTest : public ::testing::Test
{
protected:
	// The clock value and the test's name keep runs apart. Clearing the folder before creating it
	// makes the start empty even if the name was used before; a folder that does not exist is no
	// error there.
	void SetUp() override
	{
		const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
		root = fs::temp_directory_path() /
			   ("orvale_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
				info->name());
		fs::remove_all(root);
		fs::create_directories(root);
	}
	void TearDown() override { fs::remove_all(root); }

	// Only joins the texts: backslashes and letter case in the relative name reach the layer
	// unchanged. Put and Get bypass the layer's resolution, so they need the exact spelling with
	// forward slashes.
	std::string Path(const std::string& relative) const { return root.string() + "/" + relative; }

	void Put(const std::string& relative, const std::string& bytes) const
	{
		fs::create_directories(fs::path(Path(relative)).parent_path());
		// The stream is a temporary that closes at the end of the statement, so the bytes are in
		// the file before the layer looks at it.
		std::ofstream(Path(relative), std::ios::binary) << bytes;
	}

	std::string Get(const std::string& relative) const
	{
		std::ifstream in(Path(relative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	fs::path root;
};

TEST(FileTime, ConvertsBetweenUnixTimeAndFileTime)
{
	struct Case
	{
		i64 seconds;
		u32 nanoseconds;
		u64 fileTime;
	};
	// Each value is (seconds + 11644473600) * 10^7 + nanoseconds / 100. For the last row that is
	// 13344473600 * 10^7 + 5000000 = 133444736005000000.
	const Case cases[] = {
		{0, 0, 116444736000000000ull},                  // 1970-01-01
		{1, 0, 116444736010000000ull},                  // one second is 10^7 units
		{0, 100, 116444736000000001ull},                // one unit is 100 ns
		{0, 199, 116444736000000001ull},                // below a unit is cut
		{946684800, 0, 125911584000000000ull},          // 2000-01-01
		{-11644473600, 0, 0},                           // 1601-01-01 is file time 0
		{-11644473601, 0, 0},                           // earlier moments clamp to 0
		{1700000000, 500000000, 133444736005000000ull}, // 2023-11-14 22:13:20.5
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.seconds);
		EXPECT_EQ(UnixTimeToFileTime(c.seconds, c.nanoseconds), c.fileTime);
		// The way back is checked only where nothing was lost: 199 ns became one unit and would
		// return as 100 ns, and a file time of 0 may stand for a clamped moment.
		if (c.fileTime != 0 && c.nanoseconds % 100 == 0)
		{
			i64 seconds = 0;
			u32 nanoseconds = 0;
			FileTimeToUnixTime(c.fileTime, seconds, nanoseconds);
			EXPECT_EQ(seconds, c.seconds);
			EXPECT_EQ(nanoseconds, c.nanoseconds);
		}
	}
	// The clock is after 2020 and before 2100.
	const u64 now = GetSystemFileTime();
	EXPECT_GT(now, UnixTimeToFileTime(1577836800, 0));
	EXPECT_LT(now, UnixTimeToFileTime(4102444800, 0));
}

TEST_F(FilesTest, ResolvesBackslashNamesWithoutRegardToCase)
{
	Put("Data/Textures/Hp.tex", "hp");
	Put("Data/Textures/hp.TEX", "other spelling");
	Put("Data/upper/A.txt", "A");
	Put("Data/upper/a.txt", "a");
	const std::string r = root.string();
	struct Case
	{
		std::string program;
		std::string disk;
	};
	// Resolution goes part by part: an exact name wins, then the first one that matches without
	// regard to case, else the part stays as given. In "data\NewDir\Sub\x.dat" only "data" is
	// found and becomes "Data". Doubled separators shrink to one, while "." and ".." stay in the
	// result.
	const Case cases[] = {
		{r + "/Data\\Textures\\Hp.tex", r + "/Data/Textures/Hp.tex"},     // exact spelling
		{r + "/Data\\Textures\\hp.TEX", r + "/Data/Textures/hp.TEX"},     // exact spelling wins over others
		{r + "/DATA\\textures\\HP.tex", r + "/Data/Textures/Hp.tex"},     // first match in listing order
		{r + "/data\\UPPER\\A.TXT", r + "/Data/upper/A.txt"},             // A before a
		{r + "/Data\\\\Textures\\New.tex", r + "/Data/Textures/New.tex"}, // missing file keeps its name
		{r + "/data\\NewDir\\Sub\\x.dat", r + "/Data/NewDir/Sub/x.dat"},  // nothing below a missing folder
		{r + "/data\\textures\\", r + "/Data/Textures/"},                 // a trailing separator stays
		{r + "//Data/./Textures\\..\\upper\\a.txt", r + "/Data/./Textures/../upper/a.txt"},
		{"", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.program);
		EXPECT_EQ(ToDiskPath(c.program.c_str()), c.disk);
	}
	EXPECT_EQ(ToDiskPath(nullptr), "");

	// Every operation resolves: open, entry, delete.
	const std::string mixed = r + "/DATA\\TEXTURES\\HP.TEX";
	// Neither file is spelled HP.TEX, so the first match, Hp.tex, is taken. Its two bytes "hp"
	// tell it from hp.TEX, which holds a longer text.
	const FileHandle file = OpenDiskFile(mixed.c_str(), eFileOpenRead);
	ASSERT_NE(file, InvalidFileHandle);
	char text[8] = {};
	u32 done = 0;
	EXPECT_EQ(ReadDiskFile(file, text, sizeof text, done), 1);
	EXPECT_EQ(std::string(text, done), "hp");
	EXPECT_EQ(CloseDiskFile(file), 1);
	CDiskEntry entry;
	ASSERT_EQ(GetDiskEntry(mixed.c_str(), entry), 1);
	EXPECT_EQ(entry.name, "Hp.tex");
	EXPECT_EQ(entry.size, 2u);
	EXPECT_EQ(DeleteDiskFile(mixed.c_str()), 1);
	EXPECT_FALSE(fs::exists(Path("Data/Textures/Hp.tex")));
}

TEST_F(FilesTest, OpensReadsWritesSeeksAndCloses)
{
	const std::string path = Path("f.bin");
	EXPECT_EQ(OpenDiskFile(path.c_str(), eFileOpenRead), InvalidFileHandle) << "missing file";
	EXPECT_EQ(OpenDiskFile(root.string().c_str(), eFileOpenRead), InvalidFileHandle) << "a folder is no file";

	FileHandle file = OpenDiskFile(path.c_str(), eFileCreateAlways);
	ASSERT_NE(file, InvalidFileHandle);
	u32 done = 0;
	EXPECT_EQ(WriteDiskFile(file, "0123456789", 10, done), 1);
	EXPECT_EQ(done, 10u);
	EXPECT_EQ(GetDiskFileSize(file), 10);
	// The position moves from 10 to 2, and writing "ab" takes it to 4, which a seek by 0 from the
	// current place reports. One back from the end of ten bytes is 9. A target before the start
	// and an unknown origin both answer -1.
	EXPECT_EQ(SeekDiskFile(file, 2, eFileSeekBegin), 2);
	EXPECT_EQ(WriteDiskFile(file, "ab", 2, done), 1);
	EXPECT_EQ(SeekDiskFile(file, 0, eFileSeekCurrent), 4);
	EXPECT_EQ(SeekDiskFile(file, -1, eFileSeekEnd), 9);
	EXPECT_EQ(SeekDiskFile(file, -20, eFileSeekBegin), -1);
	EXPECT_EQ(SeekDiskFile(file, 0, 7), -1);
	EXPECT_EQ(FlushDiskFile(file), 1);
	EXPECT_EQ(CloseDiskFile(file), 1);
	EXPECT_EQ(CloseDiskFile(InvalidFileHandle), 0);
	EXPECT_EQ(Get("f.bin"), "01ab456789");

	// Open-always keeps the contents; create-always empties the file.
	file = OpenDiskFile(path.c_str(), eFileOpenAlways);
	ASSERT_NE(file, InvalidFileHandle);
	// Open-always starts at offset 0, so "XY" replaces the first two bytes of "01ab456789" and the
	// other eight remain.
	EXPECT_EQ(WriteDiskFile(file, "XY", 2, done), 1);
	EXPECT_EQ(CloseDiskFile(file), 1);
	EXPECT_EQ(Get("f.bin"), "XYab456789");

	file = OpenDiskFile(path.c_str(), eFileOpenRead);
	ASSERT_NE(file, InvalidFileHandle);
	char text[16] = {};
	EXPECT_EQ(SeekDiskFile(file, 6, eFileSeekBegin), 6);
	EXPECT_EQ(ReadDiskFile(file, text, 16, done), 1);
	EXPECT_EQ(std::string(text, done), "6789") << "a read at the end delivers what is there";
	// At the end a read still succeeds, with a count of 0. Callers must look for the end in the
	// count, not in the result.
	EXPECT_EQ(ReadDiskFile(file, text, 16, done), 1);
	EXPECT_EQ(done, 0u);
	EXPECT_EQ(WriteDiskFile(file, "no", 2, done), 0) << "a read handle does not write";
	EXPECT_EQ(CloseDiskFile(file), 1);

	file = OpenDiskFile(path.c_str(), eFileCreateAlways);
	ASSERT_NE(file, InvalidFileHandle);
	EXPECT_EQ(GetDiskFileSize(file), 0);
	EXPECT_EQ(CloseDiskFile(file), 1);
}

TEST_F(FilesTest, FoldersDeleteRenameAndCopy)
{
	const std::string folder = Path("New");
	EXPECT_EQ(CreateDiskFolder(folder.c_str()), 1);
	EXPECT_EQ(CreateDiskFolder(Path("NEW").c_str()), 0) << "exists already, found without regard to case";
	EXPECT_EQ(CreateDiskFolder(Path("Missing/Child").c_str()), 0) << "the parent must exist";
	EXPECT_TRUE(fs::is_directory(folder));
	EXPECT_EQ(DeleteDiskFile(folder.c_str()), 0) << "a folder is not deleted as a file";

	Put("New/a.txt", "first");
	Put("New/b.txt", "second");
	// Renaming onto an existing file replaces it: b.txt loses "second" and takes over the contents
	// of a.txt.
	EXPECT_EQ(RenameDiskFile(Path("new\\A.TXT").c_str(), Path("New\\b.txt").c_str()), 1);
	EXPECT_FALSE(fs::exists(Path("New/a.txt")));
	EXPECT_EQ(Get("New/b.txt"), "first");
	EXPECT_EQ(RenameDiskFile(Path("New\\gone.txt").c_str(), Path("New\\c.txt").c_str()), 0);

	// The old text is longer than "first", so a copy that failed to cut the target would leave a
	// visible tail.
	Put("New/c.txt", "to be replaced by a longer text");
	EXPECT_EQ(CopyDiskFile(Path("New\\B.txt").c_str(), Path("New\\c.txt").c_str()), 1);
	EXPECT_EQ(Get("New/c.txt"), "first");
	EXPECT_EQ(CopyDiskFile(Path("New\\gone.txt").c_str(), Path("New\\d.txt").c_str()), 0);
	EXPECT_FALSE(fs::exists(Path("New/d.txt")));

	EXPECT_EQ(DeleteDiskFile(Path("New\\C.TXT").c_str()), 1);
	EXPECT_EQ(DeleteDiskFile(Path("New\\C.TXT").c_str()), 0);
}

TEST_F(FilesTest, ListsFoldersSortedWithTimesAndSizes)
{
	Put("List/b.dat", "bb");
	Put("List/A.dat", "a");
	Put("List/a.dat", "aaa");
	Put("List/C.dat", "");
	fs::create_directories(Path("List/sub"));
	// The nanoseconds are a multiple of 100, so the stamp loses nothing in the conversion and can
	// be compared exactly below.
	const u64 stamp = UnixTimeToFileTime(1000000000, 123456700);
	ASSERT_EQ(SetDiskFileTime(Path("LIST\\B.DAT").c_str(), stamp), 1);

	std::vector<CDiskEntry> entries;
	ASSERT_EQ(ListDiskFolder(Path("list").c_str(), entries), 1);
	struct Expected
	{
		const char* name;
		bool isFolder;
		u64 size;
	};
	// Names sort without regard to case, and capitals come first among equals. Plain byte order
	// would put C.dat before a.dat. Folders stand in the same sequence and report size 0.
	const Expected expected[] = {
		{"A.dat", false, 1}, {"a.dat", false, 3}, {"b.dat", false, 2}, {"C.dat", false, 0}, {"sub", true, 0}};
	ASSERT_EQ(entries.size(), std::size(expected));
	for (size_t i = 0; i < entries.size(); ++i)
	{
		SCOPED_TRACE(expected[i].name);
		EXPECT_EQ(entries[i].name, expected[i].name);
		EXPECT_EQ(entries[i].isFolder, expected[i].isFolder);
		EXPECT_EQ(entries[i].size, expected[i].size);
	}
	EXPECT_EQ(entries[2].lastWriteTime, stamp);
	EXPECT_GT(entries[0].lastWriteTime, UnixTimeToFileTime(1577836800, 0)) << "written just now";

	CDiskEntry entry;
	ASSERT_EQ(GetDiskEntry(Path("List\\sub\\").c_str(), entry), 1);
	EXPECT_EQ(entry.name, "sub");
	EXPECT_TRUE(entry.isFolder);
	EXPECT_EQ(GetDiskEntry(Path("List\\none").c_str(), entry), 0);

	// The vector still holds the five entries from above; a failed listing must empty it.
	EXPECT_EQ(ListDiskFolder(Path("Nowhere").c_str(), entries), 0);
	EXPECT_TRUE(entries.empty());
}

TEST(ModulePath, IsThisTestProgram)
{
	const std::string path = GetModulePath();
	ASSERT_FALSE(path.empty());
	EXPECT_EQ(path[0], '/');
	// Tied to the file name of the built test program: renaming that program means changing this
	// text too.
	EXPECT_EQ(fs::path(path).filename(), "platform_tests");
	EXPECT_TRUE(fs::exists(path));
}
} // namespace
