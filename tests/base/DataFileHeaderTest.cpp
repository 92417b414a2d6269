#include "base/DataFileHeader.h"

#include "StreamTestData.h"
#include "TempFolder.h"
#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/ArchiveWriter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
const GUID TestGuid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0A}};

std::vector<u8> Bytes(std::initializer_list<int> values)
{
	std::vector<u8> bytes;
	for (int value : values)
		bytes.push_back(static_cast<u8>(value));
	return bytes;
}

std::vector<u8> Concat(std::vector<u8> a, const std::vector<u8>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::vector<u8> Text(const std::string& text)
{
	return std::vector<u8>(text.begin(), text.end());
}

/** The bytes WriteHeader puts into a fresh memory stream of @p mode. */
std::vector<u8> WrittenHeader(const GUID* guid, const char* name, u32 value, u32 mode = CStream::eModeWrite)
{
	u8* buffer = nullptr;
	u32 size = 0;
	CMemoryStream stream(&buffer, &size, mode);
	stream.WriteHeader(guid, name, value, 0);
	EXPECT_EQ(stream.status, 0);
	EXPECT_EQ(stream.Close(), 1);
	std::vector<u8> bytes(buffer, buffer + size);
	FreeMemory(buffer);
	return bytes;
}

/** Inflates one zlib stream from the start of @p data; @p consumed receives its length. */
std::vector<u8> Inflate(const std::vector<u8>& data, size_t& consumed)
{
	z_stream zlib;
	std::memset(&zlib, 0, sizeof(zlib));
	EXPECT_EQ(inflateInit(&zlib), Z_OK);
	std::vector<u8> out(65536);
	zlib.next_in = const_cast<u8*>(data.data());
	zlib.avail_in = static_cast<uInt>(data.size());
	zlib.next_out = out.data();
	zlib.avail_out = static_cast<uInt>(out.size());
	EXPECT_EQ(inflate(&zlib, Z_FINISH), Z_STREAM_END);
	out.resize(zlib.total_out);
	consumed = zlib.total_in;
	inflateEnd(&zlib);
	return out;
}

/** Reads the body of a registered header: the file from the body offset, inflated when compressed. */
std::string ReadBody(const std::string& path, const CDataFileHeader& header)
{
	const u32 mode = CStream::eModeRead | ((header.flags & CFileSystem::eCompressed) ? 0x6000u : 0u);
	return ReadFileSpan(path, mode, header.bodyOffset, header.bodyLength);
}

TEST(DataFileHeader, GoldenBytesOfWrittenHeaders)
{
	// No field at all: nothing is written.
	EXPECT_TRUE(WrittenHeader(nullptr, nullptr, 0).empty());
	EXPECT_TRUE(WrittenHeader(nullptr, "", 0).empty());

	// The archive value alone.
	EXPECT_EQ(WrittenHeader(nullptr, nullptr, ArchiveFileValue),
			  Bytes({0xFF, 0xA1, 0xD0, 0x10, 0x57, 0x44, 0x00, 0x02}));

	// Name, value and GUID, in that order; the GUID as it lies in memory.
	EXPECT_EQ(WrittenHeader(&TestGuid, "Map", 0x01004C4C),
			  Bytes({0xFF, 0xA1, 0xD0, 0x38, 0x03, 'M',  'a',  'p',  0x4C, 0x4C, 0x00, 0x01, 0x44, 0x33,
					 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0A}));

	// Text mode and a zlib level show in the flags byte.
	EXPECT_EQ(WrittenHeader(nullptr, "T", 0, CStream::eModeWrite | CStream::eModeText),
			  Bytes({0xFF, 0xA1, 0xD0, 0x0C, 0x01, 'T'}));
}

TEST(DataFileHeader, LongestNameFillsTheHeaderAndLongerNamesAreCut)
{
	const std::string longest(250, 'n');
	const std::vector<u8> header = WrittenHeader(nullptr, longest.c_str(), 0);
	ASSERT_EQ(header.size(), 255u);
	EXPECT_EQ(Concat(Bytes({0xFF, 0xA1, 0xD0, 0x08, 250}), Text(longest)), header);

	// A longer name would overflow the one-byte header length of the readers: it is cut to fit 255 bytes.
	const std::string tooLong(300, 'x');
	EXPECT_EQ(WrittenHeader(nullptr, tooLong.c_str(), 0).size(), 255u);
	const std::vector<u8> full = WrittenHeader(&TestGuid, tooLong.c_str(), 7);
	ASSERT_EQ(full.size(), 255u);
	EXPECT_EQ(full[4], 230);
}

TEST(DataFileHeader, GoldenBytesOfLinkFiles)
{
	// A link by name: the link bit, then the target after the (absent) fields.
	EXPECT_EQ(EncodeLinkFile({}, "Textures\\Hp.tex", false),
			  Concat(Bytes({0xFF, 0xA1, 0xD0, 0x40, 15}), Text("Textures\\Hp.tex")));

	// A link by GUID, with a GUID of its own: ">" and the GUID text after the GUID field.
	SHeaderFields fields;
	fields.hasGuid = true;
	fields.guid = TestGuid;
	const std::vector<u8> guidBytes(reinterpret_cast<const u8*>(&TestGuid),
									reinterpret_cast<const u8*>(&TestGuid) + sizeof(GUID));
	EXPECT_EQ(EncodeLinkFile(fields, ">7c41d2b9-3e58-4a6f-0002-000000000002", false),
			  Concat(Concat(Bytes({0xFF, 0xA1, 0xD0, 0x60}), guidBytes),
					 Concat(Bytes({37}), Text(">7c41d2b9-3e58-4a6f-0002-000000000002"))));
}

TEST(DataFileHeader, WriteHeaderRefusesAStreamThatIsNotFresh)
{
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite);
		stream.WriteByte(1);
		stream.WriteHeader(&TestGuid, "late", 1, 0);
		EXPECT_EQ(stream.status, 4);
		stream.Close();
	}
	EXPECT_EQ(size, 0u); // the failed stream flushed nothing
	FreeMemory(buffer);

	CFileStream closed;
	closed.WriteHeader(nullptr, "x", 0, 0);
	EXPECT_EQ(closed.status, 4);
}

