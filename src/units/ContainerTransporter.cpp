// The container transporter as an object: its arm, the source and destination buildings with their loading points,
// the unit-script methods and the save record. The states live in units/ContainerTransporterWork.cpp.
#include "units/ContainerTransporter.h"

#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/ContainerEquipment.h"
#include "objects/PassiveObject.h"
#include "units/HeldClass.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

// Keeps the transporter's arm, its two buildings and the one building it has marked, and answers
// the unit script's questions about them. A script names a source and a destination, reads back
// the cells of their loading points, drives there and stores a command. RunCommandCode then uses
// IsAtLoadingPoint or IsAtPickUpPoint to decide whether the work may start. Changing a building or
// the owner in the middle of a job moves the state to its wind-down instead of stopping the arm.
// The building's mark, lockHeld and lockedBuilding belong together, so outside Load they change
// only through LockBuilding and ReleaseLock.
CClassRegistration CContainerTransporter::classRegistration(0x10c00101, sizeof(CContainerTransporter),
															CreateRegisteredObject<CContainerTransporter>);

namespace
{
/** The pick-up point that the last IsContainerBuildingAt of any transporter computed; read by the two after it. */
CPosition SharedPickUpPoint;

/** The transporter's 11 items, in record order. */
void WalkTransporterRecord(CContainerTransporter& t, CRecordIo& io)
{
	// Save and Load share this walk, and only the flag given to CRecordIo tells them apart. The
	// order is therefore the record format: moving, adding or removing an item makes existing
	// records unreadable.
	io.Ref(t.equipment);            // 1
	io.Value(t.pickUpKind);         // 2
	for (u16& value : t.pickUpCell) // 3
	{
		io.Value(value);
	}
	io.Ref(t.source);             // 4
	io.Point(t.sourcePoint);      // 5
	io.Ref(t.destination);        // 6
	io.Point(t.destinationPoint); // 7
	io.Value(t.lockHeld);         // 8
	io.Ref(t.lockedBuilding);     // 9
	io.Value(t.loadingHeading);   // 10
	io.Value(t.loadingAltitude);  // 11
}

i32 CellOf(const CPosition& point, i32 shift)
{
	// The shift also selects the coordinate: 13 gives the level from z, 8 the cell x, and any
	// other value (callers pass 0) the cell y. With x = 0x1280 and z = 0x4000, shift 8 gives 18
	// and shift 13 gives level 2.
	return shift == 13 ? point.z >> 13 : (shift == 8 ? point.x >> 8 : point.y >> 8);
}
} // namespace

i32 IsLooseContainer(CWorldObject* object)
{
	return IsOfClass(object, eClassPassiveObject) && static_cast<CPassiveObject*>(object)->IsContainer() ? 1 : 0;
}

CContainerTransporter::CContainerTransporter()
{
	roleFlags |= eRoleContainerTransporter;
}

CContainerTransporter::~CContainerTransporter() = default;

int CContainerTransporter::Save(CStream& stream)
{
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkTransporterRecord(*this, io);
	return 1;
}

int CContainerTransporter::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkTransporterRecord(*this, io);
	// A damaged record may name objects of another class: they are dropped and the record counts as bad data.
	const bool classesHold = HoldsClass(equipment, eClassContainerEquipment) && HoldsClass(source, eClassBuilding) &&
							 HoldsClass(destination, eClassBuilding) && HoldsClass(lockedBuilding, eClassBuilding);
	// Kinds above 2 and lock values above 1 cannot come from a good record.
	if (!classesHold || pickUpKind > ePickUpLoose || lockHeld > 1)
	{
		equipment.Reset();
		source.Reset();
		destination.Reset();
		// Dropped directly and not through ReleaseLock, which would call a building method on an
		// object that may be of another class.
		lockedBuilding.Reset();
		lockHeld = 0;
		pickUpKind = ePickUpNone;
		// The method still returns 1 after this; the caller learns of the damage from the stream.
		io.BadData();
	}
	return 1;
}

void CContainerTransporter::AfterCreate()
{
	FindEquipment();
	CMovingUnit::AfterCreate();
}

void CContainerTransporter::FindEquipment()
{
	for (CWorldObject* part : parts)
	{
		// The arm may be mounted on the part itself or be that part's sub-part 0; deeper nesting
		// is not searched.
		CWorldObject* candidates[2] = {part, part ? part->GetPart(0) : nullptr};
		for (CWorldObject* candidate : candidates)
		{
			if (IsOfClass(candidate, eClassContainerEquipment))
			{
				// The holder takes over a reference without adding one, so it is counted first.
				// LockBuilding and the building setters follow the same order.
				candidate->AddRef();
				equipment.Reset(static_cast<CContainerEquipment*>(candidate));
				return;
			}
		}
	}
}

