/** @file
 * The element kinds of `CDynArray` for values, strings and records, and the helpers they share (DynArray.h describes
 * the kinds).
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <concepts>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

class CStream;

/** The largest growth step a stored array may carry; a larger one is bad data (it would make the next append
 * allocate that many elements). */
constexpr i32 MaxStoredGrowBy = 0x10000;

/**
 * Stream access for the array templates, so that this header needs no stream declarations. Status rule of the
 * stream: a call on a stream that is not open and good does nothing.
 */
struct CArrayStreamIo
{
	/** 1 when the stream is open and its status is 0. */
	static int Good(const CStream& stream);
	/** Sets status 2 (bad data) on a good stream. */
	static void SetBadData(CStream& stream);
	static void Read(CStream& stream, void* destination, u32 n);
	static void Write(CStream& stream, const void* source, u32 n);
};

/** Sets @p n pointer slots to null (the set-up of new slots of the string and reference kinds). */
void ClearWords(void** slots, i32 n);

/** Releases @p n string slots and leaves them null. */
void ReleaseStringArray(CCountedString* slots, i32 n);

/** Copies @p n string slots with sharing: the destination's old strings are released; a null source copies as null. */
void AssignStringArray(CCountedString* destination, const CCountedString* source, i32 n);

/** Plain values copied as bytes: new slots zero, nothing to let go. */
template <class T, bool Persistent = false>
struct CPlainKind
{
	static_assert(std::is_trivially_copyable_v<T>, "a plain element kind needs a trivially copyable type");
	static constexpr bool persistent = Persistent;
	static constexpr bool movesAsBytes = true;

	static void Construct(T* slots, i32 n)
	{
		if (n == 1)
		{
			// The append path: a constant size lets the compiler clear the slot inline.
			std::memset(static_cast<void*>(slots), 0, sizeof(T));
		}
		else if (n > 0)
		{
			std::memset(static_cast<void*>(slots), 0, sizeof(T) * static_cast<std::size_t>(n));
		}
	}
	static void Destroy(T*, i32) {}
	static void Relocate(T* to, T* from, i32 n)
	{
		if (n > 0)
		{
			std::memcpy(static_cast<void*>(to), from, sizeof(T) * static_cast<std::size_t>(n));
		}
	}
	static int SaveElement(CStream& stream, const T& element)
	{
		CArrayStreamIo::Write(stream, &element, sizeof(T));
		return 1;
	}
	static int LoadElement(CStream& stream, T& element)
	{
		CArrayStreamIo::Read(stream, &element, sizeof(T));
		return 1;
	}
};

/** Plain values that the array saves and loads as their bytes (the point arrays). */
template <class T>
using CPersistentPlainKind = CPlainKind<T, true>;

/** Counted strings: new slots null, dropped strings released; saved as counted strings. */
struct CStringKind
{
	static constexpr bool persistent = true;
	static constexpr bool movesAsBytes = true;

	static void Construct(CCountedString* slots, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			::new (static_cast<void*>(slots + i)) CCountedString(nullptr);
		}
	}
	static void Destroy(CCountedString* slots, i32 n) { ReleaseStringArray(slots, n); }
	// A string is one pointer: moving the bytes moves the reference.
	static void Relocate(CCountedString* to, CCountedString* from, i32 n)
	{
		if (n > 0)
		{
			std::memcpy(static_cast<void*>(to), static_cast<void*>(from),
						sizeof(CCountedString) * static_cast<std::size_t>(n));
		}
	}
	static int SaveElement(CStream& stream, const CCountedString& element)
	{
		WriteCountedString(stream, element);
		return 1;
	}
	static int LoadElement(CStream& stream, CCountedString& element)
	{
		ReadCountedString(stream, element);
		return 1;
	}
};

/** A record that saves and loads itself: `int Save(CStream&)` and `int Load(CStream&)` answering 1 or 0. */
template <class T>
concept SelfSavingRecord = requires(T& record, CStream& stream)
{
	{
		record.Load(stream)
		} -> std::convertible_to<int>;
	{
		record.Save(stream)
		} -> std::convertible_to<int>;
};

/**
 * Records with a constructor and destructor of their own: constructed in place (on zeroed memory) when the count
 * grows, destroyed in place (without freeing) when it shrinks. Persistent when the record has Save and Load; an
 * element answering 0 sets the stream's status to 2.
 * Text entries (a record that begins with a CCountedString) are records whose constructor leaves the string as the
 * shared empty string.
 */
template <class T>
struct CRecordKind
{
	static constexpr bool persistent = SelfSavingRecord<T>;
	static constexpr bool movesAsBytes = std::is_trivially_copyable_v<T>;

	static void Construct(T* slots, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			std::memset(static_cast<void*>(slots + i), 0, sizeof(T));
			::new (static_cast<void*>(slots + i)) T();
		}
	}
	static void Destroy(T* slots, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			slots[i].~T();
		}
	}
	static void Relocate(T* to, T* from, i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			::new (static_cast<void*>(to + i)) T(std::move(from[i]));
			from[i].~T();
		}
	}
	static int SaveElement(CStream& stream, const T& element)
	{
		if constexpr (SelfSavingRecord<T>)
		{
			return const_cast<T&>(element).Save(stream);
		}
		else
		{
			(void)stream;
			(void)element;
			return 1;
		}
	}
	static int LoadElement(CStream& stream, T& element)
	{
		if constexpr (SelfSavingRecord<T>)
		{
			return element.Load(stream);
		}
		else
		{
			(void)stream;
			(void)element;
			return 1;
		}
	}
};
