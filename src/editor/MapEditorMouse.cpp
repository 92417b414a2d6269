/*
 * Turns the pointer into edits: marks the cells under the brush, runs the selected tool while a
 * button is held, and completes the work on a click. OnMouseHeld works out the brush square, hands
 * it to the tool's brush and adds the touched cells to dirtyRect. EndStroke, which ClickGround
 * calls before its own work, recomputes that rectangle once and empties it. The click then places
 * objects, trash, bridges or tunnels, with the two ends of a bridge or dragged tunnel coming from
 * orderMarkers. lastButtons, placementValid and cursorRect carry state from one call to the next.
 */
#include "buildings/Building.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "editor/TunnelCells.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "objects/PassiveObject.h"
#include "units/BridgePlanner.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <string>

namespace
{
/** The cursor's field of the surface cell word. */
constexpr u32 CursorShift = 22;
constexpr u32 CursorField = 31u << CursorShift;

void SetCursorMark(i32 x, i32 y, u32 value)
{
	if (IsGridCell(x, y, 0))
	{
		u32& word = CellWords[CellIndex(x, y)];
		// The field is five bits wide, so a value above 31 would spill into the bits above it.
		word = (word & ~CursorField) | (value << CursorShift);
	}
}
} // namespace

void CMapEditor::MarkBrushCursor(i32 x0, i32 y0, i32 x1, i32 y1)
{
	if (CurrentTool() == eToolTunnels)
	{
		// Shown tunnel cells under the old cursor get their tunnel marker back.
		MarkTunnelsUnderCursor();
	}
	else
	{
		for (i32 y = cursorRect[1]; y < cursorRect[3]; ++y)
		{
			for (i32 x = cursorRect[0]; x < cursorRect[2]; ++x)
			{
				SetCursorMark(x, y, 0);
			}
		}
	}
	// Emptied before the early return, so a hidden cursor leaves no old rectangle for the next
	// call to clear.
	cursorRect[0] = cursorRect[1] = cursorRect[2] = cursorRect[3] = 0;
	const u32 tool = CurrentTool();
	const CLevelMap* level = CurrentLevel;
	if (tool == eToolNone || cursorOutside || !level || pointer.tunnelView)
	{
		return;
	}
	auto clip = [level](i32 r[4])
	{
		r[0] = r[0] < level->x0 ? level->x0 : r[0];
		r[1] = r[1] < level->y0 ? level->y0 : r[1];
		r[2] = r[2] > level->x1 - 1 ? level->x1 - 1 : r[2];
		r[3] = r[3] > level->y1 - 1 ? level->y1 - 1 : r[3];
	};
	i32 marked[4] = {x0, y0, x1, y1};
	if (tool == eToolAltitudes)
	{
		// Vertices become cells: a cell is marked when its four corners are inside the mask.
		marked[2] = x1 - 1;
		marked[3] = y1 - 1;
		clip(marked);
		for (i32 y = marked[1]; y < marked[3]; ++y)
		{
			for (i32 x = marked[0]; x < marked[2]; ++x)
			{
				// Counted from the unclipped corner, so the mask stays in place when clip has
				// moved the start of the loop.
				const i32 r = y - y0;
				const i32 c = x - x0;
				if (r + 1 < eMaskSize && c + 1 < eMaskSize && brushMask[r * eMaskSize + c] &&
					brushMask[r * eMaskSize + c + 1] && brushMask[(r + 1) * eMaskSize + c] &&
					brushMask[(r + 1) * eMaskSize + c + 1])
				{
					SetCursorMark(x, y, 1);
				}
			}
		}
	}
	else if (tool & (eToolObjects | eToolUnits | eToolWrecks))
	{
		// Undoes the shift of brushSize / 2 made by BrushRect and so finds the pointer's cell
		// again.
		const i32 cx = x0 + brushSize / 2;
		const i32 cy = y0 + brushSize / 2;
		const u32 footprint = footprintMask ? footprintMask : 0x8000u;
		marked[0] = cx - FootprintXOffset(footprint);
		marked[1] = cy - FootprintYOffset(footprint);
		marked[2] = marked[0] + 4;
		marked[3] = marked[1] + 4;
		const i32 b = level->borderWidth;
		for (i32 row = 0; row < 4; ++row)
		{
			for (i32 column = 0; column < 4; ++column)
			{
				const i32 x = marked[0] + column;
				const i32 y = marked[1] + row;
				if (!FootprintHasRowColumn(footprint, row, column) || !level->Contains(x, y))
				{
					continue;
				}
				const bool ring = x < level->x0 + b || x >= level->x1 - b || y < level->y0 + b || y >= level->y1 - b;
				// One footprint cell in the border ring makes the placement invalid, and the flag
				// stays 0 for ClickGround to read. With x0 = 0 and a border of 8, columns 0 to 7
				// belong to the ring.
				placementValid = ring ? 0 : placementValid;
				SetCursorMark(x, y, ring || !placementValid ? 2 : 1);
			}
		}
	}
	else
	{
		clip(marked);
		if (tool == eToolTextures && singleVertexTexture)
		{
			marked[2] = marked[0] + 1;
			marked[3] = marked[1] + 1;
		}
		for (i32 y = marked[1]; y < marked[3]; ++y)
		{
			for (i32 x = marked[0]; x < marked[2]; ++x)
			{
				SetCursorMark(x, y, placementValid ? 1 : 2);
			}
		}
	}
	// The next call clears exactly these bounds, so a mark set outside them would stay on the map.
	for (i32 i = 0; i < 4; ++i)
	{
		cursorRect[i] = marked[i];
	}
}

