/*
 * Hosts or joins the network session of a game agreed on in the lobby. Open prepares a fresh
 * network game; a host creates its session at once, while a joining player notes the wanted
 * session id and leaves the rest to Step. The session-state bits in NetworkFlags tell Step whether
 * a join is under way, and the description and password are kept between steps. Started and Fail
 * are the two ways a request ends.
 */
#include "frontend/LobbyGameSession.h"

#include "base/CountedString.h"
#include "base/Guid.h"
#include "frontend/SessionList.h"
#include "net/LobbyClient.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"

#include <cstdio>
#include <cstring>

CLobbyGameSession* LobbyGameSession = nullptr;

namespace
{
/** The front-end screen shown when the network cannot be started at all. */
constexpr i32 NetworkUnavailableScreen = 3;

// The value must lie within the mask; the other network flags are kept.
void SetSessionState(u32 value)
{
	NetworkFlags = (NetworkFlags & ~eSessionStateMask) | value;
}

std::string DottedAddress(u32 address)
{
	char text[20];
	std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
				  address >> 24);
	return text;
}
} // namespace

CLobbyGameSession::CLobbyGameSession(std::unique_ptr<CNetworkGame>& gameSlot) : game(gameSlot) {}

int CLobbyGameSession::Fail()
{
	game.reset();
	SetSessionState(0);
	return 0;
}

void CLobbyGameSession::Started(CLobbyFrontEnd& frontEnd, CLobbyClient& client, u32 sessionState, i32 screen)
{
	// The id is read back because a host's description was filled in without one.
	SNetSessionDesc running;
	if (game->Session().GetSessionDesc(running))
	{
		std::memcpy(desc.instance, running.instance, 16);
	}
	GUID instance;
	std::memcpy(&instance, desc.instance, 16);
	CCountedString text;
	GuidToText(text, &instance);
	guidText = text.Text();
	client.SetLobbyGameSession(desc.name, password, guidText);
	SetSessionState(sessionState);
	frontEnd.CloseScreen(screen);
}

int CLobbyGameSession::Open(CLobbyFrontEnd& frontEnd, CLobbyClient& client, const std::string& gameName,
							const std::string& gamePassword, u32 address, const std::string& guid)
{
	if (frontEnd.CurrentScreen() != eScreenLobby)
	{
		return 0;
	}
	const bool host = address == client.LobbyAddress;
	SConnectionSettings connection;
	connection.kind = eConnectTcpIp;
	connection.address = host ? "127.0.0.1" : DottedAddress(address);
	connection.port = port;
	// Destroys the old network game before the new one is prepared; assignment alone would have
	// both alive for a moment.
	game.reset();
	game = CNetworkGame::Prepare(connection);
	if (!game)
	{
		frontEnd.CloseScreen(NetworkUnavailableScreen);
		return 0;
	}
	client.CurrentLobbyGame = gameName;
	password = gamePassword;
	desc = SNetSessionDesc();
	found = false;
	if (host)
	{
		SetSessionState(eStateConnecting);
		desc.name = EncodeSessionName(eMarkerLobbyHost, gameName);
		desc.maxPlayers = SessionMaxPlayers;
		if (game->CreateSession(desc, password, playerName) != eNetOk)
		{
			return Fail();
		}
		Started(frontEnd, client, eStateHostSetup, eScreenHostSetup);
		return 1;
	}
	SetSessionState(eStateLobbyJoin);
	desc.name = EncodeSessionName(eMarkerLobbyClient, gameName);
	GUID instance{};
	if (!TextToGuid(instance, guid.c_str()))
	{
		return Fail();
	}
	std::memcpy(desc.instance, &instance, 16);
	searchStart = std::chrono::steady_clock::now();
	// The first attempt is made at once and may already fail, which empties the game slot; hence
	// the test below.
	Step(frontEnd, client);
	return game ? 1 : 0;
}

void CLobbyGameSession::Step(CLobbyFrontEnd& frontEnd, CLobbyClient& client)
{
	if ((NetworkFlags & eSessionStateMask) != eStateLobbyJoin || !game)
	{
		return;
	}
	if (!found)
	{
		for (const SNetSessionDesc& listed : game->ListSessions())
		{
			found = found || std::memcmp(listed.instance, desc.instance, 16) == 0;
		}
		if (!found)
		{
			// The time limit covers only the search, not the join that follows.
			if (std::chrono::steady_clock::now() - searchStart > LobbySessionSearchTime)
			{
				(void)Fail();
			}
			return;
		}
	}
	// Called again at each step while the answer is still eNetConnecting; found stays set, so the
	// search is not repeated.
	const ENetResult result = game->JoinSession(desc.instance, password, playerName);
	if (result == eNetConnecting)
	{
		return;
	}
	if (result != eNetOk)
	{
		(void)Fail();
		return;
	}
	Started(frontEnd, client, eStateClientSetup, eScreenClientSetup);
}
