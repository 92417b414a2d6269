#include "base/Wildcard.h"

#include "platform/Ascii.h"
#include "platform/Files.h"

namespace
{
int MatchFrom(const char* text, const char* pattern)
{
	for (;;)
	{
		const char p = *pattern;
		if (p == 0)
			return *text == 0;
		if (p == '?')
		{
			if (*text == 0 || IsPathSeparator(*text))
				return 0;
		}
		else if (IsPathSeparator(p))
		{
			if (!IsPathSeparator(*text))
				return 0;
		}
		else if (p != '*' && p != '>')
		{
			// The end of the text (0) never equals a pattern character here.
			if (AsciiLower(*text) != AsciiLower(p))
				return 0;
		}
		else
			break;
		++text;
		++pattern;
	}

	// A run of "*" and ">" characters; after is the pattern following the run.
	const char* run = pattern;
	const char* after = run;
	while (*after == '*' || *after == '>')
		++after;
	const char* runLast = after - 1;
	const char next = *after;

	if (*run != '>' && *runLast == '>')
		return MatchFrom(text, runLast);

	if (*run == '>')
	{
		if (next == 0)
			return 1;
		for (const char* k = text; *k != 0; ++k)
		{
			bool tryHere;
			if (next == '?')
				tryHere = true;
			else if (IsPathSeparator(next))
				tryHere = IsPathSeparator(*k);
			else
				tryHere = *k == next;
			if (tryHere && MatchFrom(k, after))
				return 1;
		}
		return 0;
	}

	for (const char* k = text; *k != 0; ++k)
	{
		if (next == '?')
		{
			if (MatchFrom(k, after))
				return 1;
		}
		else if (IsPathSeparator(next))
		{
			if (IsPathSeparator(*k) && MatchFrom(k, after))
				return 1;
		}
		else if (IsPathSeparator(*k))
		{
			// A star before a letter or at the end stays within its component.
			return MatchFrom(k, after);
		}
		else if (MatchFrom(k, after))
			return 1;
	}
	return next == 0;
}
} // namespace

int MatchWildcard(const char* text, const char* pattern)
{
	return MatchFrom(text, pattern);
}
