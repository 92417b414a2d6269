// The weapon's per-tick cycle: aiming, searching, salvoes and their hand-over, beam upkeep and the notifications to
// the owner. The weapon's frame counter is animation[1] (the part update steps animation[0] by itself).
#include "game/Census.h"
#include "objects/Missile.h"
#include "objects/TargetedExplosion.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"

#include <cstdlib>

namespace
{
/** The height of @p point without its level bits. */
i32 Height(const CPosition& point)
{
	// The low 13 bits hold the height and the top three the level, so a z of 0x2064 gives 100;
	// comparing raw z values would mix the two.
	return point.z & 0x1FFF;
}

bool SamePoint(const CPosition& a, const CPosition& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}

/** Moves within 64 position units (y within 64 inclusive), as the engaging check tolerates. */
bool SmallMove(const CPosition& a, const CPosition& b)
{
	return std::abs(a.x - b.x) < 64 && std::abs(a.y - b.y) <= 64 && std::abs(Height(a) - Height(b)) < 64;
}

/** Drops the counted reference that @p holder keeps. */
void DropRef(CWorldObject*& holder)
{
	// The holder is cleared before the release, so code that runs during the release can no longer
	// reach the object through it.
	if (CWorldObject* object = holder)
	{
		holder = nullptr;
		object->Release();
	}
}

/** The elevation byte of a part as a signed value. */
i32 Elevation(const CWorldObject& part)
{
	// Pitch is stored unsigned: the byte 0xFB must read as -5, or a lowered barrel would compare
	// as a steeply raised one.
	return static_cast<i8>(part.pitch);
}

/** @p value kept between @p low and @p high. */
i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}
} // namespace

// Moves elevation, launcher frames and turn by one tick toward the point and answers 1 once all of
// them count as aimed. StepAiming calls it until then, StepCooling to keep following, and
// StepBeams to correct a burning beam.
i32 CWeapon::AimStep(const CPosition& point)
{
	CPosition muzzle;
	u8 heading = 0;
	u8 elevation = 0;
	GetMuzzle(0, false, muzzle, heading, elevation);
	const i32 flat = OctagonalLength(point.x - muzzle.x, point.y - muzzle.y);
	const i32 wanted = ElevationOf(Height(point) - Height(muzzle), flat);
	const i32 low = lowestElevation;
	const i32 high = highestElevation;
	const i32 step = elevationStep;
	const i32 current = Elevation(*this);
	bool elevationAimed = true;
	if (kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 12 || kind == 13)
	{
		if (weaponFlags & eWeaponElevates)
		{
			if (std::abs(current - wanted) <= step)
			{
				pitch = static_cast<u8>(Clamp(wanted, low, high));
			}
			else
			{
				const i32 next = current + (wanted > current ? step : -step);
				pitch = static_cast<u8>(Clamp(next, low, high));
				const i32 limit = next > high ? high : (next < low ? low : 0x7FFF);
				// The mounting has run into its limit. With a pitch of 30 at a highest elevation
				// of 30, a step of 5 and a wanted 40, next is 35 and the limit 30 misses by 10:
				// aimed only if the tolerance is at least 10. A step that ends inside the range is
				// never aimed yet.
				elevationAimed = limit != 0x7FFF && std::abs(limit - wanted) <= Word(eWordElevationTolerance);
			}
		}
	}
	else if ((kind == 6 || kind == 9) && (weaponFlags & eWeaponElevates))
	{
		// Only fire geometry 1 follows the target's elevation. The others go to one end of the
		// range, the lowest for a flying owner and the highest otherwise, whatever the target's
		// height.
		const i32 target =
			fireGeometry == 1 ? Clamp(wanted, low, high) : ((weaponFlags & eWeaponOwnerFlies) ? low : high);
		// With a step of 0 the comparison uses 1, so only an exact match counts as reached.
		if (std::abs(current - target) < (step > 0 ? step : 1))
		{
			pitch = static_cast<u8>(target);
		}
		else
		{
			const i32 next = current + (target > current ? step : -step);
			pitch = static_cast<u8>(Clamp(next, low, high));
			elevationAimed = next >= high || next <= low;
		}
	}
	// A launcher that shows rockets plays its model forward one frame per tick and is not aimed
	// before the last frame. From then on the fixed elevation replaces whatever pitch was worked
	// out above.
	if (weaponFlags & eWeaponShowsRockets)
	{
		const i32 last = model ? model->GetFrameCount() - 1 : 0;
		if (animation[1] < last)
		{
			++animation[1];
			elevationAimed = false;
		}
		else
		{
			pitch = static_cast<u8>(Word(eWordFixedElevation));
		}
	}
	bool turnAimed = true;
	if (weaponFlags & eWeaponTurns)
	{
		const u8 want = DirectionOf(point.x - muzzle.x, point.y - muzzle.y);
		turnAimed = TurnToward(GetAbsoluteDirection(), want) != 0;
		if (!turnAimed && !fullCircle)
		{
			// Stopped at the edge of the arc: aimed when the target lies beyond it by no more than the tolerance.
			const i32 offset = static_cast<i8>(static_cast<u8>(direction - static_cast<u8>(mountRestDirection)));
			const i32 beyond = static_cast<i8>(static_cast<u8>(want - GetAbsoluteDirection()));
			// The signs must agree: at the right-hand stop, a target 5 further right is accepted
			// with a tolerance of 5, while one to the left means the mounting still has to turn
			// back.
			if (std::abs(offset) == halfRange && (offset > 0) == (beyond > 0) &&
				std::abs(beyond) <= Word(eWordTurnTolerance))
			{
				turnAimed = true;
			}
		}
	}
	return elevationAimed && turnAimed ? 1 : 0;
}

