// The message window and its scrolling lines, chat recipients, the saved interface block and front-end screens.

#include "InterfaceFixture.h"
#include "app/Session.h"
#include "base/Console.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "controller/MusicController.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/MessageBox.h"
#include "gui/VideoPlayer.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "gui/controls/Edit.h"
#include "interface/FrontEnd.h"
#include "interface/LiveOptions.h"
#include "net/ControllerLink.h"
#include "sound/VideoPlayerState.h"

#include <string>
#include <vector>

namespace
{
// These tests run on an open 640 by 480 game screen with its message list present. A failed
// assertion in SetUp skips the test body, so the bodies use GetMessageList() without checking it
// for null.
class MessageWindowTest : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
		ASSERT_NE(GetMessageList(), nullptr);
	}

	/** The tops of the line windows, oldest first. */
	static std::vector<i32> LineTops()
	{
		std::vector<i32> tops;
		for (const CStatic* line : GetMessageList()->windows)
		{
			// A missing line window is recorded as -1 rather than skipped, so an index here stays
			// the index of the same line in the list.
			tops.push_back(line ? line->rect.top : -1);
		}
		return tops;
	}
};

TEST_F(MessageWindowTest, LinesRiseAndTheOldestGoes)
{
	SetMessageListSettings(3, 8);
	const i32 f = MessageLineHeight();
	bool down = false;
	(void)GetMessageWindowRect(&down);
	ASSERT_TRUE(down) << "a bottom panel: the window lies at the top and its lines grow downwards";
	EXPECT_EQ(AddInterfaceMessage("one"), 1);
	// The list holds one line here, so this is the place of the newest line. The checks below
	// measure from it: a new line is put at far, and the older ones move one line height towards
	// the window.
	const i32 far = LineTops()[0];
	EXPECT_EQ(far, Interface.messageWindow->rect.bottom + 3 * f);
	EXPECT_EQ(AddInterfaceMessage("two"), 1);
	EXPECT_EQ(LineTops(), (std::vector<i32>{far - f, far}));
	(void)AddInterfaceMessage("three");
	(void)AddInterfaceMessage("100% four");
	// The fourth message exceeds the limit of three, so "one" is gone. "two", "three" and "100%
	// four" now stand at far - 2f, far - f and far.
	EXPECT_EQ(LineTops(), (std::vector<i32>{far - 2 * f, far - f, far}));
	// With the bar at the top and a top panel the window lies on the bottom line and the lines grow upwards.
	SetInterfaceLayout(0, 0, 0);
	(void)GetMessageWindowRect(&down);
	EXPECT_FALSE(down);
	(void)AddInterfaceMessage("up");
	// The single element also shows that the layout change emptied the list, as three lines were
	// in it before. The offset is now taken from the window's top edge and runs upwards.
	EXPECT_EQ(LineTops(), (std::vector<i32>{Interface.messageWindow->rect.top - 3 * f}));
	(void)AddInterfaceMessage("up again");
	// LineTops lists the oldest line first, so a positive difference of f means the newer line
	// lies one line height lower on the screen.
	EXPECT_EQ(LineTops()[1] - LineTops()[0], f);
	// This brings back the first layout, so far is valid again. The lines have to be added anew
	// because the change of layout drops them.
	SetInterfaceLayout(1, 1, 0);
	(void)AddInterfaceMessage("one");
	(void)AddInterfaceMessage("two");
	(void)AddInterfaceMessage("three");
	(void)AddInterfaceMessage("100% four");
	EXPECT_STREQ(GetMessageList()->lines[2].Text(), "100% four");
	// A percent sign is the risky case: text passed on as a printf format would not come out
	// unchanged.
	EXPECT_STREQ(GetMessageList()->windows[2]->GetText()->Text(), "100% four") << "shown as it stands";
	DropOldestMessage();
	// The remaining lines close up towards the window after a drop. "three" goes from far - f to
	// far - 2f and "100% four" from far to far - f, which leaves the far place free for the next
	// message.
	EXPECT_EQ(LineTops(), (std::vector<i32>{far - 2 * f, far - f}));
}

