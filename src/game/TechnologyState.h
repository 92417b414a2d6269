/** @file
 * `CTechnologyState`: what a player has researched, as far as the world objects ask about it.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/**
 * The researched definitions of a player: record ids ((table << 16) | version). The questions answer the newest
 * researched version of the table that a record id belongs to, or -1 when nothing of that table is researched.
 * Game thread, under the world semaphore.
 */
class CTechnologyState
{
public:
	/** Marks @p recordId as researched. */
	void AddResearched(i32 recordId);
	/** The newest researched part of the table of @p recordId, or -1. */
	i32 FindAvailablePart(i32 recordId) const { return FindNewest(recordId); }
	/** The newest researched shield generator of that table, or -1. */
	i32 FindAvailableShieldGenerator(i32 recordId) const { return FindNewest(recordId); }
	/** The newest researched chassis of that table, or -1. */
	i32 FindAvailableChassis(i32 recordId) const { return FindNewest(recordId); }
	/** The newest researched ammunition of that table, or -1. */
	i32 FindAvailableKind3(i32 recordId) const { return FindNewest(recordId); }

	/** 1 when research @p number is completed. */
	i32 IsResearchCompleted(i32 number) const;
	/**
	 * Completes research @p number unless it is completed: records it, then unlocks every record of a table of the
	 * state's side (or of every side) whose required research it completes.
	 */
	void AddResearch(i32 number);
	/**
	 * The starting research, by the special names of the parameter database: name 1 when a level occupies a slot
	 * other than 0; otherwise names 2 and 3 in a network game, names 2 and 4 else. A name that finds no research
	 * entry changes nothing.
	 */
	void AddStartingResearch(int networkGame);

	CDynArray<i32> researched;        ///< record ids
	CDynArray<i32> completedResearch; ///< research numbers, in order of completion
	i32 side = 0;                     ///< the owner's side 1..3

private:
	i32 FindNewest(i32 recordId) const;
};
