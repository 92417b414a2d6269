// The working state: the one place where `working` changes, and what a building does elsewhere while it works.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/FollowingEffect.h"
#include "world/CellGrid.h"

namespace
{
/** Cell-word bit of an entrance cell whose teleport or tunnel-entrance pair is usable. */
constexpr u32 CellEntranceOpen = 0x40000;

/** Teleport @p teleport and every other working teleport of its owner that leads to it open or close their
 * entrances, when its own destination works. */
void MarkTeleportEntrances(CBuilding& teleport, bool open)
{
	CBuilding* destination = teleport.GetLinkedBuilding();
	if (destination && destination->working)
	{
		teleport.MarkEntranceOpen(open ? 1 : 0);
	}
	if (!teleport.owner)
	{
		return;
	}
	CLazyList* list = *teleport.owner->GetBuildingListAddress();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		CBuilding* other = AsBuilding(entry);
		if (other && other != &teleport && other->buildingKind == 16 && other->working &&
			other->GetLinkedBuilding() == &teleport)
		{
			other->MarkEntranceOpen(open ? 1 : 0);
		}
	}
}
} // namespace

void CBuilding::MarkEntranceOpen(i32 open)
{
	CPosition anchor;
	u8 heading = 0;
	GetAnchorPoint(anchor, heading);
	const i32 x = anchor.x >> 8;
	const i32 y = anchor.y >> 8;
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	u32& word = CellWords[CellIndex(x, y)];
	word = open ? (word | CellEntranceOpen) : (word & ~CellEntranceOpen);
	if (CLevelMap* map = GetLevelMap())
	{
		(void)map->UpdateTerrainRect(x, y, x + 1, y + 1, Level());
	}
}

i32 CBuilding::HasOpenEntrance()
{
	CPosition anchor;
	u8 heading = 0;
	GetAnchorPoint(anchor, heading);
	const i32 x = anchor.x >> 8;
	const i32 y = anchor.y >> 8;
	return IsGridCell(x, y, 0) && (CellWords[CellIndex(x, y)] & CellEntranceOpen) ? 1 : 0;
}

i32 CBuilding::SetWorking(i32 on)
{
	const i32 wanted = on ? 1 : 0;
	if (working == wanted)
	{
		working = wanted;
		return wanted;
	}
	const bool domeOpening = buildingKind == 26 && workState == 20;
	if (wanted)
	{
		SetChangeFlags(16 | (domeOpening ? 32 : 0));
		if (lightMode == 1)
		{
			SetLight(255);
		}
		ForEachAnchorEffect(&CFollowingEffect::Restart);
	}
	else
	{
		ClearChangeFlags(static_cast<u8>(16 | (domeOpening ? 32 : 0)));
		// Each effect runs out its emitting phase and then waits.
		ForEachAnchorEffect(&CFollowingEffect::Hold);
	}
	// The entrance bits read `working` of this building's partners, not its own: the order does not matter here.
	if (buildingKind == 16)
	{
		MarkTeleportEntrances(*this, wanted != 0);
	}
	else if (buildingKind == 25)
	{
		CBuilding* partner = linkedBuilding.Get();
		if (wanted && !HasOpenEntrance() && partner && partner->working)
		{
			MarkEntranceOpen(1);
		}
		else if (!wanted && HasOpenEntrance())
		{
			MarkEntranceOpen(0);
		}
	}
	else if (buildingKind == 12 && owner)
	{
		// A working research centre speeds up its owner's research.
		if (wanted)
		{
			owner->AddWorkingBuilding(this);
		}
		else
		{
			owner->RemoveWorkingBuilding(this);
		}
	}
	else if (buildingKind == 13 && headquartersMode != 255 && owner)
	{
		// The mode bit stays with the owner; only the computer player takes up or drops its work.
		(void)owner->NotifyHeadquartersAIMode(headquartersMode, wanted);
	}
	working = wanted;
	if (buildingKind == 27)
	{
		// A beam stands only between two working towers.
		for (i32 link = 0; link < 2; ++link)
		{
			CBuilding* partner = wallPartners[link].Get();
			if (partner && (wanted ? partner->working && !beamOn[link] : beamOn[link] != 0))
			{
				SetLaserWallBeam(partner, wanted, 0);
			}
		}
	}
	return wanted;
}
