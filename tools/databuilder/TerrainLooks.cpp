#include "databuilder/TerrainLooks.h"

#include "databuilder/TextureSamples.h"

#include <algorithm>

namespace
{
/** Base colours (red in the low byte) and the strength of their grain. */
struct SKindLook
{
	u32 colour;
	i32 grain;
};
using SKindLooks = SKindLook[8];
const SKindLooks TemperateLooks = {
	{0xFFF4F0EC, 10}, // snow
	{0xFF6E767C, 34}, // rock
	{0xFF586068, 26}, // scree
	{0xFF385A7A, 22}, // soil
	{0xFF307A44, 24}, // grass
	{0xFF84C8DC, 16}, // sand
	{0xFF6494A8, 14}, // wet shore sand
	{0xFF3C9A7C, 22}, // meadow
};
/** The desert set's ground for the same kinds: salt flats, red sandstone, its scree, clay, dry scrub, dunes, damp
 * sand and the green of an oasis. */
const SKindLooks DesertLooks = {
	{0xFFD0E8F0, 12}, // salt flat
	{0xFF4864A0, 30}, // sandstone
	{0xFF50708C, 26}, // sandstone scree
	{0xFF50789C, 20}, // clay
	{0xFF4C8A8C, 26}, // dry scrub
	{0xFF84C4E0, 14}, // dune sand
	{0xFF6898B0, 14}, // damp sand
	{0xFF3C8A5C, 22}, // oasis
};
/** Spring: late snow, wet dark soil, fresh grass and flowering meadows. */
const SKindLooks SpringLooks = {
	{0xFFF0ECE8, 12}, // late snow
	{0xFF6A7078, 34}, // rock
	{0xFF5A6068, 26}, // scree
	{0xFF2C4866, 22}, // wet soil
	{0xFF3C9A4C, 26}, // young grass
	{0xFF7CB8CC, 16}, // sand
	{0xFF5C8498, 14}, // wet shore sand
	{0xFF6CA870, 26}, // flowering meadow
};
/** High summer: dry, pale grass and dusty ground. */
const SKindLooks SummerLooks = {
	{0xFFE8ECEC, 10}, // old snow on the peaks
	{0xFF707C84, 34}, // rock
	{0xFF627078, 26}, // scree
	{0xFF44688A, 22}, // dry soil
	{0xFF40907C, 26}, // sunburnt grass
	{0xFF8CD0E4, 16}, // sand
	{0xFF70A0B4, 14}, // shore sand
	{0xFF4CA49C, 22}, // dry meadow
};
/** Volcanic land: ash for snow, black basalt, cinders and scorched scrub. */
const SKindLooks VolcanicLooks = {
	{0xFFA8A8A8, 14}, // ash
	{0xFF383838, 30}, // basalt
	{0xFF40444C, 26}, // cinders
	{0xFF303C4C, 22}, // burnt soil
	{0xFF3C6448, 24}, // scorched scrub
	{0xFF60707C, 16}, // black sand
	{0xFF4C5860, 14}, // wet black sand
	{0xFF447054, 22}, // moss
};
/** Lava pits: glowing lava where the other sets have snow, black rock, slag and ash. */
const SKindLooks LavaPitsLooks = {
	{0xFF1870F0, 24}, // lava
	{0xFF282828, 30}, // black rock
	{0xFF303440, 26}, // slag
	{0xFF283040, 22}, // burnt ground
	{0xFF345040, 24}, // withered scrub
	{0xFF586068, 16}, // ash sand
	{0xFF404C54, 14}, // damp ash
	{0xFF3C5C48, 22}, // moss
};

/** The looks of each ground, in ETerrainLook order. */
const SKindLooks* const Looks[] = {&TemperateLooks, &DesertLooks,   &SpringLooks,
								   &SummerLooks,    &VolcanicLooks, &LavaPitsLooks};

/** An integer hash of a texel, its kind and the tile variant. */
u32 Hash(u32 x, u32 y, u32 salt)
{
	u32 h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
	h ^= h >> 15;
	h *= 0x2C1B3C6Du;
	h ^= h >> 12;
	return h;
}

/** Value noise of period 32 texels, so that the tiles join without seams; -128..127. */
i32 Grain(u32 x, u32 y, u32 salt, u32 cell)
{
	const u32 x0 = (x / cell) * cell;
	const u32 y0 = (y / cell) * cell;
	const u32 fx = x - x0;
	const u32 fy = y - y0;
	auto at = [&](u32 px, u32 py) { return static_cast<i32>(Hash(px & 31, py & 31, salt) & 255) - 128; };
	const i32 top = (at(x0, y0) * static_cast<i32>(cell - fx) + at(x0 + cell, y0) * static_cast<i32>(fx));
	const i32 bottom =
		(at(x0, y0 + cell) * static_cast<i32>(cell - fx) + at(x0 + cell, y0 + cell) * static_cast<i32>(fx));
	return (top * static_cast<i32>(cell - fy) + bottom * static_cast<i32>(fy)) / static_cast<i32>(cell * cell);
}

/** The texel of kind @p kind at (@p x, @p y) of a 32-texel tile. */
u32 KindTexel(const SKindLooks& looks, u32 kind, u32 x, u32 y, u32 variant)
{
	const SKindLook& look = looks[kind];
	const u32 salt = kind * 7 + variant * 131;
	i32 shade = (Grain(x, y, salt, 8) * 2 + Grain(x, y, salt + 1, 4) + Grain(x, y, salt + 2, 2)) / 4;
	shade = shade * look.grain / 64;
	if (kind == eKindRock || kind == eKindScree)
	{
		// Cracks: dark lines where a coarse field crosses zero.
		const i32 crack = Grain(x, y, salt + 3, 16);
		shade -= (crack > -6 && crack < 6) ? 40 : 0;
	}
	if (kind == eKindGrass || kind == eKindMeadow)
	{
		// Blades: single bright texels.
		shade += (Hash(x, y, salt + 4) & 15) == 0 ? 30 : 0;
	}
	u32 out = 0xFF000000u;
	for (u32 c = 0; c < 3; ++c)
	{
		const i32 base = static_cast<i32>((look.colour >> (8 * c)) & 255);
		const i32 value = std::clamp(base + shade, 0, 255);
		out |= static_cast<u32>(value) << (8 * c);
	}
	return out;
}

/** A tile's image: each texel takes the kind of the corner whose bilinear weight, with a little grain, is largest. */
STexSample TileImage(const SKindLooks& looks, u16 code, u32 variant)
{
	constexpr u32 Side = 32;
	const u32 kinds[4] = {static_cast<u32>((code >> 9) & 7), static_cast<u32>((code >> 6) & 7),
						  static_cast<u32>((code >> 3) & 7), static_cast<u32>(code & 7)};
	STexSample tile;
	tile.width = tile.height = Side;
	for (u32 y = 0; y < Side; ++y)
	{
		for (u32 x = 0; x < Side; ++x)
		{
			const i32 u = static_cast<i32>(x * 2 + 1);
			const i32 v = static_cast<i32>(y * 2 + 1);
			const i32 s = static_cast<i32>(Side * 2);
			const i32 weights[4] = {(s - u) * (s - v), u * (s - v), u * v, (s - u) * v};
			i32 perKind[8] = {};
			for (i32 i = 0; i < 4; ++i)
			{
				perKind[kinds[i]] += weights[i];
			}
			const i32 grain = Grain(x, y, 977 + code, 4) * 6;
			u32 best = kinds[0];
			i32 bestWeight = -1;
			for (u32 k = 0; k < 8; ++k)
			{
				const i32 weight = perKind[k] > 0 ? perKind[k] + (k & 1 ? grain : -grain) : -1;
				if (weight > bestWeight)
				{
					bestWeight = weight;
					best = k;
				}
			}
			tile.texels.push_back(KindTexel(looks, best, x, y, variant));
		}
	}
	return tile;
}
} // namespace

