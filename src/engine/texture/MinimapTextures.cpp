/*
 * Supplies the minimap with its texture through a table of functions that create it, expose a
 * tile's pixels for writing, take note of changed tiles, release it and read colour images. After
 * writing through the pixel pointer, the caller has to report the tile, which unloads that image.
 */
#include "engine/texture/MinimapTextures.h"

#include "engine/texture/Texture.h"

#include <algorithm>

namespace
{
CTexture* CreateMinimapTexture(i32 side, u32 tiles)
{
	CTexture* texture = CreateTexture(static_cast<u32>(side), static_cast<u32>(side), tiles, TextureBlended, nullptr);
	texture->Status |= TextureBlended;
	return texture;
}

u32* MinimapTilePixels(CTexture* texture, i32 tile)
{
	return texture->Images[tile].Pixels;
}

void MinimapTileChanged(CTexture* texture, i32 tile)
{
	UnloadTexture(&texture->Images[tile]);
}

void ReleaseMinimapTexture(CTexture* texture)
{
	(void)ReleaseTexture(texture);
}

i32 ReadMinimapImage(const char* name, u32* pixels, u32 capacity)
{
	CTextureData images;
	u32 a, b, c;
	if (!ReadTexFile(images, name, a, b, c) || images.count < 1)
	{
		return -1;
	}
	const CTextureImage& image = images[0];
	// Cut to the caller's capacity so that a larger image cannot overrun the buffer.
	const u32 count = std::min<u32>(image.Width * image.Height, capacity);
	for (u32 i = 0; i < count; ++i)
	{
		pixels[i] = image.Format == TexelFormatRgba ? image.Pixels[i] : 0;
	}
	return static_cast<i32>(count);
}
} // namespace

const SMinimapTextureSource EngineMinimapTextures = {&CreateMinimapTexture, &MinimapTilePixels, &MinimapTileChanged,
													 &ReleaseMinimapTexture, &ReadMinimapImage};
