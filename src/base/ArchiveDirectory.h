/** @file
 * Reading the directory of a `.wd` archive.
 *
 * An archive is a data file whose header value is ArchiveFileValue. After the header come the stored member bodies,
 * then the directory, and the file ends with the directory's offset (u32). The directory (one zlib stream when the
 * archive's header is compressed) holds an 8-byte time stamp (a Windows file time), a u16 entry count and the
 * entries: name (1-byte length, text), flags byte (CFileSystem flags), u32 offset and u32 length of the stored body,
 * a reserved u32, then the header name, value, GUID and link target that the flags announce.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

#include <vector>

struct CDataFileHeader;

/** One member of an archive as its directory entry describes it. */
struct CArchiveEntry
{
	CCountedString name;       ///< path relative to the data root, such as Textures\Hp.tex
	u32 flags = 0;             ///< CFileSystem flags; bit 0: the stored body is one zlib stream
	i32 offset = 0;            ///< stored body's offset from the start of the archive file
	i32 length = 0;            ///< stored body's length (compressed length when bit 0 is set)
	CCountedString headerName; ///< header name, empty when absent
	u32 value = 0;             ///< header value, 0 when absent
	bool hasGuid = false;
	GUID guid = {};
	CCountedString linkTarget; ///< for a link (bit 6): a data-file name, or ">" and a GUID text
	/** The stored body does not lie between the archive's header and its directory: offset and length are 0, and
	 * the member is kept only so that opening it can fail and say why. */
	bool outside = false;
};

/**
 * The directory of one archive. Read it whole with Read: a damaged directory refuses the archive whole, so a caller
 * never registers part of one; a member whose stored body lies outside the archive is kept, marked `outside`.
 */
class CArchiveDirectory
{
public:
	/**
	 * Reads the directory of the archive at @p path, whose header @p header has already been read
	 * (ReadDataFileHeader). Answers 1 with timeStamp and entries filled, or 0 with both emptied.
	 *
	 * Every number is checked against the file before it is used: the directory offset must lie after the header
	 * and before the final four bytes; the entry count must fit in the directory (an uncompressed directory must
	 * hold at least the minimum size of that many entries); each entry must be complete. The archive is refused
	 * when the file cannot be opened, is too short, or any of these checks or reads fails, or the directory does
	 * not inflate. A member's stored body must lie between the archive's header and its directory; one that does
	 * not only marks its own entry `outside`, and the other members stay usable.
	 *
	 * Cost: reads only the end of the file and the directory, never the members.
	 */
	[[nodiscard]] int Read(const char* path, const CDataFileHeader& header);

	u64 timeStamp = 0;                  ///< directory time stamp; decides which copy of a name wins
	std::vector<CArchiveEntry> entries; ///< in directory order
};
