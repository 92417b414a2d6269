// Test doubles of the GUI tests: a window that records what the toolkit calls on it, and look tables made in code.
#pragma once

#include "gui/LookTable.h"
#include "gui/Window.h"

#include <string>
#include <vector>

/** The calls made on every TestWindow, in order, as "name:operation". */
extern std::vector<std::string> WindowCalls;

/** A window whose answers the test sets and whose calls are logged. */
class TestWindow : public CWindow
{
public:
	explicit TestWindow(std::string name) : name(std::move(name)) {}
	~TestWindow() override;

	std::string name;
	i32 lookId = 0;
	u32 layer = 0;
	i32 fullScreen = 0;
	i32 takesKeys = 0;
	i32 mouseResult = 1;
	CCountedString text;
	u32 textFlags = 0;
	u32 editState = 0;
	/** Closed from OnTimer (the window manager's list shrinks under the broadcast). */
	CWindow* closeOnTimer = nullptr;
	std::vector<CWindow*> children;

	i32 GetLookId() override { return lookId; }
	u32 GetLayer() override { return layer; }
	i32 IsFullScreen() override { return fullScreen; }
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override { return textFlags; }
	u32 GetEditState() override { return editState; }
	CWindow* GetChild(i32 index) override
	{
		return index < static_cast<i32>(children.size()) ? children[static_cast<size_t>(index)] : nullptr;
	}
	i32 Close() override;
	void Draw(u32 flags) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 SetFocus(i32 on) override;
	i32 OnTimer(u32 time) override;
	i32 OnMove(i32 dx, i32 dy) override;
};

/** A look table whose default entry has the given borders and a 40 x 20 centre, no texture. */
CLookTable* MakeLookTable(i32 left, i32 top, i32 right, i32 bottom, u32 flags = 0);
