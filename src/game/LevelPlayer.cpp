#include "game/LevelPlayer.h"

#include "game/Player.h"

CClassRegistration CLevelPlayer::classRegistration(0x204, sizeof(CLevelPlayer), CreateRegisteredObject<CLevelPlayer>);

CLevelPlayer* CLevelPlayer::CreateOnLevel(CPlayer* player, CLevelMap* map, i32 slot)
{
	if (!player || slot < 0 || slot >= CPlayer::eLevelSlots)
	{
		return nullptr;
	}
	if (player->levelPlayers[slot])
	{
		return player->levelPlayers[slot];
	}
	CLevelPlayer* levelPlayer = new CLevelPlayer;
	levelPlayer->player = player;
	levelPlayer->playerNumber = player->number;
	levelPlayer->levelMap = map;
	levelPlayer->side = static_cast<u8>(player->race >= 1 && player->race <= 3 ? player->race : 1);
	levelPlayer->visionMask = player->visionMask;
	player->levelPlayers[slot] = levelPlayer;
	return levelPlayer;
}

void CLevelPlayer::RemoveFromLevel(CPlayer* player, i32 slot)
{
	if (!player || slot < 0 || slot >= CPlayer::eLevelSlots)
	{
		return;
	}
	CLevelPlayer* levelPlayer = player->levelPlayers[slot];
	player->levelPlayers[slot] = nullptr;
	delete levelPlayer;
}