void CMapEditor::UpdatePlacementFootprint()
{
	const u32 tool = CurrentTool();
	// Cleared first, so that a tool without a footprint leaves 0, for which MarkBrushCursor puts
	// in its own default.
	footprintMask = 0;
	if (tool == eToolWrecks)
	{
		footprintMask = 0x3A000008u;
		return;
	}
	if (tool == eToolObjects && prototype && IsMapObject(prototype))
	{
		footprintMask = static_cast<CMapObject*>(prototype)->GetFootprintMask(placeDirection * 64);
	}
}

void CMapEditor::BrushRect(i32 x, i32 y, i32 out[4]) const
{
	const u32 tool = CurrentTool();
	if (tool == eToolNone)
	{
		out[0] = out[2] = x;
		out[1] = out[3] = y;
		return;
	}
	// The two halves differ for even sizes: at x = 10 with size 4, altitudes cover 9 to 12 and the
	// other tools 8 to 11. The far edges in out are exclusive.
	const i32 h = tool == eToolAltitudes ? (brushSize - 1) >> 1 : brushSize / 2;
	out[0] = x - h;
	out[1] = y - h;
	out[2] = x - h + brushSize;
	out[3] = y - h + brushSize;
}

void CMapEditor::OnMouseHeld(const CPosition& position, i32 buttons)
{
	// One cell is 256 position units wide, so 2600 lies in cell 10.
	const i32 x = position.x / 256;
	const i32 y = position.y / 256;
	cursorOutside = 0;
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	// Does not depend on the selected tool, and runs before the tool's own work.
	if (buttons == eButtonsShift)
	{
		(void)RemoveSceneryAt(x, y);
	}
	i32 rect[4];
	BrushRect(x, y, rect);
	i32 clipped[4] = {rect[0] < level->x0 ? level->x0 : rect[0], rect[1] < level->y0 ? level->y0 : rect[1],
					  rect[2] > level->x1 ? level->x1 : rect[2], rect[3] > level->y1 ? level->y1 : rect[3]};
	bool ran = false;
	const u32 tool = CurrentTool();
	if (tool == eToolTunnels && buttons != eButtonsNone && !markerModeActive)
	{
		// Whichever level the view shows; not while the tunnel drag's markers take the clicks.
		DigTunnelCells(rect[0], rect[1], rect[2], rect[3], buttons == eButtonsShift ? eTunnelFill : eTunnelDig);
	}
	if (!pointer.tunnelView && buttons != eButtonsNone)
	{
		switch (tool)
		{
		case eToolTextures:
			// Trash with the left button is left to ClickGround, which puts down one piece per
			// click; here a piece would be tried on each call while the button is held.
			if (!(EditorFlags & eEditorTrash) || buttons != eButtonsLeft)
			{
				PaintTexture(clipped[0], clipped[1], clipped[2], clipped[3], buttons);
				ran = true;
			}
			break;
		case eToolWater:
		{
			const CEditorRect box = ApplyWaterBrush(x, y, buttons);
			if (!box.IsEmpty())
			{
				// The box has inclusive far edges while the rest of this method uses exclusive
				// ones, hence the + 1 on two of them.
				rect[0] = box.left;
				rect[1] = box.top;
				rect[2] = box.right + 1;
				rect[3] = box.bottom + 1;
				ran = true;
			}
			break;
		}
		case eToolResources:
			// Resources change no land: the stroke needs no recompute.
			PaintResources(clipped[0], clipped[1], clipped[2], clipped[3], buttons);
			break;
		case eToolAltitudes:
			ApplyAltitudeBrush(rect[0], rect[1], rect[2], rect[3], buttons);
			--rect[0];
			ran = true;
			break;
		case eToolTrees:
		case eToolStones:
			if (buttons == eButtonsLeft)
			{
				ScatterScenery(clipped[0], clipped[1], clipped[2], clipped[3]);
			}
			else
			{
				RemoveScenery(clipped[0], clipped[1], clipped[2], clipped[3]);
			}
			ran = true;
			break;
		default:
			break;
		}
	}
	if (buttons != eButtonsNone)
	{
		// Heights, water, kinds, resources and tunnel cells of the stroke on the minimap; altitudes reach one
		// vertex further.
		RedrawMinimapCells(rect[0] - 1, rect[1] - 1, rect[2] + 1, rect[3] + 1);
	}
	if (ran)
	{
		const i32 grown[4] = {rect[0] - 1, rect[1] - 1, rect[2], rect[3]};
		dirtyRect[0] = grown[0] < dirtyRect[0] ? grown[0] : dirtyRect[0];
		dirtyRect[1] = grown[1] < dirtyRect[1] ? grown[1] : dirtyRect[1];
		dirtyRect[2] = grown[2] > dirtyRect[2] ? grown[2] : dirtyRect[2];
		dirtyRect[3] = grown[3] > dirtyRect[3] ? grown[3] : dirtyRect[3];
		dirtyRect[0] = dirtyRect[0] < level->x0 ? level->x0 : dirtyRect[0];
		dirtyRect[1] = dirtyRect[1] < level->y0 ? level->y0 : dirtyRect[1];
		dirtyRect[2] = dirtyRect[2] > level->x1 ? level->x1 : dirtyRect[2];
		dirtyRect[3] = dirtyRect[3] > level->y1 ? level->y1 : dirtyRect[3];
	}
	// Stored last: the water brush compares with the previous value to find the start of a stroke,
	// and ClickGround later reads which button was held.
	lastButtons = buttons;
	lastCursorCell[0] = x;
	lastCursorCell[1] = y;
}

