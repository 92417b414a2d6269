/*
 * Builds, places and slides the windows round the game's views (map square, panel, production
 * strip and the two bars between extra views) and runs the minimap control. InterfaceFlags holds
 * what is wanted, while a window's own style and slide step tell what is so now. The setters start
 * at most one slide and record the wish; timer messages step the slides, and the end of one starts
 * the next until both agree. The panel is laid out round the map and the production window round
 * the panel, so a window is slid in and rebuilt hidden before it returns beside a changed
 * neighbour.
 */
#include "interface/GameWindows.h"

#include "base/GameMode.h"
#include "controller/ConsoleLines.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/QuadDepth.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/Control.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PanelPages.h"
#include "interface/tabs/InterfaceTab.h"
#include "interface/tabs/ProductionTab.h"
#include "render/RenderDriver.h"

#include <algorithm>

// Gives the number of the current frame, so that the timer messages of several windows advance the
// slides once a frame. While it is null, each timer message counts as a new frame.
u32 (*InterfaceTimerFrame)() = nullptr;

namespace
{
constexpr u32 ShownStyle = 0x10400001;
constexpr u32 HiddenStyle = 0x400001;
constexpr u32 PushButtonStyle = 0x90000000;

// The screen edge the panel lies along: 0 top, 1 bottom, 2 left, otherwise right. The layout code
// tests for less than 2 to tell a horizontal panel from a vertical one.
i32 Side()
{
	return static_cast<i32>(InterfaceFlags & eFlagSideMask);
}

// Mirrors the layout along the panel's edge: the map moves from the left or top end to the right
// or bottom end, and the production window takes the end opposite to it.
bool FarEnd()
{
	return (InterfaceFlags & eFlagFarEnd) != 0;
}

i32 TableWidth(i32 number)
{
	const CLookTable* table = GetLookTable(number);
	return table ? table->width : 0;
}

i32 TableHeight(i32 number)
{
	const CLookTable* table = GetLookTable(number);
	return table ? table->height : 0;
}

/** The side of the minimap square: 256 at a GUI scale of 2 or more, else 128. */
i32 MinimapSide()
{
	return GuiScaleX >= 2.0f ? 256 : 128;
}

/** The map window's side. */
i32 MapSide()
{
	// The square is never thinner than a plain panel beside it: with s 128, a table 35 of 10 by 12
	// and a panel 122 thick, the side is max(118, 116, 122) = 122.
	const i32 s = MinimapSide();
	return std::max({s - TableWidth(35), s - TableHeight(35), GetPanelThickness(Side() >= 2 ? 1 : 0)});
}

bool Shown(const CDialog* window)
{
	return window && IsWindowShown(window);
}

bool Sliding(const CDialog* window)
{
	return window && IsWindowSliding(window);
}

void Slide(CDialog* window, bool show)
{
	if (window)
	{
		(void)window->Show(show ? 5 : 0);
	}
}

bool Bit(u32 bit)
{
	return (InterfaceFlags & bit) != 0;
}

void SetBit(u32 bit, bool on)
{
	InterfaceFlags = on ? (InterfaceFlags | bit) : (InterfaceFlags & ~bit);
}

/** Makes a side window @p window at its shown or hidden place with its slide range and runs it with @p proc. */
i32 RunSideWindow(CDialog* window, CDialog*& slot, bool shown, const CRect& at, i32 vertical, i32 shownAt, i32 hiddenAt,
				  DialogProc proc)
{
	// A failure leaves the slot untouched, so a window that stood there before stays in use.
	if (!window->Create(shown ? ShownStyle : HiddenStyle, at, GetLookTable(35)))
	{
		window->Release();
		return 0;
	}
	ReplaceSlot(slot, window);
	// The slot keeps a reference of its own; the creator's is dropped here, and the window stays
	// valid for the calls below.
	window->Release();
	window->SetSlideRange(vertical, shownAt, hiddenAt);
	(void)window->Run(proc, 0, 0, 0);
	return 1;
}

/** Rebuilds the panel window hidden with its room bit set to @p room. */
void RebuildPanelHidden(bool room)
{
	// CreatePanelWindow takes the start state from the shown flag, so the flag is cleared for the
	// call and put back after it. Otherwise the new window would stand at its shown place at once
	// instead of sliding out.
	const bool shown = Bit(eFlagPanelShown);
	SetBit(eFlagPanelRoom, room);
	SetBit(eFlagPanelShown, false);
	(void)CreatePanelWindow();
	SetBit(eFlagPanelShown, shown);
}

// The same for the production window, whose room bit says whether space is kept for the panel.
void RebuildProductionHidden(bool room)
{
	const bool shown = Bit(eFlagProductionShown);
	SetBit(eFlagProductionRoom, room);
	SetBit(eFlagProductionShown, false);
	(void)CreateProductionWindow();
	SetBit(eFlagProductionShown, shown);
}

void ProductionSlideEnded();

// Null without a tab control or when the current index lies outside the pages, as -1 does.
CDialog* CurrentPageOf(const CTabControl* tabs)
{
	return tabs && tabs->current >= 0 && tabs->current < static_cast<i32>(tabs->pages.size())
			   ? tabs->pages[static_cast<size_t>(tabs->current)]
			   : nullptr;
}

// Carries on after the panel has come to rest, in the order of dependence: first the map, then the
// panel, then the production window. At most one slide is started; its own end continues the
// chain.
void PanelSlideEnded()
{
	CDialog* map = Interface.mapWindow;
	CDialog* panel = Interface.panelWindow;
	CDialog* production = Interface.productionWindow;
	if (Shown(map) != Bit(eFlagMapShown))
	{
		// The panel's length depends on the map, so a panel that is out goes in before the map may
		// move. MapSlideEnded brings it back if it is still wanted.
		if (Shown(panel))
		{
			Slide(panel, false);
		}
		else
		{
			Slide(map, Bit(eFlagMapShown));
		}
		return;
	}
	if (Shown(panel) != Bit(eFlagPanelShown))
	{
		Slide(panel, Bit(eFlagPanelShown));
		return;
	}
	// The production window was laid out for the other state of the panel. The rebuild replaces
	// the window in the slot, so the local pointer has to be read again before the comparison
	// below.
	if (Bit(eFlagProductionRoom) != Shown(panel))
	{
		RebuildProductionHidden(Shown(panel));
		production = Interface.productionWindow;
	}
	if (Shown(production) != Bit(eFlagProductionShown))
	{
		Slide(production, Bit(eFlagProductionShown));
	}
	else
	{
		ProductionSlideEnded();
	}
}

// Serves the wishes for the map and the panel that had to wait for the production window to get
// out of their way. It never brings the production window out; PanelSlideEnded does that once the
// panel is settled.
void ProductionSlideEnded()
{
	CDialog* map = Interface.mapWindow;
	CDialog* panel = Interface.panelWindow;
	CDialog* production = Interface.productionWindow;
	// The end of the map's slide continues the chain through MapSlideEnded.
	if (Sliding(map))
	{
		return;
	}
	if (Shown(panel) && Shown(map) != Bit(eFlagMapShown))
	{
		Slide(Shown(production) ? production : panel, false);
	}
	else if (Shown(panel) != Bit(eFlagPanelShown))
	{
		if (Shown(production))
		{
			Slide(production, false);
			return;
		}
		// A hidden panel that still has the length for the map's former state is rebuilt before it
		// comes out. The slide below reads the slot again because the local pointer may then be
		// the replaced window.
		if (!Shown(panel) && Bit(eFlagPanelRoom) != Bit(eFlagMapShown))
		{
			RebuildPanelHidden(Bit(eFlagMapShown));
		}
		Slide(Interface.panelWindow, Bit(eFlagPanelShown));
	}
}

// When the wish changed during the slide, the map turns round at once and everything else waits
// for its next end. Otherwise the panel is fitted to the map and the chain moves on.
void MapSlideEnded()
{
	CDialog* map = Interface.mapWindow;
	if (Shown(map) != Bit(eFlagMapShown))
	{
		Slide(map, Bit(eFlagMapShown));
		return;
	}
	// A production window on the move takes the chain further itself when it stops.
	if (!Sliding(Interface.productionWindow))
	{
		if (Bit(eFlagPanelRoom) != Shown(map))
		{
			RebuildPanelHidden(Shown(map));
		}
		if (Shown(Interface.productionWindow))
		{
			if (Shown(Interface.panelWindow) != Bit(eFlagPanelShown))
			{
				Slide(Interface.productionWindow, false);
			}
		}
		else if (Shown(Interface.panelWindow) != Bit(eFlagPanelShown))
		{
			Slide(Interface.panelWindow, Bit(eFlagPanelShown));
		}
		else
		{
			PanelSlideEnded();
		}
	}
	LayoutCompass(Interface.activeView);
}
} // namespace

