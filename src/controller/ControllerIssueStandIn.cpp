/** @file
 * Issuing the local player's orders, least form: the order goes to the local player's queue with the selection.
 */
#include "controller/ControllerStandIns.h"
#include "controller/GameController.h"
#include "world/Command.h"

void CGameController::IssueCommand(CCommand* command)
{
	if (localPlayer && command)
	{
		localPlayer->QueueCommand(command, *GetSelection());
	}
}

void CGameController::IssuePlacedCommand()
{
	CCommand* command = new CCommand(static_cast<u16>(pendingCommandKind));
	IssueCommand(command);
	command->Release();
}

i32 GetProjectedSelectionOption()
{
	return 0;
}
