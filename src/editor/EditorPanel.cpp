// The editor's tab panel: what its pages' buttons, combo boxes and tab changes do to the editor's tools. Buttons
// that change the whole level only queue a command of their id; the tick runs it.

#include "base/TranslationTable.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "editor/ReliefGenerators.h"
#include "editor/TerrainTexturing.h"
#include "editor/TunnelCells.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
/** Control ids of the panel's pages. */
enum : i32
{
	// Each First/Last pair bounds an unbroken run of ids, and the handlers take id - First as the
	// index: 1243 is terrain kind 3. The page builder repeats these numbers in its own tables, so
	// both must change together.
	eIdTexturesFirst = 1240,
	eIdTexturesLast = 1247,
	eIdShapesFirst = 1072,
	eIdShapesLast = 1082,
	eIdHoldFirst = 1249,
	eIdHoldLast = 1256,
	// The stones' and trees' runs must stay adjacent and in this order: handlers clear both rows
	// with one range from eIdStonesFirst to eIdTreesLast, and a click on either row counts as
	// trees when its id is at least eIdTreesFirst.
	eIdStonesFirst = 1257,
	eIdStonesLast = 1261,
	eIdTreesFirst = 1262,
	eIdTreesLast = 1266,
	eIdWrecksFirst = 1286,
	eIdWrecksLast = 1288,
	eIdBridgesFirst = 1311,
	eIdBridgesLast = 1314,
	eIdDisabled = 1108,
	eIdHitPoints25 = 1109,
	eIdHitPoints100 = 1111,
	eIdTunnelTypeFirst = 1209,
	eIdTunnelTypeLast = 1212,
	eIdVariantFirst = 1213,
	eIdVariantLast = 1228,
	eIdWidthFirst = 1229,
	eIdWidthLast = 1231,
	eIdShowTunnels = 1239,
	eIdResources = 1248,
	eIdWater = 1267,
	eIdTrash = 1268,
	eIdAutoTexture = 1269,
	eIdTunnelDrag = 1316,
	eIdTunnelRock = 1324,
	eIdPlayers = 1327,
	eIdViewMargin = 1308,
	eIdViewEditor = 1309,
	eIdViewGame = 1310,
};

/** The generator and texturing buttons: queued by id for the relief tools. */
constexpr i32 GeneratorButtons[] = {eButtonAddTextures, eButtonInvert, eButtonSpectral,
									eButtonPerlin,      eButtonNoise,  eButtonAltitudeUndo};
/** The Generator page's "keep the heights" switch, read by the generators. */
constexpr i32 eIdKeepHeights = 1317;

/** The mask bit of the scenery row's button @p variant (0 the first): bit g for group g, the first group being 1, as
 * the scatter walks the masks. */
constexpr u32 GroupBit(i32 variant)
{
	// Variant 0 gives 2 and variant 4 gives 32, so bit 0 is never set from here.
	return 1u << (variant + 1);
}

/** The panel's control @p id (any page), or null before the panel is built. */
CControl* PanelControl(i32 id)
{
	return MapEditor ? MapEditor->PanelControl(id) : nullptr;
}

// An id with no control, or whose control is not a button, is skipped: the cast then gives null.
// Callers can therefore name buttons without checking that their page exists.
void SetButtonCheck(i32 id, i32 on)
{
	if (CButton* button = dynamic_cast<CButton*>(PanelControl(id)))
	{
		button->SetCheck(on);
	}
}

void UncheckRange(i32 first, i32 last)
{
	for (i32 id = first; id <= last; ++id)
	{
		SetButtonCheck(id, 0);
	}
}
/**
 * The Generator page's values as the generators take them: the altitude and sharpness bars and the keep-heights
 * switch. Without a panel, the values a freshly built page shows.
 */
i32 GeneratorPageParameter()
{
	// The fallbacks 1000, 5 and 0 repeat the start values that the Generator page gives its
	// controls and must follow them. The result is one number because a queued command carries a
	// single parameter.
	const CScrollBar* altitude = dynamic_cast<CScrollBar*>(PanelControl(CMapEditor::eIdGeneratorAltitude));
	const CScrollBar* sharpness = dynamic_cast<CScrollBar*>(PanelControl(CMapEditor::eIdGeneratorSharpness));
	const CButton* keep = dynamic_cast<CButton*>(PanelControl(eIdKeepHeights));
	return GeneratorParameter(altitude ? altitude->position : 1000, sharpness ? sharpness->position : 5,
							  keep && keep->GetCheck() ? 1 : 0);
}

