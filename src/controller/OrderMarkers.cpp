/*
 * Runs the marker modes that follow the mouse while the player picks cells, and repaints the
 * persistent layers beneath them. A mode starts through Begin, TrackCursor erases the old markers,
 * tests the cell under the cursor and paints anew, and ClickCell advances or ends the mode. State
 * 0 means no mode, 1 a one-cell mode; in the pairs 2/3, 4/5, 6/7, 8/9 and 10/11 the even state
 * waits for the first point and the odd one for the second. Erasing works from the stored points,
 * cells and last result, so it must come before they change.
 */
#include "controller/OrderMarkers.h"

#include "buildings/Building.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerArrays.h"
#include "controller/GameController.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "net/ControllerLink.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/RecordIo.h"

#include <algorithm>
#include <iterator>

namespace
{
/** The command kind without styles of its own. */
constexpr i32 eNoKind = 2;

/** The fields of the record, in their saved order. */
void MarkerFields(CRecordIo& io, COrderMarkers& m)
{
	// Saving and loading both run through these calls, so adding, dropping or moving a field
	// changes the saved layout in both directions. The cursor cell and the drag rectangle are not
	// part of it.
	io.Value(m.refreshCountdown);
	io.Value(m.modeType);
	io.Value(m.allowedLevels);
	io.Value(m.cellMarkerValue);
	io.Value(m.areaTest);
	io.Value(m.areaTestFlags);
	io.Value(m.goodStyle);
	io.Value(m.badStyle);
	io.Uncounted(m.localPlayer);
	io.Value(m.state);
	io.Array(m.cells);
	io.Point(m.firstPoint);
	io.Point(m.secondPoint);
	io.Value(m.lastResult);
	io.Definition(m.definitionId);
	io.Value(m.reserved);
	io.Counted(m.previewObject);
	io.Value(m.direction);
	io.Counted(m.building);
	for (i32& value : m.viewRect)
	{
		io.Value(value);
	}
	io.Value(m.rangesShown);
	io.Records(m.rangeCircles, m.rangeCirclesGrowBy,
			   [&](CRangeCircle& circle)
			   {
				   io.Value(circle.centre[0]);
				   io.Value(circle.centre[1]);
				   io.Value(circle.centre[2]);
				   io.Value(circle.firstRange);
				   io.Value(circle.secondRange);
			   });
	io.Value(m.tunnelViewShown);
	io.Value(m.ordersShown);
	io.Value(m.allUnitsOrders);
	// The order entries are written as a count of 0 followed by the grow-by value. On reading, a
	// grow-by of -1 leaves the present value alone.
	u32 entries[2] = {0, static_cast<u32>(m.orderEntriesGrowBy)};
	io.Value(entries[0]);
	io.Value(entries[1]);
	if (io.reading)
	{
		if (entries[0] != 0)
		{
			io.BadData();
		}
		else if (static_cast<i32>(entries[1]) != -1)
		{
			m.orderEntriesGrowBy = static_cast<i32>(entries[1]);
		}
	}
	io.Value(m.playerOrderCount);
}
} // namespace

COrderMarkers::COrderMarkers()
{
	ResetMarkerSymbols();
}

COrderMarkers::~COrderMarkers()
{
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
}

int COrderMarkers::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	MarkerFields(io, *this);
	return 1;
}

int COrderMarkers::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	MarkerFields(io, *this);
	return 1;
}

void COrderMarkers::Reset()
{
	// EndMode has to run while modeType is still set, because the erasing picks its painter by it.
	if (state != 0)
	{
		EndMode();
	}
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
	modeType = 0;
	state = 0;
	cells.SetSize(0, -1, 1);
	// The entries tell which cells to erase, so they are cleared only after this call.
	PaintAllOrderMarkers(0);
	orderEntries.clear();
}

