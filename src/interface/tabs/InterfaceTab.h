/** @file
 * `CInterfaceTab`: the list page that the side panel's pages, the production window's sub-tabs and the unit
 * designer's part lists are built on. A page sits in a tab control and shows a strip of item buttons (turning preview
 * models with a name and two corner texts) along its long axis, with two scroll buttons, right-button drag scrolling,
 * tool tips, check states and one progress bar. A concrete page says what its items are and what a click does through
 * the abstract operations below, fills itself with ClearItems / AddItem / ShowItems, and lets the base lay out and
 * keep the windows.
 *
 * Windows exist only for the visible slots: scrolling refills them, and an item's models are loaded when it first
 * becomes visible. Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/DragScroll.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ChildDialog.h"
#include "interface/panel/PreviewModels.h"
#include "platform/Types.h"

#include <vector>

class CButton;
class CProgressBar;
class CStatic;
class CTabControl;
class CToolTip;

/** Control ids of a page: scroll buttons, progress bar, and the bases of the per-slot windows (+ slot). */
constexpr i32 eIdTabScrollUp = 0x600D;
constexpr i32 eIdTabScrollDown = 0x600E;
constexpr i32 eIdTabProgress = 0x600F;
constexpr i32 eIdTabItemButton = 0x6200;
constexpr i32 eIdTabItemName = 0x6280;
constexpr i32 eIdTabItemLeft = 0x6300;
constexpr i32 eIdTabItemRight = 0x6380;

/** Option bits of the live selection flags that the pages read. */
constexpr u32 eSelectionScrollersOnlyIfNeeded = 0x800;
constexpr u32 eSelectionDescriptionsAsToolTips = 0x1000;

/** Scroll buttons are hidden (not just disabled) when they cannot scroll. */
i32 ScrollersOnlyIfNeeded();
/** Item texts go into tool tips over the item buttons. */
i32 DescriptionsAsToolTips();

/** The console value "interface.UseRightListClickToSwitchNextTab": a right click on a page may switch pages. */
extern i32 UseRightListClickToSwitchNextTab;

/**
 * Switches the tool tips of a page of a tab control off (@p on 0) when it stops being the current page, or on again
 * (1): a list page through ShowToolTips, the panel's own page through PanelPageToolTips.
 */
void SetPageToolTipsActive(CDialog* page, i32 on);
/** Set by the panel: switches its three tool-tip groups (commands, name, records) of @p panel on or off. */
extern void (*PanelPageToolTips)(CDialog* panel, i32 on);
/** Makes page @p index of @p tabs current, moving the tool tips along; an index outside the pages does nothing. */
void SelectTab(CTabControl* tabs, i32 index);
/** Makes the next page of @p tabs current (after the last the first), moving the tool tips along. */
void SelectNextTab(CTabControl* tabs);

class CInterfaceTab : public CChildDialog
{
public:
	CInterfaceTab();
	~CInterfaceTab() override;

	/** Right-button drag scrolling; 1 when the move was taken. */
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;

