// The campaign's host functions: what the campaign script (and a mission script's end) calls by host index. Every
// index and count from a script is checked before use; a call out of range does nothing and answers 0.
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/WorldRenderer.h"
#include "game/Player.h"
#include "game/PlayerServices.h"
#include "gui/MessageBox.h"
#include "gui/VideoPlayer.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/LevelCameras.h"
#include "scriptapi/MissionScript.h"

#include <string>

namespace
{
/** Host indexes of the campaign's functions. */
enum : i32
{
	// Scripts call these functions by number, so the values must stay as they are; a new function
	// needs a number not yet taken.
	eHostIsCampaignStarted = 352,
	eHostSetCampaignTimeOfDay = 353,
	eHostEndCampaign = 354,
	eHostGetActiveLevelsMask = 355,
	eHostSetActiveLevelsMask = 356,
	eHostShowCampaignMessage = 357,
	eHostPlayCampaignVideo = 358,
	eHostMoveViewCameraOf = 361,
	eHostMoveViewCamera = 362,
	eHostSetViewCameraOf = 363,
	eHostSetViewCamera = 364,
	eHostRestoreViewCamera = 365,
	eHostStoreViewCamera = 366,
	eHostRestoreViewCameraToo = 367,
	eHostStoreViewCameraToo = 368,
	eHostGetMissionState = 369,
	eHostSetMissionState = 370,
	eHostSetCampaignByte = 371,
	eHostGetCampaignByte = 372,
	eHostGetHumanPlayerPoints = 373,
	eHostCreateCampaignPlayer = 374,
	eHostSetCampaignValue = 375,
	eHostSetEventTimer = 376,
	eHostCreateMissionController = 377,
	eHostStartMissionWith = 378,
	eHostStartMission = 379,
	eHostGetCurrentMission = 380,
	eHostGetMissionValue = 381,
	eHostAnyMarkAWhere = 382,
	eHostAnyMarkBWhere = 383,
	eHostAnyMarkA = 384,
	eHostAnyMarkB = 385,
	eHostIsMarkA = 386,
	eHostIsMarkB = 387,
	eHostSetMarkAAny = 388,
	eHostSetMarkAWhere = 389,
	eHostSetMarkBAny = 390,
	eHostSetMarkBWhere = 391,
	eHostSetMarkA = 392,
	eHostSetMarkB = 393,
	// The numbers 395 to 397 belong to this family too; the function table forms them as this
	// value plus 1 to 3.
	eHostSetMission6 = 394,
	eHostSetCampaignMission = 398,
	eHostGetGameTick = 399,
	eHostEndMission = 896,
	eHostSendCampaignEvent = 898,
	eHostBroadcastScriptEvent = 1135,
};

// The two marks share word 3 with the mission state, which takes the low four bits: 0x13 is state
// 3 with mark A set. Code that changes one of them must mask out its own bits.
constexpr i32 MarkA = 0x10;
constexpr i32 MarkB = 0x20;

/** The mission entry @p index, or null outside the table. */
SCampaignMission* Mission(i32 index)
{
	// The pointer leads into the vector's storage, so it must not be kept across a call that can
	// grow the table, such as SetMissionHost.
	return index >= 0 && index < static_cast<i32>(Campaign.missions.size())
			   ? &Campaign.missions[static_cast<size_t>(index)]
			   : nullptr;
}

u32 IsCampaignStarted(CHostCall&)
{
	return static_cast<u32>(Campaign.started);
}

u32 SetCampaignTimeOfDay(CHostCall& call)
{
	const i32 phase = call.Int(0);
	if (phase >= 0 && phase <= 16383)
	{
		SetTimeOfDay(static_cast<u32>(phase));
	}
	return 0;
}

u32 EndCampaign(CHostCall& call)
{
	// A film on disc is played when the program leaves the game (the program entry's pending video).
	const char* video = call.Text(0);
	CCountedString path;
	// The path serves just to find out whether the film exists; the name is what is kept for
	// later. Without a film on disc the quit flag stays untouched, but the campaign ends all the
	// same.
	if (video && *video && *GetDiskFilePath(path, video).Text())
	{
		SetPendingVideo(video);
		InterfaceFlags |= eFlagQuit;
	}
	// From the next CampaignTick on, this stops script ticks, timers and mission ends. The
	// instance is not destroyed here, because a script is still running inside this call.
	Campaign.ended = 1;
	if (CampaignObserver.campaignEnded)
	{
		CampaignObserver.campaignEnded();
	}
	return 1;
}

u32 GetActiveLevels(CHostCall&)
{
	return Campaign.activeLevels;
}

u32 SetActiveLevels(CHostCall& call)
{
	Campaign.activeLevels = call.Word(0);
	return 0;
}

u32 GetMissionState(CHostCall& call)
{
	const SCampaignMission* entry = Mission(call.Int(0));
	return entry ? static_cast<u32>(entry->Word(3) & 15) : 0;
}

u32 SetMissionState(CHostCall& call)
{
	SCampaignMission* entry = Mission(call.Int(0));
	const i32 state = call.Int(1);
	if (entry && state >= 0 && state < 16)
	{
		// Replaces the low four bits and keeps the marks: word 3 = 0x25 with state 7 becomes 0x27.
		// The range check above keeps a larger state from spilling into the mark bits.
		entry->Word(3) = (entry->Word(3) & ~15) | state;
	}
	return 0;
}

u32 SetCampaignByte(CHostCall& call)
{
	const i32 value = call.Int(0);
	// A value that does not fit a byte is dropped, not cut down, and the old one stays.
	if (value >= 0 && value <= 255)
	{
		Campaign.campaignByte = value;
	}
	return 0;
}

u32 GetCampaignByte(CHostCall&)
{
	return static_cast<u32>(Campaign.campaignByte);
}

u32 GetHumanPlayerPoints(CHostCall&)
{
	// The points a player earns towards promotion are the resources its aircraft shipped to orbit.
	for (const CPlayer* player : PlayerTable)
	{
		// The first player of kind 1 in table order supplies the answer; further ones are not
		// added to it.
		if (player && player->kind == 1)
		{
			return static_cast<u32>(player->GetMoneyShippedToOrbit());
		}
	}
	return 0;
}

// Puts a fresh player in seat 0 to 14 of the player table, replacing the one that sits there. The
// new player is set up completely before the old one is touched, so a failed Setup leaves the
// table and the missions as they were. The answer is 0 on success as well, so a script cannot tell
// the two apart by it.
u32 CreateCampaignPlayer(CHostCall& call)
{
	const i32 number = call.Int(0);
	const i32 race = call.Int(1);
	const i32 computer = call.Int(2);
	if (race < 1 || race > 3 || number < 0 || number > 14)
	{
		return 0;
	}
	CPlayer* player = new CPlayer;
	// The seat number becomes a single bit: seat 3 gives 0x0008, and the highest, 14, gives
	// 0x4000, which still fits 16 bits.
	if (!player->Setup(static_cast<u16>(1u << number), race, computer ? 2 : 1, computer ? 0 : 1, nullptr))
	{
		delete player;
		return 0;
	}
	player->keepFlag = 1;
	// The missions have to let go of the old player before it is deleted below, or they would keep
	// a pointer to freed memory.
	for (CMissionScript* mission : MissionScriptTable)
	{
		if (mission)
		{
			mission->RemovePlayer(PlayerTable[number]);
		}
	}
	// An empty seat holds null, for which delete does nothing.
	delete PlayerTable[number];
	PlayerTable[number] = player;
	LoadPlayerBanner(player);
	// The missions get the new player only after the table holds it.
	for (CMissionScript* mission : MissionScriptTable)
	{
		if (mission)
		{
			mission->AddPlayer(player);
		}
	}
	return 0;
}

u32 SetCampaignValue(CHostCall& call)
{
	Campaign.campaignValue = call.Int(0);
	return 0;
}

// Sets the period in game ticks of one campaign timer. Timer i reaches the script as event 3 + i
// from CampaignTick, and a period of 0 or below switches it off.
u32 SetEventTimer(CHostCall& call)
{
	const i32 index = call.Int(0);
	if (index >= 0 && index < CampaignTimerCount)
	{
		Campaign.timers[index] = call.Int(1);
	}
	return static_cast<u32>(index);
}

u32 CreateMissionController(CHostCall& call)
{
	i32 number = call.Int(0);
	i32 slot = call.Int(1);
	i32 highest = -1;
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		// Ends as the greatest occupied seat, or -1 for an empty table: with players in seats 0, 1
		// and 4 it is 4.
		highest = PlayerTable[n] ? n : highest;
	}
	// A level that is not loaded or a player that does not exist replaces both values together,
	// with player 0 on slot 1, even when just one of them was wrong. The order of the tests
	// matters: the table is indexed only after the number has passed its range check.
	if (!GetLevelMapInSlot(slot) || number < 0 || number > highest || !PlayerTable[number])
	{
		number = 0;
		slot = 1;
	}
	// Needed after the fallback, because seat 0 may be empty too; the existing controller is then
	// left in place.
	if (!PlayerTable[number])
	{
		return 0;
	}
	// The game menu hangs on the top bar: the old controller's comes off before it goes, and a bar already shown is
	// built again so that the new controller's menu hangs there (else the player is left without the game menu).
	const bool bar = Interface.topBar != nullptr;
	if (bar)
	{
		DetachGameMenu();
	}
	(void)DeleteGameController();
	GameController = new CGameController;
	// The local player is set before OnGameStarted, so the controller already has one when the
	// game start is announced to it.
	GameController->SetLocalPlayer(PlayerTable[number]->GetLevelPlayer(slot));
	GameController->OnGameStarted();
	if (bar)
	{
		(void)RebuildTopBar();
	}
	return 0;
}

