// The repair vehicle as an object: its tool, the target tests, the unit-script methods and the save record. The work
// states live in units/RepairerWork.cpp.
#include "units/Repairer.h"

#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/UnitQueries.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ParameterRecord.h"
#include "world/PointArray.h"
#include "world/RecordIo.h"

CClassRegistration CRepairer::classRegistration(0x20c00101, sizeof(CRepairer), CreateRegisteredObject<CRepairer>);

namespace
{
/** The work cell that the last FindWorkCellX of any repairer computed; read by the two queries after it. */
CCellPoint SharedWorkCell = {0, 0, 0};

/** The repairer's 11 items, in record order. */
void WalkRepairerRecord(CRepairer& r, CRecordIo& io)
{
	// This order is the record format for saving and loading alike, so an item moved or inserted
	// here makes existing records unreadable.
	io.Ref(r.equipment);     // 1
	io.Value(r.upgradeMask); // 2
	io.Ref(r.target);        // 3
	io.Value(r.repairMode);  // 4
	// 5: saved as 32 bits; loading keeps the low 16.
	i32 countdown = r.workCountdown;
	// The local copy serves both directions: saving writes it and puts the same value back,
	// loading overwrites it first.
	io.Value(countdown);
	r.workCountdown = static_cast<i16>(countdown);
	io.Value(r.paintNumber);        // 6
	for (i16& value : r.targetCell) // 7
	{
		io.Value(value);
	}
	io.Value(r.targetHeading); // 8
	io.Value(r.repaintNumber); // 9
	io.Value(r.moved);         // 10
	io.Value(r.toggle);        // 11
}

/** @p object as an active object with an owner, or null. */
CActive* OwnedActive(CWorldObject* object)
{
	// The class test guards the cast, and the owner test spares the callers a check of their own
	// before they compare owners.
	if (!IsOfClass(object, eClassActive))
	{
		return nullptr;
	}
	CActive* active = static_cast<CActive*>(object);
	return active->owner ? active : nullptr;
}

bool IsDisabled(const CWorldObject* object)
{
	return (object->flags & CWorldObject::eFlagDisabled) != 0;
}
} // namespace

// Gives the highest occupied slot plus one, not the number of players: with slots 0 and 3 in use
// the result is 4. Callers use it as the exclusive upper limit for paint numbers.
i32 PlayerSlotsInUse()
{
	for (i32 slot = MaxPlayers - 1; slot >= 0; --slot)
	{
		if (PlayerTable[slot])
		{
			return slot + 1;
		}
	}
	return 0;
}

CRepairer::CRepairer()
{
	roleFlags |= eRoleRepairer;
}

CRepairer::~CRepairer() = default;

int CRepairer::Save(CStream& stream)
{
	// The moving unit's part comes first in the record, and Load reads it first as well.
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRepairerRecord(*this, io);
	return 1;
}

int CRepairer::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRepairerRecord(*this, io);
	// A damaged record may name an object of another class as the tool, or a mode that does not exist.
	if ((equipment && !IsOfClass(equipment.Get(), eClassRepairEquipment)) || repairMode > eModeUpgrade)
	{
		// Tool, target and mode are cleared together, so no job is left that refers to a tool of
		// the wrong class. The load still returns 1; the error is passed on through BadData.
		equipment.Reset();
		target.Reset();
		repairMode = eModeNone;
		io.BadData();
	}
	return 1;
}

void CRepairer::AfterCreate()
{
	FindEquipment();
	// Until a script picks another paint, the vehicle repaints in its own colour.
	paintNumber = static_cast<u8>(GetColourIndex());
	CScriptedUnit::AfterCreate();
}

// Looks at each part and at that part's first sub-part, and keeps the first repair tool found.
// Without one the holder is emptied, and the target tests then refuse every object.
void CRepairer::FindEquipment()
{
	for (CWorldObject* part : parts)
	{
		// A slot under exchange holds its old part below the exchange: that tool is out of use.
		if (IsOfClass(part, eClassPartExchange))
		{
			continue;
		}
		CWorldObject* candidates[2] = {part, part ? part->GetPart(0) : nullptr};
		for (CWorldObject* candidate : candidates)
		{
			if (IsOfClass(candidate, eClassRepairEquipment))
			{
				// Counted before the holder changes, so the tool survives when it is the very one
				// already held.
				candidate->AddRef();
				equipment.Reset(static_cast<CRepairEquipment*>(candidate));
				return;
			}
		}
	}
	equipment.Reset();
}

