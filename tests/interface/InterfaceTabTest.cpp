// The list page that the panel's pages are built on: layout along the long axis, the refresh protocol, scrolling by
// item, page and drag, the two list options, check states, the progress bar and switching pages by right click.

#include "interface/tabs/InterfaceTab.h"

#include "app/SettingsRecord.h"
#include "dialogs/FullScreenDialog.h"
#include "gui/KeyboardState.h"
#include "gui/controls/Button.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/InterfaceFixture.h"
#include "interface/panel/TextWrap.h"

#include <string>
#include <vector>

namespace
{
/** A page whose answers a test sets, recording the clicks it gets. */
class CTestTab : public CInterfaceTab
{
public:
	// Names are offered to the tool tips, but they move there only once
	// eSelectionDescriptionsAsToolTips is on; until then toolTips stays empty.
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return left; }
	i32 ShowsLeftTextInToolTip() override { return left; }
	// Passes the text through unchanged, so an expected tip is the name, a line break and the text
	// given to AddItem, as in "Item 1\n1 left".
	void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) override { out = text; }
	i32 HasRightText() override { return right; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return progress; }
	i32 IsCheckable() override { return checkable; }
	i32 TogglesOnClick() override { return toggles; }
	i32 RightClickSwitchesTab() override { return 1; }
	// One list records both kinds of click: a double click is stored with 1000 added, so item 3
	// appears as 1003. Items must stay below 1000 for the two to be told apart.
	void OnItemClick(i32 item, i32 doubleClick) override { clicks.push_back(doubleClick ? 1000 + item : item); }
	i32 OnItemRightClick(i32 item) override
	{
		rightClicks.push_back(item);
		// The test sets this answer beforehand, because OnMessage returns it for a right click on
		// an item.
		return takesRightClick;
	}
	float GetModelSpin() override { return 0.125f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&)[AnimButtonModelCount]) override
	{
		// The log keeps the order of the requests and any repeats, which lets the scrolling test
		// prove that an item already seen is not loaded again. No model is supplied.
		loads.push_back(item);
		return nullptr;
	}
	i32 GetItemColour(i32) override { return 3; }
	i32 ShowsToolTipsOverFullScreenDialog() override { return overFullScreen; }

	/** Refills with @p count items named "Item <n>" ("<n> left", "<n> right"). */
	void Fill(i32 count)
	{
		// The position has to be handed over before the old items go, since ShowItems starts from
		// it. From position 3, seven items in three slots stay at 3, while five items are clamped
		// to 2.
		wantedFirstVisible = firstVisible;
		ClearItems();
		for (i32 i = 0; i < count; ++i)
		{
			const std::string n = std::to_string(i);
			(void)AddItem(("Item " + n).c_str(), (n + " left").c_str(), (n + " right").c_str());
		}
		ShowItems();
	}

	/** The item names of the visible slots, read from the name statics. */
	std::vector<std::string> ShownNames()
	{
		std::vector<std::string> out;
		for (size_t k = 0; k < itemButtons.size(); ++k)
		{
			// A name static may be missing or null when names are shown in tool tips. The empty
			// string keeps one entry per slot, so the index in the result is still the slot
			// number.
			out.push_back(k < nameStatics.size() && nameStatics[k] ? nameStatics[k]->GetWindowText() : "");
		}
		return out;
	}

	// The overrides read these answers at each call, so a test can change one in the middle of its
	// run.
	i32 left = 1;
	i32 right = 1;
	i32 progress = 1;
	i32 checkable = 0;
	i32 toggles = 0;
	i32 takesRightClick = 0;
	i32 overFullScreen = 0;
	std::vector<i32> clicks;
	std::vector<i32> rightClicks;
	std::vector<i32> loads;
};

std::vector<std::string> Names(std::initializer_list<i32> items)
{
	std::vector<std::string> out;
	for (i32 i : items)
	{
		// Has to spell the names exactly as Fill does, because the two are compared as strings.
		out.push_back("Item " + std::to_string(i));
	}
	return out;
}
} // namespace

