/** @file
 * The in-place quicksort of the world's small arrays (command buttons, search results).
 */
#pragma once

#include "platform/Types.h"

#include <utility>

/**
 * Sorts @p items [@p low, @p high] by @p before (true when the first argument goes first). The bounds checks keep a
 * callback that is not a strict order from running off the range; the recursion takes the smaller part and the loop
 * the larger one, so the depth stays logarithmic. Not stable.
 */
template <class T, class Before>
void QuickSortRange(T* items, i32 low, i32 high, Before before)
{
	while (low < high)
	{
		const T pivot = items[low + (high - low) / 2];
		i32 i = low;
		i32 j = high;
		while (i <= j)
		{
			while (i < high && before(items[i], pivot))
			{
				++i;
			}
			while (j > low && before(pivot, items[j]))
			{
				--j;
			}
			if (i <= j)
			{
				if (i != j)
				{
					std::swap(items[i], items[j]);
				}
				++i;
				--j;
			}
		}
		if (j - low < high - i)
		{
			QuickSortRange(items, low, j, before);
			low = i;
		}
		else
		{
			QuickSortRange(items, i, high, before);
			high = j;
		}
	}
}
