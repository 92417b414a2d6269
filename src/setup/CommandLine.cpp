/*
 * Converts between one command-line text and its separate arguments, in both directions.
 * SplitCommandLine walks the text once, with a quoted flag deciding whether a blank ends the
 * argument; JoinCommandLine adds the quotes and backslashes that this walk removes again.
 */
#include "setup/CommandLine.h"

namespace
{
bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}
} // namespace

std::vector<std::string> SplitCommandLine(const char* commandLine)
{
	std::vector<std::string> arguments;
	if (commandLine == nullptr)
	{
		return arguments;
	}
	const char* p = commandLine;
	for (;;)
	{
		while (IsBlank(*p))
		{
			++p;
		}
		if (*p == 0)
		{
			break;
		}
		std::string argument;
		bool quoted = false;
		while (*p != 0 && (quoted || !IsBlank(*p)))
		{
			if (*p == '\\')
			{
				size_t backslashes = 0;
				while (*p == '\\')
				{
					++backslashes;
					++p;
				}
				// Three backslashes and a quote give one backslash and a plain quote; two give one
				// backslash and leave the quote for the next pass, where it is handled as an
				// unescaped one.
				if (*p == '"')
				{
					argument.append(backslashes / 2, '\\');
					if (backslashes % 2 == 1)
					{
						argument.push_back('"');
						++p;
					}
				}
				else
				{
					argument.append(backslashes, '\\');
				}
			}
			else if (*p == '"')
			{
				if (quoted && p[1] == '"')
				{
					argument.push_back('"');
					p += 2;
				}
				else
				{
					quoted = !quoted;
					++p;
				}
			}
			else
			{
				argument.push_back(*p);
				++p;
			}
		}
		// The argument may be empty: a bare pair of quotes yields one.
		arguments.push_back(argument);
	}
	return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
	std::string line;
	for (const std::string& argument : arguments)
	{
		if (!line.empty())
		{
			line.push_back(' ');
		}
		// An empty argument needs quotes, or it would vanish when split.
		if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
		{
			line += argument;
			continue;
		}
		line.push_back('"');
		size_t backslashes = 0;
		for (const char c : argument)
		{
			if (c == '\\')
			{
				++backslashes;
				continue;
			}
			// Backslashes before a quote are doubled, and the quote itself is escaped.
			if (c == '"')
			{
				line.append(backslashes * 2 + 1, '\\');
			}
			else
			{
				line.append(backslashes, '\\');
			}
			backslashes = 0;
			line.push_back(c);
		}
		// Backslashes before the closing quote are doubled too.
		line.append(backslashes * 2, '\\');
		line.push_back('"');
	}
	return line;
}
