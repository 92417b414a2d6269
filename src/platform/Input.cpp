#include "platform/Input.h"

#include "platform/InputSdl.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

namespace
{
/** One device's buffer: a ring of the newest InputBufferSize records. */
struct CRecordRing
{
	CInputRecord records[InputBufferSize];
	i32 first = 0;
	i32 count = 0;

	void Push(const CInputRecord& record)
	{
		if (count == InputBufferSize)
		{
			// The device's own rule: a full buffer loses its oldest record.
			first = (first + 1) % InputBufferSize;
			--count;
		}
		records[(first + count) % InputBufferSize] = record;
		++count;
	}
	i32 Take(CInputRecord* out, i32 max)
	{
		i32 n = 0;
		while (n < max && count > 0)
		{
			out[n++] = records[first];
			first = (first + 1) % InputBufferSize;
			--count;
		}
		return n;
	}
};

bool inputOpen = false;
CRecordRing mouseRing;
CRecordRing keyRing;
u32 nextSequence = 0;
u8 keyState[256];
u32 mouseButtons = 0;
/** The text event that follows a held key's repeat is the repeat's: the toolkit repeats the key and its character. */
bool textOfRepeat = false;
bool typedTextSeen = false;

struct CScancodePair
{
	SDL_Scancode scancode;
	u8 code;
};

/** SDL scan codes of the keys that have a DirectInput code. Letters and digits follow from their rows below. */
constexpr CScancodePair ScancodeTable[] = {
	{SDL_SCANCODE_ESCAPE, 0x01},       {SDL_SCANCODE_MINUS, 0x0C},
	{SDL_SCANCODE_EQUALS, 0x0D},       {SDL_SCANCODE_BACKSPACE, 0x0E},
	{SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_LEFTBRACKET, 0x1A},
	{SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
	{SDL_SCANCODE_LCTRL, 0x1D},        {SDL_SCANCODE_SEMICOLON, 0x27},
	{SDL_SCANCODE_APOSTROPHE, 0x28},   {SDL_SCANCODE_GRAVE, 0x29},
	{SDL_SCANCODE_LSHIFT, 0x2A},       {SDL_SCANCODE_BACKSLASH, 0x2B},
	{SDL_SCANCODE_COMMA, 0x33},        {SDL_SCANCODE_PERIOD, 0x34},
	{SDL_SCANCODE_SLASH, 0x35},        {SDL_SCANCODE_RSHIFT, 0x36},
	{SDL_SCANCODE_KP_MULTIPLY, 0x37},  {SDL_SCANCODE_LALT, 0x38},
	{SDL_SCANCODE_SPACE, 0x39},        {SDL_SCANCODE_CAPSLOCK, 0x3A},
	{SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
	{SDL_SCANCODE_KP_7, 0x47},         {SDL_SCANCODE_KP_8, 0x48},
	{SDL_SCANCODE_KP_9, 0x49},         {SDL_SCANCODE_KP_MINUS, 0x4A},
	{SDL_SCANCODE_KP_4, 0x4B},         {SDL_SCANCODE_KP_5, 0x4C},
	{SDL_SCANCODE_KP_6, 0x4D},         {SDL_SCANCODE_KP_PLUS, 0x4E},
	{SDL_SCANCODE_KP_1, 0x4F},         {SDL_SCANCODE_KP_2, 0x50},
	{SDL_SCANCODE_KP_3, 0x51},         {SDL_SCANCODE_KP_0, 0x52},
	{SDL_SCANCODE_KP_PERIOD, 0x53},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
	{SDL_SCANCODE_F11, 0x57},          {SDL_SCANCODE_F12, 0x58},
	{SDL_SCANCODE_KP_ENTER, 0x9C},     {SDL_SCANCODE_RCTRL, 0x9D},
	{SDL_SCANCODE_KP_DIVIDE, 0xB5},    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
	{SDL_SCANCODE_RALT, 0xB8},         {SDL_SCANCODE_PAUSE, 0xC5},
	{SDL_SCANCODE_HOME, 0xC7},         {SDL_SCANCODE_UP, 0xC8},
	{SDL_SCANCODE_PAGEUP, 0xC9},       {SDL_SCANCODE_LEFT, 0xCB},
	{SDL_SCANCODE_RIGHT, 0xCD},        {SDL_SCANCODE_END, 0xCF},
	{SDL_SCANCODE_DOWN, 0xD0},         {SDL_SCANCODE_PAGEDOWN, 0xD1},
	{SDL_SCANCODE_INSERT, 0xD2},       {SDL_SCANCODE_DELETE, 0xD3},
	{SDL_SCANCODE_LGUI, 0xDB},         {SDL_SCANCODE_RGUI, 0xDC},
	{SDL_SCANCODE_APPLICATION, 0xDD},
};

/** The character rows of the layout: the first DirectInput code of the row and its keys, plain and shifted. */
struct CLayoutRow
{
	u8 firstCode;
	const char* plain;
	const char* shifted;
};
constexpr CLayoutRow LayoutRows[] = {
	{0x02, "1234567890-=", "!@#$%^&*()_+"},
	{0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
	{0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
	{0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
	{0x37, "*", "*"},
	{0x39, " ", " "},
	{0x47, "789-456+1230.", "789-456+1230."},
	{0xB5, "/", "/"},
};

u8 CodeOfScancode(SDL_Scancode scancode)
{
	if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
	{
		return static_cast<u8>(0x3B + (scancode - SDL_SCANCODE_F1));
	}
	if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
	{
		return static_cast<u8>(0x02 + (scancode - SDL_SCANCODE_1));
	}
	if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
	{
		// Letters by their place in the layout rows.
		char letter = static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
		for (i32 row = 1; row <= 3; ++row)
		{
			const char* found = std::strchr(LayoutRows[row].plain, letter);
			if (found)
			{
				return static_cast<u8>(LayoutRows[row].firstCode + (found - LayoutRows[row].plain));
			}
		}
		return 0;
	}
	for (const CScancodePair& pair : ScancodeTable)
	{
		if (pair.scancode == scancode)
		{
			return pair.code;
		}
	}
	return 0;
}

void Record(CRecordRing& ring, u32 offset, u32 data, u32 timeStamp)
{
	ring.Push({offset, data, timeStamp, nextSequence++});
}

/** Records where the system pointer stands in @p window: pixel (@p x, @p y) of its client area. */
void RecordPlace(SDL_Window* window, i32 x, i32 y, u32 timeStamp)
{
	i32 width = 0;
	i32 height = 0;
	SDL_GetWindowSize(window, &width, &height);
	Record(mouseRing, MouseOffsetPlaceX, PlaceOfPixel(x, width), timeStamp);
	Record(mouseRing, MouseOffsetPlaceY, PlaceOfPixel(y, height), timeStamp);
}

/** Shift, Ctrl, Alt, CapsLock and the system keys: a tool that types a letter may hold one, which types nothing. */
bool IsModifierCode(u32 code)
{
	for (u32 modifier : {0x2Au, 0x36u, 0x1Du, 0x9Du, 0x38u, 0xB8u, 0x3Au, 0xDBu, 0xDCu})
	{
		if (code == modifier)
		{
			return true;
		}
	}
	return false;
}

/** The next character of UTF-8 @p text, moving past it; U+FFFD for a broken sequence. */
char32_t NextCodePoint(const char*& text)
{
	const u8 lead = static_cast<u8>(*text++);
	const i32 extra = lead < 0x80             ? 0
					  : (lead & 0xE0) == 0xC0 ? 1
					  : (lead & 0xF0) == 0xE0 ? 2
					  : (lead & 0xF8) == 0xF0 ? 3
											  : -1;
	if (extra < 0)
	{
		return 0xFFFD;
	}
	char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
	for (i32 i = 0; i < extra; ++i)
	{
		if ((static_cast<u8>(*text) & 0xC0) != 0x80)
		{
			return 0xFFFD;
		}
		c = (c << 6) | (static_cast<u8>(*text++) & 0x3F);
	}
	return c;
}

/**
 * Text the desktop typed: its first character goes with the key press just recorded, when that press has none yet;
 * the rest, or all of it without such a press, as presses of key code 0.
 */
void TakeTypedText(const char* text, u32 timeStamp)
{
	typedTextSeen = true;
	while (*text != 0)
	{
		const u32 typed =
			KeyTypedBit | (static_cast<u32>(static_cast<u8>(UnicodeToWindows1252(NextCodePoint(text)))) << 8);
		CInputRecord* last =
			keyRing.count > 0 ? &keyRing.records[(keyRing.first + keyRing.count - 1) % InputBufferSize] : nullptr;
		if (last != nullptr && last->offset != 0 && last->data == 0x80 && !IsModifierCode(last->offset))
		{
			last->data |= typed;
			continue;
		}
		Record(keyRing, 0, 0x80 | typed, timeStamp);
		Record(keyRing, 0, typed, timeStamp);
	}
}

void Translate(const SDL_Event& event)
{
	switch (event.type)
	{
	case SDL_MOUSEMOTION:
	{
		// In a window the pointer is the desktop's: where it stands counts. Motion put on the queue by the program
		// itself names no window and comes as counts, as the exclusive mouse's.
		SDL_Window* window = event.motion.windowID != 0 ? SDL_GetWindowFromID(event.motion.windowID) : nullptr;
		if (window != nullptr && SDL_GetRelativeMouseMode() == SDL_FALSE)
		{
			RecordPlace(window, event.motion.x, event.motion.y, event.motion.timestamp);
			break;
		}
		if (event.motion.xrel != 0)
		{
			Record(mouseRing, MouseOffsetX, static_cast<u32>(event.motion.xrel), event.motion.timestamp);
		}
		if (event.motion.yrel != 0)
		{
			Record(mouseRing, MouseOffsetY, static_cast<u32>(event.motion.yrel), event.motion.timestamp);
		}
		break;
	}
	case SDL_MOUSEWHEEL:
		// One notch is 120 units, as the wheel axis of the mouse device counts.
		Record(mouseRing, MouseOffsetWheel, static_cast<u32>(event.wheel.y * 120), event.wheel.timestamp);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		u32 button = event.button.button == SDL_BUTTON_LEFT     ? 0
					 : event.button.button == SDL_BUTTON_RIGHT  ? 1
					 : event.button.button == SDL_BUTTON_MIDDLE ? 2
																: 3;
		if (button == 3)
		{
			break;
		}
		u32 down = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
		mouseButtons = down ? (mouseButtons | (1u << button)) : (mouseButtons & ~(1u << button));
		Record(mouseRing, MouseOffsetButton0 + button, down, event.button.timestamp);
		break;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP:
	{
		textOfRepeat = event.type == SDL_KEYDOWN && event.key.repeat != 0;
		if (event.key.repeat)
		{
			break;
		}
		u8 code = CodeOfScancode(event.key.keysym.scancode);
		if (code == 0)
		{
			break;
		}
		u32 down = event.type == SDL_KEYDOWN ? 0x80 : 0;
		keyState[code] = static_cast<u8>(down);
		Record(keyRing, code, down, event.key.timestamp);
		break;
	}
	case SDL_TEXTINPUT:
		if (!textOfRepeat)
		{
			TakeTypedText(event.text.text, event.text.timestamp);
		}
		textOfRepeat = false;
		break;
	default:
		break;
	}
}

/** The range of SDL event types that the input layer reads. */
constexpr Uint32 FirstInputEvent = SDL_KEYDOWN;
constexpr Uint32 LastInputEvent = SDL_MOUSEWHEEL;

/**
 * Moves the input events waiting in SDL's queue into the buffers; other events stay queued for the window layer's
 * pump (platform/Window.h), which hands over the input events it meets on its way (TakeInputEvent), so that the two
 * readers of the one queue keep every event and its order.
 */
void Drain()
{
	SDL_PumpEvents();
	SDL_Event events[64];
	for (;;)
	{
		int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, FirstInputEvent, LastInputEvent);
		if (n <= 0)
		{
			return;
		}
		for (int i = 0; i < n; ++i)
		{
			Translate(events[i]);
		}
	}
}
} // namespace

bool IsInputEvent(const SDL_Event& event)
{
	return event.type >= FirstInputEvent && event.type <= LastInputEvent;
}

void TakeInputEvent(const SDL_Event& event)
{
	if (inputOpen && IsInputEvent(event))
	{
		Translate(event);
	}
}

i32 OpenInput()
{
	if (!SDL_WasInit(SDL_INIT_EVENTS) && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		return 0;
	}
	inputOpen = true;
	mouseRing = CRecordRing();
	keyRing = CRecordRing();
	std::memset(keyState, 0, sizeof(keyState));
	mouseButtons = 0;
	textOfRepeat = false;
	typedTextSeen = false;
	return 1;
}

bool IsTypedTextSeen()
{
	return typedTextSeen;
}

void CloseInput()
{
	inputOpen = false;
}

void CaptureMouse(i32 capture)
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
	{
		return;
	}
	SDL_Window* focus = SDL_GetKeyboardFocus();
	const bool fullScreen = focus != nullptr && (SDL_GetWindowFlags(focus) & SDL_WINDOW_FULLSCREEN) != 0;
	(void)SDL_SetRelativeMouseMode(capture != 0 && fullScreen ? SDL_TRUE : SDL_FALSE);
	(void)SDL_ShowCursor(capture != 0 ? SDL_DISABLE : SDL_ENABLE);
	SDL_Window* under = SDL_GetMouseFocus();
	if (capture != 0 && !fullScreen && under != nullptr && inputOpen)
	{
		i32 x = 0;
		i32 y = 0;
		(void)SDL_GetMouseState(&x, &y);
		RecordPlace(under, x, y, SDL_GetTicks());
	}
}

void PlaceSystemPointer(u32 placeX, u32 placeY)
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetRelativeMouseMode() != SDL_FALSE)
	{
		return;
	}
	SDL_Window* window = SDL_GetMouseFocus();
	if (window == nullptr)
	{
		return;
	}
	i32 width = 0;
	i32 height = 0;
	SDL_GetWindowSize(window, &width, &height);
	SDL_WarpMouseInWindow(window, static_cast<i32>(static_cast<i64>(placeX) * width / PointerPlaceRange),
						  static_cast<i32>(static_cast<i64>(placeY) * height / PointerPlaceRange));
}

i32 ReadMouseRecords(CInputRecord* out, i32 max)
{
	if (!inputOpen)
	{
		return -1;
	}
	Drain();
	return mouseRing.Take(out, max);
}

i32 ReadKeyboardRecords(CInputRecord* out, i32 max)
{
	if (!inputOpen)
	{
		return -1;
	}
	Drain();
	return keyRing.Take(out, max);
}

void ReadKeyState(u8 state[256])
{
	std::memcpy(state, keyState, sizeof(keyState));
}

u32 ReadMouseButtons()
{
	return mouseButtons;
}

u32 InputTickCount()
{
	return SDL_GetTicks();
}

u32 PlaceOfPixel(i32 at, i32 extent)
{
	if (extent <= 0)
	{
		return 0;
	}
	const i64 pixel = std::clamp(at, 0, extent - 1);
	return static_cast<u32>((2 * pixel + 1) * (PointerPlaceRange / 2) / extent);
}

u16 KeyCodeToCharacter(u8 code, i32 shift, i32 capsLock)
{
	switch (code)
	{
	case 0x01:
		return 27;
	case 0x0E:
		return 8;
	case 0x0F:
		return 9;
	case 0x1C:
	case 0x9C:
		return 13;
	default:
		break;
	}
	for (const CLayoutRow& row : LayoutRows)
	{
		u32 length = static_cast<u32>(std::strlen(row.plain));
		if (code >= row.firstCode && code < row.firstCode + length)
		{
			u32 index = code - row.firstCode;
			char plain = row.plain[index];
			bool letter = plain >= 'a' && plain <= 'z';
			// CapsLock turns letters only, and Shift turns them back.
			bool upper = letter ? ((shift != 0) != (capsLock != 0)) : shift != 0;
			return static_cast<u8>(upper ? row.shifted[index] : plain);
		}
	}
	return 0;
}
