// What a missile does when it strikes: the hand-over of damage to the object hit, the kill credit and the report to
// the firing weapon, beams and delayed and immediate shots, the shock wave of area damage, and the impact explosions
// and hit effects the impact leaves.
#include "base/AngleTables.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "objects/Mine.h"
#include "objects/Missile.h"
#include "objects/TargetedExplosion.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
/** Definition word of a building's kind, and the kind of the missile defence that dives of ballistic rockets warn. */
constexpr i32 eWordDefenceBuildingKind = 31;
constexpr i32 eMissileDefenceKind = 17;

/** The shooter gets the credit when its shot destroyed @p victim. */
void CreditKill(CWorldObject* shooter, CWorldObject* victim)
{
	if (shooter && IsClassId(shooter->GetTypeId(), eClassActive))
	{
		static_cast<CActive*>(shooter)->AddKill(victim);
	}
}
} // namespace

// The common end of a flight that struck no particular object: either the missile turns into a
// shock wave and lives on, or it hits the point and is removed.
void CMissile::ImpactHere()
{
	if (Word(eWordAreaDamage) != 0)
	{
		StartShockWave(position);
	}
	else
	{
		HitPoint(position);
	}
}

// Damages one object, shows the explosion and removes the missile. If the object is no longer
// live, the shot counts as a hit on the bare point.
void CMissile::HitObject(CWorldObject* object, const CPosition& point)
{
	if (!IsLiveObject(object))
	{
		HitPoint(point);
		return;
	}
	// Keep the victim while it is hit: its Hit may take it off the map.
	CRefHolder<CWorldObject> victim;
	object->AddRef();
	victim.Reset(object);
	// When something other than the target was struck, the firing weapon is told of both objects.
	// Flight types 4 and 5 don't report.
	if (flightType != 4 && flightType != 5 && target && object != target.Get())
	{
		// The shooter passes the report on to the weapon that fired: its part or sub-part by the slot code.
		if (CActive* owner = dynamic_cast<CActive*>(shooter))
		{
			owner->RetargetPartWeapon(slotCode, target.Get(), object);
		}
	}
	Census(ECensus::eAntiAirHit, 0, object->IsFlying() != 0);
	i32 shield = 0;
	// The target point index belongs to the target, so another object gets -1 instead.
	const i32 index = object == target.Get() ? targetPointIndex : -1;
	if (object->Hit(this, point, index, damage, Word(eWordDamageFlags), &shield, 1))
	{
		CreditKill(shooter, object);
	}
	// The explosion needs the shield answer that Hit has written, and it reads position, so it
	// comes after the hit and before the removal.
	SpawnImpactExplosion(object, point, shield);
	RemoveFromMap(0);
}

void CMissile::HitPoint(const CPosition& point)
{
	lifetimeRemaining = -1;
	SpawnImpactExplosion(nullptr, point, 0);
	HitMineAt(point);
	RemoveFromMap(0);
}

// A mine in the struck cell is hit only if it lies less than 128 units, half a cell, from the
// point. It is made visible to the missile's players first. The result of the hit is dropped, so a
// destroyed mine brings the shooter no kill.
void CMissile::HitMineAt(const CPosition& point)
{
	CRefHolder<CMine> mine;
	if (!FindMineInCell(point.x >> 8, point.y >> 8, point.z >> 13, mine))
	{
		return;
	}
	const CPosition& at = mine->position;
	if (OctagonalLength3(static_cast<i32>(at.x) - point.x, static_cast<i32>(at.y) - point.y,
						 static_cast<i32>(at.z) - point.z) >= 128)
	{
		return;
	}
	mine->MakeVisibleTo(visibilityMask);
	i32 shield = 0;
	(void)mine->Hit(this, point, -1, damage, Word(eWordDamageFlags), &shield, 1);
}

// Deals one portion of a beam's damage and returns whether it destroyed the target. impactShown
// marks the first portion: only that one shows an explosion, and later ones pass 0 to Hit.
i32 CMissile::DealBeamDamage(i32 amount)
{
	if (!target)
	{
		return 0;
	}
	// A holder of its own keeps the victim for the credit and the explosion, even if the hit
	// clears target.
	CRefHolder<CWorldObject> victim = target;
	const bool first = impactShown == 0;
	i32 shield = 0;
	const i32 killed =
		victim->Hit(this, targetPoint, targetPointIndex, amount, Word(eWordDamageFlags), &shield, first ? 1 : 0);
	if (killed)
	{
		CreditKill(shooter, victim.Get());
	}
	if (first)
	{
		SpawnImpactExplosion(victim.Get(), targetPoint, shield);
		impactShown = 1;
	}
	return killed;
}

