/*
 * Finds the side panel's pages and the production window, and passes game changes on to them. Page
 * lookups start from the panel window's tab control and recognise a page at run time, by dialog
 * kind 1 for the Units page and by dynamic_cast for the list pages. Changes arrive in two ways: a
 * notice goes straight to the page concerned, while the periodic refresh compares the size of a
 * page's list with its source and refills the page when they differ. No page pointer is kept
 * between calls, so a null window simply yields no pages.
 */
#include "interface/panel/PanelPages.h"

#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/controls/TabControl.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/tabs/BuildTab.h"
#include "interface/tabs/InterfaceTab.h"
#include "interface/tabs/PlatoonsTab.h"
#include "interface/tabs/ProductionTab.h"
#include "interface/tabs/SelectionTab.h"

namespace
{
CTabControl* TabsOf(CDialog* window, i32 id)
{
	// A null result from GetControl passes through the cast as null, as does a control of another
	// type, so callers need a single null check.
	return window ? dynamic_cast<CTabControl*>(window->GetControl(id)) : nullptr;
}

/** Every page of @p tabs, with @p current set for the one in front. */
template <class Visit>
void ForEachPage(CTabControl* tabs, Visit visit)
{
	if (!tabs)
	{
		return;
	}
	// Count is read again on each pass, but a visitor must not remove pages: the one that moved
	// into the freed place would be skipped.
	for (i32 i = 0; i < tabs->Count(); ++i)
	{
		visit(tabs->pages[static_cast<size_t>(i)], i == tabs->current);
	}
}
} // namespace

CTabControl* GetPanelTabs()
{
	return TabsOf(Interface.panelWindow, eIdPanelTabs);
}

CInterfacePanel* GetInterfacePanel()
{
	CInterfacePanel* found = nullptr;
	ForEachPage(GetPanelTabs(),
				[&](CDialog* page, bool)
				{
					// The walk has no early exit, so the test on found keeps the first match. Kind
					// 1 is what makes the unchecked cast valid.
					if (!found && page->GetDialogKind() == 1)
					{
						found = static_cast<CInterfacePanel*>(page);
					}
				});
	return found;
}

CDialog* CurrentPanelPage()
{
	const CTabControl* tabs = GetPanelTabs();
	// Both bounds are checked because current may be negative; with an empty control Count is 0
	// and no index passes.
	return tabs && tabs->current >= 0 && tabs->current < tabs->Count() ? tabs->pages[static_cast<size_t>(tabs->current)]
																	   : nullptr;
}

i32 FillPanelWindow()
{
	CTabControl* tabs = GetPanelTabs();
	if (!tabs)
	{
		return 0;
	}
	// A repeated call ends here; otherwise a second set of pages would be added behind the first.
	if (GetInterfacePanel())
	{
		return 1;
	}
	CInterfacePanel* panel = new CInterfacePanel;
	// The reference from new is dropped whether or not Create worked. The pointer is used again
	// below only after success, when the tab control's own reference keeps the page alive.
	const i32 made = panel->Create(tabs, 0);
	panel->Release(); // the tab control holds it
	if (!made)
	{
		return 0;
	}
	// Passing the current count as the index appends the page. The result is ignored, so a list
	// page that fails does not change the return value, which depends on the Units page alone.
	auto add = [tabs](auto* page)
	{
		(void)page->Create(tabs, tabs->Count());
		page->Release();
	};
	add(new CBuildTab);
	add(new CBuildingsTab);
	add(new CPlatoonsTab);
	add(new CSelectionTab);
	// The Units page in front, with its tool tips.
	if (tabs->current != 0)
	{
		// This has to come before SetCurSel: CurrentPanelPage reads the current index, and after
		// the switch it would return the new page and leave the old one's tips on.
		SetPageToolTipsActive(CurrentPanelPage(), 0);
		(void)tabs->SetCurSel(0);
		SetPageToolTipsActive(panel, 1);
	}
	return 1;
}

