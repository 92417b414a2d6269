/** @file
 * Line matching shared by the mesh and effect text readers: keywords compared without regard to case, matched as
 * prefixes, the value starting one character after the keyword.
 */
#pragma once

#include "platform/Ascii.h"

#include <cstring>
#include <string_view>

/** The value of @p line when it begins with @p key (case-blind): one character after the key; null otherwise. */
inline const char* MatchKey(const char* line, const char* key)
{
	const size_t length = std::strlen(key);
	const size_t lineLength = std::strlen(line);
	if (lineLength < length || !EqualsAsciiNoCase(std::string_view(line, length), key))
	{
		return nullptr;
	}
	return lineLength > length ? line + length + 1 : line + length;
}

/** 1 when @p line is exactly @p word (case-blind). */
inline bool IsLine(const char* line, const char* word)
{
	return EqualsAsciiNoCase(line, word);
}

/** trunc(@p value) clamped into [@p low, @p high]; NaN gives 0. Keeps file values from overflowing a conversion. */
inline int TruncClamped(double value, int low, int high)
{
	if (!(value == value))
	{
		return 0;
	}
	if (value <= low)
	{
		return low;
	}
	if (value >= high)
	{
		return high;
	}
	return static_cast<int>(value);
}

/** trunc(@p value) as a 16-bit value, clamped. */
inline short TruncI16(double value)
{
	return static_cast<short>(TruncClamped(value, -32768, 32767));
}

/** trunc(@p value) wrapped to a byte (256 steps of a turn), as the formats store angles. */
inline unsigned char TruncByte(double value)
{
	return static_cast<unsigned char>(TruncClamped(value, -2147483647, 2147483647) & 255);
}
