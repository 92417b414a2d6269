// The repair vehicle's work states 42..53 and its command codes 19..22. Every change of state in the tick goes
// through SetUnitStateNotify, so that a command stored meanwhile runs as soon as the vehicle can take it.
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "units/Repairer.h"
#include "units/UnitQueries.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ParameterRecord.h"

#include <cstdlib>

namespace
{
// Runs the service vehicle's job from the order to the return to idle. RunCommandCode checks the
// order and stores target and mode, then StepState takes the job through turning, the start
// animation, a work loop and the end animation. Two fields decide how a work loop ends: an empty
// target leads to state 51 and idle, while a set moved leads to 52 and a fresh start at 42. Work
// is counted in ticks, but the work states go on only when StepAnimation answers 0, so a pass of
// the tool is played out first. AbortWork is the shared way out for other orders, cleared commands
// and a lost tool.
bool IsWorkState(i32 state)
{
	return state >= 42 && state <= 53;
}

// States in which a tool animation is under way and has to be ended before the vehicle can idle or
// begin another job. State 45 is left out because the tool is still turning there.
bool IsAnimatingState(i32 state)
{
	return state >= 46 && state <= 52;
}
} // namespace

i32 CRepairer::ToolWord(i32 word) const
{
	return equipment && equipment->definition ? equipment->definition->GetWord(word) : 0;
}

// Ranges are stored as pairs of words, so range 3 is read from offsets 6 and 7. A range that runs
// backwards gives a negative span: first 28 and last 20 give -8, which is why callers take the
// absolute value for the end ranges.
i32 CRepairer::RangeSpan(i32 range) const
{
	const i32 first = ToolWord(CRepairEquipment::eWordFrameRanges + 2 * range);
	const i32 last = ToolWord(CRepairEquipment::eWordFrameRanges + 2 * range + 1);
	return last - first;
}

// Both sides need an owner and both owners must share a level map, so a target that has lost its
// owner counts as gone. The work states ask again on later ticks instead of keeping the pointer.
CActive* CRepairer::ValidTarget()
{
	CWorldObject* object = target.Get();
	if (!IsSetUpOnGrid(object) || !IsOfClass(object, eClassActive))
	{
		return nullptr;
	}
	CActive* active = static_cast<CActive*>(object);
	if (!active->owner || !owner || active->owner->GetLevelMap() != owner->GetLevelMap())
	{
		return nullptr;
	}
	return active;
}

void CRepairer::HoldTarget(i32 ticks)
{
	if (IsOfClass(target.Get(), eClassActive))
	{
		(void)static_cast<CActive*>(target.Get())->OnTaskTime(ticks);
	}
}

void CRepairer::PlayModeEnd()
{
	if (!equipment)
	{
		return;
	}
	switch (repairMode)
	{
	case eModeConvert:
		equipment->PlayAnimation2();
		break;
	case eModeRepaint:
		equipment->PlayAnimation3();
		break;
	default:
		equipment->PlayAnimation1();
		break;
	}
}

// Winds down by the shortest path the state allows: 42 and 45 leave at once through 53, a running
// turn is finished as 44, and 46 to 50 play the end animation. State 52 becomes 51, which cancels
// the restart. The target is not released here; ClearCommand does that itself.
void CRepairer::AbortWork(i32 clearMode)
{
	if (equipment)
	{
		equipment->RequestReturnToRest();
	}
	switch (unitState)
	{
	case 42:
	case 45:
		SetUnitState(53);
		break;
	case 43:
		SetUnitState(44);
		break;
	case 46:
	case 47:
	case 48:
	case 49:
	case 50:
		PlayModeEnd();
		SetUnitState(51);
		break;
	case 52:
		SetUnitState(51);
		break;
	default:
		break;
	}
	// Cleared last, because PlayModeEnd above picks its animation by the mode.
	if (clearMode)
	{
		repairMode = eModeNone;
	}
}

