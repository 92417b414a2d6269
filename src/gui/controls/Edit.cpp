/*
 * Implements the text box: typing, caret, selection, clipboard and scrolling. Caret and selection
 * are indexes into the full text, where lines end in a single '\n'. After a change UpdateScrolling
 * sets the bars and offsets, and HideScrolledOff drops leading characters of a far-scrolled single
 * line; GetText, GetTextFlags and GetEditState then give the drawing side a view that starts after
 * them. Keys and edits ask or inform the parent through Notify, whose answer can refuse a key.
 */
#include "gui/controls/Edit.h"

#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "platform/Clipboard.h"

#include <cstring>
#include <string>

namespace
{
// Key numbers as in DirectInput, found in the low byte of OnKeyDown's key. The navigation keys are
// the scan code plus 128: Home is 71 + 128 = 199.
constexpr u32 KeyBackspace = 14;
constexpr u32 KeyHome = 199;
constexpr u32 KeyUp = 200;
constexpr u32 KeyPageUp = 201;
constexpr u32 KeyLeft = 203;
constexpr u32 KeyRight = 205;
constexpr u32 KeyEnd = 207;
constexpr u32 KeyDown = 208;
constexpr u32 KeyPageDown = 209;
constexpr u32 KeyInsert = 210;
constexpr u32 KeyDelete = 211;
constexpr u32 ModifierShift = 4;
constexpr u32 ModifierCtrl = 8;
// All ten bits of a packed field: the largest offset that fits, and the mark for no caret.
constexpr u32 NoField = 0x3FF;

i32 LineStartOf(const char* s, i32 index)
{
	while (index > 0 && s[index - 1] != '\n')
	{
		--index;
	}
	return index;
}

// Gives the index of the line's '\n', or the text length on the last line.
i32 LineEndOf(const char* s, i32 length, i32 index)
{
	while (index < length && s[index] != '\n')
	{
		++index;
	}
	return index;
}

i32 Min(i32 a, i32 b)
{
	return a < b ? a : b;
}

i32 Max(i32 a, i32 b)
{
	return a > b ? a : b;
}
} // namespace

i32 CEdit::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	u32 newState = StyleToControlState(style);
	newState |= (style & StyleVScroll) ? EditVScroll : 0;
	newState |= (style & StyleHScroll) ? EditHScroll : 0;
	newState |= (style & 3) == 1 ? EditCentre : (style & 3) == 2 ? EditRight : 0;
	newState |= (style & 0x100) ? EditWordWrap : 0;
	newState |= (style & StyleBorder) ? EditColourTags : 0;
	newState |= (style & 0x2000) ? EditDigits : 0;
	newState |= (style & 0x800) ? EditReadOnly : 0;
	newState |= (style & 0x20) ? EditPassword : 0;
	newState |= (style & 4) ? EditMultiLine : 0;
	newState |= (style & 0x80) ? EditAutoHScroll : 0;
	newState |= (style & 0x40) ? EditAutoVScroll : 0;
	// -1 means no caret; typing, caret movement and clicks test for it and leave a read-only text
	// alone.
	caret = (newState & EditReadOnly) ? -1 : 0;
	ClearSelection();
	if (!CControl::Create(newState, area, table ? table : GetLookTable(6), newOwner, newId,
						  (style & StylePopup) ? ControlPixelLayout : 0))
	{
		return 0;
	}
	if (BarAlways(true) || (BarAlways(false) && !BarNever(false)))
	{
		PlaceBars(BarAlways(true), BarAlways(false) && !BarNever(false));
	}
	maxLength = MaxEditLength;
	const CFont* font = LookTableFont(lookTable);
	// Limits the text to what fits, counted in widths of "W": a client 100 wide with a 12-pixel
	// "W" takes 8 characters, and 24 when a multi-line box shows three lines.
	if ((style & 0x400) && font)
	{
		const CRect client = GetClientRect();
		const i32 advance = MeasureText("W", 0, *font, 0, nullptr).width;
		i32 fits = advance > 0 ? client.Width() / advance : 0;
		const i32 lines = font->lineHeight > 0 ? client.Height() / font->lineHeight : 1;
		if ((state & EditMultiLine) && lines > 1)
		{
			fits *= lines;
		}
		maxLength = Min(fits, MaxEditLength);
	}
	return 1;
}

i32 CEdit::LineHeight()
{
	const CFont* font = LookTableFont(lookTable);
	// At least 1, because the scrolling code divides by it.
	return font && font->lineHeight > 0 ? font->lineHeight : 1;
}

