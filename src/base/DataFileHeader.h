/** @file
 * The tagged header that starts every typed data file: reading it when a file is registered.
 *
 * The header is one u32 word whose low 24 bits are DataFileTag and whose high byte holds the flags of
 * CFileSystem (FileSystem.h), followed by the fields the flags announce: a name (1-byte length and text), a u32
 * value, a 16-byte GUID, and for a link the target text (1-byte length and text). A compressed file holds two zlib
 * streams back to back: the first holds the header (and a link's target), the second the body.
 *
 * Writing is CStream::WriteHeader (Stream.h), defined in DataFileHeader.cpp.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

/** Bits 0-23 of every header word. */
constexpr u32 DataFileTag = 0xD0A1FF;
/** Mask of the tag bits in a header word. */
constexpr u32 DataFileTagMask = 0xFFFFFF;
/** The largest header (word and fields, a link's target not counted) that a writer produces. */
constexpr i32 MaxDataFileHeaderLength = 255;
/** Header value of a `.wd` archive: "WD", version 2. */
constexpr u32 ArchiveFileValue = 0x02004457;

class CStream;

/** Reads a 1-byte length and that many bytes into @p text (header names, link targets, archive entry names); false
 * when the stream failed. */
bool ReadShortText(CStream& stream, CCountedString& text);

/** What the header of one data file says, and where its body lies. */
struct CDataFileHeader
{
	u32 flags = 0;       ///< the header word's high byte (CFileSystem flags); 0 for a file without header
	i32 bodyOffset = 0;  ///< where the body starts in the file
	i32 bodyLength = -1; ///< the body's stored length; -1 up to the end of the file
	CCountedString name; ///< header name, empty when absent
	u32 value = 0;       ///< header value, 0 when absent
	bool hasGuid = false;
	GUID guid = {};            ///< the GUID when hasGuid
	CCountedString linkTarget; ///< for a link: a data-file name, or ">" and a GUID text
};

/**
 * Reads the header of the file at @p path (a program path, see platform/Files.h) into @p header.
 *
 * A file whose first four bytes (raw, or inflated from a zlib stream) are not a header word is a file without
 * header: flags 0, offset 0, length -1. A compressed header's body starts where the first zlib stream ends, found by
 * inflating that stream, so the level and mode it was written with do not matter.
 *
 * Answers 0, and the file must not be registered, when the file cannot be opened, when the header ends early, when a
 * link's target is missing, or when the compressed bit contradicts the content (bit set on a raw header, or clear
 * on an inflated one). Cost: at most two opens and a read of the first zlib stream.
 */
[[nodiscard]] int ReadDataFileHeader(const char* path, CDataFileHeader& header);
