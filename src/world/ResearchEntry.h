/** @file
 * `CResearchEntry`: one research project of the parameter file's research table, and the research divisors.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"

class CStream;

/**
 * One research project: cost and time for one loaded level and for several, the side that may research it, the
 * projects required before it and what the research dialog shows for it. A project is addressed by its research
 * number, its index in the database's research array.
 *
 * File form: first number, race, cost several levels, cost one level, time several levels, time one level (u32
 * each), name, video name (texts: u32 length and bytes, 0 for none), tab (u32), mesh name (text), mesh view (u32),
 * requirement count (u32) and that many u32 research numbers.
 *
 * Read-only once the database is loaded.
 */
class CResearchEntry : public CSerializable
{
public:
	/** Most requirements an entry may list; a larger count in a file is damage. */
	static constexpr u32 eMaxRequirements = 0x10000;
	/** Game ticks in one research unit of the file's times. */
	static constexpr i32 eTicksPerResearchUnit = 1200;

	CResearchEntry() = default;
	CResearchEntry(const CResearchEntry&) = delete;
	CResearchEntry& operator=(const CResearchEntry&) = delete;
	CResearchEntry(CResearchEntry&& other) noexcept = default;
	CResearchEntry& operator=(CResearchEntry&& other) noexcept = default;

	/** Reads the file form into this empty entry; 0 with the stream's status set when the data is short or a count
	 * is damaged (status 2). */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the file form; a missing text is written as length 0. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** The money cost with @p loadedLevels level maps loaded (the level table's count; 0 counts as one), divided by
	 * ResearchCostDivisor. */
	i32 GetCost(i32 loadedLevels) const;
	/** The time in research units with @p loadedLevels level maps loaded. */
	i32 GetBaseTime(i32 loadedLevels) const;
	/** The time in ticks: GetBaseTime x 1200 / ResearchTimeDivisor. */
	i32 GetTime(i32 loadedLevels) const;

	/** The name; null when the entry has none. */
	const char* GetName() const { return name.IsEmpty() ? nullptr : name.Text(); }
	/** The completion video's name; null when none. */
	const char* GetVideoName() const { return videoName.IsEmpty() ? nullptr : videoName.Text(); }
	/** The research dialog's model; null when none. */
	const char* GetMeshName() const { return meshName.IsEmpty() ? nullptr : meshName.Text(); }

	i32 firstNumber = 0;         ///< carried by the file; no rule of the game reads it
	i32 race = 0;                ///< 0 every side, 1 RIR, 2 ED, 3 LC
	i32 costSeveralLevels = 0;   ///< money, with two or more level maps loaded
	i32 costOneLevel = 0;        ///< money, otherwise
	i32 timeSeveralLevels = 0;   ///< research units, with two or more level maps loaded
	i32 timeOneLevel = 0;        ///< research units, otherwise
	CCountedString name;         ///< found by FindEntryByName, ignoring case
	CCountedString videoName;    ///< played when the project completes ("Video\\%s.wd1"), when the file exists
	i32 tab = 0;                 ///< research-dialog tab, 0..3
	CCountedString meshName;     ///< model shown in the research dialog
	i32 meshView = 0;            ///< record index of the model's view parameters in the interface's view table
	CDynArray<i32> requirements; ///< research numbers that must be completed first
};

/** The database's research table; index = research number. */
typedef CDynArray<CResearchEntry> CResearchEntryArray;

/** Divisors of research costs and times: 1 at start; the session's cheat commands set them (10), ResetCheats back
 * to 1. A value below 1 counts as 1. */
extern i32 ResearchCostDivisor;
extern i32 ResearchTimeDivisor;
