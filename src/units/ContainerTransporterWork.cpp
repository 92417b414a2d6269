// The container transporter's states 25..41 and its command codes 16, 17 and 18.
//
// States that the vehicle enters from a command are set without notification; the per-tick steps move on with
// SetUnitStateNotify, so that a command stored meanwhile runs as soon as the vehicle is idle again.
#include "buildings/Building.h"
#include "objects/ContainerEquipment.h"
#include "units/ContainerTransporter.h"

void CContainerTransporter::RestartLoadedMotion()
{
	if (equipment)
	{
		equipment->SetFrameRange1();
	}
}

void CContainerTransporter::RestartEmptyReturn()
{
	if (equipment)
	{
		equipment->SetFrameRange2();
	}
}

void CContainerTransporter::AbortWork()
{
	ReleaseLock();
	switch (unitState)
	{
	case 25:
		SetUnitState(26);
		break;
	case 27:
	case 35:
		SetUnitState(41);
		break;
	case 28:
	case 29:
		// The lowered arm rises with the loaded motion even though it took nothing.
		RestartLoadedMotion();
		SetUnitState(30);
		break;
	case 31:
	case 32:
		SetUnitState(30);
		break;
	case 33:
		SetUnitState(34);
		break;
	case 36:
	case 37:
		RestartEmptyReturn();
		SetUnitState(38);
		break;
	case 39:
	case 40:
		SetUnitState(38);
		break;
	default:
		break;
	}
}

void CContainerTransporter::ClearCommand()
{
	commandCode = 0;
	AbortWork();
	source.Reset();
	destination.Reset();
	ReleaseLock();
}

void CContainerTransporter::BeginLoad()
{
	if (unitState >= 28 && unitState <= 32)
	{
		SetPushable(0);
		RestartLoadedMotion();
		SetUnitState(31);
	}
	else if (unitState >= 36 && unitState <= 40)
	{
		SetPushable(0);
		RestartEmptyReturn();
		SetUnitState(39);
	}
	else
	{
		if (!Flies())
		{
			SetPushable(0);
		}
		SettleAt(loadingHeading, loadingAltitude);
		SetUnitState(25);
	}
}

void CContainerTransporter::RefuseCommand()
{
	if (unitState >= 28 && unitState <= 32)
	{
		RestartLoadedMotion();
		SetPushable(0);
		SetUnitState(30);
	}
	else if (unitState >= 36 && unitState <= 40)
	{
		RestartEmptyReturn();
		SetPushable(0);
		SetUnitState(38);
	}
	else
	{
		SetPushable(1);
		SetUnitState(0);
	}
}

