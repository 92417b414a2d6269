/*
 * Brackets texel changes with a per-texture write count, and fills new square textures inside that
 * bracket from a callback.
 */
#include "engine/texture/TexelWrite.h"

#include "engine/texture/Texture.h"

void BeginTexelWrite(CTexture* texture)
{
	++texture->WriteCount;
}

void EndTexelWrite(CTexture* texture, CTextureImage* image)
{
	if (--texture->WriteCount == 0)
	{
		UnloadTexture(image);
	}
}

CTexture* CreatePatternTexture(u32 side, u32 (*texel)(u32 row, u32 column))
{
	CTexture* texture = CreateTexture(side, side, 1, 0, nullptr);
	CTextureImage& image = texture->Images[0];
	BeginTexelWrite(texture);
	for (u32 row = 0; row < side; ++row)
	{
		for (u32 column = 0; column < side; ++column)
		{
			// Rows lie back to back: with side 8, row 2 and column 3 give index 19.
			image.Pixels[row * side + column] = texel(row, column);
		}
	}
	EndTexelWrite(texture, &image);
	return texture;
}
