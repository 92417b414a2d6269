/*
 * Forwards the game's network calls to one of two places and holds no logic of a turn itself.
 * Commands, pause, turn settings and chat go to the session, content exchange to the controller
 * calls. Session results are dropped, so a caller here learns nothing of a failed send.
 */
#include "net/NetSessionLink.h"

#include "game/LevelPlayer.h"
#include "net/NetControllerCalls.h"
#include "net/NetSession.h"

u32 CNetSessionLink::SessionFlags()
{
	return session.Flags();
}

i32 CNetSessionLink::HostPlayer()
{
	// While the host is lost the table may still hold his entry, so the answer is -1 before any
	// lookup.
	if (session.Flags() & eNetHostLost)
	{
		return -1;
	}
	const u32 host = session.HostPlayerId();
	for (const SNetworkPlayerEntry& entry : session.PlayerTable())
	{
		// Slots run 0 to 15; an entry with NoSlot (255) yields -1.
		if (entry.id == host && entry.slot < 16)
		{
			return entry.slot;
		}
	}
	return -1;
}

void CNetSessionLink::QueueNetworkMessage(const u8* message, u32 length)
{
	(void)session.QueueNetworkMessage(message, length);
}

i32 CNetSessionLink::IsGamePaused()
{
	// A pause counts from its request on, not only once in force.
	if (session.Flags() & (eNetPauseRequest | eNetPaused))
	{
		return 1;
	}
	return GetNetControllerCalls().NetworkPauser() != -1 ? 1 : 0;
}

void CNetSessionLink::SetNetworkPause(i32 pause)
{
	(void)session.SetNetworkPause(pause);
}

void CNetSessionLink::SetNetTicksPerTurn(u32 ticks)
{
	session.SetNetTicksPerTurn(ticks);
}

void CNetSessionLink::SetNetKeepAliveInterval(u32 ticks)
{
	session.SetNetKeepAliveInterval(ticks);
}

i32 CNetSessionLink::IsContentExchangeComplete()
{
	return GetNetControllerCalls().CheckContentRequest();
}

void CNetSessionLink::SendPendingUnitScript(const GUID& guid)
{
	GetNetControllerCalls().SendPendingUnitScript(guid);
}

void CNetSessionLink::ApplyContentMessage(const u8* message, u32 length, i32 sender)
{
	GetNetControllerCalls().ApplyContentMessage(message, length, sender);
}

void CNetSessionLink::RemoveLeftPlayer(i32 index)
{
	// The player's objects on the current level go with him, on every machine at the same turn.
	(void)EliminatePlayerOnLevel(index);
	GetNetControllerCalls().OnContentPlayerLeft(index);
}

void CNetSessionLink::SendChat(const char* line, const char* echo, u16 mask)
{
	if (!line)
	{
		return;
	}
	// Keeps the echo alive during the call; a null echo stays null, so the line itself is queued
	// locally.
	const std::string own = echo ? std::string(echo) : std::string();
	(void)session.SendChatMessage(line, echo ? &own : nullptr, mask);
}

void CNetSessionLink::TakeChatLines(std::vector<std::string>& lines)
{
	(void)session.TakeChatLines(lines);
}
