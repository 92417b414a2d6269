/*
 * Compares unit designs by what they are made of and moves them to and from a stream. Load and
 * Save walk the same fields in the same order with no tags between them, so a change to one needs
 * the same change in the other.
 */
#include "world/UnitDesign.h"

#include "base/Stream.h"
#include "world/WorldObject.h"

bool CUnitDesign::Equals(const CUnitDesign& other) const
{
	if (chassis != other.chassis || shieldGenerator != other.shieldGenerator || !(scriptGuid == other.scriptGuid))
	{
		return false;
	}
	for (i32 i = 0; i < eSlotCount; ++i)
	{
		// Slots compare by position: the same part in slot 0 here and in slot 1 there makes the
		// designs differ.
		if (!(slots[i] == other.slots[i]))
		{
			return false;
		}
	}
	return true;
}

int CUnitDesign::Load(CStream& stream)
{
	stream.Read(&number, sizeof(number));
	(void)CWorldObject::ReadDefinitionRef(stream, chassis);
	stream.Read(&flags, sizeof(flags));
	stream.Read(&totalTime, sizeof(totalTime));
	stream.Read(&totalCost, sizeof(totalCost));
	stream.Read(&shieldGenerator, sizeof(shieldGenerator));
	stream.Read(&scriptGuid, sizeof(scriptGuid));
	for (CUnitDesignSlot& slot : slots)
	{
		(void)CWorldObject::ReadDefinitionRef(stream, slot.part);
		(void)CWorldObject::ReadDefinitionRef(stream, slot.subPart);
	}
	ReadCountedString(stream, name);
	return 1;
}

int CUnitDesign::Save(CStream& stream)
{
	stream.Write(&number, sizeof(number));
	(void)CWorldObject::WriteDefinitionRef(stream, chassis);
	stream.Write(&flags, sizeof(flags));
	stream.Write(&totalTime, sizeof(totalTime));
	stream.Write(&totalCost, sizeof(totalCost));
	stream.Write(&shieldGenerator, sizeof(shieldGenerator));
	stream.Write(&scriptGuid, sizeof(scriptGuid));
	for (const CUnitDesignSlot& slot : slots)
	{
		(void)CWorldObject::WriteDefinitionRef(stream, slot.part);
		(void)CWorldObject::WriteDefinitionRef(stream, slot.subPart);
	}
	WriteCountedString(stream, name);
	// The status is looked at once, after the last field, so a failure does not cut the writing
	// short.
	return stream.status == CStreamBase::eStatusGood;
}