void COrderMarkers::ReleaseLevelObjects(const CLevelMap* map)
{
	// The mode is switched off here without erasing its markers, unlike in EndMode. Losing either
	// object ends it and releases both.
	if (LiesOnLevel(previewObject, map) || LiesOnLevel(building, map))
	{
		ReleaseObjectRef(previewObject);
		ReleaseObjectRef(building);
		state = 0;
	}
	std::erase_if(orderEntries, [&](const COrderEntry& entry) { return LiesOnLevel(entry.unit.Get(), map); });
	for (COrderEntry& entry : orderEntries)
	{
		// An entry whose unit stays can still show a target on this level, directly or through its
		// command, so its markers are checked one by one.
		std::erase_if(entry.markers,
					  [&](const COrderMarker& marker) {
						  return LiesOnLevel(marker.target.Get(), map) ||
								 (marker.command && LiesOnLevel(marker.command->target, map));
					  });
	}
}

void COrderMarkers::RedrawAll()
{
	ResetMarkerSymbols();
	RepaintLayers();
	RefreshAtCursor();
}

void COrderMarkers::RefreshAtCursor()
{
	if (!IsTrackingCursor())
	{
		// In these states IsTrackingCursor answers 0, yet the banks are on the map and a layer
		// repaint may have covered them.
		if ((modeType == 3 && state == 4) || (modeType == 4 && state == 6))
		{
			PaintBankOverlay(1);
		}
		return;
	}
	const CLevelMap* map = localPlayer ? localPlayer->GetLevelMap() : nullptr;
	const i32 x = cursorCell.x;
	const i32 y = cursorCell.y;
	// The call is forced because the pointer has usually not moved: unforced, TrackCursor would
	// return the last result and paint nothing. The map's end columns and rows are exclusive.
	if (cursorCell.z != 0xFFFF && map && x >= map->x0 && x < map->x1 && y >= map->y0 && y < map->y1)
	{
		(void)TrackCursor(x, y, cursorCell.z, 0, 1, -1);
	}
}

void COrderMarkers::RepaintLayers()
{
	// A cell has one marker field per level, so the later painter wins where layers overlap: order
	// markers over range circles over the tunnel overlay.
	if (tunnelViewShown)
	{
		PaintTunnelView(1);
	}
	if (rangesShown)
	{
		PaintRanges(1);
	}
	if (ordersShown)
	{
		PaintAllOrderMarkers(1);
	}
}

void COrderMarkers::ToggleRanges()
{
	if (rangesShown)
	{
		// The circles must be erased before the list is cleared, since the list is what tells
		// PaintRanges where they lie. RefreshRanges keeps the same order, as CollectRanges empties
		// the list first.
		PaintRanges(0);
		rangeCircles.clear();
		rangesShown = 0;
	}
	else
	{
		rangesShown = 1;
		CollectRanges();
	}
	RepaintLayers();
	RefreshAtCursor();
}

void COrderMarkers::RefreshRanges(i32 keep)
{
	if (!rangesShown)
	{
		return;
	}
	if (!keep)
	{
		PaintRanges(0);
	}
	CollectRanges();
	RepaintLayers();
	RefreshAtCursor();
}

void COrderMarkers::ToggleTunnelView()
{
	tunnelViewShown = tunnelViewShown ? 0 : 1;
	if (!tunnelViewShown)
	{
		PaintTunnelView(0);
	}
	RepaintLayers();
	RefreshAtCursor();
}

