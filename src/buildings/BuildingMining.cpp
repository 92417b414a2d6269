// Mining, refining and resource stores: the mine digging loads out of the cells around it, the refinery turning queued
// loads into the owner's money tick by tick, stores handing out what they hold.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "world/CellGrid.h"

#include <algorithm>

namespace
{
/** Half the side of the square of cells a mine digs in (7 x 7 around its own cell). */
constexpr i32 MineReach = 3;
/** Talk of a mine that found nothing left to dig. */
constexpr i32 TalkMineExhausted = 22;

/** The units one dig takes; a script may set the setting below 1, and a load is never smaller than one unit. */
i32 UnitsPerLoad()
{
	return ResourceUnitsPerLoad > 0 ? ResourceUnitsPerLoad : 1;
}

/** The cell rectangle of the building's level map (the whole grid without one). */
CCellRect MapCells(const CBuilding& building)
{
	if (const CLevelMap* map = building.GetLevelMap())
	{
		return CCellRect{map->x0, map->y0, map->x1, map->y1};
	}
	return CCellRect{0, 0, GridSize, GridSize};
}
} // namespace

i32 CBuilding::FindResourceCell(CPosition& out)
{
	const CCellRect map = MapCells(*this);
	const i32 x = CellX();
	const i32 y = CellY();
	for (i32 cx = std::max(x - MineReach, map.left); cx <= std::min(x + MineReach, map.right - 1); ++cx)
	{
		for (i32 cy = std::max(y - MineReach, map.top); cy <= std::min(y + MineReach, map.bottom - 1); ++cy)
		{
			if (IsGridCell(cx, cy, 0) && ResourceLayer[CellIndex(cx, cy)] != 0)
			{
				out = CPosition{static_cast<u16>(cx), static_cast<u16>(cy), 0};
				return 1;
			}
		}
	}
	return 0;
}

i32 CBuilding::SumResourcesAround(i32 x, i32 y)
{
	if (workState == 2)
	{
		return 0;
	}
	const CCellRect map = MapCells(*this);
	i32 sum = 0;
	for (i32 cx = std::max(x - MineReach, map.left); cx <= std::min(x + MineReach, map.right - 1); ++cx)
	{
		for (i32 cy = std::max(y - MineReach, map.top); cy <= std::min(y + MineReach, map.bottom - 1); ++cy)
		{
			if (IsGridCell(cx, cy, 0))
			{
				sum += ResourceLayer[CellIndex(cx, cy)];
			}
		}
	}
	return sum;
}

i32 CBuilding::GetResourcesAround()
{
	return SumResourcesAround(CellX(), CellY());
}

i32 CBuilding::GetResourcesAroundInMoney()
{
	const i32 sum = GetResourcesAround();
	const i32 perLoad = UnitsPerLoad();
	return (sum / perLoad + (sum % perLoad ? 1 : 0)) * MoneyPerLoad;
}

i32 CBuilding::GetLaunchPriceLeft()
{
	const i32 sent = owner && owner->player ? owner->player->GetMoneySentToOrbit() : 0;
	return std::max(0, launchPrice - sent);
}

void CBuilding::ExhaustMine(i32 switchOff)
{
	workState = 2;
	if (owner)
	{
		owner->PlayPlayerTalkAt(TalkMineExhausted, position, 0);
	}
	if (switchOff)
	{
		SwitchPowerOff();
		SetChanged();
	}
}

i32 CBuilding::NextResourceCell()
{
	if (ResourceLayer[CellIndex(resourceCell.x, resourceCell.y)] != 0 || FindResourceCell(resourceCell))
	{
		workTicks = Word(eWordExtractionInterval);
		return 1;
	}
	return 0;
}

void CBuilding::ResumeMining()
{
	if (NextResourceCell())
	{
		workState = 1;
		return;
	}
	ExhaustMine(buildingKind == 9 || buildingKind == 30 ? 1 : 0);
}

i32 CBuilding::Dig(i32 switchOffWhenExhausted)
{
	if (--workTicks >= 1)
	{
		return 0;
	}
	if (!IsGridCell(resourceCell.x, resourceCell.y, 0))
	{
		resourceCell = CPosition{};
	}
	u8& resource = ResourceLayer[CellIndex(resourceCell.x, resourceCell.y)];
	if (resource == 0)
	{
		if (FindResourceCell(resourceCell))
		{
			workTicks = Word(eWordExtractionInterval);
		}
		else
		{
			ExhaustMine(switchOffWhenExhausted);
		}
		return 0;
	}
	const i32 take = std::min<i32>(resource, UnitsPerLoad());
	resource = static_cast<u8>(resource - take);
	if (CLevelMap* map = GetLevelMap())
	{
		map->description.totalResources -= take;
		if (map == GetMinimapLevel())
		{
			(void)RedrawMinimapCell(4, resourceCell.x, resourceCell.y, 0);
		}
	}
	return 1;
}

