#include "editor/TerrainTexturing.h"

#include "editor/EditorLand.h"
#include "editor/EditorState.h"
#include "editor/ReliefGenerators.h"
#include "editor/TerrainRecompute.h"
#include "engine/terrain/TerrainGrid.h"
#include "level/CellGrid.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/GameRandom.h"

#include <complex>
#include <vector>

namespace
{
constexpr u8 TrashBit = 0x08;
constexpr u32 MarkerShift = 22;

i32 Kind(i32 x, i32 y)
{
	return CornerKindLayer[CellIndex(x, y)] & 7;
}

void WriteKind(i32 x, i32 y, i32 kind)
{
	u8& byte = CornerKindLayer[CellIndex(x, y)];
	byte = static_cast<u8>((byte & ~7) | (kind & 7));
}

u32 ClassOf(i32 x, i32 y)
{
	return CellWords[CellIndex(x, y)] & 0xF;
}

void SetClass(i32 x, i32 y, u32 value)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~0xFu) | (value & 0xF);
}

bool HasBlockedMarker(i32 x, i32 y)
{
	return ((CellWords[CellIndex(x, y)] >> MarkerShift) & 31) == BlockedCellMarker;
}

/** Whether cell (@p x, @p y) and its neighbour in direction @p d (0..7) are joined by a passage bit. */
bool Linked(i32 x, i32 y, i32 d, i32& nx, i32& ny)
{
	// Up, left, upper-left, upper-right use the cell's own bits; the opposite four the neighbour's.
	static constexpr i32 Steps[8][2] = {{0, -1}, {-1, 0}, {-1, -1}, {1, -1}, {0, 1}, {1, 0}, {1, 1}, {-1, 1}};
	static constexpr u32 Bits[4] = {ePassageUp, ePassageLeft, ePassageUpLeft, ePassageUpRight};
	nx = x + Steps[d][0];
	ny = y + Steps[d][1];
	if (!IsGridCell(nx, ny, 0))
	{
		return false;
	}
	return d < 4 ? (CellWords[CellIndex(x, y)] & Bits[d]) != 0 : (CellWords[CellIndex(nx, ny)] & Bits[d - 4]) != 0;
}

/** A tile drawn among @p count candidates: trunc ((r - 1) count / 32767), kept inside the list. */
i32 DrawCandidate(i32 count)
{
	const i32 r = NextGameRandom();
	i32 index = static_cast<i32>((static_cast<i64>(r) - 1) * count / 32767);
	index = index < 0 ? 0 : index;
	return index >= count ? count - 1 : index;
}
} // namespace

void RetileTerrainRect(i32 x0, i32 y0, i32 x1, i32 y1, i32 flags)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	if (flags & eRetileLighting)
	{
		(void)UpdateTerrainLighting(*level, x0, y0, x1, y1, 0);
	}
	if (flags & eRetileTiles)
	{
		// The recompute runs every step in order: tiles, classes, passages, water, wide classes and pockets.
		(void)RecomputeTerrainRect(*level, x0, y0, x1, y1, 0);
	}
	else
	{
		if (flags & eRetileWide)
		{
			UpdateClearanceClasses(x0, y0, x1, y1, level->editorWindow);
		}
		if (flags & eRetilePockets)
		{
			(void)ClosePassablePockets(x0, y0, x1, y1);
		}
		if (flags & eRetileFootprints)
		{
			(void)ComputePassageBits(x0, y0, x1 - 1, y1 - 1);
		}
	}
	i32 rect[4] = {x0, y0, x1, y1};
	(void)RefitObjectsToGround(rect);
}

void FillTextures(i32 kind)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	kind &= 7;
	u16 found[MaxTilesPerCode];
	for (i32 y = level->y0; y < level->y1 - 1; ++y)
	{
		for (i32 x = level->x0; x < level->x1 - 1; ++x)
		{
			const i32 corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
			i32 k[4];
			for (i32 i = 0; i < 4; ++i)
			{
				const i32 now = Kind(corners[i][0], corners[i][1]);
				k[i] = ReplaceableKinds[now] ? kind : now;
			}
			const i32 count = FindTerrainTiles(k[0], k[1], k[2], k[3], 0, found, 0);
			for (i32 i = 0; i < 4; ++i)
			{
				WriteKind(corners[i][0], corners[i][1], k[i]);
			}
			const i32 index = CellIndex(x, y);
			if (count > 0)
			{
				TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF8000u) | found[DrawCandidate(count)];
			}
			if (ClassOf(x, y) != eTerrainKept)
			{
				SetClass(x, y, static_cast<u32>(ClassifyCellKinds(k[0], k[1], k[2], k[3])));
			}
		}
	}
	RetileTerrainRect(level->x0, level->y0, level->x1, level->y1, eRetileTiles | eRetileFootprints);
}

