/*
 * Turns header fields, bodies and link targets into byte vectors, and puts finished vectors on
 * disc. The single-file encoders and CArchiveWriter share the same field helpers, so a header and
 * a directory entry lay out their optional fields alike. CArchiveWriter encodes each body when it
 * is added; Build then only joins the pieces and records their offsets. Disc output runs through
 * WriteFileBytes, which fills a temporary file and hands it to ReplaceFile.
 */
#include "databuilder/ArchiveWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace
{
constexpr u32 HeaderTag = 0xD0A1FF;

// Must test the same conditions as AppendFields, since these bits tell which fields follow. Name
// "AB" with value 0 and no GUID gives 0x08, and AppendFields then writes only 02 41 42.
u8 FieldFlags(const SHeaderFields& fields)
{
	u8 flags = 0;
	if (!fields.name.empty())
		flags |= eFlagHasName;
	if (fields.value != 0)
		flags |= eFlagHasValue;
	if (fields.hasGuid)
		flags |= eFlagHasGuid;
	return flags;
}

void AppendFields(std::vector<u8>& out, const SHeaderFields& fields)
{
	if (!fields.name.empty())
		AppendShortText(out, fields.name);
	if (fields.value != 0)
		AppendU32(out, fields.value);
	if (fields.hasGuid)
	{
		u8 bytes[sizeof(GUID)];
		// Copies the in-memory layout, so multi-byte parts keep the host's byte order, unlike
		// AppendU32, which fixes the order by shifting.
		std::memcpy(bytes, &fields.guid, sizeof(GUID));
		out.insert(out.end(), bytes, bytes + sizeof(GUID));
	}
}

void Append(std::vector<u8>& out, const std::vector<u8>& more)
{
	out.insert(out.end(), more.begin(), more.end());
}
} // namespace

void AppendU16(std::vector<u8>& out, u16 value)
{
	out.push_back(static_cast<u8>(value));
	out.push_back(static_cast<u8>(value >> 8));
}

void AppendU32(std::vector<u8>& out, u32 value)
{
	// Lowest byte first: 0x02004457 becomes 57 44 00 02.
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<u8>(value >> (8 * i)));
}

void AppendU64(std::vector<u8>& out, u64 value)
{
	for (int i = 0; i < 8; ++i)
		out.push_back(static_cast<u8>(value >> (8 * i)));
}

void AppendShortText(std::vector<u8>& out, const std::string& text)
{
	// The length has one byte, so longer text is cut: 300 bytes are stored as 255 and the first
	// 255 bytes.
	const size_t length = text.size() > 255 ? 255 : text.size();
	out.push_back(static_cast<u8>(length));
	out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

std::vector<u8> CompressZlib(const std::vector<u8>& data)
{
	uLongf size = compressBound(static_cast<uLong>(data.size()));
	std::vector<u8> out(size);
	// On entry size is the buffer's capacity, on return the bytes used, hence the resize below.
	// Even empty input yields a non-empty stream, so an empty result means failure.
	if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
		return {};
	out.resize(size);
	return out;
}

std::vector<u8> EncodeHeader(const SHeaderFields& fields, u8 extraFlags)
{
	const u8 flags = static_cast<u8>(FieldFlags(fields) | extraFlags);
	std::vector<u8> out;
	if (flags == 0)
		return out;
	// A compressed file with only a name has flags 0x09, so the word is 0x09D0A1FF, stored as FF
	// A1 D0 09.
	AppendU32(out, HeaderTag | static_cast<u32>(flags) << 24);
	AppendFields(out, fields);
	return out;
}

std::vector<u8> EncodeDataFile(const SHeaderFields& fields, const std::vector<u8>& body, bool compressed)
{
	if (!compressed)
	{
		std::vector<u8> out = EncodeHeader(fields);
		Append(out, body);
		return out;
	}
	// The compressed bit keeps the flags nonzero, so a header stream comes first even when no
	// field is set.
	std::vector<u8> out = CompressZlib(EncodeHeader(fields, eFlagCompressed));
	Append(out, CompressZlib(body));
	return out;
}

std::vector<u8> EncodeLinkFile(const SHeaderFields& fields, const std::string& target, bool compressed)
{
	std::vector<u8> raw = EncodeHeader(fields, static_cast<u8>(eFlagLink | (compressed ? eFlagCompressed : 0)));
	AppendShortText(raw, target);
	return compressed ? CompressZlib(raw) : raw;
}

namespace
{
std::vector<char> ReadWholeFile(const std::filesystem::path& path, bool& found)
{
	std::ifstream file(path, std::ios::binary);
	found = static_cast<bool>(file);
	return found ? std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())
				 : std::vector<char>();
}
} // namespace