void COrderMarkers::CollectRanges()
{
	rangeCircles.clear();
	const CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	// Without a local player, or for a player of race 3, the list stays empty and no circles are
	// painted.
	if (!localPlayer || (player && player->race == 3))
	{
		return;
	}
	// One circle per object at its cell, with the two ranges of its own definition (none for an object that is no
	// building).
	auto addCircle = [this](CWorldObject* object)
	{
		CRangeCircle circle;
		// Positions count 256 units to a cell: x = 1408 gives 1408 >> 8 = 5.
		circle.centre[0] = static_cast<u16>(object->position.x >> 8);
		circle.centre[1] = static_cast<u16>(object->position.y >> 8);
		circle.centre[2] = 0;
		if (IsClassId(object->GetTypeId(), 0x10101))
		{
			const CBuilding* building = static_cast<CBuilding*>(object);
			// A negative range is raised to 0 first, because the cast would turn -1 into
			// 4294967295.
			circle.firstRange = static_cast<u32>(std::max(building->Word(CBuilding::eWordSourceRange), 0));
			circle.secondRange = static_cast<u32>(std::max(building->Word(CBuilding::eWordConsumerRange), 0));
		}
		rangeCircles.push_back(circle);
	};
	CLazyList* sources = *localPlayer->GetPowerSourceList();
	for (i32 i = 0; CWorldObject* source = NextLiveObject(sources, i); ++i)
	{
		addCircle(source);
		if (IsClassId(source->GetTypeId(), 0x10101))
		{
			// Objects are not checked for duplicates: one linked to two sources gets two equal
			// circles.
			CObjectRefArray* linked = static_cast<CBuilding*>(source)->GetLinkedObjects();
			for (i32 k = 0; CWorldObject* object = NextLiveObject(linked, k); ++k)
			{
				addCircle(object);
			}
		}
	}
}

i32 COrderMarkers::LevelAllowed(i32 level) const
{
	// The allowed levels act as a bit mask: 1 takes the surface (level 0), 2 the tunnels (level
	// 1), 3 both. With any other value, 0 included, no level is taken.
	switch (allowedLevels)
	{
	case 3:
		return 1;
	case 1:
		return level == 0 ? 1 : 0;
	case 2:
		return level == 1 ? 1 : 0;
	default:
		return 0;
	}
}

void COrderMarkers::Begin(u8 type, u8 firstState, i32 levels, i32 kind)
{
	// The running mode is ended before its fields are overwritten, since its markers can only be
	// found through the old type, state, points and cells.
	if (state != 0)
	{
		EndMode();
	}
	modeType = type;
	state = firstState;
	allowedLevels = static_cast<u8>(levels);
	GetCommandStyles(kind, areaTest, areaTestFlags, goodStyle, badStyle, nullptr);
	cells.SetSize(0, -1, 1);
	lastResult = 0;
	// The cursor's first move is never taken for the last one.
	firstPoint = CMapPoint{0xFFFF, 0xFFFF, 0xFFFF};
	secondPoint = firstPoint;
}

void COrderMarkers::BeginCellMarker(i32 levels, i32 value, i32)
{
	Begin(0, 1, levels, eNoKind);
	// Set only after Begin, which may have to erase a previous cell marker. If value 5 were
	// replaced by 0 before that, EraseModeMarkers would see 0, skip the erase and leave the 5 on
	// the map.
	cellMarkerValue = value;
	RepaintLayers();
}

void COrderMarkers::BeginLine(i32 levels, i32 kind)
{
	Begin(1, 2, levels, kind);
}

void COrderMarkers::BeginEdgeLine(i32 levels, i32 kind)
{
	Begin(2, 2, levels, kind);
}

void COrderMarkers::BeginArea(i32 levels, i32 kind)
{
	Begin(7, 2, levels, kind);
}

void COrderMarkers::BeginWideBridge(i32 levels, i32 viewLevel)
{
	Begin(3, 4, levels, eNoKind);
	// Begin has just set the level to 0xFFFF, so the view's level is stored after it. The view
	// rectangle must also be read before the banks are painted, because the overlay covers the
	// stored rectangle.
	firstPoint.z = static_cast<u16>(viewLevel);
	ReadViewRect(viewRect);
	PaintBankOverlay(1);
}

void COrderMarkers::BeginNarrowBridge(i32 levels, i32 viewLevel)
{
	Begin(4, 6, levels, eNoKind);
	firstPoint.z = static_cast<u16>(viewLevel);
	ReadViewRect(viewRect);
	PaintBankOverlay(1);
}

void COrderMarkers::BeginWideTunnel(i32 levels)
{
	Begin(5, 8, levels, eNoKind);
}