void CRepairer::ClearCommand()
{
	CMovingUnit::ClearCommand();
	AbortWork(1);
	target.Reset();
}

void CRepairer::RunCommandCode()
{
	const i32 code = commandCode;
	const bool working = IsWorkState(unitState);
	if (code < eCommandRepair || code > eCommandUpgrade)
	{
		// Another order waits until the work has wound down.
		if (working)
		{
			AbortWork(0);
		}
		else
		{
			CMovingUnit::RunCommandCode();
		}
		return;
	}
	if (unitState != 0 && !working)
	{
		CMovingUnit::RunCommandCode();
		return;
	}
	CUnitCommandRecord record;
	TakeUnitCommand(record);
	CWorldObject* object = record.secondTarget;
	i32 accepted = 0;
	switch (code)
	{
	case eCommandRepair:
		accepted = CanRepairTarget(object);
		break;
	case eCommandConvert:
		accepted = CanConvertTarget(object);
		break;
	case eCommandRepaint:
		accepted = CanRepaintTarget(object, record.parameter);
		break;
	default:
		accepted = CanUpgradeObject(object);
		break;
	}
	accepted = accepted && TouchesCell(object, CellX(), CellY(), Level());
	const bool animating = IsAnimatingState(unitState);
	if (!accepted)
	{
		if (equipment)
		{
			equipment->RequestReturnToRest();
		}
		if (animating)
		{
			PlayModeEnd();
			SetPushable(0);
			SetUnitState(51);
		}
		else
		{
			SetPushable(1);
			SetUnitState(0);
		}
		repairMode = eModeNone;
		return;
	}
	SetPushable(0);
	// The tool is still busy with the previous job, so its end animation is chosen by the old
	// repairMode, and this has to happen before the mode is overwritten below. State 52 then leads
	// to 42, where the new target is picked up.
	if (animating)
	{
		PlayModeEnd();
		SetUnitState(52);
	}
	else
	{
		SetUnitState(42);
	}
	// The reference is added before the old target is let go, so ordering work on the same object
	// again cannot drop its last reference in between.
	object->AddRef();
	target.Reset(object);
	// Command codes and modes run in the same order: repaint is 21 - 19 + 1 = 3, which is
	// eModeRepaint. Reordering either enum breaks this.
	repairMode = static_cast<u8>(code - eCommandRepair + eModeRepair);
	if (code == eCommandRepaint)
	{
		repaintNumber = static_cast<u8>(record.parameter);
	}
}

