// printf-style formatting into counted strings, and the filling of numbered placeholders in translated texts.
#include "base/CountedString.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
enum ESizePrefix
{
	eSizeNone,
	eSizeShort,
	eSizeLong,
	eSizeLongLong,
	eSizeMax,
	eSizePtr,
	eSizeLongDouble,
};

i64 Clamp(i64 value)
{
	return value > MaxStringCapacity ? MaxStringCapacity : value;
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Takes the integer argument of a d, i, u, x, X or o conversion in its size, so that the arguments after it line up.
void SkipInteger(va_list& args, ESizePrefix size)
{
	switch (size)
	{
	case eSizeLong:
		(void)va_arg(args, long);
		break;
	case eSizeLongLong:
		(void)va_arg(args, long long);
		break;
	case eSizeMax:
		(void)va_arg(args, std::ptrdiff_t);
		break;
	default:
		(void)va_arg(args, int);
		break;
	}
}

/**
 * The measuring pass: an estimate of the output length of @p format that is exact for texts and generous for
 * numbers. Consumes @p args as the formatting will.
 */
i64 EstimateFormat(const char* format, va_list& args)
{
	i64 total = 0;
	const char* f = format;
	while (*f)
	{
		if (*f != '%')
		{
			++total;
			++f;
			continue;
		}
		++f;
		if (*f == '%')
		{
			++total;
			++f;
			continue;
		}
		i64 extra = 0;
		for (;; ++f)
		{
			if (*f == '#')
			{
				extra += 2;
			}
			else if (*f != ' ' && *f != '+' && *f != '-' && *f != '0')
			{
				break;
			}
		}
		i64 width = 0;
		if (*f == '*')
		{
			width = va_arg(args, int);
			width = width < 0 ? -width : width;
			++f;
		}
		else
		{
			for (; IsDigit(*f); ++f)
			{
				width = Clamp(width * 10 + (*f - '0'));
			}
		}
		i64 precision = -1;
		if (*f == '.')
		{
			++f;
			precision = 0;
			if (*f == '*')
			{
				precision = va_arg(args, int);
				++f;
			}
			else
			{
				for (; IsDigit(*f); ++f)
				{
					precision = Clamp(precision * 10 + (*f - '0'));
				}
			}
		}
		ESizePrefix size = eSizeNone;
		for (;; ++f)
		{
			if (*f == 'F' || *f == 'N')
			{
				continue;
			}
			if (*f == 'h')
			{
				size = eSizeShort;
			}
			else if (*f == 'l')
			{
				size = size == eSizeLong ? eSizeLongLong : eSizeLong;
			}
			else if (*f == 'L')
			{
				size = eSizeLongDouble;
			}
			else if (*f == 'q')
			{
				size = eSizeLongLong;
			}
			else if (*f == 'j' || *f == 'z' || *f == 't')
			{
				size = eSizeMax;
			}
			else
			{
				break;
			}
		}
		char conversion = *f;
		if (!conversion)
		{
			break;
		}
		++f;
		i64 usedPrecision = precision < 0 ? 0 : precision;
		i64 piece = 0;
		switch (conversion)
		{
		case 'c':
		case 'C':
			if ((conversion == 'C' && size != eSizeShort) || size == eSizeLong)
			{
				(void)va_arg(args, std::wint_t);
			}
			else
			{
				(void)va_arg(args, int);
			}
			piece = width > 2 ? width : 2;
			break;
		case 's':
		case 'S':
			if ((conversion == 'S' && size != eSizeShort) || size == eSizeLong)
			{
				const wchar_t* text = va_arg(args, const wchar_t*);
				piece = text ? static_cast<i64>(std::wcslen(text)) * MB_LEN_MAX : 6;
			}
			else
			{
				const char* text = va_arg(args, const char*);
				piece = text ? static_cast<i64>(std::strlen(text)) : 6;
			}
			piece = piece < 1 ? 1 : piece;
			if (precision >= 0 && piece > precision)
			{
				piece = precision;
			}
			piece = piece < width ? width : piece;
			break;
		case 'e':
		case 'E':
		case 'f':
		case 'F':
		case 'g':
		case 'G':
		case 'a':
		case 'A':
			if (size == eSizeLongDouble)
			{
				(void)va_arg(args, long double);
			}
			else
			{
				(void)va_arg(args, double);
			}
			piece = width + usedPrecision > 128 ? width + usedPrecision : 128;
			break;
		case 'd':
		case 'i':
		case 'u':
		case 'x':
		case 'X':
		case 'o':
			SkipInteger(args, size);
			piece = width + usedPrecision > 32 ? width + usedPrecision : 32;
			break;
		case 'p':
			(void)va_arg(args, void*);
			piece = width + usedPrecision > 32 ? width + usedPrecision : 32;
			break;
		case 'n':
			(void)va_arg(args, void*);
			break;
		default:
			break;
		}
		total = Clamp(total + piece + extra);
	}
	return total;
}

// The four states of the placeholder scan.
enum EPlaceholderState
{
	eCopy,
	eSeenLess,
	eSeenPercent,
	eNumber,
};

// Output of the placeholder scan: a growing character buffer that becomes the result string at the end.
class COutput
{
public:
	explicit COutput(i64 reserve) : text(nullptr) { ReserveString(text, static_cast<i32>(Clamp(reserve))); }

	void Append(const char* piece, i32 n)
	{
		if (n <= 0)
		{
			return;
		}
		i64 needed = static_cast<i64>(length) + n;
		if (needed > text.Capacity())
		{
			i64 grown = static_cast<i64>(text.Capacity()) * 2;
			text.SetLength(length);
			MakeStringUnique(text, static_cast<i32>(Clamp(grown > needed ? grown : needed)));
		}
		std::memcpy(text.Data() + length, piece, static_cast<std::size_t>(n));
		length += n;
	}
	void Append(char c) { Append(&c, 1); }
	void Append(const char* piece) { Append(piece, static_cast<i32>(std::strlen(piece))); }

	CCountedString Finish()
	{
		text.SetLength(length);
		return static_cast<CCountedString&&>(text);
	}

private:
	CCountedString text;
	i32 length = 0;
};
} // namespace

