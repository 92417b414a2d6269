/** @file
 * The rows of a land as the land file and the mission file's land changes store them: heights, tunnels, corner
 * kinds, resources (one block each, rows of increasing y), the sea level and the water. Readers take all rows into
 * one of these before any grid changes, so that a file that ends early changes nothing.
 */
#pragma once

#include "platform/Types.h"

#include <memory>

class CStream;

struct CLandRows
{
	CLandRows(i32 rowWidth, i32 rowCount)
		: width(rowWidth), height(rowCount), heights(new u16[Cells()]), tunnels(new u8[Cells()]),
		  corners(new u8[Cells()]), resources(new u8[Cells()]), water(new u16[Cells()])
	{
	}

	/** Number of cells. */
	size_t Cells() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
	/** Reads heights, tunnels, corner kinds, resources, the sea level and the water; 1 when the stream is good. */
	[[nodiscard]] i32 Read(CStream& stream);

	i32 width;
	i32 height;
	std::unique_ptr<u16[]> heights;
	std::unique_ptr<u8[]> tunnels;
	std::unique_ptr<u8[]> corners;
	std::unique_ptr<u8[]> resources;
	std::unique_ptr<u16[]> water;
	u32 seaLevel = 0;
};
