// The moving unit's unit-script operations: movement requests, cell and heading queries, weapons, supply, talk,
// directions, holding, and the notifications that reach its script as events.

#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/SpecialEquipment.h"
#include "objects/Weapon.h"
#include "script/ScriptInstance.h"
#include "units/MovingUnit.h"
#include "world/ArcTangentTable.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"

#include <cstdlib>

namespace
{
/** A kept place: the answer of the last GetMoveCellX, FindNearestSupplyCenter or GetRallyPointX of any moving unit.
 * Scripts run one at a time inside the tick and read the siblings right after the first call. */
struct SKeptPlace
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	// Filled by ComputeStandPoint alone; KeepCellOf leaves it as it is.
	i32 heading = 0;
};
// Three separate places, so that asking for a supply centre does not overwrite a move cell a
// script is still reading.
SKeptPlace KeptMoveCell;
SKeptPlace KeptSupplyCenter;
SKeptPlace KeptRallyPoint;

/** Building kinds. */
constexpr i32 KindSupplyCenter = CMovingUnit::eSupplyCenterKind;
constexpr i32 KindTeleport = 16;
constexpr i32 KindTunnelEntrance = 25;

/** Cell x, y and level of @p at. */
void KeepCellOf(SKeptPlace& kept, const CPosition& at)
{
	kept.x = at.x >> 8;
	kept.y = at.y >> 8;
	kept.level = at.z >> 13;
}
} // namespace

// Headings run 0 to 255: 0 points to smaller y, 64 to larger x, 128 to larger y, 192 to smaller x.
// Two equal points give 64. For dx = 100 and dy = -200 the table index is 256 * 100 / 200 = 128,
// and the heading is that entry itself.
i32 HeadingOfDelta(i32 dx, i32 dy)
{
	if (dy == 0)
	{
		return dx < 0 ? 192 : 64;
	}
	if (dx == 0)
	{
		return dy < 0 ? 0 : 128;
	}
	// Both are above zero from here on, as the axis cases have returned, so neither division can
	// be by zero.
	const i32 a = std::abs(dx);
	const i32 b = std::abs(dy);
	// T(256 b / a) below the diagonal, T(256 a / b) from it on: both indexes stay within 0..256.
	const i32 flat = b < a ? ArcTangentTable[256 * b / a] : 0;
	const i32 steep = b < a ? 0 : ArcTangentTable[256 * a / b];
	i32 heading = 0;
	if (dx > 0 && dy < 0)
	{
		heading = b < a ? 64 - flat : steep;
	}
	else if (dx > 0)
	{
		heading = b < a ? 64 + flat : 128 - steep;
	}
	else if (dy > 0)
	{
		heading = b < a ? 192 - flat : 128 + steep;
	}
	else
	{
		heading = b < a ? 192 + flat : 256 - steep;
	}
	// A steep value of 0 in the last case gives 256, which must wrap to 0.
	return heading & 255;
}

// ---- Movement requests ----

void CMovingUnit::RequestMoveCode(i32 code, i32 x, i32 y, i32 z)
{
	// Points outside the level are ignored.
	if (IsInsideLevelMap(GetLevelMap(), x, y, z))
	{
		SetUnitCommandPoint(code, x, y, z);
	}
}

// Like the requests up to StartCommand7, this only posts a code; StartMoveCommand carries it out
// and decides what the code means for fliers and ground units.
void CMovingUnit::StartCommand2(i32 x, i32 y, i32 z)
{
	RequestMoveCode(2, x, y, z);
}

void CMovingUnit::StartCommand3(i32 x, i32 y, i32 z)
{
	RequestMoveCode(3, x, y, z);
}

void CMovingUnit::StartCommand4(i32 x, i32 y, i32 z)
{
	RequestMoveCode(4, x, y, z);
}

void CMovingUnit::StartCommand5(i32 x, i32 y, i32 z)
{
	RequestMoveCode(5, x, y, z);
}

void CMovingUnit::StartCommand6(i32 x, i32 y, i32 z)
{
	RequestMoveCode(6, x, y, z);
}

void CMovingUnit::StartCommand7(i32 x, i32 y, i32 z)
{
	RequestMoveCode(7, x, y, z);
}

void CMovingUnit::StartCommand8(i32 x, i32 y, i32 z)
{
	// The 1 becomes the patience of the move.
	StartCommand8WithFlag(x, y, z, 1);
}

// StartMoveCommand hands the parameter to SetMoveTarget as patience: its low four bits count, and
// a negative value sets the separate bit.
void CMovingUnit::StartCommand8WithFlag(i32 x, i32 y, i32 z, i32 parameter)
{
	if (IsInsideLevelMap(GetLevelMap(), x, y, z))
	{
		SetUnitCommandPointParam(8, x, y, z, parameter);
	}
}

