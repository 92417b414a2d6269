/** @file
 * The host functions of the player script type: a player handle names a level player (HostTargets.h), one player's
 * state on one loaded level, and reaches its owner `CPlayer` through it. Money, statistics, research and building
 * switches, the military units limit, script data and script units, alliances, counting and handing over the objects
 * of the player's level, start points and the fog.
 *
 * Every function takes its target first and refuses a target that names nothing with its report line. Functions that
 * need the owner refuse a level player without one; indexes into fixed tables are checked and refused with the
 * function's report. Game thread, inside a script's entry call, under the world semaphore.
 */
#pragma once

#include "ai/PlayerAI.h"
#include "platform/Types.h"

#include <cstddef>

class CHostCall;
class CLevelPlayer;
class CWorldObject;

/** @name Host code of the player type's entries */
///@{
u32 HostGetRace(CHostCall& call);
u32 HostEnableBuilding(CHostCall& call);
u32 HostAddResearch(CHostCall& call);
u32 HostEnableResearch(CHostCall& call);
u32 HostGetNumber(CHostCall& call);
u32 HostGetIFF(CHostCall& call);
u32 HostGetMilitaryUnitsLimit(CHostCall& call);
u32 HostSetMilitaryUnitsLimit(CHostCall& call);
u32 HostEnableMilitaryUnitsLimit(CHostCall& call);
u32 HostEnableSendingToBase(CHostCall& call);
u32 HostGetMoneySentToBase(CHostCall& call);
/** 440: the money the owner has shipped to orbit. */
u32 HostGetMoneyShippedToOrbit(CHostCall& call);
/** 445 and 446: fly or place the local player's camera on the target's level. */
u32 HostMoveCameraForPlayer(CHostCall& call);
u32 HostSetCameraForPlayer(CHostCall& call);
u32 HostGetMoneyCollectedByNow(CHostCall& call);
/** The owner's name (null without an owner); its entry answers it through ScriptHostTextResult. */
const char* HostGetName(CHostCall& call);
/** The longest name a script may give a player; a longer one is refused with the call's line. */
constexpr size_t MaxScriptPlayerNameLength = 64;
u32 HostSetName(CHostCall& call);
u32 HostIsPointLocatedOnSurface(CHostCall& call);
u32 HostIsPointLocated(CHostCall& call);
u32 HostGetStartingPointX(CHostCall& call);
u32 HostGetStartingPointY(CHostCall& call);
/** The three-integer forms of GetNumberOfBuildings and GetNumberOfUnits: always 0. */
u32 HostCountNothing(CHostCall& call);
u32 HostGetNumberOfBuildingsOfKind(CHostCall& call);
u32 HostGetNumberOfBuildings(CHostCall& call);
u32 HostGetNumberOfUnitsInMask(CHostCall& call);
u32 HostGetNumberOfUnits(CHostCall& call);
u32 HostGiveTo(CHostCall& call);
/** The forms of GiveAllBuildingsTo and GiveAllUnitsTo with three more integers: no effect. */
u32 HostGiveNothing(CHostCall& call);
u32 HostGiveAllBuildingsTo(CHostCall& call);
u32 HostGiveAllUnitsTo(CHostCall& call);
u32 HostGetScriptUnit(CHostCall& call);
u32 HostSetScriptUnit(CHostCall& call);
u32 HostGetScriptData(CHostCall& call);
u32 HostSetScriptData(CHostCall& call);
u32 HostSetAlly(CHostCall& call);
u32 HostSetNeutral(CHostCall& call);
u32 HostSetEnemy(CHostCall& call);
u32 HostGetMoney(CHostCall& call);
u32 HostSetMoney(CHostCall& call);
u32 HostAddMoney(CHostCall& call);
u32 HostGetMoneyAwaitingDelivery(CHostCall& call);
///@}

/**
 * The role bit of a moving unit for the unit count with a mask: the first that holds of sapper 0x100, builder 0x200,
 * miner 0x400, supply transporter 0x800, container transporter 0x20000, repairer 0x40000, special equipment with
 * capability 4 0x8000, with capability 8 0x4000, with capability 2 0x10000, a weapon 0x2000, else 0x1000.
 */
u32 UnitRoleBit(CWorldObject* unit);

