#include "frontend/NetSetupScreen.h"

#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/PlayerProfileRecord.h"
#include "frontend/SetupLists.h"
#include "gui/Dialog.h"
#include "gui/MessageBox.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "level/LevelDescription.h"
#include "net/LobbyClient.h"
#include "net/LobbyText.h"
#include "net/NetGameStart.h"
#include "net/NetSession.h"
#include "net/NetworkFlags.h"
#include "platform/Input.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr u8 MarkerOpen = '1';
constexpr u8 MarkerStarting = 8;
constexpr u8 MarkerGone = '3';
/** A lobby game's markers: offered in the lobby, and withdrawn from it for the start. */
constexpr u8 MarkerLobbyOpen = 'B';
constexpr u8 MarkerLobbyStarting = 'C';
constexpr u64 CountdownStepMs = 1000;
/** Chat to every slot. */
constexpr u16 EverySlot = 0xffff;
} // namespace

CNetSetupScreen::CNetSetupScreen(CNetSession& session, bool host)
	: findLevel([](const GUID& id) -> const CLevelDescription* { return FindSetupLevel(id); }), session(session),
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
	// A choice on the host's screen (game type, option, slot, positions) goes out at once: a client builds the start
	// from the last record it read.
	head.programId = SetupState.programId;
	head.state = randomPositions ? eHostSetupRandomPositions : eHostSetupOrdinary;
	const bool chosen =
		WriteHostSetupRecord(hostSide.Record(head, session.PlayerTable())) != WriteHostSetupRecord(settings);
	if (changed || tableChanged || publishNow || chosen || nowMs - publishedMs >= HostPublishMs)
	{
		// Players silent for too long leave before the record is made; their slots open with the next one.
		session.DropSilentPlayers();
		publishNow = false;
		publishedMs = nowMs;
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
	if (lobby)
	{
		(void)SetSetupSessionMarker(session, MarkerLobbyStarting);
		(void)lobby->SendGameSession(lobby->CurrentLobbyGame, LobbyNullGuidText);
	}
	else
	{
		(void)SetSetupSessionMarker(session, MarkerStarting);
	}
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
	(void)session.SendChatMessage(Translate("translateMultiplayerStartSession"), nullptr, EverySlot);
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
		publishedMs = nowMs;
	}
	// A keep-alive takes the place of the request published before it: the one of the slide-in waits until the
	// host's record seats this player, so that the host has read the request of the init (a screen that shows
	// without a slide gets its slide-in at its first frame, before the host had a frame to read it).
	if ((publishNow && OwnSlot() >= 0) || nowMs - publishedMs >= ClientKeepAliveMs)
	{
		if (!PublishRequest(eRequestKeepAlive, 0, 0))
		{
			Leave(nullptr);
			return;
		}
		publishNow = false;
		publishedMs = nowMs;
	}
	// The host publishes at least every HostPublishMs, often the same record: any publication shows he is there.
	const u32 arrivals = session.HostDataArrivals();
	if (arrivals != hostArrivals)
	{
		hostArrivals = arrivals;
		hostChangedMs = nowMs;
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
		if (clientSide.TakeSends(session, record) < 0)
		{
			Leave(nullptr);
		}
		return;
	}
}

void CNetSetupScreen::TransferEnded(u32 sendId, i32 status)
{
	if (host)
	{
		hostSide.SendEnded(sendId);
		publishNow = true;
		return;
	}
	if (!clientSide.receiving || clientSide.receiving != sendId)
	{
		return;
	}
	(void)clientSide.TransferEnded(session, sendId, status);
	// The next file the host's settings name and this machine lacks follows at once.
	if (clientSide.RequestMissing(session, settings) < 0)
	{
		Leave(nullptr);
		return;
	}
	flags |= eSetupFlagPublish;
}

i32 CNetSetupScreen::FetchMissing()
{
	if (host || (flags & eSetupFlagStarting))
	{
		return 0;
	}
	if (clientSide.state & (eDownloadRequested | eDownloadReceiving))
	{
		if (!clientSide.Cancel(session))
		{
			Leave(nullptr);
			return -1;
		}
		return 0;
	}
	const i32 asked = clientSide.RequestMissing(session, settings);
	if (asked < 0)
	{
		Leave(nullptr);
	}
	return asked;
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
	if (lobby)
	{
		(void)lobby->SendJoinChannel(lobby->CurrentLobbyChannel);
	}
	flags = 0;
	return 1;
}

