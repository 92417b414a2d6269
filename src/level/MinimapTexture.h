/** @file
 * What the minimap needs of a texture. Its picture lives in one texture of square tiles that the engine uploads and
 * draws, and its colour tables come from two texture files; the engine supplies these functions at start-up. While a
 * member is null the minimap reads no colours and keeps no picture: it draws nothing.
 */
#pragma once

#include "platform/Types.h"

class CTexture;

struct SMinimapTextureSource
{
	/** A new blended texture of @p tiles zero-filled images of @p side x @p side pixels with one reference. */
	CTexture* (*create)(i32 side, u32 tiles);
	/** The pixels of image @p tile of @p texture, row by row, or null. */
	u32* (*pixels)(CTexture* texture, i32 tile);
	/** Image @p tile changed: its card copy is dropped and it is uploaded again on its next use. */
	void (*changed)(CTexture* texture, i32 tile);
	/** Drops the minimap's reference to @p texture. */
	void (*release)(CTexture* texture);
	/**
	 * Reads the first image of the texture file @p name and copies up to @p capacity of its pixels, row by row, into
	 * @p pixels (0 for each pixel of an image that is not in 32-bit colour). Answers the number copied, or -1 when
	 * the file does not read or holds no image.
	 */
	i32 (*readImage)(const char* name, u32* pixels, u32 capacity);

	bool operator==(const SMinimapTextureSource&) const = default;
};
/** The installed source; all null by default. */
extern SMinimapTextureSource MinimapTextureSource;
