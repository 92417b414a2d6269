#include "gui/KeyboardState.h"

#include "gui/WindowManager.h"
#include "platform/Input.h"
#include "world/TakeOutAt.h"

#include <cstring>

u8 KeyboardState[256];

i32 (*InputEventHandler)(u32 event, const void* data, u32 modifiers) = nullptr;

u32 InputActiveFlags = 0;
i32 InputVersion5 = 0;
u32 MouseCapabilities = 0;
float MouseSpeed = 1.0f;
float MouseResolutionFactor = 1.0f;
u32 InputButtons = 0;
CButtonHistory ButtonHistory[3];
u32 LastKeyWord = 0;
CDynArray<CKeyRepeat> KeyRepeatList;
i32 PlacedPointerX = -1;
i32 PlacedPointerY = -1;

namespace
{
bool devicesOpen = false;
/** CapsLock's toggle, flipped by each press of the key while acquired. */
bool capsLockOn = false;

void Send(u32 event, const void* data, u32 modifiers)
{
	if (InputEventHandler)
	{
		(void)InputEventHandler(event, data, modifiers);
	}
}

i32 Distance(i32 a, i32 b)
{
	return a > b ? a - b : b - a;
}

/** The repeat entry of key @p code, or the index it would be inserted at, by halving. */
i32 FindRepeat(u32 code, bool& found)
{
	i32 low = 0;
	i32 high = KeyRepeatList.Count();
	while (low < high)
	{
		i32 middle = (low + high) / 2;
		u32 entryCode = KeyRepeatList[middle].keyWord & 0xFF;
		if (entryCode == code)
		{
			found = true;
			return middle;
		}
		if (entryCode < code)
		{
			low = middle + 1;
		}
		else
		{
			high = middle;
		}
	}
	found = false;
	return low;
}

/** The pointer position in 1/8 pixel of place @p place across a screen of @p extent pixels. */
i32 PixelOfPlace(u32 place, i32 extent)
{
	const i64 eighths = static_cast<i64>(place < PointerPlaceRange ? place : PointerPlaceRange - 1) * extent * 8;
	return static_cast<i32>(eighths / PointerPlaceRange);
}

void RemoveRepeatAt(i32 index)
{
	TakeOutAt(KeyRepeatList, index);
}

void ArmRepeat(u32 keyWord, u32 dueTime)
{
	bool found = false;
	i32 index = FindRepeat(keyWord & 0xFF, found);
	if (found)
	{
		KeyRepeatList[index] = {keyWord, dueTime};
		return;
	}
	i32 count = KeyRepeatList.Count();
	KeyRepeatList.SetSize(count + 1, -1, 0);
	std::memmove(&KeyRepeatList[index + 1], &KeyRepeatList[index],
				 sizeof(CKeyRepeat) * static_cast<std::size_t>(count - index));
	KeyRepeatList[index] = {keyWord, dueTime};
}

void DisarmRepeat(u32 code)
{
	bool found = false;
	i32 index = FindRepeat(code, found);
	if (found)
	{
		RemoveRepeatAt(index);
	}
}

/** Shift, Ctrl and Alt from either key of the pair, as KeyboardState shows them. */
u32 ModifiersFromKeys()
{
	u32 word = 0;
	if ((KeyboardState[0x2A] | KeyboardState[0x36]) & 0x80)
	{
		word |= InputShift;
	}
	if ((KeyboardState[0x1D] | KeyboardState[0x9D]) & 0x80)
	{
		word |= InputCtrl;
	}
	if ((KeyboardState[0x38] | KeyboardState[0xB8]) & 0x80)
	{
		word |= InputAlt;
	}
	return word;
}

void ReloadState()
{
	ReadKeyState(KeyboardState);
	u32 buttons = ReadMouseButtons();
	InputButtons = ModifiersFromKeys() | ((buttons & 1) ? InputLeftButton : 0) |
				   ((buttons & 2) ? InputRightButton : 0) | ((buttons & 4) ? InputMiddleButton : 0);
}
} // namespace

i32 StartInput()
{
	return InitDirectInput();
}

i32 InitDirectInput()
{
	if (!OpenInput())
	{
		return 0;
	}
	devicesOpen = true;
	InputVersion5 = 1;
	// Three axes (x, y, wheel) and three buttons.
	MouseCapabilities = (3u << 2) | 3u;
	capsLockOn = false;
	if (InputActiveFlags & 1)
	{
		(void)AcquireInput(1);
	}
	return 1;
}

i32 ShutdownInput()
{
	(void)AcquireInput(0);
	if (devicesOpen)
	{
		CloseInput();
	}
	devicesOpen = false;
	return 1;
}

