// The supply transporter's docking states 54..62 and its codes 23 (dock at home) and 24 (dock at a target). The
// changes of state in the tick, and the waiting ticks of states 57 and 59, notify, so that a command that arrived in
// the meantime interrupts the docking at once; the turning and animation ticks do not.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "units/SupplyTransporter.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"

namespace
{
bool IsDockingState(i32 state)
{
	return state >= 54 && state <= 62;
}
} // namespace

bool CSupplyTransporter::AtHomeDock() const
{
	// Docking points carry 8 fraction bits in x and y, so x 0x1280 is cell 18. A z of 0x2040
	// splits into level 1 and height 64.
	return CellX() == (homeDock.x >> 8) && CellY() == (homeDock.y >> 8) && Level() == (homeDock.z >> 13);
}

void CSupplyTransporter::StartClosing(i32 state)
{
	const i32 first = DefinitionWord(eWordClosingFirst, 0);
	const i32 second = DefinitionWord(eWordClosingSecond, 0);
	const i32 frame = animation[1];
	// The definition pair gives only the direction and the end frame; the steps count from the
	// frame shown now, so an animation stopped halfway closes from there. With values 20 and 0 at
	// frame 12, it runs 12 steps down. A negative count ends at once in StepAnimation.
	if (second > first)
	{
		animationDirection = 1;
		animationSteps = second - frame;
	}
	else
	{
		animationDirection = -1;
		animationSteps = frame - second;
	}
	SetUnitState(state);
}

i32 CSupplyTransporter::StepAnimation()
{
	if (animationSteps <= 0)
	{
		return 0;
	}
	--animationSteps;
	const i32 frame = animation[1] + animationDirection;
	// A frame outside the model's range is not shown, but its step has been counted, so the state
	// still ends on time.
	if (frame >= 0 && frame < FrameCount())
	{
		animation[1] = static_cast<u8>(frame);
	}
	return 1;
}

void CSupplyTransporter::HoldCurrentTarget()
{
	CWorldObject* target = CurrentTarget();
	if (IsOfClass(target, eClassActive))
	{
		(void)static_cast<CActive*>(target)->OnTaskTime(2 * FrameCount() + 160);
	}
}

void CSupplyTransporter::InterruptDocking()
{
	switch (unitState)
	{
	// States 54 and 57 have nothing extended and can stop through 62. A turn has to finish as 56,
	// and an open animation has to close first. State 61 is closing already, so only what follows
	// it changes and its remaining steps are kept. States 56, 60 and 62 already lead to idle.
	case 54:
	case 57:
		SetUnitState(62);
		break;
	case 55:
		SetUnitState(56);
		break;
	case 58:
	case 59:
		StartClosing(60);
		break;
	case 61:
		SetUnitState(60);
		break;
	default:
		break;
	}
}

void CSupplyTransporter::RefuseDocking()
{
	if (unitState >= 58 && unitState <= 61)
	{
		StartClosing(60);
		SetPushable(0);
	}
	else
	{
		SetPushable(1);
		SetUnitState(0);
	}
	dockMode = eDockNone;
}

void CSupplyTransporter::RunCommandCode()
{
	const i32 code = commandCode;
	const bool docking = IsDockingState(unitState);
	if (code != eCommandDockAtHome && code != eCommandDockAtTarget)
	{
		// The command is not taken here. It stays pending while the docking winds down to state 0.
		if (docking)
		{
			InterruptDocking();
		}
		else
		{
			CMovingUnit::RunCommandCode();
		}
		return;
	}
	if (unitState != 0 && !docking)
	{
		CMovingUnit::RunCommandCode();
		return;
	}
	CUnitCommandRecord record;
	// The command is taken before the checks, so each return below uses it up, even when no
	// docking follows.
	TakeUnitCommand(record);
	const i32 s = unitState;
	if (code == eCommandDockAtHome)
	{
		if (currentOrder != -1)
		{
			bool served = false;
			if (CurrentOrder())
			{
				// One order whose target is still set up and has the same owner is enough to keep
				// the transporter from docking at home. An index outside the list counts as not
				// served and is reset to -1.
				for (const CSupplyOrder& order : orders)
				{
					CWorldObject* target = order.target.Get();
					served = served || (IsSetUpOnGrid(target) && target->GetLevelPlayer() == owner);
				}
			}
			if (served)
			{
				return;
			}
			currentOrder = -1;
		}
		if (home && AtHomeDock())
		{
			if ((dockMode == eDockHome && s == 54) || s == 55 || s == 57)
			{
				return;
			}
			// The animation must close before docking starts again, so state 61 leads back to 54
			// with the new dock mode.
			if (s >= 58 && s <= 61)
			{
				StartClosing(61);
			}
			else
			{
				SetUnitState(54);
			}
			dockMode = eDockHome;
			return;
		}
		RefuseDocking();
		return;
	}
	if (currentOrder == -1)
	{
		return;
	}
	u16 height = 0;
	if (CurrentOrder() && CurrentTarget() && CanDockAtTarget(height))
	{
		dockHeight = height;
		if ((dockMode == eDockTarget && s == 54) || s == 55 || s == 58 || s == 59 || s == 60)
		{
			return;
		}
		if (s == 61)
		{
			StartClosing(61);
		}
		else
		{
			SetUnitState(54);
		}
		dockMode = eDockTarget;
		return;
	}
	RefuseDocking();
}

