/** @file
 * For tests that set GameController by hand: the local player source that the program's start-up installs, which
 * answers the current controller's local player.
 */
#pragma once

#include "controller/GameController.h"
#include "game/LocalPlayer.h"

/** Points LocalPlayerSource at GameController's local player (none without a controller). */
inline void InstallControllerLocalPlayer()
{
	LocalPlayerSource = [] { return GameController ? GameController->GetLocalPlayer() : nullptr; };
}
