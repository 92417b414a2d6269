// Dialogs, templates and message boxes on the sample GUI data: routing, focus, sliding, button sets and pausing.

#include "base/FileSystemFixture.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "platform/DialogTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Drives dialogs, templates and message boxes through the window manager's dispatch functions and
// compares what reaches the callbacks with expected lists. The dialog code calls out through plain
// function pointers, so the callback and hook functions here write to namespace-level recorders,
// which the tests read back and the fixture empties before each test. A typical test creates a
// dialog, hands it to Run, drops its own reference, then sends clicks, keys or timer ticks and
// checks the recorders together with TopLevelWindows and FocusWindow. Sliding dialogs move only
// when BroadcastTimer is called, so their tests count frames by hand.
struct SDialogMessage
{
	u32 type;
	i32 id;
	u32 parameter;
	bool operator==(const SDialogMessage&) const = default;
};

std::vector<SDialogMessage> dialogMessages;
i32 dialogAnswer = 0;

// Timer messages are forwarded but not recorded, otherwise each frame of a slide would add an
// entry to the expected lists. DialogInit is both recorded and passed to the default procedure.
// Everything else gets dialogAnswer, whose default of 0 leaves the message unhandled; the tests of
// dropped focus and unclaimed keys rely on that.
i32 LogDialogMessage(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type != DialogTimer)
	{
		dialogMessages.push_back({type, id, parameter});
	}
	return type == DialogTimer || type == DialogInit ? DefaultDialogProc(dialog, type, id, parameter) : dialogAnswer;
}

bool gamePaused = false;
std::vector<i32> pauseCalls;

// Updates gamePaused as well as recording the call, so a message box that asks ReportPaused
// afterwards sees the effect of its own pause.
i32 RecordPause(i32 pause)
{
	pauseCalls.push_back(pause);
	gamePaused = pause != 0;
	return 1;
}

i32 ReportPaused()
{
	return gamePaused;
}

std::vector<i32> playedSounds;
std::vector<i32> viewCalls;
// Answer of the DialogGameViewsRun hook; with 0 a full-screen dialog finds no views to suspend.
i32 viewsExist = 1;

void RecordSound(i32 index)
{
	playedSounds.push_back(index);
}

void RecordViews(i32 on)
{
	viewCalls.push_back(on);
}

i32 ReportViewsExist()
{
	return viewsExist;
}

class Dialogs : public CFileSystemFixture
{
protected:
	// The sample files have to be built before LoadGuiDataFile can read them. The recorders and
	// hook state outlive a test, so they are reset here rather than trusted to start empty.
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		BuildDefault();
		ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
		GuiScreenWidth = 640;
		GuiScreenHeight = 480;
		CreateTranslationTable();
		// One translation holds the captions of the standard buttons, separated by semicolons. A
		// box picks its captions by entry, not by running order: set 2 shows Abort, Retry, Ignore
		// although Retry comes before Abort here.
		GetTranslationTable()->Insert("translateInterfaceStandardButtons", "OK;Cancel;Yes;No;Retry;Abort;Ignore");
		dialogMessages.clear();
		dialogAnswer = 0;
		pauseCalls.clear();
		gamePaused = false;
		MessageBoxPauseGame = RecordPause;
		MessageBoxIsGamePaused = ReportPaused;
		playedSounds.clear();
		viewCalls.clear();
		viewsExist = 1;
		DialogPlaySound = RecordSound;
		DialogSuspendViews = RecordViews;
		DialogGameViewsRun = ReportViewsExist;
	}
	void TearDown() override
	{
		(void)ShutdownWindowManager();
		SetFocusWindow(nullptr, 0);
		// The slide edge test sets this global to 0; left that way, it would change the edge that
		// dialogs in later tests slide from.
		SlideForbiddenEdge = -1;
		MessageBoxPauseGame = nullptr;
		MessageBoxIsGamePaused = nullptr;
		DialogPlaySound = nullptr;
		DialogSuspendViews = nullptr;
		DialogGameViewsRun = nullptr;
		DestroyTranslationTable();
		ReleaseTextureHoldList();
		CFileSystemFixture::TearDown();
	}

	// Presses and releases at the centre of the window's rectangle, so the window must not be
	// covered by another at that point. Both coordinates are computed before the first dispatch
	// because the release can close the dialog, after which the window may no longer exist.
	static void Click(const CWindow* window)
	{
		const i32 x = (window->rect.left + window->rect.right) / 2;
		const i32 y = (window->rect.top + window->rect.bottom) / 2;
		(void)DispatchLButtonDown(x, y, 0);
		(void)DispatchLButtonUp(x, y, 0);
	}

	/** The buttons of @p dialog in creation order. */
	static std::vector<CButton*> Buttons(CDialog* dialog)
	{
		// The pointers are borrowed from the dialog and must not be used once it has closed. The
		// cast leaves out other controls, such as the text of a message box.
		std::vector<CButton*> buttons;
		for (CControl* control : dialog->controls)
		{
			if (CButton* button = dynamic_cast<CButton*>(control))
			{
				buttons.push_back(button);
			}
		}
		return buttons;
	}
};

