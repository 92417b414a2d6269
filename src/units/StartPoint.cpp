#include "units/StartPoint.h"

CClassRegistration CStartPoint::classRegistration(0x80101, sizeof(CStartPoint), CreateRegisteredObject<CStartPoint>);

i32 CStartPoint::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	const i32 placed = CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	MarkOnMinimap(eMinimapMark, cellX, cellY, level, 1);
	(void)FitToGround(position, direction, pitch, roll, 1, 0);
	return placed;
}

void CStartPoint::RemoveFromMap(i32 mode)
{
	MarkOnMinimap(eMinimapMark, position.x >> 8, position.y >> 8, position.z >> 13, 0);
	CActive::RemoveFromMap(mode);
}

i32 CStartPoint::Update(i32)
{
	return 0;
}

void CStartPoint::UpdateMinimapMark(i32 set)
{
	MarkOnMinimap(eMinimapMark, position.x >> 8, position.y >> 8, position.z >> 13, set);
}
