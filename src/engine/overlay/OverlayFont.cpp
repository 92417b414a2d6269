/*
 * Turns the one-bit glyph table into two alpha textures and draws the overlay's character cells
 * from them as screen quads. CreateOverlayFont fills one texture for each half of the 256 codes.
 * DrawTextOverlay then walks the whole cell grid once per texture, so cells of both halves never
 * force a texture switch in between.
 */
#include "engine/overlay/OverlayFont.h"

#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

i32 DisplayShow = 0;
CTexture* OverlayFontTextures[2] = {nullptr, nullptr};

namespace
{
constexpr u32 FontTextureSide = 128;
// Creation flags that make every image of a new texture an alpha image.
constexpr u32 AlphaImages = 0x80;

/** Fills font texture @p half (characters 128 x half onward) under the pixel-write protocol. */
void FillFontTexture(CTexture* texture, i32 half)
{
	CTextureImage& image = texture->Images[0];
	++texture->WriteCount;
	for (u32 y = 0; y < FontTextureSide; ++y)
	{
		for (u32 x = 0; x < FontTextureSide; ++x)
		{
			// With half 1, x = 10 and y = 20 the code is 128 + 16 + 1 = 145, the glyph row is 4
			// and the tested bit is 0x80 >> 2 = 0x20.
			const i32 code = half * 128 + static_cast<i32>(y / 16 * 16 + x / 8);
			const u8 row = OverlayFontGlyphs[code][y % 16];
			image.Pixels[y * FontTextureSide + x] = (row & (0x80u >> (x % 8))) ? 0xFFFFFFFFu : 0u;
		}
	}
	if (--texture->WriteCount == 0)
	{
		UnloadTexture(&image);
	}
}

/** Draws the cells whose codes lie in @p first..@p last with the selected font texture. */
void DrawCells(i32 first, i32 last)
{
	for (i32 y = 0; y < OverlayRows; ++y)
	{
		for (i32 x = 0; x < OverlayColumns; ++x)
		{
			const i32 a = OverlayText[y * OverlayColumns + x];
			if (a < first || a > last)
			{
				continue;
			}
			// Code 200 gives u = 8 / 16 and v = 4 / 8; the % 8 folds codes from 128 up onto the
			// second texture's own rows.
			const float u = static_cast<float>(a % 16) / 16.0f;
			const float v = static_cast<float>(a / 16 % 8) / 8.0f;
			const float px = static_cast<float>(8 * x);
			const float py = static_cast<float>(16 * y);
			CRenderDriver::DrawScreenQuad(px + GraphX1, px + GraphX2 + 8.0f, py + GraphX1, py + GraphX2 + 16.0f,
										  u + GraphS1 / 4.0f, u + GraphS2 / 4.0f + 1.0f / 16.0f, v + GraphS1 / 4.0f,
										  v + GraphS2 / 4.0f + 1.0f / 8.0f, 0xFFFFFFFFu, 0.001f);
		}
	}
}
} // namespace

i32 CreateOverlayFont()
{
	(void)DisplayClear();
	DisplayShow = 0;
	OverlayCursor = 0;
	// A repeated call would otherwise lose the pointers to the earlier textures.
	ReleaseOverlayFont();
	for (i32 half = 0; half < 2; ++half)
	{
		OverlayFontTextures[half] = CreateTexture(FontTextureSide, FontTextureSide, 1, AlphaImages, nullptr);
		FillFontTexture(OverlayFontTextures[half], half);
	}
	return 1;
}

void ReleaseOverlayFont()
{
	for (CTexture*& texture : OverlayFontTextures)
	{
		if (texture != nullptr)
		{
			ReleaseTexture(texture);
			texture = nullptr;
		}
	}
}

void DrawTextOverlay()
{
	if (!DisplayShow || OverlayFontTextures[0] == nullptr || CRenderDriver::DrawScreenQuad == nullptr)
	{
		return;
	}
	SelectTexture(OverlayFontTextures[0], 0, FullDetail);
	CRenderDriver::SetBilinearFilter(0);
	// Starts at 1 because code 0 marks an empty cell.
	DrawCells(1, 127);
	CRenderDriver::SetBilinearFilter(1);
	SelectTexture(OverlayFontTextures[1], 0, FullDetail);
	CRenderDriver::SetBilinearFilter(0);
	DrawCells(128, 255);
	CRenderDriver::SetBilinearFilter(1);
}
