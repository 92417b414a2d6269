/*
 * Turns the raw handles and context of a script's host call into game objects, and decides whether
 * the calling script may act on them. Player handles are packed and unpacked here by mirrored
 * arithmetic over PlayerTable, with both directions registered as one resolver. The rights check
 * compares the player behind the running script with the player behind the handle arguments that
 * the entry's signature marks, and a mismatch ends in the shared refusal report. Both installers
 * have to run before scripts depend on player handles or on the rights check.
 */
#include "scriptapi/HostTargets.h"

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/MapObjectHandles.h"

#include <cstring>
#include <string_view>

namespace
{
const SScriptHostEntry* EntryOf(CHostCall& call)
{
	// The cast is unchecked, so the call's context has to be null or an SScriptHostEntry.
	return static_cast<const SScriptHostEntry*>(call.Context());
}

CSerializable* ResolvePlayerHandle(u32 handle)
{
	// Zero must go first: handle - 1 would wrap to -1 and the remainder would index PlayerTable at
	// -1.
	if (handle == 0 || handle > static_cast<u32>(CPlayer::eLevelSlots * MaxPlayers))
	{
		return nullptr;
	}
	// Undoes the packing of GetScriptPlayerHandle: with 16 players, handle 35 gives 34 / 16 = slot
	// 2 and 34 % 16 = player 2.
	const i32 slot = static_cast<i32>(handle - 1) / MaxPlayers;
	const i32 number = static_cast<i32>(handle - 1) % MaxPlayers;
	CPlayer* player = PlayerTable[number];
	return player ? player->GetLevelPlayer(slot) : nullptr;
}

u32 PlayerHandleOf(CSerializable* object)
{
	// An object of another class casts to null and so gets handle 0.
	return GetScriptPlayerHandle(dynamic_cast<CLevelPlayer*>(object));
}

const SScriptHandleResolver PlayerResolver = {&ResolvePlayerHandle, &PlayerHandleOf};
} // namespace

const char* HostEntryName(CHostCall& call)
{
	const SScriptHostEntry* entry = EntryOf(call);
	return entry && entry->name ? entry->name : "";
}

CWorldObject* HostObjectArgument(CHostCall& call, u32 n)
{
	return ResolveScriptMapObject(call.Handle(n), eClassMapObject);
}

CActive* AsHostActive(CWorldObject* object)
{
	return IsOfClass(object, eClassActive) ? static_cast<CActive*>(object) : nullptr;
}

CLevelPlayer* HostPlayerArgument(CHostCall& call, u32 n)
{
	return dynamic_cast<CLevelPlayer*>(ResolveScriptHandle(eScriptHandlePlayer, call.Handle(n)));
}

u32 GetScriptPlayerHandle(CLevelPlayer* levelPlayer)
{
	if (!levelPlayer || !levelPlayer->player)
	{
		return 0;
	}
	const i32 number = levelPlayer->player->number;
	// The table must still list this very player; otherwise the handle would resolve to whoever
	// holds that number now, or to nobody.
	if (number < 0 || number >= MaxPlayers || PlayerTable[number] != levelPlayer->player)
	{
		return 0;
	}
	const i32 slot = levelPlayer->player->SlotOfLevelPlayer(levelPlayer);
	return slot < 0 ? 0 : static_cast<u32>(slot * MaxPlayers + number + 1);
}

void InstallScriptPlayerResolver()
{
	SetScriptHandleResolver(eScriptHandlePlayer, &PlayerResolver);
}

i32 HostCallerPlayer(CHostCall& call)
{
	const CScriptInstance* running = GetRunningScriptInstance(call.Machine());
	// A running script whose owner is not an active object fails this cast and gets -1, the same
	// as no running script.
	const CActive* owner = running ? dynamic_cast<const CActive*>(running->owner) : nullptr;
	if (!owner)
	{
		return -1;
	}
	// An active object without a player has no player's rights at all.
	return owner->owner ? owner->owner->playerNumber : MaxPlayers;
}

namespace
{
/** The player that handle argument @p n of @p call names (a player, or an active object's owner): its number;
 * -1 for a handle that names nothing (the function refuses it itself), MaxPlayers for an object of no player. */
i32 ArgumentPlayer(CHostCall& call, const SScriptHostEntry& entry, u32 n)
{
	// The signature is indexed like the arguments, letter 0 being the target, so n must lie within
	// it.
	const char letter = entry.signature[n];
	if (letter == 'p' || (letter == 'h' && entry.type == eScriptTypePlayer))
	{
		const CLevelPlayer* player = HostPlayerArgument(call, n);
		return player ? player->playerNumber : -1;
	}
	CWorldObject* object = HostObjectArgument(call, n);
	if (!object)
	{
		return -1;
	}
	const CActive* active = AsHostActive(object);
	// MaxPlayers lies outside the valid player numbers, yet it equals what HostCallerPlayer gives
	// an ownerless active object, so those two match in HostCallAllowed.
	return active && active->owner ? active->owner->playerNumber : MaxPlayers;
}

bool IsHandleLetter(char letter)
{
	return letter == 'h' || letter == 'u' || letter == 'p' || letter == 'm' || letter == 'q';
}
} // namespace

