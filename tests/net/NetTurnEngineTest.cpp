#include "NetSessionFixture.h"
#include "base/Console.h"
#include "net/NetConnections.h"

#include <algorithm>

namespace
{
/** Appends a message of @p kind with @p body to @p out. */
void PutMessage(std::vector<u8>& out, i32 kind, const std::vector<u8>& body)
{
	CMessageWriter writer(out);
	const size_t start = writer.Begin(kind);
	writer.Bytes(body.data(), static_cast<u32>(body.size()));
	writer.End(start);
}

std::vector<u8> U32Bytes(std::initializer_list<u32> values)
{
	std::vector<u8> bytes;
	CMessageWriter writer(bytes);
	for (u32 value : values)
	{
		writer.U32(value);
	}
	return bytes;
}

/** A turn group message of @p turn with one record per (sequence, slot, bytes). */
std::vector<u8> TurnGroup(i32 turn, const std::vector<std::tuple<u32, u8, std::vector<u8>>>& records)
{
	std::vector<u8> body;
	CMessageWriter writer(body);
	for (const auto& [sequence, slot, bytes] : records)
	{
		const size_t record = writer.BeginRecord();
		writer.U32(sequence);
		writer.Byte(slot);
		writer.Bytes(bytes.data(), static_cast<u32>(bytes.size()));
		writer.EndRecord(record);
	}
	std::vector<u8> out;
	PutMessage(out, turn, body);
	return out;
}

/** A command group message of @p sequence with one record per command. */
std::vector<u8> CommandGroup(i32 sequence, const std::vector<std::vector<u8>>& commands)
{
	std::vector<u8> body;
	CMessageWriter writer(body);
	for (const std::vector<u8>& command : commands)
	{
		const size_t record = writer.BeginRecord();
		writer.Bytes(command.data(), static_cast<u32>(command.size()));
		writer.EndRecord(record);
	}
	std::vector<u8> out;
	PutMessage(out, sequence, body);
	return out;
}

std::vector<i32> TurnsOf(const std::vector<STurnRecord>& records)
{
	std::vector<i32> turns;
	for (const STurnRecord& record : records)
	{
		turns.push_back(record.turn);
	}
	return turns;
}

std::vector<i32> SequencesOf(const std::vector<SCommandEntry>& queue, u8 slot)
{
	std::vector<i32> sequences;
	for (const SCommandEntry& entry : queue)
	{
		if (entry.slot == slot)
		{
			sequences.push_back(entry.placeholder ? -1000 - entry.sequence : entry.sequence);
		}
	}
	return sequences;
}
} // namespace

/**
 * One session's turn engine in the running game, without peers: the local player @p local of the players 1..4 in
 * slots 0..3, host player 1; the messages are handed in as the network layer would with their senders.
 */
class CNetTurnEngineTest : public CNetPeersTest
{
protected:
	CNetSession* session = nullptr;
	std::unique_ptr<SNetSessionAccess> access;

	void MakeEngine(bool host, u32 local)
	{
		SNetTestPeer& peer = AddPeer();
		session = peer.session.get();
		access = std::make_unique<SNetSessionAccess>(SNetSessionAccess{*session});
		access->BeginOffline(host, local, 4);
		peer.game->running = true;
	}

	void Receive(const std::vector<u8>& bytes, u32 sender)
	{
		session->ReceivePacket(bytes.data(), static_cast<u32>(bytes.size()), sender);
	}

	/** The messages of the packet the session would send now, by kind. */
	std::vector<SMessageView> Built(std::vector<u8>& buffer)
	{
		buffer.assign(8, 0);
		access->BuildPacket(buffer);
		std::vector<SMessageView> messages;
		EXPECT_TRUE(ParseGamePacket(buffer.data() + 8, static_cast<u32>(buffer.size() - 8), messages) ||
					buffer.size() == 8);
		return messages;
	}
};

