// The content exchange of a network game between three machines, each with its own data folder: announcements,
// banners and a unit script sent once and found by GUID afterwards; malformed, forged and hostile messages refused.
#include "OrderFixture.h"
#include "app/PlayerProfile.h"
#include "base/FileSystemFixture.h"
#include "controller/ContentMessage.h"
#include "controller/InterfaceMessages.h"
#include "game/Player.h"
#include "interface/MessageList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/** The session's message stream: every message in sending order with its sender. */
struct SCxMessage
{
	i32 sender;
	std::vector<u8> bytes;
};

// A machine's end of the simulated network. Sending only appends to the bus shared by all the
// links, stamped with the machine's number; nothing arrives until the test delivers a turn.
class CCxLink : public CControllerLink
{
public:
	// Not owned; SetUp points it at the fixture's bus before anything is sent.
	std::vector<SCxMessage>* bus = nullptr;
	i32 me = 0;

	u32 SessionFlags() override { return eSessionRunning; }
	void QueueNetworkMessage(const u8* message, u32 length) override
	{
		// The bytes are copied, so the caller may reuse its buffer at once.
		bus->push_back({me, std::vector<u8>(message, message + length)});
	}
};

GUID CxGuid(u8 n)
{
	return TestGuid(n);
}

/** A data file with header @p value and @p guid and the body @p body. */
std::vector<u8> CxDataFile(u32 value, const GUID& guid, const std::string& body, bool compressed = false)
{
	return EncodeDataFile(TestHeader("content", value, &guid), std::vector<u8>(body.begin(), body.end()), compressed);
}

/** The names of the files under Cache\ of the file system in use. */
std::vector<std::string> CachedFiles()
{
	std::vector<std::string> names;
	CCountedString name;
	const int handle = GetFileSystem()->FindFirst("Cache\\*", name);
	// A negative handle means that nothing matched, and then there is no search to close.
	if (handle < 0)
		return names;
	// FindFirst has already filled in the first name, so it is stored before FindNext is asked; 0
	// from FindNext means another name follows.
	do
		names.push_back(name.Text());
	while (GetFileSystem()->FindNext(handle, name) == 0);
	(void)GetFileSystem()->FindClose(handle);
	return names;
}

/** The body of the data file with @p guid; "<missing>" or "<error>" when it cannot be read whole. */
std::string CxBody(const GUID& guid)
{
	CDataFile file(&guid, CStream::eModeRead);
	if (file.mode == 0)
		return "<missing>";
	std::string body;
	u8 byte = 0;
	// The status is tested after each read and before the byte is used, so the read that meets the
	// end adds nothing. Only the end status counts as a whole body; any other stop is an error.
	for (file.ReadByte(byte); file.status == 0; file.ReadByte(byte))
		body += static_cast<char>(byte);
	return file.status == CStream::eStatusEnd ? body : "<error>";
}

// The tests take an empty answer to mean that the file system in use has no file with this GUID.
std::string CxNameOf(const GUID& guid)
{
	CCountedString name;
	GetFileSystem()->FindFileByGuid(name, &guid);
	return name.Text();
}
} // namespace

// Plays a network game of three machines in one process. Each has its own controller, link and
// data folder, but the file system, registry paths and profile are global, so Use(m) must come
// before anything that reads or writes machine m's files. Messages collect on one bus and are
// handed out turn by turn by DeliverTurn.
class ContentExchangeTest : public COrderWorldTest
{
protected:
	static constexpr i32 Machines = 3;
	std::vector<SCxMessage> bus;
	CCxLink links[Machines];
	CGameController controllers[Machines];
	CTempFolder folders[Machines];

	void SetUp() override
	{
		COrderWorldTest::SetUp();
		CreateMessageList();
		InterfaceMessageWriter = &AddInterfaceMessage;
		for (i32 m = 0; m < 4; ++m)
			players[m]->kind = m < Machines ? 1 : 2; // player 3 is a computer player: not in the exchange
		for (i32 m = 0; m < Machines; ++m)
		{
			// Each controller gets a different local player, so the same message is a machine's
			// own for one and a peer's for the others.
			links[m].bus = &bus;
			links[m].me = m;
			controllers[m].link = &links[m];
			controllers[m].localPlayer = levelPlayers[m];
		}
	}

