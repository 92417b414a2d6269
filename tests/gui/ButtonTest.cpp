// Buttons and the control base, built from templates and driven by pushed mouse and key events.

#include "gui/controls/Button.h"

#include "ControlFixture.h"
#include "gui/LookTable.h"
#include "gui/TextDrawRecord.h"
#include "gui/WindowManager.h"

#include <algorithm>

namespace
{
class Buttons : public ControlFixture
{
protected:
	// Uses the same integer midpoint as ClickCentre, so a Press here hits the pixel that
	// ClickCentre would hit.
	static i32 CentreX(const CWindow* w) { return (w->rect.left + w->rect.right) / 2; }
	static i32 CentreY(const CWindow* w) { return (w->rect.top + w->rect.bottom) / 2; }
};

TEST_F(Buttons, PressedLookFollowsThePointerAndOnlyAReleaseOnTheButtonClicks)
{
	RunTemplate({ControlItem(eControlClassButton, 0x10000000, 10, 10, 60, 14, 7, "Go")});
	CButton* button = Control<CButton>(7);
	ASSERT_NE(button, nullptr);
	const i32 x = CentreX(button);
	const i32 y = CentreY(button);
	EXPECT_EQ(DrawnLook(button), 0);
	EXPECT_EQ(DrawnText(button), "Go");

	Press(x, y);
	EXPECT_EQ(DrawnLook(button), 4) << "pressed";
	// Leaving the button while it is held only takes back the pressed look. The press itself
	// survives, which is why moving back in shows look 4 again with no second Press.
	Move(500, 400, 1);
	EXPECT_EQ(DrawnLook(button), 0) << "out of the button while held";
	Move(x, y, 1);
	EXPECT_EQ(DrawnLook(button), 4) << "back in: pressed again";
	Release(500, 400);
	EXPECT_EQ(DrawnLook(button), 0);
	EXPECT_TRUE(MessagesOf(DialogButton).empty()) << "released outside";
	EXPECT_EQ(dialog->focusControl, nullptr);

	// Press and Release send no separate click event, so the message must come from the release
	// itself. The log has not been cleared since RunTemplate, so one entry here also proves that
	// the cancelled press reported nothing late.
	Press(x, y);
	Release(x, y);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 7, 0}}));
}

TEST_F(Buttons, AutomaticRadioButtonsCheckOnePerGroupAndReportOnce)
{
	// Only items 1 and 4 carry bit 0x20000, which starts a new group: items 1 to 3 exclude each
	// other, while item 4 stands alone.
	RunTemplate({
		ControlItem(eControlClassButton, 0x10020009, 10, 10, 80, 10, 1, "One"),
		ControlItem(eControlClassButton, 0x10000009, 10, 24, 80, 10, 2, "Two"),
		ControlItem(eControlClassButton, 0x10000009, 10, 38, 80, 10, 3, "Three"),
		ControlItem(eControlClassButton, 0x10020009, 10, 52, 80, 10, 4, "Other group"),
	});
	CButton* radios[4] = {Control<CButton>(1), Control<CButton>(2), Control<CButton>(3), Control<CButton>(4)};
	for (CButton* radio : radios)
	{
		ASSERT_NE(radio, nullptr);
		ASSERT_NE(radio->label, nullptr) << "the caption sits in a label beside the box";
		EXPECT_EQ(radio->label->rect.left, radio->rect.right + 1);
	}
	// One button in each group is checked first, the second of them through its label. The next
	// click then has a choice to take away in the first group and one to leave alone in the other.
	ClickCentre(radios[3]);
	ClickCentre(radios[0]->label);
	ControlMessages.clear();

	ClickCentre(radios[1]->label);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 2, 0}}));
	// Check states are compared with 0 and not with 1, so these tests accept any nonzero value as
	// checked.
	EXPECT_EQ(radios[0]->GetCheck(), 0u);
	EXPECT_NE(radios[1]->GetCheck(), 0u);
	EXPECT_NE(radios[3]->GetCheck(), 0u) << "another group keeps its choice";
	EXPECT_EQ(DrawnLook(radios[1]), 8);
	EXPECT_EQ(DrawnLook(radios[1]->label), 8) << "the label follows the box's look";
	EXPECT_EQ(DrawnLook(radios[0]), 0);

	ControlMessages.clear();
	ClickCentre(radios[1]);
	EXPECT_TRUE(MessagesOf(DialogButton).empty()) << "an already checked radio button sends nothing";
	EXPECT_NE(radios[1]->GetCheck(), 0u);
}