/** A view went to the surface or the tunnels: the shown tunnel cells under the cursor follow the active view. */
void EditorViewLevelChanged(i32 surface, i32 view)
{
	if (!MapEditor)
	{
		return;
	}
	// Only the active view decides what the pointer works on; a level change in another view
	// leaves tunnelView as it is.
	if (view == Interface.activeView)
	{
		MapEditor->pointer.tunnelView = surface ? 0 : 1;
	}
	MarkTunnelsUnderCursor();
}
} // namespace

// The hook is one global slot: switching on replaces what it held, switching off empties it.
void CMapEditor::HookViewLevel(i32 on)
{
	ViewLevelHook = on ? EditorViewLevelChanged : nullptr;
}

void CMapEditor::RefreshAfterRelief()
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	// The whole level is retiled, since a relief operation can have touched any part of it. Then
	// each view gets its present level applied again, surface for a camera on layer 0.
	RetileTerrainRect(level->x0, level->y0, level->x1, level->y1, eRetileLighting);
	for (i32 view = 0; view < 3; ++view)
	{
		const CInterfaceView* shown = Interface.views[view];
		// A view that does not exist or has no camera yields -1 and is skipped, because the number
		// indexes Cameras below.
		const i32 camera = shown ? shown->CurrentCamera() : -1;
		if (camera >= 0)
		{
			(void)ApplyViewLevel(Cameras[camera].Layer == 0 ? 1 : 0, view);
		}
	}
}

void CMapEditor::ShowLevelOnMinimap()
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	if (GetMinimapLevel() != level)
	{
		SetMinimapLevel(level);
	}
	// Without a viewing player the minimap shows every cell hidden.
	if (CPlayer* player = PlayerTable[currentPlayerGlobal & 15])
	{
		SetMinimapPlayer(player);
	}
	(void)RedrawMinimapRect(-1, -1, -1, -1, 0, 1);
	// CurrentLevel is global; it is written back so that it is the same on return whatever the
	// minimap calls did to it.
	CurrentLevel = level;
}

void CMapEditor::RedrawMinimapCells(i32 x0, i32 y0, i32 x1, i32 y1)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	// The rectangle is cut to the level: columns -5 to 10 on a level starting at 0 become 0 to 10.
	// One that lies wholly outside ends with x0 >= x1 or y0 >= y1 and draws nothing, as does a
	// minimap showing another level.
	x0 = std::max(x0, level->x0);
	y0 = std::max(y0, level->y0);
	x1 = std::min(x1, level->x1);
	y1 = std::min(y1, level->y1);
	if (GetMinimapLevel() == level && x0 < x1 && y0 < y1)
	{
		(void)RedrawMinimapRect(x0, y0, x1, y1, 0, 1);
		CurrentLevel = level;
	}
}

CControl* CMapEditor::PanelControl(i32 id) const
{
	return panelTabs ? panelTabs->FindControl(id) : nullptr;
}

void CMapEditor::ShowObjectList()
{
	CListBox* list = dynamic_cast<CListBox*>(PanelControl(eIdObjectList));
	if (!list)
	{
		return;
	}
	// The rows go in by their order in listRows, and OnObjectListChosen looks the chosen row
	// number up in listNumbers, so the two arrays must be filled in step.
	list->ResetContent();
	for (const std::string& row : listRows)
	{
		(void)list->InsertItem(list->Count(), row.c_str(), 0);
	}
}

