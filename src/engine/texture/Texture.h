/** @file
 * Textures and their images: a `CTexture` is a named, reference-counted set of images; each `CTextureImage` keeps
 * its texels (all mip levels) in main memory for its whole life and moves in and out of the driver's card memory as
 * it is used. Selecting a texture for drawing maps a frame code to one image and makes that image current.
 *
 * Main thread only, inside the frame or during start-up and shut-down; nothing is locked.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Memory.h"
#include "platform/Types.h"
#include "render/TextureImage.h"

class CStream;

/** `.tex` file: the bytes "TEX" and a zero byte, version 1. */
constexpr u32 TexFileMagic = 0x00584554;
constexpr u32 TexFileVersion = 1;
/** `.tex` flag bits: fields that follow in an image body, counts that follow in the file header. */
constexpr u32 ImageHasWidth = 0x1000000;
constexpr u32 ImageHasHeight = 0x2000000;
constexpr u32 ImageExtraWord1 = 0x10000;
constexpr u32 TexHasCountB = 0x10000000;
constexpr u32 TexHasCountC = 0x40000000;
constexpr u32 TexHasCountA = 0x80000000;
/**
 * Limits of what the reader accepts (images also arrive from peers): a side of more than 4,096 texels, more levels
 * than the larger side halves into, and a file of more images than this are refused.
 */
constexpr u32 MaxTextureSide = 4096;
constexpr u32 MaxTexFileImages = 65536;

/** Texels of all levels: n = width x height, then n >> 2 added once for every level after the first. */
[[nodiscard]] u32 TexelCountOf(u32 width, u32 height, u32 levels);

/** The images of a texture: records constructed in place, destroyed when cut off. */
class CTextureData : public CDynArray<CTextureImage>
{
public:
	/**
	 * Sizes the array to @p count and makes every image a zero-filled 32-bit image of @p width x @p height with one
	 * level and @p imageFlags (any old pixels freed, stamp and upload detail 0).
	 */
	void Create(u32 count, u32 width, u32 height, u32 imageFlags);
};

/**
 * Reads the `.tex` file @p name (through the data folder and archives) into @p images and answers its frame counts
 * in @p a, @p b and @p c (1 where the file gives none). Answers 0 on a missing file, a wrong magic or version, a
 * short file, a refused image, or an image count over `MaxTexFileImages`; images read before a failure keep their
 * new contents.
 */
[[nodiscard]] int ReadTexFile(CTextureData& images, const char* name, u32& a, u32& b, u32& c);
/** Reads a `.tex` file from an open stream (ReadTexFile without the opening and closing). */
[[nodiscard]] int ReadTexStream(CTextureData& images, CStream& stream, u32& a, u32& b, u32& c);
/**
 * Writes @p images as a `.tex` stream with frame counts @p a, @p b, @p c (their product must be the image count, or
 * 1 for a single image). Answers 0 when the counts do not match the images or the stream failed.
 */
[[nodiscard]] int WriteTexStream(const CTextureData& images, CStream& stream, u32 a, u32 b, u32 c);

/**
 * A named, reference-counted set of images. Frame codes choose an image: bits 0-11 the A index, bits 12-23 the B
 * index, bits 24-27 a value whose top bits give the C index.
 */
class CTexture : public CZeroedAlloc
{
public:
	CTexture();
	CTexture(const CTexture&) = delete;
	CTexture& operator=(const CTexture&) = delete;
	~CTexture();

	/** Sets the masks and shifts from the frame counts (A rounded up to a power of two, B and C down). */
	void SetFrameCounts(u32 a, u32 b, u32 c);
	/** Status from the images: 2 without images, else 1 plus the bits of the first image's flags. */
	void UpdateStatus();
	/** Drops every image's card copy; the pixels stay. */
	void Unload();
	/** Index of the image that a frame code selects. */
	[[nodiscard]] u32 ImageIndex(u32 code) const;