// Undoes AimStep by one tick: pitch toward level, launcher frames back to 0 and the mounting to
// its rest direction, all in the same tick. Answers 1 only when nothing is left to move.
i32 CWeapon::ReturnWeaponToRest()
{
	bool arrived = true;
	const i32 current = Elevation(*this);
	if (current != 0)
	{
		if (std::abs(current) <= elevationStep)
		{
			pitch = static_cast<u8>(Clamp(0, lowestElevation, highestElevation));
		}
		else
		{
			pitch = static_cast<u8>(current + (current > 0 ? -elevationStep : elevationStep));
		}
		// Arrival is measured against level as clamped to the mounting's range, so a weapon that
		// cannot reach 0 still finishes.
		arrived = pitch == static_cast<u8>(Clamp(0, lowestElevation, highestElevation));
	}
	if ((weaponFlags & eWeaponShowsRockets) && animation[1] > 0)
	{
		--animation[1];
		arrived = false;
	}
	if ((weaponFlags & eWeaponTurns) && !ReturnToRest())
	{
		arrived = false;
	}
	return arrived ? 1 : 0;
}

// Reload, self-reload and recoil run in every state, before the state's own step, so a step sees
// counters already advanced for this tick.
i32 CWeapon::Update(i32 tickFlags)
{
	if (!CAttachedObject::Update(tickFlags))
	{
		return 0;
	}
	if (reload > 0)
	{
		--reload;
	}
	if (!(weaponFlags & eWeaponSupplied) && ammoCount < maxAmmo)
	{
		// A weapon without supply makes one round per self-reload period: with a period of 100 the
		// round arrives on the 100th tick. The count is raised directly, so the owner gets no
		// ammunition notice.
		if (--selfReloadCountdown < 1)
		{
			++ammoCount;
			ShowRockets();
			selfReloadCountdown = Word(eWordSelfReload);
		}
	}
	if (recoil)
	{
		const i32 last = model ? model->GetFrameCount() - 1 : 0;
		if (animation[1] < last)
		{
			++animation[1];
		}
		else
		{
			animation[1] = 0;
			// Recoil 3 repeats its frames for as long as a beam burns, until ReleaseBeams clears
			// it; other values play through once.
			if (recoil != 3)
			{
				recoil = 0;
			}
		}
	}
	switch (state)
	{
	case eSearching:
		SearchTargets();
		break;
	case eCooling:
		StepCooling();
		break;
	case eReturning:
		if (ReturnWeaponToRest())
		{
			// Only a supplied weapon enters the no-ammunition state, which SetAmmo ends; one that
			// reloads itself goes on searching or idling while its rounds grow.
			const bool shortOfAmmo = (weaponFlags & eWeaponSupplied) && ammoCount < ammoPerShot;
			state = shortOfAmmo ? eNoAmmo : (mode == eModeAuto ? eSearching : eIdle);
		}
		else if (mode == eModeAuto && HasAmmoForSalvo())
		{
			SearchTargets();
		}
		break;
	case eAiming:
		StepAiming();
		break;
	case eEngaging:
		StepEngaging();
		break;
	case eFiringBeam:
		StepBeams();
		break;
	default:
		break;
	}
	return 1;
}

