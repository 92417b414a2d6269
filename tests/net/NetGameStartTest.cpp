// A network game opened as the front end opens one: a host and a player in separate processes, each making its
// session from the connection screen's fields, start the sample mission with their own game and network threads and
// agree on the shared state at every tick both of them saw.
#include "net/NetGameStart.h"

#include "PipeRecords.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "controller/ControllerNetCalls.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "net/GameSetupStarter.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameProgram.h"
#include "platform/Resources.h"
#include "platform/SerialLink.h"
#include "world/Command.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"

#include <chrono>
#include <cstring>
#include <map>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** Game ticks each machine plays (20 a second). */
constexpr u32 StartGameTicks = 160;
/** Real time a machine may take, in seconds. */
constexpr i32 StartTimeLimit = 40;

struct STickHash
{
	u32 tick = 0;
	u32 pad = 0;
	u64 hash = 0;
};

/**
 * One machine: host (@p hostPort 0, telling its port through @p portOut) or join the host at @p hostPort, or with
 * @p link over that serial line, start the sample mission once both are in, give orders now and then as a player's
 * clicks do, and write the shared hash of every tick it sees to @p out. Answers the exit code.
 */
int RunMachine(bool host, u16 hostPort, int portOut, int out, std::unique_ptr<CSerialLink> link)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(StartTimeLimit);
	const auto timeLeft = [&] { return std::chrono::steady_clock::now() < end; };

	SConnectionFields fields;
	fields.address = host || link ? "" : "127.0.0.1:" + std::to_string(hostPort);
	SNetGameOpen open;
	if (!BuildConnectionSettings(eConnectTcpIp, fields, SSerialChoices(), open.connection))
	{
		return 10;
	}
	open.host = host;
	open.connection.port = host ? 0 : open.connection.port; // the host takes any free port and tells it
	open.sessionName = "Start";
	open.password = "shared";
	open.playerName = host ? "Host" : "Player";
	ENetResult result = eNetFailed;
	std::unique_ptr<CNetworkGame> game =
		link ? CNetworkGame::OpenOnLink(open, std::move(link), result) : CNetworkGame::Open(open, result);
	if (!game || result != eNetOk)
	{
		return 11;
	}
	if (host && portOut >= 0)
	{
		const u16 port = game->Port();
		if (!WriteAll(portOut, &port, sizeof port))
		{
			return 12;
		}
	}
	while (game->Session().PlayerTable().size() < 2 && timeLeft())
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	if (game->Session().PlayerTable().size() != 2)
	{
		return 13;
	}

	// The record the set-up screens make, the same on both machines.
	CGameSetup setup;
	setup.SetPlayerSlot(0, 0, 1, 0, nullptr, 0);
	setup.SetPlayerSlot(1, 1, 2, 0, nullptr, 0);
	setup.SetLevel(SampleMissionGuid, 0, 15, 0, 1);
	WorldSemaphore.acquire();
	const int started = game->StartGame(setup, 7);
	const u32 startTick = GameTickCounter;
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	const i32 slot = local ? local->playerNumber : -1;
	WorldSemaphore.release();
	if (!started || slot != game->Session().LocalSlot())
	{
		return 14;
	}

	u32 seen = 0;
	u32 lastTick = startTick;
	u32 orderSeed = 977u * static_cast<u32>(slot + 1);
	// A player that lags may still be short of the last ticks when the host, done, leaves: it then takes the host's
	// place and plays on without him. The game after a host change is not the one compared here: its ticks stop.
	bool hostChanged = false;
	while (seen < StartGameTicks && timeLeft())
	{
		hostChanged = !host && (game->Session().Flags() & (eNetClient | eNetHostLost)) != eNetClient;
		if (hostChanged)
		{
			break;
		}
		WorldSemaphore.acquire();
		if (GameTickCounter != lastTick)
		{
			lastTick = GameTickCounter;
			const STickHash record{lastTick - startTick, 0, HashSharedState()};
			orderSeed = orderSeed * 214013u + 2531011u;
			if ((orderSeed >> 16) % 4 == 0)
			{
				for (u32 id = 0; id < NextObjectId; ++id)
				{
					CMapObject* object = FindObjectById(static_cast<i32>(id));
					if (object && object->GetLevelPlayer() == local)
					{
						(void)GameController->SelectOnly(object, 0);
						break;
					}
				}
				CCommand* command = new CCommand(static_cast<u16>(1 + (orderSeed >> 20) % 3));
				command->cellX = static_cast<u8>((orderSeed >> 8) % 40);
				command->cellY = static_cast<u8>((orderSeed >> 12) % 40);
				GameController->IssueCommand(command);
				command->Release();
			}
			WorldSemaphore.release();
			seen = record.tick;
			if (!WriteAll(out, &record, sizeof record))
			{
				return 15;
			}
		}
		else
		{
			WorldSemaphore.release();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	// The other machine may still wait for the last turns.
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	WorldSemaphore.acquire();
	game->EndGame();
	WorldSemaphore.release();
	return seen >= StartGameTicks || hostChanged ? 0 : 16;
}

class NetGameStartTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		TearDownSession();
		GameMode = eModeFrontEnd;
		// The machines' network games reach their controllers as the program's start-up has them.
		SetNetControllerCalls(&GetControllerNetCalls());
		// The network game starts through the program's starter, as start-up installs it.
		GameSetupStarter = &StartGameFromSetup;
		// The network game tears the running game down and stops the game thread as the program's start-up installs.
		InstallNetGameProgramHooks();
	}
	void TearDown() override
	{
		SetNetControllerCalls(nullptr);
		GameSetupStarter = nullptr;
		NetGameProgramHooks = SNetGameProgramHooks{};
		DestroyTranslationTable();
		SetNetworkSessionShutdown(nullptr);
		ProgramNetworkGame.reset();
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		CLevelFixture::TearDown();
	}

	/** Forks a machine; its records come through @p in. The child keeps the serial end @p link, the parent none. */
	static pid_t Fork(bool host, u16 hostPort, int portOut, int& in, std::unique_ptr<CSerialLink>& link,
					  std::unique_ptr<CSerialLink>& otherEnd)
	{
		int fds[2];
		if (pipe(fds) != 0)
		{
			return -1;
		}
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(fds[0]);
			otherEnd.reset();
			_exit(RunMachine(host, hostPort, portOut, fds[1], std::move(link)));
		}
		close(fds[1]);
		in = fds[0];
		return pid;
	}

	/** A host and a player, over loopback UDP or over a serial line between them, and their ticks' hashes. */
	void PlayTwoMachines(bool serial)
	{
		std::unique_ptr<CSerialLink> hostEnd;
		std::unique_ptr<CSerialLink> playerEnd;
		if (serial)
		{
			SSerialSettings line;
			line.baudRate = 115200;
			ASSERT_TRUE(CSerialLink::OpenPair(line, hostEnd, playerEnd));
		}
		int portPipe[2];
		ASSERT_EQ(pipe(portPipe), 0);
		int records[2] = {-1, -1};
		std::vector<pid_t> children{Fork(true, 0, serial ? -1 : portPipe[1], records[0], hostEnd, playerEnd)};
		close(portPipe[1]);
		u16 port = 0;
		bool told = serial;
		if (!serial)
		{
			pollfd wait{portPipe[0], POLLIN, 0};
			told = poll(&wait, 1, 20000) == 1 && ReadAll(portPipe[0], &port, sizeof port);
		}
		close(portPipe[0]);
		if (told)
		{
			children.push_back(Fork(false, port, -1, records[1], playerEnd, hostEnd));
		}
		hostEnd.reset();
		playerEnd.reset();
		std::map<u32, u64> hashes[2];
		for (size_t n = 0; n < children.size(); ++n)
		{
			STickHash record;
			while (ReadAll(records[n], &record, sizeof record))
			{
				hashes[n][record.tick] = record.hash;
			}
			close(records[n]);
		}
		std::vector<int> exits;
		for (pid_t child : children)
		{
			int status = 0;
			exits.push_back(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status)
																								  : -1);
		}
		ASSERT_TRUE(told) << "the host did not open its session (exit " << exits[0] << ")";
		EXPECT_EQ(exits, std::vector<int>(2, 0)) << "10+ codes: the step of RunMachine that failed";
		u32 common = 0;
		u32 differ = 0;
		for (const auto& [tick, hash] : hashes[1])
		{
			const auto other = hashes[0].find(tick);
			if (other == hashes[0].end())
			{
				continue;
			}
			++common;
			EXPECT_NE(hash, 0u);
			if (other->second != hash && ++differ <= 3)
			{
				ADD_FAILURE() << "the player left the host's world at tick " << tick;
			}
		}
		// A machine sees the ticks its game thread runs while it samples; a loaded machine runs late ticks back to
		// back and some go by unseen.
		EXPECT_GE(common, StartGameTicks / 10) << "both machines saw ticks enough";
		std::set<u64> states;
		for (const auto& [tick, hash] : hashes[0])
		{
			states.insert(hash);
		}
		EXPECT_GE(states.size(), StartGameTicks / 10) << "the world moves on";
	}
};
} // namespace