// Serves two host numbers; the argument count, not the number called, decides whether a local
// player was given.
u32 StartMissionWith(CHostCall& call)
{
	const i32 slot = call.Int(0);
	const i32 mission = call.Int(1);
	if (slot < 0 || slot >= MaxLevelSlots)
	{
		return 0;
	}
	// Slot 0 carries the campaign's current mission; missions started on other slots leave the
	// number alone. It is set before the start, so a notice sent to the campaign script while the
	// level starts already names the new mission.
	if (slot == 0)
	{
		Campaign.currentMission = mission;
	}
	const SCampaignMission* entry = Mission(mission);
	if (entry)
	{
		// -1 stands for no local player given.
		const i32 local = call.Count() > 2 ? call.Int(2) : -1;
		StartCampaignMission(slot, mission, local);
	}
	return 0;
}

u32 GetCurrentMission(CHostCall&)
{
	return static_cast<u32>(Campaign.currentMission);
}

// Reads words 11 to 14 of an entry as values 0 to 3, so k = 2 gives word 13. The answer -1 means a
// bad index, but also a word the script did not supply: SetMissionHost with 7 values fills word 11
// and leaves 12 to 14 at -1.
u32 GetMissionValue(CHostCall& call)
{
	const SCampaignMission* entry = Mission(call.Int(0));
	const i32 k = call.Int(1);
	if (!entry || k < 0 || k > 3)
	{
		return static_cast<u32>(-1);
	}
	return static_cast<u32>(entry->Word(11 + k));
}

