/** @file
 * Land operations of the map editor on the current level: storing heights inside the allowed range, recentring all
 * heights, flooding and draining water from a vertex, letting water follow the ground, and taking scenery off cells.
 *
 * Main thread (editor strokes) or game thread (the editor's tick), under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CWorldObject;

/** An inclusive cell rectangle; empty when right < left. */
struct CEditorRect
{
	i32 left = 0;
	i32 top = 0;
	i32 right = -1;
	i32 bottom = -1;
	bool IsEmpty() const { return right < left || bottom < top; }
};

/**
 * Stores height @p value at vertex (@p x, @p y) of the current level: inside 768..6719 as it is; outside it clamped
 * when the heights fill the range (eEditorHeightsFull), else the level's heights are recentred and the vertex keeps
 * its height. The second height layer follows by the same difference. 1 stored.
 */
i32 ApplyHeight(i32 x, i32 y, i32 value);

/** Stores @p value (clamped to 0..8191 by the caller's range) at vertex (@p x, @p y) as it is; the second height
 * layer follows by the same difference. No recentring, no range check: the relief tools clamp first. */
void StoreVertexHeight(i32 x, i32 y, i32 value);

/**
 * Moves every height of the current level so that the range has the same slack above and below; @p force 0 does
 * nothing while every height is inside the range. Water moves along, and the reference height and the objects on the
 * surface. Sets eEditorHeightsFull when the heights span the whole range. 1 when the heights moved.
 */
i32 RecentreHeights(i32 force);

/**
 * Raises the water from vertex (@p x, @p y) to @p level: the water there and at every connected vertex whose water
 * lies lower becomes @p level; the fill moves on over vertices whose ground lies below it (diagonals only along the
 * quad's diagonal). Answers the inclusive box of the vertices entered; empty (negative corners) when the fill's path
 * outgrew its bound.
 */
CEditorRect RaiseWater(i32 x, i32 y, i32 level);
/** The same downwards: water above @p level drops to it; the fill moves on where the ground is below level + 6. */
CEditorRect LowerWater(i32 x, i32 y, i32 level);

/** Movement kinds of a moving unit's definition (word 38, bits 0x38). */
enum : i32
{
	eMovementHover = 0x08,
	eMovementWater = 0x10,
	eMovementFlyingLow = 0x18,
	eMovementFlying = 0x20,
	eMovementFlyingHigh = 0x28,
};
/** The movement kind of @p object when it is a moving unit; -1 for anything else. */
i32 MovementKindOf(const CWorldObject* object);

/** What the check before saving judges an object as. */
enum : i32
{
	eJudgedOther = 0,
	eJudgedBuilding = 1,
	eJudgedUnit = 2,
};
/**
 * Whether an object judged as @p judged (a unit of movement kind @p movement) cannot stand on a cell of class
 * @p cellClass, under water (@p flooded: the water at or above the ground) or dry. Dry: a unit that does not fly
 * cannot stand on steep or blocked cells (11, 12). Flooded: no building can, and only hover and water units.
 */
bool IsWrongPlace(i32 judged, i32 movement, u32 cellClass, bool flooded);

/**
 * After the ground of @p rect (cells, right and bottom exclusive) changed: every building standing in the rectangle
 * grown by one is set on level ground again (its footprint's corners at their mean height, kind 3), every other
 * object on the surface follows the ground (boats and hovercraft the water). When a building was levelled the
 * rectangle grows to the 4-cell blocks around it and 1 is answered; else 0.
 */
i32 RefitObjectsToGround(i32 rect[4]);

/** Lets the water of the rectangle (right and bottom exclusive) flow over the ground around it. */
void SpreadWater(i32 x0, i32 y0, i32 x1, i32 y1);

/** Takes the first passive object standing exactly in each cell of the rectangle (right and bottom exclusive, cut
 * to the level less its last row and column) off the map. */
void RemoveScenery(i32 x0, i32 y0, i32 x1, i32 y1);
/** Takes the first passive object standing exactly in cell (@p x, @p y) off the map; 1 when one was there. */
i32 RemoveSceneryAt(i32 x, i32 y);
/** Creates the object named @p name and places it in cell (@p x, @p y) on @p level facing @p direction (low 8 bits),
 * visible to every player; nothing for an unknown name or an object that cannot be made. */
void PlaceScenery(const char* name, i32 x, i32 y, i32 level, i32 direction);
