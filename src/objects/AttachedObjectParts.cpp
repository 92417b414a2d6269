#include "objects/AttachedObject.h"

CAttachedObject::~CAttachedObject()
{
	if (subPart)
	{
		CWorldObject* part = subPart;
		subPart = nullptr;
		part->Release();
	}
}

CWorldObject* CAttachedObject::GetPart(i32 index)
{
	return index == 0 ? subPart : nullptr;
}

i32 CAttachedObject::AttachPart(CWorldObject* part, i32 index, i32 asSubPart)
{
	if (!part || asSubPart || (index != -1 && index != 0) || subPart)
	{
		return 0;
	}
	part->AddRef();
	subPart = part;
	if (!part->carrier)
	{
		part->carrier = this;
	}
	return 1;
}

i32 CAttachedObject::DetachPart(CWorldObject* part, i32 index)
{
	if (!part || part != subPart || (index != -1 && index != 0))
	{
		return 0;
	}
	subPart = nullptr;
	if (part->carrier == this)
	{
		part->carrier = nullptr;
	}
	part->Release();
	return 1;
}

i32 CAttachedObject::DetachAllParts(i32)
{
	if (subPart)
	{
		DetachPart(subPart, -1);
	}
	return 1;
}

void CAttachedObject::ClearAttached()
{
	DetachAllParts(-1);
	CWorldObject::ClearAttached();
}
