/*
 * Lets a unit script put its questions and orders to an object whose class supports none of them:
 * orders change nothing, queries answer 0 or null. Apart from the four stand-point queries, which
 * read the inherited position and direction, the bodies touch no state, so they need no order of
 * calls. A 0 from here looks the same as a real 0 from a supporting class. A unit class replaces a
 * body by overriding it with the same parameter list; another list would declare a new function
 * and leave the default in the slot.
 */
#include "world/UnitScriptOps.h"

// The defaults of the unit-script operations: arguments taken, nothing done.

void CUnitScriptOps::StartCommand1(i32) {}

i32 CUnitScriptOps::IsMoveState1()
{
	return 0;
}

void CUnitScriptOps::DropCommandTarget(i32) {}

// The question is put in the negative, so 0 reads as "has a command", although the default
// StartCommand bodies never begin one.
i32 CUnitScriptOps::HasNoCommand()
{
	return 0;
}

i32 CUnitScriptOps::GetColourIndex()
{
	return 0;
}

i32 CUnitScriptOps::GetOwnerColourIndex()
{
	return 0;
}

// The point is ignored and counts as not hidden, while IsObjectVisible below answers not visible;
// one default cannot be derived from the other.
i32 CUnitScriptOps::IsPointHidden(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::HasResourceAt(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::GetResourceAt(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::IsUsableObjectAt(i32, i32, i32)
{
	return 0;
}

// IsEnemy, IsNeutral and IsAlly all answer 0, so a caller must not conclude the third relation
// from two negative answers. The pointer is not looked at, so null gives 0 too.
i32 CUnitScriptOps::IsEnemy(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::IsNeutral(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::IsAlly(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::IsObjectVisible(CWorldObject*)
{
	return 0;
}

// The four map bounds are all 0 here, which makes an empty extent: right - left = 0.
i32 CUnitScriptOps::GetMapLeft()
{
	return 0;
}

i32 CUnitScriptOps::GetMapTop()
{
	return 0;
}

i32 CUnitScriptOps::GetMapRight()
{
	return 0;
}

i32 CUnitScriptOps::GetMapBottom()
{
	return 0;
}

// The distance is 0 for whatever point is given, so a test such as "nearer than 5" passes
// everywhere.
i32 CUnitScriptOps::GetDistanceTo(i32, i32)
{
	return 0;
}

void CUnitScriptOps::StartCommand2(i32, i32, i32) {}

void CUnitScriptOps::StartCommand3(i32, i32, i32) {}

void CUnitScriptOps::StartCommand4(i32, i32, i32) {}

void CUnitScriptOps::StartCommand5(i32, i32, i32) {}

void CUnitScriptOps::StartCommand6(i32, i32, i32) {}

void CUnitScriptOps::StartCommand7(i32, i32, i32) {}

void CUnitScriptOps::StartCommand8(i32, i32, i32) {}

// Does not pass on to StartCommand8: a class that overrides only that one still ignores the form
// with the flag.
void CUnitScriptOps::StartCommand8WithFlag(i32, i32, i32, i32) {}

void CUnitScriptOps::MoveToObject(CWorldObject*) {}

void CUnitScriptOps::StartCommand10() {}

void CUnitScriptOps::StartCommand11() {}

// Stands after StartCommand11, as in the class; slots follow the order of the declarations there,
// not the numbers in the names.
void CUnitScriptOps::StartCommand9(i32) {}

void CUnitScriptOps::StartCommand12() {}

i32 CUnitScriptOps::HasFlag1000()
{
	return 0;
}

i32 CUnitScriptOps::IsMoveState4Or6()
{
	return 0;
}

// Answers the x cell and stores nothing. GetStandPointY and GetStandPointZ read the position
// afresh, so these defaults work in any order, but the three answers belong together only while
// the object stays put. A class that computes another point here needs to override the other
// queries as well.
i32 CUnitScriptOps::ComputeStandPoint()
{
	// A cell is 256 position units wide: x = 1000 gives 3 (768 .. 1023). The shift rounds down, so
	// x = -1 gives cell -1 and not 0.
	return position.x >> 8;
}

i32 CUnitScriptOps::GetStandPointY()
{
	return position.y >> 8;
}

i32 CUnitScriptOps::GetStandPointZ()
{
	// Height uses a coarser step than x and y, 8192 units a level: z = 20000 gives level 2 (16384
	// .. 24575).
	return position.z >> 13;
}

i32 CUnitScriptOps::GetStandPointDirection()
{
	// Passed on in the object's own unit, without the scaling that the position gets.
	return direction;
}

void CUnitScriptOps::SetLights(i32) {}

// No cell counts as passable, so a search that relies on this answer finds no way.
i32 CUnitScriptOps::IsCellPassable(i32, i32, i32)
{
	return 0;
}

void CUnitScriptOps::GoToSupplyCenter() {}

// With a count of 0, a loop over the weapons never reaches the queries below that take a weapon
// index.
i32 CUnitScriptOps::GetWeaponCount()
{
	return 0;
}

i32 CUnitScriptOps::GetCannonType(i32)
{
	return 0;
}

i32 CUnitScriptOps::GetWeaponRange(i32)
{
	return 0;
}

i32 CUnitScriptOps::GetWeaponReach(i32)
{
	return 0;
}

// The target pointer is neither kept nor counted, so the caller's reference is unaffected.
void CUnitScriptOps::SetWeaponTarget(i32, CWorldObject*, i32) {}

void CUnitScriptOps::SetWeaponTargetPoint(i32, i32, i32, i32, i32) {}

i32 CUnitScriptOps::GetWeaponHitState(i32, CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::GetWeaponHitStateAt(i32, i32, i32, i32)
{
	return 0;
}

void CUnitScriptOps::SetWeaponMode(i32, i32) {}

void CUnitScriptOps::StopWeapon(i32) {}

i32 CUnitScriptOps::IsWeaponFlag1(i32)
{
	return 0;
}

i32 CUnitScriptOps::IsWeaponFlag2(i32)
{
	return 0;
}

// The four capability queries are separate bodies with no shared mask behind them; overriding one
// leaves the other three at 0.
i32 CUnitScriptOps::HasEquipmentCapability1()
{
	return 0;
}

i32 CUnitScriptOps::HasEquipmentCapability2()
{
	return 0;
}

i32 CUnitScriptOps::HasEquipmentCapability4()
{
	return 0;
}

i32 CUnitScriptOps::HasEquipmentCapability8()
{
	return 0;
}

// Null is the normal answer here, so callers test the result before using it.
CWorldObject* CUnitScriptOps::GetLastAttacker()
{
	return nullptr;
}

void CUnitScriptOps::ClearLastAttacker() {}

void CUnitScriptOps::SetLinkedObject(CWorldObject*) {}

void CUnitScriptOps::PlayTalk(i32) {}

// 0 can also be a real angle, so the answer cannot serve as a sign of failure.
i32 CUnitScriptOps::GetAngleToObject(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::GetAngleToPoint(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::IsWeaponTargetable(i32, CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::GetWeaponAngleToPoint(i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::GetWeaponValue100(i32)
{
	return 0;
}

i32 CUnitScriptOps::NeedsAmmo()
{
	return 0;
}

// Holds slot 144: taking it out would move SetCellHold from 145 to 144 and shift the slots after
// it as well.
i32 CUnitScriptOps::ReservedUnitQuery()
{
	return 0;
}

void CUnitScriptOps::SetCellHold(i32) {}

// Another negative question: 0 reads as "held", whatever was passed to SetCellHold.
i32 CUnitScriptOps::IsNotHeld()
{
	return 0;
}

// 0 reads as "none found". The coordinate queries that follow then give (0, 0, 0), which does not
// look like a failure, so this result has to be tested first.
i32 CUnitScriptOps::FindSupplyCenter()
{
	return 0;
}

i32 CUnitScriptOps::GetSupplyCenterX()
{
	return 0;
}

i32 CUnitScriptOps::GetSupplyCenterY()
{
	return 0;
}

i32 CUnitScriptOps::GetSupplyCenterZ()
{
	return 0;
}

i32 CUnitScriptOps::GetExitPointX()
{
	return 0;
}

i32 CUnitScriptOps::GetExitPointY()
{
	return 0;
}

i32 CUnitScriptOps::GetExitPointZ()
{
	return 0;
}

void CUnitScriptOps::StartCommand13() {}

i32 CUnitScriptOps::IsLayingMines()
{
	return 0;
}

i32 CUnitScriptOps::HasMines()
{
	return 0;
}

i32 CUnitScriptOps::GetMineCount()
{
	return 0;
}

i32 CUnitScriptOps::CanLayMineAt(i32, i32, i32)
{
	return 0;
}

// The six values are dropped and no plan comes about, which agrees with HasMinePlan answering 0.
i32 CUnitScriptOps::PlanMineLine(i32, i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::PlanMineArea(i32, i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::PlanMineBorder(i32, i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::ExtendMinePlan(i32, i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::AddMinePoint(i32, i32, i32)
{
	return 0;
}

void CUnitScriptOps::ClearMinePlan() {}

i32 CUnitScriptOps::HasMinePlan()
{
	return 0;
}

i32 CUnitScriptOps::GetMinePlanX()
{
	return 0;
}

i32 CUnitScriptOps::GetMinePlanY()
{
	return 0;
}

i32 CUnitScriptOps::GetMinePlanZ()
{
	return 0;
}

// The 0 ends a loop that runs for as long as there is a next point.
i32 CUnitScriptOps::NextMinePoint()
{
	return 0;
}

i32 CUnitScriptOps::IsMinePlanShaped()
{
	return 0;
}

i32 CUnitScriptOps::IsMineLinePlan()
{
	return 0;
}

i32 CUnitScriptOps::IsMineAreaPlan()
{
	return 0;
}

i32 CUnitScriptOps::IsMineBorderPlan()
{
	return 0;
}

i32 CUnitScriptOps::IsMinePointPlan()
{
	return 0;
}

void CUnitScriptOps::StartCommand14() {}

void CUnitScriptOps::StartCommand15() {}

i32 CUnitScriptOps::IsHarvesting()
{
	return 0;
}

i32 CUnitScriptOps::IsUnloading()
{
	return 0;
}

// Nothing is remembered: GetDeliveryBuilding answers null even straight after this call.
i32 CUnitScriptOps::SetDeliveryBuilding(CWorldObject*)
{
	return 0;
}

CWorldObject* CUnitScriptOps::GetDeliveryBuilding()
{
	return nullptr;
}

void CUnitScriptOps::SetHarvestPoint(i32, i32, i32) {}

void CUnitScriptOps::ClearHarvestPoint() {}

i32 CUnitScriptOps::GetDeliveryBuildingX()
{
	return 0;
}

i32 CUnitScriptOps::GetDeliveryBuildingY()
{
	return 0;
}

i32 CUnitScriptOps::GetDeliveryBuildingZ()
{
	return 0;
}

// Together with HasLoad this describes an empty carrier, and it stays so: a loop that waits for a
// full load needs another way out.
i32 CUnitScriptOps::IsFull()
{
	return 0;
}

i32 CUnitScriptOps::HasLoad()
{
	return 0;
}

i32 CUnitScriptOps::FindResource()
{
	return 0;
}

i32 CUnitScriptOps::GetFoundResourceX()
{
	return 0;
}

i32 CUnitScriptOps::GetFoundResourceY()
{
	return 0;
}

i32 CUnitScriptOps::GetFoundResourceZ()
{
	return 0;
}

// No search is made; null stands for "no such building".
CWorldObject* CUnitScriptOps::FindNearestBuilding10()
{
	return nullptr;
}

CWorldObject* CUnitScriptOps::FindNearestBuilding11()
{
	return nullptr;
}

void CUnitScriptOps::StartCommand16() {}

void CUnitScriptOps::StartCommand17() {}

void CUnitScriptOps::StartCommand18(i32, i32, i32) {}

i32 CUnitScriptOps::IsLoadingContainer()
{
	return 0;
}

i32 CUnitScriptOps::IsUnloadingContainer()
{
	return 0;
}

i32 CUnitScriptOps::HasContainer()
{
	return 0;
}

i32 CUnitScriptOps::SetContainerSource(CWorldObject*)
{
	return 0;
}

CWorldObject* CUnitScriptOps::GetContainerSource()
{
	return nullptr;
}

i32 CUnitScriptOps::GetContainerSourceX()
{
	return 0;
}

i32 CUnitScriptOps::GetContainerSourceY()
{
	return 0;
}

i32 CUnitScriptOps::GetContainerSourceZ()
{
	return 0;
}

i32 CUnitScriptOps::SetContainerDestination(CWorldObject*)
{
	return 0;
}

CWorldObject* CUnitScriptOps::GetContainerDestination()
{
	return nullptr;
}

i32 CUnitScriptOps::GetContainerDestinationX()
{
	return 0;
}

i32 CUnitScriptOps::GetContainerDestinationY()
{
	return 0;
}

i32 CUnitScriptOps::GetContainerDestinationZ()
{
	return 0;
}

// This query and the two after it each take the full point again, so none depends on an earlier
// call here.
i32 CUnitScriptOps::IsContainerBuildingAt(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::GetBuildingPointYAt(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::GetBuildingPointZAt(i32, i32, i32)
{
	return 0;
}

CWorldObject* CUnitScriptOps::FindNearestBuilding9()
{
	return nullptr;
}

CWorldObject* CUnitScriptOps::FindNearestContainerBuilding10()
{
	return nullptr;
}

CWorldObject* CUnitScriptOps::FindNearestContainerBuilding11()
{
	return nullptr;
}

CWorldObject* CUnitScriptOps::FindNearestUsableObject()
{
	return nullptr;
}

void CUnitScriptOps::StartCommand19(CWorldObject*) {}

void CUnitScriptOps::StartCommand20(CWorldObject*) {}

void CUnitScriptOps::StartCommand21(CWorldObject*, i32) {}

void CUnitScriptOps::StartCommand22(CWorldObject*) {}

i32 CUnitScriptOps::IsRepairing()
{
	return 0;
}

i32 CUnitScriptOps::IsConverting()
{
	return 0;
}

i32 CUnitScriptOps::IsRepainting()
{
	return 0;
}

i32 CUnitScriptOps::IsUpgrading()
{
	return 0;
}

// The numbers in this name and the next four are slot numbers: the repairer group starts at 217
// and eight operations come before this one, 217 + 8 = 225. A new declaration ahead of them would
// break the match.
i32 CUnitScriptOps::RepairerEquipment225()
{
	return 0;
}

i32 CUnitScriptOps::RepairerEquipment226()
{
	return 0;
}

i32 CUnitScriptOps::RepairerEquipment227()
{
	return 0;
}

i32 CUnitScriptOps::RepairerEquipment228()
{
	return 0;
}

i32 CUnitScriptOps::RepairerEquipment229()
{
	return 0;
}

i32 CUnitScriptOps::CanRepaint()
{
	return 0;
}

// The object is not dereferenced in these four tests, so null is answered with 0 like any other
// object.
i32 CUnitScriptOps::CanRepairObject(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::CanConvertObject(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::CanRepaintObject(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::CanUpgradeObject(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::IsObjectInReach(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::IsObjectInReachFrom(CWorldObject*, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::FindReachPoint(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::GetReachPointY(CWorldObject*)
{
	return 0;
}

i32 CUnitScriptOps::GetReachPointZ(CWorldObject*)
{
	return 0;
}

// Unlike the three flag setters after it, this one has a result, and 0 is all the caller learns of
// the ignored level.
i32 CUnitScriptOps::SetRepairLevel(i32)
{
	return 0;
}

void CUnitScriptOps::SetRepairFlag1(i32) {}

void CUnitScriptOps::SetRepairFlag2(i32) {}

void CUnitScriptOps::SetRepairFlag4(i32) {}

void CUnitScriptOps::StartCommand23() {}

void CUnitScriptOps::StartCommand24() {}

i32 CUnitScriptOps::IsLoadingSupply()
{
	return 0;
}

i32 CUnitScriptOps::IsDeliveringSupply()
{
	return 0;
}

i32 CUnitScriptOps::HasSupplyTargets()
{
	return 0;
}

i32 CUnitScriptOps::SetSupplyTarget(CWorldObject*)
{
	return 0;
}

CWorldObject* CUnitScriptOps::GetHomeBuilding()
{
	return nullptr;
}

i32 CUnitScriptOps::GetHomeX()
{
	return 0;
}

i32 CUnitScriptOps::GetHomeY()
{
	return 0;
}

i32 CUnitScriptOps::GetHomeZ()
{
	return 0;
}

i32 CUnitScriptOps::GetHomeExitX()
{
	return 0;
}

i32 CUnitScriptOps::GetHomeExitY()
{
	return 0;
}

i32 CUnitScriptOps::GetHomeExitZ()
{
	return 0;
}

CWorldObject* CUnitScriptOps::GetSupplyTarget()
{
	return nullptr;
}

// Both this and IsSupplyTargetGone answer 0, so "not valid" must not be taken to mean "gone".
i32 CUnitScriptOps::IsSupplyTargetValid()
{
	return 0;
}

i32 CUnitScriptOps::IsSupplyTargetGone()
{
	return 0;
}

i32 CUnitScriptOps::DeliverSupply()
{
	return 0;
}

i32 CUnitScriptOps::FindSupplyTargetPoint()
{
	return 0;
}

i32 CUnitScriptOps::GetSupplyTargetPointY()
{
	return 0;
}

i32 CUnitScriptOps::GetSupplyTargetPointZ()
{
	return 0;
}

i32 CUnitScriptOps::NextSupplyTarget()
{
	return 0;
}

void CUnitScriptOps::TurnToSupplyTarget() {}

CWorldObject* CUnitScriptOps::FindNearestBuilding8()
{
	return nullptr;
}

void CUnitScriptOps::StartCommand25() {}

void CUnitScriptOps::StartCommand26() {}

i32 CUnitScriptOps::IsBuilding()
{
	return 0;
}

i32 CUnitScriptOps::SetBuildingJob(i32, i32, i32, i32, i32)
{
	return 0;
}

void CUnitScriptOps::SetBuildMode(i32) {}

// Stays 0 whatever SetBuildMode was given, as the default setter keeps nothing.
i32 CUnitScriptOps::GetBuildMode()
{
	return 0;
}

// Independent of CanBuildAt: a class that overrides one has to override the other to get matching
// answers.
i32 CUnitScriptOps::CanBuildHere()
{
	return 0;
}

i32 CUnitScriptOps::CanBuildAt(i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPointX()
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPointY()
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPointZ()
{
	return 0;
}

i32 CUnitScriptOps::PlanBuildLine(i32, i32, i32, i32, i32, i32)
{
	return 0;
}

i32 CUnitScriptOps::AddBuildPoint(i32, i32, i32)
{
	return 0;
}

// Agrees with AddBuildPoint, which takes no point and answers 0 as well.
i32 CUnitScriptOps::CanAddBuildPoint(i32, i32, i32)
{
	return 0;
}

void CUnitScriptOps::ClearBuildPlan() {}

i32 CUnitScriptOps::HasBuildPlan()
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPlanX()
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPlanY()
{
	return 0;
}

i32 CUnitScriptOps::GetBuildPlanZ()
{
	return 0;
}

// Fills slot 286, the last of the group; a virtual function added behind it would push back the
// slots that derived classes add.
i32 CUnitScriptOps::NextBuildPoint()
{
	return 0;
}
