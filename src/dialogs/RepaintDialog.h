/** @file
 * The repaint colour dialog: lets the player choose the side colour that the selected repair vehicles paint units
 * in. It lists the player's own colour and the colours of the other players, each under the player's name, and on
 * OK issues the repaint-colour command for the selection through the game controller.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "gui/Dialog.h"

#include <vector>

/** The dialog resource and its list. */
enum : i32
{
	eRepaintResource = 146,
	eRepaintListId = 1289,
};

class CRepaintColourDialog : public CDialog
{
public:
	i32 GetDialogKind() override { return 15; }
	/** Builds, runs, centres and shows the dialog; 1, 0 when the resource could not be built. */
	i32 Open();
	/** Fills the list and preselects the selection's common repaint colour (the init message). */
	void Fill();

	std::vector<i32> rowColours; ///< the colour index of each row
};

i32 RepaintColourDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
