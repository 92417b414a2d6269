/*
 * Checks the .tex reader and writer against hand-laid bytes, against each other and against the
 * data builder's own encoder. Images are made in memory, written to a byte vector through one
 * helper and read back through another, so a test can patch or cut the bytes in between. Both
 * helpers own the raw buffer behind their memory stream and free it once the stream is gone.
 * Damaged input has to end in a result of 0.
 */
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Reads @p bytes as a .tex stream; with @p guard, one byte more follows that the reader must leave alone. */
struct STexReadResult
{
	// 1 when the whole stream was accepted, 0 when it was refused; a, b and c are the counts the
	// reader reported.
	int ok = 0;
	u32 a = 0;
	u32 b = 0;
	u32 c = 0;
	// Where the reader stopped, taken while the stream still exists. With a guard byte it must
	// equal the length without that byte, which shows that the reader did not run past its data.
	i32 position = 0;
};

// The bytes come by value, so adding the guard leaves the caller's vector as it was. The guard
// counts towards the stream's size: reading it would succeed, and only the position would give it
// away.
STexReadResult ReadTexBytes(CTextureData& images, std::vector<u8> bytes, bool guard = false)
{
	if (guard)
	{
		bytes.push_back(0xEE);
	}
	u32 size = static_cast<u32>(bytes.size());
	// The extra byte keeps the allocation above zero for an empty file, where the copy below is
	// skipped because an empty vector's data pointer may be null.
	u8* buffer = static_cast<u8*>(AllocZeroed(size + 1));
	if (size != 0)
	{
		std::memcpy(buffer, bytes.data(), size);
	}
	STexReadResult result;
	{
		// The stream holds pointers to buffer and size, so the block ends its life before the
		// buffer is freed.
		CMemoryStream stream(&buffer, &size, CStream::eModeRead, static_cast<i32>(size));
		result.ok = ReadTexStream(images, stream, result.a, result.b, result.c);
		result.position = stream.GetPosition();
	}
	FreeMemory(buffer);
	return result;
}

std::vector<u8> WriteTexBytes(const CTextureData& images, u32 a, u32 b, u32 c, int* ok = nullptr)
{
	// Starts as null and 0: the stream allocates the memory and reports it through these two
	// pointers. They are read only after Close and the end of the block.
	u8* buffer = nullptr;
	u32 size = 0;
	std::vector<u8> bytes;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite);
		const int result = WriteTexStream(images, stream, a, b, c);
		if (ok != nullptr)
		{
			*ok = result;
		}
		stream.Close();
	}
	bytes.assign(buffer, buffer + size);
	FreeMemory(buffer);
	return bytes;
}

void AppendWord(std::vector<u8>& out, u32 value)
{
	// Low byte first whatever the host's byte order: 0x8888 becomes 88 88 00 00.
	for (int i = 0; i < 4; ++i)
	{
		out.push_back(static_cast<u8>(value >> (8 * i)));
	}
}

/** Fills every image of @p images with texels that differ per image and per texel. */
void NumberTexels(CTextureData& images)
{
	for (i32 i = 0; i < images.count; ++i)
	{
		const CTextureImage& image = images[i];
		const u32 bytes = image.Format == TexelFormatRgba ? image.TexelCount * 4 : image.TexelCount;
		u8* texels = reinterpret_cast<u8*>(image.Pixels);
		for (u32 t = 0; t < bytes; ++t)
		{
			// Image 0 starts 1, 8, 15 and image 1 starts 14, 21, 28. As 7 and 13 are odd, bytes
			// repeat only after 256 steps, and two of up to 256 images differ at every offset, so
			// swapped images or shifted texels show up.
			texels[t] = static_cast<u8>(t * 7 + static_cast<u32>(i) * 13 + 1);
		}
	}
}

