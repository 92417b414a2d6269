/*
 * Gives the program its file and folder operations on POSIX calls, with paths that may use
 * backslashes and differ in letter case from the disk, and with times in 100-nanosecond units
 * since 1601. A path first goes through ToDiskPath, which finds the spelling the disk uses. An
 * open file is a CDiskFile: a read handle owns a read-ahead block, a write handle has none, and
 * the other functions tell the two apart by that pointer. Reading, writing and seeking share its
 * position fields, so code that moves the descriptor must keep them in step.
 */
#include "platform/Files.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// File time of 1 January 1970: the 100-nanosecond intervals from 1601 to 1970.
constexpr u64 UnixEpochFileTime = 116444736000000000ull;
constexpr u64 FileTimeUnitsPerSecond = 10000000ull;

// Listing order: names ignoring ASCII case, then byte order, so that the order never depends on the disk.
bool ListsBefore(const std::string& a, const std::string& b)
{
	const size_t n = std::min(a.size(), b.size());
	for (size_t i = 0; i < n; ++i)
	{
		const int ca = AsciiLower(static_cast<unsigned char>(a[i]));
		const int cb = AsciiLower(static_cast<unsigned char>(b[i]));
		if (ca != cb)
			return ca < cb;
	}
	if (a.size() != b.size())
		return a.size() < b.size();
	// Names that differ only in case still need a fixed order: "A.txt" comes before "a.txt".
	return a < b;
}

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0;
}

u64 FileTimeOf(const struct stat& info)
{
	return UnixTimeToFileTime(info.st_mtim.tv_sec, static_cast<u32>(info.st_mtim.tv_nsec));
}

// Reads one folder's names (without "." and ".."), unsorted; the disk path is already resolved.
bool ReadFolderNames(const std::string& folder, std::vector<std::string>& names)
{
	// An empty folder is the start of a relative path, so the current directory is read.
	DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
	if (!dir)
		return false;
	while (const dirent* entry = ::readdir(dir))
	{
		const std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	::closedir(dir);
	return true;
}
} // namespace

// Turns a program path into the path to use on disk. A null or empty path gives an empty string,
// which most callers treat as failure. With "data/map.txt" on disk, "DATA\Map.TXT" becomes
// "DATA/Map.TXT", then "data" replaces the first component and "map.txt" the second.
std::string ToDiskPath(const char* path)
{
	if (!path || !*path)
		return std::string();
	std::string text;
	for (const char* p = path; *p; ++p)
	{
		const char c = *p == '\\' ? '/' : *p;
		// Runs of slashes shrink to one, so "a\\b" and "a//b" both give "a/b".
		if (c == '/' && !text.empty() && text.back() == '/')
			continue;
		text += c;
	}
	// An exact spelling wins at once, without reading a folder.
	if (Exists(text))
		return text;

	// Walk the components: keep each one that exists as spelled, else look for it ignoring case.
	const bool absolute = text[0] == '/';
	const bool trailing = text.size() > 1 && text.back() == '/';
	std::string resolved = absolute ? "/" : "";
	size_t from = absolute ? 1 : 0;
	bool searching = true;
	while (from < text.size())
	{
		size_t slash = text.find('/', from);
		if (slash == std::string::npos)
			slash = text.size();
		std::string component = text.substr(from, slash - from);
		from = slash + 1;
		if (component.empty())
			continue;
		const std::string folder = resolved;
		std::string candidate = resolved + component;
		if (searching && component != "." && component != ".." && !Exists(candidate))
		{
			std::vector<std::string> names;
			std::string match;
			if (ReadFolderNames(folder, names))
			{
				for (const std::string& name : names)
				{
					// Several names can match when case is ignored. The first in listing order is
					// taken, so the choice does not depend on the order in which the disk returns
					// them.
					if (EqualsAsciiNoCase(name, component) && (match.empty() || ListsBefore(name, match)))
						match = name;
				}
			}
			if (match.empty())
				searching = false; // nothing below a missing component can exist
			else
				candidate = resolved + match;
		}
		// A component without a match stays as the caller spelled it, so a new file can be created
		// under its given name inside a folder found by the search.
		resolved = candidate;
		if (from < text.size())
			resolved += '/';
	}
	// The loop adds a slash only between components, so one at the end of the path is put back
	// here.
	if (trailing && (resolved.empty() || resolved.back() != '/'))
		resolved += '/';
	return resolved;
}

/** What a handle points to: the descriptor and, for reading, the read-ahead block. */
struct CDiskFile
{
	int descriptor = -1;
	i64 kernelPosition = 0; // the descriptor's position: the block covers kernelPosition - fill .. kernelPosition
	char* block = nullptr;  // read-ahead block (read handles only)
	u32 fill = 0;           // valid bytes in the block
	u32 next = 0;           // next byte of the block to deliver
};

