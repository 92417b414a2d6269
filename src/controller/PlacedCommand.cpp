/** @file
 * Issuing the command waiting for its points once a one-point placement is done (marker style 0).
 */
#include "controller/GameController.h"
#include "world/Command.h"

void CGameController::IssuePlacedCommand()
{
	if (markerStyle != 0)
	{
		return;
	}
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	orderMarkers.GetFirstPoint(x, y, level);
	CCommand* command = new CCommand(static_cast<u16>(pendingCommandKind));
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = static_cast<u8>(level);
	IssueCommand(command);
	command->Release();
}