TEST_F(CNetTurnEngineTest, ClientTakesNewAndMissingTurnsInPlaceAndNeverOnesItHasRun)
{
	MakeEngine(false, 2);
	auto& turns = access->turns();
	turns.clear();
	turns.push_back({5, 0, 0, 0, {}});
	turns.push_back({8, 0, 0, 0, {}});
	access->currentTurn() = 6;
	access->nextDelivery() = 1;
	struct SCase
	{
		i32 turn;
		std::vector<i32> after;
	};
	const SCase cases[] = {
		{7, {5, 7, 8}},    // a missing turn goes between
		{5, {5, 7, 8}},    // run already
		{9, {5, 7, 8, 9}}, // new at the end
		{4, {5, 7, 8, 9}}, // below the current turn, though no record of it is left
		{7, {5, 7, 8, 9}}, // a duplicate
	};
	for (const SCase& c : cases)
	{
		Receive(TurnGroup(c.turn, {{1, 0, {}}}), NetServerPlayer);
		EXPECT_EQ(TurnsOf(turns), c.after) << "turn group " << c.turn;
	}
}

TEST_F(CNetTurnEngineTest, ClientGroupsItsCommandsAndResendsOnlyTheNumbersAsked)
{
	MakeEngine(false, 2);
	const std::vector<u8> a = ModelOrder(1, 1, {0}), b = ModelOrder(2, 2, {1}), c = ModelOrder(3, 3, {2});
	session->QueueNetworkMessage(a.data(), static_cast<u32>(a.size()));
	session->QueueNetworkMessage(b.data(), static_cast<u32>(b.size()));
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	ASSERT_FALSE(sent.empty());
	EXPECT_EQ(sent[0].kind, 0) << "two commands before a send share sequence 0";
	std::vector<SCommandView> records;
	ASSERT_TRUE(ParseCommandGroup(sent[0], records));
	EXPECT_EQ(records.size(), 2u);
	session->QueueNetworkMessage(c.data(), static_cast<u32>(c.size()));
	sent = Built(buffer);
	EXPECT_EQ(sent[0].kind, 1);
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{0, 0, 1}));

	// The host asks for sequence 0 of slot 1; a request for another slot changes nothing.
	std::vector<u8> request;
	PutMessage(request, eMessageResend, {2, 0, 0, 0, 0});
	Receive(request, NetServerPlayer);
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{0, 0, 1}));
	request.clear();
	PutMessage(request, eMessageResend, {1, 0, 0, 0, 0});
	Receive(request, NetServerPlayer);
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{~0, ~0, 1}));
	sent = Built(buffer);
	EXPECT_EQ(sent[0].kind, 0) << "the asked-for group goes again under its number";
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{0, 0, 1}));
}

TEST_F(CNetTurnEngineTest, ClientFreesOnlyTurnsItHasRunAndAsksForMissingTurnsLateInTheGame)
{
	MakeEngine(false, 2);
	auto& turns = access->turns();
	turns.clear();
	for (i32 turn : {0, 1, 2, 3, 4, 5})
	{
		turns.push_back({turn, 0, 0, 0, {}});
	}
	access->nextDelivery() = 4; // turns 0..3 run
	access->currentTurn() = 4;
	std::vector<u8> freed;
	PutMessage(freed, eMessageTurnMark, U32Bytes({5}));
	Receive(freed, NetServerPlayer);
	EXPECT_EQ(TurnsOf(turns), (std::vector<i32>{4, 5})) << "a freed mark never takes turns not yet run";
	EXPECT_EQ(access->nextDelivery(), 0);

	// Minutes into the game the look-ahead still reaches past the current turn: missing turns are asked for.
	turns.clear();
	access->nextDelivery() = 0;
	access->currentTurn() = 5000;
	access->turnTicksLeft() = 1;
	access->flags() &= ~eNetHolding;
	EXPECT_EQ(access->LookAheadEnd(true), 5001) << "the present tick 9,999 + 3";
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	const auto resend = std::find_if(sent.begin(), sent.end(), [](const SMessageView& m) { return m.kind == -2; });
	ASSERT_NE(resend, sent.end());
	std::vector<u32> asked;
	ASSERT_TRUE(ParseTurnResend(*resend, asked));
	EXPECT_EQ(asked, (std::vector<u32>{5000})) << "the turn at hand is asked for";
}

