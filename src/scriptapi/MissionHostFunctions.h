/** @file
 * The host functions of the mission script type: a mission handle names the mission object of a level slot
 * (MissionScript.h). Goals, briefings, timers, the result and the buttons of the mission; the level's rectangle, tick
 * counter, mark points and resources; the objects in a cell; areas shown, hidden, damaged or cleared; the weather;
 * the level's console line. Texts from data are formatted with numbered placeholders only, never as printf formats.
 *
 * Every function takes its target first and refuses a target that names nothing with its report line; the goal
 * functions refuse a goal number below 0 or above CMissionScript::eMaxGoal. Game thread, inside a script's entry
 * call, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CHostCall;

/** Reports the local player's victory (1) or defeat (0) in a lobby game to the lobby, when the program runs a lobby
 * client (it sends nothing outside a lobby game); null: no lobby. Set by the front end. */
extern void (*LobbyGameResultReport)(i32 victory);

/** @name Host code of the mission type's entries */
///@{
u32 HostSetConsoleText(CHostCall& call);
/** Places an artefact of the named definition on the mission's level, layer 0 or 1. Scripts may make at most
 * MaxScriptArtefactsPerTick in one game tick, all together: past that the call reports its line and makes nothing. */
u32 HostCreateArtefact(CHostCall& call);
constexpr i32 MaxScriptArtefactsPerTick = 64;
u32 HostRegisterGoal(CHostCall& call);
u32 HostResourcesLeftInMoney(CHostCall& call);
u32 HostGetPointZ(CHostCall& call);
u32 HostGetPointY(CHostCall& call);
u32 HostGetPointX(CHostCall& call);
u32 HostPointExist(CHostCall& call);
/** Static: the resource units of one load; a value of 0 or below is ignored (it would divide by zero later). */
u32 HostSetResourceUnitsPerStep(CHostCall& call);
/** The active view switches to the mission's level (not forced); refuses a null target. */
u32 HostCallCamera(CHostCall& call);
u32 HostIsGoalEnabled(CHostCall& call);
u32 HostEnableMissionGoalsButton(CHostCall& call);
u32 HostEnableEndMissionButtonWithResult(CHostCall& call);
u32 HostEnableEndMissionButton(CHostCall& call);
u32 HostGetBottom(CHostCall& call);
u32 HostGetTop(CHostCall& call);
u32 HostGetRight(CHostCall& call);
u32 HostGetLeft(CHostCall& call);
u32 HostGetUnitOnLevel(CHostCall& call);
u32 HostGetUnit(CHostCall& call);
u32 HostHideArea(CHostCall& call);
u32 HostShowArea(CHostCall& call);
u32 HostDamageArea(CHostCall& call);
u32 HostKillArea(CHostCall& call);
u32 HostMeteor(CHostCall& call);
u32 HostLighting(CHostCall& call);
u32 HostWind(CHostCall& call);
u32 HostMeteorRain(CHostCall& call);
u32 HostStorm(CHostCall& call);
u32 HostSnow(CHostCall& call);
u32 HostRain(CHostCall& call);
u32 HostGetGoalState(CHostCall& call);
u32 HostSetGoalState(CHostCall& call);
u32 HostEnableGoal(CHostCall& call);
u32 HostGetPlayer(CHostCall& call);
u32 HostGetMissionTime(CHostCall& call);
u32 HostSetTimer(CHostCall& call);
u32 HostGetWorldNum(CHostCall& call);
/** Refuses a player number outside 0..15 (the sixteen colours) as well as a null target. */
u32 HostSetConsoleTextCol(CHostCall& call);
/** The plain AddBriefing: the key's translation appended to the briefings. */
u32 HostAddBriefing(CHostCall& call);
///@}

/**
 * @name The formatted-text families
 * Each serves the 126 entries of its family: the entry's parameter letters after the family's fixed arguments give
 * the kinds of the values (an integer or a text), which fill the numbered placeholders "<%N>" of the key's
 * translation in call order. Integers are written in decimal; a missing value shows as "<null>".
 */
///@{
u32 HostSetConsoleTextFormatted(CHostCall& call);
u32 HostAddBriefingFormatted(CHostCall& call);
u32 HostRegisterGoalFormatted(CHostCall& call);
u32 HostSetConsoleTextColFormatted(CHostCall& call);
///@}

/**
 * @name The end of a mission by a player (player type, target a level player)
 * Victory: the local player's mission result becomes 1 and the mission ends with the victory message. Defeat: the
 * player leaves the game (bit 0 of its computer player's features); for the local player the result becomes 0 and
 * the mission ends with the defeat message, for another the elimination notice names it. Both refuse a player that
 * has left the game.
 */
///@{
u32 HostVictory(CHostCall& call);
u32 HostDefeat(CHostCall& call);
///@}
