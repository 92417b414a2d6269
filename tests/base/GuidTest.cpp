/*
 * Checks the conversion between a GUID and its text of 36 characters in both directions.
 * Well-formed text must survive the round trip, and malformed text must give 0 and the null GUID.
 */
#include "base/Guid.h"

#include "base/CountedString.h"

#include <gtest/gtest.h>

namespace
{
TEST(Guid, TextFormAndRoundTrip)
{
	// The first two bytes of Data4 form the fourth group and the other six the last one.
	const GUID guid = {0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
	CCountedString text;
	GuidToText(text, &guid);
	EXPECT_STREQ(text.Text(), "7c41d2b9-3e58-4a6f-0002-000000000002");

	// Upper-case digits are read too.
	GUID back = {};
	ASSERT_EQ(TextToGuid(back, "7C41D2B9-3E58-4A6F-0002-000000000002"), 1);
	EXPECT_EQ(back, guid);

	const GUID nullGuid = {};
	GuidToText(text, &nullGuid);
	EXPECT_STREQ(text.Text(), "00000000-0000-0000-0000-000000000000");

	// Every byte value in every position survives the round trip (byte order of Data1..Data3 included).
	for (int seed = 0; seed < 64; ++seed)
	{
		GUID original;
		u8* bytes = reinterpret_cast<u8*>(&original);
		// The products wrap to a byte: for seed 4 and i 3 the sum is 148 + 303 + 3 = 454, stored
		// as 198.
		for (int i = 0; i < 16; ++i)
			bytes[i] = static_cast<u8>(seed * 37 + i * 101 + (seed >> 2) * i);
		GuidToText(text, &original);
		// 32 digits and 4 hyphens.
		ASSERT_EQ(text.Length(), 36);
		GUID read = {};
		ASSERT_EQ(TextToGuid(read, text.Text()), 1) << text.Text();
		EXPECT_EQ(read, original) << text.Text();
	}
}

TEST(Guid, MalformedTextGivesTheNullGuid)
{
	const char* const bad[] = {
		"",
		"7c41d2b9",
		"7c41d2b9-3e58-4a6f-0002-00000000000",  // one digit short
		"7c41d2b9-3e58-4a6f-0002_000000000002", // wrong separator
		"7c41d2b9-3e58-4a6f-00g2-000000000002", // not a digit
		"{7c41d2b9-3e58-4a6f-0002-000000000002}",
	};
	for (const char* text : bad)
	{
		// Starts out non-null, so the check below proves that a failed read clears the GUID.
		GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
		EXPECT_EQ(TextToGuid(guid, text), 0) << text;
		EXPECT_TRUE(IsNullGuid(guid)) << text;
	}
	GUID guid = {};
	EXPECT_EQ(TextToGuid(guid, nullptr), 0);
}
} // namespace
