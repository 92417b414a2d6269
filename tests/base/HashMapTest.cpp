/*
 * Checks the hash map with names and with GUIDs as keys, together with the node blocks it takes
 * its memory from. The tests follow the map from its empty state, without buckets, through
 * insertion, look-up and removal back to that state, and compare bucket numbers, block counts and
 * live values on the way.
 */
#include "base/HashMap.h"

#include "base/RefCounted.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{
// Every constructor adds one and the destructor takes one away, so after a statement's temporaries
// are gone this is the number of values stored.
int liveValues = 0;

// A value that counts its instances, to show that removal destroys what it stored.
struct CValue
{
	int number = 0;
	CValue() { ++liveValues; }
	explicit CValue(int n) : number(n) { ++liveValues; }
	CValue(const CValue& other) : number(other.number) { ++liveValues; }
	CValue& operator=(const CValue&) = default;
	~CValue() { --liveValues; }
};

// Data1 alone keeps the keys of different seeds apart.
GUID MakeGuid(u8 seed)
{
	GUID guid = {};
	guid.Data1 = seed;
	guid.Data4[7] = static_cast<u8>(seed * 3);
	return guid;
}
} // namespace

TEST(HashMap, InsertFindReplaceRemove)
{
	CNameMap<CCountedString> map;
	EXPECT_EQ(map.BucketCount(), 17u);
	EXPECT_EQ(map.Buckets(), nullptr);
	EXPECT_EQ(map.Find("x"), nullptr);

	auto* node = map.Insert("Units\\Tank", CCountedString("tank"));
	EXPECT_NE(map.Buckets(), nullptr);
	// The bucket follows from the hash without regard to case, which is why the other spelling
	// below finds the same node.
	EXPECT_EQ(node->bucket, HashString("units\\tank") % 17);
	EXPECT_EQ(map.Find("UNITS\\TANK"), node);
	EXPECT_STREQ(map.Lookup("units\\tank")->Text(), "tank");

	// A key that is present keeps its node; only the value changes.
	EXPECT_EQ(map.Insert("units\\TANK", CCountedString("heavy")), node);
	EXPECT_EQ(map.Count(), 1);
	EXPECT_STREQ(node->value.Text(), "heavy");
	// The key keeps the spelling of the first insertion.
	EXPECT_STREQ(node->key.Text(), "Units\\Tank");

	EXPECT_EQ(map.Remove("nothing"), 0);
	EXPECT_EQ(map.Remove("units\\tank"), 1);
	EXPECT_EQ(map.Count(), 0);
	EXPECT_EQ(map.Find("units\\tank"), nullptr);
}

// Nodes come ten to a block; the last removal frees the buckets and every block, and the next insertion starts anew.
TEST(HashMap, NodeBlocksAndMemoryRelease)
{
	liveValues = 0;
	{
		// With 25 entries in 5 buckets, some buckets must hold several nodes, so walking and
		// removal are tried on chains.
		CNameMap<CValue> map(5);
		int blocks = 0;
		for (int i = 0; i < 25; ++i)
		{
			map.Insert(CCountedString(std::to_string(i).c_str()), CValue(i));
		}
		for (CNodeBlock* block = map.Blocks(); block; block = block->next)
		{
			EXPECT_EQ(block->count, 10u);
			++blocks;
		}
		// 25 nodes at ten to a block need three blocks, which leaves five nodes spare.
		EXPECT_EQ(blocks, 3);
		EXPECT_EQ(liveValues, 25);
		EXPECT_EQ(map.Count(), 25);

		// Every entry is reachable by walking, each once.
		std::set<std::string> seen;
		for (auto* node = map.First(); node; node = map.Next(node))
		{
			EXPECT_EQ(node->value.number, std::stoi(node->key.Text()));
			seen.insert(node->key.Text());
		}
		EXPECT_EQ(seen.size(), 25u);

		// Stops one short, since removing the last entry would free the buckets; the key "24"
		// stays.
		for (int i = 0; i < 24; ++i)
		{
			EXPECT_EQ(map.Remove(std::to_string(i).c_str()), 1);
			EXPECT_NE(map.Buckets(), nullptr);
		}
		EXPECT_EQ(liveValues, 1);
		// Freed nodes are reused before a new block is made.
		map.Insert("again", CValue(99));
		// Still three blocks.
		EXPECT_EQ(map.Blocks()->next->next->next, nullptr);

		EXPECT_EQ(map.Remove("24"), 1);
		EXPECT_EQ(map.Remove("again"), 1);
		EXPECT_EQ(map.Count(), 0);
		EXPECT_EQ(map.Buckets(), nullptr);
		EXPECT_EQ(map.Blocks(), nullptr);
		EXPECT_EQ(liveValues, 0);

		map.Insert("fresh", CValue(1));
		EXPECT_NE(map.Buckets(), nullptr);
		EXPECT_NE(map.Blocks(), nullptr);
		EXPECT_EQ(map.Blocks()->next, nullptr);
	}
	EXPECT_EQ(liveValues, 0); // the destructor destroys what is left
}

TEST(HashMap, GuidKeysAndRehash)
{
	CGuidMap<int> map;
	for (u8 i = 0; i < 40; ++i)
	{
		map.Insert(MakeGuid(i), i * 10);
	}
	EXPECT_EQ(map.Find(MakeGuid(7))->bucket, HashGuid(MakeGuid(7)) % 17);
	// Changing the bucket count moves the nodes: each must be found again, now under its hash
	// modulo 199.
	map.SetBucketCount(199);
	EXPECT_EQ(map.BucketCount(), 199u);
	for (u8 i = 0; i < 40; ++i)
	{
		auto* node = map.Find(MakeGuid(i));
		ASSERT_NE(node, nullptr);
		EXPECT_EQ(node->value, i * 10);
		EXPECT_EQ(node->bucket, HashGuid(MakeGuid(i)) % 199);
	}
	// Differs from a stored key in Data2 alone, so the whole GUID must take part in the
	// comparison.
	GUID other = MakeGuid(3);
	other.Data2 = 1;
	EXPECT_EQ(map.Lookup(other), nullptr);

	map.RemoveAll();
	EXPECT_EQ(map.Count(), 0);
	EXPECT_EQ(map.Buckets(), nullptr);
	// Emptying the map frees the buckets but keeps the chosen count for the next insertion.
	EXPECT_EQ(map.BucketCount(), 199u);
}

TEST(HashMap, NodeBlockChain)
{
	CNodeBlock* chain = nullptr;
	// Each new block goes to the head of the chain, so the newest comes first.
	CNodeBlock* first = AllocNodeBlock(chain, 10, 48);
	CNodeBlock* second = AllocNodeBlock(chain, 3, 48);
	EXPECT_EQ(chain, second);
	EXPECT_EQ(second->next, first);
	EXPECT_EQ(first->next, nullptr);
	u8* nodes = static_cast<u8*>(first->Nodes());
	// 10 nodes of 48 bytes, which must come zeroed.
	for (int i = 0; i < 480; ++i)
	{
		ASSERT_EQ(nodes[i], 0);
	}
	FreeNodeBlocks(chain);
	EXPECT_EQ(chain, nullptr);
}