void VaryTextures(float roughness)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	const i32 width = level->x1 - level->x0;
	const i32 height = level->y1 - level->y0;
	const i32 n = width > 64 ? 256 : 64;
	const i32 m = height > 64 ? 256 : 64;
	std::vector<std::complex<float>> grid;
	SynthesizeSpectralField(roughness, n, m, grid);
	auto field = [&](i32 x, i32 y) { return grid[static_cast<size_t>(y * n + x)].real(); };
	float lo = field(0, 0);
	float hi = lo;
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			lo = field(x, y) < lo ? field(x, y) : lo;
			hi = field(x, y) > hi ? field(x, y) : hi;
		}
	}
	const float mid = (lo + hi) / 2.0f;
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			const i32 kind = Kind(level->x0 + x, level->y0 + y);
			if (kind == 5 && field(x, y) > mid)
			{
				WriteKind(level->x0 + x, level->y0 + y, 6);
			}
			else if (kind == 4 && field(x, y) < mid)
			{
				WriteKind(level->x0 + x, level->y0 + y, 7);
			}
		}
	}
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			CornerKindLayer[CellIndex(x, y)] &= static_cast<u8>(~TrashBit);
		}
	}
	for (i32 by = level->y0; by < level->y1; by += 8)
	{
		for (i32 bx = level->x0; bx < level->x1; bx += 8)
		{
			const i32 x = bx + NextGameRandom() * 8 / 32767;
			const i32 y = by + NextGameRandom() * 8 / 32767;
			if (x < level->x1 - 1 && y < level->y1 - 1)
			{
				CornerKindLayer[CellIndex(x, y)] |= TrashBit;
			}
		}
	}
}

void AddTextures()
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	i32 lo = 0x3300;
	i32 hi = 0;
	for (i32 y = level->y0 + 1; y < level->y1; ++y)
	{
		for (i32 x = level->x0 + 1; x < level->x1; ++x)
		{
			const i32 a = TerrainHeights[CellIndex(x, y)];
			lo = a < lo ? a : lo;
			hi = a > hi ? a : hi;
		}
	}
	const i32 band = (hi - lo) / 5;
	const i32 t1 = lo + band;
	const i32 t2 = t1 + band;
	const i32 t3 = t2 + band;
	const i32 t4 = t3 + band;
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			const i32 a = TerrainHeights[CellIndex(x, y)];
			i32 kind = 0;
			if (a < t1)
			{
				kind = 5;
			}
			else if (a < t2)
			{
				// Sand gives way to grass across the band.
				kind = NextGameRandom() < (32767 / (t2 - t1)) * (t2 - a) ? 5 : 4;
			}
			else if (a < t3)
			{
				kind = 4;
			}
			else if (a < t4)
			{
				kind = NextGameRandom() < (32767 / (t4 - t3)) * (t4 - a) ? 4 : 0;
			}
			WriteKind(x, y, kind);
		}
	}
	VaryTextures(0.2f);
	// A lone vertex among other kinds would need a tile that no set has: it joins its upper-left neighbour.
	for (i32 y = level->y0 + 1; y < level->y1 - 1; ++y)
	{
		for (i32 x = level->x0 + 1; x < level->x1 - 1; ++x)
		{
			const i32 kind = Kind(x, y);
			bool alone = true;
			for (i32 dy = -1; dy <= 1 && alone; ++dy)
			{
				for (i32 dx = -1; dx <= 1 && alone; ++dx)
				{
					alone = (dx == 0 && dy == 0) || Kind(x + dx, y + dy) != kind;
				}
			}
			if (alone)
			{
				WriteKind(x, y, Kind(x - 1, y - 1));
			}
		}
	}
	const i32 autoTexture = AutoTexture;
	AutoTexture = 1;
	(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
	AutoTexture = autoTexture;
}

