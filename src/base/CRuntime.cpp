#include "base/CRuntime.h"

#include "platform/Ascii.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>

namespace
{
thread_local u32 crtRandState = 1;

bool IsDigit(int c)
{
	return c >= '0' && c <= '9';
}

enum : unsigned
{
	eNegative = 1,
	eUnsigned = 2,
	eReadDigit = 4,
	eOverflow = 8,
};

/** The runtime's shared integer reader; returns the 32-bit pattern the signed or unsigned caller gives back. */
u32 ReadInteger(const char* text, const char** end, int base, unsigned flags)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	while (CrtIsSpace(*p))
	{
		++p;
	}
	if (*p == '-')
	{
		flags |= eNegative;
		++p;
	}
	else if (*p == '+')
	{
		++p;
	}
	if (base < 0 || base == 1 || base > 36)
	{
		if (end != nullptr)
		{
			*end = text;
		}
		return 0;
	}
	if (base == 0)
	{
		if (p[0] != '0')
		{
			base = 10;
		}
		else if (p[1] == 'x' || p[1] == 'X')
		{
			base = 16;
		}
		else
		{
			base = 8;
		}
	}
	// The prefix is skipped before any digit is seen, so "0x" with nothing after it is no number at all.
	if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
	{
		p += 2;
	}

	const u32 ubase = static_cast<u32>(base);
	const u32 maxValue = 0xFFFFFFFFu / ubase;
	const u32 maxLastDigit = 0xFFFFFFFFu % ubase;
	u32 number = 0;
	for (;; ++p)
	{
		// A character that is no digit (-1) becomes a value no base reaches.
		const unsigned digit = static_cast<unsigned>(AsciiDigitValue(*p));
		if (digit >= ubase)
		{
			break;
		}
		flags |= eReadDigit;
		if (number < maxValue || (number == maxValue && digit <= maxLastDigit))
		{
			number = number * ubase + digit;
		}
		else
		{
			flags |= eOverflow;
		}
	}

	if ((flags & eReadDigit) == 0)
	{
		p = reinterpret_cast<const unsigned char*>(text);
		number = 0;
	}
	else if ((flags & eOverflow) != 0 ||
			 ((flags & eUnsigned) == 0 && (((flags & eNegative) != 0 && number > 0x80000000u) ||
										   ((flags & eNegative) == 0 && number > 0x7FFFFFFFu))))
	{
		errno = ERANGE;
		if ((flags & eUnsigned) != 0)
		{
			number = 0xFFFFFFFFu;
		}
		else if ((flags & eNegative) != 0)
		{
			number = 0x80000000u;
		}
		else
		{
			number = 0x7FFFFFFFu;
		}
	}
	if (end != nullptr)
	{
		*end = reinterpret_cast<const char*>(p);
	}
	if ((flags & eNegative) != 0)
	{
		number = 0u - number;
	}
	return number;
}
} // namespace

int CrtToLower(int c)
{
	return AsciiLower(c);
}

int CrtIsSpace(int c)
{
	return (c >= 9 && c <= 13) || c == ' ' ? CrtSpaceFlag : 0;
}

void CrtSrand(u32 seed)
{
	crtRandState = seed;
}

int CrtRand()
{
	crtRandState = crtRandState * 214013u + 2531011u;
	return static_cast<int>((crtRandState >> 16) & 0x7FFFu);
}

i32 CrtStrtol(const char* text, const char** end, int base)
{
	return static_cast<i32>(ReadInteger(text, end, base, 0));
}

u32 CrtStrtoul(const char* text, const char** end, int base)
{
	return ReadInteger(text, end, base, eUnsigned);
}

double CrtStrtod(const char* text, const char** end)
{
	const char* p = text;
	while (CrtIsSpace(static_cast<unsigned char>(*p)))
	{
		++p;
	}
	bool negative = false;
	if (*p == '-' || *p == '+')
	{
		negative = *p == '-';
		++p;
	}

	// Find the extent of the number ourselves, so the accepted forms are the runtime's and not the library's.
	const char* const mantissa = p;
	int intDigits = 0;
	// Decimal exponent of the first non-zero digit relative to the exponent field, for telling overflow from
	// underflow; unset while only zeros have been read.
	long leadPosition = 0;
	bool sawNonZero = false;
	while (IsDigit(*p))
	{
		if (!sawNonZero && *p != '0')
		{
			sawNonZero = true;
			leadPosition = 0;
		}
		else if (sawNonZero)
		{
			++leadPosition;
		}
		++intDigits;
		++p;
	}
	int fracDigits = 0;
	if (*p == '.')
	{
		++p;
		long position = -1;
		while (IsDigit(*p))
		{
			if (!sawNonZero && *p != '0')
			{
				sawNonZero = true;
				leadPosition = position;
			}
			--position;
			++fracDigits;
			++p;
		}
	}
	if (intDigits + fracDigits == 0)
	{
		if (end != nullptr)
		{
			*end = text;
		}
		return 0.0;
	}

	const char* numberEnd = p;
	bool marker = false;
	long exponent = 0;
	if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')
	{
		const char* q = p + 1;
		bool negativeExponent = false;
		if (*q == '-' || *q == '+')
		{
			negativeExponent = *q == '-';
			++q;
		}
		if (IsDigit(*q))
		{
			marker = *p == 'd' || *p == 'D';
			while (IsDigit(*q))
			{
				if (exponent < 100000)
				{
					exponent = exponent * 10 + (*q - '0');
				}
				++q;
			}
			if (negativeExponent)
			{
				exponent = -exponent;
			}
			numberEnd = q;
		}
	}
	if (end != nullptr)
	{
		*end = numberEnd;
	}

	double value = 0.0;
	std::from_chars_result result;
	if (marker)
	{
		// The library knows only 'e'; hand it a copy with the marker replaced.
		std::string copy(mantissa, numberEnd);
		copy[static_cast<std::size_t>(p - mantissa)] = 'e';
		result = std::from_chars(copy.data(), copy.data() + copy.size(), value, std::chars_format::general);
	}
	else
	{
		result = std::from_chars(mantissa, numberEnd, value, std::chars_format::general);
	}
	if (result.ec == std::errc::result_out_of_range)
	{
		errno = ERANGE;
		value = sawNonZero && leadPosition + exponent > 0 ? HUGE_VAL : 0.0;
	}
	return negative ? -value : value;
}
