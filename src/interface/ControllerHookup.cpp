// The interface and the running game controller wired together: the game screen's keys and top-bar commands go to
// the controller, and the controller's keyboard commands reach the views, the cameras and the side windows through
// CControllerView.

#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "engine/view/View.h"
#include "engine/view/ViewLevelCameras.h"
#include "game/LevelPlayer.h"
#include "gui/KeyboardState.h"
#include "gui/controls/TabControl.h"
#include "interface/EditorHooks.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PanelPages.h"
#include "interface/tabs/InterfaceTab.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/WorldObject.h"

namespace
{
/** Ids of the controller's commands that toggle the game screen's windows and views. */
constexpr i32 eCommandMap = 200;
constexpr i32 eCommandPanel = 201;
constexpr i32 eCommandTunnels = 202;
constexpr i32 eCommandNextLevel = 203;
constexpr i32 eCommandExtraViews = 204;

/** The panel's page of the platoons list. */
constexpr i32 PlatoonsPage = 3;

/** The current page of @p tabs as a list page, or null (the Units page is not one). */
CInterfaceTab* CurrentListPage(CTabControl* tabs)
{
	const i32 current = tabs ? tabs->current : -1;
	return current >= 0 && current < static_cast<i32>(tabs->pages.size())
			   ? dynamic_cast<CInterfaceTab*>(tabs->pages[static_cast<size_t>(current)])
			   : nullptr;
}

/** Scrolls @p tabs' current list page one row back (towards the first) or forward. */
void ScrollListPage(CTabControl* tabs, bool back)
{
	if (CInterfaceTab* page = CurrentListPage(tabs))
	{
		if (back)
		{
			page->ScrollUp(0);
		}
		else
		{
			page->ScrollDown(0);
		}
	}
}

/** The builder window's page tabs while it is shown, or null. */
CTabControl* ShownBuilderTabs()
{
	CProductionWindow* builder = GetProductionWindow();
	return builder && (InterfaceFlags & eFlagProductionShown) ? builder->subTabs : nullptr;
}

/** The panel's page tabs while it is shown, or null. */
CTabControl* ShownPanelTabs()
{
	return (InterfaceFlags & eFlagPanelShown) ? GetPanelTabs() : nullptr;
}

/** The view the controller means by "the current view": the active one, else the main view. */
i32 CurrentView()
{
	return Interface.activeView >= 0 ? Interface.activeView : 0;
}

/** The current view's camera, or null without views. */
CCamera* CurrentCamera()
{
	const CInterfaceView* view = Interface.views[CurrentView()];
	const i32 index = view ? view->CurrentCamera() : -1;
	return index >= 0 && index < Cameras.Count() ? &Cameras[index] : nullptr;
}

/** The camera's followed object: kept while it is on the map (or is a platoon), still in the game and seen by the
 * local player; its position in cells. */
i32 ResolveCameraFollow(CSharedObject* followed, float& x, float& y)
{
	CMapObject* object = dynamic_cast<CMapObject*>(followed);
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	if (!object || !local)
	{
		return 0;
	}
	const bool placed = (object->flags & CWorldObject::eFlagOnGrid) || IsOfClass(object, eClassPlatoon);
	if (!placed || !(object->flags & CWorldObject::eFlagInitialised) || !object->IsVisibleTo(local->ownBit))
	{
		return 0;
	}
	x = static_cast<float>(object->position.x) / 256.0f;
	y = static_cast<float>(object->position.y) / 256.0f;
	return 1;
}

// The input layer's key word carries the DirectInput scan code in its low byte (the character above it); the
// controller's shortcuts are bound to scan codes and read the modifier keys from the keyboard state themselves.
i32 ControllerKeyDown(u32 key, u32 modifiers)
{
	if (IsRunningEditor(GameController))
	{
		return EditorHooks.keyDown(static_cast<i32>(key & 0xFF), static_cast<i32>(modifiers & InputRepeatBit));
	}
	return GameController ? GameController->OnKeyDown(static_cast<i32>(key & 0xFF)) : 0;
}

i32 ControllerKeyUp(u32 key)
{
	// The editor has no key-up actions.
	if (IsRunningEditor(GameController))
	{
		return 0;
	}
	return GameController ? GameController->OnKeyUp(static_cast<i32>(key & 0xFF)) : 0;
}

i32 ControllerKeyCommand(i32 command)
{
	if (!GameController)
	{
		return 0;
	}
	GameController->ExecuteKeyCommand(command, 1);
	return 1;
}

/** The controller's view of the interface shell. */
class CShellControllerView final : public CControllerView
{
public:
	void PressCommandButton(i32 kind) override
	{
		if (!GameController || !Interface.panelWindow)
		{
			return;
		}
		CCommandList& buttons = *GameController->GetCommandButtons();
		const i32 at = buttons.FindKind(kind);
		if (at >= 0 && buttons[at].enabled)
		{
			const CCommandButton button = buttons[at];
			GameController->ExecuteCommandButton(button, at);
		}
	}