TEST_F(NetGameStartTest, AHostAndAPlayerOpenedFromTheConnectionSettingsPlayTheSampleMissionAlike)
{
	PlayTwoMachines(false);
}

TEST_F(NetGameStartTest, AHostAndAPlayerOnASerialCablePlayTheSampleMissionAlike)
{
	PlayTwoMachines(true);
}

TEST_F(NetGameStartTest, OpeningSaysWhyNoSessionCame)
{
	SNetGameOpen open;
	ENetResult result = eNetOk;
	for (const ENetConnectionKind kind : {eConnectIpx, eConnectModem, eConnectLobby, eConnectSerial})
	{
		open.connection.kind = kind;
		SetSerialDevicePattern("/nonexistent/orvale-com%u");
		EXPECT_EQ(CNetworkGame::Open(open, result), nullptr);
		SetSerialDevicePattern(nullptr);
		EXPECT_EQ(result, eNetFailed) << "connection " << kind << " (the serial port does not open)";
	}

	open.connection.kind = eConnectTcpIp;
	open.connection.port = 0;
	open.host = true;
	open.password = "shared";
	open.playerName = "Host";
	std::unique_ptr<CNetworkGame> host = CNetworkGame::Open(open, result);
	ASSERT_NE(host, nullptr);
	EXPECT_EQ(result, eNetOk);

	SNetGameOpen join;
	join.connection.port = host->Port();
	join.playerName = "Player";
	join.waitMs = 3000;
	const u8 otherSession[16] = {1, 2, 3};
	const struct
	{
		const char* password;
		const u8* instance;
		u16 port;
		ENetResult result;
	} cases[] = {
		{"wrong", nullptr, host->Port(), eNetInvalidPassword},
		{"shared", otherSession, host->Port(), eNetNoSession},
		{"shared", nullptr, static_cast<u16>(host->Port() == 65535 ? 65534 : host->Port() + 1), eNetNoSession},
		{"shared", nullptr, host->Port(), eNetOk},
	};
	for (const auto& c : cases)
	{
		join.password = c.password;
		join.connection.port = c.port;
		std::memset(join.instance, 0, sizeof join.instance);
		if (c.instance)
		{
			std::memcpy(join.instance, c.instance, sizeof join.instance);
		}
		join.waitMs = c.result == eNetNoSession ? 500 : 5000;
		std::unique_ptr<CNetworkGame> player = CNetworkGame::Open(join, result);
		EXPECT_EQ(result, c.result) << c.password << " port " << c.port;
		EXPECT_EQ(player != nullptr, c.result == eNetOk);
		if (player)
		{
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
			while (host->Session().PlayerTable().size() < 2 && std::chrono::steady_clock::now() < end)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
			}
			EXPECT_EQ(host->Session().PlayerTable().size(), 2u);
			EXPECT_EQ(player->Session().PlayerTable().size(), 2u);
		}
	}
}