namespace
{
constexpr u32 ReadAheadSize = 65536;

// Reads up to count bytes from the descriptor; -1 on an error.
i64 ReadDescriptor(int descriptor, char* to, u32 count)
{
	u32 done = 0;
	while (done < count)
	{
		// A read may deliver less than asked, so the loop goes on until count is reached or the
		// file ends. A result below count therefore means the end of the file.
		const ssize_t got = ::read(descriptor, to + done, count - done);
		if (got < 0)
		{
			if (errno == EINTR)
				continue;
			return -1;
		}
		if (got == 0)
			break;
		done += static_cast<u32>(got);
	}
	return done;
}
} // namespace

FileHandle OpenDiskFile(const char* path, EFileOpen how)
{
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return InvalidFileHandle;
	// Programs started by this one do not inherit the descriptor.
	int flags = O_CLOEXEC;
	switch (how)
	{
	case eFileOpenRead:
		flags |= O_RDONLY;
		break;
	case eFileCreateAlways:
		flags |= O_WRONLY | O_CREAT | O_TRUNC;
		break;
	// Unlike eFileCreateAlways this keeps the existing contents; writing starts at the beginning
	// and replaces them byte by byte until the caller seeks.
	case eFileOpenAlways:
		flags |= O_WRONLY | O_CREAT;
		break;
	default:
		return InvalidFileHandle;
	}
	int descriptor;
	do
		descriptor = ::open(disk.c_str(), flags, 0666);
	while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0)
		return InvalidFileHandle;
	struct stat info;
	// Linux lets a folder be opened for reading, so folders are turned away here.
	if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))
	{
		::close(descriptor);
		return InvalidFileHandle;
	}
	CDiskFile* file = new CDiskFile;
	file->descriptor = descriptor;
	// The block also marks the handle as a read handle: WriteDiskFile refuses it and FlushDiskFile
	// has nothing to do for it.
	if (how == eFileOpenRead)
		file->block = new char[ReadAheadSize];
	return file;
}

// Reads up to count bytes. An answer of 1 with done below count means that the file ended, and
// done is 0 at the end. With 40 bytes left in the block, a request for 100 copies those 40,
// refills the block and copies 60 more, leaving next at 60.
int ReadDiskFile(FileHandle file, void* destination, u32 count, u32& done)
{
	done = 0;
	if (!file)
		return 0;
	char* to = static_cast<char*>(destination);
	if (!file->block)
	{
		const i64 got = ReadDescriptor(file->descriptor, to, count);
		if (got < 0)
			return 0;
		file->kernelPosition += got;
		done = static_cast<u32>(got);
		return 1;
	}
	while (done < count)
	{
		if (file->next < file->fill)
		{
			const u32 take = std::min(count - done, file->fill - file->next);
			std::memcpy(to + done, file->block + file->next, take);
			file->next += take;
			done += take;
			continue;
		}
		// The block is used up: a large rest goes straight to the caller, a small one through a new block.
		const u32 rest = count - done;
		// A rest of at least a whole block is read straight into the caller's memory, which saves
		// a copy.
		const bool direct = rest >= ReadAheadSize;
		const i64 got =
			ReadDescriptor(file->descriptor, direct ? to + done : file->block, direct ? rest : ReadAheadSize);
		if (got < 0)
		{
			done = 0;
			return 0;
		}
		file->kernelPosition += got;
		// After a direct read the block no longer holds the bytes before the descriptor's
		// position, so it is marked empty; otherwise SeekDiskFile could step back into stale data.
		file->fill = direct ? 0 : static_cast<u32>(got);
		file->next = 0;
		if (direct)
			done += static_cast<u32>(got);
		// A direct read has already gone on until the rest was filled or the file ended. After a
		// refill the loop runs again to copy from the block.
		if (got == 0 || direct)
			break;
	}
	return 1;
}

// Writes straight to the descriptor, going on after partial writes. On failure done still tells
// how many bytes were written before it.
int WriteDiskFile(FileHandle file, const void* source, u32 count, u32& done)
{
	done = 0;
	if (!file || file->block)
		return 0;
	const char* from = static_cast<const char*>(source);
	while (done < count)
	{
		const ssize_t put = ::write(file->descriptor, from + done, count - done);
		if (put < 0)
		{
			if (errno == EINTR)
				continue;
			return 0;
		}
		// A write without progress counts as a failure, as repeating it could loop forever.
		if (put == 0)
			return 0;
		done += static_cast<u32>(put);
		file->kernelPosition += put;
	}
	return 1;
}

