/*
 * Checks how files that lie loose on disk or packed in archives are found, read, overridden,
 * linked, searched and registered again. The tests write archives and loose files below the data
 * root, have the fixture build the file system from a data path, and then look files up by name or
 * GUID and compare what comes back. A file written after the build is taken in through
 * RegisterFile. Absence shows in the answers themselves: a body reads as "<missing>", a path is
 * null, a stamp is 0. Two helpers locate fields in an archive's bytes, so that tests can damage
 * exactly one of them.
 */
#include "FileSystemFixture.h"
#include "base/ArchiveDirectory.h"
#include "base/Console.h"
#include "base/DataFileHeader.h"
#include "databuilder/SampleData.h"
#include "platform/Files.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace
{
/** Stamp of the test archives: 1 January 2001 as a file time. */
constexpr u64 BaseStamp = 126227808000000000ull;
// File times count units of 100 nanoseconds, so a day is 24 * 3600 * 10,000,000 of them.
constexpr u64 Day = 864000000000ull;

// The stamp belongs to the archive as a whole. Its members answer it from FileExists, and it
// decides which of two archives wins a name they share.
CArchiveWriter MakeArchive(u64 stamp)
{
	CArchiveWriter archive;
	archive.SetTimeStamp(stamp);
	return archive;
}

// Gives a member a header that carries the GUID, which is what makes the member reachable by GUID
// as well as by name.
SMemberOptions WithGuid(const GUID& guid, bool compressed = false)
{
	SMemberOptions options;
	options.compressed = compressed;
	options.header = TestHeader("member", 0x00015354, &guid);
	return options;
}

using FileSystemTest = CFileSystemFixture;

TEST_F(FileSystemTest, FindsArchiveMembersAndLooseFilesByNameAndGuid)
{
	const GUID memberGuid = TestGuid(1);
	const GUID looseGuid = TestGuid(2);
	CArchiveWriter archive = MakeArchive(BaseStamp);
	archive.AddMember("Textures\\Hp.tex", std::string("plain member"), WithGuid(memberGuid));
	SMemberOptions packed;
	packed.compressed = true;
	archive.AddMember("Textures\\Packed.tex", std::string(3000, 'z'), packed);
	WriteArchive("WDFiles\\Textures.wd", archive);
	// Here the archive as a whole is compressed and not its member, so both ways of packing are
	// covered by the reads below.
	CArchiveWriter compressedArchive = MakeArchive(BaseStamp);
	compressedArchive.SetCompressed(true);
	compressedArchive.AddMember("Levels\\Map.lnd", std::string("inside a compressed archive"));
	WriteArchive("WDFiles\\Levels.wd", compressedArchive);
	WriteLoose("Samples\\Plain.dat", TestHeader("plain", 0x4C50), "loose body");
	WriteLoose("Samples\\Packed.dat", TestHeader("packed", 0x4C43, &looseGuid), "compressed loose body", 0, true);
	// The line end is stored as two characters. Only a read in text mode turns it into one, which
	// the check of this file further down relies on.
	WriteLoose("Samples\\Raw.txt", {}, "no header\r\nat all");
	BuildDefault();

	// Names compare without regard to case; readers see the body only, inflated where it is stored compressed.
	EXPECT_EQ(ReadBody("textures\\HP.TEX"), "plain member");
	EXPECT_EQ(ReadBody("Textures\\Packed.tex"), std::string(3000, 'z'));
	EXPECT_EQ(ReadBody("Levels\\Map.lnd"), "inside a compressed archive");
	EXPECT_EQ(ReadBody("Samples\\Plain.dat"), "loose body");
	EXPECT_EQ(ReadBody("Samples\\Packed.dat"), "compressed loose body");
	EXPECT_EQ(ReadBodyByGuid(memberGuid), "plain member");
	EXPECT_EQ(ReadBodyByGuid(looseGuid), "compressed loose body");
	EXPECT_EQ(ReadBody("Samples\\Missing.dat"), "<missing>");

	// A headerless loose file keeps the caller's text mode; a file with a header is read plainly.
	EXPECT_EQ(ReadBody("Samples\\Raw.txt", CStream::eModeRead | CStream::eModeText), "no header\nat all");

	CFileInfo info;
	// For a member the path is that of the archive which holds it, while info describes the
	// member's own header.
	const char* path = Files().FindFile("Textures\\Hp.tex", &info);
	ASSERT_NE(path, nullptr);
	EXPECT_TRUE(std::string(path).ends_with("Textures.wd"));
	EXPECT_EQ(info.value, 0x00015354u);
	EXPECT_STREQ(info.headerName.Text(), "member");
	ASSERT_NE(info.Guid(), nullptr);
	EXPECT_TRUE(*info.Guid() == memberGuid);
	// FileExists answers a stamp and not a flag; for a member it is the stamp of the archive.
	EXPECT_EQ(Files().FileExists("Textures\\Hp.tex"), BaseStamp);

	CCountedString text;
	EXPECT_STREQ(Files().GetContainerName(text, "Textures\\Hp.tex").Text(), "WDFiles\\Textures.wd");
	EXPECT_STREQ(Files().GetContainerName(text, "Samples\\Plain.dat").Text(), "");
	// A member has no disk file of its own, so its disk path is empty, just as a loose file has an
	// empty container name.
	EXPECT_STREQ(GetDiskFilePath(text, "Textures\\Hp.tex").Text(), "");
	EXPECT_EQ(ToDiskPath(GetDiskFilePath(text, "Samples\\Plain.dat").Text()), DataFile("Samples\\Plain.dat"));

	// The program's own entry.
	GUID appGuid = {};
	ASSERT_EQ(TextToGuid(appGuid, TestAppGuidText), 1);
	EXPECT_STREQ(Files().FindFileByGuid(text, &appGuid).Text(), "Orvale.exe");
	ASSERT_NE(Files().FindFile("orvale.exe", &info), nullptr);
	EXPECT_EQ(info.value, 0x4745u);
	EXPECT_EQ(std::string(Files().FindFile("Orvale.exe", nullptr)), GetModulePath());
	// The program's entry is found by name and by GUID, yet its stamp is 0. A zero from FileExists
	// alone therefore does not prove that a name is unknown; FindFile does tell the two apart.
	EXPECT_EQ(Files().FileExists("Orvale.exe"), 0u);
}

// The copy with the larger stamp wins a name, whether it is loose or in an archive, and on equal
// stamps the copy scanned first stays. The bodies are the letters of the archives, so a read shows
// at once which copy won.
TEST_F(FileSystemTest, OverrideRuleAcrossArchivesAndLooseFiles)
{
	// Scan order: A.wd, B.wd, C.wd, D.wd (sorted listing), then loose files.
	CArchiveWriter a = MakeArchive(BaseStamp);
	CArchiveWriter b = MakeArchive(BaseStamp + Day);
	CArchiveWriter c = MakeArchive(BaseStamp);
	CArchiveWriter d = MakeArchive(0x8000000000000000ull); // larger only as an unsigned number
	a.AddMember("Same\\Newer.txt", std::string("A"));
	b.AddMember("Same\\Newer.txt", std::string("B"));
	// A.wd and C.wd carry the same stamp, so C's copy, scanned later, does not displace A's.
	a.AddMember("Same\\Tie.txt", std::string("A"));
	c.AddMember("Same\\Tie.txt", std::string("C"));
	a.AddMember("Same\\Unsigned.txt", std::string("A"));
	d.AddMember("Same\\Unsigned.txt", std::string("D"));
	a.AddMember("Loose\\Newer.txt", std::string("A"));
	b.AddMember("Loose\\Older.txt", std::string("B"));
	// NewWins has the archive scanned later win and NewLoses has it lose, each with two different
	// GUIDs, so the loser is covered in both scan orders. SameGuid gives both copies one GUID.
	a.AddMember("Guid\\NewWins.txt", std::string("A"), WithGuid(TestGuid(1)));
	b.AddMember("Guid\\NewWins.txt", std::string("B"), WithGuid(TestGuid(2)));
	b.AddMember("Guid\\NewLoses.txt", std::string("B"), WithGuid(TestGuid(3)));
	c.AddMember("Guid\\NewLoses.txt", std::string("C"), WithGuid(TestGuid(4)));
	a.AddMember("Guid\\SameGuid.txt", std::string("A"), WithGuid(TestGuid(5)));
	b.AddMember("Guid\\SameGuid.txt", std::string("B"), WithGuid(TestGuid(5)));
	WriteArchive("WDFiles\\A.wd", a);
	WriteArchive("WDFiles\\B.wd", b);
	WriteArchive("WDFiles\\C.wd", c);
	WriteArchive("WDFiles\\D.wd", d);
	// This stamp is two days past A.wd's, so the loose file wins. The next one equals BaseStamp, a
	// day behind B.wd, and loses: being loose gives a file no precedence of its own.
	WriteLoose("Loose\\Newer.txt", {}, "loose", BaseStamp + 2 * Day);
	WriteLoose("Loose\\Older.txt", {}, "loose", BaseStamp);
	BuildDefault();

	struct SCase
	{
		const char* name;
		const char* body;
	};
	const SCase cases[] = {
		{"Same\\Newer.txt", "B"},      {"Same\\Tie.txt", "A"},      {"Same\\Unsigned.txt", "D"},
		{"Loose\\Newer.txt", "loose"}, {"Loose\\Older.txt", "B"},   {"Guid\\NewWins.txt", "B"},
		{"Guid\\NewLoses.txt", "B"},   {"Guid\\SameGuid.txt", "B"},
	};
	for (const SCase& test : cases)
		EXPECT_EQ(ReadBody(test.name), test.body) << test.name;

	// A loser with a GUID of its own stays reachable under ">" and its GUID text.
	CCountedString name;
	// The name Guid\NewWins.txt now belongs to B's copy, so a look-up by the loser's GUID cannot
	// answer with it and gives the GUID key instead.
	EXPECT_EQ(Files().FindFileByGuid(name, TestGuidAt(1)).Text(), GuidKeyText(TestGuid(1)));
	EXPECT_EQ(ReadBodyByGuid(TestGuid(1)), "A");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(2)), "B");
	EXPECT_EQ(Files().FindFileByGuid(name, TestGuidAt(4)).Text(), GuidKeyText(TestGuid(4)));
	EXPECT_EQ(ReadBodyByGuid(TestGuid(4)), "C");
	// The key is accepted wherever a name is, which also lets a link point at a GUID.
	EXPECT_EQ(ReadBody(GuidKeyText(TestGuid(4)).c_str()), "C");
	// With a shared GUID the older copy gets no key of its own; the GUID leads to the winner.
	EXPECT_EQ(ReadBodyByGuid(TestGuid(5)), "B");
}

