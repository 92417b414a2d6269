#include "engine/frame/PlayerBanners.h"

#include "base/AngleTables.h"
#include "base/CountedString.h"
#include "base/DataFile.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/TexelWrite.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "platform/Resources.h"
#include "render/RenderDriver.h"

#include <cmath>
#include <cstring>

namespace
{
/** String ids of the banner folder and of the side banner files (sides 1, 2, 3). */
constexpr u32 BannerFolderString = 4096;
constexpr u32 SideBannerStrings[3] = {4099, 4098, 4100};

constexpr u32 BannerTexels = BannerSide * BannerSide;
constexpr i32 BannerSlots = 16;

/** The atlas image of @p slot, or null while the renderer is stopped or for a slot outside the atlas. */
CTextureImage* AtlasImage(i32 slot)
{
	if (BannerAtlas == nullptr || slot < 0 || slot >= BannerSlots)
	{
		return nullptr;
	}
	const u32 index = BannerAtlas->ImageIndex(static_cast<u32>(slot) << 12);
	if (index >= static_cast<u32>(BannerAtlas->Images.Count()))
	{
		return nullptr;
	}
	CTextureImage& image = BannerAtlas->Images[static_cast<i32>(index)];
	return image.Pixels != nullptr && image.TexelCount >= BannerTexels ? &image : nullptr;
}

i32 PlayerSlot(const CPlayer* player)
{
	return CPlayer::PlayerIndexFromMask(player->ownBit);
}

/** A source image a banner can be taken from: 32-bit texels, at least a banner in each direction. */
bool IsBannerSource(const CTextureImage& image)
{
	return image.Format == TexelFormatRgba && image.Pixels != nullptr && image.Width >= BannerSide &&
		   image.Height >= BannerSide && image.TexelCount >= image.Width * image.Height;
}

/** A corner of the compass in screen pixels (y down), with its texture coordinates. */
struct SCorner
{
	float x, y, u, v;
};

/** Two triangles over four corners given clockwise from the top left, in the driver's own y direction. */
void DrawCorners(const SCorner (&corners)[4], float z)
{
	const float colour[3] = {ColorScale, ColorScale, ColorScale};
	float p[4][3];
	for (i32 i = 0; i < 4; ++i)
	{
		// A driver whose y points up gets the picture mirrored about the half height, so it stays upright.
		p[i][0] = corners[i].x;
		p[i][1] = ScreenScaleY > 0.0f ? 2.0f * ScreenHalfHeight - corners[i].y : corners[i].y;
		p[i][2] = z;
	}
	const float t = TexCoordScale;
	CRenderDriver::DrawTriangle(p[0], colour, corners[0].u * t, corners[0].v * t, p[1], colour, corners[1].u * t,
								corners[1].v * t, p[2], colour, corners[2].u * t, corners[2].v * t);
	CRenderDriver::DrawTriangle(p[0], colour, corners[0].u * t, corners[0].v * t, p[2], colour, corners[2].u * t,
								corners[2].v * t, p[3], colour, corners[3].u * t, corners[3].v * t);
}
} // namespace

void LoadPlayerBanner(const CPlayer* player)
{
	if (player == nullptr || player->race < 1 || player->race > 3)
	{
		return;
	}
	std::string folder;
	std::string file;
	(void)LoadResourceString(BannerFolderString, &folder);
	(void)LoadResourceString(SideBannerStrings[player->race - 1], &file);
	CCountedString path;
	(void)FormatPath(path, folder.c_str(), "%s", file.c_str());
	(void)SetBannerImage(path, PlayerSlot(player));
}

i32 SetBannerImage(const CCountedString& name, i32 slot)
{
	CTextureImage* target = AtlasImage(slot);
	if (target == nullptr)
	{
		return 0;
	}
	CTexture* source = GetTexture(name.Text());
	if (source == nullptr)
	{
		return 0;
	}
	i32 copied = 0;
	if (source->Images.Count() > 0 && IsBannerSource(source->Images[0]))
	{
		CTextureImage& image = source->Images[0];
		BeginTexelWrite(BannerAtlas);
		BeginTexelWrite(source);
		// Row by row: a wider source gives its top-left corner, not rows of its own width run together.
		for (u32 row = 0; row < BannerSide; ++row)
		{
			std::memcpy(target->Pixels + row * BannerSide, image.Pixels + row * image.Width, BannerSide * sizeof(u32));
		}
		EndTexelWrite(source, &image);
		EndTexelWrite(BannerAtlas, target);
		copied = 1;
	}
	(void)ReleaseTexture(source);
	return copied;
}

void ClearPlayerBanner(const CPlayer* player)
{
	CTextureImage* image = player != nullptr ? AtlasImage(PlayerSlot(player)) : nullptr;
	if (image == nullptr)
	{
		return;
	}
	BeginTexelWrite(BannerAtlas);
	std::memset(image->Pixels, 0, BannerTexels * sizeof(u32));
	EndTexelWrite(BannerAtlas, image);
}

void DrawRotatedPicture(float left, float top, float right, float bottom, i32 direction, CTexture* texture)
{
	SelectTexture(texture, 0, FullDetail);
	const float hw = (right - left) / 2.0f;
	const float hh = (bottom - top) / 2.0f;
	const float cx = left + hw;
	const float cy = top + hh;
	const float c = std::cos(CurrentView.CurrentCamera.PlacedTilt);
	const float ringHalf = hh * c;
	const float u1 = GraphS1 / 64.0f;
	const float u2 = GraphS2 / 64.0f + 1.0f;
	const float z = QuadDepthTestOff ? 0.001f : 0.5f;

	const SCorner ring[4] = {{cx - hw + GraphX1, cy - ringHalf + GraphX1, u1, u1},
							 {cx + hw + GraphX2, cy - ringHalf + GraphX1, u2, u1},
							 {cx + hw + GraphX2, cy + ringHalf + GraphX2, u2, u2},
							 {cx - hw + GraphX1, cy + ringHalf + GraphX2, u1, u2}};
	DrawCorners(ring, z);

	SelectTexture(texture, 1, FullDetail);
	const u8 d = static_cast<u8>(direction & 255);
	const float sine = SinTable[d];
	const float cosine = CosTable[d];
	const float square[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
	const float uv[4][2] = {{u1, u1}, {u2, u1}, {u2, u2}, {u1, u2}};
	SCorner needle[4];
	for (i32 i = 0; i < 4; ++i)
	{
		const float x = square[i][0] * cosine - square[i][1] * sine;
		const float y = (square[i][0] * sine + square[i][1] * cosine) * c;
		// The left and top corners take the first offset, the right and bottom ones the second.
		needle[i] = {cx + x + (square[i][0] < 0.0f ? GraphX1 : GraphX2),
					 cy + y + (square[i][1] < 0.0f ? GraphX1 : GraphX2), uv[i][0], uv[i][1]};
	}
	DrawCorners(needle, z);
}