void CNetSetupScreen::SlideIn()
{
	slidIn = true;
	publishNow = true;
	if (!host)
	{
		return;
	}
	publishedMs = 0;
	(void)SetSetupSessionMarker(session, MarkerOpen);
	SNetSessionDesc desc;
	if (lobby && session.GetSessionDesc(desc))
	{
		(void)SetSetupSessionMarker(session, MarkerLobbyOpen);
		GUID instance{};
		static_assert(sizeof instance == sizeof desc.instance);
		std::memcpy(&instance, desc.instance, sizeof instance);
		CCountedString text;
		(void)lobby->SendGameSession(lobby->CurrentLobbyGame, GuidToText(text, &instance).Text());
	}
}

namespace
{
std::unique_ptr<CNetSetupScreen> ProgramSetupScreen;
/** The level the host chose, kept while the screen lives. */
CLevelHeader HostLevel;

/** The command whose screen is the lobby's. */
constexpr i32 LobbyScreenCommand = 12;
/** Win32 show codes of the race combos. */
constexpr i32 ShowCodeShown = 5;

bool HostSide()
{
	return (NetworkFlags & eSessionStateMask) == eStateHostSetup;
}

bool ClientSide()
{
	return (NetworkFlags & eSessionStateMask) == eStateClientSetup;
}

u64 NowMs()
{
	return InputTickCount();
}

/** The seed of the started game: the same on every machine of the session. */
i32 SessionSeed(CNetSession& session)
{
	SNetSessionDesc desc;
	if (!session.GetSessionDesc(desc))
	{
		return 1;
	}
	u32 seed = 0;
	for (u8 byte : desc.instance)
	{
		seed = seed * 31 + byte;
	}
	return static_cast<i32>(seed & 0x7FFFFFFF);
}

/** Host: how the race combos of seated slots show: hidden while positions are drawn and the game type fixes each
 * start point's race (the draw decides the race, so no choice is shown), else shown. */
i32 HostRaceShowState(CDialog* dialog)
{
	const CControl* box = dialog->GetControl(eSetupRandomPositions);
	const bool random = box && (box->state & ControlChecked);
	return random && SetupState.gameTypeInstance && !GameTypeRacesFree() ? 0 : ShowCodeShown;
}

/** Host: every seated slot's race combo (computer players and humans) takes the show state; others stay hidden. */
void HostShowRaces(CDialog* dialog, const CNetSetupScreen& screen)
{
	const i32 show = HostRaceShowState(dialog);
	for (i32 k = 0; k < SetupSlots && screen.hostSide.slots.values[k] >= 0; ++k)
	{
		SetupShowControl(dialog, eSetupRaceCombo + k, screen.hostSide.slots.values[k] >= eSlotFirstComputer ? show : 0);
	}
}

void HostSelectLevel(CDialog* dialog, CNetSetupScreen& screen, i32 row)
{
	if (!SelectSetupLevel(dialog, row, &HostLevel))
	{
		return;
	}
	screen.SelectLevel(HostLevel, SetupState.levelIds[static_cast<size_t>(row)]);
	screen.head.landFile = HostLevel.landGuid;
	screen.head.levelName = HostLevel.name.Text() ? HostLevel.name.Text() : "";
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		const i32 value = screen.hostSide.slots.values[k];
		SetupSelectRow(dialog, eSetupSlotCombo + k, value == eSlotFirstHuman ? 2 : value);
		SetupShowControl(dialog, eSetupSlotCombo + k, value >= 0 ? 1 : 0);
		SetupShowControl(dialog, eSetupRaceCombo + k, 0);
	}
	HostShowRaces(dialog, screen);
}

/** Host, after each published change: every slot combo shows its occupant (row 2 names the player who holds the
 * slot, else the host itself), and the race combos of slots held by other players show their confirmed races. */