namespace
{
/** Waits up to @p seconds for @p done. */
template <typename Done>
bool WaitFor(Done done, i32 seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (!done() && std::chrono::steady_clock::now() < end)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return done();
}
} // namespace

TEST_F(NetGameStartTest, LeavingARunningNetworkGameForTheFrontEndLeavesItsSessionAtOnce)
{
	// As the windowed program's start-up installs it.
	SetNetworkSessionShutdown(&ShutdownProgramNetworkGame);

	// Only listing sessions is no session: a change of the game mode keeps the prepared game.
	ProgramNetworkGame = CNetworkGame::Prepare(SConnectionSettings());
	ASSERT_NE(ProgramNetworkGame, nullptr);
	ShutdownNetworkSession(eModeCustom);
	EXPECT_NE(ProgramNetworkGame, nullptr);

	SNetGameOpen open;
	open.connection.kind = eConnectTcpIp;
	open.connection.port = 0;
	open.host = true;
	open.password = "shared";
	open.playerName = "Host";
	ENetResult result = eNetFailed;
	ProgramNetworkGame = CNetworkGame::Open(open, result);
	ASSERT_NE(ProgramNetworkGame, nullptr);
	SNetGameOpen join;
	join.connection.port = ProgramNetworkGame->Port();
	join.password = "shared";
	join.playerName = "Player";
	std::unique_ptr<CNetworkGame> player = CNetworkGame::Open(join, result);
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(WaitFor([] { return ProgramNetworkGame->Session().PlayerTable().size() == 2; }, 5));

	CGameSetup setup;
	setup.SetPlayerSlot(0, 0, 1, 0, nullptr, 0);
	setup.SetPlayerSlot(1, 1, 2, 0, nullptr, 0);
	setup.SetLevel(SampleMissionGuid, 0, 15, 0, 1);
	WorldSemaphore.acquire();
	const int started = ProgramNetworkGame->StartGame(setup, 7);
	// Entering the network game's own mode keeps its session.
	const bool kept = ProgramNetworkGame != nullptr;
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	ASSERT_EQ(started, 1);
	EXPECT_TRUE(kept);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(ProgramNetworkGame, nullptr) << "the session is left before SetGameMode returns";
	EXPECT_TRUE(WaitFor([&] { return player->Session().PlayerTable().size() == 1; }, 10))
		<< "the other player sees the host gone";
}

