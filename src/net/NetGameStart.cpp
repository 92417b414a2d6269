#include "net/NetGameStart.h"

#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/Guid.h"
#include "controller/GameController.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <chrono>
#include <cstring>

namespace
{
/** Whether @p instance is the session asked for: all zero takes any. */
bool IsAskedSession(const u8 asked[16], const u8 instance[16])
{
	static const u8 none[16] = {};
	return std::memcmp(asked, none, 16) == 0 || std::memcmp(asked, instance, 16) == 0;
}
} // namespace

std::unique_ptr<CNetworkGame> CNetworkGame::Open(const SNetGameOpen& open, ENetResult& result)
{
	result = eNetFailed;
	if (open.connection.kind != eConnectTcpIp)
	{
		// Sessions travel over UDP only; the serial link, IPX and the modem carry none here.
		return nullptr;
	}
	SNetConfig config;
	config.port = open.host ? open.connection.port : 0;
	GUID application{};
	if (!TextToGuid(application, ProgramApplicationGuid))
	{
		return nullptr;
	}
	std::memcpy(config.application, &application, 16);
	std::unique_ptr<CNetworkGame> game(new CNetworkGame);
	game->context = CNetContext::Create(config);
	if (!game->context)
	{
		return nullptr;
	}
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
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(open.waitMs);
		const auto timeLeft = [&end] { return std::chrono::steady_clock::now() < end; };
		// The host's list first: the session asked for, or the first one when none was picked.
		const SConnectionSettings& to = open.connection;
		std::vector<u8> instance;
		while (instance.empty() && timeLeft())
		{
			for (const SNetSessionDesc& desc : net.EnumSessions(to.address, to.port))
			{
				if (instance.empty() && IsAskedSession(open.instance, desc.instance))
				{
					instance.assign(desc.instance, desc.instance + 16);
				}
			}
			(void)session.NetworkPass(1);
		}
		net.StopEnumSessions();
		result = eNetNoSession;
		if (instance.empty())
		{
			return nullptr;
		}
		result = eNetConnecting;
		while (result == eNetConnecting && timeLeft())
		{
			result = net.Join(to.address, to.port, instance.data(), open.password, open.playerName);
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
	return game;
}

CNetworkGame::~CNetworkGame()
{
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
		const bool human = CGameSetup::SlotKind(word) < eSlotComputer;
		word = human && CGameSetup::SlotKind(word) == local ? word | CGameSetup::eLocalBit
															: word & ~CGameSetup::eLocalBit;
	}
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(randomSeed);
	if (!StartGameFromSetup(own) || !GameController)
	{
		return 0;
	}
	// The game thread waits for the world semaphore that the caller holds: its first tick already steps the session.
	link.Activate(*session);
	return 1;
}

void CNetworkGame::EndGame()
{
	link.Deactivate();
	(void)StartStopGameThread(0);
}