i32 CRepairer::StepState()
{
	MoveStep();
	if (!IsWorkState(unitState))
	{
		return 1;
	}
	// The tool can go away under a running job (a part exchange, a damaged save): the work winds down without it.
	if (!equipment && unitState >= 45 && unitState <= 50)
	{
		AbortWork(1);
		return 1;
	}
	// The cases 45 to 50 use the tool without a test and rely on the exit above; 42, 51 and 52
	// test for it themselves.
	switch (unitState)
	{
	case 42:
		StepStart();
		break;
	case 43:
	case 44:
		if (ContinueMove())
		{
			break;
		}
		if (unitState == 43)
		{
			SetUnitStateNotify(45);
		}
		else
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		break;
	case 45:
		if (equipment->TurnTo(targetHeading))
		{
			if (repairMode == eModeConvert)
			{
				equipment->PlayConvertStart();
			}
			else if (repairMode == eModeRepaint)
			{
				equipment->PlayRepaintStart();
			}
			else
			{
				equipment->PlayRepairStart();
			}
			SetUnitStateNotify(46);
		}
		break;
	case 46:
		if (equipment->StepAnimation())
		{
			break;
		}
		switch (repairMode)
		{
		case eModeRepair:
			HoldTarget(RangeSpan(CRepairEquipment::eRangeRepairWork) * 2);
			equipment->PlayRepairWork();
			workCountdown = static_cast<i16>(equipment->GetWorkTime(0));
			moved = 0;
			SetUnitStateNotify(47);
			break;
		case eModeConvert:
			// Converting asks for no hold and does not reset moved, since StepConvert looks only
			// at whether the target is still valid and disabled.
			equipment->PlayConvertWork();
			workCountdown = static_cast<i16>(equipment->GetWorkTime(1));
			SetUnitStateNotify(48);
			break;
		case eModeRepaint:
			// One hold has to last for the whole job, as the work loop does not renew it: a work
			// time of 100 and an end range spanning -10 ask for 120 ticks. Repairing instead
			// renews its hold with each pass.
			HoldTarget(equipment->GetWorkTime(2) + std::abs(RangeSpan(CRepairEquipment::eRangeRepaintEnd)) * 2);
			equipment->PlayRepaintWork();
			workCountdown = static_cast<i16>(equipment->GetWorkTime(2));
			moved = 0;
			SetUnitStateNotify(49);
			break;
		default:
			HoldTarget(equipment->GetWorkTime(3) + std::abs(RangeSpan(CRepairEquipment::eRangeRepairEnd)) * 2);
			equipment->PlayRepairWork();
			workCountdown = static_cast<i16>(equipment->GetWorkTime(3));
			moved = 0;
			SetUnitStateNotify(50);
			break;
		}
		break;
	case 47:
		StepRepair();
		break;
	case 48:
		StepConvert();
		break;
	case 49:
	case 50:
		StepRepaintOrUpgrade();
		break;
	case 51:
	case 52:
		if (equipment && equipment->StepAnimation())
		{
			break;
		}
		if (equipment)
		{
			equipment->RequestReturnToRest();
		}
		if (unitState == 51)
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		else
		{
			SetUnitStateNotify(42);
		}
		break;
	default:
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	}
	return 1;
}

void CRepairer::StepStart()
{
	CActive* object = ValidTarget();
	if (!object || !equipment)
	{
		target.Reset();
		repairMode = eModeNone;
		if (equipment)
		{
			equipment->RequestReturnToRest();
		}
		SetPushable(1);
		SetUnitStateNotify(0);
		return;
	}
	if (repairMode == eModeRepair || repairMode == eModeUpgrade)
	{
		HoldTarget(RangeSpan(CRepairEquipment::eRangeRepairStart) * 2 + 50);
	}
	else if (repairMode == eModeRepaint)
	{
		HoldTarget(RangeSpan(CRepairEquipment::eRangeRepaintStart) * 2 + 50);
	}
	targetCell[0] = static_cast<i16>(object->CellX());
	targetCell[1] = static_cast<i16>(object->CellY());
	targetCell[2] = static_cast<i16>(object->Level());
	targetHeading = static_cast<u8>(object->GetDirectionToCell(CellX(), CellY(), Level()));
	if (equipment->CanFace(targetHeading))
	{
		SetUnitStateNotify(45);
		return;
	}
	// The vehicle's heading is rounded down to a multiple of 32, one of eight directions: heading
	// 100 with a mount rest of 20 gives 80, then 64. The cast wraps negative differences, so 10 -
	// 20 becomes 246, then 224.
	TurnTo(static_cast<u8>(targetHeading - equipment->mountRestDirection) & ~31);
	SetUnitStateNotify(43);
}

void CRepairer::NoteTargetMoved(CActive* object)
{
	if ((object->IsFlying() && !object->IsLanded()) || !TouchesCell(object, CellX(), CellY(), Level()))
	{
		target.Reset();
		moved = 0;
	}
	else
	{
		moved = 1;
	}
}

namespace
{
bool InCell(const CActive* object, const i16 (&cell)[3])
{
	return object->CellX() == cell[0] && object->CellY() == cell[1] && object->Level() == cell[2];
}
} // namespace

