// The order display: what the selected units and factories were told to do, shown on the marker layer.
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "units/Builder.h"
#include "units/ContainerTransporter.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"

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
constexpr i32 eValueTowerSite = 20;
constexpr i32 eValueRefusedTowerSite = 21;
// TargetStyle returns 10, 30 and 31 as plain numbers, so a change to this value or the two below
// has to be made there as well.
constexpr i32 eValueWorkBuilding = 10;
constexpr i32 eValueLinked = 30;
constexpr i32 eValueOwnTarget = 31;
/** Argument signatures of commands with an object target and with a point. */
constexpr u8 eSignatureObject = 3;
constexpr u8 eSignaturePoint = 4;

// A null object gives false, so callers can pass an unchecked pointer and cast it once the mask
// has matched.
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
	// The cast relies on the mask test above, so that test has to stay ahead of any read of
	// building fields.
	const CBuilding* building = static_cast<CBuilding*>(object);
	const i32 kind = building->buildingKind;
	return building->IsFactory() || kind == 8 || kind == 16 || kind == 25 || kind == 29;
}

// A cell is 256 position units wide and a layer 8192 high, so x = 1000 falls in cell 3 (1000 >> 8)
// and z = 9000 in layer 1 (9000 >> 13).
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
	if (!IsSetUpOnGrid(object))
	{
		return false;
	}
	CLevelPlayer* owner = object->GetLevelPlayer();
	// An object without an owner counts as shown, and so does any object while there is no local
	// player. Only an owner on another level map hides it.
	return !owner || !localPlayer || owner->GetLevelMap() == localPlayer->GetLevelMap();
}

// Appends at most one marker and paints nothing; painting follows once the caller has collected
// its changes. @p current is 1 for the running command and 2 for a queued one, while 0 is kept for
// work markers and construction orders, which the update code tells apart by this value.
void COrderMarkers::AddCommandMarker(COrderEntry& entry, CCommand* command, i32 current)
{
	if (!command)
	{
		return;
	}
	// Builder and sapper commands (kinds 28..40) have markers of their own kinds, only for their own unit class.
	if (command->kind >= 28 && command->kind <= 40)
	{
		// Kinds 28 to 36 go to the builder maker and 37 to 40 to the sapper maker. Whatever the
		// maker answers, the function returns here, so these kinds never reach the general target
		// markers below.
		COrderMarker marker;
		const bool made = command->kind <= 36 ? MakeBuilderMarker(entry.unit.Get(), command, current, marker)
											  : MakeSapperMarker(entry.unit.Get(), command, current, marker);
		if (made)
		{
			// A borrowed pointer gets its AddRef before it is handed to Reset, here and wherever
			// else this code stores one in a marker or an entry.
			command->AddRef();
			marker.command.Reset(command);
			entry.markers.push_back(std::move(marker));
		}
		return;
	}
	// Past this point the command belongs to an ordinary unit, whose orders appear only while the
	// all-units flag is on.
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
		// This is only the target's cell at this moment. PaintOrderMarker compares it with the
		// target's position at each drawing and moves it along.
		marker.point = CellOf(command->target->position);
	}
	else if (info->argumentSignature == eSignaturePoint)
	{
		marker.kind = COrderMarker::eTargetPoint;
		marker.point = CMapPoint{command->cellX, command->cellY, command->cellLayer};
	}
	else
	{
		// Also reached by an object command whose target is null. The local marker is dropped and
		// the entry stays as it was.
		return;
	}
	command->AddRef();
	marker.command.Reset(command);
	entry.markers.push_back(std::move(marker));
}

