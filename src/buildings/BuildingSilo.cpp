// Silos and plasma cannons: the modules of the ballistic and plasma controls turn a target point into a shot. The
// control hands each order to its first module and moves it to the end of its list, so that orders go round the
// modules; the module checks its reach, keeps the point, and its work routine launches the missile.
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/CellGrid.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

namespace
{
/** Work states of silos and plasma cannons. */
enum : i32
{
	eReady = 10,
	eReloading = 12,
	eEmpty = 13,
	eFiring = 16,
	eLaunched = 17,
	eClosing = 18,
};

/** Ticks a silo stays open after its missile left. */
constexpr i32 SiloOpenTicks = 40;
/** Model anchor of the launcher's mouth. */
constexpr i32 LaunchAnchor = 4;
/** The pitch at which shots and launch effects leave: straight up. */
constexpr u8 LaunchPitch = 64;

/** Word @p index of missile definition @p id, 0 without it. */
i32 MissileWord(i32 id, i32 index)
{
	const CParameterRecord* record = GetDefinitionRecord(id);
	return record && index < record->GetValueCount() ? record->GetWord(index) : 0;
}

bool IsFiringModule(i32 kind)
{
	return kind == 20 || kind == 21;
}
} // namespace

// Creates the missile at the launch anchor and hands the reference from its creation to the
// caller: UpdateSilo keeps it in missile, UpdatePlasmaGun releases it. The start point is filled
// in before anything can fail, so callers may use it for the launch effect even when nullptr comes
// back.
CWorldObject* CBuilding::FireShot(CPosition& start)
{
	start = position;
	CShortTriple offset{};
	if (GetAnchorOffset(LaunchAnchor, direction, offset))
	{
		start.x = static_cast<u16>(position.x + offset.x);
		start.y = static_cast<u16>(position.y + offset.y);
		start.z = static_cast<u16>(position.z + offset.z);
	}
	CMissile* shot = new CMissile;
	if (!shot->InitFromDefinition(missileDefinition))
	{
		shot->Release();
		return nullptr;
	}
	// The target is packed with y in the high and x in the low 16 bits, the layout
	// GetShotVisibility takes apart.
	shot->SetVisibilityMask(GetShotVisibility(static_cast<u32>(targetPoint.y) << 16 | targetPoint.x));
	// The bonus is a percentage, rounded down: damage 150 with a bonus of 20 gives 30 extra.
	// GetFirePower must use the same sum to report what is really fired.
	const i32 extraDamage = GetExperienceBonus(2) * MissileWord(missileDefinition, CMissile::eWordDamage) / 100;
	const i32 extraRange = GetExperienceBonus(5) + Word(eWordRangeBonus, 0);
	shot->Launch(extraDamage, extraRange, this, 255, 0);
	(void)shot->SetPosition(start, 0, LaunchPitch, 0, 1);
	shot->SetTargetPoint(targetPoint);
	return shot;
}

void CBuilding::CreateLaunchEffect(const CPosition& start)
{
	const i32 effect = Word(eWordActionEffect, -1);
	if (effect == -1)
	{
		return;
	}
	if (CExplosion* explosion = CExplosion::Create(effect, GetVisibilityMask(), start, 0, LaunchPitch, 0))
	{
		explosion->Release();
	}
}

