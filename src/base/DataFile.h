/** @file
 * Data files: the stream through which the program reads and writes the files of the file system.
 */
#pragma once

#include "base/CountedString.h"
#include "base/FileStream.h"
#include "platform/Types.h"

#include <cstdarg>

struct GUID;

/**
 * A stream over one data file.
 *
 * Reading finds the name in the file system and opens whatever holds the data (a loose file or an archive member) at
 * the body's offset and length, inflating when the body is stored compressed; the reader sees the body only. A loose
 * file without header is opened with the caller's mode; anything else plainly (mode 1, plus zlib level 6 when
 * compressed). An archive member whose stored body lies outside its archive does not open; the console says which
 * member and which archive.
 *
 * Writing creates output folder + name (readable by its owner only with eModePrivate). The data goes to a temporary
 * file beside it first; a successful Close renames it over the old file and registers the new one with the file system,
 * so it is found by name and GUID at once. A failed write leaves the old file, if any, as it was. Names that are not
 * safe (IsSafeDataFileName: "..", a root, a drive) are refused.
 */
class CDataFile : public CFileStream
{
public:
	/** A closed stream with an empty name. */
	CDataFile() = default;
	/** Constructs and calls Open; test mode or status afterwards. */
	CDataFile(const char* name, u32 mode);
	/** Constructs and calls OpenByGuid. */
	CDataFile(const GUID* guid, u32 mode);
	/** Constructs and calls OpenByStringId. */
	explicit CDataFile(i32 stringId);
	/** Closes (a write stream is finished, renamed into place and registered). */
	~CDataFile() override;

	/**
	 * Opens @p name: for writing when @p mode has eModeWrite (the caller writes the header with WriteHeader), else
	 * for reading through the file system. Answers 1, or 0 (status 4) when the name is not registered, is not safe
	 * to write, or the file cannot be opened.
	 */
	int Open(const char* name, u32 mode);
	/** Opens the data file whose header carries @p guid, with @p mode. */
	int OpenByGuid(const GUID* guid, u32 mode);
	/**
	 * Opens for reading the file whose folder is string-table entry (@p stringId with its low 8 bits cleared) and
	 * whose file name is entry @p stringId, joined with a backslash.
	 */
	int OpenByStringId(i32 stringId);
	/** Opens for reading (mode 1) the name that FormatPath builds from @p folder, @p format and the arguments. */
	[[gnu::format(printf, 3, 4)]] int OpenFormatted(const char* folder, const char* format, ...);

	/**
	 * Write stream open and good: finishes the stream and the file, puts the file in place of the old one and
	 * registers it (1); when finishing fails, the new data is thrown away and the old file stays (0). A write
	 * stream with an earlier error is closed and its data thrown away, unregistered (0). A read stream: the result
	 * of CFileStream::Close.
	 */
	int Close() override;

	/** The data-file name given to a write-mode open; empty for a read stream. */
	CCountedString name;

private:
	/** Writing: the temporary file that becomes output folder + name. */
	CCountedString temporaryPath;
};

/**
 * Copies the data file @p srcName to output folder + @p destName and registers the copy; 1 on success. The copy is
 * a loose file without tagged header: a loose file is copied whole; a member's body is copied byte for byte (line
 * ends as they are, whatever its text bit), deflated when its loose form is compressed (eCompressedOnDisc), and
 * inflated when only its stored form is. An existing file of that name is replaced only when the copy succeeded.
 * Unsafe names (IsSafeDataFileName) are refused, and so is a member stored outside its archive (said on the
 * console).
 */
int CopyDataFile(const char* destName, const char* srcName);

/**
 * Builds folder + "\\" + format (or whichever of the two is not empty) and formats it printf-style with the
 * arguments. Answers the length of @p out.
 */
[[gnu::format(printf, 3, 4)]] i32 FormatPath(CCountedString& out, const char* folder, const char* format, ...);
/** FormatPath with an argument list. */
i32 FormatPathArgs(CCountedString& out, const char* folder, const char* format, va_list args);
