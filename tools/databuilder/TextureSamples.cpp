#include "databuilder/TextureSamples.h"

#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"

#include <iterator>
#include <string>

namespace
{
constexpr u32 TexMagic = 0x00584554; // "TEX" and a zero byte
constexpr u32 TexVersion = 1;
constexpr u32 FlagPixels = 0x2;
constexpr u32 FlagWidth = 0x1000000;
constexpr u32 FlagHeight = 0x2000000;
constexpr u32 FlagExtraWord1 = 0x10000; ///< and the three bits above it: the image's optional words
constexpr u32 FlagCountB = 0x10000000;
constexpr u32 FlagCountC = 0x40000000;
constexpr u32 FlagCountA = 0x80000000;
constexpr u32 FormatRgba = 0x8888;

void AppendBody(std::vector<u8>& file, const STexSample& image)
{
	AppendU32(file, FormatRgba);
	AppendU32(file, image.width);
	AppendU32(file, image.height);
	for (const u32 word : image.extraWords)
	{
		AppendU32(file, word);
	}
	for (u32 i = 0; i < image.width * image.height; ++i)
	{
		AppendU32(file, i < image.texels.size() ? image.texels[i] : 0);
	}
}

u32 BodyFlags(const STexSample& image)
{
	u32 extra = 0;
	for (size_t i = 0; i < image.extraWords.size(); ++i)
	{
		extra |= FlagExtraWord1 << i;
	}
	return image.flags | extra | FlagPixels | FlagWidth | FlagHeight;
}

/** A square of @p side texels in @p colour with a one-texel frame in @p edge. */
STexSample FramedSquare(u32 side, u32 colour, u32 edge, u32 flags = 0)
{
	STexSample image;
	image.width = image.height = side;
	image.flags = flags;
	image.texels.resize(side * side);
	for (u32 y = 0; y < side; ++y)
	{
		for (u32 x = 0; x < side; ++x)
		{
			const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
			image.texels[y * side + x] = border ? edge : colour;
		}
	}
	return image;
}

/**
 * The ore of a resource field: nuggets of gold with darker rims scattered over a clear ground, so that the land shows
 * between them, and a clear border (the overlay clamps its texture coordinates to the edge when a field is thin).
 */
STexSample ResourceOre(u32 side)
{
	STexSample image;
	image.width = image.height = side;
	image.flags = 0x10;
	image.texels.assign(side * side, 0x00000000u);
	// Nugget centres on a jittered grid of 8 texels, each of radius 2 or 3 texels.
	for (u32 gy = 1; gy + 1 < side / 8; ++gy)
	{
		for (u32 gx = 1; gx + 1 < side / 8; ++gx)
		{
			const u32 hash = (gx * 73856093u) ^ (gy * 19349663u);
			const i32 cx = static_cast<i32>(gx * 8 + hash % 5);
			const i32 cy = static_cast<i32>(gy * 8 + (hash >> 8) % 5);
			const i32 radius = 2 + static_cast<i32>((hash >> 16) % 2);
			for (i32 dy = -radius; dy <= radius; ++dy)
			{
				for (i32 dx = -radius; dx <= radius; ++dx)
				{
					const i32 d2 = dx * dx + dy * dy;
					if (d2 > radius * radius + 1)
					{
						continue;
					}
					// Bright gold in the middle, ochre towards the rim, a dark edge below and right.
					const bool shadow = dx + dy >= radius;
					const u32 colour = shadow ? 0xFF104070u : d2 <= 2 ? 0xFF60E8FFu : 0xFF20A8E0u;
					image.texels[static_cast<u32>(cy + dy) * side + static_cast<u32>(cx + dx)] = colour;
				}
			}
		}
	}
	return image;
}

/** A checkerboard of 8-texel squares in two colours. */
STexSample Checker(u32 side, u32 first, u32 second, u32 flags = 0)
{
	STexSample image;
	image.width = image.height = side;
	image.flags = flags;
	image.texels.resize(side * side);
	for (u32 y = 0; y < side; ++y)
	{
		for (u32 x = 0; x < side; ++x)
		{
			image.texels[y * side + x] = ((x / 8 + y / 8) & 1) ? second : first;
		}
	}
	return image;
}

/** @p count framed squares whose colours step through @p colours. */
std::vector<STexSample> Series(u32 count, u32 side, const u32* colours, u32 colourCount, u32 flags = 0)
{
	std::vector<STexSample> images;
	for (u32 i = 0; i < count; ++i)
	{
		images.push_back(FramedSquare(side, colours[i % colourCount], 0xFF000000, flags));
	}
	return images;
}

const u32* const SideColours = SampleSideColours;

/** A texel from its channels (the files keep red in the low byte). */
constexpr u32 Texel(u32 r, u32 g, u32 b, u32 a = 255)
{
	return a << 24 | b << 16 | g << 8 | r;
}

/** The channels of @p from and @p to mixed, @p f of 256 parts towards @p to. */
u32 MixTexel(u32 from, u32 to, u32 f)
{
	u32 mixed = 0;
	for (u32 shift = 0; shift < 32; shift += 8)
	{
		const u32 a = from >> shift & 0xFF;
		const u32 b = to >> shift & 0xFF;
		mixed |= ((a * (256 - f) + b * f) / 256) << shift;
	}
	return mixed;
}

/**
 * The atlas of the status bars over selected units, 64 x 64 texels with graded alpha, in the rows the bars read:
 * experience stars (one in each 8 texels across) and ammunition rounds (one in each 8 texels) in the top quarters;
 * the hit points' fill, red on the left through yellow to green on the right, so that a bar that shrinks turns red;
 * the shield's blue fill; the temperature's orange to red fill in the left half and the electronics' violet in the
 * right half; and in the bottom rows' right half the dark, half clear ground of the bars' empty part.
 */
STexSample StatusBarAtlas()
{
	constexpr u32 Side = 64;
	STexSample image;
	image.width = image.height = Side;
	image.flags = 0x20;
	image.texels.assign(Side * Side, 0u);
	const auto put = [&](u32 x, u32 y, u32 texel) { image.texels[y * Side + x] = texel; };
	for (u32 y = 0; y < Side; ++y)
	{
		for (u32 x = 0; x < Side; ++x)
		{
			const u32 cx = x % 8;
			const u32 cy = y % 16;
			if (y < 16)
			{
				// A gold diamond in each cell of 8 texels, its rim darker.
				const i32 dx = static_cast<i32>(cx) * 2 - 7, dy = static_cast<i32>(cy) - 8;
				const i32 d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
				if (d <= 7)
				{
					put(x, y, d >= 6 ? Texel(150, 90, 0) : Texel(255, 210, 40));
				}
			}
			else if (y < 32)
			{
				// A round in each cell: six texels of brass, two clear between.
				if (cx >= 1 && cx <= 6 && cy >= 2 && cy <= 13)
				{
					put(x, y, cx == 1 || cx == 6 ? Texel(160, 110, 20) : Texel(250, 200, 60));
				}
			}
			else if (y < 41)
			{
				const u32 f = x * 512 / (Side - 1);
				put(x, y,
					f < 256 ? MixTexel(Texel(230, 30, 20), Texel(240, 220, 30), f)
							: MixTexel(Texel(240, 220, 30), Texel(40, 220, 40), f - 256 > 255 ? 255 : f - 256));
			}
			else if (y < 48)
			{
				put(x, y, Texel(60, 150, 255));
			}
			else if (y < 57)
			{
				put(x, y,
					x < Side / 2 ? MixTexel(Texel(255, 170, 40), Texel(230, 30, 10), x * 256 / (Side / 2))
								 : Texel(190, 80, 240));
			}
			else if (x >= Side / 2)
			{
				put(x, y, Texel(16, 16, 16, 176));
			}
		}
	}
	return image;
}

/**
 * The symbols that the order markers paint on map cells, one image of 32 x 32 texels with graded alpha per frame
 * (frames 0 to 63): areas (a dragged selection, ranges, accepted and refused cells of a command, bridges and tunnels)
 * as a light, half clear tint that lets the land show, so that a rectangle of them reads as one translucent field;
 * targets as rings with a cross, green where units go and red where they fire; the direction arrows of a building
 * pointing the way they name on the map.
 */
std::vector<STexSample> MarkerSymbols()
{
	constexpr u32 Side = 32;
	constexpr u32 Green = Texel(60, 230, 80), Red = Texel(240, 50, 40), Yellow = Texel(240, 220, 60),
				  Blue = Texel(70, 140, 255), Cyan = Texel(60, 220, 230), Grey = Texel(200, 200, 200);
	const auto tint = [](u32 colour, u32 alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; };
	const auto area = [&](u32 colour)
	{
		STexSample image;
		image.width = image.height = Side;
		image.flags = 0x20;
		image.texels.assign(Side * Side, tint(colour, 72));
		return image;
	};
	// A ring of radius 11 with a cross through its middle and a dot in it.
	const auto target = [&](u32 colour)
	{
		STexSample image = area(colour);
		image.texels.assign(Side * Side, 0u);
		for (u32 y = 0; y < Side; ++y)
		{
			for (u32 x = 0; x < Side; ++x)
			{
				const i32 dx = static_cast<i32>(2 * x) - 31, dy = static_cast<i32>(2 * y) - 31;
				const i32 d2 = dx * dx + dy * dy;
				const bool ring = d2 >= 18 * 18 && d2 <= 24 * 24;
				const bool cross = (dx >= -3 && dx <= 3 && (dy < -8 || dy > 8) && d2 <= 29 * 29) ||
								   (dy >= -3 && dy <= 3 && (dx < -8 || dx > 8) && d2 <= 29 * 29);
				const bool dot = d2 <= 5 * 5;
				if (ring || cross || dot)
				{
					image.texels[y * Side + x] = colour;
				}
				else if (d2 <= 26 * 26 && (d2 >= 16 * 16 || d2 <= 7 * 7))
				{
					image.texels[y * Side + x] = Texel(0, 0, 0, 160); // a dark rim, for light ground
				}
			}
		}
		return image;
	};
	// An arrow across the cell; its texture rows run along the map's x and its columns along the map's y.
	const auto arrow = [&](i32 towardsX, i32 towardsY)
	{
		STexSample image = area(Yellow);
		image.texels.assign(Side * Side, 0u);
		for (u32 row = 0; row < Side; ++row)
		{
			for (u32 column = 0; column < Side; ++column)
			{
				// Along: how far the texel lies in the arrow's direction; across: how far beside its shaft.
				const i32 mx = static_cast<i32>(2 * row) - 31, my = static_cast<i32>(2 * column) - 31;
				const i32 along = mx * towardsX + my * towardsY;
				const i32 across = mx * towardsY - my * towardsX;
				const i32 side = across < 0 ? -across : across;
				const bool head = along >= 2 && along <= 26 && side <= 26 - along;
				const bool shaft = along > -26 && along < 2 && side <= 7;
				if (head || shaft)
				{
					image.texels[row * Side + column] = Yellow;
				}
			}
		}
		return image;
	};
	std::vector<STexSample> images;
	for (u32 frame = 0; frame < 64; ++frame)
	{
		switch (frame)
		{
		case 0:
			images.push_back(area(Texel(150, 255, 150)));
			break;
		case 1:
			images.push_back(area(Yellow));
			break;
		case 2:
			images.push_back(area(Cyan));
			break;
		case 3:
			images.push_back(target(Red));
			break;
		case 4:
			images.push_back(area(Blue));
			break;
		case 5:
			images.push_back(area(Yellow));
			break;
		case 6:
			images.push_back(target(Green));
			break;
		case 7:
			images.push_back(target(Yellow));
			break;
		case 20:
			images.push_back(arrow(0, -1));
			break;
		case 21:
			images.push_back(arrow(1, 0));
			break;
		case 22:
			images.push_back(arrow(0, 1));
			break;
		case 23:
			images.push_back(arrow(-1, 0));
			break;
		case 8:
		case 15:
		case 17:
		case 19:
		case 26:
		case 63:
			images.push_back(area(Red));
			break;
		case 10:
		case 25:
			images.push_back(area(Yellow));
			break;
		case 12:
		case 13:
		case 61:
			images.push_back(area(frame == 13 ? Blue : Cyan));
			break;
		case 9:
		case 11:
		case 14:
		case 16:
		case 18:
		case 24:
		case 27:
			images.push_back(area(Green));
			break;
		default:
			images.push_back(area(Grey));
			break;
		}
	}
	return images;
}

/**
 * The light of a head lamp. The cone is drawn with the lamp at texel (1, 0), the top right corner, and its far edge
 * on the line from (-0.25, 0.25) to (0.75, 1.25), clamped: white that fades out along the cone and towards its
 * sides, in colour and alpha alike, so that it lights the ground whether it is added or blended.
 */
STexSample HeadLightCone()
{
	constexpr u32 Side = 64;
	STexSample image;
	image.width = image.height = Side;
	image.flags = 0x20;
	image.texels.resize(Side * Side);
	for (u32 y = 0; y < Side; ++y)
	{
		for (u32 x = 0; x < Side; ++x)
		{
			// Along the cone from the lamp (0) to its far edge (1); across it from the axis (0) to a side (1).
			const float u = (x + 0.5f) / Side, v = (y + 0.5f) / Side;
			const float along = ((1.0f - u) + v) / 1.5f;
			const float beside = (1.0f - u) - v;
			float across = along > 0.0f ? beside / (along * 1.5f) * 1.5f : 1.0f;
			across = across < 0.0f ? -across : across;
			float light = (1.0f - along) * (1.0f - across * across);
			light = light < 0.0f ? 0.0f : light > 1.0f ? 1.0f : light;
			const u32 level = static_cast<u32>(light * 255.0f + 0.5f);
			image.texels[y * Side + x] = Texel(level, level, level, level);
		}
	}
	return image;
}

/** A round glow: white in the middle, fading to clear at the edge, in colour and alpha alike. */
STexSample Glow(u32 side)
{
	STexSample image;
	image.width = image.height = side;
	image.flags = 0x20;
	image.texels.resize(side * side);
	for (u32 y = 0; y < side; ++y)
	{
		for (u32 x = 0; x < side; ++x)
		{
			const float dx = (x + 0.5f) / side * 2.0f - 1.0f, dy = (y + 0.5f) / side * 2.0f - 1.0f;
			float light = 1.0f - (dx * dx + dy * dy);
			light = light < 0.0f ? 0.0f : light * light;
			const u32 level = static_cast<u32>(light * 255.0f + 0.5f);
			image.texels[y * side + x] = Texel(level, level, level, level);
		}
	}
	return image;
}

/** The pointer arrow from its tip down, the tip on the left: 'X' edge, '#' fill, '.' clear. */
constexpr const char* ArrowRows[] = {
	"X...........", "XX..........", "X#X.........", "X##X........", "X###X.......", "X####X......",
	"X#####X.....", "X######X....", "X#######X...", "X########X..", "X#####XXXXX.", "X##X##X.....",
	"X#X.X##X....", "XX..X##X....", "X....X##X...", ".....X##X...", "......XX....",
};

/**
 * @p count cursor images, each 2 x 2 animation frames of @p side texels, every frame the pointer arrow filled with a
 * colour that steps through @p colours by image. The cursor draws an image's first row at the bottom, so the arrow's
 * rows go in from the bottom up. A clear texel on the frame's left and top keeps a frame's edge clear of its
 * neighbour's arrow where the picture is filtered; the image record's hot spot (one texel from the left, one from
 * the top) is the arrow's tip.
 */
std::vector<STexSample> Arrows(u32 count, u32 side, const u32* colours, u32 colourCount, u32 flags)
{
	std::vector<STexSample> images;
	const u32 width = 2 * side;
	for (u32 i = 0; i < count; ++i)
	{
		STexSample image;
		image.width = image.height = width;
		image.flags = flags;
		image.extraWords = {1, 1, 0, 0};
		image.texels.assign(width * width, 0x00000000);
		for (u32 frame = 0; frame < 4; ++frame)
		{
			const u32 left = (frame & 1) * side + 1;
			const u32 tipRow = (frame >> 1) * side + side - 2;
			for (u32 y = 0; y < std::size(ArrowRows) && y + 2 < side; ++y)
			{
				for (u32 x = 0; ArrowRows[y][x] != '\0' && x + 2 < side; ++x)
				{
					const char c = ArrowRows[y][x];
					image.texels[(tipRow - y) * width + left + x] = c == 'X'   ? 0xFF000000
																	: c == '#' ? colours[i % colourCount]
																			   : 0x00000000;
				}
			}
		}
		images.push_back(std::move(image));
	}
	return images;
}

/** A colour between @p from and @p to, @p step of @p steps (per channel, alpha opaque). */
u32 Blend(u32 from, u32 to, u32 step, u32 steps)
{
	u32 colour = 0xFF000000;
	for (u32 shift = 0; shift < 24; shift += 8)
	{
		const u32 a = (from >> shift) & 0xFF;
		const u32 b = (to >> shift) & 0xFF;
		colour |= ((a * (steps - step) + b * step) / steps) << shift;
	}
	return colour;
}

/**
 * The minimap's palette: 1024 colours in a 32 x 32 image. Heights above and below the sea and water depths by band
 * (twice, the second set paler), resources by amount, the cell kinds, tunnels, the background, water by land kind
 * and the eight terrain colours.
 */
STexSample MinimapLegend()
{
	STexSample image;
	image.width = image.height = 32;
	image.texels.resize(1024);
	for (u32 band = 0; band < 128; ++band)
	{
		for (u32 set = 0; set < 2; ++set)
		{
			const u32 base = set * 384;
			const u32 pale = set ? 0xFF404040 : 0xFF000000;
			image.texels[base + band] = Blend(0xFF208020, 0xFFE0E0E0, band, 127) | pale;
			image.texels[base + 128 + band] = Blend(0xFF206040, 0xFF102010, band, 127) | pale;
			image.texels[base + 256 + band] = Blend(0xFFE08040, 0xFF400000, band, 127) | pale;
		}
		image.texels[768 + band] = Blend(0xFF004060, 0xFF00E0FF, band, 127);
	}
	image.texels[895] = 0xFF80FFFF;
	const u32 kinds[16] = {0xFF307030, 0xFF408040, 0xFF206020, 0xFF505050, 0xFF707070, 0xFF4080A0,
						   0xFF80C0C0, 0xFF303030, 0xFFC06020, 0xFFA04010, 0xFF802000, 0xFF909090,
						   0xFF606000, 0xFF006060, 0xFF600060, 0xFF000000};
	for (u32 kind = 0; kind < 16; ++kind)
	{
		image.texels[896 + kind] = kinds[kind];
	}
	image.texels[912] = 0xFF80A0C0; // open tunnel
	image.texels[913] = 0xFF202020; // rock
	image.texels[914] = 0xFF000000; // background
	image.texels[1013] = 0xFFC06020;
	image.texels[1014] = 0xFFA08020;
	image.texels[1015] = 0xFF0040FF; // lava land
	for (u32 code = 0; code < 8; ++code)
	{
		image.texels[1016 + code] = Blend(0xFF206020, 0xFF80C0E0, code, 7);
	}
	return image;
}

/** The side colours: 4 x 32 texels, a row of four shades (full, three quarters, half, dark) per colour index. */
STexSample MinimapSideColours()
{
	STexSample image;
	image.width = 4;
	image.height = 32;
	for (u32 index = 0; index < 32; ++index)
	{
		const u32 colour = SideColours[index % 8];
		for (u32 shade = 0; shade < 4; ++shade)
		{
			image.texels.push_back(Blend(colour, 0xFF000000, shade, 5));
		}
	}
	return image;
}

void WriteTex(CDataSet& data, const std::string& name, const std::vector<STexSample>& images, u32 a, u32 b, u32 c)
{
	data.WriteLoose(name, SHeaderFields{}, EncodeTexFile(images, a, b, c), false);
}

/**
 * A side's banner, @p scale times 32 texels a side: a dark frame around a field in the side's colour that carries the
 * side's emblem in gold, clear of the middle: a bar down the left (side 1), a square in the upper left (side 2), a bar
 * across the top (side 3).
 */
STexSample SideBanner(u32 side, u32 scale)
{
	constexpr u32 BannerSideTexels = 32;
	constexpr u32 Fields[3] = {0xFF2030C0, 0xFFC04020, 0xFF30A040};
	constexpr u32 Frame = 0xFF101010;
	constexpr u32 Gold = 0xFF30C0E0;
	STexSample image;
	image.width = image.height = BannerSideTexels * scale;
	image.texels.resize(image.width * image.height);
	for (u32 y = 0; y < image.height; ++y)
	{
		for (u32 x = 0; x < image.width; ++x)
		{
			// Banner coordinates 0..31, whatever the scale.
			const u32 bx = x / scale;
			const u32 by = y / scale;
			const bool frame = bx < 2 || by < 2 || bx >= BannerSideTexels - 2 || by >= BannerSideTexels - 2;
			const bool emblem = side == 1   ? bx >= 5 && bx < 10 && by >= 5 && by < 27
								: side == 2 ? bx >= 5 && bx < 12 && by >= 5 && by < 12
											: bx >= 5 && bx < 27 && by >= 5 && by < 10;
			image.texels[y * image.width + x] = frame ? Frame : emblem ? Gold : Fields[side - 1];
		}
	}
	return image;
}
} // namespace

