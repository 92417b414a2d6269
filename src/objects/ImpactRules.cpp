/*
 * Turns a strike into damage and a picture. A beam pays its damage out through repeated calls of
 * SBeamSteps::Step, which keep the running total in `dealt`. A shock wave is first given its
 * radius by Start, then filled and sorted by CollectShockWave, and only then stepped, because
 * collecting tests distances against the radius and stepping takes objects from the end of the
 * sorted list. The explosion is placed separately, from the ground height and water found under
 * the point.
 */
#include "objects/ImpactRules.h"

#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ParameterRecord.h"

#include <algorithm>

i32 BeamDamagePerStep(i32 damage, i32 beamTicks)
{
	// The test keeps the divisor at 1 or more. For 100 damage over 12 ticks a step is 100 / 3 =
	// 33.
	return beamTicks > 4 ? damage / (beamTicks / 4) : damage;
}

void SBeamSteps::Start(i32 beamTicks, i32 totalDamage)
{
	lifetime = beamTicks;
	countdown = 0;
	damage = totalDamage;
	perStep = BeamDamagePerStep(totalDamage, beamTicks);
	dealt = 0;
}

SBeamSteps::SResult SBeamSteps::Step(bool hasTarget, bool targetActive)
{
	SResult result;
	// The last tick ignores the countdown and pays what rounding left over: with 100 damage over
	// 12 ticks, ticks 1, 6 and 11 deal 33 each and tick 12 deals 1.
	if (--lifetime <= 0)
	{
		if (dealt < damage && hasTarget && targetActive)
		{
			result.amount = damage - dealt;
			dealt = damage;
		}
		result.ended = true;
		return result;
	}
	if (countdown > 0)
	{
		--countdown;
		return result;
	}
	countdown = 4;
	if (!hasTarget)
	{
		return result;
	}
	if (!targetActive)
	{
		result.dropTarget = true;
		// The long countdown holds off further steps while the lifetime runs on.
		countdown = 255;
		return result;
	}
	if (dealt < damage)
	{
		result.amount = perStep;
		dealt += perStep;
	}
	return result;
}

i32 ShockWaveDistance(const CPosition& a, const CPosition& b)
{
	return OctagonalLength3(static_cast<i32>(a.x) - b.x, static_cast<i32>(a.y) - b.y,
							(static_cast<i32>(a.z) - b.z) * 2);
}

bool ShockWaveSpares(i32 flightType, i32 shooterAllies, i32 ownerBit, bool airborne, bool definitionSpared,
					 bool hittable)
{
	// A negative mask must be ruled out before the AND, since -1 has every bit set and would make
	// each owner an ally.
	if (flightType == 8 && ((shooterAllies >= 0 && (shooterAllies & ownerBit) != 0) || airborne || definitionSpared))
	{
		return true;
	}
	if (flightType == 11 && airborne)
	{
		return true;
	}
	return !hittable;
}

i32 ShockWaveDamage(i32 radius, i32 distance, i32 damage)
{
	if (radius <= 0 || distance >= radius)
	{
		return 0;
	}
	// Multiplying before dividing keeps the fraction, and 64 bits keep the product from
	// overflowing. Radius 512, distance 128 and damage 100 give 384 * 100 / 512 = 75.
	return static_cast<i32>(static_cast<i64>(radius - std::max(distance, 0)) * damage / radius);
}

void CShockWave::Start(i32 waveRadius, i32 waveDamage)
{
	radius = waveRadius;
	damage = waveDamage;
	grown = 0;
	// Start does not empty the lists, so a wave that is used again needs Clear first, or objects
	// collected before are refused.
	lifetime = waveRadius / 64;
}

i32 CShockWave::Collect(CWorldObject* object, i32 distance)
{
	if (distance >= radius)
	{
		return 0;
	}
	// Insertion at the position found keeps `collected` sorted for the next search. Stepping does
	// not shorten it, so an object already hit is still refused.
	const auto at = std::lower_bound(collected.begin(), collected.end(), object);
	if (at != collected.end() && *at == object)
	{
		return 0;
	}
	collected.insert(at, object);
	object->AddRef();
	entries.push_back({CRefHolder<CWorldObject>(object), distance});
	return 1;
}

void CShockWave::Sort()
{
	// Stable, so that objects at one distance are reached in the order they were collected.
	std::stable_sort(entries.begin(), entries.end(),
					 [](const CHitEntry& a, const CHitEntry& b) { return a.distance > b.distance; });
}

void CShockWave::Clear()
{
	entries.clear();
	collected.clear();
}

