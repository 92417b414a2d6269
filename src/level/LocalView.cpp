/*
 * Forwards block refreshes to one optional listener and holds the local view mask.
 */
#include "level/LocalView.h"

u16 LocalViewMask = 0;

void (*BlockVisibilityListener)(i32 blockX, i32 blockY, i32 level) = nullptr;

void RefreshBlockVisibility(i32 blockX, i32 blockY, i32 level)
{
	if (BlockVisibilityListener)
	{
		BlockVisibilityListener(blockX, blockY, level);
	}
}
