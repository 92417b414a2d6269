/** @file
 * What the world objects and the players read of a level map. The level library defines the maps (`CLevelMap`); the
 * libraries below it only hold pointers to them (an owner's level, the level of a slot: world/LevelTable.h) and read
 * their rectangle, start cells, border, temperature and weather, and reach them as archive objects, through
 * `LevelMapQueries`. The level library fills the table in as the program starts, beside the registration of its class
 * (level/LevelMap.cpp): whatever program or test makes a level map has it. Null members (no level library): the
 * functions below answer as for an empty level, and no archive object is a level map.
 *
 * Under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "world/Footprint.h"

class CLevelMap;
class CSerializable;
class CStream;

/** The level library's answers; see the functions below. */
struct SLevelMapQueries
{
	CCellRect (*cells)(const CLevelMap& map);
	bool (*startCell)(const CLevelMap& map, i32 playerNumber, i32* x, i32* y);
	i32 (*borderWidth)(const CLevelMap& map);
	i32 (*temperature)(const CLevelMap& map);
	i32 (*isDenseWeatherAt)(const CLevelMap& map, i32 blockX, i32 blockY, i32 level);
	CSerializable* (*asObject)(CLevelMap* map);
	CLevelMap* (*asLevelMap)(CSerializable* object);
};
/** The installed answers. */
extern SLevelMapQueries LevelMapQueries;

/** @p map's rectangle in cells, right and bottom exclusive. */
[[nodiscard]] CCellRect LevelMapCells(const CLevelMap& map);
/**
 * 1 when cell (x, y) lies inside @p map's rectangle (left <= x < right, top <= y < bottom) and @p level is 0 or 1;
 * 0 otherwise and for a null map.
 */
i32 IsInsideLevelMap(const CLevelMap* map, i32 x, i32 y, i32 level);
/** The start point of player @p playerNumber on @p map as a cell of the shared grid in @p x and @p y; false, with
 * nothing written, when the player has none there. */
[[nodiscard]] bool LevelMapStartCell(const CLevelMap& map, i32 playerNumber, i32& x, i32& y);
/** The width in cells of @p map's closed border strip along each edge. */
[[nodiscard]] i32 LevelMapBorderWidth(const CLevelMap& map);
/** @p map's ambient temperature; 0 for a null map. */
[[nodiscard]] i32 LevelMapTemperature(const CLevelMap* map);
/** 1 when weather is active on @p map, the precipitation of block (@p blockX, @p blockY) is dense and @p level is the
 * surface; else 0. */
[[nodiscard]] i32 IsDenseWeatherOnLevel(const CLevelMap& map, i32 blockX, i32 blockY, i32 level);

/** Writes the reference to @p map (or null) through the object archive behind @p stream (CObjectArchive::WriteRef).
 * Answers the stream. */
CStream& WriteLevelMapRef(CStream& stream, CLevelMap* map);
/** Reads a reference written by WriteLevelMapRef without a reference count (CObjectArchive::ReadUncountedRef): an
 * object that is not a level map is bad data (status 2) and leaves @p map null. Answers the stream. */
CStream& ReadLevelMapRef(CStream& stream, CLevelMap*& map);
