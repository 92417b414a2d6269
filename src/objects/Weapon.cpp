// The weapon: set-up from its definition, targets, modes, clean-up and the save record.
#include "objects/Weapon.h"

#include "base/Stream.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/ExperienceTable.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

#include <cmath>

CClassRegistration CWeapon::classRegistration(0x102, sizeof(CWeapon), CreateRegisteredObject<CWeapon>);

namespace
{
/** Drops the counted reference that @p holder keeps. */
void Drop(CWorldObject*& holder)
{
	// The holder is emptied before Release, so code that runs during the release never finds a
	// pointer to the departing object.
	if (CWorldObject* object = holder)
	{
		holder = nullptr;
		object->Release();
	}
}

/** Makes @p holder keep a counted reference to @p object. */
void Keep(CWorldObject*& holder, CWorldObject* object)
{
	// The new object is counted before the old one is released. If both are the same object, its
	// count therefore never falls to zero in between.
	if (object)
	{
		object->AddRef();
	}
	Drop(holder);
	holder = object;
}

/** Reads or writes a counted reference of the record; a reference read replaces (and releases) the one held. */
void RefItem(CRecordIo& io, CWorldObject*& holder)
{
	if (io.reading)
	{
		Drop(holder);
		CWorldObject* object = nullptr;
		CObjectArchive::ReadRef(io.stream, object);
		holder = object;
	}
	else
	{
		CObjectArchive::WriteRef(io.stream, holder);
	}
}

/** The weapon's 38 items, in record order. */
void WalkRecord(CWeapon& w, CRecordIo& io)
{
	// Save and Load share this walk, so its order and the width of each field are the save format.
	// Adding, moving or resizing an item changes both directions together and shifts all that
	// follows in existing saves.
	io.Value(w.state);     // 1
	io.Value(w.countdown); // 2
	// The mode is an i32 in memory but one byte in the record, so it passes through a local. When
	// writing, the assignment back changes nothing for modes 0 and 1.
	u8 mode = static_cast<u8>(w.mode);
	io.Value(mode); // 3
	w.mode = mode;
	io.Value(w.weaponFlags);         // 4
	io.Value(w.recoil);              // 5
	io.Value(w.stateTicks);          // 6
	io.Definition(w.ammoRecord);     // 7
	io.Value(w.ammoCount);           // 8
	io.Value(w.reload);              // 9
	io.Value(w.selfReloadCountdown); // 10
	io.Value(w.barrels);             // 11
	io.Value(w.ammoPerShot);         // 12
	io.Value(w.nextBarrel);          // 13
	io.Value(w.slotCode);            // 14
	io.Value(w.shotsLeft);           // 15
	io.Value(w.pointTarget);         // 16
	io.Value(w.fireGeometry);        // 17
	RefItem(io, w.target);           // 18
	io.Value(w.targetPointIndex);    // 19
	io.Point(w.aimPoint);            // 20
	io.Point(w.firePoint);           // 21
	io.Value(w.lineClear);           // 22
	io.Value(w.ownerDirection);      // 23
	io.Point(w.ownerPosition);       // 24
	io.Point(w.aimPointThen);        // 25
	io.Value(w.inRange);             // 26
	io.Value(w.aimed);               // 27
	io.Value(w.rangeCheckDue);       // 28
	io.Optional(w.beams);            // 29
	RefItem(io, w.beamTarget);       // 30
	io.Value(w.beamHitsObject);      // 31
	io.Value(w.beamOnTarget);        // 32
	io.Value(w.barrelHeight);        // 33
	RefItem(io, w.cachedTarget);     // 34
	io.Point(w.cachedFrom);          // 35
	io.Point(w.cachedAim);           // 36
	io.Value(w.cachedDirection);     // 37
	io.Value(w.cachedAnswer);        // 38
}
} // namespace

CWeapon::~CWeapon()
{
	// The beam list must still exist here, because ClearTarget looks into it for live shots; it is
	// deleted last.
	ClearTarget();
	Drop(cachedTarget);
	delete beams;
	beams = nullptr;
}