TEST_F(MessageWindowTest, ZeroSettingsAreTakenAsOne)
{
	// Both settings are raised to 1. A limit of 1 makes "b" push out "a", and a period of 1 lets a
	// single frame update remove the line that is left.
	SetMessageListSettings(0, 0);
	EXPECT_EQ(GetMessageList()->maximumLines, 1);
	EXPECT_EQ(GetMessageRemovalPeriod(), 1);
	(void)AddInterfaceMessage("a");
	(void)AddInterfaceMessage("b");
	EXPECT_EQ(GetMessageList()->lines.Count(), 1);
	UpdateInterfaceFrame(5);
	EXPECT_EQ(GetMessageList()->Count(), 0) << "every frame drops a line";
}

// The profile's options (a multiplayer profile: 8 lines, a drop every 20 frames) are what the list keeps: they once
// stayed in the options while the list kept its start values, 1 line dropped after 8 frames, and a chat line was gone
// before anybody could read it.
TEST_F(MessageWindowTest, TheProfilesOptionsAreWhatTheListKeeps)
{
	// The options have to be set before CreateMessageList, which takes the list's limit and period
	// from them.
	LiveOptions.messageLines = 8;
	LiveOptions.messagePeriod = 20;
	CreateMessageList();
	// The list just made is a new one, so the test connects it to the message window that is
	// already open.
	GetMessageList()->window = Interface.messageWindow;
	EXPECT_EQ(GetMessageRemovalPeriod(), 20);
	// Nine messages against a limit of eight push out "1", so the list then begins with "2".
	for (const char* text : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
	{
		(void)AddInterfaceMessage(text);
	}
	EXPECT_EQ(GetMessageList()->lines.Count(), 8);
	EXPECT_STREQ(GetMessageList()->lines[0].Text(), "2");
	// This tests the other direction: the list's settings are changed and the options must show
	// the same values.
	SetMessageListSettings(2, 5);
	EXPECT_EQ(LiveOptions.messageLines, 2) << "the options follow a change of the list's settings";
	EXPECT_EQ(LiveOptions.messagePeriod, 5);
}

TEST_F(MessageWindowTest, ClosingTheWindowsEmptiesTheList)
{
	(void)AddInterfaceMessage("kept until the window goes");
	(void)CloseInterfaceWindows(0);
	EXPECT_EQ(Interface.messageWindow, nullptr);
	// A deleted list and an empty one are both accepted. The null test comes first so that Count()
	// is not called through a null pointer.
	EXPECT_TRUE(GetMessageList() == nullptr || GetMessageList()->Count() == 0);
}

TEST_F(MessageWindowTest, TheTextLineRunsAConsoleLineOutsideNetworkGames)
{
	CreateConsole();
	// Console output goes through AddInterfaceMessage, so the console's answer to the typed line
	// can be read from the message list further down.
	ASSERT_EQ(GetConsole()->SetOutput(&AddInterfaceMessage, nullptr), 1);
	SetMessageListSettings(4, 8);
	ASSERT_EQ(OpenTextLine(), 1);
	// The opened text line is found through the focus. The cast yields null if the focus is on
	// nothing or on a window that is not a dialog, and the assertion stops the test there.
	auto* line = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(line, nullptr);
	line->AddRef(); // the window manager holds the only reference, and closing drops it
	CControl* edit = line->GetControl(eIdTextLineEdit);
	ASSERT_NE(edit, nullptr);
	EXPECT_EQ(line->GetControl(eIdChatLabel), nullptr) << "no recipient label outside network games";
	EXPECT_LT(line->rect.bottom, GetViewRect(0).bottom);
	edit->SetText("NoSuchCommand");
	(void)line->SendMessage(EditEnter, eIdTextLineEdit, 1);
	EXPECT_FALSE(line->IsOpen());
	ASSERT_GT(GetMessageList()->lines.Count(), 0);
	// The last line is compared because the test leaves open how many lines the console prints
	// before its answer.
	EXPECT_STREQ(GetMessageList()->lines[GetMessageList()->lines.Count() - 1].Text(), "translateUnknownCommand\n");
	line->Release();
	DestroyConsole();
}

// DialogCloseTextLine is not set in this test, so the closing is checked after the next timer. The
// first timer call is the counter-check: a text line that still has the focus must survive it.
TEST_F(MessageWindowTest, AModalDialogClosesTheTextLine)
{
	ASSERT_EQ(OpenTextLine(), 1);
	auto* line = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(line, nullptr);
	line->AddRef();
	(void)BroadcastTimer(1);
	EXPECT_TRUE(line->IsOpen()) << "the line stays while it has the focus";
	CDialog* question = ShowMessageBox("Question", 4, nullptr, nullptr, nullptr, nullptr, 0);
	ASSERT_NE(question, nullptr);
	EXPECT_EQ(FocusWindow, question);
	(void)BroadcastTimer(2);
	EXPECT_FALSE(line->IsOpen());
	EXPECT_TRUE(question->IsOpen()) << "the question keeps its focus and its keys";
	// The key argument holds the scan code in its low byte and the character in the next one: 0x1E
	// for the A key and 0x61 for 'a' give 0x611E.
	EXPECT_EQ(DispatchKeyDown(0x1E | ('a' << 8), 0), 1);
	line->Release();
}

TEST_F(MessageWindowTest, AModalDialogClosesTheTextLineAsItStarts)
{
	DialogCloseTextLine = &CloseTextLine; // as the interface installs it
	ASSERT_EQ(OpenTextLine(), 1);
	auto* line = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(line, nullptr);
	line->AddRef();
	CDialog* question = ShowMessageBox("Question", 4, nullptr, nullptr, nullptr, nullptr, 0);
	ASSERT_NE(question, nullptr);
	// No timer has been broadcast since the question opened, so the closing can only come from the
	// installed hook.
	EXPECT_FALSE(line->IsOpen()) << "closed before the question took the focus, not at the next timer";
	EXPECT_EQ(FocusWindow, question);
	line->Release();
	// The hook is a global pointer and would otherwise stay set for the tests that follow.
	DialogCloseTextLine = nullptr;
}

TEST_F(MessageWindowTest, EscapeClosesTheTextLine)
{
	ASSERT_EQ(OpenTextLine(), 1);
	auto* line = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(line, nullptr);
	line->AddRef();
	// A letter goes into the edit box, Escape closes the line.
	EXPECT_EQ(DispatchKeyDown(0x1E | ('a' << 8), 0), 1);
	EXPECT_STREQ(line->GetControl(eIdTextLineEdit)->GetText()->Text(), "a");
	(void)DispatchKeyDown(0x01, 0);
	EXPECT_FALSE(line->IsOpen());
	line->Release();
}

// Four players stand in slots 0 to 3 with the masks 1, 2, 4 and 8. Player 0 is the local one and
// has player 2 as ally and player 3 as neutral, so each kind of recipient leads to a different
// mask.
class ChatRecipients : public CInterfaceFixture
{
protected:
	CPlayer players[4];
	CLevelPlayer* local = nullptr;
	CGameController* controller = nullptr;

	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		for (i32 p = 0; p < 4; ++p)
		{
			(void)players[p].Setup(static_cast<u16>(1u << p), 1, 1, p == 0, "");
			PlayerTable[p] = &players[p];
		}
		players[0].allyMask = 0x4;    // player 2
		players[0].neutralMask = 0x8; // player 3
		controller = new CGameController;
		local = new CLevelPlayer;
		local->player = &players[0];
		controller->localPlayer = local;
		GameController = controller;
	}

	void TearDown() override
	{
		// The links are cut before the objects are deleted. The player behind local is a member of
		// this fixture, not a heap object, so nothing may delete it through that pointer.
		controller->localPlayer = nullptr;
		GameController = nullptr;
		delete controller;
		local->player = nullptr;
		delete local;
		for (i32 p = 0; p < 4; ++p)
		{
			PlayerTable[p] = nullptr;
		}
		CInterfaceFixture::TearDown();
	}
};

