/*
 * Checks sorting a range of a command list through its compare callback, and the start values of
 * entries made by resizing. Lists are filled from plain numbers and read back as numbers, with
 * each entry's text checked against its value on the way.
 */
#include "world/CommandList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Returns 1 only when a must come before b; equal values give 0.
i32 ByValue(const CCommandButton& a, const CCommandButton& b)
{
	return a.value < b.value ? 1 : 0;
}

/** A list with entries of the given values, each naming its value in its text (to see the strings travel along). */
void Fill(CCommandList& list, const std::vector<i32>& values)
{
	list.RemoveAll();
	for (i32 value : values)
	{
		CCommandButton button;
		button.value = value;
		button.text = std::to_string(value).c_str();
		list.Add(button);
	}
}

std::vector<i32> Values(const CCommandList& list)
{
	std::vector<i32> values;
	for (i32 i = 0; i < list.count; ++i)
	{
		EXPECT_EQ(std::to_string(list.items[i].value), list.items[i].text.Text()) << "the strings move with the entry";
		values.push_back(list.items[i].value);
	}
	return values;
}
} // namespace

TEST(CommandButtonArray, RangesSortInAscendingOrderAndTheRestStays)
{
	// Both bounds are inclusive indices, and a last of -1 means the final entry. Range 2 to 5 of
	// 5, 3, 9, 1, 3, 8, 0 sorts just 9, 1, 3, 8. A last of 99 stops at the end, and first beyond
	// last changes nothing.
	const struct
	{
		std::vector<i32> values;
		i32 first, last;
		std::vector<i32> sorted;
	} cases[] = {
		{{}, 0, -1, {}},
		{{7}, 0, -1, {7}},
		{{5, 3, 9, 1, 3, 8, 0}, 0, -1, {0, 1, 3, 3, 5, 8, 9}},
		{{5, 3, 9, 1, 3, 8, 0}, 2, 5, {5, 3, 1, 3, 8, 9, 0}},
		{{4, 4, 4, 4}, 0, -1, {4, 4, 4, 4}},
		{{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0, 99, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
		{{3, 2, 1}, 2, 1, {3, 2, 1}},
	};
	for (const auto& c : cases)
	{
		CCommandList list;
		list.compare = ByValue;
		Fill(list, c.values);
		list.SortRange(c.first, c.last);
		EXPECT_EQ(Values(list), c.sorted) << c.first << ".." << c.last;
	}
}

TEST(CommandButtonArray, NewEntriesTakeTheirStartValues)
{
	CCommandList list;
	list.SetSize(3, -1, 1);
	for (i32 i = 0; i < list.count; ++i)
	{
		const CCommandButton& button = list.items[i];
		EXPECT_EQ(button.kind, 2);
		// The OR is zero only if all five fields are zero.
		EXPECT_EQ(button.parameter1 | button.parameter2 | button.enabled | button.active | button.value, 0);
		EXPECT_EQ(button.value2, -1);
		EXPECT_TRUE(button.text.IsEmpty() && button.text2.IsEmpty() && button.text3.IsEmpty());
	}
	list.SortRange(0, -1);
	EXPECT_EQ(list.count, 3) << "without a callback nothing moves";
	list.SetSize(0, -1, 1);
	EXPECT_EQ(list.count, 0);
}