// Makes all markers of a unit again from its command queue. The old ones are unpainted first,
// because their cells are known only from the markers that clear() discards.
void COrderMarkers::BuildUnitMarkers(COrderEntry& entry)
{
	for (COrderMarker& marker : entry.markers)
	{
		PaintOrderMarker(marker, 0);
	}
	entry.markers.clear();
	// A set bit makes AddUnitWorkMarkers skip that kind, so the bits have to go together with the
	// markers they stand for.
	entry.flags = 0;
	CWorldObject* object = entry.unit.Get();
	if (!IsOf(object, eMaskActive))
	{
		return;
	}
	CActive* unit = static_cast<CActive*>(object);
	CCommand* current =
		IsOf(object, eMaskMovingUnit) || IsOf(object, eMaskPlatoon) ? unit->GetCurrentCommand() : nullptr;
	AddCommandMarker(entry, current, 1);
	// The current command, queue position and queue length are the snapshot that
	// UpdateOrderEntries compares with the unit. If they were not stored with the new markers,
	// each update would see a difference and build them again.
	entry.lastCurrent = current;
	entry.queuePosition = unit->queuePosition;
	entry.queueLength = unit->commandQueue.count;
	// The queued commands after the running one; a unit waiting for its current command shows the whole queue.
	i32 first = current ? entry.queuePosition + 1 : entry.queuePosition;
	// At position 1 of 4, a running command leaves 2 and 3 to show, and no running command leaves
	// 1, 2 and 3. Position -2 starts at 0, and any other negative position starts at the queue's
	// length, so the loop adds nothing.
	if (entry.queuePosition < 0)
	{
		first = entry.queuePosition == -2 ? 0 : entry.queueLength;
	}
	for (i32 i = first < 0 ? 0 : first; i < entry.queueLength; ++i)
	{
		AddCommandMarker(entry, unit->commandQueue.items[i], 2);
	}
	if (allUnitsOrders)
	{
		(void)AddUnitWorkMarkers(object, entry);
	}
}

// Drops entries whose object is no longer shown, then adds entries for newly selected objects.
// Objects that were merely deselected keep their entry, since the selection is only used for
// adding.
void COrderMarkers::RebuildOrderEntries()
{
	if (!ordersShown)
	{
		return;
	}
	// Change bits: 1 means there are new markers to paint, 2 means something was removed or moved
	// away. AfterOrderChanges picks the kind of repaint from them.
	i32 changed = 0;
	changed |= EnsurePlayerOrderEntry();
	// Runs backwards so that erasing an entry does not shift those still to be visited. The kind 0
	// entry holds construction orders and no unit, so the shown test must not be applied to it.
	for (size_t i = orderEntries.size(); i-- > 0;)
	{
		if (orderEntries[i].kind != 0 && !IsShownObject(orderEntries[i].unit.Get()))
		{
			for (COrderMarker& marker : orderEntries[i].markers)
			{
				PaintOrderMarker(marker, 0);
			}
			orderEntries.erase(orderEntries.begin() + static_cast<std::ptrdiff_t>(i));
			changed |= 2;
		}
	}
	// The selection belongs to the game controller, so it is used only when this object's local
	// player is also the one of the controller's own markers. Otherwise there is no list to add
	// from.
	CLazyList* selection = GameController && GameController->orderMarkers.localPlayer == localPlayer
							   ? *GameController->GetSelection()
							   : nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(selection, i); ++i)
	{
		if (!localPlayer || object->GetLevelPlayer() != localPlayer || !IsShownObject(object))
		{
			continue;
		}
		// A destination takes precedence: an object that has one gets a single destination marker
		// and no command markers.
		const bool building = HasDestination(object);
		const bool unit = IsOf(object, eMaskBuilderOrSapper[0]) || IsOf(object, eMaskBuilderOrSapper[1]) ||
						  (allUnitsOrders && (IsOf(object, eMaskMovingUnit) || IsOf(object, eMaskPlatoon)));
		// An object that already has an entry is skipped, so repeated calls with the same
		// selection do not list it twice.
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
			// Neither this branch nor BuildUnitMarkers sets entry.kind, so a unit's entry keeps
			// the kind a new COrderEntry starts with.
			BuildUnitMarkers(entry);
		}
		orderEntries.push_back(std::move(entry));
		changed |= 1;
	}
	AfterOrderChanges(changed);
}

