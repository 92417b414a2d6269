/** @file
 * Constant tables that the ground and the flying steps of the moving unit share.
 */
#pragma once

#include "platform/Types.h"
#include "world/Position.h"

namespace MoveTables
{
/** Low bytes of x and y of the stop points 0..8 (edge middles, corners, centre). */
inline constexpr u8 StopX[9] = {128, 255, 128, 0, 0, 255, 255, 0, 128};
inline constexpr u8 StopY[9] = {0, 128, 255, 128, 0, 0, 255, 255, 128};
/** Pass curves by entry stop point (rows) and next direction (columns); 255 reach the centre first, 254 straight. */
inline constexpr u8 PassCurves[8][8] = {
	{255, 3, 254, 179, 64, 0, 2, 66},        {131, 255, 19, 254, 82, 80, 16, 18},
	{254, 147, 255, 35, 34, 98, 96, 32},     {51, 254, 163, 255, 48, 50, 114, 112},
	{192, 210, 162, 176, 255, 1, 254, 177},  {128, 208, 226, 178, 129, 255, 17, 254},
	{130, 144, 224, 242, 254, 145, 255, 33}, {194, 146, 160, 240, 49, 254, 161, 255},
};
/** Half-step curves (centre to the edge or corner of direction d). */
inline constexpr u8 HalfStepCurves[8] = {8, 24, 40, 56, 57, 9, 25, 41};
/** Extra planner cost of a cell by occupancy code; 0xFFFF never entered. Units and platoons plan with it. */
inline constexpr u16 OccupancyCosts[8] = {0, 64, 256, 4096, 0xFFFF, 0xFFFF, 0xFFFF, 0};
/** Length factors of curves 0..15. */
inline constexpr u8 CurveLengths[16] = {17, 10, 10, 15, 17, 17, 20, 17, 8, 8, 0, 0, 0, 0, 0, 0};

/** Stop point of a position inside its cell: 0..7, or 8 for the centre and anything between. */
inline i32 StopPointOf(const CPosition& p)
{
	for (i32 i = 0; i < 8; ++i)
	{
		if (StopX[i] == static_cast<u8>(p.x) && StopY[i] == static_cast<u8>(p.y))
		{
			return i;
		}
	}
	return 8;
}
/** The direction whose heading is @p heading (0, 64, 128, 192, 224, 32, 96, 160), or 8 for any other heading. */
inline i32 DirectionOfHeading(u8 heading)
{
	constexpr u8 Headings[8] = {0, 64, 128, 192, 224, 32, 96, 160};
	for (i32 d = 0; d < 8; ++d)
	{
		if (Headings[d] == heading)
		{
			return d;
		}
	}
	return 8;
}
} // namespace MoveTables
