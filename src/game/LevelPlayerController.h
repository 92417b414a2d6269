/** @file
 * The game controller as the level players know it: the saved object that shows a level player's view of its level to
 * the human player at this machine (controller/GameController.h derives from it). A level player holds it while it is
 * that view and refers to it in its record; what a level player tells it goes through game/ControllerNotices.h.
 */
#pragma once

#include "base/Serializable.h"

/** The base of the game controller; nothing of its own. */
class CLevelPlayerController : public CFlaggedSerializable
{
protected:
	CLevelPlayerController() = default;
};
