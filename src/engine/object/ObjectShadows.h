/** @file
 * The shadows of the solid objects of a view (a prepared image of a building facing a main direction laid on the
 * ground, a sprite under trees, or the mesh's outline cast along the sun) and the flares of their lights. Both passes
 * walk `SolidObjectList` after the objects are drawn. Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CModelPart;

/** Game settings (1 at program start): the shadow pass and the light pass. */
extern i32 ShowShadows;
extern i32 ShowLights;

/**
 * The shadow of every object of `SolidObjectList` by its shadow kind, without depth writes (switched back on after
 * them); nothing while `ShowShadows` is 0.
 */
void DrawObjectShadows();
/** The light cones and glares of every object of `SolidObjectList`; nothing while `ShowLights` is 0. */
void DrawObjectLights();

// The shadows of one object: drawn under the depth write as the caller set it (the shadow pass switches it off).

/** The sun shadow image of a mesh facing heading @p heading (0, 64, 128 or 192 only) laid on the terrain. */
void DrawDirectionShadow(i32 heading, CModelPart* model);
/** The tree-shadow sprite with frame code @p frameCode (tree index | damage << 24) under `ObjectMatrix`. */
void DrawTreeShadow(u32 frameCode);
/**
 * The mesh's outline from above cast along the sun: @p mode 1 as four triangles over the object and its cast,
 * 2 (and 3) as a decal on the ground; @p height is added to the cast length.
 */
void DrawBoxShadow(i32 mode, float height, i32 heading, CModelPart* model);