// Brings the entries in line with the game and returns the change bits (1 new, 2 removed, 3 both).
// Removed markers are unpainted on the spot, but AfterOrderChanges is not called here.
i32 COrderMarkers::UpdateOrderEntries()
{
	// This may insert at the front of the vector, so it runs before the loop reads the size and
	// takes references to entries.
	i32 changes = EnsurePlayerOrderEntry();
	for (size_t i = orderEntries.size(); i-- > 0;)
	{
		COrderEntry& entry = orderEntries[i];
		CWorldObject* object = entry.unit.Get();
		if (entry.kind == 0)
		{
			changes |= UpdatePlayerOrderMarkers(entry);
			continue;
		}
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
					// The old cell is cleared while marker.point still names it; overwriting the
					// point first would leave the old marker painted.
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
		// All three values are needed: a command appended behind the running one changes only the
		// count, for example, and leaves the current command and position alone.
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
			// BuildUnitMarkers adds the running command's marker first to an emptied list, so
			// markers[0] is the only place where current can be 1.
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
			// Markers with current 0 are work markers. Their linked object can change, so
			// UpdateUnitWorkMarkers looks after them instead.
			if (marker.kind != COrderMarker::eTargetObject || marker.current == 0)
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
				// The point is left alone on purpose: PaintOrderMarker needs the old cell to clear
				// it before it moves the marker.
				changes |= 3;
			}
		}
		if (allUnitsOrders)
		{
			changes |= UpdateUnitWorkMarkers(entry);
		}
	}
	return changes;
}

// Bit 2 is tested first, so flags 3 leads to a full RepaintLayers, while flags 1 only paints the
// order markers over what is there. While the cursor is tracked, RefreshAtCursor takes the place
// of both.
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

// With @p draw 0 the marker's cells are cleared, otherwise they are painted from what the marker
// holds. Code that erases or moves a marker calls this with 0 first, while the marker still has
// its old cells.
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
				// Order matters: the old cell is cleared before the point takes the new one,
				// because nothing else remembers where the marker was painted.
				SetCellMarker(marker.point.x, marker.point.y, marker.point.z, 0);
				marker.point = cell;
			}
		}
		// With no target left the value is 0, so even a drawing call clears the last known cell.
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z, draw && target ? marker.goodStyle : 0);
		return;
	}
	case COrderMarker::eTargetPoint:
	case COrderMarker::eSecondWorkPoint:
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z, draw ? marker.goodStyle : 0);
		return;
	case COrderMarker::eOrderedModule:
		PaintPlacementCell(marker.point, marker.placementCode, draw);
		return;
	case COrderMarker::eOrderedTower:
	{
		// Whether the cell is hidden is asked at each painting, so the same marker can change
		// between 20 and 21 without being made again.
		const bool refused = marker.placementCode == 0 || IsCellHidden(marker.point.x, marker.point.y, marker.point.z);
		SetCellMarker(marker.point.x, marker.point.y, marker.point.z,
					  draw ? (refused ? eValueRefusedTowerSite : eValueTowerSite) : 0);
		return;
	}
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
		// A negative pattern paints the whole rectangle. Otherwise painting takes the laying cell
		// and pattern into account and covers the area that remains.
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
		// The flag is set before the rebuild, which returns at once while it is 0.
		ordersShown = 1;
		RebuildOrderEntries();
		return;
	}
	// Unpainting comes before clear(), since the entries hold the only record of the painted
	// cells.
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
	// Unit entries are dropped so that the rebuild judges the selected units again under the new
	// flag. Destination entries and the construction orders do not depend on the flag and stay.
	std::erase_if(orderEntries, [](const COrderEntry& entry) { return entry.kind == 1; });
	RebuildOrderEntries();
	// Every marker was unpainted above, and the rebuild paints nothing when it finds no change, so
	// the repaint is made here in any case.
	RepaintLayers();
	RefreshAtCursor();
}

// Only the construction orders go at once. Unit and building entries stay until an update finds
// them no longer shown, and EnsurePlayerOrderEntry makes the new player's entry when it next runs.
void COrderMarkers::SetLocalPlayer(CLevelPlayer* player)
{
	// The construction orders belong to the old player: their entry goes.
	if (!orderEntries.empty() && orderEntries[0].kind == 0)
	{
		for (COrderMarker& marker : orderEntries[0].markers)
		{
			PaintOrderMarker(marker, 0);
		}
		orderEntries.erase(orderEntries.begin());
	}
	localPlayer = player;
}

// ---- Work markers: what transporters, miners and linked units work on ----

