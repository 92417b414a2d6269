// Controls added to and removed from a dialog that has slid away from its shown position: they are placed against
// the shown position, travel with the dialog, and leave it where they would lie with the dialog shown.

#include "ControlFixture.h"
#include "gui/controls/Button.h"

#include <array>

#include <gtest/gtest.h>

namespace
{
using SPlaces = std::vector<std::array<i32, 4>>;

/** Every window under @p window (controls and the parts they hold), depth first. */
void CollectPlaces(CWindow* window, SPlaces& places)
{
	for (i32 i = 0; CWindow* child = window->GetChild(i); ++i)
	{
		places.push_back({child->rect.left, child->rect.top, child->rect.right, child->rect.bottom});
		CollectPlaces(child, places);
	}
}

SPlaces Shifted(SPlaces places, i32 dx, i32 dy)
{
	for (std::array<i32, 4>& place : places)
	{
		place = {place[0] + dx, place[1] + dy, place[2] + dx, place[3] + dy};
	}
	return places;
}

class SlidingDialogControls : public ControlFixture
{
protected:
	/** Runs timer frames until no slide animation runs. */
	void Settle()
	{
		for (u32 frame = 0; frame < 200 && (dialog->dialogState >> DialogStepShift) != 0; ++frame)
		{
			(void)dialog->OnTimer(frame);
		}
		ASSERT_EQ(dialog->dialogState >> DialogStepShift, 0u);
	}

	/** A check box with its label, a list box with a scroll bar, a drop-down combo box and a pixel-placed text. */
	void AddControls()
	{
		constexpr u32 Visible = 0x10000000;
		ASSERT_EQ(CreateDialogControl(dialog, 0x80, {10, 10, 90, 22}, Visible | 3, 0, 1, "&Check"), 1);
		ASSERT_EQ(CreateDialogControl(dialog, 0x80, {10, 30, 90, 42}, Visible | 0x20 | 3, 0, 5, "&Left"), 1);
		ASSERT_EQ(CreateDialogControl(dialog, 0x83, {10, 50, 90, 110}, Visible | StyleVScroll, 0, 2, ""), 1);
		ASSERT_EQ(CreateDialogControl(dialog, 0x85, {100, 10, 180, 80}, Visible | 2, 0, 3, ""), 1);
		ASSERT_EQ(CreateDialogControl(dialog, 0x82, {200, 20, 260, 40}, Visible | StylePopup, 0, 4, "Pixels"), 1);
		ASSERT_EQ(CreateDialogControl(dialog, 0x80, {100, 90, 180, 140}, Visible | 7, 0, 6, "Group"), 1);
	}
};

TEST_F(SlidingDialogControls, ControlsAddedWhileSlidOutArriveInPlace)
{
	struct SCase
	{
		i32 vertical;
		i32 hiddenOffset;
	};
	for (const SCase c : {SCase{0, -500}, SCase{1, 400}})
	{
		RunTemplate({});
		const CRect shownRect = dialog->rect;
		AddControls();
		SPlaces reference;
		CollectPlaces(dialog, reference);
		ASSERT_GT(reference.size(), 6u) << "the controls and the parts they hold";
		(void)dialog->RemoveAllControls();

		const i32 shown = c.vertical ? shownRect.top : shownRect.left;
		dialog->SetSlideRange(c.vertical, shown, shown + c.hiddenOffset);
		EXPECT_EQ(dialog->Show(0), 0) << "a slide-out starts";
		Settle();
		const i32 dx = c.vertical ? 0 : c.hiddenOffset;
		const i32 dy = c.vertical ? c.hiddenOffset : 0;
		ASSERT_EQ(dialog->rect.left, shownRect.left + dx);
		ASSERT_EQ(dialog->rect.top, shownRect.top + dy);
		EXPECT_EQ(dialog->SlideOffset(), c.hiddenOffset);
		CRect slideRect;
		dialog->GetSlideRect(slideRect);
		EXPECT_EQ(slideRect.left, shownRect.left);
		EXPECT_EQ(slideRect.top, shownRect.top);

		AddControls();
		SPlaces hidden;
		CollectPlaces(dialog, hidden);
		EXPECT_EQ(hidden, Shifted(reference, dx, dy)) << "vertical " << c.vertical << ": they lie with the dialog";

		// Taken out while slid away, a control is back where it belongs with the dialog shown.
		CControl* text = dialog->GetControl(4);
		ASSERT_NE(text, nullptr);
		text->AddRef();
		EXPECT_EQ(dialog->RemoveControl(text), 1);
		EXPECT_EQ(text->rect.left, 200);
		EXPECT_EQ(text->rect.top, 20);
		EXPECT_EQ(dialog->AddControl(text), 1);
		EXPECT_EQ(text->rect.left, 200 + dx) << "and along again when added";
		text->Release();

		EXPECT_EQ(dialog->Show(1), 0);
		Settle();
		SPlaces arrived;
		CollectPlaces(dialog, arrived);
		// The text went to the end of the list; compare it apart.
		EXPECT_EQ(arrived.size(), reference.size());
		EXPECT_EQ(text->rect.left, 200);
		EXPECT_EQ(text->rect.top, 20);
		CButton* box = Control<CButton>(1);
		ASSERT_NE(box, nullptr);
		ASSERT_NE(box->label, nullptr);
		EXPECT_EQ(box->label->rect.left, box->rect.right + 1) << "the label beside its box";
		CButton* leftText = Control<CButton>(5);
		ASSERT_NE(leftText->label, nullptr);
		EXPECT_EQ(leftText->label->rect.right, leftText->rect.left - 1);
		for (const std::array<i32, 4>& place : arrived)
		{
			EXPECT_NE(std::find(reference.begin(), reference.end(), place), reference.end())
				<< "vertical " << c.vertical << ": a window at " << place[0] << "," << place[1];
		}
	}
}

TEST_F(SlidingDialogControls, ShownOrNonSlidingDialogsAddInPlace)
{
	RunTemplate({});
	const CRect shownRect = dialog->rect;
	// Sliding, but at its shown position.
	dialog->SetSlideRange(0, shownRect.left, shownRect.left - 300);
	EXPECT_EQ(dialog->SlideOffset(), 0);
	ASSERT_EQ(CreateDialogControl(dialog, 0x82, {200, 20, 260, 40}, 0x10000000 | StylePopup, 0, 4, "Pixels"), 1);
	EXPECT_EQ(dialog->GetControl(4)->rect.left, 200);
	// Moved away without sliding: no slide offset.
	dialog->SetSlideRange(0, 0, 0);
	(void)dialog->MoveBy(50, 0);
	EXPECT_EQ(dialog->SlideOffset(), 0);
	ASSERT_EQ(CreateDialogControl(dialog, 0x82, {200, 50, 260, 70}, 0x10000000 | StylePopup, 0, 7, "More"), 1);
	EXPECT_EQ(dialog->GetControl(7)->rect.left, 200);
}
} // namespace
