/*
 * Takes a network game from connection settings to a running game and down again. Open and
 * OpenOnLink do this in one blocking call through Begin, while Prepare leaves the steps to
 * repeated ListSessions, JoinSession or CreateSession calls. On both routes a CNetSession is built
 * on a CNetContext, and started is set once the session and its network thread run. StartGame then
 * hands that session to the game through link, and EndGame takes it back before the object is
 * destroyed.
 */
#include "net/NetGameStart.h"

#include "base/CountedString.h"
#include "base/GameMode.h"
#include "base/Guid.h"
#include "base/ProgramIdentity.h"
#include "base/TranslationTable.h"
#include "net/GameCheck.h"
#include "net/GameSetup.h"
#include "net/GameSetupStarter.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameProgram.h"
#include "net/NetworkFlags.h"
#include "platform/SerialLink.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
/** How often a joining player asks the host for its sessions. */
constexpr u32 EnumerationIntervalMs = 100;

/** Whether @p instance is the session asked for: all zero takes any. */
bool IsAskedSession(const u8 asked[16], const u8 instance[16])
{
	static const u8 none[16] = {};
	// Sixteen zero bytes in the request match every instance; otherwise all 16 bytes must agree.
	return std::memcmp(asked, none, 16) == 0 || std::memcmp(asked, instance, 16) == 0;
}
} // namespace

namespace
{
/** The context's settings: the game's application id, any free port, and for a host the search port the connection
 * names, where the players who look for sessions ask. */
bool MakeConfig(const SNetGameOpen& open, SNetConfig& config)
{
	config.port = 0;
	// A joining or merely prepared game leaves this 0, so the connection's port stays unclaimed
	// until CreateSession builds a host configuration.
	config.searchPort = open.host ? open.connection.port : 0;
	config.broadcastAddress = open.connection.broadcastAddress;
	GUID application{};
	if (!TextToGuid(application, ProgramApplicationGuid))
	{
		return false;
	}
	std::memcpy(config.application, &application, 16);
	// DifferentGameLine compares the same LocalGameCheck value with the host's, so both must keep
	// coming from one source.
	config.joinCheck = LocalGameCheck();
	return true;
}
} // namespace

std::unique_ptr<CNetworkGame> ProgramNetworkGame;

std::unique_ptr<CNetworkGame> CNetworkGame::Prepare(const SConnectionSettings& connection)
{
	SNetConfig config;
	SNetGameOpen open;
	open.connection = connection;
	// open.host is still false here, so this configuration names no search port.
	if ((connection.kind != eConnectTcpIp && connection.kind != eConnectSerial) || !MakeConfig(open, config))
	{
		return nullptr;
	}
	std::unique_ptr<CNetworkGame> game(new CNetworkGame);
	game->connection = connection;
	if (connection.kind == eConnectSerial)
	{
		std::unique_ptr<CSerialLink> link = CSerialLink::Open(connection.serial);
		game->context = link ? CNetContext::CreateOnSerialLink(config, std::move(link)) : nullptr;
		// The serial context is reached through the loopback address and its LinkPort, so
		// ListSessions needs no separate serial path.
		game->peerAddress = "127.0.0.1";
		game->peerPort = game->context ? game->context->LinkPort() : 0;
	}
	else
	{
		game->context = CNetContext::Create(config);
		game->peerAddress = connection.address;
		game->peerPort = connection.port;
	}
	if (!game->context)
	{
		return nullptr;
	}
	game->session = std::make_unique<CNetSession>(*game->context, game->link);
	return game;
}

std::vector<SNetSessionDesc> CNetworkGame::ListSessions()
{
	// Once a session runs, its network thread services it, and the list stays empty.
	if (started)
	{
		return {};
	}
	(void)session->NetworkPass(0);
	std::vector<SNetSessionDesc> heard = context->EnumSessions(peerAddress, peerPort);
	context->StopEnumSessions();
	// Where each session is joined: the last answer's address and port.
	for (const SNetSessionDesc& desc : heard)
	{
		// Sessions are matched by their 16 instance bytes, not by name. A repeated answer
		// overwrites the entry, so JoinSession uses the newest address and port.
		const auto known =
			std::find_if(heardSessions.begin(), heardSessions.end(),
						 [&desc](const SNetSessionDesc& d) { return std::memcmp(d.instance, desc.instance, 16) == 0; });
		if (known != heardSessions.end())
		{
			*known = desc;
		}
		else if (heardSessions.size() < 256)
		{
			// After 256 remembered instances a new one is still returned to the caller but not
			// kept, and JoinSession then answers eNetNoSession for it.
			heardSessions.push_back(desc);
		}
	}
	return heard;
}