// Answers 1 for a message the editor has dealt with. Messages it has no case for go to the base
// controller, but a click, scroll or combo change with an unknown id answers 0 and does not reach
// the base.
i32 CMapEditor::OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter)
{
	switch (message)
	{
	case 0:
	{
		// The handler is given the check state that the button has by now; a control that is not a
		// button counts as unchecked.
		const CButton* button = dynamic_cast<CButton*>(PanelControl(id));
		return OnEditorPanelClick(id, button && button->GetCheck() ? 1 : 0);
	}
	case 272:
		if (parameter == 1)
		{
			// Without a panel window or tab control the builder gets null, which only releases the
			// old tabs. The message counts as handled either way.
			CDialog* panel = Interface.panelWindow;
			(void)BuildEditorPanel(panel ? dynamic_cast<CTabControl*>(panel->GetControl(eIdPanelTabs)) : nullptr);
			return 1;
		}
		return CGameController::OnPanelMessage(window, message, id, parameter);
	case 276:
	case 277:
		return OnPanelScroll(id, static_cast<i32>(parameter));
	case 5:
	{
		// The combo box's news carries no row: the row is its list's selection.
		const CComboBox* combo = dynamic_cast<CComboBox*>(PanelControl(id));
		return OnEditorComboChanged(id, combo && combo->list ? combo->list->selection : static_cast<i32>(parameter));
	}
	case 17:
		return id == eIdObjectList ? (OnObjectListChosen(static_cast<i32>(parameter)), 1) : 0;
	case 273:
		// The editor's own menu commands come first; the base controller sees only those that the
		// editor refuses.
		return OnEditorMenuCommand(id) ? 1 : CGameController::OnPanelMessage(window, message, id, parameter);
	case -552:
		OnEditorTabChanged(static_cast<i32>(parameter));
		return 1;
	default:
		return CGameController::OnPanelMessage(window, message, id, parameter);
	}
}

void CMapEditor::OnEditorTabChanged(i32 page)
{
	// The page is remembered because BuildEditorPanel selects it again when the panel is rebuilt.
	currentTab = page;
	const u32 tool = CurrentTool();
	switch (page)
	{
	case eTabTextures:
		// A tool that is already active is not set again, so returning to its page does not
		// restart it.
		if (tool != eToolTextures)
		{
			SetTool(eToolTextures);
		}
		break;
	case eTabAltitudes:
		if (tool != eToolAltitudes)
		{
			SetTool(eToolAltitudes);
		}
		break;
	case eTabObjects:
		SelectListKind(CurrentListKind());
		break;
	case eTabSpecial:
		// The mode of the last checked row stays; the scenery masks are only added to.
		for (i32 id = eIdTreesFirst; id <= eIdTreesLast; ++id)
		{
			const CButton* button = dynamic_cast<CButton*>(PanelControl(id));
			if (button && button->GetCheck())
			{
				SetTool(eToolTrees);
				treeGroupMask |= GroupBit(id - eIdTreesFirst);
			}
		}
		for (i32 id = eIdStonesFirst; id <= eIdStonesLast; ++id)
		{
			const CButton* button = dynamic_cast<CButton*>(PanelControl(id));
			if (button && button->GetCheck())
			{
				SetTool(eToolStones);
				stoneGroupMask |= GroupBit(id - eIdStonesFirst);
			}
		}
		// This runs after the scenery rows, so water or resources override a tool set there: with
		// tree button 2 and water checked, treeGroupMask gains 4 but the water tool stays. With
		// none of these buttons checked the tool does not change.
		if (const CButton* water = dynamic_cast<CButton*>(PanelControl(eIdWater)); water && water->GetCheck())
		{
			SetTool(eToolWater);
		}
		else if (const CButton* resources = dynamic_cast<CButton*>(PanelControl(eIdResources));
				 resources && resources->GetCheck())
		{
			SetTool(eToolResources);
		}
		break;
	case eTabTunnels:
		SetTool(eToolTunnels);
		break;
	default:
		// Pages without a case, such as the view page, keep the current tool and are remembered as
		// the Generator page.
		currentTab = eTabGenerator;
		break;
	}
}

