/*
 * Keeps a minimap mark in step with the object: placing sets it, removal clears it, and
 * UpdateMinimapMark redraws it from the stored position.
 */
#include "units/StartPoint.h"

CClassRegistration CStartPointObject::classRegistration(0x80101, sizeof(CStartPointObject),
														CreateRegisteredObject<CStartPointObject>);

i32 CStartPointObject::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	const i32 placed = CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	MarkOnMinimap(eMinimapMark, cellX, cellY, level, 1);
	(void)FitToGround(position, direction, pitch, roll, 1, 0);
	return placed;
}

void CStartPointObject::RemoveFromMap(i32 mode)
{
	// position is read before the base removal runs; >> 8 gives the cell, >> 13 the level.
	MarkOnMinimap(eMinimapMark, position.x >> 8, position.y >> 8, position.z >> 13, 0);
	CActive::RemoveFromMap(mode);
}

i32 CStartPointObject::Update(i32)
{
	return 0;
}

void CStartPointObject::UpdateMinimapMark(i32 set)
{
	MarkOnMinimap(eMinimapMark, position.x >> 8, position.y >> 8, position.z >> 13, set);
}
