// The start of a part exchange and what the slot is getting.
#include "game/LevelPlayer.h"
#include "objects/PartExchange.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

namespace
{
/** The production time of definition @p id (0 for -1 or a missing record). */
i32 ProductionTime(i32 id)
{
	const CParameterRecord* record = id < 0 ? nullptr : GetDefinitionRecord(id);
	return record ? record->GetWord(CAttachedObject::eWordProductionTime) : 0;
}

/** The definition of @p object, -1 for none. */
i32 DefinitionOf(CWorldObject* object)
{
	return object ? object->definitionId : -1;
}
} // namespace

i32 CPartExchange::StartExchange(CActive* carrierObject, i32 flags, i32 slotIndex, i32 firstId, i32 secondId)
{
	if (!carrierObject || slotIndex < 0 || slotIndex > 3)
	{
		return 0;
	}
	CWorldObject* old = carrierObject->GetPart(slotIndex);
	if (IsOfClass(old, eClassPartExchange) || old == this)
	{
		return 0;
	}
	slot = slotIndex;
	exchangeFlags = flags;
	firstDefinition = firstId;
	secondDefinition = secondId;
	animation[0] = 0;
	SetChangeFlagsNow(eChangeStarted);
	phase = ePhaseOpening;
	ticksLeft = ProductionTime(firstId) + ProductionTime(secondId);

	if (old)
	{
		old->AddRef();
		carrierObject->DetachPart(old, slotIndex);
	}
	if (!carrierObject->AttachPart(this, slotIndex, 0))
	{
		// The slot refused the exchange: the old part goes back where it was.
		if (old)
		{
			carrierObject->AttachPart(old, slotIndex, 0);
			old->Release();
		}
		phase = ePhaseIdle;
		return 0;
	}
	Setup(-1);
	if (old)
	{
		AttachPart(old, 0, 0);
		old->Release();
	}
	carrierObject->FindEquipment();
	if (CLevelPlayer* levelPlayer = GetOwnerLevelPlayer())
	{
		levelPlayer->NotifyObjectChanged(carrierObject, 1);
	}
	return 1;
}

i32 CPartExchange::GetWeaponId()
{
	if (phase == ePhaseClosing)
	{
		return DefinitionOf(subPart);
	}
	if (exchangeFlags & eNewPart)
	{
		return firstDefinition;
	}
	return (exchangeFlags & eNewSubPart) ? DefinitionOf(subPart) : -1;
}

i32 CPartExchange::GetAmmoId()
{
	if (phase == ePhaseClosing)
	{
		return DefinitionOf(subPart ? subPart->GetPart(0) : nullptr);
	}
	switch (exchangeFlags & (eNewPart | eNewSubPart))
	{
	case eNewPart | eNewSubPart:
		return secondDefinition;
	case eNewPart:
	{
		const i32 oldSub = DefinitionOf(subPart ? subPart->GetPart(0) : nullptr);
		return oldSub != -1 && SubPartFits(firstDefinition, oldSub) ? oldSub : -1;
	}
	case eNewSubPart:
		return firstDefinition;
	default:
		return -1;
	}
}
