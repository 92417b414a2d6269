// The seats of the players before the game, each peer a process of its own on loopback: after a player left and
// another joined, every peer's table gives every player the same slot, each peer's local slot is his own seat there,
// and chat addressed to slots reaches the players who sit in them. The fault: a newcomer rebuilt his table in
// ascending ids while the host put him into the slot the leaver had freed, so the two disagreed until the start.

#include "NetSessionFixture.h"

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** One peer process: the pipe it takes commands from and the one it answers on. */
struct SPeerProcess
{
	pid_t pid = -1;
	int commands = -1;
	int answers = -1;
	std::string pending;
};

class NetSetupSlotsTest : public CNetPeersTest
{
protected:
	std::vector<SPeerProcess> processes;

	void TearDown() override
	{
		for (SPeerProcess& process : processes)
		{
			if (process.pid > 0)
			{
				kill(process.pid, SIGKILL);
				(void)waitpid(process.pid, nullptr, 0);
			}
			close(process.commands);
			close(process.answers);
		}
		CNetPeersTest::TearDown();
	}

	/**
	 * The child's life: one peer that hosts (@p name "Host") or joins the session at hostPort, then makes network
	 * passes and answers commands, one a line: "table" (the local slot, then id:slot of each player in table order),
	 * "chat MASK TEXT" (sends TEXT to the slots of MASK), "lines" (the chat lines received so far, '|' between them)
	 * and "leave" (leaves the session and ends). The host's first answer is its port and the session's instance.
	 */
	[[noreturn]] void RunPeer(int commands, int answers, const std::string& name)
	{
		const auto answer = [answers](std::string line)
		{
			line += '\n';
			(void)!write(answers, line.data(), line.size());
		};
		SNetTestPeer& peer = AddPeer();
		if (name == "Host")
		{
			SNetSessionDesc desc;
			desc.name = "Session";
			desc.maxPlayers = 4;
			SNetSessionDesc known;
			if (peer.net->Host(desc, "", name) != eNetOk || peer.session->StartNetworkSession(true) != 1 ||
				peer.net->GetSessionDesc(known) != eNetOk)
			{
				_exit(10);
			}
			std::string bytes;
			for (const u8 byte : known.instance)
			{
				bytes += std::to_string(byte) + " ";
			}
			answer(std::to_string(peer.net->Port()) + " " + bytes);
		}
		else if (JoinPeer(peer, "", name) != eNetOk || peer.session->StartNetworkSession(false) != 1)
		{
			_exit(11);
		}
		std::vector<std::string> lines;
		std::string input;
		for (;;)
		{
			peer.session->NetworkPass(1);
			std::vector<std::string> more;
			(void)peer.session->TakeChatLines(more);
			lines.insert(lines.end(), more.begin(), more.end());
			pollfd ready = {commands, POLLIN, 0};
			if (poll(&ready, 1, 0) <= 0)
			{
				continue;
			}
			char buffer[256];
			const ssize_t n = read(commands, buffer, sizeof buffer);
			if (n <= 0)
			{
				_exit(0);
			}
			input.append(buffer, static_cast<size_t>(n));
			for (size_t end = input.find('\n'); end != std::string::npos; end = input.find('\n'))
			{
				std::istringstream command(input.substr(0, end));
				input.erase(0, end + 1);
				std::string word;
				command >> word;
				if (word == "table")
				{
					std::string text = std::to_string(peer.session->LocalSlot());
					for (const SNetworkPlayerEntry& entry : peer.session->PlayerTable())
					{
						text += " " + std::to_string(entry.id) + ":" + std::to_string(entry.slot);
					}
					answer(text);
				}
				else if (word == "chat")
				{
					u32 mask = 0;
					std::string text;
					command >> mask >> std::ws;
					std::getline(command, text);
					answer(std::to_string(peer.session->SendChatMessage(text, nullptr, static_cast<u16>(mask))));
				}
				else if (word == "lines")
				{
					std::string text;
					for (const std::string& line : lines)
					{
						text += line + "|";
					}
					answer(text);
				}
				else if (word == "leave")
				{
					// The leave travels before the process goes.
					(void)peer.session->ReleaseNetworkSession();
					const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
					while (std::chrono::steady_clock::now() < end)
					{
						peer.session->NetworkPass(1);
					}
					_exit(0);
				}
			}
		}
	}