/** Images of width x height with @p levels levels in @p format (the buffer sized for all levels). */
void MakeImages(CTextureData& images, u32 count, u32 width, u32 height, u32 levels, u32 format, u32 flags)
{
	images.Create(count, width, height, flags);
	for (i32 i = 0; i < images.count; ++i)
	{
		CTextureImage& image = images[i];
		// The buffer from Create is replaced by one that holds all levels, at four bytes a texel
		// even for the 8-bit format.
		FreeMemory(image.Pixels);
		image.Format = format;
		image.LevelCount = levels;
		image.TexelCount = TexelCountOf(width, height, levels);
		image.Pixels = static_cast<u32*>(AllocZeroed(image.TexelCount * 4 + 4));
	}
	NumberTexels(images);
}

void ExpectSameImages(const CTextureData& read, const CTextureData& written)
{
	// An ASSERT leaves only this helper, not the calling test; here it keeps the loop from
	// indexing images that one side lacks.
	ASSERT_EQ(read.count, written.count);
	for (i32 i = 0; i < read.count; ++i)
	{
		const CTextureImage& r = read[i];
		const CTextureImage& w = written[i];
		EXPECT_EQ(r.Format, w.Format);
		EXPECT_EQ(r.Width, w.Width);
		EXPECT_EQ(r.Height, w.Height);
		EXPECT_EQ(r.LevelCount, w.LevelCount);
		// Must hold before the memcmp below, which takes its length from the read image alone.
		ASSERT_EQ(r.TexelCount, w.TexelCount);
		// The file sets the pixel and level count bits itself, so they are added to the expected
		// flags. The top byte is masked out because it gains the bits for the width and height
		// words.
		EXPECT_EQ(r.Flags & 0xFFFFFF,
				  (w.Flags | ImageHasPixels | (w.LevelCount != 1 ? ImageHasLevelCount : 0)) & 0xFFFFFF);
		const u32 bytes = r.Format == TexelFormatRgba ? r.TexelCount * 4 : r.TexelCount;
		EXPECT_EQ(std::memcmp(r.Pixels, w.Pixels, bytes), 0) << "image " << i;
	}
}
} // namespace