ENetResult CNetworkGame::CreateSession(SNetSessionDesc desc, const std::string& password, const std::string& playerName)
{
	SNetGameOpen open;
	open.host = true;
	open.connection = connection;
	SNetConfig config;
	if (started || !MakeConfig(open, config))
	{
		return eNetFailed;
	}
	std::memcpy(desc.application, config.application, 16);
	context->StopEnumSessions();
	if (connection.kind == eConnectTcpIp)
	{
		// The session listens where the players ask: a context of its own on the connection's port.
		std::unique_ptr<CNetContext> listening = CNetContext::Create(config);
		// The prepared context is replaced only after the new one has opened, so a failure here
		// leaves the game able to list and join as before.
		if (!listening)
		{
			return eNetFailed;
		}
		// The old session was built on the old context, so it must go before the assignment below
		// destroys that context.
		session.reset();
		context = std::move(listening);
		session = std::make_unique<CNetSession>(*context, link);
	}
	const ENetResult result = context->Host(desc, password, playerName);
	if (result != eNetOk)
	{
		return result;
	}
	// Both steps must succeed before started is set; if the thread does not start, the session
	// begun just before it is released again.
	if (session->StartNetworkSession(true) != 1 || !session->StartNetworkThread())
	{
		(void)session->ReleaseNetworkSession();
		return eNetFailed;
	}
	started = true;
	return eNetOk;
}

ENetResult CNetworkGame::JoinSession(const u8 instance[16], const std::string& password, const std::string& playerName)
{
	if (started)
	{
		return eNetFailed;
	}
	context->StopEnumSessions();
	(void)session->NetworkPass(0);
	const auto heard =
		std::find_if(heardSessions.begin(), heardSessions.end(),
					 [instance](const SNetSessionDesc& d) { return std::memcmp(d.instance, instance, 16) == 0; });
	if (heard == heardSessions.end() || heard->hostAddress.empty())
	{
		return eNetNoSession; // not listed: nowhere to join it
	}
	const ENetResult result = context->Join(heard->hostAddress, heard->hostPort, instance, password, playerName);
	// eNetConnecting leaves here too: the caller repeats the call, and the session starts only on
	// the pass that gets eNetOk.
	if (result != eNetOk)
	{
		return result;
	}
	if (session->StartNetworkSession(false) != 1 || !session->StartNetworkThread())
	{
		(void)session->ReleaseNetworkSession();
		return eNetFailed;
	}
	started = true;
	return eNetOk;
}

std::string CNetworkGame::DifferentGameLine() const
{
	const std::string parts =
		GameCheckDifferenceText(GameCheckDifference(LocalGameCheck(), context->RefusingHostCheck()));
	CCountedString line;
	(void)FormatDataText(line, Translate("translateMultiplayerJoinDifferentGame"), {parts.c_str()});
	return line.Text();
}

std::unique_ptr<CNetworkGame> CNetworkGame::Open(const SNetGameOpen& open, ENetResult& result)
{
	// Set first so that each early null return already carries a reason; Begin replaces it with a
	// more exact one.
	result = eNetFailed;
	if (open.connection.kind == eConnectSerial)
	{
		std::unique_ptr<CSerialLink> link = CSerialLink::Open(open.connection.serial);
		return link ? OpenOnLink(open, std::move(link), result) : nullptr;
	}
	SNetConfig config;
	if (open.connection.kind != eConnectTcpIp || !MakeConfig(open, config))
	{
		// IPX and the modem carry no session here; the lobby item leads to the lobby screens instead.
		return nullptr;
	}
	std::unique_ptr<CNetworkGame> game(new CNetworkGame);
	game->context = CNetContext::Create(config);
	if (!game->context)
	{
		return nullptr;
	}
	return Begin(std::move(game), open, open.connection.address, open.connection.port, result);
}

std::unique_ptr<CNetworkGame> CNetworkGame::OpenOnLink(const SNetGameOpen& open, std::unique_ptr<CSerialLink> link,
													   ENetResult& result)
{
	result = eNetFailed;
	SNetConfig config;
	if (!MakeConfig(open, config))
	{
		return nullptr;
	}
	std::unique_ptr<CNetworkGame> game(new CNetworkGame);
	game->context = CNetContext::CreateOnSerialLink(config, std::move(link));
	if (!game->context)
	{
		return nullptr;
	}
	// Read before the call below: its arguments have no fixed order, and game may already be moved
	// from when another one is evaluated.
	const u16 port = game->context->LinkPort();
	return Begin(std::move(game), open, "127.0.0.1", port, result);
}

