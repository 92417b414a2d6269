// The order display: what the selected units and factories were told to do, shown on the marker layer.
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "level/CellGrid.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"

namespace
{
constexpr u32 eMaskBuilding = 0x10101;
constexpr u32 eMaskMovingUnit = 0xc00101;
constexpr u32 eMaskPlatoon = 0x20101;
constexpr u32 eMaskActive = 0x101;
/** Builders and sappers show their work whatever the all-units flag says. */
constexpr u32 eMaskBuilderOrSapper[2] = {0x2c00101, 0x8c00101};
/** Marker values. */
constexpr i32 eValueDestination = 15;
/** Argument signatures of commands with an object target and with a point. */
constexpr u8 eSignatureObject = 3;
constexpr u8 eSignaturePoint = 4;

bool IsOf(CWorldObject* object, u32 mask)
{
	return object && IsClassId(object->GetTypeId(), mask);
}

/** A factory or a building with a destination point (kinds 8, 16, 25, 29). */
bool HasDestination(CWorldObject* object)
{
	if (!IsOf(object, eMaskBuilding))
	{
		return false;
	}
	const CBuilding* building = static_cast<CBuilding*>(object);
	const i32 kind = building->buildingKind;
	return building->IsFactory() || kind == 8 || kind == 16 || kind == 25 || kind == 29;
}

CMapPoint CellOf(const CPosition& position)
{
	return CMapPoint{static_cast<u16>(position.x >> 8), static_cast<u16>(position.y >> 8),
					 static_cast<u16>(position.z >> 13)};
}

bool SamePoint(const CMapPoint& a, const CMapPoint& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}

/** The marker value of a command's target: 10 for kinds 7 and 25, 30 for 8 and 9, else 31. */
i32 TargetStyle(i32 kind)
{
	return kind == 7 || kind == 25 ? 10 : kind == 8 || kind == 9 ? 30 : 31;
}
} // namespace

bool COrderMarkers::IsShownObject(CWorldObject* object) const
{
	// A live object keeps its initialised flag until it dies.
	if (!object || !(object->flags & CWorldObject::eFlagInitialised) || !(object->flags & CWorldObject::eFlagOnGrid))
	{
		return false;
	}
	CLevelPlayer* owner = object->GetLevelPlayer();
	return !owner || !localPlayer || owner->GetLevelMap() == localPlayer->GetLevelMap();
}

void COrderMarkers::AddCommandMarker(COrderEntry& entry, CCommand* command, i32 current)
{
	if (!command)
	{
		return;
	}
	// Builder and sapper commands (kinds 28..40) have markers of their own kinds, only for their own unit class.
	if (command->kind >= 28 && command->kind <= 40)
	{
		COrderMarker marker;
		const bool made = command->kind <= 36 ? MakeBuilderMarker(entry.unit.Get(), command, current, marker)
											  : MakeSapperMarker(entry.unit.Get(), command, current, marker);
		if (made)
		{
			command->AddRef();
			marker.command.Reset(command);
			entry.markers.push_back(std::move(marker));
		}
		return;
	}
	if (!allUnitsOrders)
	{
		return;
	}
	const CCommandKindInfo* info = GetCommandKindInfo(command->kind);
	if (!info)
	{
		return;
	}
	COrderMarker marker;
	marker.current = current;
	marker.goodStyle = TargetStyle(command->kind);
	if (info->argumentSignature == eSignatureObject && command->target)
	{
		marker.kind = COrderMarker::eTargetObject;
		command->target->AddRef();
		marker.target.Reset(command->target);
		marker.point = CellOf(command->target->position);
	}
	else if (info->argumentSignature == eSignaturePoint)
	{
		marker.kind = COrderMarker::eTargetPoint;
		marker.point = CMapPoint{command->cellX, command->cellY, command->cellLayer};
	}
	else
	{
		return;
	}
	command->AddRef();
	marker.command.Reset(command);
	entry.markers.push_back(std::move(marker));
}

