// The credits file's reader: significant lines, and the groups of titles and entries they make.

#include "base/Stream.h"
#include "frontend/Credits.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace
{
/** Colour tags of the toolkit's text: titles in the font's own colour, entries in a light grey. */
constexpr const char* TitleTag = "<*>";
constexpr const char* EntryTag = "<d0d0d0d0>";

/** 1 when @p line begins with @p word in any case. */
bool StartsWithWord(const char* line, const char* word)
{
	for (; *word; ++line, ++word)
	{
		if (std::tolower(static_cast<u8>(*line)) != *word)
		{
			return false;
		}
	}
	return true;
}

bool IsGroupLine(const char* line)
{
	return StartsWithWord(line, "group");
}
} // namespace

const char* ReadCreditsLine(CStream& file, char* buffer)
{
	for (;;)
	{
		buffer[0] = 0;
		(void)file.ReadLine(buffer, CreditsLineMax, '\n');
		if (file.status != 0)
		{
			return nullptr;
		}
		const char* line = buffer;
		while (*line == ' ' || *line == '\t')
		{
			++line;
		}
		size_t length = std::strlen(line);
		while (length > 0 && static_cast<u8>(line[length - 1]) >= 1 && static_cast<u8>(line[length - 1]) <= 31)
		{
			--length;
		}
		buffer[line - buffer + static_cast<std::ptrdiff_t>(length)] = 0;
		if (length == 0 || std::strncmp(line, "//", 2) == 0)
		{
			continue;
		}
		return line;
	}
}

i32 ParseCredits(CStream& file, CCountedString& text)
{
	char buffer[CreditsLineMax + 1];
	std::string local;
	const char* line = ReadCreditsLine(file, buffer);
	while (line && !IsGroupLine(line))
	{
		line = ReadCreditsLine(file, buffer);
	}
	while (line)
	{
		// The title is what follows the keyword and one separating character.
		const char* title = line + 5;
		if (*title)
		{
			++title;
		}
		const std::string titleLine = std::string(TitleTag) + title + "\n";
		line = ReadCreditsLine(file, buffer);
		if (!line)
		{
			return 0;
		}
		if (IsGroupLine(line))
		{
			local += titleLine + "\n";
			continue;
		}
		if (std::strcmp(line, "{") != 0)
		{
			return 0;
		}
		line = ReadCreditsLine(file, buffer);
		if (!line)
		{
			return 0;
		}
		local += titleLine;
		while (line && std::strcmp(line, "}") != 0)
		{
			local += std::string(EntryTag) + line + "\n";
			line = ReadCreditsLine(file, buffer);
		}
		local += "\n";
		// The end of the file inside the entries ends the group and the reading.
		while (line && !IsGroupLine(line))
		{
			line = ReadCreditsLine(file, buffer);
		}
	}
	if (local.empty())
	{
		return 0;
	}
	text += local.c_str();
	return 1;
}