i32 FormatStringArgs(CCountedString& s, const char* format, va_list args)
{
	if (!format)
	{
		format = "";
	}
	va_list measure;
	va_copy(measure, args);
	i64 estimate = EstimateFormat(format, measure);
	va_end(measure);

	// Formatted into a string of its own, so that an argument may be the text of s itself.
	CCountedString result(nullptr);
	ReserveString(result, static_cast<i32>(estimate));
	va_list pass;
	va_copy(pass, args);
	int written = std::vsnprintf(result.Data(), static_cast<std::size_t>(estimate) + 1, format, pass);
	va_end(pass);
	if (written > estimate)
	{
		// A conversion outgrew its estimate: measured exactly now, formatted again in full.
		ReserveString(result, written);
		va_copy(pass, args);
		written = std::vsnprintf(result.Data(), static_cast<std::size_t>(written) + 1, format, pass);
		va_end(pass);
	}
	result.SetLength(written < 0 ? 0 : written);
	s = static_cast<CCountedString&&>(result);
	return s.Length();
}

i32 FormatString(CCountedString& s, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	i32 length = FormatStringArgs(s, format, args);
	va_end(args);
	return length;
}

i32 FormatTranslatedText(CCountedString& s, const char* key, ...)
{
	CCountedString translated;
	GetTranslationCallback()(translated, key ? key : "");

	// The list of texts, counted and measured once.
	va_list args;
	va_start(args, key);
	i64 argumentLength = 0;
	for (const char* text = va_arg(args, const char*); text; text = va_arg(args, const char*))
	{
		argumentLength += static_cast<i64>(std::strlen(text));
	}
	va_end(args);

	const char* text = translated.Text();
	i32 length = translated.Length();
	COutput output(static_cast<i64>(length) + 1 + argumentLength);
	EPlaceholderState state = eCopy;
	u64 number = 0;
	i32 placeholderStart = 0;
	i32 i = 0;
	for (; i < length && text[i]; ++i)
	{
		char c = text[i];
		switch (state)
		{
		case eCopy:
			if (c == '<')
			{
				state = eSeenLess;
				placeholderStart = i;
			}
			else
			{
				output.Append(c);
			}
			break;
		case eSeenLess:
			if (c == '%')
			{
				number = 0;
				state = eSeenPercent;
			}
			else
			{
				output.Append('<');
				output.Append(c);
				state = eCopy;
			}
			break;
		case eSeenPercent:
		case eNumber:
			if (IsDigit(c))
			{
				// Numbers beyond any list saturate rather than wrap onto a small index.
				number = number > 0xFFFFFFFFull ? number : number * 10 + static_cast<u64>(c - '0');
				state = eNumber;
			}
			else if (c == '>' && state == eNumber)
			{
				const char* argument = nullptr;
				va_start(args, key);
				u64 index = 0;
				for (argument = va_arg(args, const char*); argument && index < number;
					 argument = va_arg(args, const char*))
				{
					++index;
				}
				va_end(args);
				output.Append(argument ? argument : "<null>");
				state = eCopy;
			}
			else
			{
				// Not a placeholder: the less-than sign, the percent sign and any digits as they stood, then c.
				output.Append(text + placeholderStart, i - placeholderStart + 1);
				state = eCopy;
			}
			break;
		}
	}
	if (state != eCopy)
	{
		// A text that ends inside an unfinished placeholder keeps its characters.
		output.Append(text + placeholderStart, i - placeholderStart);
	}
	s = output.Finish();
	return s.Length();
}

i32 FormatDataText(CCountedString& s, const char* format, std::initializer_list<SDataTextArgument> arguments)
{
	std::string out;
	const SDataTextArgument* next = arguments.begin();
	const char* p = format ? format : "";
	while (*p)
	{
		if (p[0] != '%')
		{
			out += *p++;
			continue;
		}
		if (p[1] == '%')
		{
			out += '%';
			p += 2;
			continue;
		}
		// A conversion: flags, a width of at most two digits, then the letter.
		const char* q = p + 1;
		std::string spec = "%";
		while (*q && std::strchr("-+ 0#", *q))
		{
			spec += *q++;
		}
		i32 digits = 0;
		while (IsDigit(*q) && digits < 2)
		{
			spec += *q++;
			++digits;
		}
		const bool numeric = *q == 'd' || *q == 'i' || *q == 'u' || *q == 'x' || *q == 'X';
		const bool text = *q == 's';
		if (next != arguments.end() && ((numeric && !next->text) || (text && next->text)))
		{
			if (numeric)
			{
				char number[80];
				spec += *q == 'x' || *q == 'X' ? std::string("ll") + *q : std::string("lld");
				(void)std::snprintf(number, sizeof(number), spec.c_str(), static_cast<long long>(next->number));
				out += number;
			}
			else
			{
				// Flags and width of a text conversion are not applied.
				out += next->text;
			}
			++next;
			p = q + 1;
			continue;
		}
		out += *p++;
	}
	s = CCountedString(out.c_str());
	return s.Length();
}
