/*
 * Connects a buffered CStream to one disk file and creates the folders a new file needs. Open lets
 * Init settle the mode and range, then opens the file and fits the length to its real size. The
 * Raw methods move blocks at the file pointer, or seek first when given a position of 0 or more,
 * and translate line ends in uncompressed text mode. They share the handle with Close, so it must
 * stay open until the stream part has finished.
 */
#include "base/FileStream.h"

#include <cstring>
#include <string>

CFileStream::CFileStream(const char* path, u32 openMode, i32 openBaseOffset, i32 openLength)
{
	Open(path, openMode, openBaseOffset, openLength);
}

CFileStream::~CFileStream()
{
	// Virtual calls in the base destructor no longer reach this class, so the stream part has to
	// be closed here, while RawWrite can still run.
	Close();
}

int CFileStream::Open(const char* path, u32 openMode, i32 openBaseOffset, i32 openLength)
{
	if (!Init(openMode, openBaseOffset, openLength))
		return 0;
	const bool writing = (mode & eModeWrite) != 0;
	if (writing)
		CreateFolders(path);
	handle = OpenDiskFile(path, !writing                     ? eFileOpenRead
								: (mode & eModeOpenOrCreate) ? eFileOpenAlways
															 : eFileCreateAlways);
	bool good = handle != InvalidFileHandle;
	if (good)
	{
		const i64 size = GetDiskFileSize(handle);
		// Stream positions are 32-bit: a file past 2 GiB, or a base offset past its end, cannot be covered.
		good = size >= 0 && size <= 0x7FFFFFFF && baseOffset <= size;
		if (good)
		{
			const i32 rest = static_cast<i32>(size) - baseOffset;
			// In a file of 100 bytes with base offset 40, a length of -1 or 80 becomes 60, while
			// 20 stays 20.
			if (length < 0 || length > rest)
				length = rest;
			if (!writing && baseOffset != 0)
				good = SeekDiskFile(handle, baseOffset, eFileSeekBegin) == baseOffset;
		}
	}
	if (!good)
	{
		status = eStatusDeviceError;
		return 0;
	}
	return 1;
}

int CFileStream::Close()
{
	// This goes first because flushing pending output needs the handle, which is closed below.
	const int result = CStream::Close();
	if (handle == InvalidFileHandle)
		return 0;
	const int closed = CloseDiskFile(handle);
	handle = InvalidFileHandle;
	return closed ? result : 0;
}

int CFileStream::RawRead(void* destination, i32& count, i32 devicePosition)
{
	if (devicePosition >= 0 && SeekDiskFile(handle, devicePosition, eFileSeekBegin) < 0)
	{
		count = 0;
		return eStatusDeviceError;
	}
	u32 done = 0;
	if (count < 0 || !ReadDiskFile(handle, destination, static_cast<u32>(count), done))
	{
		count = 0;
		return eStatusDeviceError;
	}
	if ((mode & eModeText) && !(mode & eModeLevelMask) && done > 0)
	{
		char* text = static_cast<char*>(destination);
		u32 out = 0;
		// Compacts in place, dropping each CR that has its LF in the same block. The last byte is
		// always kept, so done stays at least 1 and the index done - 1 below is valid.
		for (u32 in = 0; in < done; ++in)
		{
			if (text[in] == '\r' && in + 1 < done && text[in + 1] == '\n')
				continue;
			text[out++] = text[in];
		}
		done = out;
		if (text[done - 1] == '\r')
		{
			// A CR at the end of the block: its LF, if it has one, is the next byte of the file.
			char next = 0;
			u32 extra = 0;
			if (ReadDiskFile(handle, &next, 1, extra) && extra == 1)
			{
				// If the block ends in CR and LF follows, the pair becomes one LF and the extra
				// byte stays consumed: "a CR LF b CR" yields four characters, "a LF b LF". Any
				// other byte is handed back by seeking one back, so the next read sees it.
				if (next == '\n')
					text[done - 1] = '\n';
				else
					SeekDiskFile(handle, -1, eFileSeekCurrent);
			}
		}
	}
	count = static_cast<i32>(done);
	return done == 0 ? eStatusEnd : eStatusGood;
}

int CFileStream::RawWrite(const void* source, i32& count, i32 devicePosition)
{
	if (devicePosition >= 0 && SeekDiskFile(handle, devicePosition, eFileSeekBegin) < 0)
	{
		count = 0;
		return eStatusDeviceError;
	}
	const u8* from = static_cast<const u8*>(source);
	const u32 total = count > 0 ? static_cast<u32>(count) : 0;
	u32 written = 0;
	if ((mode & eModeText) && !(mode & eModeLevelMask))
	{
		// Each LF goes out as CR LF; the runs between are written as they stand.
		static const u8 crLf[2] = {'\r', '\n'};
		while (written < total)
		{
			const void* lf = std::memchr(from + written, '\n', total - written);
			const u32 run = lf ? static_cast<u32>(static_cast<const u8*>(lf) - (from + written)) : total - written;
			u32 done = 0;
			if (run > 0 && (!WriteDiskFile(handle, from + written, run, done) || done != run))
			{
				count = 0;
				return eStatusDeviceError;
			}
			written += run;
			if (lf)
			{
				if (!WriteDiskFile(handle, crLf, 2, done) || done != 2)
				{
					count = 0;
					return eStatusDeviceError;
				}
				// Counts the source's LF only, so the reported count is in the caller's bytes and
				// leaves out the added CRs.
				++written;
			}
		}
	}
	else if (total > 0)
	{
		if (!WriteDiskFile(handle, from, total, written))
		{
			count = 0;
			return eStatusDeviceError;
		}
	}
	count = static_cast<i32>(written);
	return written == 0 ? eStatusDeviceError : eStatusGood;
}

int CFileStream::RawFlush()
{
	return FlushDiskFile(handle) ? eStatusGood : eStatusDeviceError;
}

void CreateFolders(const char* path)
{
	if (!path)
		return;
	const std::string text = path;
	size_t from = 0;
	if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\')
	{
		// A network path: the server and the share are not folders to create.
		const size_t server = text.find_first_of(PathSeparators, 2);
		if (server == std::string::npos)
			return;
		const size_t share = text.find_first_of(PathSeparators, server + 1);
		if (share == std::string::npos)
			return;
		from = share + 1;
	}
	else if (!text.empty() && IsPathSeparator(text[0]))
		from = 1;
	// Each prefix that ends before a separator is created, parents first: "C:\a\b\f.txt" tries
	// "C:", "C:\a" and "C:\a\b".
	for (size_t separator = text.find_first_of(PathSeparators, from); separator != std::string::npos;
		 separator = text.find_first_of(PathSeparators, separator + 1))
	{
		if (separator > 0)
			CreateDiskFolder(text.substr(0, separator).c_str());
	}
}