bool IsWindowShown(const CDialog* window)
{
	return (window->style & DialogVisible) != 0;
}

// The bits of dialogState from DialogStepShift up are the step of a running slide; zero there
// means the window rests. The window must not be null, unlike for the local helper that wraps
// this.
bool IsWindowSliding(const CDialog* window)
{
	return (window->dialogState >> DialogStepShift) != 0;
}

// The screen less the top bar, which takes its strip from the bottom or the top by its flag.
// Without a bar it is the whole screen.
CRect GetFreeArea()
{
	CRect area{0, 0, Interface.screenWidth, Interface.screenHeight};
	if (const CDialog* bar = Interface.topBar)
	{
		if (Bit(eFlagBarAtBottom))
		{
			area.bottom = bar->rect.top;
		}
		else
		{
			area.top = bar->rect.bottom;
		}
	}
	return area;
}

// The thickness of a panel: its width for a left or right one (@p across not 0), its height for a
// top or bottom one. Both start from 80 pixels times the GUI scale, less the looks that frame the
// pages.
i32 GetPanelThickness(i32 across)
{
	CLookTable* tabs = GetLookTable(8);
	CLookTable* headers = GetPartLookTable(tabs, 0);
	const i32 wT = headers ? headers->width : 0;
	const i32 hT = headers ? headers->height : 0;
	if (across)
	{
		const i32 a = static_cast<i32>(80.0f * GuiScaleX) - TableWidth(21) - TableWidth(8) - TableWidth(35);
		i32 b = a;
		const CFont* font = LookTableFont(headers);
		const CLookEntry* entry = headers ? headers->Find(0) : nullptr;
		if (font && entry)
		{
			// The width also has to hold four tab headers, each a "W" with its borders: a letter
			// of 12 with borders of 4 and 4 asks for 4 * 20 = 80, from which the frames are then
			// taken. The larger width wins.
			const i32 w = MeasureText("W", 0, *font, 0, nullptr).width;
			b = 4 * (w + entry->BorderLeft() + entry->BorderRight()) - TableWidth(21) - TableWidth(8) - wT;
		}
		return std::max(a, b);
	}
	const CLookEntry* entry = headers ? headers->Find(0) : nullptr;
	return static_cast<i32>(80.0f * GuiScaleY) - TableHeight(21) - TableHeight(8) - TableHeight(35) + hT -
		   (entry ? entry->BorderBottom() : 0);
}

