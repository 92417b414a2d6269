/** @file
 * `CWeapon` (class id 0x102): a cannon, launcher or beam emitter mounted on a unit or a building.
 *
 * The class is one header with its operations split by responsibility: objects/Weapon.cpp (set-up, targets, modes,
 * the save record), objects/WeaponAmmo.cpp (ammunition and the values active objects read), objects/WeaponFire.cpp
 * (the per-tick aim-and-fire cycle, salvoes, beams, the automatic search) and objects/WeaponLine.cpp (the weapon's
 * geometry, the line-of-fire trace and the reachability answer with its cache).
 */
#pragma once

#include "base/ObjectArchive.h"
#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

class CActive;
class CLevelPlayer;
class CParameterRecord;
class CStream;
class CUnitDesign;

/**
 * A weapon mounted in a part slot of a unit or a building, or as the sub-part of another part. It keeps its
 * ammunition, a target (an object or a map point), a firing mode and an aim-and-fire state machine run once per tick
 * by its carrier's update. Every shot is a CMissile made from the ammunition definition; beam weapons keep their shots
 * in the beam list while the salvo lasts.
 *
 * Ownership: the target, the beam target, the cached target and the beam shots are counted; the owner is not.
 * Threading: game thread, under the world semaphore.
 */
class CWeapon : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x102). */
	static CClassRegistration classRegistration;

	/** States of the aim-and-fire cycle. */
	enum EState : u8
	{
		eIdle = 0,
		eNoAmmo = 1,
		eSearching = 2,
		eEngaging = 3,
		eAiming = 4,
		eFiringBeam = 5,
		eCooling = 6,
		eReturning = 7,
	};

	/** Firing modes. */
	enum : u8
	{
		eModeOnOrder = 0, ///< fires only at targets it is given
		eModeAuto = 1,    ///< also searches for targets
	};

	/** `weaponFlags` bits. */
	static constexpr u8 eWeaponSupplied = 0x01;     ///< finite ammunition: rounds are used up and resupplied
	static constexpr u8 eWeaponAntiAir = 0x02;      ///< may target flying objects
	static constexpr u8 eWeaponOwnerFlies = 0x04;   ///< the owner flies
	static constexpr u8 eWeaponOnBuilding = 0x08;   ///< the owner is a building
	static constexpr u8 eWeaponShowsRockets = 0x10; ///< loaded rounds are shown as rockets on the launcher
	static constexpr u8 eWeaponTurns = 0x20;
	static constexpr u8 eWeaponElevates = 0x40;
	static constexpr u8 eWeaponDefensive = 0x80; ///< kinds 2 and 9, which take no orders

	/** Words of a weapon definition. */
	enum : i32
	{
		eWordPartClassMask = 15, ///< bit 0: the weapon aims below the horizontal (parts of flying carriers)
		eWordTurnTolerance = 19,
		eWordElevationTolerance = 20,
		eWordLauncherKind = 21, ///< 1 shows loaded rounds as rockets; 2 does not elevate
		eWordFixedElevation = 22,
		eWordBarrels = 23,
		eWordDefaultAmmo = 25,
		eWordKind = 26,
		eWordAntiAir = 27,
		eWordRange = 28,
		eWordDamageBonus = 29,
		eWordSalvoRule = 30,
		eWordReloadTime = 31,
		eWordFiniteAmmo = 32,
		eWordSelfReload = 33,
		eWordCapacity = 34,
		eWordMuzzleEffect = 36,
	};

	/** Words of an ammunition (missile) definition that weapons read. */
	enum : i32
	{
		eAmmoWordVariant = 22,
		eAmmoWordShownRocket = 25,
		eAmmoWordBeamLifetime = 28,
		eAmmoWordRange = 29,
		eAmmoWordDamage = 33,
	};

	/** Answers of the reachability test. */
	enum : u8
	{
		eReachOutOfRange = 0,
		eReachOutsideArc = 1,
		eReachOutsideElevation = 2,
		eReachBlocked = 3,
		eReachCanHit = 4,
	};

	/** Reasons given to the owner's OnCannonEndFire. */
	enum : i32
	{
		eEndNoTarget = 0,
		eEndNotInRange = 1,
		eEndNoAmmo = 2,
	};

	CWeapon() = default;
	/** Releases the target, the beam target, the cached target and the beam shots. */
	~CWeapon() override;

	/** 0x102. */
	u32 GetTypeId() const override { return 0x102; }
	/** The part record, then the weapon's 38 items (objects/Weapon.cpp). */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The part initialisation, then barrels, rounds per salvo, the flags and the cleared cycle values. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Owner, mount, ammunition, mode and slot code (@p slotCode -1: the owner's slot of this weapon). */
	void Setup(i32 slotCode) override;
	void ReleaseReferences() override;
	/** A missile launched at the owner announces itself: OnMissileLaunchedAt. */
	void TrackMissile(CWorldObject* missile) override { OnMissileLaunchedAt(missile); }
	/** A shot fired at @p shotTarget hit @p hit instead: OnShotHitOther. */
	void RetargetWeapon(CWorldObject* shotTarget, CWorldObject* hit) override { OnShotHitOther(shotTarget, hit); }
	void OnLevelRemoved(i32 level) override;
	/** One game tick of the aim-and-fire cycle (objects/WeaponFire.cpp); answers 1 unless the part update stops. */
	i32 Update(i32 tickFlags) override;
	void OnDestroyed() override;
	/** The sub-part's rounds plus the weapon's own. */
	u16 GetAmmo() override;
	/** The sub-part's capacity plus the weapon's own. */
	u16 GetMaxAmmo() override;
	/** Script form: the cannon type (the argument is not used). */
	i32 GetCannonType(i32) override { return cannonType; }

	/** The range in position units: (experience fire range + weapon range + ammunition range) x 256. */
	virtual i32 GetRange();
	/** GetRange under the name that active objects use. */
	i32 GetFiringRange() override { return GetRange(); }

	// Ammunition and the values active objects read (objects/WeaponAmmo.cpp).

	/** Cannon type 0..14 as the scripts number them. */
	i32 GetCannonType() const { return cannonType; }
	/** Damage per second, or -1 for a weapon without ammunition or a defensive kind. */
	i32 GetWeaponFirePower() const override { return firePower; }
	/** Loads @p count rounds of @p ammoRecordId (capped at the capacity) and resumes an attack that waited for them. */
	void SetAmmo(i32 ammoRecordId, i32 count) override;
	/** eWeaponSupplied of the flags, as 1 or 0. */
	i32 HasSuppliedAmmo() const override { return (weaponFlags & eWeaponSupplied) ? 1 : 0; }
	i32 GetRoundsLoaded() const override { return ammoCount; }
	i32 GetRoundCapacity() const override { return maxAmmo; }
	i32 GetAmmoDefinition() const override { return ammoRecord; }
	/** The rounds (SetAmmoCount) and the mode (SetMode) of @p previous when it is a weapon. */
	void TakeOverRounds(CWorldObject* previous) override;
	/** Sets the rounds; too few for a salvo: the owner's OnAmmoOut and RequestSupply; half or less: OnAmmoLow. */
	void SetAmmoCount(i32 count);
	/** The automatic search range in blocks: experience sight bonus + the definition's view range. */
	i32 GetSearchRange();
	/** 1 for the defence laser (kind 2). */
	i32 IsSdiLaser() const { return kind == 2 ? 1 : 0; }
	/** Recomputes the cannon type and the fire power from the definition and the ammunition. */
	void UpdateRatings();
	/** Shots per salvo by salvo rule @p rule for @p barrelCount barrels; at least one. */
	static i32 RoundsPerSalvoOf(i32 rule, i32 barrelCount);

	// Targets and modes (objects/Weapon.cpp).

	/** Attacks @p object with @p shots (-1 unlimited); @p selector -2 marks a ballistic-rocket order. */
	void SetTargetObject(CWorldObject* object, i32 shots, i32 selector);
	/** Attacks cell (@p x, @p y) of @p level. */
	void SetTargetPoint(i32 x, i32 y, i32 level, i32 shots, i32 selector);
	/** Takes @p object (or none) as the target without the order checks. */
	void SetTarget(CWorldObject* object, i32 shots);
	/** Takes a map point as the target. */
	void SetTargetPosition(const CPosition& point, i32 shots);
	/** Mode eModeOnOrder or eModeAuto; dropping the target on a change. */
	void SetMode(i32 newMode);
	/** Drops the target and cools down. */
	void StopFiring();
	/** Takes @p object as the target when the weapon has no live target. */
	void TakeTargetIfIdle(CWorldObject* object);
	/** A missile announced itself against the owner: an anti-rocket weapon without a target takes it. */
	void OnMissileLaunchedAt(CWorldObject* missile);
	/** One of this weapon's shots fired at @p target hit @p hit instead; a friendly or neutral hit ends the attack. */
	void OnShotHitOther(CWorldObject* target, CWorldObject* hit);
	/** Drops the beam shots, the target and the beam target, without a change of state. */
	void ClearTarget();
	/** The direction from the owner to @p object's nearest target point, less the mount's, in eighths of a turn. */
	i32 GetDirectionToObject(CWorldObject* object);
	/** The same toward the corner of cell (@p x, @p y). */
	i32 GetDirectionToCell(i32 x, i32 y);

	// The fire cycle (objects/WeaponFire.cpp).

	/** One aiming step toward @p point; 1 when aimed. */
	i32 AimStep(const CPosition& point);
	/** One step back to rest (elevation, launcher frames, direction); 1 when everything has arrived. */
	i32 ReturnWeaponToRest();
	/** Fires one salvo: 1 for shots that fly on their own, 0 for a beam salvo, 2 when the salvo was not fired. */
	i32 Fire();
	/** What follows a salvo: engage again, or end the attack and cool down. */
	void AfterSalvo();
	/** The automatic search for a target: every 31 ticks on a building, 41 on a unit. */
	void SearchTargets();
	/** The state steps of Update. */
	void StepCooling();
	void StepAiming();
	void StepEngaging();
	void StepBeams();
	/** Gives up an attack that took too long: reason 1 to the owner, the target dropped, back to rest. */
	void GiveUp();
	/** Tells the owner the attack ended for @p reason and cools down for 40 ticks. */
	void EndAttack(i32 reason);
	/** Takes every live beam off the map and empties the beam list; recoil and frame back to 0. */
	void ReleaseBeams();
	/** Starts a beam salvo: the beam lifetime as state ticks, the shots into the beam list. */
	void StartBeams(u16 visibility);
	/**
	 * Makes one shot of the ammunition at the muzzle of the next barrel with a muzzle flash, seen by @p visibility,
	 * meant for @p aimAt (or @p point); @p elevation below -128 takes the muzzle's. A @p traced shot is placed off the
	 * cell grid: it hits at once, so it never needs a block list. Answers the shot with its creation reference, or
	 * null.
	 */
	CWorldObject* LaunchShot(CWorldObject* aimAt, const CPosition& point, u16 visibility, i32 elevation,
							 bool traced = false);
	/**
	 * The muzzle flash of the definition at @p point (none for -1): on a flying owner an explosion that moves and
	 * turns with the owner, else one that stays where it was fired. Returns it uncounted (the map holds it), or null.
	 */
	CWorldObject* SpawnMuzzleFlash(const CPosition& point, u8 heading, u8 elevation);

	// Geometry and the line of fire (objects/WeaponLine.cpp).

	/** The point range and reachability are measured from, and the owner's heading. */
	void GetBasePoint(CPosition& out, u8& outHeading);
	/** The muzzle of barrel @p barrel (without barrel offsets unless @p withBarrel), its heading and elevation. */
	void GetMuzzle(i32 barrel, bool withBarrel, CPosition& out, u8& outHeading, u8& outElevation);
	/** Walks the line from @p from to @p to; @p out ends where it stops, @p outObject is what it hit (counted). */
	void TraceLine(const CPosition& from, const CPosition& to, CWorldObject* target, CPosition& out,
				   CWorldObject*& outObject);
	/** Whether @p target (or the point @p aimPoint when null) can be reached along the kind's trajectory: 0 or 1, the
	 * rocket test 0..2. */
	i32 TestTrajectory(CWorldObject* target, const CPosition& from, const CPosition& aimPoint);
	/**
	 * The reachability answer 0..4 for @p target (null for a point) from @p from to @p aimPoint with carrier direction
	 * @p carrierDirection; the trajectory is tested toward @p traceTo (null: the aim point). A second test with the
	 * same target, points and direction answers from the cache without tracing.
	 */
	u8 TestReach(CWorldObject* target, const CPosition& from, const CPosition& aimPoint, u8 carrierDirection,
				 const CPosition* traceTo = nullptr);
	/** TestReach without the cache. */
	u8 ReachAnswer(CWorldObject* target, const CPosition& from, const CPosition& aimPoint, u8 carrierDirection,
				   const CPosition& traceTo);
	/** The point aimed at in cell (@p x, @p y) of @p level: its centre, on the surface at the larger of terrain and
	 * standing height, on other levels at height 2048. */
	static CPosition CellAimPoint(i32 x, i32 y, i32 level);
	/** The reachability answer for @p object from the base point. */
	u8 CanHitObject(CWorldObject* object);
	/** The reachability answer for cell (@p x, @p y) of @p level. */
	u8 CanHitCell(i32 x, i32 y, i32 level);
	/** The carriers' directions above this weapon (the owner's included). */
	u8 GetCarrierDirection();
	/** The absolute direction: own direction plus every carrier's. */
	u8 GetAbsoluteDirection();
	/** 1 when the range of @p distance (flat for kinds 8 and 11, else spatial) from @p from to @p to is within
	 * GetRange() + @p slack. */
	bool InRange(const CPosition& from, const CPosition& to, i32 slack);

	// Values active objects read and write directly.

	u8 weaponFlags = 0;  ///< eWeapon bits
	i32 ammoCount = 0;   ///< rounds loaded
	i32 mode = 0;        ///< eModeOnOrder or eModeAuto
	i32 cannonType = 0;  ///< 0..14
	i32 firePower = -1;  ///< -1 none
	i32 maxAmmo = 0;     ///< capacity: most rounds the weapon holds
	i32 ammoRecord = -1; ///< ammunition definition id; -1 none
	i32 ammoPerShot = 1; ///< rounds per salvo

	// The cycle's state.

	i32 kind = 0;                   ///< weapon kind 1..14
	u8 state = eIdle;               ///< EState
	i32 countdown = 0;              ///< ticks to the next check of the current state
	u8 recoil = 0;                  ///< 0 none, 1 one pass of the animation, 3 looping while a beam fires
	i32 stateTicks = 0;             ///< ticks in the state; beam ticks left while firing a beam; cooling ticks left
	i32 reload = 0;                 ///< ticks until the next salvo may fire
	i32 selfReloadCountdown = 0;    ///< ticks until the next round is reloaded (non-finite ammunition)
	i32 barrels = 1;                ///< the definition's barrel count, at least 1
	i32 nextBarrel = 0;             ///< barrel that fires next
	u8 slotCode = 255;              ///< 2i for part slot i, 2i + 1 for its sub-part
	i32 shotsLeft = 0;              ///< shots still ordered; -1 unlimited
	i32 pointTarget = 0;            ///< 1 when the target is a map point
	u8 fireGeometry = 1;            ///< 1 direct; 2 kind 9; for rockets the rocket test's answer
	CWorldObject* target = nullptr; ///< counted
	u8 targetPointIndex = 255;      ///< which target point of the object is aimed at; 255 none
	CPosition aimPoint;             ///< the world point aimed at
	CPosition firePoint;            ///< where the last trace ended
	i32 lineClear = 0;              ///< 1 when the last trace reached the target
	u8 ownerDirection = 255;        ///< carriers' direction at the last check; 255 unset
	CPosition ownerPosition;        ///< owner position at the last check
	CPosition aimPointThen;         ///< aim point at the last check
	i32 inRange = 0;
	i32 aimed = 0;
	i32 rangeCheckDue = 1;
	CArchivedObjectArray<CWorldObject>* beams = nullptr; ///< live shots of a beam salvo; owned; null until first used
	CWorldObject* beamTarget = nullptr;                  ///< what the beam trace hit; counted
	i32 beamHitsObject = 0;
	i32 beamOnTarget = 0;
	i16 barrelHeight = 0;                 ///< height of muzzle 0 above the mount
	CWorldObject* cachedTarget = nullptr; ///< target of the last reachability test; counted
	CPosition cachedFrom;
	CPosition cachedAim;
	u8 cachedDirection = 0;
	u8 cachedAnswer = 0;
	i32 traceCount = 0; ///< traces walked so far (not saved; what the reachability cache spares)

	// Helpers shared by the weapon's files.

	/** The definition word @p index, 0 without a definition. */
	i32 Word(i32 index) const;
	/** The ammunition definition word @p index, 0 without ammunition. */
	i32 AmmoWord(i32 index) const;
	/** The owner (the first active carrier up the chain). */
	/** 30 for a weapon on a building, else 40: the countdown of searches and cooling. */
	i32 SearchPeriod() const { return (weaponFlags & eWeaponOnBuilding) ? 30 : 40; }
	/** Rounds enough for a salvo, or ammunition that is not finite. */
	bool HasAmmoForSalvo() const { return !(weaponFlags & eWeaponSupplied) || ammoCount >= ammoPerShot; }
	/** The reload after a salvo: reload time less the experience reduction. */
	i32 ReloadAfterSalvo();
	/** Leaves the attack states for eCooling (40 ticks, countdown by owner). */
	void CoolFromAttack();
	/** Ends a beam salvo that is firing (ReleaseBeams); nothing otherwise. */
	void EndBeams();
	/** 1 when @p object is alive and the weapon may attack it (anti-air, not flying, or landed). */
	bool MayAttack(CWorldObject* object) const;
	/** 1 when @p object is a unit or building of an enemy of the owner's player. */
	bool IsEnemyObject(CWorldObject* object) const;
	/** Owner direction unset, owner position taken: what a new target starts from. */
	void TakeOwnerPlace();
	/** Tells the owner the attack ended for @p reason. */
	void NotifyEndFire(i32 reason);
	/**
	 * On a launcher that shows its loaded rounds: caps the rounds at the four attachment places and makes the
	 * riding rockets match them (spent ones leave from the highest place, new ones take the first free place);
	 * nothing on other weapons.
	 */
	void ShowRockets();
};

