/** @file
 * The host functions that steer a computer player: attack orders, platoon sizes and numbers, the attack period, the
 * preferred targets, the AI script, and the diplomacy questions. Every one takes a player handle as its target.
 */
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "base/CountedString.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/PlayerHostFunctions.h"
#include "units/Platoon.h"
#include "world/ClassIds.h"
#include "world/Command.h"

namespace
{
/** The largest platoon size and platoon count a script may set. */
constexpr i32 MaxPlatoonSetting = 31;

// Argument 0 names the player for every function here. A null result means there is no computer
// player to act on, so each caller tests it before touching the AI.
CPlayerAI* TargetComputerPlayer(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	return PlayerAIOf(target);
}

/** Starts @p command on every platoon with members of lists 0 .. @p lists - 1. */
void StartOnPlatoons(CPlayerAI& ai, CCommand* command, i32 lists)
{
	// The bound is exclusive: with lists = 3 the loop visits lists 0, 1 and 2.
	for (i32 list = 0; list < lists; ++list)
	{
		for (CWorldObject* object : ai.Platoons[list])
		{
			// The lists hold plain world objects, so the class test has to come before the cast;
			// the && also keeps the member count from being read on anything but a platoon.
			// Platoons without members get no command.
			if (IsOfClass(object, eClassPlatoon) && static_cast<CPlatoon*>(object)->members.count > 0)
			{
				(void)static_cast<CPlatoon*>(object)->StartCommand(command);
			}
		}
	}
}

/** The object forms of Attack (main platoons) and RussianAttack (all six lists). */
u32 AttackObject(CHostCall& call, i32 lists)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	CWorldObject* object = HostObjectArgument(call, 1);
	// Both handles must resolve before a command is created. A failure is reported with the two
	// raw handles, but the script gets 0 either way and cannot tell the outcomes apart.
	if (!ai || !object)
	{
		ReportScriptErrorPtr(HostEntryName(call), call.Handle(0), call.Handle(1));
		return 0;
	}
	// One command object is shared by all the platoons. Release gives up this function's own hold
	// on it once they have been started, so the pointer must not be used after that.
	CCommand* command = new CCommand(8);
	command->SetTarget(object);
	StartOnPlatoons(*ai, command, lists);
	command->Release();
	return 0;
}

/** The point forms: a move to the cell, refused outside the target's level rectangle or on a level other than 0, 1. */
u32 AttackPoint(CHostCall& call, i32 lists)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	CPlayerAI* ai = PlayerAIOf(target);
	const CLevelMap* map = target ? target->GetLevelMap() : nullptr;
	const i32 x = call.Int(1);
	const i32 y = call.Int(2);
	const i32 level = call.Int(3);
	// The null tests come first because the bounds are read through map. The lower bounds are
	// inclusive and the upper ones exclusive: with x0 = 0 and x1 = 128, x = 127 passes and 128 is
	// refused. The check must stay ahead of the u8 casts below, which keep only the low eight bits
	// and would turn a level of -1 into 255.
	if (!ai || !map || x < map->x0 || x >= map->x1 || y < map->y0 || y >= map->y1 || level < 0 || level > 1)
	{
		ReportScriptErrorInt3(HostEntryName(call), call.Handle(0), x, y, level);
		return 0;
	}
	CCommand* command = new CCommand(7);
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = static_cast<u8>(level);
	StartOnPlatoons(*ai, command, lists);
	command->Release();
	return 0;
}

u32 SetPlatoonCount(CHostCall& call, i32 list)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	const i32 n = call.Int(1);
	// Both 0 and 31 are accepted. A value outside that range, such as 32, leaves the old count in
	// place without a script error, unlike the attack orders.
	if (ai && n >= 0 && n <= MaxPlatoonSetting)
	{
		ai->SetPlatoonCount(list, n);
	}
	return 0;
}

// The group is used as an index without a check, so callers must pass a valid one; the host
// functions below pass constants 0 to 2.
u32 SetPlatoonSize(CHostCall& call, i32 group)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	const i32 n = call.Int(1);
	if (ai && n >= 0 && n <= MaxPlatoonSetting)
	{
		ai->PlatoonSize[group] = n;
	}
	return 0;
}

/** The diplomacy questions: @p mask of the target's masks AND the other player's own bit. */
u32 MaskTest(CHostCall& call, u16 (*mask)(const CLevelPlayer&))
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	CLevelPlayer* other = HostPlayerArgument(call, 1);
	// The target's player must exist because the mask functions passed in may read through it,
	// while the other side only needs its level player for ownBit.
	if (!target || !target->player || !other)
	{
		return 0;
	}
	// The result is the matching bit, not 1: a mask of 6 against an own bit of 4 gives 4. Only the
	// target's mask is consulted, so swapping the two players may give another answer.
	return mask(*target) & other->ownBit;
}
} // namespace

u32 HostGetEnemyChoicePeriod(CHostCall& call)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	return ai ? static_cast<u32>(ai->EnemyChoicePeriod) : 0;
}

u32 HostSetEnemyChoicePeriod(CHostCall& call)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	// The limit is exclusive: 201 is stored, while 200 and below leave the old period unchanged.
	if (ai && call.Int(1) > 200)
	{
		ai->EnemyChoicePeriod = call.Int(1);
	}
	return 0;
}

u32 HostClearAttackTargetKinds(CHostCall& call)
{
	if (CPlayerAI* ai = TargetComputerPlayer(call))
	{
		ai->AttackTargetKinds.clear();
		// clear() alone empties the vector but keeps its capacity; this asks for the memory back
		// as well.
		ai->AttackTargetKinds.shrink_to_fit();
	}
	return 0;
}

