// Windows: creation against the look's borders and fixed size, the visual cache, hiding, moving and the frame's quads.

#include "GuiTestWindows.h"
#include "gui/TextDrawRecord.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
class WindowBasics : public ::testing::Test
{
protected:
	void SetUp() override { WindowCalls.clear(); }
	void TearDown() override { WindowCalls.clear(); }

	/** A created window of @p table, with one reference held by the holder. */
	static CRefHolder<TestWindow> Made(CLookTable* table, CRect rect, const char* name = "w")
	{
		CRefHolder<TestWindow> window(new TestWindow(name));
		EXPECT_EQ(window->Create(rect, table), 1);
		return window;
	}
};

TEST_F(WindowBasics, CreateRefusesRectanglesThatDoNotFitTheLook)
{
	std::unique_ptr<CLookTable> free(MakeLookTable(3, 4, 5, 6));
	std::unique_ptr<CLookTable> fixed(MakeLookTable(2, 2, 2, 2, LookFixedWidth | LookFixedHeight));
	CLookTable noDefault;
	struct SCase
	{
		CLookTable* table;
		CRect rect;
		i32 created;
	};
	const SCase cases[] = {
		{free.get(), {0, 0, 8, 10}, 1},    // exactly the borders: empty client
		{free.get(), {0, 0, 7, 10}, 0},    // narrower than left and right border
		{free.get(), {0, 0, 8, 9}, 0},     // lower than top and bottom border
		{free.get(), {0, 0, 500, 300}, 1}, // a free table fixes nothing
		{fixed.get(), {10, 10, 54, 34}, 1}, {fixed.get(), {10, 10, 55, 34}, 0}, {fixed.get(), {10, 10, 54, 33}, 0},
		{&noDefault, {0, 0, 50, 50}, 0}, // no default entry: refused rather than read
		{nullptr, {0, 0, 1, 1}, 1},
	};
	for (const SCase& c : cases)
	{
		CRefHolder<TestWindow> window(new TestWindow("w"));
		window->rect = {1, 2, 3, 4};
		EXPECT_EQ(window->Create(c.rect, c.table), c.created) << c.rect.right << "x" << c.rect.bottom;
		if (!c.created)
		{
			EXPECT_EQ(window->rect.right, 3) << "a refused create keeps the window as it was";
		}
	}
	CRefHolder<TestWindow> window = Made(free.get(), {10, 20, 110, 120});
	CRect client = window->GetClientRect();
	EXPECT_EQ(client.left, 13);
	EXPECT_EQ(client.top, 24);
	EXPECT_EQ(client.right, 105);
	EXPECT_EQ(client.bottom, 114);
}

TEST_F(WindowBasics, FixedSizeFollowsTheGuiScale)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2, LookFixedWidth));
	ASSERT_EQ(table->ComputeSize(1.5f, 1.5f), 1);
	EXPECT_EQ(table->width, 66) << "truncated 1.5-fold of the 40-pixel centre and two borders";
	EXPECT_EQ(table->height, -4) << "a free height is minus the borders";
	EXPECT_EQ(table->flags & LookWidthWasFixed, LookWidthWasFixed);
	CRefHolder<TestWindow> window = Made(table.get(), {0, 0, 66, 30});
	window->Update();
	// The centre is stretched over the 62-pixel client: one quad, source edges in pixels (no texture: size 1).
	const CScreenQuad* centre = window->visuals[0]->frameQuads[0];
	EXPECT_EQ(centre->left, 2);
	EXPECT_EQ(centre->right, 64);
	EXPECT_FLOAT_EQ(centre->u0, 2.0f);
	EXPECT_FLOAT_EQ(centre->u1, 42.0f);
}

TEST_F(WindowBasics, AlignRectFitsTheFixedSize)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2, LookFixedWidth | LookFixedHeight));
	struct SCase
	{
		u32 alignment;
		CRect expected;
	};
	const SCase cases[] = {
		{0, {28, 38, 72, 62}},
		{4 | 1, {0, 0, 44, 24}},
		{8 | 2, {56, 76, 100, 100}},
	};
	for (const SCase& c : cases)
	{
		CRect rect = {0, 0, 100, 100};
		EXPECT_EQ(CWindow::AlignRect(rect, table.get(), c.alignment), 0);
		EXPECT_EQ(rect.left, c.expected.left) << c.alignment;
		EXPECT_EQ(rect.top, c.expected.top) << c.alignment;
		EXPECT_EQ(rect.right, c.expected.right) << c.alignment;
		EXPECT_EQ(rect.bottom, c.expected.bottom) << c.alignment;
	}
	CRect fits = {0, 0, 44, 24};
	EXPECT_EQ(CWindow::AlignRect(fits, table.get(), 5), 1);
	CRect free = {0, 0, 30, 30};
	EXPECT_EQ(CWindow::AlignRect(free, nullptr, 0), 1) << "without a table the size stays";
}