TEST_F(ChatRecipients, StepsThroughTheValidChoices)
{
	CCountedString label;
	i32 r = 0;
	u32 mask = 0;
	std::vector<i32> forward;
	// Six steps make one full round and end on 0 again. Single players have the number 3 + slot,
	// so player 1 is 4 and player 3 is 6. The 3 would be the local player and is passed over.
	for (i32 i = 0; i < 6; ++i)
	{
		NextChatRecipient(label, r, mask, 1);
		forward.push_back(r);
	}
	// All, allies (player 2), allies and neutrals, then the single players 1, 2 and 3 (slots 4, 5, 6).
	EXPECT_EQ(forward, (std::vector<i32>{1, 2, 4, 5, 6, 0}));
	NextChatRecipient(label, r, mask, 0);
	EXPECT_EQ(r, 6) << "backwards from 0: 18, 17, ... the first valid is player 3";
	EXPECT_EQ(mask, 0x8u);
	EXPECT_NE(std::string(label.Text()).find("<*>"), std::string::npos);
	r = 0;
	NextChatRecipient(label, r, mask, 1);
	// One step forward from 0 gives the allies, so the mask equals the local player's allyMask.
	EXPECT_EQ(mask, 0x4u);
	// A player alone with computer players has nobody to chat to.
	for (i32 p = 1; p < 4; ++p)
	{
		players[p].kind = 2;
	}
	NextChatRecipient(label, r, mask, 1);
	EXPECT_EQ(r, 0);
	EXPECT_EQ(mask, 0u);
	EXPECT_STREQ(label.Text(), "");
}

