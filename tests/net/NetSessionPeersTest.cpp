/*
 * Checks what a session does besides running turns: being found and joined, chat, player data,
 * file transfers, removal of players and the seating of newcomers. The peers share one thread, and
 * their sessions advance while PumpUntil makes network passes, so a result that has to cross the
 * network is awaited there before it is checked. A peer hosts or joins on its context first, then
 * calls StartNetworkSession, and BeginNetworkGame comes last. The shared clock stands still until
 * a test moves it, while the limits given to PumpUntil are real milliseconds.
 */
#include "NetSessionFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace
{
// A file that cannot be opened gives an empty vector, the same as an empty file, so a caller that
// cares about the difference must check that the file exists.
std::vector<u8> ReadWholeFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** A temporary folder for one test, removed with it. */
struct SPeersFolder
{
	std::filesystem::path path;
	SPeersFolder()
	{
		// The test's name keeps the folders of different tests apart within one run.
		path = std::filesystem::temp_directory_path() /
			   ("orvale-netsession-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		// A run that was cut short may have left a folder of the same name; clearing it first
		// means the test starts without old files.
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
	}
	// Runs when the test body ends, which is before TearDown resets the sessions.
	~SPeersFolder() { std::filesystem::remove_all(path); }
};
} // namespace

TEST_F(CNetPeersTest, PeersFindTheSessionByDirectedEnumerationAndJoinOnlyWithItsPassword)
{
	for (int n = 0; n < 3; ++n)
	{
		AddPeer();
	}
	SNetSessionDesc desc;
	desc.name = "Evening game";
	desc.maxPlayers = 4;
	ASSERT_EQ(peers[0].net->Host(desc, "sesame", "Host"), eNetOk);
	ASSERT_EQ(peers[0].session->StartNetworkSession(true), 1);
	hostPort = peers[0].net->Port();

	std::vector<SNetSessionDesc> found;
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			found = peers[1].net->EnumSessions("127.0.0.1", hostPort);
			return !found.empty();
		}));
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].name, "Evening game");
	EXPECT_EQ(found[0].passwordRequired, 1);
	// JoinPeer reads hostPort and instance from the fixture. MakeSession would fill them in; here
	// they come from the host's context and from the enumeration.
	std::memcpy(instance, found[0].instance, 16);

	// A refusal leaves the context usable: the same peer joins with the right password two steps
	// later.
	EXPECT_EQ(JoinPeer(peers[1], "", "Ada"), eNetInvalidPassword);
	EXPECT_EQ(peers[1].session->StartNetworkSession(false), 0) << "a refused peer has no session to start";
	EXPECT_EQ(JoinPeer(peers[1], "sesame", "Ada"), eNetOk);
	ASSERT_EQ(peers[1].session->StartNetworkSession(false), 1);
	EXPECT_EQ(JoinPeer(peers[2], "sesame", "Brin"), eNetOk);
	ASSERT_EQ(peers[2].session->StartNetworkSession(false), 1);

	// Every table ends up with the same three players in join order.
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			for (SNetTestPeer& peer : peers)
			{
				if (peer.session->PlayerTable().size() != 3)
				{
					return false;
				}
			}
			return true;
		}));
	for (SNetTestPeer& peer : peers)
	{
		std::vector<std::string> names;
		for (const SNetworkPlayerEntry& entry : peer.session->PlayerTable())
		{
			names.push_back(entry.name);
		}
		EXPECT_EQ(names, (std::vector<std::string>{"Host", "Ada", "Brin"}));
		EXPECT_EQ(peer.session->HostPlayerId(), NetServerPlayer);
	}
	// The low byte of the flags holds the state. No peer has called BeginNetworkGame, so both are
	// still in set-up.
	EXPECT_EQ(peers[0].session->Flags() & 0xFF, eStateHostSetup);
	EXPECT_EQ(peers[1].session->Flags() & 0xFF, eStateClientSetup);
}