bool HostCallAllowed(CHostCall& call, const SScriptHostEntry& entry)
{
	if (entry.rights == eScriptHostReads)
	{
		return true;
	}
	const i32 caller = HostCallerPlayer(call);
	if (caller < 0)
	{
		return true;
	}
	// Starts as a refusal, so rights values not handled here, static entries and entries without a
	// signature stay refused for a caller limited to one player.
	bool allowed = false;
	if ((entry.rights == eScriptHostOwnTarget || entry.rights == eScriptHostOwnAll) && entry.signature &&
		!(entry.flags & eScriptHostStatic))
	{
		// The target, and with OwnAll every object named after it; a handle that names nothing passes, and the
		// function refuses it with its own line.
		const u32 checked = entry.rights == eScriptHostOwnAll ? static_cast<u32>(std::strlen(entry.signature)) : 1;
		allowed = true;
		// Stops at the first object of another player; letters that are not handles are skipped.
		for (u32 n = 0; n < checked && allowed; n++)
		{
			if (IsHandleLetter(entry.signature[n]))
			{
				const i32 player = ArgumentPlayer(call, entry, n);
				allowed = player < 0 || player == caller;
			}
		}
	}
	if (!allowed && (entry.flags & eScriptHostStatic))
	{
		// A static entry has no target: its line names none, whatever the script pushed.
		ReportScriptError(HostEntryName(call), 0);
	}
	else if (!allowed)
	{
		(void)HostRefuse(call, "");
	}
	return allowed;
}

void InstallScriptHostRights()
{
	SetScriptHostRightsCheck(&HostCallAllowed);
}

bool IsSafeScriptFileName(const char* name)
{
	if (!name)
	{
		return false;
	}
	i32 length = 0;
	for (; name[length]; ++length)
	{
		const char c = name[length];
		const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		// Here length is the index of the current character: 64 valid characters end at the
		// terminator, while a 65th is met at index 64 and fails.
		if (!allowed || length == MaxScriptFileNameLength)
		{
			return false;
		}
	}
	return length > 0;
}

u32 HostRefuse(CHostCall& call, const char* shape)
{
	const char* name = HostEntryName(call);
	const u32 target = call.Handle(0);
	const std::string_view s = shape ? shape : "";
	// Argument 0 is the target, so v[i] holds argument i + 1; a text argument leaves its own v
	// entry unused.
	i32 v[9] = {};
	for (u32 i = 0; i < 9; ++i)
	{
		v[i] = call.Int(i + 1);
	}
	// An empty shape also lands here, since it contains nothing other than 'i'.
	if (s.find_first_not_of('i') == std::string_view::npos)
	{
		switch (s.size())
		{
		case 0:
			ReportScriptError(name, target);
			return 0;
		case 1:
			ReportScriptErrorInt(name, target, v[0]);
			return 0;
		case 2:
			ReportScriptErrorInt2(name, target, v[0], v[1]);
			return 0;
		case 3:
			ReportScriptErrorInt3(name, target, v[0], v[1], v[2]);
			return 0;
		case 5:
			ReportScriptErrorInt5(name, target, v[0], v[1], v[2], v[3], v[4]);
			return 0;
		case 6:
			ReportScriptErrorInt6(name, target, v[0], v[1], v[2], v[3], v[4], v[5]);
			return 0;
		case 7:
			ReportScriptErrorInt7(name, target, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
			return 0;
		case 8:
			ReportScriptErrorInt8(name, target, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
			return 0;
		case 9:
			ReportScriptErrorInt9(name, target, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
			return 0;
		// Four integers, or more than nine, leave the switch for the plain report at the end.
		default:
			break;
		}
	}
	else if (s == "s")
	{
		ReportScriptErrorText(name, target, call.Text(1));
		return 0;
	}
	else if (s == "is")
	{
		ReportScriptErrorIntText(name, target, v[0], call.Text(2));
		return 0;
	}
	else if (s == "si")
	{
		// The text is argument 1, so the integer after it is argument 2, which is v[1].
		ReportScriptErrorTextInt(name, target, call.Text(1), v[1]);
		return 0;
	}
	else if (s == "siiiii")
	{
		ReportScriptErrorTextInt5(name, target, call.Text(1), v[1], v[2], v[3], v[4], v[5]);
		return 0;
	}
	else if (s == "h")
	{
		ReportScriptErrorPtr(name, target, call.Handle(1));
		return 0;
	}
	else if (s == "hh")
	{
		ReportScriptErrorPtr2(name, target, call.Handle(1), call.Handle(2));
		return 0;
	}
	else if (s == "hiii")
	{
		ReportScriptErrorPtrInts(name, target, call.Handle(1), v[1], v[2], v[3]);
		return 0;
	}
	ReportScriptError(name, target);
	return 0;
}

bool HostCheck(CHostCall& call, bool ok, const char* shape)
{
	// The shape matters only on failure; handing ok back lets a caller test and report in one
	// condition.
	if (!ok)
	{
		(void)HostRefuse(call, shape);
	}
	return ok;
}