	void TearDown() override
	{
		// The controllers are members and live on after TearDown, while the players belong to the
		// base fixture.
		for (CGameController& controller : controllers)
			controller.localPlayer = nullptr;
		CurrentProfile.folder = "";
		// The file system goes while the temporary folders still exist; they are members and are
		// removed later.
		DestroyFileSystem();
		RegistrySetPaths(nullptr, nullptr);
		InterfaceMessageWriter = nullptr;
		DestroyMessageList();
		COrderWorldTest::TearDown();
	}

	std::string DataRoot(i32 m) const { return folders[m].File("data"); }

	void WriteData(i32 m, std::string name, const std::vector<u8>& bytes)
	{
		// Callers write names as the game does, with backslashes, while the path on disk is built
		// with forward slashes.
		for (char& c : name)
			c = c == '\\' ? '/' : c;
		ASSERT_EQ(WriteFileBytes(DataRoot(m) + "/" + name, bytes), 1);
	}

	/** Machine @p m's turn: its file system and profile. */
	void Use(i32 m)
	{
		const std::string root = DataRoot(m);
		const std::string text =
			"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\r\n"
			"\"DataPath\"=" +
			QuoteRegistryText(root + "/>") + "\r\n\"OutputDir\"=" + QuoteRegistryText(root + "/") + "\r\n";
		// The registry file must be written and its path set before the file system is created,
		// since that is given only the names of the registry values holding its folders.
		folders[m].Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
		RegistrySetPaths(folders[m].File("user.reg").c_str(), folders[m].File("machine.reg").c_str());
		// A new file system for each turn, so a machine sees its own folder and nothing of the
		// machine before it.
		SetFileSystem(new CFileSystem("Orvale.exe", TestAppGuidText, 0x4745, "FileSystem", "DataPath", "OutputDir"));
		CurrentProfile.folder = ("Players\\P" + std::to_string(m) + "\\").c_str();
	}

	/** Every machine applies the messages sent so far, in order; what they send meanwhile waits for the next turn.
	 * Answers the number of messages delivered. */
	size_t DeliverTurn()
	{
		// Applying a message may queue new ones. Taking the whole bus first keeps those out of
		// this turn and keeps the loop from walking a vector that grows under it.
		const std::vector<SCxMessage> turn = std::move(bus);
		// A moved-from vector has no guaranteed content, so it is emptied explicitly.
		bus.clear();
		for (i32 m = 0; m < Machines; ++m)
		{
			Use(m);
			// Senders receive their own messages too, just as the other machines do.
			for (const SCxMessage& message : turn)
				controllers[m].ApplyContentMessage(message.bytes.data(), static_cast<u32>(message.bytes.size()),
												   message.sender);
		}
		return turn.size();
	}

	void StartGame()
	{
		for (i32 m = 0; m < Machines; ++m)
		{
			Use(m);
			// The exchange is started before the machine announces, the order the other tests keep
			// as well.
			controllers[m].StartContentExchange();
			controllers[m].AnnounceContent();
		}
	}

	size_t CountSent(u8 type) const
	{
		size_t n = 0;
		// The first byte of a message is its type. Only messages not yet delivered are counted, as
		// DeliverTurn empties the bus.
		for (const SCxMessage& message : bus)
			n += message.bytes[0] == type ? 1 : 0;
		return n;
	}
};