	void RunInterfaceCommand(i32 id, i32 pressed) override
	{
		if (!pressed)
		{
			return;
		}
		switch (id)
		{
		case eCommandMap:
			(void)SetMapVisible((InterfaceFlags & eFlagMapShown) ? 0 : 1);
			break;
		case eCommandPanel:
			(void)SetPanelVisible((InterfaceFlags & eFlagPanelShown) ? 0 : 1);
			break;
		case eCommandTunnels:
			SwitchViewSurface(IsViewInTunnels() ? 0 : 1);
			break;
		case eCommandNextLevel:
			SelectNextLevel();
			break;
		case eCommandExtraViews:
			(void)SetExtraViewsVisible((InterfaceFlags & eFlagExtraViews) ? 0 : 1);
			break;
		default:
			// The dialogs, panel pages and platoon windows these commands open belong to windows of their own.
			break;
		}
	}

	void FaceNorth() override { PlacePlayerCamera(-1.0f, -1.0f, -1.0f, 0.0f, -1.0f, CurrentView()); }

	void SelectPanelTab(i32 index) override
	{
		CTabControl* tabs = ShownPanelTabs();
		if (!tabs || index < 0 || index >= tabs->Count() || tabs->current == index)
		{
			return;
		}
		if (tabs->current >= 0 && tabs->current < tabs->Count())
		{
			SetPageToolTipsActive(tabs->pages[static_cast<size_t>(tabs->current)], 0);
		}
		SetPageToolTipsActive(tabs->pages[static_cast<size_t>(index)], 1);
		(void)tabs->SetCurSel(index);
	}

	void ShowPlatoonsPage() override { SelectPanelTab(PlatoonsPage); }

	void ShowPanelPage(i32 page) override { SelectPanelTab(page); }

	void NextPanelTab() override { SelectNextTab(ShownPanelTabs()); }

	void NextBuilderTab() override { SelectNextTab(ShownBuilderTabs()); }

	void ScrollPanel(i32 direction) override
	{
		// Layouts 0 and 1 put the panel beside the view (it scrolls horizontally), 2 and 3 below it.
		const bool horizontal = direction < 2;
		const bool panelScrolls = (InterfaceFlags & 3) < 2 ? horizontal : !horizontal;
		const bool back = (direction & 1) == 0;
		if (!panelScrolls)
		{
			ScrollListPage(ShownBuilderTabs(), back);
			return;
		}
		CTabControl* tabs = ShownPanelTabs();
		CInterfacePanel* panel = GetInterfacePanel();
		if (tabs && panel && tabs->current == 0)
		{
			// The Units page scrolls its command buttons.
			if (back)
			{
				panel->ScrollCommandsBack();
			}
			else
			{
				panel->ScrollCommandsForward();
			}
			return;
		}
		ScrollListPage(tabs, back);
	}

	i32 IsViewInTunnels() override
	{
		const CCamera* camera = CurrentCamera();
		return camera && camera->Layer != 0 ? 1 : 0;
	}

	void SwitchViewSurface(i32 tunnels) override { (void)ApplyViewLevel(tunnels ? 0 : 1, CurrentView()); }

	i32 SwitchViewToLevel(i32 slot) override
	{
		CLevelMap* level = slot >= 0 && slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
		return level && Interface.views[CurrentView()] ? ::SwitchViewToLevel(level, CurrentView(), 0) : 0;
	}

	void CenterViewAt(i32 x, i32 y) override { ::CenterViewAt(CurrentView(), x, y); }

	i32 GetViewLevelSlot() override { return ::GetViewLevelSlot(CurrentView()); }

	void ShowSelection() override { ShowSelectionOnPanel(); }

	void RefreshPanel() override { RefreshPanelPages(); }

	void CommandButtonsRebuilt(i32 countChanged) override
	{
		if (CInterfacePanel* panel = GetInterfacePanel())
		{
			if (countChanged)
			{
				(void)panel->UpdateSelectionInfo(1);
			}
			else
			{
				panel->UpdateCommandButtonTexts(1);
			}
		}
	}

