#include "NetGamePeer.h"

#include "PipeRecords.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "controller/ControllerNetCalls.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "net/ControllerLink.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameLink.h"
#include "net/NetGameProgram.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Real time a peer may take for its whole life; the test process's deadline comes first. */
constexpr int PeerLifeSeconds = 300;
/** How long the game must have stood before a resumer presses the pause key (again, while it still stands). */
constexpr auto PauseStands = std::chrono::milliseconds(400);
constexpr auto PressAgain = std::chrono::milliseconds(2000);
/** When another player presses the key first, how much longer the pauser waits before its own press. */
constexpr auto OthersPressFirst = std::chrono::milliseconds(1500);

/** What the host tells the test process before the clients start: its port and session instance. */
struct SHostAddress
{
	u16 port = 0;
	u8 instance[16] = {};
};

/** Counts the order messages the session delivers to the controller. */
class CCountingGameLink : public CNetGameLink
{
public:
	u32 orders = 0;
	void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) override
	{
		orders += length > 0 && data[0] == 0 ? 1 : 0;
		CNetGameLink::ApplyNetworkMessage(data, length, slot);
	}
};

/** The first map object of player @p player, or null. */
CMapObject* FirstObjectOf(i32 player)
{
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		if (owner && owner->playerNumber == player)
		{
			return object;
		}
	}
	return nullptr;
}

/** Readable (data or its end) within @p ms. */
bool Readable(int fd, int ms)
{
	pollfd wait{fd, POLLIN, 0};
	return poll(&wait, 1, ms) == 1;
}

/**
 * One peer's whole life in a child process: host (@p address null) or join, wait for all players, start the
 * sample level as a network game, run the plan's ticks, giving an order through the controller now and then and
 * pressing the pause key as the plan says, and write each tick's record to @p out. When done, it answers the others
 * until @p release ends (all peers are done). Answers the exit code.
 */
