/** @file
 * Modal desktop dialogs built from the dialog templates of the compiled resources (library `platformgtk`, on GTK 3).
 *
 * The dialog's controls are made at the template's positions and sizes, converted from dialog units to pixels with
 * the base units of the template's font (the face where the system has it, else the desktop's sans-serif face, at
 * the template's point size). Supported controls: push buttons (the default one answers the Enter key), check boxes
 * and radio buttons (automatic or not; consecutive radio buttons form a group until a control with the group style),
 * group boxes, static texts and single-selection list boxes. Other controls are shown as their plain text, so that
 * their ids still exist. The procedure (platform/DialogControls.h) gets `eDialogInit` before the dialog is shown and
 * then one `eDialogCommand` per event.
 *
 * The dialog is placed in the middle of the screen; the window manager has the last word on placement.
 *
 * Main thread only. Nothing is shown without a display: a run then fails at once.
 */
#pragma once

#include "platform/DialogControls.h"
#include "platform/Resources.h"
#include "platform/Types.h"

struct CDialogTemplate;
class CTemplateDialog;

/** True when the desktop toolkit has (or can open) a display. Opens it on first success. */
[[nodiscard]] bool IsDialogDisplayAvailable();

/**
 * Shows the module's dialog template @p name modally and runs @p procedure until it ends the dialog.
 * @return the value the procedure gave to EndDialog; -1 when the dialog cannot be shown (no display, no such
 *         template, a damaged template).
 */
i32 RunTemplateDialog(CResourceName name, DialogProcedure procedure, void* context);

/** RunTemplateDialog with a template read already. */
i32 RunTemplateDialogFrom(const CDialogTemplate& dialogTemplate, DialogProcedure procedure, void* context);

/**
 * Called once for every template dialog as soon as it is on the screen, on the main thread inside the dialog's run.
 * Lets tests and automation operate the dialog as a user would (the functions below).
 */
typedef void (*DialogShownCallback)(CTemplateDialog* dialog, void* context);

/** Sets the callback for the dialogs shown from now on; null removes it. */
void SetDialogShownCallback(DialogShownCallback callback, void* context);

/** The dialog's controls, as its procedure sees them. */
CDialogControls& GetDialogControls(CTemplateDialog* dialog);

/**
 * Clicks a button as the user would: a check box or radio button changes as by a mouse click and the procedure gets
 * the button's notification. Nothing happens for a hidden or disabled control or one that is not a button.
 */
void ClickDialogControl(CTemplateDialog* dialog, u32 id);

/** Selects entry @p index of a list box as the user would (a notifying list notifies its procedure). */
void SelectDialogListEntry(CTemplateDialog* dialog, u32 id, i32 index);

/** Presses the Enter key (the default push button) or, with @p cancel, the Escape key, as the user would. */
void PressDialogKey(CTemplateDialog* dialog, bool cancel);

/** Position and size of a control inside the dialog's client area, in pixels. */
struct CDialogControlRect
{
	i32 x = 0;
	i32 y = 0;
	i32 width = 0;
	i32 height = 0;
};

/** The position and size the control was made with; false when the dialog has no such control. */
bool GetDialogControlRect(CTemplateDialog* dialog, u32 id, CDialogControlRect* rect);

/** The size of the dialog's client area in pixels. */
CDialogControlRect GetDialogClientRect(CTemplateDialog* dialog);

/** The text of a control as the screen shows it (UTF-8), for checks of the conversion of texts. */
const char* GetDialogShownText(CTemplateDialog* dialog, u32 id);
