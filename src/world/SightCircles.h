/** @file
 * The circle-span table of the sight passes and the area searches: per radius in blocks and row offset, the first
 * and last block column of the circle.
 *
 * Built once at start-up by BuildSightCircles (game thread before the game runs); read-only afterwards.
 */
#pragma once

#include "platform/Types.h"

/** Radii 0 .. SightCircleRadii - 1 are in the table. */
constexpr i32 SightCircleRadii = 32;
/** Row offsets -32 .. 32: 65 rows per radius. */
constexpr i32 SightCircleRows = 65;

/** A row of a circle: block columns first .. last relative to column 32; (0, -1) for an empty row. */
struct CCircleSpan
{
	i8 first;
	i8 last;
};

/** The table: [radius][dy + 32]. */
extern CCircleSpan SightCircles[SightCircleRadii][SightCircleRows];

/**
 * Fills the table: a row is (0, -1) when |dy| > r, else (32 - b, 32 + b) with b = the integer part of
 * sqrt (r * r - dy * dy); radius 1 is the full 3 x 3 square (rows -1, 0, 1 are (31, 33)).
 */
void BuildSightCircles();

/**
 * A sight or search radius made usable as an index of the table: negative radii count as 0 and radii above 31 as 31.
 * Sight ranges grow with parts and experience and are passed on without a bound of their own, so every walk of the
 * table takes its radius through here (and walks rows -r .. r of the clamped radius).
 */
i32 ClampSightRadius(i32 radius);

/**
 * The span of row @p dy of the circle of @p radius (clamped with ClampSightRadius); an empty span (0, -1) for a row
 * offset outside -32 .. 32.
 */
CCircleSpan GetSightCircleSpan(i32 radius, i32 dy);
