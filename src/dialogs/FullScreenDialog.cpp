/*
 * Finds the place for a dialog between the game screen's windows and switches the tool tips of
 * those windows. Placement starts from the whole screen, cuts off a strip for each window present,
 * centres in the rest and finally pulls the result back onto the screen.
 */
#include "dialogs/FullScreenDialog.h"

#include "base/GameMode.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/panel/PanelPages.h"

#include <algorithm>

void CenterInFreeScreenArea(i32 width, i32 height, i32& x, i32& y)
{
	CRect free{0, 0, Interface.screenWidth, Interface.screenHeight};
	if (Interface.topBar)
	{
		const CRect bar = Interface.topBar->rect;
		// With flag 8 the top bar lies along the bottom edge, so the free area ends where the bar
		// begins.
		if (InterfaceFlags & 8)
		{
			free.bottom = bar.top;
		}
		else
		{
			free.top = bar.bottom;
		}
	}
	if (Interface.panelWindow && (InterfaceFlags & 0x10))
	{
		const CRect panel = Interface.panelWindow->rect;
		switch (InterfaceFlags & 3)
		{
		case 0:
			free.top = panel.bottom;
			break;
		case 1:
			free.bottom = panel.top;
			break;
		case 2:
			free.left = panel.right;
			break;
		default:
			free.right = panel.left;
			break;
		}
	}
	if (Interface.productionWindow && (InterfaceFlags & 0x20))
	{
		const CRect production = Interface.productionWindow->rect;
		// The production window lies horizontally only when the panel is at the top or bottom and
		// GameMode is below 4. Flag 4 says that the free area follows it.
		const bool alongTop = GameMode < 4 && (InterfaceFlags & 3) <= 1;
		const bool afterIt = (InterfaceFlags & 4) != 0;
		if (alongTop)
		{
			(afterIt ? free.top : free.bottom) = afterIt ? production.bottom : production.top;
		}
		else
		{
			(afterIt ? free.left : free.right) = afterIt ? production.right : production.left;
		}
	}
	x = free.left + (free.right - free.left - width) / 2;
	y = free.top + (free.bottom - free.top - height) / 2;
	// A window larger than the free area still stays on the screen (over the bars rather than off the edge).
	x = std::max(std::min(x, Interface.screenWidth - width), 0);
	// The outer maximum wins: a window taller than the screen starts at 0.
	y = std::max(std::min(y, Interface.screenHeight - height), 0);
}

void SetGameScreenToolTips(i32 enable)
{
	SetPanelPagesToolTips(enable ? 1 : 0);
}
