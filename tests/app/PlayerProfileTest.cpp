/*
 * Exercises the life of a player profile against real files in a temporary folder: it is created,
 * listed, selected, changed, saved and deleted. Selecting a profile fills the globals
 * CurrentProfile, LiveOptions and PredefinedDesigns from its compressed UserInfo.dat, and the
 * tests then change these and look at what was written. ResetPlayerProfile drops what is in
 * memory, so selecting the same profile again shows what really reached the disk. Because these
 * globals outlive a test, they are reset both before and after it.
 */
#include "app/PlayerProfile.h"

#include "app/GameThread.h"
#include "app/SettingsRecord.h"
#include "base/FileSystemFixture.h"
#include "base/MemoryStream.h"
#include "game/UnitDesignList.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
class PlayerProfileTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		// The data folder has to exist before the file system is built over it. A failed ASSERT
		// leaves SetUp at once, so the later steps do not run on a missing folder.
		ASSERT_TRUE(CreateDiskFolder(DataRoot().c_str()));
		BuildDefault();
		BuildShortcutIndex();
		ResetLiveOptions();
		ResetPlayerProfile();
		// TearDown does not put the tick rate back, so it is set here to give the tests the same
		// start whatever ran before.
		SetTickRate(20);
	}
	void TearDown() override
	{
		ResetPlayerProfile();
		ResetLiveOptions();
		CFileSystemFixture::TearDown();
	}

	/** The raw (compressed) bytes of a profile file on disc. */
	std::vector<u8> DiscBytes(const CCountedString& dataName) { return folder.Read(DiscName(dataName)); }
	/** The file's path below the temporary folder. */
	static std::string DiscName(const CCountedString& dataName)
	{
		// Profile paths use backslashes below the data root, while the temporary folder is
		// addressed with slashes: "Players\x\UserInfo.dat" becomes "data/Players/x/UserInfo.dat".
		std::string name = std::string("data/") + dataName.Text();
		for (char& c : name)
		{
			c = c == '\\' ? '/' : c;
		}
		return name;
	}
	/** The decompressed body of a profile file. */
	static std::string Body(const CCountedString& dataName)
	{
		return ReadBody(dataName.Text(), CStream::eModeRead | CStream::eModeZlibLevel6);
	}
};
} // namespace