void COrderMarkers::BeginNarrowTunnel(i32 levels)
{
	Begin(6, 10, levels, eNoKind);
}

void COrderMarkers::ReadViewRect(i32 out[4])
{
	if (GameController)
	{
		GameController->GetVisibleCellRect(out);
		return;
	}
	// Both ends are inclusive, so a last cell of -1 after a first cell of 0 makes the rectangle
	// empty.
	out[0] = out[1] = 0;
	out[2] = out[3] = -1;
}

void COrderMarkers::FollowViewForBanks()
{
	i32 now[4];
	ReadViewRect(now);
	if (std::equal(now, now + 4, viewRect))
	{
		return;
	}
	// The old banks are erased while viewRect still holds the rectangle they were painted for;
	// copying first would leave them on the map.
	PaintBankOverlay(0);
	std::copy(now, now + 4, viewRect);
	PaintBankOverlay(1);
}

i32 COrderMarkers::TrackBridgeOrTunnel(const CMapPoint& cell)
{
	const bool bridge = modeType == 3 || modeType == 4;
	const bool wide = modeType == 3 || modeType == 5;
	const CCellPoint at = {cell.x, cell.y, cell.z};
	const bool firstState = state == 4 || state == 6 || state == 8 || state == 10;
	// In the first state the call only stores the cell and answers whether a bridge or tunnel can
	// start there. In the second it plans again from firstPoint to the cursor at each call.
	if (firstState && bridge)
	{
		// While paused no tick follows the view, so the banks follow it here.
		if (GameController && GameController->Link().IsGamePaused())
		{
			FollowViewForBanks();
		}
		firstPoint = cell;
		if (IsCellHidden(cell.x, cell.y, cell.z))
		{
			return 0;
		}
		return wide ? CanStartWideBridgeAt(cell.x, cell.y, cell.z) : CanStartNarrowBridgeAt(cell.x, cell.y, cell.z);
	}
	if (firstState)
	{
		firstPoint = cell;
		if (!CanStartTunnelAt(cell.x, cell.y, cell.z))
		{
			return 0;
		}
		// A start whose own block and those of its west, east and south neighbours are all hidden is refused.
		const bool hidden = IsCellHidden(cell.x, cell.y, cell.z) && IsCellHidden(cell.x - 1, cell.y, cell.z) &&
							IsCellHidden(cell.x + 1, cell.y, cell.z) && IsCellHidden(cell.x, cell.y + 1, cell.z);
		return hidden ? 0 : 1;
	}
	const CCellPoint from = {firstPoint.x, firstPoint.y, firstPoint.z};
	// The list still holds the plan painted by the last call, so it is erased before a planner
	// refills it.
	if (bridge)
	{
		PaintBridgeCells(cells, firstPoint.z, 0);
	}
	else
	{
		PaintTunnelCells(cells, firstPoint.z, 0);
	}
	RepaintLayers();
	secondPoint = cell;
	i32 result = 0;
	if (bridge)
	{
		i32 deck = 0;
		result = wide ? PlanWideBridge(from, at, cells, deck) : PlanNarrowBridge(from, at, cells, deck);
		// A hidden end cell makes the answer 0, but the planned cells are still painted below.
		if (IsCellHidden(cell.x, cell.y, cell.z))
		{
			result = 0;
		}
	}
	else
	{
		result = PlanTunnelLine(from, at, wide ? 1 : 0, cells);
	}
	if (!LevelAllowed(cell.z))
	{
		return 0;
	}
	if (bridge)
	{
		PaintBridgeCells(cells, firstPoint.z, 1);
	}
	else
	{
		PaintTunnelCells(cells, firstPoint.z, 1);
	}
	return result;
}

void COrderMarkers::BeginObjectPlacement(i32 definition, i32 levels)
{
	// The direction is not reset, so a new placement starts with the one the last placement was
	// turned to.
	Begin(8, 1, levels, eNoKind);
	definitionId = definition;
	ReleaseObjectRef(previewObject);
	previewObject = CreateObjectFromDefinition(definition, localPlayer, 1);
	// The level keeps the 0xFFFF from Begin, so a first cursor move onto cell 0, 0 is still seen
	// as a new cell.
	firstPoint.x = firstPoint.y = 0;
}

