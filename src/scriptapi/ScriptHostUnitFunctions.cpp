/*
 * Answers script questions about a map object, the distance of two cells and the player table,
 * each as one 32-bit word. Object questions resolve argument 0 through ObjectArgument, then test
 * its class or read its fields. Matches and AsActive accept null, so a handle that resolves to
 * nothing falls through to the default answer without a check in each function.
 */
#include "scriptapi/ScriptHostUnitFunctions.h"

#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptHandles.h"
#include "script/machine/HostCall.h"
#include "world/Active.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/MapObjectHandles.h"

namespace
{
/** Argument @p n as a map object, or null. */
CWorldObject* ObjectArgument(CHostCall& call, u32 n = 0)
{
	return ResolveScriptMapObject(call.Handle(n), eClassMapObject);
}

/** 1 when @p object is not null and of class @p mask (or derived from it). */
u32 Matches(CWorldObject* object, u32 mask)
{
	return object && IsOfClass(object, mask) ? 1 : 0;
}

/** The active object of @p object, or null. */
CActive* AsActive(CWorldObject* object)
{
	// The class test must come before the cast: static_cast checks nothing at run time, and
	// callers read CActive members through the result.
	return object && IsOfClass(object, eClassActive) ? static_cast<CActive*>(object) : nullptr;
}

/** The cell position that scripts see of @p object: teleports and tunnel entrances answer their entrance anchor. */
CPosition ScriptCellPosition(CWorldObject* object)
{
	// Needs a non-null object, since the last line reads its position; callers test for null
	// first.
	CBuilding* building = AsBuilding(object);
	if (building && (building->buildingKind == 16 || building->buildingKind == 25))
	{
		CPosition anchor;
		u8 heading = 0;
		building->GetAnchorPoint(anchor, heading);
		return anchor;
	}
	return object->position;
}

u32 Word(i32 value)
{
	return static_cast<u32>(value);
}

/** A moving unit that does (@p flying) or does not fly. */
u32 IsMovingUnitFlying(CWorldObject* object, bool flying)
{
	// Matches runs first so that IsFlying is not called on null. Null and other classes give 0 for
	// both values of flying, so the ground answer is not the plain inverse of the flying one.
	return Matches(object, eClassMovingUnit) && (object->IsFlying() != 0) == flying ? 1 : 0;
}
} // namespace

u32 HostGetDistance(CHostCall& call)
{
	// Arguments 0 and 1 are one cell, 2 and 3 the other: (10, 20) and (7, 16) pass the differences
	// 3 and 4.
	return Word(OctagonalLength(call.Int(0) - call.Int(2), call.Int(1) - call.Int(3)));
}

u32 HostGetLastPlayerIndex(CHostCall&)
{
	// The whole table is scanned because empty slots may lie between players: with 0, 2 and 5
	// filled the answer is 5.
	i32 last = -1;
	for (i32 i = 0; i < MaxPlayers; ++i)
	{
		if (PlayerTable[i])
		{
			last = i;
		}
	}
	return Word(last);
}

u32 HostGetObjectX(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	// Dropping the low 8 bits leaves the cell: an x of 1000 gives 3.
	return object ? ScriptCellPosition(object).x >> 8 : 0;
}

u32 HostGetObjectY(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	return object ? ScriptCellPosition(object).y >> 8 : 0;
}

u32 HostGetObjectLevel(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	// A level spans 8192 units of z, so 16384 gives 2.
	return object ? ScriptCellPosition(object).z >> 13 : 0;
}

u32 HostGetPosX(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	// Reads the raw position, so for building kinds 16 and 25 it can differ from HostGetObjectX.
	return object ? object->position.x >> 8 : 0;
}

u32 HostGetPosY(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	return object ? object->position.y >> 8 : 0;
}

u32 HostGetPosLevel(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	return object ? object->position.z >> 13 : 0;
}

u32 HostIsInPlatoon(CHostCall& call)
{
	CActive* active = AsActive(ObjectArgument(call));
	return active && active->GetPlatoon() ? 1 : 0;
}

u32 HostIsDisabled(CHostCall& call)
{
	CActive* active = AsActive(ObjectArgument(call));
	// Answers the flag bit itself: a set flag reads as 8, not 1.
	return active ? active->flags & 0x8 : 0;
}

u32 HostIsInitialised(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	return object ? object->flags & CWorldObject::eFlagInitialised : 0;
}

u32 HostIsPassiveObject(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassPassiveObject);
}

u32 HostIsSupplyTransporter(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassSupplyTransporter);
}

u32 HostIsSapper(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassSapper);
}

u32 HostIsRepairer(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassRepairer);
}

u32 HostIsMiner(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassMiner);
}

u32 HostIsContainerTransporter(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassContainerTransporter);
}

u32 HostIsBuilder(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassBuilder);
}

u32 HostIsFlyingUnit(CHostCall& call)
{
	return IsMovingUnitFlying(ObjectArgument(call), true);
}

u32 HostIsGroundUnit(CHostCall& call)
{
	return IsMovingUnitFlying(ObjectArgument(call), false);
}

u32 HostIsGroundObject(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call);
	return IsMovingUnitFlying(object, false) || Matches(object, eClassBuilding) || Matches(object, eClassPassiveObject)
			   ? 1
			   : 0;
}

u32 HostIsBuilding(CHostCall& call)
{
	return Matches(ObjectArgument(call), eClassBuilding);
}

u32 HostGetObjectPlayerNumber(CHostCall& call)
{
	CActive* active = AsActive(ObjectArgument(call));
	return active && active->owner ? Word(active->owner->playerNumber) : Word(-1);
}

u32 HostGetObjectIFF(CHostCall& call)
{
	CActive* active = AsActive(ObjectArgument(call));
	return active && active->owner ? active->owner->ownBit : 0;
}
