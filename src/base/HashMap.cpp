/*
 * Allocates map node blocks on a chain, so one call can free them all.
 */
#include "base/HashMap.h"

CNodeBlock* AllocNodeBlock(CNodeBlock*& chain, i32 count, std::size_t nodeSize)
{
	std::size_t nodes = count > 0 ? static_cast<std::size_t>(count) : 0;
	CNodeBlock* block = static_cast<CNodeBlock*>(AllocZeroed(sizeof(CNodeBlock) + nodes * nodeSize));
	block->count = nodes;
	block->next = chain;
	chain = block;
	return block;
}

void FreeNodeBlocks(CNodeBlock*& chain)
{
	while (chain)
	{
		// Read first, because the link lies inside the block being freed.
		CNodeBlock* next = chain->next;
		FreeMemory(chain);
		chain = next;
	}
}