void COrderMarkers::BeginBuildingCell(CWorldObject* target, i32 levels)
{
	Begin(9, 1, levels, eNoKind);
	ReleaseObjectRef(building);
	ReleaseObjectRef(previewObject);
	// With a null target the mode is on but has neither building nor preview; TrackCursor then
	// answers 0 and ClickCell refuses the click.
	if (target)
	{
		target->AddRef();
		building = target;
		definitionId = target->definitionId;
		previewObject = CreateObjectFromDefinition(definitionId, localPlayer, 1);
	}
	firstPoint.x = firstPoint.y = 0;
}

void COrderMarkers::EraseModeMarkers()
{
	// Each branch repeats the last paint with draw 0, so the points, cells, direction and last
	// result must be those it was painted with. Lines, areas and tunnels have nothing painted
	// until their first point is taken; a bridge shows its banks until then.
	switch (modeType)
	{
	case 0:
		if (cellMarkerValue)
		{
			SetCellMarker(firstPoint.x, firstPoint.y, firstPoint.z, 0);
		}
		break;
	case 1:
	case 2:
		if (state == 3)
		{
			PaintCellList(cells, firstPoint.z, 0, 0, 0);
		}
		break;
	case 7:
		if (state == 3)
		{
			PaintTestedRect(firstPoint, secondPoint, firstPoint.z, 0, 0, 0, 0, 0);
		}
		break;
	case 3:
	case 4:
		if (state == 4 || state == 6)
		{
			PaintBankOverlay(0);
		}
		else
		{
			PaintBridgeCells(cells, firstPoint.z, 0);
		}
		break;
	case 5:
	case 6:
		if (state == 9 || state == 11)
		{
			PaintTunnelCells(cells, firstPoint.z, 0);
		}
		break;
	case 8:
		PaintFootprint(previewObject, firstPoint, direction, lastResult, 0);
		break;
	case 9:
		PaintPlacementCell(firstPoint, lastResult, 0);
		break;
	default:
		break;
	}
}

void COrderMarkers::EndMode()
{
	if (state != 0)
	{
		// Erasing a footprint needs the preview object, so the references are released afterwards.
		EraseModeMarkers();
		RepaintLayers();
	}
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
	// Only the state marks the mode as off. The type, the points and the definition stay readable
	// for the caller until the next Begin.
	state = 0;
}

i32 COrderMarkers::IsTrackingCursor() const
{
	if (state == 0)
	{
		return 0;
	}
	switch (modeType)
	{
	case 1:
	case 2:
	case 7:
		return state != 2 ? 1 : 0;
	case 3:
		return state != 4 ? 1 : 0;
	case 4:
		return state != 6 ? 1 : 0;
	case 5:
		return state != 8 ? 1 : 0;
	case 6:
		return state != 10 ? 1 : 0;
	case 0:
	case 8:
	case 9:
		return 1;
	default:
		return 0;
	}
}

i32 COrderMarkers::TrackPlacement(i32 x, i32 y, i32 level)
{
	if (!previewObject)
	{
		return 0;
	}
	// Erases at the old cell with the old code, before firstPoint and lastResult are replaced.
	PaintFootprint(previewObject, firstPoint, direction, lastResult, 0);
	RepaintLayers();
	firstPoint = CMapPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
	const bool isBuilding = IsClassId(previewObject->GetTypeId(), 0x10101);
	CBuilding* preview = isBuilding ? static_cast<CBuilding*>(previewObject) : nullptr;
	const i32 kind = preview ? preview->buildingKind : -1;
	i32 code = 0;
	// A preview that is no building, or a hidden cell, keeps code 0 and counts as refused. Kinds
	// 20 to 23 go through the module test, which takes no direction.
	if (preview && !IsCellHidden(x, y, level))
	{
		code = kind >= 20 && kind <= 23 ? preview->TestModulePlacement(x, y, level)
										: preview->TestPlacement(x, y, level, direction, 0);
	}
	lastResult = static_cast<u8>(code);
	// Only a tunnel entrance (kind 25) stands on the tunnel level.
	const bool allowed = (allowedLevels == 3 && (level == 0 || kind == 25)) || (allowedLevels == 1 && level == 0) ||
						 (allowedLevels == 2 && level == 1 && kind == 25);
	if (!allowed)
	{
		return 0;
	}
	PaintFootprint(previewObject, firstPoint, direction, code, 1);
	return code != 0 ? 1 : 0;
}

