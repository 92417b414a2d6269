/*
 * Drives CFileStream against real files in a temporary folder: opening a byte range, creating
 * folders, buffered writing, CR LF conversion and zlib compression. Put and Get place and fetch
 * raw file contents, so that what the stream delivers can be compared with what is on disc.
 * Readers are mostly drained through ReadAll, which runs until the stream's status leaves 0.
 * Writers must be closed before their file is checked, because data can still wait in the stream's
 * buffer and a failed write may show only in Close's answer.
 */
#include "base/FileStream.h"

#include "base/StreamTestData.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
class FileStreamTest : public CTempFolderTest
{
protected:
	/** Everything a read stream delivers, byte by byte or in @p chunk sized reads, up to its end. */
	static std::string ReadAll(CStream& stream, u32 chunk = 1)
	{
		std::string all;
		std::vector<char> piece(chunk);
		// Any nonzero status ends the loop, an error as well as the end, so a caller that cares
		// must check for eStatusEnd itself.
		while (stream.status == 0)
		{
			// The position difference tells how much a short read delivered: 1000 bytes in chunks
			// of 700 come as 700 and 300. It has to count bytes after CR LF joining and inflating,
			// not bytes of the file.
			const i32 before = stream.GetPosition();
			stream.Read(piece.data(), chunk);
			all.append(piece.data(), static_cast<size_t>(stream.GetPosition() - before));
		}
		return all;
	}
};

TEST_F(FileStreamTest, MemberAtBaseOffsetEndsAtItsLength)
{
	// The member covers offsets 5000 to 5999, with other data on both sides, so reading past its
	// length would show. Chunk 3000 asks for more than the member holds.
	const std::string bytes = PatternBytes(8000);
	Put("archive.wd", bytes);
	struct Case
	{
		u32 mode;
		u32 chunk;
	};
	const Case cases[] = {{0x1, 1}, {0x1, 3000}, {0x5, 1}, {0x5, 700}, {0x5, 3000}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " chunk " << c.chunk);
		CFileStream stream(Path("archive.wd").c_str(), c.mode, 5000, 1000);
		ASSERT_EQ(stream.status, 0);
		EXPECT_EQ(stream.Remaining(), 1000u);
		EXPECT_EQ(ReadAll(stream, c.chunk), bytes.substr(5000, 1000));
		EXPECT_EQ(stream.status, CStream::eStatusEnd);
	}
}

