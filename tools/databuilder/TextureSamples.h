/** @file
 * The builder's `.tex` writer and the sample textures: the default texture, the terrain set's tiles and the named
 * textures the engine loads at start, each a simple drawn picture.
 */
#pragma once

#include "platform/Types.h"

#include <vector>

class CDataSet;

/** One 32-bit image of the builder: texels row after row (red in the low byte), top level only. */
struct STexSample
{
	u32 width = 1;
	u32 height = 1;
	/** Image flags beyond pixels, width and height (alpha 0x10 / 0x20, self-lit 0x400, ...). */
	u32 flags = 0;
	std::vector<u32> texels;
	/** The image record's optional words (a cursor's hot spot, animation kind and period), written when given. */
	std::vector<u32> extraWords;
};

/** The eight side colours by colour index (a player's colour index picks one of them, modulo 8). */
extern const u32 SampleSideColours[8];

/**
 * A whole `.tex` file of @p images with frame counts @p a, @p b, @p c (their product is the image count; a single
 * image is written right after the header).
 */
std::vector<u8> EncodeTexFile(const std::vector<STexSample>& images, u32 a, u32 b, u32 c);

/**
 * The text of "Terrains\Tunnels.atd": two tunnel types with profiles and lights, a type with lights only and a type 7
 * given alone (types 3 to 6 then copy type 2, types 8 to 63 type 7).
 */
extern const char* const TunnelsText;

/**
 * Writes Textures\Default.tex, the engine's named start-up textures, the sides' banners (Textures\BannerRIR.tex,
 * BannerED.tex, BannerLC.tex and their statistics banners ...Stat.tex) and "Terrains\Tunnels.atd" as loose files.
 */
void AddTextureSamples(CDataSet& data);