TEST_F(PlayerProfileTest, ProfilesAreCreatedSelectedListedAndDeleted)
{
	EXPECT_EQ(CreatePlayerProfile("Ann", eProfileRIR), 1);
	EXPECT_EQ(CreatePlayerProfile("Ann", eProfileSkirmishNetwork), 1) << "the same name of another kind";
	EXPECT_EQ(CreatePlayerProfile("Ann", eProfileRIR), 0) << "a second profile of one name and kind";
	EXPECT_EQ(CreatePlayerProfile("Bob", eProfileRIR), 1);

	CStringArray names;
	// The result reports success, not the number of profiles: two profiles are found here and it
	// is still 1. The number is in names.count.
	ASSERT_EQ(ListPlayerProfiles(names, eProfileRIR), 1);
	ASSERT_EQ(names.count, 2);
	// The same array is passed again without being cleared. A count of 1 afterwards, not 3, shows
	// that the call replaces the old contents.
	ASSERT_EQ(ListPlayerProfiles(names, eProfileSkirmishNetwork), 1);
	ASSERT_EQ(names.count, 1);
	EXPECT_STREQ(names.items[0].Text(), "Ann");

	const CCountedString annRIR = FindPlayerProfileFile("Ann", eProfileRIR);
	const CCountedString annNet = FindPlayerProfileFile("Ann", eProfileSkirmishNetwork);
	ASSERT_FALSE(annRIR.IsEmpty());
	// One side is made a std::string so that the texts are compared; two plain character pointers
	// would be compared by address.
	EXPECT_NE(std::string(annRIR.Text()), annNet.Text()) << "different folders";
	EXPECT_TRUE(FindPlayerProfileFile("ann", eProfileRIR).IsEmpty()) << "names compare case-sensitively";

	ASSERT_EQ(SelectPlayerProfile("Ann", eProfileSkirmishNetwork), 1);
	EXPECT_EQ(CurrentProfile.kind, eProfileSkirmishNetwork);
	EXPECT_STREQ(CurrentProfile.name.Text(), "Ann");
	// rfind with start position 0 can match only at the beginning, so a result of 0 means that the
	// file's path starts with the selected profile's folder.
	EXPECT_EQ(std::string(annNet.Text()).rfind(CurrentProfile.folder.Text(), 0), 0u);
	EXPECT_EQ(LiveOptions.messageLines, 8) << "the stored options apply";
	EXPECT_EQ(SelectPlayerProfile("Nobody", eProfileRIR), 0);

	// The profile deleted here is not the selected one, which is the network "Ann". Deletion takes
	// the path of the file, yet must also remove the folder around it, so the disk is checked
	// below as well as the look-up.
	EXPECT_EQ(DeletePlayerProfile(annRIR.Text()), 1);
	EXPECT_TRUE(FindPlayerProfileFile("Ann", eProfileRIR).IsEmpty());
	CDiskEntry entry;
	EXPECT_EQ(GetDiskEntry(folder.File(DiscName(annRIR)).c_str(), entry), 0);
	const std::string annFolder = DiscName(annRIR);
	EXPECT_EQ(GetDiskEntry(folder.File(annFolder.substr(0, annFolder.rfind('/'))).c_str(), entry), 0)
		<< "the folder is gone";
	EXPECT_FALSE(FindPlayerProfileFile("Bob", eProfileRIR).IsEmpty());
}

TEST_F(PlayerProfileTest, FolderNamesAreSafeAndNumberedWhenTaken)
{
	// A character that cannot stand in a folder name becomes one underscore, so the eight after
	// the "x" give eight. An empty name and ".." both end up as a single underscore, because
	// neither could name a folder of its own.
	const struct
	{
		const char* name;
		i32 kind;
		const char* folder;
	} cases[] = {
		{"a/b", eProfileRIR, "a_b.translatePlayerNameExtensionRIR"},
		{"", eProfileED, "_.translatePlayerNameExtensionED"},
		{"..", eProfileEditor, "_"},
		{"x:*?\"<>|\\", eProfileEditor, "x________"},
		{"Editor", eProfileEditor, "Editor"},
	};
	for (const auto& c : cases)
	{
		// Asking for a path gives the folder's name without "Players" in front and reserves
		// nothing. Otherwise "a/b" would already be taken by this loop when it is created below.
		EXPECT_STREQ(MakePlayerProfilePath(c.name, c.kind).Text(), c.folder) << c.name;
	}
	// "a/b" and "a_b" share a folder name: the second gets the number 01.
	ASSERT_EQ(CreatePlayerProfile("a/b", eProfileRIR), 1);
	EXPECT_STREQ(MakePlayerProfilePath("a_b", eProfileRIR).Text(), "a_b01.translatePlayerNameExtensionRIR");
	ASSERT_EQ(CreatePlayerProfile("a_b", eProfileRIR), 1);
	EXPECT_STREQ(FindPlayerProfileFile("a_b", eProfileRIR).Text(),
				 "Players\\a_b01.translatePlayerNameExtensionRIR\\UserInfo.dat");

	// With every number taken there is no folder, rather than one that holds another profile.
	WriteLoose("Players\\full.translatePlayerNameExtensionRIR\\UserInfo.dat", TestHeader("", 0), "x");
	// Together with the unnumbered folder this occupies all 100 candidates, "full" and "full01" to
	// "full99". The number has two digits and stands before the extension.
	for (int n = 1; n <= 99; ++n)
	{
		char name[96];
		std::snprintf(name, sizeof(name), "Players\\full%02d.translatePlayerNameExtensionRIR\\UserInfo.dat", n);
		WriteLoose(name, TestHeader("", 0), "x");
	}
	// The files above were written straight to the disk, so the file system is built again to take
	// them in before a free name is looked for.
	BuildDefault();
	EXPECT_TRUE(MakePlayerProfilePath("full", eProfileRIR).IsEmpty());
	EXPECT_EQ(CreatePlayerProfile("full", eProfileRIR), 0);
}

