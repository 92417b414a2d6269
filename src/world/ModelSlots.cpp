/*
 * Looks up a model's attachment slots and turns them, either to any of 256 directions by table or
 * by exact quarter turns. Both share the lookup and the result for an absent slot.
 */
#include "base/AngleTables.h"
#include "world/ModelPart.h"
#include "world/ModelText.h"

namespace
{
/** The slot record, or null for a missing model or a number out of range. */
const CModelSlot* FindSlot(const CModelPart* model, i32 slot)
{
	return model && slot >= 0 && slot < ModelSlotCount ? &model->Slots[slot] : nullptr;
}

i32 AbsentResult(const CModelSlot* slot, CShortTriple& out)
{
	out = slot ? CShortTriple{slot->x, slot->y, slot->z} : CShortTriple{AbsentSlot, 0, 0};
	return 0;
}
} // namespace

i32 GetSlotPosition(const CModelPart* model, i32 slot, u8 direction, CShortTriple& out)
{
	const CModelSlot* record = FindSlot(model, slot);
	if (!record || record->x == AbsentSlot)
	{
		return AbsentResult(record, out);
	}
	const double s = SinTable[direction];
	const double c = CosTable[direction];
	// With sine 1 and cosine 0, at direction 64, this leaves (x, y) as it is; at direction 0 it
	// gives (y, -x), matching quarter 0 below.
	out.x = TruncI16(s * record->x + c * record->y);
	out.y = TruncI16(s * record->y - c * record->x);
	out.z = record->z;
	return 1;
}

i32 GetSlotOffset(const CModelPart* model, i32 slot, i32 quarter, CShortTriple& out)
{
	const CModelSlot* record = FindSlot(model, slot);
	if (!record || record->x == AbsentSlot)
	{
		return AbsentResult(record, out);
	}
	const i16 x = record->x;
	const i16 y = record->y;
	switch (quarter)
	{
	case 0:
		// The negation of x fits in 16 bits because -32768 was already turned away as absent.
		out = CShortTriple{y, static_cast<i16>(-x), record->z};
		break;
	case 64:
		out = CShortTriple{x, y, record->z};
		break;
	case 128:
		out = CShortTriple{static_cast<i16>(-y), x, record->z};
		break;
	default:
		out = CShortTriple{static_cast<i16>(-x), static_cast<i16>(-y), record->z};
		break;
	}
	return 1;
}