TEST_F(WindowBasics, CacheKeepsFourVisualsAndReusesThem)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2));
	CRefHolder<TestWindow> window = Made(table.get(), {0, 0, 100, 50});
	const char* const texts[] = {"one", "two", "three", "four"};
	for (const char* text : texts)
	{
		window->text = text;
		window->Update();
	}
	ASSERT_EQ(window->visuals.Count(), 4);
	CWindowVisual* first = window->visuals[3];
	first->AddRef(); // kept alive so that a rebuilt visual cannot take its address
	window->text = "one";
	window->Update();
	EXPECT_EQ(window->visuals[0], first) << "flipping back reuses the cached visual";
	EXPECT_STREQ(window->visuals[3]->text.Text(), "two");

	// Four more texts and back to the first: only four are kept, so the first is built again.
	for (const char* text : {"five", "six", "seven", "eight"})
	{
		window->text = text;
		window->Update();
	}
	window->text = "one";
	window->Update();
	EXPECT_NE(window->visuals[0], first);
	EXPECT_EQ(window->visuals.Count(), 4);
	first->Release();

	// The edit state and the text flags are part of the key.
	window->editState = MakeEditState(1, EditNone, EditNone);
	window->Update();
	CWindowVisual* withCaret = window->visuals[0];
	window->editState = 0;
	window->Update();
	EXPECT_NE(window->visuals[0], withCaret);
}

TEST_F(WindowBasics, WindowsWithoutAVisualAreNeitherHitNorUpdateTheirChildren)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2));
	struct SCase
	{
		const char* what;
		bool withTable;
		i32 lookId;
	};
	const SCase cases[] = {
		{"negative look id", true, -1},
		{"look id the table lacks", true, 77},
		{"no look table", false, 0},
	};
	for (const SCase& c : cases)
	{
		CRefHolder<TestWindow> window = Made(c.withTable ? table.get() : nullptr, {0, 0, 50, 50});
		CRefHolder<TestWindow> child = Made(table.get(), {10, 10, 20, 20}, "child");
		window->children.push_back(child.Get());
		window->lookId = c.lookId;
		window->Update();
		EXPECT_EQ(window->HitTest(5, 5), 0) << c.what;
		EXPECT_EQ(window->visuals.Count(), 0) << c.what;
		EXPECT_EQ(child->visuals.Count(), 0) << c.what << ": the child was updated";
		WindowCalls.clear();
		window->Draw(0);
		EXPECT_EQ(WindowCalls, (std::vector<std::string>{"w:draw"})) << c.what << ": a child was drawn";
	}
	// A visible window is hit inside its rectangle only.
	CRefHolder<TestWindow> window = Made(table.get(), {10, 10, 50, 50});
	window->Update();
	EXPECT_EQ(window->HitTest(10, 10), 1);
	EXPECT_EQ(window->HitTest(49, 49), 1);
	EXPECT_EQ(window->HitTest(50, 20), 0);
	EXPECT_EQ(window->HitTest(9, 20), 0);
}

TEST_F(WindowBasics, MoveByMovesQuadsAndChildrenWithoutRebuilding)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2));
	CRefHolder<TestWindow> window = Made(table.get(), {0, 0, 44, 24});
	CRefHolder<TestWindow> child = Made(table.get(), {4, 4, 10, 10}, "child");
	window->children.push_back(child.Get());
	window->Update();
	CWindowVisual* visual = window->visuals[0];
	const i32 left = visual->frameQuads[0]->left;
	WindowCalls.clear();
	EXPECT_EQ(window->MoveBy(5, -3), 1);
	EXPECT_EQ(window->visuals[0], visual);
	EXPECT_EQ(visual->frameQuads[0]->left, left + 5);
	EXPECT_EQ(window->rect.top, -3);
	EXPECT_EQ(child->rect.left, 9);
	EXPECT_EQ(child->visuals[0]->frameQuads[0]->left, child->rect.left + 2);
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"w:moved", "child:moved"}));
}

TEST_F(WindowBasics, RepeatedCentreStartsAtItsPhase)
{
	struct SCase
	{
		u32 flags;
		i32 clientWidth;
		std::vector<i32> sourceStarts; ///< u0 of the centre quads along x (source pixels)
		std::vector<i32> widths;
	};
	// Centre part: x 2 to 42 of the texture.
	const SCase cases[] = {
		{0x00, 100, {2, 2, 2}, {40, 40, 20}},
		{0x10, 100, {12, 2, 2}, {30, 40, 30}}, // centred: (40 - 100 mod 40) mod 40 / 2 = 10 into the pattern
		{0x30, 100, {22, 2, 2}, {20, 40, 40}}, // ends at the end edge
		{0x00, 30, {2}, {30}},                 // narrower than the part: a cut-out, not a squeezed part
		{0x10, 30, {7}, {30}},
		{0x00, 40, {2}, {40}},
	};
	for (const SCase& c : cases)
	{
		std::unique_ptr<CLookTable> table(MakeLookTable(2, 2, 2, 2, c.flags));
		CRefHolder<TestWindow> window = Made(table.get(), {0, 0, c.clientWidth + 4, 24});
		window->Update();
		const CQuadArray& quads = window->visuals[0]->frameQuads;
		ASSERT_GE(quads.Count(), static_cast<i32>(c.sourceStarts.size()));
		for (size_t i = 0; i < c.sourceStarts.size(); ++i)
		{
			const CScreenQuad* quad = quads[static_cast<i32>(i)];
			EXPECT_FLOAT_EQ(quad->u0, static_cast<float>(c.sourceStarts[i])) << c.flags << "/" << c.clientWidth;
			EXPECT_EQ(quad->right - quad->left, c.widths[i]) << c.flags << "/" << c.clientWidth;
			EXPECT_FLOAT_EQ(quad->u1 - quad->u0, static_cast<float>(c.widths[i]));
		}
		// Nine parts when the centre fits once; every border part present.
		if (c.sourceStarts.size() == 1)
		{
			EXPECT_EQ(quads.Count(), 9);
		}
	}
}
} // namespace
