/** @file
 * The traffic between the host and the clients of a network game while it is set up. The host publishes its
 * settings (SHostSetupRecord) as its player data, each client publishes its requests (SSetupRequest) as its own; the
 * host seats players, serves the files a client lacks and counts down to the start, and every machine assembles the
 * same game from the host's start record.
 *
 * What a peer sends is acted on as coming from the sender that the session layer reports: a request's player id in
 * its body is never used, slot numbers outside 0..14 are refused, and the host serves only the game-type, level and
 * land files of its current settings. A received file is taken into the cache only when it carries the GUID that was
 * asked for and this machine did not know that GUID yet.
 *
 * Threading: the user-interface thread; the session's own operations take its semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "frontend/SetupLists.h"
#include "frontend/SetupRecords.h"
#include "net/NetSession.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CFileSystem;
class CLevelDescription;
struct CGameSetup;

/** A send kind: the file of a game-type script (level and land files are kind 0). */
constexpr u32 SetupSendScript = 0x100;
/** The seconds of the start countdown. */
constexpr u32 SetupCountdownSeconds = 5;

/** One of the host's pending sends. */
struct SSetupSend
{
	u32 player = 0;
	u32 sendId = 0;
	u32 kind = 0;
};

/**
 * The disc path of the file the host sends for the data file @p id: the loose file itself, or the archive that holds it
 * when that archive carries a GUID of its own. Empty when @p id is not known or lies in an archive without its own GUID
 * (a part of an archive is never cut out and sent).
 */
std::string SetupFileToSend(const CFileSystem& files, const GUID& id);

/** The host's side: the slot table, the race rows, the pending sends and the files it serves. */
class CSetupHost
{
public:
	/**
	 * Seats the player @p player for a request of slot @p slot (-1: only leave the held slot): every slot it holds is
	 * opened, then it takes @p slot when that is open, else the first open slot. Answers the slot taken, or -1.
	 */
	i32 Seat(u32 player, i32 slot, i32 raceRow);

	/** The seat, hello and keep-alive requests of @p player (the sender as the session knows it): 1 when a seat
	 * request was taken, 0 for a slot outside -1..14 and for every other request. */
	i32 Apply(u32 player, const SSetupRequest& request);

	/**
	 * Acts on the request @p data that the player of table entry @p senderIndex (id @p senderId, as the session
	 * knows it) published. @p countingDown: the last second of the countdown, when file requests are ignored.
	 * Answers 1 when the settings changed (a seat, a send started, unreadable data).
	 */
	i32 HandleRequest(CNetSession& session, u32 senderIndex, u32 senderId, const std::vector<u8>& data,
					  bool countingDown);

	/** Reads the request of every player whose data changed since the last step; 1 when the settings changed. */
	i32 Step(CNetSession& session, bool countingDown);

	/** Cancels and drops the sends of @p player (every send when @p player is 0). */
	void CancelSends(CNetSession& session, u32 player);
	/** A send ended (sent or failed): its record goes. */
	void SendEnded(u32 sendId);

	/**
	 * The record to publish: @p head's names, ids, state and option data with this host's slot values (a human as
	 * 256 + its index in @p players, a departed one's slot opened), race rows, the player list and the sends.
	 */
	SHostSetupRecord Record(const SHostSetupRecord& head, const std::vector<SNetworkPlayerEntry>& players);

	/** The files a client may ask for: those of the current settings (the null id serves nothing). */
	GUID servedFiles[3] = {};
	/** The file system the served files are looked up in (null: the program's). */
	const CFileSystem* files = nullptr;
	SSetupSlotTable slots;
	i32 raceRows[SetupSlots] = {};
	std::vector<SSetupSend> sends;
	/** Ready byte of each player id that has said hello (0) or kept alive (1). */
	std::vector<std::pair<u32, u8>> ready;
};

/** Bits of a client's download state. */
enum ESetupDownload : u32
{
	eDownloadRequested = 0x2,
	eDownloadReceiving = 0x4,
};

/** A client's side: the download of the files it lacks. */
class CSetupClient
{
public:
	/**
	 * Asks the host for the first of the record's files this machine lacks (level, land file, game-type script).
	 * Answers 1 when a request went out, 0 when nothing is missing or a request is pending, -1 when publishing failed.
	 */
	i32 RequestMissing(CNetSession& session, const SHostSetupRecord& record);
	/** The host lists its sends: opens the receive of the one for this machine while a request is pending; -1 when
	 * the receive or the continue request fails. */
	i32 TakeSends(CNetSession& session, const SHostSetupRecord& record);
	/**
	 * The transfer @p sendId ended with @p status: the received file is taken into the cache (AcceptSetupFile).
	 * Answers 1 when a file was accepted.
	 */
	i32 TransferEnded(CNetSession& session, u32 sendId, i32 status);
	/** Gives up the pending request (request code 8). */
	i32 Cancel(CNetSession& session);

	/** The file system that receives (null: the program's). */
	CFileSystem* files = nullptr;
	/** Where received files are written before they are checked (default: the output folder's Cache). */
	std::string receiveFolder;
	u32 state = 0;
	GUID requested{};
	u32 receiving = 0;
};

/**
 * Takes the received file at @p path into the cache of @p files as the file @p requested: it must be a data file whose
 * header GUID is @p requested, and no file with that GUID may be known yet. The file is moved under
 * "Cache\Setup" in the output folder and registered; anything else is deleted. 1 when accepted.
 */
i32 AcceptSetupFile(CFileSystem& files, const std::string& path, const GUID& requested);

/**
 * Host: rewrites the first character of the session's name, the marker the session lists read (open for joining,
 * starting, gone), and keeps the rest of the name. 1, or 0 when the name cannot be read or written.
 */
i32 SetSetupSessionMarker(CNetSession& session, u8 marker);

/** What the start needs besides the level. */
struct SNetStartChoices
{
	/** Slot values as the host's record gives them (256 + i: player i of the record's list). */
	i32 slotValues[SetupSlots] = {};
	i32 raceRows[SetupSlots] = {};
	std::vector<std::string> playerNames;
	std::vector<std::string> computerPlayers;
	i32 randomPositions = 0;
	i32 racesFree = 0;
	i32 modeEvent = 0;
};

/**
 * Host: draws the start positions and races of @p choices with the game generator and fills @p out (as the machine
 * whose human is @p localSlotValue) and @p start's slot and race arrays: entry m names the slot that starts at the
 * m-th start point in use and its race (1..3); -1 and 0 past the last.
 */
void AssembleNetworkStart(const SNetStartChoices& choices, const CLevelDescription& level, const GUID& levelId,
						  i32 localSlotValue, CGameSetup& out, SHostSetupRecord& start);

/**
 * Every machine: the game of the start record @p start over the slot values @p choices held before it (the
 * record's player list gives the names), drawing nothing. 1, or 0 when the record names a slot outside 0..14, a
 * race outside 1..3, or fewer start points than the level uses.
 */
[[nodiscard]] i32 GameSetupFromStart(const SNetStartChoices& choices, const SHostSetupRecord& start,
									 const CLevelDescription& level, const GUID& levelId, i32 localSlotValue,
									 CGameSetup& out);
