/*
 * Builds a small sample archive with the archive writer and checks that the directory reader gives
 * back what was put in, or refuses it. The intact archive is read with its directory plain and
 * compressed; then copies are damaged at computed places, cut short or corrupted byte by byte. Two
 * outcomes are kept apart: damage to the directory itself refuses the whole archive with no
 * entries, while a member whose body lies outside is marked and the others stay readable. The
 * offsets used for patching follow the stored layout, so a change of format must be carried into
 * them.
 */
#include "base/ArchiveDirectory.h"

#include "StreamTestData.h"
#include "TempFolder.h"
#include "base/DataFileHeader.h"
#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "databuilder/ArchiveWriter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
// The sample's GUID link spells this one as text after a '>': the last eight bytes, 1 to 8, become
// 0102-030405060708.
const GUID MemberGuid = {0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID ArchiveGuid = {0x0BADF00D, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr u64 Stamp = 0x01C0FFEE12345678ull;

const std::string PlainBody = "plain member body";
// 3000 equal letters shrink well under zlib, which the check that the stored length is below the
// body's size relies on.
const std::string PackedBody(3000, 'z');

/** An archive with one member of each kind: plain, compressed with header fields, links by name and by GUID. */
CArchiveWriter SampleArchive(bool compressedArchive)
{
	CArchiveWriter writer;
	// This concerns the archive only; the packed member below is compressed in both variants, and
	// the plain one in neither.
	writer.SetCompressed(compressedArchive);
	writer.SetHeader("Sample archive", &ArchiveGuid);
	writer.SetTimeStamp(Stamp);
	writer.AddMember("Textures\\Plain.txt", PlainBody);
	SMemberOptions packed;
	packed.compressed = true;
	packed.compressedOnDisc = true;
	packed.text = true;
	packed.header.name = "Packed";
	packed.header.value = 0x01004B50;
	packed.header.hasGuid = true;
	packed.header.guid = MemberGuid;
	writer.AddMember("Levels\\Packed.dat", PackedBody, packed);
	writer.AddLink("Textures\\ByName.txt", "Textures\\Plain.txt");
	SHeaderFields linkFields;
	linkFields.value = 3;
	writer.AddLink("Levels\\ByGuid.dat", ">a1b2c3d4-1111-2222-0102-030405060708", linkFields);
	return writer;
}

/** Reads the archive header and directory at @p path; answers the directory's result. */
int ReadArchive(const std::string& path, CArchiveDirectory& directory)
{
	CDataFileHeader header;
	// An unreadable header or another file value answers 0 too, so a 0 does not tell which step
	// refused the file.
	if (!ReadDataFileHeader(path.c_str(), header) || header.value != ArchiveFileValue)
		return 0;
	return directory.Read(path.c_str(), header);
}

/** A member's body as CDataFile reads it: the archive at the member's offset and length, inflated by bit 0. */
std::string ReadMember(const std::string& path, const CArchiveEntry& entry)
{
	// The mode follows the entry's own flag, and the length is the stored one, which for a
	// compressed member is less than what comes out.
	const u32 mode = CStream::eModeRead | ((entry.flags & CFileSystem::eCompressed) ? 0x6000u : 0u);
	return ReadFileSpan(path, mode, entry.offset, entry.length);
}

// Entries are expected in the order in which SampleArchive added them. The function returns void
// because the ASSERT on the count needs it; that ASSERT leaves before a missing entry is indexed.
void ExpectSampleEntries(const std::string& path, const CArchiveDirectory& directory)
{
	EXPECT_EQ(directory.timeStamp, Stamp);
	ASSERT_EQ(directory.entries.size(), 4u);

	const CArchiveEntry& plain = directory.entries[0];
	EXPECT_STREQ(plain.name.Text(), "Textures\\Plain.txt");
	EXPECT_EQ(plain.flags, 0u);
	EXPECT_EQ(plain.length, static_cast<i32>(PlainBody.size()));
	EXPECT_EQ(ReadMember(path, plain), PlainBody);

	const CArchiveEntry& packed = directory.entries[1];
	EXPECT_STREQ(packed.name.Text(), "Levels\\Packed.dat");
	// Three flags come from the member's options and three from the header fields that were set;
	// the name, value and GUID each have their own.
	EXPECT_EQ(packed.flags, u32(CFileSystem::eCompressed | CFileSystem::eCompressedOnDisc | CFileSystem::eText |
								CFileSystem::eHasName | CFileSystem::eHasValue | CFileSystem::eHasGuid));
	EXPECT_LT(packed.length, static_cast<i32>(PackedBody.size()));
	EXPECT_STREQ(packed.headerName.Text(), "Packed");
	EXPECT_EQ(packed.value, 0x01004B50u);
	EXPECT_TRUE(packed.hasGuid);
	EXPECT_EQ(packed.guid, MemberGuid);
	EXPECT_EQ(ReadMember(path, packed), PackedBody);

	const CArchiveEntry& byName = directory.entries[2];
	EXPECT_STREQ(byName.name.Text(), "Textures\\ByName.txt");
	// A link added without header fields carries the link flag alone; the one by GUID below also
	// has a value of 3 and so one flag more.
	EXPECT_EQ(byName.flags, u32(CFileSystem::eLink));
	EXPECT_STREQ(byName.linkTarget.Text(), "Textures\\Plain.txt");

	const CArchiveEntry& byGuid = directory.entries[3];
	EXPECT_EQ(byGuid.flags, u32(CFileSystem::eLink | CFileSystem::eHasValue));
	EXPECT_EQ(byGuid.value, 3u);
	EXPECT_STREQ(byGuid.linkTarget.Text(), ">a1b2c3d4-1111-2222-0102-030405060708");
}

TEST(ArchiveDirectory, PlainArchiveReadsBack)
{
	CTempFolder folder;
	const std::string path = folder.File("Plain.wd");
	ASSERT_EQ(SampleArchive(false).WriteTo(path), 1);

	CDataFileHeader header;
	// The header is read first because the directory's Read takes it as an argument.
	ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
	EXPECT_EQ(header.value, ArchiveFileValue);
	EXPECT_STREQ(header.name.Text(), "Sample archive");
	EXPECT_EQ(header.guid, ArchiveGuid);
	EXPECT_FALSE(header.flags & CFileSystem::eCompressed);

	CArchiveDirectory directory;
	ASSERT_EQ(directory.Read(path.c_str(), header), 1);
	ExpectSampleEntries(path, directory);
}

TEST(ArchiveDirectory, CompressedArchiveReadsBack)
{
	CTempFolder folder;
	const std::string path = folder.File("Packed.wd");
	ASSERT_EQ(SampleArchive(true).WriteTo(path), 1);

	CDataFileHeader header;
	ASSERT_EQ(ReadDataFileHeader(path.c_str(), header), 1);
	EXPECT_TRUE(header.flags & CFileSystem::eCompressed);
	EXPECT_EQ(header.value, ArchiveFileValue);

	CArchiveDirectory directory;
	ASSERT_EQ(directory.Read(path.c_str(), header), 1);
	// Members are inflated or not by their own bit, whatever the archive's.
	ExpectSampleEntries(path, directory);
}

// No members is a valid archive: the read answers 1 and keeps the time stamp, unlike a refused
// one, which also has no entries but answers 0.
TEST(ArchiveDirectory, EmptyDirectory)
{
	CTempFolder folder;
	for (bool compressed : {false, true})
	{
		CArchiveWriter writer;
		writer.SetCompressed(compressed);
		writer.SetTimeStamp(42);
		const std::string path = folder.File(compressed ? "EmptyPacked.wd" : "Empty.wd");
		ASSERT_EQ(writer.WriteTo(path), 1);
		CArchiveDirectory directory;
		ASSERT_EQ(ReadArchive(path, directory), 1);
		EXPECT_EQ(directory.timeStamp, 42u);
		EXPECT_TRUE(directory.entries.empty());
	}
}

// Copies the bytes because the position need not be aligned for a 32-bit number. The caller must
// leave four bytes from there on, as nothing is checked.
void PutU32(std::vector<u8>& bytes, size_t at, u32 value)
{
	std::memcpy(&bytes[at], &value, 4);
}

u32 GetU32(const std::vector<u8>& bytes, size_t at)
{
	u32 value = 0;
	std::memcpy(&value, &bytes[at], 4);
	return value;
}

TEST(ArchiveDirectory, DamagedDirectoriesAreRefusedWhole)
{
	CTempFolder folder;
	const std::vector<u8> good = SampleArchive(false).Build();
	// The archive's last four bytes hold the offset of its directory.
	const u32 directoryOffset = GetU32(good, good.size() - 4);
	// The directory starts with the 8-byte time stamp, then a 2-byte count, so the first entry
	// begins at byte 10.
	const size_t countAt = directoryOffset + 8;
	const size_t firstEntry = directoryOffset + 10;

	struct Damage
	{
		const char* what;
		size_t at;
		u32 value;
		int size; // bytes written at @p at
	};
	// The sizes match the fields, so that neighbours stay intact: 4 bytes for the offset, 2 for
	// the count, 1 for a name length. The sample has four entries, which makes 5 the smallest
	// count that is too large.
	const Damage damages[] = {
		{"directory offset past the end", good.size() - 4, static_cast<u32>(good.size()), 4},
		{"directory offset into its own last bytes", good.size() - 4, static_cast<u32>(good.size() - 3), 4},
		{"directory offset far past the end", good.size() - 4, 0xFFFFFFF0u, 4},
		{"directory offset inside the header", good.size() - 4, 2, 4},
		{"count one past the entries", countAt, 5, 2},
		{"count at its largest", countAt, 0xFFFF, 2},
		{"name length past the end", firstEntry, 0xFF, 1},
	};
	for (const Damage& damage : damages)
	{
		SCOPED_TRACE(damage.what);
		std::vector<u8> bytes = good;
		// Takes the first bytes of the value, which are its low ones on a little-endian machine: 5
		// with size 2 writes 05 00.
		std::memcpy(&bytes[damage.at], &damage.value, static_cast<size_t>(damage.size));
		CArchiveDirectory directory;
		// Set to something other than 0, so that the zero expected below proves that the refused
		// read cleared it.
		directory.timeStamp = 1;
		EXPECT_EQ(ReadArchive(folder.Write("Damaged.wd", bytes), directory), 0);
		EXPECT_TRUE(directory.entries.empty());
		EXPECT_EQ(directory.timeStamp, 0u);
	}
}

/** The first entry of the sample archive lost its body; the other three read exactly as before. */
void ExpectOnlyFirstMemberOutside(const std::string& path, const CArchiveDirectory& directory)
{
	EXPECT_EQ(directory.timeStamp, Stamp);
	ASSERT_EQ(directory.entries.size(), 4u);
	// The entry keeps its place and name, so the indexes of the others do not shift; only its
	// offset and length are zeroed.
	const CArchiveEntry& plain = directory.entries[0];
	EXPECT_STREQ(plain.name.Text(), "Textures\\Plain.txt");
	EXPECT_TRUE(plain.outside);
	EXPECT_EQ(plain.offset, 0);
	EXPECT_EQ(plain.length, 0);
	// The two links are included: they have no body of their own, and must not be marked although
	// one points to the damaged member.
	for (size_t i = 1; i < directory.entries.size(); ++i)
		EXPECT_FALSE(directory.entries[i].outside) << i;
	EXPECT_EQ(ReadMember(path, directory.entries[1]), PackedBody);
	EXPECT_STREQ(directory.entries[2].linkTarget.Text(), "Textures\\Plain.txt");
	EXPECT_STREQ(directory.entries[3].linkTarget.Text(), ">a1b2c3d4-1111-2222-0102-030405060708");
}

// A member whose body lies outside the archive once dropped the whole archive with every good member in it.
TEST(ArchiveDirectory, MemberOutsideTheArchiveIsMarkedAndTheOthersStay)
{
	CTempFolder folder;
	const std::vector<u8> good = SampleArchive(false).Build();
	const u32 directoryOffset = GetU32(good, good.size() - 4);
	// First entry: name length, name, flags, offset, length.
	const size_t firstEntry = directoryOffset + 10;
	// Skips the length byte, the name and one byte of flags. With a name length of 18 the offset
	// field is 20 bytes into the entry and the length field 24.
	const size_t firstOffsetAt = firstEntry + 1 + good[firstEntry] + 1;
	const size_t firstLengthAt = firstOffsetAt + 4;

	struct Damage
	{
		const char* what;
		size_t at;
		u32 value;
	};
	// A body must lie between the header and the directory, so the directory's own offset is
	// already too far for a start, and too long for a length. 0x80000000 is negative as a signed
	// number, and 0xFFFFFFFF added to an offset wraps in 32 bits to one less than that offset,
	// which a plain check of the sum would let through.
	const Damage damages[] = {
		{"member offset inside the header", firstOffsetAt, 0},
		{"member offset past the directory", firstOffsetAt, directoryOffset},
		{"member offset far past the end", firstOffsetAt, 0x7FFFFFF0u},
		{"member offset above 2 GiB", firstOffsetAt, 0x80000000u},
		{"member length past the directory", firstLengthAt, directoryOffset},
		{"member offset and length overflowing", firstLengthAt, 0xFFFFFFFFu},
	};
	for (const Damage& damage : damages)
	{
		SCOPED_TRACE(damage.what);
		std::vector<u8> bytes = good;
		PutU32(bytes, damage.at, damage.value);
		const std::string path = folder.Write("Damaged.wd", bytes);
		CArchiveDirectory directory;
		// The answer must be 1 here, unlike for damage to the directory's own structure.
		ASSERT_EQ(ReadArchive(path, directory), 1);
		ExpectOnlyFirstMemberOutside(path, directory);
	}
}

/** The inflated directory of a compressed archive. */
std::vector<u8> InflateDirectory(const std::vector<u8>& archive, u32 directoryOffset)
{
	// The buffer is the room for the inflated directory; size goes in as that room and comes back
	// as the true length, to which the buffer is then cut.
	std::vector<u8> out(65536);
	uLongf size = static_cast<uLongf>(out.size());
	// The last four bytes are the directory's offset and not part of the zlib data. EXPECT is used
	// because ASSERT cannot stand in a function that returns a value.
	EXPECT_EQ(uncompress(out.data(), &size, archive.data() + directoryOffset,
						 static_cast<uLong>(archive.size() - 4 - directoryOffset)),
			  Z_OK);
	out.resize(size);
	return out;
}

/** The compressed sample archive with @p size bytes at @p at of its inflated directory replaced by @p value. */
std::vector<u8> PatchCompressedDirectory(const std::vector<u8>& good, size_t at, u32 value, int size)
{
	const u32 directoryOffset = GetU32(good, good.size() - 4);
	std::vector<u8> patched = InflateDirectory(good, directoryOffset);
	std::memcpy(&patched[at], &value, static_cast<size_t>(size));
	// All before the directory is kept byte for byte, so the members' offsets stay true and the
	// directory still starts at the same offset, even if its packed size changes.
	std::vector<u8> bytes(good.begin(), good.begin() + directoryOffset);
	// Packing anew gives the patched bytes a matching zlib checksum, so inflating succeeds and the
	// bad number itself reaches the reader.
	const std::vector<u8> packed = CompressZlib(patched);
	bytes.insert(bytes.end(), packed.begin(), packed.end());
	AppendU32(bytes, directoryOffset);
	return bytes;
}

TEST(ArchiveDirectory, CompressedDirectoryWithBadNumbers)
{
	CTempFolder folder;
	const std::vector<u8> good = SampleArchive(true).Build();
	const u32 directoryOffset = GetU32(good, good.size() - 4);
	const std::vector<u8> directory = InflateDirectory(good, directoryOffset);
	// Positions count from the start of the inflated directory here, not from the file: with a
	// name length of 18 this is 10 + 1 + 18 + 1 = 30.
	const size_t firstOffsetAt = 10 + 1 + directory[10] + 1;

	// A count past the entries is a directory that ends early: the archive is refused.
	for (const u32 count : {5u, 0xFFFFu})
	{
		SCOPED_TRACE(count);
		CArchiveDirectory read;
		// Byte 8 is the 2-byte count, right after the time stamp.
		EXPECT_EQ(ReadArchive(folder.Write("Damaged.wd", PatchCompressedDirectory(good, 8, count, 2)), read), 0);
		EXPECT_TRUE(read.entries.empty());
	}
	// A member outside the archive is marked; the others stay.
	for (const size_t at : {firstOffsetAt, firstOffsetAt + 4})
	{
		SCOPED_TRACE(at);
		const std::string path = folder.Write("Damaged.wd", PatchCompressedDirectory(good, at, directoryOffset, 4));
		CArchiveDirectory read;
		ASSERT_EQ(ReadArchive(path, read), 1);
		ExpectOnlyFirstMemberOutside(path, read);
	}
}

TEST(ArchiveDirectory, TruncatedArchivesAreRefused)
{
	CTempFolder folder;
	for (bool compressed : {false, true})
	{
		const std::vector<u8> good = SampleArchive(compressed).Build();
		// Every length short of the whole file; none may crash, none may pass.
		for (size_t size = 0; size < good.size(); ++size)
		{
			SCOPED_TRACE(std::string(compressed ? "compressed, " : "plain, ") + std::to_string(size) + " bytes");
			const std::string path =
				folder.Write("Cut.wd", std::vector<u8>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
			CArchiveDirectory directory;
			EXPECT_EQ(ReadArchive(path, directory), 0);
		}
	}
}

TEST(ArchiveDirectory, CorruptCompressedDirectoryNeverReadsWrong)
{
	CTempFolder folder;
	const std::vector<u8> good = SampleArchive(true).Build();
	const u32 directoryOffset = GetU32(good, good.size() - 4);
	// Flip each byte of the compressed directory in turn. The zlib checks refuse the archive, except where the
	// changed bits are padding that inflate never looks at: then the directory must read exactly as before.
	int refused = 0;
	// Stops before the closing offset, whose damage is tested on its own above. Every round starts
	// from a fresh copy, so just one byte differs.
	for (size_t at = directoryOffset; at < good.size() - 4; ++at)
	{
		SCOPED_TRACE(at - directoryOffset);
		std::vector<u8> bytes = good;
		// The mask is not zero, so the byte is sure to change, whatever it was; four of its bits
		// flip.
		bytes[at] ^= 0x5A;
		const std::string path = folder.Write("Corrupt.wd", bytes);
		CArchiveDirectory directory;
		if (ReadArchive(path, directory) == 0)
			++refused;
		else
			ExpectSampleEntries(path, directory);
	}
	// Allows at most three positions whose change goes unnoticed: of 100 directory bytes, at least
	// 97 must be refused. Without this bound a reader that ignored the checksum could pass
	// wherever the entries happened to come out right.
	EXPECT_GT(refused, static_cast<int>(good.size() - 4 - directoryOffset) - 4);
}
} // namespace
