/*
 * Cuts lobby lines into arguments and converts text between its plain form and the '%' pairs that
 * can stand between quotes. A reader matches the keyword first, then calls NextLobbyToken
 * repeatedly on the text behind it; each call shortens that text and decodes the argument if it
 * was quoted. Encoder and decoder must change together, because both rely on the same pair
 * arithmetic.
 */
#include "net/LobbyText.h"

#include "base/CRuntime.h"

#include <cstring>

const char LobbyNullGuidText[] = "00000000-0000-0000-0000-000000000000";

namespace
{
bool IsLobbySpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void TrimFront(std::string& text)
{
	size_t start = 0;
	while (start < text.size() && IsLobbySpace(text[start]))
	{
		++start;
	}
	text.erase(0, start);
}
} // namespace

std::string TransformLobbyText(const std::string& text, u32 flags)
{
	std::string protectedText;
	const std::string* source = &text;
	if (flags & LobbyProtectTags)
	{
		for (char c : text)
		{
			protectedText += c;
			if (c == '<')
			{
				protectedText += "<>";
			}
		}
		source = &protectedText;
	}
	if (!(flags & LobbyDecode))
	{
		return *source;
	}
	std::string out;
	for (size_t i = 0; i < source->size(); ++i)
	{
		const char c = (*source)[i];
		if (c != '%')
		{
			out += c;
			continue;
		}
		if (i + 2 >= source->size())
		{
			break; // a '%' without two characters after it ends the text
		}
		// Only the first character is masked; the cast to u8 drops the excess of the second. "%NE"
		// gives 14 * 16 + 69 = 293, which is 37 modulo 256, the '%' itself.
		const u8 high = static_cast<u8>((*source)[i + 1]) & 15;
		const u8 byte = static_cast<u8>(high * 16 + static_cast<u8>((*source)[i + 2]));
		if (byte != 0)
		{
			out += static_cast<char>(byte);
		}
		i += 2;
	}
	return out;
}

std::string EncodeLobbyText(const std::string& text, const char* alsoEncode)
{
	// Byte b = h * 16 + l is written '%', the character whose low four bits are (h - 4) & 15 (from '@' to 'O'),
	// and '@' + l: (h - 4) * 16 + 0x40 + l == b modulo 256. Both characters are letters or '@', so an encoded text
	// holds no separator of any line.
	static const char letters[] = "@ABCDEFGHIJKLMNO";
	std::string out;
	for (char c : text)
	{
		const u8 byte = static_cast<u8>(c);
		// The range tests use the unsigned byte, so bytes from 128 up are not mistaken for control
		// bytes, as a negative char would be.
		if (c == '"' || c == '%' || byte < 32 || byte == 127 || (c != 0 && std::strchr(alsoEncode, c)))
		{
			out += '%';
			out += letters[((byte >> 4) - 4) & 15];
			out += letters[byte & 15];
		}
		else
		{
			out += c;
		}
	}
	return out;
}

std::string NextLobbyToken(std::string& line, bool rest)
{
	TrimFront(line);
	if (line.empty())
	{
		return {};
	}
	if (line[0] == '"')
	{
		// The closing quote is looked for before decoding, so an encoded quote cannot end the
		// argument. Without one, the rest of the line is the argument.
		const size_t close = line.find('"', 1);
		std::string token = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
		line.erase(0, close == std::string::npos ? line.size() : close + 1);
		TrimFront(line);
		return TransformLobbyText(token, LobbyDecode);
	}
	if (rest)
	{
		std::string token;
		token.swap(line);
		while (!token.empty() && IsLobbySpace(token.back()))
		{
			token.pop_back();
		}
		return token;
	}
	const size_t end = line.find_first_of("\t\n ");
	std::string token = line.substr(0, end);
	line.erase(0, end == std::string::npos ? line.size() : end);
	TrimFront(line);
	return token;
}

i32 LobbyNumber(const std::string& token)
{
	return CrtStrtol(token.c_str(), nullptr, 0);
}

u32 LobbyUnsigned(const std::string& token)
{
	return CrtStrtoul(token.c_str(), nullptr, 0);
}

// The keyword must be given in lower case, as only the line's characters are lowered. The text
// behind it is written only on a match and still starts with the blank, which NextLobbyToken
// trims.
bool MatchLobbyKeyword(const std::string& line, size_t offset, const char* keyword, std::string& after)
{
	const size_t length = std::strlen(keyword);
	if (line.size() < offset + length)
	{
		return false;
	}
	for (size_t i = 0; i < length; ++i)
	{
		if (CrtToLower(static_cast<u8>(line[offset + i])) != keyword[i])
		{
			return false;
		}
	}
	const size_t end = offset + length;
	if (end < line.size() && line[end] != ' ')
	{
		return false;
	}
	after = line.substr(end);
	return true;
}
