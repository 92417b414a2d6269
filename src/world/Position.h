/** @file
 * `CPosition`: a map position in 1/256 cells and height units, the level in the top bits of the height.
 */
#pragma once

#include "platform/Types.h"

/**
 * A map position: x and y along the grid's columns and rows in 1/256 of a cell (cell = x >> 8; a cell's centre is
 * cell * 256 + 128), z the height, whose top three bits are the level (level = z >> 13: 0 the surface, 1 the
 * tunnels; the height proper is z & 0x1FFF). Blocks of 4 x 4 cells are x >> 10 and y >> 10. Stored as three u16 in
 * the order x, y, z. Arithmetic on positions wraps in 16 bits.
 */
struct CPosition
{
	u16 x = 0;
	u16 y = 0;
	u16 z = 0;

	/** Sets x, y and z to 0. */
	void Clear() { x = y = z = 0; }
	/** Copies all three values. */
	void Copy(const CPosition& other) { *this = other; }
};
static_assert(sizeof(CPosition) == 6, "a position is three 16-bit values");
