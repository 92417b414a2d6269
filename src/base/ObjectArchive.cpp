#include "base/ObjectArchive.h"

#include "base/RefSerializable.h"
#include "base/Serializable.h"
#include "base/SharedObject.h"

constinit CArchiveClassRegistry ArchiveClassRegistry;

namespace
{
/** Index of the first entry of @p table whose key is not below @p key (binary search). */
template <class Table, class Key, class KeyOf>
i32 LowerBound(const Table& table, Key key, KeyOf keyOf)
{
	i32 low = 0;
	i32 high = table.count;
	while (low < high)
	{
		const i32 middle = low + (high - low) / 2;
		if (keyOf(table.items[middle]) < key)
		{
			low = middle + 1;
		}
		else
		{
			high = middle;
		}
	}
	return low;
}

/** Inserts @p value at @p index, moving the later entries up (the table grows by one). */
template <class Table, class Value>
void InsertAt(Table& table, i32 index, const Value& value)
{
	table.SetSize(table.count + 1, -1, 1);
	for (i32 i = table.count - 1; i > index; --i)
	{
		table.items[i] = table.items[i - 1];
	}
	table.items[index] = value;
}
} // namespace

CObjectArchive::CObjectArchive(CStream* newInner)
{
	Attach(newInner);
}

CObjectArchive::~CObjectArchive()
{
	if (inner || mode != 0 || loading || read.count != 0)
	{
		Close();
	}
	written.SetSize(0, -1, 1);
	read.SetSize(0, -1, 1);
}

int CObjectArchive::Attach(CStream* newInner)
{
	if (inner || !newInner)
	{
		return 0;
	}
	inner = newInner;
	if (!Init(inner->mode, inner->GetBaseOffset(), inner->GetLength()))
	{
		return 0;
	}
	mode = inner->mode;
	status = inner->status;
	return mode != 0 && status == eStatusGood ? 1 : 0;
}

CObjectArchive* CObjectArchive::Of(CStream& stream)
{
	return dynamic_cast<CObjectArchive*>(&stream);
}

void CObjectArchive::RefuseRead(CStream& stream)
{
	if (stream.status == eStatusGood)
	{
		stream.status = eStatusBadData;
	}
}

CStream& CObjectArchive::WriteRef(CStream& stream, CSerializable* object)
{
	if (CObjectArchive* archive = Of(stream))
	{
		archive->WriteObjectRef(object);
	}
	else if (object)
	{
		RefuseRead(stream);
	}
	else
	{
		const u32 none = 0;
		stream.Write(&none, sizeof(none));
	}
	return stream;
}

CObjectArchive& CObjectArchive::WriteObjectRef(CSerializable* object)
{
	if (!object)
	{
		const u32 none = 0;
		Write(&none, sizeof(none));
		return *this;
	}
	if (mode == 0 || status != eStatusGood)
	{
		return *this;
	}
	const uintptr_t address = reinterpret_cast<uintptr_t>(object);
	const i32 index = LowerBound(written, address, [](const CWrittenObject& entry) { return entry.address; });
	if (index < written.count && written.items[index].address == address)
	{
		// A repeated reference is only the id.
		Write(&written.items[index].id, sizeof(u32));
		return *this;
	}
	if (lastId == 0xFFFFFFFFu)
	{
		status = eStatusBadData;
		return *this;
	}
	const u32 id = ++lastId;
	InsertAt(written, index, CWrittenObject{address, id});
	Write(&id, sizeof(id));
	// A class that the registry does not know would leave a reference that no reader can follow: the save fails.
	if (!ArchiveClassRegistry.writeTypeId || !ArchiveClassRegistry.writeTypeId(*this, object))
	{
		if (status == eStatusGood)
		{
			status = eStatusBadData;
		}
		return *this;
	}
	if (!object->Save(*this) && status == eStatusGood)
	{
		status = eStatusBadData;
	}
	return *this;
}

i32 CObjectArchive::Resolve()
{
	u32 id = 0;
	Read(&id, sizeof(id));
	loading = true;
	if (status != eStatusGood || id == 0)
	{
		return -1;
	}
	i32 index = LowerBound(read, id, [](const CReadObject& entry) { return entry.id; });
	if (index < read.count && read.items[index].id == id)
	{
		return index;
	}
	if (depth >= eMaxLoadDepth || !ArchiveClassRegistry.createFromStream)
	{
		status = eStatusBadData;
		return -1;
	}
	CSerializable* object = ArchiveClassRegistry.createFromStream(*this);
	if (!object)
	{
		if (status == eStatusGood)
		{
			status = eStatusBadData;
		}
		return -1;
	}
	// The record goes in before Load runs, so references back to the object resolve to it. The object's creation
	// reference is the archive's own until the archive is closed.
	InsertAt(
		read, index,
		CReadObject{id, object, dynamic_cast<CSharedObject*>(object), dynamic_cast<CRefSerializable*>(object), 0, 0});
	++depth;
	const int loaded = object->Load(*this);
	--depth;
	// A failed Load keeps the object: the table and the holders that took references to it still point at it. It
	// goes with the rest of the partial graph when the archive is closed.
	if (!loaded && status == eStatusGood)
	{
		status = eStatusBadData;
	}
	if (status != eStatusGood)
	{
		return -1;
	}
	// Load may have inserted further records before this one's position.
	return LowerBound(read, id, [](const CReadObject& entry) { return entry.id; });
}