// Moves the position that the caller sees and answers the new one, or -1. A target inside the
// read-ahead block needs no system call.
i64 SeekDiskFile(FileHandle file, i64 offset, int origin)
{
	if (!file || origin < eFileSeekBegin || origin > eFileSeekEnd)
		return -1;
	// The position the caller sees lags the descriptor's by the unread rest of the block.
	const i64 logical = file->kernelPosition - (file->fill - file->next);
	// With kernelPosition 65536, fill 65536 and next 100 the caller stands at 100, so moving by 10
	// from the current position gives 110. In a write handle fill and next stay 0, and both
	// positions are the same.
	i64 target;
	if (origin == eFileSeekBegin)
		target = offset;
	else if (origin == eFileSeekCurrent)
		target = logical + offset;
	else
	{
		const i64 size = GetDiskFileSize(file);
		if (size < 0)
			return -1;
		target = size + offset;
	}
	if (target < 0)
		return -1;
	const i64 blockStart = file->kernelPosition - file->fill;
	// With kernelPosition 131072 and a full block the block starts at 65536, so target 70000 only
	// sets next to 4464. The block's end is allowed as well: next then equals fill, and the next
	// read refills from there.
	if (file->block && target >= blockStart && target <= file->kernelPosition)
	{
		file->next = static_cast<u32>(target - blockStart);
		return target;
	}
	const off_t result = ::lseek(file->descriptor, static_cast<off_t>(target), SEEK_SET);
	if (result < 0)
		return -1;
	file->kernelPosition = result;
	// The block no longer lies just before the descriptor's position and must not be read from.
	file->fill = file->next = 0;
	return static_cast<i64>(result);
}

i64 GetDiskFileSize(FileHandle file)
{
	struct stat info;
	if (!file || ::fstat(file->descriptor, &info) != 0)
		return -1;
	return static_cast<i64>(info.st_size);
}

int FlushDiskFile(FileHandle file)
{
	if (!file)
		return 0;
	// Nothing waits in a read handle; fdatasync of a read-only descriptor would only cost time.
	return file->block || ::fdatasync(file->descriptor) == 0 ? 1 : 0;
}

// Frees the handle whatever the answer, so it must not be used again even after a 0.
int CloseDiskFile(FileHandle file)
{
	if (!file)
		return 0;
	// After an interrupted close the descriptor is gone on Linux; it must not be closed again.
	const int result = ::close(file->descriptor) == 0 || errno == EINTR ? 1 : 0;
	delete[] file->block;
	delete file;
	return result;
}

// Creates only the last folder of the path, whose parent must exist. A folder already there under
// another letter case is found by ToDiskPath, so the call answers 0 instead of making a second
// one.
int CreateDiskFolder(const char* path)
{
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return 0;
	return ::mkdir(disk.c_str(), 0777) == 0 ? 1 : 0;
}

// Succeeds only for an empty folder, as rmdir does.
int RemoveDiskFolder(const char* path)
{
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return 0;
	return ::rmdir(disk.c_str()) == 0 ? 1 : 0;
}