const u32 SampleSideColours[8] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF00FFFF,
								  0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF, 0xFF808080};

std::vector<u8> EncodeTexFile(const std::vector<STexSample>& images, u32 a, u32 b, u32 c)
{
	u32 counts = 0;
	counts |= a != 1 ? FlagCountA : 0;
	counts |= c != 1 ? FlagCountC : 0;
	counts |= b != 1 ? FlagCountB : 0;
	const bool single = images.size() == 1;
	std::vector<u8> file;
	AppendU32(file, TexMagic);
	AppendU32(file, TexVersion);
	AppendU32(file, counts | (single ? BodyFlags(images[0]) : FlagPixels));
	if (a != 1)
	{
		AppendU32(file, a);
	}
	if (c != 1)
	{
		AppendU32(file, c);
	}
	if (b != 1)
	{
		AppendU32(file, b);
	}
	for (const STexSample& image : images)
	{
		if (!single)
		{
			AppendU32(file, TexMagic);
			AppendU32(file, TexVersion);
			AppendU32(file, BodyFlags(image));
		}
		AppendBody(file, image);
	}
	return file;
}

const char* const TunnelsText = R"(// Tunnel profiles: offset, height, texture v, brightness, opacity per point.
Tunnels
{
Tunnel 0
{
Point 0,-0.1,0,0,1,1
Point 1,-0.15,0.4,0.25,0.9,1
Point 2,-0.15,0.8,0.5,0.8,0.8
Point 3,-0.1,1.2,0.75,0.7,0.6
Point 4,0,1.5,1,0.6,0.4
Point 5,0.1,1.6,1,0.5,0.2
Light1 0,0,0.4,0.3,0.1
}
Tunnel 1
{
Point 0,-0.2,0,0,1,1
Point 3,-0.3,1,0.6,0.8,0.5
Light2 0,0,0.1,0.2,0.5
}
Tunnel 2
{
Light1 0,0,0.5,0.5,0.5
Light2 0,0,0.2,0.2,0.2
}
// Types 3..6 are not given: they copy type 2.
Tunnel 7
{
Point 0,-0.25,0,0,1,1
Point 1,-0.25,1,1,1,1
}
}
)";