TEST(TexFileTest, SingleTwoByTwoImageHasTheseBytes)
{
	CTextureData images;
	images.Create(1, 2, 2, 0);
	const u32 texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
	std::memcpy(images[0].Pixels, texels, sizeof(texels));
	// Six words: magic, version 1, flags 0x03000002, format 0x8888, width 2, height 2. Counts of 1
	// and a single level add no words, so the file is 24 + 16 = 40 bytes.
	std::vector<u8> golden = {'T', 'E', 'X', 0, 1, 0, 0, 0, 0x02, 0, 0, 0x03, 0x88, 0x88, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
	for (const u32 texel : texels)
	{
		AppendWord(golden, texel);
	}
	EXPECT_EQ(WriteTexBytes(images, 1, 1, 1), golden);

	// The builder writes the same bytes with a writer of its own.
	STexSample sample;
	sample.width = sample.height = 2;
	sample.texels.assign(texels, texels + 4);
	EXPECT_EQ(EncodeTexFile({sample}, 1, 1, 1), golden);

	CTextureData read;
	const STexReadResult result = ReadTexBytes(read, golden, true);
	ASSERT_EQ(result.ok, 1);
	EXPECT_EQ(result.position, static_cast<i32>(golden.size())) << "the guard byte stays unread";
	EXPECT_EQ(result.a, 1u);
	EXPECT_EQ(result.b, 1u);
	EXPECT_EQ(result.c, 1u);
	ExpectSameImages(read, images);
	// Checks the top byte too, which ExpectSameImages leaves out.
	EXPECT_EQ(read[0].Flags, 0x03000002u);
}

TEST(TexFileTest, EveryFormRoundTrips)
{
	// In each row count equals a x b x c, as in 4 x 2 x 8 = 64; the writer refuses anything else.
	const struct
	{
		const char* what;
		u32 count, width, height, levels, format, flags, a, b, c;
	} cases[] = {
		{"2 x 2", 1, 2, 2, 1, TexelFormatRgba, 0, 1, 1, 1},
		{"64 x 64, 3 levels", 1, 64, 64, 3, TexelFormatRgba, 0x4, 1, 1, 1},
		{"A4 B2 C8", 64, 4, 2, 1, TexelFormatRgba, 0x20, 4, 2, 8},
		{"8-bit", 1, 16, 8, 2, TexelFormatByte, 0x4, 1, 1, 1},
		{"alpha, self-lit and extra words", 3, 8, 8, 1, TexelFormatRgba, 0x10 | 0x400 | 0x50000, 3, 1, 1},
	};
	for (const auto& k : cases)
	{
		SCOPED_TRACE(k.what);
		CTextureData images;
		MakeImages(images, k.count, k.width, k.height, k.levels, k.format, k.flags);
		for (i32 i = 0; i < images.count; ++i)
		{
			images[i].ExtraWords[0] = 0x1111 + static_cast<u32>(i);
			images[i].ExtraWords[2] = 0x3333;
		}
		int ok = 0;
		const std::vector<u8> bytes = WriteTexBytes(images, k.a, k.b, k.c, &ok);
		ASSERT_EQ(ok, 1);
		CTextureData read;
		const STexReadResult result = ReadTexBytes(read, bytes, true);
		ASSERT_EQ(result.ok, 1);
		EXPECT_EQ(result.position, static_cast<i32>(bytes.size()));
		EXPECT_EQ(result.a, k.a);
		EXPECT_EQ(result.b, k.b);
		EXPECT_EQ(result.c, k.c);
		ExpectSameImages(read, images);
		if (k.flags & 0x50000)
		{
			// Bits 0x10000 and 0x40000 carry extra words 0 and 2. Image 1 shows that the words are
			// kept per image: 0x1111 + 1 = 0x1112.
			EXPECT_EQ(read[1].ExtraWords[0], 0x1112u);
			EXPECT_EQ(read[1].ExtraWords[2], 0x3333u);
		}
	}
}

TEST(TexFileTest, SixtyFourSquareWithThreeLevelsHoldsAllLevels)
{
	std::vector<u8> bytes;
	AppendWord(bytes, TexFileMagic);
	AppendWord(bytes, 1);
	// Bit 0x4 announces the level count word after the height.
	AppendWord(bytes, 0x03000006);
	AppendWord(bytes, TexelFormatRgba);
	AppendWord(bytes, 64);
	AppendWord(bytes, 64);
	AppendWord(bytes, 3);
	// 64 x 64 + 32 x 32 + 16 x 16 = 5376 texels of four bytes.
	bytes.resize(bytes.size() + 5376 * 4, 0x5A);
	CTextureData read;
	ASSERT_EQ(ReadTexBytes(read, bytes).ok, 1);
	EXPECT_EQ(read[0].TexelCount, 5376u);
	EXPECT_EQ(read[0].Pixels[5375], 0x5A5A5A5Au);
	bytes.pop_back();
	EXPECT_EQ(ReadTexBytes(read, bytes).ok, 0) << "one byte short";
}

TEST(TexFileTest, CountsMultiplyingToZeroOrOneHoldOneImageWithoutSecondHeader)
{
	for (const u32 c : {0u, 1u})
	{
		std::vector<u8> bytes;
		AppendWord(bytes, TexFileMagic);
		AppendWord(bytes, 1);
		// Without the 0x03000000 bits no width and height words follow and both are 1, so one byte
		// is the whole image. A reader expecting a second header would take the format word for
		// its magic.
		AppendWord(bytes, TexHasCountA | TexHasCountC | 0x2);
		AppendWord(bytes, 1); // A
		AppendWord(bytes, c); // C
		AppendWord(bytes, TexelFormatByte);
		bytes.push_back(0x42);
		CTextureData read;
		const STexReadResult result = ReadTexBytes(read, bytes);
		ASSERT_EQ(result.ok, 1) << "C = " << c;
		EXPECT_EQ(result.c, c);
		ASSERT_EQ(read.count, 1);
		EXPECT_EQ(read[0].Width, 1u);
		EXPECT_EQ(reinterpret_cast<const u8*>(read[0].Pixels)[0], 0x42);
	}
}

TEST(TexFileTest, DamagedFilesAreRefused)
{
	CTextureData two;
	MakeImages(two, 2, 4, 4, 1, TexelFormatRgba, 0);
	const std::vector<u8> good = WriteTexBytes(two, 2, 1, 1);
	// 12 + 4 + 12 + 76 = 104. With more than one image, each has its own magic, version and flags
	// after the counts.
	const size_t secondHeader = 12 + 4 + 12 + (4 * 3 + 16 * 4); // file header, count A, first header and body
	auto patched = [&](size_t offset, u32 value)
	{
		std::vector<u8> bytes = good;
		for (int i = 0; i < 4; ++i)
		{
			bytes[offset + static_cast<size_t>(i)] = static_cast<u8>(value >> (8 * i));
		}
		return bytes;
	};
	// The level count is always appended, so the flags passed in need bit 0x4.
	auto singleImage = [](u32 flags, u32 format, u32 width, u32 height, u32 levels, u32 texelBytes)
	{
		std::vector<u8> bytes;
		AppendWord(bytes, TexFileMagic);
		AppendWord(bytes, 1);
		AppendWord(bytes, flags);
		AppendWord(bytes, format);
		AppendWord(bytes, width);
		AppendWord(bytes, height);
		AppendWord(bytes, levels);
		bytes.resize(bytes.size() + texelBytes);
		return bytes;
	};
	// C is stored before B. 0x10000 x 0x10000 is 2^32, which is 0 in 32 bits and could pass for
	// the single-image form.
	auto counts = [](u32 a, u32 b, u32 c)
	{
		std::vector<u8> bytes;
		AppendWord(bytes, TexFileMagic);
		AppendWord(bytes, 1);
		AppendWord(bytes, TexHasCountA | TexHasCountB | TexHasCountC | 0x2);
		AppendWord(bytes, a);
		AppendWord(bytes, c);
		AppendWord(bytes, b);
		bytes.resize(bytes.size() + 4096);
		return bytes;
	};
	// Where a limit is tested, the body is long enough that length is not the cause: 4097 bytes
	// for 4097 texels, and 5461 + 1 texels for an eighth level when 64 x 64 ends at 1 x 1 after
	// seven.
	const struct
	{
		const char* what;
		std::vector<u8> bytes;
	} cases[] = {
		{"bad magic", patched(0, 0x00584555)},
		{"version 2", patched(4, 2)},
		{"second image version 2", patched(secondHeader + 4, 2)},
		{"second image bad magic", patched(secondHeader, 0x12345678)},
		{"second image without pixels", patched(secondHeader + 8, 0x03000000)},
		{"unknown format", singleImage(0x03000006, 0x565, 2, 2, 1, 16)},
		{"width over 4096", singleImage(0x03000006, TexelFormatByte, 4097, 1, 1, 4097)},
		{"height over 4096 wrapping the texel count", singleImage(0x03000006, TexelFormatRgba, 65536, 65536, 1, 16)},
		{"width 0", singleImage(0x03000006, TexelFormatRgba, 0, 4, 1, 0)},
		{"level count 0", singleImage(0x03000006, TexelFormatRgba, 4, 4, 0, 64)},
		{"more levels than 64 x 64 has", singleImage(0x03000006, TexelFormatRgba, 64, 64, 8, 5461 * 4 + 4)},
		{"texels beyond the file", singleImage(0x03000006, TexelFormatRgba, 4096, 4096, 1, 64)},
		{"A x B x C wrapping to 0 in 32 bits", counts(0x10000, 0x10000, 1)},
		{"A x B x C too large", counts(4096, 4096, 16)},
		{"more images than the file holds", counts(1000, 1, 1)},
	};
	for (const auto& k : cases)
	{
		CTextureData read;
		EXPECT_EQ(ReadTexBytes(read, k.bytes).ok, 0) << k.what;
	}
	// Every truncation of a good file is refused.
	for (size_t size = 0; size < good.size(); ++size)
	{
		// Sizes run from 0 to 191. At 104 bytes the first image is complete, yet the count still
		// promises a second.
		CTextureData read;
		ASSERT_EQ(ReadTexBytes(read, std::vector<u8>(good.begin(), good.begin() + static_cast<long>(size))).ok, 0)
			<< size << " bytes";
	}
}

TEST(TexFileTest, FailureInSecondImageKeepsTheFirst)
{
	CTextureData two;
	MakeImages(two, 2, 4, 4, 1, TexelFormatRgba, 0);
	std::vector<u8> bytes = WriteTexBytes(two, 2, 1, 1);
	bytes[12 + 4 + 12 + 12 + 64 + 4] = 2; // the second image's version
	CTextureData read;
	ASSERT_EQ(ReadTexBytes(read, bytes).ok, 0);
	// The array already has its full count when an image fails, so a caller must go by the result;
	// the unread image has null pixels.
	ASSERT_EQ(read.count, 2);
	EXPECT_EQ(std::memcmp(read[0].Pixels, two[0].Pixels, 64), 0);
	EXPECT_EQ(read[1].Pixels, nullptr);
}

TEST(TexFileTest, ReadingAgainReplacesTheImages)
{
	CTextureData first;
	MakeImages(first, 3, 8, 8, 1, TexelFormatRgba, 0);
	CTextureData second;
	MakeImages(second, 1, 2, 2, 1, TexelFormatRgba, 0);
	CTextureData read;
	ASSERT_EQ(ReadTexBytes(read, WriteTexBytes(first, 3, 1, 1)).ok, 1);
	ASSERT_EQ(ReadTexBytes(read, WriteTexBytes(second, 1, 1, 1)).ok, 1);
	ExpectSameImages(read, second);
}

TEST(TexFileTest, WriterRefusesCountsThatDoNotMatchTheImages)
{
	CTextureData images;
	MakeImages(images, 4, 2, 2, 1, TexelFormatRgba, 0);
	// Starts at 1 so that the first refusal has to change it. The products tried are 3, 1 and 4
	// for four images.
	int ok = 1;
	WriteTexBytes(images, 3, 1, 1, &ok);
	EXPECT_EQ(ok, 0);
	WriteTexBytes(images, 1, 1, 1, &ok);
	EXPECT_EQ(ok, 0);
	WriteTexBytes(images, 2, 2, 1, &ok);
	EXPECT_EQ(ok, 1);
}

TEST(TexFileTest, BuilderFilesOfSeveralImagesReadBack)
{
	std::vector<STexSample> samples(6);
	for (u32 i = 0; i < samples.size(); ++i)
	{
		samples[i].width = 4;
		samples[i].height = 2;
		samples[i].flags = i == 0 ? 0x10 : 0;
		samples[i].texels.assign(8, 0xFF000000 + i);
	}
	CTextureData read;
	const STexReadResult result = ReadTexBytes(read, EncodeTexFile(samples, 3, 2, 1));
	ASSERT_EQ(result.ok, 1);
	EXPECT_EQ(result.a, 3u);
	EXPECT_EQ(result.b, 2u);
	ASSERT_EQ(read.count, 6);
	// The last texel of the last image is right only if all six images were read in order and at
	// full size.
	EXPECT_EQ(read[5].Pixels[7], 0xFF000005u);
	EXPECT_EQ(read[0].Flags & ImageAlphaMask, 0x10u);
	EXPECT_EQ(read[0].Width, 4u);
	EXPECT_EQ(read[0].Height, 2u);
}
