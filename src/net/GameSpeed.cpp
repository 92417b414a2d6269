/*
 * Computes a new tick rate from the current one and passes the request through ChangeSpeed, which
 * decides whether it takes effect.
 */
#include "net/GameSpeed.h"

#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/GameTick.h"

#include <algorithm>

namespace
{
i32 ChangeSpeed(bool network, i32 rate)
{
	// In a network game the request is dropped and the unchanged rate answered.
	if (network && GameMode == eModeNetwork)
	{
		return static_cast<i32>(GetTickRate());
	}
	SetTickRate(static_cast<u32>(rate));
	return static_cast<i32>(GetTickRate());
}

i32 RateUp()
{
	// 48 gives 50, not 53.
	return std::min(static_cast<i32>(GetTickRate()) + 5, 50);
}

i32 RateDown()
{
	// A rate below 5 (which the options could set) comes back up to 5.
	const i32 rate = static_cast<i32>(GetTickRate());
	// 12 gives 7, while 8 gives 5.
	return rate >= 10 ? rate - 5 : 5;
}
} // namespace

i32 SpeedUpGame()
{
	return ChangeSpeed(true, RateUp());
}

i32 SlowDownGame()
{
	return ChangeSpeed(true, RateDown());
}

i32 ResetGameSpeed()
{
	return ChangeSpeed(true, 20);
}

i32 SetGameSpeed(i32 rate)
{
	return ChangeSpeed(true, rate);
}

i32 SpeedUpGameNow()
{
	return ChangeSpeed(false, RateUp());
}

i32 SlowDownGameNow()
{
	return ChangeSpeed(false, RateDown());
}

i32 ResetGameSpeedNow()
{
	return ChangeSpeed(false, 20);
}
