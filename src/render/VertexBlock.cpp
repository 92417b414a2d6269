#include "render/VertexBlock.h"

void CVertexBlock::SetVertexCount(i32 count)
{
	VertexCount = count < 0 ? 0 : count;
	const i32 oldGroups = Groups.count;
	Groups.SetSize(GetGroupCount(), -1, 1);
	// New groups arrive zero-filled; a zero share index would name vertex 0, so they start without shares.
	for (i32 g = oldGroups; g < Groups.count; ++g)
	{
		for (i32 lane = 0; lane < 4; ++lane)
		{
			Groups[g].NormalShare[lane] = NoShare;
			Groups[g].PositionShare[lane] = NoShare;
		}
	}
}
