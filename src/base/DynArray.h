/** @file
 * `CDynArray`: the growable array behind every list of the program, with one growth rule for every element kind.
 *
 * An element kind is a policy class that says how a new slot is set up (Construct), how a dropped element is let go
 * (Destroy), how elements move to a new block (Relocate; movesAsBytes when a byte copy will do, which lets the block
 * grow in place) and, for the persistent kinds, how one element is saved and loaded (persistent, SaveElement,
 * LoadElement):
 *
 * | kind | new slot | dropped element | saved |
 * |---|---|---|---|
 * | CPlainKind (values, bytes, pairs, 12-byte records, GUIDs) | zero | nothing | no |
 * | CPersistentPlainKind (points) | zero | nothing | its bytes |
 * | CStringKind (CStringArray) | null string | released | as a counted string |
 * | CRecordKind (records with a constructor and destructor; text entries) | constructed in place | destroyed in place |
 * its own Save / Load, when it has them | | CRefKind (CRefArray, RefArray.h) | null | one reference released | no | |
 * CObjectKind, CObjectPairKind (CObjectArray, ObjectArray.h) | null | one reference released | no |
 *
 * `CDynArray<T>` picks CPlainKind for plain types, CStringKind for CCountedString and CRecordKind for other classes.
 *
 * Threading: none; an array belongs to the thread (or lock) of its owner.
 */
#pragma once

#include "base/ArrayKinds.h"
#include "base/CountedString.h"
#include "base/Memory.h"
#include "base/Serializable.h"
#include "platform/Types.h"

#include <cstring>
#include <type_traits>
#include <utility>

class CStream;

/** The kind CDynArray<T> uses when none is named. */
template <class T>
struct CDefaultKindOf
{
	using Type = std::conditional_t<std::is_trivially_copyable_v<T>, CPlainKind<T>, CRecordKind<T>>;
};
template <>
struct CDefaultKindOf<CCountedString>
{
	using Type = CStringKind;
};

/**
 * A contiguous block of elements with a count, a capacity and one growth rule (SetSize). Elements lie in
 * items[0 .. count-1]; slots count .. capacity-1 hold no live element. Element access is not bounds-checked. The
 * array owns its block; what it owns of the elements depends on the kind.
 *
 * Stored form (persistent kinds only; the others read and write nothing): u32 count, u32 growBy, then the elements.
 */
template <class T, class Kind = typename CDefaultKindOf<T>::Type>
class CDynArray : public CSerializable
{
public:
	typedef T Element;
	typedef Kind ElementKind;

	T* items = nullptr; ///< the element block, or null
	i32 count = 0;      ///< elements in use
	i32 capacity = 0;   ///< elements the block has room for
	i32 growBy = 0;     ///< fixed growth step; 0 for the automatic rule

	CDynArray() = default;
	CDynArray(const CDynArray&) = delete;
	CDynArray& operator=(const CDynArray&) = delete;
	CDynArray(CDynArray&& other) noexcept
		: items(other.items), count(other.count), capacity(other.capacity), growBy(other.growBy)
	{
		other.items = nullptr;
		other.count = other.capacity = 0;
	}
	CDynArray& operator=(CDynArray&& other) noexcept
	{
		if (this != &other)
		{
			SetSize(0, -1, 1);
			items = other.items;
			count = other.count;
			capacity = other.capacity;
			growBy = other.growBy;
			other.items = nullptr;
			other.count = other.capacity = 0;
		}
		return *this;
	}
	/** Drops every element by its kind and frees the block. */
	~CDynArray() override { SetSize(0, -1, 1); }

	/**
	 * The one resize operation of every kind.
	 * @param newCount the new number of elements (a negative count counts as 0).
	 * @param newGrowBy -1 keeps the stored growth step; any other value replaces it.
	 * @param freeWhenEmpty with newCount 0, drops every element and frees the block; without it the block stays.
	 *
	 * Growing past the capacity allocates a new block of capacity + step elements (at least newCount), where step is
	 * growBy when it is not 0, else count / 8 clamped to 4 .. 1024; the first block has room for exactly newCount.
	 * Shrinking never reallocates.
	 */
	void SetSize(i32 newCount, i32 newGrowBy = -1, int freeWhenEmpty = 1);

	/** Appends @p value (SetSize (count + 1, -1, 1), then a store with T's copy rule); answers its index. For the
	 * reference kinds the array takes over the caller's reference. */
	i32 Add(const T& value)
	{
		T copy(value); // value may lie in the block that the growth frees
		SetSize(count + 1, -1, 1);
		items[count - 1] = std::move(copy);
		return count - 1;
	}

	T& operator[](i32 index) { return items[index]; }
	const T& operator[](i32 index) const { return items[index]; }
	i32 Count() const { return count; }
	T* begin() { return items; }
	T* end() { return items + count; }
	const T* begin() const { return items; }
	const T* end() const { return items + count; }