/** A module resource file that holds only a version block of product version @p major.@p minor (RT_VERSION, id 1). */
std::vector<u8> VersionResource(u16 major, u16 minor)
{
	std::vector<u8> block;
	const auto u16le = [&](u32 v)
	{
		block.push_back(static_cast<u8>(v));
		block.push_back(static_cast<u8>(v >> 8));
	};
	const auto u32le = [&](u32 v)
	{
		u16le(v & 0xFFFF);
		u16le(v >> 16);
	};
	u16le(0);  // the length, filled in below
	u16le(52); // the fixed part's size
	u16le(0);  // binary
	for (const char c : std::string("VS_VERSION_INFO"))
	{
		u16le(static_cast<u8>(c));
	}
	u16le(0);
	u16le(0); // to 32 bits
	const u32 version = static_cast<u32>(major) << 16 | minor;
	for (const u32 field : {0xFEEF04BDu, 0x10000u, version, 0u, version, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
	{
		u32le(field);
	}
	block[0] = static_cast<u8>(block.size());
	std::vector<u8> file;
	const auto put = [&](u32 v)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			file.push_back(static_cast<u8>(v >> (8 * i)));
		}
	};
	put(static_cast<u32>(block.size()));
	put(0x20);        // the header's size
	put(0x0010FFFFu); // type: RT_VERSION by number
	put(0x0001FFFFu); // name: 1 by number
	put(0);           // data version
	put(0x04090000u); // memory flags, language
	put(0);           // version
	put(0);           // characteristics
	file.insert(file.end(), block.begin(), block.end());
	return file;
}

/** What differs on the joining machine, made in its own process before it opens its session. */
struct SOtherGame
{
	const char* what;
	void (*make)(const std::string& folder);
	bool data;    ///< the host and the joiner are to be told of other data
	bool version; ///< of another version
};

void AddLevelFile(const std::string& folder)
{
	(void)std::system(("mkdir -p " + folder + "/Levels && echo extra > " + folder + "/Levels/Extra.mis").c_str());
	GetFileSystem()->RegisterFile(folder.c_str(), "Levels\\Extra.mis");
}

void OtherVersion(const std::string&)
{
	// The host's program (this test program) has no version block: this machine says it is 9.9.
	static const std::vector<u8> resources = VersionResource(9, 9);
	SetModuleResources(resources.data(), static_cast<u32>(resources.size()));
}

