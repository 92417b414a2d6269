/** @file
 * The in-game dialogs put where the game controller and the mission scripts open them: the dialogs of the
 * controller's keyboard commands, the alliance request, the per-tick refresh of the open dialog, and the briefing
 * dialog after a script added a briefing; the designers, the mission-end screen, the save and load dialog, and the
 * runner of the dialog shown over the frozen view (the loading dialog).
 * The program installs them as it starts; tests install and remove them themselves.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

/** Puts every in-game dialog where the controller, the scripts, the front end and the session open it. */
void InstallInGameDialogs();
/** Takes every hook InstallInGameDialogs set away again. */
void RemoveInGameDialogs();
/** The dialog of keyboard command @p command, opened; one reference for the caller, or null. */
CDialog* OpenInGameDialog(i32 command);
/** The alliance request dialog for player @p player, opened; one reference, or null. */
CDialog* OpenAllianceRequestDialog(i32 player);
/** The pause note of @p dialog follows the game's pause state (research). */
void OnInGamePauseChanged(CDialog* dialog);
/** The per-tick refresh of @p dialog by its kind (research, alliances, gifts). */
void RefreshInGameDialog(CDialog* dialog);