// The map slides along the panel's edge: sideways for a top or bottom panel, up and down for a
// left or right one. The direction and both ends of the slide are filled in whether or not it is
// shown, since a hidden window needs its range too.
CRect GetMapWindowRect(i32 shown, i32* vertical, i32* shownAt, i32* hiddenAt)
{
	const CRect area = GetFreeArea();
	const i32 f = MapSide();
	const i32 side = Side();
	const bool far = FarEnd();
	CRect rect;
	if (side < 2)
	{
		rect.top = side == 0 ? area.top : area.bottom - f;
		// On a screen 1024 wide with a side of 128, the near map is shown at 0 and hidden at -128;
		// the far one is shown at 896 and hidden at 1024.
		rect.left = far ? Interface.screenWidth - f : 0;
		*vertical = 0;
		*shownAt = rect.left;
		*hiddenAt = far ? Interface.screenWidth : -f;
		if (!shown)
		{
			rect.left = *hiddenAt;
		}
	}
	else
	{
		rect.left = side == 2 ? 0 : Interface.screenWidth - f;
		rect.top = far ? area.bottom - f : area.top;
		*vertical = 1;
		*shownAt = rect.top;
		*hiddenAt = far ? area.bottom : area.top - f;
		if (!shown)
		{
			rect.top = *hiddenAt;
		}
	}
	rect.right = rect.left + f;
	rect.bottom = rect.top + f;
	return rect;
}

// Unlike the map, the panel slides at right angles to its edge, so @p vertical is 1 for a top or
// bottom panel. @p room not 0 keeps the map's square free at its end of the edge.
CRect GetPanelWindowRect(i32 shown, i32 room, i32* vertical, i32* shownAt, i32* hiddenAt)
{
	const CRect area = GetFreeArea();
	const i32 side = Side();
	// The map editor's pages hold many more tools than a game's panel: along the top or bottom its panel is 7 / 4 as
	// thick (seven lines of buttons), so that each tool keeps its whole caption beside the minimap too.
	const i32 thickness = GetPanelThickness(side >= 2 ? 1 : 0);
	// Multiplying first keeps the loss below one pixel: a thickness of 61 gives 427 / 4 = 106.
	const i32 b = side < 2 && GameMode == eModeEditor ? thickness * 7 / 4 : thickness;
	const i32 f = room ? MapSide() : 0;
	CRect rect = area;
	switch (side)
	{
	case 0:
		rect.bottom = area.top + b;
		*hiddenAt = area.top - b;
		break;
	case 1:
		rect.top = area.bottom - b;
		*hiddenAt = area.bottom;
		break;
	case 2:
		rect.left = 0;
		rect.right = b;
		*hiddenAt = -b;
		break;
	default:
		rect.left = Interface.screenWidth - b;
		rect.right = Interface.screenWidth;
		*hiddenAt = Interface.screenWidth;
		break;
	}
	// The map's room comes off one end only: the right or bottom edge moves back at the far end,
	// the left or top edge moves forward at the near one.
	if (side < 2)
	{
		(FarEnd() ? rect.right : rect.left) += FarEnd() ? -f : f;
	}
	else
	{
		(FarEnd() ? rect.bottom : rect.top) += FarEnd() ? -f : f;
	}
	*vertical = side < 2 ? 1 : 0;
	*shownAt = side < 2 ? rect.top : rect.left;
	if (!shown)
	{
		// The whole rectangle is shifted and keeps its size: a top panel 60 thick below a bar of
		// 20 is shown at 20 and hidden at -40, so it moves by -60.
		const i32 d = *hiddenAt - *shownAt;
		rect = side < 2 ? CRect{rect.left, rect.top + d, rect.right, rect.bottom + d}
						: CRect{rect.left + d, rect.top, rect.right + d, rect.bottom};
	}
	return rect;
}

// The strip lies at the end of the free area away from the map, so the far flag picks the left or
// top here. @p room not 0 leaves the panel's thickness free, and the slide runs in the same
// direction as the map's.
CRect GetProductionWindowRect(i32 shown, i32 room, i32* vertical, i32* shownAt, i32* hiddenAt)
{
	const CRect area = GetFreeArea();
	const i32 side = Side();
	const bool far = FarEnd();
	const i32 panel = room ? GetPanelThickness(side >= 2 ? 1 : 0) : 0;
	CRect rect = area;
	if (side < 2)
	{
		const i32 b = GetPanelThickness(1);
		rect.left = far ? 0 : Interface.screenWidth - b;
		rect.right = rect.left + b;
		(side == 0 ? rect.top : rect.bottom) += side == 0 ? panel : -panel;
		*vertical = 0;
		*shownAt = rect.left;
		*hiddenAt = far ? -b : Interface.screenWidth;
	}
	else
	{
		const i32 b = GetPanelThickness(0);
		rect.top = far ? area.top : area.bottom - b;
		rect.bottom = rect.top + b;
		rect.left = 0;
		rect.right = Interface.screenWidth;
		(side == 2 ? rect.left : rect.right) += side == 2 ? panel : -panel;
		*vertical = 1;
		*shownAt = rect.top;
		*hiddenAt = far ? area.top - b : area.bottom;
	}
	if (!shown)
	{
		// Both edges along the slide move by the same distance, so a window built hidden has the
		// size it needs when it comes out.
		const i32 d = *hiddenAt - *shownAt;
		rect = *vertical ? CRect{rect.left, rect.top + d, rect.right, rect.bottom + d}
						 : CRect{rect.left + d, rect.top, rect.right + d, rect.bottom};
	}
	return rect;
}