TEST_F(Dialogs, MessageBoxButtonSetsAnswerThroughTheSlot)
{
	struct SCase
	{
		u32 set;
		std::vector<std::string> captions;
		std::vector<i32> results;
	};
	const SCase cases[] = {
		{0, {"OK"}, {1}},
		{1, {"OK", "Cancel"}, {1, 2}},
		{2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
		{3, {"Yes", "No", "Cancel"}, {6, 7, 2}},
		{4, {"Yes", "No"}, {6, 7}},
		{5, {"Retry", "Cancel"}, {4, 2}},
	};
	for (const SCase& c : cases)
	{
		// A press closes the box, so each button of a set needs a box of its own.
		for (size_t pressed = 0; pressed < c.results.size(); ++pressed)
		{
			// 99 is neither a button result nor the "nothing pressed" value, so reading -1 below
			// proves that ShowMessageBox itself wrote the slot.
			i32 answer = 99;
			CDialog* box = ShowMessageBox("Overwrite the saved game?", c.set, nullptr, &answer, nullptr, nullptr, 0);
			ASSERT_NE(box, nullptr);
			EXPECT_EQ(answer, -1) << "no button pressed yet";
			EXPECT_EQ(FocusWindow, box) << "modal";
			const std::vector<CButton*> buttons = Buttons(box);
			// Has to stop the test on a mismatch, since the loop and the click below index
			// captions, results and buttons with the same numbers.
			ASSERT_EQ(buttons.size(), c.captions.size()) << c.set;
			for (size_t i = 0; i < buttons.size(); ++i)
			{
				EXPECT_STREQ(buttons[i]->text.Text(), c.captions[i].c_str()) << c.set;
				EXPECT_EQ(buttons[i]->id, c.results[i]) << c.set;
				EXPECT_EQ(buttons[i]->rect.top, buttons[0]->rect.top) << "one row";
			}
			Click(buttons[pressed]);
			EXPECT_EQ(answer, c.results[pressed]) << c.set;
			EXPECT_EQ(TopLevelWindows.Count(), 0) << "a pressed button closes the box";
			EXPECT_EQ(FocusWindow, nullptr);
		}
	}
	// An unknown set makes no box.
	EXPECT_EQ(ShowMessageBox("x", 9, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
}

TEST_F(Dialogs, MessageBoxPausesOnlyARunningGameAndResumesOnlyItsOwnPause)
{
	struct SCase
	{
		const char* what;
		bool pausedBefore;
		bool resumedMeanwhile;
		// The exact arguments RecordPause should receive, in order; an empty list means the box
		// must leave the pause state alone.
		std::vector<i32> calls;
		bool pausedAfter;
	};
	const SCase cases[] = {
		{"running game", false, false, {1, 0}, false},
		{"paused game: not paused again, left paused", true, false, {}, true},
		// The game was resumed while the box was open: pressing a button must not pause it again.
		{"resumed meanwhile", false, true, {1, 0}, false},
	};
	for (const SCase& c : cases)
	{
		gamePaused = c.pausedBefore;
		pauseCalls.clear();
		i32 answer = 0;
		CDialog* box = ShowMessageBox("Leave?", 4 | MessageBoxPause, nullptr, &answer, nullptr, nullptr, 0);
		ASSERT_NE(box, nullptr);
		// In this case the 0 of the expected {1, 0} comes from this direct call, not from the box.
		// The click then finds the game already running and must add no third entry.
		if (c.resumedMeanwhile)
		{
			(void)RecordPause(0);
		}
		Click(Buttons(box)[0]);
		EXPECT_EQ(pauseCalls, c.calls) << c.what;
		EXPECT_EQ(gamePaused, c.pausedAfter) << c.what;
		EXPECT_EQ(answer, MessageBoxYes);
	}
}

TEST_F(Dialogs, RaisedMessageBoxPutsItsButtonsWhereItsTopWas)
{
	CDialog* plain = ShowMessageBox("Text", 1, nullptr, nullptr, nullptr, nullptr, 0);
	CDialog* raised = ShowMessageBox("Text", 1, nullptr, nullptr, nullptr, nullptr, 1);
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(raised, nullptr);
	// Both boxes have the same text and button set, hence the same size, so the plain box's top
	// stands for where the raised one would have begun.
	EXPECT_EQ(Buttons(raised)[0]->rect.top, plain->rect.top);
	EXPECT_EQ(plain->rect.left, (640 - plain->rect.Width()) / 2) << "centred on the screen";
}

TEST_F(Dialogs, ModalDialogRoutesClicksAndReportsTheRestToItsCallback)
{
	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->Create(0x10000001, {100, 100, 300, 200}, nullptr), 1);
	CButton* button = new CButton;
	ASSERT_EQ(button->Create(dialog, {150, 150, 210, 170}, 0x10000000, 42, "&Go", nullptr, ControlPixelLayout), 1);
	// The dialog keeps its own reference to the control, which is why button stays usable after
	// this release until the dialog closes.
	button->Release();
	ASSERT_EQ(dialog->Run(LogDialogMessage, 5, 1, 0), 1);
	dialog->Release();
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogInit, 0, 5}}));
	dialogMessages.clear();

	Click(button);
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogButton, 42, 0}}));
	EXPECT_EQ(dialog->focusControl, nullptr) << "the release hands the focus back";
	// Gives the dialog a focus control again, so that the outside click below has something to
	// drop.
	button->RequestFocus(0);

	// A click outside every control, even outside the dialog, reaches the callback; unhandled, it drops the focus.
	dialogMessages.clear();
	EXPECT_EQ(DispatchLButtonDown(10, 20, 0), 0);
	// The parameter packs y into the high 16 bits and x into the low ones: (10, 20) becomes 20 *
	// 65536 + 10 = 1310730.
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogLButtonDown, 0, (20u << 16) | 10u}}));
	EXPECT_NE(dialog->dialogState & DialogOutside, 0u);
	EXPECT_EQ(dialog->focusControl, nullptr);

	// Keys: the hot key of "&Go" presses the button and its release clicks it; another key goes to the callback.
	dialogMessages.clear();
	// The low byte is the key code and the next byte the character. The hot key is matched on the
	// character, while the release is sent with the key code alone.
	EXPECT_EQ(DispatchKeyDown(0x22 | ('G' << 8), 0), 1);
	EXPECT_EQ(DispatchKeyUp(0x22, 0), 1);
	EXPECT_EQ(DispatchKeyDown(0x2D | ('x' << 8), 0), 0);
	EXPECT_EQ(dialogMessages,
			  (std::vector<SDialogMessage>{{DialogButton, 42, 0}, {DialogKeyDown, 0, 0x2D | ('x' << 8)}}));

	char text[8];
	EXPECT_EQ(dialog->GetControlText(42, text, sizeof(text)), 3);
	EXPECT_STREQ(text, "&Go");
	// An id without a control must also empty the buffer, which still holds "&Go" from the call
	// before.
	EXPECT_EQ(dialog->GetControlText(7, text, sizeof(text)), 0);
	EXPECT_STREQ(text, "");

	dialogMessages.clear();
	// This dialog does not slide, so Close finishes at once and returns 1; the pointer must not be
	// used afterwards.
	EXPECT_EQ(dialog->Close(9), 1);
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogClosed, 0, 9}}));
	EXPECT_EQ(TopLevelWindows.Count(), 0);
	EXPECT_EQ(FocusWindow, nullptr);
}

