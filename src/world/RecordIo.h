/** @file
 * `CRecordIo`: one list of fields that both writes and reads a save record, so that Load and Save keep one order.
 */
#pragma once

#include "base/CountedString.h"
#include "base/ObjectArchive.h"
#include "base/RefCounted.h"
#include "base/Stream.h"
#include "platform/Types.h"
#include "world/Position.h"
#include "world/WorldObject.h"

#include <cstring>
#include <vector>

/** Writes and reads the items of one record through the same list, so that both directions keep one order. */
class CRecordIo
{
public:
	CRecordIo(CStream& stream, bool reading) : stream(stream), reading(reading) {}

	template <class T>
	void Value(T& value)
	{
		if (reading)
		{
			stream.Read(&value, sizeof(T));
		}
		else
		{
			stream.Write(&value, sizeof(T));
		}
	}
	/** A point of three coordinates x, y and z, in that order. */
	template <class P>
	void Point(P& point)
	{
		Value(point.x);
		Value(point.y);
		Value(point.z);
	}
	/** A counted reference: released before it is read again, so that an object that holds one can load. */
	template <class T>
	void Ref(CRefHolder<T>& holder)
	{
		if (reading)
		{
			holder.Reset();
			T* object = nullptr;
			CObjectArchive::ReadRef(stream, object);
			holder.Reset(object);
		}
		else
		{
			CObjectArchive::WriteRef(stream, holder.Get());
		}
	}
	/** An array record; a failed read marks the stream as bad data and reading goes on. */
	template <class A>
	void Array(A& array)
	{
		if (reading)
		{
			if (!array.Load(stream))
			{
				BadData();
			}
		}
		else
		{
			(void)array.Save(stream);
		}
	}
	/** A presence byte and, when 1, an array record; a present array is created empty before it loads. */
	template <class A>
	void Optional(A*& array)
	{
		u8 present = array ? 1 : 0;
		Value(present);
		if (reading)
		{
			if (present == 1)
			{
				if (!array)
				{
					array = new A;
				}
				if (!array->Load(stream))
				{
					BadData();
				}
			}
			else if (present != 0)
			{
				BadData();
			}
		}
		else if (array)
		{
			(void)array->Save(stream);
		}
	}
	/** An array record of elements written by @p element. */
	template <class E, class F>
	void Records(std::vector<E>& items, i32& growBy, F element)
	{
		Records(items, growBy, element, [](E&) {});
	}
	/** The same for elements that hold what plain copies do not give back (a counted reference in a plain
	 * pointer): a read that fails part way hands every element, read or not, to @p drop before the list is emptied. */
	template <class E, class F, class D>
	void Records(std::vector<E>& items, i32& growBy, F element, D drop)
	{
		u32 header[2] = {static_cast<u32>(items.size()), static_cast<u32>(growBy)};
		Value(header[0]);
		Value(header[1]);
		if (reading)
		{
			items.clear();
			// A count larger than what the stream can still hold is damaged data, not a reason to allocate.
			if (stream.status != 0 || header[0] > 0x10000)
			{
				BadData();
				return;
			}
			if (static_cast<i32>(header[1]) != -1)
			{
				growBy = static_cast<i32>(header[1]);
			}
			items.resize(header[0]);
		}
		for (E& item : items)
		{
			if (stream.status != 0)
			{
				break;
			}
			element(item);
		}
		if (reading && stream.status != 0)
		{
			for (E& item : items)
			{
				drop(item);
			}
			items.clear();
		}
	}
	/** A definition reference (its name); an unknown name reads as -1, a failed read marks bad data. */
	void Definition(i32& id)
	{
		if (reading)
		{
			if (!CWorldObject::ReadDefinitionRef(stream, id))
			{
				BadData();
			}
		}
		else
		{
			(void)CWorldObject::WriteDefinitionRef(stream, id);
		}
	}
	/** A counted reference held in a plain pointer: released before it is read again. */
	template <class T>
	void Counted(T*& object)
	{
		if (reading)
		{
			T* old = object;
			object = nullptr;
			if (old)
			{
				old->Release();
			}
			CObjectArchive::ReadRef(stream, object);
		}
		else
		{
			CObjectArchive::WriteRef(stream, object);
		}
	}
	/** A text: u32 length (up to its first zero byte) and that many bytes; a damaged length reads as bad data. */
	void String(CCountedString& text)
	{
		if (reading)
		{
			ReadCountedString(stream, text);
		}
		else
		{
			const u32 length = static_cast<u32>(std::strlen(text.Text()));
			stream.Write(&length, sizeof(length));
			stream.Write(text.Text(), length);
		}
	}
	/** A reference that is not counted. */
	template <class T>
	void Uncounted(T*& object)
	{
		if (reading)
		{
			CObjectArchive::ReadUncountedRef(stream, object);
		}
		else
		{
			CObjectArchive::WriteRef(stream, object);
		}
	}
	void BadData()
	{
		if (stream.status == 0)
		{
			stream.status = 2;
		}
	}

	CStream& stream;
	bool reading;
};