void HostShowSlots(CDialog* dialog, CNetSetupScreen& screen)
{
	const SSetupSlotTable& slots = screen.hostSide.slots;
	CNetSession& session = ProgramNetworkGame->Session();
	const u32 local = session.LocalPlayer();
	const i32 show = HostRaceShowState(dialog);
	const i32 racesFree = GameTypeRacesFree();
	const char* own = CurrentProfile.name.Text();
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		const i32 value = slots.values[k];
		SetupShowControl(dialog, eSetupSlotCombo + k, value >= 0 ? 1 : 0);
		if (value < 0)
		{
			SetupShowControl(dialog, eSetupRaceCombo + k, 0);
			continue;
		}
		std::string name = own ? own : "";
		if (value == eSlotFirstHuman)
		{
			for (const SNetworkPlayerEntry& entry : session.PlayerTable())
			{
				name = entry.id == slots.playerIds[k] ? entry.name : name;
			}
		}
		if (auto* combo = dynamic_cast<CComboBox*>(dialog->GetControl(eSetupSlotCombo + k)); combo && combo->list)
		{
			(void)combo->list->DeleteItem(2);
			(void)combo->list->InsertItem(2, name.c_str(), 0);
		}
		SetupSelectRow(dialog, eSetupSlotCombo + k,
					   value == eSlotFirstHuman     ? 2
					   : value < eSlotFirstComputer ? value
													: value + 1);
		SetupShowControl(dialog, eSetupRaceCombo + k, value < eSlotFirstComputer ? 0 : show);
		if (value == eSlotFirstHuman && slots.playerIds[k] != local)
		{
			SetupSelectRow(dialog, eSetupRaceCombo + k, screen.hostSide.raceRows[k]);
			SetupEnableControl(dialog, eSetupRaceCombo + k, 0);
		}
		else if (value >= eSlotFirstComputer)
		{
			SetupEnableControl(dialog, eSetupRaceCombo + k, racesFree);
		}
	}
}

/** Host: what its record names besides the slots, read from the controls before each step. */
void HostReadControls(CDialog* dialog, CNetSetupScreen& screen)
{
	const i32 type = SetupControlRow(dialog, eSetupGameType);
	if (type >= 0 && type < static_cast<i32>(SetupState.gameTypeIds.size()))
	{
		screen.head.gameTypeFile = SetupState.gameTypeIds[static_cast<size_t>(type)];
		screen.head.gameTypeName = SetupControlRowText(dialog, eSetupGameType);
	}
	screen.head.optionData.clear();
	if (CScriptInstance* instance = SetupState.gameTypeInstance)
	{
		const u8* variables = reinterpret_cast<const u8*>(instance->Variables());
		screen.head.optionData.assign(variables, variables + instance->variableSize);
	}
	const CControl* box = dialog->GetControl(eSetupRandomPositions);
	screen.randomPositions = box && (box->state & ControlChecked) ? 1 : 0;
	ReadGameTypeChoices(screen);
	screen.hostSide.servedFiles[0] = screen.head.gameTypeFile;
	screen.hostSide.servedFiles[1] = screen.head.levelFile;
	screen.hostSide.servedFiles[2] = screen.head.landFile;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		const i32 row = SetupControlRow(dialog, eSetupRaceCombo + k);
		screen.hostSide.raceRows[k] = row < 0 ? 0 : row;
	}
}