void CContainerTransporter::RunCommandCode()
{
	const i32 code = commandCode;
	const bool working = unitState >= 25 && unitState <= 41;
	if (code != eCommandLoad && code != eCommandUnload && code != eCommandPickUp)
	{
		if (working)
		{
			// The command stays pending and runs when the wind-down reaches state 0.
			AbortWork();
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
	const i32 x = static_cast<i16>(commandX);
	const i32 y = static_cast<i16>(commandY);
	const i32 level = static_cast<i16>(commandZ);
	commandCode = 0;
	ReleaseLock();
	const bool holding = HasContainer() != 0;
	switch (code)
	{
	case eCommandLoad:
		if (!holding && IsAtLoadingPoint(LiveOrDrop(source), loadingHeading, loadingAltitude))
		{
			pickUpKind = ePickUpSource;
			BeginLoad();
			return;
		}
		break;
	case eCommandUnload:
		if (holding && IsAtLoadingPoint(LiveOrDrop(destination), loadingHeading, loadingAltitude))
		{
			if (unitState >= 28 && unitState <= 32)
			{
				SetPushable(0);
				RestartLoadedMotion();
				SetUnitState(32);
			}
			else if (unitState >= 36 && unitState <= 40)
			{
				SetPushable(0);
				RestartEmptyReturn();
				SetUnitState(40);
			}
			else
			{
				if (!Flies())
				{
					SetPushable(0);
				}
				SettleAt(loadingHeading, loadingAltitude);
				SetUnitState(33);
			}
			return;
		}
		break;
	default:
		// A full arm could not take the container it would lift off the map.
		if (!holding && IsAtPickUpPoint(x, y, level, loadingHeading, loadingAltitude))
		{
			pickUpCell[0] = static_cast<u16>(x);
			pickUpCell[1] = static_cast<u16>(y);
			pickUpCell[2] = static_cast<u16>(level);
			pickUpKind = ePickUpLoose;
			BeginLoad();
			return;
		}
		break;
	}
	RefuseCommand();
}

i32 CContainerTransporter::StepState()
{
	MoveStep();
	if (unitState < 25 || unitState > 41)
	{
		return 1;
	}
	switch (unitState)
	{
	case 25:
	case 26:
	case 33:
	case 34:
		StepAlign();
		break;
	case 27:
		StepWaitAtSource();
		break;
	case 28:
		if (!equipment || !equipment->StepForward())
		{
			SetUnitStateNotify(29);
		}
		break;
	case 29:
		StepTake();
		break;
	case 30:
	case 31:
	case 32:
		if (!equipment || !equipment->StepForward())
		{
			FinishMotion();
		}
		break;
	case 35:
		StepWaitAtDestination();
		break;
	case 36:
		if (!equipment || !equipment->StepBackward())
		{
			SetUnitStateNotify(37);
		}
		break;
	case 37:
		StepGive();
		break;
	case 38:
	case 39:
	case 40:
		if (!equipment || !equipment->StepBackward())
		{
			FinishMotion();
		}
		break;
	default: // 41
		ReleaseLock();
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	}
	return 1;
}

void CContainerTransporter::StepAlign()
{
	if (ContinueMove())
	{
		return;
	}
	if (Flies())
	{
		flags &= ~eLandAtHeight;
		SetPushable(0);
	}
	switch (unitState)
	{
	case 25:
		if (pickUpKind == ePickUpSource)
		{
			SetUnitStateNotify(27);
		}
		else if (LooseContainerInPickUpCell() && equipment)
		{
			equipment->LowerEmpty();
			SetUnitStateNotify(28);
		}
		else
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		break;
	case 33:
		SetUnitStateNotify(35);
		break;
	default: // 26, 34: the work was cancelled on the way
		ReleaseLock();
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	}
}

void CContainerTransporter::StepWaitAtSource()
{
	CBuilding* building = LiveOrDrop(source);
	if (!building)
	{
		SetPushable(1);
		SetUnitStateNotify(0);
		return;
	}
	if (building->CanGiveContainer() && equipment)
	{
		LockBuilding(building);
		equipment->LowerEmpty();
		SetUnitStateNotify(28);
		return;
	}
	SetUnitStateNotify(27);
}

void CContainerTransporter::StepTake()
{
	// Nothing is taken into an arm that is already full: the container would be lost between the two.
	const bool armFree = equipment && !equipment->HasContainer();
	if (pickUpKind == ePickUpSource)
	{
		ReleaseLock();
		CBuilding* building = LiveOrDrop(source);
		if (building && armFree)
		{
			CRefHolder<CWorldObject> container(building->GiveContainer());
			if (container)
			{
				(void)equipment->PutContainer(container.Get());
			}
		}
	}
	else if (pickUpKind == ePickUpLoose)
	{
		CWorldObject* loose = LooseContainerInPickUpCell();
		if (loose && armFree)
		{
			// The map's hold on the container ends with RemoveFromMap; the arm's reference keeps it.
			loose->AddRef();
			CRefHolder<CWorldObject> container(loose);
			container->RemoveFromMap(0);
			(void)equipment->PutContainer(container.Get());
		}
	}
	pickUpKind = ePickUpNone;
	RestartLoadedMotion();
	SetUnitStateNotify(30);
}

void CContainerTransporter::StepWaitAtDestination()
{
	CBuilding* building = LiveOrDrop(destination);
	if (!building)
	{
		SetPushable(1);
		SetUnitStateNotify(0);
		return;
	}
	if (building->CanAcceptContainer() && equipment)
	{
		LockBuilding(building);
		equipment->LowerLoaded();
		SetUnitStateNotify(36);
		return;
	}
	SetUnitStateNotify(35);
}

void CContainerTransporter::StepGive()
{
	ReleaseLock();
	if (CBuilding* building = LiveOrDrop(destination))
	{
		CRefHolder<CWorldObject> container(equipment ? equipment->TakeContainer() : nullptr);
		// A building whose slot is still taken leaves the container in the arm rather than losing it.
		if (container && !building->AcceptContainer(container.Get()))
		{
			(void)equipment->PutContainer(container.Get());
		}
	}
	RestartEmptyReturn();
	SetUnitStateNotify(38);
}

void CContainerTransporter::FinishMotion()
{
	ReleaseLock();
	switch (unitState)
	{
	case 31:
	case 39:
		SettleAt(loadingHeading, loadingAltitude);
		SetUnitStateNotify(25);
		break;
	case 32:
	case 40:
		SettleAt(loadingHeading, loadingAltitude);
		SetUnitStateNotify(33);
		break;
	default: // 30, 38
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	}
}