TEST_F(PlayerProfileTest, FilesArePrivateAndHoldNoPassword)
{
	ASSERT_EQ(CreatePlayerProfile("Cid", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(SelectPlayerProfile("Cid", eProfileSkirmishNetwork), 1);
	CurrentProfile.lobbyUserName = "cid42";
	ASSERT_EQ(SavePlayerProfile(), 1);
	const CCountedString dataName = FindPlayerProfileFile("Cid", eProfileSkirmishNetwork);
	// The keyword struct is needed because the function stat has the same name and would hide the
	// type.
	struct stat info = {};
	ASSERT_EQ(::stat(folder.File(DiscName(dataName)).c_str(), &info), 0);
	// The mask drops the file type bits and keeps the permissions: 0600 lets the owner read and
	// write and gives group and others nothing.
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	const std::string body = Body(dataName);
	// magic, kind 3, "Cid", "cid42", then an empty password.
	const std::string head("\x55\x49\x00\x01\x03\x00\x00\x00\x03\x00\x00\x00"
						   "Cid\x05\x00\x00\x00"
						   "cid42\x00\x00\x00\x00",
						   28);
	// The lengths are 32-bit little-endian: 4 + 4 + 4 + 3 bytes up to the end of "Cid", 4 + 5 for
	// "cid42" and 4 for the empty password make 28. The literal is split before "Cid" and "cid42"
	// because C and c are hex digits and would be drawn into the escape before them.
	EXPECT_EQ(body.substr(0, head.size()), head);
	EXPECT_EQ(body.size(), head.size() + 3 * 8 + 8 + CGameSettings::eSize);

	// A password in an older file is read past and not kept; writing the profile back drops it.
	std::string withPassword = head.substr(0, 24) + std::string("\x06\x00\x00\x00secret", 10) + body.substr(28);
	// The first 24 bytes end after "cid42". The four zero bytes of the empty password give way to
	// a length of 6 and "secret", ten bytes in all, and the rest of the body follows from 28. A
	// reader that did not step over the stored length would take the next fields from the wrong
	// place.
	u8* buffer = static_cast<u8*>(AllocZeroed(withPassword.size()));
	std::memcpy(buffer, withPassword.data(), withPassword.size());
	u32 size = static_cast<u32>(withPassword.size());
	CMemoryStream in(&buffer, &size, CStreamBase::eModeRead);
	SPlayerProfile read;
	u8 settings[CGameSettings::eSize];
	EXPECT_EQ(ReadProfileBody(in, read, settings), 1);
	EXPECT_STREQ(read.lobbyUserName.Text(), "cid42");
	FreeMemory(buffer);
}

TEST_F(PlayerProfileTest, DamagedFilesAreRefusedAndFailedWritesKeepTheOldFile)
{
	ASSERT_EQ(CreatePlayerProfile("Dee", eProfileLC), 1);
	ASSERT_EQ(SelectPlayerProfile("Dee", eProfileLC), 1);
	// The result is the video's index in the profile's list, so a new profile gives 0 and then 1,
	// and a repeated name gives its old index.
	ASSERT_EQ(RegisterSeenVideo("Intro"), 0);
	ASSERT_EQ(RegisterSeenVideo("Outro"), 1);
	EXPECT_EQ(RegisterSeenVideo("Intro"), 0) << "a known video is not added again";
	const CCountedString dataName = FindPlayerProfileFile("Dee", eProfileLC);
	const std::string body = Body(dataName);
	// These bytes already hold both videos although SavePlayerProfile was not called: registering
	// a video writes the profile. They are kept compressed, to be compared with the file byte for
	// byte after the failed save.
	const std::vector<u8> saved = DiscBytes(dataName);

	// Cut short anywhere, or with a count far beyond the data, the file is refused and nothing changes.
	const std::string cuts[] = {
		body.substr(0, body.size() - 1),
		body.substr(0, 30),
		body.substr(0, 10),
		body.substr(0, 28) + std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF", 8) + body.substr(36),
	};
	for (const std::string& cut : cuts)
	{
		u8* buffer = static_cast<u8*>(AllocZeroed(cut.size() + 1));
		std::memcpy(buffer, cut.data(), cut.size());
		// The stream is told the length of the cut, not of the buffer, which is one byte longer.
		// The reader therefore meets the end of the data exactly where the cut was made.
		u32 size = static_cast<u32>(cut.size());
		CMemoryStream in(&buffer, &size, CStreamBase::eModeRead);
		SPlayerProfile read;
		u8 settings[CGameSettings::eSize];
		EXPECT_EQ(ReadProfileBody(in, read, settings), 0) << cut.size();
		FreeMemory(buffer);
	}

	// A write that cannot finish (no temporary file can be made beside the profile) leaves the old file as it was.
	const std::string discFile = folder.File(DiscName(dataName));
	// A file cannot be created under a name that a folder holds, so folders take the names from
	// "~0.tmp" to "~999.tmp" beside the profile. If saving came to use other temporary names, it
	// would succeed and the check for 0 below would fail.
	for (int n = 0; n < 1000; ++n)
	{
		ASSERT_EQ(CreateDiskFolder((discFile + "~" + std::to_string(n) + ".tmp").c_str()), 1);
	}
	CurrentProfile.lobbyUserName = "changed";
	EXPECT_EQ(SavePlayerProfile(), 0);
	EXPECT_EQ(DiscBytes(dataName), saved);
	// Forgets the unsaved "changed" in memory, so that the selection below has to read the old
	// file.
	ResetPlayerProfile();
	ASSERT_EQ(SelectPlayerProfile("Dee", eProfileLC), 1);
	// The parentheses around the vector keep the macro from splitting its argument at the comma
	// inside the braces.
	EXPECT_EQ(CurrentProfile.seenVideos, (std::vector<std::string>{"Intro", "Outro"}));
}

TEST_F(PlayerProfileTest, OnlyProfileFoldersAreDeleted)
{
	WriteLoose("Levels\\Keep.lnd", TestHeader("Keep", 1), "land");
	BuildDefault();
	// The form that FindPlayerProfileFile returns is "Players", one folder, then "UserInfo.dat".
	// These paths depart from it by lying elsewhere, having no folder or one too many, climbing
	// out through "..", or being empty.
	const char* refused[] = {"Levels\\Keep.lnd",
							 "Players\\UserInfo.dat",
							 "Players\\a\\b\\UserInfo.dat",
							 "Players\\..\\Levels\\Keep.lnd",
							 "UserInfo.dat",
							 ""};
	for (const char* name : refused)
	{
		EXPECT_EQ(DeletePlayerProfile(name), 0) << name;
	}
	EXPECT_NE(GetFileSystem()->FileExists("Levels\\Keep.lnd"), 0u);
}

TEST_F(PlayerProfileTest, StoredDesignsBecomeTemplatesAndAreSavedBack)
{
	// The database is global and templates refer to its records by id, so the test starts from an
	// empty one and clears it again at the end.
	ParameterDatabase.Clear();
	const i32 words[4] = {0x101, 0, 0, 0};
	const i32 walker = ParameterDatabase.AddRecord(0x40, "ProfileWalker", words, 4, "");
	const i32 walker2 = ParameterDatabase.AddRecord(0x40, "ProfileWalker2", words, 4, "");
	const i32 gun = ParameterDatabase.AddRecord(0x41, "ProfileGun", words, 4, "");
	ASSERT_EQ(walker2, walker + 1) << "a later version of the same table";

	ASSERT_EQ(CreatePlayerProfile("Ann", eProfileLC), 1);
	ASSERT_EQ(SelectPlayerProfile("Ann", eProfileLC), 1);
	SStoredDesign stored;
	stored.number = 12;
	stored.flags = 0x11;
	stored.totalCost = 900;
	stored.chassis = "ProfileWalker2";
	stored.shieldLevel = 2;
	stored.scriptGuid.Data1 = 7;
	// A stored design names its parts in pairs: an even index is a slot's part and the odd one
	// after it the sub-part. So parts[0] goes to slots[0].part and parts[3] to slots[1].subPart.
	stored.parts[0] = "ProfileGun";
	stored.parts[3] = "NoSuchPart";
	stored.name = "Raider";
	CurrentProfile.designs[2] = {stored};
	LoadPredefinedDesigns(CurrentProfile);

	ASSERT_EQ(PredefinedDesigns[2].count, 1);
	// A copy, not a reference, since the store is emptied below and this template is compared with
	// the reloaded one at the end.
	const CUnitDesign templ = PredefinedDesigns[2][0];
	EXPECT_EQ(templ.chassis, walker) << "a template names the table, not the version";
	EXPECT_EQ(templ.slots[0].part, gun);
	EXPECT_EQ(templ.slots[0].subPart, -1);
	EXPECT_EQ(templ.slots[1].subPart, -1) << "an unknown name is none";
	EXPECT_EQ(templ.shieldGenerator, 2);
	EXPECT_EQ(templ.scriptGuid.Data1, 7u);
	// The number, flags and cost belong to the stored design and are not carried over: 12, 0x11
	// and 900 were set so that a copied value would show here.
	EXPECT_EQ(templ.number, -1);
	EXPECT_EQ(templ.flags, 0);
	EXPECT_EQ(templ.totalCost, 0);
	EXPECT_STREQ(templ.name.Text(), "Raider");
	EXPECT_EQ(PredefinedDesigns[0].count + PredefinedDesigns[1].count, 0);

	// A template marked in the game is saved with the profile and comes back when it is selected again.
	CUnitDesign marked;
	marked.chassis = walker2;
	marked.name = "Scout";
	// The first argument counts from 1 while the store counts from 0: the design marked under 1 is
	// found in PredefinedDesigns[0].
	TogglePredefinedDesign(1, marked);
	ASSERT_EQ(SavePlayerProfile(), 1);
	ResetPlayerProfile();
	EXPECT_EQ(PredefinedDesigns[0].count, 0) << "forgetting the profile empties the store";
	ASSERT_EQ(SelectPlayerProfile("Ann", eProfileLC), 1);
	ASSERT_EQ(CurrentProfile.designs[0].size(), 1u);
	EXPECT_EQ(CurrentProfile.designs[0][0].chassis, "ProfileWalker");
	EXPECT_EQ(CurrentProfile.designs[0][0].name, "Scout");
	ASSERT_EQ(PredefinedDesigns[0].count, 1);
	// The design was set up with walker2, yet the template that comes back under the name
	// "ProfileWalker" still equals it.
	EXPECT_TRUE(PredefinedDesignEquals(PredefinedDesigns[0][0], marked));
	ASSERT_EQ(PredefinedDesigns[2].count, 1);
	EXPECT_TRUE(PredefinedDesignEquals(PredefinedDesigns[2][0], templ));
	ParameterDatabase.Clear();
}

TEST_F(PlayerProfileTest, VideosSeenWithoutAProfileJoinTheNextOne)
{
	ASSERT_EQ(CreatePlayerProfile("Eve", eProfileED), 1);
	ASSERT_EQ(CreatePlayerProfile("Fay", eProfileED), 1);
	ASSERT_EQ(SelectPlayerProfile("Eve", eProfileED), 1);
	const i32 known = RegisterSeenVideo("Known");
	ASSERT_EQ(known, static_cast<i32>(CurrentProfile.seenVideos.size()) - 1);
	const std::vector<std::string> eve = CurrentProfile.seenVideos;

	// No profile: the list is kept in memory and nothing is written.
	ResetPlayerProfile();
	EXPECT_EQ(RegisterSeenVideo("Intro"), 0);
	// The index is 1 although Eve's file also has "Known", because without a profile a separate
	// list is built up from empty.
	EXPECT_EQ(RegisterSeenVideo("Known"), 1);
	EXPECT_EQ(CurrentProfile.seenVideos, (std::vector<std::string>{"Intro", "Known"}));

	// The profile chosen next keeps its own list and takes the new videos, and saves them.
	ASSERT_EQ(SelectPlayerProfile("Eve", eProfileED), 1);
	// "Known" is in both lists and must not appear twice, so the merged list is Eve's own in its
	// old order with just "Intro" added at the end.
	std::vector<std::string> expected = eve;
	expected.push_back("Intro");
	EXPECT_EQ(CurrentProfile.seenVideos, expected);
	ResetPlayerProfile();
	ASSERT_EQ(SelectPlayerProfile("Eve", eProfileED), 1);
	EXPECT_EQ(CurrentProfile.seenVideos, expected) << "written to the profile's file";

	// A switch from one profile to another carries nothing over.
	const i32 eveOnly = RegisterSeenVideo("EveOnly");
	ASSERT_EQ(eveOnly, static_cast<i32>(expected.size()));
	// No reset comes between the two selections. The list in memory now belongs to Eve, unlike the
	// one gathered without a profile above, and so must not be merged into Fay's.
	ASSERT_EQ(SelectPlayerProfile("Fay", eProfileED), 1);
	EXPECT_EQ(std::count(CurrentProfile.seenVideos.begin(), CurrentProfile.seenVideos.end(), "EveOnly"), 0);
}

// The output folder lies outside the data roots (a data folder beside it): after a restart the profiles written there
// are listed again, the typed old name is refused rather than made a second folder, and the old profile selects.
TEST_F(PlayerProfileTest, ProfilesInAnOutputFolderOutsideTheDataAreFoundAfterARestart)
{
	const std::string output = folder.File("output") + "/";
	Build(DefaultDataPath(), output);
	ASSERT_EQ(CreatePlayerProfile("Tester", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(CreatePlayerProfile("Tester", eProfileRIR), 1);
	const CCountedString written = FindPlayerProfileFile("Tester", eProfileSkirmishNetwork);

	// The next run: a new file system over the same registry.
	Build(DefaultDataPath(), output);
	// The newly built file system has to be told of the profiles in the output folder before they
	// can be listed or their names refused.
	RegisterStoredProfiles();
	CStringArray names;
	ASSERT_EQ(ListPlayerProfiles(names, eProfileSkirmishNetwork), 1);
	ASSERT_EQ(names.count, 1);
	EXPECT_STREQ(names.items[0].Text(), "Tester");
	EXPECT_STREQ(FindPlayerProfileFile("Tester", eProfileSkirmishNetwork).Text(), written.Text());
	EXPECT_EQ(CreatePlayerProfile("Tester", eProfileSkirmishNetwork), 0) << "the old name is taken";
	CDiskEntry entry;
	EXPECT_EQ(GetDiskEntry((output + "Players/Tester01.translatePlayerNameExtensionSkirmishNetwork").c_str(), entry), 0)
		<< "no second folder";
	ASSERT_EQ(SelectPlayerProfile("Tester", eProfileSkirmishNetwork), 1);
	EXPECT_EQ(SavePlayerProfile(), 1) << "the old file is written again";
}
