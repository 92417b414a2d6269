/** @file
 * The program's side of a network game session: the session's turns go to the game controller, a missing turn holds
 * the game thread, and the controller's content exchange runs with the game.
 *
 * One game runs per process, so one link is active at a time (Activate): it installs the session's controller link
 * and the game thread's network step, and takes them out again on Deactivate or destruction.
 */
#pragma once

#include "net/NetSession.h"
#include "net/NetSessionLink.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/**
 * The machines of a network game compare their states: every StateCheckInterval ticks each one hashes the shared
 * state before the tick runs (NetGameProgramHooks.stateHash) and sends the hash as a game message, which every machine
 * receives at the same later tick. Two hashes of one tick that differ among those the turns delivered mean the game
 * has fallen out of step: each machine shows it with the tick and the other player's name in its message window
 * (through the console) and writes both hashes to stderr, once per game, and the game stands on every machine from the
 * next tick on (BeforeGameTick holds it): nobody plays on in a game that is no longer one.
 */
constexpr u32 StateCheckInterval = 40;

/** The tick at which the active network game was found out of step; 0 while it is in step or none runs. */
[[nodiscard]] u32 NetworkOutOfStepTick();
/** The active network game's own state hashes, oldest first: (tick, hash) of its last checks. */
[[nodiscard]] std::vector<std::pair<u32, u64>> NetworkStateChecks();

class CNetGameLink : public CNetGameSide
{
public:
	CNetGameLink() = default;
	~CNetGameLink() override;
	CNetGameLink(const CNetGameLink&) = delete;
	CNetGameLink& operator=(const CNetGameLink&) = delete;

	/**
	 * Makes @p session (not owned; it outlives the link's activity) the running game's session: the controller's link
	 * goes to it and the game thread steps it before each tick. Call under the world semaphore with the game started
	 * (the controller exists) and the session's game begun (BeginNetworkGame); starts the content exchange.
	 */
	void Activate(CNetSession& session);
	/** Takes the controller's link and the game thread's step out again; under the world semaphore (or with no game
	 * thread running), as the destructor, so that the game thread never steps a link that is going. */
	void Deactivate();

	/**
	 * The session's step before a game tick (under the world semaphore): the host ends the pause of a player who
	 * has left; 0 while the game is held for a missing turn or a pause, stands out of step or lost its session (the
	 * others went on without this machine), else the session's tick
	 * (which delivers the commands of a turn that ends), the content announcement at the first tick, and 1: the game
	 * tick may run.
	 */
	int BeforeGameTick();
	/** The tick rate changed (SetTickRate, any thread): the session's network thread wakes to take the new period. */
	void TickRateChanged();

	// CNetGameSide
	void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) override;
	void IssuePlayerLeft(i32 slot) override;
	/** Host: the pause ended here; queues the resume order that ends it on every machine at the same turn. */
	void RefreshAfterNetworkPause() override;
	void AdjustGameSpeed(i32 change, i32 limit) override;
	u32 TickRate() override;
	u32 LateTicks() override;
	void SetGameRunning(bool run) override { running = run; }
	[[nodiscard]] bool IsGameRunning() override { return running; }
	void ResyncClock() override;
	u64 Now() override;
	void Wait(u32 ms) override;
	std::string WaitingForPlayerLine(i32 slot) override;
	/** Keeps the news for TakeEndedTransfers (the network thread reports it with the session's semaphore held). */
	void TransferEnded(u32 transfer, i32 status) override;

	/** The transfers that ended since the last call, in order: (transfer id, 1 sent or received whole, 0 failed). */
	std::vector<std::pair<u32, i32>> TakeEndedTransfers();
	/** The turn host's interim report of a lobby game, through the program's lobby client. */
	void SendLobbyPlayLine() override;

	/** The tick at which this game was found out of step; 0 while it is in step. */
	[[nodiscard]] u32 OutOfStepTick() const { return outOfStepTick; }
	/** This machine's state checks kept for comparison, oldest first. */
	[[nodiscard]] std::vector<std::pair<u32, u64>> StateChecks() const;

private:
	/** Host: ends a network pause whose player has left the session (game thread, under the world semaphore). */
	void EndPauseOfAbsentPlayer();
	/** Queues the session order @p kind with @p parameter in byte 0, as this machine's. */
	void QueueSessionOrder(u16 kind, u8 parameter);
	/** At a tick of the check interval: hashes the shared state, keeps the hash and sends it to the others. */
	void CheckState();
	/** Another machine's check: compared with this machine's hash of its tick. */
	void CompareStateCheck(const u8* data, u32 length, i32 slot);
	/** The game fell out of step at @p tick, told by player slot @p slot's hash @p theirs against @p own. */
	void FallOutOfStep(u32 tick, i32 slot, u64 own, u64 theirs);

	CNetSession* session = nullptr;
	std::unique_ptr<CNetSessionLink> controllerLink;
	std::atomic<bool> running = true;
	bool announced = false;
	/** This machine's hashes by tick, the last few checks. */
	std::map<u32, u64> stateChecks;
	/** The hashes the turns delivered, by tick and player slot (this machine's own among them), the last few
	 * checks. */
	std::map<u32, std::map<i32, u64>> heardChecks;
	u32 checkedTick = 0;
	std::atomic<u32> outOfStepTick = 0;
	std::mutex endedMutex;
	std::vector<std::pair<u32, i32>> endedTransfers;
};