void CRepairer::StepRepair()
{
	// A work time of 10 gives a repair step on the tenth tick. Once moved is set the countdown
	// stands still, and only the animation runs on.
	if (!moved && --workCountdown <= 0)
	{
		workCountdown = static_cast<i16>(equipment->GetWorkTime(0));
		CActive* object = ValidTarget();
		if (!object)
		{
			target.Reset();
		}
		else if (!(object->flags & eFlagDisabled) && object->hitPoints >= object->GetMaxHP())
		{
			target.Reset();
		}
		else if (!InCell(object, targetCell))
		{
			NoteTargetMoved(object);
		}
		else
		{
			toggle ^= 1;
			if (object->RepairStep(ToolWord(eToolWordHitPointsPerStep), ToolWord(eToolWordElectronicsPerStep), toggle))
			{
				Census(ECensus::eRepair);
				target.Reset();
			}
		}
	}
	if (equipment->StepAnimation())
	{
		return;
	}
	if (!target)
	{
		equipment->PlayAnimation1();
		SetUnitStateNotify(51);
	}
	else if (moved)
	{
		equipment->PlayAnimation1();
		HoldTarget(std::abs(RangeSpan(CRepairEquipment::eRangeRepairEnd)) * 2);
		SetUnitStateNotify(52);
	}
	else
	{
		equipment->PlayRepairWork();
		HoldTarget(RangeSpan(CRepairEquipment::eRangeRepairWork) * 2);
		SetUnitStateNotify(47);
	}
}

void CRepairer::StepConvert()
{
	CActive* object = ValidTarget();
	if (object && (object->flags & eFlagDisabled))
	{
		if (workCountdown > 0)
		{
			--workCountdown;
		}
		else
		{
			// The target is released last, because object is a plain pointer and may depend on
			// that reference.
			object->ChangeOwner(owner);
			Census(ECensus::eCapture);
			object->ClearElectronics();
			target.Reset();
		}
	}
	else
	{
		target.Reset();
	}
	if (equipment->StepAnimation())
	{
		return;
	}
	if (target)
	{
		equipment->PlayConvertWork();
		SetUnitStateNotify(48);
	}
	else
	{
		equipment->PlayAnimation2();
		SetUnitStateNotify(51);
	}
}

void CRepairer::ApplyUpgrades(CActive* object)
{
	if (upgradeMask & eUpgradeChassis)
	{
		object->UpgradeChassis();
	}
	if (upgradeMask & eUpgradeShield)
	{
		(void)object->UpgradeShield();
	}
	if (upgradeMask & eUpgradeParts)
	{
		object->UpgradeAllWeapons();
	}
}

void CRepairer::StepRepaintOrUpgrade()
{
	const bool repaint = unitState == 49;
	if (!moved)
	{
		CActive* object = ValidTarget();
		if (!object)
		{
			target.Reset();
		}
		else if (InCell(object, targetCell))
		{
			// The countdown runs only while the target stays in its remembered cell. At zero the
			// change is applied once, and releasing the target keeps later ticks of the animation
			// from applying it again.
			if (workCountdown < 1)
			{
				if (repaint)
				{
					object->SetColourIndex(repaintNumber);
				}
				else
				{
					ApplyUpgrades(object);
				}
				target.Reset();
			}
			else
			{
				--workCountdown;
			}
		}
		else
		{
			NoteTargetMoved(object);
		}
	}
	if (equipment->StepAnimation())
	{
		return;
	}
	const i32 endRange = repaint ? CRepairEquipment::eRangeRepaintEnd : CRepairEquipment::eRangeRepairEnd;
	if (target && moved)
	{
		PlayModeEnd();
		HoldTarget(std::abs(RangeSpan(endRange)) * 2);
		SetUnitStateNotify(52);
	}
	else if (target)
	{
		if (repaint)
		{
			equipment->PlayRepaintWork();
		}
		else
		{
			equipment->PlayRepairWork();
		}
		SetUnitStateNotify(unitState);
	}
	else
	{
		PlayModeEnd();
		SetUnitStateNotify(51);
	}
}
