/** @file
 * `CSortedIdArray`: an array of 32-bit ids kept in ascending order, with binary-search insertion and look-up.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/**
 * Ids in ascending order of a comparison (by default the plain signed order); equal ids may occur more than once.
 * The technology state keeps research numbers and record ids in these; it writes them itself. Game thread, under the
 * world semaphore.
 */
class CSortedIdArray : public CDynArray<i32>
{
public:
	/** Answers whether @p element is less than @p id. */
	typedef bool (*LessFn)(const i32* element, i32 id);

	CSortedIdArray() = default;
	explicit CSortedIdArray(LessFn compare) : less(compare) {}

	/** The index of the first element that is not less than @p id (count when there is none). */
	i32 LowerBound(i32 id) const;
	/** Inserts @p id at its lower bound, before any equal ids; answers the index. */
	i32 Insert(i32 id);
	/** The index of @p id (its first occurrence), or -1. */
	i32 Find(i32 id) const;
	/** 1 when @p id is present. */
	bool Contains(i32 id) const { return Find(id) != -1; }
	/** Removes the element at @p index (ignored outside the array); later elements move down. */
	void RemoveAt(i32 index);
	/** Removes one occurrence of @p id; answers 1 when there was one. */
	int Remove(i32 id);
	/** Replaces the content by a copy of @p other's ids (the comparison stays). */
	void CopyFrom(const CSortedIdArray& other);

private:
	static bool PlainLess(const i32* element, i32 id) { return *element < id; }

	LessFn less = PlainLess;
};
