#include "world/ParameterDatabase.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Guid.h"
#include "base/Stream.h"
#include "base/TranslationTable.h"
#include "platform/Resources.h"
#include "world/ParameterFileChecks.h"
#include "world/RecordLayout.h"

#include <cstring>
#include <utility>

CParameterDatabase ParameterDatabase;

namespace
{
/** String-table entries of the parameter file: its folder, the name pattern, the file's name. */
constexpr u32 ParametersFolderString = 5376;
constexpr u32 ParameterPatternString = 5377;
constexpr u32 ParameterFileString = 5379;

/** The name of the anchor record of the special-update links. */
constexpr const char* SpecialUpdatesAnchor = "__SPECIAL_UPDATES_FIRST__";

/** Smallest stored table: race, kind and record count. */
constexpr u32 MinTableBytes = 12;
/** Smallest stored research entry: ten u32 and three empty texts. */
constexpr u32 MinResearchBytes = 52;

/** Value 1 of a special-update link record: the id of the record it links to. */
constexpr i32 LinkIdValue = 1;

/** Reads an array's u32 grow step; -1 keeps the array's own, anything above MaxStoredGrowBy is damage. */
bool ReadGrowStep(CStream& stream, i32& growBy)
{
	i32 stored = 0;
	stream.Read(&stored, 4);
	if (stream.status != CStream::eStatusGood)
	{
		return false;
	}
	if (stored < -1 || stored > MaxStoredGrowBy)
	{
		stream.status = CStream::eStatusBadData;
		return false;
	}
	if (stored != -1)
	{
		growBy = stored;
	}
	return true;
}

/**
 * Reads one array of the file (count, grow step, elements) into @p array, empty; elements are added as they are
 * read, so a damaged count costs no more than the data that is there. False when anything fails.
 */
template <class Array>
bool ReadParameterArray(CStream& stream, Array& array, u32 limit, u32 minBytes)
{
	u32 count = 0;
	if (!ReadParameterCount(stream, count, limit, minBytes) || !ReadGrowStep(stream, array.growBy))
	{
		return false;
	}
	for (u32 i = 0; i < count; ++i)
	{
		array.SetSize(array.count + 1, -1, 1);
		if (!array.items[array.count - 1].Load(stream))
		{
			if (stream.status == CStream::eStatusGood)
			{
				stream.status = CStream::eStatusBadData;
			}
			return false;
		}
	}
	return true;
}

/** Appends every element of @p from to @p to, moving them; @p from's grow step (read from the file) goes too. */
template <class Array>
void AppendMoved(Array& to, Array& from)
{
	if (to.count == 0)
	{
		to = std::move(from);
		return;
	}
	const i32 first = to.count;
	to.SetSize(first + from.count, from.growBy, 1);
	for (i32 i = 0; i < from.count; ++i)
	{
		to.items[first + i] = std::move(from.items[i]);
	}
	from.SetSize(0, -1, 1);
}

/** Writes an array of the file form: count, grow step, each element's Save. */
template <class Array>
bool WriteParameterArray(CStream& stream, Array& array)
{
	const u32 header[2] = {static_cast<u32>(array.count), static_cast<u32>(array.growBy)};
	stream.Write(header, sizeof(header));
	for (i32 i = 0; i < array.count; ++i)
	{
		if (!array.items[i].Save(stream))
		{
			return false;
		}
	}
	return stream.status == CStream::eStatusGood;
}

/** The text of string-table entry @p id. */
CCountedString ResourceText(u32 id)
{
	char text[256] = {};
	LoadStringA(id, text, sizeof(text));
	return CCountedString(text);
}
} // namespace

CParameterDatabase::CParameterDatabase() : nameMap(eNameBuckets) {}

CParameterDatabase::~CParameterDatabase()
{
	Clear();
}

int CParameterDatabase::Load(CStream& stream)
{
	u32 magic = 0;
	stream.Read(&magic, 4);
	if (stream.status != CStream::eStatusGood || magic != eMagic)
	{
		return 0;
	}
	u32 version = 0;
	stream.Read(&version, 4);
	// The whole file goes into temporaries first: a damaged file leaves nothing behind.
	CParameterTableArray newTables;
	CResearchEntryArray newResearch;
	newTables.growBy = tables.growBy;
	newResearch.growBy = research.growBy;
	if (stream.status != CStream::eStatusGood ||
		!ReadParameterArray(stream, newTables, eMaxTables - static_cast<u32>(tables.count), MinTableBytes) ||
		!ReadParameterArray(stream, newResearch, eMaxResearchEntries - static_cast<u32>(research.count),
							MinResearchBytes))
	{
		return 0;
	}
	AppendMoved(tables, newTables);
	AppendMoved(research, newResearch);
	return 1;
}

int CParameterDatabase::Save(CStream& stream)
{
	const u32 head[2] = {eMagic, eVersion};
	stream.Write(head, sizeof(head));
	return WriteParameterArray(stream, tables) && WriteParameterArray(stream, research) ? 1 : 0;
}

