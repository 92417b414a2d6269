// The right-button drag of the scrolling item rows: arming, the start distance, the drag and its end.
#include "gui/DragScroll.h"

#include <gtest/gtest.h>

namespace
{
constexpr u32 Right = 2;
constexpr u32 Left = 1;

TEST(DragScroll, StartsOnceTheOctagonalDistanceReachesTheThreshold)
{
	struct SCase
	{
		i32 dx;
		i32 dy;
		i32 answer;
	};
	// Distance max + min / 2 against a threshold of 5, in every direction from the armed point.
	const SCase cases[] = {
		{0, 0, CDragScroll::eHeld},  {4, 0, CDragScroll::eHeld},   {3, 3, CDragScroll::eHeld},
		{-4, 1, CDragScroll::eHeld}, {5, 0, CDragScroll::eDrag},   {0, -5, CDragScroll::eDrag},
		{4, 2, CDragScroll::eDrag},  {-3, -4, CDragScroll::eDrag},
	};
	for (const SCase& c : cases)
	{
		CDragScroll drag;
		EXPECT_EQ(drag.Move(100, 200, Right, 5), CDragScroll::eHeld) << "the first move only arms";
		EXPECT_EQ(drag.lastX, 100);
		EXPECT_EQ(drag.lastY, 200);
		EXPECT_EQ(drag.Move(100 + c.dx, 200 + c.dy, Right, 5), c.answer) << c.dx << ", " << c.dy;
		EXPECT_EQ(drag.dragging, c.answer == CDragScroll::eDrag ? 1 : 0);
		// The armed point stays where it was: the caller moves it when it scrolls.
		EXPECT_EQ(drag.lastX, 100);
	}
}

TEST(DragScroll, TheButtonUpOrTheReleaseEndsIt)
{
	CDragScroll drag;
	(void)drag.Move(0, 0, Right, 5);
	ASSERT_EQ(drag.Move(9, 0, Right | Left, 5), CDragScroll::eDrag);
	EXPECT_EQ(drag.Move(0, 0, Right, 5), CDragScroll::eDrag) << "a running drag needs no distance";
	EXPECT_EQ(drag.Move(0, 0, Left, 5), CDragScroll::eButtonUp);
	EXPECT_EQ(drag.armed, 0);
	EXPECT_EQ(drag.dragging, 0);

	(void)drag.Move(0, 0, Right, 5);
	EXPECT_FALSE(drag.EndDrag()) << "a release without a drag is a click";
	EXPECT_EQ(drag.armed, 1) << "the caller decides what a click leaves armed";
	(void)drag.Move(6, 0, Right, 5);
	EXPECT_TRUE(drag.EndDrag());
	EXPECT_EQ(drag.armed, 0);
	EXPECT_EQ(drag.dragging, 0);
	EXPECT_EQ(drag.Move(6, 0, Right, 5), CDragScroll::eHeld) << "the next move arms again";
}
} // namespace