/** Host: slot combo @p slot chose @p row (0 open, 1 closed, 2 the host itself, 3.. computer players). */
void HostChooseSlot(CDialog* dialog, CNetSetupScreen& screen, i32 slot, i32 row)
{
	SSetupSlotTable& slots = screen.hostSide.slots;
	const u32 local = ProgramNetworkGame->Session().LocalPlayer();
	if (row < 0 || slots.values[slot] < 0)
	{
		return;
	}
	if (row == 2)
	{
		if (slots.values[slot] == eSlotFirstHuman && slots.playerIds[slot] != local)
		{
			// Another player holds the slot: it stays theirs unless the host chooses something else.
			SetupSelectRow(dialog, eSetupSlotCombo + slot, 2);
			return;
		}
		for (i32 k = 0; k < SetupSlots && slots.values[k] >= 0; ++k)
		{
			if (slots.values[k] == eSlotFirstHuman && slots.playerIds[k] == local && k != slot)
			{
				slots.values[k] = eSlotOpen;
				slots.playerIds[k] = 0;
				SetupSelectRow(dialog, eSetupSlotCombo + k, 0);
				SetupShowControl(dialog, eSetupRaceCombo + k, 0);
			}
		}
		slots.values[slot] = eSlotFirstHuman;
		slots.playerIds[slot] = local;
		SetupShowControl(dialog, eSetupRaceCombo + slot, HostRaceShowState(dialog));
		return;
	}
	if (slots.values[slot] == eSlotFirstHuman && slots.playerIds[slot] == local)
	{
		// The host leaves a slot only by taking another.
		SetupSelectRow(dialog, eSetupSlotCombo + slot, 2);
		return;
	}
	slots.values[slot] = row < 2 ? row : row - 1;
	slots.playerIds[slot] = 0;
	SetupShowControl(dialog, eSetupRaceCombo + slot, row < 2 ? 0 : HostRaceShowState(dialog));
}

/** Client: the fetch button, shown while a file of the host's settings is missing here. */
void ShowFetchButton(CDialog* dialog, CNetSetupScreen& screen, bool pending)
{
	const bool missing = FindMissingSetupFiles(screen.settings) != 0;
	dialog->SetControlText(eNetSetupFetch,
						   Translate(pending ? "translateMultiplayerCancel" : "translateMultiplayerUpdate"));
	SetupShowControl(dialog, eNetSetupFetch, pending || missing ? 1 : 0);
}

/** Client: the host's settings into the controls. */
void ClientShowSettings(CDialog* dialog, CNetSetupScreen& screen, const SHostSetupRecord& before)
{
	const SHostSetupRecord& record = screen.settings;
	u32 changes = 0;
	changes |= record.gameTypeFile != before.gameTypeFile || before.players.empty() ? 0x10 : 0;
	changes |= record.levelFile != before.levelFile || before.players.empty() ? 0x8 : 0;
	ShowHostSettings(dialog, record, changes);
	ShowFetchButton(dialog, screen, (screen.clientSide.state & (eDownloadRequested | eDownloadReceiving)) != 0);
	const i32 own = screen.OwnSlot();
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		const i32 value = record.slots[k];
		std::string text;
		if (value >= eSlotFirstHuman)
		{
			const size_t index = static_cast<size_t>(value - eSlotFirstHuman);
			text = index < record.players.size() ? record.players[index].name : std::string();
		}
		else if (value >= 0)
		{
			const size_t item =
				value >= eSlotFirstComputer ? static_cast<size_t>(value) + 1 : static_cast<size_t>(value);
			text = item < SetupState.slotItems.size() ? SetupState.slotItems[item] : std::string();
		}
		dialog->SetControlText(eSetupSlotCombo + k, text.c_str());
		SetupShowControl(dialog, eSetupSlotCombo + k, value >= 0 ? 1 : 0);
		SetupShowControl(dialog, eSetupRaceCombo + k, value >= eSlotFirstComputer ? ShowCodeShown : 0);
		SetupEnableControl(dialog, eSetupRaceCombo + k, k == own && GameTypeRacesFree() ? 1 : 0);
	}
}

void TakeChat(CDialog* dialog, CNetSetupScreen& screen)
{
	std::vector<std::string> lines;
	if (!ProgramNetworkGame->Session().TakeChatLines(lines) || lines.empty())
	{
		return;
	}
	auto* list = dynamic_cast<CListBox*>(dialog->GetControl(eNetSetupChatList));
	for (const std::string& line : lines)
	{
		if (list)
		{
			(void)list->InsertItem(list->Count(), line.c_str(), 0);
		}
	}
	if (list)
	{
		(void)list->EnsureVisible(list->Count() - 1);
	}
	// Each line of the countdown ticks.
	if (screen.flags & eSetupFlagStarting)
	{
		if (CWaveSound* sample = GetWaveSound("Interface\\ButtonLC.wav"))
		{
			(void)PlayUiSound(sample);
			(void)sample->Release();
		}
	}
}