/** A session link that records the chat it sends and hands back what arrived, its own echoes included. */
class CChatLink : public CControllerLink
{
public:
	void SendChat(const char* line, const char* echo, u16 mask) override
	{
		// One string per message, as in "hello|echo|65535", lets a test compare text, echo and
		// mask in a single check.
		sent.push_back(std::string(line) + "|" + (echo ? echo : "") + "|" + std::to_string(mask));
		// The echo goes into the queue as if the session had returned it. With no echo given, the
		// plain line takes its place.
		queue.emplace_back(echo ? echo : line);
	}
	void TakeChatLines(std::vector<std::string>& lines) override
	{
		// The assignment replaces whatever the caller's vector held, and clearing the queue
		// afterwards means a line is handed out once.
		lines = queue;
		queue.clear();
	}
	std::vector<std::string> sent;
	std::vector<std::string> queue;
};

TEST_F(ChatRecipients, NetworkChatGoesThroughTheSessionAndItsLinesArriveOnTheTimer)
{
	CChatLink link;
	controller->link = &link;
	GameMode = eModeNetwork;
	LoadLevel(0, 0, 0);
	(void)InitInterface(640, 480, "InterfaceRIR", 0);
	InterfaceMode = eModeNetwork;
	CreateInterfaceViews();
	ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 0), 1);
	SetMessageListSettings(4, 8);

	ASSERT_EQ(OpenTextLine(), 1);
	auto* line = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(line, nullptr);
	ASSERT_NE(line->GetControl(eIdChatLabel), nullptr);
	line->GetControl(eIdTextLineEdit)->SetText("hello");
	(void)line->SendMessage(EditEnter, eIdTextLineEdit, 1);
	const std::string echo = std::string(Translate("translateChatToAll")) + "hello";
	// The mask 65535 is 0xFFFF, all 16 player bits, which is the choice "all" that a newly opened
	// text line starts with.
	EXPECT_EQ(link.sent, (std::vector<std::string>{"hello|" + echo + "|65535"}));
	EXPECT_EQ(GetMessageList()->lines.Count(), 0) << "the echo comes back with the session's lines";

	link.queue.emplace_back("Bob: hi");
	(void)InterfaceDialogProc(Interface.topBar, DialogTimer, 0, 0);
	// The timer takes over both waiting lines in their order of arrival: first the echo queued by
	// SendChat, then Bob's line.
	ASSERT_EQ(GetMessageList()->lines.Count(), 2);
	EXPECT_EQ(std::string(GetMessageList()->lines[0].Text()), echo);
	EXPECT_STREQ(GetMessageList()->lines[1].Text(), "Bob: hi");
	EXPECT_TRUE(link.queue.empty());

	// Outside network games the lines wait in the session's queue.
	GameMode = eModeCustom;
	link.queue.emplace_back("late");
	(void)InterfaceDialogProc(Interface.topBar, DialogTimer, 0, 0);
	EXPECT_EQ(link.queue.size(), 1u);
	// The link is a local variable of this test, while the controller lives on until TearDown, so
	// the pointer must be cleared before the link goes out of scope.
	controller->link = nullptr;
}