void CMapEditor::EndStroke()
{
	CLevelMap* level = CurrentLevel;
	if (level && dirtyRect[0] < dirtyRect[2] && dirtyRect[1] < dirtyRect[3])
	{
		// The heights back in range, then the terrain of every cell the stroke touched, once.
		(void)RecentreHeights(0);
		(void)RecomputeTerrainRect(*level, dirtyRect[0], dirtyRect[1], dirtyRect[2], dirtyRect[3], 0);
	}
	// 1000 and 0 form an empty rectangle. The minimum and maximum in OnMouseHeld take over the
	// first edges they meet, and a second EndStroke without a new stroke does nothing.
	dirtyRect[0] = dirtyRect[1] = 1000;
	dirtyRect[2] = dirtyRect[3] = 0;
}

void CMapEditor::ClickGround(i32 x, i32 y)
{
	lastCursorCell[0] = x;
	lastCursorCell[1] = y;
	CLevelMap* level = CurrentLevel;
	// Runs before the tests below, so a stroke is completed even when it was made with another
	// button or the cursor has left the map.
	EndStroke();
	if (lastButtons != eButtonsLeft || cursorOutside || x < 0 || y < 0)
	{
		return;
	}
	const u32 tool = CurrentTool();
	if ((tool & (eToolObjects | eToolUnits | eToolWrecks)) && placementValid)
	{
		(void)PlaceObject(static_cast<u32>(x & 0xFFFF) | (static_cast<u32>(y & 0xFFFF) << 16), pointer.tunnelView);
	}
	else if (tool == eToolTextures && (EditorFlags & eEditorTrash) && level)
	{
		i32 rect[4];
		BrushRect(x, y, rect);
		// The stroke is already closed here, which is fine because the trash path of PaintTexture
		// ends with its own recompute.
		PaintTexture(rect[0] < level->x0 ? level->x0 : rect[0], rect[1] < level->y0 ? level->y0 : rect[1],
					 rect[2] > level->x1 ? level->x1 : rect[2], rect[3] > level->y1 ? level->y1 : rect[3], lastButtons);
	}
	else if (tool == eToolBridges && placementValid)
	{
		ClickBridgeEnd(x, y);
	}
	else if (tool == eToolTunnels && markerModeActive && orderMarkers.IsModeOn())
	{
		// The first click takes one end; the second the other, and the tunnel between them is dug at once. The
		// markers learn the clicked cell first: the click may come before a tick has shown them the cursor there.
		const i32 view = pointer.tunnelView ? 1 : 0;
		(void)orderMarkers.TrackCursor(x, y, view, 0, 1, currentPlayer);
		if (orderMarkers.ClickCell(x, y, view))
		{
			CMapPoint first;
			CMapPoint second;
			// The two points are read before RestartTunnelDrag, which ends the mode they belong
			// to.
			orderMarkers.GetDragPoints(first, second);
			(void)DigDraggedTunnel(first.x, first.y, second.x, second.y);
			RestartTunnelDrag();
			placementValid = 0;
		}
	}
}

