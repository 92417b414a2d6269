/** @file
 * The tunnel level of a view: a flat floor at 8 cells with a tile per tunnel cell, walls built from the cross-section
 * profile of each tunnel type where a tunnel cell borders rock, their lights, and the blended walls drawn after the
 * objects. The 64 tunnel types come from the text file "Terrains\Tunnels.atd", read on the first tunnel view.
 *
 * Main thread only, inside the frame.
 */
#pragma once

#include "platform/Types.h"

class CStream;

/** The profile points and wall lights of one tunnel type. */
struct CTunnelType
{
	/** Six profile points: offset out of the cell side (cells), height above the floor (cells), texture v position,
	 * brightness factor, opacity (times `ColorScale` when read). */
	float points[6][5];
	i32 light1Present;
	/** Two values no pass reads, then red, green, blue. */
	float light1[5];
	i32 light2Present;
	float light2[5];
};

constexpr i32 TunnelTypeCount = 64;
extern CTunnelType TunnelTypes[TunnelTypeCount];

/**
 * Reads one line of the tunnel file: at most 260 bytes up to a line feed, leading blanks and tabs skipped, trailing
 * control characters cut, lines starting with "//" skipped. Answers 1 with a line, 0 at the end of the data (then
 * @p line is empty), so that no reader can loop past the end.
 */
i32 ReadTunnelLine(CStream& stream, const char*& line);
/**
 * Reads the tunnel types from @p stream. 1 when the file is whole; 0 on a malformed file, with a tunnel number
 * outside 0..63 or a point index outside 0..5 (refused, nothing written for it), or cut short. Types read before a
 * refusal stay.
 */
[[nodiscard]] i32 ReadTunnelTypes(CStream& stream);
/** Reads "Terrains\Tunnels.atd" through the file system: 1 or 0 as ReadTunnelTypes. */
[[nodiscard]] i32 ReadTunnels();
/** Forgets the types and that they were read (tests, a new data set). */
void ResetTunnels();

/** The opaque tunnel pass: lights, floor, arrows and symbols, walls; picks on level 1. */
void DrawTunnels();
/** The blended tunnel walls after the objects (render options 6 and 8); leaves alpha blending on. */
void DrawTunnelGlassWalls();