int CWeapon::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(*this, io);
	return stream.status == 0 ? 1 : 0;
}

int CWeapon::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(*this, io);
	// Values the cycle divides by or indexes with are kept in their ranges whatever the record says.
	if (barrels < 1)
	{
		barrels = 1;
	}
	if (nextBarrel < 0 || nextBarrel >= barrels)
	{
		nextBarrel = 0;
	}
	// An unknown state is reported as bad data, unlike the barrel values above, which are
	// corrected silently.
	if (state > eReturning)
	{
		io.BadData();
		state = eIdle;
	}
	kind = Word(eWordKind);
	// The capacity is not in the record: without it a loaded weapon could never be refilled.
	maxAmmo = Word(eWordCapacity);
	// The holder becomes the carrier only after this record: a look-up of the owner now would find no carrier and
	// forget the owner just read, and a game saved again would then differ from the one loaded.
	CWorldObject* const readOwner = owner;
	// The cannon type and fire power are not among the 38 items, so they are worked out again from
	// the definition and the ammunition just read.
	UpdateRatings();
	owner = readOwner;
	return stream.status == 0 ? 1 : 0;
}

i32 CWeapon::Word(i32 index) const
{
	return definition ? definition->GetWord(index) : 0;
}

i32 CWeapon::AmmoWord(i32 index) const
{
	// Both no ammunition (-1) and an id without a record end in the answer 0.
	const CParameterRecord* ammo = ammoRecord != -1 ? GetDefinitionRecord(ammoRecord) : nullptr;
	return ammo ? ammo->GetWord(index) : 0;
}

int CWeapon::InitFromDefinition(i32 id)
{
	if (!CAttachedObject::InitFromDefinition(id))
	{
		return 0;
	}
	kind = Word(eWordKind);
	// A weapon has at least one barrel: the barrel count is divided by and fired in turn.
	barrels = Word(eWordBarrels) < 1 ? 1 : Word(eWordBarrels);
	// Salvo rule 2 on one barrel would fire salvoes of no shots that use no rounds: one shot is the least.
	ammoPerShot = RoundsPerSalvoOf(Word(eWordSalvoRule), barrels);
	maxAmmo = Word(eWordCapacity);
	u8 bits = 0;
	if (kind == 2 || kind == 9)
	{
		bits |= eWeaponDefensive;
	}
	if (Word(eWordFiniteAmmo))
	{
		bits |= eWeaponSupplied;
	}
	if (Word(eWordAntiAir))
	{
		bits |= eWeaponAntiAir;
	}
	// Turning is limited to kinds 1 to 14 with three exceptions. Kind 7 turns but does not elevate
	// by the next test; kind 8 does neither.
	if (kind >= 1 && kind <= 14 && kind != 8 && kind != 11 && kind != 14)
	{
		bits |= eWeaponTurns;
	}
	if (kind != 2 && kind != 7 && kind != 8 && kind != 10 && kind != 11 && kind != 14)
	{
		bits |= eWeaponElevates;
	}
	if (Word(eWordLauncherKind) == 1)
	{
		bits |= eWeaponShowsRockets;
	}
	// This comes after the kind test because it overrules it: a launcher of kind 1 or 2 loses the
	// elevation bit whatever its weapon kind. If it does not turn either, StartAttack skips
	// aiming.
	if (Word(eWordLauncherKind) == 2 || (bits & eWeaponShowsRockets))
	{
		bits = static_cast<u8>(bits & ~eWeaponElevates);
	}
	weaponFlags = bits;
	reload = selfReloadCountdown = 0;
	inRange = aimed = lineClear = pointTarget = 0;
	recoil = 0;
	beamHitsObject = beamOnTarget = 0;
	barrelHeight = 0;
	mode = eModeOnOrder;
	rangeCheckDue = 1;
	UpdateRatings();
	return 1;
}