i32 AcquireInput(i32 active)
{
	if (!devicesOpen)
	{
		return 0;
	}
	if (active)
	{
		// An unacquired device buffers nothing: what came while the program was inactive is dropped, not played.
		if (!(InputActiveFlags & 1))
		{
			static CInputRecord dropped[InputBufferSize];
			while (ReadMouseRecords(dropped, InputBufferSize) == InputBufferSize)
			{
			}
			while (ReadKeyboardRecords(dropped, InputBufferSize) == InputBufferSize)
			{
			}
		}
		// The mouse is the program's while acquired; in a window the place of the system pointer comes first.
		CaptureMouse(1);
		InputActiveFlags |= 1;
		KeyRepeatList.SetSize(0, -1, 0);
		ReloadState();
	}
	else
	{
		CaptureMouse(0);
		InputActiveFlags &= ~1u;
		KeyRepeatList.SetSize(0, -1, 1);
	}
	return 1;
}

i32 PollInput()
{
	if (!(InputActiveFlags & 1))
	{
		return 0;
	}
	// Where the program moved the pointer itself since the last place of the system pointer (a drag that keeps it
	// on its start, a clamp), the system pointer follows, so that the two stay one.
	if (PlacedPointerX >= 0 && (PointerX / 8 != PlacedPointerX || PointerY / 8 != PlacedPointerY) &&
		GuiScreenWidth > 0 && GuiScreenHeight > 0)
	{
		PlacedPointerX = PointerX / 8;
		PlacedPointerY = PointerY / 8;
		PlaceSystemPointer(PlaceOfPixel(PlacedPointerX, GuiScreenWidth), PlaceOfPixel(PlacedPointerY, GuiScreenHeight));
	}
	static CInputRecord mouseRecords[InputBufferSize];
	static CInputRecord keyRecords[InputBufferSize];
	i32 mouseCount = ReadMouseRecords(mouseRecords, InputBufferSize);
	if (mouseCount < 0)
	{
		return 1;
	}
	i32 keyCount = ReadKeyboardRecords(keyRecords, InputBufferSize);
	if (keyCount < 0)
	{
		return 2;
	}
	// Merge by sequence number; the signed difference keeps the order across a wrap of the counter.
	i32 m = 0;
	i32 k = 0;
	for (;;)
	{
		while (m < mouseCount &&
			   (k >= keyCount || static_cast<i32>(mouseRecords[m].sequence - keyRecords[k].sequence) < 0))
		{
			HandleMouseRecord(mouseRecords[m++]);
		}
		if (k >= keyCount)
		{
			break;
		}
		HandleKeyboardRecord(keyRecords[k++]);
	}
	ReadKeyState(KeyboardState);
	RepeatHeldKeys(InputTickCount());
	return 0;
}

void HandleMouseRecord(const CInputRecord& record)
{
	i32 delta = static_cast<i32>(record.data);
	switch (record.offset)
	{
	case MouseOffsetX:
		PointerX += static_cast<i32>(static_cast<float>(delta) * MouseSpeed * MouseResolutionFactor);
		return;
	case MouseOffsetY:
		PointerY += static_cast<i32>(static_cast<float>(delta) * MouseSpeed * MouseResolutionFactor);
		return;
	case MouseOffsetWheel:
		PointerWheel += delta;
		return;
	case MouseOffsetPlaceX:
		PointerX = PixelOfPlace(record.data, GuiScreenWidth);
		PlacedPointerX = PointerX / 8;
		return;
	case MouseOffsetPlaceY:
		PointerY = PixelOfPlace(record.data, GuiScreenHeight);
		PlacedPointerY = PointerY / 8;
		return;
	case MouseOffsetButton0:
	case MouseOffsetButton1:
	case MouseOffsetButton2:
		break;
	default:
		return;
	}
	static constexpr u32 ButtonBits[3] = {InputLeftButton, InputRightButton, InputMiddleButton};
	u32 b = record.offset - MouseOffsetButton0;
	bool down = (record.data & 0x80) != 0;
	InputButtons = down ? (InputButtons | ButtonBits[b]) : (InputButtons & ~ButtonBits[b]);
	CInputPoint point = {PointerX / 8, PointerY / 8, PointerWheel};
	CButtonHistory& history = ButtonHistory[b];
	if (down)
	{
		Send(InputButtonDown + 3 * b, &point, InputButtons);
		history.pressTime = record.timeStamp;
		history.pressX = PointerX;
		history.pressY = PointerY;
		history.pressWheel = PointerWheel;
		return;
	}
	Send(InputButtonUp + 3 * b, &point, InputButtons);
	if (record.timeStamp - history.pressTime > ClickMaxTime || Distance(PointerX, history.pressX) >= ClickMaxMove ||
		Distance(PointerY, history.pressY) >= ClickMaxMove ||
		Distance(PointerWheel, history.pressWheel) >= ClickMaxWheel)
	{
		return;
	}
	Send(InputClick + b, &point, InputButtons);
	if (history.clickTime != 0 && record.timeStamp - history.clickTime <= DoubleClickMaxTime &&
		Distance(PointerX, history.clickX) < DoubleClickMaxMove &&
		Distance(PointerY, history.clickY) < DoubleClickMaxMove &&
		Distance(PointerWheel, history.clickWheel) < ClickMaxWheel)
	{
		Send(InputDoubleClick + 3 * b, &point, InputButtons);
		// A third click starts a new pair.
		history.clickTime = 0;
		return;
	}
	history.clickTime = record.timeStamp;
	history.clickX = PointerX;
	history.clickY = PointerY;
	history.clickWheel = PointerWheel;
}

