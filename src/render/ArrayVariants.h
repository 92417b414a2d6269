/** @file
 * The growable-array variants defined with the vertex transform: arrays of (number, string), (string, number),
 * counted references, (number, counted reference) and plain values. They are `CDynArray` instances (growth,
 * resizing and access as every array of the program); they differ only in their element and in what dropping an
 * element releases. The script runtime keeps most of them as members; the Glide start sizes `GlideVertexScratch`.
 *
 * Threading: none; an array belongs to the thread (or lock) of its owner.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"

#include <type_traits>
#include <utility>

/**
 * A `CDynArray` with the explicit teardown that owners call on members they take apart.
 * Nothing is streamed: `Load` and `Save` are the serialisable defaults (read and write nothing, answer 1).
 */
template <class T, class Kind = typename CDefaultKindOf<T>::Type>
class CArrayVariant : public CDynArray<T, Kind>
{
public:
	/**
	 * The destructor's body: when there is a block, releases each element in use by its kind and frees the block.
	 * The count and capacity become 0 with it, so that a later resize or the destructor finds a valid empty array.
	 * An array without a block releases and frees nothing.
	 */
	void Destroy()
	{
		if (this->items)
		{
			this->SetSize(0, -1, 1);
		}
	}
};

/** Element of `CIntStringArray`: a number, then a counted string (null in a new slot, released when dropped). */
struct CIntStringEntry
{
	i32 Value = 0;
	CCountedString Text = nullptr;
};

/** Element of `CStringIntArray`: a counted string (null in a new slot, released when dropped), then a number. */
struct CStringIntEntry
{
	CCountedString Text = nullptr;
	i32 Value = 0;
};

/**
 * Element of `CIntRefArray`: a number, then a counted reference to a `CRefCounted` (null in a new slot; a non-null
 * reference is released when the element is dropped). Storing a reference takes over the caller's reference.
 */
struct CIntRefEntry
{
	i32 Value = 0;
	CRefCounted* Ref = nullptr;

	CIntRefEntry() = default;
	CIntRefEntry(i32 value, CRefCounted* ref) : Value(value), Ref(ref) {}
	CIntRefEntry(const CIntRefEntry& other) : Value(other.Value), Ref(other.Ref)
	{
		if (Ref)
		{
			Ref->AddRef();
		}
	}
	CIntRefEntry(CIntRefEntry&& other) noexcept : Value(other.Value), Ref(std::exchange(other.Ref, nullptr)) {}
	CIntRefEntry& operator=(CIntRefEntry other) noexcept
	{
		Value = other.Value;
		std::swap(Ref, other.Ref);
		return *this;
	}
	~CIntRefEntry()
	{
		if (Ref)
		{
			std::exchange(Ref, nullptr)->Release();
		}
	}
};

using CIntStringArray = CArrayVariant<CIntStringEntry>;
using CStringIntArray = CArrayVariant<CStringIntEntry>;
using CRefPtrArray = CArrayVariant<CRefCounted*, CRefKind<CRefCounted>>;
using CIntRefArray = CArrayVariant<CIntRefEntry>;

/** Plain values: new slots zero, dropped values untouched. */
template <class T>
using CValueArray = CArrayVariant<T, CPlainKind<T>>;

/** One 40-byte record of the Glide back end's vertex scratch. */
struct CGlideScratchRecord
{
	u32 Words[10];
};
static_assert(sizeof(CGlideScratchRecord) == 40, "a Glide scratch record is 40 bytes");

/** Created empty at start-up and freed at exit; the Glide start sizes it to 10,000 zero-filled records. */
extern CValueArray<CGlideScratchRecord> GlideVertexScratch;
