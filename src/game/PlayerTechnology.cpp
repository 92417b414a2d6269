// A player's technology and designs: every change goes through the player to its technology state.

#include "game/Player.h"

i32 CPlayer::AddDesign(const CUnitDesign& design)
{
	return technology.AddDesign(design);
}

i32 CPlayer::UpdateDesign(const CUnitDesign& design)
{
	return technology.UpdateDesign(design);
}

void CPlayer::DeleteDesign(i32 number)
{
	technology.DeleteDesign(number);
}

void CPlayer::MoveDesignAfter(i32 number, i32 anchor)
{
	technology.MoveDesignAfter(number, anchor);
}

void CPlayer::CopyTechnologyFrom(const CPlayer* other)
{
	technology.CopyFrom(other);
}

void CPlayer::EnableResearchByName(const char* researchName, i32 flag)
{
	technology.SetResearchEnabled(researchName, flag);
}

void CPlayer::EnableBuildingOnLevel(i32 slot, const char* definitionName, i32 flag)
{
	technology.SetBuildingEnabled(slot, definitionName, flag);
}
