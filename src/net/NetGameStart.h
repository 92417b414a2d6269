/** @file
 * Opening a network game from the connection settings: the session created or joined over the chosen connection,
 * the network thread started, and later the game started from the set-up record and handed the session. The
 * front end's set-up screens call it; one network game runs per process.
 */
#pragma once

#include "net/NetConnections.h"
#include "net/NetGameLink.h"
#include "net/NetSession.h"

#include <memory>
#include <string>

struct CGameSetup;

/** What opening a network game needs besides the connection. */
struct SNetGameOpen
{
	SConnectionSettings connection;
	bool host = false;
	std::string sessionName; ///< host: the name the session list shows
	u32 maxPlayers = 8;      ///< host
	std::string password;    ///< host: the session's password; join: the one given (checked by the host)
	std::string playerName;
	u8 instance[16] = {}; ///< join: the session picked from the session list; all zero: the first the host lists
	u32 waitMs = 10000;   ///< join: how long to wait for the host to list the session and answer
};

class CNetworkGame
{
public:
	/**
	 * Creates (host) or joins the session of @p open over its connection (TCP/IP, or the serial link on the COM port
	 * of its settings) and starts the network thread, which keeps the session's player table up to date from then
	 * on. Null with @p result saying why: eNetFailed when the connection carries no session here (IPX, the modem,
	 * the lobby) or the socket or the port does not open, eNetNoSession when the host lists no such
	 * session within the wait, eNetInvalidPassword or eNetSessionFull as the host answers.
	 */
	static std::unique_ptr<CNetworkGame> Open(const SNetGameOpen& open, ENetResult& result);
	/**
	 * As Open over the serial link @p link, already open (the cable to the other machine): the session travels
	 * over it whatever connection @p open names, and a joining player finds the session at the other end.
	 */
	static std::unique_ptr<CNetworkGame> OpenOnLink(const SNetGameOpen& open, std::unique_ptr<CSerialLink> link,
													ENetResult& result);
	/**
	 * A network game over @p connection that is in no session yet: the session list asks the connection's host (with
	 * no address: every host of the local network) for its sessions through it, then creates or joins one. TCP/IP: a
	 * context on any free port; the serial link: the port opened. Null when the connection carries no session here
	 * (IPX, the modem, the lobby) or does not open.
	 */
	static std::unique_ptr<CNetworkGame> Prepare(const SConnectionSettings& connection);
	/**
	 * A prepared game: services the context and asks the connection's host for its sessions again, without waiting.
	 * Answers the sessions whose descriptions arrived since the last call (a session that stops answering stops
	 * being reported).
	 */
	std::vector<SNetSessionDesc> ListSessions();
	/**
	 * A prepared game: creates the session of @p desc (its application is set here; the host checks @p password)
	 * with the local player @p playerName and starts it as host with its network thread. TCP/IP: the session runs on
	 * any free port and answers the players who look for it on the connection's port (0: only on its own). eNetOk, or
	 * what failed; the game stays prepared then.
	 */
	ENetResult CreateSession(SNetSessionDesc desc, const std::string& password, const std::string& playerName);
	/**
	 * A prepared game: one step of joining session @p instance, where ListSessions heard it, as @p playerName. Services
	 * the context; eNetConnecting until the host answers (call again with the same arguments), eNetOk once the
	 * session runs as client with its network thread, else the host's refusal (eNetInvalidPassword, eNetSessionFull,
	 * eNetNoSession) or eNetFailed, after which the game stays prepared.
	 */
	ENetResult JoinSession(const u8 instance[16], const std::string& password, const std::string& playerName);
	/** After JoinSession answered eNetDifferentGame: the line that tells the player what differs from the host's
	 * (the program's version, the game data), translated. */
	[[nodiscard]] std::string DifferentGameLine() const;
	/** A session runs (created, or joined and answered). */
	[[nodiscard]] bool InSession() const { return started; }

	/** Ends the network thread and leaves the session. Call EndGame first when a game was started. */
	~CNetworkGame();
	CNetworkGame(const CNetworkGame&) = delete;
	CNetworkGame& operator=(const CNetworkGame&) = delete;

	[[nodiscard]] CNetSession& Session() { return *session; }
	/** The file transfers that ended since the last call (the set-up screens poll them on their frames). */
	std::vector<std::pair<u32, i32>> TakeEndedTransfers() { return link.TakeEndedTransfers(); }
	/** The local port (the host tells the players this one when it listens on any free port). */
	[[nodiscard]] u16 Port() const { return context->Port(); }

	/**
	 * Starts the game of @p setup (a network game whose human slots name the players' network indexes; every machine
	 * passes the same record, and the slot of this machine's player becomes the local one) on every machine alike: the
	 * session's game begun, any game before it torn down, object ids from 0, the game random generator from
	 * @p randomSeed (the host's choice, the same on every machine), the game started with its game thread, and the
	 * session handed to the game. Main thread, with the world semaphore held. Answers 1, or 0 when the set-up is not a
	 * network game or the game does not start.
	 */
	int StartGame(const CGameSetup& setup, i32 randomSeed);
	/** Takes the session away from the game and stops the game thread; with the world semaphore held. */
	void EndGame();

private:
	CNetworkGame() = default;
	/** Open's steps once the context exists: create or join the session at @p address : @p port. */
	static std::unique_ptr<CNetworkGame> Begin(std::unique_ptr<CNetworkGame> game, const SNetGameOpen& open,
											   const std::string& address, u16 port, ENetResult& result);

	std::unique_ptr<CNetContext> context;
	CNetGameLink link;
	std::unique_ptr<CNetSession> session;
	SConnectionSettings connection; ///< a prepared game's
	std::string peerAddress;        ///< a prepared game's host to ask (empty: every host of the local network)
	u16 peerPort = 0;               ///< and the port it is asked at
	std::vector<SNetSessionDesc> heardSessions; ///< what ListSessions heard, with where each is joined
	bool started = false;
};

/**
 * The program's network game: made by the session list or by a lobby game, read by the set-up screens, released
 * when the front end goes back to the connection screen. User-interface thread.
 */
extern std::unique_ptr<CNetworkGame> ProgramNetworkGame;

/**
 * The connection screen's fresh start: any session of the program's network game is left and its turn engine reset
 * (a game thread held by it let go), the game with its socket released, and the session state word cleared. Answers
 * 1. User-interface thread.
 */
int ResetProgramNetworkGame();

/**
 * The program's shutdown of its network session, run by every change of the game mode: a mode other than the network
 * game's ends the program's network game when it is in a session (a game started, or the set-up screens) and
 * releases it, so that the other players see this one leave at once. A network game only prepared (its sessions
 * listed, none joined) stays. Main thread inside a frame or the game thread inside a tick, with the world semaphore
 * held.
 */
void ShutdownProgramNetworkGame(int newMode);
