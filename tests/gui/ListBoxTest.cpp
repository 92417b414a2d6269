// List boxes: bars on demand, sorting, the selection modes with mouse and keys, and the right-button drag.

#include "gui/controls/ListBox.h"

#include "ControlFixture.h"
#include "gui/KeyboardState.h"

#include <string>

namespace
{
// Builds a one-control dialog around a list box, drives it with simulated clicks, keys and moves,
// and checks the scroll position, the selection, the row windows and the messages sent. MakeList
// creates the list under id 12; ClickItem finds a row window through the list's current top;
// Reported reads back the parameters of one message type. The message log is shared and keeps
// growing within a test, so tests clear ControlMessages after their set-up steps, or the set-up's
// own reports would show up in the compared lists.
class Lists : public ControlFixture
{
protected:
	// The height cy decides how many rows fit, which is what most tests vary. Items are appended
	// as "Item 0", "Item 1" and so on, so in an unsorted list the text gives the index.
	CListBox* MakeList(u32 style, i16 cy, i32 items)
	{
		RunTemplate({ControlItem(eControlClassListBox, 0x10000000 | style, 10, 10, 120, cy, 12)});
		CListBox* list = Control<CListBox>(12);
		EXPECT_NE(list, nullptr);
		for (i32 i = 0; list && i < items; ++i)
		{
			EXPECT_EQ(list->InsertItem(list->Count(), ("Item " + std::to_string(i)).c_str(), 0), 1);
		}
		return list;
	}
	/** Clicks the row showing @p item. */
	void ClickItem(CListBox* list, i32 item, u32 keys = 0)
	{
		// Rows exist only for the items in view, so the item must lie between top and the last
		// row: with top 5, item 5 is rows[0]. An item above top would give a negative difference,
		// which the cast turns into a huge index.
		const CWindow* row = list->rows[static_cast<size_t>(item - list->top)];
		Click((row->rect.left + row->rect.right) / 2, (row->rect.top + row->rect.bottom) / 2, keys);
	}
	static std::vector<u32> Reported(u32 type)
	{
		std::vector<u32> parameters;
		for (const SControlMessage& message : MessagesOf(type))
		{
			parameters.push_back(message.parameter);
		}
		return parameters;
	}
};

TEST_F(Lists, VerticalBarAppearsWhenTheRowsOverflowAndNarrowsThem)
{
	CListBox* list = MakeList(0, 40, 0);
	const i32 fit = list->VisibleRows();
	ASSERT_GE(fit, 2);
	for (i32 i = 0; i < fit; ++i)
	{
		ASSERT_EQ(list->InsertItem(i, "Row", 0), 1);
	}
	EXPECT_EQ(list->vScroll, nullptr);
	const i32 fullWidth = list->rows[0]->rect.Width();
	// One item more than fits: the bar's maximum is the number of items that stay out of view,
	// here fit + 1 - fit = 1.
	ASSERT_EQ(list->InsertItem(fit, "One too many", 0), 1);
	ASSERT_NE(list->vScroll, nullptr);
	EXPECT_EQ(list->vScroll->maximum, 1);
	EXPECT_EQ(list->rows[0]->rect.right, list->vScroll->rect.left);
	EXPECT_LT(list->rows[0]->rect.Width(), fullWidth);
	EXPECT_EQ(static_cast<i32>(list->rows.size()), fit);
	// An index equal to Count() appends; one beyond it is refused and inserts nothing.
	EXPECT_EQ(list->InsertItem(list->Count() + 1, "Past the end", 0), 0);

	// A text wider than the rows brings the horizontal bar, the corner, and offsets the rows' text.
	ASSERT_EQ(list->InsertItem(0, std::string(60, 'W').c_str(), 0), 1);
	ASSERT_NE(list->hScroll, nullptr);
	EXPECT_NE(list->corner, nullptr);
	EXPECT_EQ(list->vScroll->rect.bottom, list->hScroll->rect.top);
	EXPECT_GT(list->hScroll->maximum, 0);
	list->OnScroll(list->hScroll, 7, 1);
	// The horizontal offset is kept in the text flags from bit 12 upwards, so the shift leaves
	// just the 7 that was scrolled to.
	EXPECT_EQ(list->rows[0]->GetTextFlags() >> 12, 7u);
	EXPECT_EQ(list->visuals.Count() > 0 ? list->rows[0]->visuals[0]->textFlags >> 12 : 0u, 7u);

	list->ResetContent();
	EXPECT_EQ(list->vScroll, nullptr) << "a bar that is not always shown goes with the items";
	EXPECT_EQ(list->hScroll, nullptr);
	EXPECT_EQ(list->corner, nullptr);
	EXPECT_TRUE(list->rows.empty());
}

TEST_F(Lists, SortedInsertsAndDeletionsKeepTheSelectionOnItsItem)
{
	CListBox* list = MakeList(2, 80, 0);
	for (const char* text : {"b", "a", "c"})
	{
		// Each insert asks for index 0, which unsorted would give c, a, b. Style 2 overrides the
		// index and yields a, b, c.
		ASSERT_EQ(list->InsertItem(0, text, 0), 1);
	}
	ASSERT_EQ(list->rows.size(), 3u);
	EXPECT_EQ(DrawnText(list->rows[0]), "a");
	EXPECT_EQ(DrawnText(list->rows[1]), "b");
	EXPECT_EQ(DrawnText(list->rows[2]), "c");
	EXPECT_EQ(DrawnLook(list->rows[0]), 1) << "unselected row";
	EXPECT_TRUE(ControlMessages.empty());

	EXPECT_EQ(list->SetCurSel(2), 2);
	EXPECT_EQ(DrawnLook(list->rows[2]), 0) << "selected row";
	EXPECT_EQ(list->DeleteItem(0), 1);
	// The selection is an index, so it must follow its item: "c" goes from 2 to 1 once "a" is
	// deleted.
	EXPECT_EQ(list->selection, 1) << "an item above moves the selection up";
	EXPECT_EQ(list->DeleteItem(1), 1);
	EXPECT_EQ(list->selection, -1) << "the selected item went";
	EXPECT_EQ(list->DeleteItem(5), 0);
	CCountedString text;
	EXPECT_EQ(list->GetItemText(0, text), 1);
	EXPECT_STREQ(text.Text(), "b");
	EXPECT_EQ(list->GetItemText(1, text), -1);
}

TEST_F(Lists, ExtendedShiftClickSelectsTheRangeAndReportsEachNewItem)
{
	// The height of 150 shows all eight items at once, so top stays 0 and each item can be clicked
	// and its look checked.
	CListBox* list = MakeList(0x800, 150, 8);
	ASSERT_EQ(static_cast<i32>(list->rows.size()), 8);
	ClickItem(list, 3);
	ControlMessages.clear();
	ClickItem(list, 6, 4);

	// Item 3 was already selected by the first click, so the Shift-click reports 4, 5 and 6 but
	// not 3 again.
	EXPECT_EQ(Reported(ListSelectionChanged), (std::vector<u32>{4, 5, 6}));
	for (i32 i = 0; i < 8; ++i)
	{
		EXPECT_EQ(list->IsSelected(i), i >= 3 && i <= 6) << i;
		EXPECT_EQ(DrawnLook(list->rows[static_cast<size_t>(i)]), (i >= 3 && i <= 6) ? 0 : 1) << i;
	}
	EXPECT_EQ(list->selection, 3) << "the anchor stays";

	// With the anchor on item 0 a Shift-click acts as a plain click.
	ClickItem(list, 0);
	ControlMessages.clear();
	ClickItem(list, 2, 4);
	// Both changes are reported: item 0 losing its selection, then item 2 gaining it. Item 1
	// between them is left out, so no range was made.
	EXPECT_EQ(Reported(ListSelectionChanged), (std::vector<u32>{0, 2}));
	EXPECT_TRUE(list->IsSelected(2));
	EXPECT_FALSE(list->IsSelected(0));
	EXPECT_FALSE(list->IsSelected(1));
}

TEST_F(Lists, SingleModeKeysMoveTheSelectionAndEnterBringsItIntoView)
{
	CListBox* list = MakeList(0, 40, 10);
	const i32 fit = list->VisibleRows();
	ASSERT_LT(fit, 10);
	ClickItem(list, 0);
	EXPECT_EQ(Reported(ListSelectionChanged), (std::vector<u32>{0}));
	EXPECT_EQ(list->SetCurSel(9), 9);
	// Selecting an item below the view scrolls just far enough to put it on the last row: the top
	// becomes 10 - fit.
	EXPECT_EQ(list->top, 10 - fit);
	ControlMessages.clear();

	Type(208);
	EXPECT_EQ(list->selection, 9) << "Down on the last item";
	// A key that changes nothing must stay silent: neither a selection nor a scroll report is
	// sent.
	EXPECT_TRUE(MessagesOf(ListSelectionChanged).empty());
	EXPECT_TRUE(MessagesOf(SliderFinal).empty());
	Type(201);
	EXPECT_EQ(list->selection, 0);
	EXPECT_EQ(Reported(ListSelectionChanged), (std::vector<u32>{0}));
	EXPECT_EQ(Reported(SliderFinal), (std::vector<u32>{0})) << "the top changed";

	// Enter on a selection scrolled out of view scrolls it in and reports a point on its row.
	list->SetTopIndex(10 - fit);
	ControlMessages.clear();
	Type(0x1C, 13);
	ASSERT_EQ(MessagesOf(DialogLButtonDblClk).size(), 1u);
	EXPECT_EQ(list->top, 0);
	const u32 point = MessagesOf(DialogLButtonDblClk)[0].parameter;
	// The message packs the point as x in the low 16 bits and y in the high 16, so a handler can
	// find the row from it as after a real double click.
	EXPECT_TRUE(list->rows[0]->rect.Contains(static_cast<i32>(point & 0xFFFF), static_cast<i32>(point >> 16)));

	// Keys the list has no use for reach its dialog with the list's id (a page that binds keys got none of them once:
	// the list kept every key); the list's own keys do not.
	ControlMessages.clear();
	Type(0x24, 'j');
	Type(0x01, 27);
	Type(200);
	const std::vector<SControlMessage> keys = MessagesOf(DialogKeyDown);
	// Three keys were typed but two arrive: 200 belongs to the list and is not passed on.
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0].id, 12);
	EXPECT_EQ(keys[0].parameter & 0xFF, 0x24u);
	EXPECT_EQ(keys[1].parameter & 0xFF, 0x01u);
}