	/** Persistent kinds: writes count, growBy and the elements; answers 1 when the stream is still good. */
	[[nodiscard]] int Save(CStream& stream) override;
	/**
	 * Persistent kinds: empties the array, reads count and growBy (-1 keeps the array's own), then appends each
	 * element read. On a failed stream, bad data or a growth step above MaxStoredGrowBy (status 2) the array ends
	 * empty and the answer is 0.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
};

template <class T, class Kind>
void CDynArray<T, Kind>::SetSize(i32 newCount, i32 newGrowBy, int freeWhenEmpty)
{
	if (newGrowBy != -1)
	{
		growBy = newGrowBy;
	}
	if (newCount < 0)
	{
		newCount = 0;
	}
	if (newCount == 0 && freeWhenEmpty)
	{
		T* old = items;
		i32 oldCount = count;
		items = nullptr;
		count = capacity = 0;
		Kind::Destroy(old, oldCount);
		FreeMemory(old);
		return;
	}
	if (!items)
	{
		if (newCount == 0)
		{
			return;
		}
		items = static_cast<T*>(AllocZeroed(sizeof(T) * static_cast<std::size_t>(newCount)));
		Kind::Construct(items, newCount);
		count = capacity = newCount;
		return;
	}
	if (capacity >= newCount)
	{
		i32 oldCount = count;
		count = newCount;
		if (newCount > oldCount)
		{
			Kind::Construct(items + oldCount, newCount - oldCount);
		}
		else
		{
			Kind::Destroy(items + newCount, oldCount - newCount);
		}
		return;
	}
	i64 step = growBy;
	if (step == 0)
	{
		step = count / 8;
		step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
	}
	i64 newCapacity = static_cast<i64>(capacity) + step;
	if (newCapacity < newCount)
	{
		newCapacity = newCount;
	}
	if (newCapacity > 0x7FFFFFFF)
	{
		newCapacity = 0x7FFFFFFF;
	}
	T* block;
	if constexpr (Kind::movesAsBytes)
	{
		// New block, byte copy of the elements, old block freed: done by the heap, in place when it can.
		block = static_cast<T*>(ResizeMemory(items, sizeof(T) * static_cast<std::size_t>(capacity),
											 sizeof(T) * static_cast<std::size_t>(newCapacity)));
	}
	else
	{
		block = static_cast<T*>(AllocZeroed(sizeof(T) * static_cast<std::size_t>(newCapacity)));
		Kind::Relocate(block, items, count);
		FreeMemory(items);
	}
	Kind::Construct(block + count, newCount - count);
	items = block;
	count = newCount;
	capacity = static_cast<i32>(newCapacity);
}

template <class T, class Kind>
int CDynArray<T, Kind>::Save(CStream& stream)
{
	if constexpr (!Kind::persistent)
	{
		return CSerializable::Save(stream);
	}
	else
	{
		u32 header[2] = {static_cast<u32>(count), static_cast<u32>(growBy)};
		CArrayStreamIo::Write(stream, header, sizeof(header));
		for (i32 i = 0; i < count && CArrayStreamIo::Good(stream); ++i)
		{
			if (!Kind::SaveElement(stream, items[i]))
			{
				CArrayStreamIo::SetBadData(stream);
			}
		}
		return CArrayStreamIo::Good(stream);
	}
}

template <class T, class Kind>
int CDynArray<T, Kind>::Load(CStream& stream)
{
	if constexpr (!Kind::persistent)
	{
		return CSerializable::Load(stream);
	}
	else
	{
		u32 storedCount = 0;
		i32 storedGrowBy = 0;
		CArrayStreamIo::Read(stream, &storedCount, sizeof(storedCount));
		CArrayStreamIo::Read(stream, &storedGrowBy, sizeof(storedGrowBy));
		SetSize(0, -1, 1);
		if (!CArrayStreamIo::Good(stream))
		{
			return 0;
		}
		if (storedGrowBy < -1 || storedGrowBy > MaxStoredGrowBy || storedCount > 0x7FFFFFFFu)
		{
			CArrayStreamIo::SetBadData(stream);
			return 0;
		}
		if (storedGrowBy != -1)
		{
			growBy = storedGrowBy;
		}
		// Elements are appended one at a time, so a damaged count costs no more memory than the data that is there.
		for (u32 i = 0; i < storedCount; ++i)
		{
			SetSize(count + 1, -1, 1);
			if (!Kind::LoadElement(stream, items[count - 1]))
			{
				CArrayStreamIo::SetBadData(stream);
			}
			if (!CArrayStreamIo::Good(stream))
			{
				SetSize(0, -1, 1);
				return 0;
			}
		}
		return 1;
	}
}

/** An array of bytes (code buffers, message bodies). */
typedef CDynArray<u8> CByteArray;