void COrderMarkers::BuildUnitMarkers(COrderEntry& entry)
{
	for (COrderMarker& marker : entry.markers)
	{
		PaintOrderMarker(marker, 0);
	}
	entry.markers.clear();
	CWorldObject* object = entry.unit.Get();
	if (!IsOf(object, eMaskActive))
	{
		return;
	}
	CActive* unit = static_cast<CActive*>(object);
	CCommand* current =
		IsOf(object, eMaskMovingUnit) || IsOf(object, eMaskPlatoon) ? unit->GetCurrentCommand() : nullptr;
	AddCommandMarker(entry, current, 1);
	entry.lastCurrent = current;
	entry.queuePosition = unit->queuePosition;
	entry.queueLength = unit->commandQueue.count;
	// The queued commands after the running one; a unit waiting for its current command shows the whole queue.
	i32 first = current ? entry.queuePosition + 1 : entry.queuePosition;
	if (entry.queuePosition < 0)
	{
		first = entry.queuePosition == -2 ? 0 : entry.queueLength;
	}
	for (i32 i = first < 0 ? 0 : first; i < entry.queueLength; ++i)
	{
		AddCommandMarker(entry, unit->commandQueue.items[i], 2);
	}
}

void COrderMarkers::RebuildOrderEntries()
{
	if (!ordersShown)
	{
		return;
	}
	i32 changed = 0;
	for (size_t i = orderEntries.size(); i-- > 0;)
	{
		if (!IsShownObject(orderEntries[i].unit.Get()))
		{
			for (COrderMarker& marker : orderEntries[i].markers)
			{
				PaintOrderMarker(marker, 0);
			}
			orderEntries.erase(orderEntries.begin() + static_cast<std::ptrdiff_t>(i));
			changed |= 2;
		}
	}
	CLazyList* selection = GameController && GameController->orderMarkers.localPlayer == localPlayer
							   ? *GameController->GetSelection()
							   : nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(selection, i); ++i)
	{
		if (!localPlayer || object->GetLevelPlayer() != localPlayer || !IsShownObject(object))
		{
			continue;
		}
		const bool building = HasDestination(object);
		const bool unit = IsOf(object, eMaskBuilderOrSapper[0]) || IsOf(object, eMaskBuilderOrSapper[1]) ||
						  (allUnitsOrders && (IsOf(object, eMaskMovingUnit) || IsOf(object, eMaskPlatoon)));
		bool known = false;
		for (const COrderEntry& entry : orderEntries)
		{
			known = known || entry.unit.Get() == object;
		}
		if (known || (!building && !unit))
		{
			continue;
		}
		COrderEntry entry;
		object->AddRef();
		entry.unit.Reset(object);
		if (building)
		{
			entry.kind = 2;
			COrderMarker marker;
			marker.kind = COrderMarker::eDestination;
			marker.goodStyle = eValueDestination;
			CPosition destination;
			static_cast<CBuilding*>(object)->GetDestinationPoint(destination);
			marker.point = CellOf(destination);
			entry.markers.push_back(std::move(marker));
		}
		else
		{
			BuildUnitMarkers(entry);
		}
		orderEntries.push_back(std::move(entry));
		changed |= 1;
	}
	AfterOrderChanges(changed);
}

i32 COrderMarkers::UpdateOrderEntries()
{
	i32 changes = 0;
	for (size_t i = orderEntries.size(); i-- > 0;)
	{
		COrderEntry& entry = orderEntries[i];
		CWorldObject* object = entry.unit.Get();
		if (!IsShownObject(object))
		{
			for (COrderMarker& marker : entry.markers)
			{
				PaintOrderMarker(marker, 0);
			}
			orderEntries.erase(orderEntries.begin() + static_cast<std::ptrdiff_t>(i));
			changes |= 2;
			continue;
		}
		if (entry.kind == 2)
		{
			CPosition destination;
			static_cast<CBuilding*>(object)->GetDestinationPoint(destination);
			for (COrderMarker& marker : entry.markers)
			{
				if (!SamePoint(marker.point, CellOf(destination)))
				{
					PaintOrderMarker(marker, 0);
					marker.point = CellOf(destination);
					changes |= 3;
				}
			}
			continue;
		}
		CActive* unit = static_cast<CActive*>(object);
		CCommand* current =
			IsOf(object, eMaskMovingUnit) || IsOf(object, eMaskPlatoon) ? unit->GetCurrentCommand() : nullptr;
		if (current != entry.lastCurrent || unit->queuePosition != entry.queuePosition ||
			unit->commandQueue.count != entry.queueLength)
		{
			// The unit took another command: its markers are made again.
			BuildUnitMarkers(entry);
			changes |= 3;
			continue;
		}
		// The current builder or sapper marker follows the work: worked cells go, a placed building goes.
		if (!entry.markers.empty() && entry.markers[0].current == 1 &&
			entry.markers[0].kind <= COrderMarker::eMineField)
		{
			bool keep = true;
			changes |= TrimWorkMarker(object, entry.markers[0], keep);
			if (!keep)
			{
				entry.markers.erase(entry.markers.begin());
			}
		}
		// Targets that died are trimmed; targets that moved are painted where they stand.
		for (size_t m = entry.markers.size(); m-- > 0;)
		{
			COrderMarker& marker = entry.markers[m];
			if (marker.kind != COrderMarker::eTargetObject)
			{
				continue;
			}
			if (!IsShownObject(marker.target.Get()))
			{
				PaintOrderMarker(marker, 0);
				entry.markers.erase(entry.markers.begin() + static_cast<std::ptrdiff_t>(m));
				changes |= 2;
			}
			else if (!SamePoint(marker.point, CellOf(marker.target->position)))
			{
				changes |= 3;
			}
		}
	}
	return changes;
}

