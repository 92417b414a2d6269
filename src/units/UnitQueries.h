/** @file
 * Questions that the script-visible methods of units and platoons ask about their owner: the relation of another
 * object's owner, whether the owner's player sees an object, the playable cell rectangle of the owner's level, and
 * the call of a command's function in a script with the command's arguments.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CActive;
class CCommand;
class CCommandList;
class CCountedString;
class CScriptInstance;
class CWorldObject;

/** Which mask of the asking object's owner OwnerRelation tests. */
enum EOwnerRelation : i32
{
	eRelationEnemy,
	eRelationNeutral,
	eRelationAllyOrOwn,
};

/**
 * The own-player bit of @p object's owner ANDed with the enemy mask, the neutral mask (both of @p self's owner's
 * player) or the shared mask (@p self's owner level player): a player bit, not 1. 0 when either has no owner.
 */
i32 OwnerRelation(CActive* self, CWorldObject* object, EOwnerRelation relation);
/** 1 when @p object was seen by @p self's owner's player in this or the previous visibility period. */
i32 OwnerSees(CActive* self, CWorldObject* object);

/** The first and last playable cells of @p self's owner's level (inside the closed border); false without a level. */
bool GetPlayableRect(const CActive* self, i32& left, i32& top, i32& right, i32& bottom);

/**
 * Calls function @p command->kind of @p script with the arguments of argument signature @p signature (0..6; see
 * GetCommandArguments) and answers its result; 0 without script or for a signature above 6.
 */
u32 CallCommandFunction(CScriptInstance* script, const CCommand& command, u8 signature);

/**
 * Adds one button per command row 5..124 of @p script's class whose current state text is not empty, in ascending
 * kind, through CCommandList::AddOrUpdate: the kind, 1, 0, flags bit 1, flags bit 0, the state text, then
 * @p describedValue when the row has a description text (0 otherwise), the description, the row's parameter and its
 * name. Nothing without script.
 */
void AddScriptCommandButtons(CScriptInstance* script, CCommandList& list, i32 describedValue);
/** AddScriptCommandButtons without the rows @p skipFirst..@p skipLast. */
void AddScriptCommandButtonsExcept(CScriptInstance* script, CCommandList& list, i32 describedValue, i32 skipFirst,
								   i32 skipLast);
/** 1 and the current state text of command row @p kind in @p out when it is not empty; else 0 and @p out as it was. */
i32 GetScriptCommandStatusText(CScriptInstance* script, i32 kind, CCountedString& out);

/** The kinds of free neighbour cell a chassis kind stands on (CMapObject::FindFreeNeighbourCell): 0 land, 1 land or
 * water (hover), 2 water. */
i32 NeighbourCellKinds(i32 chassisKind);