TEST(DataFileHeader, CompressedHeaderIsAloneInTheFirstZlibStream)
{
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite | 0x6000);
		stream.WriteHeader(&TestGuid, "Save", 0x01005356, 1);
		stream.Write("body bytes", 10);
		EXPECT_EQ(stream.Close(), 1);
	}
	const std::vector<u8> file(buffer, buffer + size);
	FreeMemory(buffer);

	size_t first = 0;
	const std::vector<u8> header = Inflate(file, first);
	// The plain header's bytes with the compressed bit added to name, value and GUID.
	std::vector<u8> expected = WrittenHeader(&TestGuid, "Save", 0x01005356);
	expected[3] = 0x39;
	EXPECT_EQ(header, expected);
	size_t second = 0;
	EXPECT_EQ(Inflate(std::vector<u8>(file.begin() + static_cast<std::ptrdiff_t>(first), file.end()), second),
			  Text("body bytes"));
	EXPECT_EQ(first + second, file.size());
}

TEST(DataFileHeader, TextModeKeepsTheHeaderBinary)
{
	CTempFolder folder;
	const std::string path = folder.File("text.dat");
	{
		// A 10-character name puts the byte 0x0A into the header.
		CFileStream stream(path.c_str(), CStream::eModeWrite | CStream::eModeText);
		stream.WriteHeader(nullptr, "0123456789", 0, 1);
		stream.Write("a\nb", 3);
		EXPECT_EQ(stream.Close(), 1);
	}
	EXPECT_EQ(folder.Read("text.dat"),
			  Concat(Concat(Bytes({0xFF, 0xA1, 0xD0, 0x0C, 0x0A}), Text("0123456789")), Text("a\r\nb")));
	CDataFileHeader header;
	ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
	EXPECT_STREQ(header.name.Text(), "0123456789");
	EXPECT_EQ(header.bodyOffset, 15);
}

/** A file written by the program's own writer: a file stream, WriteHeader, the body. */
std::string WriteDataFile(const CTempFolder& folder, const std::string& name, u32 mode, const GUID* guid,
						  const char* headerName, u32 value, const std::string& body)
{
	const std::string path = folder.File(name);
	CFileStream stream(path.c_str(), mode);
	stream.WriteHeader(guid, headerName, value, 1);
	stream.Write(body.data(), static_cast<u32>(body.size()));
	EXPECT_EQ(stream.Close(), 1);
	return path;
}

TEST(DataFileHeader, PlainAndCompressedFilesReadBack)
{
	CTempFolder folder;
	struct Case
	{
		const char* file;
		u32 mode;
		const GUID* guid;
		const char* name;
		u32 value;
	};
	const std::string longest(250, 'L');
	const Case cases[] = {
		{"plain.dat", CStream::eModeWrite, &TestGuid, "Plain file", 0x01004C50},
		{"value.dat", CStream::eModeWrite, nullptr, nullptr, 0x00004745},
		{"longest.dat", CStream::eModeWrite, nullptr, longest.c_str(), 0},
		{"level6.dat", CStream::eModeWrite | 0x6000, &TestGuid, "Compressed", 0x02004C43},
		// Other levels give another first stream length: the reader inflates instead of compressing again.
		{"level9.dat", CStream::eModeWrite | 0x9000, nullptr, "Level nine", 9},
		{"level1.dat", CStream::eModeWrite | 0x1000, &TestGuid, nullptr, 0},
	};
	const std::string body(1500, 'b');
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.file);
		const std::string path = WriteDataFile(folder, c.file, c.mode, c.guid, c.name, c.value, body);
		CDataFileHeader header;
		ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
		const bool compressed = (c.mode & 0xF000) != 0;
		EXPECT_EQ((header.flags & CFileSystem::eCompressed) != 0, compressed);
		EXPECT_STREQ(header.name.Text(), c.name ? c.name : "");
		EXPECT_EQ(header.value, c.value);
		EXPECT_EQ(header.hasGuid, c.guid != nullptr);
		if (c.guid)
		{
			EXPECT_EQ(header.guid, *c.guid);
		}
		EXPECT_EQ(header.bodyLength, -1);
		if (!compressed)
		{
			EXPECT_EQ(header.bodyOffset, 4 + (c.name ? 1 + static_cast<i32>(std::strlen(c.name)) : 0) +
											 (c.value ? 4 : 0) + (c.guid ? 16 : 0));
		}
		EXPECT_EQ(ReadBody(path, header), body);
	}
	CDataFileHeader header;
	ASSERT_EQ(ReadDataFileHeader(folder.File("longest.dat").c_str(), header), 1);
	EXPECT_EQ(header.bodyOffset, 255);
}