// Keeps one reference to each page and one to the dialog, and puts back the global options that
// the tests change.
class InterfaceTabTest : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		// Saved before the two list options are cleared. Tests therefore start with names on the
		// buttons and with scroll buttons that are disabled rather than hidden.
		savedFlags = LiveOptions.selectionFlags;
		LiveOptions.selectionFlags &= ~(eSelectionScrollersOnlyIfNeeded | eSelectionDescriptionsAsToolTips);
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
	}

	void TearDown() override
	{
		// These are the references from AddPage's new, so a page pointer stays valid even after a
		// test has closed the dialog that held it.
		for (CTestTab* page : pages)
		{
			page->Release();
		}
		if (holder)
		{
			(void)holder->Close(0);
			holder->Release();
		}
		LiveOptions.selectionFlags = savedFlags;
		// Both are plain globals set directly by single tests; without the reset the value would
		// leak into the tests that follow.
		FullScreenDialogOpen = 0;
		UseRightListClickToSwitchNextTab = 1;
		CInterfaceFixture::TearDown();
	}

	/** A running dialog at (@p x, @p y) of @p width x @p height holding a tab control over its client area. */
	CTabControl* MakeTabs(i32 x, i32 y, i32 width, i32 height)
	{
		// Overwrites the previous pointer without releasing it, so a test that wants a second
		// dialog must close and release the first one itself.
		holder = new CDialog;
		EXPECT_EQ(holder->Create(0x10000001, {x, y, x + width, y + height}, GetLookTable(35)), 1);
		(void)holder->Run(&DefaultDialogProc, 0, 0, 0);
		CTabControl* tabs = new CTabControl;
		EXPECT_EQ(tabs->Create(0x90000000, holder->GetClientRect(), holder, 1, nullptr), 1);
		// Gives up the reference from new; the returned pointer is good only as long as the dialog
		// keeps the control.
		tabs->Release();
		return tabs;
	}

	CTestTab* AddPage(CTabControl* tabs, i32 index)
	{
		CTestTab* page = new CTestTab;
		pages.push_back(page);
		// The two titles differ so that a test can see which one was taken: a wide page uses the
		// first, an upright page the second.
		EXPECT_EQ(page->Create(tabs, index, "Long title", "Short"), 1);
		return page;
	}

	CDialog* holder = nullptr;
	std::vector<CTestTab*> pages;
	u32 savedFlags = 0;
};

TEST_F(InterfaceTabTest, AWidePageLaysItsStripAcrossWithTheScrollButtonsStackedAtTheRightEnd)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	EXPECT_EQ(page->horizontal, 1);
	EXPECT_STREQ(page->title.Text(), "Long title");
	ASSERT_NE(page->scrollUpButton, nullptr);
	ASSERT_NE(page->scrollDownButton, nullptr);
	const CRect up = page->scrollUpButton->rect;
	const CRect down = page->scrollDownButton->rect;
	CRect client;
	tabs->FillClientRect(client);
	EXPECT_EQ(up.right, client.right);
	EXPECT_EQ(down.right, client.right);
	// Rectangles grow downwards, so a smaller bottom means higher on the screen.
	EXPECT_LE(down.bottom, up.top) << "the down button lies above the middle, the up button below";
	EXPECT_LE(down.top, (client.top + client.bottom) / 2);
	EXPECT_GE(up.top, (client.top + client.bottom) / 2);
	EXPECT_GE(page->visibleSlots, 1);
	// The items lie left of the buttons, side by side, no wider than 5/4 of their height.
	page->Fill(page->visibleSlots);
	for (i32 k = 0; k < page->visibleSlots; ++k)
	{
		const CRect b = page->SlotButton(k)->rect;
		EXPECT_LE(b.right, up.left);
		// Integer arithmetic: an item 60 high may be at most 75 wide.
		EXPECT_LE(b.Width(), 5 * b.Height() / 4);
		if (k > 0)
		{
			// The same as b.left >= the previous right edge: neighbours may touch but not overlap.
			EXPECT_GT(b.left, page->SlotButton(k - 1)->rect.right - 1);
		}
	}
}

