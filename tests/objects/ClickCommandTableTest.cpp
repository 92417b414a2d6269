/*
 * Checks the table of click command kinds: its defaults, the ranking used when two tables are
 * merged, and the refusal of damaged saved data. The helpers turn a table into bytes and back
 * through a memory stream, and build the expected bytes from plain numbers, so the saved layout
 * itself is tested. A table is saved as 51 words of four bytes with nothing before or after them.
 */
#include "objects/ClickCommandTable.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The bytes @p table saves. */
std::vector<u8> SavedClickTable(CClickCommandTable& table)
{
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite);
		EXPECT_EQ(table.Save(stream), 1);
		stream.Close();
	}
	// Copied only after the stream is closed and gone, when buffer and size are final; the buffer
	// is then freed.
	std::vector<u8> bytes(buffer, buffer + size);
	FreeMemory(buffer);
	return bytes;
}

/** Loads @p bytes into @p table; answers Load's answer. */
int LoadClickTable(CClickCommandTable& table, std::vector<u8> bytes)
{
	// The extra byte keeps the request above zero even for empty input.
	u8* buffer = static_cast<u8*>(AllocZeroed(static_cast<u32>(bytes.size() + 1)));
	std::memcpy(buffer, bytes.data(), bytes.size());
	u32 size = static_cast<u32>(bytes.size());
	int answer = 0;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeRead, static_cast<i32>(size));
		answer = table.Load(stream);
		stream.Close();
	}
	FreeMemory(buffer);
	return answer;
}

/** Little-endian words of @p kinds. */
std::vector<u8> ClickTableWords(const std::vector<i32>& kinds)
{
	std::vector<u8> bytes;
	for (i32 kind : kinds)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			// The shift works on the unsigned value, so negative kinds are well defined: 41
			// becomes 41, 0, 0, 0 and -1 becomes four bytes of 255.
			bytes.push_back(static_cast<u8>(static_cast<u32>(kind) >> (8 * i)));
		}
	}
	return bytes;
}

TEST(ClickCommandTableTest, FreshTableSavesItsDefaults)
{
	CClickCommandTable table;
	// Entries 0 to 5 hold 0, the 39 entries 6 to 44 hold 2, and 45 to 50 hold 0 again: 51 in all.
	std::vector<i32> expected(6, 0);
	expected.insert(expected.end(), 39, 2);
	expected.insert(expected.end(), 6, 0);
	EXPECT_EQ(SavedClickTable(table), ClickTableWords(expected));
}

TEST(ClickCommandTableTest, MergeKeepsTheHigherRankedKind)
{
	// Kinds from lowest to highest rank: 1 below 0, then 2 .. 41 in order.
	std::vector<i32> ranked = {1, 0};
	for (i32 kind = 2; kind <= CClickCommandTable::LastKind; ++kind)
	{
		ranked.push_back(kind);
	}
	// The rank is the position in the list, so kind 1 ranks 0, kind 0 ranks 1, and from 2 on rank
	// and kind agree.
	auto rank = [&ranked](i32 kind) { return std::find(ranked.begin(), ranked.end(), kind) - ranked.begin(); };
	for (i32 mine : ranked)
	{
		for (i32 theirs : ranked)
		{
			CClickCommandTable table;
			CClickCommandTable other;
			table.Fill(mine);
			other.Fill(theirs);
			other.entries[50] = mine;
			table.Merge(other);
			const i32 expected = rank(theirs) > rank(mine) ? theirs : mine;
			ASSERT_EQ(table.entries[0], expected) << mine << " merged with " << theirs;
			ASSERT_EQ(table.entries[50], mine) << "an equal entry changes nothing";
		}
	}
}

TEST(ClickCommandTableTest, MergeWorksEntryByEntry)
{
	CClickCommandTable table;
	CClickCommandTable other;
	// Kind 1 ranks lowest, so filling with it must change nothing; only the three entries set next
	// could.
	other.Fill(1);
	other.entries[3] = 25;
	other.entries[10] = 0;
	other.entries[44] = 24;
	table.Merge(other);
	for (i32 i = 0; i < CClickCommandTable::EntryCount; ++i)
	{
		// Entry 3 rises from 0 to 25 and entry 44 from 2 to 24, while entry 10 keeps its default 2
		// because 0 ranks below it.
		const i32 expected = i == 3 ? 25 : i == 44 ? 24 : (i >= 6 && i <= 44) ? 2 : 0;
		EXPECT_EQ(table.entries[i], expected) << "entry " << i;
	}
}

TEST(ClickCommandTableTest, LoadTakesGoodTablesAndRefusesDamagedOnes)
{
	CClickCommandTable source;
	source.Fill(7);
	source.entries[0] = 41;
	source.entries[50] = 1;
	const std::vector<u8> good = SavedClickTable(source);
	const struct
	{
		const char* name;
		std::vector<u8> bytes;
		// The two tables with bad kinds have the full 51 words, so they can be refused only for
		// their values, one just above the range and one below it.
		int answer;
	} cases[] = {
		{"a saved table", good, 1},
		{"cut short", std::vector<u8>(good.begin(), good.end() - 1), 0},
		{"a kind above 41", ClickTableWords(std::vector<i32>(51, 42)), 0},
		{"a negative kind", ClickTableWords(std::vector<i32>(51, -1)), 0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CClickCommandTable table;
		// A value found in neither the good nor the bad tables, so a load that failed halfway
		// would show in the first or last entry.
		table.Fill(5);
		EXPECT_EQ(LoadClickTable(table, c.bytes), c.answer);
		if (c.answer)
		{
			EXPECT_EQ(std::memcmp(table.entries, source.entries, sizeof(table.entries)), 0);
		}
		else
		{
			EXPECT_EQ(table.entries[0], 5) << "a refused table keeps what it held";
			EXPECT_EQ(table.entries[50], 5);
		}
	}
}
} // namespace