TEST(DataFileHeader, FilesWithoutHeader)
{
	CTempFolder folder;
	const std::vector<u8> contents[] = {
		{},
		Bytes({0xFF, 0xA1}),                        // shorter than a header word
		Text("plain text, no header"),              // no tag
		Bytes({0xFF, 0xA1, 0xD1, 0x08, 0x01, 'x'}), // almost the tag
	};
	for (const std::vector<u8>& bytes : contents)
	{
		const std::string path = folder.Write("none.dat", bytes);
		CDataFileHeader header;
		header.value = 99;
		ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
		EXPECT_EQ(header.flags, 0u);
		EXPECT_EQ(header.bodyOffset, 0);
		EXPECT_EQ(header.bodyLength, -1);
		EXPECT_EQ(header.value, 0u);
		EXPECT_TRUE(header.name.IsEmpty());
		EXPECT_FALSE(header.hasGuid);
	}
	// So is a file that the writer left without header (no name, value or GUID).
	const std::string path = WriteDataFile(folder, "bare.dat", CStream::eModeWrite, nullptr, "", 0, "just a body");
	CDataFileHeader header;
	ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
	EXPECT_EQ(header.bodyOffset, 0);
	EXPECT_EQ(ReadBody(path, header), "just a body");
}

TEST(DataFileHeader, DamagedOrContradictoryHeadersAreRefused)
{
	CTempFolder folder;
	SHeaderFields fields;
	fields.name = "Name";
	fields.value = 5;
	fields.hasGuid = true;
	fields.guid = TestGuid;
	const std::vector<u8> full = EncodeDataFile(fields, {}, false);
	const std::vector<u8> cases[] = {
		// The header ends early: in the name, in the value, in the GUID.
		std::vector<u8>(full.begin(), full.begin() + 6),
		std::vector<u8>(full.begin(), full.begin() + 11),
		std::vector<u8>(full.begin(), full.end() - 1),
		// The compressed bit on a raw header.
		Bytes({0xFF, 0xA1, 0xD0, 0x11, 1, 0, 0, 0}),
		// An inflated header without the compressed bit.
		CompressZlib(Bytes({0xFF, 0xA1, 0xD0, 0x10, 1, 0, 0, 0})),
		// A link without its target, raw and compressed.
		Bytes({0xFF, 0xA1, 0xD0, 0x40}),
		Bytes({0xFF, 0xA1, 0xD0, 0x40, 5, 'a', 'b'}),
		CompressZlib(Bytes({0xFF, 0xA1, 0xD0, 0x41, 3, 'a'})),
	};
	int index = 0;
	for (const std::vector<u8>& bytes : cases)
	{
		SCOPED_TRACE(index++);
		const std::string path = folder.Write("bad.dat", bytes);
		CDataFileHeader header;
		EXPECT_EQ(ReadDataFileHeader(path.c_str(), header), 0);
	}
	CDataFileHeader header;
	EXPECT_EQ(ReadDataFileHeader(folder.File("missing.dat").c_str(), header), 0);
}

TEST(DataFileHeader, LinkFilesReadBack)
{
	CTempFolder folder;
	SHeaderFields withGuid;
	withGuid.name = "Alias";
	withGuid.hasGuid = true;
	withGuid.guid = TestGuid;
	struct Case
	{
		SHeaderFields fields;
		const char* target;
		bool compressed;
	};
	const Case cases[] = {
		{{}, "Textures\\Hp.tex", false},
		{{}, "Textures\\Hp.tex", true},
		{withGuid, ">7c41d2b9-3e58-4a6f-0002-000000000002", false},
		{withGuid, ">7c41d2b9-3e58-4a6f-0002-000000000002", true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.target);
		const std::string path = folder.Write("link.dat", EncodeLinkFile(c.fields, c.target, c.compressed));
		CDataFileHeader header;
		ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
		EXPECT_TRUE(header.flags & CFileSystem::eLink);
		EXPECT_EQ((header.flags & CFileSystem::eCompressed) != 0, c.compressed);
		EXPECT_STREQ(header.linkTarget.Text(), c.target);
		EXPECT_STREQ(header.name.Text(), c.fields.name.c_str());
		EXPECT_EQ(header.hasGuid, c.fields.hasGuid);
	}
}
} // namespace
