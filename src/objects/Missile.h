/** @file
 * `CMissile` (class id 0x10401): every shot in flight, from the launch to the impact.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/ImpactRules.h"
#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>
#include <vector>

class CFollowingEffect;
class CStream;

/** The pool that every CMissile comes from. */
extern constinit CObjectPool MissilePool;

/** The objects inside a shock wave with their distances, kept farthest first; an array record with its growth step. */
struct CHitList
{
	std::vector<CHitEntry> entries;
	i32 growBy = -1;
};

/**
 * Every shot of the game: shells, rockets, guided missiles, bombs, ballistic rockets, beams and weather strikes. Its
 * creator constructs it from MissilePool, runs InitFromDefinition, SetVisibilityMask, Launch, SetPosition (mode 1) and
 * gives it its target (SetTargetPoint, SetTargetObject or SetTarget); from then on Update runs the step of its flight
 * type once per tick until the missile hits something, reaches its target, runs out of time or leaves the level.
 *
 * The flight type (1..18, definition word 21) chooses the step: 1, 3, 15 beams and 2 the delayed hit (their lifetime
 * brings the end), 4, 5, 11 falling, 6 guided, 7 and 14 ballistic rockets, 8 immediate, 9 guided against air targets,
 * 10 the arc, 12 and 13 straight, 16 direct, 17 free fall, 18 the shock wave of an area impact.
 *
 * Positions of the fixed-point flights are kept x 256 (x and y in 1/65536 cell, z with its level bits); headings and
 * pitches are 8.16 angles of 256 units per turn.
 *
 * References: target, shooter, trail and the hit list's objects are counted and dropped in ReleaseReferences and the
 * destructor. Memory comes from MissilePool and goes back there when the object is deleted (a reused slot is not
 * cleared: the constructor sets every field).
 *
 * Game thread under the world semaphore.
 */
class CMissile : public CTransientObject
{
public:
	/** Definition words of a missile record. */
	enum : i32
	{
		eWordTrail = 9,
		eWordFlightType = 21,
		eWordFlightVariant = 22,
		eWordWarnsTarget = 26,
		eWordSpeed = 27,
		eWordBeamTicks = 28,
		eWordRange = 29,
		eWordAreaDamage = 30,
		eWordAreaRadius = 31,
		eWordDamageFlags = 32,
		eWordDamage = 33,
		eWordImpactExplosion = 35,
	};

	/** The per-tick step routines; ChooseFlightStep picks one from the flight type. */
	enum EFlightStep : i32
	{
		eStepFalling,
		eStepBeam,
		eStepDelayedHit,
		eStepGuidedToPoint,
		eStepGuided,
		eStepBallistic,
		eStepImmediate,
		eStepGuidedAir,
		eStepArc,
		eStepStraight,
		eStepDirect,
		eStepFreeFall,
		eStepShockWave,
	};

	/** Answers of TestPath. */
	enum EPathTest : i32
	{
		ePathFree = 0,
		ePathLow = 1,
		ePathNearObstacle = 2,
		ePathImpact = 3,
		ePathOutside = 4,
	};

	/** Node of the class registry (class id 0x10401). */
	static CClassRegistration classRegistration;

	CMissile() = default;
	/** Releases target, shooter, trail and the hit list. */
	~CMissile() override;

	/** 0x10401. */
	u32 GetTypeId() const override { return 0x10401; }
	/** The CTransientObject record (failure: 0), then the missile's fields; the step routine is chosen again from the
	 * stored flight type. A point or hit list that cannot be read marks bad data and reading goes on. 1. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** The CTransientObject record, then the missile's fields. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** The CTransientObject initialisation (failure: 0); target dropped, flight type and variant from the definition,
	 * turn rate speed / 8 angle units per tick (at least 1), change flag 16. 1. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** 0: a missile is never put at a cell. */
	i32 PlaceAtCell(i32, i32, i32, i32, i32) override { return 0; }
	/** Drops target, shooter, trail and the hit list. */
	void ReleaseReferences() override;
	/** Lets the trail die out by itself, then the CMapObject removal. */
	void RemoveFromMap(i32 mode) override;
	/** The missile's own position. */
	void GetTargetPoint(i32 index, CPosition& out) override;
	/** The missile's own position; index 0. */
	i32 GetNearestTargetPoint(const CPosition& from, CPosition& out) override;
	/** Runs the step of the flight type; 1. */
	i32 Update(i32 tickFlags) override;
	/** A missile shot down: off the map without an explosion; 1 (destroyed). */
	i32 Hit(CWorldObject* source, const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags,
			i32* result, i32 flag) override;
	/** 0: never hit by shots or area damage. */
	i32 IsHittable() override { return 0; }
	/** 0: a missile takes no entry in the object id table. */
	i32 HasObjectId() override { return 0; }
	/** The target point (the renderer draws beams from the missile to it). */
	void GetEndPosition(CPosition& out) override { out = targetPoint; }

