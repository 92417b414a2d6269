/** @file
 * For tests that set GameController by hand: the local player source that the program's start-up installs, which
 * answers the current controller's local player, and the notice that has the current controller forget a level player
 * that goes.
 */
#pragma once

#include "controller/GameController.h"
#include "game/ControllerNotices.h"
#include "game/LocalPlayer.h"

/** Points LocalPlayerSource at GameController's local player (none without a controller). */
inline void InstallControllerLocalPlayer()
{
	LocalPlayerSource = [] { return GameController ? GameController->GetLocalPlayer() : nullptr; };
}

/** Points ControllerNotices.levelPlayerGone at GameController's ForgetLevelPlayer (nothing without a controller). */
inline void InstallControllerLevelPlayerGone()
{
	ControllerNotices.levelPlayerGone = &ForgetControllerLevelPlayer;
}
