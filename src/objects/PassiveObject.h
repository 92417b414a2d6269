/** @file
 * `CPassiveObject` (class id 0x201): a map object without an owner's will (walls, pick-ups, artefacts and the like).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"

class CCountedString;

/**
 * A map object without an owner's will (walls, pick-ups, artefacts and the like). So far its class id and
 * registration, and the placing and the level-file line of a bridge segment; the rest follows with the class's own
 * code.
 */
class CPassiveObject : public CMapObject
{
public:
	/** Definition flag (word eWordFlags) of bridge segments. */
	static constexpr i32 eFlagBridge = 0x100;

	/** Node of the class registry (class id 0x201). */
	static CClassRegistration classRegistration;

	CPassiveObject() = default;

	/** 0x201. */
	u32 GetTypeId() const override { return 0x201; }

	i32 connection = 0; ///< bridge segment: -1 inside the bridge, 0..3 the side where it meets the land

	/** 1 when the definition makes a bridge segment. */
	i32 IsBridgeSegment() const { return (DefinitionWord(eWordFlags, 0) & eFlagBridge) ? 1 : 0; }
	/**
	 * Places a bridge segment: stores @p newConnection and puts the object on cell (@p x, @p y) of level 0 with
	 * @p newDirection, at @p height. Answers 1. (Joining the neighbouring segments and marking the bridge cell follow
	 * with the bridge code.)
	 */
	i32 PlaceOnCell(i32 x, i32 y, i32 newDirection, i32 height, i32 newConnection);
	/** The level-file line of a bridge segment into @p out: "bridge NAME X, Y, DIR, HEIGHT, CONNECTION", the cell
	 * relative to (@p originX, @p originY). */
	void WriteBridgeLine(CCountedString& out, i32 originX, i32 originY) const;
};
