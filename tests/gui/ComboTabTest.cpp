// Combo boxes and tab controls: opening, choosing and closing the list; switching, refusing and finding pages.

#include "ControlFixture.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/TabControl.h"

namespace
{
class Composites : public ControlFixture
{
protected:
	// The low bits of `style` choose the kind of combo box, and the visible bit is added here.
	// `dialogHeight` matters because the room below the edit decides on which side the list opens.
	CComboBox* MakeCombo(u32 style, i16 y, i16 cy, i16 dialogHeight = 200)
	{
		RunTemplate({ControlItem(eControlClassComboBox, 0x10000000 | style, 10, y, 100, cy, 20)}, 300, dialogHeight);
		CComboBox* combo = Control<CComboBox>(20);
		// gtest's ASSERT macros need a function that returns void, so a missing combo box is only
		// recorded here and the null pointer still reaches the caller.
		EXPECT_NE(combo, nullptr);
		return combo;
	}
	// The caller owns the reference that comes with the new page and must release it, whether or
	// not a tab control accepts the page.
	static CChildDialog* MakePage(const char* title)
	{
		CChildDialog* page = new CChildDialog;
		EXPECT_EQ(page->CreateChild(0x10000000, {0, 0, 100, 50}, nullptr), 1);
		page->title = title;
		return page;
	}
};

TEST_F(Composites, DropDownListOpensOnItsFirstItemAndClosesOnAMouseChoice)
{
	CComboBox* combo = MakeCombo(3, 10, 80);
	ASSERT_NE(combo->list, nullptr);
	ASSERT_NE(combo->button, nullptr);
	EXPECT_EQ(combo->state & ComboKindMask, ComboDropDownList);
	EXPECT_EQ(combo->list->rect.top, combo->rect.bottom) << "below the edit";
	ClickCentre(combo->button);
	EXPECT_EQ(combo->list->state & ControlHidden, 0u);
	EXPECT_EQ(combo->list->selection, -1) << "an empty list selects nothing";
	ClickCentre(combo->button);
	EXPECT_NE(combo->list->state & ControlHidden, 0u) << "closed again: the button toggles";

	for (const char* text : {"first", "second", "third"})
	{
		ASSERT_EQ(combo->list->InsertItem(combo->list->Count(), text, 0), 1);
	}
	// This time the list has rows, so opening it also chooses the first one and copies its text
	// into the edit. The empty list above left the selection at -1.
	ClickCentre(combo->edit); // a click on the edit opens it too
	ASSERT_EQ(combo->list->state & ControlHidden, 0u);
	EXPECT_EQ(combo->list->selection, 0);
	EXPECT_STREQ(combo->GetWindowText(), "first");
	EXPECT_EQ(DrawnText(combo->edit), "first");

	ControlMessages.clear();
	// Scan code 208 moves the choice one row down, from "first" to "second". It carries no
	// character, so nothing is typed into the edit.
	Type(208);
	EXPECT_STREQ(combo->GetWindowText(), "second");
	EXPECT_EQ(MessagesOf(ComboChanged), (std::vector<SControlMessage>{{ComboChanged, 20, 0}}));
	EXPECT_EQ(combo->list->state & ControlHidden, 0u) << "keys keep the list open";
	EXPECT_EQ(DrawnLook(combo->list->rows[1]), 0) << "the row shows the choice";

	ControlMessages.clear();
	// ClickCentre sends a press, a release and a click, yet the choice may be reported only once.
	ClickCentre(combo->list->rows[2]);
	EXPECT_STREQ(combo->GetWindowText(), "third");
	EXPECT_NE(combo->list->state & ControlHidden, 0u) << "a mouse choice closes the list";
	EXPECT_EQ(MessagesOf(ComboChanged).size(), 1u);
	EXPECT_EQ(DrawnLook(combo->list), -1);
}

// A disabled combo box still shows its text and its button, greyed by their own looks. Disabling once left the combo
// box without a look of its own (its table has one entry), and a window without a look draws none of its parts: the
// skirmish set-up's race column stayed empty.
TEST_F(Composites, ADisabledComboStillShowsItsTextAndButton)
{
	CComboBox* combo = MakeCombo(3, 10, 80);
	ASSERT_NE(combo->button, nullptr);
	// SetCurSel needs a row to choose, so the item goes in before the combo box is disabled.
	ASSERT_EQ(combo->list->InsertItem(0, "first", 0), 1);
	ASSERT_EQ(combo->SetCurSel(0), 0);
	(void)combo->Enable(0);
	EXPECT_NE(combo->state & ControlDisabled, 0u) << "the combo box itself reads as disabled";
	EXPECT_EQ(DrawnLook(combo), 0) << "its own look stays, so that its parts are drawn";
	EXPECT_EQ(DrawnText(combo->edit), "first");
	EXPECT_EQ(DrawnLook(combo->edit), 1) << "the edit shows the disabled look";
	// Only the lowest bit of the button's look is tested, so any odd look passes as disabled.
	EXPECT_EQ(DrawnLook(combo->button) & 1, 1);
	(void)combo->Show(0);
	EXPECT_EQ(DrawnLook(combo), -1) << "hidden, it draws nothing";
}

// The fault: a click on the address box of the connection screen opened its empty list, which took the typing.
TEST_F(Composites, ADropDownsEditTakesTypingAfterAClickAndItsButtonOpensTheList)
{
	CComboBox* combo = MakeCombo(2, 10, 80);
	ASSERT_NE(combo->list, nullptr);
	ASSERT_NE(combo->edit, nullptr);
	EXPECT_EQ(combo->state & ComboKindMask, ComboDropDown);
	// Kind 2 differs from kind 3 here: a click on the edit must not open the list, or the list
	// would take the keys that follow.
	ClickCentre(combo->edit);
	EXPECT_NE(combo->list->state & ControlHidden, 0u) << "the click leaves the list closed";
	ControlMessages.clear();
	// TypeText sends the same scan code for every character, so the edit has to build its text
	// from the character part of the key.
	TypeText("10.0.0.7:2300");
	EXPECT_STREQ(combo->GetWindowText(), "10.0.0.7:2300");
	EXPECT_FALSE(MessagesOf(ComboChanged).empty()) << "typing reports the change";
	ClickCentre(combo->button);
	EXPECT_EQ(combo->list->state & ControlHidden, 0u) << "the button opens the list";
	EXPECT_STREQ(combo->GetWindowText(), "10.0.0.7:2300") << "an empty list chooses nothing";
}

TEST_F(Composites, DropDownNearTheDialogBottomOpensAboveAndTooShortSimpleHasNoList)
{
	// The item starts at 80 and is 60 high, so it would end at 140 in a dialog only 100 high. The
	// first test's box ends at 90 of 200 and opens downwards.
	CComboBox* low = MakeCombo(2, 80, 60, 100);
	ASSERT_NE(low->list, nullptr);
	EXPECT_EQ(low->list->rect.bottom, low->rect.top) << "above the edit";
	RemoveTopLevelWindow(dialog);

	// A height of 12 leaves no room for a list under the edit, so the kind bits end up 0 although
	// style 1 was asked for. The edit must still work alone.
	CComboBox* simple = MakeCombo(1, 10, 12);
	EXPECT_EQ(simple->list, nullptr);
	EXPECT_EQ(simple->state & ComboKindMask, 0u);
	EXPECT_EQ(simple->button, nullptr);
	ASSERT_NE(simple->edit, nullptr);
	EXPECT_EQ(simple->SetWindowText("typed"), 1);
	EXPECT_STREQ(simple->GetWindowText(), "typed");
}

TEST_F(Composites, TabsSwitchPagesWhenTheDialogAgreesAndFindTheirControls)
{
	// The control is chosen by its class name, so ControlItem ignores the class id 0 passed here.
	RunTemplate({ControlItem(0, 0x10000000, 10, 30, 200, 100, 30, "", "SysTabControl32")});
	CTabControl* tabs = Control<CTabControl>(30);
	ASSERT_NE(tabs, nullptr);
	CChildDialog* first = MakePage("&First");
	CButton* apply = new CButton;
	ASSERT_EQ(apply->Create(first, {10, 10, 60, 24}, 0x10000000, 41, "Apply", nullptr, 0), 1);
	// The page keeps its child alive after this release, so `apply` stays usable below.
	apply->Release();
	CChildDialog* second = MakePage("Second");
	ASSERT_EQ(tabs->InsertPage(0, first, nullptr), 1);
	first->Release(); // the tab control holds its pages
	const i32 firstLeft = tabs->tabs[0]->rect.left;
	// Inserting at 0 again pushes the earlier page along: from here on `second` is tab 0 and
	// `first` is tab 1.
	ASSERT_EQ(tabs->InsertPage(0, second, nullptr), 1);
	second->Release();
	EXPECT_EQ(tabs->current, 0) << "the new tab is current";
	EXPECT_EQ(tabs->tabs[1]->rect.left, firstLeft + tabs->tabs[0]->rect.Width());
	EXPECT_EQ(first->rect.left, tabs->rect.left) << "pages sit on the page area";
	EXPECT_EQ(DrawnLook(tabs->tabs[0]), 1);
	EXPECT_EQ(DrawnLook(tabs->tabs[1]), 0);
	EXPECT_EQ(DrawnLook(first), -1) << "only the current page shows";
	EXPECT_EQ(dialog->GetControl(41), apply) << "found through the tab control";
	CChildDialog* bad = MakePage("Bad");
	// With two tabs, index 5 is out of range. The refused page is not held by the tab control, so
	// the release that follows gives up the test's own reference.
	EXPECT_EQ(tabs->InsertPage(5, bad, nullptr), 0);
	bad->Release();

	// Switching to another tab plays the sound of the tab look's entry 1; a refused or a current tab plays none.
	SetLookSound(tabs->tabs[1], 1, 3);
	// An answer of 0 from the callback refuses the switch. The query's parameter is the index of
	// the wanted tab, and `current` must not move before the answer is known.
	ControlAnswer = 0;
	ClickCentre(tabs->tabs[1]);
	EXPECT_EQ(MessagesOf(TabSwitchQuery), (std::vector<SControlMessage>{{TabSwitchQuery, 30, 1}}));
	EXPECT_EQ(tabs->current, 0) << "refused";
	EXPECT_TRUE(ControlSounds.empty());
	ControlAnswer = 1;
	ClickCentre(tabs->tabs[1]);
	EXPECT_EQ(tabs->current, 1);
	EXPECT_EQ(ControlSounds, std::vector<i32>{3});
	ClickCentre(tabs->tabs[1]);
	EXPECT_EQ(ControlSounds, std::vector<i32>{3}) << "already current";
	EXPECT_EQ(DrawnLook(first), 0);
	EXPECT_EQ(DrawnLook(second), -1);

	// The page's controls take the mouse and report to the dialog.
	ControlMessages.clear();
	ClickCentre(apply);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 41, 0}}));

	// A hot key of a tab switches through the same question.
	EXPECT_EQ(tabs->SetCurSel(0), 1);
	ControlMessages.clear();
	// The 'F' comes from the caption "&First", which is tab 1. SetCurSel has just made tab 0
	// current, so the key has a switch to ask for, and the callback still answers 1.
	Type(0x21, 'F');
	EXPECT_EQ(MessagesOf(TabSwitchQuery).size(), 1u);
	EXPECT_EQ(tabs->current, 1);
}

