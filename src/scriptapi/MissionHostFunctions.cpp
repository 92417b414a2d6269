#include "scriptapi/MissionHostFunctions.h"

#include "ai/PlayerAI.h"
#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/MessageNotice.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Artefact.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"
#include "scriptapi/CampaignState.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/LevelCameras.h"
#include "scriptapi/MissionConsole.h"
#include "scriptapi/MissionEnd.h"
#include "scriptapi/MissionScript.h"
#include "world/CellQueries.h"
#include "world/MapObjectHandles.h"

#include <cstdio>
#include <cstring>

namespace
{
CMissionScript* Mission(CHostCall& call)
{
	return dynamic_cast<CMissionScript*>(ResolveScriptHandle(eScriptHandleMission, call.Handle(0)));
}

/**
 * The target's level, or null without target or level. A level that left LevelTable counts as none: the mission
 * object may outlive it in its slot until the campaign clears the slot.
 */
CLevelMap* MissionLevel(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	return mission && mission->GetLevelSlot() >= 0 ? mission->level : nullptr;
}

u32 Word(i64 value)
{
	return static_cast<u32>(static_cast<i32>(value));
}

/** The key's translation (the key itself when it has none). */
CCountedString Translated(const char* key)
{
	CCountedString text;
	(void)TranslateToString(text, key ? key : "");
	return text;
}

void ShowConsoleText(CLevelMap* level, const CCountedString& text)
{
	if (MissionConsoleHooks.text)
	{
		MissionConsoleHooks.text(level, text);
	}
}

void ShowConsoleTextCol(CLevelMap* level, i32 player, const CCountedString& text)
{
	if (MissionConsoleHooks.colouredText)
	{
		MissionConsoleHooks.colouredText(level, player, text);
	}
}

/** One side of the level rectangle. */
template <i32 CLevelMap::*Side>
u32 LevelSide(CHostCall& call)
{
	CLevelMap* level = MissionLevel(call);
	if (!HostCheck(call, level != nullptr, ""))
	{
		return 0;
	}
	return Word(level->*Side);
}

/** Mark point @p which (0 x, 1 y, 2 level) of the point in argument 1; the fallback and a report when missing. */
u32 PointPart(CHostCall& call, i32 which)
{
	CLevelMap* level = MissionLevel(call);
	if (!level)
	{
		return HostRefuse(call, "i");
	}
	i32 at[3] = {};
	i32 value = 0;
	if (level->FindPoint(call.Word(1), at[0], at[1], at[2], value))
	{
		return Word(at[which]);
	}
	(void)HostRefuse(call, "i");
	const i64 middle[3] = {(static_cast<i64>(level->x0) + level->x1) / 2, (static_cast<i64>(level->y0) + level->y1) / 2,
						   0};
	return Word(middle[which]);
}

/** The area test of the area functions: a target with a level, a mask of players 0..15, a cell inside, level 0/1. */
CLevelMap* AreaLevel(CHostCall& call, const char* shape)
{
	CLevelMap* level = MissionLevel(call);
	const bool ok = level && call.Word(1) <= 0xFFFF && level->Contains(call.Int(2), call.Int(3)) &&
					(call.Int(4) == 0 || call.Int(4) == 1);
	return HostCheck(call, ok, shape) ? level : nullptr;
}

/** The object in cell (x, y, @p levelIndex) of the target's level, or the refusal. */
u32 UnitInCell(CHostCall& call, i32 levelIndex, const char* shape)
{
	CLevelMap* level = MissionLevel(call);
	const i32 x = call.Int(1);
	const i32 y = call.Int(2);
	if (!HostCheck(call, level && (levelIndex == 0 || levelIndex == 1) && level->Contains(x, y), shape))
	{
		return 0;
	}
	CMapObjectHolder holder;
	CMapObject* found = FindTargetInCell(x, y, levelIndex, holder);
	// The holder's reference goes at once; the world keeps the object alive.
	return found ? GetScriptMapObjectHandle(found) : 0;
}

/** The goal of argument 1 with @p shape as its refusal, or null. */
SMissionGoal* GoalArgument(CHostCall& call, const char* shape)
{
	CMissionScript* mission = Mission(call);
	SMissionGoal* goal = mission ? mission->Goal(call.Int(1)) : nullptr;
	return HostCheck(call, goal != nullptr, shape) ? goal : nullptr;
}

/** Ends the mission of @p target's level with @p result and shows @p key's translation. */
void EndMissionOfPlayer(CLevelPlayer& target, i32 result, const char* key)
{
	if (CMissionScript* mission = GetSlotMissionScript(FindLevelSlot(target.levelMap)))
	{
		mission->missionResult = result;
	}
	const CCountedString text = Translated(key);
	// A campaign takes the mission off its level and goes on; any other game ends with the box's OK, which leads to
	// the statistics.
	if (Campaign.instance || !MissionEndShower)
	{
		ShowMessageNotice(text.Text());
		EndCampaignMission();
		return;
	}
	MissionEndShower(text.Text());
}

/** The target of Victory and Defeat, or null after the refusal: a player still in the game. */
CLevelPlayer* PlayerInGame(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	const CPlayerAI* ai = PlayerAIOf(target);
	const bool inGame = target && (!ai || (ai->Features & 1));
	return HostCheck(call, inGame, "") ? target : nullptr;
}

bool IsLocalPlayer(const CLevelPlayer* target)
{
	return target && GetLocalLevelPlayer() == target;
}

/** A player number that selects one of the sixteen player colours; others are refused. */
bool IsColourPlayer(i32 number)
{
	return number >= 0 && number < 16;
}

/** Room for the decimal form of any 32-bit integer with its sign and the terminator. */
constexpr size_t IntegerTextSize = 12;

/**
 * The formatted text of a family entry: the translation of the key in argument @p keyArgument with the values after
 * it, in the kinds the entry's parameter letters give. False (nothing to do) for a call without an entry.
 */
bool FormatFamilyText(CHostCall& call, u32 keyArgument, CCountedString& out)
{
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	if (!entry || !entry->params)
	{
		return false;
	}
	// The parameter letters hold the fixed arguments first (the key is the last of them), then one per value.
	const char* kinds = entry->params + keyArgument;
	const size_t count = std::strlen(kinds);
	if (count < 1 || count > 6)
	{
		return false;
	}
	char integers[6][IntegerTextSize] = {};
	const char* values[7] = {};
	for (size_t i = 0; i < count; ++i)
	{
		const u32 n = keyArgument + 1 + static_cast<u32>(i);
		if (kinds[i] == 'i')
		{
			(void)std::snprintf(integers[i], IntegerTextSize, "%d", call.Int(n));
			values[i] = integers[i];
		}
		else
		{
			values[i] = call.Text(n);
		}
	}
	(void)FormatTranslatedText(out, call.Text(keyArgument), values[0], values[1], values[2], values[3], values[4],
							   values[5], static_cast<const char*>(nullptr));
	return true;
}
} // namespace

