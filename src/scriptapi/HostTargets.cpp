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

#include <string_view>

namespace
{
const SScriptHostEntry* EntryOf(CHostCall& call)
{
	return static_cast<const SScriptHostEntry*>(call.Context());
}

CSerializable* ResolvePlayerHandle(u32 handle)
{
	if (handle == 0 || handle > static_cast<u32>(CPlayer::eLevelSlots * MaxPlayers))
	{
		return nullptr;
	}
	const i32 slot = static_cast<i32>(handle - 1) / MaxPlayers;
	const i32 number = static_cast<i32>(handle - 1) % MaxPlayers;
	CPlayer* player = PlayerTable[number];
	return player ? player->GetLevelPlayer(slot) : nullptr;
}

u32 PlayerHandleOf(CSerializable* object)
{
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
	const CActive* owner = running ? dynamic_cast<const CActive*>(running->owner) : nullptr;
	if (!owner)
	{
		return -1;
	}
	// An active object without a player has no player's rights at all.
	return owner->owner ? owner->owner->playerNumber : MaxPlayers;
}

bool HostCallAllowed(CHostCall& call, const SScriptHostEntry& entry)
{
	// The lifetime entries only hold or drop the script's own reference to an object: a unit keeps its target, an
	// enemy, as any other object it names.
	if ((entry.flags & (eScriptHostStatic | eScriptHostLifetime)) || entry.result != 0 || !entry.signature ||
		!entry.signature[0])
	{
		return true;
	}
	const i32 caller = HostCallerPlayer(call);
	if (caller < 0)
	{
		return true;
	}
	i32 targetPlayer = -1;
	if (entry.signature[0] == 'p' || (entry.signature[0] == 'h' && entry.type == eScriptTypePlayer))
	{
		const CLevelPlayer* player = HostPlayerArgument(call, 0);
		targetPlayer = player ? player->playerNumber : -1;
	}
	else
	{
		const CActive* active = AsHostActive(HostObjectArgument(call, 0));
		targetPlayer = active && active->owner ? active->owner->playerNumber : -1;
	}
	// Objects of no player (and targets that name nothing, which the function refuses itself) pass.
	if (targetPlayer < 0 || targetPlayer == caller)
	{
		return true;
	}
	(void)HostRefuse(call, "");
	return false;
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
	i32 v[9] = {};
	for (u32 i = 0; i < 9; ++i)
	{
		v[i] = call.Int(i + 1);
	}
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
	if (!ok)
	{
		(void)HostRefuse(call, shape);
	}
	return ok;
}