// Gives the text as drawn, without the hidden characters and with '*' for a password: with 3
// hidden, "abcdef" shows as "def". Line breaks stay, so the lines keep their places. The copy
// lives in shown and changes with a later call.
const CCountedString* CEdit::GetText()
{
	if (!(state & EditPassword) && hidden == 0)
	{
		return &text;
	}
	const i32 from = Min(hidden, text.Length());
	std::string masked(text.Text() + from, static_cast<size_t>(text.Length() - from));
	for (char& c : masked)
	{
		c = c == '\n' || !(state & EditPassword) ? c : '*';
	}
	if (std::strcmp(shown.Text(), masked.c_str()) != 0)
	{
		shown = masked.c_str();
	}
	return &shown;
}

u32 CEdit::GetTextFlags()
{
	u32 flags = (state & EditCentre) ? 0u : (state & EditRight) ? 8u : 4u;
	flags |= 1 | TextNoAccelerator;
	flags |= (state & EditWordWrap) ? TextWrap : 0;
	flags |= (state & EditColourTags) ? TextColourTags : 0;
	// The offsets have ten bits each in the flags; the characters scrolled off a long single line are not shown.
	const i32 left = scrollX - hiddenWidth;
	const u32 x = left > static_cast<i32>(NoField) ? NoField : static_cast<u32>(left < 0 ? 0 : left);
	// x takes bits 12 to 21 and y bits 22 to 31, so both must stay within 1023 or they would spill
	// into neighbouring fields.
	const u32 y = scrollY > NoField ? NoField : scrollY;
	return flags | ((x | (y << 10)) << 12);
}

// Packs the caret into bits 0 to 9, the selection start into 10 to 19 and its end into 20 to 29,
// with bit 31 set. With 2 characters hidden, caret 5 is sent as 3.
u32 CEdit::GetEditState()
{
	// Indexes of the shown text, which starts after the hidden characters.
	const bool noCaret = !(state & ControlFocus) || (state & EditReadOnly) || caret < hidden;
	const u32 caretField = noCaret ? NoField : static_cast<u32>(caret - hidden) & NoField;
	if (selEnd < selStart || selEnd < hidden)
	{
		// Holds start 1022 and end 1021 in those fields: an end before the start, which means no
		// selection.
		return caretField | 0xBFDFF800;
	}
	const i32 start = Max(selStart - hidden, 0);
	return caretField | ((static_cast<u32>(start) & NoField) << 10) |
		   ((static_cast<u32>(selEnd - hidden) & NoField) << 20) | 0x80000000;
}

void CEdit::DeleteSelection()
{
	if (!HasSelection())
	{
		return;
	}
	std::string s(text.Text(), static_cast<size_t>(text.Length()));
	// selEnd is one past the last selected character. Both ends are held inside the text, so the
	// erase cannot run past it.
	const i32 end = Min(selEnd, static_cast<i32>(s.size()));
	const i32 start = Min(selStart, end);
	s.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
	text = s.c_str();
	caret = start;
	ClearSelection();
}

// Replaces the selection and returns the index after the inserted text without moving the caret;
// callers that want it moved store the result. Inserting "ab" at 2 gives 4. What exceeds maxLength
// is cut off.
i32 CEdit::InsertText(const char* inserted)
{
	// Comes first because it frees room and moves the caret, both of which are read next.
	DeleteSelection();
	i32 room = maxLength - text.Length();
	const i32 position = caret < 0 ? 0 : Min(caret, text.Length());
	std::string add;
	for (const char* p = inserted ? inserted : ""; *p && room > 0; ++p)
	{
		const u8 c = static_cast<u8>(*p);
		if (c == '\t')
		{
			// A tab becomes up to 8 spaces, fewer when the room runs out.
			const i32 spaces = Min(8, room);
			add.append(static_cast<size_t>(spaces), ' ');
			room -= spaces;
			continue;
		}
		// A line break survives only in a multi-line box; other control characters turn into
		// spaces.
		add += (c == '\n' && (state & EditMultiLine)) || c >= 32 ? static_cast<char>(c) : ' ';
		--room;
	}
	std::string s(text.Text(), static_cast<size_t>(text.Length()));
	s.insert(static_cast<size_t>(position), add);
	text = s.c_str();
	UpdateScrolling(1);
	return position + static_cast<i32>(add.size());
}

