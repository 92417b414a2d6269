/** @file
 * What the level map keeps of the local view for the world objects: the minimap refresh of a block whose fog
 * changed. (The mask of the player whose view is shown is the cell grid's `LocalViewMask`.)
 *
 * Game thread and main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** Called by RefreshBlockVisibility when it is set (the minimap redraws the block); null: nothing to redraw. */
extern void (*BlockVisibilityListener)(i32 blockX, i32 blockY, i32 level);

/** Redraws the 16 minimap cells of block (@p blockX, @p blockY) on @p level and refreshes the objects in it. */
void RefreshBlockVisibility(i32 blockX, i32 blockY, i32 level);