// The timing is worked out in SBeamSteps on copies of the fields. Lifetime, countdown and damage
// dealt are written back; a new value that Step changes has to be copied back here too, or it is
// lost between ticks.
void CMissile::StepBeam()
{
	SBeamSteps beam;
	beam.lifetime = lifetimeRemaining;
	beam.countdown = beamStepCountdown;
	beam.damage = damage;
	beam.perStep = beamDamagePerStep;
	beam.dealt = beamDamageDealt;
	const SBeamSteps::SResult result = beam.Step(static_cast<bool>(target), IsLiveObject(target.Get()));
	lifetimeRemaining = beam.lifetime;
	beamStepCountdown = static_cast<u8>(beam.countdown);
	beamDamageDealt = beam.dealt;
	// Dropping the target comes first, so DealBeamDamage finds none and deals nothing to it.
	if (result.dropTarget)
	{
		target.Reset();
	}
	if (result.amount > 0)
	{
		(void)DealBeamDamage(result.amount);
	}
	if (result.ended)
	{
		RemoveFromMap(0);
	}
}

void CMissile::StepDelayedHit()
{
	// With a lifetime of 3 the hit falls on the third tick. If the target has died by then,
	// HitObject strikes its last known point instead.
	if (lifetimeRemaining-- <= 1)
	{
		HitObject(target.Get(), targetPoint);
	}
}

void CMissile::StepImmediate()
{
	ImpactHere();
}

// Turns the missile into its own shock wave: the objects to be hit are gathered once, here, and
// StepShockWave then works through them over the following ticks.
void CMissile::StartShockWave(const CPosition& point)
{
	CShockWave wave;
	// The radius is given in cells; 256 position units make one cell.
	wave.Start(Word(eWordAreaRadius) * 256, damage);
	// Has to run before flightType becomes 18, since it is given the type of the flight that
	// struck.
	CollectShockWave(wave, point, position, flightType, shooter ? shooter->GetLevelPlayer() : nullptr, CurrentLevel);
	hitList.entries = std::move(wave.entries);
	lifetimeRemaining = wave.lifetime;
	shockWaveRadius = 0;
	flightType = 18;
	ChooseFlightStep();
	// A shock wave starts only here, from an impact: the census counts it as a flight of its own.
	CountFlight();
	SpawnImpactExplosion(nullptr, point, 0);
	// The wave can no longer be hit or targeted.
	position.z = 1;
	flags &= ~static_cast<u32>(eFlagInitialised);
}

void CMissile::StepShockWave()
{
	const i32 radius = Word(eWordAreaRadius) * 256;
	const i32 damageFlags = Word(eWordDamageFlags);
	// The global function of the same name spreads the wave and calls back for each hit due; it
	// returns 0 when the wave is over.
	const i32 going = ::StepShockWave(hitList.entries, radius, damage, shockWaveRadius, lifetimeRemaining,
									  [&](CWorldObject* object, i32 amount)
									  {
										  // An object gathered at the impact may have died since,
										  // so it is checked again before each hit.
										  if (!IsLiveObject(object))
										  {
											  return;
										  }
										  CPosition point;
										  const i32 index = object->GetNearestTargetPoint(position, point);
										  i32 shield = 0;
										  if (object->Hit(this, point, index, amount, damageFlags, &shield, 1))
										  {
											  CreditKill(shooter, object);
										  }
										  if (shield)
										  {
											  SpawnHitEffect(object, point, 0, 0);
										  }
									  });
	if (!going)
	{
		RemoveFromMap(0);
	}
}

// Shows the explosion of a hit. If a shield took the hit, the effect on the object replaces it,
// and only once per missile.
void CMissile::SpawnImpactExplosion(CWorldObject* object, const CPosition& point, i32 shield)
{
	const i32 id = Word(eWordImpactExplosion);
	if (id == -1)
	{
		return;
	}
	const SImpactPlacement placement =
		PlaceImpactExplosion(flightType, position, point, impactShown != 0, object != nullptr);
	if (object && shield)
	{
		if (!impactShown)
		{
			SpawnHitEffect(object, point, direction, pitch);
		}
		return;
	}
	CLevelPlayer* owner = shooter ? shooter->GetLevelPlayer() : nullptr;
	CExplosion::ShowOrSpawn(id, placement.variant, owner ? owner->GetLevelMap() : CurrentLevel, visibilityMask,
							placement.point, direction, placement.delay);
}