// Each tick runs one step of ready, firing, launched, closing, empty. No step here leaves eEmpty;
// LoadMissile makes the silo ready again.
void CBuilding::UpdateSilo()
{
	switch (workState)
	{
	case eReady:
	{
		if (!hasTargetPoint)
		{
			return;
		}
		animation[1] = 0;
		workState = eFiring;
		CPosition start;
		CWorldObject* shot = FireShot(start);
		missile.Reset(shot);
		if (CMissile* held = dynamic_cast<CMissile*>(shot))
		{
			// The rocket waits in the launcher until the lid is half open.
			held->HoldInLauncher();
		}
		return;
	}
	case eFiring:
	{
		const i32 next = AdvanceTrack(1);
		// With 20 frames the missile is held until AdvanceTrack returns 10. A track of 0 or 1
		// frames gives a half of 0, so the missile leaves on the first firing tick.
		if (static_cast<u32>(next) < static_cast<u32>(TrackFrames(model, 1)) / 2)
		{
			return;
		}
		if (CMissile* held = dynamic_cast<CMissile*>(missile.Get()))
		{
			held->ReleaseFromLauncher();
		}
		// The position must be copied before the reference is dropped, as the missile may not
		// outlive it. Without a missile the effect starts at the building itself.
		CPosition start = missile ? missile->position : position;
		missile.Reset();
		SetChangeFlagsNow(1);
		CreateLaunchEffect(start);
		hasTargetPoint = 0;
		Census(ECensus::eSiloLaunch);
		workState = eLaunched;
		workTicks = SiloOpenTicks;
		return;
	}
	case eLaunched:
		if (--workTicks < 1)
		{
			workState = eClosing;
		}
		return;
	case eClosing:
		// Track 1 stood still during eLaunched; its remaining frames play here, and frame 0 is the
		// closed state again.
		if (animation[1] < TrackFrames(model, 1) - 1)
		{
			++animation[1];
			return;
		}
		animation[1] = 0;
		workState = eEmpty;
		if (owner)
		{
			(void)owner->HandToSupplyCenter(this, 0);
		}
		return;
	default:
		return;
	}
}

// Unlike the silo, the cannon returns to eReady by itself after reloading and keeps its missile
// definition, so it needs no new LoadMissile. The shot leaves at once, without being held in the
// launcher.
void CBuilding::UpdatePlasmaGun()
{
	switch (workState)
	{
	case eReady:
		if (hasTargetPoint)
		{
			animation[2] = 0;
			workState = eFiring;
		}
		return;
	case eFiring:
	{
		CPosition start;
		CWorldObject* shot = FireShot(start);
		SetChangeFlagsNow(1);
		CreateLaunchEffect(start);
		hasTargetPoint = 0;
		workState = eClosing;
		animation[2] = 0;
		if (shot)
		{
			shot->Release();
		}
		return;
	}
	case eClosing:
		if (animation[2] >= TrackFrames(model, 2) - 1)
		{
			animation[2] = 0;
			workState = eReloading;
			workTicks = Word(eWordReloadTicks, 0);
			return;
		}
		(void)AdvanceTrack(2);
		return;
	case eReloading:
		if (--workTicks < 1)
		{
			workState = eReady;
		}
		return;
	default:
		return;
	}
}

i32 CBuilding::GetFirePower()
{
	if (!IsFiringModule(buildingKind))
	{
		return CActive::GetFirePower();
	}
	const u32 damage = static_cast<u32>(MissileWord(missileDefinition, CMissile::eWordDamage));
	return static_cast<i32>(damage + damage * static_cast<u32>(GetExperienceBonus(2)) / 100);
}

i32 CBuilding::GetFireRange()
{
	if (!IsFiringModule(buildingKind))
	{
		return CActive::GetFireRange();
	}
	// FireShot passes the first two terms to Launch as extra range; the last is the missile's own
	// range.
	return GetExperienceBonus(5) + Word(eWordRangeBonus, 0) + MissileWord(missileDefinition, CMissile::eWordRange);
}

i32 CBuilding::GetExchangeDefinition(i32 partRecord)
{
	return partRecord == 16 ? Word(eWordSlot16Exchange, -1) : Word(eWordPartExchange, -1);
}

void CBuilding::MoveModuleToEnd(CBuilding* module)
{
	const i32 count = modules.Count();
	// Turns A, B, C into B, C, A when A is moved. The last module is not searched for, since it is
	// already in place, and an unknown module or an empty list changes nothing.
	for (i32 i = 0; i < count - 1; ++i)
	{
		if (modules[i] == module)
		{
			// The array keeps its reference; only the order changes.
			for (i32 j = i; j < count - 1; ++j)
			{
				modules.items[j] = modules.items[j + 1];
			}
			modules.items[count - 1] = module;
			return;
		}
	}
}