class SavedBlock : public CInterfaceFixture
{
protected:
	// The memory stream is given the addresses of both fields, so writing can set them. The buffer
	// owns the block and frees it with FreeMemory.
	struct SBuffer
	{
		u8* data = nullptr;
		u32 size = 0;
		~SBuffer() { FreeMemory(data); }
	};

	static void Save(SBuffer& buffer)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeWrite));
		EXPECT_EQ(SaveInterfaceState(archive), 1);
		EXPECT_EQ(archive.Close(), 1);
	}

	/** Reads the block as a save's reader does, then finishes the load as the session does once the loaded game is
	 * installed: the game screen and its views are built again, then the block is applied to them. */
	static i32 Load(SBuffer& buffer)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeRead));
		// The result is kept while the load is finished in either case, so a test can check that a
		// refused block changes nothing even after FinishInterfaceLoad.
		const i32 result = LoadInterfaceState(archive);
		(void)archive.Close();
		FinishInterfaceLoad(1);
		return result;
	}
};

TEST_F(SavedBlock, RoundTripBringsBackViewsAndWindows)
{
	LoadLevel(0, 0, 0);
	LoadLevel(1, 128, 64);
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	ASSERT_EQ(SwitchViewToLevel(LevelTable[1], 2, 0), 1);
	(void)SetExtraViewsVisible(1);
	(void)SetPanelVisible(0);
	Cameras[Interface.views[2]->CurrentCamera()].X = 150.0f;
	SBuffer buffer;
	Save(buffer);
	// The stored values are the masked flags.
	ASSERT_GE(buffer.size, 24u);
	// The block ends in six 32-bit values, 24 bytes: 0 and 2 are the level slots of views 0 and 2,
	// then 3 is the panel, 4 the map and 5 the extra views. The size check above keeps this
	// pointer inside the buffer.
	const i32* tail = reinterpret_cast<const i32*>(buffer.data + buffer.size - 24);
	EXPECT_EQ(tail[2], 1) << "view 2 showed slot 1";
	EXPECT_EQ(tail[3], 0) << "panel hidden";
	// A flag is stored as its masked bit, so "shown" reads 128 here and not 1.
	EXPECT_EQ(tail[5], 128) << "extra views shown";

	// A new game screen: everything back to its start, then the block.
	ResetInterfaceState();
	// Cameras and interface state are reset and the panel is shown again, so the values checked
	// after the load must come from the block.
	ResetCameras();
	CamerasActive = 1;
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	(void)SetPanelVisible(1);
	EXPECT_EQ(Load(buffer), 1);
	EXPECT_EQ(GetViewLevelSlot(2), 1);
	EXPECT_EQ(InterfaceFlags & eFlagPanelShown, 0u);
	EXPECT_EQ(InterfaceFlags & eFlagExtraViews, static_cast<u32>(eFlagExtraViews));
	EXPECT_NEAR(ViewCamera(2)->X, 150.0f, 1.0f);
}

TEST_F(SavedBlock, DamagedBlocksAreRefused)
{
	LoadLevel(0, 0, 0);
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	SBuffer buffer;
	Save(buffer);
	// A view level outside the table leaves that view alone; a block cut short is not applied at all.
	i32* tail = reinterpret_cast<i32*>(buffer.data + buffer.size - 24);
	tail[0] = 7;
	// 64 is the stored bit of a shown map. The map is hidden before the load, so seeing it
	// afterwards proves that the rest of the block was applied despite the bad level in view 0.
	tail[4] = 64;
	(void)SetMapVisible(0);
	EXPECT_EQ(Load(buffer), 1);
	EXPECT_EQ(GetViewLevelSlot(0), 0);
	EXPECT_EQ(InterfaceFlags & eFlagMapShown, static_cast<u32>(eFlagMapShown));
	(void)SetMapVisible(0);
	// The cut removes the last value alone, and the map's bit before it is still intact. The map
	// staying hidden therefore shows that a short block is not applied in part.
	buffer.size -= 4;
	EXPECT_EQ(Load(buffer), 0);
	EXPECT_EQ(InterfaceFlags & eFlagMapShown, 0u);
}

