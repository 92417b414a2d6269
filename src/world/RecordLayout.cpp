#include "world/RecordLayout.h"

#include "base/DynArray.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterFileChecks.h"
#include "world/RecordLayoutTable.h"

#include <algorithm>

namespace
{
/** A size entry: by class-id mask (byClass 0) or by table kind (1). */
struct SSizeEntry
{
	u8 byClass;
	u32 maskOrKind;
	i32 size;
};

/** A reference entry: the text at nameOffset names the record whose id goes to idOffset. */
struct SReferenceEntry
{
	u8 byClass;
	u32 maskOrKind;
	i32 nameOffset;
	i32 idOffset;
};

// The registries are built on first use, so that registrations from any static initialiser find them.
CDynArray<SSizeEntry>& SizeEntries()
{
	static CDynArray<SSizeEntry> entries;
	return entries;
}

CDynArray<SReferenceEntry>& ReferenceEntries()
{
	static CDynArray<SReferenceEntry> entries;
	return entries;
}

bool& LayoutsApplied()
{
	static bool applied = false;
	return applied;
}

/** The program's layouts, registered before the entry point. */
struct CProgramLayouts
{
	CProgramLayouts() { ResetRecordLayouts(); }
};
const CProgramLayouts ProgramLayouts;

/** Calls @p visit (table index, record index, record) for every record of every object-definition table whose
 * class id (value 0) contains @p mask. */
template <class Visit>
void ForEachRecordOfClass(CParameterDatabase& database, u32 mask, Visit visit)
{
	for (i32 t = 0; t < database.tables.count; ++t)
	{
		const CParameterTable& table = database.tables.items[t];
		if (!table.HoldsObjectDefinitions())
		{
			continue;
		}
		for (i32 r = 0; r < table.GetRecordCount(); ++r)
		{
			CParameterRecord* record = table.GetRecord(r);
			if ((static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)) & mask) == mask)
			{
				visit(t, r, *record);
			}
		}
	}
}

/** Calls @p visit for every record of every table of @p kind. */
template <class Visit>
void ForEachRecordOfKind(CParameterDatabase& database, i32 kind, Visit visit)
{
	for (i32 t = 0; t < database.tables.count; ++t)
	{
		const CParameterTable& table = database.tables.items[t];
		if (table.kind != kind)
		{
			continue;
		}
		for (i32 r = 0; r < table.GetRecordCount(); ++r)
		{
			visit(t, r, *table.GetRecord(r));
		}
	}
}

const char* NameOf(const CParameterRecord& record)
{
	return record.GetName() ? record.GetName() : "(unnamed)";
}

i32 RecordId(i32 table, i32 record)
{
	return static_cast<i32>(static_cast<u32>(table) << 16 | static_cast<u32>(record));
}

/**
 * Resolves one reference of one record; answers false when it fails. Offsets that are not whole values, or values
 * that the record does not have, are not touched (a record shorter than its layout failed the size check).
 */
bool ResolveReference(CParameterDatabase& database, i32 table, i32 index, CParameterRecord& record, i32 nameOffset,
					  i32 idOffset)
{
	if (nameOffset < 0 || idOffset < 0 || nameOffset % 4 || idOffset % 4)
	{
		return false;
	}
	const i32 nameValue = nameOffset / 4;
	const i32 idValue = idOffset / 4;
	if (nameValue >= record.GetValueCount() || idValue >= record.GetValueCount())
	{
		return true;
	}
	// The id value must hold a number: a text value would take an id in place of its text.
	const u8 idType = record.GetValueType(idValue);
	if (idType != CParameterRecord::eValueNumber && idType != CParameterRecord::eValueReference)
	{
		ReportParameterProblem("Parameter file: record \"%s\" (%08x): value %d takes a record id but holds a text",
							   NameOf(record), static_cast<u32>(RecordId(table, index)), idValue);
		return false;
	}
	// The name value must hold a text: a number is never read as a name.
	if (record.GetValueType(nameValue) == CParameterRecord::eValueNumber)
	{
		record.SetWord(idValue, -1);
		ReportParameterProblem("Parameter file: record \"%s\" (%08x): value %d should name a record but holds a number",
							   NameOf(record), static_cast<u32>(RecordId(table, index)), nameValue);
		return false;
	}
	const char* name = record.GetText(nameValue);
	if (!name)
	{
		record.SetWord(idValue, -1);
		return true;
	}
	const i32 id = database.FindRecordIdByName(name);
	record.SetWord(idValue, id);
	if (id == -1)
	{
		ReportParameterProblem("Parameter file: record \"%s\" (%08x): no record is called \"%s\"", NameOf(record),
							   static_cast<u32>(RecordId(table, index)), name);
		return false;
	}
	return true;
}
} // namespace

void CRecordLayout::RegisterTypeSize(u32 mask, i32 size)
{
	SizeEntries().Add(SSizeEntry{0, mask, size});
}

void CRecordLayout::RegisterClassSize(const char*, i32 kind, i32 size)
{
	SizeEntries().Add(SSizeEntry{1, static_cast<u32>(kind), size});
}

