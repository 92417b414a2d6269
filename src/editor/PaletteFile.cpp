/*
 * Sorts the lines of the palette text file into the lists the editor offers. Load empties the
 * palette, opens the file and passes it to Read, which hands each line to TakeLine; that looks up
 * the first word in ParameterDatabase and files the whole line by the record's class, flags and
 * side. The database must therefore be filled before Load, or the names are not found and their
 * lines are dropped.
 */
#include "editor/PaletteFile.h"

#include "base/DataFile.h"
#include "base/Stream.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"

#include <cctype>
#include <cstring>
#include <string>

namespace
{
/** Class masks of the palette's destinations. */
constexpr u32 BuildingClass = 0x10101;
constexpr u32 PassiveClass = 0x201;
constexpr u32 MarkerClass = 0x80101;
/** The passive type word of a definition, and the marker's kind word (0 start point, 1 mark point). */
constexpr i32 PassiveTypeWord = 21;
constexpr i32 MarkerKindWord = 31;

/** Appends @p name to @p group when it fits; 1 taken. */
i32 AddToGroup(CSceneryGroup& group, const std::string& name)
{
	// A name of eleven characters still fits, as each row has a twelfth byte for the terminator
	// copied below.
	if (group.count >= CSceneryGroup::eMaxNames || name.size() > static_cast<size_t>(CSceneryGroup::eMaxNameLength))
	{
		return 0;
	}
	std::memcpy(group.names[group.count], name.c_str(), name.size() + 1);
	++group.count;
	return 1;
}

/** The scenery group 1..5 of a line: the number of its last two characters, divided by ten; 0 when there is none. */
i32 GroupOfLine(const std::string& line)
{
	const size_t n = line.size();
	if (n < 2 || !std::isdigit(static_cast<unsigned char>(line[n - 2])) ||
		!std::isdigit(static_cast<unsigned char>(line[n - 1])))
	{
		return 0;
	}
	// The tens digit is the group: a line ending in 34 belongs to group 3, while 07 and 60 give 0
	// and 6, both answered as 0.
	const i32 group = ((line[n - 2] - '0') * 10 + (line[n - 1] - '0')) / 10;
	return group >= 1 && group <= CEditorPalette::eGroups ? group : 0;
}
} // namespace

void CEditorPalette::Clear()
{
	for (i32 c = 0; c < 4; ++c)
	{
		categories[c].clear();
		units[c].clear();
	}
	artefacts.clear();
	for (i32 g = 0; g < eGroups; ++g)
	{
		trees[g] = CSceneryGroup();
		stones[g] = CSceneryGroup();
	}
	for (CSceneryGroup& group : wrecks)
	{
		group = CSceneryGroup();
	}
	// A zero first byte marks a bridge slot as free, which TakeLine relies on.
	std::memset(bridgeNames, 0, sizeof(bridgeNames));
	startMarkerDefinition = -1;
	markPointDefinition = -1;
}

