// The textures of the sample models, drawn texel by texel: each side's armour plates with their damage images, each
// side's emblem in the eight side colours by damage, and the shared lit windows, tracks, metal, glow, concrete, rock,
// solar cells and glass.
#include "databuilder/ModelTextures.h"

#include "databuilder/DataSet.h"
#include "databuilder/ModelShapes.h"
#include "databuilder/TextureSamples.h"

#include <cstdlib>
#include <string>

namespace
{
/** BlankModelImage flags: graded alpha, u scrolling in 64 and in 4 steps, self-lit. */
constexpr u32 TexFlagScroll64 = 0x100;
constexpr u32 TexFlagScroll4 = 0x200;
constexpr u32 TexFlagSelfLit = 0x400;
/** Damage images of the hull and emblem textures: the damage level (0..15) picks one of four. */
constexpr u32 ModelDamageImages = 4;
/** Side-colour images of the emblems: the owner's colour index (modulo 8) picks one. */
constexpr u32 ModelColourImages = 8;

/** An opaque texel of red, green and blue. */
constexpr u32 TexelRgb(u32 r, u32 g, u32 b)
{
	return 0xFF000000u | b << 16 | g << 8 | r;
}

/** @p colour with each channel scaled by @p percent (kept in 0..255), alpha kept. */
u32 TexelShade(u32 colour, int percent)
{
	u32 out = colour & 0xFF000000u;
	for (u32 shift = 0; shift < 24; shift += 8)
	{
		const int channel = static_cast<int>((colour >> shift) & 0xFF) * percent / 100;
		out |= static_cast<u32>(channel < 0 ? 0 : channel > 255 ? 255 : channel) << shift;
	}
	return out;
}

/** A mix of @p a and @p b, @p weight of 256 toward b. */
u32 TexelMix(u32 a, u32 b, u32 weight)
{
	u32 out = 0;
	for (u32 shift = 0; shift < 32; shift += 8)
	{
		const u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
		out |= ((ca * (256 - weight) + cb * weight) / 256) << shift;
	}
	return out;
}

/** A texel noise value 0..99 of (x, y) and @p seed, the same on every machine. */
int TexelNoise(u32 x, u32 y, u32 seed)
{
	u32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	return static_cast<int>((h ^ (h >> 16)) % 100u);
}

/** A smooth noise 0..99: the mean of the noise of the 4 x 4 texel block and its neighbours. */
int TexelBlockNoise(u32 x, u32 y, u32 seed)
{
	const u32 bx = x / 4, by = y / 4;
	return (2 * TexelNoise(bx, by, seed) + TexelNoise(bx + 1, by, seed) + TexelNoise(bx, by + 1, seed)) / 4;
}

STexSample BlankModelImage(u32 side, u32 flags)
{
	STexSample image;
	image.width = image.height = side;
	image.flags = flags;
	image.texels.resize(side * side);
	return image;
}

/** ScorchImage marks of damage image @p level (0 none .. 3 heavy) over an image. */
void ScorchImage(STexSample& image, u32 level, u32 seed)
{
	if (level == 0)
	{
		return;
	}
	for (u32 y = 0; y < image.height; ++y)
	{
		for (u32 x = 0; x < image.width; ++x)
		{
			const int n = TexelBlockNoise(x, y, seed);
			u32& texel = image.texels[y * image.width + x];
			if (n < static_cast<int>(level) * 14)
			{
				texel = TexelMix(texel, TexelRgb(30, 24, 20), 200);
			}
			else if (n < static_cast<int>(level) * 14 + 6)
			{
				texel = TexelMix(texel, TexelRgb(70, 50, 30), 120);
			}
		}
	}
}

/** The armour plates of a side: seams every 16 texels, rivets, a faint grain; darker lower plates. */
STexSample HullImage(u32 colour, u32 seed)
{
	STexSample image = BlankModelImage(64, 0);
	for (u32 y = 0; y < 64; ++y)
	{
		for (u32 x = 0; x < 64; ++x)
		{
			int percent = 92 + TexelNoise(x, y, seed) / 12;
			if (y % 16 == 0 || (x + (y / 16) * 8) % 32 == 0)
			{
				percent = 55; // seam
			}
			else if (y % 16 == 1)
			{
				percent = 115; // the lit edge below a seam
			}
			else if ((x + (y / 16) * 8) % 32 == 3 && y % 16 == 3)
			{
				percent = 130; // rivet
			}
			image.texels[y * 64 + x] = TexelShade(colour, percent);
		}
	}
	return image;
}

/** The emblem of @p sideKind (0 neutral, 1..3 the sides) on the side colour, with a dark rim. */
STexSample MarkImage(u32 sideKind, u32 colour)
{
	STexSample image = BlankModelImage(32, 0);
	for (u32 y = 0; y < 32; ++y)
	{
		for (u32 x = 0; x < 32; ++x)
		{
			const int dx = static_cast<int>(x) * 2 - 31,
					  dy = static_cast<int>(y) * 2 - 31; // half texels from the middle
			const int r2 = dx * dx + dy * dy;
			bool emblem = false;
			switch (sideKind)
			{
			case 1: // a diamond
				emblem = std::abs(dx) + std::abs(dy) < 18;
				break;
			case 2: // two bars
				emblem = std::abs(dx) < 22 && (std::abs(dy - 9) < 5 || std::abs(dy + 9) < 5);
				break;
			case 3: // a ring
				emblem = r2 > 12 * 12 && r2 < 20 * 20;
				break;
			default:
				break;
			}
			const bool rim = x < 2 || y < 2 || x > 29 || y > 29;
			u32 texel = rim      ? TexelShade(colour, 35)
						: emblem ? TexelRgb(235, 235, 225)
								 : TexelShade(colour, 88 + TexelNoise(x, y, 5) / 8);
			image.texels[y * 32 + x] = texel;
		}
	}
	return image;
}

/** Windows in rows on a dark wall, most of them lit. */
STexSample WindowsImage()
{
	STexSample image = BlankModelImage(64, TexFlagSelfLit);
	for (u32 y = 0; y < 64; ++y)
	{
		for (u32 x = 0; x < 64; ++x)
		{
			const bool window = x % 16 >= 3 && x % 16 < 13 && y % 16 >= 4 && y % 16 < 12;
			const bool lit = TexelNoise(x / 16, y / 16, 9) < 75;
			u32 texel = TexelShade(TexelRgb(52, 56, 62), 90 + TexelNoise(x, y, 3) / 10);
			if (window)
			{
				texel = lit ? TexelShade(TexelRgb(255, 214, 120), 85 + (y % 16) * 3) : TexelRgb(40, 60, 80);
			}
			image.texels[y * 64 + x] = texel;
		}
	}
	return image;
}

/** Track links across u: a light bar every 8 texels with guide teeth in the middle. */
STexSample TracksImage()
{
	STexSample image = BlankModelImage(32, TexFlagScroll4);
	for (u32 y = 0; y < 32; ++y)
	{
		for (u32 x = 0; x < 32; ++x)
		{
			u32 texel = TexelRgb(38, 38, 36);
			if (x % 8 < 3)
			{
				texel = TexelRgb(92, 90, 84);
			}
			if (y % 16 >= 7 && y % 16 < 9 && x % 8 == 5)
			{
				texel = TexelRgb(130, 128, 120);
			}
			image.texels[y * 32 + x] = TexelShade(texel, 90 + TexelNoise(x, y, 4) / 5);
		}
	}
	return image;
}

/** A plain material: @p colour with a grain of @p grain percent and streaks along u when @p streaks. */
STexSample PlainModelImage(u32 side, u32 colour, int grain, bool streaks, u32 seed, u32 flags = 0)
{
	STexSample image = BlankModelImage(side, flags);
	for (u32 y = 0; y < side; ++y)
	{
		for (u32 x = 0; x < side; ++x)
		{
			int percent = 100 - grain / 2 + TexelNoise(streaks ? 0 : x, y, seed) * grain / 100;
			image.texels[y * side + x] = TexelShade(colour, percent);
		}
	}
	return image;
}

/** Concrete slabs of 32 texels with dark joints. */
STexSample ConcreteImage()
{
	STexSample image = PlainModelImage(64, TexelRgb(160, 158, 150), 16, false, 6);
	for (u32 i = 0; i < 64 * 64; ++i)
	{
		const u32 x = i % 64, y = i / 64;
		if (x % 32 == 0 || y % 32 == 0)
		{
			image.texels[i] = TexelShade(image.texels[i], 60);
		}
	}
	return image;
}

/** Bands of cyan light along u: scrolled, they flow. */
STexSample GlowImage()
{
	STexSample image = BlankModelImage(32, TexFlagSelfLit | TexFlagScroll64);
	for (u32 y = 0; y < 32; ++y)
	{
		for (u32 x = 0; x < 32; ++x)
		{
			const int wave = static_cast<int>((x * 8) % 64);
			const int level = wave < 32 ? wave : 63 - wave;
			image.texels[y * 32 + x] =
				TexelRgb(80 + 4 * static_cast<u32>(level), 200 + static_cast<u32>(level) * 3 / 2, 255);
		}
	}
	return image;
}

/** Dark blue solar cells in a light grid. */
STexSample SolarImage()
{
	STexSample image = BlankModelImage(32, 0);
	for (u32 y = 0; y < 32; ++y)
	{
		for (u32 x = 0; x < 32; ++x)
		{
			const bool grid = x % 8 == 0 || y % 8 == 0;
			image.texels[y * 32 + x] =
				grid ? TexelRgb(180, 180, 190) : TexelShade(TexelRgb(30, 50, 120), 85 + (x % 8 + y % 8) * 3);
		}
	}
	return image;
}

void WriteModelTexture(CDataSet& data, EModelTexture texture, const std::string& side,
					   const std::vector<STexSample>& images, u32 b, u32 c)
{
	data.WriteLoose("Textures\\" + ModelTextureName(texture, side), SHeaderFields{}, EncodeTexFile(images, 1, b, c),
					false);
}
} // namespace