void CWeapon::StepCooling()
{
	--stateTicks;
	// EndAttack starts this count at 40, so the weapon follows the old aim point for 19 ticks (39
	// down to 21), then holds still until 0 sends it back to rest.
	if (stateTicks > 20)
	{
		(void)AimStep(aimPoint);
	}
	if (stateTicks <= 0)
	{
		state = eReturning;
		return;
	}
	if (mode == eModeAuto && HasAmmoForSalvo())
	{
		SearchTargets();
	}
}

// Ends an attack that took too long. Unlike EndAttack it skips cooling and goes straight back to
// rest, and the owner is notified while the target is still held.
void CWeapon::GiveUp()
{
	NotifyEndFire(eEndNotInRange);
	pointTarget = 0;
	DropRef(target);
	state = eReturning;
}

// Leaves the target reference alone: callers drop it themselves, or keep it as AfterSalvo does for
// an ordered weapon that ran dry.
void CWeapon::EndAttack(i32 reason)
{
	NotifyEndFire(reason);
	state = eCooling;
	stateTicks = 40;
	countdown = SearchPeriod();
}

// Turns the weapon every tick but checks target and time limit only on every 11th: a countdown of
// 10 passes ten ticks before it is below 1 again. Between checks it aims at the stored point.
void CWeapon::StepAiming()
{
	++stateTicks;
	const bool check = countdown < 1;
	--countdown;
	if (check)
	{
		countdown = 10;
		if (stateTicks > (mode == eModeAuto ? 100 : 200))
		{
			GiveUp();
			return;
		}
		if (!pointTarget)
		{
			if (!MayAttack(target))
			{
				EndAttack(eEndNoTarget);
				DropRef(target);
				return;
			}
			// These values are the baseline against which StepEngaging later measures movement.
			ownerPosition = GetActiveOwner() ? GetActiveOwner()->position : position;
			ownerDirection = GetCarrierDirection();
			targetPointIndex = static_cast<u8>(target->GetNearestTargetPoint(ownerPosition, aimPoint));
			aimPointThen = aimPoint;
		}
	}
	// While the weapon is off its aim, an earlier line trace no longer holds; Fire traces again
	// when this flag is 0.
	if (!aimed)
	{
		lineClear = 0;
	}
	aimed = AimStep(aimPoint);
	if (aimed)
	{
		inRange = 0;
		// A countdown of 0 makes StepEngaging do its check on the very next tick. The tick count
		// is not reset, so aiming and engaging share one time limit.
		countdown = 0;
		state = eEngaging;
		rangeCheckDue = 1;
	}
}

