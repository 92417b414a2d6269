/** @file
 * `CSapper` (class id 0x8c00101): the mine-laying vehicle.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The mine-laying vehicle. So far its class id and registration; the rest follows with the class's own code.
 */
class CSapper : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x8c00101). */
	static CClassRegistration classRegistration;

	CSapper() { roleFlags |= eRoleSapper; }

	/** 0x8c00101. */
	u32 GetTypeId() const override { return 0x8c00101; }

	/** Adds @p count mines of @p mineDefinition to the stock. */
	void AddMines(i32 mineDefinition, i32 count);

	i32 mineCount = 0; ///< mines carried
	i32 mineKind = -1; ///< the definition's mine kind (definition id of its mines)
	i32 maxMines = 0;  ///< the definition's maximum
};