// Places a directed effect at the hit point, facing away from the object. It applies only if the
// impact explosion's definition is of the explosion class.
void CMissile::SpawnHitEffect(CWorldObject* object, const CPosition& point, u8 heading, u8 pitchAngle)
{
	const i32 id = Word(eWordImpactExplosion);
	const CParameterRecord* record = id == -1 ? nullptr : GetDefinitionRecord(id);
	if (!record || !IsClassId(static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)), eClassExplosion))
	{
		return;
	}
	// Half a turn back: a shot flying at heading 32 gets an effect facing 160, the way it came
	// from.
	u8 effectHeading = static_cast<u8>(heading - 128);
	CMapObject* mapObject = MapObjectOf(object);
	if (mapObject)
	{
		CShortTriple anchor{};
		GetSlotPosition(mapObject->model, 45, mapObject->direction, anchor);
		// An x of 0x8000 marks a model without this slot. With the slot, the effect faces from it
		// out through the hit point.
		if (static_cast<u16>(anchor.x) != 0x8000)
		{
			effectHeading =
				DirectionOf(point.x - (mapObject->position.x + anchor.x), point.y - (mapObject->position.y + anchor.y));
		}
	}
	CPosition at = point;
	if (flightType != 1 && flightType != 3 && flightType != 15)
	{
		// Moves the effect outward along its heading, further for buildings, except for flight
		// types 1, 3 and 15.
		const i32 out = object && IsClassId(object->GetTypeId(), eClassBuilding) ? 48 : 32;
		at.x = static_cast<u16>(at.x + std::lround(SinTable[effectHeading] * out));
		at.y = static_cast<u16>(at.y - std::lround(CosTable[effectHeading] * out));
	}
	CTargetedExplosion* effect = new CTargetedExplosion;
	// The effect's definition is entry 4 of the same group: the upper 16 bits of the id are kept,
	// so 0x3000A leads to 0x30004.
	if (effect->InitFromDefinition((id & ~0xffff) | 4))
	{
		effect->SetVisibilityMask(visibilityMask);
		(void)effect->SetPosition(at, effectHeading, static_cast<u8>(pitchAngle - 64), 0, 1);
		effect->Attach(object, 0);
		effect->MarkExplosionCells();
	}
	effect->Release();
}

void CMissile::WarnDefences()
{
	// The reach is the remaining flat distance plus 2560 units, ten cells. From 2000 units away it
	// is 4560, so the square around the target extends about 17 cells to each side.
	const i32 reach =
		OctagonalLength(static_cast<i32>(targetPoint.x) - position.x, static_cast<i32>(targetPoint.y) - position.y) +
		2560;
	const i32 cellX0 = std::max((static_cast<i32>(targetPoint.x) - reach) >> 8, CurrentLevelRect.left);
	const i32 cellY0 = std::max((static_cast<i32>(targetPoint.y) - reach) >> 8, CurrentLevelRect.top);
	const i32 cellX1 = std::min((static_cast<i32>(targetPoint.x) + reach) >> 8, CurrentLevelRect.right - 1);
	const i32 cellY1 = std::min((static_cast<i32>(targetPoint.y) + reach) >> 8, CurrentLevelRect.bottom - 1);
	const CLevelPlayer* shooterPlayer = shooter ? shooter->GetLevelPlayer() : nullptr;
	const i32 shooterBit = shooterPlayer ? shooterPlayer->ownBit : 0;
	// Each defence once, in the order the blocks list them.
	std::set<const CWorldObject*> warned;
	std::vector<CRefHolder<CWorldObject>> defences;
	// Cells become blocks of four by four. Whole blocks are read, so a defence slightly outside
	// the square may be warned too.
	for (i32 blockY = std::max(cellY0, 0) >> 2; blockY <= (cellY1 >> 2) && blockY < BlockGridSize; ++blockY)
	{
		for (i32 blockX = std::max(cellX0, 0) >> 2; blockX <= (cellX1 >> 2) && blockX < BlockGridSize; ++blockX)
		{
			CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* entry = list->items[i];
				CWorldObject* object =
					entry && (entry->flags & CWorldObject::eFlagAttached) ? entry->GetLiveObject() : nullptr;
				if (!object || !IsClassId(object->GetTypeId(), eClassBuilding) || !object->definition ||
					object->definition->GetWord(eWordDefenceBuildingKind) != eMissileDefenceKind)
				{
					continue;
				}
				const CLevelPlayer* owner = object->GetLevelPlayer();
				// Defences of the shooter's own player stay quiet; those without an owner are
				// warned.
				if (shooterPlayer && owner && owner->ownBit == shooterBit)
				{
					continue;
				}
				if (warned.insert(object).second)
				{
					// The defences are held and warned only after the scan, so the block lists
					// aren't being walked while weapons react.
					object->AddRef();
					defences.emplace_back(object);
				}
			}
		}
	}
	for (const CRefHolder<CWorldObject>& defence : defences)
	{
		WarnWeaponsOfMissile(defence.Get(), this);
	}
	if (target && Word(eWordWarnsTarget) != 0)
	{
		target->TrackMissile(this);
	}
}
