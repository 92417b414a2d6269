/** @file
 * The callbacks of the editor's level dialogs (dialog resources 128 new level, 127 open level, 15517 save as and 129
 * level properties). Each builds the editor command that changes the level and queues it when the dialog closes;
 * the editor's tick runs it. The editor's menu runs them through CMapEditor::RunNewLevelDialog and its siblings.
 *
 * Main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

i32 NewLevelDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 OpenLevelDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 SaveAsDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 LevelPropertiesDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The players dialog: a row per player with its race and a delete box; OK changes the races at once and queues the
 * deletions as one players command. Its initialisation parameter is the number of players. */
i32 PlayersDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The players dialog's empty window, twice as wide with more than eight players; null when it cannot be made. */
CDialog* MakePlayersDialog();
