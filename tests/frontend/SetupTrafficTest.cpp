// The set-up traffic of a network game between a host and two clients on loopback, each with its own file system:
// seating by the real sender, the level a client lacks sent in chunks into its cache, forged requests refused, and
// the same game assembled on every machine from the host's start record.
#include "frontend/SetupTraffic.h"

#include "NetSessionFixture.h"
#include "TempFolder.h"
#include "app/GameStart.h"
#include "base/FileSystem.h"
#include "databuilder/ArchiveWriter.h"
#include "level/LevelDescription.h"
#include "net/NetConnections.h"
#include "net/NetGameStart.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "world/GameRandom.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

namespace setup_traffic_test
{
// The ids differ in their last byte alone. Level, land and secret belong to files that SetUp gives
// to the host, the shared one to a file on all three machines, and the unknown one to no installed
// file, so a test picks its case by id.
const GUID LevelGuid = {0x6B1C0A11, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 1}};
const GUID LandGuid = {0x6B1C0A11, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 2}};
const GUID SecretGuid = {0x6B1C0A11, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 3}};
const GUID UnknownGuid = {0x6B1C0A11, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 4}};
const GUID SharedGuid = {0x6B1C0A11, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 5}};

/** A body of @p size bytes that differs from byte to byte. */
std::vector<u8> Body(size_t size, u8 seed)
{
	std::vector<u8> body(size);
	for (size_t i = 0; i < size; ++i)
	{
		// The step of 31 is odd, so the sum modulo 256 runs through all 256 byte values before it
		// repeats. With seed 1 the bytes begin 1, 32, 63, and byte 9 is 280 - 256 = 24. Data that
		// lands at an offset shifted by anything but a multiple of 256 therefore compares unequal.
		body[i] = static_cast<u8>(i * 31 + seed);
	}
	return body;
}

SHeaderFields Header(const std::string& name, u32 value, const GUID& guid)
{
	SHeaderFields fields;
	fields.name = name;
	fields.value = value;
	fields.hasGuid = true;
	fields.guid = guid;
	return fields;
}

