/** @file
 * The options dialog: six tab pages (Graphics, Interface, Selection, Keyboard, Speed, Sound; the Selection and Sound
 * pages only in a game) over a copy of the settings record. Gamma, tunnel light, mouse sensitivity and music volume
 * show at once while a slider moves; OK reads every control back and applies the record, Cancel puts every preview
 * back. The player profile is saved whenever the dialog closes.
 *
 * The keyboard page lists the shortcuts of the game (or of the map editor) with their keys; a row is rebound by
 * pressing Enter (or double-clicking) and then the new key. Escape closes the dialog as Cancel does, except that while
 * a row is being rebound it only ends the rebinding.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "app/SettingsRecord.h"
#include "base/CountedString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CChildDialog;
class CDialog;
class CListBox;
class CTabControl;

/** Resources and controls of the dialog. */
enum : i32
{
	eOptionsDialogResource = 15520,
	eIdOptionsTabs = 1262,
	eIdShortcutNames = 1335,
	eIdShortcutKeys = 1307,
	eIdShortcutReset = 1336,
};

/** The page kinds, in their order in a game. */
enum EOptionsPage : i32
{
	eOptionsGraphics = 0,
	eOptionsInterface = 1,
	eOptionsSelection = 2,
	eOptionsKeyboard = 3,
	eOptionsSpeed = 4,
	eOptionsSound = 5,
	eOptionsPageCount = 6,
};

/** The state of the open dialog (one at a time). */
struct SOptionsDialogState
{
	/** The dialog (not counted: the window manager holds it), its tab control and its pages by kind (null when left
	 * out). */
	CDialog* dialog = nullptr;
	CTabControl* tabs = nullptr;
	CChildDialog* pages[eOptionsPageCount] = {};
	/** The edited record: collected at opening, applied after OK. */
	CGameSettings record;
	i32 ok = 0;
	i32 pausedByDialog = 0;
	i32 gammaPending = 0;
	i32 gammaPositions[3] = {};
	/** The interface style base names of the combo box's entries. */
	std::vector<std::string> styleNames;
	/** Keyboard page: the shortcut of each list row, editing, the edited row and shortcut, and whether any changed. */
	std::vector<i32> rowShortcuts;
	i32 editing = 0;
	i32 editedRow = -1;
	i32 editedShortcut = -1;
	i32 shortcutsChanged = 0;
	/** Escape went down while a row was rebound: its release ends nothing more. */
	i32 escapeEndsEdit = 0;
};
/** The open dialog's state; its dialog is null while none is open. */
extern SOptionsDialogState OptionsDialog;

/** Opens the options dialog (modal) on the live settings; pauses a single-player game while it is open. */
void OpenOptionsDialog();
/** The dialog's callback. */
i32 OptionsDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

// ---- Keyboard page (OptionsKeyboard.cpp) ----

/** Fills both lists from @p record: the rows of the game's (or the editor's) shortcuts; ends any editing. */
void FillShortcutLists(CChildDialog* page, const CGameSettings& record);
/** Every binding of @p record back to its default; the lists refilled. */
void ResetShortcuts(CChildDialog* page, CGameSettings& record);
/** A key pressed while the keyboard page is shown: starts, ends or applies a rebinding, or finds a row by key. */
void ShortcutKeyDown(CChildDialog* page, CGameSettings& record, i32 key);
/** Starts editing list row @p row (when it exists). */
void BeginShortcutEdit(CChildDialog* page, i32 row);
/** Ends editing, the row showing its binding again. */
void CancelShortcutEdit(CChildDialog* page, const CGameSettings& record);
