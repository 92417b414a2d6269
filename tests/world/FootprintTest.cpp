/*
 * Checks the bit arithmetic for objects that cover several cells. A footprint word holds a 4 x 4
 * cell pattern and the position of the object's own cell in it. From it the functions derive
 * mirrored 64-bit masks, bounds on the map and bits for the neighbouring blocks reached.
 */
#include "world/Footprint.h"

#include <gtest/gtest.h>

namespace
{
// Bits 0 to 15 hold the cells, with bit 15 as row 0, column 0 and bit 0 as row 3, column 3. The
// offsets take two bits each, y at 28 and x at 30, so they must stay within 0 to 3.
constexpr u32 Word(u16 cells, u32 xOffset, u32 yOffset)
{
	return cells | (xOffset << 30) | (yOffset << 28);
}

TEST(Footprint, CellsAndOffsets)
{
	// Rows 0-1, columns 1-2; the own cell is row 1, column 1.
	const u32 footprint = Word(0x6600, 1, 1);
	EXPECT_EQ(FootprintCells(footprint), 0x6600);
	EXPECT_EQ(FootprintXOffset(footprint), 1);
	EXPECT_EQ(FootprintYOffset(footprint), 1);
	struct
	{
		int dx, dy;
		bool covered;
	} cases[] = {
		{0, 0, true},  {1, 0, true},  {0, -1, true},   {1, -1, true}, {-1, 0, false},
		{0, 1, false}, {2, 0, false}, {-1, -1, false}, {5, 5, false}, {-2, -2, false},
	};
	// An offset is added to the own cell: (1, -1) leads to row 0, column 2, which is set, and (-2,
	// -2) falls outside the pattern.
	for (const auto& c : cases)
	{
		EXPECT_EQ(FootprintCoversOffset(footprint, c.dx, c.dy), c.covered) << c.dx << "," << c.dy;
	}
	EXPECT_TRUE(FootprintHasRowColumn(footprint, 0, 1));
	EXPECT_FALSE(FootprintHasRowColumn(footprint, 0, 0));
}

TEST(Footprint, MirroredEightByEightMasks)
{
	u64 mask = 0;
	// Footprint cell (row, column) goes to bit 8 * (4 - row) + (4 - column).
	ExpandFootprintMask(0x8000, mask); // row 0, column 0
	EXPECT_EQ(mask, u64{1} << 36);
	ExpandFootprintMask(0x0001, mask); // row 3, column 3
	// Each call replaces the mask; bit 36 of the first call is already gone.
	EXPECT_EQ(mask, u64{1} << 9);
	ExpandFootprintMask(0x6600, mask);
	EXPECT_EQ(mask, (u64{1} << 35) | (u64{1} << 34) | (u64{1} << 27) | (u64{1} << 26));
	// The 6 x 6 area bit of a footprint cell is the same bit.
	EXPECT_EQ(AreaBit(1, 1), u64{1} << 36);

	u64 grown = 0;
	ExpandFootprintToNeighbours(0x8000, grown);
	u64 square = 0;
	for (int bit : {27, 28, 29, 35, 36, 37, 43, 44, 45})
	{
		square |= u64{1} << bit;
	}
	EXPECT_EQ(grown, square);
	// The adjacency mask includes the footprint itself, bit 36; the edge neighbours leave it out.
	EXPECT_EQ(GetFootprintAdjacency(0x8000),
			  (u64{1} << 36) | (u64{1} << 37) | (u64{1} << 35) | (u64{1} << 44) | (u64{1} << 28));
	EXPECT_EQ(GetFootprintEdgeNeighbours(0x8000), (u64{1} << 37) | (u64{1} << 35) | (u64{1} << 44) | (u64{1} << 28));
}

TEST(Footprint, MaskBounds)
{
	u64 mask = 0;
	ExpandFootprintMask(0x6600, mask); // area cells e 2..3, f 1..2
	CCellRect rect{};
	// Right and bottom are exclusive: columns 2 to 3 from origin 100 give 102 to 104.
	ASSERT_EQ(GetMaskBounds(static_cast<u32>(mask), static_cast<u32>(mask >> 32), 100, 50, rect), 1);
	EXPECT_EQ(rect.left, 102);
	EXPECT_EQ(rect.top, 51);
	EXPECT_EQ(rect.right, 104);
	EXPECT_EQ(rect.bottom, 53);
	// An empty mask returns 0 and shrinks the rectangle to its origin.
	EXPECT_EQ(GetMaskBounds(0, 0, 7, 8, rect), 0);
	EXPECT_EQ(rect.left, 7);
	EXPECT_EQ(rect.right, 7);
}

TEST(Footprint, SpillBitsIntoNeighbouringBlocks)
{
	const u32 square = Word(0xCC00, 0, 0); // 2 x 2, own cell top left
	struct
	{
		const char* name;
		u32 footprint;
		int cx, cy;
		u8 spill;
	} cases[] = {
		{"inside the block", square, 1, 1, 0x00},
		{"right, below and diagonal", square, 3, 3, 0x0B},
		{"right only", square, 3, 1, 0x08},
		{"below only", square, 0, 3, 0x02},
		{"own cell bottom right, at a block's corner", Word(0xCC00, 1, 1), 4, 4, 0x80 | 0x40 | 0x10},
		{"one cell", Word(0x8000, 0, 0), 3, 3, 0x00},
		{"a row of four from the middle", Word(0xF000, 2, 0), 5, 6, 0x10},
		{"one cell at the square's far corner", Word(0x0001, 3, 3), 4, 8, 0x00},
	};
	// Blocks are 4 x 4 cells. The square at (3, 3) covers 3 to 4 both ways and so reaches right
	// (0x08), below (0x02) and diagonally (0x01), together 0x0B.
	for (const auto& c : cases)
	{
		EXPECT_EQ(GetFootprintSpillBits(c.footprint, c.cx, c.cy), c.spill) << c.name;
	}
}

TEST(Footprint, SpillBitTable)
{
	struct
	{
		int dx, dy;
		u8 bit;
	} cases[] = {{1, 1, 0x01},  {0, 1, 0x02},  {-1, 1, 0x04},  {1, 0, 0x08}, {-1, 0, 0x10},
				 {1, -1, 0x20}, {0, -1, 0x40}, {-1, -1, 0x80}, {0, 0, 0x00}, {2, 0, 0x00}};
	for (const auto& c : cases)
	{
		EXPECT_EQ(GetSpillBit(c.dx, c.dy), c.bit);
		// Only non-zero bits can be turned back into an offset.
		if (c.bit)
		{
			int dx = 9, dy = 9;
			GetSpillOffset(c.bit, dx, dy);
			EXPECT_EQ(dx, c.dx);
			EXPECT_EQ(dy, c.dy);
		}
	}
}
} // namespace