TEST_F(CNetPeersTest, ChatReachesTheChosenSlotsWithTheSendersRealNameAndAlwaysEchoes)
{
	MakeSession(4);
	BeginGame();
	CNetSession& ada = *peers[1].session;
	const std::string line = ada.FormatOwnChatLine("Ada", "meet at <the> bridge", false, 0);
	// An opening bracket in the text is written as <<>, while the closing one stays as it is.
	EXPECT_EQ(line, "Ada: meet at <<>the> bridge");
	// Slots 0 and 2 only: two sends, the echo for the sender.
	const std::string echo = "to two: " + line;
	EXPECT_EQ(ada.SendChatMessage(line, &echo, 0x0005), 1);
	// A line that claims another name is shown behind the sender's own.
	EXPECT_EQ(peers[3].session->SendChatMessage("Host: surrender now", nullptr, 0xFFFF), 1);
	std::vector<std::string> lines[4];
	PumpUntil(
		[&]
		{
			for (int n = 0; n < 4; ++n)
			{
				std::vector<std::string> more;
				// Lines already taken do not come back, so they are gathered over the passes.
				peers[n].session->TakeChatLines(more);
				lines[n].insert(lines[n].end(), more.begin(), more.end());
			}
			return lines[0].size() >= 2 && lines[2].size() >= 2 && lines[1].size() >= 2 && lines[3].size() >= 1;
		});
	// Lines of two senders may come in either order.
	for (std::vector<std::string>& got : lines)
	{
		std::sort(got.begin(), got.end());
	}
	EXPECT_EQ(lines[0], (std::vector<std::string>{line, "Cass: Host: surrender now"}));
	// The expected lists stand in byte order because the received ones were sorted: capital C
	// comes before the small t of the echo.
	EXPECT_EQ(lines[1], (std::vector<std::string>{"Cass: Host: surrender now", echo}));
	EXPECT_EQ(lines[2], (std::vector<std::string>{line, "Cass: Host: surrender now"}));
	EXPECT_EQ(lines[3], (std::vector<std::string>{"Host: surrender now"})) << "slot 3 was not addressed by Ada";
}

TEST_F(CNetPeersTest, PlayerDataAndTheSessionNameReachEveryPeer)
{
	MakeSession(3);
	// A zero in the middle and a 255 at the end show that the size, not a terminator, bounds the
	// data.
	const u8 setup[] = {7, 0, 0x4F, 255};
	ASSERT_EQ(peers[0].session->SetLocalPlayerData(setup, sizeof setup), 1);
	ASSERT_EQ(peers[0].session->SetSessionNameData(setup, sizeof setup), 1);
	const u8 request[] = {1, 2, 3};
	ASSERT_EQ(peers[2].session->SetLocalPlayerData(request, sizeof request), 1);
	std::vector<u8> hostData;
	u8 name[16] = {};
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			return peers[1].session->GetServerPlayerData(hostData) == sizeof setup &&
				   peers[1].session->GetSessionNameData(name, sizeof name) == sizeof setup;
		}));
	EXPECT_EQ(hostData, std::vector<u8>(setup, setup + sizeof setup));
	EXPECT_EQ(std::vector<u8>(name, name + sizeof setup), hostData);
	std::vector<u8> clientData;
	ASSERT_TRUE(PumpUntil(
		[&] {
			// The context looks players up by id, whereas GetNetworkPlayerData on the session
			// takes a slot.
			return peers[0].net->GetPlayerData(peers[2].session->LocalPlayer(), clientData) && clientData.size() == 3;
		}));
	EXPECT_EQ(clientData, std::vector<u8>(request, request + 3));
}

