/** @file
 * The moving unit's requests and commands: move targets, stand cells, turning and settling, the per-tick state machine.
 */
#include "buildings/Building.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

// Turns move, turn and settle requests into a packed goal and drives the unit towards it tick by
// tick. RunCommandCode hands codes 2 to 12 to StartMoveCommand, which writes the goal through
// SetMoveTarget and picks a unitState. MoveStep then acts on that state: 2 and 3 travel, 4 settles
// on a supply centre and leads to the wait in 6, 5 and 7 wind down to idle 0. A new step begins
// once the running one has ended, so a new goal does not tear a unit out from between two cells.
void CMovingUnit::SetMoveTarget(i32 x, i32 y, i32 levelOrBand, i32 heading, i32 requestFlags, i32 patience)
{
	const bool flying = IsFlying() != 0;
	// A negative x means "stay here": the unit's own cell is the goal. A ground unit's level
	// argument is replaced too, while a flier keeps the band it was given.
	if (x < 0)
	{
		x = CellX();
		y = CellY();
		if (!flying)
		{
			levelOrBand = Level();
		}
	}
	// Checked before the casts to u8 below; a cell off the grid leaves the old goal untouched.
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	targetX = static_cast<u8>(x);
	targetY = static_cast<u8>(y);
	u16 f = static_cast<u16>(targetFlags & 1); // the planned goal's level stays
	// Only the upper four bits of the heading fit, so 100 (0x64) is stored as 0x60, and 255 as
	// 0xF0.
	f = static_cast<u16>(f | ((heading & 0xF0) << 0));
	if (flying)
	{
		// A flier's band takes bits 0 and 1, overwriting the bit kept above. A ground unit's level
		// goes into bit 1 alone.
		f = static_cast<u16>((f & ~3u) | (static_cast<u32>(levelOrBand < 0 ? 0 : levelOrBand) & 3));
	}
	else if (levelOrBand != 0)
	{
		f |= 2;
	}
	if (requestFlags & 4)
	{
		f |= 4;
	}
	if (requestFlags & 8)
	{
		f |= 8;
	}
	if (requestFlags & 2)
	{
		f |= 0x100;
	}
	if (requestFlags & 1)
	{
		f |= 0x200;
	}
	// Negative patience sets its own bit; otherwise the low four bits are stored, so 20 would
	// become 4.
	if (patience < 0)
	{
		f |= 0x800;
	}
	else
	{
		f = static_cast<u16>(f | ((patience & 15) << 12));
	}
	targetFlags = f;
	// With all five deltas at zero no motion is under way, so one tick is put on the counter. A
	// step in progress keeps its own count.
	if (stepDx == 0 && stepDy == 0 && stepDz == 0 && stepDHeading == 0 && stepDFrame == 0)
	{
		stepLeft = 1;
	}
}

i32 CMovingUnit::GetStandCell(i32& x, i32& y, i32& level, i32& heading)
{
	x = CellX();
	y = CellY();
	level = Level();
	heading = direction;
	if (!(flags & eEntering))
	{
		return 0;
	}
	// A ground unit still turning on the spot has not left its cell. It reports that cell, and the
	// 1 tells SnapToStandCell that the cell ahead can be given up.
	if (!IsFlying() && stepCurve == 255 && stepDHeading != 0 && stepDx == 0 && stepDy == 0 &&
		!(flags & (ePushed | ePushedWaiting)))
	{
		return 1;
	}
	const i32 d = FirstDirection();
	x += DirectionDx[d];
	y += DirectionDy[d];
	if (!IsFlying())
	{
		heading = DirectionHeading[d];
	}
	return 0;
}

void CMovingUnit::SnapToStandCell()
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 heading = 0;
	if (GetStandCell(x, y, level, heading) == 1)
	{
		const i32 d = FirstDirection();
		// The cell ahead is freed and the flag dropped together; otherwise IsEnteringCell would go
		// on answering for a cell the unit no longer heads for.
		SetCellOccupancy(0, x + DirectionDx[d], y + DirectionDy[d], level, 0);
		flags &= ~eEntering;
	}
	SetMoveTarget(x, y, IsFlying() ? (targetFlags & 3) : level, heading, 0, -1);
}

i32 CMovingUnit::IsEnteringCell(i32 x, i32 y, i32 level) const
{
	if (!(flags & eEntering) || level != Level())
	{
		return 0;
	}
	const i32 d = FirstDirection();
	return CellX() + DirectionDx[d] == x && CellY() + DirectionDy[d] == y ? 1 : 0;
}

// A unit between two cells counts as being at both. Positions have 256 units to a cell and the
// level in the top three bits of z, so x = 2688 is cell 10.
i32 CMovingUnit::IsAtCell(const CPosition& at) const
{
	const i32 x = at.x >> 8;
	const i32 y = at.y >> 8;
	const i32 level = at.z >> 13;
	return (level == Level() && x == CellX() && y == CellY()) || IsEnteringCell(x, y, level) ? 1 : 0;
}

