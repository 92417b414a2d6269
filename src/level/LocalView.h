/** @file
 * What the level map keeps of the local view and of the map's resources for the world objects: the mask of the
 * player whose view is shown, the resource layer, and the minimap refresh of a block whose fog changed.
 *
 * Game thread and main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** The local viewing player's mask: the bit of the player whose view is shown (0: none). */
extern u16 LocalViewMask;

/** One byte per surface cell (index y * 256 + x): the amount of resources in the cell, 0 where it holds none (the
 * terrain's resource overlay reads it). */
extern u8 ResourceLayer[256 * 256];

/** Called by RefreshBlockVisibility when it is set (the minimap redraws the block); null: nothing to redraw. */
extern void (*BlockVisibilityListener)(i32 blockX, i32 blockY, i32 level);

/** Redraws the 16 minimap cells of block (@p blockX, @p blockY) on @p level and refreshes the objects in it. */
void RefreshBlockVisibility(i32 blockX, i32 blockY, i32 level);