i32 CSupplyTransporter::StepState()
{
	MoveStep();
	switch (unitState)
	{
	case 54:
	{
		// A flying transporter keeps its own heading at a target. A ground one faces it in one of
		// eight directions: 0x35 masked with 0xE0 becomes 0x20.
		i32 heading = direction;
		i32 height = dockHeight;
		if (dockMode == eDockHome)
		{
			heading = homeDockHeading;
			height = homeDock.z & 0x1FFF;
		}
		else
		{
			CWorldObject* target = CurrentTarget();
			if (target && !Flies() && IsOfClass(target, eClassMapObject))
			{
				heading = static_cast<CMapObject*>(target)->GetDirectionToCell(CellX(), CellY(), Level()) & 0xE0;
			}
			HoldCurrentTarget();
		}
		SettleAt(heading, height);
		SetUnitStateNotify(55);
		break;
	}
	case 55:
	case 56:
		if (ContinueMove())
		{
			break;
		}
		if (Flies())
		{
			flags &= ~eLandAtHeight;
		}
		SetPushable(0);
		if (unitState == 56)
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		else if (dockMode == eDockHome)
		{
			dockCountdown = 100;
			SetUnitStateNotify(57);
		}
		else
		{
			HoldCurrentTarget();
			animationDirection = 1;
			// Only the frames still missing are played: extended frame 20 from frame 5 gives 15
			// steps.
			animationSteps = DefinitionWord(eWordExtendedFrame, 0) - animation[1];
			SetUnitStateNotify(58);
		}
		break;
	case 57:
		if (dockCountdown > 0)
		{
			--dockCountdown;
			SetUnitStateNotify(57);
			break;
		}
		// A home that does not work is asked again only after another 100 ticks. Without a home
		// the wait ends, and the orders are dropped below.
		if (home && !home->working)
		{
			dockCountdown = 100;
			SetUnitStateNotify(57);
			break;
		}
		if (home)
		{
			home->LoadSupplier(this);
			source = home;
		}
		else
		{
			orders.clear();
			currentOrder = -1;
		}
		dockMode = eDockNone;
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	case 58:
		if (!StepAnimation())
		{
			dockCountdown = 60;
			SetUnitStateNotify(59);
		}
		break;
	case 59:
	{
		u16 height = 0;
		// The countdown of 60 gives 60 waiting ticks, and the next tick delivers. The docking is
		// tested on each waiting tick, so a target that moves off ends the handover with nothing
		// delivered.
		if (dockCountdown-- > 0)
		{
			if (CanDockAtTarget(height))
			{
				SetUnitStateNotify(59);
			}
			else
			{
				StartClosing(60);
				SetUnitStateNotify(60);
			}
			break;
		}
		DeliverCargo();
		StartClosing(60);
		SetUnitStateNotify(60);
		break;
	}
	case 60:
	case 61:
		if (StepAnimation())
		{
			break;
		}
		if (unitState == 60)
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		else
		{
			SetUnitStateNotify(54);
		}
		break;
	case 62:
		dockMode = eDockNone;
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	default:
		break;
	}
	return 1;
}

void CSupplyTransporter::ClearCommand()
{
	CMovingUnit::ClearCommand();
	// This only sets the state; a turn or closing animation still runs on in later ticks.
	InterruptDocking();
	dockMode = eDockNone;
	source.Reset();
	LeaveHome();
}
