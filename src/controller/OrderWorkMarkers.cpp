// The order display's markers of builders and sappers: the building to be put up, the wall, bridge or tunnel cells
// still to be worked and the mine line or field, made from their commands and trimmed as the work goes on.
#include "buildings/Building.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "units/Sapper.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"

#include <algorithm>

namespace
{
// These masks guard the casts below: a unit becomes a CBuilder, a CSapper or a CBuilding only
// after IsClassId has accepted its type for the matching mask.
constexpr u32 eMaskBuilderUnit = 0x2c00101;
constexpr u32 eMaskSapperUnit = 0x8c00101;
constexpr u32 eMaskBuildingObject = 0x10101;
} // namespace

// With current equal to 1 the marker shows what is left of the job the builder is doing; otherwise
// it is planned afresh from the command's two points. A false result means there is nothing to
// show, though the marker may already be partly filled by then.
bool COrderMarkers::MakeBuilderMarker(CWorldObject* unit, CCommand* command, i32 current, COrderMarker& marker)
{
	if (!unit || !IsClassId(unit->GetTypeId(), eMaskBuilderUnit))
	{
		return false;
	}
	const CBuilder* builder = static_cast<CBuilder*>(unit);
	const i32 kind = command->kind;
	const CCellPoint first = {command->cellX, command->cellY, command->cellLayer};
	const CCellPoint second = {command->cell2X, command->cell2Y, command->cell2Layer};
	marker.current = current;
	if (kind == 28)
	{
		// Tested before the preview object is created, so a building already placed costs no
		// preview.
		if (current == 1 && builder->IsTargetPlaced())
		{
			return false;
		}
		marker.kind = COrderMarker::eBuilding;
		marker.preview.Reset(CreateObjectFromDefinition(command->definitionId1, localPlayer, 1));
		marker.point = CMapPoint{command->cellX, command->cellY, command->cellLayer};
		// For this kind cell2X holds a direction, not a cell; only its low two bits count, so 5
		// becomes 1.
		marker.direction = command->cell2X & 3;
		CWorldObject* preview = marker.preview.Get();
		// The code stays 0 when there is no preview, when it is not a building or when the cell is
		// hidden; TestPlacement runs in the remaining case only.
		marker.placementCode = 0;
		if (preview && IsClassId(preview->GetTypeId(), eMaskBuildingObject) &&
			!IsCellHidden(marker.point.x, marker.point.y, marker.point.z))
		{
			marker.placementCode = static_cast<CBuilding*>(preview)->TestPlacement(marker.point.x, marker.point.y,
																				   marker.point.z, marker.direction, 0);
		}
		return true;
	}
	if (kind < 29 || kind > 36)
	{
		return false;
	}
	// Kinds 29 to 32 are lines, 33 and 34 bridges, 35 and 36 tunnels; the range test above leaves
	// no other kind.
	marker.kind = kind <= 32   ? COrderMarker::eBuilderLine
				  : kind <= 34 ? COrderMarker::eBuilderBridge
							   : COrderMarker::eBuilderTunnel;
	// Only z matters here: TrimWorkMarker clears the cells of builder markers on this layer, 1 for
	// tunnels and 0 for the rest, and not on the cells' own z.
	marker.point = CMapPoint{0, 0, static_cast<u16>(marker.kind == COrderMarker::eBuilderTunnel ? 1 : 0)};
	GetCommandStyles(kind, marker.areaTest, marker.areaTestFlags, marker.goodStyle, marker.badStyle, nullptr);
	if (current == 1)
	{
		// The work still to do: none left, no marker.
		return builder->CopyJobCells(marker.cells) && marker.cells.Count() > 0;
	}
	if (marker.kind == COrderMarker::eBuilderLine)
	{
		TraceCellLine(first, second, kind == 32 ? 2 : 1, &marker.cells);
		TestAreaCells(marker.cells, 0, marker.areaTest, marker.areaTestFlags);
	}
	else if (marker.kind == COrderMarker::eBuilderBridge)
	{
		// The planners need somewhere to put the deck, but the marker has no use for it. Their
		// results are dropped as well, so a waiting bridge or tunnel yields a marker whatever they
		// report.
		i32 deck = 0;
		(void)(kind == 33 ? PlanWideBridge(first, second, marker.cells, deck)
						  : PlanNarrowBridge(first, second, marker.cells, deck));
	}
	else
	{
		(void)PlanTunnelLine(first, second, kind == 35 ? 1 : 0, marker.cells);
	}
	return true;
}