int DeleteDiskFile(const char* path)
{
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return 0;
	struct stat info;
	if (::stat(disk.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
		return 0;
	return ::unlink(disk.c_str()) == 0 ? 1 : 0;
}

// A file already at the target is replaced, also when its name differs from the given one in case;
// the spelling on disk is then kept.
int RenameDiskFile(const char* from, const char* to)
{
	const std::string diskFrom = ToDiskPath(from);
	const std::string diskTo = ToDiskPath(to);
	if (diskFrom.empty() || diskTo.empty())
		return 0;
	return ::rename(diskFrom.c_str(), diskTo.c_str()) == 0 ? 1 : 0;
}

int CopyDiskFile(const char* from, const char* to)
{
	const FileHandle source = OpenDiskFile(from, eFileOpenRead);
	if (source == InvalidFileHandle)
		return 0;
	const FileHandle target = OpenDiskFile(to, eFileCreateAlways);
	if (target == InvalidFileHandle)
	{
		CloseDiskFile(source);
		return 0;
	}
	static const u32 blockSize = 65536;
	std::vector<char> block(blockSize);
	bool good = true;
	for (;;)
	{
		u32 got = 0;
		if (!ReadDiskFile(source, block.data(), blockSize, got))
		{
			good = false;
			break;
		}
		if (got == 0)
			break;
		u32 put = 0;
		if (!WriteDiskFile(target, block.data(), got, put) || put != got)
		{
			good = false;
			break;
		}
	}
	CloseDiskFile(source);
	// Some file systems report a failed write only at close, so the target's close decides the
	// answer too.
	if (!CloseDiskFile(target))
		good = false;
	return good ? 1 : 0;
}

int GetDiskEntry(const char* path, CDiskEntry& entry)
{
	const std::string disk = ToDiskPath(path);
	struct stat info;
	if (disk.empty() || ::stat(disk.c_str(), &info) != 0)
		return 0;
	std::string name = disk;
	// A trailing slash would leave the name empty: "data/maps/" has to give "maps". The root "/"
	// keeps its slash and is its own name.
	while (name.size() > 1 && name.back() == '/')
		name.pop_back();
	const size_t slash = name.find_last_of('/');
	entry.name = slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
	entry.isFolder = S_ISDIR(info.st_mode);
	entry.size = entry.isFolder ? 0 : static_cast<u64>(info.st_size);
	entry.lastWriteTime = FileTimeOf(info);
	return 1;
}

int ListDiskFolder(const char* path, std::vector<CDiskEntry>& entries)
{
	// The list is emptied first, so it holds nothing old when the folder cannot be read.
	entries.clear();
	std::string folder = ToDiskPath(path);
	std::vector<std::string> names;
	if (!ReadFolderNames(folder, names))
		return 0;
	// With an empty path the names stay relative to the current directory; a slash in front would
	// look them up in the root.
	if (!folder.empty() && folder.back() != '/')
		folder += '/';
	std::sort(names.begin(), names.end(), ListsBefore);
	entries.reserve(names.size());
	for (const std::string& name : names)
	{
		struct stat info;
		// An entry that vanished after the folder was read, or a dangling link, is left out.
		if (::stat((folder + name).c_str(), &info) != 0)
			continue;
		CDiskEntry entry;
		entry.name = name;
		entry.isFolder = S_ISDIR(info.st_mode);
		entry.size = entry.isFolder ? 0 : static_cast<u64>(info.st_size);
		entry.lastWriteTime = FileTimeOf(info);
		entries.push_back(std::move(entry));
	}
	return 1;
}

int SetDiskFileTime(const char* path, u64 fileTime)
{
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return 0;
	i64 seconds;
	u32 nanoseconds;
	FileTimeToUnixTime(fileTime, seconds, nanoseconds);
	struct timespec times[2];
	// UTIME_OMIT leaves the time of last access as it is; only the time of last change is set.
	times[0].tv_sec = 0;
	times[0].tv_nsec = UTIME_OMIT;
	times[1].tv_sec = static_cast<time_t>(seconds);
	times[1].tv_nsec = static_cast<long>(nanoseconds);
	return ::utimensat(AT_FDCWD, disk.c_str(), times, 0) == 0 ? 1 : 0;
}

// Counts from 1601 and drops what is below 100 nanoseconds; a time before 1601 gives 0. One second
// and 500 nanoseconds after the start of 1970 become 11644473601 * 10000000 + 5 =
// 116444736010000005.
u64 UnixTimeToFileTime(i64 seconds, u32 nanoseconds)
{
	const i64 epochSeconds = static_cast<i64>(UnixEpochFileTime / FileTimeUnitsPerSecond);
	if (seconds < -epochSeconds)
		return 0;
	return static_cast<u64>(seconds + epochSeconds) * FileTimeUnitsPerSecond + nanoseconds / 100;
}

// For times before 1970 the seconds are negative while the nanoseconds still count forward: one
// unit before 1970 gives -1 and 999999900.
void FileTimeToUnixTime(u64 fileTime, i64& seconds, u32& nanoseconds)
{
	const i64 units = static_cast<i64>(fileTime / FileTimeUnitsPerSecond);
	seconds = units - static_cast<i64>(UnixEpochFileTime / FileTimeUnitsPerSecond);
	nanoseconds = static_cast<u32>(fileTime % FileTimeUnitsPerSecond) * 100;
}

u64 GetSystemFileTime()
{
	const auto now = std::chrono::system_clock::now().time_since_epoch();
	const i64 nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
	i64 seconds = nanoseconds / 1000000000;
	i64 rest = nanoseconds % 1000000000;
	// Division truncates toward zero, so a clock before 1970 can leave a negative rest: -1
	// nanosecond gives 0 and -1, which becomes -1 second and 999999999 nanoseconds.
	if (rest < 0)
	{
		rest += 1000000000;
		--seconds;
	}
	return UnixTimeToFileTime(seconds, static_cast<u32>(rest));
}

std::string GetModulePath()
{
	std::vector<char> text(256);
	for (;;)
	{
		const ssize_t n = ::readlink("/proc/self/exe", text.data(), text.size());
		if (n < 0)
			return std::string();
		// readlink cuts a long path silently and adds no terminating zero. Only a result shorter
		// than the buffer is surely whole; a full buffer is doubled and read again.
		if (static_cast<size_t>(n) < text.size())
			return std::string(text.data(), static_cast<size_t>(n));
		text.resize(text.size() * 2);
	}
}
