// The editor's tab panel: what its pages' buttons, combo boxes and tab changes do to the editor's tools. Buttons
// that change the whole level only queue a command of their id; the tick runs it.

#include "editor/EditorState.h"
#include "engine/view/View.h"
#include "editor/MapEditor.h"
#include "gui/Dialog.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"

#include <algorithm>

namespace
{
/** Control ids of the panel's pages. */
enum : i32
{
	eIdTexturesFirst = 1240,
	eIdTexturesLast = 1247,
	eIdShapesFirst = 1072,
	eIdShapesLast = 1082,
	eIdHoldFirst = 1249,
	eIdHoldLast = 1256,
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
	eIdPrevious = 1281,
	eIdNext = 1282,
	eIdTunnelDrag = 1316,
	eIdTunnelRock = 1324,
	eIdPlayers = 1327,
	eIdObjectList = 1320,
	eIdViewMargin = 1308,
	eIdViewEditor = 1309,
	eIdViewGame = 1310,
};

/** The generator and texturing buttons: queued by id for the relief tools. */
constexpr i32 GeneratorButtons[] = {1302, 1303, 1304, 1306, 1318, 1321};

/** The panel's control @p id (any page), or null before the panel is built. */
CControl* PanelControl(i32 id)
{
	CDialog* panel = Interface.panelWindow;
	CControl* tabs = panel ? panel->GetControl(eIdPanelTabs) : nullptr;
	return tabs ? tabs->FindControl(id) : nullptr;
}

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
} // namespace

void CMapEditor::ShowObjectList()
{
	CListBox* list = dynamic_cast<CListBox*>(PanelControl(eIdObjectList));
	if (!list)
	{
		return;
	}
	list->ResetContent();
	for (const std::string& row : listRows)
	{
		(void)list->InsertItem(list->Count(), row.c_str(), 0);
	}
}

i32 CMapEditor::OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter)
{
	switch (message)
	{
	case 0:
	{
		const CButton* button = dynamic_cast<CButton*>(PanelControl(id));
		return OnEditorPanelClick(id, button && button->GetCheck() ? 1 : 0);
	}
	case 273:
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
	currentTab = page;
	const u32 tool = CurrentTool();
	switch (page)
	{
	case eTabTextures:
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
				treeGroupMask |= 1u << (id - eIdTreesFirst);
			}
		}
		for (i32 id = eIdStonesFirst; id <= eIdStonesLast; ++id)
		{
			const CButton* button = dynamic_cast<CButton*>(PanelControl(id));
			if (button && button->GetCheck())
			{
				SetTool(eToolStones);
				stoneGroupMask |= 1u << (id - eIdStonesFirst);
			}
		}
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
		currentTab = eTabGenerator;
		break;
	}
}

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
		kind = kind ? 0 : 1;
	}
	else if ((id >= eIdStonesFirst && id <= eIdStonesLast) || (id >= eIdTreesFirst && id <= eIdTreesLast))
	{
		const bool trees = id >= eIdTreesFirst;
		const i32 variant = id - (trees ? eIdTreesFirst : eIdStonesFirst);
		const CSceneryGroup& group = (trees ? palette.trees : palette.stones)[variant];
		if (group.count <= 0)
		{
			SetButtonCheck(id, 0);
			return 1;
		}
		const u32 tool = trees ? eToolTrees : eToolStones;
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
		mask = checked ? mask | (1u << variant) : mask & ~(1u << variant);
		sizeIndex = specialSizeIndex;
	}
	else if (id >= eIdWrecksFirst && id <= eIdWrecksLast)
	{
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
		const u32 bit = 1u << (id - eIdVariantFirst);
		tunnelVariantMask = checked ? tunnelVariantMask | bit : tunnelVariantMask & ~bit;
	}
	else if (id >= eIdWidthFirst && id <= eIdWidthLast)
	{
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
	case ePanelAddTrash:
	case ePanelRemoveTrash:
	case ePanelFillTextures:
	case ePanelSmoothAll:
	case ePanelRemoveWater:
		(void)QueueCommand(id, 0);
		if (id == ePanelRemoveWater)
		{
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
		placeDisabled = 100 - placeDisabled;
		return 1;
	case eIdShowTunnels:
		showTunnels = checked;
		(void)QueueCommand(id, checked);
		return 1;
	case eIdResources:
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
		if (EditorFlags & eEditorMarkPoints)
		{
			markPointId = std::clamp(markPointId + step, 0, eMarkPoints - 1);
		}
		else
		{
			currentPlayer = std::clamp(currentPlayer + step, 0, ePlayers - 2);
		}
		return 1;
	}
	case eIdTunnelDrag:
		markerModeActive = checked;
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
				(void)QueueCommand(id, 0);
				if (id == 1302 || id == 1303 || id == 1321)
				{
					SetButtonCheck(id, 0);
				}
				return 1;
			}
		}
		return 0;
	}
}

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
