/** @file
 * CGameController: issuing the local player's orders and applying the game messages of network games.
 */
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/InterfaceMessages.h"
#include "controller/MissionStatistics.h"
#include "game/Player.h"
#include "net/OrderMessage.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"
#include "world/TakeOutAt.h"
#include "world/UnitDesign.h"

#include <chrono>

namespace
{
/** The session commands, run at once on every machine. */
enum : u16
{
	eOrderPause = 154,
	eOrderSpeedUp = 155,
	eOrderSpeedDown = 156,
	eOrderSpeedDefault = 157,
	eOrderTicksPerTurn = 158,
	eOrderKeepAlive = 159,
	eOrderPlayerLeft = 160,
	eOrderChangeParts = 283,
	eOrderChangePart = 284,
	eOrderDeclareEnemy = 285,
	eOrderAnswerAlliance = 288,
};

/** Pauses one player may begin in a network game. */
constexpr i32 PauseLimit = 5;

CPlayer* SenderPlayer(i32 index)
{
	return index >= 0 && index < MaxPlayers ? PlayerTable[index] : nullptr;
}

/** 1 when @p object is a map object of player @p player. */
bool IsOwnedBy(CWorldObject* object, i32 player)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->playerNumber == player;
}

/**
 * Orders that only the host may give, and orders whose acting player is a number in the message, are obeyed only
 * when the network turn's sender is that player: a peer's message cannot act for anybody else.
 */
bool IsSenderEntitled(const SOrderMessage& message, i32 sender, i32 host)
{
	switch (message.kind)
	{
	case eOrderTicksPerTurn:
	case eOrderKeepAlive:
	case eOrderPlayerLeft:
		// The host drops a player who is gone; a player who ends his game announces his own departure.
		return sender == host || message.bytes[0] == sender;
	case eOrderPause:
		// The resume order ends a pause on every machine: the host writes it once the pause ended there.
		return message.bytes[0] != 0 || sender == host;
	case eOrderDeclareEnemy:
	case eOrderDeclareEnemy + 1:
	case eOrderDeclareEnemy + 2:
		return message.bytes[0] == sender;
	case eOrderAnswerAlliance:
		return message.bytes[1] == sender;
	default:
		return true;
	}
}

/**
 * After player @p index left (his bit set in @p left): whether that ends the network game of the machine whose player
 * is @p own, because he is the leaver or every other human player has left now.
 */
bool IsLastDeparture(i32 index, i32 own, u16 left)
{
	if (index == own)
	{
		return true;
	}
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		const CPlayer* player = PlayerTable[n];
		if (n != own && player && player->kind == 1 && !(left & (1u << n)))
		{
			return false;
		}
	}
	return own >= 0;
}

/** Shows the notice @p key with @p player's name in colour @p colourIndex. */
void ShowPlayerNotice(CCountedString& cache, const char* key, const CPlayer& player, i32 colourIndex)
{
	const CCountedString& format = CachedTranslation(cache, key);
	const CCountedString name = PlayerNoticeName(player, colourIndex);
	CCountedString text;
	(void)FormatDataText(text, format.Text(), {name.Text()});
	WriteInterfaceMessage(text.Text());
}

/** Appends the live members of @p selection to @p out (counted), dropping detached members from the selection. */
void CollectLiveSelection(CLazyList* selection, CLazyList& out)
{
	for (i32 i = 0; selection && i < selection->count;)
	{
		CWorldObject* object = selection->items[i];
		if (!object || !(object->flags & CWorldObject::eFlagAttached))
		{
			if (CWorldObject* taken = TakeOutAt(*selection, i))
			{
				taken->Release();
			}
			continue;
		}
		object->AddRef();
		out.Add(object);
		++i;
	}
}

/** Lets go of every entry of @p list (the list's kind releases what it drops). */
void ReleaseAll(CLazyList& list)
{
	list.SetSize(0, -1, 0);
}
} // namespace

CControllerLink& CGameController::Link()
{
	return link ? *link : GetControllerLink();
}

// ---- Issuing ----