void AddTextureSamples(CDataSet& data)
{
	constexpr u32 Magenta = 0xFFFF00FF;
	constexpr u32 Black = 0xFF000000;
	WriteTex(data, "Textures\\Default.tex", {Checker(32, Magenta, Black)}, 1, 1, 1);
	WriteTex(data, "Textures\\SideColor.tex", Series(8, 8, SideColours, 8), 8, 1, 1);
	WriteTex(data, "Textures\\SideColorB.tex", Series(8, 8, SideColours, 8), 8, 1, 1);
	WriteTex(data, "Textures\\Select.tex", {StatusBarAtlas()}, 1, 1, 1);
	WriteTex(data, "Textures\\Leader.tex", {FramedSquare(16, 0xFF00FFFF, Black, 0x10)}, 1, 1, 1);
	WriteTex(data, "Textures\\TreeShadows.tex", {FramedSquare(32, 0x80000000, 0x00000000, 0x20)}, 1, 1, 1);
	WriteTex(data, "Interface\\Legend.tex", {MinimapLegend()}, 1, 1, 1);
	WriteTex(data, "Interface\\SideCols.tex", {MinimapSideColours()}, 1, 1, 1);
	// The cursors in the side colours, orange for magenta, the colour of a missing picture.
	const u32 cursorColours[] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF00FFFF,
								 0xFF0080FF, 0xFFFFFF00, 0xFFFFFFFF, 0xFF808080};
	WriteTex(data, "Interface\\CursorsLC.tex", Arrows(16, 32, cursorColours, 8, 0x10), 16, 1, 1);
	const u32 arrowColours[] = {0xFFFFFFFF, 0xFFC0C0C0};
	WriteTex(data, "Textures\\Arrows.tex", Series(16, 32, arrowColours, 2, 0x10), 16, 1, 1);
	WriteTex(data, "Textures\\Symbolic.tex", MarkerSymbols(), 64, 1, 1);
	WriteTex(data, "Textures\\resource.tex", {ResourceOre(64)}, 1, 1, 1);
	WriteTex(data, "Textures\\Terrains.tex", Series(8, 32, SideColours, 8), 8, 1, 1);
	// Water: four open-water frames, then the shore frames 4..23 (four animation steps of five shapes), half clear.
	std::vector<STexSample> water;
	for (u32 i = 0; i < 24; ++i)
	{
		water.push_back(i < 4 ? Checker(64, 0xFFC04000 + i * 0x080800, 0xFFE06020)
							  : Checker(64, 0xC0C06000 + (i % 4) * 0x080800, 0x40E08020, 0x20));
	}
	WriteTex(data, "Terrains\\Water.tex", water, 24, 1, 1);
	// Lava: four variants of four animation steps.
	std::vector<STexSample> lava;
	for (u32 i = 0; i < 16; ++i)
	{
		lava.push_back(Checker(64, 0xFF0040FF + (i % 4) * 0x001000, 0xFF0080FF - (i / 4) * 0x000010, 0x400));
	}
	WriteTex(data, "Terrains\\Lava.tex", lava, 16, 1, 1);
	WriteTex(data, "Textures\\Snow.tex", {FramedSquare(16, 0xC0FFFFFF, 0x00FFFFFF, 0x20)}, 1, 1, 1);
	WriteTex(data, "Textures\\Hp.tex", {FramedSquare(16, 0xFF00FF00, Black)}, 1, 1, 1);
	WriteTex(data, "Textures\\Light.tex", {Glow(32)}, 1, 1, 1);
	WriteTex(data, "Textures\\Light2.tex", {Glow(16)}, 1, 1, 1);
	WriteTex(data, "Textures\\HeadLight.tex", {HeadLightCone()}, 1, 1, 1);
	WriteTex(data, "Textures\\HeadLightAlpha.tex", {HeadLightCone()}, 1, 1, 1);
	const u32 tunnelColours[] = {0xFF404040, 0xFF606060, 0x8000FF00, 0x800000FF};
	const char* const tunnelNames[] = {"Textures\\TunnelWall.tex", "Textures\\TunnelFloor.tex",
									   "Textures\\TunnelAllowed.tex", "Textures\\TunnelForbidden.tex"};
	for (u32 i = 0; i < 4; ++i)
	{
		WriteTex(data, tunnelNames[i], {Checker(32, tunnelColours[i], Black, i >= 2 ? 0x20 : 0)}, 1, 1, 1);
	}
	data.WriteLoose("Terrains\\Tunnels.atd", SHeaderFields{}, std::string(TunnelsText), false);
	// The sides' banners, copied into the banner atlas for each player of the side, and the larger ones that the
	// statistics show for a player without a banner of his own.
	const char* const sideNames[3] = {"RIR", "ED", "LC"};
	for (u32 side = 1; side <= 3; ++side)
	{
		const std::string name = std::string("Textures\\Banner") + sideNames[side - 1];
		WriteTex(data, name + ".tex", {SideBanner(side, 1)}, 1, 1, 1);
		WriteTex(data, name + "Stat.tex", {SideBanner(side, 2)}, 1, 1, 1);
	}
}
