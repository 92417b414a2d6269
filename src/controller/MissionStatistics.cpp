#include "controller/MissionStatistics.h"

#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"

namespace
{
SMissionStatistics MissionStatistics;
} // namespace

void CollectMissionStatistics(i32 count)
{
	ClearMissionStatistics();
	CLevelMap* level = GetLevelMapInSlot(0);
	if (!level)
	{
		return;
	}
	MissionStatistics.count = count;
	for (CPlayer* player : PlayerTable)
	{
		CLevelPlayer* levelPlayer = player ? player->levelPlayers[0] : nullptr;
		if (levelPlayer && levelPlayer->countedInResults)
		{
			CPlayerStatistics copy;
			copy.Assign(levelPlayer->TakeStatisticsSnapshot());
			MissionStatistics.players.push_back(std::move(copy));
		}
	}
	if (GameController && GameController->GetLocalPlayer() && GameController->GetLocalPlayer()->player)
	{
		MissionStatistics.race = GameController->GetLocalPlayer()->player->race;
	}
}

void (*MissionStatisticsReady)() = nullptr;

void ClearMissionStatistics()
{
	MissionStatistics = SMissionStatistics{};
}

const SMissionStatistics& GetMissionStatistics()
{
	return MissionStatistics;
}