void CRepairer::ReleaseReferences()
{
	target.Reset();
	CMovingUnit::ReleaseReferences();
}

void CRepairer::OnLevelRemoved(i32 level)
{
	CMovingUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	// A target without a player has no level map to compare, so it is kept.
	CLevelPlayer* targetOwner = target ? target->GetLevelPlayer() : nullptr;
	if (removed && targetOwner && targetOwner->GetLevelMap() == removed)
	{
		target.Reset();
	}
}

void CRepairer::ChangeOwner(CObjectOwner* levelPlayer)
{
	// Work goes on only if the old owner's vision mask contains the new owner's bit; a missing
	// owner on either side counts as not allied. The test has to run before the base call, while
	// owner is still the old one.
	const bool allied = levelPlayer && owner && (owner->visionMask & levelPlayer->ownBit);
	if (!allied)
	{
		AbortWork(1);
	}
	CMovingUnit::ChangeOwner(levelPlayer);
}

void CRepairer::GetCommandStates(i32* table)
{
	// The base class fills the table first; the entries below then replace some of its values.
	CMovingUnit::GetCommandStates(table);
	for (i32 entry : {7, 8, 14, 20, 21, 24, 26, 28, 30, 32, 34, 36, 38, 40})
	{
		table[entry] = 10;
	}
	for (i32 entry : {11, 12, 17})
	{
		table[entry] = 11;
	}
}

void CRepairer::FillCommandPanel(CCommandList& list)
{
	// The panel follows the tool fitted at this moment: one that can't upgrade gets the script's
	// buttons with some left out.
	if (ToolCanUpgrade())
	{
		AddScriptCommandButtons(script, list, 0);
	}
	else
	{
		AddScriptCommandButtonsExcept(script, list, 0, 17, 20);
	}
}

// ---- Target tests ----

i32 CRepairer::ToolCanUpgrade() const
{
	return equipment && equipment->definition &&
				   (equipment->definition->GetWord(CRepairEquipment::eWordCapabilities) & eToolCanUpgrade)
			   ? 1
			   : 0;
}

i32 CRepairer::TouchesCell(CWorldObject* object, i32 x, i32 y, i32 level)
{
	// An aircraft counts as within touch only after it has landed.
	if (!object || (object->IsFlying() && !object->IsLanded()) || !IsOfClass(object, eClassMapObject))
	{
		return 0;
	}
	return static_cast<CMapObject*>(object)->IsAdjacentTo(x, y, level) ? 1 : 0;
}

i32 CRepairer::CanRepairTarget(CWorldObject* object)
{
	CActive* active = OwnedActive(object);
	if (!active || active == this || !equipment || !OwnerRelation(this, active, eRelationAllyOrOwn))
	{
		return 0;
	}
	// Full hit points rule out a repair unless the object is disabled: 100 of 100 is refused, but
	// a disabled object with 100 of 100 is accepted.
	if (!IsDisabled(active) && active->hitPoints >= active->GetMaxHP())
	{
		return 0;
	}
	if (IsOfClass(active, eClassBuilding))
	{
		// For a building either repair ability will do, while a unit needs the ability for units.
		return equipment->CanRepairBuildings() || equipment->CanRepairUnits() ? 1 : 0;
	}
	return equipment->CanRepairUnits() ? 1 : 0;
}

i32 CRepairer::CanConvertTarget(CWorldObject* object)
{
	CActive* active = OwnedActive(object);
	// Only a disabled object can be converted, and the next test asks for an enemy or neutral
	// owner, the reverse of the repair rule.
	if (!active || active == this || !equipment || !IsDisabled(active))
	{
		return 0;
	}
	if (!OwnerRelation(this, active, eRelationEnemy) && !OwnerRelation(this, active, eRelationNeutral))
	{
		return 0;
	}
	if (IsOfClass(active, eClassBuilding))
	{
		return equipment->CanConvertBuildings() || equipment->CanConvertUnits() ? 1 : 0;
	}
	return equipment->CanConvertUnits() ? 1 : 0;
}