void CContainerTransporter::ReleaseLock()
{
	// May be called at any time, also twice in a row: without a held lock no mark is touched.
	if (lockHeld && lockedBuilding)
	{
		lockedBuilding->ClearContainerTransporterMark();
	}
	lockedBuilding.Reset();
	lockHeld = 0;
}

void CContainerTransporter::LockBuilding(CBuilding* building)
{
	// The old mark goes first, so a transporter marks at most one building at a time.
	ReleaseLock();
	building->AddRef();
	lockedBuilding.Reset(building);
	building->SetContainerTransporterMark();
	lockHeld = 1;
}

void CContainerTransporter::ReleaseReferences()
{
	source.Reset();
	destination.Reset();
	ReleaseLock();
	equipment.Reset();
	CMovingUnit::ReleaseReferences();
}

void CContainerTransporter::OnLevelRemoved(i32 level)
{
	CMovingUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	if (!removed)
	{
		return;
	}
	// The level is judged by the building's owner, not by where the building stands; a building
	// without an owner is kept.
	auto onRemovedLevel = [removed](const CRefHolder<CBuilding>& held)
	{ return held && held->owner && held->owner->GetLevelMap() == removed; };
	if (onRemovedLevel(source))
	{
		source.Reset();
	}
	if (onRemovedLevel(destination))
	{
		destination.Reset();
	}
	if (onRemovedLevel(lockedBuilding))
	{
		// The mark has to be cleared as well, so a plain Reset would not do here.
		ReleaseLock();
	}
}

void CContainerTransporter::RemoveFromMap(i32 mode)
{
	if (lockHeld)
	{
		ReleaseLock();
	}
	CMovingUnit::RemoveFromMap(mode);
}

void CContainerTransporter::ChangeOwner(CObjectOwner* levelPlayer)
{
	// Compares the old owner's vision mask with the new owner's bit, so it has to run before the
	// base form. Only the old owner's side of the alliance counts.
	const bool allied = levelPlayer && owner && (owner->visionMask & levelPlayer->ownBit);
	if (!allied)
	{
		// Comes before the buildings are forgotten: it frees the lock and picks the wind-down that
		// suits the arm, for example 36 to 38.
		AbortWork();
		source.Reset();
		destination.Reset();
	}
	CMovingUnit::ChangeOwner(levelPlayer);
}

void CContainerTransporter::GetCommandStates(i32* table)
{
	CMovingUnit::GetCommandStates(table);
	if (!table)
	{
		return;
	}
	// Written after the base form, so that these entries win over its values.
	table[26] = table[27] = 5;
	table[49] = 6;
	for (i32 entry : {30, 31, 36, 37})
	{
		table[entry] = 7;
	}
}

// ---- Buildings and loading points ----

i32 CContainerTransporter::AcceptsBuilding(CBuilding* building, bool giving) const
{
	if (!building || !IsOfClass(building, eClassBuilding) || !building->TakesContainerTransporters() ||
		!building->owner || !owner)
	{
		return 0;
	}
	// Kind 9 only gives and kinds 10 and 11 only receive, while 30 and 31 do both and may serve as
	// source or destination. The building's owner must also be in the vision mask of this
	// vehicle's owner.
	const i32 kind = building->buildingKind;
	const bool kindFits =
		giving ? (kind == 9 || kind == 30 || kind == 31) : (kind == 10 || kind == 11 || kind == 30 || kind == 31);
	return kindFits && (owner->visionMask & building->owner->ownBit) ? 1 : 0;
}

void CContainerTransporter::ComputeLoadingPoint(CBuilding* building, CPosition& point)
{
	u8 heading = 0;
	if (Flies())
	{
		building->GetLoadingAnchor(point, heading, 2);
	}
	else
	{
		building->GetLoadingPoint(point, heading, -1);
	}
}

i32 CContainerTransporter::SetContainerSource(CBuilding* building)
{
	if (building && building == source.Get())
	{
		// Naming the same building again refreshes the point but leaves work in progress alone.
		ComputeLoadingPoint(building, sourcePoint);
		return 1;
	}
	if (!AcceptsBuilding(building, true))
	{
		return 0;
	}
	building->AddRef();
	source.Reset(building);
	ComputeLoadingPoint(building, sourcePoint);
	// A new source cancels an approach or a load motion aimed at the old one. State 27 needs no
	// change, since its next tick asks whatever source is then held. A mark on the old building
	// stays in lockedBuilding until the arm's motion ends.
	if (unitState == 25)
	{
		SetUnitState(26);
	}
	else if (unitState >= 28 && unitState <= 32)
	{
		RestartLoadedMotion();
		SetUnitState(30);
	}
	return 1;
}

