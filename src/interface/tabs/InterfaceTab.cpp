/*
 * Lays out a scrolling strip of item slots and keeps its windows in step with the item data.
 * Create inserts the page into the tab control and computes slot count and sizes. After that, a
 * concrete page calls ClearItems, AddItem for each item and ShowItems, in that order. Item data
 * sits in parallel arrays indexed by item, while windows sit in arrays indexed by slot, and
 * `firstVisible` links the two: item = `firstVisible` + slot. Scrolling refills existing windows,
 * whereas RecreateItemWindows replaces them but keeps the item data. The free functions at the top
 * switch pages and move tool-tip activity along with them.
 */
#include "interface/tabs/InterfaceTab.h"

#include "engine/model/Model.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/LiveOptions.h"
#include "interface/panel/TextWrap.h"
#include "interface/tabs/InterfaceTabShared.h"

#include <algorithm>
#include <cstdlib>

i32 UseRightListClickToSwitchNextTab = 1;
void (*PanelPageToolTips)(CDialog* panel, i32 on) = nullptr;

namespace
{
/** Look tables of the pages: tool-tip text, the four scroll buttons and the item texts. */
constexpr i32 eLookToolTip = 19;
constexpr i32 eLookScrollDownAcross = 41;
constexpr i32 eLookScrollUpAcross = 42;
constexpr i32 eLookScrollDownUpright = 43;
constexpr i32 eLookScrollUpUpright = 44;
constexpr i32 eLookItemText = 52;

/** The height of the source rectangle of the centre part of @p table's default entry (its width with @p width). */
i32 CentreStep(const CLookTable* table, bool width)
{
	const CLookEntry* entry = table ? table->Find(0) : nullptr;
	if (!entry)
	{
		return 0;
	}
	return width ? entry->parts[eLookCentre].Width() : entry->parts[eLookCentre].Height();
}

template <class T>
void ReleaseControl(T*& control)
{
	// The pointer is taken by reference so that the caller's variable or vector entry becomes
	// null. A repeated call then does nothing.
	if (control)
	{
		control->RemoveFromDialog();
		control->Release();
		control = nullptr;
	}
}

} // namespace

i32 ScrollersOnlyIfNeeded()
{
	return (LiveOptions.selectionFlags & eSelectionScrollersOnlyIfNeeded) ? 1 : 0;
}

i32 DescriptionsAsToolTips()
{
	return (LiveOptions.selectionFlags & eSelectionDescriptionsAsToolTips) ? 1 : 0;
}

void SetPageToolTipsActive(CDialog* page, i32 on)
{
	if (!page)
	{
		return;
	}
	// A page of kind 1 is handled through the function pointer, which may still be null; in that
	// case nothing is switched. Other pages count only if they are a `CInterfaceTab`.
	if (page->GetDialogKind() == 1)
	{
		if (PanelPageToolTips)
		{
			PanelPageToolTips(page, on);
		}
		return;
	}
	if (CInterfaceTab* tab = dynamic_cast<CInterfaceTab*>(page))
	{
		tab->ShowToolTips(on ? 0 : 1, on ? 1 : 0);
	}
}

void SelectTab(CTabControl* tabs, i32 index)
{
	if (!tabs || index < 0 || index >= tabs->Count())
	{
		return;
	}
	// Tool tips move only on a real change of page. Selecting the current page again skips this
	// step but still calls SetCurSel.
	if (tabs->current >= 0 && tabs->current < tabs->Count() && index != tabs->current)
	{
		SetPageToolTipsActive(tabs->pages[static_cast<size_t>(tabs->current)], 0);
		SetPageToolTipsActive(tabs->pages[static_cast<size_t>(index)], 1);
	}
	(void)tabs->SetCurSel(index);
}

void SelectNextTab(CTabControl* tabs)
{
	if (!tabs || tabs->Count() == 0)
	{
		return;
	}
	// With three pages, current 1 leads to 2, and current 2 wraps to 0. A current index of -1 also
	// leads to 0.
	SelectTab(tabs, tabs->current + 1 < tabs->Count() ? tabs->current + 1 : 0);
}

