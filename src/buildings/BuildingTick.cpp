// The building's tick: the active update, the retried power search, the kind's work routine while the building is
// switched on and working, and the countdowns of autodestruction, chain destruction and the collapse.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/PlayerStatistics.h"

namespace
{
/** Ticks between two power searches of a building that found no network. */
constexpr i32 PowerRetryTicks = 80;
} // namespace

i32 CBuilding::Update(i32 tickFlags)
{
	if (destructionFlags)
	{
		return UpdateDying(tickFlags);
	}
	const bool running = switchedOn && working;
	if (running)
	{
		if (!CActive::Update(tickFlags))
		{
			return 0;
		}
	}
	else
	{
		if (!UpdateStatus(tickFlags))
		{
			return 0;
		}
		if (light)
		{
			SetLight(0);
		}
	}
	if (waitingForPower)
	{
		if (!switchedOn)
		{
			return 1;
		}
		if (powerRetryTicks >= 1)
		{
			--powerRetryTicks;
		}
		else
		{
			RetryPowerConnection();
		}
	}
	if (switchedOn && working)
	{
		RunTickRoutine();
	}
	return 1;
}

void CBuilding::RetryPowerConnection()
{
	if (FindPowerNetwork())
	{
		waitingForPower = 0;
		return;
	}
	if (owner)
	{
		owner->PlayPlayerTalkAt(owner->baseLevel == 1 ? 7 : 6, position, 0);
	}
	powerRetryTicks = PowerRetryTicks;
}

void CBuilding::RunTickRoutine()
{
	switch (tickRoutine)
	{
	case eRoutineProduction:
		UpdateFactory();
		break;
	case eRoutineSupplyCentre:
		StepSupplyCentre();
		break;
	case eRoutineMine:
		UpdateMine();
		break;
	case eRoutineMineRefinery:
		UpdateRefiningMine();
		break;
	case eRoutineMineTransportBase:
		UpdateMineWithBase();
		break;
	case eRoutineRefinery:
		UpdateRefinery();
		break;
	case eRoutineTransportBase:
		UpdateTransportBase();
		break;
	case eRoutineTeleport:
		UpdateTeleport();
		break;
	case eRoutineSilo:
		UpdateSilo();
		break;
	case eRoutinePlasmaCannon:
		UpdatePlasmaGun();
		break;
	case eRoutineWeatherControl:
		UpdateWeatherControl();
		break;
	case eRoutineDome:
		UpdateDome();
		break;
	case eRoutineLaserWall:
		UpdateLaserWallTower();
		break;
	case eRoutineAccumulator:
		UpdateAccumulator();
		break;
	case eRoutineSolarBattery:
		UpdateSolarBattery();
		break;
	case eRoutineLaunchBase:
		UpdateSpaceStation();
		break;
	case eRoutineCarried:
		UpdateFalling();
		break;
	default:
		// Kinds without a routine.
		break;
	}
}

i32 CBuilding::UpdateDying(i32 tickFlags)
{
	(void)UpdateStatus(tickFlags);
	if ((!switchedOn || !working) && light)
	{
		SetLight(0);
	}
	if (destructionTicks != 0)
	{
		if ((destructionFlags & eCollapsing) && destructionTicks <= stageTicks)
		{
			StepCollapse();
		}
		--destructionTicks;
		SetChanged();
		return 1;
	}
	// The building may lose its last other reference while it takes itself off the map.
	CRefHolder<CBuilding> keep(this);
	AddRef();
	if (destructionFlags & eCollapsing)
	{
		EndCollapse();
		return 0;
	}
	const i32 damage = (destructionFlags & eAutodestruction) ? 32767 : hitPoints + 10;
	(void)Hit(nullptr, position, 0, damage, 3, nullptr, 0);
	const i32 kind = DefinitionKind();
	const bool uncounted =
		kind == 20 || kind == 21 || kind == 22 || kind == 23 || kind == 27 || (buildingKind == 25 && Level() == 1);
	if (owner && !uncounted)
	{
		owner->statistics.Add(CPlayerStatistics::eBuildingsDestroyed + (owner->playerNumber & 15), 1);
	}
	// A hit that did not destroy the building still ends it; one that started its collapse leaves it to sink.
	if (IsSetUpOnGrid(this))
	{
		RemoveFromMap(0);
	}
	return 0;
}