void AddModelTextures(CDataSet& data)
{
	const struct
	{
		const char* side;
		u32 kind;
		u32 colour;
	} sides[] = {{"", 0, TexelRgb(128, 128, 120)},
				 {"RIR", 1, TexelRgb(90, 100, 60)},
				 {"ED", 2, TexelRgb(112, 122, 136)},
				 {"LC", 3, TexelRgb(200, 188, 156)}};
	for (const auto& side : sides)
	{
		// Images in the file's order: the damage image runs fastest, then the colour.
		std::vector<STexSample> hull;
		for (u32 damage = 0; damage < ModelDamageImages; ++damage)
		{
			hull.push_back(HullImage(side.colour, side.kind + 1));
			ScorchImage(hull.back(), damage, 11);
		}
		WriteModelTexture(data, eTexHull, side.side, hull, 1, ModelDamageImages);
		std::vector<STexSample> marks;
		for (u32 colour = 0; colour < ModelColourImages; ++colour)
		{
			for (u32 damage = 0; damage < ModelDamageImages; ++damage)
			{
				marks.push_back(MarkImage(side.kind, SampleSideColours[colour]));
				ScorchImage(marks.back(), damage, 12);
			}
		}
		WriteModelTexture(data, eTexMark, side.side, marks, ModelColourImages, ModelDamageImages);
	}
	WriteModelTexture(data, eTexWindows, "", {WindowsImage()}, 1, 1);
	WriteModelTexture(data, eTexTracks, "", {TracksImage()}, 1, 1);
	WriteModelTexture(data, eTexMetal, "", {PlainModelImage(32, TexelRgb(78, 82, 88), 14, true, 7)}, 1, 1);
	WriteModelTexture(data, eTexGlow, "", {GlowImage()}, 1, 1);
	WriteModelTexture(data, eTexConcrete, "", {ConcreteImage()}, 1, 1);
	WriteModelTexture(data, eTexRock, "", {PlainModelImage(32, TexelRgb(120, 108, 92), 40, false, 8)}, 1, 1);
	WriteModelTexture(data, eTexSolar, "", {SolarImage()}, 1, 1);
	WriteModelTexture(data, eTexGlass, "", {PlainModelImage(32, TexelRgb(40, 80, 96), 20, true, 10)}, 1, 1);
	WriteModelTexture(data, eTexFoliage, "", {PlainModelImage(32, TexelRgb(46, 104, 42), 36, false, 11)}, 1, 1);
}
