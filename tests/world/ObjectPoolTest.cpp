#include "world/ObjectPool.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr u32 ItemSize = 24;

u8* SlotAddress(void* first, i32 slot)
{
	return static_cast<u8*>(first) + slot * ItemSize;
}
} // namespace

TEST(ObjectPool, SlotsOfANewBlockInOrderAndFreedSlotsFirst)
{
	CObjectPool pool(ItemSize);
	void* a = pool.Allocate(ItemSize);
	void* b = pool.Allocate(ItemSize);
	void* c = pool.Allocate(ItemSize);
	EXPECT_EQ(b, SlotAddress(a, 1));
	EXPECT_EQ(c, SlotAddress(a, 2));
	EXPECT_EQ(pool.GetBlockCount(), 1);
	EXPECT_EQ(pool.GetLiveCount(), 3u);

	pool.Free(b);
	EXPECT_EQ(pool.Allocate(ItemSize), b);
	// Last in, first out.
	pool.Free(a);
	pool.Free(c);
	EXPECT_EQ(pool.Allocate(ItemSize), c);
	EXPECT_EQ(pool.Allocate(ItemSize), a);
	EXPECT_EQ(pool.Allocate(ItemSize), SlotAddress(a, 3));
}

TEST(ObjectPool, ReusedSlotsKeepTheirBytesAndNewBlocksAreZero)
{
	CObjectPool pool(ItemSize);
	u8* slot = static_cast<u8*>(pool.Allocate(ItemSize));
	for (u32 i = 0; i < ItemSize; ++i)
	{
		EXPECT_EQ(slot[i], 0);
	}
	std::memset(slot, 0xA5, ItemSize);
	pool.Free(slot);
	u8* again = static_cast<u8*>(pool.Allocate(ItemSize));
	ASSERT_EQ(again, slot);
	EXPECT_EQ(again[0], 0xA5);
	EXPECT_EQ(again[ItemSize - 1], 0xA5);
}

TEST(ObjectPool, BlocksFillInIndexOrderAndStay)
{
	CObjectPool pool(ItemSize);
	std::vector<void*> slots;
	for (int i = 0; i < 257; ++i)
	{
		slots.push_back(pool.Allocate(ItemSize));
	}
	// The 257th object lies in a second block.
	EXPECT_EQ(pool.GetBlockCount(), 2);
	EXPECT_EQ(pool.GetFreeCount(0), 0);
	EXPECT_EQ(pool.GetFreeCount(1), 255);
	// A slot freed in the first block is handed out before the free slots of the second.
	pool.Free(slots[100]);
	EXPECT_EQ(pool.Allocate(ItemSize), slots[100]);

	// Every slot freed: the blocks stay, and are used again from the lowest, its latest freed slot first.
	for (void* slot : slots)
	{
		pool.Free(slot);
	}
	EXPECT_EQ(pool.GetLiveCount(), 0u);
	EXPECT_EQ(pool.GetBlockCount(), 2);
	EXPECT_EQ(pool.GetFreeCount(0), CObjectPool::eSlotsPerBlock);
	EXPECT_EQ(pool.Allocate(ItemSize), slots[255]);
	EXPECT_EQ(pool.Allocate(ItemSize), slots[254]);
}

// Fault guarded: the block count was one byte, so the 256th block overwrote block 0.
TEST(ObjectPool, MoreThan255Blocks)
{
	CObjectPool pool(8);
	const int blocks = 300;
	const int objects = blocks * CObjectPool::eSlotsPerBlock;
	std::vector<u64*> slots(static_cast<size_t>(objects));
	for (int i = 0; i < objects; ++i)
	{
		slots[static_cast<size_t>(i)] = static_cast<u64*>(pool.Allocate(8));
		*slots[static_cast<size_t>(i)] = static_cast<u64>(i);
	}
	EXPECT_EQ(pool.GetBlockCount(), blocks);
	EXPECT_EQ(pool.GetLiveCount(), static_cast<u32>(objects));
	for (int i = 0; i < objects; ++i)
	{
		ASSERT_EQ(*slots[static_cast<size_t>(i)], static_cast<u64>(i)) << "object " << i << " overwritten";
	}
	// Freeing in a high block and in block 0: each slot goes back to its own block.
	void* high = slots[static_cast<size_t>(299 * 256 + 7)];
	void* low = slots[5];
	pool.Free(high);
	pool.Free(low);
	EXPECT_EQ(pool.GetFreeCount(299), 1);
	EXPECT_EQ(pool.GetFreeCount(0), 1);
	EXPECT_EQ(pool.Allocate(8), low);
	EXPECT_EQ(pool.Allocate(8), high);
	for (u64* slot : slots)
	{
		pool.Free(slot);
	}
	EXPECT_EQ(pool.GetLiveCount(), 0u);
}

// Fault guarded: Free scanned every block for the slot's owner, and Allocate scanned from the lowest block with a free
// slot, so both grew with the number of blocks. The lowest block with a free slot is still the one used, also across
// the 4,096-block boundary of the pool's summary bits.
TEST(ObjectPool, LowestFreeBlockFirstAcrossThousandsOfBlocks)
{
	CObjectPool pool(1);
	const int blocks = 4100;
	std::vector<void*> slots(static_cast<size_t>(blocks) * CObjectPool::eSlotsPerBlock);
	for (void*& slot : slots)
	{
		slot = pool.Allocate(1);
	}
	ASSERT_EQ(pool.GetBlockCount(), blocks);
	auto at = [&slots](int block, int slot) { return slots[static_cast<size_t>(block * 256 + slot)]; };
	pool.Free(at(4099, 3));
	pool.Free(at(4097, 9));
	pool.Free(at(70, 200));
	pool.Free(at(70, 1));
	EXPECT_EQ(pool.GetFreeCount(70), 2);
	EXPECT_EQ(pool.GetFreeCount(4097), 1);
	EXPECT_EQ(pool.Allocate(1), at(70, 1));
	EXPECT_EQ(pool.Allocate(1), at(70, 200));
	EXPECT_EQ(pool.Allocate(1), at(4097, 9));
	EXPECT_EQ(pool.Allocate(1), at(4099, 3));
	EXPECT_EQ(pool.GetBlockCount(), blocks);
	// Every block full again: the next slot opens a new block.
	void* next = pool.Allocate(1);
	EXPECT_EQ(pool.GetBlockCount(), blocks + 1);
	pool.Free(next);
	for (void* slot : slots)
	{
		pool.Free(slot);
	}
	EXPECT_EQ(pool.GetLiveCount(), 0u);
	EXPECT_EQ(pool.GetFreeCount(4099), CObjectPool::eSlotsPerBlock);
}

// Fault guarded: Allocate ignored its size, so a subclass larger than the pool's slot overwrote its neighbour.
TEST(ObjectPoolDeathTest, RefusesAnObjectLargerThanItsSlot)
{
	CObjectPool pool(ItemSize);
	EXPECT_EQ(pool.Allocate(ItemSize - 8) != nullptr, true) << "a smaller object fits";
	EXPECT_DEATH((void)pool.Allocate(ItemSize + 1), "larger than the slots of its pool");
}
