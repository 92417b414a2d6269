/** @file
 * Writers of the tagged data-file forms the game reads: single data files (plain, compressed, links) and `.wd`
 * archives. The game itself never writes archives; the sample-data builder and the tests do, through this library.
 *
 * Everything is built in memory as a byte vector and written to disc in one go. Nothing here is thread-safe.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** The value of a `.wd` archive's header: "WD", version 2. */
constexpr u32 ArchiveTypeValue = 0x02004457;

/** Flags byte of a data file (high byte of the header word, flags of an archive entry). */
enum EDataFileFlags : u8
{
	eFlagCompressed = 0x01,
	eFlagCompressedOnDisc = 0x02,
	eFlagText = 0x04,
	eFlagHasName = 0x08,
	eFlagHasValue = 0x10,
	eFlagHasGuid = 0x20,
	eFlagLink = 0x40,
};

/** The optional fields of a tagged header. */
struct SHeaderFields
{
	std::string name; ///< header name, at most 255 bytes; empty for none
	u32 value = 0;    ///< type value; 0 for none
	bool hasGuid = false;
	GUID guid = {};
};

/** Appends a little-endian number. */
void AppendU16(std::vector<u8>& out, u16 value);
void AppendU32(std::vector<u8>& out, u32 value);
void AppendU64(std::vector<u8>& out, u64 value);
/** Appends a 1-byte length and the text (the text must be at most 255 bytes). */
void AppendShortText(std::vector<u8>& out, const std::string& text);

/** Compresses @p data into one complete zlib stream at level 6. */
std::vector<u8> CompressZlib(const std::vector<u8>& data);

/**
 * The raw header bytes: word 0xD0A1FF with @p extraFlags (bits 24-31) and the bits of the present fields, then the
 * fields. With no field and no extra flag the result is empty, as the game writes such files without a header.
 */
std::vector<u8> EncodeHeader(const SHeaderFields& fields, u8 extraFlags = 0);

/**
 * A whole data file: header and body, both raw; or, when @p compressed, the header alone in one zlib stream and the
 * body in a second one right after it.
 */
std::vector<u8> EncodeDataFile(const SHeaderFields& fields, const std::vector<u8>& body, bool compressed);

/** A loose link file: header with the link bit, then the target text, in one zlib stream when @p compressed. */
std::vector<u8> EncodeLinkFile(const SHeaderFields& fields, const std::string& target, bool compressed);

/**
 * Writes @p bytes to @p path (a disc path), creating missing folders; 1 on success. As every file of the data set,
 * written beside (FileBeside) and then put in place (ReplaceFile).
 */
[[nodiscard]] int WriteFileBytes(const std::string& path, const std::vector<u8>& bytes);

/** The name to write the new content of file @p path under: beside it, hidden, with its extension. */
std::string FileBeside(const std::string& path);

/**
 * Puts the file @p written in the place of @p path: removes it when @p path holds the same bytes already (a file that
 * has not changed is not touched), else renames it over @p path, so that a program reading the old file meanwhile
 * never sees it cut short; a failed rename leaves the old file whole. 1 on success.
 */
[[nodiscard]] int ReplaceFile(const std::string& written, const std::string& path);

/** How one archive member is stored. */
struct SMemberOptions
{
	bool compressed = false;       ///< stored body is one zlib stream (flag bit 0)
	bool compressedOnDisc = false; ///< a copy of the member is written compressed (flag bit 1)
	bool text = false;             ///< a copy of the member is written in text mode (flag bit 2)
	SHeaderFields header;          ///< the member's header fields, kept in its directory entry
};

/**
 * Builds a `.wd` archive: tagged header with value 0x02004457, the stored member bodies, the directory, and the
 * directory's offset in the last four bytes. A compressed archive holds its header in one zlib stream and its
 * directory in another; its members are compressed or not each by its own option.
 */
class CArchiveWriter
{
public:
	/** Compressed header and directory (header bit 24). */
	void SetCompressed(bool compressed) { m_compressed = compressed; }
	/** The archive's own header name and GUID (the value is always the archive value). */
	void SetHeader(const std::string& name, const GUID* guid);
	/** Directory time stamp, a Windows file time; it decides which copy of a name wins. */
	void SetTimeStamp(u64 stamp) { m_timeStamp = stamp; }
	u64 GetTimeStamp() const { return m_timeStamp; }

	/** Adds a member with its body (as read, before any compression). */
	void AddMember(const std::string& name, const std::vector<u8>& body, const SMemberOptions& options = {});
	void AddMember(const std::string& name, const std::string& body, const SMemberOptions& options = {});
	/** Adds a link member: @p name resolves to @p target (a data-file name, or ">" and a GUID text). */
	void AddLink(const std::string& name, const std::string& target, const SHeaderFields& header = {});

	/** Number of members added so far. */
	size_t GetMemberCount() const { return m_entries.size(); }

	/** The whole archive file. */
	std::vector<u8> Build() const;
	/** Builds the archive and writes it to @p path; 1 on success. */
	[[nodiscard]] int WriteTo(const std::string& path) const;

private:
	struct SEntry
	{
		std::string name;
		u8 flags = 0;
		std::vector<u8> stored;
		SHeaderFields header;
		std::string linkTarget;
	};

	bool m_compressed = false;
	SHeaderFields m_header;
	u64 m_timeStamp = 0;
	std::vector<SEntry> m_entries;
};