i32 CreateMapWindow()
{
	i32 vertical = 0;
	i32 shownAt = 0;
	i32 hiddenAt = 0;
	const bool shown = Bit(eFlagMapShown);
	const CRect at = GetMapWindowRect(shown, &vertical, &shownAt, &hiddenAt);
	if (!RunSideWindow(new CDialog, Interface.mapWindow, shown, at, vertical, shownAt, hiddenAt, &InterfaceDialogProc))
	{
		return 0;
	}
	CDialog* map = Interface.mapWindow;
	// Controls are placed against the window's shown position, wherever it lies on its slide now.
	const CRect inner = map->ToShown(map->GetClientRect());
	const i32 s = MinimapSide();
	const i32 left = (inner.left + inner.right - s) / 2;
	const i32 top = (inner.top + inner.bottom - s) / 2;
	CMinimapControl* minimap = new CMinimapControl;
	(void)minimap->CreateIn(map, {left, top, left + s, top + s});
	// CMinimapControl has a Release with coordinates that hides the reference-counting one, hence
	// the qualified call. It gives up the creator's reference.
	minimap->CWindow::Release();
	if (Interface.extraViewWindows[1])
	{
		PlaceWindowAbove(map, Interface.extraViewWindows[1]);
	}
	return 1;
}

i32 CreatePanelWindow()
{
	i32 vertical = 0;
	i32 shownAt = 0;
	i32 hiddenAt = 0;
	const bool shown = Bit(eFlagPanelShown);
	const CRect at = GetPanelWindowRect(shown, Bit(eFlagPanelRoom), &vertical, &shownAt, &hiddenAt);
	if (Interface.panelWindow)
	{
		Interface.panelWindow->SetSlideRange(0, 0, 0);
	}
	if (!RunSideWindow(new CPanelWindow, Interface.panelWindow, shown, at, vertical, shownAt, hiddenAt,
					   &InterfaceDialogProc))
	{
		return 0;
	}
	CDialog* panel = Interface.panelWindow;
	CTabControl* tabs = new CTabControl;
	(void)tabs->Create(0x90000000, panel->ToShown(panel->GetClientRect()), panel, eIdPanelTabs, nullptr);
	tabs->Release();
	if (Interface.topBar)
	{
		PlaceWindowBelow(panel, Interface.topBar);
	}
	(void)InterfaceDialogProc(panel, PanelFillMessage, 0, 1);
	return 1;
}

i32 CreateProductionWindow()
{
	i32 vertical = 0;
	i32 shownAt = 0;
	i32 hiddenAt = 0;
	const bool shown = Bit(eFlagProductionShown);
	const CRect at = GetProductionWindowRect(shown, Bit(eFlagProductionRoom), &vertical, &shownAt, &hiddenAt);
	if (!RunSideWindow(new CProductionWindow, Interface.productionWindow, shown, at, vertical, shownAt, hiddenAt,
					   &ProductionWindowProc))
	{
		return 0;
	}
	// The second bar is a third of the screen long and can reach beyond its gap, so the production
	// window has to cover its end.
	if (Interface.extraViewWindows[1])
	{
		PlaceWindowAbove(Interface.productionWindow, Interface.extraViewWindows[1]);
	}
	(void)InterfaceDialogProc(Interface.productionWindow, PanelFillMessage, 0, 2);
	return 1;
}

// The first bar spans the whole screen, the second a third of it at right angles. Their positions
// and those of the buttons are provisional until PlaceExtraViewWindows runs. If the second bar
// fails, the first stays in its slot and the result is 0.
i32 CreateExtraViewWindows()
{
	const bool across = Side() >= 2; // a left or right panel: bar 1 lies across the screen
	const i32 w = Interface.screenWidth;
	const i32 h = Interface.screenHeight;
	const u32 style = Bit(eFlagExtraViews) ? ShownStyle : HiddenStyle;
	struct SBar
	{
		CRect rect;
		i32 table;
		i32 buttonTable;
	};
	const SBar bars[2] = {
		across ? SBar{{0, 0, w, TableHeight(32)}, 32, 31} : SBar{{0, 0, TableWidth(33), h}, 33, 30},
		across ? SBar{{0, 0, TableWidth(33), h / 3}, 33, 30} : SBar{{0, 0, w / 3, TableHeight(32)}, 32, 31},
	};
	for (i32 i = 0; i < 2; ++i)
	{
		CDialog* bar = new CDialog;
		if (!bar->Create(style, bars[i].rect, GetLookTable(bars[i].table)))
		{
			bar->Release();
			return 0;
		}
		ReplaceSlot(Interface.extraViewWindows[i], bar);
		bar->Release();
		(void)bar->Run(&InterfaceDialogProc, 0, 0, 0);
		CLookTable* buttonLook = GetLookTable(bars[i].buttonTable);
		// A missing look or one without a size still gives a button of 8 pixels rather than an
		// empty rectangle.
		const i32 bw = buttonLook && buttonLook->width > 0 ? buttonLook->width : 8;
		const i32 bh = buttonLook && buttonLook->height > 0 ? buttonLook->height : 8;
		auto button = [&](i32 id)
		{
			CButton* made = new CButton;
			(void)made->Create(bar, {0, 0, bw, bh}, PushButtonStyle, id, "", buttonLook, ControlPixelLayout);
			made->Release();
		};
		if (i == 0)
		{
			CLookTable* labelLook = GetLookTable(34);
			const CRect inner = bar->GetClientRect();
			const i32 lw = labelLook ? std::max(labelLook->width, 0) : 0;
			const i32 lh = labelLook ? std::max(labelLook->height, 0) : 0;
			const i32 left = (inner.left + inner.right - lw) / 2;
			const i32 top = (inner.top + inner.bottom - lh) / 2;
			CStatic* label = new CStatic;
			(void)label->Create(bar, {left, top, left + lw, top + lh}, 0x90000001, -1, "", labelLook,
								ControlPixelLayout);
			label->Release();
			button(eIdSwapViews10);
			button(eIdSwapViews20);
		}
		else
		{
			button(eIdSwapViews12);
		}
	}
	return 1;
}

