/** @file
 * Small helpers that the terrain recompute and the corner-kind search share: the land layers read per vertex and per
 * cell, the limits of the recompute and the random tile draw. Internal to the level's terrain code.
 */
#pragma once

#include "platform/Types.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

namespace TerrainCells
{
/** Slope the ground may take between an edge vertex and the levelled footprint, and beyond it. */
constexpr i32 SlopeTolerance = 160;
/** Heights spread over more than this make a cell rock; over SlopeSpread a slope. */
constexpr i32 SteepSpread = 179;
constexpr i32 SlopeSpread = 93;
/** Water shallower than this over a cell's deepest corner is shallow water. */
constexpr i32 ShallowDepth = 256;

constexpr u8 TrashBit = 0x08;
constexpr u8 DiagonalBit = 0x80;

inline i32 VertexHeight(i32 x, i32 y)
{
	return TerrainHeights[CellIndex(x, y)];
}

inline i32 Kind(i32 x, i32 y)
{
	return CornerKindLayer[CellIndex(x, y)] & 7;
}

inline i32 CellClass(i32 x, i32 y)
{
	return static_cast<i32>(CellWords[CellIndex(x, y)] & 0xF);
}

inline void SetCellClass(i32 x, i32 y, u32 value)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~0xFu) | (value & 0xF);
}

/** Sets the kind bits of vertex (@p x, @p y), keeping its trash and diagonal bits. */
inline void WriteKind(i32 x, i32 y, i32 kind)
{
	u8& byte = CornerKindLayer[CellIndex(x, y)];
	byte = static_cast<u8>((byte & ~7) | (kind & 7));
}

/** The four corner vertices of cell (@p x, @p y), in corner order. */
inline void CornerCells(i32 x, i32 y, i32 out[4][2])
{
	const i32 offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (i32 i = 0; i < 4; ++i)
	{
		out[i][0] = x + offsets[i][0];
		out[i][1] = y + offsets[i][1];
	}
}

/** Index of the first highest and the first lowest of four heights. */
inline void HighLow(const i32 h[4], i32& hi, i32& lo)
{
	hi = 0;
	lo = 0;
	for (i32 i = 1; i < 4; ++i)
	{
		hi = h[i] > h[hi] ? i : hi;
		lo = h[i] < h[lo] ? i : lo;
	}
}

/** Bit i set when corner i is at least as close to the lowest height as to the highest. */
inline i32 LowPattern(const i32 h[4], i32 hi, i32 lo)
{
	i32 p = 0;
	for (i32 i = 0; i < 4; ++i)
	{
		const i32 toLow = h[i] - h[lo];
		const i32 toHigh = h[hi] - h[i];
		p |= toLow <= toHigh ? (1 << i) : 0;
	}
	return p;
}

/** A tile of @p count found ones drawn from the game generator: trunc ((r - 1) n / 32767), kept inside the list. */
inline i32 DrawTileIndex(i32 count)
{
	const i32 r = NextGameRandom();
	i32 index = static_cast<i32>((static_cast<i64>(r) - 1) * count / 32767);
	index = index < 0 ? 0 : index;
	return index >= count ? count - 1 : index;
}

/** The clockwise neighbours of a vertex, from the upper-left. */
constexpr i32 NeighbourOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
} // namespace TerrainCells