TEST_F(Buttons, HotKeysPressOnKeyDownAndClickOnKeyUp)
{
	struct SCase
	{
		// Here `clicks` covers both halves of the key stroke: the pressed look on key down and the
		// single DialogButton message on key up.
		u32 style;
		const char* caption;
		u32 scan, character;
		bool clicks;
	};
	const SCase cases[] = {
		{0x10000000, "&Load", 0x26, 'L', true},  // the mnemonic, typed in upper case
		{0x10000001, "OK", 0x1C, 13, true},      // Enter presses a default push button
		{0x10000002, "Check", 0x1C, 13, true},   // and a check box
		{0x10000000, "Plain", 0x1C, 13, false},  // but not a plain push button
		{0x10000000, "Sa&ve", 0x26, 'L', false}, // another letter
	};
	// The key word holds the scan code in its low byte and the typed character above it: scan 0x26
	// with 'L' (0x4C) gives 0x4C26. Key up passes the scan code alone, so the button has to be
	// released without knowing the character.
	for (const SCase& c : cases)
	{
		RunTemplate({ControlItem(eControlClassButton, c.style, 10, 10, 60, 14, 9, c.caption)});
		CButton* button = Control<CButton>(9);
		ASSERT_NE(button, nullptr) << c.caption;
		(void)DispatchKeyDown(c.scan | (c.character << 8), 0);
		// Look 4 is pressed and look 8 is checked, so 12 combines the two. Both count as pressed
		// because the cases mix push buttons with a check box.
		EXPECT_EQ(DrawnLook(button) == 4 || DrawnLook(button) == 12, c.clicks) << c.caption;
		EXPECT_TRUE(MessagesOf(DialogButton).empty()) << c.caption << ": nothing before the release";
		(void)DispatchKeyUp(c.scan, 0);
		EXPECT_EQ(MessagesOf(DialogButton).size(), c.clicks ? 1u : 0u) << c.caption;
		EXPECT_EQ(button->state & ControlPressed, 0u) << c.caption;
		// Each case builds its own dialog. The old one has to leave the window manager first, or
		// it would still be there when the next case's keys are dispatched.
		RemoveTopLevelWindow(dialog);
	}
}

TEST_F(Buttons, PressAndClickPlayTheSoundOfTheLookTheyChangeTo)
{
	enum EAction
	{
		eClick,
		eReleaseOutside,
		eHotKey,
	};
	struct SCase
	{
		const char* name;
		u32 style;
		u32 id;
		EAction action;
		// True when the release is expected to play a second sound. The sound of the press is
		// expected in every case.
		bool clickSound;
	};
	const SCase cases[] = {
		{"a click", 0x10000000, 7, eClick, true},
		{"released outside", 0x10000000, 7, eReleaseOutside, false},
		{"no id", 0x10000000, 0xFFFF, eClick, false},
		{"a hot key", 0x10000000, 7, eHotKey, true},
		{"a checked radio button", 0x10020009, 7, eClick, false},
	};
	for (const SCase& c : cases)
	{
		RunTemplate({ControlItem(eControlClassButton, c.style, 10, 10, 60, 14, c.id, "&Go")});
		// The button is fetched by position because an id of 0xFFFF is held as -1 in the control,
		// so c.id is no reliable key for the "no id" case.
		CButton* button = dynamic_cast<CButton*>(dialog->controls[0]);
		ASSERT_NE(button, nullptr) << c.name;
		if (button->IsRadioButton())
		{
			// The radio button has to be checked before the press, as the case is about a click
			// that changes nothing and so stays silent on release.
			button->SetCheck(1);
		}
		// Every look of the table sounds its own id + 1, so that each sound names the look it was played for.
		for (i32 look = 0; look < 32; ++look)
		{
			const CLookEntry* entry = button->lookTable->Find(look);
			// SetLookSound writes property 1 and asserts that it exists, so entries with fewer
			// than two properties are passed over.
			if (entry && entry->properties.Count() >= 2)
			{
				SetLookSound(button, look, look + 1);
			}
		}
		ControlSounds.clear();
		const i32 x = CentreX(button);
		const i32 y = CentreY(button);
		if (c.action == eHotKey)
		{
			(void)DispatchKeyDown(0x22 | ('g' << 8), 0);
		}
		else
		{
			Press(x, y);
		}
		// The look is read while the button is still held. A plain button shows look 4 here, so
		// sound 5 is expected.
		const i32 pressedLook = DrawnLook(button);
		EXPECT_EQ(ControlSounds, std::vector<i32>{pressedLook + 1}) << c.name << ": the pressed look's sound";
		if (c.action == eHotKey)
		{
			(void)DispatchKeyUp(0x22, 0);
		}
		else
		{
			Release(c.action == eReleaseOutside ? 500 : x, c.action == eReleaseOutside ? 400 : y);
		}
		std::vector<i32> expected = {pressedLook + 1};
		if (c.clickSound)
		{
			// After the release the button shows a new look, and its sound must follow that of the
			// press. A click that goes from look 4 back to look 0 gives {5, 1}.
			expected.push_back(DrawnLook(button) + 1);
		}
		EXPECT_EQ(ControlSounds, expected) << c.name;
		RemoveTopLevelWindow(dialog);
	}
}

