/** @file
 * ASCII character helpers for every layer: case folding and digit values. They never depend on a locale: the
 * program's texts are 8-bit (Windows-1252), and only the ASCII letters have a case here.
 */
#pragma once

#include <string_view>

/** 'A'..'Z' become 'a'..'z'; every other value, negative ones and bytes above 127 included, comes back unchanged. */
constexpr int AsciiLower(int c)
{
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

/** True when @p a and @p b have the same length and differ at most in the case of ASCII letters. */
constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
	{
		if (AsciiLower(a[i]) != AsciiLower(b[i]))
			return false;
	}
	return true;
}

/** The C runtime's case-insensitive order of two zero-ended texts: ASCII letters folded to lower case, then unsigned
 * bytes compared; negative, 0 or positive. */
constexpr int CompareAsciiNoCase(const char* a, const char* b)
{
	for (;; ++a, ++b)
	{
		const int difference = AsciiLower(static_cast<unsigned char>(*a)) - AsciiLower(static_cast<unsigned char>(*b));
		if (difference != 0 || *a == 0)
		{
			return difference;
		}
	}
}

/** The value of a decimal digit or an ASCII letter as a digit of bases up to 36 ('a' and 'A' are 10); else -1. */
constexpr int AsciiDigitValue(int c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	const int lower = AsciiLower(c);
	if (lower >= 'a' && lower <= 'z')
		return lower - 'a' + 10;
	return -1;
}

/** The value of a hexadecimal digit (either case), or -1. */
constexpr int HexDigitValue(int c)
{
	const int value = AsciiDigitValue(c);
	return value < 16 ? value : -1;
}
