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
	/** Definition flag (word eWordFlags) of a loose container that container transporters pick up. */
	static constexpr i32 eFlagContainer = 0x20;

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

	/** 1 when the definition makes a loose container. */
	i32 IsContainer() const { return (DefinitionWord(eWordFlags, 0) & eFlagContainer) ? 1 : 0; }
	/**
	 * Where a transporter stands to pick the container up, into @p out with the heading it faces there: flying,
	 * the container's own position and heading; on the ground, the first free cell of the two beside the container
	 * along its axis (in front first), facing the container.
	 */
	void GetContainerPickUpPoint(CPosition& out, i32 flying, u8& heading);
	/** 1 when a transporter at @p at may pick the container up: on the ground in one of the two cells beside it
	 * along its axis (@p heading: towards it), flying in its cell (@p heading: the container's, @p altitude: 32
	 * above it). */
	i32 IsAtContainerPickUpPoint(const CPosition& at, i32 flying, u8& heading, u16& altitude);

private:
	/** The cell beside the container along its axis: in front (@p side 0) or behind (1). */
	void CellBeside(i32 side, i32& x, i32& y) const;
};