void CGameController::IssueCommand(CCommand* command)
{
	if (!command)
	{
		return;
	}
	CControllerLink& session = Link();
	if (!(session.SessionFlags() & eSessionRunning))
	{
		if (!localPlayer)
		{
			return;
		}
		CLazyList units;
		CollectLiveSelection(*GetSelection(), units);
		localPlayer->QueueCommand(command, &units);
		ReleaseAll(units);
		// An order given in a paused game runs one tick, at whose end the tick pauses the game again.
		if (session.IsGamePaused() && !(session.SessionFlags() & eSessionRunning))
		{
			refreshAfterResumeCountdown = 0;
			session.PauseGame(0);
		}
		return;
	}
	if (command->kind == CCommand::eKindIdentifier)
	{
		if (!session.IsContentExchangeComplete())
		{
			return;
		}
		if (!IsNullGuid(command->identifier))
		{
			session.SendPendingUnitScript(command->identifier);
		}
	}
	const u8* message = nullptr;
	const u32 length = SerializeCommand(&message, command);
	if (length)
	{
		session.QueueNetworkMessage(message, length);
	}
}

u32 CGameController::SerializeCommand(const u8** out, CCommand* command)
{
	if (out)
	{
		*out = nullptr;
	}
	if (!command)
	{
		return 0; // the unit lists change only with a message that is sent
	}
	currentUnits.clear();
	CLazyList live;
	CollectLiveSelection(*GetSelection(), live);
	for (CWorldObject* object : live)
	{
		if (IsOfClass(object, eClassMapObject) && static_cast<i32>(currentUnits.size()) < OrderMaxUnits)
		{
			currentUnits.push_back(static_cast<u32>(static_cast<CMapObject*>(object)->objectId));
		}
	}
	ReleaseAll(live);
	// Ids are left out (-1) while the selection is the one the previous order carried: every receiver keeps the
	// sender's last list in the same place of the message stream.
	i32 count = -1;
	if (currentUnits != lastSentUnits)
	{
		lastSentUnits = currentUnits;
		count = static_cast<i32>(lastSentUnits.size());
	}
	CWorldObject* target = command->target;
	const u32 targetId =
		target && IsOfClass(target, eClassMapObject) ? static_cast<u32>(static_cast<CMapObject*>(target)->objectId) : 0;
	const u8 sender = localPlayer ? static_cast<u8>(localPlayer->playerNumber) : 0;
	const u32 length = WriteOrderMessage(messageBuffer, *command, sender, targetId, count, lastSentUnits.data());
	if (out)
	{
		*out = length ? messageBuffer.data() : nullptr;
	}
	return length;
}

void CGameController::TogglePause()
{
	CControllerLink& session = Link();
	if (!(session.SessionFlags() & eSessionRunning))
	{
		session.PauseGame(session.IsGamePaused() ? 0 : 1);
		if (!session.IsGamePaused())
		{
			refreshAfterResumeCountdown = -1;
		}
		return;
	}
	if (session.IsGamePaused())
	{
		// Only the player whose pause holds the game ends it; the host ends the pause of a player who has left.
		if (pausedByMe)
		{
			session.SetNetworkPause(0);
		}
		return;
	}
	if (pausedByMe)
	{
		return;
	}
	if (pauseCount >= PauseLimit)
	{
		static CCountedString limit;
		WriteInterfaceMessage(CachedTranslation(limit, "translateNetMessagePauseLimitExeeded").Text());
		return;
	}
	CCommand* command = new CCommand(eOrderPause);
	command->cellX = 1;
	IssueCommand(command);
	command->Release();
	pausedByMe = 1;
	++pauseCount;
}

void CGameController::SendTicksPerTurn(u32 ticks)
{
	if ((Link().SessionFlags() & (eSessionRunning | eSessionClient)) != eSessionRunning)
	{
		return;
	}
	CCommand* command = new CCommand(eOrderTicksPerTurn);
	command->value = static_cast<i32>(ticks);
	IssueCommand(command);
	command->Release();
}

void CGameController::SendKeepAliveInterval(u32 ticks)
{
	if ((Link().SessionFlags() & (eSessionRunning | eSessionClient)) != eSessionRunning)
	{
		return;
	}
	CCommand* command = new CCommand(eOrderKeepAlive);
	command->value = static_cast<i32>(ticks);
	IssueCommand(command);
	command->Release();
}

void CGameController::SendPlayerLeft(i32 index)
{
	if (!(Link().SessionFlags() & eSessionRunning))
	{
		return;
	}
	CCommand* command = new CCommand(eOrderPlayerLeft);
	command->cellX = static_cast<u8>(index);
	IssueCommand(command);
	command->Release();
}

bool CGameController::HasLeftNetworkGame() const
{
	const CPlayer* own = localPlayer ? localPlayer->player : nullptr;
	return own && own->number >= 0 && own->number < MaxPlayers && (leftPlayers & (1u << own->number));
}

