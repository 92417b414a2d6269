/*
 * Defines the source pointer and turns a missing source into null.
 */
#include "game/LocalPlayer.h"

CLevelPlayer* (*LocalPlayerSource)() = nullptr;

CLevelPlayer* GetLocalLevelPlayer()
{
	return LocalPlayerSource ? LocalPlayerSource() : nullptr;
}