// A link may name its target by path or by GUID key, and the target may itself be a link. Cycles,
// chains that are too long and links to a missing file all give the same answer as a name that
// does not exist.
TEST_F(FileSystemTest, LinksResolveAndCyclesEndWithNothing)
{
	const GUID target = TestGuid(7);
	CArchiveWriter archive = MakeArchive(BaseStamp);
	archive.AddMember("Update\\Target.dat", std::string("target body"), WithGuid(target, true));
	archive.AddLink("Update\\ByName.dat", "Update\\Target.dat");
	archive.AddLink("Update\\ByGuid.dat", GuidKeyText(target));
	// Two steps, Twice to ByName to Target, with the middle name spelt in another case.
	archive.AddLink("Update\\Twice.dat", "update\\BYNAME.dat");
	archive.AddLink("Cycle\\A.dat", "Cycle\\B.dat");
	archive.AddLink("Cycle\\B.dat", "Cycle\\A.dat");
	archive.AddLink("Cycle\\Self.dat", "Cycle\\Self.dat");
	archive.AddLink("Update\\Nowhere.dat", "Update\\Missing.dat");
	// A chain of 20 links is longer than a look-up follows.
	for (int i = 0; i < 20; ++i)
		archive.AddLink("Chain\\" + std::to_string(i),
						i == 19 ? "Update\\Target.dat" : "Chain\\" + std::to_string(i + 1));
	WriteArchive("WDFiles\\Update.wd", archive);
	// A link can be a loose file too. This one is written with the present time, yet FileExists
	// must answer BaseStamp below, because the stamp comes from the archive that holds the target.
	ASSERT_EQ(WriteFileBytes(DataFile("Loose\\Link.dat"), EncodeLinkFile({}, GuidKeyText(target), true)), 1);
	BuildDefault();

	// Chain\10 passes through the ten links 10 to 19 and arrives, while Chain\0 in the second list
	// would need all twenty. A changed limit on the steps must still let ten through and stop
	// short of twenty.
	for (const char* name :
		 {"Update\\ByName.dat", "Update\\ByGuid.dat", "Update\\Twice.dat", "Loose\\Link.dat", "Chain\\10"})
	{
		EXPECT_EQ(ReadBody(name), "target body") << name;
		EXPECT_EQ(Files().FileExists(name), BaseStamp) << name;
	}
	for (const char* name : {"Cycle\\A.dat", "Cycle\\B.dat", "Cycle\\Self.dat", "Update\\Nowhere.dat", "Chain\\0"})
	{
		EXPECT_EQ(Files().FindFile(name, nullptr), nullptr) << name;
		EXPECT_EQ(Files().FileExists(name), 0u) << name;
		EXPECT_EQ(ReadBody(name), "<missing>") << name;
	}
}

