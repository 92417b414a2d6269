/** @file
 * The file stream: a CStream over a file of the files layer, and CreateFolders.
 */
#pragma once

#include "base/Stream.h"
#include "platform/Files.h"

/**
 * A stream over one file on disk. The path is a program path (an absolute root joined with backslash names; see
 * platform/Files.h). Reading opens an existing file that others may read too; writing creates the missing folders
 * along the path and then creates the file, or empties it, or with eModeOpenOrCreate keeps an existing one.
 *
 * A read stream covers the file from @p baseOffset for @p length bytes (-1, or a length past the end of the file:
 * up to the end of the file), so that one stream can read a member inside an archive. In text mode CR LF reads as
 * LF and LF is written as CR LF (not in compressed mode: compressed bytes are binary and pass unchanged).
 *
 * The handle is InvalidFileHandle until the stream is opened and again after Close; the destructor closes.
 */
class CFileStream : public CStream
{
public:
	CFileStream() = default;
	/** Constructs and opens at once; test mode and status afterwards. */
	CFileStream(const char* path, u32 mode, i32 baseOffset = 0, i32 length = -1);
	~CFileStream() override;

	/**
	 * Opens the file (see the class description). A base offset past the end of the file fails. Answers 1 when the
	 * stream is open and good; else 0 with status 4 (the stream stays closed when Init refused).
	 */
	int Open(const char* path, u32 mode, i32 baseOffset = 0, i32 length = -1);

	/**
	 * Closes the stream part (flushing a write stream) and then the file. Answers the stream part's result, or 0
	 * when there was no file to close or closing it failed.
	 */
	int Close() override;

	int RawRead(void* destination, i32& count, i32 devicePosition) override;
	int RawWrite(const void* source, i32& count, i32 devicePosition) override;
	int RawFlush() override;

	/** The file, or InvalidFileHandle. */
	FileHandle handle = InvalidFileHandle;
};

/**
 * Creates every folder along @p path, whose last component (the file name) is not created. Components are separated
 * by backslashes or slashes; a path that begins with two backslashes skips its server and share names. Folders that
 * exist already, and failures, are ignored.
 */
void CreateFolders(const char* path);
