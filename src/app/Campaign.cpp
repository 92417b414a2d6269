/*
 * Drives a campaign: it runs the campaign script, puts its missions on level slots and takes a
 * finished mission off again. A chosen mission, a mission's end and a save are left as requests in
 * the shared Campaign state, and CampaignTick turns them into script events, level removal and
 * saves at a fixed place in the game tick. StartCampaignMission ties a level, its script instance
 * and the slot's mission object together. Saving and loading pass the same fields in the same
 * order, so the two functions must change together.
 */
#include "app/Campaign.h"

#include "app/GameThread.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/ObjectArchive.h"
#include "base/ResourcePaths.h"
#include "controller/MissionStatistics.h"
#include "game/Player.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"
#include "scriptapi/MissionScript.h"

#include <string>

SCampaignObserver CampaignObserver;

namespace
{
/** Script events of the campaign instance. */
enum : i32
{
	eEventMissionChosen = 0,
	eEventMissionEnded = 1,
	eEventMissionNotice = 2,
	eEventTimerFirst = 3,
};

/** A new instance without owner of the script "Scripts\Campaigns\<name>.eco"; null when the class is missing. */
CScriptInstance* CreateCampaignInstance(const char* name)
{
	CScriptClass* scriptClass = LoadScriptClass(CampaignScriptPath(name).c_str());
	if (!scriptClass)
	{
		return nullptr;
	}
	CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
	(void)ReleaseScriptClass(scriptClass);
	return instance;
}

// Takes the pointer by reference and sets it to null, so a repeated call does nothing; the callers
// use it without knowing whether an instance exists.
void DestroyInstance(CScriptInstance*& instance)
{
	if (instance)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
		instance = nullptr;
	}
}

void WriteWord(CObjectArchive& archive, i32 value)
{
	archive.Write(&value, sizeof value);
}

i32 ReadWord(CObjectArchive& archive)
{
	// Starts at 0 so that a read that stores nothing yields a defined value; the caller tests the
	// archive's status later, for several reads at once.
	i32 value = 0;
	archive.Read(&value, sizeof value);
	return value;
}
} // namespace

i32 LoadCampaignScript(const char* name)
{
	Campaign.timers[0] = CampaignTimerNever;
	for (i32& timer : Campaign.timers)
	{
		timer = CampaignTimerNever;
	}
	Campaign.currentMission = -1;
	for (i32& mission : Campaign.levelMissions)
	{
		mission = -1;
	}
	Campaign.campaignValue = 0;
	Campaign.pendingChoice = -1;
	Campaign.activeLevels = 0;
	Campaign.pendingEnd = 0;
	Campaign.recordFlag = 0;
	Campaign.saveRequest = 0;
	Campaign.ended = 0;
	Campaign.started = 1;
	DestroyInstance(Campaign.instance);
	Campaign.instance = CreateCampaignInstance(name);
	if (!Campaign.instance)
	{
		return 0;
	}
	// The state above is reset before this first tick, so whatever the script sets in it stays.
	TickScriptInstance(Campaign.instance);
	return Campaign.instance ? 1 : 0;
}

void ResetCampaign()
{
	Campaign.missions.clear();
	DestroyInstance(Campaign.instance);
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		SetSlotMissionScript(slot, nullptr);
	}
	// 15 has bits 0 to 3 set, as many as there are level slots.
	Campaign.activeLevels = 15;
	Campaign.pendingEnd = 0;
	Campaign.recordFlag = 0;
	Campaign.campaignValue = 0;
	Campaign.ended = 0;
}

void ShutdownCampaign()
{
	Campaign.missions.clear();
	Campaign.activeLevels = 15;
	Campaign.pendingEnd = 0;
	Campaign.recordFlag = 0;
	Campaign.campaignValue = 0;
	Campaign.saveRequest = 0;
	Campaign.campaignByte = 0;
}

