#include "sound/Subtitles.h"

#include "base/DataFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

std::vector<SubtitleEntry> SubtitleTable;
i32 SubtitleLinesRead = 0;

namespace
{
/** 1 when @p line begins with @p keyword in any letter case and has one more character after it. */
bool HasKeyword(const std::string& line, const char* keyword)
{
	const std::size_t n = std::strlen(keyword);
	return line.size() > n && strncasecmp(line.c_str(), keyword, n) == 0;
}

/** The number after the keyword and its one separating character; false when none scans or it is not finite. */
bool ScanValue(const std::string& line, std::size_t keywordLength, float& value)
{
	if (std::sscanf(line.c_str() + keywordLength + 1, "%f", &value) != 1)
	{
		return false;
	}
	// A time of NaN would never be reached and hold back every later subtitle: such a line is malformed.
	return std::isfinite(value);
}

/** The text from the first double quote to the last; empty with fewer than two. */
std::string QuotedText(const std::string& line)
{
	const std::size_t first = line.find('"');
	const std::size_t last = line.rfind('"');
	if (first == std::string::npos || last == first)
	{
		return std::string();
	}
	return line.substr(first + 1, last - first - 1);
}

i32 Refuse()
{
	SubtitleTable.clear();
	return 0;
}
} // namespace

i32 ReadSubtitleLine(CStream& stream, std::string& line)
{
	char buffer[SubtitleLineBytes + 1];
	for (;;)
	{
		buffer[0] = 0;
		stream.ReadLine(buffer, SubtitleLineBytes, '\n');
		if (stream.status != 0)
		{
			line.clear();
			return 0;
		}
		++SubtitleLinesRead;
		const char* start = buffer;
		while (*start == ' ' || *start == '\t')
		{
			++start;
		}
		std::size_t length = std::strlen(start);
		while (length > 0 && static_cast<unsigned char>(start[length - 1]) >= 1 &&
			   static_cast<unsigned char>(start[length - 1]) <= 31)
		{
			--length;
		}
		if (length == 0 || (length >= 2 && start[0] == '/' && start[1] == '/'))
		{
			continue;
		}
		line.assign(start, length);
		return 1;
	}
}

i32 ReadSubtitles(CStream& stream, const char* name)
{
	SubtitleTable.clear();
	if (name == nullptr)
	{
		return 0;
	}
	const std::size_t cutsceneLength = std::strlen("cutscene");
	std::string line;
	// The block of the video: its name exactly, after the keyword and one character.
	for (;;)
	{
		if (ReadSubtitleLine(stream, line) == 0)
		{
			return Refuse();
		}
		if (HasKeyword(line, "cutscene") && line.compare(cutsceneLength + 1, std::string::npos, name) == 0)
		{
			break;
		}
	}
	if (ReadSubtitleLine(stream, line) == 0 || line != "{" || ReadSubtitleLine(stream, line) == 0)
	{
		return Refuse();
	}
	float posY = SubtitleDefaultPosY;
	for (;;)
	{
		if (line == "}")
		{
			return 1;
		}
		float value = 0;
		if (HasKeyword(line, "text"))
		{
			if (!ScanValue(line, 4, value))
			{
				return Refuse();
			}
			SubtitleEntry entry;
			entry.text = QuotedText(line).c_str();
			entry.time = value;
			entry.PosY = posY;
			SubtitleTable.push_back(entry);
		}
		else if (HasKeyword(line, "posy"))
		{
			if (!ScanValue(line, 4, value))
			{
				return Refuse();
			}
			posY = value;
		}
		else
		{
			return Refuse();
		}
		if (ReadSubtitleLine(stream, line) == 0)
		{
			return Refuse();
		}
	}
}

i32 LoadSubtitles(const char* name)
{
	SubtitleTable.clear();
	CDataFile file(SubtitlesFileName, CStream::eModeRead);
	if (file.mode == 0)
	{
		return 0;
	}
	return ReadSubtitles(file, name);
}

namespace
{
std::size_t NextBlank(const std::string& text, std::size_t from)
{
	const std::size_t at = text.find(' ', from);
	return at == std::string::npos ? text.size() : at;
}
} // namespace

CSubtitleLayout LayoutSubtitle(const SubtitleEntry& entry, i32 top, i32 width, i32 height, i32 lineHeight,
							   const SubtitleMeasure& measure)
{
	CSubtitleLayout layout;
	layout.lineHeight = lineHeight;
	const std::string text = entry.text.Text();
	const i32 whole = measure(text);
	// An area without width takes the text on one line.
	const i32 planned = width > 0 ? std::max(1, (whole + width - 1) / width) : 1;
	const std::size_t perLine = text.size() / static_cast<std::size_t>(planned);
	std::size_t start = 0;
	while (start < text.size() && static_cast<i32>(layout.lines.size()) < SubtitleLineLimit)
	{
		// The planned lines, then one more for what they left.
		const bool last = static_cast<i32>(layout.lines.size()) >= planned;
		std::size_t end = last ? text.size() : NextBlank(text, std::min(text.size(), start + perLine));
		if (!last && width > 0 && end > start && measure(text.substr(start, end - start)) >= width)
		{
			const std::size_t before = text.rfind(' ', std::min(text.size() - 1, start + perLine));
			if (before != std::string::npos && before > start)
			{
				end = before;
			}
		}
		layout.lines.push_back(text.substr(start, end - start));
		start = end < text.size() ? end + 1 : end;
	}
	const i32 count = static_cast<i32>(layout.lines.size());
	// PosY comes from the file: outside 0 to 1 it would put the lines outside the picture (or past any pixel
	// position), so it is held to the picture.
	const float posY = std::clamp(entry.PosY, 0.0f, 1.0f);
	layout.top = top + static_cast<i32>(static_cast<float>(height) * posY);
	if (layout.top + count * lineHeight > top + height)
	{
		layout.top = top + height - count * lineHeight;
	}
	return layout;
}
