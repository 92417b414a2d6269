/*
 * Steps a linear congruential generator held in one global seed; both scaling functions draw
 * through NextGameRandom, except that an index request below 1 leaves the seed untouched.
 */
#include "world/GameRandom.h"

i32 GameRandomSeed = 1;

i32 NextGameRandom()
{
	const u32 seed = static_cast<u32>(GameRandomSeed) * 214013u + 2531011u;
	GameRandomSeed = static_cast<i32>(seed);
	return static_cast<i32>((seed >> 16) & 0x7FFF);
}

i32 NextGameRandomIndex(i32 n)
{
	if (n < 1)
	{
		return 0;
	}
	return static_cast<i32>(static_cast<i64>(NextGameRandom()) * n / 32768);
}

i32 NextGameRandomScaled(i32 n)
{
	return static_cast<i32>(static_cast<i64>(NextGameRandom()) * n / 32767);
}

void SetGameRandomSeed(i32 seed)
{
	GameRandomSeed = seed;
}
