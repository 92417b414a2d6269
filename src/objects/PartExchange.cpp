// The part exchange: its record and its three phases.
#include "objects/PartExchange.h"

#include "game/LevelPlayer.h"
#include "world/Active.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

CClassRegistration CPartExchange::classRegistration(0x1002, sizeof(CPartExchange),
													CreateRegisteredObject<CPartExchange>);

namespace
{
/** Creates the object of definition @p id and mounts it under @p holder, set up with slot code @p slotCode; the holder
 * keeps it. Null for -1 or a definition that makes nothing. */
CWorldObject* MountNew(CWorldObject* holder, i32 id, i32 slotCode)
{
	CWorldObject* created = id < 0 || !holder ? nullptr : CWorldObject::CreateObjectForDefinition(id);
	if (!created)
	{
		return nullptr;
	}
	const bool mounted = holder->AttachPart(created, 0, 0) && holder->GetPart(0) == created;
	if (mounted)
	{
		created->Setup(slotCode);
	}
	created->Release();
	return mounted ? created : nullptr;
}
} // namespace

void CPartExchange::WalkExchangeRecord(CRecordIo& io)
{
	io.Value(phase);                 // 1
	io.Value(slot);                  // 2
	io.Value(exchangeFlags);         // 3
	io.Definition(firstDefinition);  // 4
	io.Definition(secondDefinition); // 5
	io.Value(ticksLeft);             // 6
}

int CPartExchange::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkExchangeRecord(io);
	// A slot or phase outside its range cannot come from a save of ours.
	if (slot < 0 || slot > 3 || phase < ePhaseIdle || phase > ePhaseClosing)
	{
		io.BadData();
	}
	return 1;
}

int CPartExchange::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkExchangeRecord(io);
	return 1;
}

void CPartExchange::GetPartMountOffset(CWorldObject* part, CPosition& out)
{
	if (part && part == subPart && carrier)
	{
		// Relative to the exchange, which sits on the slot's mount itself.
		out = CPosition{};
	}
}

void CPartExchange::GetPartMountAngles(CWorldObject* part, u8& first, u8& second)
{
	if (part && part == subPart && carrier)
	{
		carrier->GetPartMountAngles(this, first, second);
	}
}

i32 CPartExchange::FrameCount() const
{
	return model ? model->GetFrameCount() : 1;
}

i32 CPartExchange::Update(i32)
{
	const i32 frames = FrameCount();
	switch (phase)
	{
	case ePhaseOpening:
		if (animation[0] + 1 > frames / 2)
		{
			phase = ePhaseWaiting;
		}
		else if (animation[0] + 1 < frames)
		{
			++animation[0];
		}
		return 1;
	case ePhaseWaiting:
	{
		const i32 waited = ticksLeft;
		--ticksLeft;
		if (waited >= 1)
		{
			return 1;
		}
		SetChangeFlagsNow(eChangeBuilt);
		phase = ePhaseClosing;
		BuildNewEquipment();
		return 1;
	}
	case ePhaseClosing:
		if (animation[0] + 1 >= frames)
		{
			Finish();
			return 0;
		}
		++animation[0];
		return 1;
	default:
		return 1;
	}
}

void CPartExchange::BuildNewEquipment()
{
	CActive* holder = GetActiveOwner();
	const i32 slotCode = holder ? holder->FindPartSlot(this) : 2 * slot;
	const i32 partCode = slotCode & 0xFF;
	CWorldObject* held = subPart;
	switch (exchangeFlags & (eNewPart | eNewSubPart))
	{
	case eNewPart | eNewSubPart:
	{
		DetachAllParts(-1);
		CWorldObject* part = MountNew(this, firstDefinition, partCode);
		MountNew(part, secondDefinition, slotCode + 1);
		break;
	}
	case eNewPart:
	{
		// The old sub-part is taken off the old part first, so that it never points at a part that is gone.
		CWorldObject* keptSub = held ? held->GetPart(0) : nullptr;
		if (keptSub)
		{
			keptSub->AddRef();
			held->DetachPart(keptSub, -1);
		}
		DetachAllParts(-1);
		CWorldObject* part = MountNew(this, firstDefinition, partCode);
		if (part && keptSub && SubPartFits(part->definitionId, keptSub->definitionId))
		{
			part->AttachPart(keptSub, 0, 0);
		}
		if (keptSub)
		{
			keptSub->Release();
		}
		break;
	}
	case eNewSubPart:
		if (held)
		{
			if (CWorldObject* oldSub = held->GetPart(0))
			{
				held->DetachPart(oldSub, -1);
			}
			MountNew(held, firstDefinition, slotCode + 1);
		}
		break;
	default:
		DetachAllParts(-1);
		break;
	}
}

void CPartExchange::Finish()
{
	// The carrier lets go of the exchange below: it stays alive to the end of this step.
	AddRef();
	CWorldObject* slotHolder = carrier;
	CActive* holder = GetActiveOwner();
	CLevelPlayer* levelPlayer = GetOwnerLevelPlayer();
	if (holder)
	{
		holder->SetChanged();
	}
	CWorldObject* held = subPart;
	if (held)
	{
		held->AddRef();
		DetachAllParts(-1);
	}
	if (slotHolder)
	{
		slotHolder->DetachPart(this, slot);
		if (held)
		{
			slotHolder->AttachPart(held, slot, 0);
			// It sat on the exchange; now it sits on the slot's mount itself.
			if (CAttachedObject* part = dynamic_cast<CAttachedObject*>(held))
			{
				part->UpdateMount();
			}
		}
	}
	if (levelPlayer && holder)
	{
		levelPlayer->NotifyObjectChanged(holder, 2);
	}
	if (holder)
	{
		holder->FindEquipment();
	}
	if (held)
	{
		held->Release();
	}
	Release();
}