TEST_F(Buttons, CheckBoxLabelOnTheLeftTogglesItAndIdMinusOneStaysSilent)
{
	// The two styles differ only in bit 0x20, which moves the label to the left of the box.
	RunTemplate({
		ControlItem(eControlClassButton, 0x10000023, 10, 10, 100, 10, 5, "Sound"),
		ControlItem(eControlClassButton, 0x10000003, 10, 30, 100, 10, 0xFFFF, "Music"),
	});
	CButton* sound = Control<CButton>(5);
	ASSERT_NE(sound, nullptr);
	ASSERT_NE(sound->label, nullptr);
	EXPECT_LT(sound->label->rect.right, sound->rect.left) << "BS_LEFTTEXT puts the label on the left";
	EXPECT_STREQ(sound->GetWindowText(), "Sound");
	ClickCentre(sound->label);
	EXPECT_NE(sound->GetCheck(), 0u);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 5, 0}}));
	ClickCentre(sound->label);
	EXPECT_EQ(sound->GetCheck(), 0u);

	CButton* music = nullptr;
	// The template id 0xFFFF arrives in the control as -1, so the box is found by walking the
	// controls and not by its template id.
	for (CControl* control : dialog->controls)
	{
		if (control->id == -1)
		{
			music = dynamic_cast<CButton*>(control);
		}
	}
	ASSERT_NE(music, nullptr);
	ControlMessages.clear();
	ClickCentre(music);
	EXPECT_NE(music->GetCheck(), 0u) << "an automatic box without id still toggles";
	EXPECT_TRUE(MessagesOf(DialogButton).empty());
}

TEST_F(Buttons, GroupBoxLeavesAGapInItsTopLineForTheCaption)
{
	RunTemplate({
		ControlItem(eControlClassButton, 0x10000007, 10, 10, 150, 80, 50, "Options"),
		ControlItem(eControlClassButton, 0x10000307, 10, 100, 150, 40, 51, ""),
	});
	CButton* box = Control<CButton>(50);
	ASSERT_NE(box, nullptr);
	ASSERT_NE(box->label, nullptr);
	EXPECT_EQ(DrawnText(box->label), "Options");
	EXPECT_EQ(box->mnemonic, -1);
	// The caption is centred one top-line height above the frame.
	EXPECT_NEAR((box->label->rect.top + box->label->rect.bottom) / 2, box->rect.top - GetLookTable(25)->height, 1);
	// Child 0 is the label and the frame pieces follow it, so piece i is child i + 1.
	EXPECT_EQ(box->GetChild(0), box->label);
	for (i32 i = 0; i < 4; ++i)
	{
		ASSERT_NE(box->frame[i], nullptr) << i;
		EXPECT_EQ(box->GetChild(i + 1), box->frame[i]);
		EXPECT_EQ(DrawnLook(box->frame[i]), 0) << i;
	}
	EXPECT_EQ(box->frame[0]->rect.left, box->rect.left);
	EXPECT_EQ(box->frame[1]->rect.right, box->rect.right);
	// Pieces 2 and 3 are the two halves of the top line. They stop exactly at the label's edges,
	// so the gap is as wide as the label.
	EXPECT_EQ(box->frame[2]->rect.right, box->label->rect.left);
	EXPECT_EQ(box->frame[3]->rect.left, box->label->rect.right);
	EXPECT_EQ(box->WindowFromPoint(box->rect.left + 20, box->rect.top + 20), nullptr) << "never takes the mouse";

	CButton* plain = Control<CButton>(51);
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->label, nullptr);
	ASSERT_NE(plain->frame[2], nullptr);
	EXPECT_EQ(plain->frame[2]->rect.right, plain->GetClientRect().right) << "without a caption the line is whole";
	// An unbroken top line needs only piece 2, so piece 3 stays null and code that walks the frame
	// must allow for that.
	EXPECT_EQ(plain->frame[3], nullptr);
	EXPECT_NE(plain->Show(0), 0);
	EXPECT_EQ(plain->frame[2]->GetLookId(), -1) << "the pieces follow the box";
}

