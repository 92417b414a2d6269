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
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
	 * has left; 0 while the game is held for a missing turn or a pause, else the session's tick (which delivers the
	 * commands of a turn that ends), the content announcement at the first tick, and 1: the game tick may run.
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

private:
	/** Host: ends a network pause whose player has left the session (game thread, under the world semaphore). */
	void EndPauseOfAbsentPlayer();
	/** Queues the session order @p kind with @p parameter in byte 0, as this machine's. */
	void QueueSessionOrder(u16 kind, u8 parameter);

	CNetSession* session = nullptr;
	std::unique_ptr<CNetSessionLink> controllerLink;
	std::atomic<bool> running = true;
	bool announced = false;
	std::mutex endedMutex;
	std::vector<std::pair<u32, i32>> endedTransfers;
};