TEST_F(ContentExchangeTest, BannersAndAScriptAreSentOnceAndFoundByGuid)
{
	// Machine 0: a banner and an own unit script. Machine 1: both banners and the same script. Machine 2: nothing.
	WriteData(0, "Players\\P0\\BannerUser.tex", CxDataFile(0, CxGuid(10), "banner of 0"));
	WriteData(0, "Scripts\\Units\\Mine.eco", CxDataFile(2, CxGuid(20), "script body"));
	WriteData(1, "Players\\P1\\BannerUser.tex", CxDataFile(0, CxGuid(11), "banner of 1"));
	WriteData(1, "Players\\P1\\BannerUserStat.tex", CxDataFile(0, CxGuid(12), "stat banner of 1"));
	// The same GUID as Mine.eco under another file name: what a machine holds is judged by GUID,
	// not by name.
	WriteData(1, "Scripts\\Units\\Copy.eco", CxDataFile(2, CxGuid(20), "script body"));
	// Gives machine 2 a data folder with nothing in it to share.
	WriteData(2, "Players\\P2\\readme.txt", {});
	// A script every machine holds is never sent.
	for (i32 m = 0; m < Machines; ++m)
		WriteData(m, "Scripts\\Units\\Shared" + std::to_string(m) + ".eco", CxDataFile(3, CxGuid(22), "shared"));
	ASSERT_EQ(PlayerTable[2], players[2]);

	StartGame();
	ASSERT_EQ(CountSent(eMessageAnnounce), 3u);
	for (const CGameController& controller : controllers)
		EXPECT_EQ(controller.IsContentExchangeComplete(), 0);
	ASSERT_EQ(DeliverTurn(), 3u);
	for (const CGameController& controller : controllers)
		EXPECT_EQ(controller.IsContentExchangeComplete(), 1) << "the last announcement completes it everywhere";
	EXPECT_EQ(controllers[2].contentRecords[1].statBanner, CxGuid(12));
	EXPECT_EQ(controllers[2].contentRecords[0].unitScripts, (std::vector<GUID>{CxGuid(20), CxGuid(22)}));
	// Machine 0's banner, machine 1's two; machine 2 has none.
	EXPECT_EQ(CountSent(eMessageBanner), 2u);
	EXPECT_EQ(CountSent(eMessageStatBanner), 1u);
	// Both holders keep GUID 20 pending, because either may be the first to need it. GUID 22 is on
	// every machine and so is not listed.
	EXPECT_EQ(controllers[0].pendingUnitScripts, std::vector<GUID>{CxGuid(20)}) << "machine 2 lacks the script";
	EXPECT_EQ(controllers[1].pendingUnitScripts, std::vector<GUID>{CxGuid(20)});
	EXPECT_TRUE(controllers[2].pendingUnitScripts.empty()) << "every peer holds machine 2's script";

	// The three messages are the banners sent in answer to the announcements.
	ASSERT_EQ(DeliverTurn(), 3u);
	EXPECT_EQ(players[0]->bannerGuid, CxGuid(10)) << "only a banner: it is the banner GUID too";
	EXPECT_EQ(players[1]->bannerGuid, CxGuid(12)) << "the statistics banner gives the banner GUID";
	for (i32 m = 0; m < Machines; ++m)
	{
		Use(m);
		const std::vector<std::string> cached = CachedFiles();
		// Machine 0 lacks GUIDs 11 and 12, machine 1 only 10, and machine 2 all three.
		EXPECT_EQ(cached.size(), m == 0 ? 2u : m == 1 ? 1u : 3u) << "machine " << m << " stores what it lacked";
		for (const u8 n : {10, 11, 12})
			EXPECT_FALSE(CxNameOf(CxGuid(n)).empty()) << "machine " << m << " finds banner " << int(n);
	}
	Use(2);
	EXPECT_EQ(CxBody(CxGuid(11)), "banner of 1");
	CFileInfo info;
	ASSERT_NE(GetFileSystem()->FindFile(CxNameOf(CxGuid(12)).c_str(), &info), nullptr);
	EXPECT_EQ(info.value, 0u) << "a texture keeps its header value";
	EXPECT_FALSE(info.flags & CFileSystem::eCompressed) << "and is stored uncompressed";

	// The script goes out before the first order that needs it, once.
	Use(0);
	controllers[0].SendPendingUnitScript(CxGuid(20));
	controllers[0].SendPendingUnitScript(CxGuid(20));
	// Every machine has GUID 22, so it is not pending and asking for it sends nothing.
	controllers[2].SendPendingUnitScript(CxGuid(22));
	EXPECT_EQ(CountSent(eMessageUnitScript), 1u);
	ASSERT_EQ(DeliverTurn(), 1u);
	Use(2);
	const std::string name = CxNameOf(CxGuid(20));
	// rfind with position 0 looks only at the start, so this tests that the name begins with
	// Cache\.
	EXPECT_EQ(name.rfind("Cache\\", 0), 0u) << name;
	EXPECT_EQ(name.substr(name.size() - 4), ".eco");
	ASSERT_NE(GetFileSystem()->FindFile(name.c_str(), &info), nullptr);
	// The script was sent with value 2; storing it added bit 0x1000.
	EXPECT_EQ(info.value, 0x1002u) << "a received script is hidden from the choice lists";
	EXPECT_TRUE(info.flags & CFileSystem::eCompressed);
	EXPECT_EQ(CxBody(CxGuid(20)), "script body");
	Use(1);
	EXPECT_EQ(CxNameOf(CxGuid(20)), "Scripts\\Units\\Copy.eco") << "a machine that holds the script keeps its own";
}