void SendChat(CDialog* dialog)
{
	char text[256] = {};
	(void)dialog->GetControlText(eNetSetupChatEdit, text, static_cast<i32>(sizeof(text)));
	if (!text[0])
	{
		return;
	}
	const char* name = CurrentProfile.name.Text();
	const std::string line = std::string(name ? name : "") + ": " + text;
	dialog->SetControlText(eNetSetupChatEdit, "");
	(void)ProgramNetworkGame->Session().SendChatMessage(line, nullptr, 0xffff);
}

void HandOver(CNetSetupScreen& screen)
{
	CNetworkGame& network = *ProgramNetworkGame;
	// The game type now belongs to the game: it runs as the level's mission script.
	screen.game.script = SetupState.gameTypeInstance;
	SetupState.gameTypeInstance = nullptr;
	if (network.StartGame(screen.game, SessionSeed(network.Session())) && InterfaceMode != eInterfaceNone)
	{
		SetInterfaceMode(GameMode, 1);
	}
}
} // namespace

void ReadGameTypeChoices(CNetSetupScreen& screen)
{
	screen.racesFree = GameTypeRacesFree();
	screen.computerPlayers = SetupState.computerPlayers;
}

CNetSetupScreen* CurrentNetSetupScreen()
{
	return ProgramSetupScreen.get();
}

