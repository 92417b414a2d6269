/** @file
 * What a missile does when it strikes: the beam's damage steps, the shock wave of area damage that reaches objects by
 * their distance, and where and when the impact explosion shows.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/Position.h"
#include "world/WorldObject.h"

#include <utility>
#include <vector>

class CLevelMap;
class CLevelPlayer;

/** One object a shock wave has still to reach and its distance from the impact. */
struct CHitEntry
{
	CRefHolder<CWorldObject> object; ///< counted until the wave reaches it
	i32 distance = 0;
};

/** The damage a shock wave of radius @p radius deals at @p distance: (R - d) x damage / R. */
i32 ShockWaveDamage(i32 radius, i32 distance, i32 damage);

/**
 * One tick of a shock wave whose objects wait in @p entries, farthest first: 0 when @p lifetime had run out (the wave
 * ends). Otherwise the wave grows by 64 and @p hit (object, damage) gets every object it reaches, nearest first, and on
 * the tick that uses up the lifetime every object still waiting. Each entry leaves the list as it is hit; its object
 * is held until @p hit returns, which must skip objects that are no longer active.
 */
template <class Hit>
i32 StepShockWave(std::vector<CHitEntry>& entries, i32 radius, i32 damage, i32& grown, i32& lifetime, Hit hit)
{
	const i32 before = lifetime--;
	if (before <= 0)
	{
		return 0;
	}
	grown += 64;
	while (!entries.empty() && (lifetime == 0 || entries.back().distance < grown))
	{
		const CHitEntry entry = std::move(entries.back());
		entries.pop_back();
		hit(entry.object.Get(), ShockWaveDamage(radius, entry.distance, damage));
	}
	return 1;
}

/** Damage of one beam step: damage / (beam ticks / 4) for beams of more than 4 ticks, else the whole damage. */
i32 BeamDamagePerStep(i32 damage, i32 beamTicks);

/**
 * A beam's damage over its life: a step every fifth tick from the first, the rest of the damage on the last tick.
 * Step answers the amount to deal this tick (0 none) and whether the beam has ended.
 */
struct SBeamSteps
{
	i32 lifetime = 0;
	i32 countdown = 0;
	i32 damage = 0;
	i32 perStep = 0;
	i32 dealt = 0;

	struct SResult
	{
		i32 amount = 0;
		bool ended = false;
		bool dropTarget = false; ///< the target is gone: no more damage
	};

	/** Sets up a beam of @p beamTicks ticks dealing @p totalDamage. */
	void Start(i32 beamTicks, i32 totalDamage);
	/** One tick; @p hasTarget and @p targetActive describe the target as it is now. */
	SResult Step(bool hasTarget, bool targetActive);
};

/** Distance in space with the height difference counted twice (the distance a shock wave uses). */
i32 ShockWaveDistance(const CPosition& a, const CPosition& b);

/**
 * Whether area damage of @p flightType spares an object. @p shooterAllies is the alliance mask of the shooter's level
 * player, or negative when the missile has no shooter (weather strikes): then flight type 8 spares no one for
 * alliance. @p ownerBit is the object owner's player bit; @p airborne flying and not grounded; @p definitionSpared
 * bit 1 of byte 76 of its definition.
 */
bool ShockWaveSpares(i32 flightType, i32 shooterAllies, i32 ownerBit, bool airborne, bool definitionSpared,
					 bool hittable);

/**
 * The objects a shock wave has still to reach, farthest first so that the nearest come off the end. Collect adds an
 * object once (counted until the wave reaches it); Sort orders the list; Step grows the wave and hands the objects it
 * reached to @p hit, which must skip those no longer active.
 */
class CShockWave
{
public:
	/** Starts a wave of @p waveRadius (1/256 cell) dealing up to @p waveDamage: lifetime radius / 64 ticks, growing 64
	 * per tick. */
	void Start(i32 waveRadius, i32 waveDamage);
	/** Adds @p object (counted) at @p distance when it lies inside the radius and is not listed yet; 1 when added. */
	i32 Collect(CWorldObject* object, i32 distance);
	/** Orders the list farthest first. */
	void Sort();
	/**
	 * One tick: 0 when the wave has ended (the missile leaves the map). @p hit (object, damage) is called for every
	 * object the wave reaches this tick, nearest first, and on the last tick for every object still listed.
	 */
	template <class Hit>
	i32 Step(Hit hit)
	{
		return StepShockWave(entries, radius, damage, grown, lifetime, hit);
	}

	/** Lets go of every object still listed. */
	void Clear();

	i32 radius = 0;   ///< R
	i32 damage = 0;   ///< the damage at distance 0
	i32 grown = 0;    ///< the wave's radius so far
	i32 lifetime = 0; ///< ticks left
	std::vector<CHitEntry> entries;
	std::vector<const CWorldObject*> collected; ///< sorted, searched by halving; not counted
};

/**
 * Fills @p wave (started with its radius) with the objects around the impact @p point: the blocks of the radius'
 * rectangle of cells, clamped to @p level's rectangle (the whole grid without one), each object once by its live
 * object, at the distance of its nearest target point seen from @p from; then sorts the list. @p shooterPlayer is the
 * shooter's level player, null for a missile without a shooter.
 */
void CollectShockWave(CShockWave& wave, const CPosition& point, const CPosition& from, i32 flightType,
					  CLevelPlayer* shooterPlayer, const CLevelMap* level);

/** Where and when an impact explosion shows. */
struct SImpactPlacement
{
	CPosition point;
	i32 delay = 0;
	i32 variant = 0;
};

/** The ground an impact explosion sits on at @p point: 2048 off level 0, else the higher of the cell's terrain height
 * and its water surface. @p water: the cell's kind is a water kind (8, 9 or 10) on level 0. */
i32 ImpactGround(const CPosition& point, bool& water);

/**
 * Places an impact explosion at @p point: instant shots (flight types 4, 5) wait two ticks per cell from @p from;
 * a shot after the first of its salvo (@p impactShown) moves by one random offset -31..32 in x and y and waits 2..9
 * ticks more. The variant is 3 for @p objectHit, else 2 for a point more than 32 above the ground (ImpactGround at
 * the moved point), 1 over water, 0 on the ground; a point less than 381 below the ground is lifted to ground + 12.
 */
SImpactPlacement PlaceImpactExplosion(i32 flightType, const CPosition& from, const CPosition& point, bool impactShown,
									  bool objectHit);