// Sorts a click by id range: a tool choice or a setting is applied here at once, and an id outside
// the ranges goes to OnEditorPanelCommand. The answer is 1 when the click was handled.
i32 CMapEditor::OnEditorPanelClick(i32 id, i32 checked)
{
	if (id >= eIdTexturesFirst && id <= eIdTexturesLast)
	{
		SelectTerrainKind(id - eIdTexturesFirst);
	}
	else if (id >= eIdShapesFirst && id <= eIdShapesLast)
	{
		SelectAltitudeShape(id - eIdShapesFirst);
	}
	else if (id >= eIdHoldFirst && id <= eIdHoldLast)
	{
		i32& kind = ReplaceableKinds[id - eIdHoldFirst];
		// The flag flips its own stored value and does not look at the button's state.
		kind = kind ? 0 : 1;
	}
	else if ((id >= eIdStonesFirst && id <= eIdStonesLast) || (id >= eIdTreesFirst && id <= eIdTreesLast))
	{
		const bool trees = id >= eIdTreesFirst;
		const i32 variant = id - (trees ? eIdTreesFirst : eIdStonesFirst);
		const CSceneryGroup& group = (trees ? palette.trees : palette.stones)[variant];
		// A group with nothing in the palette cannot be painted, so its button springs back and
		// the tool and masks stay untouched.
		if (group.count <= 0)
		{
			SetButtonCheck(id, 0);
			return 1;
		}
		const u32 tool = trees ? eToolTrees : eToolStones;
		// The other rows are cleared only when the tool changes. The clicked row is left alone,
		// since several of its groups can be active together.
		if (CurrentTool() != tool)
		{
			SetTool(tool);
			UncheckRange(trees ? eIdStonesFirst : eIdTreesFirst, trees ? eIdStonesLast : eIdTreesLast);
			UncheckRange(eIdWrecksFirst, eIdWrecksLast);
			UncheckRange(eIdBridgesFirst, eIdBridgesLast);
			SetButtonCheck(eIdWater, 0);
			SetButtonCheck(eIdResources, 0);
		}
		u32& mask = trees ? treeGroupMask : stoneGroupMask;
		// Each button switches only its own bit: checking variant 2 adds 8, and unchecking it
		// removes 8 and keeps the rest.
		mask = checked ? mask | GroupBit(variant) : mask & ~GroupBit(variant);
		// sizeIndex is shared by the tools, so it takes over the size last set on the Special
		// page's bar.
		sizeIndex = specialSizeIndex;
	}
	else if (id >= eIdWrecksFirst && id <= eIdWrecksLast)
	{
		// An empty wreck group also drops the current tool, unlike an empty tree or stone group.
		if (palette.wrecks[id - eIdWrecksFirst].count <= 0)
		{
			SetButtonCheck(id, 0);
			SetTool(eToolNone);
			return 1;
		}
		if (CurrentTool() != eToolWrecks)
		{
			SetTool(eToolWrecks);
			UncheckRange(eIdStonesFirst, eIdTreesLast);
			UncheckRange(eIdBridgesFirst, eIdBridgesLast);
			SetButtonCheck(eIdWater, 0);
			SetButtonCheck(eIdResources, 0);
		}
		// Wrecks are chosen one group at a time, so an index is kept here and not a mask.
		wreckGroup = id - eIdWrecksFirst;
	}
	else if (id >= eIdBridgesFirst && id <= eIdBridgesLast)
	{
		if (CurrentTool() != eToolBridges)
		{
			SetTool(eToolBridges);
			UncheckRange(eIdStonesFirst, eIdTreesLast);
			UncheckRange(eIdWrecksFirst, eIdWrecksLast);
			SetButtonCheck(eIdWater, 0);
			SetButtonCheck(eIdResources, 0);
		}
		bridgeIndex = id - eIdBridgesFirst;
	}
	else if (id >= eIdHitPoints25 && id <= eIdHitPoints100)
	{
		static constexpr i32 HitPoints[3] = {25, 50, 100};
		placeHitPoints = HitPoints[id - eIdHitPoints25];
		// The page makes these as check buttons, which do not exclude one another, so the single
		// choice is enforced here. Clicking the checked one leaves it checked.
		for (i32 other = eIdHitPoints25; other <= eIdHitPoints100; ++other)
		{
			SetButtonCheck(other, other == id ? 1 : 0);
		}
	}
	else if (id >= eIdTunnelTypeFirst && id <= eIdTunnelTypeLast)
	{
		tunnelType = id - eIdTunnelTypeFirst;
	}
	else if (id >= eIdVariantFirst && id <= eIdVariantLast)
	{
		// Tunnel variants count from bit 0, unlike the scenery groups: id 1215 is bit 2, value 4.
		const u32 bit = 1u << (id - eIdVariantFirst);
		tunnelVariantMask = checked ? tunnelVariantMask | bit : tunnelVariantMask & ~bit;
	}
	else if (id >= eIdWidthFirst && id <= eIdWidthLast)
	{
		// tunnelWidth keeps the choice for a rebuilt panel, while sizeIndex is what the brush uses
		// now. Both are set before the brush is rebuilt.
		tunnelWidth = sizeIndex = id - eIdWidthFirst;
		ChangeBrushSize(2);
	}
	else
	{
		return OnEditorPanelCommand(id, checked);
	}
	return 1;
}

