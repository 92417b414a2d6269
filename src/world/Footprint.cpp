/*
 * Answers which cells a footprint covers, borders or spills over, using bit masks in place of cell
 * lists. ExpandFootprintMask moves the 4 x 4 mask into an 8 x 8 layout with a free border, and the
 * neighbour functions shift that result. The spill functions work on the footprint word directly
 * and express the result in 4 x 4 blocks.
 */
#include "world/Footprint.h"

bool FootprintCoversOffset(u32 footprint, i32 dx, i32 dy)
{
	const i32 row = dy + FootprintYOffset(footprint);
	const i32 column = dx + FootprintXOffset(footprint);
	// Without this test an offset outside the square would read another cell's bit or the offset
	// bits of the word.
	if (row < 0 || row > 3 || column < 0 || column > 3)
	{
		return false;
	}
	return FootprintHasRowColumn(footprint, row, column);
}

void ExpandFootprintMask(u16 mask, u64& out)
{
	out = 0;
	for (i32 nibble = 0; nibble < 4; ++nibble)
	{
		const u64 bits = (mask >> (4 * nibble)) & 0xF;
		// Mask 0x8000, row 0 and column 0, has the value 8 in nibble 3; shifted by 33 it becomes
		// bit 36.
		out |= bits << (9 + 8 * nibble);
	}
}

void ExpandFootprintToNeighbours(u16 mask, u64& out)
{
	u64 cells = 0;
	ExpandFootprintMask(mask, cells);
	// The footprint lies in rows and columns 1..4, so the shifts never wrap into another row.
	const u64 row = cells | (cells << 1) | (cells >> 1);
	// Shifting the already widened rows up and down brings in the diagonal neighbours too.
	out = row | (row << 8) | (row >> 8);
}

u64 GetFootprintAdjacency(u16 mask)
{
	u64 cells = 0;
	ExpandFootprintMask(mask, cells);
	// Here the plain cells are shifted vertically, not the widened rows, so diagonal neighbours
	// stay out.
	return cells | (cells << 1) | (cells >> 1) | (cells << 8) | (cells >> 8);
}

u64 GetFootprintEdgeNeighbours(u16 mask)
{
	u64 cells = 0;
	ExpandFootprintMask(mask, cells);
	return GetFootprintAdjacency(mask) & ~cells;
}

i32 GetMaskBounds(u32 low, u32 high, i32 x, i32 y, CCellRect& out)
{
	const u64 mask = (static_cast<u64>(high) << 32) | low;
	// The starting values lie outside 0..5, so the first set bit replaces them all and maxE stays
	// -1 only when none is found.
	i32 minE = 6, minF = 6, maxE = -1, maxF = -1;
	for (i32 f = 0; f < 6; ++f)
	{
		for (i32 e = 0; e < 6; ++e)
		{
			if (mask & AreaBit(e, f))
			{
				minE = e < minE ? e : minE;
				maxE = e > maxE ? e : maxE;
				minF = f < minF ? f : minF;
				maxF = f > maxF ? f : maxF;
			}
		}
	}
	if (maxE < 0)
	{
		out = CCellRect{x, y, x, y};
		return 0;
	}
	out = CCellRect{x + minE, y + minF, x + maxE + 1, y + maxF + 1};
	return 1;
}

u8 GetSpillBit(i32 dx, i32 dy)
{
	static const u8 bits[3][3] = {
		{eSpillLeftAbove, eSpillAbove, eSpillRightAbove},
		{eSpillLeft, 0, eSpillRight},
		{eSpillLeftBelow, eSpillBelow, eSpillRightBelow},
	};
	if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
	{
		return 0;
	}
	return bits[dy + 1][dx + 1];
}

void GetSpillOffset(u8 bit, i32& dx, i32& dy)
{
	dx = 0;
	dy = 0;
	for (i32 oy = -1; oy <= 1; ++oy)
	{
		for (i32 ox = -1; ox <= 1; ++ox)
		{
			if (bit != 0 && GetSpillBit(ox, oy) == bit)
			{
				dx = ox;
				dy = oy;
				return;
			}
		}
	}
}

u8 GetFootprintSpillBits(u32 footprint, i32 cx, i32 cy)
{
	u8 spill = 0;
	const i32 xOffset = FootprintXOffset(footprint);
	const i32 yOffset = FootprintYOffset(footprint);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (!FootprintHasRowColumn(footprint, row, column))
			{
				continue;
			}
			// The low two bits give the own cell's place in its block. With cx 7, column 1 and x
			// offset 0, j is 3 + 1 = 4, one block to the right. Both sums stay within -3 to 6, so
			// a cell never lies more than one block away.
			const i32 i = (cy & 3) + row - yOffset;
			const i32 j = (cx & 3) + column - xOffset;
			const i32 blockDx = j < 0 ? -1 : (j > 3 ? 1 : 0);
			const i32 blockDy = i < 0 ? -1 : (i > 3 ? 1 : 0);
			// A cell inside the own block has offset (0, 0) and adds no bit.
			spill |= GetSpillBit(blockDx, blockDy);
		}
	}
	return spill;
}
