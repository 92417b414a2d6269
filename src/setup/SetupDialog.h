/** @file
 * The device dialog of the setup program (dialog template 100): the devices as radio buttons, the display modes of
 * the chosen device in a list and a full-screen check box.
 */
#pragma once

#include "platform/DialogControls.h"
#include "platform/Types.h"

/** The dialog template's id. */
constexpr u16 SetupDialogId = 100;

/** Control ids of the dialog. */
constexpr u32 SetupFullScreenId = 301;
constexpr u32 SetupRendererLabelId = 303;
constexpr u32 SetupVideoModeLabelId = 304;
constexpr u32 SetupFirstDeviceId = 101;
constexpr u32 SetupModeListId = 1001;
/** Number of device radio buttons: devices after the first eight are not offered. */
constexpr i32 SetupDeviceButtonCount = 8;

/**
 * The dialog's procedure over `RenderDevices`.
 * - Init: translates the texts of OK, Cancel, the full-screen box and the two labels; checks full screen and the
 *   first device; names one radio button per device (the rest hidden); lists the first device's modes. Answers 1.
 * - Command with notification 0 from a device button: lists that device's modes, its chosen mode selected.
 * - OK: the first checked device button is confirmed: the selected list entry becomes its chosen mode (no selection
 *   keeps the chosen mode), the full-screen box its full-screen flag, and the dialog ends with its index. Nothing
 *   happens when no device button is checked, or when the device has no mode to confirm.
 * - Cancel: the dialog ends with -1.
 * Other messages are not handled (answer 0). @p context is not used.
 */
i32 SetupDialogProc(CDialogControls& dialog, const CDialogMessage& message, void* context);

/**
 * Replaces the text of control @p id (read up to 259 characters) by its translation; a key without a translation
 * stays as it is.
 */
void TranslateDialogItem(CDialogControls& dialog, u32 id);

/** Empties the mode list and lists the modes of device @p index as "%dx%dx%d", selecting its chosen mode. */
void FillSetupModeList(CDialogControls& dialog, i32 index);
