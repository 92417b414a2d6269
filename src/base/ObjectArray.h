/** @file
 * `CObjectArray`: growable arrays of counted references to shared objects, single and in pairs.
 */
#pragma once

#include "base/DynArray.h"
#include "base/RefArray.h"
#include "base/SharedObject.h"

#include <cstring>

/**
 * Counted references to CSharedObject objects: new slots null, a dropped non-null slot is released by the release
 * rule (the same handling as CRefKind). Not persistent here: the object-reference archive supplies the kind that
 * saves references.
 */
template <class T = CSharedObject>
using CObjectKind = CRefKind<T>;

/**
 * Array of counted references to shared objects. Each non-null slot holds one reference: store with the copy rule
 * (AddRef the new object, Release the old one); Add takes over the caller's reference.
 */
template <class T = CSharedObject>
using CObjectArray = CDynArray<T*, CObjectKind<T>>;

/** Two counted shared-object references. */
template <class First = CSharedObject, class Second = CSharedObject>
struct CObjectRefPair
{
	First* first;
	Second* second;
};

/** Reference pairs: both null when new; a dropped pair releases the second reference, then the first. */
template <class First = CSharedObject, class Second = CSharedObject>
struct CObjectPairKind
{
	typedef CObjectRefPair<First, Second> Pair;
	static constexpr bool persistent = false;
	static constexpr bool movesAsBytes = true;

	static void Construct(Pair* slots, i32 n)
	{
		if (n > 0)
		{
			std::memset(static_cast<void*>(slots), 0, sizeof(Pair) * static_cast<std::size_t>(n));
		}
	}
	static void Destroy(Pair* slots, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			Pair pair = slots[i];
			slots[i].first = nullptr;
			slots[i].second = nullptr;
			if (pair.second)
			{
				pair.second->Release();
			}
			if (pair.first)
			{
				pair.first->Release();
			}
		}
	}
	static void Relocate(Pair* to, Pair* from, i32 n)
	{
		if (n > 0)
		{
			std::memcpy(static_cast<void*>(to), from, sizeof(Pair) * static_cast<std::size_t>(n));
		}
	}
	static int SaveElement(CStream&, const Pair&) { return 1; }
	static int LoadElement(CStream&, Pair&) { return 1; }
};

/** Array of reference pairs. */
template <class First = CSharedObject, class Second = CSharedObject>
using CObjectPairArray = CDynArray<CObjectRefPair<First, Second>, CObjectPairKind<First, Second>>;
