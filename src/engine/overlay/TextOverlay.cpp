#include "engine/overlay/TextOverlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

u8 OverlayText[OverlayColumns * OverlayRows] = {};
i32 OverlayCursor = 0;

namespace
{
constexpr i32 OverlayCells = OverlayColumns * OverlayRows;

/** At most 256 characters, always terminated (the text buffer holds one byte more than the longest text). */
void FormatOverlayText(char (&text)[257], const char* format, va_list args)
{
	std::vsnprintf(text, sizeof(text), format, args);
	text[256] = 0;
}
} // namespace

void DisplayPrintf(const char* format, ...)
{
	char text[257];
	va_list args;
	va_start(args, format);
	FormatOverlayText(text, format, args);
	va_end(args);
	// The cursor is a global anyone may set: bring it back onto the screen before it indexes the cells.
	if (OverlayCursor < 0 || OverlayCursor >= OverlayCells)
	{
		OverlayCursor = OverlayCursor < 0 ? 0 : OverlayCells - OverlayColumns;
	}
	for (const char* c = text; *c != 0; ++c)
	{
		if (*c == '\n')
		{
			OverlayCursor = OverlayCursor / OverlayColumns * OverlayColumns + OverlayColumns;
		}
		else if (*c == '\t')
		{
			OverlayCursor = OverlayCursor / 8 * 8 + 8;
		}
		else
		{
			OverlayText[OverlayCursor++] = static_cast<u8>(*c);
		}
		if (OverlayCursor > OverlayCells - 1)
		{
			std::memmove(OverlayText, OverlayText + OverlayColumns, OverlayCells - OverlayColumns);
			OverlayCursor -= OverlayColumns;
		}
	}
}

i32 DisplayClear()
{
	std::memset(OverlayText, 0, sizeof(OverlayText));
	return 0;
}

void DisplayPrintAt(i32 column, i32 row, const char* format, ...)
{
	char text[257];
	va_list args;
	va_start(args, format);
	FormatOverlayText(text, format, args);
	va_end(args);
	// Positions come from callers' arithmetic: refuse anything off the screen before computing the cell.
	if (column < 0 || row < 0 || row >= OverlayRows || column >= OverlayCells)
	{
		return;
	}
	const i32 p = column + OverlayColumns * row;
	if (p >= OverlayCells - 1)
	{
		return;
	}
	i32 n = static_cast<i32>(std::strlen(text));
	if (p + n > OverlayCells - 1)
	{
		n = OverlayCells - 1 - p;
	}
	std::memcpy(OverlayText + p, text, static_cast<std::size_t>(n));
}