std::vector<u8> ReadAll(const std::string& path)
{
	// Binary mode keeps the bytes as stored, without line-end translation. A path that cannot be
	// opened gives an empty vector and no error.
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/** One machine's data folder, output folder and file system. */
struct SMachineFiles
{
	std::string root;
	std::string output;
	std::unique_ptr<CFileSystem> files;
};

// Keeps three parallel sets in step: peers[0] and machines[0] are the host's, while clients[c]
// works with peers[c + 1] and machines[c + 1]. The host handles requests only when a test steps
// it, so each test decides when a published request takes effect.
class SetupTrafficTest : public CNetPeersTest
{
protected:
	void SetUp() override
	{
		MakeSession(3);
		// Small chunks: the level travels in many of them.
		peers[0].session->settings.chunkLimit = 1023;
		for (i32 m = 0; m < 3; ++m)
		{
			SMachineFiles& machine = machines[m];
			machine.root = folder.File("data" + std::to_string(m));
			machine.output = folder.File("out" + std::to_string(m));
			std::filesystem::create_directories(machine.root + "/Levels");
			std::filesystem::create_directories(machine.output);
			WriteData(machine, "Shared.dat", Header("Shared", 1, SharedGuid), Body(64, 9));
		}
		// Only the host has the level, its land and a file it keeps to itself.
		WriteData(machines[0], "Levels/Extra.mis", Header("Extra", 0x0700444D, LevelGuid), Body(5000, 1));
		WriteData(machines[0], "Levels/Extra.lnd", Header("Extra", 0x0400444C, LandGuid), Body(3000, 2));
		WriteData(machines[0], "Secret.dat", Header("Secret", 1, SecretGuid), Body(100, 3));
		for (SMachineFiles& machine : machines)
		{
			// Every turn writes the same machine.reg over again, with this machine's own folders
			// in it. The file system has to be built in the same turn, while the file still names
			// them.
			const std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\"
									 "FileSystem]\r\n\"DataPath\"=\"" +
									 machine.root + "/>\"\r\n\"OutputDir\"=\"" + machine.output + "/\"\r\n";
			(void)folder.Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
			RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
			machine.files = std::make_unique<CFileSystem>("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745,
														  "FileSystem", "DataPath", "OutputDir");
		}
		RegistrySetPaths(nullptr, nullptr);
		host.files = machines[0].files.get();
		for (i32 c = 0; c < 2; ++c)
		{
			clients[c].files = machines[c + 1].files.get();
		}
		// Four open slots leave one to spare beside the three humans. The host is seated before a
		// client can ask, so slot 0 is taken and the joiners compete for 1 to 3.
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			host.slots.values[k] = k < 4 ? eSlotOpen : eSlotNoStartPoint;
		}
		ASSERT_EQ(host.Seat(peers[0].session->LocalPlayer(), 0, 0), 0);
	}

	void TearDown() override
	{
		// The peers are wound up while the file systems still exist. After the loop below, the
		// plain pointers in host.files and clients[c].files point to deleted objects and must not
		// be used again.
		CNetPeersTest::TearDown();
		for (SMachineFiles& machine : machines)
		{
			machine.files.reset();
		}
	}

	static void WriteData(const SMachineFiles& machine, const std::string& name, const SHeaderFields& header,
						  const std::vector<u8>& body)
	{
		const std::vector<u8> bytes = EncodeDataFile(header, body, false);
		// The stream is a temporary, so the file is flushed and closed at the end of this
		// statement and is complete when the function returns.
		std::ofstream(machine.root + "/" + name, std::ios::binary)
			.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	}

	/** Client @p c publishes @p request (its body's player id is whatever the test puts there). */
	void Send(i32 c, const SSetupRequest& request)
	{
		const std::vector<u8> bytes = WriteSetupRequest(request);
		// A failed ASSERT leaves this helper only; the calling test runs on. A later wait that
		// times out may therefore have its cause here.
		ASSERT_EQ(
			peers[static_cast<size_t>(c) + 1].session->SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())),
			1);
	}

	// Leaves the player field as the request type initialises it. A test that wants a false sender
	// sets that field itself.
	static SSetupRequest Request(u32 code, i8 slot = 0, i8 race = 0, const GUID& file = GUID{})
	{
		SSetupRequest request;
		request.code = code;
		request.slot = slot;
		request.race = race;
		request.file = file;
		return request;
	}

	/** Host steps until @p done holds; false when it did not within @p ms. */
	bool HostStepsUntil(const std::function<bool()>& done, u32 ms = 3000)
	{
		// The host steps before the condition is tested, so the condition sees the result of that
		// very step.
		return PumpUntil(
			[&]
			{
				(void)host.Step(*peers[0].session, false);
				return done();
			},
			ms);
	}

	/** Host steps for a short while (for requests that must change nothing). */
	void HostStepsAWhile()
	{
		(void)HostStepsUntil([] { return false; }, 300);
	}

	u32 Id(size_t peer) { return peers[peer].session->LocalPlayer(); }

	i32 SlotOf(u32 player) const
	{
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			// The value is checked along with the id, so an id that still stands in a slot no
			// longer held by a human does not count as seated. A player without a slot gives -1.
			if (host.slots.values[k] == eSlotFirstHuman && host.slots.playerIds[k] == player)
			{
				return k;
			}
		}
		return -1;
	}

	/** The host publishes its record for the current settings; every client has read it. */
	void PublishAndRead(SHostSetupRecord read[2])
	{
		// The level and land ids are taken from the host's served files, entries 1 and 2, so the
		// record names just what the host is willing to send. Slots, races and players are filled
		// in by Record.
		SHostSetupRecord head;
		head.levelFile = host.servedFiles[1];
		head.landFile = host.servedFiles[2];
		const SHostSetupRecord record = host.Record(head, peers[0].session->PlayerTable());
		const std::vector<u8> bytes = WriteHostSetupRecord(record);
		ASSERT_EQ(peers[0].session->SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())), 1);
		ASSERT_TRUE(PumpUntil(
			[&]
			{
				for (i32 c = 0; c < 2; ++c)
				{
					std::vector<u8> data;
					// Comparing all the bytes keeps a client that still holds an earlier record
					// from passing. Once both hold these bytes, decoding the local copy below is
					// the same as decoding what each of them received.
					if (!peers[static_cast<size_t>(c) + 1].session->GetServerPlayerData(data) || data != bytes)
					{
						return false;
					}
				}
				return true;
			}));
		for (i32 c = 0; c < 2; ++c)
		{
			ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), read[c]), 1);
		}
	}

	CTempFolder folder;
	SMachineFiles machines[3];
	CSetupHost host;
	CSetupClient clients[2];
};

