/*
 * Keeps one parameter table's heap-allocated records and streams them in and out. AddRecord
 * allocates each record, and RemoveAll frees them for the destructor and move assignment. Load
 * appends and fills records one by one, in the order Save writes them.
 */
#include "world/ParameterTable.h"

#include "base/Stream.h"
#include "world/ParameterFileChecks.h"

#include <utility>

namespace
{
/** Smallest stored record: name length, number count and value count. */
constexpr u32 MinRecordBytes = 12;
} // namespace

// The move must leave the source list empty, or both destructors would delete the same records.
CParameterTable::CParameterTable(CParameterTable&& other) noexcept
	: race(other.race), kind(other.kind), records(std::move(other.records))
{
}

CParameterTable& CParameterTable::operator=(CParameterTable&& other) noexcept
{
	if (this != &other)
	{
		// The list holds plain pointers, so overwriting it without this would leak the old
		// records.
		RemoveAll();
		race = other.race;
		kind = other.kind;
		records = std::move(other.records);
	}
	return *this;
}

CParameterTable::~CParameterTable()
{
	RemoveAll();
}

void CParameterTable::RemoveAll()
{
	for (CParameterRecord* record : records)
	{
		delete record;
	}
	records.SetSize(0, -1, 1);
}

CParameterRecord* CParameterTable::AddRecord()
{
	// At 0x10000 records the last index is 0xFFFF, the highest that fits a record id's low 16
	// bits.
	if (static_cast<u32>(records.count) >= eMaxRecords)
	{
		return nullptr;
	}
	CParameterRecord* record = new CParameterRecord;
	records.Add(record);
	return record;
}

int CParameterTable::Load(CStream& stream)
{
	u32 header[2] = {};
	stream.Read(header, sizeof(header));
	race = static_cast<i32>(header[0]);
	kind = static_cast<i32>(header[1]);
	u32 count = 0;
	if (stream.status != CStream::eStatusGood || !ReadParameterCount(stream, count, eMaxRecords, MinRecordBytes))
	{
		return 0;
	}
	// Records are added as they are read, so a damaged count costs no more than the data that is there.
	for (u32 i = 0; i < count; ++i)
	{
		// AddRecord cannot answer null here only because the table starts empty and count is
		// capped at eMaxRecords. A record that fails to load is already in the list, so RemoveAll
		// still frees it.
		if (!AddRecord()->Load(stream))
		{
			return 0;
		}
	}
	return 1;
}

int CParameterTable::Save(CStream& stream)
{
	const u32 header[3] = {static_cast<u32>(race), static_cast<u32>(kind), static_cast<u32>(records.count)};
	stream.Write(header, sizeof(header));
	for (CParameterRecord* record : records)
	{
		if (!record->Save(stream))
		{
			return 0;
		}
	}
	// With no records, this is the only check that sees a failed header write.
	return stream.status == CStream::eStatusGood ? 1 : 0;
}