// ---- Construction ----

CInterfaceTab::CInterfaceTab()
{
	// Both options are recorded as they stand now, so that later comparisons react only to changes
	// made after construction.
	seenScrollersOption = ScrollersOnlyIfNeeded();
	seenToolTipOption = DescriptionsAsToolTips();
}

CInterfaceTab::~CInterfaceTab()
{
	DestroyToolTips();
	ReleaseItemModels();
	for (auto* list : {&nameStatics, &leftTextStatics, &rightTextStatics})
	{
		for (CStatic* text : *list)
		{
			if (text)
			{
				text->Release();
			}
		}
	}
	for (CAnimButton* button : itemButtons)
	{
		button->Release();
	}
	if (progressBar)
	{
		progressBar->Release();
	}
	for (CButton* button : {scrollUpButton, scrollDownButton})
	{
		if (button)
		{
			button->Release();
		}
	}
}

i32 CInterfaceTab::Create(CTabControl* tabs, i32 index, const char* longTitle, const char* shortTitle)
{
	if (!tabs)
	{
		return 0;
	}
	CRect page;
	tabs->FillClientRect(page);
	if (!CreateChild(0x10000001, page, nullptr))
	{
		return 0;
	}
	// The long title on a wide page where the row of tabs has room for it.
	const i32 rowEnd = tabs->Count() > 0 ? tabs->tabs.back()->rect.right : tabs->rect.left;
	// The new tab would start where the last one ends. With a row end of 200, a right edge of 400
	// and a title width of 150, the long title fits because 350 <= 400.
	const bool longFits = longTitle && rowEnd + tabs->TabWidth(longTitle) <= tabs->rect.right;
	const char* chosen = page.Height() < page.Width() && longFits ? longTitle : shortTitle;
	title = chosen ? chosen : "";
	// The page that is current at this moment loses its tool tips before the new page goes in.
	if (tabs->current >= 0 && tabs->current < tabs->Count())
	{
		SetPageToolTipsActive(tabs->pages[static_cast<size_t>(tabs->current)], 0);
	}
	if (!tabs->InsertPage(index, this, nullptr))
	{
		return 0;
	}
	CWindow* root = RootOf(this);
	// The outermost window decides which flag is set. A page under any other root keeps both at 0.
	if (root && root == Interface.panelWindow)
	{
		inPanelWindow = 1;
	}
	else if (root && root == Interface.productionWindow)
	{
		inProductionWindow = 1;
	}
	Layout(page);
	return 1;
}

