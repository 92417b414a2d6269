/*
 * Implements a window that logs calls under its name before answering with values set by the test,
 * and a builder for untextured look tables. All windows append to one shared log, so the order of
 * calls across several windows can be checked.
 */
#include "GuiTestWindows.h"

#include "gui/WindowManager.h"

// Nothing here empties the log, so entries from earlier windows stay until a test clears it.
std::vector<std::string> WindowCalls;

TestWindow::~TestWindow()
{
	WindowCalls.push_back(name + ":destroyed");
}

i32 TestWindow::Close()
{
	WindowCalls.push_back(name + ":close");
	return 1;
}

void TestWindow::Draw(u32 flags)
{
	WindowCalls.push_back(name + ":draw");
	// Logged before the base class draws, so this entry precedes whatever that drawing logs.
	CWindow::Draw(flags);
}

i32 TestWindow::OnLButtonDown(i32, i32, u32)
{
	WindowCalls.push_back(name + ":lbuttondown");
	return mouseResult;
}

i32 TestWindow::OnMouseMove(i32, i32, u32)
{
	WindowCalls.push_back(name + ":mousemove");
	return mouseResult;
}

i32 TestWindow::OnKeyDown(u32, u32)
{
	WindowCalls.push_back(name + ":keydown");
	return takesKeys;
}

i32 TestWindow::SetFocus(i32 on)
{
	WindowCalls.push_back(name + (on ? ":focus" : ":unfocus"));
	return 0;
}

i32 TestWindow::OnTimer(u32)
{
	WindowCalls.push_back(name + ":timer");
	if (closeOnTimer)
	{
		// The member is cleared before the removal, so a further timer call does not remove the
		// same window twice.
		CWindow* other = closeOnTimer;
		closeOnTimer = nullptr;
		RemoveTopLevelWindow(other);
	}
	return 0;
}

i32 TestWindow::OnMove(i32, i32)
{
	WindowCalls.push_back(name + ":moved");
	return 0;
}

CLookTable* MakeLookTable(i32 left, i32 top, i32 right, i32 bottom, u32 flags)
{
	CLookTable* table = new CLookTable;
	table->flags = flags;
	CLookEntry* entry = new CLookEntry;
	const i32 cw = 40;
	const i32 ch = 20;
	// Parts are texture, left, top, right, bottom. With left 2 and right 3 the columns are 0-2,
	// 2-42 and 42-45.
	entry->parts[eLookCentre] = {-1, left, top, left + cw, top + ch};
	entry->parts[eLookTopEdge] = {-1, left, 0, left + cw, top};
	entry->parts[eLookBottomEdge] = {-1, left, top + ch, left + cw, top + ch + bottom};
	entry->parts[eLookLeftEdge] = {-1, 0, top, left, top + ch};
	entry->parts[eLookRightEdge] = {-1, left + cw, top, left + cw + right, top + ch};
	entry->parts[eLookTopLeft] = {-1, 0, 0, left, top};
	entry->parts[eLookTopRight] = {-1, left + cw, 0, left + cw + right, top};
	entry->parts[eLookBottomLeft] = {-1, 0, top + ch, left, top + ch + bottom};
	entry->parts[eLookBottomRight] = {-1, left + cw, top + ch, left + cw + right, top + ch + bottom};
	// Id 0 is the default entry; it has to be in the table before the size is computed.
	table->Insert(0, entry);
	(void)table->ComputeSize(1.0f, 1.0f);
	return table;
}
