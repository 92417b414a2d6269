/** @file
 * Land tests of the terrain recompute that code outside the editor uses: whether a footprint can be levelled.
 *
 * Game thread (placement, builders) or main thread (construction cursor, editor), under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "world/Footprint.h"

/**
 * Whether the footprint with vertices @p x0..@p x1, @p y0..@p y1 can be levelled so that it joins the slope around
 * it: the footprint must lie two vertices inside @p levelRect at the top and left and more than three at the bottom
 * and right; each edge gives the range of heights its vertices and the vertices beyond them allow (160 either way),
 * and the mean height of the footprint's vertices must lie in the range of the first usable edge (top, bottom, left,
 * right). 1 with that mean in @p height; 0 otherwise (@p height untouched). @p flag is set to 0.
 */
i32 FindFlattenHeight(i32 x0, i32 y0, i32 x1, i32 y1, const CCellRect& levelRect, i32& height, i32& flag);
