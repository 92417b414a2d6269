/** @file
 * The campaign controller: one compiled campaign script ("Scripts\Campaigns\<name>.eco") whose instance lives as long
 * as the campaign, the table of the campaign's missions that the script fills, eight periodic script events, the
 * mission running on each level slot and the pending end of a mission. The script acts through the campaign's host
 * functions (CampaignHost.cpp).
 *
 * Script events of the campaign instance: 0 a mission was chosen (mission index), 1 a mission ended (mission index,
 * result), 2 a mission script's notice (mission, a, b), 3..10 timer i - 3 came due, 11..19 broadcast events.
 *
 * A level's mission script runs in the mission object of its level slot (MissionScriptTable): it ticks with the
 * campaign, and its EndMission stores the result in the mission object and ends the mission (EndCampaignMission).
 *
 * Threading: the game thread inside a tick, or the main thread inside a frame; both hold the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "scriptapi/CampaignState.h"

class CDialog;
class CObjectArchive;

/** Who watches the course of a campaign (the headless runner reports it): a mission started on a level slot, the
 * mission on slot 0 ended with a result (before the campaign script hears of it), the script ended the campaign.
 * Every member may be null; the observer is not part of the game state. */
struct SCampaignObserver
{
	void (*missionStarted)(i32 slot, i32 mission) = nullptr;
	void (*missionEnded)(i32 mission, i32 result) = nullptr;
	void (*campaignEnded)() = nullptr;
};
/** The campaign's observer (empty by default). */
extern SCampaignObserver CampaignObserver;

/** Installs the campaign controller into the session (its hooks), the host functions into the script runtime and the
 * program's video player into the controller (PlayProgramVideo). */
void InstallCampaignController();
/**
 * The program's video player: when @p name is a plain name (1-64 letters, digits or underscores) and "Video\<name>.wd1"
 * exists, the name joins the profile's list of seen videos and the video player plays it from there; 1 then, else 0.
 */
i32 PlayProgramVideo(const char* name);
/** The campaign's message: a message box (OK only) with the translation of @p key; the box, or null without the
 * toolkit's looks (headless). */
CDialog* ShowCampaignMessage(const char* key);

/** Loads and starts campaign @p name; 1 when its script instance runs, else 0 (no instance). */
i32 LoadCampaignScript(const char* name);
/** The campaign's part of the game tick: 1 while a campaign instance exists, else 0 (see Session.h). */
i32 CampaignTick(u32 flags);
/** Empties the mission table, destroys the instances; active levels 15; no pending end, campaign value 0. */
void ResetCampaign();
/** ResetCampaign without destroying the campaign instance; also clears the save request and the campaign byte. */
void ShutdownCampaign();
/**
 * Starts mission @p mission (0 <= mission < count) on level slot @p slot (0..3) with @p localPlayer (or -1): its
 * script instance, its mission file. Nothing for an entry without a script name or indices outside their ranges.
 */
void StartCampaignMission(i32 slot, i32 mission, i32 localPlayer);
/** Script event 2 of the campaign instance with (current mission, @p a, @p b). */
void NotifyCampaignScript(i32 a, i32 b);

/** The campaign block of a save game. */
[[nodiscard]] i32 SaveCampaignState(CObjectArchive& archive);
/** Reads the campaign block: the mission table emptied and the instance destroyed first; 0 when refused. */
[[nodiscard]] i32 LoadCampaignState(CObjectArchive& archive);