bool COrderMarkers::ReadWorkPoint(CWorldObject* unit, i32 kind, CMapPoint& point, CWorldObject*& target) const
{
	// Cleared first so that a false result or a point kind leaves it null. @p point is written
	// only when the result is true.
	target = nullptr;
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	if (IsOfClass(unit, eClassContainerTransporter))
	{
		const CContainerTransporter* transporter = static_cast<CContainerTransporter*>(unit);
		if (kind == COrderMarker::eTargetPoint && transporter->HasContainerSource())
		{
			transporter->GetContainerSourceCell(x, y, level);
		}
		else if (kind == COrderMarker::eSecondWorkPoint && transporter->HasContainerDestination())
		{
			transporter->GetContainerDestinationCell(x, y, level);
		}
		else
		{
			return false;
		}
	}
	else if (IsOfClass(unit, eClassMiner))
	{
		const CMiner* miner = static_cast<CMiner*>(unit);
		if (kind == COrderMarker::eTargetPoint && miner->HasHarvestPoint())
		{
			miner->GetHarvestPoint(x, y, level);
			// A harvest point that was mined out is no longer shown.
			if (!IsGridCell(x, y, level) || ResourceLayer[CellIndex(x, y)] == 0)
			{
				// A point outside the grid ends here too; it is tested first so that it is never
				// used as an index into ResourceLayer.
				return false;
			}
		}
		else if (kind == COrderMarker::eSecondWorkPoint && miner->HasDeliveryBuilding())
		{
			miner->GetDeliveryBuildingCell(x, y, level);
		}
		else
		{
			return false;
		}
	}
	else if (kind == COrderMarker::eTargetObject && IsOfClass(unit, eClassMovingUnit))
	{
		// Transporters and miners are caught by the branches above, so a linked object is read
		// only for other moving units.
		CWorldObject* linked = static_cast<CMovingUnit*>(unit)->GetLinkedObject();
		if (!IsShownObject(linked))
		{
			return false;
		}
		// The pointer is passed out without a reference of its own; a caller that keeps it adds
		// one.
		target = linked;
		point = CellOf(linked->position);
		return true;
	}
	else
	{
		return false;
	}
	point = CMapPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
	return true;
}

namespace
{
/** The entry flag of work marker kind @p kind (9, 10, 11). */
i32 WorkFlagOf(i32 kind)
{
	return kind == COrderMarker::eTargetObject  ? COrderEntry::eHasLinkedObject
		   : kind == COrderMarker::eTargetPoint ? COrderEntry::eHasFirstWorkPoint
												: COrderEntry::eHasSecondWorkPoint;
}

/** The marker value of work marker kind @p kind of @p unit. */
i32 WorkStyleOf(CWorldObject* unit, i32 kind)
{
	if (kind == COrderMarker::eTargetObject)
	{
		return IsOfClass(unit, eClassSupplyTransporter) || IsOfClass(unit, eClassRepairer) ? eValueOwnTarget
																						   : eValueLinked;
	}
	// A miner's harvest point is a target of its own; buildings worked for are shown alike.
	return kind == COrderMarker::eTargetPoint && IsOfClass(unit, eClassMiner) ? eValueOwnTarget : eValueWorkBuilding;
}
} // namespace

// Adds a marker for each kind of work the unit has now and returns how many were made. The entry's
// flag bits limit it to one marker per kind, so it can run both after a rebuild and at each
// update.
i32 COrderMarkers::AddUnitWorkMarkers(CWorldObject* unit, COrderEntry& entry)
{
	i32 made = 0;
	for (const i32 kind : {COrderMarker::eTargetPoint, COrderMarker::eSecondWorkPoint, COrderMarker::eTargetObject})
	{
		CMapPoint point = {};
		CWorldObject* target = nullptr;
		if ((entry.flags & WorkFlagOf(kind)) || !ReadWorkPoint(unit, kind, point, target))
		{
			continue;
		}
		COrderMarker marker;
		marker.kind = kind;
		// Command markers can have the same kinds; the 0 is what lets UpdateUnitWorkMarkers
		// recognise its own.
		marker.current = 0;
		marker.point = point;
		marker.goodStyle = WorkStyleOf(unit, kind);
		if (target)
		{
			target->AddRef();
			marker.target.Reset(target);
		}
		entry.markers.push_back(std::move(marker));
		entry.flags |= WorkFlagOf(kind);
		++made;
	}
	return made;
}