TEST_F(SetupTrafficTest, PlayersAreSeatedAsTheirRealSenderWithinTheSlots)
{
	Send(0, Request(eRequestHello, 0, 2));
	Send(1, Request(eRequestHello, 0, 3));
	// Testing for more than 0 rules out both -1, not seated, and the host's slot 0.
	EXPECT_TRUE(HostStepsUntil([&] { return SlotOf(Id(1)) > 0 && SlotOf(Id(2)) > 0; }));
	EXPECT_EQ(SlotOf(Id(0)), 0) << "slot 0 was taken: the joiners got the first open slots";
	EXPECT_NE(SlotOf(Id(1)), SlotOf(Id(2)));
	// The two requests may reach the host in either order, so the first client can sit in slot 1
	// or 2. The slot is read here instead of assumed.
	const i32 firstSlot = SlotOf(Id(1));

	// The second client names the first in its request's body: the host moves the real sender.
	SSetupRequest forged = Request(eRequestTakeSlot, 3, 1);
	forged.player = Id(1);
	Send(1, forged);
	EXPECT_TRUE(HostStepsUntil([&] { return SlotOf(Id(2)) == 3; }));
	EXPECT_EQ(SlotOf(Id(1)), firstSlot);
	EXPECT_EQ(host.raceRows[3], 1);

	// Slots outside 0..14 are refused and change nothing; -1 only leaves the held slot.
	const struct
	{
		i8 slot;
		i32 expected;
	} cases[] = {{15, firstSlot}, {100, firstSlot}, {-7, firstSlot}, {3, 1 /* taken: the first open slot */}, {-1, -1}};
	// The steps build on each other, so their order matters. The refused slots come first and must
	// leave the client where it is. Asking for slot 3, held by the second client, ends in slot 1
	// whether the client sat in 1 or 2 before, since the second client's old slot is free by then.
	// Leaving comes last because it unseats the client.
	for (const auto& step : cases)
	{
		Send(0, Request(eRequestTakeSlot, step.slot, 0));
		HostStepsAWhile();
		// The slot is widened for the message because an i8 would be printed as a character.
		EXPECT_EQ(SlotOf(Id(1)), step.expected) << static_cast<i32>(step.slot);
	}

	// The clients read the host's record: each human as 256 + its place in the host's table.
	Send(0, Request(eRequestTakeSlot, 1, 6));
	EXPECT_TRUE(HostStepsUntil([&] { return SlotOf(Id(1)) == 1; }));
	SHostSetupRecord read[2];
	PublishAndRead(read);
	const std::vector<SNetworkPlayerEntry> table = peers[0].session->PlayerTable();
	for (const SHostSetupRecord& record : read)
	{
		ASSERT_EQ(record.players.size(), 3u);
		for (i32 k : {0, 1, 3})
		{
			// A value of 258, for example, gives place 2. The range is asserted before the place
			// is used as an index, and the same place must name the same player in the record and
			// in the session's own table.
			const i32 index = record.slots[k] - eSlotFirstHuman;
			ASSERT_GE(index, 0) << k;
			ASSERT_LT(index, 3) << k;
			EXPECT_EQ(record.players[static_cast<size_t>(index)].id, host.slots.playerIds[k]);
			EXPECT_EQ(table[static_cast<size_t>(index)].id, host.slots.playerIds[k]);
		}
		EXPECT_EQ(record.races[1], 6);
		EXPECT_EQ(record.slots[2], eSlotOpen);
		EXPECT_EQ(record.slots[4], eSlotNoStartPoint);
	}
}

