/*
 * Packs content announcements and data files into byte messages for peers and unpacks them again.
 * The writers work out the full length in 64 bits, zero the buffer once and fill in the fields at
 * fixed offsets. The readers hold the stated counts against the received length before they touch
 * the output, so a refused message leaves it as it was. Nothing is kept between calls: the state
 * lives in the caller's buffer and records.
 */
#include "controller/ContentMessage.h"

#include <cstring>

namespace
{
void PutU32(std::vector<u8>& buffer, u32 at, u32 value)
{
	buffer[at] = static_cast<u8>(value);
	buffer[at + 1] = static_cast<u8>(value >> 8);
	buffer[at + 2] = static_cast<u8>(value >> 16);
	buffer[at + 3] = static_cast<u8>(value >> 24);
}

u32 GetU32(const u8* message, u32 at)
{
	// The cast to u32 comes before the shift: a byte of 0x80 or more, shifted by 24 as a signed
	// int, would run into the sign bit. Bytes 34 12 00 00 (hex) give 0x1234.
	return static_cast<u32>(message[at]) | static_cast<u32>(message[at + 1]) << 8 |
		   static_cast<u32>(message[at + 2]) << 16 | static_cast<u32>(message[at + 3]) << 24;
}

void PutGuid(std::vector<u8>& buffer, u32 at, const GUID& guid)
{
	std::memcpy(buffer.data() + at, &guid, sizeof(GUID));
}

GUID GetGuid(const u8* message, u32 at)
{
	GUID guid;
	std::memcpy(&guid, message + at, sizeof(GUID));
	return guid;
}
} // namespace

u32 WriteContentAnnouncement(std::vector<u8>& buffer, u8 sender, const SContentAnnouncement& announcement)
{
	const u64 count = static_cast<u64>(announcement.unitScripts.size()) + announcement.heldTextures.size();
	const u64 length = AnnounceHeaderLength + 16 * count;
	if (length > 0xFFFFFFFFu)
	{
		return 0;
	}
	buffer.assign(length, 0);
	buffer[0] = eMessageAnnounce;
	// Only the low 16 bits of the length are stated; nobody reads them.
	PutU32(buffer, 4, static_cast<u32>(length) & 0xFFFF);
	buffer[8] = sender;
	PutGuid(buffer, 12, announcement.banner);
	PutGuid(buffer, 28, announcement.statBanner);
	PutU32(buffer, 44, static_cast<u32>(announcement.unitScripts.size()));
	PutU32(buffer, 48, static_cast<u32>(announcement.heldTextures.size()));
	// Two scripts and three textures make 52 + 16 * 5 = 132 bytes: the scripts at 52 and 68, the
	// textures at 84, 100 and 116.
	u32 at = AnnounceHeaderLength;
	for (const std::vector<GUID>* list : {&announcement.unitScripts, &announcement.heldTextures})
	{
		for (const GUID& guid : *list)
		{
			PutGuid(buffer, at, guid);
			at += 16;
		}
	}
	return static_cast<u32>(length);
}

i32 ReadContentAnnouncement(const u8* message, u32 length, SContentAnnouncement& out)
{
	if (!message || length < AnnounceHeaderLength || message[0] != eMessageAnnounce)
	{
		return 0;
	}
	const u64 a = GetU32(message, 44);
	const u64 b = GetU32(message, 48);
	// The sum must stay 64-bit: with a = 0x10000000, 16 * a would wrap to 0 in 32 bits and pass.
	// The check also bounds the resizes below by the bytes that arrived. Bytes after the lists are
	// ignored.
	if (AnnounceHeaderLength + 16 * (a + b) > length)
	{
		return 0;
	}
	out.banner = GetGuid(message, 12);
	out.statBanner = GetGuid(message, 28);
	out.unitScripts.resize(static_cast<size_t>(a));
	out.heldTextures.resize(static_cast<size_t>(b));
	u32 at = AnnounceHeaderLength;
	for (std::vector<GUID>* list : {&out.unitScripts, &out.heldTextures})
	{
		for (GUID& guid : *list)
		{
			guid = GetGuid(message, at);
			at += 16;
		}
	}
	return 1;
}

u32 WriteContentFile(std::vector<u8>& buffer, u8 sender, const SContentFile& file)
{
	const u64 length = ContentFileOverhead + static_cast<u64>(file.name.size()) + file.contentLength;
	if (file.name.size() > ContentMaxName || length > 0xFFFFFFFFu || (file.contentLength && !file.content))
	{
		return 0;
	}
	const u32 m = static_cast<u32>(file.name.size());
	// Clears the buffer and may move it, so file.content must not point into it.
	buffer.assign(length, 0);
	buffer[0] = file.type;
	PutU32(buffer, 4, static_cast<u32>(length));
	buffer[8] = sender;
	PutGuid(buffer, 12, file.guid);
	PutU32(buffer, 28, file.contentLength);
	PutGuid(buffer, 32, file.guid);
	PutU32(buffer, 48, m);
	std::memcpy(buffer.data() + 52, file.name.data(), m);
	PutU32(buffer, 52 + m, file.headerValue);
	if (file.contentLength)
	{
		std::memcpy(buffer.data() + ContentFileOverhead + m, file.content, file.contentLength);
	}
	return static_cast<u32>(length);
}

i32 ReadContentFile(const u8* message, u32 length, SContentFile& out)
{
	if (!message || length < ContentFileOverhead || message[0] < eMessageBanner || message[0] > eMessageUnitScript)
	{
		return 0;
	}
	const u64 c = GetU32(message, 28);
	const u64 m = GetU32(message, 48);
	// An exact fit, unlike the announcement: name and content must fill the message to its last
	// byte.
	if (m > ContentMaxName || ContentFileOverhead + m + c != length)
	{
		return 0;
	}
	if (std::memcmp(message + 12, message + 32, sizeof(GUID)) != 0)
	{
		return 0;
	}
	const u32 nameLength = static_cast<u32>(m);
	const char* name = reinterpret_cast<const char*>(message + 52);
	// A header name is text: a zero byte inside it would cut it short where the sender did not.
	if (std::memchr(name, 0, nameLength))
	{
		return 0;
	}
	out.type = message[0];
	out.guid = GetGuid(message, 12);
	out.name.assign(name, nameLength);
	out.headerValue = GetU32(message, 52 + nameLength);
	// Not copied: the content is valid only as long as the caller's message.
	out.content = message + ContentFileOverhead + nameLength;
	out.contentLength = static_cast<u32>(c);
	return 1;
}