void CMapEditor::RestartTunnelDrag()
{
	if (orderMarkers.IsModeOn())
	{
		orderMarkers.EndMode();
	}
	if (tunnelWidth >= 2)
	{
		orderMarkers.BeginWideTunnel(3);
	}
	else
	{
		orderMarkers.BeginNarrowTunnel(3);
	}
	// Tells OnMouseHeld to leave the clicks to the markers instead of digging the cells under the
	// brush.
	markerModeActive = 1;
}

void CMapEditor::RestartBridgeDrag()
{
	if (orderMarkers.IsModeOn())
	{
		orderMarkers.EndMode();
	}
	const i32 view = pointer.tunnelView ? 1 : 0;
	// BuildBridge picks its builder by the same test, so the markers match the bridge that gets
	// built; the two must change together.
	if (specialSizeIndex == 1)
	{
		orderMarkers.BeginNarrowBridge(1, view);
	}
	else
	{
		orderMarkers.BeginWideBridge(1, view);
	}
	markerModeActive = 1;
}

void CMapEditor::ClickBridgeEnd(i32 x, i32 y)
{
	if (!markerModeActive || !orderMarkers.IsModeOn())
	{
		return;
	}
	// As with the tunnel drag, the markers learn the clicked cell first; a cell the bridge cannot use takes no end.
	const i32 view = pointer.tunnelView ? 1 : 0;
	placementValid = orderMarkers.TrackCursor(x, y, view, 0, 1, currentPlayer);
	// ClickCell gives 0 until the second end is taken, so the first click leaves here with the
	// drag still open.
	if (!placementValid || !orderMarkers.ClickCell(x, y, view))
	{
		return;
	}
	CMapPoint first;
	CMapPoint second;
	orderMarkers.GetDragPoints(first, second);
	(void)BuildBridge(first.x, first.y, second.x, second.y);
	// Restarted whatever BuildBridge returned, so a bridge that could not be built also leaves a
	// fresh drag.
	RestartBridgeDrag();
	placementValid = 0;
}

i32 CMapEditor::BuildBridge(i32 x0, i32 y0, i32 x1, i32 y1)
{
	if (bridgeIndex < 0 || bridgeIndex >= CEditorPalette::eBridges)
	{
		return 0;
	}
	// The palette's line may carry more after the definition's name.
	const char* line = palette.bridgeNames[bridgeIndex];
	// The line "oak 2" gives the name "oak". A line that starts with a blank gives an empty name,
	// which becomes definition -1 and builds nothing.
	const std::string name(line, std::strcspn(line, " \t"));
	const i32 definition = name.empty() ? -1 : ParameterDatabase.FindRecordIdByName(name.c_str());
	CLevelMap* level = CurrentLevel;
	if (definition < 0 || !level)
	{
		return 0;
	}
	// Each piece updates the level's cells as it is laid; the level's recompute keeps the bridge cells.
	return specialSizeIndex == 1 ? BuildNarrowBridge(x0, y0, x1, y1, definition)
								 : BuildWideBridge(x0, y0, x1, y1, definition);
}