i32 CGameController::LeaveNetworkGame()
{
	// Long enough for a turn to go to the host and back on a loaded machine; a session that holds longer has fallen
	// apart, and the player must still be able to go.
	constexpr i64 DepartureWaitMs = 8000;
	const i64 now =
		std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
			.count();
	const CPlayer* own = localPlayer ? localPlayer->player : nullptr;
	if (!own || own->number < 0 || own->number >= MaxPlayers || HasLeftNetworkGame() ||
		NetworkGameEndStatisticsTaken() || !(Link().SessionFlags() & eSessionRunning))
	{
		return 1;
	}
	if (departureAskedMs < 0)
	{
		departureAskedMs = now;
		SendPlayerLeft(own->number);
	}
	return now - departureAskedMs >= DepartureWaitMs ? 1 : 0;
}

// ---- Designs ----

namespace
{
void ChangeDesign(CGameController& controller, const CUnitDesign& design, u8 type)
{
	CControllerLink& session = controller.Link();
	if (!(session.SessionFlags() & eSessionRunning))
	{
		if (!controller.localPlayer)
		{
			return;
		}
		if (type == eMessageDesignAdded)
		{
			controller.localPlayer->QueueAddDesign(design);
		}
		else
		{
			controller.localPlayer->QueueRemoveDesign(design);
		}
		if (session.IsGamePaused() && !(session.SessionFlags() & eSessionRunning))
		{
			controller.refreshAfterResumeCountdown = 0;
			session.PauseGame(0);
		}
		return;
	}
	if (!session.IsContentExchangeComplete())
	{
		return;
	}
	if (!IsNullGuid(design.scriptGuid))
	{
		session.SendPendingUnitScript(design.scriptGuid);
	}
	const u8* message = nullptr;
	const u32 length = controller.SerializeUnitDesign(&message, design);
	controller.messageBuffer[0] = type;
	session.QueueNetworkMessage(message, length);
}
} // namespace

void CGameController::AddUnitDesign(const CUnitDesign& design)
{
	ChangeDesign(*this, design, eMessageDesignAdded);
}

void CGameController::RemoveUnitDesign(const CUnitDesign& design)
{
	ChangeDesign(*this, design, eMessageDesignRemoved);
}

u32 CGameController::SerializeUnitDesign(const u8** out, const CUnitDesign& design)
{
	const u8 sender = localPlayer ? static_cast<u8>(localPlayer->playerNumber) : 0;
	const u32 length = WriteUnitDesignMessage(messageBuffer, design, sender);
	if (out)
	{
		*out = messageBuffer.data();
	}
	return length;
}

i32 CGameController::ReadUnitDesign(const u8* message, u32 length, CUnitDesign& design)
{
	return ReadUnitDesignMessage(message, length, design);
}

// ---- Applying ----

void CGameController::ApplyNetworkMessage(const u8* message, u32 length, i32 sender)
{
	if (!message || length == 0 || sender < 0 || sender >= MaxPlayers)
	{
		return;
	}
	const u8 type = message[0];
	if (type == eMessageOrder)
	{
		ApplyNetworkCommand(message, length, sender);
		return;
	}
	if (type == eMessageDesignAdded || type == eMessageDesignRemoved)
	{
		CPlayer* player = SenderPlayer(sender);
		CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
		CUnitDesign design;
		if (!levelPlayer || !ReadUnitDesign(message, length, design))
		{
			return;
		}
		if (type == eMessageDesignAdded)
		{
			levelPlayer->QueueAddDesign(design);
		}
		else
		{
			levelPlayer->QueueRemoveDesign(design);
		}
		return;
	}
	if (type <= eMessageLastContent)
	{
		Link().ApplyContentMessage(message, length, sender);
	}
}