i32 CampaignTick(u32)
{
	// Served ahead of the check for the ended campaign, so a save requested in the tick that ended
	// it is still made.
	if (Campaign.saveRequest)
	{
		// The mission-start save holds the campaign as the script left it after its reaction.
		Campaign.saveRequest = 0;
		(void)SaveMissionStartGame();
	}
	if (Campaign.ended)
	{
		return 0;
	}
	if (Campaign.instance)
	{
		TickScriptInstance(Campaign.instance);
		// The instance is tested again on each pass, because the event before it ran script code.
		for (i32 i = 0; i < CampaignTimerCount && Campaign.instance; ++i)
		{
			// A period of 0 or below never comes due.
			const i32 period = Campaign.timers[i];
			// Periods count on the global tick counter, not from when the timer was set: a period
			// of 200 set at tick 350 first comes due at 400. Timer 2 arrives as event 3 + 2 = 5.
			if (period > 0 && GameTickCounter % static_cast<u32>(period) == 0)
			{
				(void)SendScriptEvent(Campaign.instance, eEventTimerFirst + i);
			}
		}
		if (Campaign.pendingChoice >= 0 && Campaign.instance)
		{
			// Copied and cleared before the event goes out, so a choice made while the script
			// handles this one is kept for the next tick.
			const i32 choice = Campaign.pendingChoice;
			Campaign.pendingChoice = -1;
			(void)SendScriptEvent1(Campaign.instance, eEventMissionChosen, static_cast<u32>(choice));
			Campaign.saveRequest = 1;
		}
	}
	if (!Campaign.pendingEnd)
	{
		return Campaign.instance ? 1 : 0;
	}
	// Both flags are cleared before the early return below, so one end is not handled again in the
	// next tick.
	const i32 record = Campaign.recordFlag;
	Campaign.pendingEnd = 0;
	Campaign.recordFlag = 0;
	Campaign.levelMissions[0] = -1;
	if (LoadedLevelCount() <= 1)
	{
		// Nothing left to play on: the interface ends the game (and stores the results) at its next timer.
		(void)EndMissionWithMessage(nullptr);
		return 0;
	}
	if (record)
	{
		// What the human players leave on the cleared level is sent to their bases from orbit.
		for (CPlayer* player : PlayerTable)
		{
			if (player)
			{
				player->QueueOrbitTransfer();
			}
		}
	}
	// The result is read after OnMissionEnd has run; 1 stands when slot 0 has no mission object.
	i32 result = 1;
	if (CMissionScript* mission = GetSlotMissionScript(0))
	{
		mission->OnMissionEnd();
		result = mission->missionResult;
	}
	Campaign.lastResult = result;
	if (CampaignObserver.missionEnded)
	{
		CampaignObserver.missionEnded(Campaign.currentMission, result);
	}
	// Statistics are collected while the level and its mission object still exist; the next two
	// calls take them away.
	CollectMissionStatistics(result);
	SetSlotMissionScript(0, nullptr);
	RemoveLevel(0);
	// Sent when slot 0 is already empty, so the script can start the next mission there from its
	// handler without losing it to the removal above.
	if (Campaign.instance)
	{
		(void)SendScriptEvent2(Campaign.instance, eEventMissionEnded, static_cast<u32>(Campaign.currentMission),
							   static_cast<u32>(result));
	}
	Campaign.saveRequest = 1;
	if (!GetMissionStatistics().players.empty() && MissionStatisticsReady)
	{
		MissionStatisticsReady();
	}
	return Campaign.instance ? 1 : 0;
}

void StartCampaignMission(i32 slot, i32 mission, i32 localPlayer)
{
	if (slot < 0 || slot >= MaxLevelSlots || mission < 0 || mission >= static_cast<i32>(Campaign.missions.size()))
	{
		return;
	}
	const SCampaignMission& entry = Campaign.missions[static_cast<size_t>(mission)];
	if (entry.script.Length() == 0)
	{
		return;
	}
	// The slot's former mission object goes before the new level is started in its place.
	SetSlotMissionScript(slot, nullptr);
	CScriptInstance* instance = CreateCampaignInstance(entry.script.Text());
	// Set before StartLevel, so the slot's mission number is in place while the level starts; a
	// failed start takes it back.
	Campaign.levelMissions[slot] = mission;
	const GUID level = GetResourceFileGuid(eStringMissionFile, nullptr, entry.level.Text());
	if (!StartLevel(level, 0, 15, slot, localPlayer))
	{
		// No mission object has taken the instance over yet, so it has to be destroyed here.
		DestroyInstance(instance);
		Campaign.levelMissions[slot] = -1;
		return;
	}
	CMissionScript* missionObject = new CMissionScript(GetLevelMapInSlot(slot), instance);
	SetSlotMissionScript(slot, missionObject);
	(void)missionObject->FillPlayers();
	if (CampaignObserver.missionStarted)
	{
		CampaignObserver.missionStarted(slot, mission);
	}
}

