/** @file
 * What the network set-up screen does on one machine, host or client, apart from its dialog: publishing the host's
 * settings and a client's requests, the ready state, the start countdown, the hand-over of the built game, and
 * leaving. Each machine owns one CNetSetupScreen over its own session, so several machines can run in one process.
 *
 * Threading: the user-interface thread; the session's own operations take its semaphore.
 */
#pragma once

#include "frontend/SetupTraffic.h"
#include "net/GameSetup.h"

#include <functional>
#include <string>
#include <vector>

class CLevelDescription;
class CLobbyClient;

/** Bits of `SetupScreenFlags`. */
enum ESetupScreenFlag : u32
{
	eSetupFlagTransfers = 0x8,
	eSetupFlagPublish = 0x10,
	/** The built game starts when the screen closes. */
	eSetupFlagStartPending = 0x40,
	/** The countdown runs: input is ignored. */
	eSetupFlagStarting = 0x100,
	/** The next timer message presses Back. */
	eSetupFlagLeave = 0x200,
};
/** Bits 24-31: the seconds left of the host's countdown. */
constexpr u32 SetupCountdownShift = 24;
/** The host publishes at least this often; a client keeps alive this often, and leaves a host silent this long. */
constexpr u64 HostPublishMs = 30000;
constexpr u64 ClientKeepAliveMs = 15000;
constexpr u64 HostSilenceMs = 60000;

/** One machine's set-up screen state. */
class CNetSetupScreen
{
public:
	CNetSetupScreen(CNetSession& session, bool host);

	/** `PublishInitialSetupData`: host: an empty record with the player list; client: the hello. 1, or 0 when it
	 * could not be published. */
	i32 PublishInitialSetupData();

	/** Host: the level changed: slots of its start points open, players seated in table order. */
	void SelectLevel(const CLevelDescription& level, const GUID& levelId);
	/** Host, one timer message at @p nowMs: requests read, the record published when due, the countdown run. */
	void HostTimer(u64 nowMs);
	/** Host: Start. 1 when the countdown began; 0 with fewer than two seated humans or a player not yet ready. */
	i32 Start(u64 nowMs);

	/** Client: its init: asks for slot 0 with race 0 (the host seats it in the first open slot). 1, or 0. */
	i32 ClientInit();
	/** The screen has slid in: the next timer message publishes (a client's keep-alive, which makes it ready). The
	 * host opens the session for joining; in a lobby game it also offers the game in the lobby. */
	void SlideIn();
	/** Whether SlideIn ran. */
	[[nodiscard]] bool SlidIn() const { return slidIn; }
	/** Client, one timer message at @p nowMs: the host's record read, keep-alive sent, start or leave taken. */
	void ClientTimer(u64 nowMs);
	/** Client: asks for @p slot with race row @p race; the shown race stays the confirmed one until the host's
	 * record brings it. 1, or 0 (the screen leaves) when it could not be published. */
	i32 RequestSlot(i32 slot, i32 race);
	/** Client: the slot the host's last record gives this machine, or -1. */
	[[nodiscard]] i32 OwnSlot() const;

	/** A transfer ended: host: its send goes and the record is published again; client: the received file is
	 * checked into the cache, the next missing file asked for, and the host's settings shown again. */
	void TransferEnded(u32 sendId, i32 status);
	/** Client, the fetch button: asks for the first file it lacks, or gives up the pending request. 1 when a request
	 * is pending afterwards, 0 when none, -1 when publishing failed (the screen leaves). */
	i32 FetchMissing();

	/** Back: 1 when the screen leaves, 0 when it is ignored (a client during the countdown). A host in a lobby game
	 * goes back to the lobby's channel. */
	i32 Back();

	/** The last host record read (client), or the last one published (host). */
	SHostSetupRecord settings;
	/** The game built for the start: handed to the game when the screen closes with eSetupFlagStartPending. */
	CGameSetup game;
	/** The translation key of the message shown when the screen leaves on its own, empty otherwise. */
	std::string leaveMessage;
	u32 flags = 0;
	/** Host: what its record names besides the slots; the options of the start. */
	SHostSetupRecord head;
	std::vector<std::string> computerPlayers;
	i32 randomPositions = 0;
	i32 racesFree = 1;
	/** Finds the description of a level by its id (default: the set-up lists' cache). */
	std::function<const CLevelDescription*(const GUID&)> findLevel;
	CSetupHost hostSide;
	CSetupClient clientSide;
	/** The lobby client of a lobby game (the game is offered and withdrawn there), else null. */
	CLobbyClient* lobby = nullptr;

private:
	i32 PublishRecord(const SHostSetupRecord& record);
	i32 PublishRequest(u32 code, i32 slot, i32 race);
	SNetStartChoices Choices(const SHostSetupRecord& record) const;
	i32 LocalSlotValue(const SHostSetupRecord& record) const;
	void Leave(const char* message);
	void HostCountdown(u64 nowMs);

	CNetSession& session;
	bool host;
	bool publishNow = true;
	bool slidIn = false;
	bool timed = false;
	u64 publishedMs = 0;
	u64 countdownMs = 0;
	u64 hostChangedMs = 0; ///< when the host was last heard
	u32 hostArrivals = 0;
	std::vector<u8> lastHostData;
	const CLevelDescription* level = nullptr;
	GUID levelId{};
};

/**
 * What the start is built from besides the host's record, taken from the game type installed here (on a client the
 * host's, with his options): whether the players choose their races (the level's own units and buildings are then
 * left out) and the computer players' scripts. Host and client read it before each timer step, so that every machine
 * builds the same game.
 */
void ReadGameTypeChoices(CNetSetupScreen& screen);

class CDialog;

/** Control ids of the network set-up screens that the skirmish screen lacks. */
enum ENetSetupControl : i32
{
	eNetSetupStart = 264,
	eNetSetupBack = 133,
	eNetSetupChatList = 1372,
	eNetSetupChatEdit = 1373,
	eNetSetupFetch = 1390,
};

/**
 * `MultiplayerSetupProc`: the callback of the host's (0x86) and a client's (0x87) set-up screen over the program's
 * network game; the side follows the session state. 0 stops the front end's handling, else it goes on.
 */
i32 MultiplayerSetupProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The screen's state of this program while one of the screens is shown (null otherwise). */
CNetSetupScreen* CurrentNetSetupScreen();
