/** @file
 * Peers of a network game in separate processes on loopback, each with its own world on the sample level: the
 * session's turns reach the game controller, and each peer writes its state hash after every tick through a pipe to
 * the test process, which compares them, may kill a peer on the way and tells the peers when all are done.
 *
 * What a test asserts never depends on the machine's speed: peers wait for conditions (a pause that holds, all peers
 * done) with generous deadlines.
 */
#pragma once

#include "platform/Types.h"

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

/** One pause of a plan: at its own tick @p atTick the pauser presses the pause key; once the game stands, the
 * resumer presses it again. A resumer who is not the pauser changes nothing by it (the peer fails when it does), and
 * the pauser presses the key later; -1: nobody does. Players are the session's slots. */
struct SPausePlan
{
	u32 atTick = 0;
	i32 pauser = 0;
	i32 resumer = 0;
};

/** A player who quits the game as the game menu's End does (its session shut down, its process ended) once it has
 * run @p atTick ticks. Players are the session's slots; slot 0 is the host. */
struct SLeavePlan
{
	i32 slot = 0;
	u32 atTick = 0;
};

/** What every peer of a game does. */
struct SPeerPlan
{
	size_t players = 2;
	u32 ticks = 240;
	std::vector<SPausePlan> pauses;
	std::vector<SLeavePlan> leaves;
	/** Each peer saves the game when its ticks are done. */
	bool save = false;
	/** Transport: per mille of unguaranteed datagrams duplicated (replayed) and reordered. */
	u16 duplicatePerMille = 0;
	u16 reorderPerMille = 0;
	/** A peer silent this long is dropped. */
	u32 peerTimeoutMs = 5000;
	/** After a host change, the new host drops the players who have not come back by then. */
	u32 migrationMs = 8000;
	/** Each peer gives an order to its first object now and then, as a player's clicks do. */
	bool randomOrders = true;
	/** A test's own doings in every peer, under the world semaphore, with the peer's slot: once the game started
	 * (false ends the peer with code 20), before each tick (with the ticks run so far), and after each tick a value
	 * that goes with the tick's record (SPeerRecord::probe). */
	std::function<bool(i32)> onStart;
	std::function<void(i32, u32)> beforeTick;
	std::function<u64(i32)> probe;
	/** Ends the peer's ticks early, counted as done, once it answers true (with the peer's slot, under the world
	 * semaphore, before each tick); the peer then writes the probe's last answer (SPeerResult::lastProbe). */
	std::function<bool(i32)> until;
};

/** Kinds of a peer's records besides the tick records (tick numbers from 1). */
enum : u32
{
	ePeerRecordPort = 0xFFFFFFF0u,   ///< value: the peer's port
	ePeerRecordSaved = 0xFFFFFFF1u,  ///< value: SaveGame's answer
	ePeerRecordUntil = 0xFFFFFFF2u,  ///< the plan's until ended the ticks; probe: the probe's answer then
	ePeerRecordOrders = 0xFFFFFFFFu, ///< value: orders applied (the last record)
};

/** A peer's exit code when its session ended under its game: the others went on without it. */
constexpr int PeerLeftBehind = 21;

struct SPeerRecord
{
	u32 tick = 0;
	i32 pauser = -1; ///< the controller's network pauser after the tick
	u64 value = 0;   ///< the state hash after the tick
	u64 probe = 0;   ///< what the plan's probe answered after the tick
};

/** What the test process learnt of one peer. */
struct SPeerResult
{
	pid_t pid = -1;
	int exit = -1; ///< the exit code; -1 when it did not end by itself (killed)
	u16 port = 0;
	std::map<u32, SPeerRecord> ticks;
	u64 orders = 0;
	i64 saved = -1;
	/** The plan's until ended the ticks, with the probe's answer then. */
	bool until = false;
	u64 lastProbe = 0;
	bool done = false;
};

/** The peers of one game; Run forks them and collects what they write. */
class CPeerGame
{
public:
	explicit CPeerGame(const SPeerPlan& plan) : plan(plan) {}

	/** Called for each tick record as it arrives (peer index, record); may Kill a peer. */
	std::function<void(size_t, const SPeerRecord&)> onRecord;
	/** Called about every 50 ms while the game runs. */
	std::function<void()> onIdle;

	/** Forks the host, then the clients; collects until all ended or @p deadlineSeconds passed (then kills the
	 * rest). False when the host could not start its session. */
	bool Run(int deadlineSeconds = 240);
	/** Kills peer @p index (SIGKILL) now. */
	void Kill(size_t index);
	/** Peer @p index is gone now (killed, or it quit): Disagreements holds it and each other peer to the ticks both had
	 * run by then. */
	void NoteGone(size_t index);

	/** The host's port and the session's instance, once Run started the host. */
	u16 hostPort = 0;
	u8 instance[16] = {};
	std::vector<SPeerResult> peers;

	/**
	 * Failures of lockstep: every tick both peers wrote must agree in hash and pauser; empty when all agree. A killed
	 * peer (or one that quit, NoteGone) is held to the ticks the other had written when it went: the turns a dying host
	 * ran and sent may never reach the others, who then go on without them (the new host restarts from the turns its
	 * peers ran).
	 */
	[[nodiscard]] std::vector<std::string> Disagreements() const;

private:
	/** The last tick peer @p other had written when peer @p victim was gone; no limit when it did not go. */
	[[nodiscard]] u32 ReachedAtKill(size_t victim, size_t other) const;

	SPeerPlan plan;
	std::vector<int> records;
	int release = -1;
	std::vector<u8> killed;
	/** For each peer gone (killed or quit): every peer's last written tick at that moment. */
	std::map<size_t, std::vector<u32>> reachedAtKill;
};
