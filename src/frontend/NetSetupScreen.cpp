#include "frontend/NetSetupScreen.h"

#include "frontend/SetupLists.h"
#include "level/LevelDescription.h"
#include "net/NetSession.h"

#include <algorithm>

namespace
{
constexpr u8 MarkerStarting = 8;
constexpr u8 MarkerGone = '3';
constexpr u64 CountdownStepMs = 1000;
/** Chat to every slot. */
constexpr u16 EverySlot = 0xffff;
} // namespace

CNetSetupScreen::CNetSetupScreen(CNetSession& session, bool host)
	: findLevel([](const GUID& id) -> const CLevelDescription* { return FindSetupLevel(id); }),
	  session(session),
	  host(host)
{
}

i32 CNetSetupScreen::PublishRecord(const SHostSetupRecord& record)
{
	const std::vector<u8> bytes = WriteHostSetupRecord(record);
	return !bytes.empty() && session.SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())) ? 1 : 0;
}

i32 CNetSetupScreen::PublishRequest(u32 code, i32 slot, i32 race)
{
	SSetupRequest request;
	request.player = session.LocalPlayer();
	request.code = code;
	request.slot = static_cast<i8>(slot);
	request.race = static_cast<i8>(race);
	const std::vector<u8> bytes = WriteSetupRequest(request);
	return !bytes.empty() && session.SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())) ? 1 : 0;
}

void CNetSetupScreen::Leave(const char* message)
{
	flags = eSetupFlagLeave;
	if (message && leaveMessage.empty())
	{
		leaveMessage = message;
	}
}

i32 CNetSetupScreen::PublishInitialSetupData()
{
	if (!host)
	{
		return PublishRequest(eRequestHello, 0, 0);
	}
	SHostSetupRecord record;
	record.programId = head.programId;
	for (const SNetworkPlayerEntry& entry : session.PlayerTable())
	{
		record.players.push_back({entry.id, entry.name});
	}
	settings = record;
	return PublishRecord(record);
}

void CNetSetupScreen::SelectLevel(const CLevelDescription& description, const GUID& id)
{
	level = &description;
	levelId = id;
	head.levelFile = id;
	hostSide.CancelSends(session, 0);
	const i32 points = CountSetupStartPoints(description);
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		hostSide.slots.values[k] = k < points ? eSlotOpen : eSlotNoStartPoint;
		hostSide.slots.playerIds[k] = 0;
	}
	// Everyone present keeps playing: seated in table order, with the race each had.
	i32 oldRaces[SetupSlots];
	std::copy(std::begin(hostSide.raceRows), std::end(hostSide.raceRows), oldRaces);
	i32 k = 0;
	for (const SNetworkPlayerEntry& entry : session.PlayerTable())
	{
		if (k >= points)
		{
			break;
		}
		hostSide.slots.values[k] = eSlotFirstHuman;
		hostSide.slots.playerIds[k] = entry.id;
		hostSide.raceRows[k] = oldRaces[k];
		++k;
	}
	publishNow = true;
}

void CNetSetupScreen::HostTimer(u64 nowMs)
{
	if (flags & eSetupFlagStartPending)
	{
		return;
	}
	const bool starting = (flags & eSetupFlagStarting) != 0;
	const i32 changed = hostSide.Step(session, starting);
	if (starting)
	{
		HostCountdown(nowMs);
		return;
	}
	const u32 tableChanged = session.TakePlayersChanged();
	if (changed || tableChanged || publishNow || nowMs - publishedMs >= HostPublishMs)
	{
		publishNow = false;
		publishedMs = nowMs;
		head.programId = SetupState.programId;
		head.state = randomPositions ? eHostSetupRandomPositions : eHostSetupOrdinary;
		settings = hostSide.Record(head, session.PlayerTable());
		if (!PublishRecord(settings))
		{
			Leave(nullptr);
		}
	}
}

i32 CNetSetupScreen::Start(u64 nowMs)
{
	if (!host || (flags & (eSetupFlagStarting | eSetupFlagStartPending)) || !level)
	{
		return 0;
	}
	i32 humans = 0;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		humans += hostSide.slots.values[k] == eSlotFirstHuman && hostSide.slots.playerIds[k] != 0;
	}
	if (humans < 2)
	{
		return 0;
	}
	const u32 local = session.LocalPlayer();
	for (const SNetworkPlayerEntry& entry : session.PlayerTable())
	{
		const auto it = std::find_if(hostSide.ready.begin(), hostSide.ready.end(),
									 [&](const auto& ready) { return ready.first == entry.id; });
		if (entry.id != local && (it == hostSide.ready.end() || it->second == 0))
		{
			return 0;
		}
	}
	hostSide.CancelSends(session, 0);
	flags = (SetupCountdownSeconds << SetupCountdownShift) | eSetupFlagStarting;
	countdownMs = nowMs;
	(void)PublishRecord(MakeHostNoticeRecord(SetupState.programId, eHostSetupCountdown));
	(void)SetSetupSessionMarker(session, MarkerStarting);
	return 1;
}

