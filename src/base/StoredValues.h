/** @file
 * Readers and writers of the small fixed-size values that persistent classes store: 16-bit triples, byte triples
 * and GUIDs.
 *
 * Each reads or writes its value with the stream's Read or Write and answers 1; a failed stream shows in the
 * stream's status, not in the answer, and a short read leaves the unread part of the value as it was.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <type_traits>

class CStream;

/** Three 16-bit values (a position or another 16-bit vector); stored as x, y, z. */
struct CShortTriple
{
	i16 x, y, z;
};

/** Three bytes (an RGB colour); stored in order. */
struct CByteTriple
{
	u8 r, g, b;
};

/** Reads or writes the 6 bytes of a 16-bit triple. */
int ReadShortTripleBytes(void* value, CStream& stream);
int WriteShortTripleBytes(const void* value, CStream& stream);
/** Reads or writes the 3 bytes of a byte triple. */
int ReadByteTripleBytes(void* value, CStream& stream);
int WriteByteTripleBytes(const void* value, CStream& stream);

/** Any plain record of three 16-bit values laid out x, y, z (CShortTriple, a cell position). */
template <class T>
concept ShortTripleValue = sizeof(T) == 6 && std::is_trivially_copyable_v<T>;
/** Any plain record of three bytes (CByteTriple, a colour). */
template <class T>
concept ByteTripleValue = sizeof(T) == 3 && std::is_trivially_copyable_v<T>;

template <ShortTripleValue T>
int ReadShortTriple(T& value, CStream& stream)
{
	return ReadShortTripleBytes(&value, stream);
}
template <ShortTripleValue T>
int WriteShortTriple(const T& value, CStream& stream)
{
	return WriteShortTripleBytes(&value, stream);
}
template <ByteTripleValue T>
int ReadByteTriple(T& value, CStream& stream)
{
	return ReadByteTripleBytes(&value, stream);
}
template <ByteTripleValue T>
int WriteByteTriple(const T& value, CStream& stream)
{
	return WriteByteTripleBytes(&value, stream);
}

/** Four u32 words, which are the 16 bytes of the GUID in memory order. */
int ReadGuid(GUID& value, CStream& stream);
int WriteGuid(const GUID& value, CStream& stream);
