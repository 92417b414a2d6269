/** @file
 * The parameter-record values the designer reads, by meaning, and the small conversions between designs, their
 * edited views and the buildings' equipment.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "platform/Types.h"
#include "world/UnitDesign.h"

#include <vector>

class CTechnologyState;
class CWorldObject;

/** Definition values of the designer. */
enum : i32
{
	eDefClassId = 0,
	eDefCost = 4,
	eDefTime = 5,
	eDefHitPoints = 14,
	eDefMountMask = 15,   ///< of a part or sub-part: what it fits
	eDefSubPartMask = 16, ///< of a part: the sub-parts it takes (its ammunition kind); of a chassis: its armour
	eDefArmour = 16,
	eDefShieldTable = 25, ///< of a chassis: version 0 of its shield-generator table; -1 none
	eDefShieldMax = 26,   ///< of a chassis: its highest shield version
	eDefFirstSlot = 27,   ///< of a chassis: the kinds of slots 0..3
	eDefLandPeriod = 31,  ///< of a chassis: the step time of the first land terrain class
	eDefWaterPeriod = 35,
	eDefWaterPeriodAlternative = 36,
	eDefAirPeriod = 37,
	eDefMovementKind = 38, ///< of a chassis: the movement kind bits
	eDefShieldPrice = 0,   ///< of a shield-generator record
	eDefShieldStrength = 1,
};

/** The translated name of a record ("translate" and its name); empty for an unknown record or translation. */
CCountedString RecordName(i32 recordId);
/** The local level player's colour index (0 without one): the previews' side colour. */
i32 LocalColour();
/** The record id of shield version @p version of @p chassis's shield table; -1 without one. */
i32 ShieldRecord(i32 chassis, i32 version);
/** The price of shield version @p version of @p chassis's shield table; 0 without one. */
i32 ShieldPrice(i32 chassis, i32 version);
/** 1 when both ids are records of one table. */
bool SameTable(i32 a, i32 b);
/** The available parts whose mount mask fits @p mask: weapons, other parts and, for ammunition, the other
 * definitions, each in ascending id order. */
void ListChoicesForMask(const CTechnologyState& technology, i32 mask, bool ammunition, CDynArray<i32>& ids);
/** 1 when sub-part @p subPart fits a part whose ammunition kind is @p kind. */
bool SubPartFitsKind(i32 subPart, i32 kind);
/** The unit scripts that suit designs of (@p classId, @p armed, @p flying): GUIDs and display names. */
void ListDesignScripts(i32 classId, i32 armed, i32 flying, std::vector<GUID>& guids,
					   std::vector<CCountedString>& names);
/** The speed shown for @p chassis: 256 / its movement period for its domain, 0 when it cannot move. */
i32 GetChassisSpeed(i32 chassis);
