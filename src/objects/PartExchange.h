/** @file
 * `CPartExchange` (class id 0x1002): a timed exchange of a part in a carrier's part slot.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A timed exchange of a part in a carrier's part slot. So far its class id and registration; the rest follows with the
 * class's own code.
 */
class CPartExchange : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x1002). */
	static CClassRegistration classRegistration;

	CPartExchange() = default;

	/** 0x1002. */
	u32 GetTypeId() const override { return 0x1002; }

	/**
	 * Starts a timed exchange in part slot @p slot of @p carrier: @p exchange takes the slot and keeps the old part
	 * under it (counted) until its time is over (objects/PartExchangeStart.cpp).
	 */
	static void Start(CPartExchange* exchange, CWorldObject* carrier, i32 exchangeFlags, i32 slot, i32 firstId,
					  i32 secondId);
	~CPartExchange() override;

	CWorldObject* oldPart = nullptr; ///< the part replaced; counted
	i32 exchangeFlags = 0;           ///< 1 the part, 2 the sub-part
	i32 slot = -1;
	i32 firstId = -1;
	i32 secondId = -1;
};
