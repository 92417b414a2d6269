/** @file
 * The map objects a view draws, collected from the block lists of the cells the view shows and sorted into three
 * lists by how they are drawn: solid objects (meshes through the depth buffer), effect objects (blended, farthest
 * first) and ground effects (decals on the terrain, drawn first among the effects).
 *
 * The lists hold plain pointers, no references: they are valid only while the view that filled them is drawn, inside
 * the frame's hold of the world semaphore. Main thread only.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

class CMapObject;
class CModelPart;
class CStream;

/** A list of map objects of one view; keeps its block between views, so that collecting allocates nothing once warm. */
class CRenderObjectList : public CDynArray<CMapObject*>
{
public:
	/** Nothing is streamed: the list describes one view only. */
	[[nodiscard]] int Load(CStream&) override { return 1; }
	[[nodiscard]] int Save(CStream&) override { return 1; }
};

extern CRenderObjectList SolidObjectList;
extern CRenderObjectList EffectObjectList;
extern CRenderObjectList GroundEffectList;
/** Set by a console switch: the collection then ignores what the local player may see. */
extern i32 ShowAllObjects;

/** Entries each list is sized to at renderer start. */
constexpr i32 RenderObjectListSize = 200;

/**
 * Fills the three lists with the objects of level @p level (0 surface, 1 tunnels) standing in or near the cells the
 * current view draws (`VisibleRange`, `CellVisibility`), taking each object once per view (`MarkVisited` with the
 * frame number). Outside the editor (@p editor 0) only objects the local player may see are taken. Each object's model
 * adds its lights to the terrain lighting of the view. With an empty `VisibleRange` the lists keep what they hold.
 */
void CollectVisibleObjects(i32 editor, i32 level);

/** 1 when @p part is an effect drawn on the ground (tracks, mapped explosions, wakes), else 0. */
[[nodiscard]] i32 IsGroundEffect(const CModelPart* part);

/** The (@p cellX, @p cellY) cell and its neighbours at x + 1, y + 1 and both: their visibility bytes ORed, AND 6. */
[[nodiscard]] i32 IsCellDrawn(i32 cellX, i32 cellY);

/**
 * Distance of @p object from the depth reference point (the eye x 256, set by SortFarthestFirst): the largest of the
 * three absolute differences plus half the middle one plus a quarter of the smallest, z taken as the stored word.
 */
[[nodiscard]] u32 ObjectDepthKey(const CMapObject* object);
/** The sort comparator: d(b) - d(a), so that the farthest object comes first. */
[[nodiscard]] int CompareObjectDepth(const void* a, const void* b);
/** Sets the depth reference point from the eye of the current view and sorts @p list farthest first. */
void SortFarthestFirst(CRenderObjectList& list);
