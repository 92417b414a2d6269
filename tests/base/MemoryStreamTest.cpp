/*
 * Exercises a memory stream that writes to and reads from a block owned by the caller, reached
 * through the addresses of its pointer and its size. The tests write pattern bytes, close the
 * stream and then compare the caller's fields, because small writes are held back and reach the
 * block in flushes. They cover growth in steps, a block that may not grow, opening with an address
 * missing, and round trips with and without compression.
 */
#include "base/MemoryStream.h"

#include "base/StreamTestData.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
TEST(MemoryStream, GrowsByWholeStepsAsFarAsAWriteNeeds)
{
	struct Case
	{
		const char* name;
		std::string initial; // the caller's data before the stream opens
		i32 length;
		u32 step;
		u32 written;
		// Expected capacity is the starting room plus whole steps. With 3 bytes present, step 64
		// and 600 more, 603 are needed: nine steps give 579, ten give 643.
		u32 capacity;
	};
	const Case cases[] = {
		{"empty buffer, step 0 becomes 2048", "", -1, 0, 5000, 6144},
		{"exactly one step", "", -1, 0, 2048, 2048},
		{"step smaller than one raw write", "", -1, 100, 1300, 1300},
		{"step of one byte", "", -1, 1, 777, 777},
		{"step larger than needed", "", -1, 10000, 5, 10000},
		{"appends to existing data", "abc", -1, 64, 600, 643},
		{"room given by the length", "abc", 1000, 64, 900, 1000},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCallerBuffer data;
		if (!c.initial.empty())
		{
			// The block must really hold the length passed to the stream, as the stream takes that
			// as room it may fill without growing: 3 + 900 bytes fit in 1000.
			data.buffer =
				static_cast<u8*>(std::malloc(c.length > 0 ? static_cast<size_t>(c.length) : c.initial.size()));
			std::memcpy(data.buffer, c.initial.data(), c.initial.size());
			data.size = static_cast<u32>(c.initial.size());
		}
		const std::string bytes = PatternBytes(c.written);
		CMemoryStream stream(&data.buffer, &data.size, CStream::eModeWrite, c.length, c.step);
		ASSERT_EQ(stream.status, 0);
		stream.Write(bytes.data(), c.written);
		EXPECT_EQ(stream.Close(), 1);
		EXPECT_EQ(data.size, c.initial.size() + c.written);
		EXPECT_EQ(data.Text(), c.initial + bytes);
		EXPECT_EQ(stream.GetCapacity(), c.capacity);
	}

	// The growth of the empty buffer goes in steps of 2048: 512-byte flushes pass 2048 and 4096.
	CCallerBuffer data;
	CMemoryStream stream(&data.buffer, &data.size, CStream::eModeWrite, -1, 0);
	std::vector<u32> capacities;
	const std::string bytes = PatternBytes(5000);
	for (size_t i = 0; i < bytes.size(); i += 500)
	{
		stream.Write(bytes.data() + i, 500);
		// Only changes are recorded. The first 500 bytes don't fill a 512-byte flush, so the list
		// starts with 0; the ninth flush ends at 4608 and brings 6144.
		if (capacities.empty() || capacities.back() != stream.GetCapacity())
			capacities.push_back(stream.GetCapacity());
	}
	EXPECT_EQ(stream.Close(), 1);
	EXPECT_EQ(capacities, (std::vector<u32>{0, 2048, 4096, 6144}));
	EXPECT_EQ(data.size, 5000u);
}

TEST(MemoryStream, FixedBufferRefusesToGrow)
{
	// A buffer with data and step 0 has a fixed size: the write past it fails with status 4.
	CCallerBuffer data(std::string("1234"));
	// Room for 8 bytes while the size stays 4, so exactly four more fit.
	data.buffer = static_cast<u8*>(std::realloc(data.buffer, 8));
	u8* const original = data.buffer;
	CMemoryStream stream(&data.buffer, &data.size, CStream::eModeWrite, 8, 0);
	ASSERT_EQ(stream.status, 0);
	stream.Write("abcd", 4);
	EXPECT_EQ(stream.Close(), 1);
	EXPECT_EQ(data.Text(), "1234abcd");
	EXPECT_EQ(data.buffer, original);

	CCallerBuffer full(std::string("1234"));
	full.buffer = static_cast<u8*>(std::realloc(full.buffer, 8));
	CMemoryStream overflow(&full.buffer, &full.size, CStream::eModeWrite, 8, 0);
	overflow.Write("abcde", 5);
	// Four bytes present plus five make 9, one more than the block holds. Close reports the
	// failure.
	EXPECT_EQ(overflow.Close(), 0);
	EXPECT_EQ(full.Text(), "1234") << "nothing written past the buffer, the size unchanged";
}

TEST(MemoryStream, OpensOnlyWithBothAddresses)
{
	u8* buffer = nullptr;
	u32 size = 0;
	CMemoryStream noBuffer(nullptr, &size, CStream::eModeWrite);
	EXPECT_EQ(noBuffer.mode, 0u);
	EXPECT_EQ(noBuffer.status, CStream::eStatusDeviceError);
	CMemoryStream noSize;
	EXPECT_EQ(noSize.Open(&buffer, nullptr, CStream::eModeRead), 0);
	EXPECT_EQ(noSize.mode, 0u);
	EXPECT_EQ(noSize.status, CStream::eStatusDeviceError);
	// Closing a stream that never opened answers 0 but still clears the error status.
	EXPECT_EQ(noSize.Close(), 0);
	EXPECT_EQ(noSize.status, 0);

	// Reading an empty buffer ends at once.
	CMemoryStream empty(&buffer, &size, CStream::eModeRead);
	u8 byte = 0;
	empty.ReadByte(byte);
	EXPECT_EQ(empty.status, CStream::eStatusEnd);
}

TEST(MemoryStream, RoundTripsPlainAndCompressedWithGuard)
{
	const std::string bytes = PatternBytes(9000, 9);
	for (u32 level : {0u, 0x1000u, 0x6000u, 0x9000u})
	{
		SCOPED_TRACE(level);
		CCallerBuffer data;
		{
			CMemoryStream writer(&data.buffer, &data.size, CStream::eModeWrite | level, -1, 0);
			u32 count = static_cast<u32>(bytes.size());
			// The guard byte follows the data directly, so a reader that consumes too many or too
			// few bytes gets a different value.
			writer.Write(&count, 4).Write(bytes.data(), count).WriteByte(0xC5);
			EXPECT_EQ(writer.Close(), 1);
		}
		CMemoryStream reader(&data.buffer, &data.size, CStream::eModeRead | level);
		u32 count = 0;
		reader.Read(&count, 4);
		ASSERT_EQ(count, bytes.size());
		std::string back(count, '\0');
		u8 guard = 0;
		reader.Read(back.data(), count).ReadByte(guard);
		EXPECT_EQ(reader.status, 0);
		EXPECT_EQ(back, bytes);
		EXPECT_EQ(guard, 0xC5);
		reader.ReadByte(guard);
		EXPECT_EQ(reader.status, CStream::eStatusEnd);

		// A length shorter than the data limits the reader.
		CMemoryStream limited(&data.buffer, &data.size, CStream::eModeRead | level, static_cast<i32>(data.size / 2));
		// 9005 bytes is exactly what was written (4 + 9000 + 1), so a reader that ignored the
		// shorter length would fill the request and keep status 0.
		std::string part(bytes.size() + 5, '\0');
		limited.Read(part.data(), static_cast<u32>(part.size()));
		EXPECT_EQ(limited.status, CStream::eStatusEnd);
	}
}
} // namespace
