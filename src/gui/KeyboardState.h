/** @file
 * Keyboard and mouse: the toolkit's input poll. Once a frame `PollInput` reads the buffered records of the input
 * layer (platform/Input.h), merges the mouse and keyboard streams in the order they happened and turns them into the
 * program's own events (button down and up, clicks, double clicks, key down, up and repeat), each handed with its
 * data and the modifier word to `InputEventHandler`. The pointer position is kept in 1/8 pixel; motion itself makes
 * no event (the interface reads the position every frame).
 *
 * Main thread only, inside the frame's hold of the world semaphore; nothing here locks.
 */
#pragma once

#include "base/DynArray.h"
#include "engine/frame/PointerPosition.h"
#include "platform/Types.h"

struct CInputRecord;

/**
 * 256 bytes, one per DirectInput key code, bit 7 set while the key is down. Refreshed by the input poll of the UI
 * thread; read by the shortcut checks under the world semaphore.
 */
extern u8 KeyboardState[256];

/** Event codes handed to `InputEventHandler`. Buttons: b = 0 left, 1 right, 2 middle. */
constexpr u32 InputKeyDown = 0x100;    ///< also every key repeat (modifier word has InputRepeatBit); data: the key word
constexpr u32 InputKeyUp = 0x101;      ///< data: the key word
constexpr u32 InputButtonDown = 0x201; ///< + 3b; data: the point
constexpr u32 InputButtonUp = 0x202;   ///< + 3b
constexpr u32 InputDoubleClick = 0x203; ///< + 3b
constexpr u32 InputClick = 0x210;       ///< + b

/** Bits of the button and modifier word. */
constexpr u32 InputLeftButton = 0x1;
constexpr u32 InputRightButton = 0x2;
constexpr u32 InputShift = 0x4;
constexpr u32 InputCtrl = 0x8;
constexpr u32 InputMiddleButton = 0x10;
constexpr u32 InputAlt = 0x20;
constexpr u32 InputRepeatBit = 0x80;

/** The data of a mouse event: whole pixels (the 1/8 units divided by 8 towards zero) and the wheel position. */
struct CInputPoint
{
	i32 x;
	i32 y;
	i32 wheel;
};

/**
 * The receiver of every input event: (event, data: a `CInputPoint*` for mouse events or a `u32*` key word for key
 * events, modifier word). The interface sets its input handler here; null drops the events.
 */
extern i32 (*InputEventHandler)(u32 event, const void* data, u32 modifiers);

/** Timing and distance rules of clicks, double clicks and key repeat. */
constexpr u32 ClickMaxTime = 200;       ///< ms from press to release
constexpr i32 ClickMaxMove = 16;        ///< 1/8 pixels moved in x and in y, exclusive
constexpr u32 DoubleClickMaxTime = 400; ///< ms from the last click
constexpr i32 DoubleClickMaxMove = 24;  ///< 1/8 pixels from the last click, exclusive
constexpr i32 ClickMaxWheel = 0x0FFFFFFF;
constexpr u32 KeyRepeatDelay = 250;    ///< ms to the first due time
constexpr u32 KeyRepeatInterval = 150; ///< ms between repeats

/** Press and click history of one mouse button. */
struct CButtonHistory
{
	u32 pressTime;
	i32 pressX, pressY, pressWheel;
	u32 clickTime;
	i32 clickX, clickY, clickWheel;
};

/** One held key waiting for its next repeat. */
struct CKeyRepeat
{
	u32 keyWord;
	u32 dueTime;
};

/** Bit 0: acquired (active). Bits 1-3: NumLock, CapsLock, ScrollLock were on at start. */
extern u32 InputActiveFlags;
/** 1: the devices give their own time stamps for key repeat (always, on this layer). */
extern i32 InputVersion5;
/** (mouse axes & 3) << 2 | (mouse buttons & 3), set at start. */
extern u32 MouseCapabilities;
/** The user's mouse speed (1.0 by default) and the resolution factor (screen width x 0.0125, set by the interface). */
extern float MouseSpeed;
extern float MouseResolutionFactor;
/** The button and modifier word. */
extern u32 InputButtons;
/** Left, right, middle. */
extern CButtonHistory ButtonHistory[3];
/** Bits 0-7 the key code, bits 8-23 the character of the last key event. */
extern u32 LastKeyWord;
/** Held keys, sorted by key code (the key word's low byte), at most one entry per key. */
extern CDynArray<CKeyRepeat> KeyRepeatList;
/**
 * The pixel where the last place of the system pointer (a window's pointer, platform/Input.h) put the pointer; -1
 * before any (full screen). When the program moves the pointer elsewhere, the next poll moves the system pointer there.
 */
extern i32 PlacedPointerX;
extern i32 PlacedPointerY;

/** Start-up: `InitDirectInput`. */
i32 StartInput();
/** Opens the input layer's devices and reads their capabilities; 1, or 0 when they cannot be opened. */
i32 InitDirectInput();
/** Teardown: closes the devices; 1. */
i32 ShutdownInput();
/**
 * Window activation: with @p active, acquires the devices, empties the repeat list and reloads the key and button
 * state; without, releases them and frees the repeat list. 0 when the devices were never opened.
 */
i32 AcquireInput(i32 active);
/** Once a frame: reads, merges and handles both devices' records, then sends due key repeats. 0 when read, 1 when the
 * mouse could not be read, 2 when the keyboard could not; 0 at once while inactive. */
i32 PollInput();
/** One mouse record: motion moves the pointer by counts, a place puts it on that place of the screen (`GuiScreenWidth`
 * x `GuiScreenHeight`); a button record sends down, up, click and double click. */
void HandleMouseRecord(const CInputRecord& record);
/** One key record: key down (with a repeat entry) or key up, modifiers kept up to date. */
void HandleKeyboardRecord(const CInputRecord& record);
/** Sends the repeats that are due at @p now (ms) for keys still held; a late frame sends every missed repeat. */
void RepeatHeldKeys(u32 now);
/** The character of a key event (@p data bit 7: down; KeyTypedBit: the text the desktop typed with it), or 0; of the
 * control characters only Enter and Tab pass. */
u16 TranslateKey(u32 code, u32 data);
/**
 * 1 with the pixel position where the button of @p mask (1 left, 2 right, 0x10 middle) went down, or 0 when that
 * button is not held or the pointer is still exactly where it went down.
 */
i32 GetDragStart(u32 mask, i32* x, i32* y);
