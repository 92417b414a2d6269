/** @file
 * The detail rule that every back end's texture upload follows: which mip levels of an image go to card memory.
 */
#pragma once

#include "render/TextureImage.h"

/** The levels left after the detail rule: the first one's texels, size and how many levels follow. */
struct CTextureLevels
{
	const u32* texels;
	u32 width;
	u32 height;
	u32 count;
	/** Texels of the image that lie at and after `texels`. */
	u64 available;
};

/**
 * Leaves out up to 4096 - detail of the largest levels (the detail the image requests), but never a top level of 32
 * texels or less nor the last one; stops early where the image's texels would not hold a skipped level.
 */
inline CTextureLevels SkipTextureLevels(const CTextureImage& image)
{
	CTextureLevels levels = {image.Pixels, image.Width, image.Height, image.LevelCount, image.TexelCount};
	u32 n = FullDetail - (image.UploadDetail < FullDetail ? image.UploadDetail : FullDetail);
	while (n != 0 && levels.width > 32 && levels.count > 1)
	{
		const u64 size = static_cast<u64>(levels.width) * levels.height;
		if (size > levels.available)
		{
			break;
		}
		levels.texels += size;
		levels.available -= size;
		levels.width /= 2;
		levels.height /= 2;
		--levels.count;
		--n;
	}
	return levels;
}