TEST_F(InterfaceTabTest, ASquarePageIsUprightAndATinyPageStillShowsOneSlot)
{
	CTabControl* tabs = MakeTabs(0, 0, 120, 120);
	CRect client;
	// The first dialog serves only to measure how much of the height the tab row takes.
	tabs->FillClientRect(client);
	// The tab row takes its height off the page: make the page square.
	(void)holder->Close(0);
	holder->Release();
	// Adds the missing height. If the client area came out as 120 by 100, the dialog would become
	// 140 high and the client area 120 by 120.
	tabs = MakeTabs(0, 0, 120, 120 + client.Width() - client.Height());
	CTestTab* page = AddPage(tabs, 0);
	tabs->FillClientRect(client);
	ASSERT_EQ(client.Width(), client.Height());
	// Equal sides are the boundary case: a page is horizontal only when it is wider than it is
	// high.
	EXPECT_EQ(page->horizontal, 0);
	EXPECT_STREQ(page->title.Text(), "Short");
	EXPECT_EQ(page->scrollUpButton->rect.bottom, page->scrollDownButton->rect.bottom);
	EXPECT_LE(page->scrollDownButton->rect.right, page->scrollUpButton->rect.left) << "down on the left";
	// A page far too small for an item: the slot count is clamped to one before it divides the strip.
	(void)holder->Close(0);
	holder->Release();
	holder = nullptr;
	CTabControl* little = MakeTabs(0, 0, 40, 30);
	CTestTab* tiny = AddPage(little, 0);
	EXPECT_EQ(tiny->visibleSlots, 1);
	tiny->Fill(2);
	// Buttons exist per visible slot and not per item, so two items still give one button.
	EXPECT_EQ(tiny->itemButtons.size(), 1u);
}

TEST_F(InterfaceTabTest, PagesScrollByItemAndByPageClampedToAFullLastPage)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	// Three slots: the strip width that holds exactly three items of the page's height.
	page->visibleSlots = 3;
	// Filled after the slot count is set, because the buttons are made for that count. With seven
	// items in three slots the last permitted first item is 7 - 3 = 4.
	page->Fill(7);
	ASSERT_EQ(page->itemButtons.size(), 3u);
	EXPECT_EQ(page->ShownNames(), Names({0, 1, 2}));
	// An argument of 1 moves by a page, here three items: 0 to 3, then 6 clamped to 4. Going back,
	// 4 leads to 1, then -2 is clamped to 0.
	page->ScrollDown(1);
	EXPECT_EQ(page->ShownNames(), Names({3, 4, 5}));
	page->ScrollDown(1);
	EXPECT_EQ(page->ShownNames(), Names({4, 5, 6})) << "the second page step stops at the last full page";
	page->ScrollUp(1);
	EXPECT_EQ(page->ShownNames(), Names({1, 2, 3}));
	page->ScrollUp(1);
	EXPECT_EQ(page->ShownNames(), Names({0, 1, 2}));
	// An argument of 0 moves by a single item.
	page->ScrollDown(0);
	EXPECT_EQ(page->firstVisible, 1);
	page->ScrollTo(6);
	EXPECT_EQ(page->firstVisible, 4);
	// Shift held while the scroll button is clicked moves by a page.
	page->ScrollTo(0);
	KeyboardState[0x36] = 0x80;
	EXPECT_EQ(page->OnMessage(DialogButton, eIdTabScrollDown, 0), 1);
	// Released before the next click, which therefore moves by one item only, from 3 to 2.
	KeyboardState[0x36] = 0;
	EXPECT_EQ(page->firstVisible, 3);
	EXPECT_EQ(page->OnMessage(DialogButton, eIdTabScrollUp, 0), 1);
	EXPECT_EQ(page->firstVisible, 2);
	// Models load when an item first becomes visible, once.
	EXPECT_EQ(page->loads, (std::vector<i32>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(InterfaceTabTest, ARefreshKeepsTheFirstItemUnlessTheListGotShorter)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	page->Fill(7);
	page->ScrollTo(3);
	page->Fill(7);
	// Position 3 is still within the limit of 4 for seven items, so the refresh leaves it alone.
	EXPECT_EQ(page->ShownNames(), Names({3, 4, 5}));
	page->Fill(5);
	EXPECT_EQ(page->ShownNames(), Names({2, 3, 4})) << "a shorter list shows its last full page";
	page->Fill(2);
	// Two items do not fill three slots; the last full page would start at -1, which is clamped to
	// 0.
	EXPECT_EQ(page->firstVisible, 0);
	EXPECT_EQ(page->ShownNames(), Names({0, 1}));
	page->Fill(0);
	EXPECT_TRUE(page->itemButtons.empty());
	EXPECT_TRUE(page->scrollUpButton->state & ControlDisabled);
	EXPECT_TRUE(page->scrollDownButton->state & ControlDisabled);
}

TEST_F(InterfaceTabTest, ScrollButtonsAreDisabledOrHiddenByTheOptionAtTheNextOptionCheck)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	// Two items fit in three slots, so there is nowhere to scroll in either direction.
	page->Fill(2);
	CButton* up = page->scrollUpButton;
	CButton* down = page->scrollDownButton;
	EXPECT_TRUE((up->state & ControlDisabled) && !(up->state & ControlHidden));
	EXPECT_TRUE((down->state & ControlDisabled) && !(down->state & ControlHidden));
	LiveOptions.selectionFlags |= eSelectionScrollersOnlyIfNeeded;
	EXPECT_FALSE(down->state & ControlHidden) << "nothing changes before the page looks at the options";
	page->ApplyOptionChanges();
	EXPECT_TRUE(up->state & ControlHidden);
	EXPECT_TRUE(down->state & ControlHidden);
	// Five items from position 0 leave room below but none above, so just the down button comes
	// back. Refilling updates the buttons without another option check.
	page->Fill(5);
	EXPECT_TRUE(up->state & ControlHidden);
	EXPECT_FALSE(down->state & ControlHidden);
	LiveOptions.selectionFlags &= ~eSelectionScrollersOnlyIfNeeded;
	page->ApplyOptionChanges();
	EXPECT_FALSE(up->state & ControlHidden);
	// Visible again, yet still disabled, because the list stands at its first item.
	EXPECT_TRUE(up->state & ControlDisabled);
	EXPECT_FALSE(down->state & ControlDisabled);
}

