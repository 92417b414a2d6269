// Fuzz entry point of the parameter file: the bytes are loaded as the program loads Parameters\ORVALE.par (the
// database read, the name map built, the record layouts applied, the special updates looked up), then every
// look-up that the rest of the program makes is asked of what was loaded.
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0x7FFFFFFF)
	{
		return 0;
	}
	// The stream reads the caller's buffer through a pointer it may replace; give it a copy of its own.
	u8* buffer = static_cast<u8*>(AllocZeroed(size + 1));
	if (!buffer)
	{
		return 0;
	}
	if (size)
	{
		std::memcpy(buffer, data, size);
	}
	u32 bufferSize = static_cast<u32>(size);
	{
		CMemoryStream stream(&buffer, &bufferSize, CStream::eModeRead);
		// Each input is a fresh start of the program: the layouts are applied once per load.
		ResetRecordLayouts();
		CParameterDatabase database;
		if (LoadParameterStream(database, stream, "ORVALE.par"))
		{
			for (i32 n = -1; n <= CParameterDatabase::eSpecialUpdateCount; ++n)
			{
				(void)database.GetRecord(database.GetSpecialUpdateId(n));
				(void)database.GetSpecialName(n);
				(void)database.GetLinkedRecordValues(n);
			}
			for (i32 t = 0; t < database.GetTableCount(); ++t)
			{
				const CParameterTable* table = database.GetTable(t);
				for (i32 r = 0; r < table->GetRecordCount(); ++r)
				{
					const CParameterRecord* record = table->GetRecord(r);
					(void)database.FindRecordIdByName(record->GetName());
					for (i32 v = 0; v < record->GetValueCount(); ++v)
					{
						(void)database.GetRecord(record->GetWord(v));
						(void)record->GetText(v);
					}
				}
			}
			for (i32 i = 0; i < database.GetResearchCount(); ++i)
			{
				const CResearchEntry* entry = database.GetResearchEntry(i);
				// One loaded level and several: both values of a damaged entry are read.
				for (i32 levels = 1; levels <= 2; ++levels)
				{
					(void)entry->GetCost(levels);
					(void)entry->GetTime(levels);
				}
			}
		}
		stream.Close();
	}
	FreeMemory(buffer);
	return 0;
}
