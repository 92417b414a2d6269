#include "base/ArchiveDirectory.h"

#include "base/DataFileHeader.h"
#include "base/FileStream.h"
#include "base/FileSystem.h"

namespace
{
/** Stored size of the fixed part of the directory: time stamp and entry count. */
constexpr u32 DirectoryFixedSize = 8 + 2;
/** Smallest entry: name length (of an empty name), flags, offset, length, reserved. */
constexpr u32 MinEntrySize = 1 + 1 + 4 + 4 + 4;

/** Reads one entry; false when the directory ended early or did not inflate. */
bool ReadEntry(CStream& stream, CArchiveEntry& entry)
{
	if (!ReadShortText(stream, entry.name))
		return false;
	u8 flags = 0;
	u32 offset = 0;
	u32 length = 0;
	u32 reserved = 0;
	stream.ReadByte(flags).Read(&offset, 4).Read(&length, 4).Read(&reserved, 4);
	if (stream.status != 0)
		return false;
	// Bit 7 has no meaning; it is dropped so that it cannot reach the file system's flags.
	entry.flags = flags & 0x7Fu;
	// No file of the program is 2 GiB long; such a body lies outside the archive, which the caller marks.
	entry.outside = offset > 0x7FFFFFFF || length > 0x7FFFFFFF;
	entry.offset = entry.outside ? 0 : static_cast<i32>(offset);
	entry.length = entry.outside ? 0 : static_cast<i32>(length);
	if ((flags & CFileSystem::eHasName) && !ReadShortText(stream, entry.headerName))
		return false;
	if (flags & CFileSystem::eHasValue)
		stream.Read(&entry.value, 4);
	if (flags & CFileSystem::eHasGuid)
	{
		stream.Read(&entry.guid, sizeof(GUID));
		entry.hasGuid = true;
	}
	if (stream.status != 0)
		return false;
	if ((flags & CFileSystem::eLink) && !ReadShortText(stream, entry.linkTarget))
		return false;
	return true;
}
} // namespace

int CArchiveDirectory::Read(const char* path, const CDataFileHeader& header)
{
	timeStamp = 0;
	entries.clear();

	// Size and directory offset, from the end of the file.
	i32 size = 0;
	u32 directoryOffset = 0;
	{
		CFileStream file;
		if (!file.Open(path, CStream::eModeRead | CStream::eModePositioned))
			return 0;
		size = file.Seek(0, 2);
		if (size < 4)
			return 0;
		file.Seek(-4, 2);
		file.Read(&directoryOffset, 4);
		if (file.status != 0)
			return 0;
	}

	// The directory lies between the header and the final offset; it can hold at least its fixed part when plain.
	const bool compressed = (header.flags & CFileSystem::eCompressed) != 0;
	const u32 directoryEnd = static_cast<u32>(size) - 4;
	if (directoryOffset < static_cast<u32>(header.bodyOffset) || directoryOffset > directoryEnd)
		return 0;
	const u32 directoryLength = directoryEnd - directoryOffset;
	if (!compressed && directoryLength < DirectoryFixedSize)
		return 0;

	const u32 mode = CStream::eModeRead | (compressed ? CStream::eModeZlibLevel6 : 0u);
	CFileStream directory;
	if (!directory.Open(path, mode, static_cast<i32>(directoryOffset), static_cast<i32>(directoryLength)))
		return 0;

	u64 stamp = 0;
	u16 count = 0;
	directory.Read(&stamp, 8).Read(&count, 2);
	if (directory.status != 0)
		return 0;
	// An uncompressed directory must have room for that many entries before any of them is read.
	if (!compressed && static_cast<u64>(count) * MinEntrySize > directoryLength - DirectoryFixedSize)
		return 0;

	std::vector<CArchiveEntry> read;
	read.reserve(compressed ? 0 : count);
	for (u32 i = 0; i < count; ++i)
	{
		CArchiveEntry entry;
		if (!ReadEntry(directory, entry))
			return 0;
		// A member's stored body lies between the archive's header and its directory. One that does not is kept
		// with an empty range, so that only its own open fails. Links have no body.
		const u64 bodyEnd = static_cast<u64>(entry.offset) + static_cast<u64>(entry.length);
		if (entry.flags & CFileSystem::eLink)
			entry.outside = false;
		else if (entry.outside || entry.offset < header.bodyOffset || bodyEnd > static_cast<u64>(directoryOffset))
		{
			entry.outside = true;
			entry.offset = 0;
			entry.length = 0;
		}
		read.push_back(std::move(entry));
	}

	timeStamp = stamp;
	entries = std::move(read);
	return 1;
}
