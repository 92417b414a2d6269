/** @file
 * The text overlay: an 80 x 30 screen of characters that diagnostics write into and that the frame draws over the
 * picture when "Display.Show" is on. Main thread only.
 */
#pragma once

#include "platform/Types.h"

constexpr i32 OverlayColumns = 80;
constexpr i32 OverlayRows = 30;

/** 80 x 30 character cells, row by row; 0 is an empty cell. */
extern u8 OverlayText[OverlayColumns * OverlayRows];
/** The next cell that appended text goes to (0..2399). */
extern i32 OverlayCursor;

/**
 * Formats like printf (at most 256 characters) and appends the text at `OverlayCursor`: a line feed moves to the start
 * of the next row, a tab to the next multiple of 8, any other character is stored and the cursor advances. A cursor
 * past the last cell scrolls rows 1-29 up one row (row 29 keeps its characters) and moves back one row.
 */
void DisplayPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** The "Display.Clear" command: empties every cell and answers 0; the cursor stays where it is. */
i32 DisplayClear();

/**
 * Formats like printf (at most 256 characters) and copies the text into the cells from column + 80 x row on, without
 * a terminating 0 and without moving `OverlayCursor`; text that would pass cell 2398 is cut there. A position outside
 * the screen writes nothing.
 */
void DisplayPrintAt(i32 column, i32 row, const char* format, ...) __attribute__((format(printf, 3, 4)));
