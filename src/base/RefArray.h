/** @file
 * `CRefArray`: a growable array of counted references to CRefCounted objects.
 */
#pragma once

#include "base/DynArray.h"
#include "base/RefCounted.h"

#include <cstring>

/**
 * Counted references to reference-counted objects (CRefCounted, CSharedObject or any class with Release): new slots
 * null, a dropped non-null slot releases one reference.
 */
template <class T = CRefCounted>
struct CRefKind
{
	static constexpr bool persistent = false;
	static constexpr bool movesAsBytes = true;

	static void Construct(T** slots, i32 n) { ClearWords(reinterpret_cast<void**>(slots), n); }
	static void Destroy(T** slots, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			T* object = slots[i];
			slots[i] = nullptr;
			if (object)
			{
				object->Release();
			}
		}
	}
	static void Relocate(T** to, T** from, i32 n)
	{
		if (n > 0)
		{
			std::memcpy(to, from, sizeof(T*) * static_cast<std::size_t>(n));
		}
	}
	static int SaveElement(CStream&, T* const&) { return 1; }
	static int LoadElement(CStream&, T*&) { return 1; }
};

/**
 * Array of counted references to CRefCounted objects. Each non-null slot holds one reference: store with the copy
 * rule (AddRef the new object, Release the old one); Add takes over the caller's reference.
 */
template <class T = CRefCounted>
using CRefArray = CDynArray<T*, CRefKind<T>>;