// The fault: a client paused at the boundary of a turn whose record it lost kept the turn limit of a hold long past
// as its look-ahead end, never asked for that turn again, and stood for good while the host went on.
TEST_F(CNetTurnEngineTest, APausedClientStillAsksForTheTurnItWaitsFor)
{
	MakeEngine(false, 2);
	access->turns().clear();
	access->nextDelivery() = 0;
	access->currentTurn() = 12;
	access->turnTicksLeft() = 2;
	access->slotSequence()[0] = 3; // the limit of the hold at the game's start
	access->flags() = (access->flags() & ~eNetHolding) | eNetPauseRequest | eNetPaused;
	EXPECT_EQ(access->LookAheadEnd(true), 13);
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	const auto resend = std::find_if(sent.begin(), sent.end(), [](const SMessageView& m) { return m.kind == -2; });
	ASSERT_NE(resend, sent.end());
	std::vector<u32> asked;
	ASSERT_TRUE(ParseTurnResend(*resend, asked));
	EXPECT_EQ(asked, (std::vector<u32>{12}));

	// A hold's limit ahead of the client still ends the look-ahead there.
	access->flags() = (access->flags() & ~(eNetPauseRequest | eNetPaused)) | eNetHolding;
	access->slotSequence()[0] = 12;
	access->turnTicksLeft() = 0;
	EXPECT_EQ(access->LookAheadEnd(false), 13);
}

TEST_F(CNetTurnEngineTest, TurnsAreAtLeastTwoTicksSoThatAClientCanHold)
{
	MakeEngine(false, 2);
	session->SetNetTicksPerTurn(1);
	EXPECT_EQ(session->settings.ticksPerTurn, 2u);
	session->SetNetTicksPerTurn(3);
	EXPECT_EQ(session->settings.ticksPerTurn, 3u);
}

TEST_F(CNetTurnEngineTest, HostPlacesLateAndResentGroupsBySequenceAndMovesOnOncePerGroup)
{
	MakeEngine(true, 1);
	const std::vector<u8> a = ModelOrder(1, 1, {0}), b = ModelOrder(2, 2, {1}), c = ModelOrder(3, 3, {2});
	// Slot 1 (player 2) reports sequence 2 used; nothing arrived yet: a placeholder, and 0, 1, 2 are asked for.
	std::vector<u8> report;
	PutMessage(report, eMessageTurnMark, U32Bytes({0, 2}));
	Receive(report, 2);
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{-1002}));
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	const auto resend = std::find_if(sent.begin(), sent.end(), [](const SMessageView& m) { return m.kind == -2; });
	ASSERT_NE(resend, sent.end());
	u8 slot = 0;
	std::vector<u32> asked;
	ASSERT_TRUE(ParseCommandResend(*resend, slot, asked));
	EXPECT_EQ(slot, 1);
	EXPECT_EQ(asked, (std::vector<u32>{0, 1, 2}));

	// Group 2 fills the placeholder; group 1 (two commands) and then group 0 come late and go in front.
	Receive(CommandGroup(2, {c}), 2);
	Receive(CommandGroup(1, {a, b}), 2);
	Receive(CommandGroup(0, {a}), 2);
	Receive(CommandGroup(1, {a, b}), 2); // a duplicate
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{0, 1, 1, 2}));
	access->CollectTurn();
	EXPECT_EQ(access->slotSequence()[1], 3) << "three groups, three steps, whatever their sizes";
	std::vector<i32> collected;
	for (const STurnRecord& record : access->turns())
	{
		if ((record.slot & 15) == 1)
		{
			collected.push_back(record.sequence);
		}
	}
	EXPECT_EQ(collected, (std::vector<i32>{0, 1, 1, 2}));
	Receive(CommandGroup(0, {a}), 2);
	EXPECT_TRUE(SequencesOf(access->queue(), 1).empty()) << "a group already in a turn is not taken again";
}

