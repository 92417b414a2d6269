#include "base/DataFileHeader.h"

#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/Stream.h"

#include <cstring>
#include <vector>

#include <zlib.h>

namespace
{
/**
 * Reads the fields that @p word announces (and a link's target) from @p stream into @p header; answers the header
 * length (word and fields, target not counted), or -1 when the stream ended early.
 */
i32 ReadFields(CStream& stream, u32 word, CDataFileHeader& header)
{
	header.flags = word >> 24;
	i32 headerLength = 4;
	if (header.flags & CFileSystem::eHasName)
	{
		if (!ReadShortText(stream, header.name))
			return -1;
		headerLength += 1 + header.name.Length();
	}
	if (header.flags & CFileSystem::eHasValue)
	{
		stream.Read(&header.value, 4);
		headerLength += 4;
	}
	if (header.flags & CFileSystem::eHasGuid)
	{
		stream.Read(&header.guid, sizeof(GUID));
		header.hasGuid = true;
		headerLength += static_cast<i32>(sizeof(GUID));
	}
	if (stream.status != 0)
		return -1;
	if ((header.flags & CFileSystem::eLink) && !ReadShortText(stream, header.linkTarget))
		return -1;
	return headerLength;
}

/** Block size in which MeasureFirstZlibStream reads the file. */
constexpr u32 MeasureBlockSize = 16384;

/**
 * Number of bytes the first zlib stream of the file takes, found by inflating it; -1 when it does not inflate. The
 * file is opened once and read in blocks of known size (Remaining), so the bytes of a short last block are known.
 */
i32 MeasureFirstZlibStream(const char* path)
{
	CFileStream file;
	if (!file.Open(path, CStream::eModeRead))
		return -1;
	z_stream zlib;
	std::memset(&zlib, 0, sizeof(zlib));
	if (inflateInit(&zlib) != Z_OK)
		return -1;
	std::vector<u8> input(MeasureBlockSize);
	std::vector<u8> output(MeasureBlockSize);
	int result = Z_OK;
	while (result == Z_OK)
	{
		if (zlib.avail_in == 0)
		{
			const u32 left = file.Remaining();
			const u32 count = left < MeasureBlockSize ? left : MeasureBlockSize;
			if (count == 0)
				break;
			file.Read(input.data(), count);
			if (file.status != 0)
				break;
			zlib.next_in = input.data();
			zlib.avail_in = count;
		}
		zlib.next_out = output.data();
		zlib.avail_out = MeasureBlockSize;
		result = inflate(&zlib, Z_NO_FLUSH);
	}
	const i32 consumed = result == Z_STREAM_END ? static_cast<i32>(zlib.total_in) : -1;
	inflateEnd(&zlib);
	return consumed;
}

void ClearHeader(CDataFileHeader& header)
{
	header.flags = 0;
	header.bodyOffset = 0;
	header.bodyLength = -1;
	header.name = "";
	header.value = 0;
	header.hasGuid = false;
	header.guid = GUID{};
	header.linkTarget = "";
}
} // namespace

bool ReadShortText(CStream& stream, CCountedString& text)
{
	u8 length = 0;
	stream.ReadByte(length);
	if (stream.status != 0)
		return false;
	ReserveString(text, length);
	stream.Read(text.Data(), length);
	if (stream.status != 0)
		return false;
	text.SetLength(length);
	return true;
}

int ReadDataFileHeader(const char* path, CDataFileHeader& header)
{
	ClearHeader(header);

	// A compressed file first: its opening bytes inflate to a header word.
	{
		CFileStream stream;
		u32 word = 0;
		if (stream.Open(path, CStream::eModeRead | CStream::eModeZlibLevel6))
		{
			stream.Read(&word, 4);
			if (stream.status != 0)
				word = 0;
		}
		if ((word & DataFileTagMask) == DataFileTag)
		{
			if (ReadFields(stream, word, header) < 0 || !(header.flags & CFileSystem::eCompressed))
				return 0;
			// The body starts where the first zlib stream ends.
			header.bodyOffset = MeasureFirstZlibStream(path);
			return header.bodyOffset < 0 ? 0 : 1;
		}
	}

	CFileStream stream;
	if (!stream.Open(path, CStream::eModeRead))
		return 0;
	u32 word = 0;
	stream.Read(&word, 4);
	if (stream.status != 0 || (word & DataFileTagMask) != DataFileTag)
	{
		// No header: the whole file is the body.
		ClearHeader(header);
		return 1;
	}
	const i32 headerLength = ReadFields(stream, word, header);
	if (headerLength < 0 || (header.flags & CFileSystem::eCompressed))
		return 0;
	header.bodyOffset = headerLength;
	return 1;
}

CStream& CStream::WriteHeader(const GUID* guid, const char* name, u32 value, int startCompression)
{
	if (mode == 0 || status != 0)
	{
		status = eStatusDeviceError;
		return *this;
	}
	if (!CanWrite())
		return *this;
	// The header must be the first thing in the file.
	if (GetPosition() != 0 || HasFlushed())
	{
		status = eStatusDeviceError;
		return *this;
	}

	const bool hasName = name != nullptr && name[0] != 0;
	if (!hasName && guid == nullptr && value == 0)
		return *this;

	// Readers keep the header length in one byte: a name that would make the header longer than 255 bytes is cut.
	size_t nameLength = hasName ? std::strlen(name) : 0;
	const size_t maxNameLength =
		static_cast<size_t>(MaxDataFileHeaderLength) - 5 - (value != 0 ? 4 : 0) - (guid != nullptr ? sizeof(GUID) : 0);
	if (nameLength > maxNameLength)
		nameLength = maxNameLength;

	const bool compressed = (mode & eModeLevelMask) != 0;
	const bool text = (mode & eModeText) != 0;
	u32 flags = 0;
	if (compressed)
		flags |= CFileSystem::eCompressed;
	if (text)
		flags |= CFileSystem::eText;
	if (hasName)
		flags |= CFileSystem::eHasName;
	if (value != 0)
		flags |= CFileSystem::eHasValue;
	if (guid != nullptr)
		flags |= CFileSystem::eHasGuid;
	const u32 word = DataFileTag | flags << 24;

	// The header bytes are binary: in an uncompressed text stream they go out without the LF to CR LF turn, or a
	// length or value byte 0x0A would shift every field after it for the reader.
	const bool rawInText = text && !compressed;
	if (rawInText)
		mode &= ~static_cast<u32>(eModeText);

	Write(&word, 4);
	if (hasName)
	{
		WriteByte(static_cast<u8>(nameLength));
		Write(name, static_cast<u32>(nameLength));
	}
	if (value != 0)
		Write(&value, 4);
	if (guid != nullptr)
		Write(guid, sizeof(GUID));

	if (rawInText)
	{
		if (status == 0)
			Flush(0);
		mode |= eModeText;
	}
	if (startCompression)
		StartCompression();
	return *this;
}
