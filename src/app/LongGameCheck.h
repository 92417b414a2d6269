/** @file
 * `CLongGameCheck`: the watch a headless game of computer players runs under (`orvale --headless ... --check`), which
 * fails, naming the player and the tick, when a game stops going anywhere, or when objects pile up in one place of
 * the map.
 */
#pragma once

#include "platform/Types.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class CLevelPlayer;
class CMiner;
class CMovingUnit;
class CPlayer;

/** The windows and the bound of the long-game check, in ticks and entries. */
struct SLongGameLimits
{
	/** A player still in the game whose units, buildings, money, mined money, production, research and losses all
	 * stay the same this long is stalled. */
	u32 stallTicks = 20000;
	/** A player whose money stays above twice its most expensive buildable item this long, with every builder idle,
	 * hoards. */
	u32 hoardTicks = 20000;
	/** A unit under a move order that has a path and stays in its cell this long is stuck. Longer than a miner's
	 * unloading of a full load beside its refinery (300 ticks) and the wait of a queue behind it. */
	u32 moveTicks = 600;
	/** A miner whose owner has a refinery and that can reach a resource field, and delivers nothing this long, is
	 * idle. */
	u32 minerTicks = 10000;
	/** The most entries any of a computer player's order queues may hold. */
	u32 queueBound = 64;
	/** The most objects one block of the map (4 x 4 cells) may list: more means objects that pile up and never end. */
	u32 blockBound = 256;
};

/**
 * Looks at the game after every tick and remembers, per player, per moving unit under a move order and per miner,
 * since when nothing has changed. Each fault is one line, `check failed: tick T player P side S: what`, and ends the
 * check. Reads the game state only; the same game gives the same lines on every machine. Game thread, under the
 * world semaphore.
 */
class CLongGameCheck
{
public:
	explicit CLongGameCheck(const SLongGameLimits& limits = SLongGameLimits()) : limits(limits) {}

	/** Looks at the present tick; writes each fault found to @p out. 1 while the game passes, 0 once it failed. */
	i32 Observe(std::FILE* out);
	/** The faults found so far (the lines, without their line ends). */
	const std::vector<std::string>& Faults() const { return faults; }
	/** Writes, per player seen, the building kinds (definition names) it raised and those its tables offered that it
	 * never raised: `raised building kinds player P side S: A B` and `unraised building kinds player P side S: C`. */
	void ReportBuildingKinds(std::FILE* out) const;

private:
	/** What the stall watch compares from tick to tick. */
	struct SPlayerState
	{
		i32 values[7] = {};
		u32 changedAt = 0;
		u32 hoardingSince = 0;
		bool hoarding = false;
		bool seen = false;
	};
	/** A unit under a move order: the order, the cell it stood in when the order was seen, and since when. */
	struct SMoveWatch
	{
		const void* command = nullptr;
		i32 cell = -1;
		u32 since = 0;
		u32 lastSeen = 0;
	};
	/** The building definitions a player's tables offered and those it had standing, as seen every few ticks. */
	struct SBuildingKinds
	{
		i32 race = 0;
		bool seen = false;
		std::set<i32> offered;
		std::set<i32> raised;
	};
	/** A miner: its cargo at the last tick and the tick of its last delivery (or of its first sight). */
	struct SMinerWatch
	{
		i32 cargo = 0;
		u32 deliveredAt = 0;
		u32 lastSeen = 0;
	};

	void Fail(std::FILE* out, const CPlayer* player, const char* what);
	/** A fault of the map rather than of a player: `check failed: tick T: what`. */
	void FailMap(std::FILE* out, const char* what);
	void WatchBlocks(std::FILE* out);
	void WatchPlayer(std::FILE* out, const CPlayer* player);
	void WatchHoard(std::FILE* out, const CPlayer* player, SPlayerState& state);
	void WatchQueues(std::FILE* out, const CPlayer* player);
	void WatchUnits(std::FILE* out, const CPlayer* player);
	void WatchMove(std::FILE* out, const CPlayer* player, CMovingUnit* unit);
	void WatchMiner(std::FILE* out, const CPlayer* player, CMiner* miner);
	void WatchBuildingKinds(const CPlayer* player);
	/** Forgets the units not seen at this tick (gone, or no longer under watch). */
	void ForgetUnseen();

	SLongGameLimits limits;
	u32 tick = 0;
	SPlayerState players[16];
	SBuildingKinds buildingKinds[16];
	std::map<i32, SMoveWatch> moves;
	std::map<i32, SMinerWatch> miners;
	std::vector<std::string> faults;
};

/** The price of the most expensive item @p player may build now: a building on its level in slot 0, or a unit of one
 * of its designs; 0 when it has none. */
i32 MostExpensiveBuildable(const CPlayer* player);

/** 1 when none of @p levelPlayer's builders has work: no construction under way for a side without builders, no
 * builder with a command for the others (also when it has no builders). */
i32 BuildersIdle(const CLevelPlayer* levelPlayer);

/** 1 when @p miner's owner has a working refinery on the level and a cell with resources lies in a region that the
 * miner's region links to. */
i32 MinerCanDeliver(CMiner* miner);
