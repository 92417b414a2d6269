/*
 * Flattens a parameter description into one byte vector and lets records be filled value by value
 * through chained setters. EncodeParameterFile walks header, tables and research in file order,
 * and its helpers append to the same vector. The optional section list is shared the same way,
 * each offset being noted just before its group is appended.
 */
#include "databuilder/ParameterFile.h"

#include "databuilder/ArchiveWriter.h"

namespace
{
void AppendText(std::vector<u8>& out, const std::string& text)
{
	AppendU32(out, static_cast<u32>(text.size()));
	out.insert(out.end(), text.begin(), text.end());
}

void Mark(SParSections* sections, const std::vector<u8>& out)
{
	if (sections)
	{
		sections->offsets.push_back(out.size());
	}
}

void AppendRecord(std::vector<u8>& out, const SParRecord& record, SParSections* sections)
{
	Mark(sections, out);
	AppendText(out, record.name);
	Mark(sections, out);
	AppendU32(out, static_cast<u32>(record.numbers.size()));
	for (u32 number : record.numbers)
	{
		AppendU32(out, number);
	}
	Mark(sections, out);
	AppendU32(out, static_cast<u32>(record.values.size()));
	// All type bytes precede the payloads, so both loops must keep the same order: number 7 and
	// text "ab" give 0, 1, then 7, then length 2 and two bytes.
	for (const SParValue& value : record.values)
	{
		out.push_back(value.type);
	}
	// With no values this offset equals the next section's, so the list can hold duplicates.
	Mark(sections, out);
	for (const SParValue& value : record.values)
	{
		if (value.type == eParNumber)
		{
			AppendU32(out, value.number);
		}
		else
		{
			AppendText(out, value.text);
		}
	}
}

void AppendResearch(std::vector<u8>& out, const SParResearch& entry, SParSections* sections)
{
	Mark(sections, out);
	for (u32 number : {entry.firstNumber, entry.race, entry.costSeveralLevels, entry.costOneLevel,
					   entry.timeSeveralLevels, entry.timeOneLevel})
	{
		AppendU32(out, number);
	}
	AppendText(out, entry.name);
	AppendText(out, entry.videoName);
	AppendU32(out, entry.tab);
	AppendText(out, entry.meshName);
	AppendU32(out, entry.meshView);
	Mark(sections, out);
	AppendU32(out, static_cast<u32>(entry.requirements.size()));
	for (u32 number : entry.requirements)
	{
		AppendU32(out, number);
	}
}
} // namespace

SParRecord& SParRecord::Number(size_t index, i32 number)
{
	// Skipped places become number 0: index 3 on an empty record also creates values 0 to 2.
	if (values.size() <= index)
	{
		values.resize(index + 1);
	}
	// A negative number keeps its bit pattern, so -1 is stored as 0xFFFFFFFF.
	values[index] = SParValue{eParNumber, static_cast<u32>(number), {}};
	return *this;
}

SParRecord& SParRecord::Text(size_t index, const std::string& text)
{
	if (values.size() <= index)
	{
		values.resize(index + 1);
	}
	values[index] = SParValue{eParText, 0, text};
	return *this;
}

SParRecord& SParRecord::Link(size_t index, const std::string& target)
{
	Text(index, target);
	if (values.size() <= index + 1)
	{
		values.resize(index + 2);
	}
	// Replaces whatever stood at index + 1; its empty text is written as a bare zero length.
	values[index + 1] = SParValue{eParReference, 0, {}};
	return *this;
}

std::vector<u8> EncodeParameterFile(const SParFile& file, SParSections* sections)
{
	std::vector<u8> out;
	Mark(sections, out);
	AppendU32(out, 0x00524150); // "PAR" and a zero byte
	AppendU32(out, file.version);
	Mark(sections, out);
	AppendU32(out, static_cast<u32>(file.tables.size()));
	AppendU32(out, file.tableGrowStep);
	for (const SParTable& table : file.tables)
	{
		Mark(sections, out);
		AppendU32(out, table.race);
		AppendU32(out, table.kind);
		AppendU32(out, static_cast<u32>(table.records.size()));
		for (const SParRecord& record : table.records)
		{
			AppendRecord(out, record, sections);
		}
	}
	Mark(sections, out);
	AppendU32(out, static_cast<u32>(file.research.size()));
	AppendU32(out, file.researchGrowStep);
	for (const SParResearch& entry : file.research)
	{
		AppendResearch(out, entry, sections);
	}
	return out;
}
