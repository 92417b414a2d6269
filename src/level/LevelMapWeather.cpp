/*
 * Tests one block of a 64 by 64 weather grid against a density threshold.
 */
#include "level/LevelMap.h"

i32 CLevelMap::IsDenseWeatherAt(i32 blockX, i32 blockY, i32 flag) const
{
	if (weatherKind == 0 || flag != 0 || blockX < 0 || blockX >= 64 || blockY < 0 || blockY >= 64)
	{
		return 0;
	}
	return weatherIntensity[blockY * 64 + blockX] >= 204 ? 1 : 0;
}