TEST_F(ContentExchangeTest, APlayerWhoLeavesBeforeAnnouncingNoLongerHoldsTheExchangeUp)
{
	// Only machine 0 announces, so it is left waiting for players 1 and 2.
	Use(0);
	controllers[0].StartContentExchange();
	controllers[0].AnnounceContent();
	(void)DeliverTurn();
	EXPECT_EQ(controllers[0].IsContentExchangeComplete(), 0);
	ASSERT_NE(GetMessageList(), nullptr);
	// Raises the list's limit so that the notice has room.
	GetMessageList()->maximumLines = 50;
	const i32 notices = GetMessageList()->lines.count;
	EXPECT_EQ(controllers[0].CheckContentRequest(), 0);
	EXPECT_EQ(GetMessageList()->lines.count, notices + 1) << "the user hears the request was dropped";
	// One of the two missing players is gone, but player 2 is still awaited; only his leaving
	// completes the exchange.
	controllers[0].OnContentPlayerLeft(1);
	EXPECT_EQ(controllers[0].IsContentExchangeComplete(), 0);
	controllers[0].OnContentPlayerLeft(2);
	EXPECT_EQ(controllers[0].IsContentExchangeComplete(), 1);
	EXPECT_EQ(controllers[0].CheckContentRequest(), 1);
}

