// The notices of the local level player: what its objects, its research and its designs tell the controller, which
// passes them on to the interface (CControllerView) and acts on the few that are its own.
#include "app/GameThread.h"
#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"

void CGameController::NotifyHit()
{
	underAttack = 1;
	underAttackTick = GameTickCounter;
}

namespace
{
/** Power plants (kind 1) and power relays (kind 3) change the power range display. */
bool ChangesPowerRanges(CWorldObject* building)
{
	const CBuilding* asBuilding = dynamic_cast<CBuilding*>(building);
	return asBuilding && (asBuilding->buildingKind == 1 || asBuilding->buildingKind == 3);
}
} // namespace

void CGameController::OnBuildingAdded(CWorldObject* building)
{
	GetControllerView().BuildingListChanged(building, 1);
	if (ChangesPowerRanges(building))
	{
		orderMarkers.RefreshRanges(1);
	}
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.buildingListChanged)
	{
		DesignerNotices.buildingListChanged(designer, building, 1);
	}
}

void CGameController::OnBuildingRemoved(CWorldObject* building)
{
	GetControllerView().BuildingListChanged(building, 0);
	if (ChangesPowerRanges(building))
	{
		orderMarkers.RefreshRanges(0);
	}
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.buildingListChanged)
	{
		DesignerNotices.buildingListChanged(designer, building, 0);
	}
}

void CGameController::OnUnitAdded(CWorldObject* unit)
{
	GetControllerView().UnitListChanged(unit, 1);
}

void CGameController::OnUnitRemoved(CWorldObject* unit)
{
	GetControllerView().UnitListChanged(unit, 0);
}

void CGameController::OnDesignChanged(i32 number, i32 other, i32 change)
{
	GetControllerView().DesignsChanged(number, other, change);
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.designsChanged)
	{
		DesignerNotices.designsChanged(designer, number, other, change);
	}
}

void CGameController::OnDesignAdded(const CUnitDesign& design)
{
	GetControllerView().DesignsChanged(-1, -1, -1);
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.designAdded)
	{
		DesignerNotices.designAdded(designer, design.number);
	}
}

void CGameController::OnObjectChanged(CWorldObject* object, i32 kind)
{
	GetControllerView().ObjectChanged(object, kind);
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.objectChanged)
	{
		DesignerNotices.objectChanged(designer, object, kind);
	}
}

void CGameController::OnBuildingAvailabilityChanged(i32 recordId, i32 flag)
{
	GetControllerView().BuildingAvailabilityChanged(recordId, flag);
}