i32 CContainerTransporter::SetContainerDestination(CBuilding* building)
{
	if (building && building == destination.Get())
	{
		ComputeLoadingPoint(building, destinationPoint);
		return 1;
	}
	if (!AcceptsBuilding(building, false))
	{
		return 0;
	}
	building->AddRef();
	destination.Reset(building);
	ComputeLoadingPoint(building, destinationPoint);
	// Mirrors the source: an approach turns into 34 and the backward motions end in 38, while
	// state 35 simply goes on waiting at the new destination.
	if (unitState == 33)
	{
		SetUnitState(34);
	}
	else if (unitState >= 36 && unitState <= 40)
	{
		RestartEmptyReturn();
		SetUnitState(38);
	}
	return 1;
}

i32 CContainerTransporter::IsAtLoadingPoint(CBuilding* building, u8& heading, u16& altitude)
{
	if (!building)
	{
		return 0;
	}
	const bool flying = Flies();
	// Flyers test only anchor 2, ground vehicles anchors 0 and 1; these are model anchors 22, 20
	// and 21.
	for (i32 anchor = flying ? 2 : 0; anchor <= (flying ? 2 : 1); ++anchor)
	{
		// A model without the anchor gives no point to stand at.
		CShortTriple offset{};
		if (!building->GetAnchorOffset(20 + anchor, building->direction, offset))
		{
			continue;
		}
		CPosition point;
		u8 anchorHeading = 0;
		building->GetLoadingAnchor(point, anchorHeading, anchor);
		// Standing in the same cell and level is enough. A point at x = 0x0A40 matches a vehicle
		// anywhere in cell column 10; SettleAt does the exact alignment later. The outputs are
		// written only on a match.
		if (point.x >> 8 == CellX() && point.y >> 8 == CellY() && point.z >> 13 == Level())
		{
			heading = anchorHeading;
			if (flying)
			{
				altitude = point.z;
			}
			return 1;
		}
	}
	return 0;
}

i32 CContainerTransporter::IsAtPickUpPoint(i32 x, i32 y, i32 level, u8& heading, u16& altitude)
{
	CMapObjectHolder holder;
	CWorldObject* found = FindStaticObjectInCell(x, y, level, holder);
	if (!IsLooseContainer(found))
	{
		return 0;
	}
	return static_cast<CPassiveObject*>(found)->IsAtContainerPickUpPoint(position, Flies() ? 1 : 0, heading, altitude);
}

void CContainerTransporter::GetContainerSourceCell(i32& x, i32& y, i32& level) const
{
	x = CellOf(sourcePoint, 8);
	y = CellOf(sourcePoint, 0);
	level = CellOf(sourcePoint, 13);
}

void CContainerTransporter::GetContainerDestinationCell(i32& x, i32& y, i32& level) const
{
	x = CellOf(destinationPoint, 8);
	y = CellOf(destinationPoint, 0);
	level = CellOf(destinationPoint, 13);
}

CBuilding* CContainerTransporter::LiveOrDrop(CRefHolder<CBuilding>& held)
{
	// A counted reference keeps the object but not its life as a building, so work that spans
	// ticks asks here each time before using it.
	if (held && !AsBuilding(held.Get()))
	{
		held.Reset();
	}
	return held.Get();
}

CWorldObject* CContainerTransporter::LooseContainerInPickUpCell()
{
	CMapObjectHolder holder;
	// Searched afresh on each call, because the container may have gone since the command was
	// accepted. The result carries no reference of its own; StepTake adds one before it takes the
	// container off the map.
	CWorldObject* found = FindStaticObjectInCell(pickUpCell[0], pickUpCell[1], pickUpCell[2], holder);
	return IsLooseContainer(found) ? found : nullptr;
}

// ---- The unit-script methods ----

void CContainerTransporter::StartCommand16()
{
	// The point is unused: RunCommandCode reads the building from source, so that must be set
	// before the command runs.
	SetUnitCommandPoint(eCommandLoad, 0, 0, 0);
}

void CContainerTransporter::StartCommand17()
{
	SetUnitCommandPoint(eCommandUnload, 0, 0, 0);
}

void CContainerTransporter::StartCommand18(i32 x, i32 y, i32 level)
{
	// A cell outside the map is ignored, and a command already stored stays as it was.
	if (IsInsideLevelMap(GetLevelMap(), x, y, level))
	{
		SetUnitCommandPoint(eCommandPickUp, x, y, level);
	}
}

i32 CContainerTransporter::IsLoadingContainer()
{
	// State 39 moves the arm back from an unload but counts as loading, because a new load follows
	// it. In the same way 32 counts as unloading. State 41 is neither.
	return (unitState >= 25 && unitState <= 31) || unitState == 39 ? 1 : 0;
}