TEST_F(ContentExchangeTest, MalformedForgedAndHostileMessagesAreRefusedWhole)
{
	// Machine 1 announced a script and a banner; machine 0 installed a mission script under a GUID of its own.
	WriteData(0, "Scripts\\Missions\\Level.eco", CxDataFile(2, CxGuid(50), "installed"));
	Use(0);
	CGameController& c = controllers[0];
	c.StartContentExchange();
	SContentAnnouncement own;
	SContentAnnouncement peer;
	peer.banner = CxGuid(31);
	// GUID 50 is also that of the mission script installed above, so announcing it lets the test
	// reach the refusal for a clash with installed data.
	peer.unitScripts = {CxGuid(30), CxGuid(50)};
	std::vector<u8> buffer;
	c.ApplyContentMessage(buffer.data(), WriteContentAnnouncement(buffer, 0, own), 0);
	c.ApplyContentMessage(buffer.data(), WriteContentAnnouncement(buffer, 1, peer), 1);
	// Player 1 must have announced and player 2 must not have. Otherwise many rows below would be
	// refused for a different reason than the one they name.
	ASSERT_EQ(c.contentRecords[1].announced, 1);

	const auto announcement = [&](const SContentAnnouncement& a)
	{
		std::vector<u8> bytes;
		(void)WriteContentAnnouncement(bytes, 2, a);
		return bytes;
	};
	// Builds a file message as player 1 would send it. The content pointer refers to the caller's
	// body, which lasts until the bytes have been written.
	const auto file = [&](u8 type, const GUID& guid, u32 value, const std::string& body)
	{
		SContentFile f;
		f.type = type;
		f.guid = guid;
		f.name = "name";
		f.headerValue = value;
		f.content = reinterpret_cast<const u8*>(body.data());
		f.contentLength = static_cast<u32>(body.size());
		std::vector<u8> bytes;
		(void)WriteContentFile(bytes, 1, f);
		return bytes;
	};
	const auto prefix = [](const std::vector<u8>& bytes, size_t n)
	{ return std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))); };
	// Takes the message by value, so the good original stays intact for the other rows, and uses
	// memcpy because the offset need not be aligned.
	const auto putU32 = [](std::vector<u8> bytes, size_t at, u32 value)
	{
		std::memcpy(bytes.data() + at, &value, 4);
		return bytes;
	};
	SContentAnnouncement two;
	two.unitScripts = {CxGuid(60)};
	const std::vector<u8> goodScript = file(6, CxGuid(30), 2, "code");
	std::vector<u8> longName = file(6, CxGuid(30), 2, "");
	longName = putU32(longName, 48, 256);
	// Behind the 56 bytes of header come exactly 256 letters and no content, so the total length
	// agrees and only the name's length is left to refuse.
	longName.resize(56 + 256, 'n');
	std::vector<u8> otherGuid = goodScript;
	// Flips one bit in one of the message's two copies of the GUID, so that they no longer agree.
	otherGuid[32] ^= 1;

	const struct
	{
		const char* what;
		// Two rows count on 32-bit overflow. A count of 0x10000001 GUIDs of 16 bytes comes to 16
		// bytes when it wraps, just the one GUID present. A content length of 0xFFFFFFFC plus the
		// four letters of "name" wraps to 0.
		std::vector<u8> bytes;
		// The sender as the network reports it; signed, so that a negative number can be tried.
		i32 sender;
	} refused[] = {
		{"an announcement whose counts pass the message", putU32(announcement(two), 44, 0x10000001), 2},
		{"an announcement one byte short", prefix(announcement(two), 52 + 16 - 1), 2},
		{"an announcement of a player who is not in the exchange", announcement(two), 3},
		{"a sender outside the player table", announcement(two), 16},
		{"a negative sender", announcement(two), -1},
		{"a second announcement", announcement(two), 1},
		{"a file one byte longer than it says",
		 [&]
		 {
			 std::vector<u8> b = goodScript;
			 b.push_back(0);
			 return b;
		 }(),
		 1},
		{"a file one byte shorter", prefix(goodScript, goodScript.size() - 1), 1},
		{"a content count that wraps", putU32(goodScript, 28, 0xFFFFFFFC), 1},
		{"two different GUIDs", otherGuid, 1},
		{"a name of 256 bytes", longName, 1},
		{"a header shorter than a file message", prefix(goodScript, 40), 1},
		{"a script its sender did not announce", file(6, CxGuid(40), 2, "code"), 1},
		{"a script from a player who did not announce", file(6, CxGuid(30), 2, "code"), 2},
		{"a script of no script kind", file(6, CxGuid(30), 0x01000002, "code"), 1},
		{"a script under the GUID of an installed mission script", file(6, CxGuid(50), 2, "code"), 1},
		{"a banner that is not the sender's", file(4, CxGuid(99), 0, "tex"), 1},
		{"the sender's banner as a statistics banner", file(5, CxGuid(31), 0, "tex"), 1},
		{"a banner with flags in its header value", file(4, CxGuid(31), 0x10000, "tex"), 1},
		{"an empty message", {}, 1},
		{"an unknown type", {7, 0, 0, 0}, 1},
	};
	// All rows go to the same controller, so each must leave it unchanged for the next. Had the
	// second announcement been taken, player 1's list would have shrunk from two scripts to one.
	for (const auto& row : refused)
	{
		c.ApplyContentMessage(row.bytes.data(), static_cast<u32>(row.bytes.size()), row.sender);
		EXPECT_TRUE(CachedFiles().empty()) << row.what;
		EXPECT_EQ(c.contentRecords[2].announced, 0) << row.what;
		EXPECT_EQ(c.contentRecords[1].unitScripts.size(), 2u) << row.what;
	}
	EXPECT_EQ(CxNameOf(CxGuid(50)), "Scripts\\Missions\\Level.eco") << "installed data keeps its GUID";

	// The same messages, put right, are taken.
	c.ApplyContentMessage(goodScript.data(), static_cast<u32>(goodScript.size()), 1);
	// The refused attempts with GUID 30 did not use up its announcement: the proper script is
	// still accepted.
	EXPECT_EQ(CachedFiles().size(), 1u);
	const std::vector<u8> banner = file(4, CxGuid(31), 0, "tex");
	c.ApplyContentMessage(banner.data(), static_cast<u32>(banner.size()), 1);
	EXPECT_EQ(CachedFiles().size(), 2u);
	EXPECT_EQ(players[1]->bannerGuid, CxGuid(31));
	const std::vector<u8> a = announcement(two);
	c.ApplyContentMessage(a.data(), static_cast<u32>(a.size()), 2);
	EXPECT_EQ(c.contentRecords[2].announced, 1);
	// Player 2 was the last one awaited, so his announcement completes the exchange.
	EXPECT_EQ(c.IsContentExchangeComplete(), 1);
}