	/** The page's share of its window's messages (type, id, parameter); 1 when handled. */
	virtual i32 OnMessage(u32 type, i32 id, u32 parameter);
	/** With descriptions as tool tips: (1, 0) suppresses every tool tip of the page, (0, 1) lets them show again. */
	virtual void ShowToolTips(i32 hide, i32 show);
	/** Told the item area after the layout. */
	virtual void OnItemAreaChanged(const CRect& area) { (void)area; }
	virtual i32 ShowsNameInToolTip() = 0;
	virtual i32 HasLeftText() = 0;
	virtual i32 ShowsLeftTextInToolTip() = 0;
	virtual void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) = 0;
	virtual i32 HasRightText() = 0;
	virtual i32 ShowsRightTextInToolTip() = 0;
	virtual void FormatRightTextForToolTip(const CCountedString& text, CCountedString& out) = 0;
	virtual i32 ShowsProgress() = 0;
	/** Item buttons are push-like check buttons whose state comes from checkFlags. */
	virtual i32 IsCheckable() = 0;
	/** A click flips the stored check flag itself. */
	virtual i32 TogglesOnClick() = 0;
	/** A right click that no item takes may switch to the next page. */
	virtual i32 RightClickSwitchesTab() = 0;
	virtual void OnItemClick(i32 item, i32 doubleClick) = 0;
	/** 1 when the page handled the right click on @p item. */
	virtual i32 OnItemRightClick(i32 item) = 0;
	/** Turns per second of the previews about their first axis. */
	virtual float GetModelSpin() = 0;
	/** Fills the nine (empty) model slots of @p item; its view record, or null for the default view. */
	virtual const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) = 0;
	virtual i32 GetItemColour(i32 item) = 0;
	/** The page's tool tips may show while a full-screen dialog is open. */
	virtual i32 ShowsToolTipsOverFullScreenDialog() = 0;

	/**
	 * Builds the page over @p tabs' client rectangle, inserts it as page @p index (titled @p longTitle on a page wider
	 * than high, else @p shortTitle) and lays it out. 0 when the tab control refuses it.
	 */
	i32 Create(CTabControl* tabs, i32 index, const char* longTitle, const char* shortTitle);

	/** Empties the items and removes their windows; the progress values stay. */
	void ClearItems();
	/** Appends an item (the texts are read only where the page has them); its index. */
	i32 AddItem(const char* name, const char* leftText, const char* rightText);
	/** Ends a refresh: restores the wanted first item (clamped to a full last page) and sets the scroll buttons. */
	void ShowItems();
	/** One item up (towards the first), or one page with @p page. */
	void ScrollUp(i32 page);
	void ScrollDown(i32 page);
	/** Makes @p item the first visible item, clamped so that the last page is full. */
	void ScrollTo(i32 item);
	void UpdateScrollButtons();
	void ResetScrollButtons();
	void ShowScrollUpButton(i32 on);
	void ShowScrollDownButton(i32 on);
	/** Refills the existing windows of the visible slots after firstVisible changed. */
	void RebuildVisibleItems();
	/** Removes every item window and builds them again for the visible slots. */
	void RecreateItemWindows();
	/** Applies a change of the two list options since the page last looked; from the pages' per-tick update. */
	void ApplyOptionChanges();
	/** Replaces @p item's lower-right text and its static or tool tip in place. */
	void SetItemRightText(i32 item, const char* text);
	/** Shows the progress bar (range 0 .. @p maximum) on @p item while it is visible. */
	void ShowItemProgress(i32 item, i32 maximum, i32 position);
	void HideItemProgress();
	/** Releases the tool tips and, with descriptions as tool tips, makes one per visible slot. */
	void RebuildToolTips();
	void DestroyToolTips();
	/** Tool tips only while the window that holds the page is shown. */
	void SyncToolTipsWithWindow();
	/** Releases every item's models; the item windows stay until the next ClearItems. */
	void ReleaseItemModels();
	/** The tab control that holds the page, or null. */
	CTabControl* Tabs() const;
	/** 1 when the page is its tab control's current page. */
	i32 IsCurrentPage() const;
	/** The item button of visible slot @p slot, or null. */
	CAnimButton* SlotButton(i32 slot) const;
	/** The button's check state of @p item while it is visible, from the stored flag otherwise. */
	void SetItemCheck(i32 item, i32 on);

	i32 horizontal = 0;
	i32 inPanelWindow = 0;
	i32 inProductionWindow = 0;
	CButton* scrollUpButton = nullptr;
	CButton* scrollDownButton = nullptr;
	CRect itemArea;
	i32 itemAreaOffsetX = 0;
	i32 itemAreaOffsetY = 0;
	std::vector<CCountedString> names;
	std::vector<CCountedString> leftTexts;
	std::vector<CCountedString> rightTexts;
	std::vector<i32> checkFlags;
	i32 progressItem = -1;
	i32 progressMaximum = 0;
	i32 progressPosition = 0;
	/** Nine counted models per item. */
	std::vector<CModel*> itemModels;
	std::vector<const CMeshButtonData*> itemViews;
	std::vector<i32> itemViewLoaded;
	/** Counted, one per visible slot that shows an item. */
	std::vector<CAnimButton*> itemButtons;
	/** Counted, one per visible slot; null where the slot has no such static. */
	std::vector<CStatic*> nameStatics;
	std::vector<CStatic*> leftTextStatics;
	std::vector<CStatic*> rightTextStatics;
	/** Counted, one per visible slot while descriptions are tool tips. */
	std::vector<CToolTip*> toolTips;
	CProgressBar* progressBar = nullptr;
	i32 progressSlot = -1;
	i32 visibleSlots = 1;
	i32 itemWidth = 0;
	i32 itemHeight = 0;
	i32 itemCount = 0;
	i32 firstVisible = 0;
	i32 wantedFirstVisible = 0;
	i32 nameWidth = 0;
	i32 seenScrollersOption = 0;
	i32 seenToolTipOption = 0;
	CDragScroll drag;

private:
	void Layout(const CRect& page);
	/** The rectangle of the button of visible slot @p slot. */
	CRect SlotRect(i32 slot);
	void BuildSlotWindows(i32 slot, i32 item, i32 rebuilding);
	void LoadModelsOf(i32 item);
	void SetButtonModels(CAnimButton* button, i32 item);
	void BuildToolTipText(i32 item, CCountedString& out);
	CToolTip* MakeToolTip(i32 slot, i32 item);
	/** 1 when the page's tool tips may show now. */
	i32 ShowsToolTipsNow();
	void BuildCornerStatic(i32 slot, i32 item, i32 right);
	void RemoveSlotStatics();
	void RemoveItemButtons();
	void RemoveProgressBar();
	void ShowStatic(std::vector<CStatic*>& statics, i32 slot, const CCountedString& text);
	i32 SlotOfButtonAt(i32 x, i32 y) const;
	i32 ShownSlots() const;
	i32 LineHeight() const;
};