// Owns the game while it works, so each null return destroys it, and the destructor stops the
// thread and releases the session.
std::unique_ptr<CNetworkGame> CNetworkGame::Begin(std::unique_ptr<CNetworkGame> game, const SNetGameOpen& open,
												  const std::string& address, u16 port, ENetResult& result)
{
	game->session = std::make_unique<CNetSession>(*game->context, game->link);
	CNetContext& net = *game->context;
	CNetSession& session = *game->session;
	if (open.host)
	{
		SNetSessionDesc desc;
		desc.name = open.sessionName;
		desc.maxPlayers = open.maxPlayers;
		result = net.Host(desc, open.password, open.playerName);
		if (result != eNetOk)
		{
			return nullptr;
		}
	}
	else
	{
		// One deadline covers both listing and joining: with waitMs 10000, a listing that takes
		// 4000 ms leaves 6000 ms for the join.
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(open.waitMs);
		const auto timeLeft = [&end] { return std::chrono::steady_clock::now() < end; };
		// The host's list first: the session asked for, or the first one when none was picked.
		// The question goes out every tenth of a second, which a slow serial line carries easily.
		std::vector<u8> instance;
		std::string hostAddress;
		u16 hostPort = 0;
		while (instance.empty() && timeLeft())
		{
			for (const SNetSessionDesc& desc : net.EnumSessions(address, port))
			{
				// The empty test keeps the first match even when later descriptions in the same
				// answer fit as well.
				if (instance.empty() && IsAskedSession(open.instance, desc.instance) && !desc.hostAddress.empty())
				{
					instance.assign(desc.instance, desc.instance + 16);
					hostAddress = desc.hostAddress;
					hostPort = desc.hostPort;
				}
			}
			// Between two questions the context is serviced for up to 100 ms; a session already
			// found skips this wait.
			const auto ask = std::chrono::steady_clock::now() + std::chrono::milliseconds(EnumerationIntervalMs);
			while (instance.empty() && std::chrono::steady_clock::now() < ask && timeLeft())
			{
				(void)session.NetworkPass(1);
			}
		}
		net.StopEnumSessions();
		result = eNetNoSession;
		if (instance.empty())
		{
			return nullptr;
		}
		// Primes the loop. If the deadline has passed already, Join is not called and the value
		// becomes eNetNoSession below.
		result = eNetConnecting;
		while (result == eNetConnecting && timeLeft())
		{
			result = net.Join(hostAddress, hostPort, instance.data(), open.password, open.playerName);
			(void)session.NetworkPass(1);
		}
		if (result != eNetOk)
		{
			result = result == eNetConnecting ? eNetNoSession : result;
			return nullptr;
		}
	}
	if (session.StartNetworkSession(open.host) != 1 || !session.StartNetworkThread())
	{
		result = eNetFailed;
		return nullptr;
	}
	result = eNetOk;
	game->started = true;
	return game;
}

CNetworkGame::~CNetworkGame()
{
	// The session is null when the context did not open. Otherwise the thread stops first, so it
	// no longer works on the session being released.
	if (session)
	{
		session->StopNetworkThread();
		(void)session->ReleaseNetworkSession();
	}
}

int CNetworkGame::StartGame(const CGameSetup& setup, i32 randomSeed)
{
	if (!(setup.flags & CGameSetup::eNetworkGame))
	{
		return 0;
	}
	session->BeginNetworkGame();
	// Every machine has the same record; the local mark goes to the human slot of this machine's network player.
	CGameSetup own = setup;
	const u32 local = session->LocalSlot();
	for (u32& word : own.slots)
	{
		// For a human slot the kind is the player's network index. With local 2, a slot of kind 2
		// gains the local bit, while kind 0 and computer slots lose it.
		const bool human = CGameSetup::SlotKind(word) < eSlotComputer;
		word =
			human && CGameSetup::SlotKind(word) == local ? word | CGameSetup::eLocalBit : word & ~CGameSetup::eLocalBit;
	}
	if (NetGameProgramHooks.tearDownSession)
	{
		NetGameProgramHooks.tearDownSession();
	}
	// Ids and seed are reset after the old game is gone and before the new one starts, so every
	// machine starts from the same numbers.
	ResetObjectIds();
	SetGameRandomSeed(randomSeed);
	// The order matters: the starter runs first, and only then can IsRunning tell whether the game
	// came up. On 0 the link is not activated.
	if (!GameSetupStarter || !GameSetupStarter(own) || !GetNetControllerCalls().IsRunning())
	{
		return 0;
	}
	// The game thread waits for the world semaphore that the caller holds: its first tick already steps the session.
	link.Activate(*session);
	return 1;
}

void CNetworkGame::EndGame()
{
	// Reverses the end of StartGame: the session is detached first, then the thread is stopped.
	link.Deactivate();
	if (NetGameProgramHooks.stopGameThread)
	{
		NetGameProgramHooks.stopGameThread();
	}
}

int ResetProgramNetworkGame()
{
	// Session() can be dereferenced because Prepare and Open return only games that have one. The
	// flags below are cleared even without a game.
	if (ProgramNetworkGame)
	{
		(void)ProgramNetworkGame->Session().ResetNetworkSession();
		ProgramNetworkGame.reset();
	}
	NetworkFlags = 0;
	return 1;
}

void ShutdownProgramNetworkGame(int newMode)
{
	if (!ProgramNetworkGame)
	{
		return;
	}
	// This reference dies with the reset at the end, so nothing may use it after that.
	CNetSession& session = ProgramNetworkGame->Session();
	if (newMode == eModeNetwork || !(session.Flags() & eNetSession))
	{
		return;
	}
	// Runs before the session shuts down, because the game must let go of the session first.
	ProgramNetworkGame->EndGame();
	session.ShutdownNetworkSession(newMode);
	// Its context (the socket) goes with it: the front end opens a new one from the connection screen.
	ProgramNetworkGame.reset();
}