/**
 * The designer's values of weapon definition @p definitionId with its default ammunition and no experience:
 * firepower and anti-air (1 or 0) are -1 for the kinds 2 and 9 and for kinds outside 1..14; range in cells and
 * capacity. 0 (all -1) for an unknown definition.
 */
i32 GetWeaponValues(i32 definitionId, i32& firepower, i32& range, i32& antiAir, i32& capacity);
/**
 * The weapon values the designer shows for @p design, each -1 when none: @p firepower the sum of its slots' weapons
 * (a slot's ammunition counting when it is stronger), @p range and @p antiAir the largest, @p count the sum of the
 * weapons' rounds (a sapper chassis starts with its mine count).
 */
void CalcDesignValues(const CUnitDesign& design, i32& firepower, i32& range, i32& antiAir, i32& count);
/** The first anti-missile laser among @p holder's four part slots takes @p missile unless it has a live target. */
void WarnWeaponsOfMissile(CWorldObject* holder, CWorldObject* missile);
/** @p angle rounded to the nearest eighth of a turn (a multiple of 32, modulo 256): up when its low five bits are
 * above 14. */
i32 RoundToEighth(i32 angle);
/** The heading of a step (dx, dy): 0 toward decreasing y, 64 toward increasing x. */
u8 DirectionOf(i32 dx, i32 dy);
/** The elevation of a rise @p dz over the flat distance @p flat: 64 straight up, -64 straight down. */
i8 ElevationOf(i32 dz, i32 flat);
