// Teleports and tunnel entrances: the transfer routine that closes the door behind an entering unit, hands it to the
// linked building, opens the door there and lets it out; and the list of buildings a teleport is reached from. The
// entry protocol that admits the unit and walks it to the entrance is in BuildingEntrances.cpp.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "objects/Explosion.h"
#include "units/MovingUnit.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"

namespace
{
/** Work states of the transfer (the entry protocol owns 25 and 27). */
enum : i32
{
	eIdle = 0,
	eDoorOpening = 5,
	eReleasing = 6,
	eUnitLeaving = 7,
	eDoorClosing = 8,
	eArriving = 26,
	eTransfer = 28,
};

/** The door's animation track: the one the entry protocol opens and closes (BuildingEntrances.cpp). */
constexpr i32 DoorTrack = 0;
/** The tunnel entrance's lift, which must be in place before the door opens. */
constexpr i32 LiftTrack = 2;

CActive* HeldUnit(CBuilding& building)
{
	return IsOfClass(building.heldObject.Get(), eClassActive) ? static_cast<CActive*>(building.heldObject.Get())
															  : nullptr;
}

/** State 5, first step: a tunnel entrance's lift moves into place; 1 while it still moves (nothing else this tick). */
bool MoveLift(CBuilding& entrance)
{
	if (entrance.buildingKind != 25)
	{
		return false;
	}
	if (entrance.Level() == 0)
	{
		if (TrackFrames(entrance.model, LiftTrack) >= 2 && entrance.animation[LiftTrack] > 0)
		{
			--entrance.animation[LiftTrack];
			return true;
		}
		return false;
	}
	CBuilding* partner = entrance.linkedBuilding.Get();
	if (!partner)
	{
		return false;
	}
	const i32 frames = TrackFrames(partner->model, LiftTrack);
	if (frames >= 2 && partner->animation[LiftTrack] < frames - 1)
	{
		++partner->animation[LiftTrack];
		return true;
	}
	return false;
}
} // namespace

void CBuilding::CreateTeleportEffect(i32 version)
{
	const i32 effect = Word(eWordActionEffect, -1);
	if (effect == -1)
	{
		return;
	}
	// The effect's table holds the leaving effect as version 0 and the arriving one as version 1.
	const i32 versioned = static_cast<i32>(static_cast<u32>(effect) & 0xFFFF0000u) | version;
	const i32 chosen = GetDefinitionRecord(versioned) ? versioned : effect;
	CPosition point;
	u8 heading = 0;
	GetAnchorPoint(point, heading);
	CActive* unit = HeldUnit(*this);
	const u16 mask = static_cast<u16>((unit ? unit->GetVisibilityMask() : 0) | GetVisibilityMask());
	if (CExplosion* explosion = CExplosion::Create(chosen, mask, point, heading, 0, 0))
	{
		explosion->Release();
	}
}

void CBuilding::UpdateTeleport()
{
	const i32 doorFrames = TrackFrames(model, DoorTrack);
	switch (workState)
	{
	case eArriving:
	{
		CActive* unit = HeldUnit(*this);
		if (!unit)
		{
			workState = eIdle;
			return;
		}
		CPosition point;
		u8 heading = 0;
		GetAnchorPoint(point, heading);
		unit->PlaceAt(point, heading, CMovingUnit::ePlacePassedOn);
		unit->SetVisibilityMask(static_cast<u16>(unit->GetVisibilityMask() | GetVisibilityMask()));
		unit->UpdateMarks();
		if (buildingKind == 25)
		{
			unit->SetLightMode(Level() == 1 ? 1 : 0);
		}
		if (doorFrames >= 2)
		{
			animation[DoorTrack] = 0;
			workState = eDoorOpening;
		}
		else
		{
			CreateTeleportEffect(1);
			workState = eReleasing;
		}
		return;
	}
	case eDoorOpening:
		if (MoveLift(*this))
		{
			return;
		}
		if (animation[DoorTrack] == 0)
		{
			SetChangeFlagsNow(2);
		}
		if (animation[DoorTrack] >= doorFrames - 1)
		{
			if (heldObject)
			{
				workState = eReleasing;
			}
			return;
		}
		++animation[DoorTrack];
		return;
	case eReleasing:
	{
		CActive* unit = HeldUnit(*this);
		if (!unit)
		{
			workState = eIdle;
			return;
		}
		workState = eUnitLeaving;
		// The unit walks to the exit (anchor 47) steered by the passage, which reads the same point.
		unit->ExitBuilding(this, nullptr);
		return;
	}
	case eDoorClosing:
		if (animation[DoorTrack] == doorFrames - 1)
		{
			SetChangeFlagsNow(4);
		}
		if (animation[DoorTrack] == 0)
		{
			workState = heldObject ? eTransfer : eIdle;
			return;
		}
		--animation[DoorTrack];
		return;
	case eTransfer:
	{
		CBuilding* other = linkedBuilding.Get();
		if (!IsLiveObject(other))
		{
			// The far end is gone: the unit leaves where it came in.
			linkState = 0;
			linkedBuilding.Reset();
			workState = eReleasing;
			return;
		}
		CActive* unit = HeldUnit(*this);
		if (!unit)
		{
			workState = eIdle;
			return;
		}
		if (!other->working)
		{
			return;
		}
		if (doorFrames < 2)
		{
			CreateTeleportEffect(0);
		}
		unit->RemoveFromMap(1);
		unit->AddRef();
		other->heldObject.Reset(unit);
		other->workState = eArriving;
		heldObject.Reset();
		linkState = 0;
		workState = eIdle;
		MarkPassage();
		return;
	}
	default:
		return;
	}
}

void CBuilding::GetTeleportLinks(CBuildingArray& out)
{
	out.SetSize(0);
	if (buildingKind == 25)
	{
		if (CBuilding* partner = linkedBuilding.Get())
		{
			partner->AddRef();
			out.Add(partner);
		}
		return;
	}
	if (buildingKind != 16 || !owner)
	{
		return;
	}
	CLazyList* list = *owner->GetBuildingListAddress();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		CBuilding* teleport = AsBuilding(entry);
		if (teleport && teleport != this && teleport->buildingKind == 16 && teleport->working &&
			teleport->linkedBuilding.Get() == this)
		{
			teleport->AddRef();
			out.Add(teleport);
		}
	}
}

void CBuilding::GetExitPosition(CPosition& out, u8& heading)
{
	GetAnchorPoint(out, heading);
}

u32 EnumerateBuildingCellLinks(i32 index, i32& x, i32& y, i32& level)
{
	CBuilding* building = AsBuilding(FindEnterableBuildingInCell(x, y, level));
	if (!building || index < 0)
	{
		return 0xFFFF;
	}
	CBuilding* destination = nullptr;
	CBuildingArray links;
	if (index == 0)
	{
		destination = building->linkedBuilding.Get();
	}
	else
	{
		building->GetTeleportLinks(links);
		destination = index <= links.count ? links.items[index - 1] : nullptr;
	}
	if (!destination)
	{
		return 0xFFFF;
	}
	CPosition anchor;
	u8 heading = 0;
	destination->GetAnchorPoint(anchor, heading);
	x = anchor.x >> 8;
	y = anchor.y >> 8;
	level = (anchor.z >> 13) & 7;
	return 0x100;
}
