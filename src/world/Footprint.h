/** @file
 * Footprints: which cells an object larger than one cell covers, and the masks built from them.
 *
 * A footprint word (one per quarter turn of a model, chosen by direction >> 6) holds a 4 x 4 cell mask in bits 0-15,
 * cell (row, column) at bit 15 - (4 * row + column), the y offset of the object's own cell inside the square in bits
 * 28-29 and its x offset in bits 30-31. Footprint cell (row, column) of an object whose own cell is (cx, cy) is the map
 * cell (cx + column - xOffset, cy + row - yOffset).
 *
 * 8 x 8 masks (u64, bit 8 * r + c) hold a footprint with a one-cell border, mirrored: footprint cell (row, column) is
 * bit 8 * (4 - row) + (4 - column); the cell (e, f) of the 6 x 6 area around a footprint (e = column + 1,
 * f = row + 1, both 0..5) is bit 45 - 8 * f - e.
 *
 * Pure functions; any thread.
 */
#pragma once

#include "platform/Types.h"

/** A rectangle of cells: left and top inclusive, right and bottom exclusive. */
struct CCellRect
{
	i32 left;
	i32 top;
	i32 right;
	i32 bottom;
};

/** The 4 x 4 cell mask of a footprint word. */
constexpr u16 FootprintCells(u32 footprint)
{
	return static_cast<u16>(footprint & 0xFFFF);
}
/** The x offset of the own cell (bits 30-31). */
constexpr i32 FootprintXOffset(u32 footprint)
{
	return static_cast<i32>((footprint >> 30) & 3);
}
/** The y offset of the own cell (bits 28-29). */
constexpr i32 FootprintYOffset(u32 footprint)
{
	return static_cast<i32>((footprint >> 28) & 3);
}
/** True when the footprint covers its cell (@p row, @p column), both 0..3. */
constexpr bool FootprintHasRowColumn(u32 footprint, i32 row, i32 column)
{
	return (footprint >> (15 - (4 * row + column))) & 1;
}
/** True when the footprint covers the cell at offset (@p dx, @p dy) from the object's own cell. */
bool FootprintCoversOffset(u32 footprint, i32 dx, i32 dy);

/** The 6 x 6-area bit of cell (e, f): 45 - 8 * f - e. */
constexpr u64 AreaBit(i32 e, i32 f)
{
	return u64{1} << (45 - 8 * f - e);
}

/** The footprint mask as an 8 x 8 mask: bit j of nibble i (nibble 0 = bits 0-3) goes to bit 9 + 8 * i + j. */
void ExpandFootprintMask(u16 mask, u64& out);

/** The footprint grown by its eight neighbours: the union of the 3 x 3 squares around each cell, 8 x 8 layout. */
void ExpandFootprintToNeighbours(u16 mask, u64& out);

/** The union of each footprint cell with its four edge neighbours, 8 x 8 layout. */
u64 GetFootprintAdjacency(u16 mask);

/** The cells that touch the footprint by an edge but are not in it, 8 x 8 layout. */
u64 GetFootprintEdgeNeighbours(u16 mask);

/**
 * The bounds of the set bits of the 6 x 6 area of an 8 x 8 mask given as its low and high 32-bit halves: left = x +
 * min e, top = y + min f, right = x + max e + 1, bottom = y + max f + 1. Answers 0 (and the empty rectangle at
 * (x, y)) when no bit of the area is set, else 1.
 */
i32 GetMaskBounds(u32 low, u32 high, i32 x, i32 y, CCellRect& out);

/** Spill bits of the neighbouring blocks, by block offset (dx, dy) from the object's block. */
enum : u8
{
	eSpillRightBelow = 0x01, ///< (+1, +1)
	eSpillBelow = 0x02,      ///< (0, +1)
	eSpillLeftBelow = 0x04,  ///< (-1, +1)
	eSpillRight = 0x08,      ///< (+1, 0)
	eSpillLeft = 0x10,       ///< (-1, 0)
	eSpillRightAbove = 0x20, ///< (+1, -1)
	eSpillAbove = 0x40,      ///< (0, -1)
	eSpillLeftAbove = 0x80,  ///< (-1, -1)
};

/** The spill bit of the neighbouring block at block offset (@p dx, @p dy), each -1, 0 or 1; 0 for (0, 0) and for
 * offsets beyond one block. */
u8 GetSpillBit(i32 dx, i32 dy);

/** The block offset (@p dx, @p dy) of spill bit @p bit (one bit of 0x01 .. 0x80); (0, 0) for anything else. */
void GetSpillOffset(u8 bit, i32& dx, i32& dy);

/**
 * The neighbouring blocks into which the footprint placed with its own cell at (@p cx, @p cy) reaches: for every
 * footprint cell outside the 4 x 4 block of (cx, cy), the spill bit of the block it falls into.
 */
u8 GetFootprintSpillBits(u32 footprint, i32 cx, i32 cy);
