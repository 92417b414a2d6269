// The part root: lifecycle, events passed on to the sub-part, queries, the tick and the save record.
#include "objects/AttachedObject.h"

#include "base/Stream.h"
#include "world/LoadedCarrier.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CAttachedObject::classRegistration(0x2, sizeof(CAttachedObject),
													  CreateRegisteredObject<CAttachedObject>);

CAttachedObject::~CAttachedObject()
{
	// What another holder keeps alive must not point back at a part that is gone.
	RemoveAttachments(-1);
	DetachAllParts(-1);
}

// The record.

void CAttachedObject::WalkPartRecord(CRecordIo& io)
{
	io.Counted(subPart); // 1
	for (CWorldObject*& attachment : attachments)
	{
		io.Counted(attachment); // 2-5
	}
	io.Uncounted(owner);          // 6
	io.Value(turnStep);           // 7
	io.Value(elevationStep);      // 8
	io.Value(mountRestDirection); // 9
	io.Value(restDirection);      // 10
	io.Value(halfRange);          // 11
	io.Value(fullCircle);         // 12
	io.Value(highestElevation);   // 13
	io.Value(lowestElevation);    // 14
	io.Point(mountOffset);        // 15
}

int CAttachedObject::Load(CStream& stream)
{
	// The sub-part and the attachments read inside name this part as their carrier before it holds them.
	const CHolderLoadScope holding(*this, stream);
	if (!CWorldObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkPartRecord(io);
	return 1;
}

int CAttachedObject::Save(CStream& stream)
{
	if (!CWorldObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkPartRecord(io);
	return 1;
}

// Lifecycle.

void CAttachedObject::ClearAttached()
{
	DetachAllParts(-1);
	RemoveAttachments(-1);
	CWorldObject::ClearAttached();
}

int CAttachedObject::InitFromDefinition(i32 id)
{
	if (!CWorldObject::InitFromDefinition(id))
	{
		return 0;
	}
	RemoveAttachments(-1);
	turnStep = static_cast<u8>(definition ? definition->GetWord(eWordTurnSpeed) : 0);
	elevationStep = static_cast<u8>(definition ? definition->GetWord(eWordElevationSpeed) : 0);
	return 1;
}

void CAttachedObject::Setup(i32)
{
	owner = nullptr;
	(void)GetOwner();
	UpdateMount();
	direction = static_cast<u8>(restDirection);
	highestElevation = 0;
	lowestElevation = 0;
}

void CAttachedObject::ReleaseReferences()
{
	if (subPart)
	{
		subPart->ReleaseReferences();
	}
	for (CWorldObject* attachment : attachments)
	{
		if (attachment)
		{
			attachment->ReleaseReferences();
		}
	}
}

void CAttachedObject::OnLevelRemoved(i32 level)
{
	if (subPart)
	{
		subPart->OnLevelRemoved(level);
	}
}

void CAttachedObject::TrackMissile(CWorldObject* missile)
{
	if (subPart)
	{
		subPart->TrackMissile(missile);
	}
}

void CAttachedObject::SetLight(u8 value)
{
	if (subPart)
	{
		subPart->SetLight(value);
	}
	light = value;
}

// Queries and the tick.

i32 CAttachedObject::GetSightRange()
{
	const i32 own = definition ? definition->GetWord(eWordViewRange) : 0;
	const i32 sub = subPart ? subPart->GetSightRange() : 0;
	return own > sub ? own : sub;
}

i32 CAttachedObject::Update(i32 tickFlags)
{
	if (!CWorldObject::Update(tickFlags))
	{
		return 0;
	}
	if (subPart)
	{
		subPart->Update(tickFlags);
	}
	return 1;
}

u16 CAttachedObject::GetVisibilityMask()
{
	CWorldObject* holder = GetOwner();
	return holder && holder != this ? holder->GetVisibilityMask() : 0xFFFF;
}

u16 CAttachedObject::GetAmmo()
{
	return subPart ? subPart->GetAmmo() : 0;
}

u16 CAttachedObject::GetMaxAmmo()
{
	return subPart ? subPart->GetMaxAmmo() : 0;
}

void CAttachedObject::OnDestroyed()
{
	if (subPart)
	{
		subPart->OnDestroyed();
	}
}

void CAttachedObject::SpawnExplosion()
{
	CWorldObject::SpawnExplosion();
	if (subPart)
	{
		subPart->SpawnExplosion();
	}
}

CWorldObject* CAttachedObject::SpawnRemains(i32, i32)
{
	// The world-object form places the remains at the world position (carrier plus mount offset) with the part's
	// level player and visibility; a part's remains take no splash damage.
	(void)CWorldObject::SpawnRemains(0, 0);
	if (subPart)
	{
		(void)subPart->SpawnRemains(0, 0);
	}
	return nullptr;
}

CLevelPlayer* CAttachedObject::GetOwnerLevelPlayer()
{
	CWorldObject* holder = GetOwner();
	return holder && holder != this ? holder->GetLevelPlayer() : nullptr;
}