void CWeapon::StepEngaging()
{
	++stateTicks;
	const bool check = countdown < 1;
	--countdown;
	if (!check)
	{
		return;
	}
	countdown = 10;
	// The self-reload period is added so that a weapon waiting for its next round does not give up
	// early: 100 ticks become 160 with a period of 60.
	if (stateTicks > (mode == eModeAuto ? 100 : 200) + Word(eWordSelfReload))
	{
		GiveUp();
		return;
	}
	if (!pointTarget && !MayAttack(target))
	{
		EndAttack(eEndNoTarget);
		DropRef(target);
		return;
	}
	const CPosition nowOwner = GetActiveOwner() ? GetActiveOwner()->position : position;
	const u8 nowDirection = GetCarrierDirection();
	CPosition nowAim = aimPoint;
	u8 nowIndex = targetPointIndex;
	if (!pointTarget)
	{
		nowIndex = static_cast<u8>(target->GetNearestTargetPoint(nowOwner, nowAim));
	}
	// Small moves keep the aim and only ask for a new range check. The baseline is not moved
	// along, so slow drift adds up until it exceeds the tolerance and forces a new aim.
	if (nowDirection == ownerDirection && SmallMove(nowOwner, ownerPosition) && SmallMove(nowAim, aimPointThen))
	{
		if (!SamePoint(nowOwner, ownerPosition) || !SamePoint(nowAim, aimPointThen))
		{
			rangeCheckDue = 1;
		}
	}
	else
	{
		ownerPosition = nowOwner;
		ownerDirection = nowDirection;
		aimPoint = aimPointThen = nowAim;
		targetPointIndex = nowIndex;
		// A weapon that can move goes back to aiming; a fixed one stays engaged and merely needs
		// its line and range tested again.
		if (weaponFlags & (eWeaponTurns | eWeaponElevates))
		{
			state = eAiming;
			aimed = 0;
			countdown = 10;
			return;
		}
		lineClear = 0;
		rangeCheckDue = 1;
	}
	if (rangeCheckDue)
	{
		inRange = InRange(nowOwner, aimPoint, 128) ? 1 : 0;
		rangeCheckDue = 0;
	}
	// Not ready yet: the state stays, and the next try comes with the next check, so shots leave
	// on check ticks only.
	if (!inRange || !aimed || reload != 0 || ammoCount < ammoPerShot)
	{
		return;
	}
	// Fire answers 2 when the shot is refused, 1 when the shots are away and 0 when beams now burn
	// and StepBeams must take over. Ammunition is charged only for 1 and 0.
	const i32 fired = Fire();
	if (fired == 2)
	{
		if (cachedAnswer == eReachCanHit)
		{
			DropRef(cachedTarget);
			cachedAnswer = 0;
		}
		NotifyEndFire(eEndNotInRange);
		shotsLeft = 0;
		DropRef(target);
		EndAttack(eEndNoTarget);
		return;
	}
	// A count of -1 means no limit and must stay -1, since AfterSalvo ends the attack at 0.
	if (shotsLeft != -1)
	{
		--shotsLeft;
	}
	ammoCount -= ammoPerShot;
	ShowRockets(); // every shot of the salvo leaves a place of the launcher empty
	reload = ReloadAfterSalvo();
	const i32 frames = model ? model->GetFrameCount() : 1;
	// Launchers get no recoil because animation[1] already holds their unfolding frame, which
	// AimStep and ReturnWeaponToRest step.
	recoil = frames < 2 || (weaponFlags & eWeaponShowsRockets) ? 0 : (fired == 0 ? 3 : 1);
	SetChangeFlagsNow(1);
	if ((weaponFlags & eWeaponSupplied) && GetActiveOwner())
	{
		const i32 half = maxAmmo / 2;
		if (ammoCount < ammoPerShot)
		{
			GetActiveOwner()->OnAmmoOut(this);
			GetActiveOwner()->RequestSupply(0);
		}
		else if (half >= ammoCount && ammoCount > half - ammoPerShot)
		{
			GetActiveOwner()->OnAmmoLow(this);
		}
	}
	if (fired == 1)
	{
		AfterSalvo();
		return;
	}
	ownerPosition = nowOwner;
	aimPointThen = beamHitsObject ? aimPoint : firePoint;
	state = eFiringBeam;
}