void CInterfaceTab::Layout(const CRect& page)
{
	const i32 width = page.Width();
	const i32 height = page.Height();
	horizontal = width > height ? 1 : 0;
	CRect up;
	CRect down;
	CLookTable* upLook = nullptr;
	CLookTable* downLook = nullptr;
	if (horizontal)
	{
		upLook = GetLookTable(eLookScrollUpAcross);
		downLook = GetLookTable(eLookScrollDownAcross);
		const i32 w = upLook ? upLook->width : 0;
		const i32 h0 = upLook ? std::abs(upLook->height) : 0;
		// A look without a centre part would make the button length divide by zero: count its step as 1.
		const i32 step = std::max(CentreStep(upLook, false), 1);
		// The button length is the look's own height plus as many whole centre steps as fit into
		// half the page. For a height of 100, a look height of 20 and a step of 8, that is 20 + 8
		// * (30 / 8) = 44. The buttons then span 50 to 94 and 6 to 50, measured from the page top.
		const i32 c = h0 + step * ((height / 2 - h0) / step);
		const i32 middle = page.top + height / 2;
		up = {page.right - w, middle, page.right, middle + c};
		down = {page.right - w, middle - c, page.right, middle};
		itemArea = {page.left, page.top, page.right - w, page.bottom};
	}
	else
	{
		upLook = GetLookTable(eLookScrollUpUpright);
		downLook = GetLookTable(eLookScrollDownUpright);
		const i32 h = upLook ? upLook->height : 0;
		const i32 w0 = upLook ? std::abs(upLook->width) : 0;
		const i32 step = std::max(CentreStep(upLook, true), 1);
		// The same rounding applies here, with width in place of height. The buttons lie side by
		// side along the bottom edge and meet at the middle.
		const i32 c = w0 + step * ((width / 2 - w0) / step);
		const i32 middle = page.left + width / 2;
		up = {middle, page.bottom - h, middle + c, page.bottom};
		down = {middle - c, page.bottom - h, middle, page.bottom};
		itemArea = {page.left, page.top, page.right, page.bottom - h};
	}
	scrollUpButton = new CButton;
	// A button that cannot be created is released and left null, so code that uses either scroll
	// button must allow for null.
	if (!scrollUpButton->Create(this, up, 0x90000000, eIdTabScrollUp, "", upLook, ControlPixelLayout))
	{
		scrollUpButton->Release();
		scrollUpButton = nullptr;
	}
	scrollDownButton = new CButton;
	if (!scrollDownButton->Create(this, down, 0x90000000, eIdTabScrollDown, "", downLook, ControlPixelLayout))
	{
		scrollDownButton->Release();
		scrollDownButton = nullptr;
	}
	const i32 s4 = Scaled(4.0f);
	if (horizontal)
	{
		// Half a gap is kept free at the start of the strip and a whole gap at its end, next to
		// the scroll buttons.
		itemArea.left += s4 / 2;
		itemArea.right -= s4;
	}
	else
	{
		itemArea.top += s4 / 2;
		itemArea.bottom -= s4;
	}
	OnItemAreaChanged(itemArea);
	// Offsets from the page origin are stored so that SlotRect can add them to the parent's client
	// rectangle at the time of the call, instead of relying on the coordinates used here.
	itemAreaOffsetX = itemArea.left - page.left;
	itemAreaOffsetY = itemArea.top - page.top;
	const i32 aw = itemArea.Width();
	const i32 ah = itemArea.Height();
	// The slot count is clamped to 1 before it divides the strip, so that a page too small for one item still shows
	// one item instead of dividing by zero.
	if (horizontal)
	{
		// Each slot is planned as a square plus one gap, then widened into the space left over, up
		// to 5/4 of its height. With a strip of 420 by 60 and a gap of 4, there are 416 / 64 = 6
		// slots, each min(400 / 6, 75) = 66 wide.
		visibleSlots = std::max(ah + s4 != 0 ? (aw - s4) / (ah + s4) : 0, 1);
		itemHeight = ah;
		itemWidth = std::min((aw - (visibleSlots - 1) * s4) / visibleSlots, 5 * itemHeight / 4);
	}
	else
	{
		// The upright page uses the same calculation with the axes swapped, so here the height is
		// what stretches, up to 5/4 of the width.
		visibleSlots = std::max(aw + s4 != 0 ? (ah - s4) / (aw + s4) : 0, 1);
		itemWidth = aw;
		itemHeight = std::min((ah - (visibleSlots - 1) * s4) / visibleSlots, 5 * itemWidth / 4);
	}
	nameWidth = itemWidth;
	itemCount = 0;
	firstVisible = 0;
	UpdateScrollButtons();
}

// ---- Item windows ----

CTabControl* CInterfaceTab::Tabs() const
{
	// The cast gives null both without a parent and when the parent is something other than a tab
	// control.
	return dynamic_cast<CTabControl*>(parent);
}

i32 CInterfaceTab::IsCurrentPage() const
{
	const CTabControl* tabs = Tabs();
	return tabs && tabs->current >= 0 && tabs->current < tabs->Count() &&
				   tabs->pages[static_cast<size_t>(tabs->current)] == this
			   ? 1
			   : 0;
}

CAnimButton* CInterfaceTab::SlotButton(i32 slot) const
{
	return slot >= 0 && slot < static_cast<i32>(itemButtons.size()) ? itemButtons[static_cast<size_t>(slot)] : nullptr;
}

i32 CInterfaceTab::ShownSlots() const
{
	// The last page may be only partly filled: 6 slots, 8 items and a first item of 5 give 3. An
	// empty list, or a first item beyond the end, gives 0.
	return std::max(std::min(visibleSlots, itemCount - firstVisible), 0);
}

