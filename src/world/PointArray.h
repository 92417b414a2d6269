/** @file
 * `CPointArray`: the growable array of 6-byte map points that the cell-line walkers and many searches fill.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/** One point of a point array: cell coordinates (or a map position) and a third word. */
struct CMapPoint
{
	u16 x;
	u16 y;
	u16 z;
};
static_assert(sizeof(CMapPoint) == 6, "a map point is three 16-bit words");

/** A cell passed by value to the line walkers: column, row and a level word (the walkers ignore the level). */
struct CCellPoint
{
	u16 x;
	u16 y;
	u16 level;
};

/**
 * Points with the common growth rule (SetSize (count, growStep or -1, freeFlag); new points are zero). Saved and
 * loaded as count, growth step and the 6-byte points.
 */
using CPointArray = CDynArray<CMapPoint, CPersistentPlainKind<CMapPoint>>;