	SPeerProcess& Start(const std::string& name)
	{
		int down[2], up[2];
		EXPECT_EQ(pipe(down), 0);
		EXPECT_EQ(pipe(up), 0);
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(down[1]);
			close(up[0]);
			RunPeer(down[0], up[1], name);
		}
		close(down[0]);
		close(up[1]);
		processes.push_back({pid, down[1], up[0], ""});
		return processes.back();
	}

	/** The next answer line of @p process; "" when none came within 10 s. */
	static std::string Answer(SPeerProcess& process)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (process.pending.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
		{
			pollfd ready = {process.answers, POLLIN, 0};
			if (poll(&ready, 1, 50) > 0)
			{
				char buffer[512];
				const ssize_t n = read(process.answers, buffer, sizeof buffer);
				if (n <= 0)
				{
					break;
				}
				process.pending.append(buffer, static_cast<size_t>(n));
			}
		}
		const size_t at = process.pending.find('\n');
		if (at == std::string::npos)
		{
			return "";
		}
		std::string line = process.pending.substr(0, at);
		process.pending.erase(0, at + 1);
		return line;
	}

	static std::string Ask(SPeerProcess& process, const std::string& command)
	{
		const std::string line = command + "\n";
		(void)!write(process.commands, line.data(), line.size());
		return Answer(process);
	}

	/** Asks @p process for its table until it lists @p players players (10 s); its last answer. */
	static std::string TableOf(SPeerProcess& process, size_t players)
	{
		std::string table;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		do
		{
			table = Ask(process, "table");
			if (static_cast<size_t>(std::count(table.begin(), table.end(), ':')) == players)
			{
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		} while (std::chrono::steady_clock::now() < end);
		return table;
	}

	/** Asks @p process for its chat lines until they hold @p text (10 s); all it received. */
	static std::string LinesWith(SPeerProcess& process, const std::string& text)
	{
		std::string lines;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		do
		{
			lines = Ask(process, "lines");
			if (lines.find(text) != std::string::npos)
			{
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		} while (std::chrono::steady_clock::now() < end);
		return lines;
	}

	/** The id:slot pairs of a table answer, without the local slot in front. */
	static std::string Seats(const std::string& table)
	{
		const size_t space = table.find(' ');
		return space == std::string::npos ? "" : table.substr(space + 1);
	}
};

TEST_F(NetSetupSlotsTest, AfterALeaveAndAJoinEveryPeerSeatsThePlayersAlikeAndChatReachesTheirSlots)
{
	SPeerProcess& host = Start("Host");
	std::istringstream first(Answer(host));
	u32 port = 0;
	first >> port;
	for (u8& byte : instance)
	{
		u32 value = 0;
		first >> value;
		byte = static_cast<u8>(value);
	}
	ASSERT_NE(port, 0u) << "the host did not start its session";
	hostPort = static_cast<u16>(port);
	Start("Ada");
	ASSERT_EQ(TableOf(processes[0], 2).size() > 0, true);
	Start("Brin");
	const std::string three = TableOf(processes[0], 3);
	ASSERT_EQ(std::count(three.begin(), three.end(), ':'), 3) << three;
	EXPECT_EQ(Seats(TableOf(processes[1], 3)), Seats(three));
	EXPECT_EQ(Seats(TableOf(processes[2], 3)), Seats(three));

	// Ada (slot 1) leaves; Brin moves up to slot 1 on both peers left.
	(void)Ask(processes[1], "leave");
	const std::string two = TableOf(processes[0], 2);
	EXPECT_EQ(two.substr(0, 2), "0 ") << two;
	const std::string brinTwo = TableOf(processes[2], 2);
	EXPECT_EQ(brinTwo.substr(0, 2), "1 ") << brinTwo;
	EXPECT_EQ(Seats(brinTwo), Seats(two));

	// Cass joins: slot 2 in every table, his own as well.
	Start("Cass");
	const std::string hostTable = TableOf(processes[0], 3);
	const std::string brinTable = TableOf(processes[2], 3);
	const std::string cassTable = TableOf(processes[3], 3);
	EXPECT_EQ(hostTable.substr(0, 2), "0 ") << hostTable;
	EXPECT_EQ(brinTable.substr(0, 2), "1 ") << brinTable;
	EXPECT_EQ(cassTable.substr(0, 2), "2 ") << cassTable;
	EXPECT_EQ(Seats(brinTable), Seats(hostTable));
	EXPECT_EQ(Seats(cassTable), Seats(hostTable));
	EXPECT_EQ(hostTable.substr(hostTable.rfind(':')), ":2") << "the newcomer sits last: " << hostTable;

	// Lines addressed to a slot reach the player sitting there, and no one else.
	EXPECT_EQ(Ask(processes[0], "chat 4 for the newcomer"), "1");
	EXPECT_EQ(Ask(processes[3], "chat 2 for brin"), "1");
	const std::string cassLines = LinesWith(processes[3], "for the newcomer");
	EXPECT_NE(cassLines.find("Host: for the newcomer"), std::string::npos) << cassLines;
	const std::string brinHeard = LinesWith(processes[2], "for brin");
	EXPECT_NE(brinHeard.find("Cass: for brin"), std::string::npos) << brinHeard;
	const std::string hostLines = Ask(processes[0], "lines");
	const std::string brinLines = Ask(processes[2], "lines");
	EXPECT_EQ(hostLines.find("for brin"), std::string::npos) << hostLines;
	EXPECT_EQ(brinLines.find("for the newcomer"), std::string::npos) << brinLines;
}
} // namespace
