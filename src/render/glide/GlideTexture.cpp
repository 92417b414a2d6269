// Glide texture memory: card addresses handed out in blocks of 2,736 bytes, aligned runs per image, texels converted
// to 16 bits a texel and downloaded with all their levels at once.
#include "platform/Registry.h"
#include "render/TextureImage.h"
#include "render/TextureLevels.h"
#include "render/glide/GlideDriver.h"
#include "render/glide/GlideSlots.h"

#include <vector>

// Manages two pools of texture memory, one for each texture slot set, and moves images into them.
// InitTextureMemory must size a pool before uploads; an upload then finds free blocks, marks them
// with the image as owner, stores the card address and format in the image's DriverWords, and
// downloads the converted levels. Binding, updating and freeing later work from those words alone
// to find the texture on the card. ResidentDetail tells whether an image is on the card, and the
// Owners list decides which blocks a free may release.
CGlideTextureMemory MainTextureMemory;
CGlideTextureMemory SecondTextureMemory;

namespace
{
constexpr u32 TwoMegabytes = 0x200000;

// The code is the base-two logarithm of the width: 1 gives 0, 32 gives 5 and 256 gives 8. Any
// other width gives 0 as well, so callers pass powers of two up to 256.
i32 LodCode(u32 width)
{
	for (i32 code = 0; code <= 8; ++code)
	{
		if (width == (1u << code))
		{
			return code;
		}
	}
	return 0;
}

// No alpha flag gives five, six and five bits of colour; the flag value 0x10 alone keeps one alpha
// bit, and other alpha flags get four.
i32 FormatOf(const CTextureImage& image)
{
	const u32 alpha = image.Flags & ImageAlphaMask;
	if (alpha == 0)
	{
		return GR_TEXFMT_RGB_565;
	}
	return alpha == 0x10 ? GR_TEXFMT_ARGB_1555 : GR_TEXFMT_ARGB_4444;
}

// The source texel has red in its lowest byte and alpha in its highest. Low bits are cut off, not
// rounded: red 255, green 128 and blue 0 become 0xFC00 in the 565 format.
u16 Convert(i32 format, u32 texel)
{
	const u32 r = texel & 0xFF;
	const u32 g = (texel >> 8) & 0xFF;
	const u32 b = (texel >> 16) & 0xFF;
	const u32 a = texel >> 24;
	switch (format)
	{
	case GR_TEXFMT_ARGB_1555:
		return static_cast<u16>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
	case GR_TEXFMT_ARGB_4444:
		return static_cast<u16>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
	default:
		return static_cast<u16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
	}
}

// The placement of an image: the levels that go down and the blocks they take (0 when the width has no row).
struct CPlacement
{
	CTextureLevels Levels;
	i32 Blocks;
};

CPlacement PlacementOf(const CTextureImage& image)
{
	const CTextureLevels levels = SkipTextureLevels(image);
	return {levels, GlideBlocksForWidth(levels.width)};
}

// Returns 0, with nothing claimed, for a missing image, an image without pixels, a width without a
// block count, or a full pool.
i32 Upload(CGlideTextureMemory& memory, CTextureImage* image, i32 format)
{
	if (image == nullptr || image->Pixels == nullptr)
	{
		return 0;
	}
	const CPlacement placement = PlacementOf(*image);
	const i32 count = placement.Blocks;
	if (count == 0)
	{
		return 0;
	}
	const i32 first = FindTextureBlocks(memory, count);
	if (first < 0)
	{
		return 0;
	}
	memory.Used += count;
	for (i32 i = 0; i < count; ++i)
	{
		memory.Owners[first + i] = image;
	}
	const CTextureLevels& levels = placement.Levels;
	image->DriverWords[GlideWordStart] = memory.Base + static_cast<u32>(first) * GlideBlockBytes;
	// Each level halves the width: 256 with four levels ends at 32. A level count outside 1 to 9
	// falls back to the full width, which also keeps the shift in range.
	const u32 smallest = levels.count > 0 && levels.count <= 9 ? levels.width >> (levels.count - 1) : levels.width;
	image->DriverWords[GlideWordSmallLod] = static_cast<u32>(LodCode(smallest));
	image->DriverWords[GlideWordLargeLod] = static_cast<u32>(LodCode(levels.width));
	image->DriverWords[GlideWordAspect] = 0;
	image->DriverWords[GlideWordFormat] = static_cast<u32>(format);

	// The square chain the card reads, level by level from what the image holds; texels it lacks stay 0.
	std::vector<u16> texels;
	u64 offset = 0;
	u32 size = levels.width;
	for (u32 level = 0; level < levels.count && size > 0; ++level, size /= 2)
	{
		const u64 n = static_cast<u64>(size) * size;
		for (u64 i = 0; i < n; ++i)
		{
			// The offset runs over all levels, so an image with too few texels is padded with 0
			// instead of being read past its end.
			const u32 texel = offset + i < levels.available ? levels.texels[offset + i] : 0;
			texels.push_back(format == GR_TEXFMT_INTENSITY_8 ? static_cast<u16>(texel & 0xFF) : Convert(format, texel));
		}
		offset += n;
	}
	GrTexInfo info = GlideTextureInfo(*image);
	if (format == GR_TEXFMT_INTENSITY_8)
	{
		// The 8-bit format wants one byte a texel, so the 16-bit values are narrowed before the
		// download. The buffer has to live until the call returns.
		std::vector<u8> bytes(texels.begin(), texels.end());
		info.data = bytes.data();
		grTexDownloadMipMap(static_cast<i32>(memory.Unit), image->DriverWords[GlideWordStart], GR_MIPMAPLEVELMASK_BOTH,
							&info);
	}
	else
	{
		info.data = texels.data();
		grTexDownloadMipMap(static_cast<i32>(memory.Unit), image->DriverWords[GlideWordStart], GR_MIPMAPLEVELMASK_BOTH,
							&info);
	}
	image->ResidentDetail = image->UploadDetail;
	return 1;
}

// Clears ResidentDetail even when no block is released, so the image counts as absent afterwards.
void Free(CGlideTextureMemory& memory, CTextureImage* image)
{
	if (image == nullptr)
	{
		return;
	}
	const u32 start = image->DriverWords[GlideWordStart];
	const i32 count = PlacementOf(*image).Blocks;
	image->ResidentDetail = 0;
	// Guards the unsigned subtraction below, which would wrap for an address under the pool's
	// base.
	if (start < memory.Base || count == 0)
	{
		return;
	}
	const i32 first = static_cast<i32>((start - memory.Base) / GlideBlockBytes);
	// Only the blocks this image owns are released: a stale start address cannot free another image's blocks.
	for (i32 i = first; i < first + count && i < memory.Owners.count; ++i)
	{
		if (memory.Owners[i] == image)
		{
			memory.Owners[i] = nullptr;
			--memory.Used;
		}
	}
}
} // namespace