TEST_F(CNetTurnEngineTest, HostBelievesNoGroupFarAheadAndAsksForAFewMissingGroupsAtATime)
{
	MakeEngine(true, 1);
	const std::vector<u8> a = ModelOrder(1, 1, {0});
	// A group or a report billions of numbers ahead would have the host ask for every number in between.
	Receive(CommandGroup(0x7FFFFFF0, {a}), 2);
	std::vector<u8> report;
	PutMessage(report, eMessageTurnMark, U32Bytes({0, 0x7FFFFFF0}));
	Receive(report, 2);
	EXPECT_TRUE(SequencesOf(access->queue(), 1).empty()) << "neither is believed";

	// A real gap: group 300 arrived, 0 to 299 did not; they are asked for a few at a time, from the first.
	Receive(CommandGroup(300, {a}), 2);
	EXPECT_EQ(SequencesOf(access->queue(), 1), (std::vector<i32>{300}));
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	const auto resend = std::find_if(sent.begin(), sent.end(), [](const SMessageView& m) { return m.kind == -2; });
	ASSERT_NE(resend, sent.end());
	u8 slot = 0;
	std::vector<u32> asked;
	ASSERT_TRUE(ParseCommandResend(*resend, slot, asked));
	ASSERT_EQ(asked.size(), 64u);
	EXPECT_EQ(asked.front(), 0u);
	EXPECT_EQ(asked.back(), 63u);
}

TEST_F(CNetTurnEngineTest, ClientTakesAHoldAtAnyTurnNumberWithoutOverflow)
{
	for (const u32 turn : {0x72000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
	{
		MakeEngine(false, 2);
		std::vector<u8> hold;
		PutMessage(hold, eMessageStatus, U32Bytes({eStatusHold, turn}));
		Receive(hold, 1);
		EXPECT_NE(access->flags() & eNetHolding, 0u) << turn;
		// The look-ahead works out ticks from the held turn: the sanitizers of the test build would stop an overflow.
		std::vector<u8> buffer;
		(void)Built(buffer);
		for (int tick = 0; tick < 4; ++tick)
		{
			session->NetworkTick();
		}
	}
}

TEST_F(CNetTurnEngineTest, HostBuildsAnEmptyRecordForAQuietTurnAndFreesTurnsAllHaveReported)
{
	MakeEngine(true, 1);
	access->CollectTurn(); // turn 1
	std::vector<u8> buffer;
	std::vector<SMessageView> sent = Built(buffer);
	ASSERT_FALSE(sent.empty());
	EXPECT_EQ(sent[0].kind, 1);
	std::vector<STurnRecordView> records;
	ASSERT_TRUE(ParseTurnGroup(sent[0], records));
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0].size, 0u);
	EXPECT_EQ(records[0].slot, 0u);
	session->NetworkTick(); // the host runs its turns at its own pace; mark the run
	for (STurnRecord& record : access->turns())
	{
		record.acknowledged |= 1;
	}
	for (u32 player : {2u, 3u, 4u})
	{
		std::vector<u8> report;
		PutMessage(report, eMessageTurnMark, U32Bytes({1, 0xFFFFFFFF}));
		Receive(report, player);
	}
	EXPECT_TRUE(access->turns().empty());
}

