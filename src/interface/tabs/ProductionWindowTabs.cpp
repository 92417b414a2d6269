// The production window's sub-tabs: which set the selection calls for, building the tab control with its pages,
// their tab tool tips, and the periodic update the game controller runs.

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/EditorHooks.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/tabs/ProductionTab.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"
#include "world/UnitDesign.h"

#include <algorithm>

namespace
{
/** The id of the sub-tab control. */
constexpr i32 eIdSubTabs = 0x6011;

// False for a null object, for one that is not a `CActive`, for one without an owner, and while
// there is no local player, so callers need no checks of their own.
bool IsLocal(CWorldObject* object)
{
	const CActive* active = dynamic_cast<CActive*>(object);
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	return active && local && active->owner && active->owner->player == local->player;
}

// Calls @p visit with each page and its index. A null control visits nothing, so callers may pass
// `subTabs` unchecked.
template <class Visit>
void ForEachSubTab(CTabControl* tabs, Visit visit)
{
	for (i32 i = 0; tabs && i < tabs->Count(); ++i)
	{
		visit(tabs->pages[static_cast<size_t>(i)], i);
	}
}

/** The tip of a production page of @p category. */
const char* ProductionTip(i32 category)
{
	switch (category)
	{
	case 1:
		return "translateTabProductionLandTip";
	case 2:
		return "translateTabProductionWaterTip";
	case 4:
		return "translateTabProductionAirTip";
	case 16:
		return "translateTabProductionMilitaryTip";
	default:
		return "translateTabProductionCivilTip";
	}
}

// Categories 0 to 2 have their own tip; whatever else comes in gets the tip of the Other page.
const char* BuildingsTip(i32 category)
{
	switch (category)
	{
	case 0:
		return "translateTabBuildingsProductionTip";
	case 1:
		return "translateTabBuildingsEconomyTip";
	case 2:
		return "translateTabBuildingsDefenseTip";
	default:
		return "translateTabBuildingsOtherTip";
	}
}
} // namespace

CProductionWindow::~CProductionWindow()
{
	for (CToolTip* tip : toolTips)
	{
		tip->Remove();
		tip->Release();
	}
}

// Leaves the window without sub-tabs or tips; calling it again does no harm. The saved page and
// rows are read from these pages, so `SaveTabState` has to run before this.
void CProductionWindow::RemoveSubTabs()
{
	for (CToolTip* tip : toolTips)
	{
		tip->Remove();
		tip->Release();
	}
	toolTips.clear();
	if (subTabs)
	{
		CTabControl* tabs = subTabs;
		// Cleared before the control goes, so that code reached during the removal finds no
		// sub-tabs rather than a dying control.
		subTabs = nullptr;
		(void)RemoveControl(tabs);
	}
}

// Throws the tips away and makes them anew from the current tab rectangles, so it has to run again
// whenever the pages are replaced.
void CProductionWindow::UpdateSubTabToolTips()
{
	for (CToolTip* tip : toolTips)
	{
		tip->Remove();
		tip->Release();
	}
	toolTips.clear();
	// Noted before the early return below. `TickPages` compares against it, and would otherwise
	// rebuild on every call while the tips are switched off.
	toolTipOption = ShowTabToolTips;
	const CRect client = GetClientRect();
	// Tips are made only for a client area taller than it is wide: 200 by 300 gets them, 300 by
	// 200 and 200 by 200 do not.
	if (!(InterfaceFlags & eFlagProductionShown) || !subTabs || !ShowTabToolTips ||
		client.right - client.left >= client.bottom - client.top)
	{
		return;
	}
	ForEachSubTab(subTabs,
				  [this](CDialog* page, i32 index)
				  {
					  const char* key = nullptr;
					  if (const CProductionTab* production = dynamic_cast<CProductionTab*>(page))
					  {
						  key = ProductionTip(production->category);
					  }
					  else if (const CBuildingsCategoryTab* buildings = dynamic_cast<CBuildingsCategoryTab*>(page))
					  {
						  key = BuildingsTip(buildings->category);
					  }
					  // A page of neither kind has no tip, so positions in `toolTips` need not
					  // match page indices.
					  if (!key)
					  {
						  return;
					  }
					  CToolTip* tip = new CToolTip;
					  if (!tip->Create(Translate(key), subTabs->tabs[static_cast<size_t>(index)]->rect, 1, nullptr,
									   nullptr, nullptr))
					  {
						  tip->Release();
						  return;
					  }
					  if (FullScreenDialogOpen)
					  {
						  (void)tip->Suppress(0);
					  }
					  // The vector keeps the reference from `new`; whoever clears it must call
					  // `Remove` and `Release` on each tip first.
					  toolTips.push_back(tip);
				  });
}