u32 HostAddAttackTargetKind(CHostCall& call)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	// Once the list is full, further kinds are dropped silently. Duplicates are not filtered, so a
	// repeated kind takes up another place.
	if (ai && ai->AttackTargetKinds.size() < MaxScriptAttackTargetKinds)
	{
		ai->AttackTargetKinds.push_back(call.Word(1));
	}
	return 0;
}

u32 HostClearAttackTargets(CHostCall& call)
{
	if (CPlayerAI* ai = TargetComputerPlayer(call))
	{
		ai->AttackTargets.SetSize(0, -1, 1);
	}
	return 0;
}

u32 HostAddAttackTarget(CHostCall& call)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	CWorldObject* object = HostObjectArgument(call, 1);
	if (ai && object && ai->AttackTargets.count < MaxScriptAttackTargets)
	{
		AppendCounted(ai->AttackTargets, object);
	}
	return 0;
}

u32 HostCopyTechnologyFrom(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	CLevelPlayer* other = HostPlayerArgument(call, 1);
	if (!target || !target->player || !other || !other->player)
	{
		return 0;
	}
	// Technology is copied only between players of the same race, but the planner below recomputes
	// its designs in either case.
	if (target->player->race == other->player->race)
	{
		target->player->CopyTechnologyFrom(other->player);
	}
	if (CProductionPlanner* planner = PlayerAIOf(target) ? PlayerAIOf(target)->GetPlanner() : nullptr)
	{
		planner->RecomputeBestDesigns();
	}
	return 0;
}

u32 HostSetInStatistics(CHostCall& call)
{
	if (CLevelPlayer* target = HostPlayerArgument(call, 0))
	{
		target->countedInResults = call.Int(1);
	}
	return 0;
}

i32 LoadAIScript(CLevelPlayer* target, const char* name)
{
	CPlayerAI* ai = PlayerAIOf(target);
	// The name becomes part of a path: one that could leave the scripts folder is refused like a missing one.
	if (!ai || !name || !name[0] || !IsSafeScriptFileName(name))
	{
		return 0;
	}
	// A name of "Guard" gives "Scripts\AIPlayers\Guard.eco".
	CCountedString file = "Scripts\\AIPlayers\\";
	file += name;
	file += ".eco";
	CScriptClass* scriptClass = LoadScriptClass(file.Text());
	if (!scriptClass)
	{
		return 0;
	}
	CScriptInstance* instance = CreateScriptInstance(scriptClass, target);
	if (instance)
	{
		(void)ai->SetScript(instance);
		// The first tick runs at once, and only after SetScript, so the instance is already
		// attached to the AI when its code starts.
		TickScriptInstance(instance);
	}
	// The class is released whether or not an instance was created, which balances the load above.
	ReleaseScriptClass(scriptClass);
	return instance ? 1 : 0;
}

u32 HostLoadAIScript(CHostCall& call)
{
	(void)LoadAIScript(HostPlayerArgument(call, 0), call.Text(1));
	// The load result is discarded, so the calling script is not told about a refused name or a
	// failed load.
	return 0;
}

u32 HostSetPlatoonCount0(CHostCall& call)
{
	return SetPlatoonCount(call, 0);
}

u32 HostSetPlatoonCount1(CHostCall& call)
{
	return SetPlatoonCount(call, 1);
}

u32 HostSetPlatoonCount2(CHostCall& call)
{
	return SetPlatoonCount(call, 2);
}

u32 HostSetPlatoonCount3(CHostCall& call)
{
	return SetPlatoonCount(call, 3);
}

u32 HostSetPlatoonCount4(CHostCall& call)
{
	return SetPlatoonCount(call, 4);
}

u32 HostSetPlatoonCount5(CHostCall& call)
{
	return SetPlatoonCount(call, 5);
}

u32 HostSetPlatoonSize0(CHostCall& call)
{
	return SetPlatoonSize(call, 0);
}

u32 HostSetPlatoonSize1(CHostCall& call)
{
	return SetPlatoonSize(call, 1);
}

u32 HostSetPlatoonSize2(CHostCall& call)
{
	return SetPlatoonSize(call, 2);
}

u32 HostAttackObject(CHostCall& call)
{
	return AttackObject(call, 3);
}

u32 HostRussianAttackObject(CHostCall& call)
{
	return AttackObject(call, CPlayerAI::ePlatoonLists);
}

u32 HostAttackPoint(CHostCall& call)
{
	return AttackPoint(call, 3);
}

u32 HostRussianAttackPoint(CHostCall& call)
{
	return AttackPoint(call, CPlayerAI::ePlatoonLists);
}

u32 HostIsNeutralTo(CHostCall& call)
{
	return MaskTest(call, [](const CLevelPlayer& target) { return target.player->neutralMask; });
}

u32 HostIsAllyOf(CHostCall& call)
{
	// Alliance is read from the level player's visionMask, whereas the neutral and enemy questions
	// use masks of its player.
	return MaskTest(call, [](const CLevelPlayer& target) { return target.visionMask; });
}

u32 HostIsEnemyOf(CHostCall& call)
{
	return MaskTest(call, [](const CLevelPlayer& target) { return target.player->enemyMask; });
}

u32 HostIsInGame(CHostCall& call)
{
	CPlayerAI* ai = TargetComputerPlayer(call);
	return ai && (ai->Features & 0x1) ? 1 : 0;
}
