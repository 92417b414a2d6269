/** @file
 * The campaign's state: the table of the campaign's missions that its script fills, its timers, the mission running on
 * each level slot, the pending choice and the pending end of a mission, and the questions and marks that the
 * mission scripts and the screens put to it. The campaign controller (app/Campaign.h) runs the script over it, ticks
 * it and saves it.
 *
 * Threading: the game thread inside a tick, or the main thread inside a frame; both hold the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CScriptInstance;

/** One mission of the campaign: three texts and twelve words (words 3-14). */
struct SCampaignMission
{
	CCountedString script; ///< word 0: the mission script, a path below "Scripts\Campaigns\" without extension
	CCountedString level;  ///< word 1: the mission file's name below "Levels"
	CCountedString title;  ///< word 2: the translated title
	/** Words 3-14: 3 flags (bits 0-3 state, 0x10 mark A, 0x20 mark B), 4 group mask, 5 and 6 values, 7 zero, 8-11
	 * travel times to level slots 0-3, 11-14 the values read back by index 0..3 (word 11 is shared). */
	i32 words[12] = {};

	/** Word @p n (3..14). */
	i32& Word(i32 n) { return words[n - 3]; }
	i32 Word(i32 n) const { return words[n - 3]; }
};

/** Most missions a campaign may declare: the table never grows beyond it. */
constexpr i32 MaxCampaignMissions = 256;
/** Number of periodic script events. */
constexpr i32 CampaignTimerCount = 8;
/** A timer period that never comes due. */
constexpr i32 CampaignTimerNever = 0x7FFFFFFF;

/** The campaign state; one campaign at a time. */
struct SCampaignState
{
	CScriptInstance* instance = nullptr;
	std::vector<SCampaignMission> missions;
	i32 timers[CampaignTimerCount] = {CampaignTimerNever, CampaignTimerNever, CampaignTimerNever, CampaignTimerNever,
									  CampaignTimerNever, CampaignTimerNever, CampaignTimerNever, CampaignTimerNever};
	i32 currentMission = -1;
	i32 levelMissions[4] = {-1, -1, -1, -1};
	i32 campaignValue = 0;
	i32 pendingChoice = -1;
	u32 activeLevels = 15;
	i32 pendingEnd = 0;
	i32 recordFlag = 0;
	i32 saveRequest = 0;
	i32 started = 0;
	i32 campaignByte = 0;
	i32 lastResult = 0;
	/** Set by the script's end of the campaign: the next campaign tick leaves the game. */
	i32 ended = 0;
};
/** The campaign state (tests read and set it). */
extern SCampaignState Campaign;

/** The data name of the campaign script @p name: "Scripts\Campaigns\<name>.eco". */
std::string CampaignScriptPath(const char* name);

/** The running mission ended (its script stored the result): pending end, no record. */
void EndCampaignMission();
/** The end-of-mission screen finished: pending end with record. */
void EndCampaignMissionAndRecord();
/** The mission-choice screen chose @p mission: campaign value 0, the choice reported at the next tick. */
void ChooseCampaignMission(i32 mission);
/** The header name of "Scripts\Campaigns\<name>.eco" (a text key), or empty when the file is unknown. */
CCountedString GetCampaignTitleKey(const char* name);
[[nodiscard]] u32 GetActiveLevelsMask();
[[nodiscard]] i32 IsLevelActive(i32 slot);
/** The travel time between mission @p mission's level and level slot @p slot; -1 when either is out of range. */
[[nodiscard]] i32 GetMissionTravelTime(i32 mission, i32 slot);
/** The mission-table index of the mission on level slot @p slot (0..3), or -1. */
[[nodiscard]] i32 GetLevelMission(i32 slot);
