// Animated buttons made by the control factory: which styles make one, the turning and depth bits, the inner dialog
// that lies over the button and moves with it, and the background fill of the view.

#include "gui/controls/AnimButton.h"

#include "ControlFixture.h"
#include "GuiTestWindows.h"
#include "gui/LookTable.h"
#include "render/RenderDriver.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
constexpr u32 AnimVisible = 0x10000000;

struct SFill
{
	float left, right, top, bottom;
	u32 colour;
	float z;
};
std::vector<SFill> Fills;

void RecordFill(float x1, float x2, float y1, float y2, float, float, float, float, u32 colour, float z)
{
	Fills.push_back({x1, x2, y1, y2, colour, z});
}
std::vector<i32> DepthTests;
void RecordDepthTest(i32 on)
{
	DepthTests.push_back(on);
}

class AnimatedButtons : public ControlFixture
{
protected:
	CAnimButton* Anim(i32 id) { return Control<CAnimButton>(id); }
};

TEST_F(AnimatedButtons, StylesThatMakeOneAndTheirBits)
{
	struct SCase
	{
		u32 style;
		bool made;
		u32 bits;
	};
	const SCase cases[] = {
		{0, true, AnimButtonTimeDriven}, // push button
		{1, true, AnimButtonTimeDriven}, // default push button
		{ButtonStyleNotify | ButtonStyleMultiLine, true, AnimButtonNoDepthTest},
		{7, false, 0}, // group box
		{2, false, 0}, // check boxes and radio buttons, unless push-like
		{3, false, 0},
		{4, false, 0},
		{9, false, 0},
		{ButtonStylePushLike | 3, true, AnimButtonTimeDriven},
		{ButtonStylePushLike | 9 | ButtonStyleNotify, true, 0},
	};
	std::vector<CDialogItemTemplate> items;
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		items.push_back(ControlItem(0, AnimVisible | cases[i].style, static_cast<i16>(i * 20), 0, 16, 16,
									static_cast<u32>(i + 1), "", "AnimButton"));
	}
	RunTemplate(items);
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		CAnimButton* button = Anim(static_cast<i32>(i + 1));
		ASSERT_EQ(button != nullptr, cases[i].made) << "style " << std::hex << cases[i].style;
		if (!button)
		{
			continue;
		}
		EXPECT_EQ(button->state & (AnimButtonTimeDriven | AnimButtonNoDepthTest), cases[i].bits) << i;
		EXPECT_EQ(button->lookTable, GetLookTable(20)) << i;
		EXPECT_EQ(button->label, nullptr) << i << ": no separate label";
		EXPECT_FLOAT_EQ(button->spin[0], 0.125f);
	}
}

TEST_F(AnimatedButtons, InnerDialogLiesOverTheButtonAndCarriesItsControls)
{
	// A tab stop (0x10000) and BS_TOP (0x400) mean full screen and centring to a dialog: not to this one.
	RunTemplate({ControlItem(0, AnimVisible | 0x10000 | 0x400, 20, 20, 40, 30, 3, "", "AnimButton")});
	CAnimButton* button = Anim(3);
	ASSERT_NE(button, nullptr);
	CModelViewDialog* view = button->modelView;
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(button->GetChild(0), view);
	EXPECT_EQ(button->GetChild(1), nullptr);
	EXPECT_EQ(view->GetParent(), button);
	EXPECT_EQ(view->rect.left, button->rect.left);
	EXPECT_EQ(view->rect.top, button->rect.top);
	EXPECT_EQ(view->rect.right, button->rect.right);
	EXPECT_EQ(view->rect.bottom, button->rect.bottom);
	EXPECT_EQ(view->GetLookId(), 0) << "shown with the button";

	CStatic* caption = new CStatic;
	ASSERT_EQ(caption->Create(view,
							  {view->rect.left + 2, view->rect.top + 2, view->rect.left + 30, view->rect.top + 14},
							  AnimVisible, 9, "Tank", nullptr, ControlPixelLayout),
			  1);
	caption->Release();
	const CRect before = caption->rect;
	(void)button->MoveBy(7, -3);
	EXPECT_EQ(caption->rect.left, before.left + 7);
	EXPECT_EQ(caption->rect.top, before.top - 3);
	EXPECT_EQ(caption->RootDialog(), dialog) << "its messages go to the dialog that holds the button";

	// Hidden and shown like a control.
	EXPECT_NE(view->Show(0), 0);
	EXPECT_EQ(view->GetLookId(), -1);
	EXPECT_EQ(view->Show(1), 0);

	ClickCentre(button);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 3, 0}}));
}

TEST_F(AnimatedButtons, ViewIsFilledWithTheLookBackgroundBehindTheModels)
{
	std::unique_ptr<CLookTable> empty(MakeLookTable(1, 1, 1, 1));
	std::unique_ptr<CLookTable> coloured(MakeLookTable(1, 1, 1, 1));
	for (CLookTable* table : {empty.get(), coloured.get()})
	{
		CLookEntry* entry = const_cast<CLookEntry*>(table->Find(0));
		entry->parts[eLookCentre].right = entry->parts[eLookCentre].left;
	}
	CLookEntry* colouredEntry = const_cast<CLookEntry*>(coloured->Find(0));
	for (u32 word : {0u, 0xFFFFFFFFu, 1u, 0x80102030u, 0xFFFFFFFFu})
	{
		colouredEntry->properties.Add(word);
	}
	RunTemplate({});
	struct SCase
	{
		CLookTable* table;
		u32 colour;
	};
	const SCase cases[] = {{GetLookTable(20), 0}, {empty.get(), 0xFF000000}, {coloured.get(), 0x80102030}};
	auto* const savedQuad = CRenderDriver::DrawScreenQuad;
	auto* const savedDepthTest = CRenderDriver::SetDepthTest;
	CRenderDriver::DrawScreenQuad = RecordFill;
	CRenderDriver::SetDepthTest = RecordDepthTest;
	i32 id = 1;
	for (const SCase& c : cases)
	{
		CAnimButton* button = new CAnimButton;
		ASSERT_EQ(button->Create(AnimVisible, {10, 10, 50, 40}, dialog, id++, c.table), 1);
		button->Release();
		EXPECT_EQ(button->BackgroundColour(), c.colour);
		Fills.clear();
		DepthTests.clear();
		button->Draw(0);
		// A drawn centre gets a transparent fill: the fill also sets the depth behind the models, and without it the
		// world's depth hid the production window's models in a running game.
		ASSERT_EQ(Fills.size(), 1u);
		const CRect client = button->GetClientRect();
		EXPECT_EQ(Fills[0].colour, c.colour);
		EXPECT_FLOAT_EQ(Fills[0].left, static_cast<float>(client.left));
		EXPECT_FLOAT_EQ(Fills[0].bottom, static_cast<float>(client.bottom));
		EXPECT_FLOAT_EQ(Fills[0].z, DepthFar - 0.001f) << "behind everything the view draws";
		EXPECT_EQ(DepthTests, (std::vector<i32>{0, 1})) << "over whatever depth lies there";
		(void)button->Show(0);
		Fills.clear();
		button->Draw(0);
		EXPECT_TRUE(Fills.empty()) << "hidden";
	}
	CRenderDriver::DrawScreenQuad = savedQuad;
	CRenderDriver::SetDepthTest = savedDepthTest;
	(void)dialog->RemoveAllControls();
}
} // namespace
