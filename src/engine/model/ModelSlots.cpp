#include "engine/model/Model.h"

void GetSlotOffset(const CModel* model, i32 slot, i32 quarterTurns, CShortTriple& out)
{
	if (!model || slot < 0 || slot > 3)
	{
		out = CShortTriple{0, 0, 0};
		return;
	}
	CShortTriple offset = model->mountOffsets[slot];
	// A quarter turn takes direction 0 (towards larger y) to 64 (towards smaller x): (x, y) becomes (-y, x).
	for (i32 i = 0; i < (quarterTurns & 3); ++i)
	{
		const i16 x = offset.x;
		offset.x = static_cast<i16>(-offset.y);
		offset.y = x;
	}
	out = offset;
}