TEST_F(FileStreamTest, OpenChecksTheFileAndTheRange)
{
	Put("ten.bin", "0123456789");
	struct Case
	{
		const char* name;
		const char* file;
		u32 mode;
		i32 baseOffset;
		i32 length;
		int answer;
		i32 status;
		u32 remaining;
	};
	// A length of -1 runs to the end of the file, and a longer one is cut: offset 4 of 10 bytes
	// leaves 6, not 100. An offset equal to the size opens an empty range; one past it is refused.
	const Case cases[] = {
		{"whole file", "ten.bin", 0x1, 0, -1, 1, 0, 10},
		{"length cut to the file", "ten.bin", 0x1, 4, 100, 1, 0, 6},
		{"base offset at the end", "ten.bin", 0x1, 10, -1, 1, 0, 0},
		{"base offset past the end", "ten.bin", 0x1, 11, -1, 0, 4, 0},
		{"missing file", "none.bin", 0x1, 0, -1, 0, 4, 0},
		{"a folder", "", 0x1, 0, -1, 0, 4, 0},
		{"refused mode", "ten.bin", 0x3, 0, -1, 0, 4, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CFileStream stream;
		EXPECT_EQ(stream.handle, InvalidFileHandle);
		EXPECT_EQ(stream.Open(Path(c.file).c_str(), c.mode, c.baseOffset, c.length), c.answer);
		EXPECT_EQ(stream.status, c.status);
		if (c.answer)
		{
			EXPECT_EQ(stream.Remaining(), c.remaining);
		}
		stream.Close();
		EXPECT_EQ(stream.handle, InvalidFileHandle);
	}

	// Close answers 0 when there is no file; a closed stream opens again.
	CFileStream stream(Path("ten.bin").c_str(), CStream::eModeRead);
	char text[4] = {};
	stream.Read(text, 3);
	EXPECT_EQ(stream.Close(), 1);
	EXPECT_EQ(stream.Close(), 0);
	EXPECT_EQ(stream.Open(Path("ten.bin").c_str(), CStream::eModeRead, 7), 1);
	stream.Read(text, 3);
	EXPECT_EQ(std::string(text, 3), "789");
}

TEST_F(FileStreamTest, WritesCreateFoldersAndPathsIgnoreCase)
{
	const std::string name = Path("Out\\Players\\Ann\\UserInfo.dat");
	{
		CFileStream writer(name.c_str(), CStream::eModeWrite);
		ASSERT_EQ(writer.status, 0);
		writer.Write("profile", 7);
		EXPECT_EQ(writer.Close(), 1);
	}
	EXPECT_EQ(Get("Out/Players/Ann/UserInfo.dat"), "profile");

	// The same file under another spelling, written again: no second folder appears.
	{
		// Folder and file names are matched without regard to case, so this must overwrite the
		// first file and keep its spelling on disc.
		CFileStream writer(Path("OUT\\players\\ANN\\userinfo.DAT").c_str(), CStream::eModeWrite);
		writer.Write("again", 5);
		EXPECT_EQ(writer.Close(), 1);
	}
	EXPECT_EQ(Get("Out/Players/Ann/UserInfo.dat"), "again");
	size_t entries = 0;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
	{
		(void)entry;
		++entries;
	}
	EXPECT_EQ(entries, 4u) << "Out, Players, Ann and the file";

	// Open-or-create keeps the file and writes from its start; plain writing replaces it.
	{
		// Only the two bytes written change; the rest of "again" stays, giving "AGain".
		CFileStream writer(name.c_str(), CStream::eModeWrite | CStream::eModeOpenOrCreate);
		writer.Write("AG", 2);
		EXPECT_EQ(writer.Close(), 1);
	}
	EXPECT_EQ(Get("Out/Players/Ann/UserInfo.dat"), "AGain");
	{
		CFileStream writer(name.c_str(), CStream::eModeWrite);
		writer.Write("x", 1);
		EXPECT_EQ(writer.Close(), 1);
	}
	EXPECT_EQ(Get("Out/Players/Ann/UserInfo.dat"), "x");

	// CreateFolders makes every folder along the path but not the file.
	CreateFolders(Path("a\\b\\c\\file.txt").c_str());
	EXPECT_TRUE(std::filesystem::is_directory(root / "a/b/c"));
	EXPECT_FALSE(std::filesystem::exists(root / "a/b/c/file.txt"));
	// The trailing backslash makes d a folder to create; without it d would count as the file
	// name.
	CreateFolders(Path("A\\B\\d\\").c_str());
	EXPECT_TRUE(std::filesystem::is_directory(root / "a/b/d")) << "existing folders found without regard to case";
	CreateFolders(nullptr);
}

// On Linux /dev/full accepts an open but fails every write for lack of space. Four bytes fit in
// the buffer, so the error appears only at Close; 2000 bytes overflow it, so Write itself sets the
// status and Close still answers 0.
TEST_F(FileStreamTest, FailedWriteMakesCloseAnswerZero)
{
	if (!std::filesystem::exists("/dev/full"))
		GTEST_SKIP() << "no /dev/full";
	CFileStream writer("/dev/full", CStream::eModeWrite);
	ASSERT_EQ(writer.status, 0);
	writer.Write("data", 4);
	EXPECT_EQ(writer.status, 0) << "still in the buffer";
	EXPECT_EQ(writer.Close(), 0);

	CFileStream big("/dev/full", CStream::eModeWrite);
	const std::string bytes = PatternBytes(2000);
	big.Write(bytes.data(), 2000);
	EXPECT_EQ(big.status, CStream::eStatusDeviceError) << "the first full buffer fails";
	EXPECT_EQ(big.Close(), 0);
}

/** The bytes a text-mode reader should see: every CR LF becomes LF. */
std::string WithoutCrLf(const std::string& bytes)
{
	std::string out;
	for (size_t i = 0; i < bytes.size(); ++i)
	{
		// Drops a CR only directly before LF, so CR CR LF becomes CR LF and a CR at the end of the
		// bytes stays.
		if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
			continue;
		out += bytes[i];
	}
	return out;
}

TEST_F(FileStreamTest, TextModeJoinsCrLfAcrossBufferBoundaries)
{
	struct Case
	{
		const char* name;
		size_t at; // where the special bytes start in the file
		std::string special;
	};
	// Offsets are chosen around 512-byte reads. With CR at 511 its LF arrives in the next read at
	// 512, so the reader has to hold back the CR until it sees what follows; at the end of the
	// file nothing does and the CR is delivered.
	const Case cases[] = {
		{"CR LF inside a block", 100, "\r\n"},
		{"CR last of the first read", 511, "\r\n"},
		{"CR LF first of the second read", 512, "\r\n"},
		{"CR LF split at the second boundary", 1023, "\r\n"},
		{"CR CR LF split after the first CR", 510, "\r\r\n"},
		{"CR CR LF split after the second CR", 511, "\r\r\n"},
		{"lone CR at the boundary", 511, "\rx"},
		{"CR at the end of the file", 1499, "\r"},
		{"CR LF at the end of the file", 1498, "\r\n"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string bytes(1500, 'a');
		// A mark every 37 bytes reveals lost or repeated bytes, which a run of equal letters would
		// hide.
		for (size_t i = 0; i < bytes.size(); i += 37)
			bytes[i] = 'b';
		bytes.replace(c.at, c.special.size(), c.special);
		bytes.resize(1500);
		Put("text.txt", bytes);
		for (u32 chunk : {1u, 100u, 1000u})
		{
			SCOPED_TRACE(chunk);
			CFileStream reader(Path("text.txt").c_str(), 0x41);
			ASSERT_EQ(reader.status, 0);
			EXPECT_EQ(ReadAll(reader, chunk), WithoutCrLf(bytes));
		}
	}

	// Writing turns LF into CR LF; reading turns it back; ReadLine sees plain lines.
	{
		// The first line is 600 characters long, so ReadLine has to continue across a 512-byte
		// boundary.
		CFileStream writer(Path("lines.txt").c_str(), 0x42);
		const std::string text = std::string(600, 'x') + "\nsecond\n\nlast";
		writer.Write(text.data(), static_cast<u32>(text.size()));
		EXPECT_EQ(writer.Close(), 1);
	}
	EXPECT_EQ(Get("lines.txt"), std::string(600, 'x') + "\r\nsecond\r\n\r\nlast");
	CFileStream reader(Path("lines.txt").c_str(), 0x41);
	std::vector<char> line(1001);
	const char* expected[] = {nullptr, "second", "", "last"};
	for (const char* want : expected)
	{
		reader.ReadLine(line.data(), 1000, '\n');
		EXPECT_EQ(std::string(line.data()), want ? want : std::string(600, 'x'));
		// Even for "last", which no newline ends, the status stays 0; only the next call reports
		// the end.
		EXPECT_EQ(reader.status, 0);
	}
	reader.ReadLine(line.data(), 1000, '\n');
	EXPECT_EQ(reader.status, CStream::eStatusEnd);

	// A binary read leaves CR LF alone.
	CFileStream binary(Path("lines.txt").c_str(), CStream::eModeRead);
	EXPECT_EQ(ReadAll(binary, 64), Get("lines.txt"));
}

TEST_F(FileStreamTest, CompressedFileHoldsHeaderAndBodyAsTwoZlibStreams)
{
	// Explicit lengths are needed because the last part contains a zero byte, which would end a
	// plain C string. The header is 12 bytes.
	const std::string header = std::string("\xFF\xA1\xD0\x19", 4) + "GAME" + std::string("\x57\x44\x00\x02", 4);
	const std::string body = PatternBytes(20000, 5);
	{
		CFileStream writer(Path("Saves\\game.sav").c_str(), 0x6002);
		ASSERT_EQ(writer.status, 0);
		writer.Write(header.data(), static_cast<u32>(header.size()));
		EXPECT_EQ(writer.HasFlushed(), 0) << "nothing reached zlib yet";
		// Ends the zlib stream that holds the header and begins the one for the body, so it has to
		// come after the whole header and before the first body byte.
		writer.StartCompression();
		for (size_t i = 0; i < body.size(); i += 333)
			writer.Write(body.data() + i, static_cast<u32>(std::min<size_t>(333, body.size() - i)));
		EXPECT_EQ(writer.Close(), 1);
	}
	const std::string file = Get("Saves/game.sav");
	std::string first, second;
	const size_t split = FirstZlibStreamLength(file, &first);
	ASSERT_GT(split, 0u);
	EXPECT_EQ(first, header);
	EXPECT_EQ(FirstZlibStreamLength(file.substr(split), &second), file.size() - split) << "nothing after the body";
	EXPECT_EQ(second, body);

	// A reader at the second stream's offset inflates the body alone.
	CFileStream bodyReader(Path("saves\\GAME.SAV").c_str(), 0x6001, static_cast<i32>(split), -1);
	ASSERT_EQ(bodyReader.status, 0);
	EXPECT_EQ(ReadAll(bodyReader, 1000), body);
	EXPECT_EQ(bodyReader.status, CStream::eStatusEnd);

	// One reader from the start: the header, then the next zlib stream.
	CFileStream reader(Path("Saves\\game.sav").c_str(), 0x6001);
	std::string text(header.size(), '\0');
	reader.Read(text.data(), static_cast<u32>(text.size()));
	EXPECT_EQ(text, header);
	// Called at the same point as in the writer, after exactly the header's bytes, to go on to the
	// second zlib stream.
	reader.StartCompression();
	EXPECT_EQ(ReadAll(reader, 777), body);
}

TEST_F(FileStreamTest, ReadsDataCompressedByZlibItself)
{
	const std::string body = PatternBytes(70000, 11);
	struct Case
	{
		const char* name;
		int level;
		size_t chunk; // 0: one compress2 call; else deflate fed in chunks with a sync flush after each
	};
	const Case cases[] = {{"level 1", 1, 0}, {"level 9", 9, 0}, {"stored", 0, 0}, {"sync flushed", 6, 4099}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string packed;
		if (c.chunk == 0)
		{
			uLongf size = compressBound(static_cast<uLong>(body.size()));
			packed.resize(size);
			ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
								reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()), c.level),
					  Z_OK);
			packed.resize(size);
		}
		else
		{
			z_stream zs = {};
			ASSERT_EQ(deflateInit(&zs, c.level), Z_OK);
			std::string out(body.size() * 2, '\0');
			zs.next_out = reinterpret_cast<Bytef*>(out.data());
			zs.avail_out = static_cast<uInt>(out.size());
			for (size_t i = 0; i < body.size(); i += c.chunk)
			{
				zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + i));
				zs.avail_in = static_cast<uInt>(std::min(c.chunk, body.size() - i));
				// The last chunk finishes the stream, the others flush. With 4099-byte chunks, 17
				// flushes cover 69683 bytes and the final call takes the remaining 317.
				ASSERT_EQ(deflate(&zs, i + c.chunk >= body.size() ? Z_FINISH : Z_SYNC_FLUSH),
						  i + c.chunk >= body.size() ? Z_STREAM_END : Z_OK);
			}
			packed = out.substr(0, zs.total_out);
			deflateEnd(&zs);
		}

		// Alone in its file, and as a member between other bytes.
		Put("packed.z", packed);
		CFileStream reader(Path("packed.z").c_str(), 0x6001);
		EXPECT_EQ(ReadAll(reader, 4096), body);
		EXPECT_EQ(reader.status, CStream::eStatusEnd);

		// The filler on both sides checks that inflating starts at the base offset and takes
		// nothing from behind the member.
		Put("member.z", std::string(1234, 'J') + packed + std::string(100, 'J'));
		CFileStream member(Path("member.z").c_str(), 0x6001, 1234, static_cast<i32>(packed.size()));
		EXPECT_EQ(ReadAll(member, 1), body);
		EXPECT_EQ(member.status, CStream::eStatusEnd);
	}
}
} // namespace
