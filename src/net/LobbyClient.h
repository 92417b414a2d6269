/** @file
 * The lobby client: the race of look-ups and connections to the configured lobby servers, the hand-shake (hello and
 * login in length-framed, compressed messages), then line mode, in which zero-terminated text lines travel both ways;
 * the lines the client sends and the handling of every line the server sends; the three lobby lists.
 *
 * Everything runs on the user-interface thread, driven by Pump (the main loop calls it, or calls the On... handlers
 * with the events of its own CSockets::Poll). Nothing blocks. Other threads (the game thread of a running lobby
 * game) hand their lines over with PostLobbyLine, which the next Pump sends in order.
 *
 * Server lines: a line beginning with "/$" or "/&" is a list line with an announcement, any other '/' line a command
 * ("join", "send", "msg", "msgc", "plays", "playc", "whois", "error": the keyword in any case, then a blank or the
 * end), '$' a list line of entries added or updated, '&' one of entries removed, anything else plain text. A list
 * keyword ("user", "channel", "game") follows the prefix; the rest is split at ';' into entries. Arguments are read
 * with NextLobbyToken: a quoted argument runs to the next '"' and is decoded; else a word up to a blank, tab or line
 * feed, or with the rest flag the whole remaining text, trimmed.
 *
 * Secrets: the password typed on the login screen is kept in memory for this run only (so that a lost connection
 * logs on again without asking); it is never handed to the profile, written or logged. The server list that a server
 * sends in its hello reply does not replace the configured one. Names put into client lines are encoded
 * (EncodeLobbyText), so a listed name holding '"' or '%' cannot change the line. Lengths that come from the server
 * are checked: frames of 8 bytes to 64 KiB, reply texts cut to 259 bytes, lines of at most LobbyLineMaximum bytes;
 * anything else ends the connection.
 *
 * Not encrypted: account names, passwords and lines travel as plain TCP. A TLS connection would need a TLS library
 * in the sockets layer, the server's certificate checked against its host name, and the hand-shake started after
 * connect, before the hello.
 */
#pragma once

#include "net/LobbyFrame.h"
#include "net/LobbyFrontEnd.h"
#include "net/LobbyLists.h"
#include "platform/Sockets.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** States of a connection record. */
enum ELobbyState : u32
{
	eLobbyConnecting = 0,
	eLobbyHelloQueued = 1,
	eLobbyHelloSent = 2,
	eLobbyLoginQueued = 3,
	eLobbyLoginSent = 4,
	eLobbyLineMode = 5,
};

/** One look-up or connection attempt; the placeholder has no socket and no name. */
struct CLobbyConnection
{
	std::string hostName;
	u32 lookup = 0;
	SocketId socket = InvalidSocket;
	ELobbyState state = eLobbyConnecting;
	bool placeholder = false;
	CLobbyFrameReader frames;
	std::vector<u8> lineBuffer; ///< line mode: bytes of the line not yet ended
	std::vector<u8> send;       ///< bytes waiting to be sent
};

/** The longest send buffer: lines queued while no lobby screen is shown wait in it. */
constexpr u32 LobbySendMaximum = 256 * 1024;

class CLobbyClient
{
public:
	/** A client over @p sockets reporting to @p frontEnd; servers listen at @p port. */
	CLobbyClient(CSockets& sockets, CLobbyFrontEnd& frontEnd, u16 port = 80);
	~CLobbyClient();
	CLobbyClient(const CLobbyClient&) = delete;
	CLobbyClient& operator=(const CLobbyClient&) = delete;

	// Connection.

	/** Empties the connection list and starts one look-up for each non-empty name; answers the records made. */
	int StartLobbyLookups(const std::vector<std::string>& hosts);
	/** A look-up ended: connects on success, drops the record on failure. 0 when no record has @p task. */
	int OnLobbyLookupDone(u32 task, bool success, u32 address);
	/** A readiness event of @p socket. 0 when no record has that socket, else 1. */
	int OnLobbySocketEvent(SocketId socket, u32 event, bool success);
	/** Polls the sockets for up to @p waitMs, handles what happened, then sends the lines other threads posted. */
	void Pump(i32 waitMs);

	/** The login screen's log-on on element 0 (after an accepted hello). 0 when refused: no connection waiting for a
	 * login, or a name that is empty or holds '"' or control characters. */
	int SendLobbyLogin(const SLobbyLogin& login);
	/** The searching screen, once the refusal's message box is answered: removes the placeholder. */
	void RemoveLobbyPlaceholder();
	/** The release of a network session: closes every connection and empties the list (no screen change). */
	void ReleaseLobbyConnections();

