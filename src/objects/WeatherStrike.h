/** @file
 * The missiles of the weather: the lightning of a storm and the meteors of a meteor rain, which the level's weather
 * controller fires at points of its areas (level/WeatherController.h, WeatherStrikeLauncher).
 *
 * Game thread, inside the tick of the level whose weather strikes (the current level).
 */
#pragma once

#include "platform/Types.h"

struct CPosition;

/**
 * Fires one weather missile of definition table @p record in version @p version, visible to every player, with no
 * shooter. @p kind 0 lightning: placed at @p target facing down, raised by 128 above a shielded object standing in
 * the cell, launched with range addition 16 and aimed at that object (else at the point). @p kind 1 meteor: placed at
 * @p start, launched with the distance to @p target in cells as its range addition and aimed at @p target. Nothing
 * for a record of -1, an unknown definition or another kind; the missile lives on the map.
 */
void LaunchWeatherStrike(i32 kind, const CPosition& start, const CPosition& target, i32 record, i32 version);
