#include "world/ObjectIdTable.h"

#include "base/HashMap.h"
#include "base/RefCounted.h"
#include "world/MapObject.h"

namespace
{
/** Keys that are object ids: bucket (id >> 4) % bucket count. */
struct CObjectIdKeys
{
	typedef i32 Key;
	typedef i32 Probe;
	static Probe ProbeOf(i32 key) { return key; }
	static u32 Hash(i32 id) { return static_cast<u32>(id) >> 4; }
	static bool Equal(i32 key, i32 id) { return key == id; }
};

typedef CHashMap<CObjectIdKeys, CRefHolder<CMapObject>> CObjectIdMap;

CObjectIdMap& Table()
{
	static CObjectIdMap table(17);
	return table;
}
} // namespace

u32 NextObjectId = 0;

void ResetObjectIds()
{
	NextObjectId = 0;
}

void EnterObjectId(i32 id, CMapObject* object)
{
	if (object)
	{
		object->AddRef();
	}
	CRefHolder<CMapObject> holder(object);
	Table().Insert(id, holder);
}

CMapObject* FindObjectById(i32 id)
{
	CRefHolder<CMapObject>* entry = Table().Lookup(id);
	if (!entry || !entry->Get() || !(entry->Get()->flags & CWorldObject::eFlagAttached))
	{
		return nullptr;
	}
	return entry->Get();
}

CMapObject* GetObjectIdEntry(i32 id)
{
	CRefHolder<CMapObject>* entry = Table().Lookup(id);
	return entry ? entry->Get() : nullptr;
}

i32 RemoveObjectId(i32 id)
{
	return Table().Remove(id);
}

void ClearObjectIdTable()
{
	Table().RemoveAll();
}

i32 GetObjectIdCount()
{
	return Table().Count();
}

i32 GetObjectIdBucket(i32 id)
{
	const auto* node = Table().Find(id);
	return node ? static_cast<i32>(node->bucket) : -1;
}
