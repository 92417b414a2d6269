/*
 * Holds the single campaign state and the small functions that query it or leave requests in it,
 * such as a chosen mission or a mission's end, as plain fields to be read later.
 */
#include "scriptapi/CampaignState.h"

#include "base/FileSystem.h"
#include "level/LevelMap.h"

SCampaignState Campaign;

std::string CampaignScriptPath(const char* name)
{
	return std::string("Scripts\\Campaigns\\") + (name ? name : "") + ".eco";
}

void EndCampaignMission()
{
	Campaign.pendingEnd = 1;
	Campaign.recordFlag = 0;
}

void EndCampaignMissionAndRecord()
{
	Campaign.pendingEnd = 1;
	Campaign.recordFlag = 1;
}

void ChooseCampaignMission(i32 mission)
{
	Campaign.campaignValue = 0;
	Campaign.pendingChoice = mission;
}

CCountedString GetCampaignTitleKey(const char* name)
{
	const CFileSystem* files = GetFileSystem();
	CFileInfo info;
	if (!files || !files->FindFile(CampaignScriptPath(name).c_str(), &info))
	{
		return CCountedString();
	}
	return info.headerName;
}

u32 GetActiveLevelsMask()
{
	return Campaign.activeLevels;
}

i32 IsLevelActive(i32 slot)
{
	// The range test guards the shift. With a mask of 5, slots 0 and 2 are active.
	return slot >= 0 && slot < MaxLevelSlots && (Campaign.activeLevels >> slot & 1) ? 1 : 0;
}

i32 GetLevelMission(i32 slot)
{
	return slot >= 0 && slot < MaxLevelSlots ? Campaign.levelMissions[slot] : -1;
}

i32 GetMissionTravelTime(i32 mission, i32 slot)
{
	if (mission < 0 || mission >= static_cast<i32>(Campaign.missions.size()) || slot < 0 || slot >= MaxLevelSlots)
	{
		return -1;
	}
	// Slot 2 reads word 10, stored at words[7].
	return Campaign.missions[static_cast<size_t>(mission)].Word(8 + slot);
}