void CNetSetupScreen::HostCountdown(u64 nowMs)
{
	if (nowMs - countdownMs < CountdownStepMs)
	{
		return;
	}
	countdownMs = nowMs;
	const u32 seconds = flags >> SetupCountdownShift;
	if (seconds > 0)
	{
		(void)session.SendChatMessage(std::to_string(seconds), nullptr, EverySlot);
		flags = ((seconds - 1) << SetupCountdownShift) | eSetupFlagStarting;
		return;
	}
	// The last settings are what every client builds from: the start record only says who starts where.
	SHostSetupRecord start;
	start.programId = SetupState.programId;
	start.state = eHostSetupStart;
	AssembleNetworkStart(Choices(settings), *level, levelId, LocalSlotValue(settings), game, start);
	if (!PublishRecord(start))
	{
		Leave("translateMultiplayerStartFailed");
		return;
	}
	flags = eSetupFlagStartPending;
}

SNetStartChoices CNetSetupScreen::Choices(const SHostSetupRecord& record) const
{
	SNetStartChoices choices;
	std::copy(std::begin(record.slots), std::end(record.slots), choices.slotValues);
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		choices.raceRows[k] = record.races[k];
	}
	for (const SHostSetupRecord::SPlayer& player : record.players)
	{
		choices.playerNames.push_back(player.name);
	}
	choices.computerPlayers = computerPlayers;
	choices.randomPositions = (record.state & eHostSetupRandomPositions) != 0;
	choices.racesFree = racesFree;
	return choices;
}

i32 CNetSetupScreen::LocalSlotValue(const SHostSetupRecord& record) const
{
	const u32 local = session.LocalPlayer();
	for (size_t i = 0; i < record.players.size(); ++i)
	{
		if (record.players[i].id == local)
		{
			return eSlotFirstHuman + static_cast<i32>(i);
		}
	}
	return 0;
}

i32 CNetSetupScreen::ClientInit()
{
	flags = 0;
	publishNow = false;
	if (!PublishRequest(eRequestTakeSlot, 0, 0))
	{
		Leave(nullptr);
		return 0;
	}
	return 1;
}

void CNetSetupScreen::ClientTimer(u64 nowMs)
{
	if (flags & (eSetupFlagLeave | eSetupFlagStartPending))
	{
		return;
	}
	if (!timed)
	{
		// The first timer message starts the clocks: the request of the init stays until the host has read it.
		timed = true;
		hostChangedMs = nowMs;
		publishedMs = publishNow ? 0 : nowMs;
	}
	if (publishNow || nowMs - publishedMs >= ClientKeepAliveMs)
	{
		if (!PublishRequest(eRequestKeepAlive, 0, 0))
		{
			Leave(nullptr);
			return;
		}
		publishNow = false;
		publishedMs = nowMs;
	}
	std::vector<u8> data;
	if (!session.GetServerPlayerData(data) || data == lastHostData)
	{
		if (nowMs - hostChangedMs > HostSilenceMs)
		{
			Leave("translateMultiplayerHostLeft");
		}
		return;
	}
	lastHostData = data;
	hostChangedMs = nowMs;
	SHostSetupRecord record;
	if (!ReadHostSetupRecord(data.data(), data.size(), record))
	{
		Leave("translateMultiplayerHostLeft");
		return;
	}
	switch (record.Phase())
	{
	case eHostSetupLeft:
		Leave("translateMultiplayerHostLeft");
		return;
	case eHostSetupCountdown:
		flags |= eSetupFlagStarting;
		return;
	case eHostSetupStart:
	{
		// A client that cannot build the host's game must not wait for it: it leaves with the reason.
		const CLevelDescription* description = findLevel ? findLevel(settings.levelFile) : nullptr;
		if (!description || !GameSetupFromStart(Choices(settings), record, *description, settings.levelFile,
												 LocalSlotValue(settings), game))
		{
			Leave("translateMultiplayerStartFailed");
			return;
		}
		flags = eSetupFlagStartPending;
		return;
	}
	default:
		settings = record;
		flags |= eSetupFlagPublish;
		return;
	}
}

i32 CNetSetupScreen::OwnSlot() const
{
	const i32 value = LocalSlotValue(settings);
	for (i32 k = 0; value != 0 && k < SetupSlots; ++k)
	{
		if (settings.slots[k] == value)
		{
			return k;
		}
	}
	return -1;
}

i32 CNetSetupScreen::RequestSlot(i32 slot, i32 race)
{
	if (flags & eSetupFlagStarting)
	{
		return 0;
	}
	if (!PublishRequest(eRequestTakeSlot, slot, race))
	{
		Leave(nullptr);
		return 0;
	}
	// The keep-alive that follows marks the player ready again once the host has read this request.
	return 1;
}

i32 CNetSetupScreen::Back()
{
	if (!host)
	{
		return (flags & eSetupFlagStarting) || flags == eSetupFlagStartPending ? 0 : 1;
	}
	hostSide.CancelSends(session, 0);
	(void)PublishRecord(MakeHostNoticeRecord(SetupState.programId, eHostSetupLeft));
	(void)SetSetupSessionMarker(session, MarkerGone);
	flags = 0;
	return 1;
}