TEST_F(Dialogs, SlidingDialogShowsAndHidesInItsTableSteps)
{
	// The sample dialog look slides in four steps: 0, 25, 50, 75 and 100 percent.
	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->Create(0x10400101, {100, 100, 300, 200}, nullptr), 1); // a dialog frame: no border growth
	ASSERT_NE(dialog->dialogState & DialogSliding, 0u);
	EXPECT_NE(dialog->dialogState & DialogSlideVertical, 0u) << "the top edge is nearest";
	EXPECT_EQ(dialog->slideShown, 100);
	// Hidden means just above the screen: the dialog is 200 - 100 = 100 pixels high, so its top
	// goes to -100.
	EXPECT_EQ(dialog->slideHidden, -100);
	ASSERT_EQ(dialog->Run(LogDialogMessage, 0, 0, 0), 1);
	dialog->Release();
	dialogMessages.clear();
	// The slide covers 200 pixels, from -100 to 100. A quarter of that is 50 pixels, so the four
	// frames give -100 + 50 = -50, then 0, 50 and 100.
	const i32 expectedTops[] = {-50, 0, 50, 100};
	for (i32 top : expectedTops)
	{
		EXPECT_EQ(BroadcastTimer(0), 0);
		EXPECT_EQ(dialog->rect.top, top);
	}
	// The bits from DialogStepShift upwards hold the slide's progress; zero means no slide is
	// under way.
	EXPECT_EQ(dialog->dialogState >> DialogStepShift, 0u) << "the slide ended after four frames";
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogSlideEnded, 0, 0}}));

	// Closing slides out first; message 2 arrives with the first close's result once the slide has ended.
	dialogMessages.clear();
	// 0 says that the close has only begun; the value 5 has to be kept until the slide is over.
	EXPECT_EQ(dialog->Close(5), 0);
	EXPECT_TRUE(dialogMessages.empty());
	for (i32 frame = 0; frame < 4; ++frame)
	{
		// Checked before each tick, so the dialog must survive three frames and disappear on the
		// fourth.
		ASSERT_EQ(TopLevelWindows.Count(), 1) << frame;
		(void)BroadcastTimer(0);
	}
	EXPECT_EQ(TopLevelWindows.Count(), 0);
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogClosed, 0, 5}}));
}