i32 CMapEditor::OnEditorPanelCommand(i32 id, i32 checked)
{
	switch (id)
	{
	// The Generator page's bars are read at the click and travel with the command, so moving them
	// before the tick has no effect on it.
	case ePanelSmoothAll:
		(void)QueueCommand(id, GeneratorPageParameter());
		return 1;
	case ePanelAddTrash:
	case ePanelRemoveTrash:
	case ePanelFillTextures:
	case ePanelRemoveWater:
		(void)QueueCommand(id, 0);
		if (id == ePanelRemoveWater)
		{
			// The button shares a radio group with resources and water, so the click took the
			// check mark from the tool's button. It is given back here: to resources if that tool
			// is active, else to water.
			SetButtonCheck(ePanelRemoveWater, 0);
			SetButtonCheck(CurrentTool() == eToolResources ? eIdResources : eIdWater, 1);
		}
		return 1;
	case ePanelUndoWater:
		if (CurrentTool() == eToolWater)
		{
			(void)QueueCommand(id, 0);
			SetButtonCheck(eIdWater, 1);
		}
		SetButtonCheck(ePanelUndoWater, 0);
		return 1;
	case eIdDisabled:
		// Toggles between 0 and 100, which holds as long as the value starts as one of the two.
		placeDisabled = 100 - placeDisabled;
		return 1;
	case eIdShowTunnels:
		showTunnels = checked;
		(void)QueueCommand(id, checked);
		return 1;
	case eIdResources:
		// The other rows are cleared even when the resources tool is already active, so no stale
		// check mark stays beside it.
		UncheckRange(eIdStonesFirst, eIdTreesLast);
		UncheckRange(eIdWrecksFirst, eIdWrecksLast);
		UncheckRange(eIdBridgesFirst, eIdBridgesLast);
		SetButtonCheck(eIdWater, 0);
		if (CurrentTool() != eToolResources)
		{
			SetTool(eToolResources);
		}
		sizeIndex = specialSizeIndex;
		return 1;
	case eIdWater:
		UncheckRange(eIdStonesFirst, eIdTreesLast);
		UncheckRange(eIdWrecksFirst, eIdWrecksLast);
		UncheckRange(eIdBridgesFirst, eIdBridgesLast);
		SetButtonCheck(eIdResources, 0);
		if (CurrentTool() != eToolWater)
		{
			SetTool(eToolWater);
		}
		return 1;
	case eIdTrash:
		EditorFlags ^= eEditorTrash;
		return 1;
	case eIdAutoTexture:
		AutoTexture = AutoTexture ? 0 : 1;
		return 1;
	case eIdPrevious:
	case eIdNext:
	{
		const i32 step = id == eIdNext ? 1 : -1;
		// The same two buttons step through mark points or players, depending on the flag. The
		// number stops at either end and does not wrap: stepping back from 0 stays at 0.
		if (EditorFlags & eEditorMarkPoints)
		{
			markPointId = std::clamp(markPointId + step, 0, eMarkPoints - 1);
		}
		else
		{
			currentPlayer = std::clamp(currentPlayer + step, 0, ePlayers - 2);
		}
		ShowToolFigures();
		return 1;
	}
	case eIdTunnelDrag:
		if (checked)
		{
			RestartTunnelDrag();
		}
		else
		{
			// Leaving the drag needs both steps: ShowToolFigures draws the drag button from
			// markerModeActive, while orderMarkers keeps a mode of its own.
			markerModeActive = 0;
			orderMarkers.EndMode();
		}
		return 1;
	case eIdTunnelRock:
		tunnelRockMode = checked;
		return 1;
	case eIdPlayers:
		(void)CheckPlayers(0);
		(void)RunPlayersDialog();
		return 1;
	case eIdViewMargin:
		CameraLimits.BorderMargin = checked ? 1 : 0;
		return 1;
	case eIdViewEditor:
	case eIdViewGame:
	{
		// Exactly one of the two presets stays checked.
		const bool editorPreset = (id == eIdViewEditor) == (checked != 0);
		// Switching Editor on or Game off gives the editor preset, the other two cases the game
		// preset. For Game switched off both comparisons are false, and false == false is true.
		SetButtonCheck(eIdViewEditor, editorPreset ? 1 : 0);
		SetButtonCheck(eIdViewGame, editorPreset ? 0 : 1);
		ApplyCameraPreset(editorPreset ? 1 : 0);
		return 1;
	}
	default:
		for (const i32 generator : GeneratorButtons)
		{
			if (id == generator)
			{
				(void)QueueCommand(id, id == eButtonAddTextures ? 0 : GeneratorPageParameter());
				// These three act once per click, so their check mark is taken off again.
				if (id == eButtonAddTextures || id == eButtonInvert || id == eButtonAltitudeUndo)
				{
					SetButtonCheck(id, 0);
				}
				return 1;
			}
		}
		return 0;
	}
}

