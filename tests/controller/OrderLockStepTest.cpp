#include "OrderFixture.h"
#include "app/GameThread.h"
#include "controller/InterfaceMessages.h"
#include "controller/MissionStatistics.h"
#include "game/Player.h"
#include "gui/WindowManager.h"
#include "interface/MessageList.h"
#include "net/OrderMessage.h"
#include "world/Command.h"
#include "world/UnitDesign.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** The network of one session in one process: the messages of the turn being collected, in sending order. */
struct SLsBus
{
	struct SMessage
	{
		i32 sender;
		std::vector<u8> bytes;
	};
	std::vector<SMessage> turn;
};

/** One machine's view of the session: what it sends goes on the bus; what the session commands do is recorded. */
class CLsLink : public CControllerLink
{
public:
	SLsBus* bus = nullptr;
	i32 me = 0;
	i32 host = 0;
	u32 flags = eSessionRunning;
	i32 paused = 0;
	u32 rate = 20;
	u32 ticksPerTurn = 0;
	u32 keepAlive = 0;
	std::vector<i32> left;

	u32 SessionFlags() override { return flags; }
	i32 HostPlayer() override { return host; }
	void QueueNetworkMessage(const u8* message, u32 length) override
	{
		bus->turn.push_back({me, std::vector<u8>(message, message + length)});
	}
	i32 IsGamePaused() override { return paused; }
	void PauseGame(i32 pause) override { paused = pause; }
	void SetNetworkPause(i32 pause) override { paused = pause; }
	u32 GetTickRate() override { return rate; }
	/** The interface's step, on this link's own rate. */
	u32 StepGameSpeed(i32 key, i32 everyMachine) override
	{
		const u32 programRate = ::GetTickRate();
		::SetTickRate(rate);
		rate = CControllerLink::StepGameSpeed(key, everyMachine);
		::SetTickRate(programRate);
		return rate;
	}
	void SetNetTicksPerTurn(u32 ticks) override { ticksPerTurn = ticks; }
	void SetNetKeepAliveInterval(u32 ticks) override { keepAlive = ticks; }
	void RemoveLeftPlayer(i32 index) override { left.push_back(index); }
	i32 exchangeComplete = 1;
	std::vector<u32> scriptsSent; ///< first words of the script GUIDs sent ahead of orders
	i32 IsContentExchangeComplete() override { return exchangeComplete; }
	void SendPendingUnitScript(const GUID& guid) override
	{
		scriptsSent.push_back(guid.Data1);
		bus->turn.push_back({me, {6}});
	}

	/** What the session commands left, for comparing machines. */
	std::string State() const
	{
		std::ostringstream out;
		out << "paused " << paused << " rate " << rate << " turn " << ticksPerTurn << " alive " << keepAlive << " left";
		for (i32 index : left)
		{
			out << " " << index;
		}
		return out.str();
	}
};

/**
 * Three machines of one network game, the local players 0, 1 and 2; machine 0 hosts. They share one world, so each
 * machine's effect on it is taken (and the queues emptied) before the next machine applies the same turn.
 */
class COrderLockStepTest : public COrderWorldTest
{
protected:
	static constexpr i32 Machines = 3;
	SLsBus bus;
	CLsLink links[Machines];
	CGameController controllers[Machines];

	void SetUp() override
	{
		COrderWorldTest::SetUp();
		CreateMessageList(); // the notices go there, not to the output
		InterfaceMessageWriter = &AddInterfaceMessage;
		for (i32 m = 0; m < Machines; ++m)
		{
			links[m].bus = &bus;
			links[m].me = m;
			links[m].flags = eSessionRunning | (m == 0 ? 0u : eSessionClient);
			controllers[m].link = &links[m];
			controllers[m].localPlayer = levelPlayers[m];
		}
	}

	void TearDown() override
	{
		for (CGameController& controller : controllers)
		{
			Deselect(controller);
		}
		InterfaceMessageWriter = nullptr;
		DestroyMessageList();
		COrderWorldTest::TearDown();
	}