int RunPeer(const SPeerPlan& plan, const SHostAddress* address, int hostOut, int out, int release)
{
	const auto end = Clock::now() + std::chrono::seconds(PeerLifeSeconds);
	const auto timeLeft = [&] { return Clock::now() < end; };
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	config.timeoutMs = plan.peerTimeoutMs;
	config.migrationMs = plan.migrationMs;
	config.loss.seed = 17 + (address ? 1u : 0u);
	config.loss.duplicatePerMille = plan.duplicatePerMille;
	config.loss.reorderPerMille = plan.reorderPerMille;
	std::memcpy(config.application, "OrvaleGamePeers", 16);
	std::unique_ptr<CNetContext> net = CNetContext::Create(config);
	if (!net)
	{
		return 10;
	}
	CCountingGameLink game;
	CNetSession session(*net, game);
	if (!address)
	{
		SNetSessionDesc desc;
		desc.name = "Peers";
		desc.maxPlayers = 4;
		SHostAddress own;
		if (net->Host(desc, "", "Host") != eNetOk || session.StartNetworkSession(true) != 1 ||
			net->GetSessionDesc(desc) != eNetOk)
		{
			return 11;
		}
		own.port = net->Port();
		std::memcpy(own.instance, desc.instance, 16);
		if (!WriteAll(hostOut, &own, sizeof own))
		{
			return 12;
		}
	}
	else
	{
		ENetResult joined = eNetConnecting;
		while (joined == eNetConnecting && timeLeft())
		{
			joined = net->Join("127.0.0.1", address->port, address->instance, "", "Peer");
			(void)session.NetworkPass(1);
		}
		if (joined != eNetOk || session.StartNetworkSession(false) != 1)
		{
			return 13;
		}
	}
	const SPeerRecord port{ePeerRecordPort, -1, net->Port(), 0};
	if (!WriteAll(out, &port, sizeof port))
	{
		return 16;
	}
	while (session.PlayerTable().size() < plan.players && timeLeft())
	{
		(void)session.NetworkPass(1);
	}
	if (session.PlayerTable().size() != plan.players)
	{
		return 14;
	}
	session.BeginNetworkGame();
	const i32 local = session.LocalSlot();

	CGameSetup setup;
	for (size_t n = 0; n < plan.players; ++n)
	{
		setup.SetPlayerSlot(static_cast<i32>(n), static_cast<u32>(n), 1 + static_cast<u32>(n % 2),
							static_cast<i32>(n) == local, nullptr, 0);
	}
	setup.SetLevel(SampleMissionGuid, 0, 15, 0, 1);
	WorldSemaphore.acquire();
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(1);
	// The network game reaches the controller, and the machines compare their states, as the program's start-up has it.
	SetNetControllerCalls(&GetControllerNetCalls());
	NetGameProgramHooks.stateHash = &HashSharedState;
	const i32 started = StartGameFromSetup(setup);
	// This loop is the game thread: the ticks run here, one by one.
	(void)StartStopGameThread(0);
	if (started)
	{
		game.Activate(session);
	}
	const bool prepared = !started || !GameController || !plan.onStart || plan.onStart(local);
	WorldSemaphore.release();
	if (!started || !GameController)
	{
		return 15;
	}
	if (!prepared)
	{
		return 20;
	}

	u32 ticks = 0;
	u32 orderSeed = 977u * static_cast<u32>(local + 1);
	size_t pausesSeen = 0;   // pauses that began here, as the controller counted them
	size_t resumesDone = 0;  // the plan's pauses this machine was to end and did
	size_t pressedPause = 0; // the plan's pauses this machine began to press for
	i32 lastPauser = -1;
	i32 lastResumer = -1;       // who the plan says ends the pause in force
	bool pauserPressed = false; // this machine began the pause in force and pressed the key to end it
	auto lastTick = Clock::now();
	auto lastPress = Clock::now() - PressAgain;
	bool ended = false;
	while (ticks < plan.ticks && timeLeft())
	{
		(void)session.NetworkPass(1);
		WorldSemaphore.acquire();
		if (plan.until && plan.until(local))
		{
			const SPeerRecord until{ePeerRecordUntil, -1, 0, plan.probe ? plan.probe(local) : 0};
			WorldSemaphore.release();
			(void)WriteAll(out, &until, sizeof until);
			ended = true;
			break;
		}
		if (std::any_of(plan.leaves.begin(), plan.leaves.end(),
						[&](const SLeavePlan& leave) { return leave.slot == local && leave.atTick == ticks; }))
		{
			// The game menu's End: the link leaves the game, the session shuts down and tells the others.
			game.Deactivate();
			WorldSemaphore.release();
			session.ShutdownNetworkSession(eModeFrontEnd);
			const SPeerRecord orders{ePeerRecordOrders, -1, game.orders, 0};
			(void)WriteAll(out, &orders, sizeof orders);
			return 0;
		}
		if (!(session.Flags() & eNetGame))
		{
			// The others went on without this machine (it came back to the new host too late): its game stands.
			game.Deactivate();
			WorldSemaphore.release();
			const SPeerRecord orders{ePeerRecordOrders, -1, game.orders, 0};
			(void)WriteAll(out, &orders, sizeof orders);
			return PeerLeftBehind;
		}
		bool ticked = false;
		if (game.BeforeGameTick())
		{
			orderSeed = orderSeed * 214013u + 2531011u;
			if (plan.randomOrders && (orderSeed >> 16) % 5 == 0)
			{
				// What a click on the map does: the own building selected, an order to a cell.
				CMapObject* own = FirstObjectOf(local);
				(void)GameController->SelectOnly(own, 0);
				CCommand* command = new CCommand(static_cast<u16>(1 + (orderSeed >> 20) % 3));
				command->cellX = static_cast<u8>((orderSeed >> 8) % 40);
				command->cellY = static_cast<u8>((orderSeed >> 12) % 40);
				GameController->IssueCommand(command);
				command->Release();
				// The selection stays: it is this machine's, and the shared hash leaves it out.
			}
			if (plan.beforeTick)
			{
				plan.beforeTick(local, ticks);
			}
			(void)GameTick(0);
			ticked = true;
			++ticks;
			lastTick = Clock::now();
		}
		// The pauser presses the key at its tick, once the game runs after the pauses before.
		const size_t next = pausesSeen;
		if (next < plan.pauses.size() && plan.pauses[next].pauser == local && ticks >= plan.pauses[next].atTick &&
			pressedPause <= next && GameController->networkPauser == -1 && !GetControllerLink().IsGamePaused())
		{
			GameController->TogglePause(); // the pause key
			pressedPause = next + 1;
		}
		const i32 pauser = GameController->networkPauser;
		if (pauser != -1 && lastPauser == -1)
		{
			++pausesSeen;
			pauserPressed = false;
		}
		if (pauser == -1 && lastPauser == local && !pauserPressed && lastResumer != -1)
		{
			return 18; // the pause ended before its player pressed the key again
		}
		lastPauser = pauser;
		// The resumer of the pause in force presses the key once the game stands (and again while it stands); when
		// that is another player, the key does nothing there, and the pauser presses it later.
		const size_t current = pausesSeen - 1;
		const i32 resumer = pauser != -1 && current < plan.pauses.size() ? plan.pauses[current].resumer : -1;
		lastResumer = resumer;
		const auto stands = resumer == local || pauser != local ? PauseStands : PauseStands + OthersPressFirst;
		if (resumer != -1 && (resumer == local || pauser == local) && resumesDone <= current &&
			Clock::now() - lastTick >= stands && Clock::now() - lastPress >= PressAgain &&
			GetControllerLink().IsGamePaused())
		{
			const u32 before = session.Flags() & (eNetPauseRequest | eNetPaused);
			GameController->TogglePause();
			lastPress = Clock::now();
			if (pauser == local)
			{
				pauserPressed = true;
			}
			else if ((session.Flags() & (eNetPauseRequest | eNetPaused)) != before || GameController->pausedByMe)
			{
				return 19; // another player's key touched the pause
			}
		}
		if (pauser == -1 && pausesSeen > resumesDone)
		{
			resumesDone = pausesSeen;
		}
		const SPeerRecord record{ticks, pauser, ticked ? HashSharedState() : 0,
								 ticked && plan.probe ? plan.probe(local) : 0};
		WorldSemaphore.release();
		if (ticked && !WriteAll(out, &record, sizeof record))
		{
			return 16;
		}
	}
	if (plan.save)
	{
		WorldSemaphore.acquire();
		const std::string name = "00000" + std::to_string(local + 1) + ".sav";
		const SPeerRecord saved{ePeerRecordSaved, -1, static_cast<u64>(SaveGame(name.c_str(), "Peers", 0)), 0};
		WorldSemaphore.release();
		(void)WriteAll(out, &saved, sizeof saved);
	}
	const SPeerRecord orders{ePeerRecordOrders, -1, game.orders, 0};
	(void)WriteAll(out, &orders, sizeof orders);
	// The others may still wait for the last turns: this peer answers until all are done.
	while (timeLeft() && !Readable(release, 0))
	{
		(void)session.NetworkPass(1);
	}
	WorldSemaphore.acquire();
	game.Deactivate();
	WorldSemaphore.release();
	return ticks == plan.ticks || ended ? 0 : 17;
}
} // namespace

