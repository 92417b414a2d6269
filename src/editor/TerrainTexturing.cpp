/*
 * Paints corner kinds over the current level and refreshes what is derived from them. A texture
 * button leads to FillTextures or AddTextures; both write the kinds first and recompute the level
 * last, because the recompute works from finished corners. AddTextures calls VaryTextures in
 * between, which changes kinds and trash marks but recomputes nothing itself. Level bounds are
 * half-open, and without a current level these operations do nothing.
 */
#include "editor/TerrainTexturing.h"

#include "editor/EditorLand.h"
#include "editor/EditorState.h"
#include "editor/ReliefGenerators.h"
#include "engine/terrain/TerrainGrid.h"
#include "level/LevelMap.h"
#include "level/TerrainCells.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <complex>
#include <vector>

using namespace TerrainCells;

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
	// eRetileTiles has two bits, and either one selects the whole recompute; the wide, pocket and
	// footprint flags are then not looked at.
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
	// Cells stop one short of the far edges because each also uses the corners at x + 1 and y + 1:
	// with x1 = 64 the last cell is 62, and its right corners are at 63.
	for (i32 y = level->y0; y < level->y1 - 1; ++y)
	{
		for (i32 x = level->x0; x < level->x1 - 1; ++x)
		{
			const i32 corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
			i32 k[4];
			for (i32 i = 0; i < 4; ++i)
			{
				const i32 now = Kind(corners[i][0], corners[i][1]);
				// Neighbouring cells share corners, so a corner can come up again after it was
				// written. It then reads back as the new kind, and both branches give that kind
				// again.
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
				// Only the low 15 bits are replaced; the upper bits of the tile word stay. With no
				// matching tile the whole word stays.
				TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF8000u) | found[DrawTileIndex(count)];
			}
			if (CellClass(x, y) != static_cast<i32>(eTerrainKept))
			{
				SetCellClass(x, y, static_cast<u32>(ClassifyCellKinds(k[0], k[1], k[2], k[3])));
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
	// This is the middle of the range found inside the level, not the mean: values from -1 to 3
	// split at 1, however many lie on either side.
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
			const i32 x = bx + NextGameRandomScaled(8);
			const i32 y = by + NextGameRandomScaled(8);
			// A block at the far edge can draw a cell in the last row or column or beyond it. That
			// mark is dropped without a second draw, so such a block may stay without one.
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
	// Heights from 1000 to 2000 give a band of 200 and limits 1200, 1400, 1600 and 1800.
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
				// The chance of grass falls across the band: with t3 = 1600 and t4 = 1800 the
				// factor is 163, so height 1700 compares the draw with 16300. The divisor cannot
				// be zero, as this branch needs t3 <= a < t4.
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
				// Rows run downwards and to the right, so the neighbour copied here has already
				// had its own turn or lies on the edge, which this pass leaves alone.
				WriteKind(x, y, Kind(x - 1, y - 1));
			}
		}
	}
	const i32 autoTexture = AutoTexture;
	AutoTexture = 1;
	(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
	// The setting is forced on for this one recompute only, so the caller's value must come back
	// afterwards.
	AutoTexture = autoTexture;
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
		// 0 means the button is not a texture button; 1 does not tell whether a level was there to
		// change.
		return 0;
	}
}