	i32 RefCount = 1;
	/** Raised and lowered around in-place texel writes; at its return to 0 the image is unloaded. */
	i32 WriteCount = 0;
	u32 MaskA = 0;
	u32 MaskB = 0;
	u8 ShiftA = 0;
	u8 ShiftB = 0;
	u8 CRightShift = 4;
	CTextureData Images;
	u32 Status = TextureNoImages;
	CCountedString Name;
};

/**
 * A texture of @p imageCount images of width x height zero texels with one reference. @p flags 0x80 makes every
 * image an alpha image (flags 0x20); any other value gives image flags 0. A null name gives "#n#" with the counter of
 * unnamed textures.
 */
[[nodiscard]] CTexture* CreateTexture(u32 width, u32 height, u32 imageCount, u32 flags, const char* name);
/** The fallback texture of every file that does not read. */
constexpr const char* DefaultTextureName = "Textures\\Default.tex";

/**
 * The texture of file @p name with one more reference: the listed one when a texture of that name (in any letter
 * case) exists, else read from its `.tex` file. A file that does not read gives "Textures\Default.tex" instead; when
 * that file does not read either, an empty texture (status 2, drawn untextured) stands in under its name.
 */
[[nodiscard]] CTexture* GetTexture(const char* name);
/** Adds one reference. */
void AddTextureRef(CTexture* texture);
/** Drops one reference and answers the new count; at 0 the texture is destroyed. */
i32 ReleaseTexture(CTexture* texture);
/**
 * Makes the image that @p code chooses current for the following triangles at @p detail (4096: every level). Does
 * nothing while `TextureSelectionOff` is set; a texture without images draws untextured.
 */
void SelectTexture(CTexture* texture, u32 code, u32 detail);
/** Drops the image's card copy (the pixels stay); it is uploaded again on its next use. */
void UnloadTexture(CTextureImage* image);
/** Drops the card copy of every image in card memory, as when a driver's device lost its texture memory. */
void UnloadResidentImages();
/** The status word of @p texture (never null). */
[[nodiscard]] u32 GetTextureStatus(const CTexture* texture);

/** Every texture of the table drops its card copies; each image is uploaded again on its next use. */
void UnloadAllTextures();

/**
 * The reload commands ("Graph.Texture.Reload.All" and "Graph.Texture.Reload.Objects"): every texture loses its card
 * copies and reads its file again into the same images; created textures ("#n#" names) and the banner atlas keep
 * their pixels, and the objects' variant also skips the terrain textures ("Teren..."). The first file that does not
 * read ends the command with 0; references, names and table positions never change.
 */
i32 ReloadAllTextures();
i32 ReloadObjectTextures();
/** Adds @p texture to `TextureHoldList` with a reference of the list's own, unless it is listed already. */
void HoldTexture(CTexture* texture);
/** Once a frame: releases the held textures that nobody else holds any more. The list's order is not kept. */
void SweepTextureHoldList();
/** Program end: releases every held texture and empties the list. */
void ReleaseTextureHoldList();
/** Table upkeep for the texture's own life: creation inserts, destruction removes this very texture's entry. */
void InsertIntoTextureTable(CTexture* texture);
void RemoveFromTextureTable(CTexture* texture);

/**
 * Every live texture, sorted by name without regard to ASCII case; it holds no references. Textures of one name
 * (created ones may share a name) lie side by side, the newest first.
 */
extern CDynArray<CTexture*> TextureTable;
/** Textures that GUI controls keep alive until the next sweep; each entry holds one reference. */
extern CDynArray<CTexture*> TextureHoldList;
/** While non-zero, `SelectTexture` does nothing. */
extern i32 TextureSelectionOff;
/** Console variable "Graph.Textures": 0 draws every image untextured. */
extern i32 GraphTextures;
/** Texels of the top levels of the images used in this frame; the frame statistics zero it. */
extern u32 TexelsUsedThisFrame;
/** The images in card memory (resident detail 1 or more), in no particular order. */
extern CDynArray<CTextureImage*> ResidentImages;
