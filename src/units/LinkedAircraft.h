/** @file
 * `CLinkedAircraft` (class id 0x1040101): a linked aircraft.
 */
#pragma once

#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

/**
 * A linked aircraft: the aircraft that delivers a building ordered by air. So far its class id, its registration and
 * the start of a delivery as the construction orders call it; the flight follows with the class's own code.
 */
class CLinkedAircraft : public CAircraft
{
public:
	/** Node of the class registry (class id 0x1040101). */
	static CClassRegistration classRegistration;

	CLinkedAircraft() = default;

	/** 0x1040101. */
	u32 GetTypeId() const override { return 0x1040101; }

	/**
	 * Starts the delivery of building definition @p recordId to cell (@p cellX, @p cellY) facing @p direction, for
	 * @p target (null allowed); @p neighbours holds the cells (x, y) of the previous and the next building of a line
	 * order, -1 where there is none. Answers the number of aircraft that take part, 0 when the delivery is refused.
	 * Until the flight code exists every delivery is refused.
	 */
	virtual i32 StartDelivery(i32 cellX, i32 cellY, i32 direction, i32 recordId, CWorldObject* target,
							  const i32 neighbours[4]);
};
