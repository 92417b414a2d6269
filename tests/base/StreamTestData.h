/** @file
 * Helpers shared by the stream tests: caller-owned memory buffers, temporary folders, file contents.
 */
#pragma once

#include "base/FileStream.h"
#include "platform/Types.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

/** A buffer pointer and size variable as a caller of CMemoryStream keeps them; the buffer is malloc'ed. */
struct CCallerBuffer
{
	CCallerBuffer() = default;
	explicit CCallerBuffer(const std::string& bytes)
	{
		buffer = static_cast<u8*>(std::malloc(bytes.size() + 1));
		std::memcpy(buffer, bytes.data(), bytes.size());
		size = static_cast<u32>(bytes.size());
	}
	CCallerBuffer(const CCallerBuffer&) = delete;
	CCallerBuffer& operator=(const CCallerBuffer&) = delete;
	~CCallerBuffer() { std::free(buffer); }

	std::string Text() const { return buffer ? std::string(reinterpret_cast<const char*>(buffer), size) : ""; }

	u8* buffer = nullptr;
	u32 size = 0;
};

/** A fresh folder under the system's temporary folder for one test, removed afterwards. */
class CTempFolderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
		root = std::filesystem::temp_directory_path() /
			   ("orvale_stream_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
				info->name());
		std::filesystem::remove_all(root);
		std::filesystem::create_directories(root);
	}
	void TearDown() override { std::filesystem::remove_all(root); }

	/** The program path of a file below the folder: the root, a slash, then a backslash name. */
	std::string Path(const std::string& name) const { return root.string() + "/" + name; }

	void Put(const std::string& name, const std::string& bytes) const
	{
		std::ofstream(root / name, std::ios::binary) << bytes;
	}

	std::string Get(const std::string& name) const
	{
		std::ifstream in(root / name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::filesystem::path root;
};

/** Bytes that compress moderately: a counter mixed with a text. */
inline std::string PatternBytes(size_t n, u32 seed = 1)
{
	std::string bytes(n, '\0');
	u32 x = seed;
	for (size_t i = 0; i < n; ++i)
	{
		x = x * 214013u + 2531011u;
		bytes[i] = (i % 7 == 0) ? static_cast<char>(x >> 16) : "orvale data "[i % 12];
	}
	return bytes;
}

/**
 * Length of the first zlib stream in @p bytes, or 0 when it does not end there; its inflated contents go to
 * @p inflated unless that is null.
 */
inline size_t FirstZlibStreamLength(const std::string& bytes, std::string* inflated)
{
	z_stream zs = {};
	if (inflateInit(&zs) != Z_OK)
		return 0;
	zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
	zs.avail_in = static_cast<uInt>(bytes.size());
	std::string out(bytes.size() * 20 + 64, '\0');
	zs.next_out = reinterpret_cast<Bytef*>(out.data());
	zs.avail_out = static_cast<uInt>(out.size());
	const int result = inflate(&zs, Z_FINISH);
	const size_t used = zs.total_in;
	if (inflated)
		*inflated = out.substr(0, zs.total_out);
	inflateEnd(&zs);
	return result == Z_STREAM_END ? used : 0;
}

/**
 * The bytes a read stream of @p mode gives for the span of @p length at @p offset of the file @p path, read one by
 * one up to its end, which must come as the end status.
 */
inline std::string ReadFileSpan(const std::string& path, u32 mode, i32 offset, i32 length)
{
	CFileStream stream(path.c_str(), mode, offset, length);
	std::string body;
	for (;;)
	{
		u8 byte = 0;
		stream.ReadByte(byte);
		if (stream.status != 0)
			break;
		body += static_cast<char>(byte);
	}
	EXPECT_EQ(stream.status, 1);
	return body;
}
