/** @file
 * A texture image as the drivers see it: its texels (all mip levels) in main memory and the driver's own words for its
 * card copy, and the status bits of a texture that the drawing slots test. The engine's texture store
 * (engine/texture/Texture.h) owns the images, reads them, and moves them in and out of card memory.
 *
 * Main thread only, inside the frame or during start-up and shut-down; nothing is locked.
 */
#pragma once

#include "platform/Types.h"

class CStream;

/** Image flags. */
constexpr u32 ImageHasPixels = 0x2;
constexpr u32 ImageHasLevelCount = 0x4;
/** Any of these: the image has alpha (one-bit 0x10, graded 0x20 and 0x40). */
constexpr u32 ImageAlphaMask = 0x70;

/** Texel formats. */
constexpr u32 TexelFormatByte = 8;
constexpr u32 TexelFormatRgba = 0x8888;

/** Detail that asks for every mip level. */
constexpr u32 FullDetail = 4096;

/** Texture status bits. */
constexpr u32 TextureHasImages = 0x1;
constexpr u32 TextureNoImages = 0x2;
constexpr u32 TextureBlended = 0x80;

/**
 * One image with its mip levels. Texels of format 0x8888 are 32-bit words with red in bits 0-7, green 8-15, blue
 * 16-23, alpha 24-31; levels follow one another, top level first, each row after row. The driver keeps its own
 * objects in the driver words (OpenGL: the texture name in the first). The life, reading and card residence of an
 * image (the members below) are the texture store's, engine/texture/Texture.cpp; the drivers only read and write
 * the fields.
 */
class CTextureImage
{
public:
	CTextureImage() = default;
	CTextureImage(const CTextureImage&) = delete;
	CTextureImage& operator=(const CTextureImage&) = delete;
	/** Takes over the other image's pixels and card copy; the other image is left empty. */
	CTextureImage(CTextureImage&& other) noexcept;
	CTextureImage& operator=(CTextureImage&&) = delete;
	/** Frees the card copy (when resident) and the pixels. */
	~CTextureImage();

	/**
	 * Makes this image current for the following triangles: uploads it when it is not resident at @p detail, binds
	 * it and stamps it with `FrameNumber`. Draws untextured while "Graph.Textures" is 0.
	 */
	void Use(u32 detail);
	/**
	 * Brings the image into card memory at @p detail, evicting the least recently used images while card memory is
	 * full. Answers 0 when the upload failed with nothing left to evict (an image larger than the card memory, or no
	 * driver); the caller then draws untextured.
	 */
	int MakeResident(u32 detail);
	/**
	 * Reads one image body under @p flags (format, then width, height, level count and extra words as flagged, then
	 * the texels), replacing this image's fields and pixels. Answers 0 without flag 0x2, on a short read, an unknown
	 * format, a side of 0 or over `MaxTextureSide`, an impossible level count, or texels beyond the stream's end;
	 * nothing is allocated for a refused size.
	 */
	[[nodiscard]] int Read(u32 flags, CStream& stream);
	/** Writes the body that Read reads back under this image's flags (with flag 0x2 set). */
	void Write(CStream& stream) const;
	/** Sets every texel of the top level to @p colour and drops the card copy. */
	void Fill(u32 colour);

	u32 FrameStamp = 0;
	u32 Flags = 0;
	u32 Format = 0;
	u32 Width = 0;
	u32 Height = 0;
	u32 LevelCount = 0;
	u32 ExtraWords[4] = {};
	/** Texels of all levels together: n = width x height, then n >> 2 added once per further level. */
	u32 TexelCount = 0;
	/** The texels, owned by the image (AllocZeroed). */
	u32* Pixels = nullptr;
	u32 DriverWords[8] = {};
	/** Detail of the last upload request (4096 = all levels). */
	u32 UploadDetail = 0;
	/** Detail at which the image sits in card memory; 0 = not in card memory. */
	u32 ResidentDetail = 0;
	void* DriverRefs[2] = {};
	u32 MoreDriverWords[8] = {};
	/** Never set: routes the image through the second texture unit's slots. */
	u32 Unit1 = 0;
};