namespace
{
/** A new, empty sub-tab control over @p window's client area; null when it cannot be made. */
CTabControl* MakeSubTabs(CProductionWindow& window)
{
	// The old control goes first, so when the new one cannot be made the window is left with none
	// and `subTabs` stays null.
	window.RemoveSubTabs();
	CTabControl* tabs = new CTabControl;
	if (!tabs->Create(0x90000000, window.ToShown(window.GetClientRect()), &window, eIdSubTabs, nullptr))
	{
		tabs->Release();
		return nullptr;
	}
	tabs->Release(); // the window holds it
	window.subTabs = tabs;
	return tabs;
}

/** Page @p tab becomes current, its tool tips with it. */
void SelectSubTab(CTabControl* tabs, i32 tab)
{
	// Every page is told, not just the two that change, so the tip state is right even when @p tab
	// is already current and `SetCurSel` is skipped.
	ForEachSubTab(tabs, [tab](CDialog* page, i32 index) { SetPageToolTipsActive(page, index == tab ? 1 : 0); });
	if (tab < tabs->Count() && tabs->current != tab)
	{
		(void)tabs->SetCurSel(tab);
	}
}

/**
 * What a builder's or factory's sub-tabs looked like when the selection left it: the current page and each page's
 * first visible row. The object is known by its object id, so that a record never keeps an object of an ended game.
 */
struct STabState
{
	i32 objectId = -1;
	i32 tab = 0;
	std::vector<i32> rows;
};

// Kept outside the window, so the records outlast the controls they describe.
// `ForgetProductionTabStates` thins them out.
std::vector<STabState> RememberedTabStates;

/** The object id of @p object, or -1. The interface never hands out ids: they are game state, the same on every
 * machine. */
i32 IdOf(CWorldObject* object)
{
	const CMapObject* mapObject = dynamic_cast<CMapObject*>(object);
	return mapObject ? mapObject->objectId : -1;
}

// An object without an id matches no record. The result points into the vector, so it holds only
// until a record is added or erased.
STabState* FindTabState(CWorldObject* object)
{
	const i32 id = IdOf(object);
	for (STabState& state : RememberedTabStates)
	{
		if (id != -1 && state.objectId == id)
		{
			return &state;
		}
	}
	return nullptr;
}
} // namespace

void CProductionWindow::SaveTabState(CWorldObject* object)
{
	const i32 id = IdOf(object);
	if (!subTabs || id == -1)
	{
		return;
	}
	STabState* state = FindTabState(object);
	if (!state)
	{
		// The pointer is taken after the insertion, since growing the vector may move the records.
		RememberedTabStates.push_back({id, 0, {}});
		state = &RememberedTabStates.back();
	}
	// With no current page, page 0 is recorded, so a stored tab is never negative.
	state->tab = subTabs->current >= 0 ? subTabs->current : 0;
	state->rows.clear();
	ForEachSubTab(subTabs,
				  [state](CDialog* page, i32)
				  {
					  const CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page);
					  // A page that is no item list still adds a 0, which keeps row `i` belonging
					  // to page `i`.
					  state->rows.push_back(tab ? tab->firstVisible : 0);
				  });
}

// Needs the new pages to exist and be filled, because the rows are limited by their item counts.
// Without a record for @p object it just selects page 0.
void CProductionWindow::RestoreTabState(CWorldObject* object)
{
	if (!subTabs || subTabs->Count() == 0)
	{
		return;
	}
	const STabState* state = FindTabState(object);
	i32 tab = 0;
	if (state)
	{
		ForEachSubTab(subTabs,
					  [state](CDialog* page, i32 index)
					  {
						  CInterfaceTab* list = dynamic_cast<CInterfaceTab*>(page);
						  if (!list || index >= static_cast<i32>(state->rows.size()))
						  {
							  return;
						  }
						  // Not past a full last page: the page may list fewer items than it did.
						  const i32 row = state->rows[static_cast<size_t>(index)];
						  // With 12 items in 6 slots a saved row 10 becomes 6. With only 4 items
						  // the limit is -2, which the outer `max` raises to 0.
						  list->firstVisible = std::max(0, std::min(row, list->itemCount - list->visibleSlots));
						  if (list->itemCount > list->visibleSlots)
						  {
							  list->RebuildVisibleItems();
						  }
						  list->UpdateScrollButtons();
					  });
		// The record may name a page that this control does not have; then page 0 is used.
		tab = state->tab < subTabs->Count() ? state->tab : 0;
	}
	SelectSubTab(subTabs, tab);
}

// With @p deadOnly 0 every record goes, otherwise only those whose object id no longer finds an
// object.
void ForgetProductionTabStates(i32 deadOnly)
{
	std::erase_if(RememberedTabStates,
				  [deadOnly](const STabState& state) { return !deadOnly || !FindObjectById(state.objectId); });
}

void CProductionWindow::ShowProductionTabs(CWorldObject* factory)
{
	CTabControl* tabs = MakeSubTabs(*this);
	// Set before the pages are made, since they list the designs of the shown factory. It is set
	// even if the control failed, so the held object still follows the selection.
	SetProductionObject(0, factory);
	if (!tabs)
	{
		return;
	}
	const CBuilding* building = dynamic_cast<CBuilding*>(factory);
	const i32 type = building ? building->buildingKind : 0;
	// Kind 32 gets Military and Civil, kind 7 gets Water alone (the 0 is skipped below), and any
	// other kind, or an object that is no building, gets Land and Air.
	const i32 categories[2] = {type == 32  ? CUnitDesign::eFlagMilitary
							   : type == 7 ? CUnitDesign::eFlagWater
										   : CUnitDesign::eFlagLand,
							   type == 32  ? CUnitDesign::eFlagCivil
							   : type == 7 ? 0
										   : CUnitDesign::eFlagAir};
	for (i32 category : categories)
	{
		if (category)
		{
			CProductionTab* page = new CProductionTab;
			(void)page->Create(tabs, tabs->Count(), category);
			// Drops the reference from `new`, whether or not `Create` succeeded.
			page->Release();
		}
	}
	RestoreTabState(factory);
	UpdateSubTabToolTips();
}