void CWeapon::Setup(i32 code)
{
	CAttachedObject::Setup(code);
	CActive* owner = GetActiveOwner();
	const bool onBuilding = owner && IsClassId(owner->GetTypeId(), eClassBuilding);

	// Ammunition: the newest version of the default that the owner's player has, with a full load.
	const i32 defaultAmmo = Word(eWordDefaultAmmo);
	// This stays -1 when there is no owning player, no default ammunition or no version the player
	// has. The weapon then names the default but starts empty in eNoAmmo.
	i32 available = -1;
	if (owner && owner->owner && owner->owner->player && defaultAmmo != -1)
	{
		available = owner->owner->player->technology.FindAvailableKind3(defaultAmmo);
	}
	if (available != -1)
	{
		ammoRecord = available;
		ammoCount = maxAmmo;
	}
	else
	{
		ammoRecord = defaultAmmo;
		ammoCount = 0;
		state = eNoAmmo;
	}

	// Both carrier bits are cleared first, so a weapon set up again on another carrier does not
	// keep the old one's.
	weaponFlags = static_cast<u8>(weaponFlags & ~(eWeaponOwnerFlies | eWeaponOnBuilding));
	if (owner && owner->IsFlying())
	{
		weaponFlags |= eWeaponOwnerFlies;
	}
	if (onBuilding)
	{
		SetMode(eModeAuto);
		weaponFlags |= eWeaponOnBuilding;
	}
	// Without a code and without an owner, -1 becomes 255 in the byte, the same value as the
	// field's default.
	slotCode = static_cast<u8>(code != -1 ? code : (owner ? owner->FindPartSlot(this) : -1));
	ShowRockets();
	// The weapon starts with a full reload wait, so it does not fire at once after being mounted.
	reload = ReloadAfterSalvo();
	selfReloadCountdown = Word(eWordSelfReload);

	// The model gives one angle, used on one side of the horizontal only. A limit of 30 allows -30
	// to 0 when bit 0 of the mask is set, else 0 to 30.
	const i32 limit = model ? model->GetBarrelAngle() : 0;
	if (Word(eWordPartClassMask) & 1)
	{
		highestElevation = 0;
		lowestElevation = static_cast<i8>(-limit);
	}
	else
	{
		highestElevation = static_cast<i8>(limit);
		lowestElevation = 0;
	}
	// Model coordinates are scaled by 256 to position units: a gun point at height 0.5 gives 128.
	barrelHeight = model ? static_cast<i16>(std::lround(model->GunPoints[0].z * 256.0f)) : 0;
	UpdateRatings();
}

void CWeapon::ShowRockets()
{
	if (!(weaponFlags & eWeaponShowsRockets))
	{
		return;
	}
	if (ammoCount > AttachmentCount)
	{
		ammoCount = AttachmentCount;
	}
	i32 shown = 0;
	for (i32 i = 0; i < AttachmentCount; ++i)
	{
		shown += GetAttachment(i) ? 1 : 0;
	}
	// Spent rounds leave from the highest occupied place down.
	for (i32 i = AttachmentCount - 1; i >= 0 && shown > ammoCount; --i)
	{
		// With four rockets shown and two rounds left, places 3 and 2 are emptied while 1 and 0
		// stay.
		if (GetAttachment(i))
		{
			(void)RemoveAttachments(i);
			--shown;
		}
	}
	const i32 rocketDefinition = AmmoWord(eAmmoWordShownRocket);
	const i32 rocketId = rocketDefinition != -1 ? rocketDefinition : ammoRecord;
	while (shown < ammoCount && rocketId != -1)
	{
		CPassiveObject* rocket = new CPassiveObject;
		const bool added = rocket->InitFromDefinition(rocketId) && AddAttachment(rocket, -1);
		// The creation reference is given back whether or not the rocket was added, so none is
		// left over from this loop.
		rocket->Release();
		if (!added)
		{
			// A failed rocket does not raise the shown count, so without this exit the loop would
			// never end.
			break;
		}
		++shown;
	}
}

