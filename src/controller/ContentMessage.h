/** @file
 * The content-exchange messages of network games: the announcement (type 3) of the banners, unit scripts and cached
 * textures a player holds, and the file message (types 4 banner, 5 statistics banner, 6 unit script) that carries one
 * data file. Little-endian records, written and read here and nowhere else.
 *
 * Announcement: type (byte 0), total length 52 + 16 (a + b) in the low 16 bits of the u32 at 4, the sender's index
 * (byte 8, informational), banner GUID (12), statistics banner GUID (28), a (u32 at 44), b (u32 at 48), then a
 * unit-script GUIDs and b held-texture GUIDs.
 *
 * File message: type (0), total length 56 + m + c (u32 at 4), the sender's index (8, informational), the file's GUID
 * (12), the content length c (u32 at 28), the GUID again (32), the name's length m (u32 at 48), the name (52), the
 * file's header value (u32 at 52 + m), the content (56 + m).
 *
 * The readers take bytes from peers: every length and count is checked against what arrived (52 + 16 (a + b) <= length,
 * 56 + m + c = length, the GUID stated twice the same, a name of at most ContentMaxName bytes) and a message that fails
 * a check is refused whole. Pure functions; any thread.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Types of the content-exchange messages. */
enum : u8
{
	eMessageAnnounce = 3,
	eMessageBanner = 4,
	eMessageStatBanner = 5,
	eMessageUnitScript = 6,
};

/** Bytes before the GUID lists of an announcement. */
constexpr u32 AnnounceHeaderLength = 52;
/** Bytes of a file message without its name and content. */
constexpr u32 ContentFileOverhead = 56;
/** The longest file name a file message may carry (a data file's header name). */
constexpr u32 ContentMaxName = 255;

/** A player's announcement. */
struct SContentAnnouncement
{
	GUID banner = {};
	GUID statBanner = {};
	std::vector<GUID> unitScripts;
	std::vector<GUID> heldTextures;
};

/** A file message as read: the content points into the message. */
struct SContentFile
{
	u8 type = 0;
	GUID guid = {};
	std::string name;
	u32 headerValue = 0;
	const u8* content = nullptr;
	u32 contentLength = 0;
};

/** Writes the announcement of player @p sender into @p buffer (grown to fit); answers its length, 0 when the lists
 * are too long for one message. */
u32 WriteContentAnnouncement(std::vector<u8>& buffer, u8 sender, const SContentAnnouncement& announcement);
/** Reads an announcement; 0 for a refused message. */
[[nodiscard]] i32 ReadContentAnnouncement(const u8* message, u32 length, SContentAnnouncement& out);
/** Writes a file message of @p file into @p buffer (grown to fit); answers its length, 0 when the name is too long or
 * the message would pass 4 GB. */
u32 WriteContentFile(std::vector<u8>& buffer, u8 sender, const SContentFile& file);
/** Reads a file message (types 4..6); 0 for a refused message. */
[[nodiscard]] i32 ReadContentFile(const u8* message, u32 length, SContentFile& out);