void UpdateClearanceClasses(i32 x0, i32 y0, i32 x1, i32 y1, i32 wideSize)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || wideSize < 0)
	{
		return;
	}
	const i32 r = wideSize / 2;
	const i32 margin = level->borderWidth > r ? level->borderWidth : r;
	x0 = x0 < level->x0 + margin ? level->x0 + margin : x0;
	y0 = y0 < level->y0 + margin ? level->y0 + margin : y0;
	x1 = x1 > level->x1 - margin ? level->x1 - margin : x1;
	y1 = y1 > level->y1 - margin ? level->y1 - margin : y1;
	// Changes between a class and its wide form leave the three window facts as they were: the cells are changed
	// in place.
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const u32 own = ClassOf(x, y);
			if (own != 0 && own != 1 && own != 2 && own != 3 && own != 9 && own != 10)
			{
				continue;
			}
			bool notOpen = false;
			bool notSandy = false;
			bool notDeep = false;
			for (i32 wy = y - r; wy <= y + r; ++wy)
			{
				for (i32 wx = x - r; wx <= x + r; ++wx)
				{
					const u32 value = ClassOf(wx, wy);
					const bool blocked = HasBlockedMarker(wx, wy);
					notOpen = notOpen || blocked || (value != 0 && value != 2);
					notSandy =
						notSandy || blocked || (value != 0 && value != 1 && value != 2 && value != 3 && value != 7);
					notDeep = notDeep || blocked || (value != 9 && value != 10);
				}
			}
			static constexpr u32 Narrow[3] = {eTerrainOpen, eTerrainSand, eTerrainDeepWater};
			static constexpr u32 Wide[3] = {eTerrainWideOpen, eTerrainWideSand, eTerrainWideDeepWater};
			const bool closed[3] = {notOpen, notSandy, notDeep};
			for (i32 k = 0; k < 3; ++k)
			{
				if (own == Narrow[k] && !closed[k])
				{
					SetClass(x, y, Wide[k]);
				}
				else if (own == Wide[k] && closed[k])
				{
					SetClass(x, y, Narrow[k]);
				}
			}
		}
	}
}

i32 ClosePassablePockets(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	x0 = x0 < level->x0 ? level->x0 : x0;
	y0 = y0 < level->y0 ? level->y0 : y0;
	x1 = x1 > level->x1 ? level->x1 : x1;
	y1 = y1 > level->y1 ? level->y1 : y1;
	const i32 limit = level->editorSetting;
	auto startable = [](i32 x, i32 y)
	{
		const u32 value = ClassOf(x, y);
		return value != eTerrainRock && value != eTerrainBlocked && value != eTerrainBorder && value != eTerrainKept &&
			   !HasBlockedMarker(x, y);
	};
	auto inRect = [&](i32 x, i32 y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
	std::vector<u64> visited(GridCellCount / 64);
	auto seen = [&](i32 index) { return (visited[static_cast<size_t>(index >> 6)] >> (index & 63)) & 1; };
	auto mark = [&](i32 index) { visited[static_cast<size_t>(index >> 6)] |= u64{1} << (index & 63); };
	std::vector<i32> stack;
	std::vector<i32> region;
	stack.reserve(256);
	region.reserve(256);
	i32 closed = 0;
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const i32 start = CellIndex(x, y);
			if (seen(start) || !startable(x, y))
			{
				continue;
			}
			mark(start);
			stack.assign(1, start);
			region.assign(1, start);
			while (!stack.empty())
			{
				const i32 at = stack.back();
				stack.pop_back();
				for (i32 d = 0; d < 8; ++d)
				{
					i32 nx = 0;
					i32 ny = 0;
					if (!Linked(at % GridSize, at / GridSize, d, nx, ny))
					{
						continue;
					}
					const i32 index = CellIndex(nx, ny);
					// Beyond the limit the region is known to stay open: it grows only inside the rectangle.
					if (seen(index) || (static_cast<i32>(region.size()) > limit && !inRect(nx, ny)))
					{
						continue;
					}
					mark(index);
					stack.push_back(index);
					region.push_back(index);
				}
			}
			if (static_cast<i32>(region.size()) <= limit)
			{
				for (const i32 index : region)
				{
					CellWords[index] |= 0xF;
				}
				closed = 1;
			}
		}
	}
	return closed;
}

i32 RunTextureButton(i32 button, i32 kind)
{
	switch (button)
	{
	case eButtonTextureFill:
		FillTextures(kind);
		return 1;
	case eButtonAddTextures:
		AddTextures();
		return 1;
	default:
		return 0;
	}
}