i32 CWeapon::ReloadAfterSalvo()
{
	const i32 time = Word(eWordReloadTime);
	const i32 bonus = GetActiveOwner() ? GetActiveOwner()->GetExperienceBonus(eExperienceWeapon) : 0;
	// The reduction is cut to a whole number: a time of 50 with a bonus of 15 percent gives 50 - 7
	// = 43 ticks.
	return time - time * bonus / 100;
}

void CWeapon::ClearTarget()
{
	// The state itself is left alone, so callers can run CoolFromAttack afterwards and it still
	// recognises the attack that was going on.
	EndBeams();
	Drop(target);
	Drop(beamTarget);
	pointTarget = inRange = aimed = lineClear = 0;
	rangeCheckDue = 1;
}

void CWeapon::EndBeams()
{
	// Either sign is enough: the beam state, or shots still listed after the state has moved on.
	if (state == eFiringBeam || (beams && beams->Count() > 0))
	{
		ReleaseBeams();
	}
}

void CWeapon::CoolFromAttack()
{
	// Other states are not touched, so a weapon already cooling does not start over and an idle
	// one stays idle.
	if (state == eEngaging || state == eAiming || state == eFiringBeam)
	{
		state = eCooling;
		stateTicks = 40;
		countdown = SearchPeriod();
	}
}

bool CWeapon::MayAttack(CWorldObject* object) const
{
	// Both flags must be set together; an object with only one of them is refused.
	if (!object || (object->flags & (eFlagAttached | eFlagInitialised)) != (eFlagAttached | eFlagInitialised))
	{
		return false;
	}
	return (weaponFlags & eWeaponAntiAir) || !object->IsFlying() || object->IsLanded();
}

bool CWeapon::IsEnemyObject(CWorldObject* object) const
{
	if (!object || !IsClassId(object->GetTypeId(), eClassActive) || !GetActiveOwner())
	{
		return false;
	}
	CLevelPlayer* theirs = object->GetLevelPlayer();
	CLevelPlayer* mine = GetActiveOwner()->GetLevelPlayer();
	if (!theirs || !mine || !theirs->player || !mine->player)
	{
		return false;
	}
	// Only the own player's enemy mask counts; whether the other side regards this player as an
	// enemy is not asked.
	return (mine->player->enemyMask & theirs->player->ownBit) != 0;
}

void CWeapon::NotifyEndFire(i32 reason)
{
	if (GetActiveOwner())
	{
		GetActiveOwner()->OnCannonEndFire(this, reason);
	}
}

void CWeapon::SetTargetObject(CWorldObject* object, i32 shots, i32 selector)
{
	// Refused orders leave the present target and state as they are. Defensive kinds take no
	// orders, kind 7 refuses selector -2, and a weapon never attacks its own carrier.
	if (!object || kind == 2 || kind == 9 || (selector == -2 && kind == 7) || object == GetActiveOwner())
	{
		return;
	}
	if (!(weaponFlags & eWeaponAntiAir) && object->IsFlying() && !object->IsLanded())
	{
		return;
	}
	if (object == target)
	{
		// Repeating the order for the same target only restarts the tick count of the attack. Aim,
		// reachability and the shots left are kept, so repeated orders do not interrupt firing.
		if (state == eEngaging || state == eAiming)
		{
			stateTicks = 0;
		}
		return;
	}
	SetTarget(object, shots);
}

