/** @file
 * `CTexControl`: a picture, part of a texture shown over the control's rectangle. Pictures never take the mouse.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/Control.h"

class CTexture;

/** State bit of a picture: its frames hold their tiles without a border (and it is drawn unfiltered). */
constexpr u32 PictureNoBorder = 0x10000;

class CTexControl : public CControl
{
public:
	~CTexControl() override;

	CWindow* WindowFromPoint(i32, i32) override { return nullptr; }

	/**
	 * Creates the picture @p name: a plain name is "Interface\<name>.tex", one with a dot or a backslash is the path
	 * as it stands; an empty or null name shows nothing. The grid comes from @p style bits 0-11 (down, across,
	 * images) for a texture of more than one image; the source from the four bytes of @p sourceWord (left bits
	 * 24-31, top 16-23, right 8-15, bottom 0-7) over 255, or over 16 with WS_DISABLED so that the texture repeats.
	 * Every texture loaded here is kept alive. 1, or 0 when the control cannot be created.
	 */
	i32 Create(const char* name, u32 style, u32 sourceWord, const CRect& rect, CDialog* newOwner, i32 newId);
	/**
	 * Shows @p newTexture (counted; null shows nothing). A non-null @p newSource (left, right, top, bottom as
	 * fractions) replaces the source; the grid becomes @p newGrid, or 1, 1, 1 when it is null or the texture holds
	 * one image. Rebuilds the picture; its result.
	 */
	i32 SetTexture(CTexture* newTexture, const float* newSource, const CPictureGrid* newGrid);

	/** Left, right, top, bottom as fractions of the texture's picture. */
	float source[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	CPictureGrid grid;
	CTexture* texture = nullptr;
};
