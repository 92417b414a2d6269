#include "game/Player.h"

CPlayer* PlayerTable[MaxPlayers] = {};

CClassRegistration CPlayer::classRegistration(0x404, sizeof(CPlayer), CreateRegisteredObject<CPlayer>);

CLevelPlayer* CPlayer::GetLevelPlayer(i32 levelSlot) const
{
	return levelSlot >= 0 && levelSlot < eLevelSlots ? levelPlayers[levelSlot] : nullptr;
}
