// The input poll: records to events (clicks, double clicks, key repeat, drag start), pushed SDL events to records.

#include "platform/Input.h"

#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"

#include <cstring>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
struct SInputEvent
{
	u32 event;
	u32 word; ///< the key word, or x | y << 16 of the point
	u32 modifiers;
};

std::vector<SInputEvent> inputEvents;

i32 RecordInputEvent(u32 event, const void* data, u32 modifiers)
{
	u32 word = 0;
	if (event == InputKeyDown || event == InputKeyUp)
	{
		word = *static_cast<const u32*>(data);
	}
	else
	{
		const CInputPoint* point = static_cast<const CInputPoint*>(data);
		word = static_cast<u32>(point->x) | (static_cast<u32>(point->y) << 16);
	}
	inputEvents.push_back({event, word, modifiers});
	return 1;
}

std::vector<u32> EventCodes()
{
	std::vector<u32> codes;
	for (const SInputEvent& e : inputEvents)
	{
		codes.push_back(e.event);
	}
	return codes;
}

class InputPoll : public ::testing::Test
{
protected:
	void SetUp() override
	{
		inputEvents.clear();
		InputEventHandler = RecordInputEvent;
		std::memset(KeyboardState, 0, sizeof(KeyboardState));
		std::memset(ButtonHistory, 0, sizeof(ButtonHistory));
		KeyRepeatList.SetSize(0, -1, 1);
		InputButtons = 0;
		PointerX = 800;
		PointerY = 800;
		PointerWheel = 0;
		MouseSpeed = 1.0f;
		MouseResolutionFactor = 1.0f;
		InputVersion5 = 1;
	}
	void TearDown() override
	{
		InputEventHandler = nullptr;
		KeyRepeatList.SetSize(0, -1, 1);
	}

	static void Button(u32 button, bool down, u32 time)
	{
		HandleMouseRecord({MouseOffsetButton0 + button, down ? 0x80u : 0u, time, 0});
	}
	static void MoveX(i32 delta, u32 time) { HandleMouseRecord({MouseOffsetX, static_cast<u32>(delta), time, 0}); }
	static void Key(u32 code, bool down, u32 time) { HandleKeyboardRecord({code, down ? 0x80u : 0u, time, 0}); }
};

TEST_F(InputPoll, ClickNeedsAShortPressWithoutMoving)
{
	struct SCase
	{
		u32 heldMs;
		i32 moved; ///< 1/8 pixels between press and release
		bool click;
	};
	const SCase cases[] = {{200, 0, true}, {201, 0, false}, {100, 15, true}, {100, 16, false}, {100, -15, true}};
	u32 time = 1000;
	for (const SCase& c : cases)
	{
		inputEvents.clear();
		std::memset(ButtonHistory, 0, sizeof(ButtonHistory));
		Button(0, true, time);
		MoveX(c.moved, time + 1);
		Button(0, false, time + c.heldMs);
		std::vector<u32> expected = {InputButtonDown, InputButtonUp};
		if (c.click)
		{
			expected.push_back(InputClick);
		}
		EXPECT_EQ(EventCodes(), expected) << "held " << c.heldMs << " ms, moved " << c.moved;
		time += 10000;
	}
}

