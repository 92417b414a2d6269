// The window manager: z-order, focus and modal dispatch, key offers, the timer broadcast, layers and removal.

#include "gui/WindowManager.h"

#include "GuiTestWindows.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace
{
// Runs the window manager's global state (the window list, the focus window with its modal flag)
// against test windows that append each handler call to WindowCalls. A test lists windows from
// bottom to top, sends an event by position, key or broadcast, then compares the log, the return
// value or the list order. Because that state outlives a test, the fixture empties it after each
// one. The pointers tests hold own nothing, so one is good only while the manager still keeps its
// window.
class WindowManager : public ::testing::Test
{
protected:
	void SetUp() override
	{
		WindowCalls.clear();
		lookTable.reset(MakeLookTable(2, 2, 2, 2));
	}
	void TearDown() override
	{
		(void)ShutdownWindowManager();
		// Resets the modal flag too, which removing a focus window leaves set and which would
		// otherwise carry over into the next test.
		SetFocusWindow(nullptr, 0);
		// Cleared last, since shutting down and dropping the focus can themselves log calls.
		WindowCalls.clear();
	}

	/** A listed window at @p rect, updated so that it has a visual; the list holds the only reference. */
	TestWindow* Listed(const char* name, CRect rect)
	{
		TestWindow* window = new TestWindow(name);
		EXPECT_EQ(window->Create(rect, lookTable.get()), 1);
		window->Update();
		// Adding puts the window at the end of the list, which is the top, so later calls stack
		// above earlier ones.
		AddTopLevelWindow(window);
		window->Release();
		return window;
	}

	// Names from bottom to top. The cast holds only because tests list nothing but TestWindow
	// objects.
	static std::vector<std::string> Order()
	{
		std::vector<std::string> names;
		for (CWindow* window : TopLevelWindows)
		{
			names.push_back(static_cast<TestWindow*>(window)->name);
		}
		return names;
	}

	static bool Called(const std::string& call)
	{
		return std::find(WindowCalls.begin(), WindowCalls.end(), call) != WindowCalls.end();
	}

	// Windows are created with a bare pointer to this table; as a member it lives until after
	// TearDown has emptied the list.
	std::unique_ptr<CLookTable> lookTable;
};

TEST_F(WindowManager, TopmostWindowUnderThePointerTakesTheMouse)
{
	TestWindow* bottom = Listed("bottom", {0, 0, 100, 100});
	TestWindow* top = Listed("top", {50, 50, 150, 150});
	EXPECT_EQ(WindowFromPoint(60, 60), top);
	EXPECT_EQ(WindowFromPoint(10, 10), bottom);
	EXPECT_EQ(WindowFromPoint(150, 150), nullptr) << "right and bottom are exclusive";
	EXPECT_EQ(DispatchLButtonDown(60, 60, 0), 1);
	EXPECT_EQ(WindowCalls.back(), "top:lbuttondown");
	EXPECT_EQ(DispatchMouseMove(300, 300, 0), 36) << "no window under the pointer";
	// The handler now answers the same 36 that means "no window", so the 0 below cannot have come
	// from it.
	top->mouseResult = 36;
	EXPECT_EQ(DispatchMouseMove(60, 60, 0), 0) << "a delivered move reports 0 whatever the handler answers";

	PlaceWindowAbove(bottom, top);
	EXPECT_EQ(Order(), (std::vector<std::string>{"top", "bottom"}));
	EXPECT_EQ(WindowFromPoint(60, 60), bottom);
	PlaceWindowBelow(bottom, top);
	EXPECT_EQ(Order(), (std::vector<std::string>{"bottom", "top"}));
	// The order before this is bottom, top; with no window to sit above, top drops to index 0.
	PlaceWindowAbove(top, nullptr);
	EXPECT_EQ(Order(), (std::vector<std::string>{"top", "bottom"})) << "an unlisted other sends it to the bottom";
}

TEST_F(WindowManager, ModalFocusTakesEveryMouseEventButPlainFocusOnlyKeys)
{
	TestWindow* under = Listed("under", {0, 0, 100, 100});
	TestWindow* dialog = Listed("dialog", {200, 200, 300, 300});
	SetFocusWindow(dialog, 1);
	EXPECT_EQ(WindowCalls.back(), "dialog:focus");
	(void)DispatchLButtonDown(10, 10, 0);
	EXPECT_EQ(WindowCalls.back(), "dialog:lbuttondown") << "a click outside a modal dialog still goes to it";

	// Same window, flag cleared: the point (10, 10) lies only in "under", so the click now goes
	// there.
	SetFocusWindow(dialog, 0);
	(void)DispatchLButtonDown(10, 10, 0);
	EXPECT_EQ(WindowCalls.back(), "under:lbuttondown");
	(void)DispatchKeyDown(0x1E, 0x80);
	EXPECT_EQ(WindowCalls.back(), "dialog:keydown") << "keys go to the focus window whatever the flag";
	EXPECT_EQ(DispatchKeyDown(0x1E, 0x80), 0) << "the focus window's own answer";

	SetFocusWindow(under, 0);
	EXPECT_TRUE(Called("dialog:unfocus"));
	EXPECT_TRUE(Called("under:focus"));
}

TEST_F(WindowManager, WithoutFocusKeysGoToTheTopmostVisibleWindowThatTakesThem)
{
	TestWindow* taker = Listed("taker", {0, 0, 10, 10});
	TestWindow* refuser = Listed("refuser", {0, 0, 10, 10});
	TestWindow* hidden = Listed("hidden", {0, 0, 10, 10});
	taker->takesKeys = 1;
	hidden->takesKeys = 1;
	// Hidden is topmost and would take the key, so its absence from the log shows that it was
	// skipped rather than asked.
	hidden->lookId = -1;
	EXPECT_EQ(DispatchKeyDown(0x01, 0x80), 1);
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"refuser:keydown", "taker:keydown"}));
	taker->takesKeys = 0;
	EXPECT_EQ(DispatchKeyDown(0x01, 0x80), 0);
	(void)refuser;
}

