#include "net/NetGameLink.h"

#include "base/CachedTranslation.h"
#include "base/Console.h"
#include "base/CountedString.h"
#include "base/GameClock.h"
#include "base/GameTick.h"
#include "net/LobbyClient.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameProgram.h"
#include "net/OrderMessage.h"
#include "world/Command.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

namespace
{
/** The session commands the link writes itself. */
constexpr u16 PauseOrder = 154;
constexpr u16 PlayerLeftOrder = 160;
/** Time units of the session: 100 nanoseconds. */
constexpr u64 NanosecondsPerUnit = 100;
/** The state checks a machine keeps: the others' hashes of a tick arrive a few turns after it. */
constexpr size_t KeptStateChecks = 8;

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

u32 NetworkOutOfStepTick()
{
	const CNetGameLink* link = ActiveLink.load();
	return link ? link->OutOfStepTick() : 0;
}

std::vector<std::pair<u32, u64>> NetworkStateChecks()
{
	const CNetGameLink* link = ActiveLink.load();
	return link ? link->StateChecks() : std::vector<std::pair<u32, u64>>();
}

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
	stateChecks.clear();
	heardChecks.clear();
	checkedTick = ~0u;
	outOfStepTick = 0;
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
	// A game found out of step stands from the tick after the check that found it: every machine applies the checks
	// at the same tick of the same turn, so every machine stops at the same tick, and its players leave by the menu.
	if (!running || outOfStepTick != 0)
	{
		return 0;
	}
	// A session that ended under the running game (the others went on without this machine) leaves it standing:
	// it no longer is the one game.
	if (!(session->Flags() & eNetGame))
	{
		return 0;
	}
	session->NetworkTick();
	if (!announced && GetNetControllerCalls().IsRunning())
	{
		announced = true;
		GetNetControllerCalls().AnnounceContent();
	}
	CheckState();
	return 1;
}

void CNetGameLink::CheckState()
{
	const u32 tick = GameTickCounter;
	if (!NetGameProgramHooks.stateHash || tick % StateCheckInterval != 0 || tick == checkedTick ||
		!GetNetControllerCalls().IsRunning())
	{
		return;
	}
	checkedTick = tick;
	const SStateCheck check{tick, NetGameProgramHooks.stateHash()};
	stateChecks[tick] = check.hash;
	while (stateChecks.size() > KeptStateChecks)
	{
		stateChecks.erase(stateChecks.begin());
	}
	std::vector<u8> message;
	const u32 length = WriteStateCheckMessage(message, check);
	(void)session->QueueNetworkMessage(message.data(), length);
}

void CNetGameLink::CompareStateCheck(const u8* data, u32 length, i32 slot)
{
	SStateCheck check;
	if (!ReadStateCheckMessage(data, length, check) || !session || slot < 0 || outOfStepTick != 0)
	{
		return;
	}
	// Every machine hears the same checks at the same turn, its own among them: the hashes heard so far, not this
	// machine's own, decide, so that every machine finds the difference at the same tick.
	while (heardChecks.size() >= KeptStateChecks && heardChecks.begin()->first < check.tick)
	{
		heardChecks.erase(heardChecks.begin());
	}
	std::map<i32, u64>& heard = heardChecks[check.tick];
	heard[slot] = check.hash;
	const auto differs = [&heard](u64 hash)
	{ return std::find_if(heard.begin(), heard.end(), [hash](const auto& entry) { return entry.second != hash; }); };
	if (differs(heard.begin()->second) == heard.end())
	{
		return;
	}
	// Named: a player whose hash is not this machine's.
	const auto own = stateChecks.find(check.tick);
	const u64 ownHash = own != stateChecks.end() ? own->second : heard.begin()->second;
	const auto other = differs(ownHash);
	FallOutOfStep(check.tick, other->first, ownHash, other->second);
}

void CNetGameLink::FallOutOfStep(u32 tick, i32 slot, u64 own, u64 theirs)
{
	outOfStepTick = tick;
	std::string name = "?";
	for (const SNetworkPlayerEntry& entry : session->PlayerTable())
	{
		if (entry.slot == slot)
		{
			name = entry.name;
		}
	}
	static CCountedString outOfStep;
	CCountedString line;
	(void)FormatDataText(line, CachedTranslation(outOfStep, "translateNetworkOutOfStep").Text(),
						 {static_cast<i64>(tick), name.c_str()});
	std::fprintf(stderr,
				 "network game out of step at tick %u: %s's state hash %016" PRIx64 ", this machine's %016" PRIx64 "\n",
				 tick, name.c_str(), theirs, own);
	// The console's lines reach the message window of every machine's players.
	if (CConsole* console = GetConsole())
	{
		(void)console->Print("%s\n", line.Text());
	}
}

std::vector<std::pair<u32, u64>> CNetGameLink::StateChecks() const
{
	return {stateChecks.begin(), stateChecks.end()};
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
	if (length > 0 && data[0] == eMessageStateCheck)
	{
		CompareStateCheck(data, length, slot);
		return;
	}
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
