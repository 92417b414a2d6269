/** @file
 * The players' statistics of the last finished mission, taken when the mission ends, for the end-of-mission screen.
 *
 * Main thread, under the world semaphore.
 */
#pragma once

#include "game/PlayerStatistics.h"
#include "platform/Types.h"

#include <vector>

/** The players' statistics of the last finished mission, for the end-of-mission screen. */
struct SMissionStatistics
{
	std::vector<CPlayerStatistics> players; ///< one copy per player counted in the results, in player order
	i32 race = 0;                           ///< the local player's race when they were taken
	i32 count = 0;                          ///< the mission result the collection was given
};
/**
 * Empties the list, then, when a level is loaded in slot 0, stores @p count and takes a snapshot of the statistics of
 * every player whose level player there is counted in the results; the race is the controller's local player's. The
 * kept figures of a network game's end, when there are any, stand in for the snapshot.
 */
void CollectMissionStatistics(i32 count);
/**
 * The figures of a network game's end on this machine: taken (once a game) at the turn at which its own player left,
 * or the last of the others did, which every machine whose game ends with it runs alike. While they are kept,
 * CollectMissionStatistics of a network game gives them (with its count) instead of the figures of the moment.
 */
void KeepNetworkGameEndStatistics();
/** Whether a network game's end figures are kept. */
[[nodiscard]] bool NetworkGameEndStatisticsTaken();
/** Drops the kept figures of a network game's end (a new game begins). */
void ForgetNetworkGameEndStatistics();
/** Empties the list and clears the race and the count. */
void ClearMissionStatistics();
/** The game's answer when a mission of a running game has ended with results to show (the end-of-mission screen,
 * installed by the dialogs); null shows nothing. */
extern void (*MissionStatisticsReady)();
/** What the last collection took. */
[[nodiscard]] const SMissionStatistics& GetMissionStatistics();
