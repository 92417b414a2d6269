/** @file
 * `CBeam` (class id 0x100401): the base of objects drawn as a line from their position to an end point.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

/**
 * The base of objects drawn as a line from their position to an end point (laser-wall and link beams). A beam does not
 * count down a lifetime: its owner removes it. It is never hit, shows nothing under the cursor and takes no object id.
 */
class CBeam : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x100401). */
	static CClassRegistration classRegistration;

	CBeam() = default;

	/** 0x100401. */
	u32 GetTypeId() const override { return 0x100401; }

	/** The map-object record, then the end point (x, y, z); a failed end point read marks bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** 1: nothing happens by itself. */
	i32 Update(i32 tickFlags) override;
	/** 0: no object id. */
	i32 HasObjectId() override { return 0; }
	/** 0: never hit by shots or area damage. */
	i32 IsHittable() override { return 0; }
	/** The far end of the beam. */
	void GetEndPosition(CPosition& out) override { out = endPoint; }

	CPosition endPoint; ///< far end; (0, 0, 0) after construction
};