// The editor preset changes only the distance and leaves the weights and the coupling limit as
// they were, so after a game preset those keep the game's values. UpdatePanelControls tells the
// presets apart by a MaxDistance above 16.
void CMapEditor::ApplyCameraPreset(i32 editorPreset)
{
	if (editorPreset)
	{
		CameraLimits.MaxDistance = 40.0f;
		return;
	}
	CameraLimits.MaxDistance = 16.0f;
	CameraLimits.DistanceWeight = 0.0001f;
	CameraLimits.TiltWeight = 0.0001f;
	CameraLimits.CouplingLimit = 10.0f;
}

i32 CMapEditor::OnPanelScroll(i32 id, i32 position)
{
	// The brush cursor's marks go first; the next tick draws them again.
	const i32 outside = cursorOutside;
	// With the cursor declared outside, the call removes the old marks without setting new ones.
	// It comes before the size changes, and the real state is restored afterwards.
	cursorOutside = 1;
	MarkBrushCursor(0, 0, 0, 0);
	cursorOutside = outside;
	switch (id)
	{
	case eIdTextureSize:
		terrainSizeIndex = sizeIndex = std::clamp(position, 0, 4);
		break;
	case eIdAltitudeSize:
		altitudeSizeIndex = sizeIndex = std::clamp(position, 0, 4);
		break;
	case eIdSpecialSize:
		// The special tools have no size 0: a position of 0 becomes 1.
		specialSizeIndex = sizeIndex = std::clamp(position, 1, 4);
		break;
	case eIdBrushForce:
		// Force changes the mask's strength and not its size, so this case returns before
		// ChangeBrushSize.
		brushForce = std::clamp(position, 5, 30);
		BuildBrushMask();
		return 1;
	default:
		// The Generator page's bars end here: their positions are read only when a generator is
		// started.
		return 0;
	}
	ChangeBrushSize(2);
	if (id == eIdSpecialSize && CurrentTool() == eToolBridges)
	{
		// The bridge drag starts again with the new width.
		CancelTool();
	}
	return 1;
}

void CMapEditor::ShowToolFigures()
{
	if (!panelTabs)
	{
		return;
	}
	const u32 tool = CurrentTool();
	// Tools are single bits, so the four that share the Special page's bar are tested with one
	// mask. A tool without a size bar, such as water, gives 0, an id that no scroll bar has.
	const i32 bar =
		tool == eToolTextures
			? eIdTextureSize
			: (tool == eToolAltitudes
				   ? eIdAltitudeSize
				   : (tool & (eToolResources | eToolTrees | eToolStones | eToolBridges) ? eIdSpecialSize : 0));
	if (CScrollBar* scroll = dynamic_cast<CScrollBar*>(PanelControl(bar)))
	{
		(void)scroll->SetPos(sizeIndex, 1);
	}
	// The tunnel width is shown by three buttons and not a bar: sizeIndex 1 checks id 1230 and
	// clears 1229 and 1231.
	if (tool == eToolTunnels)
	{
		for (i32 id = eIdWidthFirst; id <= eIdWidthLast; ++id)
		{
			SetButtonCheck(id, id - eIdWidthFirst == sizeIndex ? 1 : 0);
		}
		// Leaving the tool ends the drag.
		SetButtonCheck(eIdTunnelDrag, markerModeActive ? 1 : 0);
	}
	char text[16];
	std::snprintf(text, sizeof(text), "%u", ShownResourceTotal());
	if (CControl* edit = PanelControl(eIdResourcesAll))
	{
		(void)edit->SetWindowText(text);
	}
	// Follows the same flag as the previous and next buttons, so the figure shown is the one they
	// step.
	std::snprintf(text, sizeof(text), "%d", (EditorFlags & eEditorMarkPoints) ? markPointId : currentPlayer);
	if (CControl* edit = PanelControl(eIdPointNumber))
	{
		(void)edit->SetWindowText(text);
	}
}

