/** @file
 * `CProductionPlanner` (class id 0x1004): the production planner that keeps a player's best designs.
 */
#pragma once

#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * The production planner that keeps a player's best designs. So far its class id, its registration and the update
 * that its player's tick calls; the rest follows with the class's own code.
 */
class CProductionPlanner : public CRefSerializable
{
public:
	/** Node of the class registry (class id 0x1004). */
	static CClassRegistration classRegistration;

	CProductionPlanner() = default;

	/** 0x1004. */
	u32 GetTypeId() const override { return 0x1004; }

	/** The planner's share of its player's tick (the last step of it). Nothing to do so far. */
	virtual void Update(u32 tickFlags) { (void)tickFlags; }
};