namespace
{
/** The number of live entries of @p list. */
i32 LiveCount(CLazyList* list)
{
	i32 count = 0;
	i32 index = 0;
	// A null list counts as 0. The index is stepped before the next search, so that it starts
	// behind the entry just counted.
	for (CWorldObject* object = list ? NextLiveObject(list, index) : nullptr; object;
		 ++index, object = NextLiveObject(list, index))
	{
		++count;
	}
	return count;
}

/** The local player's building list as it stands: a list made here would be this machine's alone, and would set its
 * shared state apart from the other machines' of a network game. */
CLazyList* LocalBuildings()
{
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	return local ? *local->GetBuildingListAddress() : nullptr;
}

/** The definitions the local player may order on its level now. */
i32 AvailableCount()
{
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	const i32 slot = LocalPlayerSlot();
	// Each missing link gives 0, and the slot test keeps a negative slot from indexing the
	// per-level array.
	return local && local->player && slot >= 0 ? local->player->technology.levelAvailableBuildings[slot].Count() : 0;
}
} // namespace

i32 SendToPage(CDialog* page, u32 type, i32 id, u32 parameter)
{
	if (!page)
	{
		return 0;
	}
	// The Units page is tested by kind and cast directly; any other page must be a CInterfaceTab,
	// or the message counts as not handled.
	if (page->GetDialogKind() == 1)
	{
		return static_cast<CInterfacePanel*>(page)->OnMessage(type, id, parameter);
	}
	CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page);
	return tab ? tab->OnMessage(type, id, parameter) : 0;
}

CProductionWindow* GetProductionWindow()
{
	return dynamic_cast<CProductionWindow*>(Interface.productionWindow);
}

void FillProductionWindow()
{
	if (CProductionWindow* production = GetProductionWindow())
	{
		(void)production->UpdateBuildTabsForSelection();
	}
}

void ShowSelectionOnPanel()
{
	if (CProductionWindow* production = GetProductionWindow())
	{
		// Showing the window may build it anew; the new one chooses its pages itself.
		const i32 change = production->UpdateBuildTabsForSelection();
		// 0 leaves the window as it is, 1 shows it and any other value hides it. The production
		// pointer must not be used after that call, since the window may have been replaced.
		if (change != 0)
		{
			(void)SetProductionVisible(change == 1 ? 1 : 0);
		}
	}
	if (CInterfacePanel* panel = GetInterfacePanel())
	{
		(void)panel->UpdateSelectionInfo(0);
	}
	ForEachPage(GetPanelTabs(),
				[](CDialog* page, bool)
				{
					if (CBuildingsTab* buildings = dynamic_cast<CBuildingsTab*>(page))
					{
						buildings->UpdateCheckStates();
					}
					else if (CPlatoonsTab* platoons = dynamic_cast<CPlatoonsTab*>(page))
					{
						platoons->UpdateCheckStates();
					}
					else if (CSelectionTab* selection = dynamic_cast<CSelectionTab*>(page))
					{
						selection->UpdateCheckStates();
					}
				});
}

void NotifyPanelPages(EPanelNotice what, CWorldObject* object, i32 added)
{
	// Designs concern the production window alone; the page walk below has no branch for them.
	if (what == ePanelAvailability || what == ePanelDesigns)
	{
		if (CProductionWindow* production = GetProductionWindow())
		{
			production->RefreshAllPages();
		}
	}
	ForEachPage(GetPanelTabs(),
				[what, object, added](CDialog* page, bool)
				{
					if (what == ePanelBuildingList)
					{
						if (CBuildingsTab* buildings = dynamic_cast<CBuildingsTab*>(page))
						{
							buildings->Refresh();
						}
					}
					else if (what == ePanelUnitList)
					{
						if (CSelectionTab* selection = dynamic_cast<CSelectionTab*>(page))
						{
							if (added)
							{
								selection->OnUnitAdded(object);
							}
							else
							{
								selection->OnUnitRemoved(object);
							}
						}
					}
					else if (what == ePanelAvailability)
					{
						if (CBuildTab* build = dynamic_cast<CBuildTab*>(page))
						{
							build->Refresh();
						}
					}
				});
}