// Kind 40 gives a line of cells, 37 to 39 a field held as two corners. As with builders, current
// equal to 1 asks the sapper for its live state and gives no marker when it has none.
bool COrderMarkers::MakeSapperMarker(CWorldObject* unit, CCommand* command, i32 current, COrderMarker& marker)
{
	if (!unit || !IsClassId(unit->GetTypeId(), eMaskSapperUnit) || command->kind < 37 || command->kind > 40)
	{
		return false;
	}
	const CSapper* sapper = static_cast<CSapper*>(unit);
	marker.current = current;
	// The rules come from the sappers of the selection, as while the command was given.
	GetCommandStyles(command->kind, marker.areaTest, marker.areaTestFlags, marker.goodStyle, marker.badStyle, nullptr);
	if (command->kind == 40)
	{
		marker.kind = COrderMarker::eMineLine;
		if (current == 1)
		{
			return sapper->CopyCellList(marker.cells) && marker.cells.Count() > 0;
		}
		TraceCellLine(CCellPoint{command->cellX, command->cellY, 0}, CCellPoint{command->cell2X, command->cell2Y, 0}, 1,
					  &marker.cells);
		// The line is traced on layer 0 and then moved to the layer of the command's first point,
		// because TrimWorkMarker clears a mine line by each cell's own z.
		for (CMapPoint& cell : marker.cells)
		{
			cell.z = command->cellLayer;
		}
		return true;
	}
	marker.kind = COrderMarker::eMineField;
	// The corners may be given in any order, so they are sorted per axis: (9,4) and (5,7) become
	// cornerA (5,4) and cornerB (9,7).
	marker.cornerA = CMapPoint{std::min(command->cellX, command->cell2X), std::min(command->cellY, command->cell2Y),
							   command->cellLayer};
	marker.cornerB = CMapPoint{std::max(command->cellX, command->cell2X), std::max(command->cellY, command->cell2Y),
							   command->cellLayer};
	// Patterns are masked to 0..7, so -1 never matches one, and the first target TrimWorkMarker
	// gets from the sapper counts as a change.
	marker.layingPattern = -1;
	if (current == 1)
	{
		CMapPoint cell = {};
		i32 pattern = 0;
		if (!sapper->GetMineLayingTarget(cell, pattern))
		{
			return false;
		}
		marker.layingCell = cell;
		marker.layingPattern = pattern & 7;
	}
	return true;
}

// Returns 2 when something on the display was changed and 0 when not. When keep comes back false
// the marker has already been painted out and 2 is returned, so the caller only has to discard it.
i32 COrderMarkers::TrimWorkMarker(CWorldObject* unit, COrderMarker& marker, bool& keep)
{
	keep = true;
	const bool builder = unit && IsClassId(unit->GetTypeId(), eMaskBuilderUnit);
	const bool sapper = unit && IsClassId(unit->GetTypeId(), eMaskSapperUnit);
	switch (marker.kind)
	{
	case COrderMarker::eBuilding:
		keep = builder && !static_cast<CBuilder*>(unit)->IsTargetPlaced();
		break;
	case COrderMarker::eBuilderLine:
	case COrderMarker::eBuilderBridge:
	case COrderMarker::eBuilderTunnel:
	case COrderMarker::eMineLine:
	{
		CMapPoint at = {};
		const bool line = marker.kind == COrderMarker::eMineLine;
		// A mine line asks the sapper, the other kinds the builder. A null unit or one of the
		// wrong class gives 0 and ends the marker.
		const i32 working = line ? (sapper && static_cast<CSapper*>(unit)->GetNextListCell(at))
								 : (builder && static_cast<CBuilder*>(unit)->GetCurrentJobCell(at));
		if (!working)
		{
			keep = false;
			break;
		}
		i32 dropped = 0;
		const i32 count = marker.cells.Count();
		// Cells ahead of the one being worked are done and are unmarked one by one. Only x and y
		// are compared. With cells A B C D and work at C, A and B are cleared and dropped becomes
		// 2.
		while (dropped < count && (marker.cells[dropped].x != at.x || marker.cells[dropped].y != at.y))
		{
			const CMapPoint& cell = marker.cells[dropped];
			SetCellMarker(cell.x, cell.y, line ? cell.z : marker.point.z, 0);
			++dropped;
		}
		// The worked cell is not in the list, so the marker no longer fits the job. An empty list
		// ends here too, as 0 equals 0.
		if (dropped == count)
		{
			keep = false;
			break;
		}
		if (dropped == 0)
		{
			return 0;
		}
		// The rest moves to the front before the list is cut: C D overwrite A B, then the size
		// becomes 2. Copying forward is fine for this overlap because the target starts before the
		// source.
		std::copy(marker.cells.begin() + dropped, marker.cells.end(), marker.cells.begin());
		marker.cells.SetSize(count - dropped, -1, 0);
		return 2;
	}
	case COrderMarker::eMineField:
	{
		CMapPoint cell = {};
		i32 pattern = 0;
		if (!sapper || !static_cast<CSapper*>(unit)->GetMineLayingTarget(cell, pattern))
		{
			keep = false;
			break;
		}
		pattern &= 7;
		if (cell.x == marker.layingCell.x && cell.y == marker.layingCell.y && cell.z == marker.layingCell.z &&
			pattern == marker.layingPattern)
		{
			return 0;
		}
		// Painted out while the marker still holds the old laying cell and pattern; once they are
		// overwritten it no longer tells what was shown.
		PaintOrderMarker(marker, 0);
		marker.layingCell = cell;
		marker.layingPattern = pattern;
		return 2;
	}
	default:
		return 0;
	}
	if (!keep)
	{
		PaintOrderMarker(marker, 0);
		return 2;
	}
	return 0;
}