	/** The orders queued on every level player, one line each; the queues are emptied. */
	std::vector<std::string> TakeQueuedOrders()
	{
		std::vector<std::string> lines;
		for (i32 n = 0; n < 4; ++n)
		{
			for (CQueuedOrder& order : levelPlayers[n]->orderQueue)
			{
				std::ostringstream line;
				line << "player " << n;
				if (order.kind != CQueuedOrder::eCommand)
				{
					line << " design " << order.kind << " '" << order.design.name.Text() << "'";
				}
				else
				{
					const CCommand& c = *order.command;
					line << " kind " << c.kind << " bytes " << i32(c.cellX) << "," << i32(c.cellY) << ","
						 << i32(c.cellLayer) << " value " << c.value << " target "
						 << (c.target ? static_cast<CMapObject*>(c.target)->objectId : -1) << " units";
					for (CWorldObject* unit : order.units)
					{
						line << " " << static_cast<CMapObject*>(unit)->objectId;
					}
				}
				lines.push_back(line.str());
			}
			levelPlayers[n]->orderQueue.SetSize(0, -1, 1);
		}
		return lines;
	}

	/** Delivers the turn to every machine and answers what it queued, after checking that all machines agree on
	 * the queued orders and on the session's state. */
	std::vector<std::string> DeliverTurn()
	{
		const std::vector<SLsBus::SMessage> turn = bus.turn;
		bus.turn.clear();
		std::vector<std::string> first;
		for (i32 m = 0; m < Machines; ++m)
		{
			for (const SLsBus::SMessage& message : turn)
			{
				controllers[m].ApplyNetworkMessage(message.bytes.data(), static_cast<u32>(message.bytes.size()),
												   message.sender);
			}
			const std::vector<std::string> queued = TakeQueuedOrders();
			if (m == 0)
			{
				first = queued;
			}
			EXPECT_EQ(queued, first) << "machine " << m << " applied the turn differently";
			EXPECT_EQ(links[m].State(), links[0].State()) << "machine " << m;
		}
		return first;
	}

	/** Issues a command of @p kind with first byte @p byte and value @p value on machine @p m. */
	void Order(i32 m, u16 kind, u8 byte = 0, i32 value = 0, CWorldObject* target = nullptr)
	{
		CCommand* command = new CCommand(kind);
		command->cellX = byte;
		command->value = value;
		command->SetTarget(target);
		controllers[m].IssueCommand(command);
		command->Release();
	}

	static std::string Line(i32 player, i32 kind, i32 byte, i32 value, i32 target, const std::vector<i32>& units)
	{
		std::ostringstream line;
		line << "player " << player << " kind " << kind << " bytes " << byte << ",0,0 value " << value << " target "
			 << target << " units";
		for (i32 unit : units)
		{
			line << " " << unit;
		}
		return line.str();
	}
};

TEST_F(COrderLockStepTest, OrdersActOnlyWithTheirTurnAndReachTheSameUnitsEverywhere)
{
	CMovingUnit* a = Tank(0, 10, 10);
	CMovingUnit* b = Tank(0, 11, 10);
	CMovingUnit* c = Tank(1, 20, 20);
	const i32 ia = a->objectId, ib = b->objectId, ic = c->objectId;
	Select(controllers[0], {a, b});
	Select(controllers[1], {c});

	Order(0, 7, 5);
	Order(0, 7, 6);
	Order(1, 11);
	ASSERT_EQ(bus.turn.size(), 3u);
	EXPECT_EQ(bus.turn[0].bytes.size(), 48u) << "the first order carries both ids";
	EXPECT_EQ(bus.turn[1].bytes.size(), 40u) << "the same selection again is sent as -1";
	EXPECT_TRUE(TakeQueuedOrders().empty()) << "the sender does not touch the game before the turn";

	EXPECT_EQ(DeliverTurn(), (std::vector<std::string>{Line(0, 7, 5, 0, -1, {ia, ib}), Line(0, 7, 6, 0, -1, {ia, ib}),
													   Line(1, 11, 0, 0, -1, {ic})}));

	// A member that left the world is dropped from the selection: the list differs and is sent in full.
	b->ClearAttached();
	Order(0, 7, 7);
	EXPECT_EQ(bus.turn[0].bytes.size(), 44u);
	EXPECT_EQ(DeliverTurn(), (std::vector<std::string>{Line(0, 7, 7, 0, -1, {ia})}));
	EXPECT_EQ((*controllers[0].GetSelection())->count, 1);
}