void HandleKeyboardRecord(const CInputRecord& record)
{
	u32 code = record.offset & 0xFF;
	KeyboardState[code] = static_cast<u8>(record.data);
	u32 keyWord = code | (static_cast<u32>(TranslateKey(code, record.data)) << 8);
	LastKeyWord = keyWord;
	u32 dueTime = (InputVersion5 ? record.timeStamp : InputTickCount()) + KeyRepeatDelay;
	bool down = (record.data & 0x80) != 0;
	u32 bit = 0;
	switch (code)
	{
	case 0x2A:
	case 0x36:
		bit = InputShift;
		break;
	case 0x1D:
	case 0x9D:
		bit = InputCtrl;
		break;
	case 0x38:
	case 0xB8:
		bit = InputAlt;
		break;
	case 0x3A:
		capsLockOn = down ? !capsLockOn : capsLockOn;
		break;
	default:
		break;
	}
	InputButtons = down ? (InputButtons | bit) : (InputButtons & ~bit);
	if (down)
	{
		Send(InputKeyDown, &keyWord, InputButtons);
		ArmRepeat(keyWord, dueTime);
	}
	else
	{
		Send(InputKeyUp, &keyWord, InputButtons);
		DisarmRepeat(code);
	}
}

void RepeatHeldKeys(u32 now)
{
	for (i32 i = KeyRepeatList.Count() - 1; i >= 0; --i)
	{
		if (i >= KeyRepeatList.Count() || static_cast<i32>(now - KeyRepeatList[i].dueTime) < 0)
		{
			continue;
		}
		CKeyRepeat entry = KeyRepeatList[i];
		if (!(KeyboardState[entry.keyWord & 0xFF] & 0x80))
		{
			RemoveRepeatAt(i);
			continue;
		}
		u32 n = (now - entry.dueTime) / KeyRepeatInterval;
		KeyRepeatList[i].dueTime = entry.dueTime + n * KeyRepeatInterval;
		for (u32 r = 0; r < n; ++r)
		{
			u32 keyWord = entry.keyWord;
			Send(InputKeyDown, &keyWord, InputButtons | InputRepeatBit);
		}
	}
}

u16 TranslateKey(u32 code, u32 data)
{
	u32 shift = (KeyboardState[0x2A] | KeyboardState[0x36]) & 0x80;
	u16 character = KeyCodeToCharacter(static_cast<u8>(code), shift != 0, capsLockOn) & 0xFF;
	// The desktop's keyboard layout and input method make the text: the key's own character when it typed one, and
	// none for a key that typed nothing there (a dead key, a letter key on another layout's place). Enter, Tab,
	// Backspace and Escape keep their control characters. Without text from the desktop (keys put on the queue by
	// the program) the key code gives the character.
	if (data & KeyTypedBit)
	{
		character = static_cast<u16>((data >> 8) & 0xFF);
	}
	else if (IsTypedTextSeen() && character > 0x1F)
	{
		character = 0;
	}
	// With Ctrl (and no Alt) a key makes a control character, which is no text: Ctrl+A types nothing into a box.
	const bool ctrl = ((KeyboardState[0x1D] | KeyboardState[0x9D]) & 0x80) != 0;
	const bool alt = ((KeyboardState[0x38] | KeyboardState[0xB8]) & 0x80) != 0;
	if (ctrl && !alt && character > 0x1F)
	{
		return 0;
	}
	if (character > 0x1F)
	{
		return character;
	}
	return (code == 0x1C || code == 0x0F) ? character : 0;
}

i32 GetDragStart(u32 mask, i32* x, i32* y)
{
	i32 b = mask == InputLeftButton ? 0 : mask == InputRightButton ? 1 : mask == InputMiddleButton ? 2 : -1;
	if (b < 0 || !(InputButtons & mask))
	{
		return 0;
	}
	const CButtonHistory& history = ButtonHistory[b];
	if (history.pressX == PointerX && history.pressY == PointerY)
	{
		return 0;
	}
	*x = history.pressX / 8;
	*y = history.pressY / 8;
	return 1;
}
