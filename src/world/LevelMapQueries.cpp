/*
 * Forwards questions about a level map to a table of function pointers, so this code never needs
 * the map's definition. Each wrapper tests its own pointer and falls back to zero, false, null or
 * an empty rectangle, which makes a partly filled table usable.
 */
#include "world/LevelMapQueries.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"

SLevelMapQueries LevelMapQueries = {};

CCellRect LevelMapCells(const CLevelMap& map)
{
	return LevelMapQueries.cells ? LevelMapQueries.cells(map) : CCellRect{0, 0, 0, 0};
}

i32 IsInsideLevelMap(const CLevelMap* map, i32 x, i32 y, i32 level)
{
	if (!map || (level != 0 && level != 1))
	{
		return 0;
	}
	// Without a cells function the rectangle is empty, so no cell counts as inside.
	const CCellRect cells = LevelMapCells(*map);
	return x >= cells.left && x < cells.right && y >= cells.top && y < cells.bottom ? 1 : 0;
}

bool LevelMapStartCell(const CLevelMap& map, i32 playerNumber, i32& x, i32& y)
{
	return LevelMapQueries.startCell && LevelMapQueries.startCell(map, playerNumber, &x, &y);
}

i32 LevelMapBorderWidth(const CLevelMap& map)
{
	return LevelMapQueries.borderWidth ? LevelMapQueries.borderWidth(map) : 0;
}

i32 LevelMapTemperature(const CLevelMap* map)
{
	return map && LevelMapQueries.temperature ? LevelMapQueries.temperature(*map) : 0;
}

i32 IsDenseWeatherOnLevel(const CLevelMap& map, i32 blockX, i32 blockY, i32 level)
{
	return LevelMapQueries.isDenseWeatherAt ? LevelMapQueries.isDenseWeatherAt(map, blockX, blockY, level) : 0;
}

CStream& WriteLevelMapRef(CStream& stream, CLevelMap* map)
{
	return CObjectArchive::WriteRef(stream, map && LevelMapQueries.asObject ? LevelMapQueries.asObject(map) : nullptr);
}

CStream& ReadLevelMapRef(CStream& stream, CLevelMap*& map)
{
	CSerializable* object = nullptr;
	CObjectArchive::ReadUncountedRef(stream, object);
	map = object && LevelMapQueries.asLevelMap ? LevelMapQueries.asLevelMap(object) : nullptr;
	// A null reference is valid and leaves the status alone; only an object that does not convert
	// to a level map is bad data. An earlier error status is kept.
	if (object && !map && stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return stream;
}