TEST_F(COrderLockStepTest, AnOrderWhoseTargetIsGoneIsDroppedEverywhereButItsUnitsStay)
{
	CMovingUnit* a = Tank(0, 10, 10);
	CMovingUnit* b = Tank(0, 11, 10);
	CMovingUnit* enemy = Tank(2, 30, 30);
	Select(controllers[0], {a});
	Order(0, 5); // machine 0's last sent list: a
	(void)DeliverTurn();

	Select(controllers[0], {b});
	Order(0, 8, 0, 0, enemy);        // carries b
	Order(0, 11);                    // -1: b
	RemoveObjectId(enemy->objectId); // the target died while the turn was under way
	EXPECT_EQ(DeliverTurn(), (std::vector<std::string>{Line(0, 11, 0, 0, -1, {b->objectId})}));
}

TEST_F(COrderLockStepTest, SessionCommandsActAtOnceOnEveryMachine)
{
	// Machine 1 pauses: nothing happens before the turn, then every machine pauses.
	controllers[1].TogglePause();
	EXPECT_EQ(links[1].paused, 0);
	(void)DeliverTurn();
	EXPECT_EQ(links[2].paused, 1);
	EXPECT_EQ(controllers[1].pausedByMe, 1);
	EXPECT_EQ(controllers[1].pauseCount, 1);
	for (CLsLink& link : links)
	{
		link.paused = 0;
	}
	controllers[1].RefreshAfterNetworkPause(1);
	for (CGameController& controller : controllers)
	{
		controller.RefreshAfterNetworkPause(1);
	}

	// Speed, network settings from the host; a client's setting is not sent.
	Order(2, 155);
	controllers[0].SendTicksPerTurn(4);
	controllers[0].SendKeepAliveInterval(90);
	controllers[1].SendTicksPerTurn(9);
	EXPECT_EQ(bus.turn.size(), 3u);
	(void)DeliverTurn();
	EXPECT_EQ(links[1].State(), "paused 0 rate 25 turn 4 alive 90 left");

	Order(1, 156);
	Order(1, 156);
	Order(1, 156);
	Order(1, 156);
	Order(1, 156);
	controllers[0].SendPlayerLeft(3);
	(void)DeliverTurn();
	EXPECT_EQ(links[2].State(), "paused 0 rate 5 turn 4 alive 90 left 3") << "the speed stops at 5";
	Order(1, 157);
	(void)DeliverTurn();
	EXPECT_EQ(links[0].rate, 20u);
}

