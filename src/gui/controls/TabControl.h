/** @file
 * `CTabControl`: a row of tabs (`CTabPage` windows) above a page area; each tab owns one child dialog, shown while
 * its tab is current. Before a click switches tabs the root dialog is asked (message -552) and may refuse.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/Control.h"

#include <vector>

class CChildDialog;
class CTabControl;

/** The question before a click switches tabs: nonzero lets it happen. */
constexpr u32 TabSwitchQuery = static_cast<u32>(-552);

class CTabPage : public CWindow
{
public:
	CWindow* GetParent() override;
	i32 GetLookId() override;
	const CCountedString* GetText() override { return &caption; }
	u32 GetTextFlags() override { return 0; }
	/** Presses the tab when @p character is its mnemonic; the press's result, else 0. */
	i32 HandleHotKey(u32 character);

	CTabControl* tabs = nullptr;
	CCountedString caption;
	i32 mnemonic = -1;
};

class CTabControl : public CControl
{
public:
	~CTabControl() override;

	CWindow* GetChild(i32 index) override;
	CWindow* WindowFromPoint(i32 x, i32 y) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonClick(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDblClk(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 OnKeyUp(u32 key, u32 data) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	CControl* FindControl(i32 wanted) override;
	i32 HandleHotKey(u32 character) override;

	/** @p rect includes the tab row; look table 8 unless @p table (its part table 0 is the tabs' look). */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Inserts a tab and @p page at 0..count and makes it current; a null caption takes the page's title. */
	i32 InsertPage(i32 index, CChildDialog* page, const char* caption);
	/** The width of a tab that shows @p caption: its text in the tab look's font within the look's borders; 0 without
	 * a tab look. */
	i32 TabWidth(const char* caption) const;
	i32 DeletePage(i32 index);
	/** Makes @p index current without asking; the old index. */
	i32 SetCurSel(i32 index);
	i32 Count() const { return static_cast<i32>(tabs.size()); }

	std::vector<CChildDialog*> pages;
	std::vector<CTabPage*> tabs;
	i32 current = -1;
	CLookTable* tabLook = nullptr;

private:
	CChildDialog* CurrentPage() const;
};