// Picks the code by what the object is. Teleports and tunnel entrances are approached at their
// anchor point with code 3, transporters with 3 or, for fliers, 5, and everything else at its own
// cell with code 2.
void CMovingUnit::MoveToObject(CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	CBuilding* building = AsBuilding(object);
	if (building && (building->buildingKind == KindTeleport || building->buildingKind == KindTunnelEntrance))
	{
		CPosition anchor;
		u8 heading = 0;
		building->GetAnchorPoint(anchor, heading);
		SetUnitCommandPoint(3, anchor.x >> 8, anchor.y >> 8, anchor.z >> 13);
		return;
	}
	const CPosition& at = object->position;
	if (IsOfClass(object, eClassTransporter))
	{
		SetUnitCommandPoint(IsFlying() ? 5 : 3, at.x >> 8, at.y >> 8, at.z >> 13);
		return;
	}
	SetUnitCommandPoint(2, at.x >> 8, at.y >> 8, at.z >> 13);
}

void CMovingUnit::StartCommand10()
{
	SetUnitCommand(10);
}

void CMovingUnit::StartCommand11()
{
	SetUnitCommand(11);
}

void CMovingUnit::StartCommand9(i32 heading)
{
	SetUnitCommandParam(9, heading);
}

void CMovingUnit::StartCommand12()
{
	SetUnitCommand(12);
}

// The base class drops the command first; the movement it started is then wound down rather than
// stopped between cells.
void CMovingUnit::ClearCommand()
{
	CScriptedUnit::ClearCommand();
	EndMovementByState();
}

// ---- Queries of the unit's place ----

i32 CMovingUnit::HasFlag1000()
{
	// Answers the flag bit itself, so a moving unit gives a nonzero value, not necessarily 1.
	return static_cast<i32>(flags & eMoving);
}

// State 4 is settling on the supply centre, state 6 the wait there.
i32 CMovingUnit::IsMoveState4Or6()
{
	return unitState == 4 || unitState == 6 ? 1 : 0;
}

// Must be called before the three getters below: it fills the kept cell they read, and the next
// call for any moving unit overwrites it.
i32 CMovingUnit::ComputeStandPoint()
{
	(void)GetStandCell(KeptMoveCell.x, KeptMoveCell.y, KeptMoveCell.level, KeptMoveCell.heading);
	KeptMoveCell.heading &= 255;
	return KeptMoveCell.x;
}

i32 CMovingUnit::GetStandPointY()
{
	return KeptMoveCell.y;
}

i32 CMovingUnit::GetStandPointZ()
{
	return KeptMoveCell.level;
}

i32 CMovingUnit::GetStandPointDirection()
{
	return KeptMoveCell.heading;
}

void CMovingUnit::SetLights(i32 mode)
{
	// Other modes are ignored; without the test the cast to u8 would turn 256 into mode 0.
	if (mode >= 0 && mode < 3)
	{
		SetLightMode(static_cast<u8>(mode));
	}
}