// A player who ends his game announces his own departure, which every machine runs at one turn; the host's drop of
// the same player once he is gone removes nothing more. The machine whose last other human player leaves keeps the
// figures of that turn for its statistics screen, whatever its player does after it.
TEST_F(COrderLockStepTest, APlayerAnnouncesHisOwnDepartureAndTheLastDepartureKeepsTheEndFigures)
{
	for (i32 n = 0; n < 4; ++n)
	{
		levelPlayers[n]->player->kind = n < Machines ? 1 : 2; // player 3 is a computer player
	}
	ForgetNetworkGameEndStatistics();
	EXPECT_EQ(controllers[1].LeaveNetworkGame(), 0) << "the leaver waits for the turn of his departure";
	EXPECT_EQ(controllers[1].LeaveNetworkGame(), 0);
	EXPECT_EQ(bus.turn.size(), 1u) << "his departure is sent once";
	controllers[0].SendPlayerLeft(1); // the host's drop, once he is gone
	(void)DeliverTurn();
	EXPECT_EQ(links[2].State(), "paused 0 rate 20 turn 0 alive 0 left 1") << "one departure, run once";
	EXPECT_EQ(controllers[1].LeaveNetworkGame(), 1) << "his departure ran: he may go";
	ForgetNetworkGameEndStatistics();

	// Player 2 leaves too: on the host the last other human player is gone, and its game's end is this turn.
	controllers[2].SendPlayerLeft(2);
	ASSERT_EQ(bus.turn.size(), 1u);
	const SLsBus::SMessage departure = bus.turn.front();
	bus.turn.clear();
	i32& built = levelPlayers[0]->statistics.words[CPlayerStatistics::eBuildingsBuilt];
	built = 3;
	controllers[0].ApplyNetworkMessage(departure.bytes.data(), static_cast<u32>(departure.bytes.size()),
									   departure.sender);
	ASSERT_TRUE(NetworkGameEndStatisticsTaken());
	built = 7; // the host plays on alone
	EXPECT_EQ(controllers[0].LeaveNetworkGame(), 1) << "the last player goes at once";
	CollectMissionStatistics(1);
	ASSERT_FALSE(GetMissionStatistics().players.empty());
	EXPECT_EQ(GetMissionStatistics().players[0].words[CPlayerStatistics::eBuildingsBuilt], 3);
	EXPECT_EQ(GetMissionStatistics().count, 1);
	ForgetNetworkGameEndStatistics();
	ClearMissionStatistics();
}

TEST_F(COrderLockStepTest, EachPlayerPausesFiveTimesAtMost)
{
	for (i32 round = 0; round < 5; ++round)
	{
		controllers[2].TogglePause();
		(void)DeliverTurn();
		ASSERT_EQ(links[0].paused, 1) << "pause " << round + 1;
		controllers[2].TogglePause(); // the pauser ends his pause through the network layer
		EXPECT_EQ(links[2].paused, 0);
		for (i32 m = 0; m < Machines; ++m)
		{
			links[m].paused = 0;
			controllers[m].RefreshAfterNetworkPause(1);
		}
	}
	controllers[2].TogglePause();
	EXPECT_TRUE(bus.turn.empty()) << "the sixth request is refused where it is made";

	// A forged sixth pause from the same sender is refused on every machine.
	CCommand pause(154);
	pause.cellX = 1;
	std::vector<u8> bytes;
	const u32 length = WriteOrderMessage(bytes, pause, 2, 0, -1, nullptr);
	bus.turn.push_back({2, std::vector<u8>(bytes.begin(), bytes.begin() + length)});
	(void)DeliverTurn();
	EXPECT_EQ(links[1].paused, 0);
}