// "data/a.eco" gives "data/.new-a.eco"; staying in the same folder lets ReplaceFile rename without
// crossing file systems.
std::string FileBeside(const std::string& path)
{
	const std::filesystem::path diskPath(path);
	// Hidden, and with the same extension, which the media writers choose their format by.
	return (diskPath.parent_path() / (".new-" + diskPath.filename().string())).string();
}

int ReplaceFile(const std::string& written, const std::string& path)
{
	// A game may be reading the data set while it is built again: a file that has not changed is left alone, and a
	// changed one is renamed over the old, so a reader has the old file or the new, whole.
	std::error_code error;
	bool writtenFound = false;
	bool oldFound = false;
	const std::vector<char> bytes = ReadWholeFile(written, writtenFound);
	if (!writtenFound)
		return 0;
	// The read must stay left of &&, because it sets oldFound. The flag separates a missing old
	// file from an empty one, as both read as no bytes.
	if (ReadWholeFile(path, oldFound) == bytes && oldFound)
	{
		std::filesystem::remove(written, error);
		return 1;
	}
	std::filesystem::rename(written, path, error);
	if (error)
	{
		std::filesystem::remove(written, error);
		return 0;
	}
	return 1;
}

int WriteFileBytes(const std::string& path, const std::vector<u8>& bytes)
{
	std::error_code error;
	const std::filesystem::path diskPath(path);
	// Errors are not checked here: if the folder is still missing, opening the temporary file
	// fails.
	if (diskPath.has_parent_path())
		std::filesystem::create_directories(diskPath.parent_path(), error);
	const std::string temporary = FileBeside(path);
	{
		std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
		if (!file)
			return 0;
		file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		// Closing flushes the buffer, so a late write error shows in the check below, and
		// ReplaceFile reads complete content.
		file.close();
		if (!file)
		{
			std::filesystem::remove(temporary, error);
			return 0;
		}
	}
	return ReplaceFile(temporary, path);
}

void CArchiveWriter::SetHeader(const std::string& name, const GUID* guid)
{
	m_header.name = name;
	m_header.hasGuid = guid != nullptr;
	m_header.guid = guid != nullptr ? *guid : GUID{};
}

void CArchiveWriter::AddMember(const std::string& name, const std::vector<u8>& body, const SMemberOptions& options)
{
	SEntry entry;
	entry.name = name;
	entry.header = options.header;
	entry.flags = FieldFlags(options.header);
	if (options.compressed)
		entry.flags |= eFlagCompressed;
	// Only marks the entry; the stored bytes depend on options.compressed alone.
	if (options.compressedOnDisc)
		entry.flags |= eFlagCompressedOnDisc;
	if (options.text)
		entry.flags |= eFlagText;
	entry.stored = options.compressed ? CompressZlib(body) : body;
	m_entries.push_back(std::move(entry));
}

void CArchiveWriter::AddMember(const std::string& name, const std::string& body, const SMemberOptions& options)
{
	AddMember(name, std::vector<u8>(body.begin(), body.end()), options);
}

void CArchiveWriter::AddLink(const std::string& name, const std::string& target, const SHeaderFields& header)
{
	SEntry entry;
	entry.name = name;
	entry.header = header;
	entry.flags = static_cast<u8>(FieldFlags(header) | eFlagLink);
	entry.linkTarget = target;
	m_entries.push_back(std::move(entry));
}

std::vector<u8> CArchiveWriter::Build() const
{
	SHeaderFields header = m_header;
	// The nonzero value also guarantees that EncodeHeader writes a header.
	header.value = ArchiveTypeValue;
	std::vector<u8> out = EncodeHeader(header, m_compressed ? eFlagCompressed : 0);
	if (m_compressed)
		out = CompressZlib(out);

	std::vector<u8> directory;
	AppendU64(directory, m_timeStamp);
	AppendU16(directory, static_cast<u16>(m_entries.size()));
	for (const SEntry& entry : m_entries)
	{
		// Links have no stored body: offset and length stay 0.
		const u32 offset = (entry.flags & eFlagLink) ? 0 : static_cast<u32>(out.size());
		// The offset was taken before this append and counts from the file's start. With an 8-byte
		// raw header and a 100-byte first body, the members start at 8 and 108.
		Append(out, entry.stored);
		AppendShortText(directory, entry.name);
		directory.push_back(entry.flags);
		AppendU32(directory, offset);
		AppendU32(directory, static_cast<u32>(entry.stored.size()));
		AppendU32(directory, 0); // reserved
		AppendFields(directory, entry.header);
		if (entry.flags & eFlagLink)
			AppendShortText(directory, entry.linkTarget);
	}

	// Taken before the directory is appended, and stored raw even in a compressed archive, so a
	// reader can locate the directory before inflating it.
	const u32 directoryOffset = static_cast<u32>(out.size());
	Append(out, m_compressed ? CompressZlib(directory) : directory);
	AppendU32(out, directoryOffset);
	return out;
}

int CArchiveWriter::WriteTo(const std::string& path) const
{
	return WriteFileBytes(path, Build());
}
