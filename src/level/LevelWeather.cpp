// The level's weather operations: forwards to its weather controller and the tests of the precipitation grid.

#include "game/Census.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"

namespace
{
/** The precipitation byte of block (@p blockX, @p blockY) is dense (at least 204); 0 outside the grid. */
bool DensePrecipitation(i32 blockX, i32 blockY)
{
	// The range tests come first, so short-circuiting keeps a bad index away from the array.
	// Entries run row by row: block (3, 2) is entry 2 * BlockGridSize + 3.
	return blockX >= 0 && blockX < BlockGridSize && blockY >= 0 && blockY < BlockGridSize &&
		   PrecipitationMarks[blockY * BlockGridSize + blockX] >= 204;
}
} // namespace

i32 CLevelMap::IsDenseWeatherAt(i32 blockX, i32 blockY, i32 level) const
{
	// With weatherKind 0 or a level other than 0 the answer is 0 without a look at the grid.
	return weatherKind != 0 && level == 0 && DensePrecipitation(blockX, blockY) ? 1 : 0;
}

i32 CLevelMap::Rain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level)
{
	return weather.AddRain(x, y, radius, rise, full, fall, level, -1);
}

i32 CLevelMap::Snow(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level)
{
	return weather.AddSnow(x, y, radius, rise, full, fall, level);
}

i32 CLevelMap::Storm(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 rainLevel, i32 lightningLevel,
					 i32 powerRow)
{
	return weather.AddStorm(x, y, radius, rise, full, fall, rainLevel, lightningLevel, powerRow);
}

i32 CLevelMap::MeteorRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 powerRow,
						  i32 direction, i32 elevation)
{
	// The census call precedes the request, so it happens whatever AddMeteorRain answers.
	Census(ECensus::eWeatherEvent, 0);
	return weather.AddMeteorRain(x, y, radius, rise, full, fall, level, powerRow, direction, elevation);
}

i32 CLevelMap::Wind(i32 rise, i32 full, i32 fall, i32 level, i32 direction)
{
	Census(ECensus::eWeatherEvent, 1);
	return weather.SetWind(rise, full, fall, level, direction);
}

void CLevelMap::CalmWeatherAt(i32 x, i32 y)
{
	Census(ECensus::eWeatherEvent, 2);
	weather.CalmAreaAt(x, y);
}

void CLevelMap::LightningStrike(i32 x, i32 y, i32 strength)
{
	weather.LightningStrike(x, y, strength);
}

void CLevelMap::MeteorStrike(i32 x, i32 y, i32 strength)
{
	weather.MeteorStrike(x, y, strength);
}

i32 CLevelMap::IsWeatherActive() const
{
	return weather.IsActive() ? 1 : 0;
}

i32 CLevelMap::IsRaining() const
{
	return weather.IsRaining();
}

i32 CLevelMap::IsSnowing() const
{
	return weather.IsSnowing();
}

i32 CLevelMap::IsWeatherAreaAt(i32 x, i32 y) const
{
	return weather.IsAreaAt(x, y);
}

i32 CLevelMap::IsSnowOnBlock(i32 blockX, i32 blockY, i32 level) const
{
	// Rain and snow tests read the same marks; the controller's state decides which of them a
	// dense block counts for.
	return weather.IsSnowing() && level == 0 && DensePrecipitation(blockX, blockY) ? 1 : 0;
}

i32 CLevelMap::IsRainOnCell(i32 x, i32 y, i32 level) const
{
	// The shift turns a cell into its block of 4 by 4 cells: x = 13 gives block 3. Cell -1 gives
	// block -1, which the range test rejects, whereas -1 / 4 would give block 0.
	return weather.IsRaining() && level == 0 && DensePrecipitation(x >> 2, y >> 2) ? 1 : 0;
}

void CLevelMap::ClearPrecipitationMarks() const
{
	// Clears just this level's blocks, upper bounds excluded: x0 = 8 and x1 = 24 clear columns 2
	// to 5. Marks elsewhere in the shared grid stay.
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			PrecipitationMarks[by * BlockGridSize + bx] = 0;
		}
	}
}

i32 TerrainAllowsSnow()
{
	return TerrainKind == 0;
}

i32 TerrainAllowsRain()
{
	// Kind 7 passes here and in TerrainAllowsMeteorRain; kind 4 passes none of the three tests.
	return TerrainKind == 1 || TerrainKind == 2 || TerrainKind == 3 || TerrainKind == 7;
}

i32 TerrainAllowsMeteorRain()
{
	return TerrainKind == 5 || TerrainKind == 6 || TerrainKind == 7;
}
