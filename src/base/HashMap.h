/** @file
 * `CHashMap`: the shape of every hash map of the program (file names, translation keys, definition names, models,
 * sounds, script classes by GUID, the lookup tables built at start-up), with its node blocks.
 *
 * Keys are counted strings (compared with EqualsNoCase, hashed with HashString) or GUIDs (compared byte-wise,
 * hashed with HashGuid); the bucket is the hash modulo the bucket count. Nodes come from blocks of 10, so inserting
 * costs one allocation per ten nodes; a map emptied by its last Remove gives all its memory back at once.
 *
 * Threading: none; maps are changed only under the world lock or before the game thread exists.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "base/Memory.h"
#include "base/Serializable.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

/** Header of a block of map nodes; the nodes follow it. */
struct CNodeBlock
{
	CNodeBlock* next;  ///< next block of the chain
	std::size_t count; ///< nodes in this block

	void* Nodes() { return this + 1; }
};
static_assert(sizeof(CNodeBlock) % alignof(std::max_align_t) == 0, "nodes after the header stay aligned");

/** Allocates (zeroed) a block with room for @p count nodes of @p nodeSize bytes after the header, links it at the head
 * of @p chain and answers it. */
CNodeBlock* AllocNodeBlock(CNodeBlock*& chain, i32 count, std::size_t nodeSize);

/** Frees every block of @p chain; the chain becomes null. */
void FreeNodeBlocks(CNodeBlock*& chain);

/** Keys that are counted strings: looked up by zero-terminated text, without regard to case. */
struct CStringKeys
{
	typedef CCountedString Key;
	typedef const char* Probe;
	static Probe ProbeOf(const CCountedString& key) { return key.Text(); }
	static u32 Hash(const char* text) { return HashString(text); }
	static bool Equal(const CCountedString& key, const char* text) { return EqualsNoCase(key, text) != 0; }
};

/** Keys that are 16-byte GUIDs. */
struct CGuidKeys
{
	typedef GUID Key;
	typedef const GUID& Probe;
	static Probe ProbeOf(const GUID& key) { return key; }
	static u32 Hash(const GUID& guid) { return HashGuid(guid); }
	static bool Equal(const GUID& key, const GUID& guid) { return key == guid; }
};

/** The bucket count of a map whose owner sets none. */
constexpr u32 DefaultBucketCount = 17;

/**
 * A chained hash map. Fields, in order: bucket array (null until the first insertion), bucket count, node count,
 * free-node list, chain of node blocks, nodes per block (10).
 * @tparam Keys CStringKeys or CGuidKeys.
 * @tparam Value any type with a default and a copy constructor.
 */
template <class Keys, class Value>
class CHashMap : public CSerializable
{
public:
	typedef typename Keys::Key Key;
	typedef typename Keys::Probe Probe;

	/** One entry; lives in a node block. */
	struct CNode
	{
		CNode* next; ///< next node of the bucket (on the free list: next free node)
		u32 bucket;  ///< index of the bucket that holds the node
		Key key;
		Value value;
	};

	explicit CHashMap(u32 buckets = DefaultBucketCount) : bucketCount(buckets ? buckets : 1) {}
	CHashMap(const CHashMap&) = delete;
	CHashMap& operator=(const CHashMap&) = delete;
	/** Destroys every entry and frees all memory. */
	~CHashMap() override { RemoveAll(); }

	/** Sets the bucket count (0 counts as 1); entries already present move to their new buckets. */
	void SetBucketCount(u32 buckets);
	u32 BucketCount() const { return bucketCount; }
	i32 Count() const { return count; }

	/** The node of @p key, or null. */
	CNode* Find(Probe key) const;
	/** The value of @p key, or null. */
	Value* Lookup(Probe key) const
	{
		CNode* node = Find(key);
		return node ? &node->value : nullptr;
	}
	/**
	 * Stores @p value under @p key. A key already present keeps its node and only its value is replaced; a new key
	 * gets a node at the head of its bucket. Answers the node.
	 */
	CNode* Insert(const Key& key, const Value& value);
	/** Removes the entry of @p key; answers 1 when there was one. */
	int Remove(Probe key);
	/** Removes @p node, an entry of this map. When the last entry goes, the buckets and node blocks are freed. */
	void RemoveNode(CNode* node);
	/** Removes every entry and frees all memory; the map is back to its empty state. */
	void RemoveAll();

	/** The first entry in bucket order, or null; with Next, walks every entry (do not insert or remove meanwhile). */
	CNode* First() const { return FirstFrom(0); }
	CNode* Next(const CNode* node) const { return node->next ? node->next : FirstFrom(node->bucket + 1); }