/** Offset of the directory of an uncompressed archive. */
u32 DirectoryOffset(const std::vector<u8>& bytes)
{
	// The last four bytes of the archive hold the offset. They are copied out because that
	// position need not be aligned for a u32.
	u32 offset = 0;
	std::memcpy(&offset, bytes.data() + bytes.size() - 4, 4);
	return offset;
}

/** Offset of the first entry's stored-offset field (after the name and the flags byte). */
size_t FirstEntryOffsetField(const std::vector<u8>& bytes)
{
	// Ten bytes come before the first entry, with the entry count at offset 8 among them. An entry
	// starts with the length of its name, then the name, then the flags byte. For Maps\Bad.map, 12
	// characters, the field lies 1 + 12 + 1 = 14 bytes into the entry.
	const size_t entry = DirectoryOffset(bytes) + 10;
	return entry + 1 + bytes[entry] + 1;
}

// A damaged directory must leave nothing behind: no member, no GUID and no entry for the archive
// itself. Because the damaged archives are newer, any member that slipped through would take
// Shared\Name.txt away from the good copy and show up in the first check.
TEST_F(FileSystemTest, ArchiveWithDamagedDirectoryIsDroppedWholeAndOthersStay)
{
	CArchiveWriter good = MakeArchive(BaseStamp);
	good.AddMember("Shared\\Name.txt", std::string("good copy"), WithGuid(TestGuid(1)));
	good.AddMember("Good\\Other.txt", std::string("other"));
	WriteArchive("WDFiles\\A.wd", good);

	// Each damaged archive is newer than the good one and holds the same name.
	CArchiveWriter damaged = MakeArchive(BaseStamp + Day);
	damaged.AddMember("Shared\\Name.txt", std::string("damaged copy"), WithGuid(TestGuid(2)));
	damaged.AddMember("Damaged\\Own.txt", std::string("own"));
	const std::vector<u8> base = damaged.Build();

	struct SDamage
	{
		const char* file;
		void (*apply)(std::vector<u8>&);
	};
	// B1 sets the highest byte of the little-endian offset, which makes it at least 0x7F000000. B4
	// leaves a single byte of the four that hold the offset.
	const SDamage damages[] = {
		{"B1.wd", [](std::vector<u8>& b) { b[b.size() - 1] = 0x7F; }},           // directory offset past the end
		{"B2.wd", [](std::vector<u8>& b) { b[DirectoryOffset(b) + 8] = 0xFF; }}, // count larger than the entries
		{"B3.wd",
		 [](std::vector<u8>& b)
		 {
			 // The directory ends in the middle of the last entry.
			 const u32 offset = DirectoryOffset(b);
			 // Eight bytes go from the end of the directory, just before the trailing offset. The
			 // directory starts ahead of the cut, so the offset read above stays right.
			 b.erase(b.end() - 12, b.end() - 4);
			 std::memcpy(b.data() + b.size() - 4, &offset, 4);
		 }},
		{"B4.wd", [](std::vector<u8>& b) { b.resize(b.size() - 3); }}, // no whole directory offset at the end
	};
	for (const SDamage& damage : damages)
	{
		// Each damage works on a fresh copy, so the kinds do not add up.
		std::vector<u8> bytes = base;
		damage.apply(bytes);
		ASSERT_EQ(WriteFileBytes(DataFile(std::string("WDFiles\\") + damage.file), bytes), 1);
	}
	// The pattern takes in archives only, which keeps the file count at the end exact.
	Build(DataRoot() + "/WDFiles\\*.wd");

	EXPECT_EQ(ReadBody("Shared\\Name.txt"), "good copy");
	EXPECT_EQ(ReadBody("Good\\Other.txt"), "other");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(1)), "good copy");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(2)), "<missing>");
	EXPECT_EQ(Files().FileExists("Damaged\\Own.txt"), 0u);
	// An accepted archive is registered as a file in its own right, under its path below the data
	// root.
	EXPECT_NE(Files().FileExists("WDFiles\\A.wd"), 0u);
	for (const SDamage& damage : damages)
		EXPECT_EQ(Files().FileExists((std::string("WDFiles\\") + damage.file).c_str()), 0u) << damage.file;
	// A.wd, the program, and A's two members.
	EXPECT_EQ(Files().GetFileCount(), 4);
}

