/** @file
 * The session: the state of the game in progress (game mode, tick counters, the full-tick request), the one tick
 * the game thread runs, the switch between game modes and the teardown to the front end. The player table
 * (game/Player.h), the level table and the current level (level/LevelMap.h) and the game controller
 * (controller/GameController.h) are the session's other tables.
 *
 * Everything here runs under the world semaphore: on the game thread inside a tick, or on the main thread while it
 * holds the semaphore.
 */
#pragma once

#include "base/GameMode.h"
#include "base/GameTick.h"
#include "platform/Types.h"

/**
 * Gives the session's hash tables their working bucket counts, once at start-up before the translation table is
 * loaded and before any script class is loaded: the translation table 1511 buckets. Entries already present are
 * kept (they move to their new buckets). Tables that do not exist yet are passed over.
 */
void InitSessionHashTables();

/** Ticks run while GameMode is the editor's. */
extern u32 EditorTickCounter;

/** The tick counter at the start of a game, and in the editor. */
constexpr u32 GameStartTick = 6144;
constexpr u32 EditorStartTick = 8192;

/** Update flags passed down a tick. */
enum : u32
{
	eTickFlagCostly = 1, ///< every 19th tick and on a full tick: costly per-object work
	eTickFlagSecond = 2, ///< every 21st tick and on a full tick: the levels' second periodic slot of every object
	eTickFlagFull = 4,   ///< a full tick only: full refresh
};

/** The update flags of the game tick at tick counter @p tick, added to @p flags; @p fullTick set adds all three. */
[[nodiscard]] u32 ComputeTickFlags(u32 flags, u32 tick, int fullTick);

/**
 * One tick of the session; the game thread calls it once per tick with flags 0. Every script class starts the tick
 * with its whole instruction budget. In a game (mode below 3), in this fixed order: the tick counter advances, the
 * update flags are formed, every player ticks in player-number order, the campaign ticks (a campaign whose tick
 * reports no script goes back to the front end and the tick ends there), every loaded level ticks in slot order
 * (each made current for its call), the current level becomes the level of the controller's local player when there
 * is one, and the full-tick request is cleared. In the editor only the editor tick counter advances. Answers 0.
 */
i32 GameTick(u32 flags);

/** Time spent in the parts of game ticks, in nanoseconds of the game clock (benchmarks; never part of the state). */
struct CTickTimes
{
	u64 players = 0;  ///< the players' ticks (with their level-players and computer players)
	u64 campaign = 0; ///< the campaign's tick
	u64 levels = 0;   ///< the levels' ticks (with every object on them)
	u64 total = 0;    ///< whole game ticks
	u32 ticks = 0;    ///< game ticks timed
};
/** Adds the times of every following game tick to @p times; null stops timing. */
void SetTickTimes(CTickTimes* times);

/** What the campaign controller gives the session: loading a campaign's script, and the campaign's tick. */
struct CCampaignHooks
{
	/** Loads and starts the script of campaign @p name; 1 when a script instance runs. */
	i32 (*load)(const char* name) = nullptr;
	/** The campaign's tick within the game tick; 0 when the campaign has no script (left to the front end). */
	i32 (*tick)(u32 flags) = nullptr;
};
/** Installs the campaign controller's hooks (an empty record: none). */
void SetCampaignHooks(const CCampaignHooks& hooks);
/** The installed hooks. */
[[nodiscard]] const CCampaignHooks& GetCampaignHooks();

/**
 * Switches to @p mode (nothing when it is the current mode). A switch to the front end or start-up tears the game
 * down first (TearDownSession); the tick counter starts at 8192 in the editor, else at 6144; the game thread is
 * un-paused and runs in the modes 0 to 3 and is stopped in 4 and 5. Main thread inside a frame (holding the world
 * semaphore: the game thread gives up its wait for it when it is stopped), or the game thread itself.
 */
void SetGameMode(int mode);
/** SetGameMode's steps without the equality test and without storing the mode; the caller stores GameMode. A switch
 * to the front end or start-up also resets and shuts down the campaign (ResetCampaign, ShutdownCampaign). */
void EnterGameMode(int mode);
/**
 * Called by EnterGameMode while a game (GameMode below the front end) is about to be torn down, with its levels,
 * players and tick counter still in place: the headless program notes the state of the game that ended. Null: none.
 */
extern void (*GameEndObserver)();
/**
 * Leaves the program's network session when @p mode is not the network game's: every change of the game mode calls it
 * (SetGameMode, and the starts and the load that enter their mode themselves), so that leaving a network game for
 * any other mode leaves its session at once. Runs the shutdown that the network front end installed; nothing without
 * one.
 */
void ShutdownNetworkSession(int mode);
/** Installs the network session's shutdown that ShutdownNetworkSession runs (null: none). */
void SetNetworkSessionShutdown(void (*shutdown)(int mode));
/** The start of each pass of the program's outer loop: GameMode 5, level-file mode left, the loading dialog closed
 * (its fixed-text flag cleared), the full-tick request cleared. Answers 1. */
i32 ResetSessionMode();

/**
 * Moves the game time forward to day phase @p phase (0..255, each 64 ticks of the 16,384-tick day): to that phase of
 * the current day when it still lies ahead, else of the next day (a whole day on when the time is at it already).
 * Restarts the tick schedule from the present time (SetTickRate with the current rate).
 */
void SetTimeOfDay(u32 phase);

/**
 * Installs what the level table tells the session's other keepers of level state (LevelTableHooks): a level that
 * comes is told to the game controller and then to the views; a level that goes is taken from the views, the object
 * under the cursor is let go, and the controller forgets the level; in a game (not the editor) the players without
 * the keep flag end with their last level; a player that goes leaves the mission scripts.
 * Once at start-up, before any level is loaded (the program, the headless runs, tests).
 */
void InstallSessionHooks();

/** Installs TearDownSession and the stop of the game thread as a network game's program hooks
 * (net/NetGameProgram.h): once at start-up (the program, tests of network games). */
void InstallNetGameProgramHooks();

/** Deletes the game controller: 1, or 0 when there is none. */
i32 DeleteGameController();

/**
 * Tears the running game down in its fixed order: the object ids, the levels, the players, the controller, the
 * search results. Network play depends on the order. Then builds the sight-circle table (BuildSightCircles) the
 * next game's sight passes and target searches read: every start and load of a game comes through here first.
 */
void TearDownSession();