	// Lines.

	/** Queues @p text and a zero byte on element 0 and runs its write step. 0 without a connection. UI thread. */
	int SendLobbyLine(const std::string& text);
	/** Hands @p text to the user-interface thread, which sends it at its next Pump. Any thread. */
	void PostLobbyLine(const std::string& text);
	/** Handles one server line (dropped unless the lobby screen is shown). */
	void LobbyServerLine(const std::string& line);
	/** The lobby or a set-up screen was shown: what waited is sent, reading resumes. */
	void OnLobbyScreenShown();

	/** Lines of the lobby screen and of the set-up screens, with their names encoded. */
	int SendWhisper(ELobbyListKind kind, const std::string& name, const std::string& text);
	int SendJoinChannel(const std::string& channel);
	int SendCreateGame(const std::string& game);
	int SendJoinGame(const std::string& game);
	int SendWhois(const std::string& user);
	int SendProfileUpdate(const SLobbyProfile& profile);
	/** "/plays" with this client's address: the game is joinable at @p guid (all zero: withdrawn). */
	int SendGameSession(const std::string& game, const std::string& guid);
	/** The session of the lobby game just opened, named by the reports below. UI thread. */
	void SetLobbyGameSession(const std::string& session, const std::string& password, const std::string& guid);
	/**
	 * Game thread: posts "/playv" (@p victory not 0) or "/playd", or with @p kind 'i' the host's interim "/playi", for
	 * the lobby game's session; only while a lobby game runs (NetworkFlags' lobby-game bit and a running session
	 * state), otherwise nothing. Answers 1 when a line was posted.
	 */
	int ReportLobbyGameResult(int victory);
	int ReportLobbyGameInterim();

	// Lists.

	/** The connection screen opened: every list emptied. */
	void ResetLobbyLists();
	/** The lobby screen opened: the channel "OrvaleNet" and the own account are entered unlisted. */
	void OnLobbyScreenOpened();

	std::vector<std::shared_ptr<CLobbyConnection>> LobbyConnections;
	u32 LobbyAddress = 0;
	int LobbyMessageBoxResult = 0;
	CLobbyUserMap users;
	CLobbyChannelMap channels;
	CLobbyGameMap games;
	std::string CurrentLobbyChannel;
	std::string CurrentLobbyGame;
	u8 programGuid[16] = {}; ///< sent in the hello

private:
	std::shared_ptr<CLobbyConnection> FindBySocket(SocketId socket) const;
	bool Holds(const std::shared_ptr<CLobbyConnection>& record) const;
	void Drop(const std::shared_ptr<CLobbyConnection>& record);
	void DropOthers(const std::shared_ptr<CLobbyConnection>& keep);
	bool LineModeScreen();
	bool InLineMode(const CLobbyConnection& record) const;
	bool Renew(CLobbyConnection& record);
	int SendLobbyHello(const std::shared_ptr<CLobbyConnection>& record);
	void QueueFrame(const std::shared_ptr<CLobbyConnection>& record, std::vector<u8> frame, ELobbyState state);
	bool WriteStep(const std::shared_ptr<CLobbyConnection>& record);
	bool ReadLines(const std::shared_ptr<CLobbyConnection>& record);
	bool ReadFrame(const std::shared_ptr<CLobbyConnection>& record);
	int OnLobbyHelloReply(const std::shared_ptr<CLobbyConnection>& record);
	int OnLobbyLoginReply(const std::shared_ptr<CLobbyConnection>& record);

	void ListLine(const std::string& line, size_t prefix, bool announce, bool removal);
	void CommandLine(const std::string& line);
	void SetUser(const std::string& name, const LobbyUserInfo& info);
	void SetChannel(const std::string& name, const LobbyChannelInfo& info);
	void SetGame(const std::string& name, const LobbyGameInfo& info);
	void SeenUser(const std::string& name);
	void ChangeChannelCount(i32 change);

	CSockets& sockets;
	CLobbyFrontEnd& frontEnd;
	u16 port;
	std::string sessionPassword; ///< memory only: the password of the last log-on of this run
	std::string pendingName, pendingPassword;
	int PostGameReport(char kind);
	std::mutex postedLock; ///< guards posted and gameSession
	std::vector<std::string> posted;
	std::string gameSession[3]; ///< the lobby game's session name, password and GUID text
};

/** The program's lobby client while it exists (made at start-up, gone at shut-down); null in tools and tests. The
 * game thread reads it to report a running lobby game. */
extern std::atomic<CLobbyClient*> ProgramLobbyClient;
