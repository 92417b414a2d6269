/*
 * Switches the map editor between its tools and keeps the brush in step with the chosen one.
 * SetTool swaps the tool bits in EditorFlags first and then calls ChangeBrushSize, which asks
 * CurrentTool which size table applies, sets brushSize and has BuildBrushMask redraw the mask.
 * sizeIndex and brushKindIndex are shared working values, so textures and altitudes keep their own
 * copies and reload them on entry. For objects, units and wrecks, UpdatePlacementValid decides
 * whether the cell under test can take the item.
 */
#include "buildings/Building.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "editor/TunnelCells.h"
#include "gui/controls/TabControl.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"

#include <cmath>

namespace
{
/** Brush edges by size index: altitudes, tunnels, textures and the special tools. */
constexpr i32 AltitudeSizes[5] = {2, 4, 8, 12, 24};
// Indices 0 and 1 both give an edge of 1; singleVertexTexture tells them apart for the texture
// tool.
constexpr i32 TextureSizes[5] = {1, 1, 3, 5, 7};
} // namespace

void CMapEditor::SetTool(u32 tool)
{
	placementValid = 1;
	const u32 keep = EditorFlags & ~static_cast<u32>(eToolMask);
	// The old tool is wound down before EditorFlags changes, because CurrentTool must still report
	// it here.
	if (CurrentTool() == eToolTunnels && tool != eToolTunnels)
	{
		ShowTunnels(0);
		if (markerModeActive)
		{
			orderMarkers.EndMode();
			markerModeActive = 0;
		}
	}
	// Unlike the tunnel case this also runs when bridges are chosen again, so a marker mode in
	// progress ends before RestartBridgeDrag.
	if (CurrentTool() == eToolBridges && markerModeActive)
	{
		if (orderMarkers.IsModeOn())
		{
			orderMarkers.EndMode();
		}
		markerModeActive = 0;
	}
	switch (tool)
	{
	case eToolNone:
		EditorFlags = keep;
		brushSize = 1;
		return;
	case eToolResources:
	case eToolTrees:
	case eToolStones:
		EditorFlags = keep | tool;
		// Direction 2 steps neither way, but being non-negative it still stores the resulting
		// index as the remembered size.
		ChangeBrushSize(2);
		if (tool == eToolResources && CurrentLevel)
		{
			// Counted afresh on entry, over the level rectangle only; x1 and y1 are exclusive.
			resourceTotal = 0;
			for (i32 y = CurrentLevel->y0; y < CurrentLevel->y1; ++y)
			{
				for (i32 x = CurrentLevel->x0; x < CurrentLevel->x1; ++x)
				{
					resourceTotal += ResourceLayer[CellIndex(x, y)];
				}
			}
		}
		if (tool == eToolTrees)
		{
			treeGroupMask = 0;
		}
		if (tool == eToolStones)
		{
			stoneGroupMask = 0;
		}
		return;
	case eToolTextures:
		EditorFlags = keep | tool;
		// The remembered index is loaded before the call, and direction -1 applies it without
		// stepping it or writing it back.
		sizeIndex = terrainSizeIndex;
		brushKindIndex = terrainKind;
		ChangeBrushSize(-1);
		SelectTerrainKind(terrainKind);
		return;
	case eToolAltitudes:
		EditorFlags = keep | tool;
		sizeIndex = altitudeSizeIndex;
		brushKindIndex = altitudeShape;
		ChangeBrushSize(-1);
		SelectAltitudeShape(altitudeShape);
		return;
	case eToolObjects:
	case eToolUnits:
		EditorFlags = keep | tool;
		// Placement stays refused until UpdatePlacementValid has tested a cell.
		placementValid = 0;
		UpdatePlacementFootprint();
		return;
	case eToolWrecks:
		EditorFlags = keep | tool;
		placementValid = 0;
		brushSize = 1;
		footprintMask = 0x3A000008u;
		return;
	case eToolWater:
		EditorFlags = keep | tool;
		brushSize = 1;
		return;
	case eToolTunnels:
		EditorFlags = keep | tool;
		ShowTunnels(showTunnels);
		sizeIndex = tunnelWidth;
		ChangeBrushSize(2);
		return;
	case eToolBridges:
		EditorFlags = keep | tool;
		brushSize = 0;
		RestartBridgeDrag();
		placementValid = 0;
		return;
	default:
		// Not a tool: the tool bits stay as they were.
		return;
	}
}