/** Console output of the test that runs, one text after the other. */
std::string ConsoleText;

// Stands in for the console's output. A plain function has no state of its own, so the text
// collects in ConsoleText, which the test clears between checks to see the message of one call at
// a time.
int CaptureConsole(const char* text)
{
	ConsoleText += text;
	return 1;
}

// One member whose body lay outside its archive once made the whole archive vanish, good members and all.
TEST_F(FileSystemTest, MemberOutsideItsArchiveFailsAloneAndTheConsoleSaysWhich)
{
	CArchiveWriter archive = MakeArchive(BaseStamp);
	archive.AddMember("Maps\\Bad.map", std::string("bad body"), WithGuid(TestGuid(1)));
	archive.AddMember("Maps\\Good.map", std::string("good body"), WithGuid(TestGuid(2)));
	SMemberOptions packed;
	packed.compressed = true;
	archive.AddMember("Maps\\Packed.map", std::string(500, 'p'), packed);
	archive.AddLink("Maps\\ToBad.map", "Maps\\Bad.map");
	std::vector<u8> bytes = archive.Build();
	// A start 100 bytes past the end puts the body outside whatever its length.
	const u32 outside = static_cast<u32>(bytes.size()) + 100;
	// Only the offset of Maps\Bad.map changes, which relies on the first member added being the
	// first entry. The directory stays well formed, so the archive is accepted and the fault
	// appears only when the member is opened.
	std::memcpy(bytes.data() + FirstEntryOffsetField(bytes), &outside, 4);
	ASSERT_EQ(WriteFileBytes(DataFile("WDFiles\\Maps.wd"), bytes), 1);
	Build(DataRoot() + "/WDFiles\\*.wd", folder.File("out") + "/");

	// Output is captured only after the build, so ConsoleText holds what the reads and copies
	// below print and nothing from the scan.
	CreateConsole();
	ConsoleText.clear();
	ASSERT_EQ(GetConsole()->SetOutput(&CaptureConsole, nullptr), 1);

	EXPECT_NE(Files().FileExists("WDFiles\\Maps.wd"), 0u);
	EXPECT_EQ(ReadBody("Maps\\Good.map"), "good body");
	EXPECT_EQ(ReadBodyByGuid(TestGuid(2)), "good body");
	EXPECT_EQ(ReadBody("Maps\\Packed.map"), std::string(500, 'p'));
	EXPECT_EQ(ConsoleText, "");

	// The bad member stays registered, but neither it nor a link to it opens, and it is never copied.
	EXPECT_NE(Files().FileExists("Maps\\Bad.map"), 0u);
	EXPECT_EQ(ReadBody("Maps\\Bad.map"), "<missing>");
	EXPECT_EQ(ConsoleText, "Cannot open Maps\\Bad.map: its data lies outside the archive WDFiles\\Maps.wd\n");
	ConsoleText.clear();
	// The message names the file that was asked for, here the link, and not the target it leads
	// to.
	EXPECT_EQ(ReadBody("Maps\\ToBad.map"), "<missing>");
	EXPECT_EQ(ConsoleText, "Cannot open Maps\\ToBad.map: its data lies outside the archive WDFiles\\Maps.wd\n");
	ConsoleText.clear();
	EXPECT_EQ(CopyDataFile("Copies\\Bad.map", "Maps\\Bad.map"), 0);
	// A failed copy must not leave an empty or partial file in the output folder.
	EXPECT_FALSE(std::filesystem::exists(folder.File("out/Copies/Bad.map")));
	EXPECT_NE(ConsoleText.find("Maps\\Bad.map"), std::string::npos);
	EXPECT_EQ(CopyDataFile("Copies\\Good.map", "Maps\\Good.map"), 1);

	// Without a console the open fails all the same.
	DestroyConsole();
	EXPECT_EQ(ReadBody("Maps\\Bad.map"), "<missing>");
}