// Decides after a salvo or a finished beam whether the attack goes on. It does while shots,
// ammunition and a valid target (or point) remain; the enemy test is repeated because the target
// may have changed since.
void CWeapon::AfterSalvo()
{
	const auto engageAgain = [this]()
	{
		countdown = 10;
		stateTicks = 0;
		state = aimed ? eEngaging : eAiming;
	};
	if (pointTarget)
	{
		i32 reason = -1;
		if (shotsLeft == 0)
		{
			reason = eEndNoTarget;
		}
		else if (!HasAmmoForSalvo())
		{
			reason = eEndNoAmmo;
		}
		if (reason < 0)
		{
			engageAgain();
			return;
		}
		pointTarget = 0;
		DropRef(target);
		EndAttack(reason);
		return;
	}
	i32 reason = eEndNoTarget;
	if (target && (target->flags & eFlagAttached) && IsEnemyObject(target) && shotsLeft != 0)
	{
		if (HasAmmoForSalvo())
		{
			engageAgain();
			return;
		}
		// Out of ammunition: a weapon on order keeps its target for the next load.
		if (mode == eModeAuto)
		{
			DropRef(target);
		}
		reason = eEndNoAmmo;
	}
	else
	{
		DropRef(target);
	}
	EndAttack(reason);
}

// One tick of a burning beam. Fire left the beam's lifetime in stateTicks, so 40 gives 40 burning
// ticks and the next call ends it. The reload starts only then, which is why Firepower counts
// lifetime plus reload as one cycle.
void CWeapon::StepBeams()
{
	const i32 left = stateTicks--;
	if (left <= 0)
	{
		ReleaseBeams();
		reload = ReloadAfterSalvo();
		AfterSalvo();
		return;
	}
	const u8 nowDirection = GetCarrierDirection();
	if (nowDirection != ownerDirection)
	{
		ownerDirection = nowDirection;
		aimed = 0;
	}
	const CPosition nowOwner = GetActiveOwner() ? GetActiveOwner()->position : position;
	const bool ownerMoved = !SamePoint(nowOwner, ownerPosition);
	if (ownerMoved)
	{
		ownerPosition = nowOwner;
		inRange = aimed = lineClear = 0;
	}
	bool targetMoved = false;
	if (!pointTarget && beamHitsObject)
	{
		if (beamTarget && (beamTarget->flags & eFlagAttached))
		{
			CPosition point;
			beamTarget->GetTargetPoint(targetPointIndex, point);
			if (!SamePoint(point, aimPoint))
			{
				aimPoint = point;
				inRange = aimed = lineClear = 0;
				targetMoved = true;
			}
		}
		else
		{
			// The object struck is gone: the beam burns on where it points for its remaining time
			// instead of ending early.
			inRange = aimed = 1;
			lineClear = 0;
			beamOnTarget = 0;
		}
	}
	if (!inRange)
	{
		inRange = InRange(nowOwner, aimPoint, 128) ? 1 : 0;
		// A beam that struck something other than its target does not follow that object when it
		// moves; clearing this ends the beam below.
		if (targetMoved && beamHitsObject && !beamOnTarget)
		{
			inRange = 0;
		}
	}
	if (!aimed)
	{
		aimed = AimStep(aimPoint);
	}
	if (!inRange || !aimed)
	{
		// The beam lost its target: it ends at once and the unused beam time shortens the reload.
		ReleaseBeams();
		// With a reload of 60 and 15 beam ticks left, 45 remain; the result never drops below 0.
		const i32 shortened = ReloadAfterSalvo() - left;
		reload = shortened < 0 ? 0 : shortened;
		AfterSalvo();
		return;
	}
	if (ownerMoved && beams)
	{
		i32 index = 0;
		for (i32 i = 0; i < beams->Count(); ++i)
		{
			CMissile* beam = dynamic_cast<CMissile*>((*beams)[i]);
			if (!beam || !(beam->flags & eFlagAttached))
			{
				continue;
			}
			CPosition muzzle;
			u8 heading = 0;
			u8 elevation = 0;
			GetMuzzle((ammoPerShot + nextBarrel + index) % barrels, true, muzzle, heading, elevation);
			beam->MoveWithLauncher(muzzle, heading, elevation, 0);
			if (beamHitsObject)
			{
				beam->TrackTarget();
			}
			++index;
		}
	}
}

