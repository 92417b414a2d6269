#include "dialogs/InGameDialogs.h"

#include "controller/ControllerDialogs.h"
#include "controller/MissionStatistics.h"
#include "dialogs/AllianceDialog.h"
#include "dialogs/BriefingDialog.h"
#include "dialogs/ChangeScriptDialog.h"
#include "dialogs/EndMissionScreen.h"
#include "dialogs/RepaintDialog.h"
#include "dialogs/ResearchDialog.h"
#include "dialogs/SaveLoadDialog.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "engine/frame/WorldRenderer.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "scriptapi/MissionScript.h"

namespace
{
/** Opens @p dialog with @p open; the caller's reference, or null (released) when it did not open. */
template <class T, class F>
CDialog* Opened(T* dialog, F open)
{
	if (open(*dialog))
	{
		return dialog;
	}
	dialog->Release();
	return nullptr;
}

/** A dialog over the frozen view (the loading dialog): listed modally, in the middle of the free screen. */
void RunOverFrozenView(CDialog* dialog)
{
	(void)RunCentredDialog(dialog, nullptr, 0);
}
} // namespace

CDialog* OpenInGameDialog(i32 command)
{
	switch (command)
	{
	case 123:
		return Opened(new CRepaintColourDialog, [](CRepaintColourDialog& d) { return d.Open(); });
	case 124:
		return Opened(new CChangeScriptDialog, [](CChangeScriptDialog& d) { return d.Open(); });
	case 135:
	case 136:
		// The window manager holds the running dialog; the controller takes a reference of its own.
		if (CDialog* dialog = OpenSaveLoadDialog(command == 136 ? 1 : 0, -1, nullptr))
		{
			dialog->AddRef();
			return dialog;
		}
		return nullptr;
	case 139:
		return Opened(new CResearchDialog, [](CResearchDialog& d) { return d.Open(); });
	case 141:
		return Opened(new CAllianceDialog, [](CAllianceDialog& d) { return d.Open(); });
	case 142:
	case 143:
		return Opened(new CGiftDialog, [command](CGiftDialog& d) { return d.Open(command == 143 ? 1 : 0); });
	default:
		return nullptr;
	}
}

CDialog* OpenAllianceRequestDialog(i32 player)
{
	return Opened(new CAllianceRequestDialog, [player](CAllianceRequestDialog& d) { return d.Open(player); });
}

void RefreshInGameDialog(CDialog* dialog)
{
	if (CResearchDialog* research = dynamic_cast<CResearchDialog*>(dialog))
	{
		research->Refresh();
	}
	else if (CAllianceDialog* alliance = dynamic_cast<CAllianceDialog*>(dialog))
	{
		alliance->RefreshStatuses();
	}
	else if (CGiftDialog* gift = dynamic_cast<CGiftDialog*>(dialog))
	{
		gift->Refresh();
	}
}

void OnInGamePauseChanged(CDialog* dialog)
{
	if (CResearchDialog* research = dynamic_cast<CResearchDialog*>(dialog))
	{
		research->UpdatePausedText();
	}
}

void InstallInGameDialogs()
{
	ControllerDialogs.open = &OpenInGameDialog;
	ControllerDialogs.openAllianceRequest = &OpenAllianceRequestDialog;
	ControllerDialogs.refresh = &RefreshInGameDialog;
	ControllerDialogs.pauseChanged = &OnInGamePauseChanged;
	ControllerDialogs.showBriefing = &ShowBriefingDialog;
	ShowBriefingHook = &ShowBriefingDialog;
	InstallConstructorDialog();
	InstallMissionEndScreen();
	InstallSaveLoadDialog();
	SetDialogRunner(&RunOverFrozenView);
}

void RemoveInGameDialogs()
{
	ControllerDialogs = CControllerDialogs();
	ShowBriefingHook = nullptr;
	RemoveConstructorDialog();
	// The mission-end screen and the save and load dialog: a mission that ends after this must not open them.
	FrontEndHooks.missionEndScreen = nullptr;
	FrontEndHooks.openSaveLoadDialog = nullptr;
	MissionResultsPending = nullptr;
	MissionStatisticsReady = nullptr;
	SetDialogRunner(nullptr);
}
