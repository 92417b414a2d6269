/** @file
 * `CPlatoon` (class id 0x20101): a platoon of units.
 */
#pragma once

#include "base/ObjectArray.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A platoon of units. So far its class id and registration; the rest follows with the class's own code.
 */
class CPlatoon : public CActive
{
public:
	/** Node of the class registry (class id 0x20101). */
	static CClassRegistration classRegistration;

	CPlatoon() = default;

	/** 0x20101. */
	u32 GetTypeId() const override { return 0x20101; }

	// Membership, as the active objects use it (units/PlatoonMembers.cpp).

	/** Adds @p unit (counted) and answers 1; 0 and no change when the unit's HasFlag1000 answers non-zero or its
	 * movement domain differs from the platoon's, which the first member sets. */
	i32 AddMember(CActive* unit);
	/**
	 * Removes @p unit (its SetPlatoon (null, 0) is called) and answers 1. Without @p force a unit whose HasFlag1000
	 * answers non-zero stays (answer 0), marked to leave later when @p markLater is set. A unit that is not a member
	 * changes nothing (1).
	 */
	i32 RemoveMember(CActive* unit, i32 force, i32 markLater);
	/** The index of @p unit among the members, or -1. */
	i32 FindMember(CActive* unit) const;
	void ReleaseReferences() override;

	CObjectArray<CActive> members; ///< counted
	CDynArray<u8> leaveLater;      ///< per member: 1 when it leaves once it is free
	i32 movementKind = 0;          ///< GetMovementDomain of the first member; 0 before it
};