// The beams leave the map before the list is emptied, since the list is the weapon's only hold on
// them. Clearing recoil also stops the repeating beam animation.
void CWeapon::ReleaseBeams()
{
	if (beams)
	{
		for (CWorldObject* beam : *beams)
		{
			if (beam && (beam->flags & eFlagOnGrid))
			{
				beam->RemoveFromMap(0);
			}
		}
		beams->SetSize(0);
	}
	recoil = 0;
	animation[1] = 0;
}

// Creates one shot at the next barrel and hands its creation reference to the caller, who must
// release it or store it. On null nothing was launched and the barrel does not advance.
CWorldObject* CWeapon::LaunchShot(CWorldObject* aimAt, const CPosition& point, u16 visibility, i32 elevation,
								  bool traced)
{
	CWorldObject* shot = CWorldObject::CreateObjectForDefinition(ammoRecord);
	if (!shot)
	{
		return nullptr;
	}
	CMissile* missile = dynamic_cast<CMissile*>(shot);
	Census(ECensus::eTowerShot, 0, IsOfClass(GetActiveOwner(), eClassBuilding));
	if (CMapObject* mapObject = dynamic_cast<CMapObject*>(shot))
	{
		mapObject->SetVisibilityMask(visibility);
	}
	if (missile)
	{
		CActive* owner = GetActiveOwner();
		// Experience adds a percentage of the ammunition's damage, the weapon a flat bonus: damage
		// 200 at 15 percent with a bonus of 10 gives 40 extra.
		const i32 extraDamage =
			(owner ? AmmoWord(eAmmoWordDamage) * owner->GetExperienceBonus(2) / 100 : 0) + Word(eWordDamageBonus);
		const i32 extraRange = (owner ? owner->GetExperienceBonus(5) : 0) + Word(eWordRange);
		missile->Launch(extraDamage, extraRange, owner, slotCode, 0);
	}
	CPosition muzzle;
	u8 heading = 0;
	u8 muzzleElevation = 0;
	GetMuzzle(nextBarrel, true, muzzle, heading, muzzleElevation);
	// Values below -128 ask for the muzzle's own elevation. The test must precede the cast, which
	// would turn -129 into 127.
	const u8 shotElevation = static_cast<u8>(elevation < -128 ? muzzleElevation : elevation);
	if (traced && missile)
	{
		missile->SetPlacement(muzzle, heading, shotElevation, 0);
	}
	else
	{
		(void)shot->SetPosition(muzzle, heading, shotElevation, 0, 1);
	}
	SpawnMuzzleFlash(muzzle, heading, muzzleElevation);
	if (missile)
	{
		if (aimAt)
		{
			missile->SetTargetObject(aimAt, 0);
		}
		else
		{
			missile->SetTargetPoint(point);
		}
	}
	nextBarrel = (nextBarrel + 1) % barrels;
	return shot;
}

// The answer is a borrowed pointer, or null if the flash did not end up attached; the creation
// reference is already released, so callers must not release it again.
CWorldObject* CWeapon::SpawnMuzzleFlash(const CPosition& point, u8 heading, u8 elevation)
{
	const i32 effect = Word(eWordMuzzleEffect);
	if (effect <= 0)
	{
		return nullptr;
	}
	CActive* carrier = GetActiveOwner();
	CWorldObject* flash = nullptr;
	if ((weaponFlags & eWeaponOwnerFlies) && carrier)
	{
		// A flying carrier outruns a flash left in the air: the flash rides with it, turning as it turns.
		CTargetedExplosion* riding = new CTargetedExplosion;
		if (!riding->InitFromDefinition(effect))
		{
			riding->Release();
			return nullptr;
		}
		flash = riding;
	}
	else
	{
		flash = CWorldObject::CreateObjectForDefinition(effect);
		if (!flash)
		{
			return nullptr;
		}
	}
	if (CMapObject* mapObject = dynamic_cast<CMapObject*>(flash))
	{
		mapObject->SetVisibilityMask(GetVisibilityMask());
	}
	(void)flash->SetPosition(point, heading, elevation, 0, 1);
	if (CTargetedExplosion* riding = dynamic_cast<CTargetedExplosion*>(flash))
	{
		riding->Attach(carrier, 1);
	}
	if (CExplosion* explosion = dynamic_cast<CExplosion*>(flash))
	{
		explosion->MarkExplosionCells();
	}
	// The flag is read before the release, which may destroy the flash.
	CWorldObject* const placed = (flash->flags & eFlagAttached) ? flash : nullptr;
	flash->Release();
	return placed;
}

