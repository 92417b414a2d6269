/** @file
 * Free queries the building code shares with units, the level and the interface: the live building behind an object,
 * model track lengths, water cells, cell distances and headings, entrance cells and the teleport cell links.
 */
#pragma once

#include "platform/Types.h"
#include "world/Position.h"

class CBuilding;
class CModelPart;
using CModel = CModelPart;
class CWorldObject;
struct CCellRect;

/** The frame count of animation track @p track (0 to 3) of @p model; a count of 0, or no model, counts as 1. */
i32 TrackFrames(const CModel* model, i32 track);
/** 1 when @p object is a live building. */
CBuilding* AsBuilding(CWorldObject* object);
/** True for the water cell kinds 8 to 10. */
inline bool IsWaterKind(u32 kind)
{
	return kind >= 8 && kind <= 10;
}
/** True when the surface cell (@p x, @p y) lies on the grid and is water. */
bool IsWaterCell(i32 x, i32 y);
/** Octagonal distance in whole cells between two positions (1/256 cell each). */
i32 CellDistance(const CPosition& a, const CPosition& b);
/** The heading (0 towards smaller y, 64 towards larger x) of the vector (@p dx, @p dy) by the arctangent table. */
i32 HeadingTowards(i32 dx, i32 dy);
/** 1 when a cell on @p level at (@p x, @p y) is an entrance cell of a building standing near it. */
i32 IsBuildingEntranceCell(i32 x, i32 y, i32 level, const CCellRect& mapRect);
/**
 * The level map's cell-link source (installed at start-up as CellLinkSource): for the building in cell (@p x, @p y,
 * @p level), index 0 gives its own teleport destination and index i the i-th teleport that leads to it; the
 * destination's anchor cell and level come back in @p x, @p y and @p level with the answer 0x100. No building or no
 * such entry: 0xFFFF.
 */
u32 EnumerateBuildingCellLinks(i32 index, i32& x, i32& y, i32& level);
