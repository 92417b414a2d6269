/** @file
 * The 16-byte GUID that names levels, banners, script classes and data files.
 */
#pragma once

#include "platform/Types.h"

#include <cstring>

/**
 * A GUID as it lies in memory and in every stored form: u32, u16, u16 and eight bytes, little-endian. All zero
 * stands for "no GUID" where a field may be empty.
 */
struct GUID
{
	u32 Data1;
	u16 Data2;
	u16 Data3;
	u8 Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

/** Byte-wise equality of two GUIDs. */
inline bool operator==(const GUID& a, const GUID& b)
{
	return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

/** 1 when every byte of @p guid is zero. */
inline bool IsNullGuid(const GUID& guid)
{
	static const GUID zero = {};
	return guid == zero;
}

class CCountedString;

/**
 * Formats @p guid as 36 characters of lower-case hexadecimal, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" of
 * Data1, Data2, Data3 and the eight bytes of Data4, without braces. Answers @p out.
 */
CCountedString& GuidToText(CCountedString& out, const GUID* guid);

/**
 * Reads a GUID in the text form of GuidToText (hexadecimal digits of either case) into @p out. Answers 1 when the
 * first 36 characters follow the form (anything after them is ignored); otherwise @p out becomes the null GUID and
 * the answer is 0.
 */
int TextToGuid(GUID& out, const char* text);