/**
 * @name Units made from definition names (PlayerUnitCreation.cpp)
 * CreateUnit (x, y, level, script, chassis, weapon 1, weapon 2, ammunition 1, ammunition 2): a unit of the target
 * player from the named chassis, with each named weapon (and its ammunition when the weapon takes one) in slots 0
 * and 1, placed exactly at the cell; its handle, or null with nothing left behind when a name is unknown, a slot does
 * not take the weapon, ammunition is missing or surplus, the chassis is no moving unit or the cell does not take it.
 * A missing name is the null or the empty text. The script name must be a plain name (IsSafeScriptFileName) of a
 * file "Units\<name>.eco" of the scripts folder; otherwise the chassis's own script runs. CreateDefaultUnit makes
 * the default unit of the owner's race.
 *
 * Scripts may make at most MaxScriptUnitsPerTick units of one player in one game tick, and none for a player whose
 * unit list holds MaxScriptPlayerUnits: past either the call reports its line and makes nothing (CreateUnitAtBase
 * too).
 */
///@{
constexpr i32 MaxScriptUnitsPerTick = 32;
constexpr i32 MaxScriptPlayerUnits = 1024;
u32 HostCreateUnit(CHostCall& call);
u32 HostCreateDefaultUnit(CHostCall& call);
///@}

/**
 * @name The computer player's switches and points (PlayerAIHost.cpp)
 * ChooseEnemy, the four point setters (index 0 .. MaxScriptPoints - 1, x, y, z), AIEnableFeatures2,
 * AIEnableFeatures and AIEnable write the fields of the target's computer player.
 */
///@{
/** Entries a point list of the computer player may reach through a script's index. */
constexpr i32 MaxScriptPoints = 1024;
u32 HostChooseEnemy(CHostCall& call);
u32 HostSetPointToQuarter(CHostCall& call);
u32 HostSetPointToAvoid(CHostCall& call);
u32 HostSetPointToGuard(CHostCall& call);
u32 HostSetPointToAssemble(CHostCall& call);
u32 HostAIEnableFeatures2(CHostCall& call);
u32 HostAIEnableFeatures(CHostCall& call);
u32 HostAIEnable(CHostCall& call);
///@}

/**
 * @name The computer player's orders, platoons, targets, AI script and diplomacy questions (AIPlayerHost.cpp)
 * Target: a player handle; a refused call returns silently (0) except the four attack entries, which report.
 */
///@{
u32 HostGetEnemyChoicePeriod(CHostCall& call);
u32 HostSetEnemyChoicePeriod(CHostCall& call);
/** Building kinds a script may name as attack targets of one computer player (more than there are kinds). */
constexpr size_t MaxScriptAttackTargetKinds = CPlayerAI::MaxAttackTargetKinds;
/** Objects a script may name as attack targets of one computer player; adds past them are dropped. */
constexpr i32 MaxScriptAttackTargets = CPlayerAI::MaxAttackTargets;
u32 HostClearAttackTargetKinds(CHostCall& call);
u32 HostAddAttackTargetKind(CHostCall& call);
u32 HostClearAttackTargets(CHostCall& call);
u32 HostAddAttackTarget(CHostCall& call);
u32 HostCopyTechnologyFrom(CHostCall& call);
u32 HostSetInStatistics(CHostCall& call);
u32 HostLoadAIScript(CHostCall& call);
/** Loads "Scripts\AIPlayers\" + @p name + ".eco" as the script of @p target's computer player, which ticks it once
 * at once; 1 when it did. A name that is not a plain file name (IsSafeScriptFileName) is refused as a missing one. */
i32 LoadAIScript(CLevelPlayer* target, const char* name);
u32 HostSetPlatoonCount0(CHostCall& call);
u32 HostSetPlatoonCount1(CHostCall& call);
u32 HostSetPlatoonCount2(CHostCall& call);
u32 HostSetPlatoonCount3(CHostCall& call);
u32 HostSetPlatoonCount4(CHostCall& call);
u32 HostSetPlatoonCount5(CHostCall& call);
u32 HostSetPlatoonSize0(CHostCall& call);
u32 HostSetPlatoonSize1(CHostCall& call);
u32 HostSetPlatoonSize2(CHostCall& call);
u32 HostAttackObject(CHostCall& call);
u32 HostRussianAttackObject(CHostCall& call);
u32 HostAttackPoint(CHostCall& call);
u32 HostRussianAttackPoint(CHostCall& call);
u32 HostIsNeutralTo(CHostCall& call);
u32 HostIsAllyOf(CHostCall& call);
u32 HostIsEnemyOf(CHostCall& call);
u32 HostIsInGame(CHostCall& call);
/** 1136: CreateUnit's unit placed at the first cell of the computer player's cell search from (x, y). */
u32 HostCreateUnitNear(CHostCall& call);
///@}