// Copies the editor's state into freshly built controls, which start without it. BuildEditorPanel
// calls it last, once all pages exist.
void CMapEditor::UpdatePanelControls()
{
	if (!panelTabs)
	{
		return;
	}
	SetButtonCheck(eIdTexturesFirst + (terrainKind & 7), 1);
	SetButtonCheck(eIdShapesFirst + altitudeShape, 1);
	// A value other than 25 or 50 shows as 100.
	SetButtonCheck(
		placeHitPoints == 25 ? eIdHitPoints25 : (placeHitPoints == 50 ? eIdHitPoints25 + 1 : eIdHitPoints100), 1);
	SetButtonCheck(eIdDisabled, placeDisabled ? 1 : 0);
	SetButtonCheck(eIdTunnelTypeFirst + (tunnelType & 3), 1);
	SetButtonCheck(eIdWidthFirst + std::clamp(tunnelWidth, 0, 2), 1);
	SetButtonCheck(eIdViewMargin, CameraLimits.BorderMargin ? 1 : 0);
	SetButtonCheck(CameraLimits.MaxDistance > 16.0f ? eIdViewEditor : eIdViewGame, 1);
	// These ranges repeat the limits in OnPanelScroll; if they differ, a bar can stand at a
	// position that the tool does not use.
	static constexpr struct
	{
		i32 id;
		i32 minimum;
		i32 maximum;
	} Bars[] = {{eIdTextureSize, 0, 4}, {eIdAltitudeSize, 0, 4}, {eIdSpecialSize, 1, 4}, {eIdBrushForce, 5, 30}};
	for (const auto& bar : Bars)
	{
		if (CScrollBar* scroll = dynamic_cast<CScrollBar*>(PanelControl(bar.id)))
		{
			// The range is set before the position, and the position is clamped to it: a shared
			// sizeIndex of 0 shows as 1 on the Special page's bar.
			scroll->SetRange(bar.minimum, bar.maximum, 0);
			(void)scroll->SetPos(std::clamp(bar.id == eIdBrushForce ? brushForce : sizeIndex, bar.minimum, bar.maximum),
								 0);
		}
	}
	if (CComboBox* category = dynamic_cast<CComboBox*>(PanelControl(eIdCategoryCombo)))
	{
		(void)category->SetCurSel(objectCategory & 3);
	}
	FillKindCombo();
	ShowToolFigures();
	FillObjectList(CurrentListKind(), objectCategory);
}

void CMapEditor::FillKindCombo()
{
	CComboBox* kinds = dynamic_cast<CComboBox*>(PanelControl(eIdKindCombo));
	if (!kinds || !kinds->list)
	{
		return;
	}
	// The list is emptied first because its length depends on the category: four kinds for
	// neutral, two for a side. Kind 1 is missing from the neutral list, so kind 3 stands in row 2
	// there; OnEditorComboChanged does the reverse.
	kinds->list->ResetContent();
	const bool neutral = (objectCategory & 3) == 0;
	static constexpr const char* NeutralKinds[4] = {"translateEditorBuildings", "translateEditorStartingPoints",
													"translateEditorMarkers", "translateEditorArtefacts"};
	static constexpr const char* SideKinds[2] = {"translateEditorBuildings", "translateEditorUnits"};
	for (i32 i = 0; i < (neutral ? 4 : 2); ++i)
	{
		(void)kinds->list->InsertItem(kinds->list->Count(), Translate(neutral ? NeutralKinds[i] : SideKinds[i]), 0);
	}
	// The neutral items are the kinds 0, 2, 3, 4.
	const i32 kind = CurrentListKind();
	(void)kinds->SetCurSel(neutral ? (kind == eListBuildings ? 0 : kind - 1) : (kind == eListUnits ? 1 : 0));
	if (CControl* label = PanelControl(eIdPointLabel))
	{
		(void)label->SetWindowText(
			Translate(kind == eListMarkPoints ? "translateEditorMarker" : "translateEditorPlayer"));
	}
}

