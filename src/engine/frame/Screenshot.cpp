#include "engine/frame/Screenshot.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Memory.h"
#include "render/RenderDriver.h"

#include <cstddef>

namespace
{
constexpr u32 BmpHeaderBytes = 54;
/** Sides beyond this are not a screen; they would overflow the file size field. */
constexpr i32 MaxScreenSide = 16384;

void PutU16(u8* at, u32 value)
{
	at[0] = static_cast<u8>(value);
	at[1] = static_cast<u8>(value >> 8);
}

void PutU32(u8* at, u32 value)
{
	PutU16(at, value);
	PutU16(at + 2, value >> 16);
}

void FillBmpHeader(u8 (&header)[BmpHeaderBytes], u32 width, u32 height)
{
	const u32 fileSize = BmpRowBytes(width) * height + BmpHeaderBytes;
	for (u8& byte : header)
	{
		byte = 0;
	}
	PutU16(header + 0, 19778); // "BM"
	PutU32(header + 2, fileSize);
	PutU32(header + 10, BmpHeaderBytes);
	PutU32(header + 14, 40);
	PutU32(header + 18, width);
	PutU32(header + 22, height);
	PutU16(header + 26, 1);
	PutU16(header + 28, 24);
	PutU32(header + 38, 100);
	PutU32(header + 42, 100);
}
} // namespace

u32 BmpRowBytes(u32 width)
{
	return (width * 3 + 3) & ~3u;
}

int WriteScreenshotBmp(const char* path)
{
	if (ScreenWidth <= 0 || ScreenHeight <= 0 || ScreenWidth > MaxScreenSide || ScreenHeight > MaxScreenSide ||
		CRenderDriver::ReadScreenRect == nullptr)
	{
		return 0;
	}
	CDataFile file;
	if (!file.Open(path, CStream::eModeWrite) || file.status != 0)
	{
		file.Close();
		return 0;
	}
	const u32 width = static_cast<u32>(ScreenWidth);
	const u32 height = static_cast<u32>(ScreenHeight);
	const u32 rowBytes = BmpRowBytes(width);
	u32* screen = static_cast<u32*>(AllocZeroed(static_cast<std::size_t>(width) * height * 4));
	u8* pixels = static_cast<u8*>(AllocZeroed(static_cast<std::size_t>(rowBytes) * height));
	if (screen == nullptr || pixels == nullptr)
	{
		FreeMemory(screen);
		FreeMemory(pixels);
		file.status = CStream::eStatusBadData;
		file.Close();
		return 0;
	}
	CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, screen);
	// Bottom row first, blue, green, red; every row padded to four bytes so that any width gives a valid file.
	for (u32 y = 0; y < height; ++y)
	{
		u8* row = pixels + static_cast<std::size_t>(height - 1 - y) * rowBytes;
		for (u32 x = 0; x < width; ++x)
		{
			const u32 p = screen[static_cast<std::size_t>(y) * width + x];
			row[x * 3 + 0] = static_cast<u8>(p >> 16);
			row[x * 3 + 1] = static_cast<u8>(p >> 8);
			row[x * 3 + 2] = static_cast<u8>(p);
		}
	}
	u8 header[BmpHeaderBytes];
	FillBmpHeader(header, width, height);
	file.Write(header, BmpHeaderBytes);
	file.Write(pixels, rowBytes * height);
	FreeMemory(screen);
	FreeMemory(pixels);
	return file.Close();
}

int SaveScreenshot()
{
	CFileSystem* files = GetFileSystem();
	if (files == nullptr)
	{
		return 0;
	}
	// The next number is reserved on disc in the output folder, where the file goes, so screenshots never overwrite
	// one another.
	CCountedString name;
	files->NextNumberedFileName(name, "SShot???.bmp");
	if (name.IsEmpty())
	{
		return 0;
	}
	return WriteScreenshotBmp(name.Text());
}