u32 HostSetConsoleText(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	if (!HostCheck(call, mission != nullptr, ""))
	{
		return 0;
	}
	ShowConsoleText(mission->level, Translated(call.Text(1)));
	return 0;
}

u32 HostSetConsoleTextCol(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	if (!HostCheck(call, mission != nullptr && IsColourPlayer(call.Int(1)), ""))
	{
		return 0;
	}
	ShowConsoleTextCol(mission->level, call.Int(1), Translated(call.Text(2)));
	return 0;
}

namespace
{
/** Counts one artefact that a script makes in this tick; false when the tick's share is spent. */
bool TakeArtefactCreation()
{
	static u32 tick = 0;
	static i32 made = 0;
	if (tick != GetScriptTickSerial())
	{
		tick = GetScriptTickSerial();
		made = 0;
	}
	if (made >= MaxScriptArtefactsPerTick)
	{
		return false;
	}
	++made;
	return true;
}
} // namespace

u32 HostCreateArtefact(CHostCall& call)
{
	CLevelMap* level = MissionLevel(call);
	const i32 layer = call.Int(4);
	if (!HostCheck(call, level && (layer == 0 || layer == 1) && TakeArtefactCreation(), "siiiii"))
	{
		return 0;
	}
	CLevelMap* previous = CurrentLevel;
	CurrentLevel = level;
	(void)CreateArtefactByName(call.Text(1), call.Int(2), call.Int(3), layer, call.Int(5), call.Int(6));
	CurrentLevel = previous;
	return 0;
}