i32 CEditorPalette::TakeLine(const char* text)
{
	// Cut after the last letter or digit (blanks, carriage returns, punctuation), then the leading blanks.
	std::string line(text ? text : "");
	size_t end = line.size();
	while (end > 0 && !std::isalnum(static_cast<unsigned char>(line[end - 1])))
	{
		--end;
	}
	line.resize(end);
	const size_t begin = line.find_first_not_of(" \t");
	if (begin == std::string::npos)
	{
		// A blank line, or one with no letter or digit, ends here.
		return 0;
	}
	line.erase(0, begin);
	// Only the first word is looked up; what gets stored is the whole trimmed line, including the
	// digits GroupOfLine reads.
	const std::string name = line.substr(0, line.find_first_of(" \t"));
	const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
	const CParameterRecord* record = ParameterDatabase.GetRecord(id);
	// The upper 16 bits of an id select the table, so 0x00030005 lies in table 3. Negative ids are
	// kept away from the lookup.
	const CParameterTable* table = id >= 0 ? ParameterDatabase.GetTable(id >> 16) : nullptr;
	// A first word of -1 has every bit set and would pass as a building in the mask test below.
	if (!record || !table || record->GetWord(0) == -1)
	{
		return 0;
	}
	const u32 classFlags = static_cast<u32>(record->GetWord(0));
	const i32 category = table->race;
	const CCountedString entry(line.c_str());
	// The masks overlap, 0x10101 and 0x80101 sharing 0x101, so all bits of a mask must match;
	// testing for any bit would file markers as buildings.
	if ((classFlags & BuildingClass) == BuildingClass)
	{
		if (category < 0 || category > 3)
		{
			return 0;
		}
		categories[category].push_back(entry);
		return 1;
	}
	if ((classFlags & PassiveClass) == PassiveClass)
	{
		// The flags are tested in a fixed order, and a record with several of them set goes to the
		// first match.
		const i32 flags = record->GetWord(PassiveTypeWord);
		if (flags & 0x8)
		{
			const i32 group = GroupOfLine(line);
			return group ? AddToGroup(trees[group - 1], line) : 0;
		}
		if (flags & 0x10)
		{
			const i32 group = GroupOfLine(line);
			return group ? AddToGroup(stones[group - 1], line) : 0;
		}
		if (flags & (0x2 | 0x4))
		{
			if (category > 3)
			{
				return 0;
			}
			categories[category < 0 ? 0 : category].push_back(entry);
			return 1;
		}
		if (flags & 0x80)
		{
			// Sides below 1 share wreck group 1.
			const i32 group = category < 1 ? 1 : category;
			return group <= eWreckGroups ? AddToGroup(wrecks[group - 1], line) : 0;
		}
		if (flags & 0x400)
		{
			categories[0].push_back(entry);
			return 1;
		}
		if (flags & 0x100)
		{
			if (line.size() > static_cast<size_t>(eMaxBridgeName))
			{
				return 0;
			}
			// The search starts at the side's own slot and only moves up: side 2 tries slots 2 and
			// 3, then the line is refused.
			for (i32 slot = category < 0 ? 0 : category; slot < eBridges; ++slot)
			{
				if (bridgeNames[slot][0] == 0)
				{
					std::memcpy(bridgeNames[slot], line.c_str(), line.size() + 1);
					return 1;
				}
			}
			return 0;
		}
		if (flags & 0x800)
		{
			artefacts.push_back(entry);
			return 1;
		}
		return 0;
	}
	if ((classFlags & MarkerClass) == MarkerClass)
	{
		const i32 kind = record->GetWord(MarkerKindWord);
		if (kind == 0)
		{
			// This sets both markers, so a mark point line must come after the start point line to
			// keep its own definition.
			startMarkerDefinition = id;
			markPointDefinition = id;
			return 1;
		}
		if (kind == 1)
		{
			markPointDefinition = id;
			return 1;
		}
		return 0;
	}
	// Whatever matched no mask counts as a unit and needs a side from 1 to 3.
	if (category < 1 || category > 3)
	{
		return 0;
	}
	units[category].push_back(entry);
	return 1;
}

i32 CEditorPalette::Read(CStream& stream)
{
	i32 taken = 0;
	char line[eMaxLineLength + 1];
	for (;;)
	{
		stream.ReadLine(line, eMaxLineLength, '\n');
		// Checked before the line is used, so the buffer of a failed read is not taken as an
		// entry.
		if (stream.mode == 0 || stream.status != 0)
		{
			break;
		}
		taken += TakeLine(line);
	}
	return taken;
}

// The result tells whether the file opened, not whether a line was taken.
i32 CEditorPalette::Load()
{
	Clear();
	CDataFile file;
	if (!file.Open(PaletteFileName, CStream::eModeRead | CStream::eModeText) || file.mode == 0 || file.status != 0)
	{
		return 0;
	}
	(void)Read(file);
	(void)file.Close();
	return 1;
}