void COrderMarkers::AfterOrderChanges(i32 flags)
{
	if (!flags)
	{
		return;
	}
	if (IsTrackingCursor())
	{
		RefreshAtCursor();
		return;
	}
	if (flags & 2)
	{
		RepaintLayers();
	}
	else
	{
		PaintAllOrderMarkers(1);
	}
	// The banks of a bridge's first end stay on top of the order markers.
	if ((modeType == 3 && state == 4) || (modeType == 4 && state == 6))
	{
		PaintBankOverlay(1);
	}
}

void COrderMarkers::PaintOrderMarker(COrderMarker& marker, i32 draw)
{
	switch (marker.kind)
	{
	case COrderMarker::eDestination:
		// Hidden while the cell-marker mode waits for its click.
		if (draw && modeType == 0 && state == 1)
		{
			return;
		}
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z, draw ? marker.goodStyle : 0);
		return;
	case COrderMarker::eTargetObject:
	{
		CWorldObject* target = marker.target.Get();
		if (draw && target)
		{
			const CMapPoint cell = CellOf(target->position);
			if (!SamePoint(cell, marker.point))
			{
				SetCellMarker(marker.point.x, marker.point.y, marker.point.z, 0);
				marker.point = cell;
			}
		}
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z, draw && target ? marker.goodStyle : 0);
		return;
	}
	case COrderMarker::eTargetPoint:
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z, draw ? marker.goodStyle : 0);
		return;
	case COrderMarker::eBuilding:
		PaintFootprint(marker.preview.Get(), marker.point, marker.direction, marker.placementCode, draw);
		return;
	case COrderMarker::eBuilderLine:
		PaintCellList(marker.cells, marker.point.z, marker.goodStyle, marker.badStyle, draw);
		return;
	case COrderMarker::eBuilderBridge:
		PaintBridgeCells(marker.cells, marker.point.z, draw);
		return;
	case COrderMarker::eBuilderTunnel:
		PaintTunnelCells(marker.cells, marker.point.z, draw);
		return;
	case COrderMarker::eMineLine:
		PaintTestedCellList(marker.cells, marker.areaTest, marker.areaTestFlags, marker.goodStyle, marker.badStyle,
							draw);
		return;
	case COrderMarker::eMineField:
		if (marker.layingPattern < 0)
		{
			PaintTestedRect(marker.cornerA, marker.cornerB, marker.cornerA.z, marker.areaTest, marker.areaTestFlags,
							marker.badStyle, marker.goodStyle, draw);
		}
		else
		{
			PaintRemainingArea(marker.cornerA, marker.cornerB, marker.cornerA.z, marker.layingCell,
							   marker.layingPattern, marker.areaTest, marker.areaTestFlags, marker.badStyle,
							   marker.goodStyle, draw);
		}
		return;
	default:
		return;
	}
}

void COrderMarkers::PaintAllOrderMarkers(i32 draw)
{
	for (COrderEntry& entry : orderEntries)
	{
		for (COrderMarker& marker : entry.markers)
		{
			PaintOrderMarker(marker, draw);
		}
	}
}

void COrderMarkers::ToggleOrders()
{
	if (!ordersShown)
	{
		ordersShown = 1;
		RebuildOrderEntries();
		return;
	}
	PaintAllOrderMarkers(0);
	orderEntries.clear();
	ordersShown = 0;
	RepaintLayers();
	RefreshAtCursor();
}

void COrderMarkers::ToggleUnitOrders()
{
	allUnitsOrders = allUnitsOrders ? 0 : 1;
	PaintAllOrderMarkers(0);
	if (!ordersShown)
	{
		orderEntries.clear();
		RepaintLayers();
		RefreshAtCursor();
		return;
	}
	std::erase_if(orderEntries, [](const COrderEntry& entry) { return entry.kind == 1; });
	RebuildOrderEntries();
	RepaintLayers();
	RefreshAtCursor();
}