// A machine whose game data differ from the host's (one level file more), or whose program is of another version, is
// refused at the join through the screens' steps: it is told what differs, and the host's screen gets a line that
// names it and the same.
TEST_F(NetGameStartTest, AMachineWithOtherGameDataOrAnotherVersionIsRefusedAndBothAreTold)
{
	// The lines as a player reads them, with the parts they name (a table of this test's own).
	CreateTranslationTable();
	for (const auto& [key, text] :
		 {std::pair<const char*, const char*>{"translateMultiplayerOtherVersion", "another version"},
		  {"translateMultiplayerOtherData", "other data"},
		  {"translateMultiplayerJoinDifferentGame", "Refused: this machine has %s."},
		  {"translateMultiplayerJoinRefusedDifferentGame", "%s refused: it has %s."}})
	{
		GetTranslationTable()->Insert(key, text);
	}
	const std::string data = Translate("translateMultiplayerOtherData");
	const std::string version = Translate("translateMultiplayerOtherVersion");
	const SOtherGame cases[] = {{"other data", &AddLevelFile, true, false},
								{"another version", &OtherVersion, false, true}};
	for (const SOtherGame& other : cases)
	{
		SCOPED_TRACE(other.what);
		int toPlayer[2];
		int fromPlayer[2];
		ASSERT_EQ(pipe(toPlayer), 0);
		ASSERT_EQ(pipe(fromPlayer), 0);
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(toPlayer[1]);
			close(fromPlayer[0]);
			const std::string folder = "/tmp/orvale-othergame-" + std::to_string(getpid());
			other.make(folder);
			u16 port = 0;
			i32 result = eNetFailed;
			std::string line;
			if (ReadAll(toPlayer[0], &port, sizeof port))
			{
				SConnectionSettings connection;
				connection.kind = eConnectTcpIp;
				connection.address = "127.0.0.1";
				connection.port = port;
				std::unique_ptr<CNetworkGame> player = CNetworkGame::Prepare(connection);
				// As the session list asks, a frame apart: an answer takes longer than a loop of its own.
				std::vector<SNetSessionDesc> heard;
				const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
				while (player && heard.empty() && std::chrono::steady_clock::now() < end)
				{
					heard = player->ListSessions();
					std::this_thread::sleep_for(std::chrono::milliseconds(20));
				}
				// Each call after the answer would begin another join: the loop stops at the first answer.
				result = heard.empty() ? eNetNoSession : eNetConnecting;
				while (result == eNetConnecting && std::chrono::steady_clock::now() < end)
				{
					result = player->JoinSession(heard[0].instance, "", "Stranger");
					std::this_thread::sleep_for(std::chrono::milliseconds(2));
				}
				line = result == eNetDifferentGame ? player->DifferentGameLine() : std::string();
			}
			(void)std::system(("rm -rf " + folder).c_str());
			const u32 size = static_cast<u32>(line.size());
			(void)(WriteAll(fromPlayer[1], &result, sizeof result) && WriteAll(fromPlayer[1], &size, sizeof size) &&
				   WriteAll(fromPlayer[1], line.data(), size));
			_exit(0);
		}
		close(toPlayer[0]);
		close(fromPlayer[1]);
		SNetGameOpen open;
		open.connection.kind = eConnectTcpIp;
		open.connection.port = 0;
		open.host = true;
		open.playerName = "Host";
		ENetResult opened = eNetFailed;
		std::unique_ptr<CNetworkGame> host = CNetworkGame::Open(open, opened);
		ASSERT_NE(host, nullptr);
		const u16 port = host->Port();
		ASSERT_TRUE(WriteAll(toPlayer[1], &port, sizeof port));
		i32 result = eNetOk;
		u32 size = 0;
		std::string line;
		const bool told = ReadAll(fromPlayer[0], &result, sizeof result) &&
						  ReadAll(fromPlayer[0], &size, sizeof size) && size < 4096 &&
						  (line.resize(size), ReadAll(fromPlayer[0], line.data(), size));
		int status = 0;
		(void)waitpid(pid, &status, 0);
		close(toPlayer[1]);
		close(fromPlayer[0]);
		ASSERT_TRUE(told);
		EXPECT_EQ(result, eNetDifferentGame);
		EXPECT_EQ(line.find(data) != std::string::npos, other.data) << line;
		EXPECT_EQ(line.find(version) != std::string::npos, other.version) << line;
		std::vector<std::string> hostLines;
		ASSERT_TRUE(WaitFor(
			[&]
			{
				std::vector<std::string> lines;
				(void)host->Session().TakeChatLines(lines);
				hostLines.insert(hostLines.end(), lines.begin(), lines.end());
				return !hostLines.empty();
			},
			5));
		EXPECT_NE(hostLines[0].find("Stranger"), std::string::npos) << hostLines[0];
		EXPECT_EQ(hostLines[0].find(data) != std::string::npos, other.data) << hostLines[0];
		EXPECT_EQ(hostLines[0].find(version) != std::string::npos, other.version) << hostLines[0];
		EXPECT_EQ(host->Session().PlayerTable().size(), 1u);
	}
}