i32 CEdit::SetWindowText(const char* newText)
{
	text = "";
	// Cleared before InsertText, which would otherwise delete by the old selection and insert at
	// the old caret. Its result is dropped, so the caret stays at the start.
	selStart = 0;
	selEnd = 0;
	caret = (state & EditReadOnly) ? -1 : 0;
	(void)InsertText(newText);
	Update();
	return 1;
}

void CEdit::UpdateScrolling(i32 withBars)
{
	const CFont* font = LookTableFont(lookTable);
	if (!font || !(stateFlags & WindowCreated))
	{
		return;
	}
	const i32 lineHeight = LineHeight();
	// The mask strips the scroll offset from the upper 20 bits, since measuring must not depend on
	// the current position.
	const u32 flags = GetTextFlags() & 0xFFF;
	const bool wrap = (state & EditWordWrap) != 0;
	if (withBars && ((state & EditVScroll) || ((state & EditHScroll) && !wrap)))
	{
		CRect client = GetClientRect();
		CTextSize size = MeasureText(text.Text(), flags, *font, wrap ? client.Width() : 0, nullptr);
		if (!wrap)
		{
			const i32 overflow = size.width - client.Width();
			(void)UpdateScrollBar(false, 0, overflow > 0 ? overflow : 0);
			// A horizontal bar that has just appeared takes client height, so the height is read
			// again before the vertical range is computed.
			client = GetClientRect();
		}
		const i32 overflow = size.height - client.Height();
		(void)UpdateScrollBar(true, 0, overflow > 0 ? overflow / lineHeight + 1 : 0);
	}
	i32 x = BarPosition(false);
	i32 y = BarPosition(true) * lineHeight;
	const CRect client = GetClientRect();
	// The caret's x at full width: the packed field of MeasureText holds 10 bits and loses a caret past 1,023
	// pixels, the end of a long chat line or save title.
	i32 caretX = 0;
	i32 caretLine = 0;
	LocateCaret(text.Text(), flags, *font, wrap ? client.Width() : 0, caret < 0 ? 0 : caret, &caretX, &caretLine);
	if ((state & EditAutoHScroll) && (!hScroll || !(hScroll->state & ControlDisabled)))
	{
		const i32 advance = MeasureText("W", 0, *font, 0, nullptr).width;
		if (caretX < x)
		{
			x = caretX;
		}
		else if (caretX > x + client.Width() - advance)
		{
			// Leaves room for one "W" at the right edge: caret at 250, client 200 and "W" 10 wide
			// give x = 60, which shows the caret at 190.
			x = caretX + advance - client.Width();
		}
		if (hScroll)
		{
			(void)hScroll->SetPos(x, 1);
		}
	}
	if (state & EditAutoVScroll)
	{
		const i32 lineTop = caretLine * lineHeight;
		if (lineTop < y)
		{
			y = lineTop;
		}
		else if (lineTop + lineHeight > y + client.Height())
		{
			const i32 shown = client.Height() / lineHeight;
			y = (caretLine - (shown > 0 ? shown : 1) + 1) * lineHeight;
		}
		if (vScroll)
		{
			(void)vScroll->SetPos(y / lineHeight, 1);
		}
	}
	scrollX = static_cast<u16>(x < 0 ? 0 : x);
	scrollY = static_cast<u16>(y < 0 ? 0 : y);
	HideScrolledOff(flags, *font);
}

void CEdit::HideScrolledOff(u32 flags, const CFont& font)
{
	hidden = 0;
	hiddenWidth = 0;
	// The text flags carry the offset in 10 bits: a single line scrolled further shows its text from a later
	// character, and the flags carry only what is left of the offset.
	if (scrollX <= NoField || (state & EditMultiLine))
	{
		return;
	}
	i32 low = 0;
	i32 high = text.Length();
	while (low < high)
	{
		// Finds the longest prefix no wider than scrollX. Rounding up is what ends the loop: with
		// low 3 and high 4 the middle is 4, while 3 would repeat forever. At 10 pixels per
		// character, scrollX 1105 hides 110 characters and leaves an offset of 5.
		const i32 middle = (low + high + 1) / 2;
		if (MeasureLine(text.Text(), middle, flags, font, nullptr).width <= scrollX)
		{
			low = middle;
		}
		else
		{
			high = middle - 1;
		}
	}
	hidden = low;
	hiddenWidth = MeasureLine(text.Text(), low, flags, font, nullptr).width;
}

