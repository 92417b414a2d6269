// The .tex file: a 12-byte header (magic, version, flags), the frame counts its flags ask for, then either one image
// body or A x B x C images, each with its own 12-byte header. All numbers little-endian.

#include "base/DataFile.h"
#include "base/Memory.h"
#include "engine/texture/Texture.h"

#include <cstddef>

namespace
{
constexpr u32 ImageHeaderBytes = 12;

CStream& ReadU32(CStream& stream, u32& value)
{
	u8 bytes[4] = {};
	stream.Read(bytes, 4);
	value = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
			static_cast<u32>(bytes[3]) << 24;
	return stream;
}

void WriteU32(CStream& stream, u32 value)
{
	const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
						 static_cast<u8>(value >> 24)};
	stream.Write(bytes, 4);
}

/** Reads magic, version and flags; 0 on a short read or a wrong magic or version. */
int ReadImageHeader(CStream& stream, u32& flags)
{
	u32 magic = 0;
	u32 version = 0;
	ReadU32(stream, magic);
	ReadU32(stream, version);
	ReadU32(stream, flags);
	return stream.status == 0 && magic == TexFileMagic && version == TexFileVersion;
}

void WriteImageHeader(CStream& stream, u32 flags)
{
	WriteU32(stream, TexFileMagic);
	WriteU32(stream, TexFileVersion);
	WriteU32(stream, flags);
}

/** Levels that a side of @p side texels halves into, the top level included. */
u32 MaxLevelsOf(u32 side)
{
	u32 levels = 1;
	while (side > 1)
	{
		side >>= 1;
		++levels;
	}
	return levels;
}

/** The only frame-count bits of a file header; image flags never carry them into an image. */
constexpr u32 TexCountBits = TexHasCountA | TexHasCountB | TexHasCountC;

/** The flags an image is written under: its own, with the fields its body needs to read back as it is. */
u32 BodyFlagsOf(const CTextureImage& image)
{
	u32 flags = (image.Flags & ~TexCountBits) | ImageHasPixels | ImageHasWidth | ImageHasHeight;
	if (image.LevelCount != 1)
	{
		flags |= ImageHasLevelCount;
	}
	return flags;
}
} // namespace

int CTextureImage::Read(u32 flags, CStream& stream)
{
	if ((flags & ImageHasPixels) == 0)
	{
		return 0;
	}
	Flags = flags;
	u32 format = 0;
	u32 width = 1;
	u32 height = 1;
	u32 levels = 1;
	u32 extra[4] = {};
	ReadU32(stream, format);
	if (flags & ImageHasWidth)
	{
		ReadU32(stream, width);
	}
	if (flags & ImageHasHeight)
	{
		ReadU32(stream, height);
	}
	if (flags & ImageHasLevelCount)
	{
		ReadU32(stream, levels);
	}
	for (u32 i = 0; i < 4; ++i)
	{
		if (flags & (ImageExtraWord1 << i))
		{
			ReadU32(stream, extra[i]);
		}
	}
	if (stream.status != 0)
	{
		return 0;
	}
	UploadDetail = 0;
	// Images also come from peers: refuse sizes whose texel count could overflow and level counts the size cannot
	// have before anything is allocated.
	if (format != TexelFormatByte && format != TexelFormatRgba)
	{
		return 0;
	}
	if (width == 0 || height == 0 || width > MaxTextureSide || height > MaxTextureSide || levels == 0 ||
		levels > MaxLevelsOf(width > height ? width : height))
	{
		return 0;
	}
	const u32 texels = TexelCountOf(width, height, levels);
	const u32 bytes = format == TexelFormatRgba ? texels * 4 : texels;
	if (bytes > stream.Remaining())
	{
		return 0;
	}
	// Format 8 keeps one byte a texel; the buffer is rounded up to whole words so that Pixels stays a word pointer.
	u32* pixels = static_cast<u32*>(AllocZeroed((static_cast<std::size_t>(bytes) + 3) & ~static_cast<std::size_t>(3)));
	if (pixels == nullptr)
	{
		return 0;
	}
	stream.Read(pixels, bytes);
	// The card copy no longer matches the new pixels.
	UnloadTexture(this);
	FreeMemory(Pixels);
	Pixels = pixels;
	Format = format;
	Width = width;
	Height = height;
	LevelCount = levels;
	TexelCount = texels;
	for (u32 i = 0; i < 4; ++i)
	{
		ExtraWords[i] = extra[i];
	}
	return stream.status == 0;
}