i32 CRepairer::CanRepaintTarget(CWorldObject* object, i32 paint)
{
	CActive* active = OwnedActive(object);
	// Damage plays no part in repainting. The paint must be below the slot limit, so with
	// PlayerSlotsInUse at 4 the values 0 to 3 pass.
	return active && active != this && equipment && equipment->CanRepaint() &&
				   OwnerRelation(this, active, eRelationAllyOrOwn) && paint >= 0 && paint < PlayerSlotsInUse()
			   ? 1
			   : 0;
}

// ---- The unit-script methods ----

void CRepairer::StartCommand19(CWorldObject* object)
{
	// Only issues the command. Whether the object suits the tool is a separate question, answered
	// by CanRepairObject.
	SetUnitCommandObject(eCommandRepair, object);
}

void CRepairer::StartCommand20(CWorldObject* object)
{
	SetUnitCommandObject(eCommandConvert, object);
}

void CRepairer::StartCommand21(CWorldObject* object, i32 paint)
{
	SetUnitCommandObjectParam(eCommandRepaint, object, paint);
}

void CRepairer::StartCommand22(CWorldObject* object)
{
	SetUnitCommandObject(eCommandUpgrade, object);
}

i32 CRepairer::IsRepairing()
{
	const i32 s = unitState;
	// States 42 to 46, 51 and 52 are shared by all four jobs, so repairMode must tell them apart.
	// State 47 belongs to repair alone, as 48 does to converting, 49 to repainting and 50 to
	// upgrading. In state 44 with eModeRepair this gives 1 and the other three give 0.
	return repairMode == eModeRepair && ((s >= 42 && s <= 47) || s == 51 || s == 52) ? 1 : 0;
}

i32 CRepairer::IsConverting()
{
	const i32 s = unitState;
	return repairMode == eModeConvert && ((s >= 42 && s <= 46) || s == 48 || s == 51 || s == 52) ? 1 : 0;
}

i32 CRepairer::IsRepainting()
{
	const i32 s = unitState;
	return repairMode == eModeRepaint && ((s >= 42 && s <= 46) || s == 49 || s == 51 || s == 52) ? 1 : 0;
}

i32 CRepairer::IsUpgrading()
{
	const i32 s = unitState;
	return repairMode == eModeUpgrade && ((s >= 42 && s <= 46) || s == 50 || s == 51 || s == 52) ? 1 : 0;
}

i32 CRepairer::RepairerEquipment225()
{
	return equipment ? equipment->CanRepairUnits() : 0;
}

i32 CRepairer::RepairerEquipment226()
{
	return equipment ? equipment->CanRepairBuildings() : 0;
}

i32 CRepairer::RepairerEquipment227()
{
	return equipment ? equipment->CanConvertUnits() : 0;
}

i32 CRepairer::RepairerEquipment228()
{
	return equipment ? equipment->CanConvertBuildings() : 0;
}

i32 CRepairer::RepairerEquipment229()
{
	return equipment ? equipment->CanRepaint() : 0;
}

i32 CRepairer::CanRepaint()
{
	// Answers whether the tool can upgrade; the tool's repaint ability is what
	// RepairerEquipment229 returns.
	return ToolCanUpgrade();
}

i32 CRepairer::CanRepairObject(CWorldObject* object)
{
	// Adds to the target test that the object must be set up on the grid; CanConvertObject does
	// the same.
	return CanRepairTarget(object) && IsSetUpOnGrid(object) ? 1 : 0;
}

i32 CRepairer::CanConvertObject(CWorldObject* object)
{
	return CanConvertTarget(object) && IsSetUpOnGrid(object) ? 1 : 0;
}

i32 CRepairer::CanRepaintObject(CWorldObject* object)
{
	CActive* active = OwnedActive(object);
	// The script asks this without a paint number, so the range check of CanRepaintTarget has no
	// place here.
	return active && IsSetUpOnGrid(active) && active != this && OwnerRelation(this, active, eRelationAllyOrOwn) &&
				   equipment && equipment->CanRepaint()
			   ? 1
			   : 0;
}