// Rebuilds the card's description from the words stored at upload. The data pointer is left null;
// callers that download set it first, while binding needs none.
GrTexInfo GlideTextureInfo(const CTextureImage& image)
{
	return {static_cast<GrLOD_t>(image.DriverWords[GlideWordSmallLod]),
			static_cast<GrLOD_t>(image.DriverWords[GlideWordLargeLod]),
			static_cast<GrAspectRatio_t>(image.DriverWords[GlideWordAspect]),
			static_cast<GrTextureFormat_t>(image.DriverWords[GlideWordFormat]), nullptr};
}

// A block holds the full chain of a 32-wide square: 1,365 texels of 2 bytes are 2,730 bytes,
// within 2,736. Each doubling of the width needs four times the blocks, and 64 blocks still hold
// the 174,762 bytes of a 256 chain. Widths 0 and above 256 give 0.
i32 GlideBlocksForWidth(u32 width)
{
	if (width <= 32)
	{
		return width == 0 ? 0 : 1;
	}
	if (width <= 64)
	{
		return 4;
	}
	if (width <= 128)
	{
		return 16;
	}
	return width <= 256 ? 64 : 0;
}

// First fit over starts that are multiples of count, so a 16-block image begins at block 0, 16, 32
// and so on. Returns -1 when no run fits.
i32 FindTextureBlocks(const CGlideTextureMemory& memory, i32 count)
{
	const i32 blocks = memory.Owners.count;
	if (count <= 0)
	{
		return -1;
	}
	for (i32 e = 0; e < blocks - count; e += count)
	{
		bool free = true;
		for (i32 i = e; i < e + count && free; ++i)
		{
			free = memory.Owners[i] == nullptr;
		}
		if (!free)
		{
			continue;
		}
		const u64 begin = static_cast<u64>(e) * GlideBlockBytes;
		const u64 end = static_cast<u64>(e + count) * GlideBlockBytes;
		// A run may not cross the two-megabyte line, counted from block 0. Block 766 covers bytes
		// 2,095,776 to 2,098,512 and is therefore skipped.
		if (begin > TwoMegabytes || end < TwoMegabytes)
		{
			return e;
		}
	}
	return -1;
}