TEST_F(InterfaceTabTest, DescriptionsAsToolTipsMoveTheNamesIntoToolTipsAndBack)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	page->Fill(4);
	EXPECT_TRUE(page->toolTips.empty());
	ASSERT_NE(page->nameStatics[0], nullptr);
	LiveOptions.selectionFlags |= eSelectionDescriptionsAsToolTips;
	page->ApplyOptionChanges();
	// Tips are made for the three visible slots, not for the four items.
	ASSERT_EQ(page->toolTips.size(), 3u);
	for (const CStatic* name : page->nameStatics)
	{
		// The name entries become null instead of being removed, so code that indexes them by slot
		// must check for null.
		EXPECT_EQ(name, nullptr);
	}
	EXPECT_STREQ(page->toolTips[1]->text.Text(), "Item 1\n1 left") << "name, then the lower-left text";
	// Accepts either an empty list or a null first entry as "no lower-left text on the button".
	EXPECT_EQ(page->leftTextStatics.size() > 0 ? page->leftTextStatics[0] : nullptr, nullptr);
	ASSERT_NE(page->rightTextStatics[0], nullptr) << "the right text stays on the button";
	EXPECT_FALSE(page->toolTips[0]->state & ToolTipSuppressed) << "the current page shows its tips";
	page->ShowToolTips(1, 0);
	EXPECT_TRUE(page->toolTips[0]->state & ToolTipSuppressed);
	page->ShowToolTips(0, 1);
	EXPECT_FALSE(page->toolTips[0]->state & ToolTipSuppressed);
	// Scrolling makes new tips for the new items.
	page->ScrollDown(0);
	// Tips belong to slots: after one step slot 0 holds item 1, so its text must have changed.
	EXPECT_STREQ(page->toolTips[0]->text.Text(), "Item 1\n1 left");
	// Under a full-screen dialog new tips start suppressed, unless the page says otherwise.
	FullScreenDialogOpen = 1;
	// The flag is looked at when tips are made, so they are rebuilt after each change to see its
	// effect.
	page->RebuildToolTips();
	EXPECT_TRUE(page->toolTips[0]->state & ToolTipSuppressed);
	page->overFullScreen = 1;
	page->RebuildToolTips();
	EXPECT_FALSE(page->toolTips[0]->state & ToolTipSuppressed);
	LiveOptions.selectionFlags &= ~eSelectionDescriptionsAsToolTips;
	page->ApplyOptionChanges();
	EXPECT_TRUE(page->toolTips.empty());
	ASSERT_NE(page->nameStatics[0], nullptr);
	EXPECT_STREQ(page->nameStatics[0]->GetWindowText(), "Item 1");
}

