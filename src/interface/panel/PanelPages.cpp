#include "interface/panel/PanelPages.h"

#include "gui/controls/TabControl.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/tabs/InterfaceTab.h"

namespace
{
CTabControl* TabsOf(CDialog* window, i32 id)
{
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
	if (GetInterfacePanel())
	{
		return 1;
	}
	CInterfacePanel* panel = new CInterfacePanel;
	const i32 made = panel->Create(tabs, 0);
	panel->Release(); // the tab control holds it
	return made;
}

i32 SendToPage(CDialog* page, u32 type, i32 id, u32 parameter)
{
	if (!page)
	{
		return 0;
	}
	if (page->GetDialogKind() == 1)
	{
		return static_cast<CInterfacePanel*>(page)->OnMessage(type, id, parameter);
	}
	CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page);
	return tab ? tab->OnMessage(type, id, parameter) : 0;
}

void ShowSelectionOnPanel()
{
	if (CInterfacePanel* panel = GetInterfacePanel())
	{
		(void)panel->UpdateSelectionInfo(0);
	}
}

void RefreshPanelPages()
{
	ForEachPage(GetPanelTabs(),
				[](CDialog* page, bool)
				{
					if (page->GetDialogKind() == 1)
					{
						static_cast<CInterfacePanel*>(page)->Refresh();
					}
					else if (CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page))
					{
						tab->ApplyOptionChanges();
					}
				});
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
	if (CProductionWindow* production = dynamic_cast<CProductionWindow*>(Interface.productionWindow))
	{
		ForEachPage(production->subTabs, apply);
	}
	if (CInterfacePanel* panel = GetInterfacePanel())
	{
		panel->UpdateTabToolTips();
	}
}
