/** @file
 * The ground of the sample terrain sets: eight corner kinds, each with a drawn texture of its own, and the tiles
 * that join them. Both summer sets ("Terrains\Teren1.dat" of the sample levels and "Terrains\Teren2.dat" of the
 * skirmish maps) are drawn with these tiles; the sets that only the map editor's new levels use (desert
 * "Terrains\Teren5.dat", spring, summer, volcanic and lava pits) have the same kinds and tiles in their own colours.
 *
 * The kinds: 0 snow, 1 rock, 2 scree, 3 soil (the built ground under buildings), 4 grass, 5 sand, 6 wet shore sand,
 * 7 meadow. The tiles: each kind alone twice (two variants), then for every two kinds the four ways they share a cell,
 * so that the tile search and the map editor's tile repair find a tile for any cell whose corners hold at most two
 * kinds. Each texel of a tile takes the kind of the corner whose weight (bilinear, with a little grain) is largest.
 */
#pragma once

#include "platform/Types.h"

#include <vector>

/** Corner kinds of the sample terrain sets. */
enum : u8
{
	eKindSnow = 0,
	eKindRock = 1,
	eKindScree = 2,
	eKindSoil = 3,
	eKindGrass = 4,
	eKindSand = 5,
	eKindShore = 6,
	eKindMeadow = 7,
};

/** The corner code of a tile from its four corner kinds, corner 0 in the high bits. */
constexpr u16 TileCorners(u32 c0, u32 c1, u32 c2, u32 c3)
{
	return static_cast<u16>((c0 << 9) | (c1 << 6) | (c2 << 3) | c3);
}

/** The tile codes of the sets, in file order. */
std::vector<u16> TerrainTileCodes();

/** The grounds the sets are drawn in: the summer sets', the desert's, and those of the map editor's other surfaces. */
enum class ETerrainLook : u8
{
	eTemperate,
	eDesert,
	eSpring,
	eSummer,
	eVolcanic,
	eLavaPits,
};

/** Minimap colours of the kinds (ARGB), of the summer sets and of the desert set. */
extern const u32 TerrainMinimapColours[8];
extern const u32 DesertMinimapColours[8];
/** Minimap colours of the kinds (ARGB) of the ground @p look. */
const u32 (&TerrainLookMinimapColours(ETerrainLook look))[8];

/** The tile texture: one 32 x 32 image per tile code, in the same order, in the colours of @p look. */
std::vector<u8> EncodeTerrainTileTexture(ETerrainLook look = ETerrainLook::eTemperate);