const u32 TerrainMinimapColours[8] = {0xFFECF0F4, 0xFF7C766E, 0xFF686058, 0xFF7A5A38,
									  0xFF447A30, 0xFFDCC884, 0xFFA89464, 0xFF7C9A3C};
const u32 DesertMinimapColours[8] = {0xFFF0E8D0, 0xFFA06448, 0xFF8C7050, 0xFF9C7850,
									 0xFF8C8A4C, 0xFFE0C484, 0xFFB09868, 0xFF5C8A3C};

const u32 (&TerrainLookMinimapColours(ETerrainLook look))[8]
{
	static const u32 Spring[8] = {0xFFE8ECF0, 0xFF78706A, 0xFF686058, 0xFF66482C,
								  0xFF4C9A3C, 0xFFCCB87C, 0xFF98845C, 0xFF70A86C};
	static const u32 Summer[8] = {0xFFECECE8, 0xFF847C70, 0xFF787062, 0xFF8A6844,
								  0xFF7C9040, 0xFFE4D08C, 0xFFB4A070, 0xFF9CA44C};
	static const u32 Volcanic[8] = {0xFFA8A8A8, 0xFF383838, 0xFF4C4440, 0xFF4C3C30,
									0xFF48643C, 0xFF7C7060, 0xFF60584C, 0xFF547044};
	static const u32 LavaPits[8] = {0xFFF07018, 0xFF282828, 0xFF403430, 0xFF403028,
									0xFF405034, 0xFF686058, 0xFF544C40, 0xFF485C3C};
	using SColours = u32[8];
	static const SColours* const Colours[] = {
		&TerrainMinimapColours, &DesertMinimapColours, &Spring, &Summer, &Volcanic, &LavaPits};
	return *Colours[static_cast<size_t>(look)];
}

/** The tiles of the set: each kind alone twice, then every pair of kinds in the four ways two kinds share a cell. */
std::vector<u16> TerrainTileCodes()
{
	std::vector<u16> codes;
	for (u32 k = 0; k < 8; ++k)
	{
		codes.push_back(TileCorners(k, k, k, k));
		codes.push_back(TileCorners(k, k, k, k));
	}
	for (u32 a = 0; a < 8; ++a)
	{
		for (u32 b = a + 1; b < 8; ++b)
		{
			codes.push_back(TileCorners(a, a, a, b)); // one corner of b
			codes.push_back(TileCorners(a, a, b, b)); // one side each
			codes.push_back(TileCorners(a, b, a, b)); // opposite corners
			codes.push_back(TileCorners(a, b, b, b)); // one corner of a
		}
	}
	return codes;
}

std::vector<u8> EncodeTerrainTileTexture(ETerrainLook look)
{
	const SKindLooks& looks = *Looks[static_cast<size_t>(look)];
	std::vector<STexSample> tiles;
	const std::vector<u16> codes = TerrainTileCodes();
	for (size_t i = 0; i < codes.size(); ++i)
	{
		// The second tile of each lone kind is its variant.
		tiles.push_back(TileImage(looks, codes[i], i < 16 ? static_cast<u32>(i & 1) : 0));
	}
	return EncodeTexFile(tiles, static_cast<u32>(tiles.size()), 1, 1);
}
