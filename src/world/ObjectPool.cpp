#include "world/ObjectPool.h"

#include "base/Memory.h"

#include <cstdint>

CObjectPool::~CObjectPool()
{
	for (i32 i = 0; i < blockCount; ++i)
	{
		FreeMemory(blocks[i].address);
		FreeMemory(blocks[i].freeStack);
	}
	FreeMemory(blocks);
	blocks = nullptr;
	blockCount = blockCapacity = 0;
	lowestFree = 0;
	liveCount = 0;
}

i32 CObjectPool::GetFreeCount(i32 index) const
{
	return index >= 0 && index < blockCount ? blocks[index].freeCount : 0;
}

void* CObjectPool::Allocate(std::size_t)
{
	i32 index = lowestFree;
	while (index < blockCount && blocks[index].freeCount == 0)
	{
		++index;
	}
	lowestFree = index;
	if (index == blockCount)
	{
		if (blockCount == blockCapacity)
		{
			const i32 newCapacity = blockCapacity ? blockCapacity * 2 : 16;
			blocks = static_cast<CBlock*>(ResizeMemory(blocks, sizeof(CBlock) * static_cast<std::size_t>(blockCapacity),
													   sizeof(CBlock) * static_cast<std::size_t>(newCapacity)));
			blockCapacity = newCapacity;
		}
		CBlock& block = blocks[blockCount];
		block.address = static_cast<u8*>(AllocZeroed(static_cast<std::size_t>(itemSize) * eSlotsPerBlock));
		block.freeStack = static_cast<u16*>(AllocZeroed(sizeof(u16) * eSlotsPerBlock));
		// The top entry (255) holds slot 0, so a new block hands out its slots in the order 0, 1, 2 ...
		for (i32 j = 0; j < eSlotsPerBlock; ++j)
		{
			block.freeStack[j] = static_cast<u16>(eSlotsPerBlock - 1 - j);
		}
		block.freeCount = eSlotsPerBlock;
		++blockCount;
	}
	CBlock& block = blocks[index];
	--block.freeCount;
	const u16 slot = block.freeStack[block.freeCount];
	++liveCount;
	return block.address + static_cast<std::size_t>(slot) * itemSize;
}

void CObjectPool::Free(void* address)
{
	if (!address)
	{
		return;
	}
	const std::uintptr_t where = reinterpret_cast<std::uintptr_t>(address);
	for (i32 i = 0; i < blockCount; ++i)
	{
		CBlock& block = blocks[i];
		const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block.address);
		const std::uintptr_t last = first + static_cast<std::uintptr_t>(eSlotsPerBlock - 1) * itemSize;
		if (where < first || where > last)
		{
			continue;
		}
		if (block.freeCount < eSlotsPerBlock)
		{
			block.freeStack[block.freeCount] = static_cast<u16>((where - first) / itemSize);
			++block.freeCount;
			--liveCount;
			if (i < lowestFree)
			{
				lowestFree = i;
			}
		}
		return;
	}
}
