/** @file
 * Starting games: a custom single-player or network game from a set-up record, the map editor on an empty level,
 * and a campaign. Each start first tears a running game down to the front end, builds players, levels and the
 * controller in a fixed order (network play depends on it), then switches the game mode, which starts the game
 * thread.
 *
 * Main thread inside a frame (holding the world semaphore).
 */
#pragma once

#include "net/GameSetup.h"
#include "platform/Types.h"

/**
 * Starts the game of @p setup: to the front end and the game torn down; a player for every slot that is not empty
 * (a player whose set-up fails is left out); the level in slot 0 (units, buildings and mines left out and resources
 * scaled as the flags say) with the record's game-type script as its mission script; each player's computer player
 * gets its slot data; a game controller for the local slot's player on that level; tick rate 20 for a network game;
 * then mode 2 (network) or 1 with the game thread running, from the start tick of a game, and outside network games
 * the mission-start save. Answers 1, or 0 when the level does not start (the session stays in the front end; the
 * players stay until the next teardown). The record's game-type instance belongs to the game from the call on: the
 * level's mission object runs it, or it is destroyed when the level does not start.
 */
i32 StartGameFromSetup(const CGameSetup& setup);

/**
 * Starts a custom game on the level called @p name (its mission file "Levels\\<name>.mis"), the way the skirmish
 * screen starts it with its defaults: the first game type of the data set with its default options, and a player at
 * each of the level's start points in order, of the side that the start point fixes (RIR where it fixes none): the
 * first the local human, the others computer players running the first computer-player script; on a level without
 * start points the human as player 0 (RIR) and a computer player as player 1 (LC). Answers 1, or 0 when the name is
 * not safe, no such level exists or it does not start.
 */
i32 StartLevelGame(const char* name);
/**
 * The same game with @p computers (1..15) computer players at the first start points and no human: the game plays by
 * itself. Answers 0 also when the level has fewer start points.
 */
i32 StartComputerGame(const char* name, i32 computers);

/** The size of the editor's first level, in cells. */
constexpr i32 EditorLevelSize = 96;

/**
 * Starts the map editor on an empty level of 96 x 96 cells in slot 0 (any level loaded before is removed), in mode 3
 * from the editor's start tick with the game thread running. Answers 1, or 0 when the empty level cannot be made
 * (the session is then in the front end).
 */
i32 StartEditor();

/**
 * Loads the script of the campaign @p name ("Scripts\Campaigns\<name>.eco") through the campaign controller's
 * loader (SetCampaignHooks, app/Session.h) and plays it. A campaign whose script does not load (or when no loader is
 * installed) does not start: the session goes back to the front end and 0 is answered, so that no game ticks without a
 * script. Answers 1 when the campaign runs in mode 0.
 */
i32 StartCampaign(const char* name);

/**
 * Connects the front end to what its buttons start: campaign i (0..5) by piece i of the program's campaign-name
 * string, the map editor, the music of a side's screens and the film archive's count; a start that succeeds opens its
 * game screen. Called once at start-up.
 */
void InstallFrontEndStarts();
