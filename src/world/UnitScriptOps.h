/** @file
 * Slots 77-286 of the world-object interface: the 210 unit-script operations.
 *
 * For each of them the script registration binds one host function that calls the operation on its target object,
 * so one script function works on every object and answers the default where a class does not support it. The
 * operations stand in groups by the unit class that first supports them; each takes exactly the arguments of its
 * host function (32-bit integers and object handles, in the script's order). The unit classes give the bodies.
 *
 * Defaults: every operation takes its arguments, does nothing and answers 0 (or null, or nothing where it has no
 * result), except the four stand-point queries, which answer from the object's own position and direction.
 */
#pragma once

#include "platform/Types.h"
#include "world/WorldObjectCore.h"

class CWorldObject;

/** The unit-script operations with their defaults; see world/WorldObjectCore.h for the whole slot list. */
class CUnitScriptOps : public CWorldObjectCore
{
public:
	// common (every scripted object): slots 77-95
	virtual void StartCommand1(i32 a);
	virtual i32 IsMoveState1();
	virtual void DropCommandTarget(i32 a);
	virtual i32 HasNoCommand();
	virtual i32 GetColourIndex(); ///< 81: 0 (active objects answer it)
	virtual i32 GetOwnerColourIndex();
	virtual i32 IsPointHidden(i32 a, i32 b, i32 c);
	virtual i32 HasResourceAt(i32 a, i32 b, i32 c);
	virtual i32 GetResourceAt(i32 a, i32 b, i32 c);
	virtual i32 IsUsableObjectAt(i32 a, i32 b, i32 c);
	virtual i32 IsEnemy(CWorldObject* object);
	virtual i32 IsNeutral(CWorldObject* object);
	virtual i32 IsAlly(CWorldObject* object);
	virtual i32 IsObjectVisible(CWorldObject* object);
	virtual i32 GetMapLeft();
	virtual i32 GetMapTop();
	virtual i32 GetMapRight();
	virtual i32 GetMapBottom();
	virtual i32 GetDistanceTo(i32 a, i32 b);

	// moving unit: slots 96-153
	virtual void StartCommand2(i32 a, i32 b, i32 c);
	virtual void StartCommand3(i32 a, i32 b, i32 c);
	virtual void StartCommand4(i32 a, i32 b, i32 c);
	virtual void StartCommand5(i32 a, i32 b, i32 c);
	virtual void StartCommand6(i32 a, i32 b, i32 c);
	virtual void StartCommand7(i32 a, i32 b, i32 c);
	virtual void StartCommand8(i32 a, i32 b, i32 c);
	virtual void StartCommand8WithFlag(i32 a, i32 b, i32 c, i32 d);
	virtual void MoveToObject(CWorldObject* object);
	virtual void StartCommand10();
	virtual void StartCommand11();
	virtual void StartCommand9(i32 a);
	virtual void StartCommand12();
	virtual i32 HasFlag1000();
	virtual i32 IsMoveState4Or6();
	virtual i32 ComputeStandPoint();      ///< 111: the cell x of the position (x >> 8)
	virtual i32 GetStandPointY();         ///< 112: the cell y (y >> 8)
	virtual i32 GetStandPointZ();         ///< 113: the level (z >> 13)
	virtual i32 GetStandPointDirection(); ///< 114: the object's own direction
	virtual void SetLights(i32 a);
	virtual i32 IsCellPassable(i32 a, i32 b, i32 c);
	virtual void GoToSupplyCenter();
	virtual i32 GetWeaponCount();
	virtual i32 GetCannonType(i32 a);
	virtual i32 GetWeaponRange(i32 a);
	virtual i32 GetWeaponReach(i32 a);
	virtual void SetWeaponTarget(i32 a, CWorldObject* object, i32 c);
	virtual void SetWeaponTargetPoint(i32 a, i32 b, i32 c, i32 d, i32 e);
	virtual i32 GetWeaponHitState(i32 a, CWorldObject* object);
	virtual i32 GetWeaponHitStateAt(i32 a, i32 b, i32 c, i32 d);
	virtual void SetWeaponMode(i32 a, i32 b);
	virtual void StopWeapon(i32 a);
	virtual i32 IsWeaponFlag1(i32 a);
	virtual i32 IsWeaponFlag2(i32 a);
	virtual i32 HasEquipmentCapability1();
	virtual i32 HasEquipmentCapability2();
	virtual i32 HasEquipmentCapability4();
	virtual i32 HasEquipmentCapability8();
	virtual CWorldObject* GetLastAttacker(); ///< 134: null (active objects answer it)
	virtual void ClearLastAttacker();        ///< 135: nothing (active objects answer it)
	virtual void SetLinkedObject(CWorldObject* object);
	virtual void PlayTalk(i32 a);
	virtual i32 GetAngleToObject(CWorldObject* object);
	virtual i32 GetAngleToPoint(i32 a, i32 b, i32 c);
	virtual i32 IsWeaponTargetable(i32 a, CWorldObject* object);
	virtual i32 GetWeaponAngleToPoint(i32 a, i32 b, i32 c, i32 d);
	virtual i32 GetWeaponValue100(i32 a);
	virtual i32 NeedsAmmo();         ///< 143: 0 (active objects answer it)
	virtual i32 ReservedUnitQuery(); ///< 144: 0 for every class; nothing calls it
	virtual void SetCellHold(i32 a);
	virtual i32 IsNotHeld();
	virtual i32 FindSupplyCenter();
	virtual i32 GetSupplyCenterX();
	virtual i32 GetSupplyCenterY();
	virtual i32 GetSupplyCenterZ();
	virtual i32 GetExitPointX();
	virtual i32 GetExitPointY();
	virtual i32 GetExitPointZ();