TEST_F(SetupTrafficTest, ALevelTheClientsLackComesInChunksAndOtherFilesAreRefused)
{
	host.servedFiles[1] = LevelGuid;
	host.servedFiles[2] = LandGuid;

	// Files outside the settings, the null id and ids nobody has are never sent, whoever asks.
	for (const GUID& file : {SecretGuid, GUID{}, UnknownGuid, SharedGuid})
	{
		Send(0, Request(eRequestFile, 0, 0, file));
		HostStepsAWhile();
		Send(1, Request(eRequestScriptFile, 0, 0, file));
		HostStepsAWhile();
		EXPECT_TRUE(host.sends.empty());
	}

	// Each client asks for the level, then the land file, and receives them in turn.
	for (const GUID& expected : {LevelGuid, LandGuid})
	{
		SHostSetupRecord read[2];
		PublishAndRead(read);
		for (i32 c = 0; c < 2; ++c)
		{
			ASSERT_EQ(clients[c].RequestMissing(*peers[static_cast<size_t>(c) + 1].session, read[c]), 1);
			EXPECT_EQ(clients[c].requested, expected);
		}
		// Both clients ask for the same file, yet the host keeps a separate send for each.
		EXPECT_TRUE(HostStepsUntil([&] { return host.sends.size() == 2; }));
		// The record is published again because it now lists the sends that the host has just set
		// up. TakeSends works from that list; the record read before the request could not contain
		// them.
		PublishAndRead(read);
		for (i32 c = 0; c < 2; ++c)
		{
			ASSERT_EQ(clients[c].TakeSends(*peers[static_cast<size_t>(c) + 1].session, read[c]), 1);
		}
		// The host sees one end per send, hence two, and each client sees its own. The counts are
		// exact, so the lists have to be cleared in every pass. The long limit allows for the many
		// small chunks.
		ASSERT_TRUE(HostStepsUntil(
			[&]
			{
				return peers[1].game->transfersEnded.size() == 1 && peers[2].game->transfersEnded.size() == 1 &&
					   peers[0].game->transfersEnded.size() == 2;
			},
			20000));
		for (i32 c = 0; c < 2; ++c)
		{
			CNetSession& session = *peers[static_cast<size_t>(c) + 1].session;
			// The pair is copied, not bound by reference, because the next line clears the list it
			// comes from.
			const auto [sendId, status] = peers[static_cast<size_t>(c) + 1].game->transfersEnded.front();
			peers[static_cast<size_t>(c) + 1].game->transfersEnded.clear();
			EXPECT_EQ(status, 1);
			// The file can be looked up by its id only after this call has taken it into the
			// client's file system. The checks that follow want a cache name and the same bytes on
			// disk as in the host's file, header included.
			EXPECT_EQ(clients[c].TransferEnded(session, sendId, status), 1);
			CCountedString name;
			ASSERT_FALSE(clients[c].files->FindFileByGuid(name, &expected).IsEmpty());
			EXPECT_TRUE(IsCacheFileName(name.Text())) << name.Text();
			EXPECT_EQ(ReadAll(ToDiskPath(clients[c].files->FindFile(name.Text(), nullptr))),
					  ReadAll(SetupFileToSend(*host.files, expected)));
		}
		// The host drops a send when it is told of its end. Without this the list would still hold
		// two entries, and the next pass would find its count of two already met.
		for (const auto& [sendId, status] : peers[0].game->transfersEnded)
		{
			host.SendEnded(sendId);
		}
		peers[0].game->transfersEnded.clear();
		EXPECT_TRUE(host.sends.empty());
	}
	// More than 4096 bytes at no more than 1023 a chunk need at least five chunks, so the transfer
	// really was split.
	EXPECT_GT(std::filesystem::file_size(SetupFileToSend(*host.files, LevelGuid)), 4u * 1024u)
		<< "the level needs many chunks";
	SHostSetupRecord read[2];
	PublishAndRead(read);
	EXPECT_EQ(clients[0].RequestMissing(*peers[1].session, read[0]), 0) << "nothing is missing any more";
}

