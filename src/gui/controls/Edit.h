/** @file
 * `CEdit`: the text entry. One text with a caret and a selection; the root dialog accepts or refuses every typed
 * character and key; scroll bars come and go with the text; text goes to and from the system clipboard (never from
 * a password box).
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/ListBox.h"

/** Edit state bits. */
constexpr u32 EditVScroll = 0x10000;
constexpr u32 EditHScroll = 0x20000;
constexpr u32 EditCentre = 0x100000;
constexpr u32 EditRight = 0x200000;
constexpr u32 EditWordWrap = 0x400000;
constexpr u32 EditColourTags = 0x800000;
constexpr u32 EditDigits = 0x1000000;
constexpr u32 EditReadOnly = 0x2000000;
constexpr u32 EditPassword = 0x4000000;
constexpr u32 EditMultiLine = 0x8000000;
constexpr u32 EditAutoHScroll = 0x10000000;
constexpr u32 EditAutoVScroll = 0x20000000;

/**
 * Longest text of an edit box. Caret, selection and the visual's line records hold character indexes in 10 bits,
 * with 1023 meaning none, so no text may be longer than 1022 characters.
 */
constexpr i32 MaxEditLength = 1022;

/** Edit messages: a typed character (answer: insert it), a key (answer: handle it), Enter, a change. */
constexpr u32 EditAllowChar = 258;
constexpr u32 EditAllowKey = 262;
constexpr u32 EditEnter = 1281;
constexpr u32 EditChanged = 1024;

class CEdit : public CListBase
{
public:
	const CCountedString* GetText() override;
	u32 GetTextFlags() override;
	u32 GetEditState() override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonClick(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 SetFocus(i32 on) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	const char* GetWindowText() override { return text.Text(); }
	i32 SetWindowText(const char* newText) override;
	i32 Enable(i32 enable) override;
	void OnHScroll(i32 position, i32 final) override;
	void OnVScroll(i32 position, i32 final) override;
	bool BarAlways(bool vertical) const override { return (state & (vertical ? EditVScroll : EditHScroll)) != 0; }
	bool BarNever(bool vertical) const override { return !vertical && (state & EditWordWrap); }
	virtual i32 Notify(u32 type, u32 parameter) { return SendToRoot(type, parameter); }

	/** Creates an edit box from an ES_ style in look table 6 or @p table. 0 when the control cannot be made. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Replaces the selection with @p inserted (converted and cut to the room left) at the caret; the new caret. */
	i32 InsertText(const char* inserted);
	void DeleteSelection();
	/** Brings the bars (with @p withBars) and the scroll offsets up to date with the text and the caret. */
	void UpdateScrolling(i32 withBars);
	/** Puts the selection on the clipboard (line breaks as CR LF); nothing without a selection or in a password box. */
	void CopyToClipboard();
	/** Replaces the selection with the clipboard's text, carriage returns dropped. */
	void PasteFromClipboard();
	bool HasSelection() const { return selEnd >= selStart && selEnd >= 0; }

	i32 caret = 0;
	i32 selStart = 0;
	i32 selEnd = -1;
	u16 scrollX = 0;
	u16 scrollY = 0;
	i32 maxLength = MaxEditLength;
	CCountedString text;

private:
	/** Moves the caret for a navigation key; 1 when the key is one. */
	bool MoveCaret(u32 scan);
	void ClearSelection()
	{
		selStart = 0;
		selEnd = -1;
	}
	i32 LineHeight();
	/** Sets `hidden` and `hiddenWidth` for the scroll offset; see GetTextFlags. */
	void HideScrolledOff(u32 flags, const CFont& font);
	CCountedString shown;
	/** Characters of a single line scrolled off to the left beyond what the flags' offset field holds, and their
	 * width: the shown text starts after them. */
	i32 hidden = 0;
	i32 hiddenWidth = 0;
};
