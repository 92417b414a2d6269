#include "ai/PlayerAI.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptBuiltins.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/PlayerHostFunctions.h"

namespace
{
/** The planner switch of `Features`. */
constexpr u32 PlannerFeature = 0x100000;
/** Bits of `Features` that scripts cannot switch: in the game, and the first update's two. */
constexpr u32 FixedFeatures = 0xD;
/** Bit of `Features2` that scripts cannot switch. */
constexpr u32 FixedFeatures2 = 0x1;

/** The computer player of the call's target, or null. */
CPlayerAI* TargetAI(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	return PlayerAIOf(target);
}

/** Sets (on not 0) or clears the bits of @p mask in @p word. */
void Switch(u32& word, u32 mask, i32 on)
{
	word = on ? word | mask : word & ~mask;
}

/** SetPointTo... (index, x, y, z): entry index of @p points, the list growing with (0, 0, 0) entries up to it. */
u32 SetPoint(CHostCall& call, CPointArray CPlayerAI::*points)
{
	CPlayerAI* ai = TargetAI(call);
	const i32 index = call.Int(1);
	// The index comes from the script: a negative one would write before the list and a huge one would ask for
	// gigabytes, so both are refused like a missing target.
	if (!ai || index < 0 || index >= MaxScriptPoints)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	CPointArray& list = ai->*points;
	if (list.count < index + 1)
	{
		list.SetSize(index + 1, -1, 0);
	}
	list.items[index] = {static_cast<u16>(call.Int(2)), static_cast<u16>(call.Int(3)), static_cast<u16>(call.Int(4))};
	return 0;
}
} // namespace

u32 HostChooseEnemy(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	CLevelPlayer* other = HostPlayerArgument(call, 1);
	CPlayerAI* ai = PlayerAIOf(target);
	if (!ai || !other || other->playerNumber == target->playerNumber)
	{
		(void)HostRefuse(call, "h");
		return 0;
	}
	const i32 number = other->playerNumber;
	if (number >= 0 && number < MaxPlayers && PlayerTable[number])
	{
		ai->EnemyPlayer = number;
	}
	return 0;
}

u32 HostSetPointToQuarter(CHostCall& call)
{
	return SetPoint(call, &CPlayerAI::QuarterPoints);
}

u32 HostSetPointToAvoid(CHostCall& call)
{
	return SetPoint(call, &CPlayerAI::AvoidPoints);
}

u32 HostSetPointToGuard(CHostCall& call)
{
	return SetPoint(call, &CPlayerAI::GuardPoints);
}

u32 HostSetPointToAssemble(CHostCall& call)
{
	return SetPoint(call, &CPlayerAI::AssemblePoints);
}

u32 HostAIEnableFeatures2(CHostCall& call)
{
	CPlayerAI* ai = TargetAI(call);
	if (!ai)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	Switch(ai->Features2, call.Word(1) & ~FixedFeatures2, call.Int(2));
	return 0;
}

u32 HostAIEnableFeatures(CHostCall& call)
{
	CPlayerAI* ai = TargetAI(call);
	if (!ai)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	Switch(ai->Features, call.Word(1) & ~FixedFeatures, call.Int(2));
	return 0;
}

u32 HostAIEnable(CHostCall& call)
{
	CPlayerAI* ai = TargetAI(call);
	if (!ai)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	Switch(ai->Features, PlannerFeature, call.Int(1));
	return 0;
}