TEST_F(Dialogs, NoAllowedSlideEdgeSwitchesSlidingOff)
{
	SlideForbiddenEdge = 0; // the panel lies along the top
	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->Create(0x00400101, {100, 100, 300, 200}, nullptr), 1);
	// With -1 the dialog chooses among the edges itself, whereas the later call with 0 allows the
	// top edge alone.
	dialog->MoveTo(100, 100, -1);
	EXPECT_NE(dialog->dialogState & DialogSliding, 0u);
	EXPECT_EQ(dialog->dialogState & DialogSlideVertical, 0u) << "the top is barred; the left edge is next nearest";
	// Sliding to the left hides the full width: 300 - 100 = 200 pixels, so the left side goes to
	// -200.
	EXPECT_EQ(dialog->slideHidden, -200);
	dialog->MoveTo(100, 100, 0);
	EXPECT_EQ(dialog->dialogState & DialogSliding, 0u) << "only the barred edge was allowed";
	EXPECT_EQ(dialog->Show(1), 0);
	EXPECT_EQ(dialog->rect.top, 100);
	dialog->Release();
}

TEST_F(Dialogs, TemplatesBuildControlsInDialogUnits)
{
	CDialogTemplate dialogTemplate;
	dialogTemplate.style = 0x10000000;
	dialogTemplate.x = 0;
	dialogTemplate.y = 0;
	dialogTemplate.cx = 160;
	dialogTemplate.cy = 80;
	dialogTemplate.caption = "Options";
	CDialogItemTemplate label;
	label.style = 0x10000000; // SS_LEFT
	label.x = 8;
	label.y = 8;
	label.cx = 80;
	label.cy = 16;
	label.id = 3;
	label.classId = eControlClassStatic;
	label.text.text = "translateNoSuchKey";
	CDialogItemTemplate icon = label;
	icon.style = 0x10000003; // SS_ICON: no control
	icon.id = 4;
	CDialogItemTemplate button = label;
	button.classId = eControlClassButton;
	button.style = 0x10000001;
	button.id = 1;
	button.y = 40;
	button.text.text = "OK";
	CDialogItemTemplate picture = label;
	picture.classId = eControlClassNone;
	picture.className = "tEx";
	// Ids are 16 bits without sign, all ones standing for none: a high id once came out negative, and the save
	// dialog's Save button (40324) then answered to no id its callback knows.
	CDialogItemTemplate high = button;
	high.id = 40324;
	high.y = 60;
	CDialogItemTemplate unnamed = label;
	unnamed.id = 0xFFFF;
	unnamed.y = 60;
	// The order matters below: items[3] is the picture, and because the icon makes no control, the
	// unnamed label, item 5, ends up as controls[4].
	dialogTemplate.items = {label, icon, button, picture, high, unnamed};

	CRefHolder<CDialog> dialog(new CDialog);
	ASSERT_EQ(dialog->CreateFromTemplate(dialogTemplate, nullptr), 1);
	EXPECT_STREQ(dialog->title.Text(), "Options");
	EXPECT_EQ(dialog->controls.Count(), 5) << "the icon makes no control; the picture (any case of its class) does";
	ASSERT_NE(dialog->GetControl(40324), nullptr);
	EXPECT_EQ(dialog->GetControl(40324)->GetId(), 40324);
	EXPECT_EQ(dialog->controls[4]->GetId(), -1);
	// The picture was copied from the label and shares its id 3. The look-up is expected to give
	// the label, which comes first; the cast to CStatic below depends on it.
	const CControl* text = dialog->GetControl(3);
	ASSERT_NE(text, nullptr);
	// Look table 4 is 12 x 12: a unit is 12 / 8 pixels, so x 8 lies 12 pixels into the client area.
	EXPECT_EQ(text->rect.left, dialog->GetClientRect().left + 12);
	// The right side lies at 8 + 80 = 88 units, and 88 * 12 / 8 = 132 pixels.
	EXPECT_EQ(text->rect.right, dialog->GetClientRect().left + 132);
	EXPECT_STREQ(static_cast<const CStatic*>(text)->text.Text(), "translateNoSuchKey") << "untranslated keys stay";
	EXPECT_EQ(dialog->GetControl(4), nullptr);
	ASSERT_NE(dialog->GetControl(1), nullptr);
	EXPECT_EQ(dialog->rect.Width(), 160 * 12 / 8 + 8) << "the template is the client area; the frame goes around it";

	// An unknown class name refuses the template; the dialog then does not run.
	CDialogTemplate bogus = dialogTemplate;
	// The picture has no class id, so its class name alone decides which control is made.
	bogus.items[3].className = "Bogus";
	CRefHolder<CDialog> refused(new CDialog);
	EXPECT_EQ(refused->CreateFromTemplate(bogus, nullptr), 0);
	EXPECT_EQ(refused->Run(nullptr, 0, 0, 0), 2);
	// A menu refuses it too; a maximised one covers the screen whatever its size.
	CDialogTemplate withMenu = dialogTemplate;
	withMenu.menu.isId = true;
	withMenu.menu.id = 5;
	EXPECT_EQ(CRefHolder<CDialog>(new CDialog)->CreateFromTemplate(withMenu, nullptr), 0);
	CDialogTemplate maximised = dialogTemplate;
	maximised.style |= 0x10000;
	CRefHolder<CDialog> full(new CDialog);
	ASSERT_EQ(full->CreateFromTemplate(maximised, nullptr), 1);
	EXPECT_EQ(full->rect.right, 640);
	EXPECT_EQ(full->rect.bottom, 480);
	EXPECT_EQ(full->CreateFromTemplate(dialogTemplate, nullptr), 0) << "a created dialog is not created again";
}