void CEdit::CopyToClipboard()
{
	// A password box never hands its text to other programs.
	if (!HasSelection() || (state & EditPassword))
	{
		return;
	}
	std::string out;
	const i32 end = Min(selEnd, text.Length());
	for (i32 i = selStart; i < end; ++i)
	{
		// Windows clipboard text ends lines with "\r\n"; pasting drops the '\r' again.
		if (text[i] == '\n')
		{
			out += '\r';
		}
		out += text[i];
	}
	(void)PutClipboardText(out.c_str());
}

void CEdit::PasteFromClipboard()
{
	std::string pasted;
	if (!GetClipboardText(pasted))
	{
		return;
	}
	std::string kept;
	for (char c : pasted)
	{
		if (c != '\r')
		{
			kept += c;
		}
	}
	caret = InsertText(kept.c_str());
	// InsertText scrolled for the old caret; this call brings the new one into view.
	UpdateScrolling(1);
	Update();
}

// Returns true for any movement key, even when the caret could not move. Lines here are those
// between '\n', not wrapped ones. Up and Down keep the column but stop at the end of a shorter
// line: in "ab\nhello", Up from index 7, column 4, lands on 2.
bool CEdit::MoveCaret(u32 scan)
{
	const char* s = text.Text();
	const i32 length = text.Length();
	const i32 start = LineStartOf(s, caret);
	switch (scan)
	{
	case KeyHome:
		caret = start;
		return true;
	case KeyEnd:
		caret = LineEndOf(s, length, caret);
		return true;
	case KeyUp:
		if (start > 0)
		{
			const i32 previous = LineStartOf(s, start - 1);
			caret = previous + Min(caret - start, start - 1 - previous);
		}
		return true;
	case KeyDown:
	{
		const i32 end = LineEndOf(s, length, caret);
		if (end < length)
		{
			const i32 next = end + 1;
			caret = next + Min(caret - start, LineEndOf(s, length, next) - next);
		}
		return true;
	}
	case KeyPageUp:
		caret = 0;
		return true;
	case KeyPageDown:
		caret = length;
		return true;
	case KeyLeft:
		caret = caret > 0 ? caret - 1 : 0;
		return true;
	case KeyRight:
		caret = caret < length ? caret + 1 : length;
		return true;
	default:
		return false;
	}
}

i32 CEdit::OnKeyDown(u32 key, u32 data)
{
	// Up to two characters follow the scan code in the key word. A nonzero first one means typing;
	// otherwise the scan code is handled as a command.
	const u32 characters[2] = {(key >> 8) & 0xFF, (key >> 16) & 0xFF};
	const CCountedString oldText = text;
	const i32 oldCaret = caret;
	const i32 oldStart = selStart;
	const i32 oldEnd = selEnd;
	// Notify runs the parent's code, which may drop this control, so every return below has to
	// pair this with a Release.
	AddRef();
	if (characters[0] != 0)
	{
		if (caret < 0 || (state & EditReadOnly))
		{
			Release();
			return 0;
		}
		for (u32 c : characters)
		{
			if (c == 0)
			{
				break;
			}
			if ((state & EditDigits) && (c < '0' || c > '9'))
			{
				continue;
			}
			if (!Notify(EditAllowChar, c))
			{
				continue;
			}
			if (c == 13 && !(state & EditMultiLine))
			{
				(void)Notify(EditEnter, 1);
				Release();
				return 1;
			}
			const char one[2] = {c == 13 ? '\n' : static_cast<char>(c), 0};
			// Enter arrives as 13 and is stored as '\n'; control characters other than Enter and
			// Tab are dropped.
			if (c == 13 || c == '\t' || c >= 32)
			{
				caret = InsertText(one);
			}
		}
	}
	else
	{
		const u32 scan = key & 0xFF;
		if (!Notify(EditAllowKey, scan))
		{
			Release();
			return 0;
		}
		const bool shift = (data & ModifierShift) != 0;
		const bool ctrl = (data & ModifierCtrl) != 0;
		if (caret >= 0 && MoveCaret(scan))
		{
			if (!shift)
			{
				ClearSelection();
			}
			else if (caret != oldCaret)
			{
				// The end of the selection that is not at the old caret stays fixed. Shift+Left
				// from 5 selects 4 to 5; pressed again, the start equals the old caret, so 5 stays
				// and the range becomes 3 to 5. Returning to the fixed end clears it.
				i32 a = HasSelection() ? (selStart == oldCaret ? selEnd : selStart) : oldCaret;
				i32 b = caret;
				if (a == b)
				{
					ClearSelection();
				}
				else
				{
					selStart = Min(a, b);
					selEnd = a < b ? b : a;
				}
			}
		}
		else if (scan == KeyDelete && caret >= 0)
		{
			if (shift && HasSelection())
			{
				CopyToClipboard();
			}
			if (!HasSelection() && caret < text.Length())
			{
				// With nothing selected, the character after the caret becomes the selection, so
				// one deletion path serves both cases.
				selStart = caret;
				selEnd = caret + 1;
			}
			DeleteSelection();
			UpdateScrolling(1);
			Update();
		}
		else if (scan == KeyInsert && caret >= 0)
		{
			if (ctrl && HasSelection())
			{
				CopyToClipboard();
			}
			else if (shift && !ctrl)
			{
				DeleteSelection();
				PasteFromClipboard();
			}
		}
		else if (scan == KeyBackspace && caret > 0)
		{
			std::string s(text.Text(), static_cast<size_t>(text.Length()));
			s.erase(static_cast<size_t>(caret - 1), 1);
			text = s.c_str();
			--caret;
			// The selection stays, held inside the shorter text.
			if (selEnd > text.Length())
			{
				selEnd = text.Length();
			}
			if (selStart > selEnd)
			{
				ClearSelection();
			}
			UpdateScrolling(1);
		}
	}
	const bool textChanged = std::strcmp(oldText.Text(), text.Text()) != 0;
	if (textChanged || caret != oldCaret || selStart != oldStart || selEnd != oldEnd)
	{
		if (!textChanged && caret != oldCaret)
		{
			// The text is unchanged, so the bar ranges still hold and only the offsets follow the
			// caret.
			UpdateScrolling(0);
		}
		(void)Notify(EditChanged, 0);
		Update();
	}
	Release();
	return 1;
}

