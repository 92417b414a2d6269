#include "gui/controls/TexControl.h"

#include "base/DataFile.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"

#include <cstring>

namespace
{
/** The texture that picture @p name stands for, with one reference; null for an empty name. */
CTexture* LoadPicture(const char* name)
{
	if (!name || !*name)
	{
		return nullptr;
	}
	if (std::strchr(name, '\\') || std::strchr(name, '.'))
	{
		return GetTexture(name);
	}
	CCountedString path;
	(void)FormatPath(path, "Interface", "%s.tex", name);
	return GetTexture(path.Text());
}

bool HoldsOneImage(const CTexture* texture)
{
	return texture && texture->Images.count == 1;
}
} // namespace

CTexControl::~CTexControl()
{
	if (texture)
	{
		(void)ReleaseTexture(texture);
	}
}

i32 CTexControl::Create(const char* name, u32 style, u32 sourceWord, const CRect& templateRect, CDialog* newOwner,
						i32 newId)
{
	CTexture* loaded = LoadPicture(name);
	// Reopening a dialog finds its pictures loaded still.
	HoldTexture(loaded);
	if (loaded && !HoldsOneImage(loaded))
	{
		grid.across = static_cast<i32>((style >> 4) & 0xF);
		grid.down = static_cast<i32>(style & 0xF);
		grid.images = static_cast<i32>((style >> 8) & 0xF);
		grid.across = grid.across ? grid.across : 1;
		grid.down = grid.down ? grid.down : 1;
		grid.images = grid.images ? grid.images : 1;
	}
	else
	{
		grid = CPictureGrid{};
	}
	const float scale = (style & StyleDisabled) ? 16.0f : 255.0f;
	source[0] = static_cast<float>((sourceWord >> 24) & 0xFF) / scale;
	source[1] = static_cast<float>((sourceWord >> 8) & 0xFF) / scale;
	source[2] = static_cast<float>((sourceWord >> 16) & 0xFF) / scale;
	source[3] = static_cast<float>(sourceWord & 0xFF) / scale;
	u32 newState = StyleToControlState(style);
	if (style & 0x00080000)
	{
		newState |= PictureNoBorder;
	}
	if (!CControl::Create(newState, templateRect, nullptr, newOwner, newId,
						  (style & StylePopup) ? ControlPixelLayout : 0))
	{
		if (loaded)
		{
			(void)ReleaseTexture(loaded);
		}
		return 0;
	}
	if (loaded)
	{
		const CPictureGrid kept = grid;
		(void)SetTexture(loaded, nullptr, HoldsOneImage(loaded) ? nullptr : &kept);
		(void)ReleaseTexture(loaded);
	}
	return 1;
}

i32 CTexControl::SetTexture(CTexture* newTexture, const float* newSource, const CPictureGrid* newGrid)
{
	if (newTexture)
	{
		AddTextureRef(newTexture);
	}
	if (texture)
	{
		(void)ReleaseTexture(texture);
	}
	texture = newTexture;
	if (newSource)
	{
		std::memcpy(source, newSource, sizeof(source));
	}
	// A single image has one frame: a grid of more frames would repeat it in every tile.
	grid = newGrid && !HoldsOneImage(texture) ? *newGrid : CPictureGrid{};
	const float picture[4] = {source[0], source[2], source[1], source[3]};
	const i32 built = SetPictureVisual(texture, picture, grid, (state & PictureNoBorder) ? 0 : 1);
	// A hidden picture keeps its visual but draws nothing until shown.
	Update();
	return built;
}
