/*
 * Forwards a mode request to the installed handler, if any.
 */
#include "engine/frame/GameModeSwitch.h"

void (*GameModeSwitch)(int mode) = nullptr;

void SwitchGameMode(int mode)
{
	if (GameModeSwitch)
	{
		GameModeSwitch(mode);
	}
}