TEST_F(WindowManager, RemovingTheFocusWindowReleasesItAtOnce)
{
	TestWindow* dialog = Listed("dialog", {0, 0, 10, 10});
	SetFocusWindow(dialog, 1);
	RemoveTopLevelWindow(dialog);
	EXPECT_EQ(FocusWindow, nullptr);
	EXPECT_EQ(FocusModal, 1) << "the flag keeps its value";
	// Removal logs close and destruction but no unfocus call. The dialog pointer is dangling from
	// here on.
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"dialog:focus", "dialog:close", "dialog:destroyed"}));
	EXPECT_EQ(TopLevelWindows.Count(), 0);
	RemoveTopLevelWindow(nullptr); // not listed: ignored
}

TEST_F(WindowManager, TimerBroadcastSurvivesWindowsClosedByAHandler)
{
	TestWindow* a = Listed("a", {0, 0, 10, 10});
	TestWindow* b = Listed("b", {0, 0, 10, 10});
	TestWindow* c = Listed("c", {0, 0, 10, 10});
	// The top window closes the one below it, which is then not called; nobody is called twice.
	c->closeOnTimer = b;
	// If b were called despite being closed, it would close a, and a's timer entry would be
	// missing below.
	b->closeOnTimer = a;
	EXPECT_EQ(BroadcastTimer(7), 0);
	std::vector<std::string> timers;
	for (const std::string& call : WindowCalls)
	{
		if (call.find(":timer") != std::string::npos)
		{
			timers.push_back(call);
		}
	}
	EXPECT_EQ(timers, (std::vector<std::string>{"c:timer", "a:timer"}));
	EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c"}));

	// A handler that closes itself.
	WindowCalls.clear();
	// Also replaces the pointer to b, which has already left the list.
	c->closeOnTimer = c;
	EXPECT_EQ(BroadcastTimer(8), 0);
	// c is destroyed only after a has had its timer, so a window closed in mid-broadcast stays
	// alive until the round is over.
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"c:timer", "c:close", "a:timer", "c:destroyed"}));
}

TEST_F(WindowManager, FullScreenWindowHidesWhatLiesBelowItInItsLayer)
{
	Listed("below", {0, 0, 10, 10});
	TestWindow* full = Listed("full", {0, 0, 10, 10});
	Listed("above", {0, 0, 10, 10});
	TestWindow* tip = Listed("tip", {0, 0, 10, 10});
	TestWindow* menuBelow = Listed("menu", {0, 0, 10, 10});
	full->fullScreen = 1;
	tip->layer = 1;
	menuBelow->layer = 1;
	// Moves menu from the top of the list to just under full, to show that a full-screen window in
	// layer 0 does not hide a lower window of layer 1.
	PlaceWindowBelow(menuBelow, full);
	// List: below, menu(1), full, above, tip(1).
	WindowCalls.clear();
	DrawAllWindows();
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"full:draw", "above:draw", "menu:draw", "tip:draw"}));

	// Without a full-screen window every window is drawn, layer by layer.
	full->fullScreen = 0;
	WindowCalls.clear();
	DrawAllWindows();
	EXPECT_EQ(WindowCalls,
			  (std::vector<std::string>{"below:draw", "full:draw", "above:draw", "menu:draw", "tip:draw"}));
}

TEST_F(WindowManager, ControlFromPointAsksTheWindowHit)
{
	TestWindow* dialog = Listed("dialog", {0, 0, 100, 100});
	// The dialog has no children here, so the window hit is itself the answer.
	EXPECT_EQ(ControlFromPoint(50, 50), dialog);
	EXPECT_EQ(ControlFromPoint(500, 50), nullptr);
}
} // namespace
