/*
 * Converts GUIDs to and from their text form. TextToGuid moves one cursor through the text with
 * ReadHex and ReadDash, which advance it only on success, and the first failure stops all further
 * reading.
 */
#include "base/Guid.h"

#include "base/CountedString.h"
#include "platform/Ascii.h"

namespace
{
// Reads 2 * bytes hexadecimal digits as one big-endian number; false on a character that is not a digit.
bool ReadHex(const char*& text, int bytes, u32& value)
{
	value = 0;
	for (int i = 0; i < 2 * bytes; ++i)
	{
		// The terminator of a short text is no digit, so reading stops there.
		const int digit = HexDigitValue(text[i]);
		if (digit < 0)
			return false;
		value = value << 4 | static_cast<u32>(digit);
	}
	text += 2 * bytes;
	return true;
}

bool ReadDash(const char*& text)
{
	if (*text != '-')
		return false;
	++text;
	return true;
}
} // namespace

CCountedString& GuidToText(CCountedString& out, const GUID* guid)
{
	FormatString(out, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid->Data1, guid->Data2, guid->Data3,
				 guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
				 guid->Data4[6], guid->Data4[7]);
	return out;
}

int TextToGuid(GUID& out, const char* text)
{
	GUID guid = {};
	u32 value = 0;
	bool ok = text != nullptr && ReadHex(text, 4, value);
	guid.Data1 = value;
	ok = ok && ReadDash(text) && ReadHex(text, 2, value);
	guid.Data2 = static_cast<u16>(value);
	ok = ok && ReadDash(text) && ReadHex(text, 2, value);
	guid.Data3 = static_cast<u16>(value);
	ok = ok && ReadDash(text);
	for (int i = 0; ok && i < 8; ++i)
	{
		// The last dash follows the second byte of Data4.
		if (i == 2)
			ok = ReadDash(text);
		ok = ok && ReadHex(text, 1, value);
		guid.Data4[i] = static_cast<u8>(value);
	}
	// Fields are gathered in a local GUID, so a failure part way never leaves half a value in out.
	out = ok ? guid : GUID{};
	return ok ? 1 : 0;
}
