// The main loop's own event pump and the input poll together: events on the window system's real queue reach the
// game through RunMainLoop, as a player's keys and clicks do. Guards the pump that took every event off the queue
// and kept only the quit request, so that no key or click ever reached the game.

#include "app/MainLoop.h"
#include "app/SessionCommands.h"
#include "base/Console.h"
#include "gui/KeyboardState.h"
#include "platform/Window.h"

#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
struct SSeen
{
	u32 event;
	i32 x;
	i32 y;
	u32 key;
	u32 character; ///< bits 8-15 of the key word
};
std::vector<SSeen> Seen;
u32 Frames = 0;
/** Events put on the queue by the frame of that number (counted from 1), before the poll of the next frame. */
u32 PushAtFrame = 0;
void (*PushLater)() = nullptr;

i32 RecordEvent(u32 event, const void* data, u32)
{
	SSeen seen = {event, 0, 0, 0, 0};
	if (event == InputKeyDown || event == InputKeyUp)
	{
		seen.key = *static_cast<const u32*>(data) & 0xFF;
		seen.character = (*static_cast<const u32*>(data) >> 8) & 0xFF;
	}
	else
	{
		seen.x = static_cast<const CInputPoint*>(data)->x;
		seen.y = static_cast<const CInputPoint*>(data)->y;
	}
	Seen.push_back(seen);
	return 1;
}

/** The game's frame as far as input goes: the poll, then "Quit" after the fourth frame. */
void PollingFrame()
{
	++Frames;
	(void)PollInput();
	if (Frames == PushAtFrame && PushLater)
	{
		PushLater();
	}
	if (Frames == 4)
	{
		(void)GetConsole()->ExecuteConsoleLine("Quit");
	}
}

void Push(const SDL_Event& event)
{
	SDL_Event copy = event;
	ASSERT_EQ(SDL_PushEvent(&copy), 1);
}

void PushKey(SDL_Scancode scancode, bool down)
{
	SDL_Event event = {};
	event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.keysym.scancode = scancode;
	event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	Push(event);
}

void PushText(const char* utf8)
{
	SDL_Event event = {};
	event.type = SDL_TEXTINPUT;
	SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
	Push(event);
}

void PushButton(u8 button, bool down)
{
	SDL_Event event = {};
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.button = button;
	event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	Push(event);
}

void PushMotion(i32 dx, i32 dy)
{
	SDL_Event event = {};
	event.type = SDL_MOUSEMOTION;
	event.motion.xrel = dx;
	event.motion.yrel = dy;
	Push(event);
}

void PushWheel(i32 notches)
{
	SDL_Event event = {};
	event.type = SDL_MOUSEWHEEL;
	event.wheel.y = notches;
	Push(event);
}

void PushWindowEvent(u8 what)
{
	SDL_Event event = {};
	event.type = SDL_WINDOWEVENT;
	event.window.event = what;
	Push(event);
}

class MainLoopInputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		window = CreateMainWindow("Input", 320, 240);
		ASSERT_NE(window, nullptr);
		CreateConsole();
		RegisterSessionCommands();
		ASSERT_EQ(StartInput(), 1);
		ASSERT_EQ(AcquireInput(1), 1);
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		InputEventHandler = &RecordEvent;
		PointerX = 0;
		PointerY = 0;
		PointerWheel = 0;
		MouseSpeed = 1.0f;
		MouseResolutionFactor = 1.0f;
		Seen.clear();
		Frames = 0;
		PushAtFrame = 0;
		PushLater = nullptr;
	}
	void TearDown() override
	{
		InputEventHandler = nullptr;
		(void)ShutdownInput();
		DestroyConsole();
		DestroyMainWindow(window);
	}
	WindowHandle window = nullptr;
};

TEST_F(MainLoopInputTest, KeysClicksMotionAndWheelReachTheGameInOrderThroughTheLoopsPump)
{
	// Window events among the input: the window takes them, the input keeps its order.
	PushWindowEvent(SDL_WINDOWEVENT_SHOWN);
	PushMotion(80, 40);
	PushKey(SDL_SCANCODE_F1, true);
	PushButton(SDL_BUTTON_LEFT, true);
	PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
	PushKey(SDL_SCANCODE_F1, false);
	PushButton(SDL_BUTTON_LEFT, false);
	PushWheel(2);
	PushButton(SDL_BUTTON_RIGHT, true);
	PushButton(SDL_BUTTON_RIGHT, false);
	// And events that arrive while the loop runs, between two frames.
	PushAtFrame = 2;
	PushLater = []
	{
		PushMotion(-16, 8);
		PushKey(SDL_SCANCODE_ESCAPE, true);
		PushKey(SDL_SCANCODE_ESCAPE, false);
	};

	CMainLoopHooks hooks;
	hooks.frame = &PollingFrame;
	EXPECT_EQ(RunMainLoop(hooks), 4u);

	const std::vector<u32> events = {InputKeyDown,        InputButtonDown,   InputKeyUp,     InputButtonUp, InputClick,
									 InputButtonDown + 3, InputButtonUp + 3, InputClick + 1, InputKeyDown,  InputKeyUp};
	std::vector<u32> seenEvents;
	for (const SSeen& seen : Seen)
	{
		seenEvents.push_back(seen.event);
	}
	ASSERT_EQ(seenEvents, events);
	EXPECT_EQ(Seen[0].key, 0x3Bu) << "F1";
	EXPECT_EQ(Seen[1].x, 10) << "80 counts of 1/8 pixel";
	EXPECT_EQ(Seen[1].y, 5);
	EXPECT_EQ(Seen[8].key, 0x01u) << "Escape";
	EXPECT_EQ(PointerWheel, 240) << "two notches of 120";
	EXPECT_EQ(PointerX, 64);
	EXPECT_EQ(PointerY, 48);
}