class FrontEndScreens : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		InterfaceMode = eInterfaceFrontEnd;
		(void)InitInterface(640, 480, "Interface", 1);
	}

	void TearDown() override
	{
		// The hooks are global and some tests install their own, so they go back to their defaults
		// here.
		FrontEndHooks = SFrontEndHooks();
		CInterfaceFixture::TearDown();
	}

	static std::vector<i32> ButtonIds()
	{
		std::vector<i32> ids;
		for (CControl* control : Interface.frontEndScreen->controls)
		{
			// Controls with the id 0xFFFF are left out, so the list holds those that can be told
			// apart by id, in the order of the screen's controls.
			if (control->id != 0xFFFF)
			{
				ids.push_back(control->id);
			}
		}
		return ids;
	}
};

TEST_F(FrontEndScreens, TheFirstScreenOpensWithItsPicture)
{
	EXPECT_EQ(InitInterface(640, 480, "Interface", 0), 1);
	ASSERT_NE(Interface.frontEndScreen, nullptr);
	// Bits 8 to 15 of InterfaceFlags hold the code of the current screen: 0x42 is kept as 0x4200.
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0u);
	EXPECT_EQ(Interface.frontEndScreen->rect.Width(), 640);
	EXPECT_EQ(Interface.musicDelay, 4 * FrontEndFrameRate) << "group 0 starts the default music later";
}

TEST_F(FrontEndScreens, ClosingAScreenSwitchesWithinItsGroup)
{
	(void)ShowFrontEndScreen(0x42);
	ASSERT_NE(Interface.frontEndScreen, nullptr);
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0x42u);
	(void)Interface.frontEndScreen->Close(5);
	// The switch to the next screen is made by this call. The result 5 has no group bits, so the
	// group 0x40 of screen 0x42 is kept and gives 0x45.
	HandlePendingFrontEndClose();
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0x45u) << "a result without group bits keeps the group";
	ASSERT_NE(Interface.frontEndScreen, nullptr);
	// A campaign that cannot start returns to screen 0.
	(void)Interface.frontEndScreen->Close(257);
	HandlePendingFrontEndClose();
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0u);
}

TEST_F(FrontEndScreens, PicturePagesHaveTheirNeighboursButtons)
{
	(void)ShowFrontEndScreen(0xE0);
	EXPECT_EQ(ButtonIds(), (std::vector<i32>{266})) << "no Prev on the first page, no picture after it";
	(void)ShowFrontEndScreen(0xFE);
	EXPECT_EQ(ButtonIds(), (std::vector<i32>{266}));
}

TEST_F(FrontEndScreens, ExitAsksFirst)
{
	(void)ShowFrontEndScreen(0x42);
	CDialog* screen = Interface.frontEndScreen;
	EXPECT_EQ(InterfaceDialogProc(screen, DialogButton, 266, 0), 1);
	EXPECT_TRUE(screen->IsOpen()) << "the question is asked, the screen stays";
	// The test enters the answer itself in place of the question's button. The next timer message
	// takes it up and sets the field back to -1, which stands for no answer waiting.
	Interface.exitAnswer = 7; // No
	(void)InterfaceDialogProc(screen, DialogTimer, 0, 0);
	EXPECT_TRUE(screen->IsOpen());
	EXPECT_EQ(Interface.exitAnswer, -1);
}

struct SLoadRequest
{
	// load and music start at -1, a value that none of the cases expects, so a hook that was not
	// called shows up as a failure.
	i32 load = -1;
	i32 returnScreen = 0;
	CDialog* background = nullptr;
	i32 music = -1;
};
// The hooks below are lambdas without captures, so what they record has to lie outside the test
// body.
SLoadRequest LoadRequest;