/** Waits up to five seconds for @p done, the network games' own threads doing the work. */
bool WaitFor(const std::function<bool()>& done)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	// The condition is tested before the clock, so it is tried at least once, and a result that
	// comes true during the last sleep still counts.
	while (!done())
	{
		if (std::chrono::steady_clock::now() > end)
		{
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

// Uses two complete network games with threads of their own in place of the pumped peers. The
// fixture lends just its host, its first client and their file systems.
TEST_F(SetupTrafficTest, TheProgramsNetworkGamesCarryALevelAndTellWhenItArrived)
{
	SNetGameOpen open;
	open.connection.kind = eConnectTcpIp;
	// Port 0 lets the system choose a free port, which keeps parallel runs from colliding. The
	// player learns the chosen port from the host game below.
	open.connection.port = 0;
	open.host = true;
	open.playerName = "Host";
	ENetResult result = eNetFailed;
	std::unique_ptr<CNetworkGame> hostGame = CNetworkGame::Open(open, result);
	ASSERT_NE(hostGame, nullptr);
	SNetGameOpen join;
	join.connection.kind = eConnectTcpIp;
	join.connection.address = "127.0.0.1";
	join.connection.port = hostGame->Port();
	join.playerName = "Player";
	std::unique_ptr<CNetworkGame> playerGame = CNetworkGame::Open(join, result);
	ASSERT_NE(playerGame, nullptr);
	CNetSession& hostSession = hostGame->Session();
	CNetSession& playerSession = playerGame->Session();
	ASSERT_TRUE(WaitFor([&] { return hostSession.PlayerTable().size() == 2; }));

	// The land id stays null in the record, so the level is the one file the client finds missing
	// and a single transfer is expected.
	host.servedFiles[1] = LevelGuid;
	SHostSetupRecord head;
	head.levelFile = LevelGuid;
	auto publish = [&]
	{
		const std::vector<u8> bytes = WriteHostSetupRecord(host.Record(head, hostSession.PlayerTable()));
		ASSERT_EQ(hostSession.SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())), 1);
	};
	// False until a record has arrived and can be decoded, so it can be polled while the network
	// threads are still delivering.
	auto readHost = [&](SHostSetupRecord& out)
	{
		std::vector<u8> data;
		return playerSession.GetServerPlayerData(data) && ReadHostSetupRecord(data.data(), data.size(), out);
	};
	publish();
	SHostSetupRecord record;
	ASSERT_TRUE(WaitFor([&] { return readHost(record) && record.levelFile == LevelGuid; }));
	ASSERT_EQ(clients[0].RequestMissing(playerSession, record), 1);
	ASSERT_TRUE(WaitFor(
		[&]
		{
			(void)host.Step(hostSession, false);
			return host.sends.size() == 1;
		}));
	// The first record was made before the send existed. Waiting for one transfer entry below
	// makes sure the client acts on this newer record.
	publish();
	ASSERT_TRUE(WaitFor([&] { return readHost(record) && record.transfers.size() == 1; }));
	ASSERT_EQ(clients[0].TakeSends(playerSession, record), 1);

	// Both sides learn of the end on their frames, not on the network thread.
	std::vector<std::pair<u32, i32>> received;
	// The two sides may report the end in different turns, so what the player received is gathered
	// outside the loop. The host is stepped in every turn, and the wait is over when the player
	// has one end and the host has no send left.
	ASSERT_TRUE(WaitFor(
		[&]
		{
			(void)host.Step(hostSession, false);
			for (const auto& [id, status] : hostGame->TakeEndedTransfers())
			{
				host.SendEnded(id);
			}
			for (const auto& ended : playerGame->TakeEndedTransfers())
			{
				received.push_back(ended);
			}
			return received.size() == 1 && host.sends.empty();
		}));
	EXPECT_EQ(received[0].second, 1);
	EXPECT_EQ(clients[0].TransferEnded(playerSession, received[0].first, received[0].second), 1);
	CCountedString name;
	EXPECT_TRUE(IsCacheFileName(clients[0].files->FindFileByGuid(name, &LevelGuid).Text()));
}