TEST_F(Composites, DeletingTabsKeepsAPageCurrent)
{
	RunTemplate({ControlItem(0, 0x10000000, 10, 30, 200, 100, 30, "", "SysTabControl32")});
	CTabControl* tabs = Control<CTabControl>(30);
	ASSERT_NE(tabs, nullptr);
	CChildDialog* pages[3] = {MakePage("A"), MakePage("B"), MakePage("C")};
	for (i32 i = 0; i < 3; ++i)
	{
		ASSERT_EQ(tabs->InsertPage(i, pages[i], nullptr), 1);
		pages[i]->Release();
	}
	const i32 firstLeft = tabs->tabs[0]->rect.left;
	(void)tabs->SetCurSel(0);
	// An extra reference keeps page B valid for the checks below, whatever DeletePage does with
	// its own references.
	pages[1]->AddRef();
	// The current page itself goes. Page B moves from index 1 to 0 and becomes current, so
	// `current` keeps its value while the page behind it changes.
	EXPECT_EQ(tabs->DeletePage(0), 1);
	EXPECT_EQ(tabs->current, 0);
	EXPECT_EQ(tabs->pages[0], pages[1]) << "the former second page";
	EXPECT_EQ(tabs->tabs[0]->rect.left, firstLeft) << "the following tabs move left";
	EXPECT_EQ(DrawnLook(pages[1]), 0);
	pages[1]->Release();

	(void)tabs->SetCurSel(1);
	// Now page C is current at index 1 and the page before it goes, so `current` has to drop to 0
	// to stay on C.
	EXPECT_EQ(tabs->DeletePage(0), 1);
	EXPECT_EQ(tabs->current, 0);
	EXPECT_EQ(tabs->pages[0], pages[2]) << "the same page stays current";
	// One page is left, so index 1 is refused. Deleting index 0 then empties the control, and
	// `current` becomes -1.
	EXPECT_EQ(tabs->DeletePage(1), 0);
	EXPECT_EQ(tabs->DeletePage(0), 1);
	EXPECT_EQ(tabs->current, -1);
}
} // namespace