namespace
{
/** Pulls @p end back along the line from @p from to the distance @p range; 1 when it was farther. */
bool PullBack(const CPosition& from, CPosition& end, i32 range)
{
	const i32 dx = end.x - from.x;
	const i32 dy = end.y - from.y;
	const i32 dz = Height(end) - Height(from);
	const i32 length = OctagonalLength3(dx, dy, dz);
	if (length <= range || length == 0)
	{
		return false;
	}
	// With a length of 800 and a range of 600, 1000 to 1800 is cut to 1600. The product needs 64
	// bits: 50000 times 51200 already exceeds a signed 32-bit value.
	end.x = static_cast<u16>(from.x + static_cast<i64>(dx) * range / length);
	end.y = static_cast<u16>(from.y + static_cast<i64>(dy) * range / length);
	// The end takes the level bits of the start and only its height is scaled, so the height
	// cannot spill into the level.
	end.z = static_cast<u16>((from.z & 0xE000) | ((Height(from) + static_cast<i64>(dz) * range / length) & 0x1FFF));
	return true;
}
} // namespace

// Kinds 6 and up launch without tracing a line, 4 and 5 trace and then launch, 2 puts its beam on
// the target untraced, and 1 and 3 trace for beams. A clear line found earlier is reused until an
// aiming step resets it.
i32 CWeapon::Fire()
{
	stateTicks = 0;
	if (ammoRecord == -1 || kind < 1 || kind > 14)
	{
		return 2;
	}
	const u16 ownMask = GetVisibilityMask();
	const u16 targetMask = target ? target->GetVisibilityMask() : 0;
	CPosition base;
	u8 heading = 0;
	GetBasePoint(base, heading);
	if (kind >= 6)
	{
		u16 mask = ownMask | targetMask;
		if (pointTarget)
		{
			const i32 x = aimPoint.x >> 8;
			const i32 y = aimPoint.y >> 8;
			if (x >= 0 && x < 256 && y >= 0 && y < 256)
			{
				mask |= BlockPlayerMasks[BlockIndexOfCell(x, y)];
			}
		}
		for (i32 i = 0; i < ammoPerShot; ++i)
		{
			const i32 elevation = kind == 10 ? static_cast<i8>(Word(eWordFixedElevation)) : -129;
			if (CWorldObject* shot = LaunchShot(target, aimPoint, mask, elevation))
			{
				shot->Release();
			}
		}
		return 1;
	}
	if (kind == 4 || kind == 5)
	{
		CWorldObject* hit = target;
		if (!lineClear)
		{
			CPosition to = aimPoint;
			if (target)
			{
				target->GetTopPosition(to);
			}
			CPosition end;
			hit = nullptr;
			TraceLine(base, to, target, end, hit);
			firePoint = target && hit == target ? aimPoint : end;
			lineClear = target && hit == target ? 1 : 0;
			if (PullBack(base, firePoint, GetRange()))
			{
				lineClear = 0;
			}
			// Refuses the salvo when the target is blocked by anything but an enemy, or when the
			// line meets nothing.
			if (target && !lineClear && (!hit || !IsEnemyObject(hit)))
			{
				return 2;
			}
		}
		// Shots go for the target on a clear line, otherwise for the enemy in the way, otherwise
		// just to the fire point.
		CWorldObject* aimAt = lineClear ? target : (hit && IsEnemyObject(hit) ? hit : nullptr);
		for (i32 i = 0; i < ammoPerShot; ++i)
		{
			if (CWorldObject* shot = LaunchShot(aimAt, firePoint, ownMask | targetMask, -129, true))
			{
				shot->Release();
			}
		}
		return 1;
	}
	if (kind == 2)
	{
		if (!target)
		{
			return 1;
		}
		// The new reference is taken before the old one is released, because both may be the same
		// object.
		CWorldObject* previous = beamTarget;
		target->AddRef();
		beamTarget = target;
		if (previous)
		{
			previous->Release();
		}
		beamHitsObject = beamOnTarget = 1;
		StartBeams(ownMask | targetMask);
		return 0;
	}
	// Beams (kinds 1 and 3).
	if (!lineClear)
	{
		CPosition to = aimPoint;
		if (kind == 3 && target)
		{
			target->GetTopPosition(to);
		}
		CPosition end;
		CWorldObject* hit = nullptr;
		TraceLine(base, to, target, end, hit);
		if (hit)
		{
			hit->AddRef();
		}
		DropRef(beamTarget);
		beamTarget = hit;
		firePoint = end;
		beamHitsObject = hit ? 1 : 0;
		beamOnTarget = hit && hit == target ? 1 : 0;
		lineClear = beamOnTarget;
		// Beyond the weapon's range the beam ends short and counts as striking nothing, even if
		// the trace had met the target.
		if (PullBack(base, firePoint, GetRange()))
		{
			lineClear = beamHitsObject = beamOnTarget = 0;
		}
	}
	if (target && !beamOnTarget && !IsEnemyObject(beamTarget))
	{
		return 2;
	}
	StartBeams(ownMask | targetMask);
	return 0;
}

