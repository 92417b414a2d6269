/** @file
 * `CPlayerAI` (class id 0x804): a computer player.
 */
#pragma once

#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

/**
 * A computer player. So far its class id, its registration and the fields that scripts switch and fill (the feature
 * words, the chosen enemy and the four point lists); the rest, its steps and its stored form, follow with the class's
 * own code.
 */
class CPlayerAI : public CRefSerializable
{
public:
	/** Node of the class registry (class id 0x804). */
	static CClassRegistration classRegistration;

	CPlayerAI() = default;

	/** 0x804. */
	u32 GetTypeId() const override { return 0x804; }

	/** Feature switches; all set at construction. */
	u32 Features = 0xFFFFFFFF;
	/** The second feature word; all set at construction. */
	u32 Features2 = 0xFFFFFFFF;
	/** Player number of the chosen enemy; -1 none. */
	i32 EnemyPlayer = -1;
	/** Cells (x, y, level as signed 16-bit words) that scripts give the computer player; they only grow. */
	CPointArray AssemblePoints;
	CPointArray GuardPoints;
	CPointArray QuarterPoints;
	CPointArray AvoidPoints;
};
