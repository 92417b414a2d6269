/*
 * Precomputes which columns each row of a circle covers, so that walking an area costs a table
 * read per row and no square root. BuildSightCircles has to run first: before it, each span holds
 * (0, 0), which is one column and not an empty row.
 */
#include "world/SightCircles.h"

#include <cmath>
#include <cstdlib>

CCircleSpan SightCircles[SightCircleRadii][SightCircleRows];

void BuildSightCircles()
{
	for (i32 r = 0; r < SightCircleRadii; ++r)
	{
		for (i32 dy = -32; dy <= 32; ++dy)
		{
			CCircleSpan& span = SightCircles[r][dy + 32];
			if (r == 1)
			{
				// Radius 1 is the full 3 x 3 square rather than the plus shape the formula gives.
				span = dy >= -1 && dy <= 1 ? CCircleSpan{31, 33} : CCircleSpan{0, -1};
			}
			else if (std::abs(dy) > r)
			{
				span = CCircleSpan{0, -1};
			}
			else
			{
				// The cast drops the fraction: r = 5, dy = 2 gives sqrt(21) = 4.58, so b = 4 and
				// columns 28 .. 36.
				const i32 b = static_cast<i32>(std::sqrt(static_cast<double>(r * r - dy * dy)));
				span = CCircleSpan{static_cast<i8>(32 - b), static_cast<i8>(32 + b)};
			}
		}
	}
}

i32 ClampSightRadius(i32 radius)
{
	if (radius < 0)
	{
		return 0;
	}
	return radius >= SightCircleRadii ? SightCircleRadii - 1 : radius;
}

CCircleSpan GetSightCircleSpan(i32 radius, i32 dy)
{
	if (dy < -32 || dy > 32)
	{
		return CCircleSpan{0, -1};
	}
	return SightCircles[ClampSightRadius(radius)][dy + 32];
}
