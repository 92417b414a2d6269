/** @file
 * The files layer: files and folders on disk, file times and the module path.
 *
 * The program names files by paths that join an absolute Linux root with backslash names
 * ("/opt/orvale/data\WDFiles\Textures.wd", "/home/me/out/Players\Ann\UserInfo.dat"). Every function here takes
 * such a program path and turns it into a disk path with ToDiskPath: backslashes become slashes, and a component
 * that does not exist with exactly that spelling is looked up in its folder without regard to the case of ASCII
 * letters. A relative path is relative to the current directory.
 *
 * File times are Windows file times: 100-nanosecond intervals since 1 January 1601 (UTC), as unsigned 64-bit
 * numbers.
 *
 * Failure is silent: functions answer 0, -1, an invalid handle or an empty text, never a message.
 * Threading: every function may be called from any thread; a handle belongs to one thread at a time.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** The two separators that a program path may use between components: backslash and slash. */
constexpr const char* PathSeparators = "\\/";

/** True for a character of PathSeparators. */
constexpr bool IsPathSeparator(char c)
{
	return c == '\\' || c == '/';
}

/**
 * An open file. A file opened for reading keeps a 64 KiB read-ahead block, so that many small reads cost one system
 * call per block; writes go straight to the operating system.
 */
typedef struct CDiskFile* FileHandle;

/** The handle of a file that is not open. */
constexpr FileHandle InvalidFileHandle = nullptr;

/** How OpenDiskFile opens a file. */
enum EFileOpen
{
	eFileOpenRead = 0,     ///< read an existing file; others may read it too
	eFileCreateAlways = 1, ///< write; an existing file is emptied, a missing one created
	eFileOpenAlways = 2,   ///< write; an existing file keeps its contents, a missing one is created
};

/** Seek origins of SeekDiskFile. */
enum EFileSeek
{
	eFileSeekBegin = 0,
	eFileSeekCurrent = 1,
	eFileSeekEnd = 2,
};

/**
 * Turns a program path into a disk path: backslashes become slashes, repeated slashes one, and each component that
 * does not exist as spelled is replaced by an entry of its folder with the same name ignoring ASCII case (the first
 * such entry in ListDiskFolder order). Components below the first one that matches nothing are kept as given, so a
 * path to a file or folder about to be created resolves the folders that exist. "." and ".." are kept.
 */
std::string ToDiskPath(const char* path);

/** Opens a file as @p how says; InvalidFileHandle on failure, or when the path names a folder. */
FileHandle OpenDiskFile(const char* path, EFileOpen how);

/**
 * Reads up to @p count bytes at the file's position; @p done receives the bytes read (fewer only at the end of the
 * file). Answers 1, or 0 on a device error (done is then 0).
 */
int ReadDiskFile(FileHandle file, void* destination, u32 count, u32& done);

/** Writes @p count bytes at the file's position; @p done receives the bytes written. Answers 1, or 0 on failure. */
int WriteDiskFile(FileHandle file, const void* source, u32 count, u32& done);

/** Moves the file position (EFileSeek origin); answers the new position from the start, or -1 on failure. */
i64 SeekDiskFile(FileHandle file, i64 offset, int origin);

/** The file's size in bytes, or -1 on failure. The position is not moved. */
i64 GetDiskFileSize(FileHandle file);

/** Pushes the file's data out to the disk; answers 1, or 0 on failure. */
int FlushDiskFile(FileHandle file);

/** Closes the handle; answers 1, or 0 for an invalid handle or a failed close. */
int CloseDiskFile(FileHandle file);

/** Creates one folder (its parent must exist); answers 1, or 0 when it exists already or cannot be created. */
int CreateDiskFolder(const char* path);

/** Removes one empty folder; answers 1, or 0 on failure. */
int RemoveDiskFolder(const char* path);

/** Deletes one file (not a folder); answers 1, or 0 on failure. */
int DeleteDiskFile(const char* path);

/** Renames a file, replacing an existing file of the new name in one step; answers 1, or 0 on failure. */
int RenameDiskFile(const char* from, const char* to);

/** Copies a file's contents to a new file, replacing an existing one; answers 1, or 0 on failure. */
int CopyDiskFile(const char* from, const char* to);

/** What the folder listing and GetDiskEntry know of one directory entry. */
struct CDiskEntry
{
	std::string name;      ///< the entry's name within its folder, as it is on disk
	bool isFolder = false; ///< a folder (symbolic links are followed)
	u64 size = 0;          ///< bytes, 0 for a folder
	u64 lastWriteTime = 0; ///< last modification, as a file time
};

/** Fills @p entry for the file or folder at @p path; answers 1 when it exists, else 0. */
int GetDiskEntry(const char* path, CDiskEntry& entry);

/**
 * Lists a folder's entries without "." and "..", sorted by name ignoring ASCII case (names equal that way in byte
 * order), so that every listing of the same folder comes in the same order. Answers 1, or 0 when the folder cannot
 * be read (entries then empty).
 */
int ListDiskFolder(const char* path, std::vector<CDiskEntry>& entries);

/** Sets a file's last-write time (file time); answers 1, or 0 on failure. */
int SetDiskFileTime(const char* path, u64 fileTime);

/** File time of a moment given in seconds and nanoseconds since 1970 (UTC); 0 for moments before 1601. */
u64 UnixTimeToFileTime(i64 seconds, u32 nanoseconds);

/** Seconds and nanoseconds since 1970 (UTC) of a file time. */
void FileTimeToUnixTime(u64 fileTime, i64& seconds, u32& nanoseconds);

/** The current time as a file time. */
u64 GetSystemFileTime();

/** The running program's own file (from /proc/self/exe); empty when it cannot be read. */
std::string GetModulePath();