void CPeerGame::Kill(size_t index)
{
	if (index < peers.size() && peers[index].pid > 0 && !killed[index])
	{
		killed[index] = 1;
		(void)kill(peers[index].pid, SIGKILL);
		NoteGone(index);
	}
}

void CPeerGame::NoteGone(size_t index)
{
	if (index >= peers.size() || reachedAtKill.count(index))
	{
		return;
	}
	std::vector<u32>& reached = reachedAtKill[index];
	for (const SPeerResult& peer : peers)
	{
		reached.push_back(peer.ticks.empty() ? 0 : peer.ticks.rbegin()->first);
	}
}

bool CPeerGame::Run(int deadlineSeconds)
{
	const auto deadline = Clock::now() + std::chrono::seconds(deadlineSeconds);
	int releasePipe[2];
	int address[2];
	if (pipe(releasePipe) != 0 || pipe(address) != 0)
	{
		return false;
	}
	release = releasePipe[1];
	const auto fork = [&](const SHostAddress* host, int hostOut)
	{
		int fds[2];
		if (pipe(fds) != 0)
		{
			return;
		}
		const pid_t pid = ::fork();
		if (pid == 0)
		{
			close(fds[0]);
			close(releasePipe[1]);
			_exit(RunPeer(plan, host, hostOut, fds[1], releasePipe[0]));
		}
		close(fds[1]);
		SPeerResult result;
		result.pid = pid;
		peers.push_back(result);
		records.push_back(fds[0]);
		killed.push_back(0);
	};
	fork(nullptr, address[1]);
	close(address[1]);
	SHostAddress host;
	const bool told = Readable(address[0], 30000) && ReadAll(address[0], &host, sizeof host);
	close(address[0]);
	if (told)
	{
		hostPort = host.port;
		std::memcpy(instance, host.instance, 16);
		// One client at a time: the next starts once the one before has joined (its first record), so that the
		// session seats peer n in slot n and a plan's players are the peers of those numbers.
		for (size_t n = 1; n < plan.players; ++n)
		{
			fork(&host, -1);
			SPeerRecord joined;
			if (Readable(records.back(), 30000) && ReadAll(records.back(), &joined, sizeof joined) &&
				joined.tick == ePeerRecordPort)
			{
				peers.back().port = static_cast<u16>(joined.value);
			}
		}
	}
	close(releasePipe[0]);
	bool released = false;
	while (Clock::now() < deadline)
	{
		std::vector<pollfd> waits;
		std::vector<size_t> owners;
		for (size_t n = 0; n < records.size(); ++n)
		{
			if (records[n] >= 0)
			{
				waits.push_back({records[n], POLLIN, 0});
				owners.push_back(n);
			}
		}
		if (waits.empty())
		{
			break;
		}
		(void)poll(waits.data(), waits.size(), 50);
		for (size_t w = 0; w < waits.size(); ++w)
		{
			if (!(waits[w].revents & (POLLIN | POLLHUP | POLLERR)))
			{
				continue;
			}
			const size_t n = owners[w];
			SPeerRecord record;
			if (!ReadAll(records[n], &record, sizeof record))
			{
				close(records[n]);
				records[n] = -1;
				continue;
			}
			SPeerResult& peer = peers[n];
			if (record.tick == ePeerRecordPort)
			{
				peer.port = static_cast<u16>(record.value);
			}
			else if (record.tick == ePeerRecordSaved)
			{
				peer.saved = static_cast<i64>(record.value);
			}
			else if (record.tick == ePeerRecordUntil)
			{
				peer.until = true;
				peer.lastProbe = record.probe;
			}
			else if (record.tick == ePeerRecordOrders)
			{
				peer.orders = record.value;
				peer.done = true;
			}
			else
			{
				peer.ticks[record.tick] = record;
				if (onRecord)
				{
					onRecord(n, record);
				}
			}
		}
		if (onIdle)
		{
			onIdle();
		}
		// All that still run are done: they may go.
		bool all = true;
		for (size_t n = 0; n < peers.size(); ++n)
		{
			all = all && (peers[n].done || records[n] < 0);
		}
		if (all && !released)
		{
			close(release);
			released = true;
		}
	}
	if (!released)
	{
		close(release);
	}
	for (size_t n = 0; n < peers.size(); ++n)
	{
		if (records[n] >= 0)
		{
			// Past the deadline: the peer failed, and its ticks are compared in full.
			if (peers[n].pid > 0 && !killed[n])
			{
				killed[n] = 1;
				(void)kill(peers[n].pid, SIGKILL);
			}
			close(records[n]);
		}
		int status = 0;
		if (waitpid(peers[n].pid, &status, 0) == peers[n].pid && WIFEXITED(status))
		{
			peers[n].exit = WEXITSTATUS(status);
		}
	}
	return told;
}

u32 CPeerGame::ReachedAtKill(size_t victim, size_t other) const
{
	const auto at = reachedAtKill.find(victim);
	return at == reachedAtKill.end() || other >= at->second.size() ? ~0u : at->second[other];
}

std::vector<std::string> CPeerGame::Disagreements() const
{
	std::vector<std::string> out;
	for (size_t n = 1; n < peers.size(); ++n)
	{
		for (size_t m = 0; m < n; ++m)
		{
			const u32 last = std::min(ReachedAtKill(n, m), ReachedAtKill(m, n));
			for (const auto& [tick, record] : peers[n].ticks)
			{
				if (tick > last)
				{
					break;
				}
				const auto other = peers[m].ticks.find(tick);
				if (other == peers[m].ticks.end())
				{
					continue;
				}
				if (other->second.value != record.value || other->second.pauser != record.pauser)
				{
					out.push_back("peers " + std::to_string(m) + " and " + std::to_string(n) + " differ at tick " +
								  std::to_string(tick));
					break;
				}
			}
		}
	}
	return out;
}