TEST(NetSessionNameTest, SessionBytesAreTwoLettersEachLowHalfFirst)
{
	const u8 bytes[] = {0x4F, 'a', 'b', 'c'};
	// Each half byte is a letter counted from A. 0x4F gives its low half 15 as P, then its high
	// half 4 as E; the letter a, 0x61, gives B and G.
	EXPECT_EQ(EncodeSessionBytes(bytes, 1), "PE");
	EXPECT_EQ(EncodeSessionBytes(bytes + 1, 3), "BGCGDG");
	EXPECT_EQ(EncodeSessionBytes(bytes, 0), "");
	u8 out[4] = {};
	EXPECT_EQ(DecodeSessionBytes("BGCGDGX", out, 4), 3u) << "an odd last letter is ignored";
	EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
	// Six letters hold three bytes, but decoding stops at the buffer's two.
	EXPECT_EQ(DecodeSessionBytes("BGCGDG", out, 2), 2u) << "no more than the buffer";
	// Ticks times 1000 divided by the tick rate: 2 * 1000 / 20 = 100 ms, and half the rate doubles
	// the wait.
	EXPECT_EQ(NetworkWaitMs(2, 20), 100u);
	EXPECT_EQ(NetworkWaitMs(3, 20), 150u);
	EXPECT_EQ(NetworkWaitMs(2, 10), 200u);
}

TEST_F(CNetPeersTest, FilesGoInChunksOneInFlightPerReceiverAndArriveWhole)
{
	SPeersFolder folder;
	MakeSession(3);
	BeginGame();
	// 40,000 bytes: five chunks of the 8 KB limit; and an empty file, which is one chunk without bytes.
	std::vector<u8> content(40000);
	for (size_t n = 0; n < content.size(); ++n)
	{
		// The second term makes the chunks differ. Since n * 7 repeats every 256 bytes and 8192 is
		// a multiple of 256, the chunks would otherwise start alike and a swap would go unseen;
		// now offset 8192 holds 32 and offset 16384 holds 65.
		content[n] = static_cast<u8>(n * 7 + n / 251);
	}
	const std::string big = (folder.path / "level.lvl").string();
	const std::string empty = (folder.path / "empty.txt").string();
	std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
	std::ofstream(empty, std::ios::binary).close();
	const std::string inbox = (folder.path / "inbox").string();
	std::filesystem::create_directories(inbox);

	CNetSession& host = *peers[0].session;
	// The failed start uses up no id, as the next one is still 1.
	EXPECT_EQ(host.StartFileSend((folder.path / "missing").string(), 1), -1);
	const i32 first = host.StartFileSend(big, 1);
	const i32 second = host.StartFileSend(empty, 1);
	const i32 toAll = host.StartFileSend(big, -1);
	EXPECT_EQ(first, 1);
	EXPECT_EQ(second, 2);
	EXPECT_EQ(toAll, 3);
	// The receiver must name the id that the host's StartFileSend returned; that is what ties the
	// two ends together.
	ASSERT_EQ(peers[1].session->StartFileReceive(first, inbox), 1);
	ASSERT_EQ(peers[1].session->StartFileReceive(second, inbox), 1);
	// Peer 2 alone opens a receive for the transfer to all, so peer 1 ends with two finished
	// transfers, not three.
	ASSERT_EQ(peers[2].session->StartFileReceive(toAll, inbox), 1);
	const std::string firstPath = peers[1].session->TransferPath(first);
	const std::string secondPath = peers[1].session->TransferPath(second);
	const std::string allPath = peers[2].session->TransferPath(toAll);
	EXPECT_NE(firstPath, secondPath) << "each receive writes its own numbered file";

	// Held until released; the transfer to all waits while another chunk is in flight.
	host.ReleaseTransfer(first);
	host.ReleaseTransfer(second);
	host.ReleaseTransfer(toAll);
	SNetSessionAccess access{host};
	ASSERT_EQ(access.transfers().size(), 3u);
	// No network pass has run since the releases, so the first chunk was sent by the release
	// itself. Pumping before these checks would let the waiting transfers move on.
	EXPECT_NE(access.transfers()[0]->messageInFlight, 0u);
	EXPECT_EQ(access.transfers()[1]->messageInFlight, 0u) << "the second transfer to the same client waits";
	EXPECT_EQ(access.transfers()[2]->messageInFlight, 0u) << "the transfer to all waits";

	const bool ended = PumpUntil([&] { return peers[0].game->transfersEnded.size() == 3; }, 10000);
	ASSERT_TRUE(ended);
	// Status 1 means success. The host finishes them in the order of their ids, the one to all
	// last.
	EXPECT_EQ(peers[0].game->transfersEnded, (std::vector<std::pair<u32, i32>>{{first, 1}, {second, 1}, {toAll, 1}}));
	// The end on the host says nothing about the receivers having reported theirs, so they are
	// awaited separately.
	ASSERT_TRUE(
		PumpUntil([&] { return peers[1].game->transfersEnded.size() == 2 && !peers[2].game->transfersEnded.empty(); }));
	EXPECT_EQ(peers[1].game->transfersEnded, (std::vector<std::pair<u32, i32>>{{first, 1}, {second, 1}}));
	EXPECT_EQ(ReadWholeFile(firstPath), content);
	// ReadWholeFile could not tell an empty file from a missing one, hence the separate checks of
	// existence and size.
	EXPECT_TRUE(std::filesystem::exists(secondPath));
	EXPECT_EQ(std::filesystem::file_size(secondPath), 0u);
	EXPECT_EQ(ReadWholeFile(allPath), content);
	EXPECT_TRUE(access.transfers().empty());
}

