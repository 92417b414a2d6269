/** @file
 * `CLevelMap` (class id 0x4004): one loaded level, and the table of loaded levels.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A loaded level. So far its origin: the cell of the 256 x 256 grid where its rectangle starts, which level files
 * count object positions from; the rest follows with the level code.
 */
class CLevelMap : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x4004). */
	static CClassRegistration classRegistration;

	CLevelMap() = default;

	/** 0x4004. */
	u32 GetTypeId() const override { return 0x4004; }

	i32 originX = 0; ///< origin of the level's rectangle, in cells
	i32 originY = 0;

	// What the active objects read of a level.

	/** 1 when rain, snow or fog is active on the level, the weather intensity of block (@p blockX, @p blockY) is at
	 * least 204 and @p flag is 0; else 0. */
	i32 IsDenseWeatherAt(i32 blockX, i32 blockY, i32 flag) const;

	i32 left = 0; ///< the level's rectangle in cells; right and bottom exclusive
	i32 top = 0;
	i32 right = 0;
	i32 bottom = 0;
	i32 ambientTemperature = 0;        ///< used as capacity x (t + 45) / 345
	i32 weatherKind = 0;               ///< 0 none; rain, snow and fog are not 0
	u8 weatherIntensity[64 * 64] = {}; ///< per block (by * 64 + bx)

	// What the terrain drawing reads of a level (besides its rectangle above).

	i32 borderWidth = 0; ///< width of the closed border inside the rectangle, in cells
	u8 liquidKind = 0;   ///< 0 or 1 water, 2 lava
	i32 windX = 0;       ///< set by the level's wind operation
	i32 windY = 0;
};

/** Number of level slots. */
constexpr i32 MaxLevelSlots = 4;

/** The loaded level maps by level slot; null for an empty slot. Not owned here. */
extern CLevelMap* LevelTable[MaxLevelSlots];

/** The level map in @p slot, or null (also for a slot outside 0..3). */
CLevelMap* GetLevelMapInSlot(i32 slot);

/** The current level map, or null when no level is loaded (the terrain then draws nothing). Callers set it before
 * they call per-level code; cameras and views that switch it restore it afterwards. Not owned here. */
extern CLevelMap* CurrentLevel;

/** The slot 0..3 of `CurrentLevel` in `LevelTable`, or 0 when it is not listed there (or null). */
[[nodiscard]] i32 GetCurrentLevelSlot();