TEST_F(SetupTrafficTest, OnlyTheAskedFileThatNobodyHasIsTakenIntoTheCache)
{
	CFileSystem& files = *clients[0].files;
	const struct
	{
		GUID carried;
		GUID requested;
		bool headerless;
		// Serves twice below: as the expected return value and as the number of files by which the
		// file system must grow.
		i32 accepted;
	} cases[] = {
		{LevelGuid, LevelGuid, false, 1},   // the asked file
		{SecretGuid, LandGuid, false, 0},   // another file than the one asked for
		{SharedGuid, SharedGuid, false, 0}, // a GUID this machine has already
		{LandGuid, LandGuid, true, 0},      // no data-file header
		{UnknownGuid, GUID{}, false, 0},    // nothing asked
	};
	for (const auto& step : cases)
	{
		const std::string path = folder.File("received.tmp");
		const std::vector<u8> bytes =
			step.headerless ? Body(40, 7) : EncodeDataFile(Header("X", 1, step.carried), Body(40, 7), false);
		(void)folder.Write("received.tmp", bytes);
		// Counted afresh in each step, since the first case adds a file for good. Every step
		// reuses the same path, which must be gone again whether the file was accepted or refused.
		const i32 before = files.GetFileCount();
		EXPECT_EQ(AcceptSetupFile(files, path, step.requested), step.accepted);
		EXPECT_FALSE(std::filesystem::exists(path)) << "taken in or deleted";
		EXPECT_EQ(files.GetFileCount(), before + step.accepted);
	}
}

TEST_F(SetupTrafficTest, TheHostsMarkerFollowsTheSetUpAndTheNameStays)
{
	const std::string name = "0Evening game";
	CNetSession& session = *peers[0].session;
	ASSERT_EQ(session.SetSessionNameData(reinterpret_cast<const u8*>(name.data()), static_cast<u32>(name.size())), 1);
	// The marker is the first byte of the session name. The value 8 shows that it is a plain byte
	// and need not be a printable digit. The length has to stay at 13, with the 12 characters
	// after the marker unchanged.
	for (const u8 marker : {u8{'1'}, u8{8}, u8{'3'}})
	{
		ASSERT_EQ(SetSetupSessionMarker(session, marker), 1);
		u8 read[64] = {};
		const u32 length = session.GetSessionNameData(read, sizeof read);
		ASSERT_EQ(length, name.size());
		EXPECT_EQ(read[0], marker);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(read) + 1, length - 1), name.substr(1));
	}
}

/** Four start points, each fixing a race. */
CLevelDescription FourPointLevel()
{
	CLevelDescription level;
	for (i32 j = 0; j < 4; ++j)
	{
		(void)level.SetStartPoint(j, 10 + j, 10);
		// The race stands in the flags from bit 2 up, so points 0 to 3 get races 1, 2, 3 and 1,
		// that is 4, 8, 12 and 4 once shifted. Or-ing them in keeps the flags that SetStartPoint
		// has set.
		level.startPoints[j].flags |= static_cast<u32>(1 + j % 3) << 2;
	}
	return level;
}