/** 1 when some entry selected by (mask, value) has @p bit; @p where: word 4 AND mask = value, else not 0. */
u32 AnyMark(i32 mask, i32 value, bool where, i32 bit)
{
	for (const SCampaignMission& entry : Campaign.missions)
	{
		// Word 4 = 0x12 with mask 0x0F gives group 2. With where set, the entry is selected for
		// value 2 alone; without it, a group other than 0 is enough.
		const i32 group = entry.Word(4) & mask;
		if ((where ? group == value : group != 0) && (entry.Word(3) & bit))
		{
			return 1;
		}
	}
	return 0;
}

// Selects entries just as AnyMark does, so a script can set and query marks with the same mask and
// value. In the selected entries a flag other than 0 sets the bit and 0 clears it; the other bits
// of word 3 stay.
void SetMarks(i32 mask, i32 value, bool where, i32 bit, i32 flag)
{
	for (SCampaignMission& entry : Campaign.missions)
	{
		const i32 group = entry.Word(4) & mask;
		if (where ? group == value : group != 0)
		{
			entry.Word(3) = flag ? entry.Word(3) | bit : entry.Word(3) & ~bit;
		}
	}
}

// The bit and the kind of selection are fixed at compile time, so one body gives four host
// functions. Argument 1 is read just for the kind that compares with a value.
template <i32 Bit, bool Where>
u32 AnyMarkHost(CHostCall& call)
{
	return AnyMark(call.Int(0), Where ? call.Int(1) : 0, Where, Bit);
}

