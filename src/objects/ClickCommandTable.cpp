/*
 * Holds one command kind per click-target category. Merge and Load both rest on Priority: Merge
 * lets the higher rank win, and Load treats a negative rank as damaged data.
 */
#include "objects/ClickCommandTable.h"

#include "base/Stream.h"

CClickCommandTable::CClickCommandTable()
{
	SetDefaults();
}

void CClickCommandTable::SetDefaults()
{
	for (i32 i = 0; i < EntryCount; ++i)
	{
		entries[i] = i >= 6 && i <= 44 ? 2 : 0;
	}
}

i32 CClickCommandTable::Priority(i32 kind)
{
	if (kind < 0 || kind > LastKind)
	{
		return -1;
	}
	if (kind <= 1)
	{
		return 1 - kind;
	}
	// Rank 25 stays unused: kind 24 gives 24 and kind 25 gives 26, which leaves the order intact.
	return kind <= 24 ? kind : kind + 1;
}

void CClickCommandTable::Fill(i32 kind)
{
	for (i32& entry : entries)
	{
		entry = kind;
	}
}

void CClickCommandTable::SetEntries(const i32* indexes, i32 count, i32 kind)
{
	for (i32 i = 0; i < count; ++i)
	{
		entries[indexes[i]] = kind;
	}
}

void CClickCommandTable::Merge(const CClickCommandTable& other)
{
	for (i32 i = 0; i < EntryCount; ++i)
	{
		if (Priority(other.entries[i]) > Priority(entries[i]))
		{
			entries[i] = other.entries[i];
		}
	}
}

int CClickCommandTable::Load(CStream& stream)
{
	// Read into a local array first, so a short read or one bad kind cannot leave the table half
	// replaced.
	i32 read[EntryCount];
	stream.Read(read, sizeof(read));
	if (stream.status != CStreamBase::eStatusGood)
	{
		return 0;
	}
	for (i32 kind : read)
	{
		if (Priority(kind) < 0)
		{
			stream.status = CStreamBase::eStatusBadData;
			return 0;
		}
	}
	for (i32 i = 0; i < EntryCount; ++i)
	{
		entries[i] = read[i];
	}
	return 1;
}

int CClickCommandTable::Save(CStream& stream)
{
	stream.Write(entries, sizeof(entries));
	return stream.status == CStreamBase::eStatusGood ? 1 : 0;
}
