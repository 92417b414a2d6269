/** @file
 * `CAttachedObject` (class id 0x2): a part mounted on a unit or a building (weapons and other equipment).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/WorldObject.h"

/**
 * A part mounted on a unit or a building (weapons and other equipment). So far its class id and registration; the rest
 * follows with the class's own code.
 */
class CAttachedObject : public CWorldObject
{
public:
	/** Node of the class registry (class id 0x2). */
	static CClassRegistration classRegistration;

	CAttachedObject() = default;

	/** 0x2. */
	u32 GetTypeId() const override { return 0x2; }

	/** The firing range of the part in 1/256 cells; 0 for parts that do not fire. */
	virtual i32 GetFiringRange() { return 0; }

	// The one sub-part a part may carry (objects/AttachedObjectParts.cpp).

	/** Releases the sub-part. */
	~CAttachedObject() override;
	/** Index 0: the sub-part (not counted for the caller); null otherwise. */
	CWorldObject* GetPart(i32 index) override;
	/** Mounts @p part as the sub-part (index -1 or 0, not as a sub-part of a sub-part); 0 when one is mounted. */
	i32 AttachPart(CWorldObject* part, i32 index, i32 asSubPart) override;
	/** Takes @p part off when it is the sub-part; 1, else 0. */
	i32 DetachPart(CWorldObject* part, i32 index) override;
	/** Takes the sub-part off; 1. */
	i32 DetachAllParts(i32 index) override;
	/** Detaches the sub-part, then the world-object form. */
	void ClearAttached() override;

	CWorldObject* subPart = nullptr; ///< counted
};
