/** @file
 * The editor's palette: the buildings, units, passive objects, artefacts, scenery groups, bridges and markers that
 * the editor offers, read from the text file "Parameters\objdef.txt". Each line names a record of the parameter
 * database; the record's class, side and flags choose the list the line joins, in file order.
 *
 * Main thread (the editor's start), under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <vector>

class CStream;

/** The palette file's folder and name. */
constexpr const char* PaletteFileName = "Parameters\\objdef.txt";

/** A group of scenery or wreck names: at most ten, each at most eleven characters. */
struct CSceneryGroup
{
	static constexpr i32 eMaxNames = 10;
	static constexpr i32 eMaxNameLength = 11;
	char names[eMaxNames][eMaxNameLength + 1] = {};
	i32 count = 0;
};

/** Everything the palette file fills. */
class CEditorPalette
{
public:
	static constexpr i32 eMaxLineLength = 260;
	static constexpr i32 eGroups = 5;
	static constexpr i32 eWreckGroups = 3;
	static constexpr i32 eBridges = 4;
	static constexpr i32 eMaxBridgeName = 31;

	/** Empties every list, group and name; no marker definitions. */
	void Clear();
	/**
	 * Reads lines (at most 260 characters each) until @p stream ends or fails, appending each line where its record
	 * belongs. Lines naming no record, and lines that do not fit their destination (a name too long, an eleventh
	 * name, a group number out of range, no free bridge slot) are skipped. Answers the number of lines taken.
	 */
	i32 Read(CStream& stream);
	/** Clear, then Read from the palette file; 0 when it does not open (the lists stay empty). */
	i32 Load();
	/** One line as Read takes it; 1 when it was taken. */
	i32 TakeLine(const char* line);

	/** Objects tool: neutral (0) and each side's (1..3) buildings and passive objects. */
	std::vector<CCountedString> categories[4];
	/** Units tool: each side's (1..3) units; entry 0 stays empty. */
	std::vector<CCountedString> units[4];
	std::vector<CCountedString> artefacts;
	/** Groups 1..5 at index 0..4. */
	CSceneryGroup trees[eGroups];
	CSceneryGroup stones[eGroups];
	/** Wreck groups 1..3 at index 0..2. */
	CSceneryGroup wrecks[eWreckGroups];
	char bridgeNames[eBridges][eMaxBridgeName + 1] = {};
	i32 startMarkerDefinition = -1;
	i32 markPointDefinition = -1;
};