u32 HostRegisterGoal(CHostCall& call)
{
	if (SMissionGoal* goal = GoalArgument(call, "is"))
	{
		goal->text = Translated(call.Text(2));
	}
	return 0;
}

u32 HostResourcesLeftInMoney(CHostCall& call)
{
	CLevelMap* level = MissionLevel(call);
	if (!HostCheck(call, level != nullptr, ""))
	{
		return 0;
	}
	if (ResourceUnitsPerLoad <= 0)
	{
		return 0;
	}
	// In 64 bits: a large resource amount times the money per load overflows 32.
	const i64 money = static_cast<i64>(level->description.totalResources) * MoneyPerLoad / ResourceUnitsPerLoad;
	return Word(money > 0x7FFFFFFF ? 0x7FFFFFFF : money < -0x7FFFFFFF ? -0x7FFFFFFF : money);
}

u32 HostGetPointZ(CHostCall& call)
{
	return PointPart(call, 2);
}

u32 HostGetPointY(CHostCall& call)
{
	return PointPart(call, 1);
}

u32 HostGetPointX(CHostCall& call)
{
	return PointPart(call, 0);
}

u32 HostPointExist(CHostCall& call)
{
	CLevelMap* level = MissionLevel(call);
	if (!HostCheck(call, level != nullptr, "i"))
	{
		return 0;
	}
	i32 x = 0;
	i32 y = 0;
	i32 layer = 0;
	i32 value = 0;
	return level->FindPoint(call.Word(1), x, y, layer, value) ? 1 : 0;
}

u32 HostSetResourceUnitsPerStep(CHostCall& call)
{
	if (call.Int(0) > 0)
	{
		ResourceUnitsPerLoad = call.Int(0);
	}
	return 0;
}

u32 HostCallCamera(CHostCall& call)
{
	const CMissionScript* mission = Mission(call);
	if (!HostCheck(call, mission != nullptr, ""))
	{
		return 0;
	}
	// The active view, when there is one, shows the mission's level; a level the player may not see stays unshown.
	CLevelViews& views = GetLevelViews();
	const i32 view = views.GetActiveView();
	const i32 slot = mission->GetLevelSlot();
	if (view >= 0 && view <= 2 && views.HasView(view) && slot >= 0)
	{
		(void)views.SwitchViewToLevel(slot, view, 0);
	}
	return 0;
}

u32 HostIsGoalEnabled(CHostCall& call)
{
	const SMissionGoal* goal = GoalArgument(call, "i");
	return goal ? static_cast<u32>(goal->enabled) : 0;
}

u32 HostEnableMissionGoalsButton(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	if (HostCheck(call, mission != nullptr, "i"))
	{
		mission->buttonFlags = call.Int(1) ? mission->buttonFlags | CMissionScript::eButtonGoals
										   : mission->buttonFlags & ~CMissionScript::eButtonGoals;
	}
	return 0;
}

u32 HostEnableEndMissionButtonWithResult(CHostCall& call)
{
	if (CMissionScript* mission = Mission(call))
	{
		mission->missionResult = call.Int(2);
	}
	return HostEnableEndMissionButton(call);
}

u32 HostEnableEndMissionButton(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	if (HostCheck(call, mission != nullptr, "i"))
	{
		mission->buttonFlags = call.Int(1) ? mission->buttonFlags | CMissionScript::eButtonEndMission
										   : mission->buttonFlags & ~CMissionScript::eButtonEndMission;
	}
	return 0;
}

u32 HostGetBottom(CHostCall& call)
{
	return LevelSide<&CLevelMap::y1>(call);
}

u32 HostGetTop(CHostCall& call)
{
	return LevelSide<&CLevelMap::y0>(call);
}

u32 HostGetRight(CHostCall& call)
{
	return LevelSide<&CLevelMap::x1>(call);
}

u32 HostGetLeft(CHostCall& call)
{
	return LevelSide<&CLevelMap::x0>(call);
}

u32 HostGetUnitOnLevel(CHostCall& call)
{
	return UnitInCell(call, call.Int(3), "iii");
}

u32 HostGetUnit(CHostCall& call)
{
	return UnitInCell(call, 0, "ii");
}