int CParameterDatabase::BuildNameHash()
{
	int unique = 1;
	for (i32 t = 0; t < tables.count; ++t)
	{
		const CParameterTable& table = tables.items[t];
		for (i32 r = 0; r < table.GetRecordCount(); ++r)
		{
			const CParameterRecord* record = table.GetRecord(r);
			const char* name = record->GetName();
			if (!name)
			{
				continue;
			}
			const i32 id = static_cast<i32>(static_cast<u32>(t) << 16 | static_cast<u32>(r));
			if (const i32* first = nameMap.Lookup(name))
			{
				// Only the duplicate is left out: the records after it stay reachable by name.
				ReportParameterProblem("Parameter file: record %08x repeats the name \"%s\" of record %08x and "
									   "cannot be found by name",
									   static_cast<u32>(id), name, static_cast<u32>(*first));
				unique = 0;
				continue;
			}
			nameMap.Insert(record->name, id);
		}
	}
	return unique;
}

void CParameterDatabase::FindSpecialUpdates()
{
	anchorId = FindRecordIdByName(SpecialUpdatesAnchor);
	firstLinkedId = GetSpecialUpdateId(1);
	secondLinkedId = GetSpecialUpdateId(2);
}

i32 CParameterDatabase::FindRecordIdByName(const char* name) const
{
	if (!name)
	{
		return -1;
	}
	const i32* id = nameMap.Lookup(name);
	return id ? *id : -1;
}

const CParameterRecord* CParameterDatabase::GetRecord(i32 recordId) const
{
	if (recordId < 0)
	{
		return nullptr;
	}
	const CParameterTable* table = GetTable(recordId >> 16);
	return table ? table->GetRecord(recordId & 0xFFFF) : nullptr;
}

i32 CParameterDatabase::GetSpecialUpdateId(i32 n) const
{
	// Without an anchor there is no table of links: every special update is "none".
	if (anchorId == -1)
	{
		return -1;
	}
	const CParameterTable* table = GetTable(anchorId >> 16);
	const CParameterRecord* link = table ? table->GetRecord(n) : nullptr;
	if (!link || link->GetValueCount() <= LinkIdValue)
	{
		return -1;
	}
	// A text in the id value is no record id.
	const u8 type = link->GetValueType(LinkIdValue);
	if (type != CParameterRecord::eValueNumber && type != CParameterRecord::eValueReference)
	{
		return -1;
	}
	return link->GetWord(LinkIdValue);
}

const i32* CParameterDatabase::GetLinkedRecordValues(i32 n) const
{
	const CParameterTable* table = firstLinkedId < 0 ? nullptr : GetTable(firstLinkedId >> 16);
	const CParameterRecord* record = table ? table->GetRecord(n) : nullptr;
	return record ? record->GetValues() : nullptr;
}

const char* CParameterDatabase::GetSpecialName(i32 n) const
{
	const CParameterTable* table = secondLinkedId < 0 ? nullptr : GetTable(secondLinkedId >> 16);
	const CParameterRecord* record = table ? table->GetRecord(n) : nullptr;
	return record ? record->GetText(0) : nullptr;
}

void CParameterDatabase::Clear()
{
	nameMap.RemoveAll();
	tables.SetSize(0, -1, 1);
	research.SetSize(0, -1, 1);
	fileNames.SetSize(0, -1, 1);
	anchorId = firstLinkedId = secondLinkedId = -1;
}

i32 CParameterDatabase::AddRecord(u16 table, const char* name, const i32* words, i32 count, const char* modelName)
{
	if (table >= eMaxTables)
	{
		return -1;
	}
	if (tables.count <= table)
	{
		tables.SetSize(table + 1, -1, 1);
	}
	CParameterTable& target = tables.items[table];
	CParameterRecord* record = target.AddRecord();
	if (!record)
	{
		return -1;
	}
	record->SetValues(name, words, count, modelName);
	const i32 id = static_cast<i32>(static_cast<u32>(table) << 16 | static_cast<u32>(target.GetRecordCount() - 1));
	if (record->GetName() && !nameMap.Lookup(record->GetName()))
	{
		nameMap.Insert(record->name, id);
	}
	return id;
}

void CParameterDatabase::SetSpecialUpdateId(i32 n, i32 recordId)
{
	if (n < 0 || static_cast<u32>(n) >= CParameterTable::eMaxRecords || (anchorId == -1 && recordId == -1))
	{
		return;
	}
	if (anchorId == -1)
	{
		if (static_cast<u32>(tables.count) >= eMaxTables)
		{
			return;
		}
		tables.SetSize(tables.count + 1, -1, 1);
		tables.items[tables.count - 1].kind = CParameterTable::eKindSpecialUpdates;
		const i32 link[2] = {0, -1};
		anchorId = AddRecord(static_cast<u16>(tables.count - 1), SpecialUpdatesAnchor, link, 2, nullptr);
	}
	CParameterTable& links = tables.items[anchorId >> 16];
	while (links.GetRecordCount() <= n)
	{
		const i32 link[2] = {0, -1};
		links.AddRecord()->SetValues(nullptr, link, 2, nullptr);
	}
	links.GetRecord(n)->SetWord(LinkIdValue, recordId);
	firstLinkedId = GetSpecialUpdateId(1);
	secondLinkedId = GetSpecialUpdateId(2);
}