void CBuilding::UpdateMine()
{
	if (workState == 1)
	{
		if (!Dig(1))
		{
			return;
		}
		if (!TakesContainerTransporters())
		{
			workState = 0;
			return;
		}
		workTicks = TrackFrames(model, 1);
		animation[1] = 0;
		workState = 3;
		AttachNewContainer();
		return;
	}
	if (workState == 3 && AdvanceTrack(1) >= workTicks)
	{
		workState = 0;
	}
}

void CBuilding::UpdateRefiningMine()
{
	UpdateRefining();
	if (workState == 1 && Dig(0))
	{
		if (!NextResourceCell())
		{
			ExhaustMine(0);
		}
		++refineBatches;
		if (!refining)
		{
			StartRefining();
		}
	}
	if (workState == 2 && !refining && switchedOn)
	{
		SwitchPowerOff();
		SetChanged();
	}
}

void CBuilding::UpdateMineWithBase()
{
	if (workState != 1 || !Dig(0))
	{
		return;
	}
	if (!NextResourceCell())
	{
		ExhaustMine(0);
	}
	StoreLoads(1);
}

void CBuilding::UpdateRefinery()
{
	UpdateRefining();
	// Queued loads wait only for a running unloading animation. The next miner's door takes the same track over and
	// ends that animation early: its loads are refined all the same (else every delivery queued while miners kept
	// the door busy would wait for ever).
	if (!refining && refineBatches > 0 && workState != 3)
	{
		StartRefining();
	}
	if (workState == 3)
	{
		// The loads were queued when they arrived; the end of the unloading animation starts their refining.
		if (AdvanceTrack(1) >= workTicks)
		{
			if (!refining && refineBatches > 0)
			{
				StartRefining();
			}
			workState = 0;
			(void)DetachAllCargo(0);
		}
		return;
	}
	if (workState == 4)
	{
		MoveMinerDoor();
	}
}

void CBuilding::UpdateTransportBase()
{
	if (workState == 3)
	{
		if (!owner || !owner->sendingToBase)
		{
			return;
		}
		if (AdvanceTrack(1) >= workTicks)
		{
			workState = 0;
			(void)DetachAllCargo(0);
			StoreLoads(1);
		}
		return;
	}
	if (workState == 4)
	{
		MoveMinerDoor();
	}
}

void CBuilding::MoveMinerDoor()
{
	if (minerMark == 1)
	{
		if (animation[1] + 1 < TrackFrames(model, 1))
		{
			++animation[1];
			return;
		}
	}
	else if (animation[1] > 0)
	{
		--animation[1];
		return;
	}
	workState = 0;
}

i32 CBuilding::AdvanceTrack(i32 track)
{
	const i32 next = animation[track] + 1;
	if (next < TrackFrames(model, track))
	{
		animation[track] = static_cast<u8>(next);
	}
	return next;
}

i32 CBuilding::RefiningTicksPerLoad() const
{
	// A definition without refining ticks would divide the payment by zero: a load takes at least one tick.
	return std::max(Word(eWordRefiningTicks), 1);
}

void CBuilding::StartRefining()
{
	refineTicks = RefiningTicksPerLoad();
	amountPaid = 0;
	paymentStep = static_cast<i32>(static_cast<u32>(MoneyPerLoad) / static_cast<u32>(refineTicks));
	refining = 1;
}

void CBuilding::UpdateRefining()
{
	if (!refining)
	{
		return;
	}
	if (refineTicks-- > 0)
	{
		if (owner)
		{
			owner->EarnMoney(paymentStep, 1);
		}
		amountPaid += paymentStep;
		return;
	}
	if (amountPaid < MoneyPerLoad && owner)
	{
		owner->EarnMoney(MoneyPerLoad - amountPaid, 1);
	}
	amountPaid = MoneyPerLoad;
	if (--refineBatches <= 0)
	{
		refineBatches = 0;
		refining = 0;
		return;
	}
	StartRefining();
}

void CBuilding::StoreLoads(i32 count)
{
	const i32 amount = count * MoneyPerLoad;
	// Stock is not money yet: the income statistics grow when refining pays it.
	stock += amount;
	if (!owner)
	{
		return;
	}
	CheckTransportPickup();
}

i32 CBuilding::TakeStoredLoad()
{
	const i32 amount = std::max(std::min(stock, LoadSize()), 0);
	stock -= amount;
	return amount;
}

i32 CBuilding::TakeContainerLoad()
{
	resourcesSent = 0;
	return TakeStoredLoad();
}