// A load screen that loads nothing returns to the screen it was reached from: a side's menu, or the main menu for the
// main menu's own Load (once the skirmish set-up, where a game then started with no profile chosen).
TEST_F(FrontEndScreens, LoadGameScreensOpenTheLoadDialogOverTheirPicture)
{
	FrontEndHooks.openSaveLoadDialog = [](i32 load, i32 returnScreen, CDialog* background)
	{
		LoadRequest.load = load;
		LoadRequest.returnScreen = returnScreen;
		LoadRequest.background = background;
	};
	FrontEndHooks.playMusic = [](i32 group) { LoadRequest.music = group; };
	// In the first three cases the music group is the code shifted right by 5: 0x23 gives 1, 0x43
	// gives 2 and 0x63 gives 3. The main menu's 0xA4 does not follow this and expects group 0.
	const struct
	{
		i32 code;
		i32 returnScreen;
		i32 music;
	} cases[] = {{0x23, 0x22, 1}, {0x43, 0x42, 2}, {0x63, 0x62, 3}, {0xA4, 0x00, 0}};
	for (const auto& c : cases)
	{
		LoadRequest = {};
		// A delay is left running on purpose, to show that opening the screen cancels it as well
		// as starting the group's music.
		Interface.musicDelay = 9;
		EXPECT_EQ(ShowFrontEndScreen(c.code), 1);
		EXPECT_EQ(LoadRequest.load, 1) << c.code;
		EXPECT_EQ(LoadRequest.returnScreen, c.returnScreen) << c.code;
		EXPECT_EQ(LoadRequest.music, c.music) << c.code;
		EXPECT_EQ(Interface.musicDelay, 0);
		ASSERT_NE(LoadRequest.background, nullptr);
		EXPECT_EQ(LoadRequest.background, Interface.frontEndScreen) << "the picture is the front end's screen";
		EXPECT_EQ(Interface.frontEndDialog, nullptr);
		EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, static_cast<u32>(c.code));
	}
	// Another screen closes the picture of the last.
	CDialog* last = Interface.frontEndScreen;
	// The extra reference keeps the old dialog alive, so IsOpen() can still be asked after the
	// next screen has replaced it.
	last->AddRef();
	(void)ShowFrontEndScreen(0x42);
	EXPECT_FALSE(last->IsOpen());
	last->Release();
}

TEST_F(FrontEndScreens, TheFilmArchiveOpensOverItsPictureAndReturnsToItsGroup)
{
	GameMode = eModeFrontEnd;
	InstallVideoPlayerHooks();
	EXPECT_NE(FrontEndHooks.screenHandlers[8], nullptr) << "the side's film screen is the player's";
	(void)ShowFrontEndScreen(0x44);
	CDialog* player = Interface.frontEndScreen;
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->GetControl(VideoPlayerList), nullptr) << "the front-end slot holds the player";
	EXPECT_TRUE(VideoPlayerState.flags & VideoPlayerOpen);
	EXPECT_EQ(MusicEnabled, 0) << "the music is off while the player is open";
	for (i32 frame = 0; frame < 6; ++frame)
	{
		(void)BroadcastTimer(0);
	}
	(void)player->SendMessage(DialogButton, VideoPlayerClose, 0);
	// The player is given a few frames after its close button before its state is checked. The
	// change of screen is a separate step, made by HandlePendingFrontEndClose.
	for (i32 frame = 0; frame < 6; ++frame)
	{
		(void)BroadcastTimer(0);
	}
	EXPECT_EQ(VideoPlayerState.flags & VideoPlayerOpen, 0u);
	EXPECT_EQ(MusicEnabled, 1);
	HandlePendingFrontEndClose();
	// The film screen was 0x44, and 0x44 - 2 is 0x42.
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0x42u) << "back to the group's screen two below";
	ASSERT_NE(Interface.frontEndScreen, nullptr);
	EXPECT_EQ(Interface.frontEndScreen->GetControl(VideoPlayerList), nullptr);
	// The player's hooks and state are global, and this fixture's TearDown resets just the
	// front-end hooks itself, so the test puts them back.
	VideoPlayerHooks = {};
	VideoPlayerState.Reset();
}
} // namespace