// Divides the area left by the side windows between the main view and the two extra ones by moving
// both bars and their buttons. It does nothing until both bars exist.
void PlaceExtraViewWindows()
{
	CDialog* bar1 = Interface.extraViewWindows[0];
	CDialog* bar2 = Interface.extraViewWindows[1];
	if (!bar1 || !bar2)
	{
		return;
	}
	CRect area = GetFreeArea();
	const i32 side = Side();
	const bool far = FarEnd();
	// Only a panel that is out takes space; max and min make sure that it can narrow the area but
	// not widen it.
	if (const CDialog* panel = Interface.panelWindow; panel && IsWindowShown(panel))
	{
		switch (side)
		{
		case 0:
			area.top = std::max(area.top, panel->rect.bottom);
			break;
		case 1:
			area.bottom = std::min(area.bottom, panel->rect.top);
			break;
		case 2:
			area.left = std::max(area.left, panel->rect.right);
			break;
		default:
			area.right = std::min(area.right, panel->rect.left);
			break;
		}
	}
	const CDialog* production = Interface.productionWindow;
	const bool productionShown = production && IsWindowShown(production);
	const i32 w1 = bar1->rect.Width(), h1 = bar1->rect.Height();
	const i32 w2 = bar2->rect.Width(), h2 = bar2->rect.Height();
	i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	i32 column = 0;
	if (side < 2)
	{
		const i32 prodLeft = productionShown ? production->rect.left : area.right;
		const i32 prodRight = productionShown ? production->rect.right : area.left;
		// The main view gets two thirds, on the map's side. With an area from 0 to 1024 and the
		// production window at 900, the bar's middle is 2 * 900 / 3 = 600; mirrored, with that
		// window ending at 124, it is 124 + 900 / 3 = 424.
		const i32 middle = far ? prodRight + (area.right - prodRight) / 3 : area.left + 2 * (prodLeft - area.left) / 3;
		x1 = middle - w1 / 2;
		y1 = (area.top + area.bottom) / 2 - h1 / 2;
		y2 = (area.top + area.bottom) / 2 - h2 / 2;
		x2 = far ? x1 - w2 : x1 + w1;
		// The column is the strip between the first bar and the production window: a bar 10 wide
		// round 600 starts at 595, the second bar at 605, and 900 - 605 leaves 295.
		column = far ? x1 - prodRight : prodLeft - x2;
	}
	else
	{
		const i32 prodTop = productionShown ? production->rect.top : area.bottom;
		const i32 prodBottom = productionShown ? production->rect.bottom : area.top;
		const i32 middle = far ? prodBottom + (area.bottom - prodBottom) / 3 : area.top + 2 * (prodTop - area.top) / 3;
		y1 = middle - h1 / 2;
		x1 = (area.left + area.right) / 2 - w1 / 2;
		x2 = (area.left + area.right) / 2 - w2 / 2;
		y2 = far ? y1 - h2 : y1 + h1;
		column = far ? y1 - prodBottom : prodTop - y2;
	}
	(void)bar1->MoveBy(x1 - bar1->rect.left, y1 - bar1->rect.top);
	(void)bar2->MoveBy(x2 - bar2->rect.left, y2 - bar2->rect.top);
	// Moves by the difference to an absolute target, so placing the bars again with the same
	// result leaves the buttons where they are.
	auto move = [](CDialog* bar, i32 id, i32 left, i32 top)
	{
		if (CControl* control = bar->GetControl(id))
		{
			(void)control->MoveBy(left - control->rect.left, top - control->rect.top);
		}
	};
	const CControl* swap12 = bar2->GetControl(eIdSwapViews12);
	const CControl* swap10 = bar1->GetControl(eIdSwapViews10);
	const i32 wb = swap10 ? swap10->rect.Width() : 0;
	const i32 hb = swap10 ? swap10->rect.Height() : 0;
	const i32 wb2 = swap12 ? swap12->rect.Width() : 0;
	const i32 hb2 = swap12 ? swap12->rect.Height() : 0;
	if (side < 2)
	{
		move(bar2, eIdSwapViews12, x2 + (column - wb2) / 2, y2 + (h2 - hb2) / 2);
		// Centres the button between the area's top and the second bar: with a top of 20, a bar at
		// 400 and a button 20 high, it starts at 400 - 400 / 2 = 200, so its middle is at 210.
		move(bar1, eIdSwapViews10, x1 + (w1 - wb) / 2, y2 - (y2 - area.top + hb) / 2);
		move(bar1, eIdSwapViews20, x1 + (w1 - wb) / 2, y2 + h2 + (y2 - area.top - hb) / 2);
	}
	else
	{
		move(bar2, eIdSwapViews12, x2 + (w2 - wb2) / 2, y2 + (column - hb2) / 2);
		move(bar1, eIdSwapViews10, x2 - (x2 - area.left - wb) / 2, y1 + (h1 - hb) / 2);
		move(bar1, eIdSwapViews20, x2 + (x2 - area.left - wb) / 2, y1 + (h1 - hb) / 2);
	}
}

