/** @file
 * `CStartPointObject` (class id 0x80101): the map object that marks where a player starts on a level. It is an active
 * object owned by a level player, so it carries an owner and shows on the minimap (mark kind 80), but it does nothing
 * on its own: no tick work, no commands, no gauges. Its save record is the active object's. The map editor keeps one
 * per player; the level map leaves it out when it works out which players are present.
 *
 * Named apart from the level description's start point entry (`CStartPoint`, level/LevelDescription.h), which holds
 * the start cell of a player slot; this is the map object the editor places for it.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/** A player's start point. */
class CStartPointObject : public CActive
{
public:
	/** Node of the class registry (class id 0x80101). */
	static CClassRegistration classRegistration;

	/** The minimap mark kind of a start point. */
	static constexpr i32 eMinimapMark = 80;

	CStartPointObject() = default;

	/** 0x80101. */
	u32 GetTypeId() const override { return 0x80101; }
	/** The map object's placement, then the minimap mark at the cell and a fit to the terrain (height and tilt). */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** The minimap mark at the cell where the point stands goes, then the active object's removal. */
	void RemoveFromMap(i32 mode) override;
	/** Nothing: 0. */
	i32 Update(i32 tickFlags) override;
	/** No gauges: the maximum values are 0 (the current values stay the active object's). */
	u16 GetMaxShield() override { return 0; }
	u16 GetMaxExperienceLevel() override { return 0; }
	u16 GetMaxTemperature() override { return 0; }
	u16 GetMaxElectronics() override { return 0; }
	u16 GetMaxAmmo() override { return 0; }
	/** The minimap mark at the point's cell, set or cleared by @p set. */
	void UpdateMinimapMark(i32 set) override;
};