i32 MultiplayerSetupProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type == DialogInit)
	{
		ProgramSetupScreen.reset();
		if (!ProgramNetworkGame || !ProgramNetworkGame->InSession() || !(HostSide() || ClientSide()))
		{
			return 1;
		}
		ProgramSetupScreen = std::make_unique<CNetSetupScreen>(ProgramNetworkGame->Session(), HostSide());
		CNetSetupScreen& screen = *ProgramSetupScreen;
		screen.hostSide.slots = SSetupSlotTable();
		screen.lobby = (NetworkFlags & eNetworkLobbyGame) ? ProgramLobbyClient.load() : nullptr;
		if (HostSide())
		{
			if (!FillSetupLists(dialog, 1))
			{
				screen.flags = eSetupFlagLeave;
				return 1;
			}
			(void)screen.PublishInitialSetupData();
			if (!SetupState.levelIds.empty())
			{
				SetupSelectRow(dialog, eSetupLevelList, 0);
				HostSelectLevel(dialog, screen, 0);
			}
			return 1;
		}
		// A client needs only the computer players' names: the host's files are looked up as they are named.
		(void)FillSetupLists(dialog, 1);
		if (SetupState.computerPlayers.empty())
		{
			screen.flags = eSetupFlagLeave;
			return 1;
		}
		(void)screen.ClientInit();
		return 1;
	}
	CNetSetupScreen* screen = ProgramSetupScreen.get();
	if (!screen)
	{
		return 1;
	}
	const bool host = HostSide();
	const bool starting = (screen->flags & eSetupFlagStarting) != 0;
	switch (type)
	{
	case DialogSlideEnded:
		screen->SlideIn();
		return 1;
	case DialogTimer:
	{
		// A screen shown without a slide (its look has none) is in place at once: no slide's end will say so.
		if (!screen->SlidIn() && !(dialog->dialogState & DialogSliding))
		{
			screen->SlideIn();
		}
		if (screen->flags & eSetupFlagLeave)
		{
			if (!screen->leaveMessage.empty())
			{
				(void)ShowMessageBox(Translate(screen->leaveMessage.c_str()), 0, nullptr, nullptr, nullptr, nullptr, 0);
				screen->leaveMessage.clear();
			}
			screen->flags = 0;
			(void)dialog->SendMessage(DialogButton, eNetSetupBack, 0);
			return 1;
		}
		if (screen->flags & eSetupFlagStartPending)
		{
			// Nothing of the closed screen may run after its close.
			(void)dialog->Close(-1);
			return 0;
		}
		bool transferEnded = false;
		for (const auto& [sendId, status] : ProgramNetworkGame->TakeEndedTransfers())
		{
			screen->TransferEnded(sendId, status);
			transferEnded = true;
		}
		if (host)
		{
			HostReadControls(dialog, *screen);
			const std::vector<u8> before = WriteHostSetupRecord(screen->settings);
			screen->HostTimer(NowMs());
			if (!(screen->flags & eSetupFlagStartPending) && WriteHostSetupRecord(screen->settings) != before)
			{
				HostShowSlots(dialog, *screen);
			}
		}
		else
		{
			const SHostSetupRecord before = screen->settings;
			// The host's game type, installed with its options as his record showed it, decides as on his machine.
			ReadGameTypeChoices(*screen);
			screen->ClientTimer(NowMs());
			if (screen->flags & eSetupFlagPublish)
			{
				screen->flags &= ~eSetupFlagPublish;
				// After a download every field is shown again: the file may now be known.
				ClientShowSettings(dialog, *screen, transferEnded ? SHostSetupRecord() : before);
			}
		}
		TakeChat(dialog, *screen);
		return 1;
	}
	case DialogButton:
		// Start leads to no screen: pressed again during the countdown, it must not close the screen.
		if (id == eNetSetupStart)
		{
			if (host && !starting && screen->Start(NowMs()))
			{
				if (auto* list = dynamic_cast<CListBox*>(dialog->GetControl(eNetSetupChatList)))
				{
					list->ResetContent();
				}
			}
			return 0;
		}
		if (id == eNetSetupBack)
		{
			if (!screen->Back())
			{
				return 0;
			}
			ReleaseGameType();
			screen->flags = 0;
			if (screen->lobby)
			{
				// A lobby game goes back to the lobby screen rather than the connection screen.
				(void)dialog->SendMessage(DialogButton, LobbyScreenCommand, 0);
				return 0;
			}
			return 1;
		}
		if (id == eNetSetupFetch && !host)
		{
			const i32 pending = screen->FetchMissing();
			ShowFetchButton(dialog, *screen, pending > 0);
			return 0;
		}
		if (id == eSetupRandomPositions)
		{
			if (!host)
			{
				ClientShowSettings(dialog, *screen, screen->settings);
			}
			else
			{
				HostShowRaces(dialog, *screen);
			}
			return 1;
		}
		return 1;
	case ListSelectionChanged:
		if (id == eSetupLevelList && host && !starting)
		{
			HostSelectLevel(dialog, *screen, static_cast<i32>(parameter));
		}
		return 1;
	case ComboChanged:
	{
		if (starting)
		{
			return 1;
		}
		const i32 selection = SetupControlSelection(dialog, id);
		if (host && id == eSetupGameType)
		{
			SelectGameType(dialog, selection);
			HostShowRaces(dialog, *screen);
		}
		else if (host && id >= eSetupOptionCombo && id < eSetupOptionCombo + SetupOptionRows)
		{
			SetGameOption(dialog, id - eSetupOptionCombo, selection);
			HostShowRaces(dialog, *screen);
		}
		else if (host && id >= eSetupSlotCombo && id < eSetupSlotCombo + SetupSlots)
		{
			HostChooseSlot(dialog, *screen, id - eSetupSlotCombo, selection);
		}
		else if (!host && id >= eSetupRaceCombo && id < eSetupRaceCombo + SetupSlots)
		{
			(void)screen->RequestSlot(id - eSetupRaceCombo, selection);
			// The confirmed race shows until the host's record brings the new one.
			ClientShowSettings(dialog, *screen, screen->settings);
		}
		return 1;
	}
	case DialogLButtonClick:
		if (!host && !starting && id >= eSetupSlotCombo && id < eSetupSlotCombo + SetupSlots &&
			screen->settings.slots[id - eSetupSlotCombo] == eSlotOpen)
		{
			const i32 own = screen->OwnSlot();
			(void)screen->RequestSlot(id - eSetupSlotCombo,
									  own >= 0 ? SetupControlRow(dialog, eSetupRaceCombo + own) : 0);
		}
		return 1;
	case EditEnter:
		if (id == eNetSetupChatEdit && parameter == 1 && !starting)
		{
			SendChat(dialog);
		}
		return 1;
	case DialogClosed:
		if (screen->flags & eSetupFlagStartPending)
		{
			screen->flags = 0;
			HandOver(*screen);
		}
		ProgramSetupScreen.reset();
		SetupState.levelCache.clear();
		SetupState.gameTypeIds.clear();
		SetupState.levelIds.clear();
		SetupState.slotItems.clear();
		return 1;
	default:
		return 1;
	}
}