// A data path is a list of pieces parted by semicolons, each with a root, a slash and a pattern
// below that root. Empty pieces and those without an absolute root add nothing and do not stop the
// pieces after them.
TEST_F(FileSystemTest, DataPathPiecesThatAreNotAbsoluteRootsAreIgnored)
{
	WriteLoose("Dir\\File.txt", {}, "x");
	WriteLoose("Other\\Sub\\File.txt", {}, "y");
	const std::string root = DataRoot();
	Build(";no-slash;relative/x;" + root + "</Dir\\*.txt;" + root + "/Dir\\*.txt;;" + root + "/Other\\Sub/File.txt",
		  root + "/out");
	EXPECT_EQ(ReadBody("Dir\\File.txt"), "x");
	EXPECT_EQ(ReadBody("Other\\Sub\\File.txt"), "y"); // "/" in a pattern stands for a backslash
	// The two text files and the program's own entry.
	EXPECT_EQ(Files().GetFileCount(), 3);
	// The output folder was given without a separator at its end and is kept with a backslash
	// added.
	EXPECT_STREQ(Files().GetOutputDir().Text(), (root + "/out\\").c_str());
}

// A "*" stays within one folder level, so Units\*.eco takes Units\b.eco but not Units\Deep\c.eco.
// A ">" crosses levels, so >.txt takes both e.txt and Units\d.txt. Neither pattern matches a.eco.
TEST_F(FileSystemTest, PatternsMatchWithinAndAcrossFolderLevels)
{
	for (const char* name : {"a.eco", "Units\\b.eco", "Units\\Deep\\c.eco", "Units\\d.txt", "e.txt"})
		WriteLoose(name, {}, name);
	Build(DataRoot() + "/Units\\*.eco;" + DataRoot() + "/>.txt");
	std::set<std::string> found;
	CCountedString name;
	const int handle = Files().FindFirst(">", name);
	ASSERT_GE(handle, 0);
	// FindFirst has already put the first match into name, so the body runs once before FindNext
	// is asked; any answer but 0 ends the loop.
	for (int result = 0; result == 0; result = Files().FindNext(handle, name))
		found.insert(name.Text());
	// A close that succeeds answers -1, not 0; -2 is kept for a handle that is not open.
	EXPECT_EQ(Files().FindClose(handle), -1);
	EXPECT_EQ(found, (std::set<std::string>{"Orvale.exe", "Units\\b.eco", "Units\\d.txt", "e.txt"}));
}

