/** @file
 * `CRefValueArray`: the program-wide list of area-search results (an object and a value per entry), which the search
 * operations of active objects fill and the unit scripts read one entry at a time.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

class CStream;
class CWorldObject;

/** One search result: a counted reference to the object and its value (the distance for area searches). */
struct CRefValue
{
	CWorldObject* object;
	i32 value;
};

/**
 * Element kind of CRefValueArray: a new entry is (null, 2147483647); a dropped entry releases its object. Saved as the
 * object reference (through the object-reference archive) and the value as a u32.
 */
struct CRefValueKind
{
	static constexpr bool persistent = true;
	static constexpr bool movesAsBytes = true;

	static void Construct(CRefValue* slots, i32 n);
	static void Destroy(CRefValue* slots, i32 n);
	static void Relocate(CRefValue* to, CRefValue* from, i32 n);
	static int SaveElement(CStream& stream, const CRefValue& element);
	static int LoadElement(CStream& stream, CRefValue& element);
};

/**
 * A growable array of (object, value) entries with a comparison callback and a read position. Stored form: count
 * (u32), grow step (u32), then per entry the object reference and the value (u32); Load releases the old entries
 * first and keeps the current grow step when the stored one is -1.
 *
 * Ownership: every non-null entry holds one reference. Threading: game thread, under the world semaphore.
 */
class CRefValueArray : public CDynArray<CRefValue, CRefValueKind>
{
public:
	typedef bool (*LessFunction)(const CRefValue& a, const CRefValue& b);

	/** The default order: a.value < b.value. */
	static bool ValueLess(const CRefValue& a, const CRefValue& b) { return a.value < b.value; }

	LessFunction less = ValueLess; ///< the comparison callback used by Sort
	i32 readPosition = 0;          ///< the entry that Next answers next

	/** Appends @p object (a reference is added) with @p value. */
	void AddEntry(CWorldObject* object, i32 value);
	/** Releases every object and sets the count to 0; the storage stays. */
	void Clear();
	/** Quicksort in place with the middle entry as pivot and `less` as the order; equal entries may swap. */
	void Sort();
	/** 0 when the list is empty; else the read position goes to 0 and the answer is 1. */
	i32 First();
	/** The object at the read position (not counted), and the position moves on; null at or past the end. */
	CWorldObject* Next();
};

/** The one search-result list of the program; emptied by ClearSearchResults, released at exit. */
extern CRefValueArray SearchResults;