// Records the wish and starts the first slide it needs; the slide ends do the rest. The result is
// the wanted state, not whether the map has arrived. A call that changes nothing leaves the slides
// and the button alone.
i32 SetMapVisible(i32 show)
{
	const bool on = show != 0;
	if (Bit(eFlagMapShown) == on)
	{
		return on ? 1 : 0;
	}
	CDialog* map = Interface.mapWindow;
	CDialog* panel = Interface.panelWindow;
	CDialog* production = Interface.productionWindow;
	// While the panel slides, only the flag changes, and PanelSlideEnded acts on it later.
	if (map && !Sliding(panel))
	{
		if (!Shown(panel))
		{
			Slide(map, on);
		}
		else if (!Sliding(production))
		{
			// With the panel out, the windows go in from the outside: the production window, then
			// the panel, then the map moves. A production window already sliding picks up the new
			// flag at its end.
			Slide(Shown(production) ? production : panel, false);
		}
	}
	SetBit(eFlagMapShown, on);
	SetTopBarButton(eIdMapButton, on ? 1 : 0);
	return on ? 1 : 0;
}

// As for the map, the result is the wanted state. With the map or the production window on the
// move, only the flag and the button change now, and the end of that slide brings the panel along.
i32 SetPanelVisible(i32 show)
{
	const bool on = show != 0;
	if (Bit(eFlagPanelShown) == on)
	{
		return on ? 1 : 0;
	}
	CDialog* production = Interface.productionWindow;
	if (Interface.panelWindow && !Sliding(Interface.mapWindow) && !Sliding(production))
	{
		if (Shown(production))
		{
			Slide(production, false);
		}
		else if (!Shown(Interface.panelWindow) && !Sliding(Interface.panelWindow))
		{
			// The map may have come or gone since the hidden panel was built, so its length is
			// corrected before it slides out.
			if (Bit(eFlagPanelRoom) != Shown(Interface.mapWindow))
			{
				RebuildPanelHidden(Shown(Interface.mapWindow));
			}
			Slide(Interface.panelWindow, on);
		}
		else
		{
			// A panel that is out or on its way is not rebuilt; it just slides towards the new
			// state.
			Slide(Interface.panelWindow, on);
		}
	}
	SetBit(eFlagPanelShown, on);
	SetTopBarButton(eIdPanelButton, on ? 1 : 0);
	return on ? 1 : 0;
}

// Returns all the interface flags rather than the wanted state. While the panel slides, the window
// waits for PanelSlideEnded.
u32 SetProductionVisible(i32 show)
{
	const bool on = show != 0;
	if (Bit(eFlagProductionShown) == on)
	{
		return InterfaceFlags;
	}
	if (Interface.productionWindow && !Sliding(Interface.panelWindow))
	{
		// Only a window hidden and at rest is rebuilt here, since a rebuild puts it at its hidden
		// place and would make a visible one jump.
		if (!Shown(Interface.productionWindow) && !Sliding(Interface.productionWindow) &&
			Bit(eFlagProductionRoom) != Shown(Interface.panelWindow))
		{
			RebuildProductionHidden(Shown(Interface.panelWindow));
		}
		Slide(Interface.productionWindow, on);
	}
	SetBit(eFlagProductionShown, on);
	return InterfaceFlags;
}

namespace
{
/** The panel window or the production window slid in or out: the panel and its pages show their tool tips only
 * while the panel is out. */
void SyncPanelToolTips()
{
	if (CInterfacePanel* panel = GetInterfacePanel())
	{
		panel->UpdateToolTips();
	}
	if (CTabControl* tabs = GetPanelTabs())
	{
		for (CChildDialog* page : tabs->pages)
		{
			if (auto* tab = dynamic_cast<CInterfaceTab*>(page))
			{
				tab->SyncToolTipsWithWindow();
			}
		}
	}
}
} // namespace

// Handles the slide messages of all three windows. A timer message returns 1 and ends there; the
// end of a slide returns 0, so that the caller can still do its own work for it.
i32 HandleSlidingWindows(CDialog* dialog, u32 type, i32, u32)
{
	if (type == DialogSlideEnded)
	{
		if (dialog == Interface.panelWindow || dialog == Interface.productionWindow)
		{
			SyncPanelToolTips();
		}
		if (dialog == Interface.mapWindow)
		{
			MapSlideEnded();
		}
		else if (dialog == Interface.panelWindow)
		{
			PanelSlideEnded();
		}
		else if (dialog == Interface.productionWindow)
		{
			ProductionSlideEnded();
		}
		// The message window's place can depend on the side windows, so it is computed again after
		// each slide and moved only when it differs.
		if (CDialog* messages = Interface.messageWindow)
		{
			bool down = false;
			const CRect at = GetMessageWindowRect(&down);
			if (at.left != messages->rect.left || at.top != messages->rect.top)
			{
				(void)messages->MoveBy(at.left - messages->rect.left, at.top - messages->rect.top);
			}
		}
		return 0;
	}
	if (type != DialogTimer)
	{
		return 0;
	}
	// Without the frame hook the number is one more than the last and so never equal to it. With
	// it, the second and later timer messages of a frame stop here.
	const u32 frame = InterfaceTimerFrame ? InterfaceTimerFrame() : Interface.slideTimerFrame + 1;
	if (frame == Interface.slideTimerFrame)
	{
		return 1;
	}
	Interface.slideTimerFrame = frame;
	const CRect panelBefore = Interface.panelWindow ? Interface.panelWindow->rect : CRect();
	const CRect productionBefore = Interface.productionWindow ? Interface.productionWindow->rect : CRect();
	// A slide that ends may rebuild the next window of the chain: each slot is read when its turn comes.
	for (CDialog** slot : {&Interface.mapWindow, &Interface.panelWindow, &Interface.productionWindow})
	{
		if (CDialog* window = *slot)
		{
			// The end of a slide runs the chain inside StepSlide, which can replace windows in the
			// slots; the extra reference keeps this one alive until its step returns.
			window->AddRef();
			window->StepSlide();
			window->Release();
		}
	}
	const CRect panelAfter = Interface.panelWindow ? Interface.panelWindow->rect : CRect();
	const CRect productionAfter = Interface.productionWindow ? Interface.productionWindow->rect : CRect();
	const bool moved = panelBefore.left != panelAfter.left || panelBefore.top != panelAfter.top ||
					   productionBefore.left != productionAfter.left || productionBefore.top != productionAfter.top;
	// The views are laid out again only when the panel or the production window has changed its
	// corner, and not while the bits from eFlagSuspendShift up hold a suspension.
	if (moved && (InterfaceFlags >> eFlagSuspendShift) == 0)
	{
		PlaceExtraViewWindows();
		LayoutViews();
	}
	return 1;
}

