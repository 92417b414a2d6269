// Resource stores and the launch base: what the store holds as money, the full load that calls a carrier, the load an
// aircraft takes, the owner's switch of sending to base, and the launch base's routine that sends its own aircraft or
// container off.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"

#include <algorithm>

namespace
{
/** Statistics word of money sent off the level by aircraft. */
constexpr i32 SentOffStatisticsSlot = 14;
/** Ticks a launch base waits after its aircraft left before it closes. */
constexpr i32 LaunchWaitTicks = 50;

/** The owner's player is told that a load waits for its resource aircraft. */
void RequestResourceAircraft(CLevelPlayer* owner)
{
	if (owner && owner->player)
	{
		owner->player->LaunchBaseAircraft();
	}
}
} // namespace

i32 CBuilding::LoadSize() const
{
	return std::max(Word(eWordStoreCapacity), 0);
}

void CBuilding::AddResources(i32 amount)
{
	// Stock is not money yet: the income statistics grow when refining pays it.
	stock += amount;
	CheckFullLoad();
}

void CBuilding::AttachNewContainer()
{
	if (CWorldObject* container = CWorldObject::CreateObjectForDefinition(Word(eWordContainerDefinition, -1)))
	{
		container->direction = direction;
		(void)AttachCargo(container, 0);
		container->Release();
	}
}

void CBuilding::CheckFullLoad()
{
	const i32 loadSize = LoadSize();
	// A store without a load size would call a carrier for every amount, even for nothing.
	if (loadSize < 1 || stock < loadSize)
	{
		return;
	}
	resourcesSent = loadSize;
	switch (Word(eWordDeliveryMode))
	{
	case 1:
	{
		if (launchObject)
		{
			return;
		}
		CWorldObject* created = CreateObjectFromDefinition(Word(eWordLaunchRecord, -1), owner, 1);
		if (!IsOfClass(created, eClassDockingAircraft))
		{
			if (created)
			{
				created->Release();
			}
			return;
		}
		CActive* aircraft = static_cast<CActive*>(created);
		launchObject.Reset(aircraft);
		aircraft->SetVisibilityMask(GetVisibilityMask());
		aircraft->StartFromBuilding(this);
		animation[1] = 0;
		workState = 16;
		return;
	}
	case 2:
		if (!cargo[0])
		{
			AttachNewContainer();
			animation[1] = 0;
			workState = 23;
		}
		RequestResourceAircraft(owner);
		return;
	default:
		RequestResourceAircraft(owner);
		return;
	}
}

void CBuilding::CheckTransportPickup()
{
	const i32 loadSize = LoadSize();
	if (owner && owner->sendingToBase && owner->player && loadSize > 0 && stock >= loadSize)
	{
		owner->player->QueueForTransport(this);
	}
}

i32 CBuilding::GiveLoadToAircraft()
{
	const i32 amount = TakeStoredLoad();
	if (owner)
	{
		// The store's load leaves as money sent to the base: earned and spent at once, so that the money held stays
		// the income less the spending.
		owner->statistics.Add(CPlayerStatistics::eIncomeTotal, amount);
		owner->statistics.Add(CPlayerStatistics::eSpentTotal, amount);
		owner->statistics.Add(SentOffStatisticsSlot, amount);
	}
	SetChanged();
	return amount;
}

i32 CBuilding::TakeContainerObject(CWorldObject*& container)
{
	const i32 amount = TakeContainerLoad();
	container = GiveContainer();
	workState = 24;
	return amount;
}

i32 CBuilding::IsReadyForAircraft()
{
	if (Word(eWordDeliveryMode) == 2)
	{
		return animation[1] == TrackFrames(model, 1) - 1 ? 1 : 0;
	}
	return working;
}

void CBuilding::OnSendingToBaseChanged(i32 on)
{
	if (buildingKind != 11 && buildingKind != 31)
	{
		return;
	}
	if (!on)
	{
		if (buildingKind == 31)
		{
			workState = 2;
		}
		if (switchedOn)
		{
			SwitchPowerOff();
			SetChanged();
		}
		return;
	}
	if (buildingKind == 31 && workState == 2 && NextResourceCell())
	{
		workState = 1;
	}
	if (!switchedOn)
	{
		SwitchPowerOn();
		SetChanged();
	}
}

void CBuilding::UpdateSpaceStation()
{
	switch (workState)
	{
	case 16:
		if (AdvanceTrack(1) >= TrackFrames(model, 1))
		{
			if (IsOfClass(launchObject.Get(), eClassActive))
			{
				static_cast<CActive*>(launchObject.Get())->LaunchFromBuilding();
			}
			launchObject.Reset();
			SetChangeFlagsNow(1);
			CPosition point;
			u8 heading = 0;
			GetLoadingAnchor(point, heading, 0);
			CreateLaunchEffect(point);
			workState = 17;
			workTicks = LaunchWaitTicks;
		}
		break;
	case 17:
		if (--workTicks <= 0)
		{
			workState = 18;
		}
		break;
	case 18:
	case 24:
		if (animation[1] > 0)
		{
			--animation[1];
		}
		if (animation[1] == 0)
		{
			workState = 0;
		}
		break;
	case 23:
		if (AdvanceTrack(1) >= TrackFrames(model, 1))
		{
			workState = 0;
		}
		break;
	default:
		break;
	}
}
