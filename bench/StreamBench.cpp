// Stream read throughput: plain and compressed files through CFileStream, against a raw read loop and a raw
// read + inflate loop over the same files with 64 KiB blocks.
#include "base/FileStream.h"
#include "platform/Files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace
{
// 8 << 20 is 8,388,608 bytes, the uncompressed size that each pass has to deliver, whichever file
// it reads.
constexpr size_t DataSize = 8 << 20;
constexpr u32 RawBlock = 65536;

struct CBenchFiles
{
	CBenchFiles()
	{
		const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvale_stream_bench";
		std::filesystem::create_directories(folder);
		plain = (folder / "plain.bin").string();
		packed = (folder / "packed.z").string();
		// Game data compresses moderately: a text pattern with a pseudo-random byte every seventh position.
		std::string bytes(DataSize, '\0');
		// The fixed seed gives the same bytes, and so the same compressed size, on each run; the
		// u32 product wraps by design.
		u32 x = 1;
		for (size_t i = 0; i < bytes.size(); ++i)
		{
			x = x * 214013u + 2531011u;
			// The literal has twelve characters, its trailing space included, so i % 12 never
			// picks the terminator. Position 7 takes a pseudo-random byte, position 8 takes
			// pattern[8], an 'a'.
			bytes[i] = (i % 7 == 0) ? static_cast<char>(x >> 16) : "orvale data "[i % 12];
		}
		// The temporary stream closes at the end of the statement, so the data is flushed before a
		// benchmark opens the file.
		std::ofstream(plain, std::ios::binary) << bytes;
		// On entry to compress2 size is the room in the buffer, on return the bytes written, which
		// is why out is cut to it before it is saved.
		uLongf size = compressBound(static_cast<uLong>(bytes.size()));
		std::string out(size, '\0');
		compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
				  static_cast<uLong>(bytes.size()), 6);
		out.resize(size);
		std::ofstream(packed, std::ios::binary) << out;
	}
	std::string plain;
	std::string packed;
};

const CBenchFiles& Files()
{
	// Built on the first call only and shared by all the benchmarks after that.
	static const CBenchFiles files;
	return files;
}

void StreamRead(benchmark::State& state, bool compressed)
{
	// Fetching the path ahead of the loop also keeps the making of the files out of the timing.
	const std::string& path = compressed ? Files().packed : Files().plain;
	const u32 chunk = static_cast<u32>(state.range(0));
	std::vector<char> destination(chunk);
	for (auto _ : state)
	{
		// A new stream for each pass starts again at the first byte, so opening and closing are
		// part of the time.
		CFileStream stream(path.c_str(), compressed ? 0x6001u : static_cast<u32>(CStream::eModeRead));
		size_t total = 0;
		while (stream.status == 0)
		{
			stream.Read(destination.data(), chunk);
			// Counts the bytes asked for, not those received, so the last read may carry the total
			// past DataSize; hence the check below is for less, not for unequal.
			total += chunk;
		}
		benchmark::DoNotOptimize(destination.data());
		if (total < DataSize)
			state.SkipWithError("short read");
	}
	// Uncompressed bytes for both files, so the plain and compressed rates compare directly.
	state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(DataSize));
}

void BM_StreamReadPlain(benchmark::State& state)
{
	StreamRead(state, false);
}
void BM_StreamReadCompressed(benchmark::State& state)
{
	StreamRead(state, true);
}

void BM_RawReadPlain(benchmark::State& state)
{
	std::vector<char> block(RawBlock);
	// Makes the files before timing starts.
	Files();
	for (auto _ : state)
	{
		const FileHandle file = OpenDiskFile(Files().plain.c_str(), eFileOpenRead);
		u32 done = 0;
		size_t total = 0;
		// A full pass is 128 blocks of 64 KiB, then a read of zero bytes that ends the loop.
		while (ReadDiskFile(file, block.data(), RawBlock, done) && done > 0)
			total += done;
		CloseDiskFile(file);
		benchmark::DoNotOptimize(block.data());
		if (total != DataSize)
			state.SkipWithError("short read");
	}
	state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(DataSize));
}

void BM_RawReadInflate(benchmark::State& state)
{
	std::vector<Bytef> input(RawBlock);
	std::vector<Bytef> output(RawBlock);
	Files();
	for (auto _ : state)
	{
		const FileHandle file = OpenDiskFile(Files().packed.c_str(), eFileOpenRead);
		// Zeroed fields select zlib's default allocator, and avail_in of 0 forces a read in the
		// first round.
		z_stream zs = {};
		inflateInit(&zs);
		int result = Z_OK;
		size_t total = 0;
		while (result == Z_OK)
		{
			// One input block can fill the output several times, so more is read only once it is
			// used up.
			if (zs.avail_in == 0)
			{
				u32 done = 0;
				if (!ReadDiskFile(file, input.data(), RawBlock, done) || done == 0)
					break;
				zs.next_in = input.data();
				zs.avail_in = done;
			}
			zs.next_out = output.data();
			zs.avail_out = RawBlock;
			result = inflate(&zs, Z_NO_FLUSH);
			// avail_out is what inflate left unfilled, so the difference is what this round
			// produced.
			total += RawBlock - zs.avail_out;
		}
		inflateEnd(&zs);
		CloseDiskFile(file);
		benchmark::DoNotOptimize(output.data());
		if (total != DataSize)
			state.SkipWithError("short inflate");
	}
	state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(DataSize));
}
} // namespace

BENCHMARK(BM_RawReadPlain)->Unit(benchmark::kMillisecond);
// The argument is the bytes per Read: 4 means 2,097,152 calls a pass, while 65536 matches the
// block of the raw loops.
BENCHMARK(BM_StreamReadPlain)->Arg(4)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamReadCompressed)->Arg(4)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