TEST_F(Dialogs, SlidingFullScreenDialogPlaysItsSoundsAndSuspendsTheViewsWhileItCoversThem)
{
	// The dialog look gets a sound for showing (entry 0) and one for hiding (entry 1).
	GuiSoundNames.Add(CCountedString("hide"));
	// Sounds are numbered in the order they are added: "hide" is 0 and "show" is 1. That is the
	// reverse of the look entries, so entry 0 is given sound 1 and entry 1 sound 0.
	GuiSoundNames.Add(CCountedString("show"));
	CLookTable* look = GetLookTable(0);
	ASSERT_NE(look, nullptr);
	look->Find(0)->properties[1] = 1;
	look->Find(1)->properties[1] = 0;

	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->Create(0x10400101, {100, 100, 300, 200}, nullptr), 1);
	EXPECT_EQ(playedSounds, std::vector<i32>{1}) << "shown at creation: the slide-in's sound";
	EXPECT_TRUE(viewCalls.empty()) << "not full screen before it runs";
	ASSERT_EQ(dialog->Run(LogDialogMessage, 0, 0, 1), 1);
	dialog->Release();
	EXPECT_EQ(viewCalls, std::vector<i32>{0}) << "still sliding in: the views stay on";
	for (i32 frame = 0; frame < 4; ++frame)
	{
		(void)BroadcastTimer(0);
	}
	EXPECT_EQ(viewCalls, (std::vector<i32>{0, 1})) << "slid in: it covers the views";

	EXPECT_EQ(dialog->Close(3), 0);
	EXPECT_EQ(playedSounds, (std::vector<i32>{1, 0}));
	EXPECT_EQ(viewCalls, (std::vector<i32>{0, 1, 0})) << "sliding out uncovers them";
	for (i32 frame = 0; frame < 4; ++frame)
	{
		(void)BroadcastTimer(0);
	}
	EXPECT_EQ(TopLevelWindows.Count(), 0);
	// The last 0 comes from the actual close after the fourth frame, in addition to the one sent
	// when the slide-out began.
	EXPECT_EQ(viewCalls, (std::vector<i32>{0, 1, 0, 0}));
	EXPECT_EQ(playedSounds, (std::vector<i32>{1, 0})) << "one sound per slide";

	// A dialog that does not slide plays nothing; it suspends the views at once, but only where there are views.
	for (i32 exist : {1, 0})
	{
		viewsExist = exist;
		viewCalls.clear();
		CDialog* plain = new CDialog;
		ASSERT_EQ(plain->Create(0x10400001, {100, 100, 300, 200}, nullptr), 1);
		ASSERT_EQ(plain->Run(LogDialogMessage, 0, 0, 1), 1);
		plain->Release();
		EXPECT_EQ(viewCalls, exist ? std::vector<i32>{1} : std::vector<i32>{}) << exist;
		EXPECT_EQ(plain->Close(1), 1);
		// Closing sends 0 whether or not views exist; only the suspending call depends on
		// viewsExist.
		EXPECT_EQ(viewCalls, exist ? (std::vector<i32>{1, 0}) : std::vector<i32>{0}) << exist;
	}
	EXPECT_EQ(playedSounds, (std::vector<i32>{1, 0}));
}