void CollectShockWave(CShockWave& wave, const CPosition& point, const CPosition& from, i32 flightType,
					  CLevelPlayer* shooterPlayer, const CLevelMap* level)
{
	const i32 r = wave.radius;
	// Point x 2560 with radius 512 gives cells 8 to 12, hence blocks 2 and 3. Whole blocks are
	// scanned, so Collect's radius test has to drop what lies too far out.
	const i32 cellX0 = std::max((static_cast<i32>(point.x) - r) / 256, level ? level->x0 : 0);
	const i32 cellY0 = std::max((static_cast<i32>(point.y) - r) / 256, level ? level->y0 : 0);
	const i32 cellX1 = std::min((static_cast<i32>(point.x) + r) / 256, level ? level->x1 - 1 : GridSize - 1);
	const i32 cellY1 = std::min((static_cast<i32>(point.y) + r) / 256, level ? level->y1 - 1 : GridSize - 1);
	// Without a shooter (weather strikes) there is no alliance to spare.
	const i32 allies = shooterPlayer ? shooterPlayer->visionMask : -1;
	for (i32 blockY = std::max(cellY0, 0) >> 2; blockY <= (cellY1 >> 2) && blockY < BlockGridSize; ++blockY)
	{
		for (i32 blockX = std::max(cellX0, 0) >> 2; blockX <= (cellX1 >> 2) && blockX < BlockGridSize; ++blockX)
		{
			CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
			for (i32 i = 0; list && i < list->count;)
			{
				CWorldObject* entry = list->items[i];
				if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
				{
					// The index stays put so that this slot is looked at again after the removal.
					RemoveBlockListEntry(*list, i);
					continue;
				}
				++i;
				CWorldObject* object = entry->GetLiveObject();
				CMapObject* mapObject = MapObjectOf(object);
				if (!mapObject)
				{
					continue;
				}
				const CLevelPlayer* owner = object->GetLevelPlayer();
				const bool airborne = object->IsFlying() && !object->IsLanded();
				const bool definitionSpared = object->definition && (object->definition->GetWord(19) & 2);
				if (ShockWaveSpares(flightType, allies, owner ? owner->ownBit : 0, airborne, definitionSpared,
									mapObject->IsHittable() != 0))
				{
					continue;
				}
				CPosition nearest;
				object->GetNearestTargetPoint(from, nearest);
				(void)wave.Collect(object, ShockWaveDistance(nearest, point));
			}
		}
	}
	wave.Sort();
}

i32 ImpactGround(const CPosition& point, bool& water)
{
	water = false;
	// The top three bits of z hold the level and the low 13 the height.
	if ((point.z >> 13) != 0)
	{
		return 2048;
	}
	const i32 cell = ((point.y >> 8) & 0xff) * GridSize + ((point.x >> 8) & 0xff);
	const i32 kind = static_cast<i32>(CellWords[cell] & 0xf);
	water = kind >= 8 && kind <= 10;
	return std::max<i32>(TerrainHeights[cell], WaterLayer[cell] & WaterLevelMask);
}

SImpactPlacement PlaceImpactExplosion(i32 flightType, const CPosition& from, const CPosition& point, bool impactShown,
									  bool objectHit)
{
	SImpactPlacement placement;
	placement.point = point;
	if (flightType == 4 || flightType == 5)
	{
		placement.delay =
			OctagonalLength(static_cast<i32>(from.x) - point.x, static_cast<i32>(from.y) - point.y) / 256 * 2;
	}
	if (impactShown)
	{
		// One draw serves both shifts and the delay: r = 40 moves x and y by 9 and adds 2 ticks.
		const i32 r = NextGameRandom();
		const i32 offset = (r & 63) - 31;
		placement.point.x = static_cast<u16>(placement.point.x + offset);
		placement.point.y = static_cast<u16>(placement.point.y + offset);
		placement.delay += (r & 7) + 2;
	}
	bool water = false;
	// The ground is read after the shift, which may have carried the point into another cell.
	const i32 ground = ImpactGround(placement.point, water);
	const i32 level = placement.point.z & 0xe000;
	const i32 height = placement.point.z & 0x1fff;
	if (objectHit)
	{
		placement.variant = 3;
	}
	else if (height > ground + 32)
	{
		placement.variant = 2;
	}
	else
	{
		placement.variant = water ? 1 : 0;
	}
	if (height < ground && ground - height < 381)
	{
		// Only the height bits change: height 400 over ground 500 becomes 512 on the same level.
		placement.point.z = static_cast<u16>(level | ((ground + 12) & 0x1fff));
	}
	return placement;
}