TEST_F(SetupTrafficTest, EveryMachineStartsTheSameGameFromTheHostsStartRecord)
{
	// Host in slot 0, the clients in 1 and 2, a computer player in 3.
	Send(0, Request(eRequestHello, 1, 4));
	Send(1, Request(eRequestHello, 2, 5));
	ASSERT_TRUE(HostStepsUntil([&] { return SlotOf(Id(1)) == 1 && SlotOf(Id(2)) == 2; }));
	// The computer player sends no request, so its slot is set directly. This has to come before
	// the record is published, or the clients' settings would still show slot 3 as open.
	host.slots.values[3] = eSlotFirstComputer;
	SHostSetupRecord settings[2];
	PublishAndRead(settings);
	const CLevelDescription level = FourPointLevel();
	const std::vector<SNetworkPlayerEntry> table = peers[0].session->PlayerTable();

	for (const auto& [seed, randomPositions, racesFree] :
		 {std::tuple{11, 1, 1}, std::tuple{12345, 1, 0}, std::tuple{7, 0, 1}, std::tuple{99, 1, 1}})
	{
		SNetStartChoices choices;
		choices.computerPlayers = {"Defender", "Raider"};
		choices.randomPositions = randomPositions;
		choices.racesFree = racesFree;
		// The slots are read from a record, not from host.slots, because the record gives each
		// human as 256 plus its place in the table. The names gathered below follow the same table
		// order, so that place finds the right name.
		const SHostSetupRecord hostRecord = host.Record(SHostSetupRecord{}, table);
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			choices.slotValues[k] = hostRecord.slots[k];
			choices.raceRows[k] = hostRecord.races[k];
		}
		for (const SNetworkPlayerEntry& entry : table)
		{
			choices.playerNames.push_back(entry.name);
		}
		SetGameRandomSeed(seed);
		CGameSetup hosts;
		SHostSetupRecord start;
		start.state = eHostSetupStart;
		// Fills two results from one draw: the host's own game and the start record for the
		// clients. The host's local value is the first human value, place 0 in the table.
		AssembleNetworkStart(choices, level, LevelGuid, eSlotFirstHuman + 0, hosts, start);
		const std::vector<u8> bytes = WriteHostSetupRecord(start);
		ASSERT_FALSE(bytes.empty());

		// Each client rebuilds the game from its last settings and the start record, drawing nothing.
		for (i32 c = 0; c < 2; ++c)
		{
			SHostSetupRecord received;
			ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), received), 1);
			// The client's names and slots are replaced by those of the settings record it read,
			// so they do not come straight from the host's table. The computer players, options
			// and race rows stay as copied.
			SNetStartChoices own = choices;
			own.playerNames.clear();
			for (const SHostSetupRecord::SPlayer& player : settings[c].players)
			{
				own.playerNames.push_back(player.name);
			}
			std::copy(std::begin(settings[c].slots), std::end(settings[c].slots), own.slotValues);
			i32 localValue = 0;
			for (size_t i = 0; i < settings[c].players.size(); ++i)
			{
				// Finds the client's own place by its player id and keeps the previous value for
				// everyone else. A client at place 1 gets 257.
				localValue = settings[c].players[i].id == Id(static_cast<size_t>(c) + 1)
								 ? eSlotFirstHuman + static_cast<i32>(i)
								 : localValue;
			}
			// A seed unlike the host's, for example 77 and 78 against 11, so a client that drew
			// its own positions or races would be likely to end up with a different game.
			SetGameRandomSeed(seed * 7 + c);
			// Hides the fixture's member of the same name within this loop; here it is the game
			// that one client built.
			CGameSetup clients;
			ASSERT_EQ(GameSetupFromStart(own, received, level, LevelGuid, localValue, clients), 1);
			for (i32 j = 0; j < CGameSetup::eSlots; ++j)
			{
				// The local bit is masked out because it is the one part of a slot meant to differ
				// between machines. The last check of this loop tests it apart: it must be set
				// exactly where the slot's kind equals the client's place, 257 - 256 = 1 for
				// example.
				EXPECT_EQ(hosts.slots[j] & ~CGameSetup::eLocalBit, clients.slots[j] & ~CGameSetup::eLocalBit)
					<< "seed " << seed << " position " << j;
				EXPECT_STREQ(hosts.names[j].Text(), clients.names[j].Text());
				EXPECT_STREQ(hosts.aiScripts[j].Text(), clients.aiScripts[j].Text());
				EXPECT_EQ(CGameSetup::IsLocalSlot(clients.slots[j]),
						  CGameSetup::SlotKind(clients.slots[j]) == static_cast<u32>(localValue - eSlotFirstHuman));
			}
			EXPECT_EQ(hosts.flags, clients.flags);
			EXPECT_EQ(hosts.level, clients.level);
		}
		// Every occupant starts somewhere once; fixed races follow the start points when positions are drawn.
		std::vector<u32> kinds;
		for (i32 j = 0; j < 4; ++j)
		{
			kinds.push_back(CGameSetup::SlotKind(hosts.slots[j]));
			if (randomPositions && !racesFree)
			{
				// Of the four rounds, only the one with seed 12345 gets here. The expected race is
				// the one FourPointLevel fixed for start point j, whoever was drawn to start
				// there.
				EXPECT_EQ(CGameSetup::SlotRace(hosts.slots[j]), static_cast<u32>(1 + j % 3));
			}
		}
		std::sort(kinds.begin(), kinds.end());
		// Sorting removes the effect of the drawn positions. What remains must be the places 0, 1
		// and 2 of the humans and one computer player, so nobody is lost or placed twice.
		EXPECT_EQ(kinds, (std::vector<u32>{0, 1, 2, static_cast<u32>(eSlotComputer)}));
	}
}

