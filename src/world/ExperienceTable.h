/** @file
 * The experience levels of active objects: the kill counts that reach each level and the table of what each level
 * gives.
 *
 * The table is filled once at start-up by LoadExperienceTable, after the parameter file is loaded, and is read-only
 * afterwards (game thread and main thread).
 */
#pragma once

#include "platform/Types.h"

/** Levels 0 .. 8. */
constexpr i32 ExperienceLevelCount = 9;
/** Values per level. */
constexpr i32 ExperienceValueCount = 6;

/** What each value of a level gives. */
enum : i32
{
	eExperienceMoveTime = 0,  ///< movement time bonus of moving units
	eExperienceMaxHP = 1,     ///< maximum hit points, in percent
	eExperienceFirePower = 2, ///< fire power, in percent
	eExperienceWeapon = 3,    ///< a weapon value
	eExperienceSight = 4,     ///< sight range, in blocks
	eExperienceFireRange = 5, ///< fire range, in cells
};

/** Kills needed for each level: 2^(n+2) - 4 (0, 4, 12, 28, 60, 124, 252, 508, 1020). */
extern const u16 KillThresholds[ExperienceLevelCount];

/** [level][value]; zero until LoadExperienceTable runs. */
extern i32 ExperienceTable[ExperienceLevelCount][ExperienceValueCount];

/**
 * Fills the table from the parameter database: special-update entry 9 names a record, whose table gives the rows
 * (row n is version n of that table, n = 0..8, each the first six words of the record). A row whose record is missing
 * stays zero.
 */
void LoadExperienceTable();

/** The level that @p kills reach: the number of thresholds it reaches (the first is 0), at most 8. */
i32 GetExperienceLevelForKills(u32 kills);