void CWeapon::StartBeams(u16 visibility)
{
	if (!beams)
	{
		beams = new CArchivedObjectArray<CWorldObject>;
	}
	// Replaces the 0 that Fire set on entry; from here StepBeams counts it down.
	stateTicks = AmmoWord(eAmmoWordBeamLifetime);
	for (i32 i = 0; i < ammoPerShot; ++i)
	{
		if (CWorldObject* shot = LaunchShot(beamHitsObject ? beamTarget : nullptr, firePoint, visibility, -129))
		{
			beams->Add(shot); // the list takes over the creation reference
		}
	}
}

// Shared by searching, cooling and returning, so a new target can interrupt the way back to rest.
// The countdown limits how often the map is searched.
void CWeapon::SearchTargets()
{
	if (countdown > 0)
	{
		--countdown;
		return;
	}
	countdown = SearchPeriod();
	CActive* owner = GetActiveOwner();
	if (!owner)
	{
		return;
	}
	const i32 kinds = (weaponFlags & eWeaponAntiAir) ? 15 : 13;
	const i32 range = GetSearchRange();
	if (!(weaponFlags & eWeaponOnBuilding))
	{
		// The search answers a reference of the caller's own; the target keeps one of its own.
		CWorldObject* found = owner->FindNearestEnemyOfKinds(kinds, range);
		// The owner is asked first and a nonzero answer keeps the weapon from taking the target
		// itself; only then is the reach tested.
		if (found && !owner->OnWeaponTargetFound(this, found) && CanHitObject(found) == eReachCanHit)
		{
			SetTarget(found, -1);
		}
		if (found)
		{
			found->Release();
		}
		return;
	}
	// Buildings test the candidates nearest first and take the first they can hit.
	owner->FindObjectsInRange(kinds, 1, 15, range);
	owner->SortSearchResults();
	owner->FirstSearchResult();
	while (CWorldObject* candidate = owner->NextSearchResult())
	{
		if (CanHitObject(candidate) == eReachCanHit)
		{
			SetTarget(candidate, -1);
			break;
		}
	}
	// The results are kept in the owner, so they are cleared on both ways out of the loop.
	owner->ClearSearchResults();
}