template <i32 Bit>
u32 IsMarkHost(CHostCall& call)
{
	const SCampaignMission* entry = Mission(call.Int(0));
	// Answers the bit itself, 0x10 or 0x20, and not 1, so a script should compare with 0.
	return entry ? static_cast<u32>(entry->Word(3) & Bit) : 0;
}

template <i32 Bit, bool Where>
u32 SetMarksHost(CHostCall& call)
{
	// The flag's place depends on the form: the arguments are mask, value, flag with Where, but
	// mask, flag without it.
	if (Where)
	{
		SetMarks(call.Int(0), call.Int(1), true, Bit, call.Int(2));
	}
	else
	{
		SetMarks(call.Int(0), 0, false, Bit, call.Int(1));
	}
	return 0;
}

template <i32 Bit>
u32 SetMarkHost(CHostCall& call)
{
	if (SCampaignMission* entry = Mission(call.Int(0)))
	{
		entry->Word(3) = call.Int(1) ? entry->Word(3) | Bit : entry->Word(3) & ~Bit;
	}
	return 0;
}

/** SetMission with @p Values values: words 4, 5, 6, 8, 9, 10, 11, ... in turn, the words after them -1. */
template <i32 Values>
u32 SetMissionHost(CHostCall& call)
{
	const i32 index = call.Int(0);
	// Checked against the greatest table size and not the present one, because this call may grow
	// the table. LoadCampaignState refuses a save with more entries than this limit.
	if (index < 0 || index >= MaxCampaignMissions)
	{
		return 0;
	}
	if (static_cast<i32>(Campaign.missions.size()) <= index)
	{
		// Missions may be set in any order: index 5 in a table of 2 grows it to 6, and entries 2
		// to 4 wait for their own call.
		Campaign.missions.resize(static_cast<size_t>(index) + 1);
	}
	SCampaignMission& entry = Campaign.missions[static_cast<size_t>(index)];
	entry.level = call.Text(1);
	entry.script = call.Text(2);
	// The title is stored already translated, and the save game holds that text rather than the
	// key.
	entry.title = Translate(call.Text(3));
	static constexpr i32 Words[10] = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
	// Words 3 and 7 are not among the script's values and start at 0, so setting an existing
	// mission again also clears its state and both marks.
	entry.Word(3) = 0;
	entry.Word(7) = 0;
	for (i32 i = 0; i < 10; ++i)
	{
		// The values begin at argument 4, after the index and three texts. With 8 values,
		// arguments 4 to 11 go to words 4, 5, 6, 8, 9, 10, 11 and 12, and words 13 and 14 become
		// -1.
		entry.Word(Words[i]) = i < Values ? call.Int(static_cast<u32>(4 + i)) : -1;
	}
	return 0;
}

u32 GetGameTick(CHostCall&)
{
	return GameTickCounter;
}

/** A level's mission script ends its mission with @p result (the first script argument after its mission). */
u32 EndMission(CHostCall& call)
{
	// A handle that resolves to another kind of object ends as null through the cast, and the
	// check below turns it away.
	CMissionScript* mission = dynamic_cast<CMissionScript*>(ResolveScriptHandle(eScriptHandleMission, call.Handle(0)));
	if (!HostCheck(call, mission != nullptr, "i"))
	{
		return 0;
	}
	// Stored before the end is requested, because CampaignTick takes the result from the mission
	// object.
	mission->missionResult = call.Int(1);
	EndCampaignMission();
	return 0;
}

/** A mission script's notice to the campaign script (no target). */
u32 SendCampaignEvent(CHostCall& call)
{
	NotifyCampaignScript(call.Int(0), call.Int(1));
	return 0;
}

