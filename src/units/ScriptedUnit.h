/** @file
 * `CScriptedUnit` (class id 0x400101): a unit driven by a unit script.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A unit driven by a unit script: its state code, a countdown and the command record that the unit-script movement
 * methods fill. State codes: 0 idle, 1 counting down, 2-7 the movement states of the moving unit.
 *
 * Save record after the active object's: state (u8), countdown (u32), command code, x, y, z, extra (u16 each).
 */
class CScriptedUnit : public CActive
{
public:
	/** Node of the class registry (class id 0x400101). */
	static CClassRegistration classRegistration;

	u8 unitState = 0;    ///< 0 idle, 1 counting down, 2-7 movement states
	u32 countdown = 0;   ///< ticks left of state 1
	u16 commandCode = 0; ///< pending command of the unit script, 0 none
	u16 commandX = 0;    ///< command point
	u16 commandY = 0;
	u16 commandZ = 0;
	u16 commandExtra = 0; ///< extra value (heading, patience)

	CScriptedUnit() = default;

	/** 0x400101. */
	u32 GetTypeId() const override { return 0x400101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The active object's update, then the state step. */
	i32 Update(i32 tickFlags) override;

	/** The per-tick state step: state 0 is handled (1), state 1 counts down and at 0 makes the unit pushable and idle
	 * (1); other states are not handled here (0). Moving units replace it with their movement step. */
	virtual i32 StepState();
	/** Starts the command code that the unit script set; here it clears the code. */
	virtual void RunCommandCode();
	/** 1: the unit may be pushed aside; 0: it holds its place. Nothing here. */
	virtual void SetPushable(i32 flag);

	/** Stores the command code and point and calls RunCommandCode. */
	void SetUnitCommandPoint(i32 code, i32 x, i32 y, i32 z, i32 extra = 0);
	/** Stores the state code and nothing else. */
	void SetUnitState(i32 state) { unitState = static_cast<u8>(state); }
	/** Stores the state code and, when a command code is pending, runs it at once. */
	void SetUnitStateNotify(i32 state);
};