// Sizes a pool from the settings or the card and marks it empty. It also removes the pass-through
// slots when "SwitchCardIfNeeded" is 0, so it has to run after they are set.
void InitTextureMemory(CGlideTextureMemory& memory, u32 unit)
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Graphics\\Glide");
	if (ReadSettingNumber(keys, "MemoryFixed2Megs", 0) != 0)
	{
		memory.Base = 0;
		memory.Top = TwoMegabytes;
	}
	else
	{
		memory.Base = grTexMinAddress(static_cast<i32>(unit));
		memory.Top = grTexMaxAddress(static_cast<i32>(unit));
	}
	if (ReadSettingNumber(keys, "SwitchCardIfNeeded", 1) == 0)
	{
		CRenderDriver::EnablePassThrough = nullptr;
		CRenderDriver::DisablePassThrough = nullptr;
		CRenderDriver::SetPassThrough = nullptr;
	}
	CloseSettingsKeys(&keys);
	// A remainder smaller than a block is left unused, and a top not above the base gives an empty
	// pool.
	const i32 blocks = memory.Top > memory.Base ? static_cast<i32>((memory.Top - memory.Base) / GlideBlockBytes) : 0;
	memory.Owners.SetSize(blocks, -1, 1);
	for (i32 i = 0; i < blocks; ++i)
	{
		memory.Owners[i] = nullptr;
	}
	memory.Used = 0;
	memory.Unit = unit;
}

i32 GlideUploadTexture(CTextureImage* image)
{
	// The null test belongs here because FormatOf reads the image before Upload can check it.
	return image != nullptr ? Upload(MainTextureMemory, image, FormatOf(*image)) : 0;
}

void GlideFreeTexture(CTextureImage* image)
{
	Free(MainTextureMemory, image);
}

i32 GlideUploadTextureUnit1(CTextureImage* image)
{
	// Keeps just the lowest byte of each texel as intensity.
	return Upload(SecondTextureMemory, image, GR_TEXFMT_INTENSITY_8);
}

void GlideFreeTextureUnit1(CTextureImage* image)
{
	Free(SecondTextureMemory, image);
}

void GlideBindTextureUnit1(CTextureImage* image)
{
	if (image != nullptr && GlideTmuCount >= 2)
	{
		const GrTexInfo info = GlideTextureInfo(*image);
		grTexSource(static_cast<i32>(SecondTextureMemory.Unit), image->DriverWords[GlideWordStart],
					GR_MIPMAPLEVELMASK_BOTH, &info);
	}
}

// Replaces the texels of an image already on the card, at the address it holds. An image that is
// not resident is left alone and still reported as success.
i32 GlideUpdateTexturePixels(CTextureImage* image, const u32* pixels)
{
	if (image == nullptr || pixels == nullptr || image->ResidentDetail == 0)
	{
		return 1;
	}
	// The video image's texels, row by row as far as the image holds them, blue-green-red-alpha in memory.
	const u64 n = static_cast<u64>(image->Width) * image->Height;
	// Sized for the larger of the two counts, so the pixel loop stays in range and texels beyond
	// the first level are 0.
	std::vector<u16> texels(image->TexelCount > n ? image->TexelCount : n, 0);
	for (u64 i = 0; i < n; ++i)
	{
		const u32 p = pixels[i];
		const u32 b = p & 0xFF;
		const u32 g = (p >> 8) & 0xFF;
		const u32 r = (p >> 16) & 0xFF;
		texels[i] = static_cast<u16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
	}
	GrTexInfo info = GlideTextureInfo(*image);
	info.data = texels.data();
	grTexDownloadMipMap(static_cast<i32>(MainTextureMemory.Unit), image->DriverWords[GlideWordStart],
						GR_MIPMAPLEVELMASK_BOTH, &info);
	return 1;
}
