// Stand-in for the console settings and formatters until the console lines land with their own definitions; this
// file then goes. Neither setting is on, and the formatters give empty texts.

#include "controller/GameController.h"

i32 CGameController::GetShowTemperature()
{
	return 0;
}

i32 CGameController::GetShowClock()
{
	return 0;
}

CCountedString CGameController::FormatClockText(i32, i32)
{
	return CCountedString("");
}

CCountedString CGameController::FormatWindText(i32, i32, i32)
{
	return CCountedString("");
}