	i32 ShowPanelTab(i32 index) override
	{
		CTabControl* tabs = GetPanelTabs();
		if (!(InterfaceFlags & eFlagPanelShown) || !tabs)
		{
			return -1;
		}
		SelectTab(tabs, index);
		return tabs->current;
	}

	i32 FindBuildableDefinition(i32 kind, i32 variant, i32 builderPages) override
	{
		return FindBuildableRecord(kind, variant, builderPages);
	}

	CWorldObject* GetFollowedObject() override
	{
		const CCamera* camera = CurrentCamera();
		return camera ? dynamic_cast<CWorldObject*>(camera->Follow) : nullptr;
	}

	void FollowObject(CWorldObject* object) override
	{
		const CInterfaceView* view = Interface.views[CurrentView()];
		if (view)
		{
			SetCameraFollow(view->CurrentCamera(), object);
		}
	}

	void BuildingListChanged(CWorldObject* building, i32 added) override
	{
		NotifyPanelPages(ePanelBuildingList, building, added);
	}

	void UnitListChanged(CWorldObject* unit, i32 added) override { NotifyPanelPages(ePanelUnitList, unit, added); }

	void ResearchCompleted(i32) override { NotifyPanelPages(ePanelAvailability, nullptr, 0); }

	void DesignsChanged(i32, i32, i32) override { NotifyPanelPages(ePanelDesigns, nullptr, 0); }

	void ObjectChanged(CWorldObject* object, i32 kind) override
	{
		if (CInterfacePanel* panel = GetInterfacePanel())
		{
			panel->OnObjectChanged(object, kind);
		}
		if ((kind == 1 || kind == 2) && IsOfClass(object, eClassBuilding))
		{
			NotifyPanelPages(ePanelBuildingList, object, 1);
		}
	}

	void BuildingAvailabilityChanged(i32, i32) override { NotifyPanelPages(ePanelAvailability, nullptr, 0); }
};

CShellControllerView ShellView;

/** The views as the session's level cameras see them. */
class CShellLevelViews final : public CViewLevelCameras
{
public:
	i32 GetActiveView() override
	{
		const i32 view = Interface.activeView;
		return view >= 0 && view < 3 && Interface.views[view] ? view : -1;
	}

	i32 HasView(i32 view) override { return view >= 0 && view < 3 && Interface.views[view] ? 1 : 0; }

	i32 SwitchViewToLevel(i32 slot, i32 view, i32 force) override
	{
		CLevelMap* level = slot >= 0 && slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
		return level ? ::SwitchViewToLevel(level, view, force) : 0;
	}

	void ApplyViewLevel(i32 surface, i32 view) override { (void)::ApplyViewLevel(surface, view); }

	void AddLevel(CLevelMap* level) override { AddLevelToViews(level); }

	void RemoveLevel(CLevelMap* level) override { (void)RemoveLevelFromViews(level); }
};

CShellLevelViews ShellLevelViews;

/** The minimap asks for the level in view, recentres the view and hands its clicks to the controller. */
CLevelMap* MinimapActiveViewLevel()
{
	const i32 slot = GetViewLevelSlot(CurrentView());
	return slot >= 0 && slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
}

void MinimapCenterView(CLevelMap* level, i32 x, i32 y)
{
	// The view goes to the minimap's level first (it may show another one), then to the point.
	const i32 view = CurrentView();
	CenterCameraOnLevel(view, level);
	CenterViewAt(view, x, y);
}

void MinimapClick(i32 x, i32 y, i32 z, i32 keys)
{
	if (GameController)
	{
		CPosition position;
		position.x = static_cast<u16>(x);
		position.y = static_cast<u16>(y);
		position.z = static_cast<u16>(z);
		(void)GameController->OnMinimapOrder(position, static_cast<u32>(keys));
	}
}

} // namespace

void InstallControllerHookup()
{
	MinimapHooks = SMinimapHooks{&MinimapActiveViewLevel, &MinimapCenterView, &MinimapClick};
	InterfaceControllerKeyDown = &ControllerKeyDown;
	InterfaceControllerKeyUp = &ControllerKeyUp;
	InterfaceKeyCommand = &ControllerKeyCommand;
	SetControllerView(&ShellView);
	SetLevelViews(&ShellLevelViews);
	SetCameraFollowResolver(&ResolveCameraFollow);
}

void RemoveControllerHookup()
{
	MinimapHooks = SMinimapHooks{};
	InterfaceControllerKeyDown = nullptr;
	InterfaceControllerKeyUp = nullptr;
	InterfaceKeyCommand = nullptr;
	SetControllerView(nullptr);
	SetLevelViews(nullptr);
	SetCameraFollowResolver(nullptr);
}
