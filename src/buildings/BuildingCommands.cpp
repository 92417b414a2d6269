/** @file
 * `CBuilding::StartCommand`: every command a building carries out at once, by command kind, and the missile warning of
 * anti-missile buildings.
 */
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "buildings/PartWeapons.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/SupplyCenters.h"
#include "level/LevelMap.h"
#include "objects/Weapon.h"
#include "world/ClassIds.h"
#include "world/Command.h"

#include <algorithm>

namespace
{
/** Statistics word of money moved by the transfer commands. */
constexpr i32 TransferStatisticsSlot = 14;
/** Most money one transfer to a resource transport base moves. */
constexpr i32 BaseTransferLimit = 2000;
/** Most money one transfer to or from the space station moves. */
constexpr i32 StationTransferLimit = 5000;
/** Charge ticks a weather control needs in work state 36 for the lighter orders. */
constexpr i32 WeatherChargeTicks = 9000;

bool IsKindIn(i32 kind, std::initializer_list<i32> kinds)
{
	return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

/** The owner's money a transfer may move: at most @p limit, never more than there is; 0 for none. */
i32 TransferAmount(const CLevelPlayer* owner, i32 limit)
{
	return owner ? std::clamp(owner->money, 0, limit) : 0;
}
} // namespace

bool CBuilding::IsAlliedWith(CWorldObject* object) const
{
	CLevelPlayer* other = object ? object->GetLevelPlayer() : nullptr;
	return owner && other && (owner->visionMask & other->ownBit);
}

i32 CBuilding::AcceptWeatherOrder(const CCommand& command)
{
	const i32 order = command.kind - eCommandRain;
	const bool charged = (workState == 36 || workState == 37) && workTicks >= WeatherChargeTicks;
	const bool full = workState == 37;
	CLevelMap* map = owner ? owner->GetLevelMap() : nullptr;
	switch (order)
	{
	case 0:
		return TerrainAllowsRain() && charged;
	case 1:
		return TerrainAllowsSnow() && charged;
	case 2:
		return TerrainAllowsRain() && full;
	case 3:
		return TerrainAllowsMeteorRain() && full;
	case 4:
		return charged;
	case 5:
		// Clearing the sky needs weather over the chosen cell.
		return (TerrainAllowsRain() || TerrainAllowsSnow()) && map && map->IsWeatherActive() &&
			   map->IsWeatherAreaAt(command.cellX, command.cellY) && full;
	default:
		return 0;
	}
}

i32 CBuilding::StartCommand(CCommand* command)
{
	if (!command || !IsSetUpOnGrid(this))
	{
		return 0;
	}
	const u8 p0 = command->cellX;
	const u8 p1 = command->cellY;
	const u8 p2 = command->cellLayer;
	CWorldObject* target = command->target;
	const i32 kind = buildingKind;
	switch (command->kind)
	{
	case eCommandAttack:
		ForEachPartWeapon(this,
						  [&](i32, CWeapon* weapon)
						  {
							  weapon->SetTargetObject(target, -1, -1);
							  return true;
						  });
		return 1;
	case eCommandAttackPoint:
		ForEachPartWeapon(this,
						  [&](i32, CWeapon* weapon)
						  {
							  weapon->SetTargetPoint(p0, p1, p2, -1, -1);
							  return true;
						  });
		return 1;
	case eCommandSupplyRequest:
		(void)SendSupplyRequest();
		return 1;
	case eCommandLight:
		SetLightMode(p0 == 255 ? static_cast<u8>((lightMode + 1) % 3) : p0);
		if ((!switchedOn || !working) && light)
		{
			SetLight(0);
		}
		SetChanged();
		return 1;
	case eCommandFireAtCell:
		if (IsKindIn(kind, {14, 15, 20, 21}))
		{
			FireAtCell(p0, p1, p2);
		}
		return 1;
	case eCommandBuildModule:
		if (GetModuleDefinition() != -1)
		{
			BuildModule(p0, p1, command->cell2X);
			SetChanged();
		}
		return 1;
	case eCommandTeleportDestination:
		if (kind == 16 && target != this && BuildingKindOf(target) == 16 && IsAlliedWith(target))
		{
			SetTeleportDestination(static_cast<CBuilding*>(target));
		}
		return 1;
	case eCommandDestination:
		if (IsKindIn(kind, {5, 6, 7, 8, 16, 25, 29, 32}))
		{
			destinationPoint = CPosition{p0, p1, p2};
		}
		return 1;
	case eCommandSupplyMode:
		if (kind == 8)
		{
			supplyMode = p0 == 255 ? static_cast<u8>((supplyMode + 1) % 3) : 0;
		}
		SetChanged();
		return 1;
	case eCommandTransportCentre:
		// The level player moves the mark: it sets it on the centre it chooses and clears it on the one it replaces;
		// only a centre that gives the role away to another clears its own.
		if (kind == 29 && owner)
		{
			const i32 was = listValue;
			if (owner->SetTransportCenter(this, was ? 0 : 1) && was)
			{
				listValue = 0;
			}
		}
		SetChanged();
		return 1;
	case eCommandMoneyToBase:
		if (IsKindIn(kind, {11, 31}) && owner && owner->sendingToBase)
		{
			const i32 amount = TransferAmount(owner, BaseTransferLimit);
			if (amount > 0)
			{
				(void)owner->SpendMoney(amount, TransferStatisticsSlot);
				stock += amount;
				CheckTransportPickup();
			}
		}
		return 1;
	case eCommandMoneyToStation:
		if (kind == 28 && owner)
		{
			const i32 amount = TransferAmount(owner, StationTransferLimit);
			if (amount > 0)
			{
				(void)owner->SpendMoney(amount, TransferStatisticsSlot);
				stock += amount;
				CheckFullLoad();
			}
		}
		return 1;
	case eCommandMoneyFromStation:
		if (kind == 28 && owner)
		{
			const i32 amount = std::min(stock - resourcesSent, StationTransferLimit);
			if (amount > 0)
			{
				owner->RefundMoney(amount, TransferStatisticsSlot);
				stock -= amount;
			}
		}
		return 1;
	case eCommandUpgradeWeapons:
		UpgradeAllWeapons();
		return 1;
	case eCommandPower:
		if (p0 == 255 && !switchedOn)
		{
			SwitchPowerOn();
		}
		else
		{
			SwitchPowerOff();
		}
		SetChanged();
		return 1;
	case eCommandAutodestruction:
		if (destructionFlags & eAutodestruction)
		{
			destructionFlags = static_cast<u8>(destructionFlags & ~eAutodestruction);
			destructionTicks = 32767;
		}
		else
		{
			destructionFlags |= eAutodestruction;
			destructionTicks = std::min<u16>(destructionTicks, static_cast<u16>(GetTickRate() * 10));
		}
		SetChanged();
		return 1;
	case eCommandProductionMode:
		if (IsFactory())
		{
			productionMode = p0 == 255 && productionMode == 0 ? 1 : 0;
		}
		SetChanged();
		return 1;
	case eCommandOrderProduction:
		if (IsFactory())
		{
			(void)OrderProduction(command->value, p0);
		}
		return 1;
	case eCommandRain:
	case eCommandRain + 1:
	case eCommandRain + 2:
	case eCommandRain + 3:
	case eCommandRain + 4:
	case eCommandRain + 5:
		if (kind == 24 && AcceptWeatherOrder(*command))
		{
			weatherSettings[0] = p0;
			weatherSettings[1] = p1;
			weatherSettings[2] = static_cast<u8>(command->kind - eCommandRain);
			workTicks = 0;
			workState = 38;
			animation[2] = 0;
			SetChanged();
		}
		return 1;
	case eCommandLaserWallPartner:
		// Only another tower of a friendly player.
		if (kind == 27 && target != this && BuildingKindOf(target) == 27 && IsLiveObject(target) &&
			IsAlliedWith(target))
		{
			ToggleLaserWallPartner(static_cast<CBuilding*>(target));
		}
		return 1;
	case eCommandCallTransporter:
		if (kind == 29)
		{
			if (listValue == 1 && owner && owner->player && owner->player->CanCallTransporter(this))
			{
				owner->player->CallTransporter(this);
			}
			SetChanged();
		}
		return 1;
	case eCommandRequestPickup:
		if (IsKindIn(kind, {11, 31}))
		{
			if (stock > 0 && owner && owner->sendingToBase && owner->player)
			{
				owner->player->QueueForTransport(this);
			}
			SetChanged();
		}
		return 1;
	case eCommandHeadquartersMode:
		SetHeadquartersMode(p0);
		SetChanged();
		return 1;
	case eCommandHeadquartersOff:
		StopHeadquartersMode();
		SetChanged();
		return 1;
	default:
		return 0;
	}
}
