#include "net/NetGameLink.h"

#include "base/CachedTranslation.h"
#include "base/CountedString.h"
#include "base/GameClock.h"
#include "base/GameTick.h"
#include "net/LobbyClient.h"
#include "net/NetControllerCalls.h"
#include "net/OrderMessage.h"
#include "world/Command.h"

#include <chrono>
#include <thread>

namespace
{
/** The session commands the link writes itself. */
constexpr u16 PauseOrder = 154;
constexpr u16 PlayerLeftOrder = 160;
/** Time units of the session: 100 nanoseconds. */
constexpr u64 NanosecondsPerUnit = 100;

/** The active link, stepped by the game thread. */
std::atomic<CNetGameLink*> ActiveLink{nullptr};

int StepActiveLink()
{
	CNetGameLink* link = ActiveLink.load();
	return link ? link->BeforeGameTick() : 1;
}

void TellActiveLinkOfRate()
{
	if (CNetGameLink* link = ActiveLink.load())
	{
		link->TickRateChanged();
	}
}
} // namespace

CNetGameLink::~CNetGameLink()
{
	Deactivate();
}

void CNetGameLink::Activate(CNetSession& newSession)
{
	Deactivate();
	session = &newSession;
	controllerLink = std::make_unique<CNetSessionLink>(newSession);
	SetControllerLink(controllerLink.get());
	announced = false;
	GetNetControllerCalls().StartContentExchange();
	ActiveLink = this;
	SetNetworkTickHook(&StepActiveLink);
	SetTickRateListener(&TellActiveLinkOfRate);
}

void CNetGameLink::Deactivate()
{
	CNetGameLink* self = this;
	if (ActiveLink.compare_exchange_strong(self, nullptr))
	{
		SetNetworkTickHook(nullptr);
		SetTickRateListener(nullptr);
	}
	if (controllerLink && &GetControllerLink() == controllerLink.get())
	{
		SetControllerLink(nullptr);
	}
	controllerLink.reset();
	session = nullptr;
}

int CNetGameLink::BeforeGameTick()
{
	if (!session)
	{
		return 0;
	}
	EndPauseOfAbsentPlayer();
	if (!running)
	{
		return 0;
	}
	session->NetworkTick();
	if (!announced && GetNetControllerCalls().IsRunning())
	{
		announced = true;
		GetNetControllerCalls().AnnounceContent();
	}
	return 1;
}

void CNetGameLink::TickRateChanged()
{
	if (session)
	{
		(void)session->SetNetworkTurnLength();
	}
}

void CNetGameLink::EndPauseOfAbsentPlayer()
{
	// Nobody else may be left to end the pause of a player who has gone (a host killed while its pause holds leaves
	// its successor alone in it): the host ends it as the pause key would, and every machine leaves it at one turn.
	const u32 flags = session->Flags();
	const i32 pauser = GetNetControllerCalls().NetworkPauser();
	if (pauser < 0 || pauser >= 16 || (flags & (eNetClient | eNetHostLost)) || !(flags & eNetPaused))
	{
		return;
	}
	if (session->AbsentSlots() & 1u << pauser)
	{
		(void)session->SetNetworkPause(0);
	}
}

void CNetGameLink::ApplyNetworkMessage(const u8* data, u32 length, i32 slot)
{
	GetNetControllerCalls().ApplyNetworkMessage(data, length, slot);
}

void CNetGameLink::IssuePlayerLeft(i32 slot)
{
	if (slot >= 0 && slot < 16)
	{
		QueueSessionOrder(PlayerLeftOrder, static_cast<u8>(slot));
	}
}

void CNetGameLink::RefreshAfterNetworkPause()
{
	// A client hears of the end through the host's order; the host writes it (byte 0: 0, the resume).
	if (session && !(session->Flags() & eNetClient))
	{
		QueueSessionOrder(PauseOrder, 0);
	}
}

void CNetGameLink::QueueSessionOrder(u16 kind, u8 parameter)
{
	// Written here, not by the controller: the host's drop or resume may come on the network thread, which must not
	// touch the controller's selection or message buffer. The unit ids are left out.
	if (!session)
	{
		return;
	}
	CCommand* command = new CCommand(kind);
	command->cellX = parameter;
	std::vector<u8> message;
	const u32 length = WriteOrderMessage(message, *command, session->LocalSlot(), 0, -1, nullptr);
	command->Release();
	if (length)
	{
		(void)session->QueueNetworkMessage(message.data(), length);
	}
}

void CNetGameLink::AdjustGameSpeed(i32 change, i32 limit)
{
	(void)::AdjustGameSpeed(change, limit);
}

u32 CNetGameLink::TickRate()
{
	return GetTickRate();
}

u32 CNetGameLink::LateTicks()
{
	const u64 now = GameClockNow();
	const u64 due = GetNextTickTime();
	const u64 period = GetTickPeriod();
	return now > due && period ? static_cast<u32>((now - due) / period) : 0;
}

void CNetGameLink::ResyncClock()
{
	SetTickRate(GetTickRate());
}

u64 CNetGameLink::Now()
{
	return GameClockNow() / NanosecondsPerUnit;
}

void CNetGameLink::Wait(u32 ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CNetGameLink::WaitingForPlayerLine(i32 slot)
{
	std::string name;
	if (session)
	{
		for (const SNetworkPlayerEntry& entry : session->PlayerTable())
		{
			if (entry.slot == slot)
			{
				name = entry.name;
			}
		}
	}
	static CCountedString waiting;
	CCountedString line;
	(void)FormatDataText(line, CachedTranslation(waiting, "translateWaitingForPlayer").Text(), {name.c_str()});
	return line.Text();
}

void CNetGameLink::TransferEnded(u32 transfer, i32 status)
{
	std::lock_guard lock(endedMutex);
	endedTransfers.emplace_back(transfer, status);
}

std::vector<std::pair<u32, i32>> CNetGameLink::TakeEndedTransfers()
{
	std::lock_guard lock(endedMutex);
	return std::exchange(endedTransfers, {});
}

void CNetGameLink::SendLobbyPlayLine()
{
	// Handed to the interface thread, which sends it while the lobby connection stands.
	if (CLobbyClient* lobby = ProgramLobbyClient.load())
	{
		(void)lobby->ReportLobbyGameInterim();
	}
}
