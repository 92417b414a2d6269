/*
 * Turns the REGEDIT4 text of one registry branch into sections and lines in memory, and turns
 * those back into text. Reading joins the continued lines of hexadecimal values and files what
 * follows a section header under that section, as a typed value or, when it cannot be read, as raw
 * text. Formatting writes the sections and lines in their stored order, so a value changed in
 * between keeps its place. Reader and writer have to stay in step: a value form that the writer
 * produces must be one that the value parser accepts.
 */
#include "platform/RegistryText.h"

#include "platform/Ascii.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstring>

namespace
{
// Indexed by branch number. Both spellings are recognised when reading; the long one is what gets
// written.
const char* const RootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const char* const RootShortNames[2] = {"HKCU", "HKLM"};

// ---- Reading ----

std::string Trim(const std::string& text)
{
	size_t begin = 0;
	size_t end = text.size();
	while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
	{
		++begin;
	}
	while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
	{
		--end;
	}
	return text.substr(begin, end - begin);
}

/** Reads a quoted text with \\ and \" escapes starting at text[pos] == '"'; pos ends after the closing quote. */
bool ParseQuoted(const std::string& text, size_t* pos, std::string* out)
{
	size_t i = *pos;
	if (i >= text.size() || text[i] != '"')
	{
		return false;
	}
	++i;
	out->clear();
	while (i < text.size())
	{
		const char c = text[i];
		if (c == '"')
		{
			*pos = i + 1;
			return true;
		}
		// A backslash must be followed by a backslash or a quote; with anything else the whole
		// text is refused, and pos stays where it was.
		if (c == '\\')
		{
			if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
			{
				return false;
			}
			out->push_back(text[i + 1]);
			i += 2;
			continue;
		}
		out->push_back(c);
		++i;
	}
	return false;
}

/** Reads @p digits (hexadecimal, at most 8 of them, none outside) as a number; false when it is not one. */
bool ParseHexNumber(const std::string& digits, u32* number)
{
	// Eight digits are the most a u32 can hold, so the multiplication below cannot overflow. "1f"
	// gives 1 * 16 + 15 = 31.
	if (digits.empty() || digits.size() > 8)
	{
		return false;
	}
	*number = 0;
	for (const char c : digits)
	{
		const int digit = HexDigitValue(c);
		if (digit < 0)
		{
			return false;
		}
		*number = *number * 16 + static_cast<u32>(digit);
	}
	return true;
}

// Reads comma-separated bytes of exactly two digits each, with blanks allowed around them: "01,
// ff" gives 1 and 255. Empty text is a valid value of no bytes, but "1,2" and a trailing comma are
// refused. After a failure the vector may hold the bytes read so far.
bool ParseHexBytes(const std::string& text, std::vector<u8>* bytes)
{
	bytes->clear();
	size_t i = 0;
	const std::string body = Trim(text);
	if (body.empty())
	{
		return true;
	}
	while (true)
	{
		while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
		{
			++i;
		}
		if (i >= body.size())
		{
			return false;
		}
		const int high = HexDigitValue(body[i]);
		const int low = i + 1 < body.size() ? HexDigitValue(body[i + 1]) : -1;
		if (high < 0 || low < 0)
		{
			return false;
		}
		bytes->push_back(static_cast<u8>(high * 16 + low));
		i += 2;
		while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
		{
			++i;
		}
		if (i == body.size())
		{
			return true;
		}
		if (body[i] != ',')
		{
			return false;
		}
		++i;
	}
}

/** Reads one "name"=data line; false when it is not one. */
bool ParseValueLine(const std::string& line, CRegistryValue* value)
{
	size_t pos = 0;
	if (!line.empty() && line[0] == '@')
	{
		// An empty name stands for the key's unnamed value; a quoted empty name ends up the same.
		value->name.clear();
		pos = 1;
	}
	else if (!ParseQuoted(line, &pos, &value->name))
	{
		return false;
	}
	while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
	{
		++pos;
	}
	if (pos >= line.size() || line[pos] != '=')
	{
		return false;
	}
	++pos;
	while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
	{
		++pos;
	}
	const std::string data = line.substr(pos);
	if (!data.empty() && data[0] == '"')
	{
		size_t end = 0;
		std::string text;
		// Only blanks may follow the closing quote. Otherwise the line is refused here and the
		// caller keeps it as raw text, so nothing after the quote is lost.
		if (!ParseQuoted(data, &end, &text) || !Trim(data.substr(end)).empty())
		{
			return false;
		}
		value->type = REG_SZ;
		value->data.assign(text.begin(), text.end());
		// The stored bytes include the terminating zero, which AppendValue takes off again before
		// quoting.
		value->data.push_back(0);
		return true;
	}
	if (data.compare(0, 6, "dword:") == 0)
	{
		u32 number = 0;
		if (!ParseHexNumber(Trim(data.substr(6)), &number))
		{
			return false;
		}
		value->type = REG_DWORD;
		// Stored lowest byte first on every host: dword:12345678 becomes the bytes 78 56 34 12.
		value->data = {static_cast<u8>(number), static_cast<u8>(number >> 8), static_cast<u8>(number >> 16),
					   static_cast<u8>(number >> 24)};
		return true;
	}
	if (data.compare(0, 4, "hex:") == 0)
	{
		value->type = REG_BINARY;
		return ParseHexBytes(data.substr(4), &value->data);
	}
	if (data.compare(0, 4, "hex(") == 0)
	{
		// The number in parentheses is the type in hexadecimal, so "hex(7):61,00" gives type 7
		// with the bytes 61 and 00.
		const size_t close = data.find("):", 4);
		if (close == std::string::npos || !ParseHexNumber(data.substr(4, close - 4), &value->type))
		{
			return false;
		}
		return ParseHexBytes(data.substr(close + 2), &value->data);
	}
	return false;
}

/** Splits a section header's path into branch root and path below it; -1 for a root of neither branch. */
int ParseSectionPath(const std::string& inside, std::string* path)
{
	// Without a backslash the whole text is the root and the path is empty, which means the branch
	// root itself. "HKCU\Software\X" gives branch 0 and "Software\X".
	const size_t slash = inside.find('\\');
	const std::string root = inside.substr(0, slash);
	*path = slash == std::string::npos ? std::string() : inside.substr(slash + 1);
	for (int branch = 0; branch < 2; ++branch)
	{
		if (EqualsAsciiNoCase(root, RootNames[branch]) || EqualsAsciiNoCase(root, RootShortNames[branch]))
		{
			return branch;
		}
	}
	return -1;
}

/** Index of the line that holds the value @p name (ignoring ASCII case), or the line count. */
size_t FindValueLine(const CRegistrySection& section, const std::string& name)
{
	// Raw lines have to be passed over because their value has an empty name and would otherwise
	// be taken for the unnamed value.
	size_t index = 0;
	while (index < section.lines.size() &&
		   (section.lines[index].raw || !EqualsAsciiNoCase(section.lines[index].value.name, name)))
	{
		++index;
	}
	return index;
}

// Accepts a non-blank line made only of hexadecimal digits, commas and blanks, with a backslash
// allowed as its last character. A following value or section header fails on its quote, "@" or
// bracket.
bool IsHexContinuation(const std::string& line)
{
	const std::string body = Trim(line);
	if (body.empty())
	{
		return false;
	}
	for (size_t i = 0; i < body.size(); ++i)
	{
		const char c = body[i];
		if (HexDigitValue(c) < 0 && c != ',' && c != ' ' && c != '\t' && !(c == '\\' && i + 1 == body.size()))
		{
			return false;
		}
	}
	return true;
}

// ---- Writing ----

void AppendHex(std::string* out, const char* prefix, const std::vector<u8>& data)
{
	static const char Digits[] = "0123456789abcdef";
	// Counts the characters already on the current line, so that the name in front of the data
	// counts towards the line width.
	size_t column = out->size() - out->rfind('\n') - 1;
	out->append(prefix);
	column += std::strlen(prefix);
	for (size_t i = 0; i < data.size(); ++i)
	{
		if (i > 0)
		{
			out->push_back(',');
			++column;
			// The break comes after a comma and only when another byte follows, so the data never
			// ends in a backslash. A continuation line starts at column 2 and each byte with its
			// comma takes 3, so after 25 bytes the column is 77 and the line breaks.
			if (column > 76)
			{
				out->append("\\\n  ");
				column = 2;
			}
		}
		out->push_back(Digits[data[i] >> 4]);
		out->push_back(Digits[data[i] & 15]);
		column += 2;
	}
}

// True when the bytes survive the quoted form: one zero at the very end and no zero or line break
// before it. Reading splits at line feeds and adds the final zero itself, so other bytes would
// come back changed.
bool IsPlainText(const std::vector<u8>& data)
{
	if (data.empty() || data.back() != 0)
	{
		return false;
	}
	for (size_t i = 0; i + 1 < data.size(); ++i)
	{
		if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
		{
			return false;
		}
	}
	return true;
}

// Picks the readable form only when it gives back the same bytes. Text that fails IsPlainText and
// a REG_DWORD that is not four bytes long fall through to the hex(type) form, which keeps both
// type and bytes.
void AppendValue(std::string* out, const CRegistryValue& value)
{
	if (value.name.empty())
	{
		out->push_back('@');
	}
	else
	{
		*out += QuoteRegistryText(value.name);
	}
	out->push_back('=');
	if (value.type == REG_SZ && IsPlainText(value.data))
	{
		*out += QuoteRegistryText(std::string(value.data.begin(), value.data.end() - 1));
	}
	else if (value.type == REG_DWORD && value.data.size() == 4)
	{
		const u32 number = static_cast<u32>(value.data[0]) | static_cast<u32>(value.data[1]) << 8 |
						   static_cast<u32>(value.data[2]) << 16 | static_cast<u32>(value.data[3]) << 24;
		char text[16];
		std::snprintf(text, sizeof(text), "dword:%08x", number);
		out->append(text);
	}
	else if (value.type == REG_BINARY)
	{
		AppendHex(out, "hex:", value.data);
	}
	else
	{
		char prefix[24];
		std::snprintf(prefix, sizeof(prefix), "hex(%x):", value.type);
		AppendHex(out, prefix, value.data);
	}
	out->push_back('\n');
}
} // namespace

