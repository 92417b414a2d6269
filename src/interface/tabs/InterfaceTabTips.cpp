// An interface tab's item texts, its progress bar and its tool tips.
#include "engine/model/Model.h"
#include "gui/controls/Button.h"
#include "gui/controls/Slider.h"
#include "gui/controls/ToolTip.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/tabs/InterfaceTab.h"
#include "interface/tabs/InterfaceTabShared.h"

namespace
{
/** The interface flags that say the panel (0x10) and the production window (0x20) are shown. */
constexpr u32 eShownPanel = 0x10;
constexpr u32 eShownProduction = 0x20;
} // namespace

void CInterfaceTab::SetItemRightText(i32 item, const char* text)
{
	// The text is stored before visibility is considered, so an item that is scrolled out of view
	// keeps its new text although nothing is drawn for it now.
	if (item < 0 || item >= itemCount)
	{
		return;
	}
	rightTexts[static_cast<size_t>(item)] = text ? text : "";
	const i32 slot = item - firstVisible;
	if (slot < 0 || slot >= ShownSlots())
	{
		return;
	}
	if (DescriptionsAsToolTips() && ShowsRightTextInToolTip())
	{
		// A tip is replaced, not edited: the old one is released and a new one is made from the
		// text just stored. Slots without an entry in toolTips are left alone.
		if (slot < static_cast<i32>(toolTips.size()))
		{
			ReleaseTip(toolTips[static_cast<size_t>(slot)]);
			toolTips[static_cast<size_t>(slot)] = MakeToolTip(slot, item);
		}
		return;
	}
	ShowStatic(rightTextStatics, slot, rightTexts[static_cast<size_t>(item)]);
}

void CInterfaceTab::ShowItemProgress(i32 item, i32 maximum, i32 position)
{
	// This must come before the assignments, because HideItemProgress sets progressItem to -1. The
	// three values are then kept even when the item has no visible button, so the progress is
	// remembered without a bar.
	HideItemProgress();
	progressItem = item;
	progressMaximum = maximum;
	progressPosition = position;
	const i32 slot = item - firstVisible;
	CAnimButton* button = slot >= 0 && slot < ShownSlots() ? SlotButton(slot) : nullptr;
	if (!button)
	{
		return;
	}
	const CLookTable* look = GetLookTable(eLookProgress);
	const i32 barHeight = look ? look->height : 0;
	const i32 s2 = Scaled(2.0f);
	const CRect b = button->rect;
	CProgressBar* bar = new CProgressBar;
	// The bar lies along the bottom edge of the button, inset by s2. With a bottom of 100, an
	// inset of 2 and a bar height of 10 it spans 88 to 98.
	if (!bar->Create(0x90800000, {b.left + s2, b.bottom - s2 - barHeight, b.right - s2, b.bottom - s2}, this,
					 eIdTabProgress, nullptr))
	{
		bar->Release();
		return;
	}
	bar->SetRange(0, maximum);
	bar->SetPos(position);
	// Set only after Create has succeeded, and before the two corner texts are rebuilt for the
	// slot that now carries the bar.
	progressBar = bar;
	progressSlot = slot;
	BuildCornerStatic(slot, item, 0);
	BuildCornerStatic(slot, item, 1);
}

void CInterfaceTab::HideItemProgress()
{
	// Both values are read before RemoveProgressBar, so the corner texts can be rebuilt for the
	// slot the bar was on. If no bar existed, only progressItem is reset.
	const i32 slot = progressSlot;
	const bool had = progressBar != nullptr;
	RemoveProgressBar();
	if (had && slot >= 0 && slot < ShownSlots())
	{
		BuildCornerStatic(slot, firstVisible + slot, 0);
		BuildCornerStatic(slot, firstVisible + slot, 1);
	}
	progressItem = -1;
}

void CInterfaceTab::ShowToolTips(i32 hide, i32 show)
{
	if (!DescriptionsAsToolTips() || hide == show)
	{
		return;
	}
	for (CToolTip* tip : toolTips)
	{
		if (tip)
		{
			(void)tip->Suppress(show);
		}
	}
}

void CInterfaceTab::DestroyToolTips()
{
	for (CToolTip*& tip : toolTips)
	{
		ReleaseTip(tip);
	}
	toolTips.clear();
}

void CInterfaceTab::RebuildToolTips()
{
	DestroyToolTips();
	if (!DescriptionsAsToolTips())
	{
		return;
	}
	// The smaller of the two counts is used, so no tip is made for a slot without an entry in
	// itemButtons. Entry k belongs to slot k and describes item firstVisible + k, so the tips must
	// be rebuilt when the strip scrolls.
	const i32 shown = std::min(ShownSlots(), static_cast<i32>(itemButtons.size()));
	toolTips.resize(static_cast<size_t>(std::max(shown, 0)), nullptr);
	for (i32 k = 0; k < shown; ++k)
	{
		toolTips[static_cast<size_t>(k)] = MakeToolTip(k, firstVisible + k);
	}
}

void CInterfaceTab::SyncToolTipsWithWindow()
{
	if (!DescriptionsAsToolTips())
	{
		return;
	}
	u32 shownFlag = 0;
	// The panel is tested first. A tab in neither window returns early and keeps its tips as they
	// are.
	if (inPanelWindow)
	{
		shownFlag = eShownPanel;
	}
	else if (inProductionWindow)
	{
		shownFlag = eShownProduction;
	}
	else
	{
		return;
	}
	if (InterfaceFlags & shownFlag)
	{
		RebuildToolTips();
	}
	else
	{
		DestroyToolTips();
	}
}

// Compares the live options with the values last seen, so calling it repeatedly costs little. The
// tool tip option decides whether texts are shown on the item or in a tip, which is why the item
// windows are made anew.
void CInterfaceTab::ApplyOptionChanges()
{
	if (ScrollersOnlyIfNeeded() != seenScrollersOption)
	{
		seenScrollersOption = ScrollersOnlyIfNeeded();
		ResetScrollButtons();
	}
	if (DescriptionsAsToolTips() != seenToolTipOption)
	{
		seenToolTipOption = DescriptionsAsToolTips();
		RecreateItemWindows();
	}
}

void CInterfaceTab::ReleaseItemModels()
{
	for (CModel* model : itemModels)
	{
		if (model)
		{
			(void)ReleaseModel(model);
		}
	}
	itemModels.clear();
	itemModels.shrink_to_fit();
	// The models are gone: an item that becomes visible again loads them afresh.
	std::fill(itemViewLoaded.begin(), itemViewLoaded.end(), 0);
	// The array is given back its full size with null entries, AnimButtonModelCount for each item,
	// so indexing by item stays valid after the release.
	itemModels.resize(itemViewLoaded.size() * AnimButtonModelCount, nullptr);
}
