/*
 * Copies small values between memory and a stream as raw bytes; each writer mirrors its reader's
 * size, so change them in pairs.
 */
#include "base/StoredValues.h"

#include "base/Stream.h"

// The caller's value must span 6 bytes; ReadShortTriple's concept checks that.
int ReadShortTripleBytes(void* value, CStream& stream)
{
	stream.Read(value, 6);
	return 1;
}

int WriteShortTripleBytes(const void* value, CStream& stream)
{
	stream.Write(value, 6);
	return 1;
}

int ReadByteTripleBytes(void* value, CStream& stream)
{
	stream.Read(value, 3);
	return 1;
}

int WriteByteTripleBytes(const void* value, CStream& stream)
{
	stream.Write(value, 3);
	return 1;
}

int ReadGuid(GUID& value, CStream& stream)
{
	stream.Read(&value, sizeof(GUID));
	return 1;
}

int WriteGuid(const GUID& value, CStream& stream)
{
	stream.Write(&value, sizeof(GUID));
	return 1;
}