i32 COrderMarkers::UpdateUnitWorkMarkers(COrderEntry& entry)
{
	CWorldObject* unit = entry.unit.Get();
	i32 changes = 0;
	for (size_t m = entry.markers.size(); m-- > 0;)
	{
		COrderMarker& marker = entry.markers[m];
		if (marker.current != 0 || marker.kind < COrderMarker::eTargetObject)
		{
			continue;
		}
		CMapPoint point = {};
		CWorldObject* target = nullptr;
		if (!ReadWorkPoint(unit, marker.kind, point, target))
		{
			PaintOrderMarker(marker, 0);
			// With the bit cleared, AddUnitWorkMarkers can make this kind again as soon as the
			// unit has such work.
			entry.flags &= ~WorkFlagOf(marker.kind);
			entry.markers.erase(entry.markers.begin() + static_cast<std::ptrdiff_t>(m));
			changes |= 2;
			continue;
		}
		// For the two point kinds both sides are null, so only a linked object gets inside, and
		// ReadWorkPoint has already found that one shown.
		if (target != marker.target.Get())
		{
			// Another linked object: painting moves the marker from the old one's cell.
			target->AddRef();
			marker.target.Reset(target);
		}
		if (!SamePoint(point, marker.point))
		{
			// A point marker is cleared and moved here because PaintOrderMarker paints only its
			// present cell. An object marker keeps the old point, which PaintOrderMarker clears
			// when it next draws.
			if (marker.kind != COrderMarker::eTargetObject)
			{
				SetCellMarker(marker.point.x, marker.point.y, marker.point.z, 0);
				marker.point = point;
			}
			changes |= 3;
		}
	}
	if (AddUnitWorkMarkers(unit, entry))
	{
		changes |= 1;
	}
	return changes;
}

// ---- The construction orders of a side-3 player ----

i32 COrderMarkers::EnsurePlayerOrderEntry()
{
	// The entry is made once and stays at index 0; this test and SetLocalPlayer look for it only
	// there.
	if (!ordersShown || !localPlayer || localPlayer->side != 3 || (!orderEntries.empty() && orderEntries[0].kind == 0))
	{
		return 0;
	}
	COrderEntry entry;
	BuildPlayerOrderMarkers(entry);
	orderEntries.insert(orderEntries.begin(), std::move(entry));
	return 1;
}

// Turns one order into a marker; @p second is 0 for a waiting order and 1 for one being delivered.
// The order must have a command, which both callers check first.
void COrderMarkers::MakePlayerOrderMarker(const CPlayerOrder& order, i32 second, COrderMarker& marker)
{
	const CCommand* command = order.command;
	marker.current = 0;
	order.command->AddRef();
	marker.command.Reset(order.command);
	// The new object is handed straight to Reset without an AddRef, unlike the borrowed pointers.
	marker.preview.Reset(CreateObjectFromDefinition(order.GetRecordId(), localPlayer, 1));
	marker.point = CMapPoint{command->cellX, command->cellY, command->cellLayer};
	// Only the low two bits are the direction, so a cell2X of 6 gives 2. ShowsOrder masks the same
	// way, and the two must stay alike for a marker to match its order.
	marker.direction = command->cell2X & 3;
	CWorldObject* preview = marker.preview.Get();
	CBuilding* building = IsOfClass(preview, eClassBuilding) ? static_cast<CBuilding*>(preview) : nullptr;
	const CMapPoint& at = marker.point;
	const bool hidden = IsCellHidden(at.x, at.y, at.z);
	// Code 0 stands unless a test below replaces it, so a module or building on a hidden cell
	// keeps it.
	marker.placementCode = 0;
	if (IsOfClass(order.target, eClassBuilding))
	{
		marker.kind = COrderMarker::eOrderedModule;
		if (!hidden)
		{
			marker.placementCode =
				static_cast<CBuilding*>(order.target)->CanStandOnCell(building, at.x, at.y, at.z, 0, second);
		}
	}
	else if (building && building->buildingKind == 27)
	{
		marker.kind = COrderMarker::eOrderedTower;
		// A tower already being delivered counts as placeable without a test. The hidden state is
		// left out here because PaintOrderMarker checks it when painting.
		marker.placementCode = second ? 1 : CanWorkOnCell(buildWall, at.x, at.y, at.z, CPosition{0, 0, 0}, 0, 1);
	}
	else
	{
		marker.kind = COrderMarker::eBuilding;
		if (building && !hidden)
		{
			marker.placementCode = building->TestPlacement(at.x, at.y, at.z, marker.direction, second);
		}
	}
}