TEST_F(Buttons, HiddenControlsDrawNothingAndLetClicksThrough)
{
	// Both controls cover the same rectangle. The static lacks bit 0x10000000 and therefore starts
	// hidden.
	RunTemplate({
		ControlItem(eControlClassButton, 0x10000000, 10, 10, 60, 14, 1, "Under"),
		ControlItem(eControlClassStatic, 0x00000000, 10, 10, 60, 14, 2, "Over"),
	});
	CButton* button = Control<CButton>(1);
	CControl* label = Control<CControl>(2);
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->GetLookId(), -1);
	EXPECT_EQ(DrawnLook(label), -1);
	EXPECT_EQ(label->Show(0), 0) << "hiding a hidden control";
	// Show returns whether the control was visible before the call, not whether the call worked.
	EXPECT_EQ(label->Show(1), 0) << "it was hidden";
	EXPECT_NE(label->Show(1), 0) << "it was visible: no change";
	EXPECT_EQ(DrawnText(label), "Over");
	ClickCentre(label);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 1, 0}}))
		<< "a static never takes the mouse";

	EXPECT_NE(button->Show(0), 0);
	EXPECT_EQ(button->WindowFromPoint(CentreX(button), CentreY(button)), nullptr);
	EXPECT_EQ(DrawnLook(button), -1);
	EXPECT_EQ(button->Show(1), 0);
	// Enable returns whether the control was disabled before the call: 0 on the way from enabled
	// to disabled, 1 on the way back. That is the opposite sense to Show, which reports the
	// earlier visible state.
	EXPECT_EQ(button->Enable(0), 0);
	EXPECT_EQ(DrawnLook(button), 1) << "disabled look";
	EXPECT_EQ(button->Enable(1), 1);
	EXPECT_EQ(DrawnLook(button), 0);
}

TEST_F(Buttons, StaticStylesWrapOnlyLeftAlignedCaptions)
{
	struct SCase
	{
		u32 style;
		bool wraps;
	};
	const char* caption = "A caption far wider than its narrow box";
	for (const SCase& c : {SCase{0x10000000, true}, SCase{0x10000001, false}, SCase{0x1000000C, false}})
	{
		RunTemplate({ControlItem(eControlClassStatic, c.style, 10, 10, 40, 60, 3, caption)});
		CControl* label = Control<CControl>(3);
		ASSERT_NE(label, nullptr);
		ASSERT_EQ(DrawnText(label), caption);
		// Lines are counted as distinct glyph tops. Tops of 20, 20, 32, 32 leave {20, 32}, which
		// is two lines and so a wrapped caption.
		std::vector<i32> lineTops;
		for (const CScreenQuad* glyph : label->visuals[0]->glyphQuads)
		{
			if (std::find(lineTops.begin(), lineTops.end(), glyph->top) == lineTops.end())
			{
				lineTops.push_back(glyph->top);
			}
		}
		EXPECT_EQ(lineTops.size() > 1, c.wraps) << std::hex << c.style;
		RemoveTopLevelWindow(dialog);
	}
	RunTemplate({ControlItem(eControlClassStatic, 0x10000003, 10, 10, 40, 60, 3, "icon")});
	EXPECT_EQ(dialog->GetControl(3), nullptr) << "an unsupported static style makes no control";
}

TEST_F(Buttons, KeyMessagesCarryTheKeyWithoutModifiers)
{
	RunTemplate({ControlItem(eControlClassStatic, 0x10000000, 10, 10, 60, 14, 3, "Text")});
	CControl* label = Control<CControl>(3);
	// The qualified name calls the base handler directly, past any override and past the window
	// manager. The modifier word 0x0C must not show up in the logged parameter, which stays
	// 0x611E.
	EXPECT_EQ(label->CControl::OnKeyDown(0x1E | ('a' << 8), 0x0C), 1);
	EXPECT_EQ(ControlMessages, (std::vector<SControlMessage>{{DialogKeyDown, 3, 0x1E | ('a' << 8)}}));
	EXPECT_EQ(GetMnemonic("Sa&ve"), 'v');
	// A mnemonic is the character after the ampersand, so a trailing ampersand gives -1 just as a
	// caption without one does.
	EXPECT_EQ(GetMnemonic("Save&"), -1);
	EXPECT_EQ(GetMnemonic("Save"), -1);
}
} // namespace
