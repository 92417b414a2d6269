#include "world/ObjectIdTable.h"

#include "base/HashMap.h"
#include "base/RefCounted.h"
#include "world/MapObject.h"

#include <vector>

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

/** How far past its end an entered id may lie for the index to grow to it; one further stays in the buckets alone. */
constexpr std::size_t IndexGrowth = 4096;

/**
 * The entries' nodes by id, beside the buckets: ids are handed out from 0 upwards, so a look-up is one read where the
 * bucket's chain holds a seventeenth of every object of the game. The table keeps the references; this index only
 * mirrors its nodes (a node stays where it is until it is removed).
 */
std::vector<CObjectIdMap::CNode*>& NodesById()
{
	static std::vector<CObjectIdMap::CNode*> nodes;
	return nodes;
}

CRefHolder<CMapObject>* LookupEntry(i32 id)
{
	const std::vector<CObjectIdMap::CNode*>& nodes = NodesById();
	if (id >= 0 && static_cast<std::size_t>(id) < nodes.size())
	{
		return nodes[static_cast<std::size_t>(id)] ? &nodes[static_cast<std::size_t>(id)]->value : nullptr;
	}
	// Ids past the index (the game hands them out one by one; others come from tests and damaged data): the buckets.
	return Table().Lookup(id);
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
	CObjectIdMap::CNode* node = Table().Insert(id, holder);
	std::vector<CObjectIdMap::CNode*>& nodes = NodesById();
	if (id >= 0 && static_cast<std::size_t>(id) < nodes.size() + IndexGrowth)
	{
		// The slots the index grows over take the entries that stayed in the buckets alone.
		for (std::size_t slot = nodes.size(); slot < static_cast<std::size_t>(id); ++slot)
		{
			nodes.push_back(Table().Find(static_cast<i32>(slot)));
		}
		if (static_cast<std::size_t>(id) == nodes.size())
		{
			nodes.push_back(nullptr);
		}
		nodes[static_cast<std::size_t>(id)] = node;
	}
}

CMapObject* FindObjectById(i32 id)
{
	CRefHolder<CMapObject>* entry = LookupEntry(id);
	if (!entry || !entry->Get() || !(entry->Get()->flags & CWorldObject::eFlagAttached))
	{
		return nullptr;
	}
	return entry->Get();
}

CMapObject* GetObjectIdEntry(i32 id)
{
	CRefHolder<CMapObject>* entry = LookupEntry(id);
	return entry ? entry->Get() : nullptr;
}

i32 RemoveObjectId(i32 id)
{
	std::vector<CObjectIdMap::CNode*>& nodes = NodesById();
	if (id >= 0 && static_cast<std::size_t>(id) < nodes.size())
	{
		nodes[static_cast<std::size_t>(id)] = nullptr;
	}
	return Table().Remove(id);
}

void ClearObjectIdTable()
{
	// The index goes first: objects released meanwhile find the entries still there through the buckets.
	std::vector<CObjectIdMap::CNode*>().swap(NodesById());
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