void CTextureImage::Write(CStream& stream) const
{
	const u32 flags = BodyFlagsOf(*this);
	WriteU32(stream, Format);
	if (flags & ImageHasWidth)
	{
		WriteU32(stream, Width);
	}
	if (flags & ImageHasHeight)
	{
		WriteU32(stream, Height);
	}
	if (flags & ImageHasLevelCount)
	{
		WriteU32(stream, LevelCount);
	}
	for (u32 i = 0; i < 4; ++i)
	{
		if (flags & (ImageExtraWord1 << i))
		{
			WriteU32(stream, ExtraWords[i]);
		}
	}
	const u32 bytes = Format == TexelFormatRgba ? TexelCount * 4 : TexelCount;
	if (Pixels != nullptr)
	{
		stream.Write(Pixels, bytes);
	}
}

int ReadTexStream(CTextureData& images, CStream& stream, u32& a, u32& b, u32& c)
{
	u32 flags = 0;
	if (!ReadImageHeader(stream, flags))
	{
		return 0;
	}
	a = b = c = 1;
	if (flags & TexHasCountA)
	{
		ReadU32(stream, a);
	}
	if (flags & TexHasCountC)
	{
		ReadU32(stream, c);
	}
	if (flags & TexHasCountB)
	{
		ReadU32(stream, b);
	}
	if (stream.status != 0)
	{
		return 0;
	}
	// The product in 64 bits: a 32-bit product of large counts wraps to a small one and would be read as a
	// different file.
	const u64 product = static_cast<u64>(a) * b * c;
	if (product < 2)
	{
		images.SetSize(1, images.growBy, 1);
		return images[0].Read(flags, stream);
	}
	if (product > MaxTexFileImages || product * (ImageHeaderBytes + 4) > stream.Remaining())
	{
		return 0;
	}
	images.SetSize(static_cast<i32>(product), images.growBy, 1);
	for (i32 i = 0; i < images.count; ++i)
	{
		if (!ReadImageHeader(stream, flags) || !images[i].Read(flags, stream))
		{
			return 0;
		}
	}
	return 1;
}

int ReadTexFile(CTextureData& images, const char* name, u32& a, u32& b, u32& c)
{
	CDataFile file;
	if (!file.Open(name, CStream::eModeRead))
	{
		return 0;
	}
	const int result = ReadTexStream(images, file, a, b, c);
	file.Close();
	return result;
}

int WriteTexStream(const CTextureData& images, CStream& stream, u32 a, u32 b, u32 c)
{
	const u64 product = static_cast<u64>(a) * b * c;
	if (images.count == 0 || (product < 2 ? images.count != 1 : product != static_cast<u64>(images.count)))
	{
		return 0;
	}
	u32 headerFlags = 0;
	if (a != 1)
	{
		headerFlags |= TexHasCountA;
	}
	if (c != 1)
	{
		headerFlags |= TexHasCountC;
	}
	if (b != 1)
	{
		headerFlags |= TexHasCountB;
	}
	if (product < 2)
	{
		// One image: its body follows the counts under the header's own flags.
		WriteImageHeader(stream, headerFlags | BodyFlagsOf(images[0]));
	}
	else
	{
		WriteImageHeader(stream, headerFlags | ImageHasPixels);
	}
	if (a != 1)
	{
		WriteU32(stream, a);
	}
	if (c != 1)
	{
		WriteU32(stream, c);
	}
	if (b != 1)
	{
		WriteU32(stream, b);
	}
	for (i32 i = 0; i < images.count; ++i)
	{
		if (product >= 2)
		{
			WriteImageHeader(stream, BodyFlagsOf(images[i]));
		}
		images[i].Write(stream);
	}
	return stream.status == 0;
}