TEST_F(InputPoll, TwoClicksMakeADoubleClickAndAThirdStartsAPair)
{
	// Right button: its own codes (down 0x204, up 0x205, click 0x211, double 0x206).
	Button(1, true, 1000);
	Button(1, false, 1050);
	MoveX(23, 1100);
	Button(1, true, 1400);
	Button(1, false, 1450);
	Button(1, true, 1460);
	Button(1, false, 1470);
	const std::vector<u32> expected = {0x204, 0x205, 0x211, 0x204, 0x205, 0x211, 0x206, 0x204, 0x205, 0x211};
	EXPECT_EQ(EventCodes(), expected);
	// Points are whole pixels (1/8 units divided by 8); the modifier word carries the held button on the press.
	EXPECT_EQ(inputEvents[0].word, 100u | (100u << 16));
	EXPECT_EQ(inputEvents[0].modifiers, InputRightButton);
	EXPECT_EQ(inputEvents[4].word, 102u | (100u << 16));

	// Too far (24 units) or too late (401 ms) from the last click: no double click.
	inputEvents.clear();
	std::memset(ButtonHistory, 0, sizeof(ButtonHistory));
	Button(0, true, 5000);
	Button(0, false, 5010);
	MoveX(24, 5020);
	Button(0, true, 5100);
	Button(0, false, 5110);
	Button(0, true, 5500);
	Button(0, false, 5511);
	for (const SInputEvent& e : inputEvents)
	{
		EXPECT_NE(e.event, InputDoubleClick);
	}
}

TEST_F(InputPoll, HeldKeyRepeatsAfter400MsThenEvery150)
{
	Key(0x1E, true, 1000); // "a"
	ASSERT_EQ(inputEvents.size(), 1u);
	EXPECT_EQ(inputEvents[0].word, 0x1Eu | ('a' << 8));
	EXPECT_EQ(inputEvents[0].modifiers & InputRepeatBit, 0u);
	struct SStep
	{
		u32 now;
		size_t repeats; ///< repeat events so far
	};
	// The first due time is 1250; a repeat needs 150 ms past it. A late frame sends all missed repeats at once.
	const SStep steps[] = {{1250, 0}, {1399, 0}, {1400, 1}, {1549, 1}, {1550, 2}, {2000, 5}};
	for (const SStep& step : steps)
	{
		RepeatHeldKeys(step.now);
		size_t repeats = 0;
		for (const SInputEvent& e : inputEvents)
		{
			repeats += (e.event == InputKeyDown && (e.modifiers & InputRepeatBit)) ? 1 : 0;
		}
		EXPECT_EQ(repeats, step.repeats) << "at " << step.now;
	}
	// A second press without release keeps one entry; a release ends the repeats.
	Key(0x1E, true, 2010);
	EXPECT_EQ(KeyRepeatList.Count(), 1);
	Key(0x1E, false, 2020);
	EXPECT_EQ(KeyRepeatList.Count(), 0);
	size_t before = inputEvents.size();
	RepeatHeldKeys(5000);
	EXPECT_EQ(inputEvents.size(), before);
}

TEST_F(InputPoll, RepeatListStaysSortedAndDropsReleasedKeys)
{
	for (u32 code : {0x30u, 0x10u, 0x20u})
	{
		Key(code, true, 100);
	}
	ASSERT_EQ(KeyRepeatList.Count(), 3);
	EXPECT_EQ(KeyRepeatList[0].keyWord & 0xFF, 0x10u);
	EXPECT_EQ(KeyRepeatList[2].keyWord & 0xFF, 0x30u);
	// A key that went up without its record (the state says so) is dropped when it falls due.
	KeyboardState[0x20] = 0;
	RepeatHeldKeys(1000);
	EXPECT_EQ(KeyRepeatList.Count(), 2);
}