// Direction 0 grows the brush and 1 shrinks it; other values just reapply sizeIndex for the
// current tool. With textures at index 2, direction 0 moves to index 3 and brushSize becomes 5.
void CMapEditor::ChangeBrushSize(i32 direction)
{
	if (direction == 0 && sizeIndex <= 3)
	{
		++sizeIndex;
	}
	else if (direction == 1 && sizeIndex > 0)
	{
		--sizeIndex;
	}
	const u32 tool = CurrentTool();
	if (tool == eToolAltitudes)
	{
		// An index outside the table leaves the previous altitudeSizeValue in force.
		if (sizeIndex >= 0 && sizeIndex <= 4)
		{
			altitudeSizeValue = AltitudeSizes[sizeIndex];
		}
		brushSize = altitudeSizeValue;
		if (direction >= 0)
		{
			altitudeSizeIndex = sizeIndex;
		}
	}
	else if (tool == eToolTunnels)
	{
		// Tunnels have widths 1 to 3 only. An index of 4 left by another tool becomes 2, giving
		// width 3.
		if (sizeIndex >= 3)
		{
			sizeIndex = 2;
		}
		brushSize = sizeIndex + 1;
	}
	else if (tool == eToolTextures || tool == eToolResources || tool == eToolTrees || tool == eToolStones)
	{
		if (tool == eToolTextures)
		{
			singleVertexTexture = sizeIndex == 0 ? 1 : 0;
		}
		else if (sizeIndex == 0)
		{
			// Index 0 is the single-vertex mode of textures, so the other tools start at index 1,
			// which has the same edge.
			sizeIndex = 1;
		}
		sizeIndex = sizeIndex < 0 ? 0 : (sizeIndex > 4 ? 4 : sizeIndex);
		terrainSizeValue = TextureSizes[sizeIndex];
		brushSize = terrainSizeValue;
		if (direction >= 0)
		{
			(tool == eToolTextures ? terrainSizeIndex : specialSizeIndex) = sizeIndex;
		}
	}
	// Has to follow the size change, since the mask is drawn from brushSize.
	BuildBrushMask();
	ShowToolFigures();
}

// A command other than eCommandNextBrush counts as a step back. Lists stop at their ends instead
// of wrapping, and an empty list leaves the index where it is.
void CMapEditor::StepSelection(i32 command)
{
	const bool next = command == eCommandNextBrush;
	const u32 tool = CurrentTool();
	if (tool == eToolAltitudes)
	{
		// The altitude tool has no list to step through here: both directions move to textures.
		SetTool(eToolTextures);
	}
	else if (tool == eToolObjects)
	{
		const i32 count = static_cast<i32>(palette.categories[objectCategory & 3].size());
		const i32 before = paletteItem;
		paletteItem = next ? (paletteItem < count - 1 ? paletteItem + 1 : paletteItem)
						   : (paletteItem > 0 ? paletteItem - 1 : paletteItem);
		if (paletteItem != before)
		{
			(void)SelectPaletteDefinition();
		}
	}
	else if (tool == eToolUnits && objectCategory >= 1 && objectCategory <= 3)
	{
		const i32 count = static_cast<i32>(palette.units[objectCategory].size());
		listItem = next ? (listItem < count - 1 ? listItem + 1 : listItem) : (listItem > 0 ? listItem - 1 : listItem);
	}
	else if (tool == eToolTextures)
	{
		// Kinds run from 0 to 7, the same range that SelectTerrainKind masks to.
		if (next && brushKindIndex <= 6)
		{
			++brushKindIndex;
		}
		else if (!next && brushKindIndex >= 1)
		{
			--brushKindIndex;
		}
		terrainKind = brushKindIndex;
	}
}

void CMapEditor::SelectTerrainKind(i32 kind)
{
	if (CurrentTool() != eToolTextures)
	{
		SetTool(eToolTextures);
	}
	// Assigned after SetTool, which calls back into this method with the old terrainKind and would
	// otherwise overwrite the new one. The mask wraps large values, so 9 selects kind 1.
	brushKindIndex = terrainKind = kind & 7;
}

void CMapEditor::SelectAltitudeShape(i32 shape)
{
	// Shapes out of range are ignored, not wrapped as terrain kinds are.
	if (shape < 0 || shape > eShapeNormalize)
	{
		return;
	}
	if (CurrentTool() != eToolAltitudes)
	{
		EditorFlags = (EditorFlags & ~static_cast<u32>(eToolMask)) | eToolAltitudes;
		sizeIndex = altitudeSizeIndex;
		ChangeBrushSize(-1);
	}
	brushKindIndex = altitudeShape = shape;
	// Needed even after ChangeBrushSize above, which drew the mask with the previous
	// brushKindIndex.
	BuildBrushMask();
}

