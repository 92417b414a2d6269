#include "scriptapi/HostTargets.h"

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/machine/HostCall.h"
#include "world/Active.h"
#include "world/ClassIds.h"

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

i32 HostEntryIndex(CHostCall& call)
{
	const SScriptHostEntry* entry = EntryOf(call);
	return entry ? entry->index : -1;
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