i32 CRepairer::CanUpgradeObject(CWorldObject* object)
{
	CActive* active = IsOfClass(object, eClassActive) ? static_cast<CActive*>(object) : nullptr;
	// Upgrading needs the same player on both sides, compared by ownBit; an ally is not enough,
	// unlike for repair.
	if (!ToolCanUpgrade() || !active || active == this || !IsSetUpOnGrid(active) || !active->owner || !owner ||
		active->owner->ownBit != owner->ownBit)
	{
		return 0;
	}
	// One available upgrade of a kind selected in upgradeMask is enough. With only eUpgradeShield
	// set, a waiting chassis upgrade does not count.
	return ((upgradeMask & eUpgradeParts) && active->ArePartUpgradesAvailable()) ||
				   ((upgradeMask & eUpgradeChassis) && active->IsChassisUpgradeAvailable()) ||
				   ((upgradeMask & eUpgradeShield) && active->IsShieldUpgradeAvailable())
			   ? 1
			   : 0;
}

i32 CRepairer::IsObjectInReach(CWorldObject* object)
{
	return TouchesCell(object, CellX(), CellY(), Level());
}

i32 CRepairer::IsObjectInReachFrom(CWorldObject* object, i32 x, i32 y, i32 level)
{
	// A point outside the level map gives 0 before any neighbour test is made.
	return IsInsideLevelMap(GetLevelMap(), x, y, level) ? TouchesCell(object, x, y, level) : 0;
}

// Computes the whole work cell but returns only its x. The script must fetch y and level right
// afterwards, because the cell is shared and the next call on any repairer overwrites it.
i32 CRepairer::FindReachPoint(CWorldObject* object)
{
	// The vehicle's own cell is the answer when the object is not a map object.
	SharedWorkCell = {static_cast<u16>(CellX()), static_cast<u16>(CellY()), static_cast<u16>(Level())};
	if (!IsOfClass(object, eClassMapObject))
	{
		return SharedWorkCell.x;
	}
	CMapObject* mapObject = static_cast<CMapObject*>(object);
	// -1 stands for no excluded cell. For a building these become its entrance cells, so the
	// search does not choose them as the place to work.
	i32 x1 = -1;
	i32 y1 = -1;
	i32 x2 = -1;
	i32 y2 = -1;
	if (IsOfClass(object, eClassBuilding))
	{
		static_cast<CBuilding*>(object)->GetEntranceCells(mapObject->CellX(), mapObject->CellY(), mapObject->direction,
														  x1, y1, x2, y2);
	}
	CCellPoint found{};
	if (mapObject->FindFreeNeighbourCellExcept(position, NeighbourCellKinds(ChassisKind()), x1, y1, x2, y2, found))
	{
		SharedWorkCell = found;
	}
	else
	{
		// With no free neighbour cell the object's own cell is given instead.
		SharedWorkCell = {static_cast<u16>(mapObject->CellX()), static_cast<u16>(mapObject->CellY()),
						  static_cast<u16>(mapObject->Level())};
	}
	return SharedWorkCell.x;
}

i32 CRepairer::GetReachPointY(CWorldObject*)
{
	// The argument is ignored: the answer belongs to the object last passed to FindReachPoint.
	return SharedWorkCell.y;
}

i32 CRepairer::GetReachPointZ(CWorldObject*)
{
	return SharedWorkCell.level;
}

i32 CRepairer::SetRepairLevel(i32 paint)
{
	// A refused value returns 0 and leaves the earlier paint in place. The upper limit is the same
	// as in CanRepaintTarget.
	if (!equipment || !equipment->CanRepaint() || paint < 0 || paint >= PlayerSlotsInUse())
	{
		return 0;
	}
	paintNumber = static_cast<u8>(paint);
	return 1;
}

void CRepairer::SetRepairFlag1(i32 exclude)
{
	// The argument works in reverse: non-zero takes part upgrades out of the mask, and 0 puts them
	// in. The other bits stay as they are, and the two setters below follow the same rule.
	upgradeMask = static_cast<u8>(exclude ? upgradeMask & ~eUpgradeParts : upgradeMask | eUpgradeParts);
}

void CRepairer::SetRepairFlag2(i32 exclude)
{
	upgradeMask = static_cast<u8>(exclude ? upgradeMask & ~eUpgradeChassis : upgradeMask | eUpgradeChassis);
}

void CRepairer::SetRepairFlag4(i32 exclude)
{
	upgradeMask = static_cast<u8>(exclude ? upgradeMask & ~eUpgradeShield : upgradeMask | eUpgradeShield);
}
