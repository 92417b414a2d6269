/** @file
 * The input layer: the system mouse and keyboard as two buffered devices of time-stamped, sequence-numbered records
 * with DirectInput key codes, read once a frame by the toolkit's input poll (gui/KeyboardState.h).
 *
 * The records come from the SDL event queue: each read moves the queue's pointer, wheel, button, key and text events
 * into the two device buffers (pointer motion as counts in full screen, as places in a window: CaptureMouse) (256
 * records each; a fuller buffer loses its oldest record), numbering them in queue order so that a reader can merge the
 * two streams in the order they happened. SDL's own key repeats are dropped: the toolkit repeats held keys itself. Main
 * thread only.
 */
#pragma once

#include "platform/Types.h"

/** One buffered record: a mouse axis or button offset, or a key code; its data; when; and its place in both streams. */
struct CInputRecord
{
	u32 offset;    ///< mouse: one of the MouseOffset values; keyboard: the DirectInput key code
	u32 data;      ///< axes: the signed motion; buttons and keys: 0x80 pressed, 0 released; a key's typed text too
				   ///< (KeyTypedBit)
	u32 timeStamp; ///< milliseconds, the clock of InputTickCount
	u32 sequence;  ///< shared by both devices, one higher for each record
};

/** Record offsets of the mouse device. */
constexpr u32 MouseOffsetX = 0;
constexpr u32 MouseOffsetY = 4;
constexpr u32 MouseOffsetWheel = 8;
constexpr u32 MouseOffsetButton0 = 12; ///< left
constexpr u32 MouseOffsetButton1 = 13; ///< right
constexpr u32 MouseOffsetButton2 = 14; ///< middle
/** Where the system pointer stands in the window, as a tablet reports it: data is the place across the client area in
 * 1/65536 of its width (height), taken at the middle of the pointer's pixel. */
constexpr u32 MouseOffsetPlaceX = 16;
constexpr u32 MouseOffsetPlaceY = 20;
/** The range of a place record's data. */
constexpr u32 PointerPlaceRange = 65536;
/** The place of the middle of pixel @p at (clamped into the extent) across @p extent pixels; 0 for no extent. */
[[nodiscard]] u32 PlaceOfPixel(i32 at, i32 extent);

/**
 * A key record whose data carries KeyTypedBit carries the character the desktop's keyboard layout and input method
 * made of it, in bits 8-15, as a byte of the program's code page (Windows-1252; a character the code page lacks is
 * '?'). Text that no key of the program's made (an input method's composed text, a letter sent by a tool) comes as
 * a press and a release of key code 0 with the character. Key presses put on the queue without their text (by the
 * program itself) carry none: the reader then takes the character from KeyCodeToCharacter.
 */
constexpr u32 KeyTypedBit = 0x10000;
/** Whether the desktop has sent typed text since the input layer opened: then a key without text types nothing. */
[[nodiscard]] bool IsTypedTextSeen();

/** Records each device buffers between two reads. */
constexpr i32 InputBufferSize = 256;

/** Opens both devices (SDL's event subsystem); 1, or 0 when it cannot start. Empties both buffers. */
[[nodiscard]] i32 OpenInput();
/** Closes both devices; reads answer -1 until the next OpenInput. */
void CloseInput();
/**
 * With @p capture, takes the mouse for the program, as an acquired mouse device is taken; the system's pointer is
 * hidden over the program's windows (the program draws its own cursor). A full-screen window takes it exclusively:
 * the pointer is held inside and motion keeps coming as relative counts at the screen's edges (MouseOffsetX and Y).
 * In a window the pointer stays the desktop's, free to leave: its motion over the window comes as places
 * (MouseOffsetPlaceX and Y), so that the cursor stands where the system pointer is, whatever moves it (a mouse, a
 * tablet, a remote desktop); the place where it stands at the capture comes first. Without @p capture, gives the
 * mouse back. Nothing where the video system cannot (an off-screen display).
 */
void CaptureMouse(i32 capture);
/**
 * Moves the system pointer to place (@p placeX, @p placeY) (1/65536 of the client area, as the place records count)
 * of the window that has the mouse, where the pointer is the desktop's (the mouse captured in a window); nothing in
 * full screen or without such a window. The move comes back as place records.
 */
void PlaceSystemPointer(u32 placeX, u32 placeY);
/** Moves the waiting events into the buffers, then hands up to @p max mouse records out; the count, or -1 when closed.
 */
i32 ReadMouseRecords(CInputRecord* out, i32 max);
/** The same for the keyboard. */
i32 ReadKeyboardRecords(CInputRecord* out, i32 max);
/** The keyboard as the records read so far left it: one byte per DirectInput key code, 0x80 while held. */
void ReadKeyState(u8 state[256]);
/** The mouse buttons as the records read so far left them: bit 0 left, bit 1 right, bit 2 middle. */
u32 ReadMouseButtons();
/** Milliseconds since the input layer's start. */
u32 InputTickCount();
/**
 * The character of DirectInput key @p code on the keyboard layout (US, Latin-1), with Shift held when @p shift is
 * non-zero and CapsLock on when @p capsLock is; 0 for keys without one. Enter gives 13, Tab 9, Backspace 8, Escape
 * 27 (the caller decides which control characters it passes on).
 */
u16 KeyCodeToCharacter(u8 code, i32 shift, i32 capsLock);
