#include "script/ScriptBuiltins.h"
#include "script/ScriptHostTable.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/UnitHostFunctions.h"
#include "world/Active.h"
#include "world/Command.h"

#include <cstring>

namespace
{
/** Unit-type indexes of the commands; the platoon-member entries stand 237 higher. */
constexpr i32 FirstCommandIndex = 901;
constexpr i32 LastCommandIndex = 981;
constexpr i32 PlatoonMemberOffset = 1138 - 901;

/** Kinds of the named commands, from index 981 (CommandStop) down to 961. */
constexpr u16 NamedCommandKinds[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 23, 24, 25, 26, 27, 41, 42};
constexpr i32 NamedCommandCount = sizeof(NamedCommandKinds) / sizeof(NamedCommandKinds[0]);

/**
 * The user-command families, ten digits each, below the named commands: the family's index of digit 0 and its kind of
 * digit 0. Digit d stands d lower in the index and d higher in the kind.
 */
struct SUserFamily
{
	i32 digitZeroIndex;
	u16 digitZeroKind;
};
constexpr SUserFamily UserFamilies[] = {
	{960, 52},  // NoParam
	{950, 72},  // Object
	{940, 82},  // Point
	{930, 92},  // Line
	{920, 102}, // DoubleLine
	{910, 112}, // Area
};

/** How the script's arguments fill a command, told by the entry's parameters. */
enum ECommandForm
{
	eFormNone,
	eFormObject,
	eFormPoint,
	eFormSixBytes,
};

ECommandForm FormOf(const char* params)
{
	if (std::strcmp(params, "iii") == 0)
	{
		return eFormPoint;
	}
	if (std::strcmp(params, "iiiiii") == 0)
	{
		return eFormSixBytes;
	}
	return params[0] ? eFormObject : eFormNone;
}

/** The refusal line in the entry's printed shape: "()", the object argument, or the integers in order. */
void ReportCommandRefused(CHostCall& call, ECommandForm form)
{
	static constexpr const char* Shapes[] = {"", "h", "iii", "iiiiii"};
	(void)HostRefuse(call, Shapes[form]);
}

u8 LowByte(i32 value)
{
	return static_cast<u8>(value & 0xFF);
}
} // namespace

i32 UnitCommandKind(i32 index)
{
	if (index >= FirstCommandIndex + PlatoonMemberOffset && index <= LastCommandIndex + PlatoonMemberOffset)
	{
		index -= PlatoonMemberOffset;
	}
	if (index < FirstCommandIndex || index > LastCommandIndex)
	{
		return -1;
	}
	if (index > LastCommandIndex - NamedCommandCount)
	{
		return NamedCommandKinds[LastCommandIndex - index];
	}
	for (const SUserFamily& family : UserFamilies)
	{
		const i32 digit = family.digitZeroIndex - index;
		if (digit >= 0 && digit <= 9)
		{
			return family.digitZeroKind + digit;
		}
	}
	return -1;
}

u32 HostUnitCommand(CHostCall& call)
{
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	const i32 kind = entry ? UnitCommandKind(entry->index) : -1;
	if (kind < 0)
	{
		return 0;
	}
	const ECommandForm form = FormOf(entry->params ? entry->params : "");
	CActive* target = AsHostActive(HostObjectArgument(call, 0));
	if (!target)
	{
		ReportCommandRefused(call, form);
		return 0;
	}
	CCommand* command = new CCommand(static_cast<u16>(kind));
	switch (form)
	{
	case eFormNone:
		break;
	case eFormObject:
		command->SetTarget(HostObjectArgument(call, 1));
		break;
	case eFormSixBytes:
		command->cell2X = LowByte(call.Int(4));
		command->cell2Y = LowByte(call.Int(5));
		command->cell2Layer = LowByte(call.Int(6));
		[[fallthrough]];
	case eFormPoint:
		command->cellX = LowByte(call.Int(1));
		command->cellY = LowByte(call.Int(2));
		command->cellLayer = LowByte(call.Int(3));
		break;
	}
	(void)target->StartCommand(command);
	command->Release();
	return 0;
}