u32 HostHideArea(CHostCall& call)
{
	if (CLevelMap* level = AreaLevel(call, "iiiii"))
	{
		HideAreaFromPlayers(level, static_cast<u16>(call.Word(1)), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
	}
	return 0;
}

u32 HostShowArea(CHostCall& call)
{
	if (CLevelMap* level = AreaLevel(call, "iiiii"))
	{
		ShowAreaToPlayers(level, static_cast<u16>(call.Word(1)), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
	}
	return 0;
}

u32 HostDamageArea(CHostCall& call)
{
	const i32 damage = call.Int(6);
	if (damage < 0 || damage > 100)
	{
		return HostRefuse(call, "iiiiii");
	}
	if (CLevelMap* level = AreaLevel(call, "iiiiii"))
	{
		DamageInArea(level, call.Word(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), damage);
	}
	return 0;
}

u32 HostKillArea(CHostCall& call)
{
	if (CLevelMap* level = AreaLevel(call, "iiiii"))
	{
		KillInArea(level, call.Word(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
	}
	return 0;
}

u32 HostMeteor(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		level->MeteorStrike(call.Int(1), call.Int(2), call.Int(3));
		return 0;
	}
	return HostRefuse(call, "iii");
}

u32 HostLighting(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		level->LightningStrike(call.Int(1), call.Int(2), call.Int(3));
		return 0;
	}
	return HostRefuse(call, "iii");
}

u32 HostWind(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		(void)level->Wind(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
		return 0;
	}
	return HostRefuse(call, "iiiii");
}

u32 HostMeteorRain(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		(void)level->MeteorRain(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6),
								call.Int(7), call.Int(8), -1, -1);
		return 0;
	}
	return HostRefuse(call, "iiiiiiii");
}

u32 HostStorm(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		(void)level->Storm(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7),
						   call.Int(8), call.Int(9));
		return 0;
	}
	return HostRefuse(call, "iiiiiiiii");
}

u32 HostSnow(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		(void)level->Snow(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7));
		return 0;
	}
	return HostRefuse(call, "iiiiiii");
}

u32 HostRain(CHostCall& call)
{
	if (CLevelMap* level = MissionLevel(call))
	{
		(void)level->Rain(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7));
		return 0;
	}
	return HostRefuse(call, "iiiiiii");
}

u32 HostGetGoalState(CHostCall& call)
{
	const SMissionGoal* goal = GoalArgument(call, "i");
	return goal ? static_cast<u32>(goal->state) : 0;
}

u32 HostSetGoalState(CHostCall& call)
{
	const i32 state = call.Int(2);
	if (state < 0 || state > 2)
	{
		return HostRefuse(call, "ii");
	}
	if (SMissionGoal* goal = GoalArgument(call, "ii"))
	{
		goal->state = state;
	}
	return 0;
}

u32 HostEnableGoal(CHostCall& call)
{
	if (SMissionGoal* goal = GoalArgument(call, "ii"))
	{
		goal->enabled = call.Int(2);
	}
	return 0;
}

u32 HostGetPlayer(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	const i32 number = call.Int(1);
	if (!HostCheck(call, mission && number >= 0 && number < 16, "i"))
	{
		return 0;
	}
	return GetScriptPlayerHandle(mission->players[number]);
}

u32 HostGetMissionTime(CHostCall& call)
{
	CLevelMap* level = MissionLevel(call);
	return HostCheck(call, level != nullptr, "") ? Word(level->tickCount) : 0;
}

u32 HostSetTimer(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	(void)HostCheck(call, mission && mission->SetTimer(call.Int(1), call.Int(2)), "ii");
	return 0;
}

u32 HostGetWorldNum(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	if (!HostCheck(call, mission != nullptr, ""))
	{
		return 0;
	}
	return mission->level ? Word(FindLevelSlot(mission->level)) : 0;
}

namespace
{
/** A briefing page added by the script is shown at once; false when the mission holds all the pages it may. */
bool AddAndShowBriefing(CMissionScript& mission, const CCountedString& text)
{
	if (!mission.AddBriefing(text))
	{
		return false;
	}
	if (ShowBriefingHook)
	{
		(void)ShowBriefingHook(0);
	}
	return true;
}
} // namespace

u32 HostAddBriefing(CHostCall& call)
{
	CMissionScript* mission = Mission(call);
	(void)HostCheck(call, mission && AddAndShowBriefing(*mission, Translated(call.Text(1))), "s");
	return 0;
}

