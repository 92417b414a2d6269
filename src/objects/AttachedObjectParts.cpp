// The part's sub-part and its riding objects.
#include "objects/AttachedObject.h"
#include "world/ModelPart.h"

namespace
{
/** Clears @p object's carrier when it is @p holder and releases the reference @p slot held; the slot is emptied. */
void LetGo(CWorldObject*& slot, CWorldObject* holder)
{
	CWorldObject* object = slot;
	slot = nullptr;
	if (!object)
	{
		return;
	}
	if (object->carrier == holder)
	{
		object->carrier = nullptr;
	}
	object->Release();
}
} // namespace

// The sub-part.

CWorldObject* CAttachedObject::GetPart(i32)
{
	return subPart;
}

i32 CAttachedObject::AttachPart(CWorldObject* part, i32, i32)
{
	if (!part || part == this)
	{
		return 0;
	}
	part->AddRef();
	if (subPart && subPart != part)
	{
		LetGo(subPart, this);
	}
	else if (subPart)
	{
		subPart->Release();
	}
	subPart = part;
	if (!part->carrier)
	{
		part->carrier = this;
	}
	return 1;
}

i32 CAttachedObject::DetachAllParts(i32)
{
	if (!subPart)
	{
		return 0;
	}
	LetGo(subPart, this);
	return 1;
}

i32 CAttachedObject::DetachPart(CWorldObject* part, i32 index)
{
	// A riding object that leaves the world asks its carrier through this operation too: only the object named goes.
	if (part && part == subPart)
	{
		return DetachAllParts(index);
	}
	return RemoveAttachment(part, -1);
}

void CAttachedObject::GetPartMountOffset(CWorldObject* part, CPosition& out)
{
	if (!part || part != subPart)
	{
		return;
	}
	// Mount point 0 of this part's model, unturned. The world position adds this part's own mount offset on its way
	// up the carrier chain, so it is not added here a second time.
	CShortTriple offset{0, 0, 0};
	if (!GetSlotOffset(model, 4, 64, offset))
	{
		offset = CShortTriple{0, 0, 0};
	}
	out.x = static_cast<u16>(offset.x);
	out.y = static_cast<u16>(offset.y);
	out.z = static_cast<u16>(offset.z);
}

void CAttachedObject::GetPartMountAngles(CWorldObject* part, u8& first, u8& second)
{
	if (!part || part != subPart)
	{
		return;
	}
	first = model ? model->Slots[4].Direction : 0;
	second = model ? model->Slots[4].Angle : FullCircle;
}

// Attachments.

CWorldObject* CAttachedObject::GetAttachment(i32 index) const
{
	return index >= 0 && index < AttachmentCount ? attachments[index] : nullptr;
}

i32 CAttachedObject::AddAttachment(CWorldObject* object, i32 index)
{
	if (!object)
	{
		return 0;
	}
	if (index == -1)
	{
		for (i32 i = 0; i < AttachmentCount && index == -1; ++i)
		{
			index = attachments[i] ? -1 : i;
		}
		if (index == -1)
		{
			return 0;
		}
	}
	if (index < 0 || index >= AttachmentCount || attachments[index])
	{
		return 0;
	}
	object->AddRef();
	attachments[index] = object;
	if (!object->carrier)
	{
		object->carrier = this;
	}
	return 1;
}

i32 CAttachedObject::RemoveAttachments(i32 index)
{
	for (i32 i = 0; i < AttachmentCount; ++i)
	{
		if (index == -1 || index == i)
		{
			LetGo(attachments[i], this);
		}
	}
	return 1;
}

i32 CAttachedObject::RemoveAttachment(CWorldObject* object, i32 index)
{
	if (!object)
	{
		return 0;
	}
	if (index == -1)
	{
		for (i32 i = 0; i < AttachmentCount && index == -1; ++i)
		{
			index = attachments[i] == object ? i : -1;
		}
	}
	if (index < 0 || index >= AttachmentCount || attachments[index] != object)
	{
		return 0;
	}
	LetGo(attachments[index], this);
	return 1;
}