TEST_F(CNetTurnEngineTest, ForgedAndMalformedPacketsAreRefusedWhole)
{
	MakeEngine(false, 2);
	auto& turns = access->turns();
	const std::vector<i32> before = TurnsOf(turns);
	std::vector<u8> good = TurnGroup(1, {{0, 0, {1, 2, 3}}});
	std::vector<u8> longer = good;
	longer[0] = static_cast<u8>(longer.size() + 1); // a length beyond what arrived
	std::vector<u8> shorter = good;
	shorter[0] = 7; // below the header
	std::vector<u8> badRecord = good;
	badRecord[8] = 200; // a record length beyond its group
	std::vector<u8> bundle;
	PutMessage(bundle, eMessageBundle, good);
	std::vector<u8> badBundle = bundle;
	PutMessage(badBundle, eMessageTurnMark, {1}); // a good turn then a cut message: nothing of it is taken
	std::vector<u8> freed;
	PutMessage(freed, eMessageTurnMark, U32Bytes({100}));
	std::vector<u8> hold;
	PutMessage(hold, eMessageStatus, U32Bytes({eStatusHold, 99}));
	std::vector<u8> chunk;
	PutMessage(chunk, eMessageChunk, U32Bytes({1, 0, 0xFFFFFFFF}));
	struct SCase
	{
		const char* what;
		std::vector<u8> bytes;
		u32 sender;
	};
	const SCase cases[] = {
		{"a turn from a client", good, 3},
		{"a turn bundled by a client", bundle, 4},
		{"a length beyond the packet", longer, NetServerPlayer},
		{"a length below the header", shorter, NetServerPlayer},
		{"a record beyond its group", badRecord, NetServerPlayer},
		{"a bundle with a cut message", badBundle, NetServerPlayer},
		{"freed turns from a client", freed, 3},
		{"a hold from a client", hold, 3},
		{"a packet of three bytes", {8, 0, 0}, NetServerPlayer},
	};
	for (const SCase& c : cases)
	{
		Receive(c.bytes, c.sender);
		EXPECT_EQ(TurnsOf(turns), before) << c.what;
		EXPECT_EQ(access->slotSequence()[0], 1) << c.what << " changed the turn limit";
	}
	// While the host is lost, only the host the network layer announces takes over: not the first sender.
	access->flags() |= eNetHostLost;
	Receive(hold, 3);
	EXPECT_EQ(session->HostPlayerId(), NetServerPlayer);
	EXPECT_EQ(access->slotSequence()[0], 1);

	// The host hears commands and reports only from players of its table with a slot.
	MakeEngine(true, 1);
	Receive(CommandGroup(0, {ModelOrder(1, 1, {0})}), 9);
	std::vector<u8> report;
	PutMessage(report, eMessageTurnMark, U32Bytes({0, 7}));
	Receive(report, 9);
	EXPECT_TRUE(access->queue().empty());
	std::vector<u8> cutReport;
	PutMessage(cutReport, eMessageTurnMark, U32Bytes({0}));
	Receive(cutReport, 2);
	EXPECT_TRUE(access->queue().empty()) << "a turn report without its sequence";
}

TEST_F(CNetTurnEngineTest, AMigrationAnswerIsReadWithinItsBoundsAndDepartedSlotsCountAsAnswered)
{
	MakeEngine(false, 2);
	// Player 1 (the host) left; this client becomes the host while players 3 and 4 are still to answer.
	SNetMessage destroyed;
	destroyed.system = eNetSysDestroyPlayer;
	destroyed.player = NetServerPlayer;
	destroyed.playerFlags = NetPlayerServer;
	session->ReceiveSystem(destroyed);
	SNetMessage host;
	host.system = eNetSysHost;
	host.player = 2;
	session->ReceiveSystem(host);
	EXPECT_EQ(session->Flags() & 0xFF, eStateHostGame);
	EXPECT_NE(session->Flags() & eNetHostLost, 0u);
	EXPECT_EQ(access->slotSequence()[2], SlotUnanswered);
	EXPECT_NE(session->AbsentSlots() & 1, 0) << "the old host's slot is absent";

	// Slot 2 answers with two pending commands after the end mark: read and not looped on.
	std::vector<u8> answer;
	CMessageWriter writer(answer);
	const size_t start = writer.Begin(eMessageStatus);
	writer.U32(eStatusResync);
	writer.End(writer.Begin(eMessageBundle));
	writer.U32(4);
	for (int n = 0; n < 2; ++n)
	{
		const size_t record = writer.BeginRecord();
		writer.Bytes("cmd", 3);
		writer.EndRecord(record);
	}
	writer.End(start);
	Receive(answer, 3);
	EXPECT_EQ(access->slotSequence()[2], 4);
	EXPECT_NE(session->Flags() & eNetHostLost, 0u) << "slot 3 has not answered";
	// A cut answer is refused.
	std::vector<u8> cut = answer;
	cut[0] = static_cast<u8>(cut[0] - 2);
	cut.erase(cut.end() - 2, cut.end());
	access->slotSequence()[2] = SlotUnanswered;
	Receive(cut, 3);
	EXPECT_EQ(access->slotSequence()[2], SlotUnanswered);
	Receive(answer, 3);
	// Slot 3 leaves before answering: the migration ends without it.
	SNetMessage left;
	left.system = eNetSysDestroyPlayer;
	left.player = 4;
	session->ReceiveSystem(left);
	EXPECT_EQ(session->Flags() & eNetHostLost, 0u);
	EXPECT_NE(session->AbsentSlots() & 8, 0);
}