TEST_F(Lists, RightButtonDragScrollsByWholeRows)
{
	CListBox* list = MakeList(0, 40, 20);
	list->SetTopIndex(5);
	ClickItem(list, 5);
	ControlMessages.clear();
	const i32 rowHeight = list->RowHeight();
	const i32 x = list->rows[0]->rect.left + 5;
	const i32 y = list->rows[0]->rect.top + 2;
	Move(x, y, 2);
	EXPECT_EQ(list->top, 5) << "the first move only starts the drag";
	Move(x, y + 3 * rowHeight, 2);
	// The drag moves the content with the pointer: 5 - 3 = 2.
	EXPECT_EQ(list->top, 2) << "three rows down moves the top three items up";
	EXPECT_EQ(Reported(SliderFinal), (std::vector<u32>{2}));
	// PointerY counts eighths of a pixel, hence the factor 8. Because the pointer is put back, the
	// next move is again measured from y: ten rows from top 2 would give -8, which is held at 0.
	EXPECT_EQ(PointerY, y * 8) << "the pointer goes back to where the drag began";
	Move(x, y + 10 * rowHeight, 2);
	EXPECT_EQ(list->top, 0) << "held at the first item";
	ControlMessages.clear();
	(void)DispatchRButtonUp(x, y, 0);
	EXPECT_TRUE(MessagesOf(DialogRButtonUp).empty()) << "a drag that scrolled reports no right click";
	(void)DispatchRButtonUp(x, y, 0);
	// Only the release that ends the drag is swallowed; the second one has no drag behind it and
	// is reported.
	EXPECT_EQ(MessagesOf(DialogRButtonUp).size(), 1u);
}