i32 COrderMarkers::TrackCursor(i32 x, i32 y, i32 level, i32, i32 force, i32)
{
	if (!force)
	{
		if (state > 11)
		{
			return 1;
		}
		// The odd states from 3 on have their first point fixed, so the cursor is compared with
		// the second. After a click on cell 10, 12 in state 2 both points are 10, 12, and an
		// unforced call there returns the last result without painting.
		const bool second = state == 3 || state == 5 || state == 7 || state == 9 || state == 11;
		const CMapPoint& p = second ? secondPoint : firstPoint;
		if (p.x == x && p.y == y && p.z == level)
		{
			return lastResult;
		}
	}
	if (!IsGridCell(x, y, level) || state == 0)
	{
		return 0;
	}
	const CMapPoint cell = {static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
	i32 result = 0;
	switch (modeType)
	{
	case 0:
		if (cellMarkerValue)
		{
			// The layers are repainted between erasing the old cell and painting the new one; done
			// later, they could cover the new marker.
			SetCellMarker(firstPoint.x, firstPoint.y, firstPoint.z, 0);
			RepaintLayers();
		}
		firstPoint = cell;
		if (cellMarkerValue)
		{
			SetCellMarker(x, y, level, cellMarkerValue);
		}
		result = IsCellHidden(x, y, level) ? 0 : 1;
		break;
	case 1:
	case 2:
	case 7:
		if (state == 2)
		{
			firstPoint = cell;
			result = IsCellHidden(x, y, level) ? 0 : LevelAllowed(level);
			break;
		}
		if (modeType == 7)
		{
			PaintTestedRect(firstPoint, secondPoint, firstPoint.z, 0, 0, 0, 0, 0);
		}
		else
		{
			PaintCellList(cells, firstPoint.z, 0, 0, 0);
		}
		RepaintLayers();
		secondPoint = cell;
		// A rectangle needs no cell list, as PaintTestedRect works from its corners. A line is
		// traced with level 0 in the third value, which TestAreaCells then overwrites with the
		// accepted flag that PaintCellList reads.
		if (modeType != 7)
		{
			TraceCellLine(CCellPoint{firstPoint.x, firstPoint.y, 0}, CCellPoint{cell.x, cell.y, 0},
						  modeType == 1 ? 1 : 2, &cells);
			TestAreaCells(cells, firstPoint.z, areaTest, areaTestFlags);
		}
		// The old markers are already erased, so on a level that is not allowed the line or area
		// disappears until the cursor leaves it.
		if (!LevelAllowed(level))
		{
			result = 0;
			break;
		}
		if (modeType == 7)
		{
			PaintTestedRect(firstPoint, secondPoint, firstPoint.z, areaTest, areaTestFlags, badStyle, goodStyle, 1);
		}
		else
		{
			PaintCellList(cells, firstPoint.z, goodStyle, badStyle, 1);
		}
		// Only the cursor's own cell decides the answer; refused cells along the line or in the
		// area show the bad style but do not make it 0.
		result = IsCellHidden(x, y, level) ? 0 : 1;
		break;
	case 8:
		// Modes 8 and 9 return directly because they store the placement code itself in
		// lastResult, and the next erase and the click use it. Code 3 is kept as 3 while the
		// answer is 1; the common end would overwrite it with 1.
		return TrackPlacement(x, y, level);
	case 9:
	{
		if (!building || !previewObject || !IsClassId(building->GetTypeId(), 0x10101))
		{
			return 0;
		}
		PaintPlacementCell(firstPoint, lastResult, 0);
		RepaintLayers();
		firstPoint = cell;
		CBuilding* target = static_cast<CBuilding*>(building);
		CBuilding* module =
			IsClassId(previewObject->GetTypeId(), 0x10101) ? static_cast<CBuilding*>(previewObject) : nullptr;
		const i32 code = IsCellHidden(x, y, level) ? 0 : target->CanStandOnCell(module, x, y, level, 0, 0);
		lastResult = static_cast<u8>(code);
		if (!LevelAllowed(level))
		{
			return 0;
		}
		PaintPlacementCell(firstPoint, code, 1);
		return code != 0 ? 1 : 0;
	}
	case 3:
	case 4:
	case 5:
	case 6:
		result = TrackBridgeOrTunnel(cell);
		break;
	default:
		return 0;
	}
	lastResult = static_cast<u8>(result);
	return result;
}

i32 COrderMarkers::ClickCell(i32 x, i32 y, i32 level)
{
	const CMapPoint cell = {static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
	switch (state)
	{
	case 1:
		if (modeType == 0)
		{
			if (cellMarkerValue)
			{
				SetCellMarker(firstPoint.x, firstPoint.y, firstPoint.z, 0);
				RepaintLayers();
			}
			// The clicked cell is taken without looking at lastResult, so this mode finishes on
			// any cell.
			firstPoint = cell;
			state = 0;
			return 1;
		}
		if (lastResult == 0)
		{
			return 0; // a refused placement: the mode stays
		}
		// firstPoint stays the cell tracked last, the one lastResult was computed for; the clicked
		// coordinates are not used. TakePlacement still works after the preview is released, as it
		// reads the definition id.
		EraseModeMarkers();
		RepaintLayers();
		ReleaseObjectRef(previewObject);
		ReleaseObjectRef(building);
		state = 0;
		return 1;
	case 2:
		firstPoint = cell;
		secondPoint = cell;
		// An empty list makes the first erase of the second state paint nothing.
		cells.SetSize(0, -1, 1);
		state = 3;
		return 0;
	case 4:
	case 6:
		// The banks must go before the state changes: in states 5 and 7 EraseModeMarkers erases
		// bridge cells instead, and Tick no longer follows the view.
		PaintBankOverlay(0);
		firstPoint = cell;
		secondPoint = cell;
		cells.SetSize(0, -1, 1);
		state = state == 4 ? 5 : 7;
		return 0;
	case 8:
	case 10:
		firstPoint = cell;
		secondPoint = cell;
		cells.SetSize(0, -1, 1);
		state = state == 8 ? 9 : 11;
		return 0;
	case 3:
	case 5:
	case 7:
	case 9:
	case 11:
		// The second point remains the one TrackCursor stored last; the clicked cell is not copied
		// into it.
		EraseModeMarkers();
		RepaintLayers();
		state = 0;
		return 1;
	default:
		// With no mode on, a click counts as finished.
		return 1;
	}
}

void COrderMarkers::TakePlacement(i32& definition, CMapPoint& point, i32& placementDirection)
{
	definition = definitionId;
	point = firstPoint;
	// Only mode 8 has a direction; a cell for a building reports 0 whatever an earlier placement
	// left in the field.
	placementDirection = modeType == 8 ? direction : 0;
	ReleaseObjectRef(previewObject);
	ReleaseObjectRef(building);
}

void COrderMarkers::Tick()
{
	// The test sees the value before the decrement: set to 10, ten calls find 10 down to 1 and
	// return, and the eleventh finds 0 and goes on.
	if (refreshCountdown-- > 0)
	{
		return;
	}
	refreshCountdown = allUnitsOrders ? 10 : 15;
	const i32 changes = UpdateOrderEntries();
	if (changes)
	{
		AfterOrderChanges(changes);
		// When orders changed, following the view is left to a later refresh.
		return;
	}
	if ((modeType == 3 && state == 4) || (modeType == 4 && state == 6))
	{
		FollowViewForBanks();
	}
}

void COrderMarkers::PaintDragRect(i32 draw, const CMapPoint& cornerA, const CMapPoint& cornerB, u32 angle, u8 modifier,
								  i32 layer)
{
	dragRectShown = draw ? 1 : 0;
	// Only the stored copy is zeroed when erasing. The cells to clear are worked out from the
	// passed corners and angle, so an erase must be given the same ones as the draw before it.
	const CMapPoint none = {};
	const CMapPoint& a = draw ? cornerA : none;
	const CMapPoint& b = draw ? cornerB : none;
	const u16 words[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
	std::copy(std::begin(words), std::end(words), dragRect);

	// The area on the map: the cells between the corners, or with the projected selection the rectangle turned to
	// the view, one span of cells per row; always inside the local player's map rectangle.
	CCellRect rect;
	i32 border = 0;
	if (!GetMapRect(rect, border) || rect.left >= rect.right || rect.top >= rect.bottom)
	{
		return;
	}
	// Modifiers 0, 1 and 2 give markers 1, 2 and 3; a larger one falls back to 1.
	const i32 value = !draw ? 0 : modifier <= 2 ? modifier + 1 : 1;
	i32 rowMin[GridSize];
	i32 rowMax[GridSize];
	if (GetProjectedSelectionOption())
	{
		const i32 bounds[4] = {rect.left, rect.top, rect.right, rect.bottom};
		CGameController::GetViewRectSpans(cornerA.x, cornerA.y, cornerB.x, cornerB.y, static_cast<i32>(angle & 255),
										  bounds, rowMin, rowMax);
	}
	else
	{
		// A row minimum of -1 marks a row without cells, which the painting loop skips.
		std::fill(rowMin, rowMin + GridSize, -1);
		std::fill(rowMax, rowMax + GridSize, -1);
		// The corners may come in either order and are clipped to the map: x 12 and 5 on a map
		// from 8 to 20 give the columns 8 to 12.
		const i32 left = std::max<i32>(std::min(cornerA.x, cornerB.x), rect.left);
		const i32 right = std::min<i32>(std::max(cornerA.x, cornerB.x), rect.right - 1);
		const i32 top = std::max<i32>(std::min(cornerA.y, cornerB.y), rect.top);
		const i32 bottom = std::min<i32>(std::max(cornerA.y, cornerB.y), rect.bottom - 1);
		// The extra test on left and right leaves every row empty when the rectangle lies wholly
		// beside the map.
		for (i32 y = top; y <= bottom && left <= right; ++y)
		{
			rowMin[y] = left;
			rowMax[y] = right;
		}
	}
	for (i32 y = rect.top; y < rect.bottom; ++y)
	{
		if (rowMin[y] < 0)
		{
			continue;
		}
		for (i32 x = std::max(rowMin[y], rect.left); x <= std::min(rowMax[y], rect.right - 1); ++x)
		{
			SetCellMarker(x, y, layer, value);
		}
	}
	if (!draw)
	{
		// Erasing wrote 0 over whatever the layers had painted in these cells.
		RepaintLayers();
	}
}

void COrderMarkers::RotatePlacement()
{
	if (modeType != 8 || state != 1 || !previewObject)
	{
		return;
	}
	// The footprint is erased with the old direction first, because TrackPlacement erases with the
	// direction already turned and could miss cells of the old one. After 3 the direction returns
	// to 0, and the cursor call is forced since the cell is unchanged.
	PaintFootprint(previewObject, firstPoint, direction, lastResult, 0);
	RepaintLayers();
	direction = (direction + 1) % 4;
	(void)TrackCursor(firstPoint.x, firstPoint.y, firstPoint.z, 0, 1, -1);
}
