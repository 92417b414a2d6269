/** @file
 * The light reference-counted root for shared objects that are never saved, and the holder of one reference.
 */
#pragma once

#include "base/Memory.h"
#include "platform/Types.h"

/**
 * Root of shared objects that are never saved (render-driver objects, windows and controls, network objects, script
 * type descriptors, the file system's GUID records). Born with one reference, the creator's; every holder adds one
 * and releases it when it lets go; the release that brings the count to 0 deletes the object.
 * Counts are plain integers: touch them only under the world lock.
 */
class CRefCounted : public CZeroedAlloc
{
public:
	i32 refCount = 1;

	CRefCounted() = default;
	CRefCounted(const CRefCounted&) = delete;
	CRefCounted& operator=(const CRefCounted&) = delete;
	virtual ~CRefCounted() = default;

	/** Adds one reference. */
	void AddRef() { ++refCount; }
	/** Drops one reference and deletes the object at 0; answers the new count (0 when deleted). */
	i32 Release();
};

/**
 * Holds one counted reference to a CRefCounted object, or null. Copying adds a reference; destruction and Reset
 * release it by the CRefCounted rule.
 */
template <class T = CRefCounted>
class CRefHolder
{
public:
	CRefHolder() = default;
	/** Takes over the caller's reference to @p object (no reference is added). */
	explicit CRefHolder(T* object) : object(object) {}
	CRefHolder(const CRefHolder& other) : object(other.object)
	{
		if (object)
		{
			object->AddRef();
		}
	}
	CRefHolder(CRefHolder&& other) noexcept : object(other.object) { other.object = nullptr; }
	~CRefHolder() { Reset(); }

	CRefHolder& operator=(const CRefHolder& other)
	{
		if (other.object)
		{
			other.object->AddRef();
		}
		Reset(other.object);
		return *this;
	}
	CRefHolder& operator=(CRefHolder&& other) noexcept
	{
		if (this != &other)
		{
			Reset(other.object);
			other.object = nullptr;
		}
		return *this;
	}

	/** The held object, or null. */
	T* Get() const { return object; }
	T* operator->() const { return object; }
	explicit operator bool() const { return object != nullptr; }

	/** Releases the held object and takes over the caller's reference to @p replacement. */
	void Reset(T* replacement = nullptr)
	{
		T* old = object;
		object = replacement;
		if (old)
		{
			old->Release();
		}
	}

private:
	T* object = nullptr;
};

/**
 * The holder's deleting destructor: releases the held object (if any) by the CRefCounted rule and frees the holder
 * itself when bit 0 of @p flag is set (a holder made with new); with the bit clear the holder stays, empty.
 */
template <class T>
void ReleaseCountedRef(CRefHolder<T>* holder, int flag)
{
	if (flag & 1)
	{
		delete holder;
	}
	else
	{
		holder->Reset();
	}
}