// Sends user event 0 to 8 with four values to the campaign script first and then to the mission
// objects. The campaign instance gets it as n + 11, clear of its own events and timers, so n = 4
// arrives there as 15; the missions get n unchanged.
u32 BroadcastScriptEvent(CHostCall& call)
{
	const i32 n = call.Int(0);
	if (n < 0 || n > 8)
	{
		return 0;
	}
	const u32 a = call.Word(1);
	const u32 b = call.Word(2);
	const u32 c = call.Word(3);
	const u32 d = call.Word(4);
	if (Campaign.instance)
	{
		(void)SendScriptEvent4(Campaign.instance, n + 11, a, b, c, d);
	}
	for (CMissionScript* mission : MissionScriptTable)
	{
		if (mission)
		{
			mission->SendUserEvent(n, a, b, c, d);
		}
	}
	return 0;
}

u32 ShowCampaignMessageHost(CHostCall& call)
{
	(void)ShowCampaignMessage(call.Text(0));
	return 0;
}

/** Plays video @p name through the current controller (PlayVideo); nothing without a controller. */
u32 PlayCampaignVideo(CHostCall& call)
{
	if (GameController)
	{
		(void)GameController->PlayVideo(call.Text(0));
	}
	return 0;
}

/**
 * The view cameras: x, y, height, angle, tilt, tunnel flag and level slot; then, with @p OfView, the view (-1 the
 * active one; others outside 0..2 do nothing); then, for a @p Flight, the steps and the turning direction.
 */
template <bool OfView, bool Flight>
u32 ViewCameraHost(CHostCall& call)
{
	SLevelCameraPlace place;
	place.x = call.Int(0);
	place.y = call.Int(1);
	place.height = call.Int(2);
	place.angle = call.Int(3);
	place.tilt = call.Int(4);
	place.tunnels = call.Int(5);
	place.slot = call.Int(6);
	// Counts on behind the seven fixed arguments, because the view is optional: the steps and the
	// direction are arguments 8 and 9 when a view is given, else 7 and 8.
	u32 next = 7;
	i32 view = -1;
	if constexpr (OfView)
	{
		view = call.Int(next++);
		// Refused before the camera is placed, so a wrong view number moves nothing.
		if (view < -1 || view > 2)
		{
			return 0;
		}
	}
	if constexpr (Flight)
	{
		place.flight = 1;
		place.steps = call.Int(next);
		place.increasing = call.Int(next + 1);
	}
	(void)PlaceCameraOnLevel(place, view);
	return 0;
}

u32 StoreViewCameraHost(CHostCall&)
{
	StoreActiveViewCamera();
	return 0;
}

u32 RestoreViewCameraHost(CHostCall&)
{
	RestoreActiveViewCamera();
	return 0;
}

struct SCampaignHostFunction
{
	i32 index;
	ScriptHostFunction function;
};