	// ---- Launch and target ----

	/**
	 * Arms the missile: @p salvoIndex becomes the impact-shown byte, @p shooter is kept (counted), damage and range are
	 * the definition's plus the extras, and the lifetime is set by flight type (beam ticks for beams, 1 for type 8,
	 * else four thirds of range / speed, 1 tick at speed 0).
	 */
	void Launch(i32 extraDamage, i32 extraRange, CWorldObject* shooter, u8 slotCode, u8 salvoIndex);
	/**
	 * Aims at @p object's target point @p index and starts the flight; types 4 and 5 hit at once. The census counts
	 * the flight the shot takes (a guided shot of variant 1 flies to the point).
	 */
	virtual void SetTargetObject(CWorldObject* object, u8 index);
	/**
	 * Aims at @p point, drops any target object and starts the flight; types 4 and 5 hit the point at once. The census
	 * counts the flight the shot takes (a guided shot flies to the point).
	 */
	virtual void SetTargetPoint(const CPosition& point);
	/** Stores target (counted), point and index; flight state 2 with @p offset, else 1. Starts nothing. */
	void SetTarget(CWorldObject* object, const CPosition& point, u8 index, i32 offset);
	/** Moves the target point with the target object (weapons holding a beam, every tick). */
	void TrackTarget();
	/** When on the grid, SetPosition mode 3 (a beam's start follows its weapon). */
	void MoveWithLauncher(const CPosition& point, u8 heading, u8 pitch, u8 roll);
	/** When on the grid, RemoveFromMap (0). */
	void RemoveIfPlaced();
	/** Writes position and angles without touching the grid. */
	void SetPlacement(const CPosition& point, u8 heading, u8 pitch, u8 roll);
	/** A launch building holds the rocket until it lets it go. */
	void HoldInLauncher() { held = 1; }
	void ReleaseFromLauncher() { held = 0; }
	/** The missile's flight type, 1..18: 1 the laser missile, 3 and 12 the two that damage electronics. */
	i32 GetFlightType() const override { return flightType; }
	/** `shooter`. */
	CWorldObject* GetShooter() const override { return shooter; }
	/** Sets the step routine for the flight type (and the variant of type 6). */
	void ChooseFlightStep();

	// ---- Impact ----

	/**
	 * The shot hits @p object at @p point: the firing weapon learns when it was meant for another object (not for the
	 * instant shots 4 and 5), the object's Hit with the missile's damage, the kill credited to the shooter, the impact
	 * explosion, then off the map. An object that is gone or no longer active makes it HitPoint.
	 */
	void HitObject(CWorldObject* object, const CPosition& point);
	/** The shot hits the ground at @p point: the impact explosion, the mine standing there hit, then off the map. */
	void HitPoint(const CPosition& point);
	/** The impact where the missile is: StartShockWave with area damage, else HitPoint. */
	void ImpactHere();
	/** The flight step that strikes at once where the missile is (ImpactHere); also a silo's missile whose silo
	 * leaves the map. */
	void StepImmediate();
	/** Hits the target with @p amount of a beam's damage; the first step shows the impact explosion. The Hit result. */
	i32 DealBeamDamage(i32 amount);
	/**
	 * Area damage at @p point: the objects within area radius x 256 are collected once each with their distance
	 * (whom the flight type spares left out), the missile becomes a shock wave (flight type 18) living 4 ticks per
	 * cell of radius that can no longer be hit, and the impact explosion shows.
	 */
	void StartShockWave(const CPosition& point);
	/**
	 * The impact explosion of the definition (version: 0 ground, 1 water, 2 air, 3 object hit) at @p point, after the
	 * delay of instant shots and scattered for shots after the first of a salvo; a hit a shield took shows the hit
	 * effect instead. A definition that is no explosion is created later by an object spawner.
	 */
	void SpawnImpactExplosion(CWorldObject* object, const CPosition& point, i32 shield);
	/** The hit effect (version 4, following @p object) where a shield took a hit. */
	void SpawnHitEffect(CWorldObject* object, const CPosition& point, u8 heading, u8 pitchAngle);
	/** Weapons that take a shot of this missile's kind for their target. */
	void WarnDefences();

