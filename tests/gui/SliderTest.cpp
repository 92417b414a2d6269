// Scroll bars, track bars and the progress bar: snapping while dragging, page clicks, ranges and the fill.

#include "gui/controls/Slider.h"

#include "ControlFixture.h"

namespace
{
class Sliders : public ControlFixture
{
protected:
	/** The pointer x that drags @p bar's thumb to @p fraction of the track (the pointer holds the thumb's middle). */
	static i32 DragX(const CSlider* bar, float fraction)
	{
		// Gives the thumb's left edge, rounded to a pixel, plus half the bar's height as half the
		// thumb's width, so it suits horizontal bars only. With a trackLength of 80 and a fraction
		// of 0.63, 50.4 + 0.5 truncates to 50.
		return bar->trackStart + static_cast<i32>(fraction * static_cast<float>(bar->trackLength) + 0.5f) +
			   bar->rect.Height() / 2;
	}
	static i32 MiddleY(const CWindow* w) { return (w->rect.top + w->rect.bottom) / 2; }
};

TEST_F(Sliders, ScrollBarDragSnapsToPositionsAndReportsTheFinalOneOnRelease)
{
	RunTemplate({ControlItem(0x84, 0x10000000, 10, 10, 100, 8, 9)});
	CScrollBar* bar = Control<CScrollBar>(9);
	ASSERT_NE(bar, nullptr);
	ASSERT_NE(bar->thumb, nullptr);
	bar->SetRange(0, 4, 1);
	// On a track of 10 pixels, 0.6 and 0.63 would both round to pixel 6, and the two drops could
	// not differ.
	ASSERT_GT(bar->trackLength, 50);
	const i32 y = MiddleY(bar);

	struct SDrop
	{
		float fraction;
		u32 position;
	};
	// trunc(4 x 0.6 + 0.5) = 2, trunc(4 x 0.63 + 0.5) = 3.
	for (const SDrop& drop : {SDrop{0.6f, 2}, SDrop{0.63f, 3}})
	{
		// Both drops use the same bar, and the final reports are compared as a whole list, so the
		// first drop's must go.
		ControlMessages.clear();
		// The press takes the thumb by its middle, as DragX assumes, and reads its place afresh
		// because the previous drop moved it.
		Press((bar->thumb->rect.left + bar->thumb->rect.right) / 2, y);
		Move(DragX(bar, drop.fraction), y, 1);
		ASSERT_FALSE(MessagesOf(SliderTracking).empty());
		EXPECT_EQ(MessagesOf(SliderTracking).back(), (SControlMessage{SliderTracking, 9, drop.position}));
		// Position 2 of 4 puts the thumb at half the track although the pointer is at 0.6 of it.
		EXPECT_EQ(bar->thumb->rect.left,
				  bar->trackStart + static_cast<i32>(static_cast<float>(drop.position) / 4 * bar->trackLength))
			<< "the thumb shows the snapped place";
		Release(DragX(bar, drop.fraction), y);
		EXPECT_EQ(MessagesOf(SliderFinal), (std::vector<SControlMessage>{{SliderFinal, 9, drop.position}}));
		EXPECT_EQ(bar->position, static_cast<i32>(drop.position));
	}

	// Far from the bar the thumb goes back to where it was; coming back resumes the drag.
	ControlMessages.clear();
	Press((bar->thumb->rect.left + bar->thumb->rect.right) / 2, y);
	// The x alone would mean position 0; the 100 pixels in y are what make the bar fall back to 3,
	// where the last drop left it.
	Move(DragX(bar, 0.0f), y + 100, 1);
	EXPECT_EQ(MessagesOf(SliderTracking).back().parameter, 3u);
	EXPECT_EQ(bar->thumb->rect.left, bar->trackStart + static_cast<i32>(0.75f * bar->trackLength));
	Move(DragX(bar, 0.0f), y, 1);
	EXPECT_EQ(MessagesOf(SliderTracking).back().parameter, 0u);
	Release(DragX(bar, 0.0f), y);
	EXPECT_EQ(MessagesOf(SliderFinal), (std::vector<SControlMessage>{{SliderFinal, 9, 0}}));
}

TEST_F(Sliders, TrackBarPageClickJumpsUnderThePointerWithoutAFinalReport)
{
	RunTemplate({ControlItem(0, 0x10000000, 10, 10, 100, 8, 4, "", "msctls_trackbar32")});
	CTrackBar* track = Control<CTrackBar>(4);
	ASSERT_NE(track, nullptr);
	track->SetRange(0, 10, 1);
	const i32 x = DragX(track, 0.7f);
	// A press on the thumb itself would start a drag instead of a page click.
	ASSERT_GT(x, track->thumb->rect.right) << "in the page zone after the thumb";
	Click(x, MiddleY(track));
	// 0.7 of the range 0 to 10 is position 7, reported once as tracking.
	EXPECT_EQ(MessagesOf(SliderTracking), (std::vector<SControlMessage>{{SliderTracking, 4, 7}}));
	EXPECT_TRUE(MessagesOf(SliderFinal).empty());
	EXPECT_EQ(track->thumb->rect.left, track->trackStart + static_cast<i32>(0.7f * track->trackLength));
	EXPECT_EQ(track->position, 7);
}

TEST_F(Sliders, ScrollBarRefusesPositionsOutsideItsRangeAndHidesForAnEmptyOne)
{
	RunTemplate({ControlItem(0x84, 0x10000001, 10, 10, 8, 100, 2)});
	CScrollBar* bar = Control<CScrollBar>(2);
	ASSERT_NE(bar, nullptr);
	// The lowest style bit, set here and clear in the horizontal bar's test, makes the bar
	// vertical.
	EXPECT_NE(bar->state & SliderVertical, 0u);
	bar->SetRange(0, 5, 1);
	const i32 thumbTop = bar->thumb->rect.top;
	// 7 lies past the maximum of 5, so the call returns 0 and the thumb must keep the top saved
	// above.
	EXPECT_EQ(bar->SetPos(7, 1), 0);
	EXPECT_EQ(bar->thumb->rect.top, thumbTop);
	EXPECT_EQ(bar->SetPos(5, 1), 1);
	// At the maximum the thumb's top is a full trackLength from the start: the length measures the
	// thumb's travel and leaves out the thumb itself.
	EXPECT_EQ(bar->thumb->rect.top, bar->trackStart + bar->trackLength);
	EXPECT_EQ(DrawnLook(bar), 0);
	bar->SetRange(3, 3, 1);
	EXPECT_EQ(DrawnLook(bar), -1);
	EXPECT_EQ(bar->thumb->GetLookId(), -1) << "the thumb follows its bar";
}

TEST_F(Sliders, ProgressFillGrowsWithThePositionAndEmptyRangesShowNone)
{
	RunTemplate({ControlItem(0, 0x10000000, 10, 10, 136, 10, 6, "", "msctls_progress32")});
	CProgressBar* progress = Control<CProgressBar>(6);
	ASSERT_NE(progress, nullptr);
	// The widths in the table count against these 200 pixels: position 50 of 0 to 100 fills 100.
	ASSERT_EQ(progress->fullWidth, 200);
	struct SCase
	{
		i32 minimum, maximum, position, width;
	};
	const SCase cases[] = {
		{0, 100, 50, 100}, {0, 100, 100, 200},
		{0, 100, 0, 0},    {0, 0, 5, 0}, // nothing to produce: no division by zero, no fill
		{0, -1, 3, 0},                   // a reversed range shows no fill either
		{0, 100, 150, 200}               // held to the bar
	};
	// One bar runs through the cases in order, so position 0 right after the full bar also checks
	// that an existing fill is removed.
	for (const SCase& c : cases)
	{
		progress->SetRange(c.minimum, c.maximum);
		progress->SetPos(c.position);
		if (c.width == 0)
		{
			EXPECT_EQ(progress->fill, nullptr) << c.maximum << " " << c.position;
			continue;
		}
		ASSERT_NE(progress->fill, nullptr) << c.maximum << " " << c.position;
		EXPECT_EQ(progress->fill->rect.Width(), c.width) << c.maximum << " " << c.position;
		EXPECT_EQ(DrawnLook(progress->fill), 0);
	}
}
} // namespace
