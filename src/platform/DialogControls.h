/** @file
 * What a dialog procedure sees of a dialog: the messages it receives and the operations on the dialog's controls.
 *
 * A dialog built from a template (platform/TemplateDialog.h) hands its procedure one `CDialogMessage` for every
 * event: `eDialogInit` once after the controls exist and before the dialog is shown, then `eDialogCommand` for a
 * click on a button (notification `DialogNotifyClicked`), a change of a notifying list's selection by the user
 * (`DialogNotifySelectionChange`), the Enter key (the default push button's id) and the Escape key or the window's
 * close button (`DialogIdCancel`). The procedure answers 1 when it handled the message, else 0; nothing else happens
 * to an unhandled message. The dialog stays open until the procedure calls `CDialogControls::EndDialog`.
 *
 * Controls are addressed by their template id. Texts are the program's 8-bit text (Windows-1252). An operation on an
 * id that the dialog lacks, or on a control of the wrong kind, does nothing and reads as empty, unchecked or -1.
 * Changing a control from the procedure sends no message back (as a click would).
 *
 * The interface lets a procedure run against the real dialog or against a recording stand-in in tests.
 */
#pragma once

#include "platform/Types.h"

/** Kinds of dialog message. */
enum EDialogMessageKind : u32
{
	/** The controls exist with their template texts; the dialog is not shown yet. */
	eDialogInit = 1,
	/** A control reports an event: `controlId` and `notification` say which. */
	eDialogCommand = 2,
};

/** Control id of the OK button (also sent for the Enter key when OK is the default button). */
constexpr u32 DialogIdOk = 1;
/** Control id of the Cancel button (also sent for the Escape key and the window's close button). */
constexpr u32 DialogIdCancel = 2;

/** Notification of a button: it was clicked. */
constexpr u32 DialogNotifyClicked = 0;
/** Notification of a notifying list box: the user changed its selection. */
constexpr u32 DialogNotifySelectionChange = 1;
/** Notification of a notifying list box: the user double-clicked an entry. */
constexpr u32 DialogNotifyDoubleClick = 2;

/** One message to a dialog procedure. */
struct CDialogMessage
{
	EDialogMessageKind kind = eDialogInit;
	u32 controlId = 0;    ///< eDialogCommand: the control's id
	u32 notification = 0; ///< eDialogCommand: DialogNotifyClicked, ...
};

/** The operations a dialog procedure has on its dialog's controls. */
class CDialogControls
{
public:
	virtual ~CDialogControls() = default;

	/** True when the dialog has a control with @p id. */
	[[nodiscard]] virtual bool HasItem(u32 id) const = 0;

	/** Replaces the text (caption) of a control. */
	virtual void SetItemText(u32 id, const char* text) = 0;
	/**
	 * Copies a control's text into @p buffer of @p size bytes, cut to size - 1 characters and zero-terminated.
	 * @return the number of characters copied.
	 */
	virtual i32 GetItemText(u32 id, char* buffer, i32 size) const = 0;

	/**
	 * Checks or clears a check box or radio button. Checking a radio button clears the other radio buttons of its
	 * group (the consecutive radio buttons up to one with the group style); clearing it leaves none checked.
	 */
	virtual void CheckButton(u32 id, bool checked) = 0;
	/** True when a check box or radio button is checked. */
	[[nodiscard]] virtual bool IsButtonChecked(u32 id) const = 0;

	/** Shows or hides a control. */
	virtual void ShowItem(u32 id, bool show) = 0;
	/** True when the control is not hidden. */
	[[nodiscard]] virtual bool IsItemVisible(u32 id) const = 0;
	/** Enables or disables a control. */
	virtual void EnableItem(u32 id, bool enable) = 0;

	/** Removes every entry of a list box (its selection with them). */
	virtual void ListReset(u32 id) = 0;
	/** Appends an entry to an unsorted list box. @return its index, or -1. */
	virtual i32 ListAddString(u32 id, const char* text) = 0;
	/** Number of entries of a list box. */
	[[nodiscard]] virtual i32 ListGetCount(u32 id) const = 0;
	/** Copies entry @p index into @p buffer like GetItemText; -1 (and "") for a bad index. */
	virtual i32 ListGetString(u32 id, i32 index, char* buffer, i32 size) const = 0;
	/** Selects entry @p index; -1 or an index out of range clears the selection. */
	virtual void ListSetSelection(u32 id, i32 index) = 0;
	/** The selected entry, or -1. */
	[[nodiscard]] virtual i32 ListGetSelection(u32 id) const = 0;

	/** Ends the dialog once the current message has been handled; the dialog's run answers @p result. */
	virtual void EndDialog(i32 result) = 0;
};

/**
 * A dialog procedure.
 * @param context the pointer given to the dialog's run.
 * @return 1 when the message was handled, else 0.
 */
typedef i32 (*DialogProcedure)(CDialogControls& dialog, const CDialogMessage& message, void* context);