void CMovingUnit::GetStandPosition(CPosition& out)
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 heading = 0;
	GetStandCell(x, y, level, heading);
	out.x = static_cast<u16>(x * 256 + 128);
	out.y = static_cast<u16>(y * 256 + 128);
	// On the way, position.z belongs to a point between cells, so the height is taken from the
	// stand cell instead.
	const i32 height = (flags & eMoving) ? GetCellHeight(x, y, level) : (position.z & 0x1FFF);
	out.z = static_cast<u16>((level << 13) | (height & 0x1FFF));
}

void CMovingUnit::TurnTo(i32 heading)
{
	SetMoveTarget(-1, 0, IsFlying() ? (targetFlags & 3) : Level(), heading, 255, -1);
	if (!(flags & eMoving))
	{
		ContinueMove();
	}
}

void CMovingUnit::SettleAt(i32 heading, i32 height)
{
	if (!FliesInLayers())
	{
		TurnTo(heading);
		return;
	}
	SetMoveTarget(-1, 0, 1, heading, 255, -1);
	// MoveStep clears this flag again when state 4 or 5 comes to rest.
	flags |= eLandAtHeight;
	// Heights live in the 13 bits of a position's z.
	landingHeight = static_cast<u16>(height < 0 ? 0 : (height > 0x1FFF ? 0x1FFF : height));
	if (stepLeft == 0)
	{
		BeginAirStep();
	}
}

// Winds a movement down without cutting it off: travel ends at the stand cell, settling goes on in
// state 5 without the supply wait, and a waiting unit leaves through state 7.
void CMovingUnit::EndMovementByState()
{
	switch (unitState)
	{
	case 2:
	case 3:
		SnapToStandCell();
		SetUnitState(2);
		break;
	case 4:
	case 5:
		SetUnitState(5);
		break;
	case 6:
		SetUnitState(7);
		break;
	default:
		break;
	}
}

void CMovingUnit::RunCommandCode()
{
	const i32 code = commandCode;
	if (code >= 2 && code <= 12 && (unitState == 0 || (unitState >= 2 && unitState <= 7)))
	{
		StartMoveCommand();
		return;
	}
	if (unitState >= 2 && unitState <= 7)
	{
		EndMovementByState();
		return;
	}
	CScriptedUnit::RunCommandCode();
}

void CMovingUnit::StartMoveCommand()
{
	const i32 code = commandCode;
	// The cast restores the sign: a stored 0xFFFF reads as -1 and fails the grid check instead of
	// becoming 65535.
	const i32 x = static_cast<i16>(commandX);
	const i32 y = static_cast<i16>(commandY);
	const i32 z = static_cast<i16>(commandZ);
	const i32 extra = static_cast<i16>(commandExtra);
	// Cleared before the checks, so a refused point is dropped and not tried again.
	commandCode = 0;
	const bool flying = IsFlying() != 0;
	// A command point comes from a script: it must name a cell of the grid (and a level) before it is used.
	const bool pointCommand = code >= 2 && code <= 8;
	if (pointCommand && (!IsGridCell(x, y, 0) || (!flying && z != 0 && z != 1)))
	{
		return;
	}
	auto move = [&](i32 levelOrBand, i32 request, i32 patience)
	{
		SetMoveTarget(x, y, levelOrBand, 255, request, patience);
		SetPushable(1);
		SetUnitState(2);
	};
	switch (code)
	{
	case 2:
		move(z, 255, -1);
		break;
	case 3:
		// Of the four request bits SetMoveTarget tests, 241 (0xF1) has only bit 0, giving 0x200;
		// 255 has all four.
		move(z, 241, -1);
		break;
	case 4:
		move(flying ? 1 : z, 255, -1);
		break;
	case 5:
		move(flying ? 1 : z, 241, -1);
		break;
	case 6:
		move(flying ? 2 : z, 255, -1);
		break;
	case 7:
		move(flying ? 2 : z, 241, -1);
		break;
	case 8:
		// Here the command's extra value is the patience; in code 9 it is the heading.
		move(flying ? 2 : z, 255, extra);
		break;
	case 9:
		SetMoveTarget(-1, 0, flying ? (targetFlags & 3) : 0, extra, 255, -1);
		SetUnitState(3);
		break;
	case 10:
		SnapToStandCell();
		SetPushable(1);
		SetUnitState(2);
		break;
	case 11:
		if (flying)
		{
			SetPushable(1);
			SetMoveTarget(-1, 0, 1, 255, 255, -1);
			SetUnitState(2);
		}
		break;
	case 12:
		SettleOnSupplyCenter();
		break;
	default:
		break;
	}
}

