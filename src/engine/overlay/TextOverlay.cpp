#include "engine/overlay/TextOverlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

u8 OverlayText[OverlayColumns * OverlayRows] = {};
i32 OverlayCursor = 0;

void DisplayPrintAt(i32 column, i32 row, const char* format, ...)
{
	char text[257];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	text[256] = 0;
	const i32 p = column + OverlayColumns * row;
	if (column < 0 || row < 0 || p >= OverlayColumns * OverlayRows - 1)
	{
		return;
	}
	i32 n = static_cast<i32>(std::strlen(text));
	if (p + n > OverlayColumns * OverlayRows - 1)
	{
		n = OverlayColumns * OverlayRows - 1 - p;
	}
	std::memcpy(OverlayText + p, text, static_cast<std::size_t>(n));
}
