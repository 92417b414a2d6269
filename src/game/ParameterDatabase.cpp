/*
 * Stores the definition records and finds them by a walk in the order added. The database owns its
 * records: AddRecord creates them, and Clear, which the destructor also calls, deletes them, so a
 * record pointer is valid only until then.
 */
#include "game/ParameterDatabase.h"

CParameterDatabase ParameterDatabase;

CParameterDatabase::~CParameterDatabase()
{
	Clear();
}

i32 CParameterDatabase::FindRecordIdByName(const char* name) const
{
	if (!name)
	{
		return -1;
	}
	for (const CParameterRecord* record : records)
	{
		// Of several records with the same name, the first one added is found.
		if (EqualsNoCase(record->name, name))
		{
			return record->recordId;
		}
	}
	return -1;
}

const CParameterRecord* CParameterDatabase::GetRecord(i32 recordId) const
{
	for (const CParameterRecord* record : records)
	{
		if (record->recordId == recordId)
		{
			return record;
		}
	}
	return nullptr;
}

i32 CParameterDatabase::AddRecord(u16 table, const char* name, const i32* wordValues, i32 wordCount,
								  const char* modelName)
{
	// Records are never removed singly, so the count of a table's records is its next free
	// version. The third record of table 5 gets id 0x00050002.
	i32 version = 0;
	for (const CParameterRecord* record : records)
	{
		if ((record->recordId >> 16) == table)
		{
			++version;
		}
	}
	CParameterRecord* record = new CParameterRecord;
	record->recordId = static_cast<i32>(table) << 16 | version;
	record->name = name ? name : "";
	record->modelName = modelName ? modelName : "";
	record->words.SetSize(wordCount > 0 ? wordCount : 0, -1, 1);
	for (i32 i = 0; i < record->words.count; ++i)
	{
		// The caller's array must hold at least wordCount values.
		record->words.items[i] = wordValues[i];
	}
	records.Add(record);
	return record->recordId;
}

void CParameterDatabase::Clear()
{
	for (CParameterRecord* record : records)
	{
		delete record;
	}
	records.SetSize(0, -1, 1);
}

const char* GetDefinitionName(i32 recordId)
{
	const CParameterRecord* record = ParameterDatabase.GetRecord(recordId);
	return record ? record->name.Text() : nullptr;
}

const CParameterRecord* GetDefinitionRecord(i32 recordId)
{
	return ParameterDatabase.GetRecord(recordId);
}