i32 CMovingUnit::IsCellPassable(i32 x, i32 y, i32 level)
{
	// Fliers get 1 for every cell, even one outside the grid.
	if (IsFlying())
	{
		return 1;
	}
	if (!IsGridCell(x, y, 0) || level < 0 || level > 3)
	{
		return 0;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	// Any occupant makes the cell impassable, including this unit where it holds the cell itself.
	if (GetOccupancyCode(word, level) != 0)
	{
		return 0;
	}
	i32 terrain = 0;
	if (level == 0)
	{
		terrain = static_cast<i32>(word & 0xF);
	}
	else
	{
		// Levels 1 to 3 have one bit each in the cell word, bits 19 to 21. An open cell counts as
		// terrain 0; a closed one as 15, which none of the masks below contains.
		terrain = (word & (1u << (18 + level))) ? 0 : 15;
	}
	// One bit per terrain class, tested against the classes a chassis can use: 0x00FF is 0 to 7,
	// 0x0700 is 8 to 10. Terrain 9 gives 0x0200, so kind 2 passes and the default kinds do not.
	// Kind 2 cannot enter the upper levels, as open cells there are terrain 0. Except for kind 1,
	// the answer is the matching bit and not 1.
	const u32 bit = 1u << terrain;
	switch (ChassisKind())
	{
	case 2:
		return static_cast<i32>(bit & 0x0700);
	case 1:
		return (bit & 0x00FF) || (bit & 0x0700) ? 1 : 0;
	default:
		return static_cast<i32>(bit & 0x00FF);
	}
}

// ---- Supply ----

void CMovingUnit::GoToSupplyCenter()
{
	// Asks nothing of the owner for fliers or for units without a weapon part.
	if (owner && HasWeaponPart() && !IsFlying())
	{
		(void)owner->HandToSupplyCenter(this, 1);
	}
}

void CMovingUnit::RequestSupply(i32 arg)
{
	if (!IsFlying())
	{
		CScriptedUnit::RequestSupply(arg);
	}
}

// Run this before reading the three supply centre getters. The kept cell is the landing cell and
// not the building's own position. With no centre found the unit's own cell is kept, so the
// getters still name a real place.
i32 CMovingUnit::FindSupplyCenter()
{
	CBuilding* found = AsBuilding(FindNearestOwnBuilding(KindSupplyCenter));
	if (!found)
	{
		KeepCellOf(KeptSupplyCenter, position);
		return 0;
	}
	CPosition landing;
	u8 heading = 0;
	found->GetAnchor48Cell(landing, heading);
	KeepCellOf(KeptSupplyCenter, landing);
	return 1;
}

i32 CMovingUnit::GetSupplyCenterX()
{
	return KeptSupplyCenter.x;
}

i32 CMovingUnit::GetSupplyCenterY()
{
	return KeptSupplyCenter.y;
}

i32 CMovingUnit::GetSupplyCenterZ()
{
	return KeptSupplyCenter.level;
}

// Fills the cell that the Y and Z getters read, so it has to come first. Away from a supply centre
// it gives the unit's own cell.
i32 CMovingUnit::GetExitPointX()
{
	CMapObjectHolder holder;
	CBuilding* building = AsBuilding(FindStaticObjectInCell(CellX(), CellY(), Level(), holder));
	if (building && building->buildingKind == KindSupplyCenter)
	{
		KeepCellOf(KeptRallyPoint, building->destinationPoint);
	}
	else
	{
		KeepCellOf(KeptRallyPoint, position);
	}
	return KeptRallyPoint.x;
}

i32 CMovingUnit::GetExitPointY()
{
	return KeptRallyPoint.y;
}

i32 CMovingUnit::GetExitPointZ()
{
	return KeptRallyPoint.level;
}

// ---- Weapons ----

CWorldObject* CMovingUnit::GetWeapon(i32 n)
{
	if (n < 0)
	{
		return nullptr;
	}
	// Weapons are numbered in part order, each part before the piece it carries. With a weapon in
	// the first part and another carried by the second, n = 1 passes over the first and returns
	// the carried one.
	for (CWorldObject* part : parts)
	{
		CWorldObject* carried[2] = {part, part ? part->GetPart(0) : nullptr};
		for (CWorldObject* candidate : carried)
		{
			// The countdown stands last in the condition, so only weapons use up n; empty places
			// and other parts do not.
			if (candidate && IsOfClass(candidate, eClassWeapon) && n-- == 0)
			{
				return candidate;
			}
		}
	}
	return nullptr;
}

// A weapon that is not on this unit also gives 0, the same answer as the first weapon.
i32 CMovingUnit::GetWeaponIndex(CWorldObject* weapon)
{
	for (i32 n = 0; CWorldObject* candidate = GetWeapon(n); ++n)
	{
		if (candidate == weapon)
		{
			return n;
		}
	}
	return 0;
}

i32 CMovingUnit::GetWeaponCount()
{
	i32 count = 0;
	// The numbering has no gaps, so the first index without a weapon is the count.
	while (GetWeapon(count))
	{
		++count;
	}
	return count;
}

i32 CMovingUnit::GetCannonType(i32 n)
{
	CWorldObject* weapon = GetWeapon(n);
	return weapon ? static_cast<CWeapon*>(weapon)->GetCannonType() : 0;
}

i32 CMovingUnit::GetWeaponRange(i32 n)
{
	CWorldObject* weapon = GetWeapon(n);
	// Position units to whole cells, rounded down: 1400 gives 5.
	return weapon ? static_cast<CWeapon*>(weapon)->GetFiringRange() / 256 : 0;
}

namespace
{
/** Runs @p each on weapon n of @p unit, or on every weapon for n < 0. */
template <class F>
void ForWeapons(CMovingUnit& unit, i32 n, F each)
{
	// A number that names no weapon does nothing; only a negative n reaches them all.
	if (n >= 0)
	{
		if (CWorldObject* weapon = unit.GetWeapon(n))
		{
			each(*static_cast<CWeapon*>(weapon));
		}
		return;
	}
	for (i32 i = 0; CWorldObject* weapon = unit.GetWeapon(i); ++i)
	{
		each(*static_cast<CWeapon*>(weapon));
	}
}
} // namespace

void CMovingUnit::SetWeaponMode(i32 n, i32 mode)
{
	if (mode != 0 && mode != 1)
	{
		return;
	}
	ForWeapons(*this, n, [mode](CWeapon& weapon) { weapon.SetMode(mode); });
}

i32 CMovingUnit::GetWeaponReach(i32 n)
{
	CWorldObject* weapon = GetWeapon(n);
	return weapon ? static_cast<CWeapon*>(weapon)->GetSearchRange() * 4 : 0;
}

void CMovingUnit::SetWeaponTarget(i32 n, CWorldObject* object, i32 shots)
{
	if (object)
	{
		// The weapon is also given n as the caller passed it, so one that was addressed as part of
		// the whole group receives the negative number.
		ForWeapons(*this, n, [=](CWeapon& weapon) { weapon.SetTargetObject(object, shots, n); });
	}
}

void CMovingUnit::SetWeaponTargetPoint(i32 n, i32 x, i32 y, i32 level, i32 shots)
{
	if (IsInsideLevelMap(GetLevelMap(), x, y, level))
	{
		ForWeapons(*this, n, [=](CWeapon& weapon) { weapon.SetTargetPoint(x, y, level, shots, n); });
	}
}

i32 CMovingUnit::GetWeaponHitState(i32 n, CWorldObject* object)
{
	CWorldObject* weapon = GetWeapon(n);
	return weapon && object ? static_cast<CWeapon*>(weapon)->CanHitObject(object) : 0;
}

i32 CMovingUnit::GetWeaponHitStateAt(i32 n, i32 x, i32 y, i32 level)
{
	CWorldObject* weapon = GetWeapon(n);
	if (!weapon || !IsInsideLevelMap(GetLevelMap(), x, y, level))
	{
		return 0;
	}
	return static_cast<CWeapon*>(weapon)->CanHitCell(x, y, level);
}

void CMovingUnit::StopWeapon(i32 n)
{
	ForWeapons(*this, n, [](CWeapon& weapon) { weapon.StopFiring(); });
}

namespace
{
/** Weapon n's flags AND @p bit; for n < 0, 1 when any weapon of @p unit has the bit. */
i32 WeaponFlag(CMovingUnit& unit, i32 n, u8 bit)
{
	if (n >= 0)
	{
		CWorldObject* weapon = unit.GetWeapon(n);
		// For a single weapon the answer is the masked bit, so IsWeaponFlag2 gives 2 here but 1
		// when asked about all weapons. Test for nonzero.
		return weapon ? static_cast<CWeapon*>(weapon)->weaponFlags & bit : 0;
	}
	for (i32 i = 0; CWorldObject* weapon = unit.GetWeapon(i); ++i)
	{
		if (static_cast<CWeapon*>(weapon)->weaponFlags & bit)
		{
			return 1;
		}
	}
	return 0;
}
} // namespace

i32 CMovingUnit::IsWeaponFlag1(i32 n)
{
	return WeaponFlag(*this, n, 1);
}

i32 CMovingUnit::IsWeaponFlag2(i32 n)
{
	return WeaponFlag(*this, n, 2);
}

// ---- Special equipment ----

i32 CMovingUnit::HasSpecialCapability(u32 bit)
{
	for (i32 slot = 0; slot < 4; ++slot)
	{
		CWorldObject* part = GetPart(slot);
		// Equipment may sit in the slot itself or be carried by the part there, the same two
		// places GetWeapon searches.
		for (CWorldObject* piece : {part, part ? part->GetPart(0) : nullptr})
		{
			if (IsOfClass(piece, eClassSpecialEquipment) &&
				(static_cast<CSpecialEquipment*>(piece)->capabilities & bit))
			{
				return 1;
			}
		}
	}
	return 0;
}

i32 CMovingUnit::HasEquipmentCapability1()
{
	return HasSpecialCapability(CSpecialEquipment::eBoostExperience);
}

i32 CMovingUnit::HasEquipmentCapability2()
{
	return HasSpecialCapability(CSpecialEquipment::eRadar);
}

i32 CMovingUnit::HasEquipmentCapability4()
{
	return HasSpecialCapability(CSpecialEquipment::eJammer);
}

i32 CMovingUnit::HasEquipmentCapability8()
{
	return HasSpecialCapability(CSpecialEquipment::eShadow);
}

// ---- Directions ----

i32 CMovingUnit::GetAngleToObject(CWorldObject* object)
{
	if (!object)
	{
		return 0;
	}
	// Keeps the top three bits, which rounds down to one of eight directions 32 apart: 100 becomes
	// 96.
	return HeadingOfDelta(object->position.x - position.x, object->position.y - position.y) & 0xE0;
}

i32 CMovingUnit::GetAngleToPoint(i32 x, i32 y, i32 z)
{
	if (!IsInsideLevelMap(GetLevelMap(), x, y, z))
	{
		// Also the heading towards smaller y, so a caller cannot tell a point outside the level by
		// the answer.
		return 0;
	}
	return HeadingOfDelta(x * 256 - position.x, y * 256 - position.y) & 0xE0;
}

// The result is a direction from the weapon to the object, not a yes or no; 0 also stands for no
// weapon or no object.
i32 CMovingUnit::IsWeaponTargetable(i32 n, CWorldObject* object)
{
	CWeapon* weapon = dynamic_cast<CWeapon*>(GetWeapon(n));
	return weapon && object ? weapon->GetDirectionToObject(object) : 0;
}

i32 CMovingUnit::GetWeaponAngleToPoint(i32 n, i32 x, i32 y, i32 z)
{
	CWeapon* weapon = dynamic_cast<CWeapon*>(GetWeapon(n));
	if (!weapon || !IsInsideLevelMap(GetLevelMap(), x, y, z))
	{
		return 0;
	}
	return weapon->GetDirectionToCell(x, y);
}

// ---- Holding, linking, talk ----

void CMovingUnit::SetCellHold(i32 release)
{
	if (release)
	{
		flags &= ~eNotPushable;
	}
	else
	{
		flags |= eNotPushable;
	}
	// The grid is changed only for a unit at rest on it, and for a flier only when it is down. In
	// other cases the flag alone records the hold.
	const bool onGrid = (flags & eFlagOnGrid) != 0;
	const bool settled = !IsFlying() || (flags & (eLanded | eNearGround));
	if (!onGrid || (flags & eMoving) || !settled)
	{
		return;
	}
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const u32 code = GetOccupancyCode(CellWords[CellIndex(x, y)], level);
	// Only codes 2 and 3 are exchanged, so a cell marked in some other way keeps its mark. A
	// release leaves 3 standing while eHoldsPlace still claims the cell.
	if (!release && code == 2)
	{
		SetCellOccupancy(3, x, y, level, 0);
	}
	else if (release && code == 3 && !(flags & eHoldsPlace))
	{
		SetCellOccupancy(2, x, y, level, 0);
	}
}

i32 CMovingUnit::IsNotHeld()
{
	return (flags & (eHoldsPlace | eNotPushable)) ? 0 : 1;
}

void CMovingUnit::SetLinkedObject(CWorldObject* object)
{
	// The new object is counted before the old one is released, so linking the same object again
	// cannot free it in between.
	if (object)
	{
		object->AddRef();
	}
	CWorldObject* old = boundObject;
	boundObject = object;
	if (old)
	{
		old->Release();
	}
}

void CMovingUnit::PlayTalk(i32 index)
{
	if (index >= 0 && index < 7)
	{
		CScriptedUnit::PlayTalk(index);
	}
}

// ---- Notifications ----

i32 CMovingUnit::OnAttacked()
{
	return static_cast<i32>(SendUnitScriptEvent(eEventAttacked));
}

// Scripts know weapons by number, so the pointer is translated with the numbering GetWeapon uses,
// which lets the script pass it straight back.
i32 CMovingUnit::OnAmmoLow(CWorldObject* weapon)
{
	return static_cast<i32>(SendUnitScriptEvent1(eEventAmmoLow, GetWeaponIndex(weapon)));
}

i32 CMovingUnit::OnAmmoOut(CWorldObject* weapon)
{
	return static_cast<i32>(SendUnitScriptEvent1(eEventAmmoOut, GetWeaponIndex(weapon)));
}

i32 CMovingUnit::OnWeaponTargetFound(CWorldObject* weapon, CWorldObject* target)
{
	return static_cast<i32>(SendUnitScriptEvent2(eEventTargetFound, GetWeaponIndex(weapon), target));
}

i32 CMovingUnit::OnCannonEndFire(CWorldObject* weapon, i32 reason)
{
	// The event goes directly to the script instance here, so a unit without one has to be caught
	// first.
	if (!script)
	{
		return 0;
	}
	return static_cast<i32>(SendScriptEvent2(script, eEventEndCannonFire, static_cast<u32>(GetWeaponIndex(weapon)),
											 static_cast<u32>(reason)));
}

i32 CMovingUnit::OnTaskTime(i32 ticks)
{
	return static_cast<i32>(SendUnitScriptEvent1(eEventHold, ticks));
}