TEST_F(Lists, DraggingTheVerticalBarScrollsTheRows)
{
	CListBox* list = MakeList(0, 40, 12);
	ASSERT_NE(list->vScroll, nullptr);
	CSlider* bar = list->vScroll;
	// The last top that still fills the view: the 12 items less the rows that fit.
	const i32 highest = 12 - list->VisibleRows();
	ASSERT_EQ(list->vScroll->maximum, highest);
	const i32 x = (bar->rect.left + bar->rect.right) / 2;
	Press(x, (bar->thumb->rect.top + bar->thumb->rect.bottom) / 2);
	EXPECT_EQ(list->mouseChild, bar) << "the bar holds the mouse through its list";
	// The target lies beyond the end of the track, so the thumb is pushed to its limit. The rows
	// follow while the button is still down, before the release.
	Move(x, bar->trackStart + bar->trackLength + bar->rect.Width() / 2, 1);
	EXPECT_EQ(list->top, highest);
	EXPECT_EQ(DrawnText(list->rows[0]), "Item " + std::to_string(highest));
	Release(x, bar->trackStart + bar->trackLength + bar->rect.Width() / 2);
	EXPECT_EQ(list->mouseChild, nullptr);
	EXPECT_EQ(Reported(SliderFinal), (std::vector<u32>{static_cast<u32>(highest)})) << "reported once, as it changed";
}

TEST_F(Lists, ListLowerThanOneRowScrollsByItsRowLook)
{
	CListBox* list = MakeList(0, 6, 5);
	// At 6 pixels high not even one row fits, so there is no row window to measure or click;
	// scrolling has to work from the indices alone.
	ASSERT_EQ(list->VisibleRows(), 0);
	EXPECT_TRUE(list->rows.empty());
	EXPECT_EQ(list->SetCurSel(3), 3);
	EXPECT_EQ(list->top, 3);
	// A negative index is accepted and ends up at the first item.
	EXPECT_EQ(list->EnsureVisible(-4), 1);
	EXPECT_EQ(list->top, 0);
}

TEST_F(Lists, FindWrapsRoundFromTheItemAfterTheStart)
{
	CListBox* list = MakeList(0, 80, 0);
	for (const char* text : {"Xa", "b", "xc", "d", "xE"})
	{
		ASSERT_EQ(list->InsertItem(list->Count(), text, 0), 1);
	}
	// The case is ignored and the start item comes last: "d" at 3 fails, "xE" at 4 matches.
	EXPECT_EQ(list->FindStringPrefix(2, "x"), 4) << "searches 3, 4, 0, 1, 2";
	EXPECT_EQ(list->FindStringPrefix(3, "xa"), 0);
	EXPECT_EQ(list->FindStringPrefix(-1, "X"), 0);
	// With five items the last start that searches is 3. From 4 the result is -1, although three
	// items begin with x.
	EXPECT_EQ(list->FindStringPrefix(4, "x"), -1) << "a start past count - 2";
	EXPECT_EQ(list->FindString(-1, "XC"), 2);
	EXPECT_EQ(list->FindString(-1, "x"), -1) << "whole texts only";
}
} // namespace
