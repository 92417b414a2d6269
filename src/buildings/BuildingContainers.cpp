// Containers at mines, refineries and transport bases: the container transporter's mark and the hand-over of a
// container between a building's cargo slot 0 and a transporter's arm.
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"

namespace
{
/** 1 while the building's transporter mark holds; a mark older than TransporterMarkTicks is cleared here. */
i32 TransporterMarkHolds(CBuilding& building)
{
	if (!building.transporterMark)
	{
		return 0;
	}
	if (static_cast<i64>(GameTickCounter) <=
		static_cast<i64>(static_cast<u32>(building.transporterMarkTick)) + CBuilding::TransporterMarkTicks)
	{
		return 1;
	}
	building.transporterMark = 0;
	return 0;
}
} // namespace

i32 CBuilding::CanGiveContainer()
{
	return CanAcceptContainer() && cargo[0] ? 1 : 0;
}

i32 CBuilding::CanAcceptContainer()
{
	return !TransporterMarkHolds(*this) && workState == 0 ? 1 : 0;
}

void CBuilding::SetContainerTransporterMark()
{
	transporterMark = 1;
	transporterMarkTick = static_cast<i32>(GameTickCounter);
}

CWorldObject* CBuilding::GiveContainer()
{
	CWorldObject* container = cargo[0];
	if (!container)
	{
		return nullptr;
	}
	container->AddRef();
	(void)DetachCargo(container, 0);
	container->direction = 0;
	if (buildingKind == 9)
	{
		ResumeMining();
	}
	return container;
}

i32 CBuilding::AcceptContainer(CWorldObject* container)
{
	if (!container || !AttachCargo(container, 0))
	{
		return 0;
	}
	BookLoads(1);
	return 1;
}

void CBuilding::BookLoads(i32 count)
{
	if (count <= 0)
	{
		return;
	}
	// Refineries queue every load at once: a building that takes both containers and miners would otherwise credit a
	// miner's whole cargo as the one load its unloading counts.
	const bool refinery = buildingKind == 10 || buildingKind == 30;
	if (refinery)
	{
		refineBatches += count;
	}
	if (TakesContainerTransporters())
	{
		// The unloading animation of track 1 runs first; the building's work routine goes on at its end.
		workTicks = TrackFrames(model, 1);
		animation[1] = 0;
		workState = 3;
		return;
	}
	workState = 0;
	if (refinery)
	{
		if (!refining)
		{
			StartRefining();
		}
		return;
	}
	StoreLoads(count);
}
