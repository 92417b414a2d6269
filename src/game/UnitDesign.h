/** @file
 * `CUnitDesign`: a unit design of a player: the chassis, the shield generator, four part slots and the unit script,
 * from which factories, the level loader and the scripts make units.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

/** One part slot of a design: the part and the sub-part mounted on it (a weapon's ammunition, an equipment). */
struct CUnitDesignSlot
{
	i32 part = -1;    ///< part definition id; -1 empty (the sub-part is then ignored)
	i32 subPart = -1; ///< sub-part definition id; -1 none
};

/** The fields of a unit design that object creation reads. */
class CUnitDesign
{
public:
	/** Number of part slots. */
	static constexpr i32 eSlotCount = 4;

	i32 number = 0;           ///< design number
	i32 chassis = -1;         ///< chassis definition id
	i32 shieldGenerator = -1; ///< shield-generator version index; -1 none
	GUID scriptGuid = {};     ///< unit-script GUID; all zero for none
	CUnitDesignSlot slots[eSlotCount];
};