i32 CInterfaceTab::LineHeight() const
{
	const CFont* font = LookTableFont(GetLookTable(eLookItemText));
	return font ? MeasureText(" ", 0, *font, 0, nullptr).height : 0;
}

CRect CInterfaceTab::SlotRect(i32 slot)
{
	// The page's own rectangle is only the fallback for a page without a parent.
	CRect client = rect;
	if (parent)
	{
		parent->FillClientRect(client);
	}
	const i32 s4 = Scaled(4.0f);
	const i32 x0 = client.left + itemAreaOffsetX;
	const i32 y0 = client.top + itemAreaOffsetY;
	const i32 x1 = x0 + itemArea.Width();
	const i32 y1 = y0 + itemArea.Height();
	if (horizontal)
	{
		// Slots advance by item size plus gap along the strip and are centred across it. With a
		// width of 66 and a gap of 4, slot 2 starts 140 past the strip's left edge.
		const i32 left = x0 + slot * (itemWidth + s4);
		const i32 top = y0 + (y1 - itemHeight - y0) / 2;
		return {left, top, left + itemWidth, top + itemHeight};
	}
	const i32 left = x0 + (x1 - itemWidth - x0) / 2;
	const i32 top = y0 + slot * (itemHeight + s4);
	return {left, top, left + itemWidth, top + itemHeight};
}

void CInterfaceTab::LoadModelsOf(i32 item)
{
	// A separate flag is needed because a null view record is a valid result and cannot mean "not
	// loaded yet".
	if (itemViewLoaded[static_cast<size_t>(item)])
	{
		return;
	}
	CModel** slots = &itemModels[static_cast<size_t>(item) * AnimButtonModelCount];
	// LoadItemModels takes a reference to a fixed-size array, which a stretch of the vector cannot
	// supply. The item's slots are therefore copied out, filled and copied back.
	CModel* loaded[AnimButtonModelCount] = {};
	std::copy(slots, slots + AnimButtonModelCount, loaded);
	itemViews[static_cast<size_t>(item)] = LoadItemModels(item, loaded);
	std::copy(loaded, loaded + AnimButtonModelCount, slots);
	itemViewLoaded[static_cast<size_t>(item)] = 1;
}

void CInterfaceTab::SetButtonModels(CAnimButton* button, i32 item)
{
	LoadModelsOf(item);
	CModel* models[AnimButtonModelCount] = {};
	CModel* const* slots = &itemModels[static_cast<size_t>(item) * AnimButtonModelCount];
	std::copy(slots, slots + AnimButtonModelCount, models);
	button->SetModels(models, MakePreviewView(GetItemColour(item), itemViews[static_cast<size_t>(item)]));
	button->SetSpin(GetModelSpin(), 0.0f, 0.0f);
}

void CInterfaceTab::BuildToolTipText(i32 item, CCountedString& out)
{
	out = "";
	const size_t at = static_cast<size_t>(item);
	if (ShowsNameInToolTip())
	{
		// Wrapping changes the text it is given, so a copy is wrapped and the stored name stays
		// whole for other widths.
		CCountedString name = names[at];
		(void)WrapTextToWidth(name, 2 * nameWidth, GetLookTable(eLookToolTip), -1);
		out += name;
	}
	// Empty texts are skipped, and a line break is added only when something is already there. A
	// name "A" with a left text "50" gives two lines, while "50" alone gives one.
	auto append = [&](const CCountedString& text, auto format)
	{
		if (text.IsEmpty())
		{
			return;
		}
		if (!out.IsEmpty())
		{
			out += '\n';
		}
		CCountedString formatted;
		format(text, formatted);
		out += formatted;
	};
	if (HasLeftText() && ShowsLeftTextInToolTip())
	{
		append(leftTexts[at], [this](const CCountedString& t, CCountedString& o) { FormatLeftTextForToolTip(t, o); });
	}
	if (HasRightText() && ShowsRightTextInToolTip())
	{
		append(rightTexts[at], [this](const CCountedString& t, CCountedString& o) { FormatRightTextForToolTip(t, o); });
	}
}

