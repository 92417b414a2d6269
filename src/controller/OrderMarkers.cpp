#include "controller/OrderMarkers.h"

i32 COrderMarkers::TrackCursor(i32, i32, i32, i32, i32, i32)
{
	return mode != 0 ? 1 : 0;
}

i32 COrderMarkers::ClickCell(i32 x, i32 y, i32 level)
{
	if (mode == 0)
	{
		return 0;
	}
	firstPoint[0] = x;
	firstPoint[1] = y;
	firstPoint[2] = level;
	// A one-point mode is finished by its first click.
	mode = 0;
	return 1;
}

void COrderMarkers::PaintDragRect(i32 draw, const u16* cornerA, const u16* cornerB, u32, u8)
{
	dragRectShown = draw ? 1 : 0;
	for (i32 i = 0; i < 3; ++i)
	{
		dragRect[i] = draw ? cornerA[i] : 0;
		dragRect[3 + i] = draw ? cornerB[i] : 0;
	}
}
