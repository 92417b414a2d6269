/** @file
 * Headless games: a level played without window, sound or input, for tests, servers and benchmarks, and the hash
 * of the world state that shows two runs equal.
 */
#pragma once

#include "game/LevelPlayer.h"
#include "platform/Types.h"

#include <cstdio>
#include <utility>
#include <vector>

/** Appends the session's saved state to @p out: the record of every loaded level with its objects (through the
 * object archive, as a save game holds them), then the tick counter. 1, or 0 when a record could not be written. */
[[nodiscard]] int WriteSessionState(std::vector<u8>& out);

/** A 64-bit hash (FNV-1a) of WriteSessionState's bytes; 0 when the state could not be written. */
[[nodiscard]] u64 HashSessionState();

/**
 * The hash of the state every peer of a network game holds alike: HashSessionState without what belongs to this
 * machine alone, which a saved game keeps and the peers do not share: the local player's flag, its game controller
 * (with the controller's selection lists and view), the selection mark of the objects the local player selected, the
 * commands-changed mark that its panel clears on them, and the references that the controller's selection and
 * selection groups, or anything else of this machine, hold to objects (a saved object keeps its count: every object of
 * the id table is hashed with a count of 1).
 * The world is left as it was found. Call under the world semaphore; 0 when the state could not be written.
 */
[[nodiscard]] u64 HashSharedState();

class CLongGameCheck;
class CPlayer;

/** 1 while @p player is in the game: its computer player acts (Defeat stops it); 0 for null. */
i32 IsPlayerInGame(const CPlayer* player);

/** The short name of side @p race (1 RIR, 2 ED, 3 LC; "-" for none). */
const char* SideName(i32 race);

/** The live objects of the level player's list @p list (units or buildings). */
i32 CountLiveObjects(CLazyList* list);
/** How a headless run ended: what its last lines tell. */
struct SHeadlessEnd
{
	/** Game ticks actually run. */
	u32 ticksRun = 0;
	/** The tick counter of the game when it ended or the run stopped. */
	u32 tick = 0;
	/** HashSessionState of that game at that tick. */
	u64 state = 0;
	/** Players in that game at that tick. */
	i32 players = 0;
	/** The campaign's mission at that tick. */
	i32 mission = -1;
	/** 1 when the game went back to the front end (a campaign that ended) before the ticks were done. */
	i32 ended = 0;
};

/** How a headless game runs: its ticks and its report. */
struct SHeadlessRun
{
	/** The most ticks to run (the run ends earlier when the game has a winner or goes back to the front end). */
	u32 ticks = 0;
	/** Every this many ticks (on the tick counter) a line per player goes to @p report; 0 none. */
	u32 reportEvery = 0;
	/** Where the report goes (null: nowhere): the players' lines, and at the end the winner and the tick. */
	std::FILE* report = nullptr;
	/** The long-game check that watches every tick (null: none); its faults go to @p report or, without one, to
	 * standard output, and the first tick with a fault ends the run. */
	CLongGameCheck* check = nullptr;
	/** Where the run notes how it ended (null: nowhere). */
	SHeadlessEnd* end = nullptr;
	/** Called once the game started or failed to (@p loaded 1 or 0), before the first tick (null: none). */
	void (*started)(int loaded) = nullptr;
	/** After each tick whose number in the run (1 the first) lies in one of these ranges (first and last, both
	 * included) a line `tick T state H` (the tick counter and HashSessionState) goes to standard output. */
	std::vector<std::pair<u32, u32>> stateTicks;
};

/**
 * The winner of a custom game: a game of two or more players is over when at most one of them is left in the game (a
 * player is out once its computer player no longer acts, as after Defeat). Answers the winner's player number, -1 when
 * the game is over with nobody left, -2 while it goes on (or with fewer than two players).
 */
i32 FindGameWinner();

/**
 * Starts a custom game on the level called @p name as StartLevelGame does (@p computers 0) or as StartComputerGame
 * does with @p computers computer players, any game before it torn down, object ids from 0, the random generator
 * from its fixed seed, with the game thread stopped, and runs @p run on the calling thread, each tick under the world
 * semaphore, until the ticks are done or the game has a winner. Answers 1, or 0 when the game did not start.
 */
[[nodiscard]] int RunHeadlessGame(const char* name, i32 computers, const SHeadlessRun& run);

/** The same from the save game in the file @p path (LoadGameFromPath), as the game or a headless run wrote it. */
[[nodiscard]] int RunHeadlessSave(const char* path, const SHeadlessRun& run);

/**
 * Starts a custom game on the level called @p name as StartLevelGame does (any game before it torn down, object ids
 * from 0), with the game thread stopped, and runs @p ticks game ticks on the calling thread, each under the world
 * semaphore. The game random generator starts from a fixed seed, so that the same level and count give the same
 * world. Answers 1, or 0 when the name is not safe or the level does not load (the console says why).
 */
[[nodiscard]] int RunHeadlessLevel(const char* name, u32 ticks);

/**
 * Starts the campaign @p name as StartCampaign does (any game before it torn down, object ids from 0, the random
 * generator from its fixed seed), with the game thread stopped, and runs @p ticks game ticks on the calling thread,
 * each under the world semaphore. A campaign that goes back to the front end on the way ends the run early. The course
 * goes to standard output as it happens: "tick T: mission M started on slot S", "tick T: mission M ended with result
 * R" and "tick T: the campaign ended". Answers 1, or 0 when the campaign does not start.
 */
[[nodiscard]] int RunHeadlessCampaign(const char* name, u32 ticks);
/** The same with the ticks, the end and the start notice of @p run (its report is not used). */
[[nodiscard]] int RunHeadlessCampaign(const char* name, const SHeadlessRun& run);
