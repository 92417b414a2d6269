// The game controller's in-game dialogs: opening them for their keyboard commands and menu items, the request
// dialog of a pending alliance request, and the per-tick refresh of the open dialog.

#include "controller/ControllerDialogs.h"

#include "controller/GameController.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "level/LevelMap.h"

CControllerDialogs ControllerDialogs;

namespace
{
/** Keyboard commands that open a dialog of the controller. */
enum : i32
{
	eCommandRepaint = 123,
	eCommandChangeScript = 124,
	eCommandSave = 135,
	eCommandLoad = 136,
	eCommandResearch = 139,
	eCommandAlliances = 141,
	eCommandGiveUnits = 142,
	eCommandGiveMoney = 143,
};
/** The kind of the alliance request dialog. */
constexpr i32 eDialogAllianceRequest = 17;

bool IsShown(CDialog* dialog)
{
	return dialog && dialog->IsOpen() && !(dialog->dialogState & DialogHidden);
}
} // namespace

i32 ShowGoalsDialog()
{
	return ControllerDialogs.showBriefing ? ControllerDialogs.showBriefing(1) : 0;
}

i32 CGameController::IsDialogCommand(i32 id)
{
	return id == eCommandRepaint || id == eCommandChangeScript || id == eCommandSave || id == eCommandLoad ||
				   id == eCommandResearch || id == eCommandAlliances || id == eCommandGiveUnits ||
				   id == eCommandGiveMoney
			   ? 1
			   : 0;
}

void CGameController::OpenDialogForCommand(i32 id)
{
	if (!ControllerDialogs.open || !localPlayer || IsShown(openDialog))
	{
		return;
	}
	const CPlayer* player = localPlayer->player;
	const bool allies = player && player->allyMask != 0;
	bool allowed = false;
	switch (id)
	{
	case eCommandRepaint:
	{
		CLazyList* list = selectionLists[CurrentSlot()];
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			allowed = allowed || (IsOwn(object) && object->CanRepaint());
		}
		break;
	}
	case eCommandChangeScript:
		// Scripts wait for the content exchange of a network game.
		allowed = (!IsNetworkGame() || Link().IsContentExchangeComplete()) && IsSelectionOwnMobile();
		break;
	case eCommandSave:
	case eCommandLoad:
		allowed = !IsNetworkGame();
		break;
	case eCommandResearch:
		allowed = true;
		break;
	case eCommandAlliances:
		allowed = LoadedLevelCount() <= 1 && (LoadedLevelCount() == 0 || LevelTable[0]);
		break;
	case eCommandGiveUnits:
		allowed = allies && IsSelectionOwnMobile();
		break;
	case eCommandGiveMoney:
		allowed = allies && LoadedLevelCount() <= 1;
		break;
	default:
		break;
	}
	if (!allowed)
	{
		return;
	}
	ReleaseOpenDialog();
	openDialog = ControllerDialogs.open(id);
}

void CGameController::TickDialogs()
{
	if (openDialog && !IsShown(openDialog))
	{
		ReleaseOpenDialog();
		requestDialogPlayer = -1;
	}
	const CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	if (openDialog && openDialog->GetDialogKind() == eDialogAllianceRequest)
	{
		// The request went (answered elsewhere, withdrawn, the player left): its question goes too.
		const i32 asking = requestDialogPlayer;
		if (!player || asking < 0 || asking > 15 || !(player->requestsReceived & (1u << asking)))
		{
			(void)openDialog->Close(-1);
			ReleaseOpenDialog();
			requestDialogPlayer = -1;
		}
		return;
	}
	if (openDialog)
	{
		if (ControllerDialogs.refresh)
		{
			ControllerDialogs.refresh(openDialog);
		}
		return;
	}
	if (player && allianceDialogDelay <= 0 && ControllerDialogs.openAllianceRequest)
	{
		const i32 asking = player->GetFirstAllianceRequest();
		if (asking >= 0)
		{
			openDialog = ControllerDialogs.openAllianceRequest(asking);
			requestDialogPlayer = openDialog ? asking : -1;
		}
	}
}
