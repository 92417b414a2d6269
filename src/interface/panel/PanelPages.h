/** @file
 * The side panel's pages wired to the game screen: filling the panel window's tab control, handing the windows'
 * messages to their current page, and the game controller's calls (selection shown, periodic refresh).
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CDialog;
class CInterfacePanel;
class CProductionWindow;
class CTabControl;
class CWorldObject;

/** Builds the panel's pages in the panel window's tab control (once per window); 1 when the Units page exists. */
i32 FillPanelWindow();
/** The Units page of the panel window, or null. */
CInterfacePanel* GetInterfacePanel();
/** The panel window's tab control, or null. */
CTabControl* GetPanelTabs();
/** The page in front in the panel window, or null. */
CDialog* CurrentPanelPage();
/** Offers a message to @p page (the panel's Units page or a list page); 1 when the page handled it. */
i32 SendToPage(CDialog* page, u32 type, i32 id, u32 parameter);
/** The controller's selection changed: the Units page shows it. */
void ShowSelectionOnPanel();
/** Every 16th game tick: the Units page refreshes, the list pages apply option changes. */
void RefreshPanelPages();
/** The tool tips of every page of both side windows off (0) or back on (1, only on the current pages). */
void SetPanelPagesToolTips(i32 enable);
/**
 * What the local player's objects, research and designs tell the panel through the controller. @p what: a building
 * added or removed (the Buildings page refills), a unit added or removed (the Selection page is told), research or
 * availability changed (the Build page refills and the production window's pages follow), designs changed (the
 * production window's pages follow). @p object and @p added as the notice gives them.
 */
enum EPanelNotice : i32
{
	ePanelBuildingList,
	ePanelUnitList,
	ePanelAvailability,
	ePanelDesigns,
};
void NotifyPanelPages(EPanelNotice what, CWorldObject* object, i32 added);
/** The production window of the game screen, or null. */
CProductionWindow* GetProductionWindow();
/** A new production window chooses its sub-tabs for the selection. */
void FillProductionWindow();
/**
 * The definition that a building key for @p kind and @p variant means: the first match on the panel's Build page
 * (@p builderPages 0), or on the builder's building pages while they are shown (1); -1 none.
 */
i32 FindBuildableRecord(i32 kind, i32 variant, i32 builderPages);