TEST_F(InterfaceTabTest, ClicksCheckStatesAndDoubleClicksReachThePage)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	page->checkable = 1;
	page->Fill(5);
	// From here slot k holds item k + 1. The message ids below count slots, while clicks,
	// checkFlags and SetItemCheck count items.
	page->ScrollDown(0);
	// A page that keeps its flags itself gets the click with the button put back to the stored flag.
	page->SlotButton(1)->SetCheck(1);
	EXPECT_EQ(page->OnMessage(DialogButton, eIdTabItemButton + 1, 0), 1);
	EXPECT_EQ(page->clicks, (std::vector<i32>{2}));
	// The check set on the button by hand is undone because the stored flag of item 2 is still 0.
	EXPECT_EQ(page->SlotButton(1)->GetCheck(), 0u);
	// A toggling page flips the stored flag.
	page->toggles = 1;
	EXPECT_EQ(page->OnMessage(DialogButton, eIdTabItemButton + 0, 0), 1);
	EXPECT_EQ(page->checkFlags[1], 1);
	// Ids past the visible slots are not the page's.
	EXPECT_EQ(page->OnMessage(DialogButton, eIdTabItemButton + 3, 0), 0);
	const CRect b = page->SlotButton(2)->rect;
	// The point lies just inside slot 2, which holds item 3; the double click is therefore
	// recorded as 1003.
	EXPECT_EQ(page->OnMessage(DialogLButtonDblClk, 0, PackControlPoint(b.left + 1, b.top + 1)), 1);
	EXPECT_EQ(page->clicks.back(), 1003);
	EXPECT_EQ(page->OnMessage(DialogLButtonDblClk, 0, PackControlPoint(0, 0)), 0);
	// SetItemCheck follows the item while it is visible.
	page->SetItemCheck(3, 1);
	// GetCheck answers with the state flag itself, not with 1.
	EXPECT_EQ(page->SlotButton(2)->GetCheck(), static_cast<u32>(ControlChecked));
}

TEST_F(InterfaceTabTest, RightButtonDragScrollsWithoutGivingTheItemARightClick)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	page->Fill(7);
	const CRect b = page->SlotButton(1)->rect;
	const i32 x = b.left + 2;
	const i32 y = b.top + 2;
	// The first move with the button held only marks the start; the two pixels after it are too
	// few for a drag.
	EXPECT_EQ(page->OnMouseMove(x, y, 2), 1);
	EXPECT_EQ(page->OnMouseMove(x - 2, y, 2), 1);
	EXPECT_EQ(page->drag.dragging, 0) << "a small move does not start a drag";
	// One item height of travel scrolls by one item, and moving back by the same distance undoes
	// it.
	EXPECT_EQ(page->OnMouseMove(x - page->itemHeight, y, 2), 1);
	EXPECT_EQ(page->drag.dragging, 1);
	EXPECT_EQ(page->firstVisible, 1) << "moving left scrolls towards the last item";
	EXPECT_EQ(page->OnMouseMove(x, y, 2), 1);
	EXPECT_EQ(page->firstVisible, 0);
	// The release that ends a drag is not passed on to the item, and clearing the drag state makes
	// the next release count as an ordinary right click.
	EXPECT_EQ(page->OnMessage(DialogRButtonUp, 0, PackControlPoint(x, y)), 0);
	EXPECT_TRUE(page->rightClicks.empty());
	EXPECT_EQ(page->drag.dragging, 0);
	// Without a drag the item under the pointer gets the right click.
	page->takesRightClick = 1;
	EXPECT_EQ(page->OnMessage(DialogRButtonUp, 0, PackControlPoint(x, y)), 1);
	EXPECT_EQ(page->rightClicks, (std::vector<i32>{1}));
}