void CRecordLayout::RegisterTypeReference(u32 mask, i32 nameOffset, i32 idOffset)
{
	ReferenceEntries().Add(SReferenceEntry{0, mask, nameOffset, idOffset});
}

void CRecordLayout::RegisterClassReference(const char*, i32 kind, i32 nameOffset, i32 idOffset)
{
	ReferenceEntries().Add(SReferenceEntry{1, static_cast<u32>(kind), nameOffset, idOffset});
}

int CheckTypeLayout(CParameterDatabase& database, u32 mask, i32 size)
{
	const i32 values = size / 4;
	int passed = 1;
	ForEachRecordOfClass(
		database, mask,
		[&](i32 table, i32 index, CParameterRecord& record)
		{
			const bool exact = static_cast<u32>(record.GetWord(CParameterRecord::eWordClassId)) == mask;
			const i32 count = record.GetValueCount();
			if (exact ? count != values : count < values)
			{
				ReportParameterProblem("Parameter file: record \"%s\" (%08x) has %d values; class %08x needs %s%d",
									   NameOf(record), static_cast<u32>(RecordId(table, index)), count, mask,
									   exact ? "" : "at least ", values);
				passed = 0;
			}
		});
	return passed;
}

int CheckClassLayout(CParameterDatabase& database, i32 kind, i32 size)
{
	// The classes registered with kinds 8 and 10 share a kind with other sizes: those tables are not checked.
	if (kind == CParameterTable::eKindPlainData || kind == CParameterTable::eKindPlainDataUnchecked)
	{
		return 1;
	}
	const i32 values = size / 4;
	int passed = 1;
	ForEachRecordOfKind(database, kind,
						[&](i32 table, i32 index, CParameterRecord& record)
						{
							if (record.GetValueCount() != values)
							{
								ReportParameterProblem(
									"Parameter file: record \"%s\" (%08x) has %d values; tables of kind %d need %d",
									NameOf(record), static_cast<u32>(RecordId(table, index)), record.GetValueCount(),
									kind, values);
								passed = 0;
							}
						});
	return passed;
}

int ResolveTypeReferences(CParameterDatabase& database, u32 mask, i32 nameOffset, i32 idOffset)
{
	int passed = 1;
	ForEachRecordOfClass(database, mask,
						 [&](i32 table, i32 index, CParameterRecord& record)
						 {
							 if (!ResolveReference(database, table, index, record, nameOffset, idOffset))
							 {
								 passed = 0;
							 }
						 });
	return passed;
}

int ResolveClassReferences(CParameterDatabase& database, i32 kind, i32 nameOffset, i32 idOffset)
{
	int passed = 1;
	ForEachRecordOfKind(database, kind,
						[&](i32 table, i32 index, CParameterRecord& record)
						{
							if (!ResolveReference(database, table, index, record, nameOffset, idOffset))
							{
								passed = 0;
							}
						});
	return passed;
}

int ClampNegativeValues(CParameterDatabase& database, const SValueFloor& floor)
{
	int passed = 1;
	ForEachRecordOfClass(
		database, floor.classId,
		[&](i32 table, i32 index, CParameterRecord& record)
		{
			const i32 end = std::min(floor.first + floor.count, record.GetValueCount());
			for (i32 value = floor.first; value < end; ++value)
			{
				if (record.GetValueType(value) == CParameterRecord::eValueNumber && record.GetWord(value) < 0)
				{
					ReportParameterProblem(
						"Parameter file: record \"%s\" (%08x): value %d is %d, below 0; it counts as 0", NameOf(record),
						static_cast<u32>(RecordId(table, index)), value, record.GetWord(value));
					record.SetWord(value, 0);
					passed = 0;
				}
			}
		});
	return passed;
}

int ValidateRecordLayouts(CParameterDatabase& database)
{
	if (LayoutsApplied())
	{
		return 0;
	}
	LayoutsApplied() = true;
	int passed = 1;
	for (const SSizeEntry& entry : SizeEntries())
	{
		const int ok = entry.byClass ? CheckClassLayout(database, static_cast<i32>(entry.maskOrKind), entry.size)
									 : CheckTypeLayout(database, entry.maskOrKind, entry.size);
		passed &= ok;
	}
	for (const SReferenceEntry& entry : ReferenceEntries())
	{
		const int ok =
			entry.byClass
				? ResolveClassReferences(database, static_cast<i32>(entry.maskOrKind), entry.nameOffset, entry.idOffset)
				: ResolveTypeReferences(database, entry.maskOrKind, entry.nameOffset, entry.idOffset);
		passed &= ok;
	}
	for (const SValueFloor& floor : ProgramValueFloors())
	{
		passed &= ClampNegativeValues(database, floor);
	}
	SizeEntries().SetSize(0, -1, 1);
	ReferenceEntries().SetSize(0, -1, 1);
	return passed;
}

void ResetRecordLayouts()
{
	SizeEntries().SetSize(0, -1, 1);
	ReferenceEntries().SetSize(0, -1, 1);
	RegisterProgramRecordLayouts();
	LayoutsApplied() = false;
}