TEST_F(CNetPeersTest, CancelledSendsThatHaveNotStartedLeaveTheList)
{
	SPeersFolder folder;
	MakeSession(2);
	const std::string file = (folder.path / "a.bin").string();
	std::ofstream(file, std::ios::binary) << "payload";
	CNetSession& host = *peers[0].session;
	const i32 held = host.StartFileSend(file, 1);
	const i32 waiting = host.StartFileSend(file, 1);
	SNetSessionAccess access{host};
	// Neither send was released, so no chunk has gone out and cancelling can drop the record
	// without waiting for anything.
	host.CancelPendingSend(held);
	ASSERT_EQ(access.transfers().size(), 1u) << "a held transfer is taken back at once";
	EXPECT_EQ(access.transfers()[0]->id, static_cast<u32>(waiting));
	host.CancelPendingSend(waiting);
	EXPECT_TRUE(access.transfers().empty());
	// A cancelled send is not reported through TransferEnded.
	EXPECT_TRUE(peers[0].game->transfersEnded.empty());
}

TEST_F(CNetPeersTest, AChunkThatCannotBeWrittenFailsTheReceiveAndLeavesNoFile)
{
	SPeersFolder folder;
	MakeSession(2);
	BeginGame();
	const std::string file = (folder.path / "a.bin").string();
	std::ofstream(file, std::ios::binary) << "payload that will not fit";
	const i32 id = peers[0].session->StartFileSend(file, 1);
	ASSERT_EQ(peers[1].session->StartFileReceive(id, folder.path.string()), 1);
	const std::string temporary = peers[1].session->TransferPath(id);
	// The disk is full: the write seems to go through, the close reports the loss.
	SNetSessionAccess client{*peers[1].session};
	// This Linux device refuses data with a disk-full error. The 25 bytes fit into the stream's
	// buffer, so the error appears when closing flushes them.
	std::FILE* full = std::fopen("/dev/full", "wb");
	ASSERT_NE(full, nullptr);
	// The record's own stream is closed before it is replaced, or it would leak. The temporary
	// file stays on disk, so its removal can still be checked. The swap has to come before
	// ReleaseTransfer lets the chunk go out.
	std::fclose(client.transfers()[0]->file);
	client.transfers()[0]->file = full;
	peers[0].session->ReleaseTransfer(id);
	ASSERT_TRUE(PumpUntil([&] { return !peers[1].game->transfersEnded.empty(); }));
	// Status 0 reports the failed receive.
	EXPECT_EQ(peers[1].game->transfersEnded, (std::vector<std::pair<u32, i32>>{{id, 0}}));
	EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(CNetPeersTest, TheHostRemovesAPlayerAndLeavingTheGameModeEndsTheSession)
{
	MakeSession(3);
	CNetSession& host = *peers[0].session;
	std::vector<u8> data;
	const u8 mine[] = {5, 6};
	ASSERT_EQ(peers[2].session->SetLocalPlayerData(mine, 2), 1);
	ASSERT_TRUE(PumpUntil([&] { return host.GetNetworkPlayerData(2, data) == 2; }));
	EXPECT_EQ(data, std::vector<u8>(mine, mine + 2));
	// A slot that nobody holds gives size 0.
	EXPECT_EQ(host.GetNetworkPlayerData(7, data), 0u);
	(void)host.TakePlayersChanged();
	// The flag raised by the joins was taken just above, so the change reported next comes from
	// this removal.
	EXPECT_EQ(host.RemoveNetworkPlayer(1), 1);
	EXPECT_EQ(host.TakePlayersChanged(), 1u);
	EXPECT_EQ(host.TakePlayersChanged(), 0u) << "taking the flag clears it";
	ASSERT_TRUE(
		PumpUntil([&] { return peers[1].session->Flags() == 0 && peers[2].session->PlayerTable().size() == 2; }))
		<< "the removed client releases its session, the others forget the player";

	// Another network game keeps the session; any other mode ends it, once.
	host.ShutdownNetworkSession(2);
	EXPECT_NE(host.Flags() & eNetSession, 0u);
	host.ShutdownNetworkSession(1);
	EXPECT_EQ(host.Flags(), 0u);
	// Ending and releasing may be repeated: with no session left, the flags stay 0 and
	// ReleaseNetworkSession still returns 1.
	host.ShutdownNetworkSession(1);
	EXPECT_EQ(host.ReleaseNetworkSession(), 1);
	EXPECT_EQ(host.ReleaseNetworkSession(), 1);
}

// A client whose screen hung (or who never says a word) once kept his seat on the set-up screen for ever: nobody
// could start with the slot he held. The host now removes him after 30 s of silence, and everybody sees him go.
TEST_F(CNetPeersTest, TheHostDropsAPlayerSilentOnTheSetUpScreenForThirtySeconds)
{
	MakeSession(3); // the host, Ada and Brin joined at the same moment of the shared clock
	CNetSession& host = *peers[0].session;
	auto hostKnows = [&](const char* name)
	{
		// Takes a fresh copy of the table at each call, so the lambda stays right after players
		// are removed.
		const std::vector<SNetworkPlayerEntry> table = host.PlayerTable();
		return std::any_of(table.begin(), table.end(), [&](const SNetworkPlayerEntry& e) { return e.name == name; });
	};
	(void)host.TakePlayersChanged();

	// 20 s on Ada's screen keeps itself alive; Brin says nothing.
	clock.now += 200000000;
	const u8 keepAlive[] = {0x10};
	ASSERT_EQ(peers[1].session->SetLocalPlayerData(keepAlive, 1), 1);
	// Ada's data must reach the host before the clock moves again, so that her silence counts from
	// the 20 s mark.
	ASSERT_TRUE(PumpUntil([&] { return host.TakePlayerDataChanged(1) == 1; }));
	host.DropSilentPlayers(); // as the set-up screen does at each publication
	EXPECT_TRUE(hostKnows("Brin")) << "20 s of silence are allowed";

	// 15 s on: Brin has been silent for 35 s, Ada for 15 s.
	clock.now += 150000000;
	(void)PumpUntil([] { return false; }, 100);
	// The condition just above cannot hold, so the sessions simply ran for 100 real milliseconds:
	// network passes alone drop nobody.
	EXPECT_TRUE(hostKnows("Brin")) << "only the set-up screen's publication drops players";
	host.DropSilentPlayers();
	// 35 s is over the limit of 30 s and Ada's 15 s is under it, so one call separates the two.
	EXPECT_FALSE(hostKnows("Brin")) << "the silent player is removed";
	EXPECT_TRUE(hostKnows("Ada"));
	EXPECT_TRUE(hostKnows("Host"));
	EXPECT_EQ(host.TakePlayersChanged(), 1u) << "the set-up screen publishes the list without him";
	ASSERT_TRUE(
		PumpUntil([&] { return peers[2].session->Flags() == 0 && peers[1].session->PlayerTable().size() == 2; }))
		<< "the removed client's session ends, the other client forgets him";

	// Once the game runs, a quiet player is the turn engine's matter (it waits for his turns): no drop by silence.
	for (size_t n : {0u, 1u})
	{
		// Peers 0 and 1 are the ones left; Brin's session has already ended.
		peers[n].session->BeginNetworkGame();
	}
	// 400,000,000 units of 100 ns are 40 s, beyond the limit in a single step.
	clock.now += 400000000;
	(void)PumpUntil([] { return false; }, 200);
	EXPECT_TRUE(hostKnows("Ada"));
}

TEST_F(CNetPeersTest, AJoinBeforeTheStartTakesTheNextSlotOnEveryPeerAndAJoinDuringTheGameIsRefused)
{
	MakeSession(3);
	CNetSession& host = *peers[0].session;
	const auto slots = [](CNetSession& session)
	{
		std::map<u32, u8> bySlot;
		for (const SNetworkPlayerEntry& entry : session.PlayerTable())
		{
			bySlot[entry.id] = entry.slot;
		}
		return bySlot;
	};
	// Maps compare ids with slots and ignore the order of the table's rows, which may differ
	// between peers.
	const std::map<u32, u8> first = slots(host);
	ASSERT_EQ(first.size(), 3u);
	EXPECT_EQ(host.LocalSlot(), 0);
	std::set<u8> taken;
	for (const auto& [id, slot] : first)
	{
		// The set swallows duplicates, so three players sharing a slot could not give the full set
		// of 0, 1 and 2.
		taken.insert(slot);
	}
	EXPECT_EQ(taken, (std::set<u8>{0, 1, 2})) << "every player his own slot";
	EXPECT_EQ(slots(*peers[2].session), first) << "the clients seat the players as the host does";

	// The player of slot 1 goes: the one behind him moves up. A newcomer sits behind everyone, in his own table as
	// in the host's and the others' (he learns the players in ascending ids), where the game will seat him.
	const u32 leaving = peers[1].session->LocalPlayer();
	// Both ids are read before the removal, while the two sessions are still running.
	const u32 staying = peers[2].session->LocalPlayer();
	ASSERT_EQ(host.RemoveNetworkPlayer(1), 1);
	ASSERT_TRUE(
		PumpUntil([&] { return host.PlayerTable().size() == 2 && peers[2].session->PlayerTable().size() == 2; }));
	EXPECT_EQ(slots(host).at(staying), 1);
	EXPECT_EQ(peers[2].session->LocalSlot(), 1);
	// AddPeer may move the elements of peers. The reference named host stays valid because it
	// refers to the session behind the unique_ptr; a reference to an SNetTestPeer would not.
	AddPeer();
	CNetSession& late = *peers[3].session;
	ASSERT_EQ(JoinPeer(peers[3], "", "Late"), eNetOk);
	ASSERT_EQ(late.StartNetworkSession(false), 1);
	ASSERT_TRUE(
		PumpUntil([&] { return host.PlayerTable().size() == 3 && peers[2].session->PlayerTable().size() == 3; }));
	const std::map<u32, u8> second = slots(host);
	EXPECT_EQ(second.count(leaving), 0u);
	// Two players remained in slots 0 and 1, so the newcomer gets slot 2.
	EXPECT_EQ(second.at(late.LocalPlayer()), 2);
	EXPECT_EQ(slots(late), second);
	EXPECT_EQ(slots(*peers[2].session), second);
	EXPECT_EQ(late.LocalSlot(), 2);

	// Once the game began, the host refuses a join, and so would a new host.
	for (size_t n : {size_t{0}, size_t{2}, size_t{3}})
	{
		// Peer 1 was removed and is left out.
		peers[n].session->BeginNetworkGame();
	}
	AddPeer();
	// The refusal reads as if there were no session, unlike the one for a wrong password.
	EXPECT_EQ(JoinPeer(peers[4], "", "Stranger"), eNetNoSession);
	EXPECT_EQ(host.PlayerTable().size(), 3u);
}