void RefreshPanelPages()
{
	if (CProductionWindow* production = GetProductionWindow())
	{
		production->TickPages();
	}
	ForEachPage(GetPanelTabs(),
				[](CDialog* page, bool)
				{
					if (page->GetDialogKind() == 1)
					{
						static_cast<CInterfacePanel*>(page)->Refresh();
					}
					else if (CBuildTab* build = dynamic_cast<CBuildTab*>(page))
					{
						// The lists follow the player's buildings, platoons and availability: a page whose source
						// changed in size since its last refresh is filled again.
						if (static_cast<i32>(build->recordIds.size()) != AvailableCount())
						{
							build->Refresh();
						}
						// Runs after the possible refill, so it works on the current list.
						build->Tick();
					}
					else if (CBuildingsTab* buildings = dynamic_cast<CBuildingsTab*>(page))
					{
						if (static_cast<i32>(buildings->listed.size()) != LiveCount(LocalBuildings()))
						{
							buildings->Refresh();
						}
						buildings->ApplyOptionChanges();
					}
					else if (CPlatoonsTab* platoons = dynamic_cast<CPlatoonsTab*>(page))
					{
						CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
						if (static_cast<i32>(platoons->listed.size()) !=
							LiveCount(local ? *local->GetPlatoonList() : nullptr))
						{
							platoons->Refresh();
						}
						platoons->Tick();
					}
					else if (CSelectionTab* selection = dynamic_cast<CSelectionTab*>(page))
					{
						// No option step of its own: a refresh reads the options as they stand.
						CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
						if (selection->seenUnitCount != LiveCount(local ? *local->GetUnitList() : nullptr))
						{
							selection->Refresh();
						}
					}
					else if (CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page))
					{
						// The general type is tested last, so it takes just the tabs that no
						// earlier branch claimed.
						tab->ApplyOptionChanges();
					}
				});
}

i32 FindBuildableRecord(i32 kind, i32 variant, i32 builderPages)
{
	if (!builderPages)
	{
		CTabControl* tabs = GetPanelTabs();
		for (i32 i = 0; tabs && i < tabs->Count(); ++i)
		{
			if (const CBuildTab* build = dynamic_cast<CBuildTab*>(tabs->pages[static_cast<size_t>(i)]))
			{
				// The first Build page decides: a miss there returns -1 at once. The position
				// found is turned into the record id stored at it.
				const i32 at = build->FindBuildableDefinition(kind, variant);
				return at < 0 ? -1 : build->recordIds[static_cast<size_t>(at)];
			}
		}
		return -1;
	}
	CProductionWindow* production = GetProductionWindow();
	// Unless the production window is of kind 1, tabs stays null, the loop does not run and the
	// answer is -1.
	CTabControl* tabs = production && production->kind == 1 ? production->subTabs : nullptr;
	for (i32 i = 0; tabs && i < tabs->Count(); ++i)
	{
		if (const CBuildingsCategoryTab* page =
				dynamic_cast<CBuildingsCategoryTab*>(tabs->pages[static_cast<size_t>(i)]))
		{
			const i32 at = FindBuildableDefinition(page->recordIds, kind, variant);
			// Unlike the panel branch, a miss moves on to the next category page.
			if (at >= 0)
			{
				return page->recordIds[static_cast<size_t>(at)];
			}
		}
	}
	return -1;
}

void SetPanelPagesToolTips(i32 enable)
{
	auto apply = [enable](CDialog* page, bool current)
	{
		// Only the page in front shows its tips again.
		if (!enable || current)
		{
			SetPageToolTipsActive(page, enable);
		}
	};
	ForEachPage(GetPanelTabs(), apply);
	if (CProductionWindow* production = GetProductionWindow())
	{
		ForEachPage(production->subTabs, apply);
	}
	if (CInterfacePanel* panel = GetInterfacePanel())
	{
		panel->UpdateTabToolTips();
	}
}