// The counterpart of `ShowProductionTabs` for a builder. There are always four pages, and the
// category doubles as the page index.
void CProductionWindow::ShowBuildingsTabs(CWorldObject* builder)
{
	CTabControl* tabs = MakeSubTabs(*this);
	SetProductionObject(1, builder);
	if (!tabs)
	{
		return;
	}
	for (i32 category = 0; category < 4; ++category)
	{
		CBuildingsCategoryTab* page = new CBuildingsCategoryTab;
		(void)page->Create(tabs, category, category);
		page->Release();
	}
	RestoreTabState(builder);
	UpdateSubTabToolTips();
}

// Brings the sub-tabs in line with the selection and returns what the caller should do with the
// window: 1 show it, 2 hide it, 0 leave it. In the editor, or without a controller, nothing is
// touched.
i32 CProductionWindow::UpdateBuildTabsForSelection()
{
	if (!GameController || IsRunningEditor(GameController))
	{
		return 0;
	}
	CLazyList*& selection = *GameController->GetSelection();
	CWorldObject* chosen = nullptr;
	i32 wanted = 0;
	// The first local builder or factory in selection order decides; with a factory ahead of a
	// builder, the factory's pages appear.
	for (i32 i = 0; CWorldObject* object = NextLiveObject(selection, i); ++i)
	{
		if (!IsLocal(object))
		{
			continue;
		}
		if (IsOfClass(object, eClassBuilder))
		{
			chosen = object;
			wanted = 1;
			break;
		}
		const CBuilding* building = IsOfClass(object, eClassBuilding) ? dynamic_cast<CBuilding*>(object) : nullptr;
		if (building && building->IsFactory())
		{
			chosen = object;
			wanted = 2;
			break;
		}
	}
	// The same object keeps its pages, and with them the scroll position. If the control could not
	// be made last time, `subTabs` is null and it is tried again.
	const bool sameSet =
		wanted != 0 && wanted == kind && subTabs && chosen == (wanted == 1 ? ProductionBuilder : ProductionBuilding);
	// Must come before the branches below, which remove the old pages and let go of the object
	// they belonged to.
	if (!sameSet && kind != 0)
	{
		SaveTabState(kind == 1 ? ProductionBuilder : ProductionBuilding);
	}
	if (wanted == 0)
	{
		RemoveSubTabs();
		SetProductionObject(0, nullptr);
		SetProductionObject(1, nullptr);
	}
	else if (!sameSet && wanted == 2)
	{
		// The other kind is let go first, so a factory and a builder are not held at the same
		// time.
		SetProductionObject(1, nullptr);
		ShowProductionTabs(chosen);
	}
	else if (!sameSet)
	{
		SetProductionObject(0, nullptr);
		ShowBuildingsTabs(chosen);
	}
	kind = wanted;
	const bool shown = (InterfaceFlags & eFlagProductionShown) != 0;
	// With a builder selected and the window hidden this gives 1; with nothing suitable selected
	// and the window open, 2.
	return wanted != 0 && !shown ? 1 : wanted == 0 && shown ? 2 : 0;
}

// Periodic upkeep: drops records of vanished objects, follows a changed tip option, and updates
// each page. Production pages are listed anew only when their design count differs.
void CProductionWindow::TickPages()
{
	ForgetProductionTabStates(1);
	if (toolTipOption != ShowTabToolTips)
	{
		UpdateSubTabToolTips();
	}
	ForEachSubTab(subTabs,
				  [](CDialog* page, i32)
				  {
					  if (CProductionTab* production = dynamic_cast<CProductionTab*>(page))
					  {
						  // The designs came or went: the page lists them anew.
						  if (production->CountListedDesigns() != static_cast<i32>(production->designNumbers.size()))
						  {
							  production->Refresh();
						  }
						  production->Tick();
					  }
					  else if (CBuildingsCategoryTab* buildings = dynamic_cast<CBuildingsCategoryTab*>(page))
					  {
						  buildings->ApplyOptionChanges();
					  }
				  });
}

// Lists all pages anew without the count test of `TickPages`, for changes that a count would not
// show.
void CProductionWindow::RefreshAllPages()
{
	ForEachSubTab(subTabs,
				  [](CDialog* page, i32)
				  {
					  if (CProductionTab* production = dynamic_cast<CProductionTab*>(page))
					  {
						  production->Refresh();
					  }
					  else if (CBuildingsCategoryTab* buildings = dynamic_cast<CBuildingsCategoryTab*>(page))
					  {
						  buildings->Refresh();
					  }
				  });
}