// Ties the host numbers to their functions. Some numbers share one function, such as the two pairs
// that store and restore the camera. In the SetMission family the template argument has to follow
// the number: 394 takes 6 values, and one more for each step up to 398 with 10.
const SCampaignHostFunction CampaignHostFunctions[] = {
	{eHostIsCampaignStarted, &IsCampaignStarted},
	{eHostSetCampaignTimeOfDay, &SetCampaignTimeOfDay},
	{eHostEndCampaign, &EndCampaign},
	{eHostGetActiveLevelsMask, &GetActiveLevels},
	{eHostSetActiveLevelsMask, &SetActiveLevels},
	{eHostShowCampaignMessage, &ShowCampaignMessageHost},
	{eHostPlayCampaignVideo, &PlayCampaignVideo},
	{eHostMoveViewCameraOf, &ViewCameraHost<true, true>},
	{eHostMoveViewCamera, &ViewCameraHost<false, true>},
	{eHostSetViewCameraOf, &ViewCameraHost<true, false>},
	{eHostSetViewCamera, &ViewCameraHost<false, false>},
	{eHostRestoreViewCamera, &RestoreViewCameraHost},
	{eHostStoreViewCamera, &StoreViewCameraHost},
	{eHostRestoreViewCameraToo, &RestoreViewCameraHost},
	{eHostStoreViewCameraToo, &StoreViewCameraHost},
	{eHostGetMissionState, &GetMissionState},
	{eHostSetMissionState, &SetMissionState},
	{eHostSetCampaignByte, &SetCampaignByte},
	{eHostGetCampaignByte, &GetCampaignByte},
	{eHostGetHumanPlayerPoints, &GetHumanPlayerPoints},
	{eHostCreateCampaignPlayer, &CreateCampaignPlayer},
	{eHostSetCampaignValue, &SetCampaignValue},
	{eHostSetEventTimer, &SetEventTimer},
	{eHostCreateMissionController, &CreateMissionController},
	{eHostStartMissionWith, &StartMissionWith},
	{eHostStartMission, &StartMissionWith},
	{eHostGetCurrentMission, &GetCurrentMission},
	{eHostGetMissionValue, &GetMissionValue},
	{eHostAnyMarkAWhere, &AnyMarkHost<MarkA, true>},
	{eHostAnyMarkBWhere, &AnyMarkHost<MarkB, true>},
	{eHostAnyMarkA, &AnyMarkHost<MarkA, false>},
	{eHostAnyMarkB, &AnyMarkHost<MarkB, false>},
	{eHostIsMarkA, &IsMarkHost<MarkA>},
	{eHostIsMarkB, &IsMarkHost<MarkB>},
	{eHostSetMarkAAny, &SetMarksHost<MarkA, false>},
	{eHostSetMarkAWhere, &SetMarksHost<MarkA, true>},
	{eHostSetMarkBAny, &SetMarksHost<MarkB, false>},
	{eHostSetMarkBWhere, &SetMarksHost<MarkB, true>},
	{eHostSetMarkA, &SetMarkHost<MarkA>},
	{eHostSetMarkB, &SetMarkHost<MarkB>},
	{eHostSetMission6, &SetMissionHost<6>},
	{eHostSetMission6 + 1, &SetMissionHost<7>},
	{eHostSetMission6 + 2, &SetMissionHost<8>},
	{eHostSetMission6 + 3, &SetMissionHost<9>},
	{eHostSetCampaignMission, &SetMissionHost<10>},
	{eHostGetGameTick, &GetGameTick},
	{eHostEndMission, &EndMission},
	{eHostSendCampaignEvent, &SendCampaignEvent},
	{eHostBroadcastScriptEvent, &BroadcastScriptEvent},
};

i32 LoadCampaignHook(const char* name)
{
	return LoadCampaignScript(name);
}
} // namespace

CDialog* ShowCampaignMessage(const char* key)
{
	return ShowMessageBox(Translate(key), 0, nullptr, nullptr, nullptr, nullptr, 1);
}

i32 PlayProgramVideo(const char* name)
{
	// The name from a script becomes part of a path: a plain name only.
	if (!IsSafeScriptFileName(name))
	{
		return 0;
	}
	const CFileSystem* files = GetFileSystem();
	const std::string path = std::string("Video\\") + name + ".wd1";
	// A missing film is turned away before it is registered, so it does not enter the list of seen
	// videos.
	if (!files || !files->FileExists(path.c_str()))
	{
		return 0;
	}
	// Registered before playing, because the player is given the list of seen videos and the
	// position of this one in it.
	const i32 index = RegisterSeenVideo(name);
	(void)PlayVideoList(CurrentProfile.seenVideos, index);
	return 1;
}

void InstallCampaignController()
{
	// This hook is how PlayCampaignVideo, which asks the current controller, can end up in
	// PlayProgramVideo.
	CGameController::VideoPlayerHook = &PlayProgramVideo;
	// Has to be done before a campaign is loaded: LoadCampaignScript ticks the script at once, and
	// that first tick may already call these functions.
	for (const SCampaignHostFunction& entry : CampaignHostFunctions)
	{
		SetScriptHostFunction(entry.index, entry.function);
	}
	CCampaignHooks hooks;
	hooks.load = &LoadCampaignHook;
	hooks.tick = &CampaignTick;
	SetCampaignHooks(hooks);
	PlayerCampaignLink.isLevelActive = &IsLevelActive;
	PlayerCampaignLink.levelMission = &GetLevelMission;
	PlayerCampaignLink.travelTime = &GetMissionTravelTime;
}