int LoadParameterStream(CParameterDatabase& database, CStream& stream, const char* fileName)
{
	database.Clear();
	if (!database.Load(stream))
	{
		// Load stops at a wrong magic with the stream still good; every other refusal sets the status.
		if (stream.status == CStream::eStatusGood)
		{
			ReportParameterProblem("Parameter file %s is not a parameter file and was not loaded", fileName);
		}
		else
		{
			ReportParameterProblem("Parameter file %s is damaged near byte %d and was not loaded", fileName,
								   stream.GetPosition());
		}
		return 0;
	}
	database.fileNames.Add(CCountedString(fileName));
	(void)database.BuildNameHash();
	(void)ValidateRecordLayouts(database);
	database.FindSpecialUpdates();
	return 1;
}

int LoadParameterFile()
{
	CDataFile file(static_cast<i32>(ParameterFileString));
	if (!(file.mode & CStream::eModeRead) || file.status != CStream::eStatusGood)
	{
		return 0;
	}
	const CCountedString name = ResourceText(ParameterFileString);
	const int loaded = LoadParameterStream(ParameterDatabase, file, name.Text());
	file.Close();
	return loaded;
}

i32 FindEntryByName(const char* name)
{
	if (!name)
	{
		return -1;
	}
	for (i32 i = 0; i < ParameterDatabase.research.count; ++i)
	{
		const CResearchEntry& entry = ParameterDatabase.research.items[i];
		if (entry.GetName() && EqualsNoCase(entry.name, name))
		{
			return i;
		}
	}
	return -1;
}

int OpenNamedParameterFile(const char* name, GUID& guid, u32& word)
{
	std::memset(&guid, 0, sizeof(guid));
	word = 0;
	CFileSystem* files = GetFileSystem();
	if (!name || !files)
	{
		return 0;
	}
	// The file-name list keeps names with their extension, and the pattern adds it: take it off first, so that
	// "ORVALE.par" is looked for as Parameters\ORVALE.par and not as ORVALE.par.par.
	CCountedString stem(name);
	const i32 length = stem.Length();
	if (length >= 4 && EqualsNoCase(RightString(stem, 4), ".par"))
	{
		stem = LeftString(stem, length - 4);
	}
	const CCountedString folder = ResourceText(ParametersFolderString);
	const CCountedString pattern = ResourceText(ParameterPatternString);
	CCountedString path;
	FormatPath(path, folder.Text(), pattern.Text(), stem.Text());
	CFileInfo info;
	if (!files->FindFile(path.Text(), &info))
	{
		return 0;
	}
	if (const GUID* found = info.Guid())
	{
		guid = *found;
	}
	word = info.value;
	return 1;
}

const char* GetDefinitionName(i32 recordId)
{
	const CParameterRecord* record = ParameterDatabase.GetRecord(recordId);
	return record ? record->GetName() : nullptr;
}

const CParameterRecord* GetDefinitionRecord(i32 recordId)
{
	return ParameterDatabase.GetRecord(recordId);
}

bool SubPartFits(i32 partDefinition, i32 subDefinition)
{
	constexpr i32 classMaskWord = 15;
	constexpr i32 subPartMaskWord = 16;
	const CParameterRecord* part = partDefinition < 0 ? nullptr : GetDefinitionRecord(partDefinition);
	const CParameterRecord* sub = subDefinition < 0 ? nullptr : GetDefinitionRecord(subDefinition);
	return part && sub && TargetMaskMatches(part->GetWord(subPartMaskWord), sub->GetWord(classMaskWord)) != 0;
}

i32 GetDefinitionValue(i32 recordId, i32 index, i32 fallback)
{
	const CParameterRecord* record = recordId == -1 ? nullptr : ParameterDatabase.GetRecord(recordId);
	return record && index >= 0 && index < record->GetValueCount() ? record->GetWord(index) : fallback;
}

CCountedString TranslatedName(const char* keyFormat, const char* recordName)
{
	CTranslationTable* table = GetTranslationTable();
	if (!table || !recordName)
	{
		return CCountedString();
	}
	CCountedString key;
	(void)FormatString(key, keyFormat, recordName);
	// A look-up that does not add the key: an added key would answer itself the next time, and a design's default
	// name would change between two calls.
	const CCountedString* text = table->Lookup(key.Text());
	return text ? *text : CCountedString();
}
