/** @file
 * What the world keeps of the local view: the minimap refresh of a block whose fog changed, and what the world objects
 * ask of the minimap. (The mask of the player whose view is shown is the cell grid's `LocalViewMask`.)
 *
 * Game thread and main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** Called by RefreshBlockVisibility when it is set (the minimap redraws the block); null: nothing to redraw. */
extern void (*BlockVisibilityListener)(i32 blockX, i32 blockY, i32 level);

/** Redraws the 16 minimap cells of block (@p blockX, @p blockY) on @p level and refreshes the objects in it. */
void RefreshBlockVisibility(i32 blockX, i32 blockY, i32 level);

/**
 * The minimap's drawing as the world uses it. The minimap (level/Minimap.cpp) fills it in as the program starts, so
 * that whatever program or test has a minimap has it; null members: no minimap, nothing drawn.
 */
struct SMinimapDrawing
{
	/** Redraws cell (@p x, @p y) of @p level when a change of layers @p mask concerns what is shown. */
	i32 (*redrawCell)(i32 mask, i32 x, i32 y, i32 level);
	/** Sets or removes a mark of @p kind with @p ownerBit (0 none) and @p colourIndex (16 none) at cell (@p x, @p y).
	 */
	void (*addMark)(i32 kind, u16 ownerBit, i32 colourIndex, i32 x, i32 y, i32 level, i32 set);
};
/** The installed drawing. */
extern SMinimapDrawing MinimapDrawing;