void CMovingUnit::SettleOnSupplyCenter()
{
	// Only on the landing place of the supply centre under the unit: its anchor cell is the unit's cell and level.
	CMapObjectHolder holder;
	CBuilding* building = AsBuilding(FindStaticObjectInCell(CellX(), CellY(), Level(), holder));
	if (!building || building->buildingKind != eSupplyCenterKind)
	{
		return;
	}
	CPosition anchor;
	u8 heading = 0;
	building->GetAnchor48Cell(anchor, heading);
	if (anchor.x >> 8 != CellX() || anchor.y >> 8 != CellY() || anchor.z >> 13 != Level())
	{
		return;
	}
	SettleAt(heading, anchor.z & 0x1FFF);
	SetUnitState(4);
}

// Advances the running step and begins the next one when that has ended. Chassis kind 5 has no
// separate begin. The answer is 1 while there is still motion to finish.
i32 CMovingUnit::ContinueMove()
{
	const i32 kind = ChassisKind();
	if (kind == 3 || kind == 4)
	{
		if (!AdvanceAirStep())
		{
			BeginAirStep();
		}
	}
	else if (kind == 5)
	{
		AdvanceHoverStep();
	}
	else if (!AdvanceGroundStep())
	{
		BeginGroundStep();
	}
	return stepLeft != 0 || (flags & eMoving) ? 1 : 0;
}

i32 CMovingUnit::StepState()
{
	MoveStep();
	return 1;
}

void CMovingUnit::MoveStep()
{
	const i32 style = DriveStyle();
	const bool flying = IsFlying() != 0;
	if (style == 3 && ((flags & eMoving) || airLayers != 0))
	{
		direction = static_cast<u8>(direction + 2);
	}
	if (style == 2)
	{
		rotorAngle = static_cast<u8>(rotorAngle + rotorSpeed / 6);
		// The frame follows the rotor speed in four stages: a speed of 100 is above 96 but not
		// 108, which gives 8 * 2 = 16.
		animationFrame = static_cast<u8>(8 * (rotorSpeed > 108 ? 3 : rotorSpeed > 96 ? 2 : rotorSpeed > 84 ? 1 : 0));
	}
	if (style == 4)
	{
		animationFrame ^= 0x10;
	}
	if (unitState != 2 && unitState != 3)
	{
		if (flying || GroundFitMode() == 2)
		{
			bank = static_cast<i8>(bank > 0 ? bank - 1 : bank < 0 ? bank + 1 : 0);
			if (style != 3 && (airLayers > 15 || GroundFitMode() == 2))
			{
				roll = static_cast<u8>(bank);
			}
		}
		if (style == 2 && rotorSpeed > stepEndFrame)
		{
			--rotorSpeed;
		}
	}
	// The base class can claim the tick; the animation above has run by then, but no movement
	// follows.
	if (CScriptedUnit::StepState())
	{
		return;
	}
	const i32 kind = ChassisKind();
	switch (unitState)
	{
	case 2:
	case 3:
	{
		i32 running = 0;
		if (kind == 3 || kind == 4)
		{
			running = AdvanceAirStep();
		}
		else if (kind == 5)
		{
			running = AdvanceHoverStep();
		}
		else
		{
			running = AdvanceGroundStep();
		}
		if (running)
		{
			return;
		}
		if (kind == 3 || kind == 4)
		{
			BeginAirStep();
		}
		else if (kind != 5)
		{
			BeginGroundStep();
		}
		if ((flags & eInsideBuilding) && !(flags & eMoving) && (kind == 3 || kind == 4 || kind == 5))
		{
			EndPassageAtRest();
		}
		if (flags & eInsideBuilding)
		{
			return;
		}
		SetUnitStateNotify((flags & eMoving) ? unitState : 0);
		break;
	}
	case 4:
	case 5:
		if (ContinueMove())
		{
			return;
		}
		if (flying)
		{
			flags &= ~eLandAtHeight;
		}
		if (unitState == 4)
		{
			// State 6 counts these 60 ticks down to zero and acts on the tick after that.
			entryWait = 60;
			SetUnitStateNotify(6);
		}
		else
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		break;
	case 6:
		if (entryWait > 0)
		{
			--entryWait;
			SetUnitStateNotify(6);
			break;
		}
		{
			// On a supply centre: refilled once the centre works, else another wait; elsewhere the unit goes idle.
			CMapObjectHolder holder;
			// Looked up afresh after the wait, since the building may have gone or stopped working
			// meanwhile.
			CBuilding* building = AsBuilding(FindStaticObjectInCell(CellX(), CellY(), Level(), holder));
			if (building && building->buildingKind == eSupplyCenterKind && !building->working)
			{
				entryWait = 60;
				SetUnitStateNotify(6);
				break;
			}
			if (building && building->buildingKind == eSupplyCenterKind)
			{
				building->ResupplyUnit(this);
			}
			SetPushable(1);
			SetUnitStateNotify(0);
			break;
		}
	case 7:
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	default:
		break;
	}
}