i32 CBuilding::SetTargetCell(i32 x, i32 y, i32)
{
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	const i32 dx = x > CellX() ? x - CellX() : CellX() - x;
	const i32 dy = y > CellY() ? y - CellY() : CellY() - y;
	// Approximates the straight distance without a root: the longer side plus half the shorter, so
	// 6 by 4 cells counts as 8. A refused order leaves an earlier target untouched.
	const i32 distance = dx > dy ? dx + dy / 2 : dy + dx / 2;
	if (distance > GetFireRange())
	{
		return 0;
	}
	hasTargetPoint = 1;
	// A cell is 256 units wide and the point is its centre: cell 10 gives 2688.
	targetPoint =
		CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), TerrainHeights[CellIndex(x, y)]};
	return 1;
}

void CBuilding::FireAtCell(i32 x, i32 y, i32 level)
{
	// A control asks its first module alone; if that refuses, the order ends and the list stays as
	// it is. A module ordered directly also moves to the end, so that the control's next order
	// goes to another one.
	if ((buildingKind == 14 || buildingKind == 15) && modules.Count() > 0)
	{
		CBuilding* first = modules[0];
		if (first && first->SetTargetCell(x, y, level))
		{
			MoveModuleToEnd(first);
		}
		return;
	}
	if (IsFiringModule(buildingKind) && parentBuilding && SetTargetCell(x, y, level))
	{
		parentBuilding->MoveModuleToEnd(this);
	}
}

// Adds to the building's own mask the player masks of the 3 by 3 blocks around the target, so the
// shot's visibility also covers the players recorded there.
u16 CBuilding::GetShotVisibility(u32 packed)
{
	u16 mask = GetVisibilityMask();
	const CLevelMap* map = GetLevelMap();
	if (!map)
	{
		return mask;
	}
	// A block is 4 cells or 1024 units wide: x 2688 lies in block 2.
	const i32 blockX = static_cast<i32>(packed & 0xFFFF) >> 10;
	const i32 blockY = static_cast<i32>(packed >> 16) >> 10;
	for (i32 by = blockY - 1; by <= blockY + 1; ++by)
	{
		for (i32 bx = blockX - 1; bx <= blockX + 1; ++bx)
		{
			// The map's end is rounded up so that a partly covered last block still counts: x1 of
			// 61 admits blocks up to 15.
			if (bx >= map->x0 >> 2 && by >= map->y0 >> 2 && bx < (map->x1 + 3) >> 2 && by < (map->y1 + 3) >> 2 &&
				bx < BlockGridSize && by < BlockGridSize)
			{
				mask = static_cast<u16>(mask | BlockPlayerMasks[by * BlockGridSize + bx]);
			}
		}
	}
	return mask;
}

void CBuilding::LoadMissile(i32 id)
{
	workState = eReady;
	missileDefinition = id;
}

i32 CBuilding::GetTicksUntilReady()
{
	if (buildingKind != 17)
	{
		// Outside eReloading this is the full work cycle, even for a module that is ready, so
		// IsReadyToFire asks the state instead.
		return workState == eReloading ? workTicks : Word(eWordWorkCycle, 0);
	}
	CWeapon* weapon = dynamic_cast<CWeapon*>(GetPart(0));
	if (!weapon)
	{
		return -1;
	}
	const i32 rounds = weapon->ammoCount;
	const i32 salvo = weapon->ammoPerShot;
	if (rounds >= salvo)
	{
		return weapon->reload;
	}
	const i32 countdown = weapon->selfReloadCountdown;
	if (salvo - rounds == 1)
	{
		return countdown;
	}
	// The countdown covers the first missing round, and each further one takes a full self-reload:
	// 1 of 4 rounds, countdown 30 and self-reload 50 give 30 + 50 * 2 = 130.
	return countdown + weapon->Word(CWeapon::eWordSelfReload) * (salvo - rounds - 1);
}

i32 CBuilding::IsReadyToFire()
{
	if (buildingKind != 17)
	{
		return workState == eReady ? 1 : 0;
	}
	// Without this check the -1 for a missing weapon would pass as ready below.
	if (!dynamic_cast<CWeapon*>(GetPart(0)))
	{
		return 0;
	}
	return GetTicksUntilReady() <= 0 ? 1 : 0;
}

i32 CBuilding::GetSecondsUntilReady()
{
	const i32 rate = static_cast<i32>(GetTickRate());
	// Part seconds are dropped: 39 ticks at a rate of 20 give 1. The rate is tested first to avoid
	// dividing by zero.
	return rate > 0 ? GetTicksUntilReady() / rate : 0;
}