TEST_F(MainLoopInputTest, TheQuitRequestStillEndsTheLoopAndTheInputBeforeItIsKept)
{
	PushKey(SDL_SCANCODE_A, true);
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	Push(quit);
	CMainLoopHooks hooks;
	hooks.frame = &PollingFrame;
	EXPECT_EQ(RunMainLoop(hooks), 0u);
	EXPECT_EQ(PollInput(), 0);
	ASSERT_EQ(Seen.size(), 1u);
	EXPECT_EQ(Seen[0].event, InputKeyDown);
	EXPECT_EQ(Seen[0].key, 0x1Eu);
}

TEST_F(MainLoopInputTest, TheDesktopsLayoutAndInputMethodMakeTheTypedCharacters)
{
	// A German layout: the key in the place of the US "y" types "z", the one of "-" types "ß"; a dead key types
	// nothing; an input method's text comes without a key of its own; a character outside the code page shows as "?".
	// The US table of key codes turned these into "y", "-" and "`", and dropped the rest.
	PushKey(SDL_SCANCODE_Y, true);
	PushText("z");
	PushKey(SDL_SCANCODE_Y, false);
	PushKey(SDL_SCANCODE_MINUS, true);
	PushText("\xC3\x9F");
	PushKey(SDL_SCANCODE_MINUS, false);
	PushKey(SDL_SCANCODE_GRAVE, true);
	PushKey(SDL_SCANCODE_GRAVE, false);
	PushText("\xC3\x98\xE4\xB8\xAD");
	// A held key's repeat and its text: the toolkit repeats the key itself, so the text is not typed twice.
	PushKey(SDL_SCANCODE_A, true);
	PushText("a");
	SDL_Event repeat = {};
	repeat.type = SDL_KEYDOWN;
	repeat.key.keysym.scancode = SDL_SCANCODE_A;
	repeat.key.state = SDL_PRESSED;
	repeat.key.repeat = 1;
	Push(repeat);
	PushText("a");
	PushKey(SDL_SCANCODE_A, false);
	PushKey(SDL_SCANCODE_RETURN, true);
	PushKey(SDL_SCANCODE_RETURN, false);

	CMainLoopHooks hooks;
	hooks.frame = &PollingFrame;
	EXPECT_EQ(RunMainLoop(hooks), 4u);

	std::vector<std::pair<u32, u32>> downs;
	for (const SSeen& seen : Seen)
	{
		if (seen.event == InputKeyDown)
		{
			downs.emplace_back(seen.key, seen.character);
		}
	}
	const std::vector<std::pair<u32, u32>> expected = {{0x15, 'z'}, {0x0C, 0xDF}, {0x29, 0}, {0x00, 0xD8},
													   {0x00, '?'}, {0x1E, 'a'},  {0x1C, 13}};
	EXPECT_EQ(downs, expected);
}

TEST_F(MainLoopInputTest, TheCloseButtonAsksThroughItsHandlerAndAnInterruptStillQuits)
{
	static i32 asked = 0;
	asked = 0;
	SetWindowCloseHandler([] { ++asked; });
	PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
	CMainLoopHooks hooks;
	hooks.frame = &PollingFrame;
	EXPECT_EQ(RunMainLoop(hooks), 4u) << "the game goes on while the question shows";
	EXPECT_EQ(asked, 1);

	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	Push(quit);
	Frames = 0;
	EXPECT_EQ(RunMainLoop(hooks), 0u) << "Ctrl+C ends the game without a question";
	EXPECT_EQ(asked, 1);

	// Without a handler (setup's windows, a program before its interface) the close button ends the program.
	SetWindowCloseHandler(nullptr);
	PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
	Frames = 0;
	EXPECT_EQ(RunMainLoop(hooks), 0u);
}
} // namespace