TEST_F(InputPoll, CharactersAndModifiers)
{
	struct SCase
	{
		u32 code;
		bool shift;
		u16 character;
		u32 ctrl = 0; ///< the Ctrl key held (0x1D left, 0x9D right)
		u32 alt = 0;  ///< the Alt key held
	};
	const SCase cases[] = {
		{0x1C, false, 13},
		{0x0F, false, 9},
		{0x0E, false, 0},
		{0x01, false, 0},
		{0x1E, false, 'a'},
		{0x1E, true, 'A'},
		{0x02, true, '!'},
		{0x39, false, ' '},
		{0xC8, false, 0},
		{0x35, true, '?'},
		// Ctrl with a key types no text (Ctrl+A once typed 'a' into edit boxes); Enter and Tab keep theirs.
		{0x1E, false, 0, 0x1D},
		{0x1E, true, 0, 0x9D},
		{0x02, false, 0, 0x1D},
		{0x39, false, 0, 0x1D},
		{0x1C, false, 13, 0x1D},
		{0x0F, false, 9, 0x1D},
		// Ctrl with Alt is the keyboard's third level, which types.
		{0x1E, false, 'a', 0x1D, 0xB8},
	};
	for (const SCase& c : cases)
	{
		KeyboardState[0x2A] = c.shift ? 0x80 : 0;
		if (c.ctrl)
		{
			KeyboardState[c.ctrl] = 0x80;
		}
		if (c.alt)
		{
			KeyboardState[c.alt] = 0x80;
		}
		EXPECT_EQ(TranslateKey(c.code, 0x80), c.character) << std::hex << c.code << " ctrl " << c.ctrl;
		KeyboardState[c.ctrl] = 0;
		KeyboardState[c.alt] = 0;
	}
	KeyboardState[0x2A] = 0;
	Key(0x1D, true, 10);
	Key(0xB8, true, 20);
	EXPECT_EQ(InputButtons & (InputCtrl | InputAlt), InputCtrl | InputAlt);
	Key(0x1D, false, 30);
	EXPECT_EQ(InputButtons & (InputCtrl | InputAlt), InputAlt);
}

// A window's pointer comes as places across the window: the cursor stands on the same pixel of the game's screen,
// whatever the window's size and the mouse speed, from the screen's first pixel to its last.
TEST_F(InputPoll, APlaceOfTheSystemPointerPutsThePointerOnThatPixelOfTheScreen)
{
	struct SCase
	{
		i32 windowWidth, windowHeight;
		i32 x, y;             ///< the system pointer in the window
		i32 screenX, screenY; ///< where the cursor stands on the 1024 x 768 screen
	};
	const SCase cases[] = {
		{1024, 768, 0, 0, 0, 0},           {1024, 768, 1023, 767, 1023, 767}, {1024, 768, 500, 301, 500, 301},
		{2048, 1536, 1001, 603, 500, 301}, {800, 600, 799, 599, 1023, 767},   {800, 600, 400, 300, 512, 384},
		{1024, 768, -5, 900, 0, 767},
	};
	const i32 savedWidth = GuiScreenWidth;
	const i32 savedHeight = GuiScreenHeight;
	GuiScreenWidth = 1024;
	GuiScreenHeight = 768;
	MouseSpeed = 3.0f;
	MouseResolutionFactor = 12.8f;
	for (const SCase& c : cases)
	{
		HandleMouseRecord({MouseOffsetPlaceX, PlaceOfPixel(c.x, c.windowWidth), 10, 0});
		HandleMouseRecord({MouseOffsetPlaceY, PlaceOfPixel(c.y, c.windowHeight), 10, 0});
		EXPECT_EQ(PointerX / 8, c.screenX) << c.windowWidth << " x " << c.windowHeight << " at " << c.x;
		EXPECT_EQ(PointerY / 8, c.screenY) << c.windowWidth << " x " << c.windowHeight << " at " << c.y;
		EXPECT_EQ(PlacedPointerX, c.screenX);
	}
	EXPECT_TRUE(inputEvents.empty()) << "motion makes no event";
	GuiScreenWidth = savedWidth;
	GuiScreenHeight = savedHeight;
	PlacedPointerX = -1;
	PlacedPointerY = -1;
}

TEST_F(InputPoll, DragStartIsWhereTheButtonWentDown)
{
	i32 x = -1;
	i32 y = -1;
	EXPECT_EQ(GetDragStart(InputLeftButton, &x, &y), 0);
	Button(0, true, 100);
	EXPECT_EQ(GetDragStart(InputLeftButton, &x, &y), 0) << "not moved yet";
	MoveX(40, 110);
	ASSERT_EQ(GetDragStart(InputLeftButton, &x, &y), 1);
	EXPECT_EQ(x, 100);
	EXPECT_EQ(y, 100);
	EXPECT_EQ(GetDragStart(InputRightButton, &x, &y), 0);
	Button(0, false, 120);
	EXPECT_EQ(GetDragStart(InputLeftButton, &x, &y), 0);
}