TEST_F(FileSystemTest, SearchHandles)
{
	SetFileSystem(new CFileSystem("Orvale.exe", TestAppGuidText, 0x4745, "", "", ""));
	CCountedString name;
	EXPECT_EQ(Files().FindFirst(">", name), -1); // an empty file system

	WriteLoose("Levels\\One.lnd", {}, "1");
	WriteLoose("Levels\\Two.lnd", {}, "2");
	Build(DataRoot() + "/>");
	// Two searches over the same pattern run side by side, and each keeps its own position.
	const int first = Files().FindFirst("Levels\\*.lnd", name);
	const int second = Files().FindFirst("Levels\\*.lnd", name);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(second, 1);
	EXPECT_EQ(Files().FindFirst("Nothing\\*", name), -1);
	// The first closed first stays as a closed record until the second closes.
	EXPECT_EQ(Files().FindClose(first), -1);
	EXPECT_EQ(Files().FindNext(first, name), -2);
	EXPECT_EQ(Files().FindClose(first), -2);
	// Closing the first search has not moved the second: it still has one of its two matches to
	// give, then answers -1 for the end.
	EXPECT_EQ(Files().FindNext(second, name), 0);
	EXPECT_EQ(Files().FindNext(second, name), -1);
	EXPECT_EQ(Files().FindClose(second), -1);
	EXPECT_EQ(Files().FindClose(second), -2);
	EXPECT_EQ(Files().FindFirst("Levels\\*.lnd", name), 0); // both records are gone
	// A handle that was never given out answers -2, like a closed one.
	EXPECT_EQ(Files().FindNext(7, name), -2);
}