// The inverse of ParseQuoted: C:\a becomes "C:\\a".
std::string QuoteRegistryText(const std::string& text)
{
	std::string out = "\"";
	for (const char c : text)
	{
		if (c == '\\' || c == '"')
		{
			out.push_back('\\');
		}
		out.push_back(c);
	}
	out.push_back('"');
	return out;
}

// Foreign sections are skipped because their path is left empty and would match a search for the
// branch root. The pointer leads into the sections vector, so adding a section can invalidate it.
CRegistrySection* FindRegistrySection(CRegistryText& contents, const std::string& path)
{
	for (CRegistrySection& section : contents.sections)
	{
		if (!section.foreign && EqualsAsciiNoCase(section.path, path))
		{
			return &section;
		}
	}
	return nullptr;
}

// The pointer leads into the section's lines and may dangle once SetRegistryValue appends one.
const CRegistryValue* FindRegistryValue(const CRegistrySection& section, const std::string& name)
{
	const size_t index = FindValueLine(section, name);
	return index < section.lines.size() ? &section.lines[index].value : nullptr;
}

// A replaced value keeps its line position but takes the spelling of the new name. While reading,
// this makes the last of several equal names win, at the place of the first.
void SetRegistryValue(CRegistrySection& section, CRegistryValue value)
{
	const size_t index = FindValueLine(section, value.name);
	if (index < section.lines.size())
	{
		section.lines[index].value = std::move(value);
		return;
	}
	CRegistryLine line;
	line.value = std::move(value);
	section.lines.push_back(std::move(line));
}