void NotifyCampaignScript(i32 a, i32 b)
{
	if (Campaign.instance)
	{
		(void)SendScriptEvent3(Campaign.instance, eEventMissionNotice, static_cast<u32>(Campaign.currentMission),
							   static_cast<u32>(a), static_cast<u32>(b));
	}
}

i32 SaveCampaignState(CObjectArchive& archive)
{
	WriteWord(archive, Campaign.currentMission);
	WriteWord(archive, Campaign.campaignValue);
	// The count comes first because the load needs it to size the table; the second word is read
	// back but not used there.
	const u32 head[2] = {static_cast<u32>(Campaign.missions.size()), 1};
	archive.Write(head, sizeof head);
	for (const SCampaignMission& entry : Campaign.missions)
	{
		WriteCountedString(archive, entry.script);
		WriteCountedString(archive, entry.level);
		WriteCountedString(archive, entry.title);
		archive.Write(entry.words, sizeof entry.words);
	}
	archive.Write(Campaign.timers, sizeof Campaign.timers);
	WriteWord(archive, Campaign.pendingChoice);
	if (!SaveScriptInstance(archive, Campaign.instance))
	{
		return 0;
	}
	// LoadCampaignState picks these ten words by position: slot 2's mission, for example, is word
	// 4 + 2 = 6. A new word or another order must be matched there.
	const i32 tail[] = {static_cast<i32>(Campaign.activeLevels),
						Campaign.pendingEnd,
						Campaign.recordFlag,
						Campaign.started,
						Campaign.levelMissions[0],
						Campaign.levelMissions[1],
						Campaign.levelMissions[2],
						Campaign.levelMissions[3],
						Campaign.campaignByte,
						Campaign.lastResult};
	archive.Write(tail, sizeof tail);
	for (CMissionScript* mission : MissionScriptTable)
	{
		archive.WriteObjectRef(mission);
	}
	return archive.status == 0 ? 1 : 0;
}

i32 LoadCampaignState(CObjectArchive& archive)
{
	Campaign.missions.clear();
	DestroyInstance(Campaign.instance);
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		SetSlotMissionScript(slot, nullptr);
	}
	Campaign.currentMission = ReadWord(archive);
	Campaign.campaignValue = ReadWord(archive);
	u32 head[2] = {};
	archive.Read(head, sizeof head);
	// The count is checked before the resize, so a damaged archive cannot ask for a huge table.
	if (archive.status != 0 || head[0] > static_cast<u32>(MaxCampaignMissions))
	{
		return 0;
	}
	Campaign.missions.resize(head[0]);
	for (SCampaignMission& entry : Campaign.missions)
	{
		ReadCountedString(archive, entry.script);
		ReadCountedString(archive, entry.level);
		ReadCountedString(archive, entry.title);
		archive.Read(entry.words, sizeof entry.words);
	}
	archive.Read(Campaign.timers, sizeof Campaign.timers);
	Campaign.pendingChoice = ReadWord(archive);
	if (archive.status != 0 || !LoadScriptInstance(archive, Campaign.instance, nullptr))
	{
		Campaign.missions.clear();
		return 0;
	}
	i32 tail[10] = {};
	archive.Read(tail, sizeof tail);
	Campaign.activeLevels = static_cast<u32>(tail[0]);
	Campaign.pendingEnd = tail[1];
	Campaign.recordFlag = tail[2];
	Campaign.started = tail[3];
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		Campaign.levelMissions[slot] = tail[4 + slot];
	}
	Campaign.campaignByte = tail[8];
	Campaign.lastResult = tail[9];
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		CMissionScript* mission = nullptr;
		archive.ReadObjectRef(mission);
		SetSlotMissionScript(slot, mission);
	}
	// By now the instance and perhaps some mission objects exist, so a failure needs the full
	// reset and not just an emptied mission table.
	if (archive.status != 0)
	{
		ResetCampaign();
		return 0;
	}
	return 1;
}