i32 CContainerTransporter::IsUnloadingContainer()
{
	return (unitState >= 32 && unitState <= 38) || unitState == 40 ? 1 : 0;
}

i32 CContainerTransporter::HasContainer()
{
	return equipment && equipment->HasContainer() ? 1 : 0;
}

i32 CContainerTransporter::SetContainerSource(CWorldObject* object)
{
	if (!object)
	{
		// Clearing also returns 0, just like a refusal. A vehicle waiting in state 27 then goes
		// idle at its next tick.
		source.Reset();
		return 0;
	}
	return IsOfClass(object, eClassBuilding) ? SetContainerSource(static_cast<CBuilding*>(object)) : 0;
}

CWorldObject* CContainerTransporter::GetContainerSource()
{
	return LiveOrDrop(source);
}

i32 CContainerTransporter::GetContainerSourceX()
{
	// The point outlives a cleared source, hence the test. A result of 0 can mean no source or
	// cell 0.
	return source ? CellOf(sourcePoint, 8) : 0;
}

i32 CContainerTransporter::GetContainerSourceY()
{
	return source ? CellOf(sourcePoint, 0) : 0;
}

i32 CContainerTransporter::GetContainerSourceZ()
{
	return source ? CellOf(sourcePoint, 13) : 0;
}

i32 CContainerTransporter::SetContainerDestination(CWorldObject* object)
{
	if (!object)
	{
		destination.Reset();
		return 0;
	}
	return IsOfClass(object, eClassBuilding) ? SetContainerDestination(static_cast<CBuilding*>(object)) : 0;
}

CWorldObject* CContainerTransporter::GetContainerDestination()
{
	return LiveOrDrop(destination);
}

i32 CContainerTransporter::GetContainerDestinationX()
{
	return destination ? CellOf(destinationPoint, 8) : 0;
}

i32 CContainerTransporter::GetContainerDestinationY()
{
	return destination ? CellOf(destinationPoint, 0) : 0;
}

i32 CContainerTransporter::GetContainerDestinationZ()
{
	return destination ? CellOf(destinationPoint, 13) : 0;
}

i32 CContainerTransporter::IsContainerBuildingAt(i32 x, i32 y, i32 level)
{
	if (!IsInsideLevelMap(GetLevelMap(), x, y, level))
	{
		return 0;
	}
	CMapObjectHolder holder;
	CWorldObject* found = FindStaticObjectInCell(x, y, level, holder);
	if (!IsLooseContainer(found))
	{
		return 0;
	}
	u8 heading = 0;
	// The script must call this method first and read y and level right after it, since a call on
	// another transporter overwrites the shared point. The early returns above leave the previous
	// point in place.
	static_cast<CPassiveObject*>(found)->GetContainerPickUpPoint(SharedPickUpPoint, Flies() ? 1 : 0, heading);
	return CellOf(SharedPickUpPoint, 8);
}

i32 CContainerTransporter::GetBuildingPointYAt(i32 x, i32 y, i32 level)
{
	// The cell is only checked against the map; the value comes from the last computed point,
	// whatever cell that belonged to.
	return IsInsideLevelMap(GetLevelMap(), x, y, level) ? CellOf(SharedPickUpPoint, 0) : 0;
}

i32 CContainerTransporter::GetBuildingPointZAt(i32 x, i32 y, i32 level)
{
	return IsInsideLevelMap(GetLevelMap(), x, y, level) ? (SharedPickUpPoint.z >> 13) & 7 : 0;
}

CWorldObject* CContainerTransporter::NearestContainerBuilding(i32 kind)
{
	// Only the single nearest building is tested, so null does not prove that no farther one would
	// do.
	CActive* found = FindNearestOwnBuilding(kind);
	CBuilding* building = IsOfClass(found, eClassBuilding) ? static_cast<CBuilding*>(found) : nullptr;
	return building && building->TakesContainerTransporters() ? building : nullptr;
}

CWorldObject* CContainerTransporter::FindNearestBuilding9()
{
	return NearestContainerBuilding(9);
}

CWorldObject* CContainerTransporter::FindNearestContainerBuilding10()
{
	return NearestContainerBuilding(10);
}

CWorldObject* CContainerTransporter::FindNearestContainerBuilding11()
{
	return NearestContainerBuilding(11);
}

CWorldObject* CContainerTransporter::FindNearestUsableObject()
{
	// The search hands out a counted reference; the script gets a plain handle of an object the map still holds.
	CWorldObject* found = FindNearestContainer(GetSightRange());
	if (found)
	{
		found->Release();
	}
	return found;
}