// ---- Panel and production windows ----

i32 CPanelWindow::OnMouseMove(i32 x, i32 y, u32 keys)
{
	// The tab control is made after the window itself, so it is looked up at the first move and
	// kept. A null result is tried again at the next move.
	if (!tabs)
	{
		tabs = static_cast<CTabControl*>(GetControl(eIdPanelTabs));
	}
	// The comma yields 1 after the window's own handling, so the move counts as taken either way.
	return ForwardToPage(tabs, x, y, keys) ? 1 : (CDialog::OnMouseMove(x, y, keys), 1);
}

i32 CProductionWindow::OnMouseMove(i32 x, i32 y, u32 keys)
{
	return ForwardToPage(subTabs, x, y, keys) ? 1 : (CDialog::OnMouseMove(x, y, keys), 1);
}

// Offers the move to the current page through CWindow's handler, bypassing any override in the
// page. True only when the page took it; no page, or one of dialog kind 1, gives false.
bool ForwardToPage(CTabControl* tabs, i32 x, i32 y, u32 keys)
{
	CDialog* page = CurrentPageOf(tabs);
	return page && page->GetDialogKind() != 1 && page->CWindow::OnMouseMove(x, y, keys) != 0;
}

// Sliding comes first, so timer messages end there and never reach the pages. The window's own
// messages follow, and what is left goes to the current page and then to the default handling.
i32 ProductionWindowProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (HandleSlidingWindows(dialog, type, id, parameter))
	{
		return 1;
	}
	auto* window = static_cast<CProductionWindow*>(dialog);
	switch (type)
	{
	case DialogInit:
		window->kind = 0;
		window->toolTipOption = ShowTabToolTips;
		return 1;
	case DialogClosed:
		// Every page hears of the close, not just the current one, and that before the tab state
		// is saved and both production objects are cleared.
		for (i32 i = 0; window->subTabs && i < window->subTabs->Count(); ++i)
		{
			(void)SendToPage(window->subTabs->pages[static_cast<size_t>(i)], type, id, parameter);
		}
		// The window is rebuilt whenever the panel beside it comes or goes: the new one shows the page this one showed.
		if (window->kind != 0)
		{
			window->SaveTabState(window->kind == 1 ? ProductionBuilder : ProductionBuilding);
		}
		SetProductionObject(0, nullptr);
		SetProductionObject(1, nullptr);
		return 1;
	case DialogSlideEnded:
		// A window with kind 0 has nothing to produce from, so its sub-tabs go once the slide is
		// over rather than while they can still be seen moving.
		if (window->kind == 0)
		{
			window->RemoveSubTabs();
		}
		else
		{
			// Item tips only while the window is out.
			for (i32 i = 0; window->subTabs && i < window->subTabs->Count(); ++i)
			{
				CDialog* page = window->subTabs->pages[static_cast<size_t>(i)];
				if (auto* tab = dynamic_cast<CInterfaceTab*>(page))
				{
					tab->SyncToolTipsWithWindow();
				}
				SetPageToolTipsActive(page, (InterfaceFlags & eFlagProductionShown) && i == window->subTabs->current);
			}
		}
		window->UpdateSubTabToolTips();
		return 1;
	// @p parameter is the index of the page being switched to; its tips go on and those of the
	// other pages go off.
	case TabSwitchQuery:
		for (i32 i = 0; window->subTabs && i < window->subTabs->Count(); ++i)
		{
			SetPageToolTipsActive(window->subTabs->pages[static_cast<size_t>(i)],
								  i == static_cast<i32>(parameter) ? 1 : 0);
		}
		return 1;
	default:
		break;
	}
	// A paused network game swallows the remaining messages here, so pages take no input; the
	// cases above still run, which keeps closing and sliding in order.
	if (GameMode == eModeNetwork && IsNetworkGamePaused())
	{
		return 1;
	}
	CDialog* page = CurrentPageOf(window->subTabs);
	if (window->kind != 0 && SendToPage(page, type, id, parameter))
	{
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

// ---- Minimap control ----

namespace
{
/** The control the minimap draws into: a rebuilt map window attaches its new one before the old one goes. */
CMinimapControl* AttachedMinimap = nullptr;
} // namespace

CMinimapControl::~CMinimapControl()
{
	// A newer control may have been attached since; detaching then would cut off the one now in
	// use.
	if (AttachedMinimap == this)
	{
		DetachMinimapWindow();
		AttachedMinimap = nullptr;
	}
	if (texture)
	{
		(void)ReleaseTexture(texture);
	}
}

i32 CMinimapControl::CreateIn(CDialog* owner, const CRect& rect)
{
	if (!Create(StyleToControlState(0x90000000), rect, GetLookTable(63), owner, eIdMinimap, ControlPixelLayout))
	{
		return 0;
	}
	// A control that could not be created never gets this far, so the previous attachment stays.
	// The redraw comes after the attachment so that it finds this control.
	AttachMinimapWindow(this);
	AttachedMinimap = this;
	(void)RedrawMinimapRect(-1, 0, 0, 0, 0, 1);
	return 1;
}

// A press counts only with a texture to click on and an owner to take the focus; otherwise it is
// swallowed. The focus child set here is given up again in Release.
i32 CMinimapControl::OnButtonDown(i32, i32, u32)
{
	if (!texture || !owner)
	{
		return 1;
	}
	pressed = true;
	owner->SetFocusChild(this, 1);
	return 1;
}

// Ends a press. True only when the press began on this control and the button came up inside its
// client area; a drag off the map gives up the focus without a click.
bool CMinimapControl::Release(i32 x, i32 y)
{
	if (!pressed)
	{
		return false;
	}
	pressed = false;
	if (owner)
	{
		owner->SetFocusChild(nullptr, 0);
	}
	return GetClientRect().Contains(x, y);
}

i32 CMinimapControl::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	if (Release(x, y))
	{
		const CRect inner = GetClientRect();
		// The minimap expects positions from the corner of the inner rectangle, so a border of 3
		// makes x 10 a position of 7 when the control starts at 0.
		ClickMinimap(x - inner.left, y - inner.top, static_cast<i32>(keys));
	}
	return 1;
}