TEST_F(InterfaceTabTest, ARightClickOnAnEmptyPartSwitchesToTheNextPageWhileTheOptionIsOn)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* first = AddPage(tabs, 0);
	CTestTab* second = AddPage(tabs, 1);
	// The page added last becomes the current one.
	EXPECT_EQ(tabs->current, 1);
	const CRect client = holder->GetClientRect();
	// Neither page has been filled, so no item can lie under this corner point.
	const u32 point = PackControlPoint(client.right - 1, client.bottom - 1);
	EXPECT_EQ(second->OnMessage(DialogRButtonUp, 0, point), 1);
	EXPECT_EQ(tabs->current, 0);
	EXPECT_EQ(first->OnMessage(DialogRButtonUp, 0, point), 1);
	EXPECT_EQ(tabs->current, 1) << "after the last page comes the first";
	UseRightListClickToSwitchNextTab = 0;
	EXPECT_EQ(second->OnMessage(DialogRButtonUp, 0, point), 0);
	EXPECT_EQ(tabs->current, 1);
	EXPECT_EQ(second->OnMessage(DialogRButtonUp, 0, PackControlPoint(-5, -5)), 0);
}

TEST_F(InterfaceTabTest, TheProgressBarFollowsItsItemAndLiftsTheCornerTexts)
{
	CTabControl* tabs = MakeTabs(0, 0, 400, 100);
	CTestTab* page = AddPage(tabs, 0);
	page->visibleSlots = 3;
	page->Fill(6);
	// Remembered before the bar appears, as the height the text must return to once the bar is
	// gone.
	const i32 normalBottom = page->rightTextStatics[1]->rect.bottom;
	page->ShowItemProgress(1, 100, 40);
	ASSERT_NE(page->progressBar, nullptr);
	EXPECT_EQ(page->progressSlot, 1);
	EXPECT_EQ(page->progressBar->position, 40);
	EXPECT_LT(page->rightTextStatics[1]->rect.bottom, normalBottom);
	// The text may touch the bar but must not reach into it.
	EXPECT_LE(page->rightTextStatics[1]->rect.bottom, page->progressBar->rect.top);
	// The page step goes from 0 to 3 and shows items 3 to 5. The bar is destroyed, but
	// progressItem survives, and that is what lets ScrollTo(0) make the bar again.
	page->ScrollDown(1);
	EXPECT_EQ(page->progressBar, nullptr) << "scrolled out of view";
	EXPECT_EQ(page->progressItem, 1);
	page->ScrollTo(0);
	ASSERT_NE(page->progressBar, nullptr);
	EXPECT_EQ(page->progressSlot, 1);
	page->HideItemProgress();
	EXPECT_EQ(page->progressBar, nullptr);
	// -1 means that no item has a progress bar.
	EXPECT_EQ(page->progressItem, -1);
	EXPECT_EQ(page->rightTextStatics[1]->rect.bottom, normalBottom);
	page->SetItemRightText(2, "changed");
	EXPECT_STREQ(page->rightTextStatics[2]->GetWindowText(), "changed");
}

TEST_F(InterfaceTabTest, WrapTextToWidthBreaksAtBlanksAndHonoursTheLineLimit)
{
	CLookTable* look = GetLookTable(52);
	ASSERT_NE(look, nullptr);
	const CFont* font = LookTableFont(look);
	ASSERT_NE(font, nullptr);
	// The widths in the cases are built from the measured word, so they follow the font instead of
	// assuming pixel sizes.
	const i32 word = MeasureText("word", 0, *font, 0, nullptr).width;
	struct SCase
	{
		const char* text;
		i32 width;
		i32 maximum;
		const char* wrapped;
		i32 lines;
	};
	// A maximum of -1 sets no limit. Text that fits keeps its blanks and line break, and empty
	// text counts as one line. With a limit of 2 the rest stays unbroken on the second line, even
	// if too wide. A word wider than the line is not split; the break comes at the next blank.
	const SCase cases[] = {
		{"fits  here\n", 1000, -1, "fits  here\n", 1},
		{"", 10, -1, "", 1},
		{"word  word", word + 1, -1, "word\nword", 2},
		{"word word word word", word + 1, 2, "word\nword word word", 2},
		{"  word word word ", 2 * word + 20, -1, "word word\nword", 2},
		{"enormouslylongword word", word + 1, -1, "enormouslylongword\nword", 2},
	};
	for (const SCase& c : cases)
	{
		// The text is wrapped in place, so each case works on its own copy.
		CCountedString text = c.text;
		EXPECT_EQ(WrapTextToWidth(text, c.width, look, c.maximum), c.lines) << c.text;
		EXPECT_STREQ(text.Text(), c.wrapped) << c.text;
	}
}
