/*
 * Takes the end-of-mission figures from the level in slot 0 and hands them out through
 * GetMissionStatistics. Two sets exist: the one shown, and one held back from a network game's
 * end. While the second is held, CollectMissionStatistics copies it and does not look at the
 * players, so KeepNetworkGameEndStatistics has to run before the collection.
 */
#include "controller/MissionStatistics.h"

#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"

namespace
{
SMissionStatistics MissionStatistics;
SMissionStatistics NetworkGameEnd;
bool NetworkGameEndTaken = false;

/** The figures of the moment into @p out (emptied first), when a level is loaded in slot 0. */
void TakeStatistics(SMissionStatistics& out, i32 count)
{
	out = SMissionStatistics{};
	CLevelMap* level = GetLevelMapInSlot(0);
	if (!level)
	{
		return;
	}
	out.count = count;
	for (CPlayer* player : PlayerTable)
	{
		// Index 0 matches the level slot tested above; empty player slots are skipped.
		CLevelPlayer* levelPlayer = player ? player->levelPlayers[0] : nullptr;
		if (levelPlayer && levelPlayer->countedInResults)
		{
			CPlayerStatistics copy;
			copy.Assign(levelPlayer->TakeStatisticsSnapshot());
			out.players.push_back(std::move(copy));
		}
	}
	if (GameController && GameController->GetLocalPlayer() && GameController->GetLocalPlayer()->player)
	{
		out.race = GameController->GetLocalPlayer()->player->race;
	}
}
} // namespace

void CollectMissionStatistics(i32 count)
{
	if (NetworkGameEndTaken)
	{
		MissionStatistics = NetworkGameEnd;
		// The kept set was taken with a count of 0, so the caller's count replaces it after the
		// copy.
		MissionStatistics.count = count;
		return;
	}
	TakeStatistics(MissionStatistics, count);
}

void KeepNetworkGameEndStatistics()
{
	// Only the first call after a Forget takes figures; later calls leave them as they are.
	if (!NetworkGameEndTaken)
	{
		TakeStatistics(NetworkGameEnd, 0);
		NetworkGameEndTaken = true;
	}
}

bool NetworkGameEndStatisticsTaken()
{
	return NetworkGameEndTaken;
}

void ForgetNetworkGameEndStatistics()
{
	NetworkGameEnd = SMissionStatistics{};
	NetworkGameEndTaken = false;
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