i32 CInterfaceTab::ShowsToolTipsNow()
{
	return IsCurrentPage() && (!FullScreenDialogOpen || ShowsToolTipsOverFullScreenDialog()) ? 1 : 0;
}

CToolTip* CInterfaceTab::MakeToolTip(i32 slot, i32 item)
{
	CAnimButton* button = SlotButton(slot);
	if (!button)
	{
		return nullptr;
	}
	CCountedString text;
	BuildToolTipText(item, text);
	CToolTip* tip = new CToolTip;
	if (!tip->Create(text.Text(), button->rect, 0, nullptr, nullptr, button))
	{
		tip->Release();
		return nullptr;
	}
	// A page can be filled while another page is current, so a tip made at such a time starts
	// suppressed.
	if (!ShowsToolTipsNow())
	{
		(void)tip->Suppress(0);
	}
	return tip;
}

void CInterfaceTab::BuildCornerStatic(i32 slot, i32 item, i32 right)
{
	std::vector<CStatic*>& statics = right ? rightTextStatics : leftTextStatics;
	if (static_cast<i32>(statics.size()) <= slot)
	{
		statics.resize(static_cast<size_t>(slot) + 1, nullptr);
	}
	// The old static goes before the tests below, so a slot whose text is no longer shown does not
	// keep a stale window.
	ReleaseControl(statics[static_cast<size_t>(slot)]);
	// A corner text gets a static unless the page lacks that text or the tool tip carries it
	// instead.
	const bool shown = right ? HasRightText() && !(DescriptionsAsToolTips() && ShowsRightTextInToolTip())
							 : HasLeftText() && !(DescriptionsAsToolTips() && ShowsLeftTextInToolTip());
	CAnimButton* button = SlotButton(slot);
	if (!shown || !button)
	{
		return;
	}
	const CRect b = button->rect;
	const i32 s2 = Scaled(2.0f);
	const i32 line = LineHeight();
	i32 bottom = b.bottom;
	i32 top = b.bottom - s2 - line;
	if (progressBar && progressSlot == slot)
	{
		// Lifted above the progress bar.
		const CLookTable* bar = GetLookTable(eLookProgress);
		// With a button bottom of 100, a margin of 2, a bar height of 10 and a line height of 12,
		// the text spans 74 to 88 instead of 86 to 100.
		bottom = b.bottom - s2 - (bar ? bar->height : 0);
		top = bottom - s2 - line;
	}
	// The two texts share the line at 3/5 of the button width: on a button 60 wide, the left one
	// ends at 36 and the right one starts there.
	const CRect at = right ? CRect{b.left + b.Width() * 3 / 5, top, b.right - s2, bottom}
						   : CRect{b.left + s2, top, b.left + b.Width() * 3 / 5, bottom};
	const CCountedString& text = (right ? rightTexts : leftTexts)[static_cast<size_t>(item)];
	CStatic* made = new CStatic;
	if (!made->Create(this, at, right ? 0x90000002 : 0x90000000, (right ? eIdTabItemRight : eIdTabItemLeft) + slot,
					  text.Text(), GetLookTable(eLookItemText), ControlPixelLayout))
	{
		made->Release();
		return;
	}
	statics[static_cast<size_t>(slot)] = made;
}

