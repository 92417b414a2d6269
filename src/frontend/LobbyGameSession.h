/** @file
 * The network session of a game agreed on in the lobby: the creator's machine hosts it over TCP/IP, the others find
 * it at the creator's address by the session id the lobby reported and join it. On success the lobby screen closes
 * towards the host's set-up screen (6) or the client's (7); what cannot finish at once (looking for the host's
 * session, the join's answer) goes on at the lobby screen's steps, once a frame.
 *
 * Threading: the user-interface thread only. The program has one (LobbyGameSession); tests make several, each with
 * its own game slot.
 */
#pragma once

#include "net/LobbyFrontEnd.h"
#include "net/NetConnections.h"
#include "platform/Net.h"

#include <chrono>
#include <memory>
#include <string>

class CLobbyClient;
class CNetworkGame;

/** How long a joining player looks for the host's session. */
constexpr std::chrono::seconds LobbySessionSearchTime{30};

class CLobbyGameSession
{
public:
	/** Sessions whose network game goes into @p gameSlot (which outlives this). */
	explicit CLobbyGameSession(std::unique_ptr<CNetworkGame>& gameSlot);

	/**
	 * Opens the session of lobby game @p game: the host's when @p address (IPv4, first number in the lowest byte) is
	 * this machine's address as the lobby saw it, else joins the host at @p address, looking for session @p guid
	 * (the lobby's text form). Only while the lobby screen is shown. Non-zero when the request is done or under way
	 * (its session state then 2 or 3 until Step finishes it), 0 when it failed.
	 */
	int Open(CLobbyFrontEnd& frontEnd, CLobbyClient& client, const std::string& game, const std::string& password,
			 u32 address, const std::string& guid);
	/** The lobby screen's step while the session state is 3: looks for the host's session and joins it. */
	void Step(CLobbyFrontEnd& frontEnd, CLobbyClient& client);

	/** The port on which a lobby game's host listens and where its players ask. */
	u16 port = DefaultSessionPort;
	/** The local player's name in the session. */
	std::string playerName = "Player";

private:
	/** The request failed: the session closed, the state back to 0. */
	int Fail();
	/** The session runs: the lobby is told its name and the screen closes with @p screen. */
	void Started(CLobbyFrontEnd& frontEnd, CLobbyClient& client, u32 sessionState, i32 screen);

	std::unique_ptr<CNetworkGame>& game;
	SNetSessionDesc desc;
	std::string password;
	std::string guidText;
	bool found = false;
	std::chrono::steady_clock::time_point searchStart;
};

/** The program's lobby game sessions, over the program's network game. */
extern CLobbyGameSession* LobbyGameSession;
