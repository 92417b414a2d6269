#include "setup/SetupDialog.h"

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "render/devices/RenderDevice.h"

#include <cstdio>

namespace
{
/** Longest control text read for translation, with its terminating zero. */
constexpr i32 ItemTextSize = 260;

/** Device @p index of the list, or null when there is none. */
CRenderDevice* DeviceAt(i32 index)
{
	if (index < 0 || index >= RenderDevices.count)
	{
		return nullptr;
	}
	return RenderDevices[index];
}

i32 OnInitDialog(CDialogControls& dialog)
{
	TranslateDialogItem(dialog, DialogIdOk);
	TranslateDialogItem(dialog, DialogIdCancel);
	TranslateDialogItem(dialog, SetupFullScreenId);
	TranslateDialogItem(dialog, SetupRendererLabelId);
	TranslateDialogItem(dialog, SetupVideoModeLabelId);
	// Full screen and the first device are preselected, whatever the registry held before.
	dialog.CheckButton(SetupFullScreenId, true);
	for (i32 i = 0; i < SetupDeviceButtonCount; ++i)
	{
		const u32 id = SetupFirstDeviceId + static_cast<u32>(i);
		const CRenderDevice* device = DeviceAt(i);
		if (device != nullptr)
		{
			dialog.SetItemText(id, device->Name.Text());
		}
		else
		{
			dialog.ShowItem(id, false);
		}
	}
	dialog.CheckButton(SetupFirstDeviceId, true);
	FillSetupModeList(dialog, 0);
	return 1;
}

i32 OnOk(CDialogControls& dialog)
{
	i32 index = -1;
	for (i32 i = 0; i < SetupDeviceButtonCount; ++i)
	{
		if (dialog.IsButtonChecked(SetupFirstDeviceId + static_cast<u32>(i)))
		{
			index = i;
			break;
		}
	}
	CRenderDevice* device = DeviceAt(index);
	if (device == nullptr)
	{
		return 1;
	}
	const i32 selection = dialog.ListGetSelection(SetupModeListId);
	CDisplayModeInfo* mode = device->Modes;
	for (i32 i = 0; mode != nullptr && i < selection; ++i)
	{
		mode = mode->Next;
	}
	if (selection >= 0 && mode != nullptr)
	{
		device->SetSelectedMode(mode);
	}
	// A device without any mode has nothing the game could start in: the dialog stays open.
	if (device->SelectedMode == nullptr)
	{
		return 1;
	}
	device->FullScreen = dialog.IsButtonChecked(SetupFullScreenId) ? 1 : 0;
	dialog.EndDialog(index);
	return 1;
}
} // namespace

void TranslateDialogItem(CDialogControls& dialog, u32 id)
{
	char key[ItemTextSize];
	dialog.GetItemText(id, key, ItemTextSize);
	CCountedString text;
	// A key without a translation comes back as itself, which is the text to show then.
	(void)TranslateToString(text, key);
	dialog.SetItemText(id, text.Text());
}

void FillSetupModeList(CDialogControls& dialog, i32 index)
{
	dialog.ListReset(SetupModeListId);
	const CRenderDevice* device = DeviceAt(index);
	if (device == nullptr)
	{
		return;
	}
	for (const CDisplayModeInfo* mode = device->Modes; mode != nullptr; mode = mode->Next)
	{
		char text[48];
		std::snprintf(text, sizeof(text), "%dx%dx%d", static_cast<int>(mode->Width), static_cast<int>(mode->Height),
					  static_cast<int>(mode->BitsPerPixel));
		const i32 entry = dialog.ListAddString(SetupModeListId, text);
		if (mode == device->SelectedMode)
		{
			dialog.ListSetSelection(SetupModeListId, entry);
		}
	}
}

i32 SetupDialogProc(CDialogControls& dialog, const CDialogMessage& message, void* context)
{
	(void)context;
	if (message.kind == eDialogInit)
	{
		return OnInitDialog(dialog);
	}
	if (message.kind != eDialogCommand)
	{
		return 0;
	}
	const u32 id = message.controlId;
	if (id >= SetupFirstDeviceId && id < SetupFirstDeviceId + SetupDeviceButtonCount &&
		message.notification == DialogNotifyClicked)
	{
		FillSetupModeList(dialog, static_cast<i32>(id - SetupFirstDeviceId));
		return 1;
	}
	if (id == DialogIdOk)
	{
		return OnOk(dialog);
	}
	if (id == DialogIdCancel)
	{
		dialog.EndDialog(-1);
		return 1;
	}
	return 0;
}
