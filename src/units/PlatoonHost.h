/** @file
 * The platoon's script functions: the host code of the platoon's entries of the host-function table
 * (scriptapi/ScriptHostEntriesUnits.cpp). Each takes the platoon first (a platoon handle; null, dead or another kind of
 * object makes the function answer 0 and do nothing), then its script arguments. Member-indexed functions ignore an
 * index outside 0 .. count - 1; where an index of -1 is allowed it stands for every member. Object results go back
 * as map-object handles.
 *
 * Game thread, inside a script call, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CHostCall;

u32 HostGetPlatoonDomain(CHostCall& call);
u32 HostSwapMembers(CHostCall& call);
u32 HostPlatoonRotateFormation(CHostCall& call);
u32 HostSetPlatoonFlags(CHostCall& call);
u32 HostIsMember(CHostCall& call);
u32 HostSetLeader(CHostCall& call);
u32 HostGetMemberOffsetY(CHostCall& call);
u32 HostGetMemberOffsetX(CHostCall& call);
u32 HostSetMemberOffset(CHostCall& call);
u32 HostGetMember(CHostCall& call);
u32 HostGetMemberCount(CHostCall& call);
u32 HostPlatoonGetWeaponDirectionToPoint(CHostCall& call);
u32 HostPlatoonGetWeaponDirectionTo(CHostCall& call);
u32 HostPlatoonClearTarget(CHostCall& call);
u32 HostPlatoonGetTarget(CHostCall& call);
u32 HostIsPlatoonWaiting(CHostCall& call);
u32 HostGetPlatoonLevel(CHostCall& call);
u32 HostGetPlatoonY(CHostCall& call);
u32 HostGetPlatoonX(CHostCall& call);
u32 HostPlatoonMoveTo(CHostCall& call);
u32 HostRemoveUnitFromPlatoon(CHostCall& call);
u32 HostAddUnitToPlatoon(CHostCall& call);
u32 HostPlatoonSetLights(CHostCall& call);
u32 HostPlatoonRequestSupply(CHostCall& call);
u32 HostPlatoonStopWeapon(CHostCall& call);
u32 HostPlatoonSetWeaponMode(CHostCall& call);
u32 HostPlatoonTestWeaponOnPoint(CHostCall& call);
u32 HostPlatoonTestWeaponOnObject(CHostCall& call);
u32 HostPlatoonSetWeaponTargetPoint(CHostCall& call);
u32 HostPlatoonSetWeaponTarget(CHostCall& call);
u32 HostPlatoonGetWeaponSearchRange(CHostCall& call);
u32 HostPlatoonGetWeaponRange(CHostCall& call);
u32 HostPlatoonGetWeaponType(CHostCall& call);
u32 HostPlatoonGetWeaponCount(CHostCall& call);
u32 HostDisbandPlatoon(CHostCall& call);
u32 HostSetPlatoonFixedOffsets(CHostCall& call);
u32 HostPlatoonFindTargetOfKinds(CHostCall& call);
u32 HostPlatoonFindDefaultTarget(CHostCall& call);
u32 HostPlatoonClearSearch(CHostCall& call);
u32 HostPlatoonNextSearchResult(CHostCall& call);
u32 HostPlatoonRewindSearch(CHostCall& call);
u32 HostPlatoonSearchCount(CHostCall& call);
u32 HostPlatoonSortSearch(CHostCall& call);
u32 HostPlatoonFindObjects(CHostCall& call);
u32 HostPlatoonFindTarget(CHostCall& call);
u32 HostPlatoonGetPaintNumber(CHostCall& call);
u32 HostPlatoonSetMembersTarget(CHostCall& call);