void CInterfaceTab::BuildSlotWindows(i32 slot, i32 item, i32 rebuilding)
{
	const CRect at = SlotRect(slot);
	CAnimButton* button = new CAnimButton;
	// The slot number is added to the base id. The id bases of the slot windows lie 0x80 apart, so
	// the ranges stay distinct for slots 0 to 127.
	if (!button->Create(IsCheckable() ? 0x90001003 : 0x90000000, at, this, eIdTabItemButton + slot, nullptr))
	{
		button->Release();
		return;
	}
	// A newly added item still has flag 0, so only a rebuild has a stored state to restore.
	if (rebuilding && IsCheckable())
	{
		button->SetCheck(checkFlags[static_cast<size_t>(item)]);
	}
	SetButtonModels(button, item);
	if (static_cast<i32>(itemButtons.size()) <= slot)
	{
		itemButtons.resize(static_cast<size_t>(slot) + 1, nullptr);
	}
	// The button must be stored before the tool tip and corner texts are made, because both find
	// it through SlotButton. Any earlier button of this slot must already have been removed, since
	// the entry is simply overwritten.
	itemButtons[static_cast<size_t>(slot)] = button;
	if (DescriptionsAsToolTips())
	{
		if (static_cast<i32>(toolTips.size()) <= slot)
		{
			toolTips.resize(static_cast<size_t>(slot) + 1, nullptr);
		}
		ReleaseTip(toolTips[static_cast<size_t>(slot)]);
		toolTips[static_cast<size_t>(slot)] = MakeToolTip(slot, item);
	}
	if (static_cast<i32>(nameStatics.size()) <= slot)
	{
		nameStatics.resize(static_cast<size_t>(slot) + 1, nullptr);
	}
	if (!(DescriptionsAsToolTips() && ShowsNameInToolTip()))
	{
		// The name gets room for three text lines from the top of the button. `nameWidth` is kept
		// so that later refills wrap to the same width.
		const i32 line = LineHeight();
		nameWidth = at.Width();
		CCountedString name = names[static_cast<size_t>(item)];
		(void)WrapTextToWidth(name, nameWidth, GetLookTable(eLookItemText), -1);
		CStatic* made = new CStatic;
		if (made->Create(this, {at.left, at.top, at.right, at.top + 3 * line}, 0x9000000C, eIdTabItemName + slot,
						 name.Text(), GetLookTable(eLookItemText), ControlPixelLayout))
		{
			nameStatics[static_cast<size_t>(slot)] = made;
		}
		else
		{
			made->Release();
		}
	}
	BuildCornerStatic(slot, item, 0);
	BuildCornerStatic(slot, item, 1);
}

void CInterfaceTab::ShowStatic(std::vector<CStatic*>& statics, i32 slot, const CCountedString& text)
{
	if (slot < static_cast<i32>(statics.size()) && statics[static_cast<size_t>(slot)])
	{
		statics[static_cast<size_t>(slot)]->SetTextString(text);
	}
}

void CInterfaceTab::RemoveSlotStatics()
{
	for (auto* list : {&nameStatics, &leftTextStatics, &rightTextStatics})
	{
		for (CStatic*& text : *list)
		{
			ReleaseControl(text);
		}
		list->clear();
	}
}

void CInterfaceTab::RemoveItemButtons()
{
	for (CAnimButton*& button : itemButtons)
	{
		ReleaseControl(button);
	}
	itemButtons.clear();
}

void CInterfaceTab::RemoveProgressBar()
{
	ReleaseControl(progressBar);
	// Resetting the slot stops BuildCornerStatic from lifting texts for a bar that is gone.
	// `progressItem` stays, so the bar can be shown again after a rebuild.
	progressSlot = -1;
}

// ---- Refresh protocol ----

void CInterfaceTab::ClearItems()
{
	checkFlags.clear();
	names.clear();
	leftTexts.clear();
	rightTexts.clear();
	// The models are counted, so they must be released before the vector that holds their pointers
	// is cleared.
	ReleaseItemModels();
	itemModels.clear();
	itemViews.clear();
	itemViewLoaded.clear();
	RemoveSlotStatics();
	DestroyToolTips();
	RemoveProgressBar();
	RemoveItemButtons();
	// With both values at 0, the items added next map directly to slots. `wantedFirstVisible` is
	// left alone because it carries the scroll position across the refresh.
	itemCount = 0;
	firstVisible = 0;
}

i32 CInterfaceTab::AddItem(const char* name, const char* leftText, const char* rightText)
{
	const i32 index = itemCount;
	checkFlags.push_back(0);
	names.emplace_back(name ? name : "");
	// Texts the page does not support are stored as empty, which keeps all item arrays the same
	// length.
	leftTexts.emplace_back(HasLeftText() && leftText ? leftText : "");
	rightTexts.emplace_back(HasRightText() && rightText ? rightText : "");
	itemModels.resize(itemModels.size() + AnimButtonModelCount, nullptr);
	itemViews.push_back(nullptr);
	itemViewLoaded.push_back(0);
	++itemCount;
	// Slot and item index are equal here only because ClearItems has set `firstVisible` to 0. The
	// arrays above must already have grown, since building the windows reads this item's entries.
	if (index < visibleSlots)
	{
		BuildSlotWindows(index, index, 0);
	}
	return index;
}