i32 CMapEditor::OnEditorComboChanged(i32 id, i32 row)
{
	if (id == eIdCategoryCombo)
	{
		const i32 category = std::clamp(row, 0, 3);
		// Compared before objectCategory is overwritten. Going from 0 to 1 is a side change; going
		// from 1 to 2 is not, since both offer the same kinds.
		const bool sideChange = (category == 0) != (objectCategory == 0);
		// The chosen item belongs to the old category's list, so the choice is dropped.
		paletteItem = -1;
		objectCategory = category;
		if (sideChange)
		{
			// Neutral and side lists differ in their kinds, so the kind returns to buildings,
			// which both have.
			SelectListKind(eListBuildings);
		}
		else
		{
			// The kind stays, but the old object's footprint and prototype must go, or it would
			// still hang on the cursor with no item chosen.
			footprintMask = 0;
			brushSize = 1;
			if (prototype)
			{
				prototype->Release();
				prototype = nullptr;
			}
			FillObjectList(CurrentListKind(), objectCategory);
		}
		FillKindCombo();
		return 1;
	}
	if (id == eIdKindCombo)
	{
		// The neutral items are the kinds 0, 2, 3, 4.
		const i32 kind = objectCategory == 0 && row > 0 ? row + 1 : row;
		// Neutral row 1 becomes kind 2. A row of -1, meaning no selection, ends as buildings.
		SelectListKind(std::clamp(kind, static_cast<i32>(eListBuildings), static_cast<i32>(eListArtefacts)));
		FillKindCombo();
		ShowToolFigures();
		return 1;
	}
	return 0;
}

void CMapEditor::OnObjectListChosen(i32 row)
{
	// Guards against no selection and against a row beyond the numbers held.
	if (row < 0 || row >= static_cast<i32>(listNumbers.size()))
	{
		return;
	}
	const i32 number = listNumbers[static_cast<size_t>(row)];
	switch (CurrentListKind())
	{
	case eListStartPoints:
		currentPlayer = number;
		break;
	case eListMarkPoints:
		markPointId = number;
		break;
	case eListUnits:
		listItem = number;
		break;
	default:
		// Set before the call, which takes no argument and so has to find the item in the member.
		paletteItem = number;
		(void)SelectPaletteDefinition();
		break;
	}
	ShowToolFigures();
}

// Sums the deposit joined to one cell by a flood fill with its own stack, so a large deposit
// cannot exhaust the call stack. A start cell outside or without resources gives 0.
u32 CountDeposit(i32 x, i32 y, const CLevelMap& level)
{
	// The first row and column of the level are never entered; each cell is counted once. The visited marks are
	// a buffer of their own: the work layer holds the undo copy of the last water operation.
	const auto inside = [&level](i32 cx, i32 cy)
	{ return cx > level.x0 && cy > level.y0 && cx < level.x1 && cy < level.y1; };
	// The bounds are tested first, so the layer is never read with a cell outside the level.
	if (!inside(x, y) || ResourceLayer[CellIndex(x, y)] == 0)
	{
		return 0;
	}
	std::vector<u8> visited(static_cast<size_t>(GridCellCount), 0);
	std::vector<i32> stack{CellIndex(x, y)};
	visited[static_cast<size_t>(CellIndex(x, y))] = 1;
	u32 sum = 0;
	while (!stack.empty())
	{
		const i32 cell = stack.back();
		stack.pop_back();
		sum += ResourceLayer[cell];
		// Undoes CellIndex, which must therefore number cells row by row: with a GridSize of 256,
		// cell 515 would be x 3, y 2.
		const i32 cx = cell % GridSize;
		const i32 cy = cell / GridSize;
		// Only edges connect cells; two deposits that touch at a corner are counted separately.
		static constexpr i32 Steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
		for (const auto& step : Steps)
		{
			const i32 nx = cx + step[0];
			const i32 ny = cy + step[1];
			if (!inside(nx, ny))
			{
				continue;
			}
			const i32 next = CellIndex(nx, ny);
			if (!visited[static_cast<size_t>(next)] && ResourceLayer[next] > 0)
			{
				// Marked when pushed and not when popped: in a 2 x 2 block the last cell is
				// reached from two sides and would otherwise be summed twice.
				visited[static_cast<size_t>(next)] = 1;
				stack.push_back(next);
			}
		}
	}
	return sum;
}

void CMapEditor::ShowDepositUnderCursor()
{
	// The box is looked up first, so without one the fill is not run at all.
	CControl* edit = PanelControl(eIdResourcesDeposit);
	if (!edit)
	{
		return;
	}
	const CLevelMap* level = CurrentLevel;
	const u32 sum = level && !cursorOutside ? CountDeposit(pointer.x, pointer.y, *level) : 0;
	char text[16];
	// Multiplying first keeps the fraction until the end: a sum of 5 gives 1250 / 8 = 156, while
	// 250 / 8 rounded down to 31 would give 155.
	std::snprintf(text, sizeof(text), "%u", sum * 250 / 8);
	(void)edit->SetWindowText(text);
}
