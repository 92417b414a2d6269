#include "world/LocalView.h"

void (*BlockVisibilityListener)(i32 blockX, i32 blockY, i32 level) = nullptr;
SMinimapDrawing MinimapDrawing = {};

void RefreshBlockVisibility(i32 blockX, i32 blockY, i32 level)
{
	// The surface redraws every layer; the tunnel level only shows cell kinds and heights.
	const i32 mask = level != 0 ? 3 : 15;
	if (MinimapDrawing.redrawCell)
	{
		for (i32 y = blockY * 4; y < blockY * 4 + 4; ++y)
		{
			for (i32 x = blockX * 4; x < blockX * 4 + 4; ++x)
			{
				MinimapDrawing.redrawCell(mask, x, y, level);
			}
		}
	}
	if (BlockVisibilityListener)
	{
		BlockVisibilityListener(blockX, blockY, level);
	}
}
