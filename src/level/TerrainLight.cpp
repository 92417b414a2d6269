/*
 * Turns the height differences across each vertex into a light factor, for a rectangle cut to the
 * level and the grid; edge columns and rows are zeroed first and taken out of the range.
 */
#include "level/TerrainLight.h"

#include "level/LevelMap.h"
#include "world/CellGrid.h"

#include <cmath>

float TerrainLightFactors[256 * 256] = {};

i32 UpdateTerrainLighting(const CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1, i32 skip)
{
	if (skip != 0)
	{
		return 1;
	}
	const i32 mx0 = level.x0, my0 = level.y0, mx1 = level.x1, my1 = level.y1;
	i32 i = x0 + 1 > mx0 + 1 ? x0 + 1 : mx0 + 1;
	i32 a = x1 - 1 < mx1 - 1 ? x1 - 1 : mx1 - 1;
	i32 b = y0 + 1 > my0 + 1 ? y0 + 1 : my0 + 1;
	i32 c = y1 - 1 < my1 - 1 ? y1 - 1 : my1 - 1;
	// The rectangle is cut to the grid so that a level or a request reaching past it writes nothing outside.
	i = i < 0 ? 0 : i;
	b = b < 0 ? 0 : b;
	a = a > 255 ? 255 : a;
	c = c > 255 ? 255 : c;
	const auto zeroColumn = [&](i32 x)
	{
		for (i32 y = b; y <= c; ++y)
		{
			TerrainLightFactors[y * 256 + x] = 0.0f;
		}
	};
	const auto zeroRow = [&](i32 y)
	{
		for (i32 x = i; x <= a; ++x)
		{
			TerrainLightFactors[y * 256 + x] = 0.0f;
		}
	};
	// An edge is zeroed only when the cut rectangle reaches it; the post-increment then steps past
	// it, so the slope loop cannot overwrite the zeros.
	if (i == mx0 + 1 && i <= a)
	{
		zeroColumn(i++);
	}
	if (a == mx1 - 1 && a >= i)
	{
		zeroColumn(a--);
	}
	if (b == my0 + 1 && b <= c)
	{
		zeroRow(b++);
	}
	if (c == my1 - 1 && c >= b)
	{
		zeroRow(c--);
	}
	for (i32 y = b; y < c; ++y)
	{
		for (i32 x = i; x < a; ++x)
		{
			const float dx = static_cast<float>(TerrainHeights[y * 256 + x + 1] - TerrainHeights[y * 256 + x - 1]);
			const float dy = static_cast<float>(TerrainHeights[(y + 1) * 256 + x] - TerrainHeights[(y - 1) * 256 + x]);
			// The constant keeps the root at 256 or more, so nothing divides by zero: flat ground
			// gives 1/256, and dx = 256 with dy = 0 about 1/362.
			TerrainLightFactors[y * 256 + x] = 1.0f / std::sqrt(dx * dx + dy * dy + 65536.0f);
		}
	}
	return 1;
}