void CGameController::ApplyNetworkCommand(const u8* message, u32 length, i32 sender)
{
	CPlayer* player = SenderPlayer(sender);
	CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
	SOrderMessage order;
	if (!levelPlayer || !ReadOrderMessage(message, length, order))
	{
		return;
	}
	// The sender stored these ids when he wrote the message; every machine stores them at the same place of the
	// stream, whatever becomes of the order itself.
	if (order.unitCount != -1)
	{
		senderUnits[sender] = order.unitIds;
	}
	if (!IsSenderEntitled(order, sender, Link().HostPlayer()))
	{
		return;
	}
	CWorldObject* target = nullptr;
	if (order.targetId != 0)
	{
		target = FindObjectById(static_cast<i32>(order.targetId));
		if (!target)
		{
			return;
		}
		// A refit names the unit to change: only the sender's own.
		if ((order.kind == eOrderChangeParts || order.kind == eOrderChangePart) && !IsOwnedBy(target, sender))
		{
			return;
		}
	}
	CCommand* command = new CCommand();
	FillCommandFromMessage(order, *command);
	command->SetTarget(target);
	ReleaseAll(resolvedUnits);
	for (u32 id : senderUnits[sender])
	{
		// Ids of objects that are gone are skipped and stay listed; objects of other players never take the order.
		CWorldObject* unit = FindObjectById(static_cast<i32>(id));
		if (unit && IsOwnedBy(unit, sender))
		{
			unit->AddRef();
			resolvedUnits.Add(unit);
		}
	}
	ExecuteNetworkCommand(levelPlayer, command, resolvedUnits, sender);
	ReleaseAll(resolvedUnits);
	const CCommandKindInfo* info = GetCommandKindInfo(order.kind);
	if (levelPlayer == localPlayer && info && info->argumentSignature == 1)
	{
		commandButtonRefreshCountdown = 1;
	}
	command->Release();
}

void CGameController::ExecuteNetworkCommand(CLevelPlayer* levelPlayer, CCommand* command, CLazyList& units, i32 sender)
{
	if (!levelPlayer || !command)
	{
		return;
	}
	CControllerLink& session = Link();
	CPlayer* player = SenderPlayer(sender);
	switch (command->kind)
	{
	case eOrderPause:
	{
		// Each player may pause a network game five times. The pause ends on every machine with the host's resume
		// order, which it queues when its session goes on again (whoever asked for it): so every machine leaves the
		// pause at the same turn and agrees on the next one.
		const i32 pause = command->cellX != 0 ? 1 : 0;
		if (!pause)
		{
			if (networkPauser != -1)
			{
				RefreshAfterNetworkPause(1);
			}
			return;
		}
		if (networkPauser != -1 || pausesOfSender[sender] >= PauseLimit)
		{
			if (levelPlayer == localPlayer)
			{
				pausedByMe = 0; // another player's pause came first
			}
			return;
		}
		++pausesOfSender[sender];
		networkPauser = sender;
		session.SetNetworkPause(1);
		if (player)
		{
			static CCountedString pauseOn;
			ShowPlayerNotice(pauseOn, "translateNetMessagePauseOn", *player, levelPlayer->colour);
			ShowNetworkPauseText(*player);
		}
		return;
	}
	case eOrderSpeedUp:
	case eOrderSpeedDown:
	case eOrderSpeedDefault:
	{
		static CCountedString speedTexts[3];
		static const char* const speedKeys[3] = {"translateNetMessageSpeedUp", "translateNetMessageSpeedDown",
												 "translateNetMessageSpeedDefault"};
		const i32 which = command->kind - eOrderSpeedUp;
		(void)session.StepGameSpeed(command->kind, 1);
		if (player)
		{
			ShowPlayerNotice(speedTexts[which], speedKeys[which], *player, levelPlayer->colour);
		}
		return;
	}
	case eOrderTicksPerTurn:
		session.SetNetTicksPerTurn(static_cast<u32>(command->value));
		return;
	case eOrderKeepAlive:
		session.SetNetKeepAliveInterval(static_cast<u32>(command->value));
		return;
	case eOrderPlayerLeft:
	{
		const i32 index = command->cellX;
		if (index >= MaxPlayers || (leftPlayers & (1u << index)))
		{
			return; // no such player, or he left already (his own order and the host's drop both announce him)
		}
		leftPlayers = static_cast<u16>(leftPlayers | (1u << index));
		CPlayer* left = SenderPlayer(index);
		if (index != 0 && left)
		{
			static CCountedString hasLeft;
			ShowPlayerNotice(hasLeft, "translateNetworkPlayerXHasLeft", *left, left->colourIndex);
		}
		// The network game ends here for this machine when its own player leaves, or the last of the others: its
		// statistics are taken at this turn, as on every machine whose game ends with it, before the leaver's objects
		// go.
		if (IsLastDeparture(index, localPlayer && localPlayer->player ? localPlayer->player->number : -1, leftPlayers))
		{
			KeepNetworkGameEndStatistics();
		}
		session.RemoveLeftPlayer(index);
		return;
	}
	default:
		levelPlayer->QueueCommand(command, &units);
		return;
	}
}
