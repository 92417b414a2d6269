/** @file
 * The free-standing host functions of the unit types: questions about any map object (cell, level, owner, class,
 * hit points, platoon) and the distance of two cells. Each takes its object as a map-object handle and answers 0 for
 * null or a handle that names nothing (-1 for the player number and for the last player index when there is none).
 *
 * Game thread, inside a script's entry call, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CHostCall;

/** @name Host code of the unit type's free-standing entries */
///@{
u32 HostGetDistance(CHostCall& call);
u32 HostGetLastPlayerIndex(CHostCall& call);
u32 HostGetObjectX(CHostCall& call);
u32 HostGetObjectY(CHostCall& call);
u32 HostGetObjectLevel(CHostCall& call);
u32 HostGetPosX(CHostCall& call);
u32 HostGetPosY(CHostCall& call);
u32 HostGetPosLevel(CHostCall& call);
u32 HostIsInPlatoon(CHostCall& call);
u32 HostIsDisabled(CHostCall& call);
u32 HostIsInitialised(CHostCall& call);
u32 HostIsPassiveObject(CHostCall& call);
u32 HostIsSupplyTransporter(CHostCall& call);
u32 HostIsSapper(CHostCall& call);
u32 HostIsRepairer(CHostCall& call);
u32 HostIsMiner(CHostCall& call);
u32 HostIsContainerTransporter(CHostCall& call);
u32 HostIsBuilder(CHostCall& call);
u32 HostIsFlyingUnit(CHostCall& call);
u32 HostIsGroundUnit(CHostCall& call);
u32 HostIsGroundObject(CHostCall& call);
u32 HostIsBuilding(CHostCall& call);
u32 HostGetObjectPlayerNumber(CHostCall& call);
u32 HostGetObjectIFF(CHostCall& call);
///@}