namespace
{
/**
 * The fire geometry for @p object (null: the aim point) and the state a weapon takes when a target is set: aiming, or
 * engaging at once when it neither turns nor elevates; short of ammunition it waits or cools down.
 */
void StartAttack(CWeapon& w, CWorldObject* object)
{
	if (w.kind == 6)
	{
		CPosition base;
		u8 heading = 0;
		w.GetBasePoint(base, heading);
		w.fireGeometry = static_cast<u8>(w.TestTrajectory(object, base, w.aimPoint));
	}
	else
	{
		w.fireGeometry = w.kind == 9 ? 2 : 1;
	}
	// The target is already stored and stays so while the weapon waits for rounds. With four
	// rounds per salvo and three loaded, an attack under way cools down, a cooling or returning
	// weapon carries on, and the others wait in eNoAmmo.
	if ((w.weaponFlags & CWeapon::eWeaponSupplied) && w.ammoCount < w.ammoPerShot)
	{
		if (w.state == CWeapon::eEngaging || w.state == CWeapon::eAiming || w.state == CWeapon::eFiringBeam)
		{
			w.CoolFromAttack();
		}
		else if (w.state != CWeapon::eCooling && w.state != CWeapon::eReturning)
		{
			w.state = CWeapon::eNoAmmo;
		}
		return;
	}
	w.stateTicks = w.countdown = 0;
	if (w.weaponFlags & (CWeapon::eWeaponTurns | CWeapon::eWeaponElevates))
	{
		w.state = CWeapon::eAiming;
	}
	else
	{
		// With nothing to turn or raise, the weapon counts as aimed from the start, but its range
		// must still be checked.
		w.state = CWeapon::eEngaging;
		w.aimed = w.rangeCheckDue = 1;
	}
}
} // namespace

void CWeapon::SetTarget(CWorldObject* object, i32 shots)
{
	// The old target is released before the new one is counted. A caller that passes the object
	// already held here needs its own reference to it.
	ClearTarget();
	Keep(target, object);
	shotsLeft = shots;
	if (!object)
	{
		CoolFromAttack();
		return;
	}
	// The owner's position must be taken first: the next call picks the target point nearest to it
	// and also fills the aim point.
	TakeOwnerPlace();
	targetPointIndex = static_cast<u8>(object->GetNearestTargetPoint(ownerPosition, aimPoint));
	aimPointThen = aimPoint;
	StartAttack(*this, object);
}

void CWeapon::SetTargetPoint(i32 x, i32 y, i32 level, i32 shots, i32 selector)
{
	if (kind == 2 || kind == 9 || (selector == -2 && kind == 7))
	{
		return;
	}
	const CPosition point = CellAimPoint(x, y, level);
	// A cell is 256 position units wide and a level 8192 high, so x 1408 lies in cell 5. An order
	// for the cell already under attack only restarts the tick count.
	if (pointTarget && (aimPoint.x >> 8) == x && (aimPoint.y >> 8) == y && (aimPoint.z >> 13) == level)
	{
		if (state == eEngaging || state == eAiming)
		{
			stateTicks = 0;
		}
		return;
	}
	SetTargetPosition(point, shots);
}

void CWeapon::SetTargetPosition(const CPosition& point, i32 shots)
{
	ClearTarget();
	pointTarget = 1;
	shotsLeft = shots;
	aimPoint = aimPointThen = point;
	targetPointIndex = 255;
	TakeOwnerPlace();
	StartAttack(*this, nullptr);
}

void CWeapon::TakeOwnerPlace()
{
	// 255 marks the direction as not yet measured. Without an owner the former position stays.
	ownerDirection = 255;
	if (GetActiveOwner())
	{
		ownerPosition = GetActiveOwner()->position;
	}
}

void CWeapon::SetMode(i32 newMode)
{
	if (kind == 2 || kind == 7 || kind == 9 || newMode == mode)
	{
		return;
	}
	mode = newMode;
	// Dropping the target moves an attacking weapon to eCooling, which is why the tests below look
	// at the state only after this call.
	SetTarget(nullptr, 0);
	if (mode == eModeAuto)
	{
		// A weapon in eNoAmmo matches neither branch and goes on waiting for rounds in the new
		// mode.
		if (state == eIdle)
		{
			state = eSearching;
			countdown = SearchPeriod();
		}
		else if (state == eCooling || state == eReturning)
		{
			countdown = SearchPeriod();
		}
	}
	else if (state == eSearching)
	{
		state = eIdle;
	}
}

void CWeapon::StopFiring()
{
	ClearTarget();
	CoolFromAttack();
}

void CWeapon::TakeTargetIfIdle(CWorldObject* object)
{
	// A target that has left the map counts as none. A map point leaves the target null, so it
	// gives way to the object as well.
	if (!target || !(target->flags & eFlagAttached))
	{
		SetTarget(object, -1);
	}
}

