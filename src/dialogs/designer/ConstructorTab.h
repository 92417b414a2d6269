/** @file
 * `CConstructorTab`: a page of the unit designer's tab control. It lists the player's designs of one kind (military,
 * civil or water) as the strip of a list page; a click loads the design into the designer for editing. Layout,
 * scrolling, windows and tool tips are the list page's.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "interface/tabs/InterfaceTab.h"

#include <vector>

class CConstructorTab : public CInterfaceTab
{
public:
	/** 11: a designer page. */
	i32 GetDialogKind() override { return 11; }
	void OnItemAreaChanged(const CRect&) override {}
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 0; }
	i32 ShowsLeftTextInToolTip() override { return 0; }
	void FormatLeftTextForToolTip(const CCountedString&, CCountedString&) override {}
	/** 1 while the side has predefined designs: the predefined ones carry a sign in the lower-right corner. */
	i32 HasRightText() override;
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString&) override {}
	i32 ShowsProgress() override { return 0; }
	i32 IsCheckable() override { return 1; }
	i32 TogglesOnClick() override { return 1; }
	i32 RightClickSwitchesTab() override { return 1; }
	/** The item becomes the designer's selected design and is loaded for editing. */
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32) override { return 0; }
	float GetModelSpin() override { return 0.125f; }
	/** The stored design's preview models. */
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	/** The local level player's colour. */
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 1; }

	/** Makes the page as page @p index of @p tabs for the designs of @p mask (0x10 military, 0x20 civil, 2 water;
	 * 1 land and 4 air have titles too) and fills it. 0 when the tab control refuses it. */
	i32 Create(CTabControl* tabs, i32 index, i32 mask);
	/** Rebuilds the items from the player's design lists, keeping the first visible item where it can. */
	void Refresh();
	/** The design number of @p item; -1 outside the items. */
	i32 GetDesignNumber(i32 item) const;
	/** The index of design @p number among the items, or -1. */
	i32 FindDesign(i32 number) const;

	i32 kindMask = 0;
	std::vector<i32> designNumbers;
};
