/** @file
 * Issuing the command waiting for its points once the order markers accepted the last cell, by the marker style of
 * the mode: one point (0), two points (1..6), a building's placement (7, 8).
 */
#include "controller/GameController.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"

void CGameController::IssuePlacedCommand()
{
	if (markerStyle > 8)
	{
		return;
	}
	CCommand* command = new CCommand(static_cast<u16>(pendingCommandKind));
	if (markerStyle == 0)
	{
		i32 x = 0;
		i32 y = 0;
		i32 level = 0;
		orderMarkers.GetFirstPoint(x, y, level);
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		command->cellLayer = static_cast<u8>(level);
	}
	else if (markerStyle <= 6)
	{
		CMapPoint first = {};
		CMapPoint second = {};
		orderMarkers.GetDragPoints(first, second);
		command->cellX = static_cast<u8>(first.x);
		command->cellY = static_cast<u8>(first.y);
		command->cellLayer = static_cast<u8>(first.z);
		command->cell2X = static_cast<u8>(second.x);
		command->cell2Y = static_cast<u8>(second.y);
		command->cell2Layer = static_cast<u8>(second.z);
		if (chosenDefinition >= 0)
		{
			// A line of laser-wall towers carries the tower's definition.
			command->value = chosenDefinition;
			command->definitionId1 = chosenDefinition;
			chosenDefinition = -1;
		}
	}
	else
	{
		i32 definition = -1;
		CMapPoint point = {};
		i32 direction = 0;
		orderMarkers.TakePlacement(definition, point, direction);
		command->cellX = static_cast<u8>(point.x);
		command->cellY = static_cast<u8>(point.y);
		command->cellLayer = static_cast<u8>(point.z);
		command->cell2X = static_cast<u8>(direction & 3);
		// The player's construction orders read the definition from the value, a builder's job from the first
		// definition of its script arguments: both carry it.
		command->value = definition;
		command->definitionId1 = definition;
	}
	const CCommandKindInfo* info = GetCommandKindInfo(pendingCommandKind);
	if (!info || IsLevelAllowedByLayerRule(info->layerRule, command->cellLayer))
	{
		IssueCommand(command);
	}
	command->Release();
}