bool CObjectArchive::Hand(i32 index, bool counted)
{
	CReadObject& entry = read.items[index];
	if (!counted)
	{
		++entry.uncounted;
		return true;
	}
	if (!entry.shared && !entry.refCounted && entry.counted != 0)
	{
		return false;
	}
	++entry.counted;
	if (entry.shared)
	{
		entry.shared->AddRef();
	}
	else if (entry.refCounted)
	{
		entry.refCounted->AddRef();
	}
	return true;
}

void CObjectArchive::FinishLoad()
{
	if (status == eStatusGood)
	{
		// A link that is not counted needs a holder that is: an object reached only through such links would be
		// destroyed under them.
		for (const CReadObject& entry : read)
		{
			if (entry.counted == 0 && entry.uncounted != 0)
			{
				status = eStatusBadData;
				break;
			}
		}
	}
	if (status != eStatusGood)
	{
		ReleasePartialGraph();
		return;
	}
	// Drop the archive's own references: each object keeps one per holder that read it.
	CDynArray<CReadObject> objects(std::move(read));
	for (CReadObject& entry : objects)
	{
		if (entry.shared)
		{
			entry.shared->Release();
		}
		else if (entry.refCounted)
		{
			entry.refCounted->Release();
		}
	}
}

void CObjectArchive::ReleasePartialGraph()
{
	CDynArray<CReadObject> objects(std::move(read));
	// Break every reference between the objects first, so that cycles come apart; none of them joined the world, so
	// the last release need not detach them from it.
	for (CReadObject& entry : objects)
	{
		if (ArchiveClassRegistry.releaseReferences)
		{
			ArchiveClassRegistry.releaseReferences(entry.object);
		}
		if (entry.shared)
		{
			entry.shared->flags &= ~1u;
		}
	}
	// Every counted object is still alive here: the archive's own reference keeps it until its turn, and an object
	// whose turn has passed is not touched again.
	for (CReadObject& entry : objects)
	{
		if (entry.shared)
		{
			entry.shared->Release();
		}
		else if (entry.refCounted)
		{
			entry.refCounted->Release();
		}
	}
	// An uncounted object belongs to the reader that took it with ReadObjectRef; one that no such reader took has no
	// owner but the archive.
	for (CReadObject& entry : objects)
	{
		if (!entry.shared && !entry.refCounted && entry.counted == 0)
		{
			delete entry.object;
		}
	}
}

int CObjectArchive::Close()
{
	const bool writing = (mode & eModeWrite) != 0;
	if (loading || read.count != 0)
	{
		FinishLoad();
		loading = false;
	}
	const i32 failure = status;
	const bool wasOpen = mode != 0;
	const int ownClosed = CStream::Close();
	int result = wasOpen && ownClosed && failure == eStatusGood ? 1 : 0;
	written.SetSize(0, -1, 1);
	lastId = 0;
	if (!inner)
	{
		return result;
	}
	inner->mode &= ~static_cast<u32>(eModeLevelMask);
	if (writing && result == 0 && inner->status == eStatusGood && inner->mode != 0)
	{
		// The inner stream must not keep what a failed archive wrote.
		inner->status = failure != eStatusGood ? failure : eStatusBadData;
	}
	const int innerClosed = inner->Close();
	mode = inner->mode;
	status = inner->status;
	delete inner;
	inner = nullptr;
	if (!innerClosed)
	{
		result = 0;
	}
	return result;
}

void CObjectArchive::TakeInnerStatus()
{
	if (inner->status != eStatusGood && status == eStatusGood)
	{
		status = inner->status;
	}
}

int CObjectArchive::RawRead(void* destination, i32& count, i32 devicePosition)
{
	if (!inner)
	{
		count = 0;
		return eStatusDeviceError;
	}
	const int result = inner->RawRead(destination, count, devicePosition);
	TakeInnerStatus();
	return result;
}

int CObjectArchive::RawWrite(const void* source, i32& count, i32 devicePosition)
{
	if (!inner)
	{
		count = 0;
		return eStatusDeviceError;
	}
	const int result = inner->RawWrite(source, count, devicePosition);
	TakeInnerStatus();
	return result;
}

int CObjectArchive::RawFlush()
{
	if (!inner)
	{
		return eStatusDeviceError;
	}
	const int result = inner->RawFlush();
	TakeInnerStatus();
	return result;
}
