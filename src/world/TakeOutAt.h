/** @file
 * `TakeOutAt` and `PutInAt`: taking one entry out of, or putting one into, the middle of a list (command queues, block
 * object lists, selections, platoon members, building lists).
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/**
 * Removes entry @p index (0 .. count - 1) of @p array: the later entries move down one place, and the last slot is
 * emptied before the array shrinks, so the array's kind lets nothing go. Answers the entry taken out; for a list of
 * references the caller now holds that entry's reference and releases it when done (after any bookkeeping that must
 * see the list without it).
 */
template <class T, class Kind>
T TakeOutAt(CDynArray<T, Kind>& array, i32 index)
{
	T entry = array.items[index];
	for (i32 i = index; i + 1 < array.count; ++i)
	{
		array.items[i] = array.items[i + 1];
	}
	array.items[array.count - 1] = T{};
	array.SetSize(array.count - 1, -1, 0);
	return entry;
}

/** Puts @p value in at @p index (0 .. count) of @p array: the later entries move up one place. */
template <class T, class Kind>
void PutInAt(CDynArray<T, Kind>& array, i32 index, const T& value)
{
	T copy(value); // value may lie in the block that the growth frees
	array.SetSize(array.count + 1, -1, 1);
	for (i32 i = array.count - 1; i > index; --i)
	{
		array.items[i] = array.items[i - 1];
	}
	array.items[index] = copy;
}
