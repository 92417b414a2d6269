#include "base/GameTick.h"

#include <atomic>

u32 GameTickCounter = 0;
int FullTickRequest = 0;

namespace
{
/** Ticks per second; read by the main thread while the game thread runs. */
std::atomic<u32> TickRate{20};
} // namespace

u32 GetTickRate()
{
	return TickRate;
}

u32 StoreTickRate(u32 ticksPerSecond)
{
	TickRate = ticksPerSecond ? ticksPerSecond : 1;
	return TickRate;
}

void RequestFullTick()
{
	FullTickRequest = 1;
}