void COrderMarkers::BuildPlayerOrderMarkers(COrderEntry& entry)
{
	for (COrderMarker& marker : entry.markers)
	{
		PaintOrderMarker(marker, 0);
	}
	entry.markers.clear();
	entry.kind = 0;
	entry.unit.Reset();
	entry.queuePosition = -1;
	entry.queueLength = -1;
	CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	// Counts the orders of both arrays, whoever they belong to. UpdatePlayerOrderMarkers forms the
	// same sum, so the two have to be changed together.
	playerOrderCount = player ? player->waitingOrders.count + player->deliveringOrders.count : 0;
	for (i32 second = 0; player && second < 2; ++second)
	{
		const CPlayerOrderArray& orders = second ? player->deliveringOrders : player->waitingOrders;
		for (i32 i = 0; i < orders.count; ++i)
		{
			// The arrays belong to the player and not to the level player, so orders for other
			// level players are passed over.
			if (orders[i].levelPlayer == localPlayer && orders[i].command)
			{
				COrderMarker marker;
				MakePlayerOrderMarker(orders[i], second, marker);
				entry.markers.push_back(std::move(marker));
			}
		}
	}
}

namespace
{
/** Whether @p marker shows an order of the same definition, cell and direction as @p command. */
bool ShowsOrder(const COrderMarker& marker, const CCommand* command)
{
	const CCommand* shown = marker.command.Get();
	return shown && shown->value == command->value && marker.point.x == command->cellX &&
		   marker.point.y == command->cellY && marker.point.z == command->cellLayer &&
		   marker.direction == (command->cell2X & 3);
}
} // namespace

// Compares only the total first: going from 2 waiting and 1 delivering to 3 and 1 changes it from
// 3 to 4 and starts the matching below, which removes stale markers before it adds missing ones.
i32 COrderMarkers::UpdatePlayerOrderMarkers(COrderEntry& entry)
{
	CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	const i32 count = player ? player->waitingOrders.count + player->deliveringOrders.count : 0;
	if (count == playerOrderCount)
	{
		return 0;
	}
	playerOrderCount = count;
	const auto ownOrder = [&](const CPlayerOrder& order) { return order.levelPlayer == localPlayer && order.command; };
	i32 changes = 0;
	for (size_t m = entry.markers.size(); m-- > 0;)
	{
		bool kept = false;
		for (i32 second = 0; player && second < 2 && !kept; ++second)
		{
			const CPlayerOrderArray& orders = second ? player->deliveringOrders : player->waitingOrders;
			for (i32 i = 0; i < orders.count && !kept; ++i)
			{
				// Orders are matched by content and in both arrays, so an order that moves from
				// waiting to delivering keeps its marker. ownOrder goes first because ShowsOrder
				// reads through the command.
				kept = ownOrder(orders[i]) && ShowsOrder(entry.markers[m], orders[i].command);
			}
		}
		if (!kept)
		{
			PaintOrderMarker(entry.markers[m], 0);
			entry.markers.erase(entry.markers.begin() + static_cast<std::ptrdiff_t>(m));
			changes |= 2;
		}
	}
	for (i32 second = 0; player && second < 2; ++second)
	{
		const CPlayerOrderArray& orders = second ? player->deliveringOrders : player->waitingOrders;
		for (i32 i = 0; i < orders.count; ++i)
		{
			// Markers added earlier in this pass are searched too, so two equal new orders share
			// one marker.
			bool shown = false;
			for (const COrderMarker& marker : entry.markers)
			{
				shown = shown || ShowsOrder(marker, orders[i].command);
			}
			if (ownOrder(orders[i]) && !shown)
			{
				COrderMarker marker;
				MakePlayerOrderMarker(orders[i], second, marker);
				entry.markers.push_back(std::move(marker));
				changes |= 1;
			}
		}
	}
	return changes;
}