TEST_F(COrderLockStepTest, ForgedAndMalformedMessagesAreRefusedOnEveryMachine)
{
	(void)Tank(3, 5, 5); // takes id 0, which names no target
	CMovingUnit* own0 = Tank(0, 10, 10);
	CMovingUnit* own1 = Tank(1, 20, 20);
	const u32 id0 = IdOf(own0), id1 = IdOf(own1);
	struct SCase
	{
		const char* what;
		i32 sender;
		u16 kind;
		u8 bytes[4];
		u32 target;
		std::vector<u32> units;
		i32 cut; ///< bytes taken off the end (negative: the unit count is overwritten with -cut - 100)
		std::vector<std::string> queued;
	};
	const std::string own1Line = "player 1 kind 291 bytes 0,0,0 value 0 target -1 units " + std::to_string(id1);
	const SCase cases[] = {
		{"shorter than the header", 1, 11, {}, 0, {}, 1, {}},
		{"fewer ids than counted", 1, 11, {}, 0, {id1, id1}, 4, {}},
		{"a unit count below -1", 1, 11, {}, 0, {}, -102, {}},
		{"ticks per turn from a client", 1, 158, {}, 0, {}, 0, {}},
		{"keep-alive from a client", 2, 159, {}, 0, {}, 0, {}},
		{"a player removed by a client", 1, 160, {3}, 0, {}, 0, {}},
		{"war declared for another player", 1, 285, {0, 2}, 0, {}, 0, {}},
		{"an alliance asked for another player", 2, 287, {0, 1}, 0, {}, 0, {}},
		{"an answer given for another player", 1, 288, {2, 0, 0, 1}, 0, {}, 0, {}},
		{"a refit of another player's unit", 1, 283, {0, 1}, id0, {}, 0, {}},
		{"a part of another player's unit", 1, 284, {}, id0, {}, 0, {}},
		{"a script set on other players' units", 1, 291, {}, 0, {id0, id1}, 0, {own1Line}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CCommand command(c.kind);
		command.cellX = c.bytes[0];
		command.cellY = c.bytes[1];
		command.cellLayer = c.bytes[2];
		command.cell2X = c.bytes[3];
		command.value = 7; // what a forged setting would set
		std::vector<u8> bytes;
		u32 length = WriteOrderMessage(bytes, command, static_cast<u8>(c.sender), c.target,
									   static_cast<i32>(c.units.size()), c.units.data());
		if (c.cut > 0)
		{
			length -= static_cast<u32>(c.cut);
		}
		else if (c.cut < 0)
		{
			const i16 count = static_cast<i16>(-c.cut - 100);
			std::memcpy(bytes.data() + 36, &count, 2);
		}
		bus.turn.push_back({c.sender, std::vector<u8>(bytes.begin(), bytes.begin() + length)});
		EXPECT_EQ(DeliverTurn(), c.queued);
		EXPECT_EQ(links[0].State(), "paused 0 rate 20 turn 0 alive 0 left");
	}
}

TEST_F(COrderLockStepTest, DesignsTravelWithTheirNameCutToTheMessagesLimit)
{
	CUnitDesign design;
	design.chassis = 0x123;
	design.slots[2].part = 77;
	design.name = std::string(300, 'x').c_str();
	controllers[1].AddUnitDesign(design);
	ASSERT_EQ(bus.turn.size(), 1u);
	EXPECT_EQ(bus.turn[0].bytes.size(), 91u + 255u);
	EXPECT_EQ(bus.turn[0].bytes[0], 1);
	EXPECT_EQ(DeliverTurn(), (std::vector<std::string>{"player 1 design 1 '" + std::string(255, 'x') + "'"}));

	controllers[2].RemoveUnitDesign(design);
	bus.turn[0].bytes[84] = 0; // a name length of 256: more than a name may have
	bus.turn[0].bytes[85] = 1;
	bus.turn[0].bytes.resize(600);
	EXPECT_TRUE(DeliverTurn().empty());
}

TEST_F(COrderLockStepTest, UnitScriptsAndDesignsWaitForTheContentExchange)
{
	GUID script = {};
	links[1].exchangeComplete = 0;
	controllers[1].SetUnitScript(script);
	controllers[1].AddUnitDesign(CUnitDesign());
	EXPECT_TRUE(bus.turn.empty()) << "dropped before the exchange is complete";

	links[1].exchangeComplete = 1;
	controllers[1].SetUnitScript(script);
	script.Data1 = 0x5C;
	controllers[1].SetUnitScript(script);
	EXPECT_EQ(links[1].scriptsSent, std::vector<u32>{0x5C}) << "the null script needs no file";
	ASSERT_EQ(bus.turn.size(), 3u);
	EXPECT_EQ(bus.turn[1].bytes[0], 6) << "the file goes ahead of its order";
	EXPECT_EQ(controllers[1].scriptChangeFlag, 1);
}

TEST_F(COrderLockStepTest, OutsideASessionOrdersAreQueuedAtOnceAndAPausedGameRunsOneTick)
{
	CMovingUnit* a = Tank(0, 10, 10);
	Select(controllers[0], {a});
	links[0].flags = 0;
	links[0].paused = 1;
	Order(0, 11);
	EXPECT_TRUE(bus.turn.empty());
	EXPECT_EQ(TakeQueuedOrders(), (std::vector<std::string>{Line(0, 11, 0, 0, -1, {a->objectId})}));
	EXPECT_EQ(links[0].paused, 0);
	EXPECT_EQ(controllers[0].refreshAfterResumeCountdown, 0) << "the tick pauses again after the order's tick";

	controllers[0].TogglePause();
	EXPECT_EQ(links[0].paused, 1);
	controllers[0].refreshAfterResumeCountdown = 0;
	controllers[0].TogglePause();
	EXPECT_EQ(links[0].paused, 0);
	EXPECT_EQ(controllers[0].refreshAfterResumeCountdown, -1) << "the pause key resumes for good";
}
TEST_F(COrderLockStepTest, TheRestartItemAsksNothingInASessionAndSendsNothing)
{
	const i32 windows = TopLevelWindows.Count();
	for (i32 m = 0; m < Machines; ++m)
	{
		EXPECT_EQ(controllers[m].OnPanelMessage(nullptr, 273, 8196, 0), 0);
		EXPECT_EQ(TopLevelWindows.Count(), windows) << "machine " << m << " shows no restart question";
	}
	EXPECT_TRUE(bus.turn.empty()) << "no machine sends anything for it";
	EXPECT_EQ(TakeQueuedOrders(), std::vector<std::string>{}) << "nor queues an order";
}
} // namespace

