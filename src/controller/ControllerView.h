/** @file
 * What the game controller's keyboard commands ask of the interface: the panel's command buttons, the views and the
 * camera, and the commands whose whole action is the interface's (its dialogs, windows, tabs and pages).
 *
 * The interface shell installs its implementation (SetControllerView); the base class does nothing, which is what
 * the controller sees while there is no interface (a server, a test). Called under the world semaphore on the thread
 * that called the controller.
 */
#pragma once

#include "platform/Types.h"

class CWorldObject;

/** The interface's side of the keyboard commands. */
class CControllerView
{
public:
	virtual ~CControllerView() = default;

	/** Presses the panel's button of command kind @p kind (the button is offered and enabled); nothing without a
	 * panel. */
	virtual void PressCommandButton(i32 kind) { (void)kind; }
	/**
	 * A keyboard command whose action is the interface's alone: 123 the side-colour dialog, 124 the change-script
	 * dialog, 135/136 save and load, 137 the quick save, 138..141 the unit designer, research, weapon and alliance
	 * dialogs, 142/143 the give-to-ally dialogs, 200..204 the map, panel, tunnel view, next level and extra views.
	 * The controller has checked its own conditions (a network session's content exchange for 124 and 138).
	 */
	virtual void RunInterfaceCommand(i32 id, i32 pressed)
	{
		(void)id;
		(void)pressed;
	}
	/** The current view's camera turns to face north, keeping its place, height and tilt. */
	virtual void FaceNorth() {}
	/** Brings page @p index of the panel to the front (the old page's tool tips off, the new one's on); nothing
	 * while the panel is hidden or for a page it does not have. */
	virtual void SelectPanelTab(i32 index) { (void)index; }
	/** The panel's Platoons page comes to the front (while the panel is shown). */
	virtual void ShowPlatoonsPage() {}
	/** Panel page @p page (0..4: Selection, Build, Buildings, Platoons, Units) to the front while the panel is shown.
	 */
	virtual void ShowPanelPage(i32 page) { (void)page; }
	/** The panel's next page; the builder window's current page's next tab. */
	virtual void NextPanelTab() {}
	virtual void NextBuilderTab() {}
	/** Scrolls by one line: @p direction 0 horizontal back, 1 horizontal forward, 2 vertical back, 3 vertical
	 * forward; the layout decides whether the panel or the builder window scrolls which way. */
	virtual void ScrollPanel(i32 direction) { (void)direction; }
	/** 1 when the current view shows the tunnel level, 0 the surface. */
	virtual i32 IsViewInTunnels() { return 0; }
	/** Switches the current view to the tunnel level (1) or the surface (0). */
	virtual void SwitchViewSurface(i32 tunnels) { (void)tunnels; }
	/** The level slot the current view shows, or -1. */
	virtual i32 GetViewLevelSlot() { return -1; }
	/** Switches the current view to level slot @p slot; 0 when the level is not loaded or the switch failed. */
	virtual i32 SwitchViewToLevel(i32 slot)
	{
		(void)slot;
		return 0;
	}
	/** Centres the current view on cell (@p x, @p y). */
	virtual void CenterViewAt(i32 x, i32 y)
	{
		(void)x;
		(void)y;
	}
	/** The selection changed: the panel shows it (its command buttons are built already). */
	virtual void ShowSelection() {}
	/** Every 16th game tick: the panel and its pages refresh themselves. */
	virtual void RefreshPanel() {}
	/** The command buttons were rebuilt for the same selection: with @p countChanged the panel shows the selection
	 * anew, else it only brings the buttons' captions up to date. */
	virtual void CommandButtonsRebuilt(i32 countChanged) { (void)countChanged; }
	/** While the panel window is shown, puts its tab control on page @p index; the page in front then, or -1. */
	virtual i32 ShowPanelTab(i32 index)
	{
		(void)index;
		return -1;
	}
	/**
	 * The definition a building key for @p kind and @p variant means: from the panel's Build page (@p builderPages 0)
	 * or from the builder's building pages (1, only while they are shown); -1 none.
	 */
	virtual i32 FindBuildableDefinition(i32 kind, i32 variant, i32 builderPages)
	{
		(void)kind;
		(void)variant;
		(void)builderPages;
		return -1;
	}
	/** The object the current view's camera follows, or null. */
	virtual CWorldObject* GetFollowedObject() { return nullptr; }
	/** The camera follows @p object (null: stops following). */
	virtual void FollowObject(CWorldObject* object) { (void)object; }

	// What the local player's objects tell the interface through the controller (the controller's On... notices).

	/** A building of the local player was added (@p added 1) or removed (0): the Buildings tab follows. */
	virtual void BuildingListChanged(CWorldObject* building, i32 added)
	{
		(void)building;
		(void)added;
	}
	/** A unit of the local player was added (@p added 1) or removed (0): the Selection tab is told. */
	virtual void UnitListChanged(CWorldObject* unit, i32 added)
	{
		(void)unit;
		(void)added;
	}
	/** Research @p number completed: the Build tab and the production window follow. */
	virtual void ResearchCompleted(i32 number) { (void)number; }
	/** The local player's designs changed (@p number, @p other, @p change as CLevelPlayer::OnDesignRemoved; a
	 * design added gives -1, -1, -1): the production window follows. */
	virtual void DesignsChanged(i32 number, i32 other, i32 change)
	{
		(void)number;
		(void)other;
		(void)change;
	}
	/** @p object of the local player changed (@p kind as CLevelPlayer::NotifyObjectChanged): the panel's status text
	 * follows, and the Buildings tab for a building with kind 1 or 2. */
	virtual void ObjectChanged(CWorldObject* object, i32 kind)
	{
		(void)object;
		(void)kind;
	}
	/** The research in progress changed: a shown research dialog refreshes. */
	virtual void ResearchChanged() {}
	/** Building definition @p recordId was switched on or off (@p flag): the Build tab and the production window
	 * follow. */
	virtual void BuildingAvailabilityChanged(i32 recordId, i32 flag)
	{
		(void)recordId;
		(void)flag;
	}
};

/** The installed view, or the base class's when none is installed. */
CControllerView& GetControllerView();
/** Installs @p view (not owned; null: the base class's). */
void SetControllerView(CControllerView* view);