	/** For tests and diagnostics: the bucket array and the block chain (null when the map owns no memory). */
	CNode** Buckets() const { return buckets; }
	CNodeBlock* Blocks() const { return blocks; }

private:
	CNode* FirstFrom(u32 bucket) const
	{
		if (!buckets)
		{
			return nullptr;
		}
		for (; bucket < bucketCount; ++bucket)
		{
			if (buckets[bucket])
			{
				return buckets[bucket];
			}
		}
		return nullptr;
	}
	CNode* TakeFreeNode();
	void FreeAll();

	CNode** buckets = nullptr;
	u32 bucketCount;
	i32 count = 0;
	CNode* freeNodes = nullptr;
	CNodeBlock* blocks = nullptr;
	i32 nodesPerBlock = 10;
};

/** Map from names (without regard to case) to values. */
template <class Value>
using CNameMap = CHashMap<CStringKeys, Value>;

/** Map from GUIDs to values. */
template <class Value>
using CGuidMap = CHashMap<CGuidKeys, Value>;

template <class Keys, class Value>
void CHashMap<Keys, Value>::SetBucketCount(u32 newBuckets)
{
	if (newBuckets == 0)
	{
		newBuckets = 1;
	}
	if (!buckets)
	{
		bucketCount = newBuckets;
		return;
	}
	CNode** table = static_cast<CNode**>(AllocZeroed(sizeof(CNode*) * newBuckets));
	for (u32 b = 0; b < bucketCount; ++b)
	{
		CNode* node = buckets[b];
		while (node)
		{
			CNode* next = node->next;
			node->bucket = Keys::Hash(Keys::ProbeOf(node->key)) % newBuckets;
			node->next = table[node->bucket];
			table[node->bucket] = node;
			node = next;
		}
	}
	FreeMemory(buckets);
	buckets = table;
	bucketCount = newBuckets;
}

template <class Keys, class Value>
typename CHashMap<Keys, Value>::CNode* CHashMap<Keys, Value>::Find(Probe key) const
{
	if (!buckets)
	{
		return nullptr;
	}
	for (CNode* node = buckets[Keys::Hash(key) % bucketCount]; node; node = node->next)
	{
		if (Keys::Equal(node->key, key))
		{
			return node;
		}
	}
	return nullptr;
}

template <class Keys, class Value>
typename CHashMap<Keys, Value>::CNode* CHashMap<Keys, Value>::TakeFreeNode()
{
	if (!freeNodes)
	{
		CNodeBlock* block = AllocNodeBlock(blocks, nodesPerBlock, sizeof(CNode));
		CNode* nodes = static_cast<CNode*>(block->Nodes());
		for (i32 i = nodesPerBlock - 1; i >= 0; --i)
		{
			reinterpret_cast<CNode**>(nodes + i)[0] = freeNodes;
			freeNodes = nodes + i;
		}
	}
	CNode* node = freeNodes;
	freeNodes = *reinterpret_cast<CNode**>(node);
	return node;
}

template <class Keys, class Value>
typename CHashMap<Keys, Value>::CNode* CHashMap<Keys, Value>::Insert(const Key& key, const Value& value)
{
	CNode* node = Find(Keys::ProbeOf(key));
	if (node)
	{
		node->value = value;
		return node;
	}
	if (!buckets)
	{
		buckets = static_cast<CNode**>(AllocZeroed(sizeof(CNode*) * bucketCount));
	}
	void* place = TakeFreeNode();
	std::memset(place, 0, sizeof(CNode));
	node = static_cast<CNode*>(place);
	::new (static_cast<void*>(&node->key)) Key(key);
	::new (static_cast<void*>(&node->value)) Value(value);
	node->bucket = Keys::Hash(Keys::ProbeOf(node->key)) % bucketCount;
	node->next = buckets[node->bucket];
	buckets[node->bucket] = node;
	++count;
	return node;
}

template <class Keys, class Value>
int CHashMap<Keys, Value>::Remove(Probe key)
{
	CNode* node = Find(key);
	if (!node)
	{
		return 0;
	}
	RemoveNode(node);
	return 1;
}

template <class Keys, class Value>
void CHashMap<Keys, Value>::RemoveNode(CNode* node)
{
	CNode** link = &buckets[node->bucket];
	while (*link != node)
	{
		link = &(*link)->next;
	}
	*link = node->next;
	node->key.~Key();
	node->value.~Value();
	*reinterpret_cast<CNode**>(node) = freeNodes;
	freeNodes = node;
	if (--count == 0)
	{
		FreeAll();
	}
}

template <class Keys, class Value>
void CHashMap<Keys, Value>::RemoveAll()
{
	if (buckets)
	{
		for (u32 b = 0; b < bucketCount; ++b)
		{
			for (CNode* node = buckets[b]; node; node = node->next)
			{
				node->key.~Key();
				node->value.~Value();
			}
		}
	}
	FreeAll();
}

template <class Keys, class Value>
void CHashMap<Keys, Value>::FreeAll()
{
	FreeMemory(buckets);
	buckets = nullptr;
	FreeNodeBlocks(blocks);
	freeNodes = nullptr;
	count = 0;
}
