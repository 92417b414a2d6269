// Fuzz target: the content-exchange messages that peers send at the start of a network game. The input is read as
// an announcement and as a file message; a message that reads is written again, and the writing must read back to
// the same fields.

#include "controller/ContentMessage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void CheckAnnouncement(const u8* data, u32 size)
{
	SContentAnnouncement announcement;
	if (!ReadContentAnnouncement(data, size, announcement))
	{
		return;
	}
	std::vector<u8> written;
	const u32 length = WriteContentAnnouncement(written, data[8], announcement);
	SContentAnnouncement again;
	if (length == 0 || length > size || !ReadContentAnnouncement(written.data(), length, again) ||
		again.banner != announcement.banner || again.statBanner != announcement.statBanner ||
		again.unitScripts != announcement.unitScripts || again.heldTextures != announcement.heldTextures)
	{
		std::abort();
	}
}

void CheckFile(const u8* data, u32 size)
{
	SContentFile file;
	if (!ReadContentFile(data, size, file))
	{
		return;
	}
	// The content lies inside the message.
	if (file.content < data || file.content + file.contentLength != data + size)
	{
		std::abort();
	}
	std::vector<u8> written;
	const u32 length = WriteContentFile(written, data[8], file);
	SContentFile again;
	if (length != size || written[0] != data[0] || !ReadContentFile(written.data(), length, again) ||
		again.type != file.type || again.guid != file.guid || again.name != file.name ||
		again.headerValue != file.headerValue || again.contentLength != file.contentLength ||
		std::memcmp(again.content, file.content, file.contentLength) != 0)
	{
		std::abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const u32 length = size > 0xFFFFFF ? 0xFFFFFF : static_cast<u32>(size);
	CheckAnnouncement(data, length);
	CheckFile(data, length);
	return 0;
}