void CInterfaceTab::ShowItems()
{
	// With 10 items, 6 slots and a wanted first item of 7, only 3 would remain, so the position
	// falls back to 4. A list shorter than the strip goes to 0.
	if (itemCount - wantedFirstVisible < visibleSlots)
	{
		wantedFirstVisible = std::max(itemCount - visibleSlots, 0);
	}
	// AddItem has built the windows for a strip starting at item 0, so they need refilling only if
	// the restored position differs.
	if (wantedFirstVisible != firstVisible)
	{
		firstVisible = wantedFirstVisible;
		RebuildVisibleItems();
	}
	UpdateScrollButtons();
}

void CInterfaceTab::RebuildVisibleItems()
{
	if (DescriptionsAsToolTips())
	{
		DestroyToolTips();
	}
	const i32 shown = std::min(ShownSlots(), static_cast<i32>(itemButtons.size()));
	for (i32 k = 0; k < shown; ++k)
	{
		const i32 item = firstVisible + k;
		CAnimButton* button = itemButtons[static_cast<size_t>(k)];
		if (!button)
		{
			// An entry can be null when its button could not be created. Such a slot is skipped.
			continue;
		}
		if (IsCheckable())
		{
			button->SetCheck(checkFlags[static_cast<size_t>(item)]);
		}
		SetButtonModels(button, item);
		if (DescriptionsAsToolTips())
		{
			if (static_cast<i32>(toolTips.size()) <= k)
			{
				toolTips.resize(static_cast<size_t>(k) + 1, nullptr);
			}
			toolTips[static_cast<size_t>(k)] = MakeToolTip(k, item);
		}
		if (!(DescriptionsAsToolTips() && ShowsNameInToolTip()))
		{
			CCountedString name = names[static_cast<size_t>(item)];
			(void)WrapTextToWidth(name, nameWidth, GetLookTable(eLookItemText), -1);
			ShowStatic(nameStatics, k, name);
		}
		// Slots without a static ignore this call, so no test of the display options is needed
		// here.
		ShowStatic(leftTextStatics, k, leftTexts[static_cast<size_t>(item)]);
		ShowStatic(rightTextStatics, k, rightTexts[static_cast<size_t>(item)]);
	}
	// The bar belongs to an item and not to a slot, so it has to be placed anew after scrolling.
	if (ShowsProgress() && progressItem != -1)
	{
		ShowItemProgress(progressItem, progressMaximum, progressPosition);
	}
}

void CInterfaceTab::RecreateItemWindows()
{
	// Only windows are removed here. Texts, check flags and loaded models stay, so the rebuild
	// does not load models a second time.
	RemoveSlotStatics();
	DestroyToolTips();
	RemoveProgressBar();
	RemoveItemButtons();
	const i32 shown = ShownSlots();
	for (i32 k = 0; k < shown; ++k)
	{
		// The final 1 marks a rebuild, which makes checkable buttons take their state from
		// `checkFlags`.
		BuildSlotWindows(k, firstVisible + k, 1);
	}
	if (ShowsProgress() && progressItem != -1)
	{
		ShowItemProgress(progressItem, progressMaximum, progressPosition);
	}
}

void CInterfaceTab::SetItemCheck(i32 item, i32 on)
{
	if (item < 0 || item >= itemCount)
	{
		return;
	}
	// The flag is stored even for an item that is scrolled out of view, and is applied when the
	// item next gets a slot.
	checkFlags[static_cast<size_t>(item)] = on ? 1 : 0;
	// For an item outside the strip the slot is out of range and SlotButton returns null: item 2
	// with a first item of 4 gives slot -2.
	if (CAnimButton* button = SlotButton(item - firstVisible))
	{
		button->SetCheck(on ? 1 : 0);
	}
}