// Works in two passes: the text is first cut into lines, then each line is sorted into the
// preamble or the current section. Blank lines are dropped, since FormatRegistryText puts its own
// before each section.
CRegistryText ParseRegistryText(int branchIndex, const std::string& text)
{
	CRegistryText contents;
	// Split into lines; a line whose data ends with a backslash continues on the next (long hex values).
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
		{
			end = text.size();
		}
		std::string line = text.substr(start, end - start);
		// Every carriage return before the line end goes: a line kept as it stands would otherwise keep one, and be
		// read differently once written back (a section header after the one it lay in, taking its values).
		while (!line.empty() && line.back() == '\r')
		{
			line.pop_back();
		}
		lines.push_back(std::move(line));
		start = end + 1;
	}

	CRegistrySection* current = nullptr;
	bool sawSignature = false;
	for (size_t i = 0; i < lines.size(); ++i)
	{
		std::string line = lines[i];
		std::string trimmed = Trim(line);
		if (trimmed.empty())
		{
			continue;
		}
		// Only the first line that is not blank counts as the signature. It is not stored, because
		// formatting writes one itself and would otherwise double it with each save.
		if (!sawSignature && current == nullptr && contents.preamble.empty() && trimmed == "REGEDIT4")
		{
			sawSignature = true;
			continue;
		}
		// A lone bracket cannot meet both conditions, so at least two characters are present and
		// the length passed to substr cannot wrap.
		if (trimmed[0] == '[' && trimmed.back() == ']')
		{
			std::string path;
			const int root = ParseSectionPath(trimmed.substr(1, trimmed.size() - 2), &path);
			// A path with an empty part or a trailing backslash names no usable key, so its
			// section is kept verbatim like one of another branch.
			const bool validPath = path.find("\\\\") == std::string::npos && (path.empty() || path.back() != '\\');
			if (root == branchIndex && validPath)
			{
				// A header repeated in the file, in whatever case, continues the section already
				// there, so each key has one section.
				current = FindRegistrySection(contents, path);
				if (current == nullptr)
				{
					contents.sections.emplace_back();
					current = &contents.sections.back();
					current->path = path;
				}
			}
			else
			{
				contents.sections.emplace_back();
				current = &contents.sections.back();
				current->foreign = true;
				current->header = line;
			}
			continue;
		}
		if (current == nullptr)
		{
			contents.preamble.push_back(line);
			continue;
		}
		// Join continuation lines of hexadecimal data. Only a line of hexadecimal bytes continues a value, so a
		// value cut after its backslash cannot swallow the line after it.
		std::vector<std::string> originals{line};
		while (!current->foreign && trimmed.back() == '\\' && trimmed.find("=hex") != std::string::npos &&
			   i + 1 < lines.size() && IsHexContinuation(lines[i + 1]))
		{
			++i;
			originals.push_back(lines[i]);
			trimmed = Trim(trimmed.substr(0, trimmed.size() - 1) + Trim(lines[i]));
		}
		CRegistryValue value;
		if (!current->foreign && trimmed[0] != ';' && ParseValueLine(trimmed, &value))
		{
			SetRegistryValue(*current, std::move(value));
			continue;
		}
		// When joined data still cannot be read, the lines go back in separately as they stood,
		// not in their joined form.
		for (std::string& original : originals)
		{
			CRegistryLine raw;
			raw.raw = true;
			raw.text = std::move(original);
			current->lines.push_back(std::move(raw));
		}
	}
	return contents;
}

// Values come out in one uniform form whatever they looked like when read: dword:1 is written as
// dword:00000001, and a [HKCU\A] header as [HKEY_CURRENT_USER\A]. Raw lines and foreign headers
// are copied unchanged.
std::string FormatRegistryText(int branchIndex, const CRegistryText& contents)
{
	std::string out = "REGEDIT4\n";
	for (const std::string& line : contents.preamble)
	{
		out += line;
		out += '\n';
	}
	for (const CRegistrySection& section : contents.sections)
	{
		out += '\n';
		if (section.foreign)
		{
			out += section.header;
		}
		else
		{
			out += '[';
			out += RootNames[branchIndex];
			if (!section.path.empty())
			{
				out += '\\';
				out += section.path;
			}
			out += ']';
		}
		out += '\n';
		for (const CRegistryLine& line : section.lines)
		{
			if (line.raw)
			{
				out += line.text;
				out += '\n';
			}
			else
			{
				AppendValue(&out, line.value);
			}
		}
	}
	return out;
}
