// A player's technology and designs: every change goes through the player to its technology state, and then every
// level player hears of it.

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/ParameterDatabase.h"

// Listeners hear of the design even when the state found an equal one and answered its existing
// number without storing anything. A design that ends up in no list, such as one without a
// chassis, still gets a number but is not announced.
i32 CPlayer::AddDesign(const CUnitDesign& design)
{
	const i32 number = technology.AddDesign(design);
	if (const CUnitDesign* stored = technology.FindDesignAnyList(number))
	{
		// A copy: a listener may change the lists.
		const CUnitDesign copy = *stored;
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			if (levelPlayer)
			{
				levelPlayer->OnDesignAdded(copy);
			}
		}
	}
	return number;
}

// The change code tells what happened: 0 deleted, 1 or 2 the result of UpdateDesign, 3 a move
// behind the design numbered other, which is -1 in the other cases.
void CPlayer::NotifyDesignRemoved(i32 number, i32 other, i32 change)
{
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer)
		{
			levelPlayer->OnDesignRemoved(number, other, change);
		}
	}
}

i32 CPlayer::UpdateDesign(const CUnitDesign& design)
{
	const i32 result = technology.UpdateDesign(design);
	NotifyDesignRemoved(design.number, -1, result);
	return result;
}

void CPlayer::DeleteDesign(i32 number)
{
	technology.DeleteDesign(number);
	NotifyDesignRemoved(number, -1, 0);
}

void CPlayer::MoveDesignAfter(i32 number, i32 anchor)
{
	technology.MoveDesignAfter(number, anchor);
	NotifyDesignRemoved(number, anchor, 3);
}

void CPlayer::CopyTechnologyFrom(const CPlayer* other)
{
	technology.CopyFrom(other);
}

void CPlayer::EnableResearchByName(const char* researchName, i32 flag)
{
	technology.SetResearchEnabled(researchName, flag);
	const i32 number = researchName ? FindEntryByName(researchName) : -1;
	// The state has had its call by now; null or a name without a number only keeps the level
	// players from being told.
	if (number < 0)
	{
		return;
	}
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer)
		{
			levelPlayer->OnResearchEnabled(number, flag);
		}
	}
}

void CPlayer::EnableBuildingOnLevel(i32 slot, const char* definitionName, i32 flag)
{
	technology.SetBuildingEnabled(slot, definitionName, flag);
	const i32 recordId = definitionName ? ParameterDatabase.FindRecordIdByName(definitionName) : -1;
	// The slot check must come before levelPlayers is indexed. Only the level player of that slot
	// is told, not all of them as for research.
	if (recordId < 0 || slot < 0 || slot >= eLevelSlots)
	{
		return;
	}
	if (CLevelPlayer* levelPlayer = levelPlayers[slot])
	{
		levelPlayer->OnBuildingEnabled(recordId, flag);
	}
}
