// Edit boxes: typing through the dialog's consent, caret and selection keys, the clipboard, password boxes and the
// length that caret and selection fields can hold.

#include "gui/controls/Edit.h"

#include "ControlFixture.h"
#include "gui/Font.h"

#include <string>

#include <SDL.h>

namespace
{
constexpr u32 Shift = 4;
constexpr u32 Ctrl = 8;

class Edits : public ControlFixture
{
protected:
	CEdit* MakeEdit(u32 style, const char* text = "")
	{
		RunTemplate({ControlItem(eControlClassEdit, 0x10000000 | style, 10, 10, 150, 40, 21, text)});
		CEdit* edit = Control<CEdit>(21);
		EXPECT_NE(edit, nullptr);
		if (edit)
		{
			ClickCentre(edit); // takes the focus
			Type(201);         // caret back to the start
		}
		ControlMessages.clear();
		return edit;
	}
	static std::string Clipboard()
	{
		char* text = SDL_GetClipboardText();
		std::string out = text ? text : "";
		SDL_free(text);
		return out;
	}
};

TEST_F(Edits, TypedCharactersAreAskedForAndFollowTheBoxStyle)
{
	struct SCase
	{
		u32 style;
		const char* typed;
		const char* text;
		size_t asked;
		size_t enters;
	};
	const SCase cases[] = {
		{0, "ab\r", "ab", 3, 1},        // single line: Enter is reported, not inserted
		{4, "ab\rc", "ab\nc", 4, 0},    // multi-line: Enter breaks the line
		{0x2000, "a1b2\r", "12", 2, 0}, // digits only: the rest is dropped without asking
		{0x800, "ab", "", 0, 0},        // read-only: nothing is typed
	};
	for (const SCase& c : cases)
	{
		CEdit* edit = MakeEdit(c.style);
		TypeText(c.typed);
		EXPECT_STREQ(edit->GetWindowText(), c.text) << c.typed;
		EXPECT_EQ(MessagesOf(EditAllowChar).size(), c.asked) << c.typed;
		EXPECT_EQ(MessagesOf(EditEnter).size(), c.enters) << c.typed;
		EXPECT_EQ(DrawnText(edit), c.text) << c.typed;
		RemoveTopLevelWindow(dialog);
	}

	CEdit* edit = MakeEdit(0);
	ControlAnswer = 0;
	TypeText("no");
	EXPECT_STREQ(edit->GetWindowText(), "") << "the dialog refused the characters";
	EXPECT_TRUE(MessagesOf(EditChanged).empty());
}

TEST_F(Edits, CaretKeysSelectWithShiftAndTypingReplacesTheSelection)
{
	CEdit* edit = MakeEdit(4, "abc\nhello");
	EXPECT_EQ(edit->caret, 0);
	Type(207);
	EXPECT_EQ(edit->caret, 3) << "end of the line";
	Type(208);
	EXPECT_EQ(edit->caret, 7) << "same column of the next line";
	Type(209); // to the end, column 5 of "hello"
	EXPECT_EQ(edit->caret, 9);
	Type(200); // up to a shorter line: its end
	EXPECT_EQ(edit->caret, 3);
	Type(203, 0, Shift);
	Type(203, 0, Shift);
	EXPECT_EQ(edit->selStart, 1);
	EXPECT_EQ(edit->selEnd, 3);
	EXPECT_EQ(edit->GetEditState(), 1u | (1u << 10) | (3u << 20) | 0x80000000u);
	EXPECT_EQ(edit->visuals[0]->editState, edit->GetEditState()) << "the drawn caret and selection";
	EXPECT_FALSE(MessagesOf(EditChanged).empty());

	TypeText("X");
	EXPECT_STREQ(edit->GetWindowText(), "aX\nhello");
	EXPECT_EQ(edit->caret, 2);
	EXPECT_FALSE(edit->HasSelection());

	// Backspace with a selection removes only the character before the caret.
	Type(203, 0, Shift); // selects the X, caret before it
	Type(14);
	EXPECT_STREQ(edit->GetWindowText(), "X\nhello");
	EXPECT_EQ(edit->caret, 0);
	Type(199);
	EXPECT_EQ(edit->caret, 0);
	EXPECT_FALSE(edit->HasSelection()) << "a move without Shift drops the selection";
}

TEST_F(Edits, ClipboardCarriesLineBreaksAsCarriageReturnLineFeed)
{
	CEdit* edit = MakeEdit(4, "ab\ncd");
	Type(209, 0, Shift); // select everything
	Type(210, 0, Ctrl);  // copy
	EXPECT_EQ(Clipboard(), "ab\r\ncd");
	Type(209);
	Type(210, 0, Shift); // paste
	EXPECT_STREQ(edit->GetWindowText(), "ab\ncdab\ncd");
	EXPECT_EQ(edit->caret, 10);

	// Cut: Shift+Delete copies, then removes.
	ASSERT_EQ(SDL_SetClipboardText("-"), 0);
	Type(201);
	Type(209, 0, Shift);
	Type(211, 0, Shift);
	EXPECT_STREQ(edit->GetWindowText(), "");
	EXPECT_EQ(Clipboard(), "ab\r\ncdab\r\ncd");
}

TEST_F(Edits, PasswordBoxShowsStarsAndNeverCopiesOrCutsItsText)
{
	CEdit* edit = MakeEdit(0x24, "ab\nc");
	EXPECT_EQ(DrawnText(edit), "**\n*");
	EXPECT_STREQ(edit->GetWindowText(), "ab\nc");
	ASSERT_EQ(SDL_SetClipboardText("kept"), 0);
	Type(209, 0, Shift);
	Type(210, 0, Ctrl);
	EXPECT_EQ(Clipboard(), "kept") << "copy refused";
	Type(211, 0, Shift);
	EXPECT_EQ(Clipboard(), "kept") << "cut refused";
	EXPECT_STREQ(edit->GetWindowText(), "") << "the selection is still deleted";
	Type(210, 0, Shift);
	EXPECT_STREQ(edit->GetWindowText(), "kept") << "pasting into a password box is allowed";
	EXPECT_EQ(DrawnText(edit), "****");
}

TEST_F(Edits, VerticalBarFollowsTheTextAndTheCaretStaysInView)
{
	CEdit* edit = MakeEdit(4 | 0x40 | StyleVScroll);
	ASSERT_NE(edit->vScroll, nullptr) << "always present";
	EXPECT_NE(edit->vScroll->state & ControlDisabled, 0u) << "nothing to scroll yet";
	for (i32 i = 0; i < 12; ++i)
	{
		TypeText("line\r");
	}
	EXPECT_EQ(edit->vScroll->state & ControlDisabled, 0u);
	EXPECT_GT(edit->vScroll->maximum, 0);
	ASSERT_GT(edit->scrollY, 0) << "the caret's line is kept in view";
	EXPECT_EQ(edit->scrollY % edit->CurrentFont()->lineHeight, 0);
	EXPECT_EQ(edit->GetTextFlags() >> 22, edit->scrollY);
	Type(201);
	EXPECT_EQ(edit->scrollY, 0) << "back at the top";
	EXPECT_EQ(edit->vScroll->position, 0);
}

TEST_F(Edits, TextIsHeldToWhatCaretAndSelectionFieldsCanIndex)
{
	CEdit* edit = MakeEdit(0);
	const std::string longText(5000, 'x');
	ASSERT_EQ(SDL_SetClipboardText(longText.c_str()), 0);
	Type(210, 0, Shift);
	EXPECT_EQ(static_cast<i32>(std::string(edit->GetWindowText()).size()), MaxEditLength);
	EXPECT_EQ(edit->caret, MaxEditLength);
	EXPECT_EQ(edit->GetEditState() & 0x3FF, static_cast<u32>(MaxEditLength)) << "no wrap into the none value";
	TypeText("y");
	EXPECT_EQ(static_cast<i32>(std::string(edit->GetWindowText()).size()), MaxEditLength) << "no room left";

	EXPECT_EQ(edit->SetWindowText(longText.c_str()), 1);
	EXPECT_EQ(static_cast<i32>(std::string(edit->GetWindowText()).size()), MaxEditLength);
	EXPECT_EQ(edit->caret, 0);

	// A tab becomes as many spaces as there is room for, up to eight.
	edit->maxLength = 8;
	EXPECT_EQ(edit->SetWindowText("abc"), 1);
	Type(207);
	Type(0x0F, '\t');
	EXPECT_STREQ(edit->GetWindowText(), "abc     ");
}

// A single line longer than 1,023 pixels keeps its caret and its end in view while typing, and Home brings its
// start back. Guards the caret's x read from a 10-bit field of the text measure, which lost the caret (and so the
// end of a long chat line or save title) past 1,023 pixels.
TEST_F(Edits, ALongSingleLineKeepsItsCaretInView)
{
	CEdit* edit = MakeEdit(0x80);
	const std::string typed = std::string(400, 'x') + "END";
	TypeText(typed.c_str());
	ASSERT_STREQ(edit->GetWindowText(), typed.c_str());
	ASSERT_GT(edit->scrollX, 1023) << "the text is wider than the offset field";
	const CFont* font = edit->CurrentFont();
	ASSERT_NE(font, nullptr);
	const auto caretInView = [&](const char* when)
	{
		const std::string drawn = DrawnText(edit);
		const u32 caretField = edit->GetEditState() & 0x3FF;
		ASSERT_LE(caretField, drawn.size()) << when;
		const u32 flags = edit->GetTextFlags();
		const i32 offset = static_cast<i32>((flags >> 12) & 0x3FF);
		const i32 caretX =
			MeasureLine(drawn.c_str(), static_cast<i32>(caretField), flags & 0xFFF, *font, nullptr).width;
		EXPECT_GE(caretX - offset, 0) << when;
		EXPECT_LE(caretX - offset, edit->GetClientRect().Width()) << when;
	};
	caretInView("at the end");
	EXPECT_EQ(DrawnText(edit).substr(DrawnText(edit).size() - 3), "END");
	EXPECT_EQ(edit->GetEditState() & 0x3FF, DrawnText(edit).size()) << "the caret after the last drawn character";
	Type(201); // Home
	EXPECT_EQ(edit->scrollX, 0);
	EXPECT_EQ(DrawnText(edit), typed);
	caretInView("at the start");
	Type(207); // End
	caretInView("at the end again");
}
} // namespace
