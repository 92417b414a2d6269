/** @file
 * Rain and snow over the visible cells of a surface view: particles kept per view and per visible cell, so that a
 * cell that stays in view keeps its particles while the camera moves. How many a cell holds follows the weather
 * intensity of its 4 x 4-cell block (`PrecipitationMarks`); they fall and drift with the level's wind.
 *
 * Main thread only, inside the frame. Random numbers come from the renderer's own generator.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/** One falling particle: cell coordinates and height in cells. */
struct CWeatherParticle
{
	float x, y, z;
};

/** The particles of one visible cell; x = y = 0xFFFF marks a free record. */
struct CWeatherCell
{
	CWeatherParticle particles[40];
	u16 x, y;
	u32 count;
};

/** Most particles a cell holds: an intensity of 255 gives 15. */
constexpr u32 MaxWeatherParticles = 15;

/** The records of view @p view (0..2) and its index of records by cell (x outer, y inner); null for another view. */
[[nodiscard]] const CDynArray<CWeatherCell>* GetWeatherCells(i32 view);
[[nodiscard]] const CDynArray<u32>* GetWeatherIndex(i32 view);

/** Maps the selected view's records onto the cells of its visible range; cells that stay keep their records. */
void UpdateWeatherCells();
/** Rain streaks (render option 0, the level raining). */
void DrawRain();
/** Snow flakes (render option 1, the level snowing). */
void DrawSnow();
/** Frees every view's records (program end, tests). */
void ReleaseWeatherCells();