void WarnWeaponsOfMissile(CWorldObject* holder, CWorldObject* missile)
{
	for (i32 i = 0; holder && i < 4; ++i)
	{
		CWorldObject* part = holder->GetPart(i);
		if (IsOfClass(part, eClassWeapon) && static_cast<CWeapon*>(part)->IsSdiLaser())
		{
			static_cast<CWeapon*>(part)->TakeTargetIfIdle(missile);
			// The search ends at the first defence laser even when that one keeps its present
			// target; a second laser is not asked.
			return;
		}
	}
}

void CWeapon::OnMissileLaunchedAt(CWorldObject* missile)
{
	// The sub-part is told whatever this weapon's kind, so a defensive weapon mounted on another
	// one still gets the warning.
	if (subPart)
	{
		subPart->TrackMissile(missile);
	}
	if (kind == 9)
	{
		TakeTargetIfIdle(missile);
	}
}

void CWeapon::OnShotHitOther(CWorldObject* shotTarget, CWorldObject* hit)
{
	// Shots still flying toward an earlier target are ignored, and so are all reports while the
	// weapon attacks a map point, since the target is null then.
	if (!shotTarget || shotTarget != target)
	{
		return;
	}
	if (IsEnemyObject(hit))
	{
		return;
	}
	// The line of fire is blocked by an own or neutral object: the attack ends.
	if (cachedAnswer == eReachCanHit)
	{
		// The cache claimed that the target can be hit, which this shot disproved. Forgetting it
		// makes the next test trace the line again.
		Drop(cachedTarget);
		cachedAnswer = 0;
	}
	// The owner is told while the target and state are still those of the attack.
	NotifyEndFire(eEndNotInRange);
	ClearTarget();
	CoolFromAttack();
}

void CWeapon::ReleaseReferences()
{
	// Every pointer is null afterwards, so the destructor can repeat the same steps without
	// releasing anything twice.
	ClearTarget();
	Drop(cachedTarget);
	delete beams;
	beams = nullptr;
	CAttachedObject::ReleaseReferences();
}

void CWeapon::OnLevelRemoved(i32 level)
{
	CAttachedObject::OnLevelRemoved(level);
	// An object's level is known only through its level player; one without a level player is
	// kept.
	const auto onLevel = [level](CWorldObject* object)
	{
		CLevelPlayer* levelPlayer = object ? object->GetLevelPlayer() : nullptr;
		return levelPlayer && levelPlayer->GetLevelIndex() == level;
	};
	if (onLevel(target))
	{
		Drop(target);
	}
	if (onLevel(cachedTarget))
	{
		Drop(cachedTarget);
	}
	if (onLevel(beamTarget))
	{
		Drop(beamTarget);
	}
}

void CWeapon::OnDestroyed()
{
	ClearTarget();
	CAttachedObject::OnDestroyed();
}

i32 RoundToEighth(i32 angle)
{
	// 46 has low bits 14 and goes down to 32; 47 has 15 and goes up to 64. 250 would give 256,
	// which the last mask wraps to 0.
	return ((angle & 31) > 14 ? (angle & 0xE0) + 32 : angle & 0xE0) & 255;
}

i32 CWeapon::GetDirectionToObject(CWorldObject* object)
{
	if (!object || !GetActiveOwner())
	{
		return 0;
	}
	CPosition point;
	object->GetNearestTargetPoint(GetActiveOwner()->position, point);
	const CPosition& from = GetActiveOwner()->position;
	// The cast wraps a negative difference into the circle: heading 10 less a mount direction of
	// 20 is 246, which rounds to 0.
	return RoundToEighth(static_cast<u8>(DirectionOf(point.x - from.x, point.y - from.y) - mountRestDirection));
}

i32 CWeapon::GetDirectionToCell(i32 x, i32 y)
{
	if (!GetActiveOwner())
	{
		return 0;
	}
	const CPosition& from = GetActiveOwner()->position;
	return RoundToEighth(static_cast<u8>(DirectionOf(x * 256 - from.x, y * 256 - from.y) - mountRestDirection));
}
