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

	CDynArray<i32> researched; ///< record ids

private:
	i32 FindNewest(i32 recordId) const;
};