TEST_F(COrderLockStepTest, OnlyThePauserEndsAPauseAndTheResumeOrderEndsItOnEveryMachine)
{
	controllers[1].TogglePause();
	(void)DeliverTurn();
	for (i32 m = 0; m < Machines; ++m)
	{
		ASSERT_EQ(controllers[m].networkPauser, 1);
	}
	// Machine 2 did not begin the pause: its pause key does nothing. Machine 1's asks the network layer to end it.
	controllers[2].TogglePause();
	EXPECT_EQ(links[2].paused, 1);
	controllers[1].TogglePause();
	EXPECT_EQ(links[1].paused, 0);
	EXPECT_TRUE(bus.turn.empty()) << "ending a pause is no order";
	// The host's session went on; its resume order (byte 0: 0) ends the pause at the same turn everywhere, and a
	// second pause may begin.
	for (CLsLink& link : links)
	{
		link.paused = 0;
	}
	// A resume order from a client, even the pauser, is forged: only the host writes it.
	for (const u8 client : {1, 2})
	{
		CCommand forged(154);
		std::vector<u8> bytes;
		const u32 length = WriteOrderMessage(bytes, forged, client, 0, -1, nullptr);
		bus.turn.push_back({client, std::vector<u8>(bytes.begin(), bytes.begin() + length)});
		(void)DeliverTurn();
		for (i32 m = 0; m < Machines; ++m)
		{
			EXPECT_EQ(controllers[m].networkPauser, 1) << "resume from " << i32(client) << ", machine " << m;
		}
	}
	CCommand resume(154);
	std::vector<u8> bytes;
	const u32 length = WriteOrderMessage(bytes, resume, 0, 0, -1, nullptr);
	bus.turn.push_back({0, std::vector<u8>(bytes.begin(), bytes.begin() + length)});
	(void)DeliverTurn();
	for (i32 m = 0; m < Machines; ++m)
	{
		EXPECT_EQ(controllers[m].networkPauser, -1) << "machine " << m;
	}
	EXPECT_EQ(controllers[1].pausedByMe, 0);
	controllers[2].TogglePause();
	(void)DeliverTurn();
	for (i32 m = 0; m < Machines; ++m)
	{
		EXPECT_EQ(controllers[m].networkPauser, 2) << "machine " << m;
		EXPECT_EQ(links[m].paused, 1) << "machine " << m;
	}
}