	// ---- Flight ----

	/**
	 * What the point meets: 0 free air, 1 free but within 96 of the floor, 2 free but next to obstacles (only with
	 * @p neighbours), 3 impact (@p out the object hit, counted; null for the ground), 4 outside the level rectangle.
	 * With @p target set, that object counts as hit wherever it is, in the air or on the ground, when the point comes
	 * within half a cell of its first target point (the flights pass the object they aim at).
	 */
	static i32 TestPath(const CPosition& point, CRefHolder<CWorldObject>& out, CWorldObject* shooter, i32 neighbours,
						CWorldObject* target = nullptr);

	// ---- Fields, in record order ----

	EFlightStep step = eStepFalling; ///< not saved: chosen from the flight type
	i32 flightType = 0;
	i32 flightVariant = 0;
	i32 reaimCountdown = 0;
	u8 impactShown = 0;
	u8 beamStepCountdown = 0;
	i32 beamDamageDealt = 0;
	i32 beamDamagePerStep = 0;
	CHitList hitList;
	i32 shockWaveRadius = 0;
	CPosition targetPoint{};
	CRefHolder<CWorldObject> target;
	u8 targetPointIndex = 255;
	CWorldObject* shooter = nullptr; ///< counted; the object that fired, or null
	i32 reserved = 0;
	u8 slotCode = 255;
	i32 headingFixed = 0;   ///< heading, 8.16
	i32 pitchFixed = 0;     ///< pitch, 8.16, signed
	i32 turnRate = 0;       ///< 8.16
	i32 pitchRateLimit = 0; ///< 8.16
	i32 x = 0, y = 0, z = 0;
	i32 vx = 0, vy = 0, vz = 0;
	i32 horizontalSpeed = 0;
	i32 pathSpeed = 0;
	i32 straightClimb = 0;
	i32 pitchRate = 0;
	i32 turnStep = 0;
	i32 flightState = 0;
	i32 distanceToGo = 0;
	i32 initialDistance = 0;
	i32 damage = 0;
	i32 range = 0;
	i32 reservedFlag = 0;
	CPosition secondPoint{};
	i32 flightCounter = 0;
	u16 cruiseHeight = 0;
	i32 held = 0;
	i32 retest = 0;
	CRefHolder<CWorldObject> trail;

	/** The class MissilePool's slots are sized for (a larger subclass cannot be registered). */
	typedef CMissile PoolSlotClass;
	static void* operator new(std::size_t size) { return MissilePool.Allocate(size); }
	static void operator delete(void* memory) { MissilePool.Free(memory); }

private:
	i32 Word(i32 index) const { return DefinitionWord(index, 0); }
	i32 Speed() const { return Word(eWordSpeed); }

	void StartTrail();
	/** The trail follows the missile to its new position, emitting by the distance covered. */
	void TrailFollows();
	/** The trail as a following effect, or null. */
	CFollowingEffect* Trail() const;
	void StartGuided();
	void StartGuidedToPoint();
	void StartBallistic();
	void StartArc();
	void StartStraight();
	void StartDirect();
	void SteerTowardTarget();
	/** The heading toward the target point (8.16); sets the turn step's sign. */
	i32 HeadingToTarget();
	void Turn();
	void GuidedMove(bool changePitch);
	/** Counts the lifetime; when it had run out, the impact where the missile is and false. */
	bool CountLifetime();
	/** The collision test and the move to the step position (x, y, z) >> 8. */
	void Tail();
	void StepFalling();
	void StepGuided();
	void StepGuidedToPoint();
	void StepGuidedAir();
	void StepBallistic();
	void StepArc();
	void StepStraight();
	void StepDirect();
	void StepFreeFall();
	void StepBeam();
	void StepDelayedHit();
	void StepShockWave();
	/** The mine standing in the cell of @p point is revealed to this missile's players and hit. */
	void HitMineAt(const CPosition& point);
	void FallFromGuidedFlight();
	/** The aiming of SetTargetObject and SetTargetPoint, which count the flight once it is chosen. */
	void AimAtObject(CWorldObject* object, u8 index);
	void AimAtPoint(const CPosition& point);
	/** Counts the flight step the missile takes now in the census. */
	void CountFlight() const;
	/** The position from the fixed-point x, y, z. */
	CPosition StepPosition() const;
	/** Copies the position into x, y, z (x 256). */
	void TakePosition();
};

/** The floor of cell (@p cellX, @p cellY) on @p level: its ground height, raised to the water level on water kinds. */
i32 GetCellGroundHeight(i32 cellX, i32 cellY, i32 level);
