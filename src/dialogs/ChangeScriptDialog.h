/** @file
 * The change-script dialog: the unit scripts that fit at least one of the selected units and platoons, the script all
 * of them run preselected when they all run the same listed one, and on OK one change-script order for the selection
 * through the game controller (an order of the kind with the script's identifier), so that single-player and network
 * games behave alike.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "gui/Dialog.h"
#include "platform/Types.h"

#include <vector>

/** Controls and resource of the dialog. */
enum : i32
{
	eChangeScriptResource = 159,
	eIdScriptList = 1374,
	eIdScriptCaption = 1375,
};

class CChangeScriptDialog : public CDialog
{
public:
	i32 GetDialogKind() override { return 23; }

	/** Builds the dialog, runs it and centres it in the free screen area; 1, or 0 when it could not be built. */
	i32 Open();
	/** The caption and the scripts for the controller's selection (the init message). */
	void FillList();

	/** One per list entry, in list order. */
	std::vector<GUID> scriptGuids;
	/** The list index every processed selected object runs; -1 undecided, -2 none (different or unlisted scripts). */
	i32 currentScript = -1;
};

/** The dialog's callback. */
i32 ChangeScriptDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