// The old host ran every turn it sent, and a client that does not come back to answer may have run them too: after a
// host change the turns of the old host that a machine holds, from where it stands on and without a gap, are played as
// they stand. The new host restarts past them; a client keeps those below the restart turn, and its own commands in
// them are not queued to be sent a second time.
TEST_F(CNetTurnEngineTest, AfterAHostChangeTheOldHostsTurnsThatAMachineHoldsArePlayedAsTheyStand)
{
	struct SCase
	{
		bool newHost; // the local player 2 takes over; else the local player 3 hears of player 2's take-over
		i32 restart;  // the new host's restart turn, told to the client
		std::vector<i32> held;
		std::vector<i32> kept;
		i64 queued; // the own command back in the queue
	};
	// The own command stands in turn 3; the machine has run nothing of these turns yet.
	const SCase cases[] = {
		{true, 5, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
		{true, 3, {1, 2, 4}, {1, 2}, 0}, // past a gap: the new host makes turn 3 and what follows
		{true, 1, {2, 3}, {}, 1},        // turn 1 missing: nothing held from its own position on
		{false, 5, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
		{false, 3, {1, 2, 3, 4}, {1, 2}, 1},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << (c.newHost ? "new host" : "client") << ", restart " << c.restart);
		TearDown();
		MakeEngine(false, c.newHost ? 2 : 3);
		const u8 own = c.newHost ? 1 : 2;
		auto& turns = access->turns();
		turns.clear();
		for (i32 turn : c.held)
		{
			turns.push_back({turn, turn, turn == 3 ? own : u8(0), 0, {u8(turn)}});
		}
		access->nextDelivery() = 0;
		access->nextSequence() = 1;
		SNetMessage destroyed;
		destroyed.system = eNetSysDestroyPlayer;
		destroyed.player = NetServerPlayer;
		destroyed.playerFlags = NetPlayerServer;
		session->ReceiveSystem(destroyed);
		if (c.newHost)
		{
			SNetMessage host;
			host.system = eNetSysHost;
			host.player = 2;
			session->ReceiveSystem(host);
			EXPECT_EQ(access->migrationTurn(), c.restart);
		}
		else
		{
			access->hostPlayer() = 2;
			std::vector<u8> migrate;
			PutMessage(migrate, eMessageStatus, U32Bytes({eStatusMigrate, static_cast<u32>(c.restart)}));
			Receive(migrate, 2);
		}
		EXPECT_EQ(TurnsOf(turns), c.kept);
		EXPECT_EQ(std::count_if(access->queue().begin(), access->queue().end(),
								[](const SCommandEntry& entry) { return entry.data == std::vector<u8>{3}; }),
				  c.queued);
	}
}

TEST_F(CNetTurnEngineTest, ConsoleVariablesReachTheSessionAndRegisterOnce)
{
	MakeEngine(false, 2);
	CConsole console;
	EXPECT_EQ(session->RegisterNetworkVariables(console), 5);
	access->flags() &= ~eNetSync;
	(void)console.ExecuteConsoleLine("Network.Sync = 1");
	EXPECT_NE(session->Flags() & eNetSync, 0u);
	EXPECT_EQ(session->Flags() & 0xFF, eStateClientGame) << "only the synchronisation bit is the variable's";
	(void)console.ExecuteConsoleLine("Network.Up = 80");
	EXPECT_EQ(session->settings.up, 80);
	// A second registration stops at "Network.Sync", and the first stays in force.
	SNetTestPeer& other = AddPeer();
	EXPECT_EQ(other.session->RegisterNetworkVariables(console), 0);
	(void)console.ExecuteConsoleLine("Network.Down = -40");
	EXPECT_EQ(session->settings.down, -40);
	EXPECT_EQ(other.session->settings.down, -25);
}

TEST_F(CNetTurnEngineTest, AHostWaitsForALaggingPlayerAndDropsHimOnlyAfterTheTimeOut)
{
	MakeEngine(true, 1);
	// Turns 1..120 that every slot but 1 (player 2) has; the game is at turn 125.
	auto& turns = access->turns();
	turns.clear();
	for (i32 turn = 1; turn <= 120; ++turn)
	{
		turns.push_back({turn, turn, 0, static_cast<u16>(0xFFFF & ~2u), {}});
	}
	access->currentTurn() = 125;
	access->nextDelivery() = 125;
	access->flags() &= ~eNetHolding;
	access->turnTicksLeft() = 1;
	access->HostTickCheck();
	EXPECT_NE(session->Flags() & eNetHolding, 0u) << "more than 100 turns behind: the host holds";
	std::vector<std::string> lines;
	session->TakeChatLines(lines);
	EXPECT_EQ(lines, (std::vector<std::string>{"Waiting for player 1"}));

	const u64 now = peers.back().game->Now();
	access->waitStartTime() = now - 450000000 + 10000000; // 44 s ago
	EXPECT_EQ(access->DropLaggingPlayer(NoSlot), 0);
	EXPECT_EQ(session->AbsentSlots() & 2, 0) << "dropped before the time-out";
	access->waitStartTime() = now - 460000000; // 46 s ago
	turns.front().turn = 30;                   // the oldest incomplete record only 95 turns behind
	for (STurnRecord& record : turns)
	{
		record.turn = std::max(record.turn, 30);
	}
	EXPECT_EQ(access->DropLaggingPlayer(NoSlot), 0);
	EXPECT_EQ(session->AbsentSlots() & 2, 0) << "dropped while less than 101 turns behind";
	turns.front().turn = 24;
	EXPECT_EQ(access->DropLaggingPlayer(NoSlot), 0);
	EXPECT_NE(session->AbsentSlots() & 2, 0);
	EXPECT_TRUE(turns.empty()) << "the dropped slot acknowledges everything";
	ASSERT_FALSE(access->queue().empty());
	EXPECT_EQ(access->queue().back().data[0], ModelPlayerLeft) << "the player-left command goes into a turn";
	EXPECT_EQ(access->queue().back().data[8], 1);
	EXPECT_EQ(session->PlayerTable().size(), 3u);
}

// The host once ended a pause at any client's request and paused at any client's: a player who did not pause could
// end another's pause, or stop every machine outside the turns with no pause anybody could end.
TEST_F(CNetTurnEngineTest, APauseRequestedByAClientIsEndedOnlyByItsResume)
{
	MakeEngine(false, 2); // slot 1: the pauser
	CNetSession& pauser = *session;
	SNetSessionAccess pauserAccess{pauser};
	MakeEngine(false, 3); // slot 2
	CNetSession& other = *session;
	SNetSessionAccess otherAccess{other};
	MakeEngine(true, 1);
	CNetSession& host = *session;
	SNetSessionAccess hostAccess{host};
	// The pause request in the packet @p client would send now, handed to the host as from player @p player; -1 when
	// the packet carries none.
	auto sendPauseState = [&](SNetSessionAccess& client, u32 player) -> i32
	{
		std::vector<u8> buffer(8);
		client.BuildPacket(buffer);
		std::vector<SMessageView> messages;
		if (!ParseGamePacket(buffer.data() + 8, static_cast<u32>(buffer.size() - 8), messages))
		{
			return -1;
		}
		for (const SMessageView& message : messages)
		{
			if (message.kind == eMessageStatus && message.size == 5 && message.data[0] == eStatusPause)
			{
				host.ReceivePacket(buffer.data() + 8, static_cast<u32>(buffer.size() - 8), player);
				return message.data[4];
			}
		}
		return -1;
	};
	EXPECT_EQ(sendPauseState(pauserAccess, 2), -1) << "no request while neither bit is set";
	pauser.SetNetworkPause(1);
	EXPECT_EQ(sendPauseState(pauserAccess, 2), -1) << "both bits set: the pause is in force, nothing to ask";

	// Requests written by hand, as a hostile peer sends them: (player, state).
	auto forgePauseState = [&](u32 player, u8 state)
	{
		std::vector<u8> request;
		CMessageWriter writer(request);
		const size_t start = writer.Begin(eMessageStatus);
		writer.U32(eStatusPause);
		writer.Byte(state);
		writer.End(start);
		host.ReceivePacket(request.data(), static_cast<u32>(request.size()), player);
	};
	forgePauseState(3, 1);
	forgePauseState(2, 1);
	EXPECT_EQ(host.Flags() & eNetPaused, 0u) << "a pause begins only with its command's turn";

	// The pause command of slot 1 ran on the host.
	host.SetNetworkPause(1);
	hostAccess.pauserSlot() = 1;
	other.SetNetworkPause(1);
	other.SetNetworkPause(0);
	EXPECT_EQ(sendPauseState(otherAccess, 3), 0) << "the other player's key asks for the end";
	forgePauseState(1, 0); // the host's own player id: its slot 0 did not pause either
	forgePauseState(9, 0); // not a player of the table
	EXPECT_NE(host.Flags() & eNetPaused, 0u) << "only the pauser's request ends the pause";
	pauser.SetNetworkPause(0);
	EXPECT_EQ(sendPauseState(pauserAccess, 2), 0) << "the pauser's resume asks the host to end the pause";
	EXPECT_EQ(host.Flags() & eNetPaused, 0u);
}

TEST(NetConnectionsTest, SerialChoicesFollowThePortsMaskAndTheBaudRateList)
{
	struct SCase
	{
		u8 mask;
		std::vector<u32> open;
		std::vector<std::string> offered;
	};
	const SCase cases[] = {
		{0x00, {1, 3}, {"COM1", "COM3"}},             // what opens
		{0x0F, {1, 2, 3, 4}, {}},                     // all hidden
		{0xF0, {}, {"COM1", "COM2", "COM3", "COM4"}}, // all shown
		{0x08 | 0x10, {1, 2}, {"COM2", "COM4"}},      // COM1 hidden, COM4 shown without opening
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(SerialPortChoices(c.mask, c.open), c.offered) << "mask " << int(c.mask);
	}
	EXPECT_EQ(BaudRateChoices("9600;abc;0;0x4B00;"), (std::vector<std::string>{"9600", "19200"}));
	EXPECT_EQ(BaudRateChoices(DefaultBaudRates).size(), 15u);
	EXPECT_EQ(BaudRateChoices("96 00;;1200x"), std::vector<std::string>{}) << "only whole numbers";
}

TEST_F(CNetTurnEngineTest, ALobbyGameReportsItsPlayOnceAfterThreeMinutes)
{
	for (const bool lobby : {true, false})
	{
		MakeEngine(true, 1);
		access->absentMask() = 0xFFFE; // alone: every turn completes as the host runs it
		if (lobby)
		{
			access->flags() |= eNetLobby;
		}
		CModelGame& game = *peers.back().game;
		for (u32 tick = 0; tick < 2 * 1900; ++tick)
		{
			session->NetworkTick();
			game.Tick();
		}
		EXPECT_EQ(game.lobbyLines, lobby ? 1u : 0u);
		if (lobby)
		{
			// In the tick that runs turn 1,799 (20 ticks a second, 2 a turn), before the game's own part of it.
			EXPECT_EQ(game.lobbyLineTick + 1, 2u * 1799);
		}
	}
}
