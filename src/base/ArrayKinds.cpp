/*
 * Out-of-line helpers for the array element kinds: stream calls are forwarded to CStream, and the
 * slot loops do nothing for a count of zero or less.
 */
#include "base/ArrayKinds.h"

#include "base/Stream.h"

int CArrayStreamIo::Good(const CStream& stream)
{
	return stream.mode != 0 && stream.status == CStreamBase::eStatusGood;
}

void CArrayStreamIo::SetBadData(CStream& stream)
{
	// A status that is already bad stays as it is, so the caller sees the first failure.
	if (stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}

void CArrayStreamIo::Read(CStream& stream, void* destination, u32 n)
{
	stream.Read(destination, n);
}

void CArrayStreamIo::Write(CStream& stream, const void* source, u32 n)
{
	stream.Write(source, n);
}

void ClearWords(void** slots, i32 n)
{
	for (i32 i = 0; i < n; ++i)
	{
		slots[i] = nullptr;
	}
}

void ReleaseStringArray(CCountedString* slots, i32 n)
{
	for (i32 i = 0; i < n; ++i)
	{
		ReleaseString(slots[i]);
	}
}

void AssignStringArray(CCountedString* destination, const CCountedString* source, i32 n)
{
	for (i32 i = 0; i < n; ++i)
	{
		destination[i] = source[i];
	}
}
