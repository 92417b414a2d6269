/** @file
 * Ids of the 23 script types and the letters by which the host-function table names them.
 */
#pragma once

#include "platform/Types.h"

/**
 * The types of the script interface, in the order the registration creates them: the four value types (integer,
 * text, void, integer array), the root type that every class type extends, and the 18 class types.
 */
enum EScriptTypeId : u8
{
	eScriptTypeInt,
	eScriptTypeString,
	eScriptTypeVoid,
	eScriptTypeIntArray,
	eScriptTypeRoot,
	eScriptTypeUnit,
	eScriptTypePlatoon,
	eScriptTypeCampaign,
	eScriptTypeMission,
	eScriptTypePlayer,
	eScriptTypeScenarioBase,
	eScriptTypeUnitBase,
	eScriptTypeMissionUnit,
	eScriptTypePlatoonUnit,
	eScriptTypeSapper,
	eScriptTypeMiner,
	eScriptTypeSupplyTransporter,
	eScriptTypeUnarmedUnit,
	eScriptTypeArmedUnit,
	eScriptTypeContainerTransporter,
	eScriptTypeRepairer,
	eScriptTypeBuilder,
	eScriptTypeArmedFlyingUnit,
	eScriptTypeCount
};

/**
 * The type a letter of the host-function table stands for: i integer, s text, a integer array, u unit, p player,
 * m mission unit, q platoon unit, h @p ownType (the type that lists the entry); 0 (no letter) void. Any other
 * letter answers eScriptTypeCount.
 */
EScriptTypeId ScriptTypeOfLetter(char letter, EScriptTypeId ownType);