TEST_F(FileSystemTest, RegisteringAPathAgainReplacesWhatItContributed)
{
	WriteLoose("Players\\Ann\\UserInfo.dat", TestHeader("profile", 0x5055, TestGuidAt(9)), "first");
	BuildDefault();
	EXPECT_EQ(ReadBodyByGuid(TestGuid(9)), "first");

	WriteLoose("Players\\Ann\\UserInfo.dat", TestHeader("profile", 0x5055), "second");
	// The new header has no GUID, so registering the path again must also drop the GUID that the
	// first version brought in, or the old GUID would lead to the new body.
	Files().RegisterFile(DataRoot().c_str(), "Players\\Ann\\UserInfo.dat");
	EXPECT_EQ(ReadBody("Players\\Ann\\UserInfo.dat"), "second");
	CCountedString name;
	EXPECT_STREQ(Files().FindFileByGuid(name, TestGuidAt(9)).Text(), "");

	// Removing an archive removes its members too.
	CArchiveWriter archive = MakeArchive(BaseStamp);
	archive.AddMember("Members\\One.txt", std::string("1"), WithGuid(TestGuid(10)));
	WriteArchive("WDFiles\\Extra.wd", archive);
	Files().RegisterFile(DataRoot().c_str(), "WDFiles\\Extra.wd");
	EXPECT_EQ(ReadBody("Members\\One.txt"), "1");
	// Removal ignores case as look-ups do.
	Files().RemoveFile("wdfiles\\extra.WD");
	EXPECT_EQ(Files().FileExists("Members\\One.txt"), 0u);
	EXPECT_STREQ(Files().FindFileByGuid(name, TestGuidAt(10)).Text(), "");
}

TEST_F(FileSystemTest, StartsAndShutsDownOverTheSampleDataSet)
{
	CDataSet data(DataRoot());
	BuildSampleData(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	// The data set supplies its own data path, so the archives and loose files are scanned as that
	// path lists them.
	Build(data.GetDataPath());
	EXPECT_EQ(ReadBody("Update\\LinkByGuid.dat"), "member found by its GUID");
	EXPECT_EQ(ReadBody("Samples\\LinkByGuid.dat"), "loose compressed body");
	EXPECT_EQ(ReadBody("Update\\Update001.txt"), "Replaced by Update002.wd.\n");
	DestroyFileSystem();
	EXPECT_EQ(GetFileSystem(), nullptr);
	// Reading with no file system installed must fail quietly, as for a missing file.
	EXPECT_EQ(ReadBody("Update\\LinkByGuid.dat"), "<missing>");
}
TEST_F(FileSystemTest, BuildingTheDataAgainLeavesUnchangedFilesAloneAndReplacesChangedOnesWhole)
{
	// A second ./run.sh builds the data set again while the first one's game reads it: the files it holds open
	// were cut short under it.
	namespace fs = std::filesystem;
	{
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
	}
	// A day back is far enough that any file written again during the test gets a visibly
	// different time.
	const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24);
	std::vector<fs::path> files;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(DataRoot()))
	{
		if (entry.is_regular_file())
		{
			files.push_back(entry.path());
			fs::last_write_time(entry.path(), old);
		}
	}
	// Without this an empty data folder would let the loop over the files pass with nothing
	// checked.
	ASSERT_GT(files.size(), 10u);
	{
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
	}
	for (const fs::path& file : files)
	{
		EXPECT_EQ(fs::last_write_time(file), old) << file << " was written again with the same bytes";
	}

	// A changed file: a reader that opened the old one reads it whole to its end; the name gives the new one; nothing
	// is left beside it.
	const std::string path = (fs::path(DataRoot()) / "Changed.bin").string();
	const std::vector<u8> before(4096, 0x11);
	const std::vector<u8> after = {1, 2, 3};
	ASSERT_EQ(WriteFileBytes(path, before), 1);
	// The reader must be open before the second write, since the check is about a file replaced
	// while in use.
	std::ifstream reader(path, std::ios::binary);
	ASSERT_TRUE(reader);
	ASSERT_EQ(WriteFileBytes(path, after), 1);
	// All 4096 bytes arrive only if the three new ones came in as a new file under the name;
	// written into the old file, they would have cut it short for this reader.
	const std::vector<char> seen{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
	EXPECT_EQ(seen.size(), before.size());
	EXPECT_EQ(fs::file_size(path), after.size());
	EXPECT_FALSE(fs::exists(FileBeside(path)));
}
} // namespace