class InputFromSdl : public InputPoll
{
protected:
	void SetUp() override
	{
		InputPoll::SetUp();
		ASSERT_EQ(InitDirectInput(), 1);
		ASSERT_EQ(AcquireInput(1), 1);
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}
	void TearDown() override
	{
		(void)ShutdownInput();
		InputPoll::TearDown();
	}
	static void PushButton(u8 button, bool down)
	{
		SDL_Event event = {};
		event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		event.button.button = button;
		event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}
	static void PushKey(SDL_Scancode scancode, bool down, bool repeat = false)
	{
		SDL_Event event = {};
		event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		event.key.keysym.scancode = scancode;
		event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		event.key.repeat = repeat ? 1 : 0;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}
	static void PushMotion(i32 dx, i32 dy)
	{
		SDL_Event event = {};
		event.type = SDL_MOUSEMOTION;
		event.motion.xrel = dx;
		event.motion.yrel = dy;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}
};

TEST_F(InputFromSdl, EventsOfBothDevicesArriveInTheOrderTheyHappened)
{
	PushButton(SDL_BUTTON_LEFT, true);
	PushKey(SDL_SCANCODE_RETURN, true);
	PushKey(SDL_SCANCODE_RETURN, true, true); // SDL's own repeat: the poll repeats keys itself
	PushButton(SDL_BUTTON_LEFT, false);
	PushKey(SDL_SCANCODE_RETURN, false);
	PushMotion(16, -8);
	ASSERT_EQ(PollInput(), 0);
	const std::vector<u32> expected = {InputButtonDown, InputKeyDown, InputButtonUp, InputClick, InputKeyUp};
	EXPECT_EQ(EventCodes(), expected);
	EXPECT_EQ(inputEvents[1].word, 0x1Cu | (13u << 8));
	EXPECT_EQ(PointerX, 816);
	EXPECT_EQ(PointerY, 792);
}

TEST_F(InputFromSdl, RecordsCarryDirectInputCodesAndSequenceNumbers)
{
	struct SCase
	{
		SDL_Scancode scancode;
		u32 code;
	};
	const SCase cases[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_Q, 0x10},       {SDL_SCANCODE_A, 0x1E},
						   {SDL_SCANCODE_M, 0x32},      {SDL_SCANCODE_1, 0x02},       {SDL_SCANCODE_0, 0x0B},
						   {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F12, 0x58},     {SDL_SCANCODE_UP, 0xC8},
						   {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_ENTER, 0x9C}};
	for (const SCase& c : cases)
	{
		PushKey(c.scancode, true);
	}
	CInputRecord records[InputBufferSize];
	ASSERT_EQ(ReadKeyboardRecords(records, InputBufferSize), static_cast<i32>(std::size(cases)));
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		EXPECT_EQ(records[i].offset, cases[i].code) << i;
		EXPECT_EQ(records[i].data, 0x80u);
		if (i > 0)
		{
			EXPECT_EQ(records[i].sequence, records[i - 1].sequence + 1);
		}
	}
	u8 state[256];
	ReadKeyState(state);
	EXPECT_EQ(state[0x9D], 0x80);
}

TEST_F(InputFromSdl, AFullBufferLosesItsOldestRecords)
{
	for (i32 i = 0; i < InputBufferSize + 10; ++i)
	{
		PushMotion(i + 1, 0);
	}
	CInputRecord records[InputBufferSize];
	ASSERT_EQ(ReadMouseRecords(records, InputBufferSize), InputBufferSize);
	EXPECT_EQ(static_cast<i32>(records[0].data), 11);
	EXPECT_EQ(ReadMouseRecords(records, InputBufferSize), 0);
}
} // namespace