namespace
{
/** What a formatted-text family does with its finished text on the target's mission; false refuses the call. */
typedef bool (*FamilyTextAction)(CHostCall& call, CMissionScript& mission, const CCountedString& text);
/** A family's report of a refused call, which may show the finished text. */
typedef void (*FamilyTextReport)(CHostCall& call, const CCountedString& text);

/**
 * One entry of a formatted-text family: a null key ends the call at once, silently; otherwise the key's text is
 * formatted with the values after it in argument @p keyArgument + 1.., and then the family's @p action runs on the
 * target's mission, or its @p report when there is no mission or the action refuses. Formatting comes first, so a
 * report shows the finished text.
 */
u32 RunFamilyText(CHostCall& call, u32 keyArgument, FamilyTextAction action, FamilyTextReport report)
{
	CCountedString text;
	if (!call.Text(keyArgument) || !FormatFamilyText(call, keyArgument, text))
	{
		return 0;
	}
	CMissionScript* mission = Mission(call);
	if (!mission || !action(call, *mission, text))
	{
		report(call, text);
	}
	return 0;
}

/** The console families report a missing mission with a null target, a refused colour with their target. */
void ReportConsoleText(CHostCall& call, const CCountedString&)
{
	ReportScriptError(HostEntryName(call), Mission(call) ? call.Handle(0) : 0);
}

bool ConsoleTextAction(CHostCall&, CMissionScript& mission, const CCountedString& text)
{
	ShowConsoleText(mission.level, text);
	return true;
}

bool ConsoleTextColAction(CHostCall& call, CMissionScript& mission, const CCountedString& text)
{
	if (!IsColourPlayer(call.Int(1)))
	{
		return false;
	}
	ShowConsoleTextCol(mission.level, call.Int(1), text);
	return true;
}

bool BriefingAction(CHostCall&, CMissionScript& mission, const CCountedString& text)
{
	return AddAndShowBriefing(mission, text);
}

void ReportBriefing(CHostCall& call, const CCountedString& text)
{
	ReportScriptErrorText(HostEntryName(call), call.Handle(0), text.Text());
}

bool GoalAction(CHostCall& call, CMissionScript& mission, const CCountedString& text)
{
	SMissionGoal* goal = mission.Goal(call.Int(1));
	if (!goal)
	{
		return false;
	}
	goal->text = text;
	return true;
}

void ReportGoal(CHostCall& call, const CCountedString& text)
{
	ReportScriptErrorIntText(HostEntryName(call), call.Handle(0), call.Int(1), text.Text());
}
} // namespace

u32 HostSetConsoleTextFormatted(CHostCall& call)
{
	return RunFamilyText(call, 1, &ConsoleTextAction, &ReportConsoleText);
}

u32 HostAddBriefingFormatted(CHostCall& call)
{
	return RunFamilyText(call, 1, &BriefingAction, &ReportBriefing);
}

u32 HostRegisterGoalFormatted(CHostCall& call)
{
	return RunFamilyText(call, 2, &GoalAction, &ReportGoal);
}

u32 HostSetConsoleTextColFormatted(CHostCall& call)
{
	return RunFamilyText(call, 2, &ConsoleTextColAction, &ReportConsoleText);
}

void (*LobbyGameResultReport)(i32 victory) = nullptr;

void (*MissionEndShower)(const char* text) = nullptr;

SMissionConsoleHooks MissionConsoleHooks = {};

u32 HostVictory(CHostCall& call)
{
	CLevelPlayer* target = PlayerInGame(call);
	if (target && IsLocalPlayer(target))
	{
		if (LobbyGameResultReport)
		{
			LobbyGameResultReport(1);
		}
		EndMissionOfPlayer(*target, 1, "translateVictoryMessage");
	}
	return 0;
}

u32 HostDefeat(CHostCall& call)
{
	CLevelPlayer* target = PlayerInGame(call);
	if (!target)
	{
		return 0;
	}
	CPlayerAI* ai = PlayerAIOf(target);
	if (IsLocalPlayer(target))
	{
		if (ai)
		{
			ai->Features &= ~1u;
		}
		if (LobbyGameResultReport)
		{
			LobbyGameResultReport(0);
		}
		EndMissionOfPlayer(*target, 0, "translateDefeatMessage");
	}
	else if (ai)
	{
		ai->Eliminate();
	}
	return 0;
}