	// sapper: slots 154-174
	virtual void StartCommand13();
	virtual i32 IsLayingMines();
	virtual i32 HasMines();
	virtual i32 GetMineCount();
	virtual i32 CanLayMineAt(i32 a, i32 b, i32 c);
	virtual i32 PlanMineLine(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
	virtual i32 PlanMineArea(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
	virtual i32 PlanMineBorder(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
	virtual i32 ExtendMinePlan(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
	virtual i32 AddMinePoint(i32 a, i32 b, i32 c);
	virtual void ClearMinePlan();
	virtual i32 HasMinePlan();
	virtual i32 GetMinePlanX();
	virtual i32 GetMinePlanY();
	virtual i32 GetMinePlanZ();
	virtual i32 NextMinePoint();
	virtual i32 IsMinePlanShaped();
	virtual i32 IsMineLinePlan();
	virtual i32 IsMineAreaPlan();
	virtual i32 IsMineBorderPlan();
	virtual i32 IsMinePointPlan();

	// miner: slots 175-193
	virtual void StartCommand14();
	virtual void StartCommand15();
	virtual i32 IsHarvesting();
	virtual i32 IsUnloading();
	virtual i32 SetDeliveryBuilding(CWorldObject* object);
	virtual CWorldObject* GetDeliveryBuilding();
	virtual void SetHarvestPoint(i32 a, i32 b, i32 c);
	virtual void ClearHarvestPoint();
	virtual i32 GetDeliveryBuildingX();
	virtual i32 GetDeliveryBuildingY();
	virtual i32 GetDeliveryBuildingZ();
	virtual i32 IsFull();
	virtual i32 HasLoad();
	virtual i32 FindResource();
	virtual i32 GetFoundResourceX();
	virtual i32 GetFoundResourceY();
	virtual i32 GetFoundResourceZ();
	virtual CWorldObject* FindNearestBuilding10();
	virtual CWorldObject* FindNearestBuilding11();

	// container transporter: slots 194-216
	virtual void StartCommand16();
	virtual void StartCommand17();
	virtual void StartCommand18(i32 a, i32 b, i32 c);
	virtual i32 IsLoadingContainer();
	virtual i32 IsUnloadingContainer();
	virtual i32 HasContainer();
	virtual i32 SetContainerSource(CWorldObject* object);
	virtual CWorldObject* GetContainerSource();
	virtual i32 GetContainerSourceX();
	virtual i32 GetContainerSourceY();
	virtual i32 GetContainerSourceZ();
	virtual i32 SetContainerDestination(CWorldObject* object);
	virtual CWorldObject* GetContainerDestination();
	virtual i32 GetContainerDestinationX();
	virtual i32 GetContainerDestinationY();
	virtual i32 GetContainerDestinationZ();
	virtual i32 IsContainerBuildingAt(i32 a, i32 b, i32 c);
	virtual i32 GetBuildingPointYAt(i32 a, i32 b, i32 c);
	virtual i32 GetBuildingPointZAt(i32 a, i32 b, i32 c);
	virtual CWorldObject* FindNearestBuilding9();
	virtual CWorldObject* FindNearestContainerBuilding10();
	virtual CWorldObject* FindNearestContainerBuilding11();
	virtual CWorldObject* FindNearestUsableObject();

	// repairer: slots 217-243
	virtual void StartCommand19(CWorldObject* object);
	virtual void StartCommand20(CWorldObject* object);
	virtual void StartCommand21(CWorldObject* object, i32 b);
	virtual void StartCommand22(CWorldObject* object);
	virtual i32 IsRepairing();
	virtual i32 IsConverting();
	virtual i32 IsRepainting();
	virtual i32 IsUpgrading();
	virtual i32 RepairerEquipment225();
	virtual i32 RepairerEquipment226();
	virtual i32 RepairerEquipment227();
	virtual i32 RepairerEquipment228();
	virtual i32 RepairerEquipment229();
	virtual i32 CanRepaint();
	virtual i32 CanRepairObject(CWorldObject* object);
	virtual i32 CanConvertObject(CWorldObject* object);
	virtual i32 CanRepaintObject(CWorldObject* object);
	virtual i32 CanUpgradeObject(CWorldObject* object);
	virtual i32 IsObjectInReach(CWorldObject* object);
	virtual i32 IsObjectInReachFrom(CWorldObject* object, i32 b, i32 c, i32 d);
	virtual i32 FindReachPoint(CWorldObject* object);
	virtual i32 GetReachPointY(CWorldObject* object);
	virtual i32 GetReachPointZ(CWorldObject* object);
	virtual i32 SetRepairLevel(i32 a);
	virtual void SetRepairFlag1(i32 a);
	virtual void SetRepairFlag2(i32 a);
	virtual void SetRepairFlag4(i32 a);

	// supply transporter: slots 244-266
	virtual void StartCommand23();
	virtual void StartCommand24();
	virtual i32 IsLoadingSupply();
	virtual i32 IsDeliveringSupply();
	virtual i32 HasSupplyTargets();
	virtual i32 SetSupplyTarget(CWorldObject* object);
	virtual CWorldObject* GetHomeBuilding();
	virtual i32 GetHomeX();
	virtual i32 GetHomeY();
	virtual i32 GetHomeZ();
	virtual i32 GetHomeExitX();
	virtual i32 GetHomeExitY();
	virtual i32 GetHomeExitZ();
	virtual CWorldObject* GetSupplyTarget();
	virtual i32 IsSupplyTargetValid();
	virtual i32 IsSupplyTargetGone();
	virtual i32 DeliverSupply();
	virtual i32 FindSupplyTargetPoint();
	virtual i32 GetSupplyTargetPointY();
	virtual i32 GetSupplyTargetPointZ();
	virtual i32 NextSupplyTarget();
	virtual void TurnToSupplyTarget();
	virtual CWorldObject* FindNearestBuilding8();

	// builder: slots 267-286
	virtual void StartCommand25();
	virtual void StartCommand26();
	virtual i32 IsBuilding();
	virtual i32 SetBuildingJob(i32 a, i32 b, i32 c, i32 d, i32 e);
	virtual void SetBuildMode(i32 a);
	virtual i32 GetBuildMode();
	virtual i32 CanBuildHere();
	virtual i32 CanBuildAt(i32 a, i32 b, i32 c);
	virtual i32 GetBuildPointX();
	virtual i32 GetBuildPointY();
	virtual i32 GetBuildPointZ();
	virtual i32 PlanBuildLine(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
	virtual i32 AddBuildPoint(i32 a, i32 b, i32 c);
	virtual i32 CanAddBuildPoint(i32 a, i32 b, i32 c);
	virtual void ClearBuildPlan();
	virtual i32 HasBuildPlan();
	virtual i32 GetBuildPlanX();
	virtual i32 GetBuildPlanY();
	virtual i32 GetBuildPlanZ();
	virtual i32 NextBuildPoint();

protected:
	CUnitScriptOps() = default;
};
