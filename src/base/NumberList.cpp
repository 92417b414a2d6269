/*
 * Walks the text field by field, one cursor in the text and one index for the value slot.
 */
#include "base/NumberList.h"

#include "base/CRuntime.h"

namespace
{
bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c)
{
	return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* SkipBlanks(const char* text)
{
	while (*text == ' ' || *text == '\t')
	{
		++text;
	}
	return text;
}
} // namespace

const char* ParseNumberList(const char* text, i32 n, i32* values)
{
	if (n <= 0)
	{
		return text;
	}
	const char* i = text;
	i32 k = 0;
	for (;;)
	{
		if (*i == 0 || (!IsDigit(*i) && *i != ','))
		{
			return i;
		}
		// An empty field still uses up its slot: "5,,7" sets slots 0 and 2.
		if (IsDigit(*i))
		{
			const char* end = i;
			i32 value = CrtStrtol(i, &end, 0);
			// A number glued to a letter or digit ("12a", "08", "0x") is no number of the list.
			if (end == i || IsLetterOrDigit(*end))
			{
				return i;
			}
			i = SkipBlanks(end);
			values[k] = value;
		}
		if (*i != ',')
		{
			return i;
		}
		i = SkipBlanks(i + 1);
		// With n 2, "1,2,say" stops at "say".
		if (++k == n)
		{
			return i;
		}
	}
}
