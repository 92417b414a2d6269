// Tool tips: shown beside the pointer once it rests on the control, kept inside the screen, hidden when the pointer
// leaves, when another window covers the control and while suppressed.

#include "gui/controls/ToolTip.h"

#include "ControlFixture.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"

namespace
{
class ToolTips : public ControlFixture
{
protected:
	/** A button with a tip at (@p x, @p y) in dialog units. */
	CToolTip* MakeTip(i16 x, i16 y)
	{
		RunTemplate({ControlItem(eControlClassButton, 0x10000000, x, y, 60, 14, 8, "Hover")}, 420, 310);
		button = Control<CButton>(8);
		EXPECT_NE(button, nullptr);
		CToolTip* tip = new CToolTip;
		EXPECT_EQ(tip->CreateFor("Tip text", button, 0, nullptr, nullptr), 1);
		tip->Release(); // the window manager and the button hold it
		return tip;
	}
	/** The pointer at (@p x, @p y) for one drawn frame. */
	void Frame(i32 x, i32 y)
	{
		PointerX = x * 8;
		PointerY = y * 8;
		(void)BroadcastTimer(++frame);
	}
	CButton* button = nullptr;
	u32 frame = 100;
};

TEST_F(ToolTips, TipShowsAfterTheRestBesideThePointerAndHidesWhenItLeaves)
{
	CToolTip* tip = MakeTip(20, 20);
	EXPECT_EQ(button->toolTip, tip);
	EXPECT_EQ(tip->GetLayer(), 1u);
	const i32 x = button->rect.left + 5;
	const i32 y = button->rect.top + 5;
	Frame(x, y);
	EXPECT_EQ(DrawnLook(tip), -1) << "the rest has only begun";
	Frame(x, y);
	EXPECT_EQ(DrawnLook(tip), 0);
	EXPECT_EQ(DrawnText(tip), "Tip text");
	EXPECT_EQ(tip->rect.left, x);
	EXPECT_EQ(tip->rect.top, y + 24);
	EXPECT_NE(ControlFromPoint(x + 1, y + 25), tip) << "the tip never takes the mouse";
	Frame(x + 2, y + 1);
	EXPECT_EQ(DrawnLook(tip), 0) << "moving on the control keeps it";
	EXPECT_EQ(tip->rect.left, x) << "where it opened";
	Frame(1, 1);
	EXPECT_EQ(DrawnLook(tip), -1) << "the pointer left";
}

TEST_F(ToolTips, TipNearTheBottomRightCornerOpensAboveAndLeftOfThePointer)
{
	CToolTip* tip = MakeTip(200, 200);
	const i32 x = button->rect.right - 2;
	const i32 y = button->rect.bottom - 2;
	GuiScreenWidth = x + 4;
	GuiScreenHeight = y + 10;
	ASSERT_GT(tip->rect.Width(), 4);
	Frame(x, y);
	Frame(x, y);
	ASSERT_EQ(DrawnLook(tip), 0);
	EXPECT_EQ(tip->rect.bottom, y);
	EXPECT_EQ(tip->rect.right, GuiScreenWidth);
}

TEST_F(ToolTips, CoveredControlsAndSuppressedTipsShowNothing)
{
	CToolTip* tip = MakeTip(20, 20);
	const i32 x = button->rect.left + 5;
	const i32 y = button->rect.top + 5;
	Frame(x, y);
	Frame(x, y);
	ASSERT_EQ(DrawnLook(tip), 0);

	// Hiding the control suppresses the tip; showing it lifts that, and the tip comes back after a new rest.
	EXPECT_NE(button->Show(0), 0);
	EXPECT_EQ(DrawnLook(tip), -1);
	Frame(x, y);
	Frame(x, y);
	EXPECT_EQ(DrawnLook(tip), -1) << "suppressed";
	EXPECT_EQ(button->Show(1), 0);
	EXPECT_EQ(DrawnLook(tip), -1) << "not shown until the pointer rests again";
	Frame(x, y);
	Frame(x, y);
	EXPECT_EQ(DrawnLook(tip), 0);
	EXPECT_EQ(tip->Suppress(0), 1);
	EXPECT_EQ(DrawnLook(tip), -1);
	EXPECT_EQ(tip->Suppress(1), 1);
	Frame(1, 1);

	// Another dialog over the button: the control under the pointer is not the tip's.
	CDialog* cover = new CDialog;
	ASSERT_EQ(cover->Create(0x10000000, {0, 0, 300, 200}, nullptr), 1);
	ASSERT_EQ(cover->Run(nullptr, 0, 0, 0), 1);
	cover->Release();
	ASSERT_TRUE(cover->rect.Contains(x, y));
	for (i32 i = 0; i < 3; ++i)
	{
		Frame(x, y);
	}
	EXPECT_EQ(DrawnLook(tip), -1);
}
} // namespace