i32 CMinimapControl::OnRButtonUp(i32 x, i32 y, u32)
{
	if (Release(x, y))
	{
		const CRect inner = GetClientRect();
		CenterViewOnMinimap(x - inner.left, y - inner.top);
	}
	return 1;
}

void CMinimapControl::GetClientSize(i32& width, i32& height)
{
	const CRect inner = GetClientRect();
	width = inner.Width();
	height = inner.Height();
}

void CMinimapControl::SetScrollRanges(i32 horizontal, i32 vertical)
{
	(void)UpdateScrollBar(false, 0, horizontal);
	(void)UpdateScrollBar(true, 0, vertical);
}

void CMinimapControl::SetScrollPositions(i32 x, i32 y)
{
	for (CListScrollBar* bar : {hScroll, vScroll})
	{
		if (bar)
		{
			(void)bar->SetPos(bar == hScroll ? x : y, 1);
		}
	}
}

// One bar reports one axis only, so the other bar's position is passed along to keep that axis
// where it is. Reports with @p on 0 are ignored.
void CMinimapControl::OnScrollX(i32 position, i32 on)
{
	if (on)
	{
		(void)ScrollMinimap(position, BarPosition(true));
	}
}

void CMinimapControl::OnScrollY(i32 position, i32 on)
{
	if (on)
	{
		(void)ScrollMinimap(BarPosition(false), position);
	}
}

void CMinimapControl::SetMinimapTexture(CTexture* newTexture, i32 tilesPerSide)
{
	// The new texture gets its reference before the old one is released: if both are the same,
	// releasing first could free it. Null lets go of the old one and leaves nothing to draw.
	if (newTexture)
	{
		AddTextureRef(newTexture);
	}
	if (texture)
	{
		(void)ReleaseTexture(texture);
	}
	texture = newTexture;
	tiles = tilesPerSide;
}

void CMinimapControl::Draw(u32 flags)
{
	CListBase::Draw(flags);
	if (!texture || tiles <= 0 || !CRenderDriver::DrawScreenQuad)
	{
		return;
	}
	// Tiles of 32 pixels from the inner rectangle's corner: the terrain, then the marks over it.
	const CRect inner = GetClientRect();
	for (i32 layer = 0; layer < 2; ++layer)
	{
		for (i32 row = 0; row < tiles; ++row)
		{
			for (i32 column = 0; column < tiles; ++column)
			{
				const i32 left = inner.left + column * 32;
				const i32 top = inner.top + row * 32;
				// Tiles that start beyond the inner rectangle are left out; those that only reach
				// over its edge are cut below.
				if (left >= inner.right || top >= inner.bottom)
				{
					continue;
				}
				const i32 right = left + 32 < inner.right ? left + 32 : inner.right;
				const i32 bottom = top + 32 < inner.bottom ? top + 32 : inner.bottom;
				// The tiles of both layers lie in one texture, row by row, the second layer after
				// the first: with 4 a side, layer 1, row 2, column 3 is 16 + 8 + 3 = 27. A tile
				// cut to 24 pixels uses 24 / 32 = 0.75 of its width, so its picture is cropped and
				// not squeezed.
				SelectTexture(texture, static_cast<u32>(layer * tiles * tiles + row * tiles + column), FullDetail);
				CRenderDriver::DrawScreenQuad(static_cast<float>(left), static_cast<float>(right),
											  static_cast<float>(top), static_cast<float>(bottom), 0.0f,
											  static_cast<float>(right - left) / 32.0f, 0.0f,
											  static_cast<float>(bottom - top) / 32.0f, 0xFFFFFFFF, QuadDepth(flags));
			}
		}
	}
}