TEST_F(SetupTrafficTest, AStartRecordNamingBadSlotsOrRacesBuildsNothing)
{
	const CLevelDescription level = FourPointLevel();
	SNetStartChoices choices;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		choices.slotValues[k] = k < 4 ? eSlotClosed : eSlotNoStartPoint;
	}
	const struct
	{
		// Entry j names the set-up slot that starts at position j, with its race in the second
		// list. The first case is a plain reversal with races 1 to 3 and must be built; each of
		// the others breaks a single rule.
		i32 slots[4];
		u8 races[4];
		i32 built;
	} cases[] = {
		{{3, 2, 1, 0}, {1, 2, 3, 1}, 1},  {{0, 1, 2, 15}, {1, 1, 1, 1}, 0}, // a slot past the table
		{{0, 1, -1, 3}, {1, 1, 1, 1}, 0},                                   // fewer positions than the level uses
		{{0, 1, 1, 3}, {1, 1, 1, 1}, 0},                                    // one slot starting twice
		{{0, 1, 2, 3}, {1, 0, 1, 1}, 0},                                    // no race
		{{0, 1, 2, 3}, {1, 4, 1, 1}, 0},                                    // a race that does not exist
	};
	for (const auto& step : cases)
	{
		SHostSetupRecord start;
		// Positions beyond the four the level uses are marked as empty with -1. In the third case
		// the same -1 falls on a start point the level does use, and the record is refused.
		std::fill(std::begin(start.slots), std::end(start.slots), -1);
		std::copy(std::begin(step.slots), std::end(step.slots), start.slots);
		std::copy(std::begin(step.races), std::end(step.races), start.races);
		CGameSetup out;
		EXPECT_EQ(GameSetupFromStart(choices, start, level, LevelGuid, 0, out), step.built);
	}
}
} // namespace setup_traffic_test