// Fills brushMask, eMaskSize entries per row, for the cells nearer than h to the brush middle. For
// size 4 the middle is 1.5 and h is 2: corner cells lie 2.12 away and stay 0, while the other
// twelve are set.
void CMapEditor::BuildBrushMask()
{
	if (CurrentTool() == eToolTextures)
	{
		return;
	}
	const i32 s = brushSize < 0 ? 0 : (brushSize > eMaskSize - 1 ? eMaskSize - 1 : brushSize);
	const float m = static_cast<float>(s - 1) * 0.5f;
	const i32 h = s / 2;
	const i32 force = brushForce;
	constexpr float Pi = 3.1415925f;
	for (i16& entry : brushMask)
	{
		entry = 0;
	}
	// A crack is a 3 by 3 block around h, clipped to the brush, so size 2 keeps just 2 by 2
	// entries.
	if (brushKindIndex == eShapeCrack)
	{
		for (i32 r = h - 1; r <= h + 1; ++r)
		{
			for (i32 c = h - 1; c <= h + 1; ++c)
			{
				if (r >= 0 && c >= 0 && r < s && c < s)
				{
					brushMask[r * eMaskSize + c] = 1;
				}
			}
		}
		return;
	}
	for (i32 r = 0; r < s; ++r)
	{
		for (i32 c = 0; c < s; ++c)
		{
			const float dr = m - static_cast<float>(r);
			const float dc = m - static_cast<float>(c);
			const float d = std::sqrt(dr * dr + dc * dc);
			if (d >= static_cast<float>(h))
			{
				continue;
			}
			i32 value = 0;
			switch (brushKindIndex)
			{
			case eShapeSmooth:
				// d stays below half the size, so the angle stays under a quarter turn and the
				// cosine positive. Size 4 and force 100 give 90 at distance 0.707.
				value = static_cast<i32>(std::cos(d * Pi / static_cast<float>(s + 1)) * static_cast<float>(force));
				break;
			case eShapeCone:
				// h cannot be 0 here, because the distance test has already skipped such cells.
				// Size 4 and force 100 give 64 at distance 0.707.
				value = static_cast<i32>((1.0f - d / static_cast<float>(h)) * static_cast<float>(force));
				break;
			case eShapeRandom:
			case eShapePassable:
			{
				const i32 v = NextGameRandom() - 16383;
				// Values scatter around 100, not 0: near the middle, force 50 spreads them from
				// about 50 to 150, with less spread towards the rim.
				value = static_cast<i32>(std::cos(d * Pi / static_cast<float>(s + 1)) *
											 (static_cast<float>(v) * (1.0f / 16383.0f)) * static_cast<float>(force) +
										 100.0f);
				break;
			}
			case eShapeFlat:
			case eShapeEnlarge:
				value = force & 0xFF;
				break;
			default:
				value = 1;
				break;
			}
			brushMask[r * eMaskSize + c] = static_cast<i16>(value);
		}
	}
}

// For other tools, or without a level, the last answer is returned unchanged.
i32 CMapEditor::UpdatePlacementValid(i32 x, i32 y)
{
	const u32 tool = CurrentTool();
	const CLevelMap* level = CurrentLevel;
	if (!(tool & (eToolObjects | eToolUnits | eToolWrecks)) || !level)
	{
		return placementValid;
	}
	const i32 b = level->borderWidth;
	const bool inner = x >= level->x0 + b && x < level->x1 - b && y >= level->y0 + b && y < level->y1 - b;
	const i32 view = pointer.tunnelView ? 1 : 0;
	// The border test comes first, so the cell lookup below is reached only with coordinates
	// inside the level.
	if (!inner)
	{
		placementValid = 0;
	}
	else if (tool == eToolObjects && (EditorFlags & (eEditorStartPoints | eEditorMarkPoints)))
	{
		// Start and mark points go on the surface only, and no occupancy is tested for them.
		placementValid = view ? 0 : 1;
	}
	else if (tool == eToolObjects && prototype && IsOfClass(prototype, eClassBuilding))
	{
		placementValid = static_cast<CBuilding*>(prototype)->TestPlacement(x, y, view, placeDirection, 0) ? 1 : 0;
	}
	else
	{
		const u32 cell = CellWords[CellIndex(x, y)];
		const u32 terrain = cell & 0xF;
		const bool free = GetOccupancyCode(cell, view) == 0;
		// In the tunnel view the cell must be an open tunnel; on the surface border and rock are
		// refused.
		const bool ground = view ? (cell & CellTunnelOpen) != 0 : terrain != eTerrainBorder && terrain != eTerrainRock;
		placementValid = free && ground ? 1 : 0;
	}
	return placementValid;
}