i32 CEdit::OnMouseMove(i32 x, i32 y, u32 keys)
{
	// A scroll bar that has asked for the focus through SetFocusChild gets the mouse first, even
	// when the pointer has left it.
	return mouseChild ? mouseChild->OnMouseMove(x, y, keys) : 0;
}

i32 CEdit::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	if (mouseChild)
	{
		return mouseChild->OnLButtonDown(x, y, keys);
	}
	if (owner)
	{
		FocusHost()->SetFocusChild(this, 1);
	}
	if (caret < 0 || (state & (ControlDisabled | EditReadOnly)))
	{
		return 0;
	}
	const i32 index = CharIndexFromPoint(x, y);
	if (index >= 0)
	{
		// The point is resolved against the shown text, so the hidden characters are added to get
		// an index into the full text.
		caret = index + hidden;
		Update();
	}
	return 1;
}

i32 CEdit::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	if (mouseChild)
	{
		return mouseChild->OnLButtonUp(x, y, keys);
	}
	if (owner)
	{
		FocusHost()->SetFocusChild(this, 0);
	}
	return 1;
}

i32 CEdit::OnLButtonClick(i32 x, i32 y, u32)
{
	// Counts as a click only while the edit still has its parent's focus.
	if (!owner || FocusHost()->GetFocusChild(nullptr) != this)
	{
		return 0;
	}
	return Notify(DialogLButtonClick, PackControlPoint(x, y));
}

i32 CEdit::SetFocus(i32 on)
{
	if (state & ControlDisabled)
	{
		return 0;
	}
	state = on ? (state | ControlFocus) : (state & ~ControlFocus);
	Update();
	return 1;
}

void CEdit::SetFocusChild(CWindow* child, i32 capture)
{
	SetMouseChild(child);
	if (!owner)
	{
		return;
	}
	// When a scroll bar lets go, a read-only edit gives up the focus, while an editable one takes
	// it back for typing.
	if (!child && (state & EditReadOnly))
	{
		FocusHost()->SetFocusChild(nullptr, 0);
		return;
	}
	FocusHost()->SetFocusChild(this, capture);
}

i32 CEdit::Enable(i32 enable)
{
	// Done before the disabled bit is set, since SetFocus refuses a disabled edit and ControlFocus
	// would then stay on.
	if (!enable && (state & ControlFocus) && owner)
	{
		FocusHost()->SetFocusChild(nullptr, 0);
	}
	return CControl::Enable(enable);
}

void CEdit::OnHScroll(i32 position, i32)
{
	scrollX = static_cast<u16>(position);
	Update();
}

void CEdit::OnVScroll(i32 position, i32)
{
	// The bar counts lines and scrollY pixels: position 3 at 16 pixels per line is 48.
	scrollY = static_cast<u16>(position * LineHeight());
	Update();
}