TEST_F(Dialogs, ControlsMoveToAnotherDialogAndGroupsStartAtTheirMarkedControl)
{
	CRefHolder<CDialog> from(new CDialog);
	ASSERT_EQ(from->Create(0x10000001, {100, 100, 300, 300}, nullptr), 1);
	for (i32 id = 1; id <= 4; ++id)
	{
		CButton* button = new CButton;
		// Ids run one ahead of the indices: controls[0] has id 1 and controls[3] has id 4, with
		// tops at 130, 160, 190 and 220.
		ASSERT_EQ(button->Create(from.Get(), {110, 100 + id * 30, 200, 120 + id * 30}, 0x10000000, id, "B", nullptr,
								 ControlPixelLayout),
				  1);
		button->Release();
	}
	// Splits the four buttons into two groups, indices 0 to 1 and 2 to 3. The first group has no
	// mark, so the search from index 1 ends at the first control.
	from->controls[2]->state |= ControlGroupStart;

	const struct
	{
		i32 control;
		i32 start;
	} groups[] = {{3, 2}, {2, 2}, {1, 0}, {0, 0}};
	for (const auto& group : groups)
	{
		i32 index = -1;
		EXPECT_EQ(from->GetGroupStart(from->controls[group.control], &index), from->controls[group.start])
			<< group.control;
		EXPECT_EQ(index, group.start) << group.control;
	}
	i32 index = -1;
	CRefHolder<CButton> stray(new CButton);
	EXPECT_EQ(from->GetGroupStart(stray.Get(), &index), nullptr);
	// The index is written even when the control does not belong to the dialog: it changes from -1
	// to 0, so only the null result tells a failure.
	EXPECT_EQ(index, 0);

	// The screen takes the template's controls: they follow its own, and report to its callback.
	CDialog* screen = new CDialog;
	ASSERT_EQ(screen->Create(0x10000001, {0, 0, 640, 480}, nullptr), 1);
	CButton* own = new CButton;
	ASSERT_EQ(own->Create(screen, {400, 400, 500, 420}, 0x10000000, 9, "Own", nullptr, ControlPixelLayout), 1);
	own->Release();
	CControl* moved = from->controls[3];
	// Puts the focus on a control that is about to move, so that the source dialog has a focus
	// pointer to clear.
	from->SetFocusChild(moved, 0);
	screen->CopyControlsFrom(from.Get());
	EXPECT_EQ(from->controls.Count(), 0);
	EXPECT_EQ(from->focusControl, nullptr) << "the focus went with the control";
	ASSERT_EQ(screen->controls.Count(), 5);
	EXPECT_EQ(screen->controls[0], own);
	EXPECT_EQ(screen->controls[4], moved);
	for (CControl* control : screen->controls)
	{
		EXPECT_EQ(control->owner, screen);
	}
	// Drops the test's reference to the emptied dialog before the screen runs, so the click below
	// shows that the moved controls work without their former owner.
	from = CRefHolder<CDialog>();
	ASSERT_EQ(screen->Run(LogDialogMessage, 0, 1, 0), 1);
	screen->Release();
	dialogMessages.clear();
	Click(moved);
	EXPECT_EQ(dialogMessages, (std::vector<SDialogMessage>{{DialogButton, 4, 0}}));
	EXPECT_EQ(screen->Close(0), 1);
}
} // namespace
