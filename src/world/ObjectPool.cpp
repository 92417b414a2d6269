#include "world/ObjectPool.h"

#include "base/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr i32 BitsPerWord = 64;
// The tables grow by whole summary words, so that every bit set covers the block table exactly.
constexpr i32 BlocksPerSummaryWord = BitsPerWord * BitsPerWord;

[[noreturn]] void Refuse(const char* what, std::size_t size)
{
	std::fprintf(stderr, "%s (%zu bytes)\n", what, size);
	std::abort();
}

std::size_t WordsFor(i32 bits)
{
	return static_cast<std::size_t>(bits / BitsPerWord) * sizeof(u64);
}
} // namespace

CObjectPool::~CObjectPool()
{
	for (i32 i = 0; i < blockCount; ++i)
	{
		// Block memory comes from aligned_alloc and goes back with free, like the allocator's.
		FreeMemory(blocks[i].address - eBlockHeader);
		FreeMemory(blocks[i].freeStack);
	}
	FreeMemory(blocks);
	FreeMemory(freeBlocks);
	FreeMemory(freeWords);
	blocks = nullptr;
	freeBlocks = freeWords = nullptr;
	blockCount = blockCapacity = 0;
	liveCount = 0;
}

i32 CObjectPool::GetFreeCount(i32 index) const
{
	return index >= 0 && index < blockCount ? blocks[index].freeCount : 0;
}

void CObjectPool::MarkFree(i32 index, bool hasFree)
{
	const i32 word = index / BitsPerWord;
	const u64 bit = u64{1} << (index % BitsPerWord);
	if (hasFree)
	{
		freeBlocks[word] |= bit;
	}
	else
	{
		freeBlocks[word] &= ~bit;
	}
	const u64 summaryBit = u64{1} << (word % BitsPerWord);
	if (freeBlocks[word])
	{
		freeWords[word / BitsPerWord] |= summaryBit;
	}
	else
	{
		freeWords[word / BitsPerWord] &= ~summaryBit;
	}
}

i32 CObjectPool::LowestFree() const
{
	// One summary word covers 4,096 blocks (over a million slots): in practice the first word answers.
	const i32 summaryWords = blockCapacity / BlocksPerSummaryWord;
	for (i32 s = 0; s < summaryWords; ++s)
	{
		if (freeWords[s])
		{
			const i32 word = s * BitsPerWord + std::countr_zero(freeWords[s]);
			return word * BitsPerWord + std::countr_zero(freeBlocks[word]);
		}
	}
	return blockCount;
}

i32 CObjectPool::AddBlock()
{
	if (blockCount == blockCapacity)
	{
		const i32 newCapacity = blockCapacity + BlocksPerSummaryWord;
		blocks = static_cast<CBlock*>(ResizeMemory(blocks, sizeof(CBlock) * static_cast<std::size_t>(blockCapacity),
												   sizeof(CBlock) * static_cast<std::size_t>(newCapacity)));
		freeBlocks = static_cast<u64*>(ResizeMemory(freeBlocks, WordsFor(blockCapacity), WordsFor(newCapacity)));
		freeWords = static_cast<u64*>(
			ResizeMemory(freeWords, WordsFor(blockCapacity / BitsPerWord), WordsFor(newCapacity / BitsPerWord)));
		blockCapacity = newCapacity;
	}
	const i32 index = blockCount;
	// The region is aligned to its own (power-of-two) size, so that masking any slot address finds its start. The
	// standard aligned allocation takes whole multiples of the alignment; the bytes past the slots are never touched.
	const std::size_t used = eBlockHeader + static_cast<std::size_t>(itemSize) * eSlotsPerBlock;
	u8* region = static_cast<u8*>(std::aligned_alloc(regionSize, regionSize));
	if (!region)
	{
		Refuse("Out of memory", regionSize);
	}
	std::memset(region, 0, used);
	std::memcpy(region, &index, sizeof(index));
	CBlock& block = blocks[index];
	block.address = region + eBlockHeader;
	block.freeStack = static_cast<u16*>(AllocZeroed(sizeof(u16) * eSlotsPerBlock));
	// The top entry (255) holds slot 0, so a new block hands out its slots in the order 0, 1, 2 ...
	for (i32 j = 0; j < eSlotsPerBlock; ++j)
	{
		block.freeStack[j] = static_cast<u16>(eSlotsPerBlock - 1 - j);
	}
	block.freeCount = eSlotsPerBlock;
	++blockCount;
	MarkFree(index, true);
	return index;
}

void* CObjectPool::Allocate(std::size_t size)
{
	if (size > itemSize)
	{
		Refuse("An object larger than the slots of its pool", size);
	}
	i32 index = LowestFree();
	if (index == blockCount)
	{
		index = AddBlock();
	}
	CBlock& block = blocks[index];
	--block.freeCount;
	if (block.freeCount == 0)
	{
		MarkFree(index, false);
	}
	const u16 slot = block.freeStack[block.freeCount];
	++liveCount;
	return block.address + static_cast<std::size_t>(slot) * itemSize;
}

void CObjectPool::Free(void* address)
{
	if (!address || blockCount == 0)
	{
		return;
	}
	const std::uintptr_t where = reinterpret_cast<std::uintptr_t>(address);
	const u8* region = reinterpret_cast<const u8*>(where & ~static_cast<std::uintptr_t>(regionSize - 1));
	i32 index = -1;
	std::memcpy(&index, region, sizeof(index));
	// The header is trusted only when the block it names begins at this region.
	if (index < 0 || index >= blockCount || blocks[index].address != region + eBlockHeader)
	{
		return;
	}
	CBlock& block = blocks[index];
	const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block.address);
	if (where < first || where > first + static_cast<std::uintptr_t>(eSlotsPerBlock - 1) * itemSize ||
		block.freeCount >= eSlotsPerBlock)
	{
		return;
	}
	block.freeStack[block.freeCount] = static_cast<u16>((where - first) / itemSize);
	++block.freeCount;
	--liveCount;
	if (block.freeCount == 1)
	{
		MarkFree(index, true);
	}
}
