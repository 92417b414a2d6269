/** @file
 * The player profile screen: the first page of a side's group, of skirmish and of the network menu (front-end codes
 * whose low five bits are 1, dialog resources DIALOG01, DIALOG81 and DIALOGA1). It lists the profiles of the kind the
 * group needs, creates one from a typed name, deletes one after a question, and lets the player go on only with a
 * profile selected.
 *
 * Threading: main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

/** Controls of the profile screen's dialog. */
enum EProfileScreenControl : i32
{
	eProfileList = 1240,
	eProfileNewName = 1241,
	eProfileDelete = 1366,
};

/** The profile kind of front-end screen @p code: the side of groups 1 to 3, else the skirmish and network kind. */
i32 ProfileKindOfScreen(u32 code);
/** The id of the button that enters the group from its profile page (without group bits: within the group). */
i32 ProfileEnterButton(u32 code);

/**
 * The screen's callback, called by the front end before its own handling: 0 when it handled the message (the front
 * end does nothing more), 1 when the front end goes on (for a screen-code button: to that screen).
 */
i32 PlayerProfileScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Installs PlayerProfileScreenProc as the handler of the front-end screens whose low five bits are 1. */
void InstallPlayerProfileScreen();
