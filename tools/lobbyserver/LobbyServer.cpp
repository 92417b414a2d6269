/*
 * Runs a chat and game lobby whose accounts, channels and games are held in memory. Start opens
 * the listener, then each call of Pump does one pass: it polls the sockets, accepts, reads, serves
 * waiting lines and closes clients marked for it. A client first sends length-framed hello and
 * login messages, then zero-terminated text lines, which ClientLine turns into replies and
 * broadcasts. Output goes through Queue, which marks a client that reads too slowly but leaves its
 * removal to Pump. The state has no lock, so the calls must not overlap.
 */
#include "LobbyServer.h"

#include "base/CRuntime.h"
#include "net/LobbyFrame.h"
#include "net/LobbyText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
/** Characters that a list entry's names may not carry unencoded. */
const char ListSeparators[] = ";";

// Lower-cases a copy. The account, channel and game maps use the result as their key, so "Ana" and
// "ANA" meet in one entry while the stored name keeps its spelling.
std::string Lower(const std::string& text)
{
	std::string out = text;
	for (char& c : out)
	{
		c = static_cast<char>(CrtToLower(c));
	}
	return out;
}

// The text is encoded before the quotes go round it. The semicolon is passed along for encoding
// because Join separates user entries with it.
std::string Q(const std::string& text)
{
	return "\"" + EncodeLobbyText(text, ListSeparators) + "\"";
}

std::string AddressText(u32 address)
{
	char text[16];
	std::snprintf(text, sizeof text, "0x%08x", address);
	return text;
}

/** A name an account may have: not empty, no quote, separator, percent or control byte, not starting with a
 * message prefix. */
bool GoodAccountName(const std::string& name)
{
	// The limit is 32 bytes. A leading '#' or '$' would make Whisper take the name for a channel
	// or a game.
	if (name.empty() || name.size() > 32 || name[0] == '#' || name[0] == '$' || name[0] == '&' || name[0] == '/')
	{
		return false;
	}
	// The cast to u8 keeps bytes from 0x80 up allowed where char is signed: 0xE9 counts as 233,
	// not as a negative number below 32.
	return std::none_of(name.begin(), name.end(),
						[](char c) { return c == '"' || c == ';' || c == '%' || static_cast<u8>(c) < 32 || c == 127; });
}

// A connection moves through these in order and never back. Only a client in eLines is listed in
// channels, gets broadcasts or counts as logged on.
enum EServerState
{
	eWaitHello,
	eWaitLogin,
	eLines,
};
} // namespace

struct CLobbyServer::SState
{
	struct SAccount
	{
		std::string name, password, email, location, description;
		// 0xFF is the value until a login or "/update" supplies one; "/whois" then prints it as
		// 255.
		u8 age = 0xFF, gender = 0xFF;
		i32 victories = 0, defeats = 0;
	};
	struct SClient
	{
		SocketId socket = InvalidSocket;
		u32 address = 0;
		u32 peerAddress = 0; ///< the address it connected from (address may be a distinct loopback one)
		std::chrono::steady_clock::time_point connected;
		EServerState state = eWaitHello;
		// Collects the hello and login messages; once the state is eLines, received bytes go to
		// lineBuffer instead.
		CLobbyFrameReader frames;
		std::vector<u8> lineBuffer;
		// Bytes the socket has not taken yet, oldest first.
		std::vector<u8> send;
		std::string account; ///< key into accounts once logged in
		std::string channel;
		// Set by Queue, acted on at the end of Pump. Until then the client stays in the map, so
		// references to it hold.
		bool doomed = false;
		/** Complete lines wait in lineBuffer beyond this pass's share: served before anything more is read. */
		bool linesWaiting = false;
		/** The pass of Pump that last served the connection. */
		u32 servedPass = 0;
		// Counts the well-formed login messages, refused ones included.
		u32 logOns = 0;
	};
	// Made by the first client to join, who stays its owner; an emptied channel remains in the
	// map.
	struct SChannel
	{
		std::string name, owner;
	};
	struct SGame
	{
		// The guid is LobbyNullGuidText from the creation of the game until its host reports an
		// open session.
		std::string name, password, guid;
		SocketId host = InvalidSocket;
		std::vector<SocketId> waiting; ///< joiners answered once the host's session is open
	};

	SLobbyServerConfig config;
	CSockets sockets;
	SocketId listener = InvalidSocket;
	u8 nextLoopback = 2;
	// InChannel and ByAccount hand out pointers into this map. Adding or erasing other entries
	// leaves them valid; removing the client itself does not.
	std::map<SocketId, SClient> clients;
	std::map<std::string, SAccount> accounts; ///< by lower-case name
	std::map<std::string, SChannel> channels; ///< by lower-case name
	std::map<std::string, SGame> games;       ///< by lower-case name
	// Counts go up with each new account and never down, so disconnecting does not restore the
	// allowance.
	std::map<u32, u32> accountsMade;          ///< by the address the connections came from
	u32 pass = 0;

	// Appends to the client's pending output and tries to send it at once. With 1,048,000 bytes
	// waiting, another 600 would pass the limit of 1,048,576, so they are dropped and the client
	// is doomed.
	void Queue(SClient& client, const std::vector<u8>& bytes)
	{
		// A client that stops reading is closed once a megabyte waits for it (after the current event, since callers
		// may be walking the clients).
		if (client.doomed || client.send.size() + bytes.size() > 1024 * 1024)
		{
			client.doomed = true;
			return;
		}
		client.send.insert(client.send.end(), bytes.begin(), bytes.end());
		Flush(client);
	}

	void Line(SClient& client, const std::string& line)
	{
		std::vector<u8> bytes(line.begin(), line.end());
		bytes.push_back(0);
		Queue(client, bytes);
	}

	// Sends until the buffer is empty or the socket takes no more. The remainder stays queued, and
	// FD_WRITE is asked for only while there is one, so that Pump calls this again when there is
	// room.
	void Flush(SClient& client)
	{
		while (!client.send.empty())
		{
			const i32 sent = sockets.Send(client.socket, client.send.data(), static_cast<u32>(client.send.size()));
			if (sent <= 0)
			{
				break;
			}
			client.send.erase(client.send.begin(), client.send.begin() + sent);
		}
		sockets.Select(client.socket, FD_READ | FD_CLOSE | (client.send.empty() ? 0 : FD_WRITE));
	}

	// Finds the members by comparing each logged-on client's channel, as channels keep no member
	// list. Changing client.channel is therefore all it takes to join or leave.
	std::vector<SClient*> InChannel(const std::string& channel)
	{
		std::vector<SClient*> members;
		for (auto& [socket, client] : clients)
		{
			if (client.state == eLines && Lower(client.channel) == Lower(channel))
			{
				members.push_back(&client);
			}
		}
		return members;
	}

	void ToAll(const std::string& line)
	{
		for (auto& [socket, client] : clients)
		{
			if (client.state == eLines)
			{
				Line(client, line);
			}
		}
	}

	// Looks the account up with operator[], which would add an empty one for an unknown name, so
	// the client must be logged on.
	std::string UserEntry(const SClient& client) { return Q(accounts[Lower(client.account)].name) + " 0 0 0 0 0 "; }

	std::string ChannelEntry(const SChannel& channel)
	{
		return Q(channel.name) + " " + std::to_string(InChannel(channel.name).size()) + " " + Q(channel.owner);
	}

	void Accept()
	{
		for (;;)
		{
			u32 address = 0;
			const SocketId socket = sockets.Accept(listener, &address);
			if (socket == InvalidSocket)
			{
				return;
			}
			// Kept apart because address may be replaced below; the limits per address must count
			// the real origin.
			const u32 peerAddress = address;
			if (std::count_if(clients.begin(), clients.end(),
							  [&](const auto& entry) { return entry.second.peerAddress == peerAddress; }) >=
				static_cast<std::ptrdiff_t>(config.maxPerAddress))
			{
				sockets.Close(socket);
				continue;
			}
			if (config.distinctLoopback && (address & 0xFF) == 127)
			{
				address = 0x0000007F | static_cast<u32>(nextLoopback++) << 24;
			}
			SClient& client = clients[socket];
			client.socket = socket;
			client.address = address;
			client.peerAddress = peerAddress;
			client.connected = std::chrono::steady_clock::now();
			sockets.Select(socket, FD_READ | FD_CLOSE);
		}
	}

	// Closes and forgets a client, withdraws the games it hosts and tells its channel. References
	// to the client dangle afterwards; an unknown socket is ignored.
	void Remove(SocketId socket)
	{
		auto found = clients.find(socket);
		if (found == clients.end())
		{
			return;
		}
		// Copied because the messages below need them after the entry is erased. Erasing first
		// keeps the departed client out of ToAll and InChannel.
		const std::string account = found->second.account;
		const std::string channel = found->second.channel;
		const bool listed = found->second.state == eLines;
		sockets.Close(socket);
		clients.erase(found);
		for (auto it = games.begin(); it != games.end();)
		{
			if (it->second.host == socket)
			{
				ToAll("&game " + Q(it->second.name));
				it = games.erase(it);
			}
			else
			{
				++it;
			}
		}
		// A client that never logged on was in no channel, so nobody has to be told.
		if (listed)
		{
			for (SClient* member : InChannel(channel))
			{
				Line(*member, "/&user " + Q(account));
			}
		}
	}

	/**
	 * Handles at most linesPerPass complete lines of the client's buffer; the rest waits (linesWaiting). False when
	 * the client is gone (closed by a line, or for a line longer than a line may be).
	 */
	bool ServeLines(SClient& client)
	{
		// Remove destroys client, so the number is saved to check for the entry afterwards.
		const SocketId socket = client.socket;
		for (u32 served = 0; served < config.linesPerPass; ++served)
		{
			const auto zero = std::find(client.lineBuffer.begin(), client.lineBuffer.end(), u8(0));
			if (zero == client.lineBuffer.end())
			{
				client.linesWaiting = false;
				// With no zero left the buffer holds one unfinished line, so its size is the
				// length of that line so far.
				if (client.lineBuffer.size() > LobbyLineMaximum)
				{
					Remove(socket);
					return false;
				}
				return true;
			}
			const std::string line(client.lineBuffer.begin(), zero);
			client.lineBuffer.erase(client.lineBuffer.begin(), zero + 1);
			ClientLine(client, line);
			if (!clients.contains(socket))
			{
				return false;
			}
		}
		// The share is used up. If another complete line is there, the flag makes the next Pump
		// poll without waiting.
		client.linesWaiting =
			std::find(client.lineBuffer.begin(), client.lineBuffer.end(), u8(0)) != client.lineBuffer.end();
		return true;
	}

	/** Serves the client's share of this pass: the lines that wait, else up to bytesPerPass bytes read and their
	 * lines or frames. */
	void Read(SClient& client)
	{
		// Marks the client as served so that the later loop in Pump does not give it a second
		// share in this pass.
		client.servedPass = pass;
		if (client.linesWaiting)
		{
			(void)ServeLines(client);
			return;
		}
		u8 chunk[4096];
		for (u32 left = config.bytesPerPass; left > 0;)
		{
			u32 wanted = std::min<u32>(sizeof chunk, left);
			if (client.state != eLines)
			{
				// Asks for no more than the current frame lacks. Bytes after it, such as the first
				// text line behind a login, stay in the socket for the next read.
				wanted = std::min<u32>(client.frames.Missing(), wanted);
			}
			const i32 got = sockets.Recv(client.socket, chunk, wanted);
			if (got == eSocketWouldBlock)
			{
				return;
			}
			if (got <= 0)
			{
				Remove(client.socket);
				return;
			}
			// Full reads with bytesPerPass at 10000 would take 4096, 4096 and 1808 bytes. The min
			// keeps the unsigned count from wrapping below zero.
			left -= std::min<u32>(left, static_cast<u32>(got));
			const SocketId socket = client.socket;
			if (client.state != eLines)
			{
				u32 used = 0;
				const CLobbyFrameReader::EResult result = client.frames.Add(chunk, static_cast<u32>(got), used);
				if (result == CLobbyFrameReader::eBadLength || (result == CLobbyFrameReader::eFrame && !Frame(client)))
				{
					Remove(socket);
					return;
				}
				continue;
			}
			client.lineBuffer.insert(client.lineBuffer.end(), chunk, chunk + got);
			// Either the client is gone and must not be touched, or its share of lines is spent
			// and reading on would only grow the buffer.
			if (!ServeLines(client) || client.linesWaiting)
			{
				return;
			}
		}
	}

	// Handles one complete hello or login message; false makes Read close the connection. A
	// refused login still returns true, which lets the client try again on the same connection.
	bool Frame(SClient& client)
	{
		// Copied out because the reader is reset before the bytes are parsed.
		const std::vector<u8> frame = client.frames.Frame();
		client.frames.Reset();
		if (client.state == eWaitHello)
		{
			u8 guid[16];
			if (!ParseLobbyHello(frame.data(), static_cast<u32>(frame.size()), guid))
			{
				return false;
			}
			SLobbyHelloReply reply;
			reply.address = client.address;
			reply.text = config.serverList;
			Queue(client, BuildLobbyHelloReply(reply));
			client.state = eWaitLogin;
			return true;
		}
		// Only logins that parse are counted. With logOnsPerConnection at 3, the fourth closes the
		// connection before its password is looked at.
		SLobbyLogin login;
		if (!ParseLobbyLogin(frame.data(), static_cast<u32>(frame.size()), login) ||
			++client.logOns > config.logOnsPerConnection)
		{
			return false;
		}
		SLobbyLoginReply reply = Login(login, client.peerAddress);
		Queue(client, BuildLobbyLoginReply(reply));
		if (reply.status == 0)
		{
			client.account = accounts[Lower(login.name)].name;
			// Must come before Join, since InChannel and ToAll skip clients in other states and
			// the newcomer would miss its own lists.
			client.state = eLines;
			Join(client, "OrvaleNet");
			for (const auto& [key, channel] : channels)
			{
				Line(client, "$channel " + ChannelEntry(channel));
			}
			for (const auto& [key, game] : games)
			{
				Line(client, "$game " + Q(game.name) + " " + accounts[Lower(ClientAccount(game.host))].name);
			}
		}
		return true;
	}

	std::string ClientAccount(SocketId socket)
	{
		auto found = clients.find(socket);
		return found == clients.end() ? std::string() : found->second.account;
	}

	// Checks a login in order, the first failing rule setting the reply; if none does, status is
	// left as constructed and Frame takes 0 for success. A new account is stored here and logged
	// on by the same message.
	SLobbyLoginReply Login(const SLobbyLogin& login, u32 peerAddress)
	{
		SLobbyLoginReply reply;
		const std::string key = Lower(login.name);
		auto found = accounts.find(key);
		if (!GoodAccountName(login.name))
		{
			reply.status = 2;
			reply.text = "translateBNBadAccountName";
		}
		else if (login.newAccount && found != accounts.end())
		{
			reply.status = 1;
			reply.text = "translateBNAccountExists";
			// Offers up to three free names by adding a number: if "Ana" and "Ana1" exist, the
			// offers are "Ana2", "Ana3" and "Ana4". The bound on n ends the search when few are
			// free.
			for (int n = 1; reply.similar.size() < 3 && n < 1000; ++n)
			{
				const std::string candidate = login.name + std::to_string(n);
				if (!accounts.contains(Lower(candidate)))
				{
					reply.similar.push_back(candidate);
				}
			}
		}
		else if (login.newAccount &&
				 (accounts.size() >= config.maxAccounts || accountsMade[peerAddress] >= config.accountsPerAddress))
		{
			reply.status = 2;
			reply.text = "No more accounts can be made on this server.";
		}
		else if (login.newAccount)
		{
			++accountsMade[peerAddress];
			SAccount& account = accounts[key];
			account.name = login.name;
			account.password = login.password;
			account.email = login.email;
			account.location = login.location;
			account.description = login.description;
			account.age = login.age;
			account.gender = login.gender;
		}
		else if (found == accounts.end())
		{
			reply.status = 2;
			reply.text = "translateBNUnknownAccount";
		}
		else if (found->second.password != login.password)
		{
			reply.status = 2;
			reply.text = "translateBNWrongPassword";
		}
		else if (std::any_of(clients.begin(), clients.end(),
							 [&](const auto& entry)
							 { return entry.second.state == eLines && Lower(entry.second.account) == key; }))
		{
			reply.status = 2;
			reply.text = "translateBNAlreadyLoggedOn";
		}
		return reply;
	}

	// Moves the client from its old channel, if any, into the named one, creating that when
	// needed. The steps are ordered so that leavers and joiners are not sent their own notices.
	void Join(SClient& client, const std::string& name)
	{
		const std::string old = client.channel;
		if (!old.empty())
		{
			// Cleared before the members are looked up, so the leaver is not among them.
			client.channel.clear();
			for (SClient* member : InChannel(old))
			{
				Line(*member, "/&user " + Q(client.account));
			}
		}
		SChannel& channel = channels[Lower(name)];
		if (channel.name.empty())
		{
			channel.name = name;
			channel.owner = client.account;
		}
		// The client's channel is still empty here, so only those already present are told.
		for (SClient* member : InChannel(channel.name))
		{
			Line(*member, "/$user " + UserEntry(client));
		}
		// From here on the client counts as a member: joining two others, it gets a "/join" line
		// with the number 3 and a user list that includes itself.
		client.channel = channel.name;
		const std::vector<SClient*> members = InChannel(channel.name);
		Line(client, "/join " + Q(channel.name) + " " + std::to_string(members.size()) + " " + Q(channel.owner));
		std::string entries;
		for (SClient* member : members)
		{
			entries += (entries.empty() ? "" : ";") + UserEntry(*member);
		}
		Line(client, "$user " + entries);
		ToAll("$channel " + ChannelEntry(channel));
		// The old channel's count has changed as well, so its entry is broadcast again.
		if (!old.empty() && channels.contains(Lower(old)))
		{
			ToAll("$channel " + ChannelEntry(channels[Lower(old)]));
		}
	}

	SClient* ByAccount(const std::string& name)
	{
		for (auto& [socket, client] : clients)
		{
			if (client.state == eLines && Lower(client.account) == Lower(name))
			{
				return &client;
			}
		}
		return nullptr;
	}

	// Sends the joiner the host's address and the session GUID. The address is the one given in
	// Accept, which may be a distinct loopback one.
	void AnswerJoin(SClient& client, const SGame& game)
	{
		auto host = clients.find(game.host);
		const u32 address = host == clients.end() ? 0 : host->second.address;
		Line(client,
			 "/playc " + Q(game.name) + " " + Q(game.password) + " " + AddressText(address) + " " + Q(game.guid));
	}

	// Dispatches one line by its keyword. Other lines starting with a slash are swallowed near the
	// end, so a new command must be tested before that branch. Anything else, even an empty line,
	// is chat and goes to the whole channel, the sender included.
	void ClientLine(SClient& client, const std::string& line)
	{
		std::string args;
		if (MatchLobbyKeyword(line, 1, "join", args) && line[0] == '/')
		{
			const std::string name = NextLobbyToken(args, false);
			if (!name.empty())
			{
				Join(client, name);
			}
		}
		else if (MatchLobbyKeyword(line, 1, "msg", args) && line[0] == '/')
		{
			Whisper(client, args);
		}
		else if (MatchLobbyKeyword(line, 1, "plays", args) && line[0] == '/')
		{
			CreateGame(client, args);
		}
		else if (MatchLobbyKeyword(line, 1, "playc", args) && line[0] == '/')
		{
			const std::string name = NextLobbyToken(args, false);
			const std::string password = NextLobbyToken(args, false);
			auto found = games.find(Lower(name));
			if (found == games.end())
			{
				// No such game: the reply carries the client's own address and the null GUID.
				Line(client, "/playc " + Q(name) + " " + Q(password) + " " + AddressText(client.address) + " " +
								 Q(LobbyNullGuidText));
			}
			else if (found->second.password != password)
			{
				Line(client, "/playc " + Q(name) + " " + Q(password) + " 0x00000000 " + Q(LobbyNullGuidText));
			}
			else if (found->second.guid == LobbyNullGuidText)
			{
				// The game exists but its session is not open, so no reply is sent yet; CreateGame
				// answers when the host reports a GUID or withdraws. A socket number is kept, not
				// a pointer, as the joiner may leave meanwhile.
				found->second.waiting.push_back(client.socket);
			}
			else
			{
				AnswerJoin(client, found->second);
			}
		}
		else if (MatchLobbyKeyword(line, 1, "whois", args) && line[0] == '/')
		{
			const std::string name = NextLobbyToken(args, false);
			auto found = accounts.find(Lower(name));
			if (found != accounts.end())
			{
				const SAccount& a = found->second;
				Line(client, "/whois " + Q(a.name) + " \"\" " + Q(a.email) + " " + Q(a.location) + " " +
								 std::to_string(a.age) + " " + std::to_string(a.gender) + " " + Q(a.description) +
								 " 0 " + std::to_string(a.victories) + " " + std::to_string(a.defeats) + " 0 0");
			}
		}
		else if (MatchLobbyKeyword(line, 1, "update", args) && line[0] == '/')
		{
			const std::string name = NextLobbyToken(args, false);
			// Only the client's own account can be changed. The tokens after the name are taken
			// from args one by one, so the order of these statements is the order of the fields.
			if (Lower(name) == Lower(client.account))
			{
				SAccount& a = accounts[Lower(name)];
				a.email = NextLobbyToken(args, false);
				a.location = NextLobbyToken(args, false);
				a.age = static_cast<u8>(LobbyNumber(NextLobbyToken(args, false)));
				a.gender = static_cast<u8>(LobbyNumber(NextLobbyToken(args, false)));
				a.description = NextLobbyToken(args, false);
			}
		}
		else if (line.rfind("/play", 0) == 0 && line.size() > 5 && (line[5] == 'v' || line[5] == 'd'))
		{
			SAccount& a = accounts[Lower(client.account)];
			(line[5] == 'v' ? a.victories : a.defeats) += 1;
		}
		else if (!line.empty() && line[0] == '/')
		{
			// "/nop", "/playi" and commands this server does not know need no answer.
		}
		else
		{
			for (SClient* member : InChannel(client.channel))
			{
				Line(*member, "/send " + Q(client.account) + " " + line);
			}
		}
	}

	// Delivers a private message by the target's first character: "#name" reaches a channel,
	// "$name" the host of a game, anything else an account. The sender then gets a "/msgc" echo,
	// except when the account is not logged on.
	void Whisper(SClient& client, std::string& args)
	{
		const std::string target = NextLobbyToken(args, false);
		const std::string text = NextLobbyToken(args, true);
		if (!target.empty() && target[0] == '#')
		{
			for (SClient* member : InChannel(target.substr(1)))
			{
				Line(*member, "/msg " + Q(target) + " " + Q(client.account) + " " + text);
			}
		}
		else if (!target.empty() && target[0] == '$')
		{
			auto game = games.find(Lower(target.substr(1)));
			auto host = game == games.end() ? clients.end() : clients.find(game->second.host);
			if (host != clients.end())
			{
				Line(host->second, "/msg " + Q(target) + " " + Q(client.account) + " " + text);
			}
		}
		else if (SClient* to = ByAccount(target))
		{
			Line(*to, "/msg " + Q(client.account) + " " + text);
		}
		else
		{
			Line(client, "No such user: " + target);
			return;
		}
		Line(client, "/msgc " + Q(target) + " " + text);
	}

	// Serves two steps of hosting. Without a third token it registers a game under the name, with
	// the second token as password; with one, the host reports its session's GUID or withdraws the
	// game.
	void CreateGame(SClient& client, std::string& args)
	{
		const std::string name = NextLobbyToken(args, false);
		const std::string second = NextLobbyToken(args, false);
		const std::string guid = NextLobbyToken(args, false);
		if (name.empty())
		{
			return;
		}
		auto found = games.find(Lower(name));
		if (!guid.empty())
		{
			// The host's session is open (or withdrawn, with the all-zero GUID).
			if (found == games.end() || found->second.host != client.socket)
			{
				return;
			}
			if (guid == LobbyNullGuidText)
			{
				// Copied before the erase, which destroys the game and its list.
				const std::vector<SocketId> waiting = found->second.waiting;
				ToAll("&game " + Q(found->second.name));
				games.erase(found);
				for (SocketId socket : waiting)
				{
					auto joiner = clients.find(socket);
					if (joiner != clients.end())
					{
						Line(joiner->second, "/playc " + Q(name) + " \"\" " + AddressText(joiner->second.address) +
												 " " + Q(LobbyNullGuidText));
					}
				}
				return;
			}
			// Set before the joiners are answered, because AnswerJoin sends this GUID. Later
			// "/playc" lines are answered directly.
			found->second.guid = guid;
			const std::vector<SocketId> waiting = std::move(found->second.waiting);
			found->second.waiting.clear();
			for (SocketId socket : waiting)
			{
				auto joiner = clients.find(socket);
				if (joiner != clients.end())
				{
					AnswerJoin(joiner->second, found->second);
				}
			}
			return;
		}
		// The name is taken: the reply gives the existing game's host and GUID, and nothing is
		// changed.
		if (found != games.end())
		{
			auto host = clients.find(found->second.host);
			Line(client, "/plays " + Q(name) + " \"\" " +
							 AddressText(host == clients.end() ? 0 : host->second.address) + " " +
							 Q(found->second.guid));
			return;
		}
		SGame& game = games[Lower(name)];
		game.name = name;
		game.password = second;
		game.guid = LobbyNullGuidText;
		game.host = client.socket;
		Line(client, "/plays " + Q(name) + " " + Q(second) + " " + AddressText(client.address) + " " + Q(game.guid));
		ToAll("$game " + Q(name) + " " + client.account);
	}
};

CLobbyServer::CLobbyServer(const SLobbyServerConfig& config) : state(std::make_unique<SState>())
{
	state->config = config;
}

// Defined here because the unique_ptr can only destroy SState where that type is complete.
CLobbyServer::~CLobbyServer() = default;

// False if the address cannot be listened on or accept events cannot be requested.
bool CLobbyServer::Start()
{
	state->listener = state->sockets.Listen(state->config.address, state->config.port);
	return state->listener != InvalidSocket && state->sockets.Select(state->listener, FD_ACCEPT);
}

// Asks the listening socket, not the configuration, so Start has to come first.
u16 CLobbyServer::Port() const
{
	return state->sockets.LocalPort(state->listener);
}

// Counts connections, including those not logged on yet.
size_t CLobbyServer::Clients() const
{
	return state->clients.size();
}

// One pass, waiting up to waitMs for events. Limited shares of bytes and lines keep one busy
// client from holding up the others.
void CLobbyServer::Pump(i32 waitMs)
{
	++state->pass;
	// Lines that wait from the last pass are served now, without waiting for more traffic.
	const bool waiting = std::any_of(state->clients.begin(), state->clients.end(),
									 [](const auto& entry) { return entry.second.linesWaiting; });
	std::vector<SSocketEvent> events;
	state->sockets.Poll(waiting ? 0 : waitMs, events);
	for (const SSocketEvent& event : events)
	{
		if (event.socket == state->listener)
		{
			state->Accept();
			continue;
		}
		// Looked up anew for each event, since an earlier one in the same batch may have removed
		// the client.
		auto found = state->clients.find(event.socket);
		if (found == state->clients.end())
		{
			continue;
		}
		if (!event.success || event.event == FD_CLOSE)
		{
			state->Remove(event.socket);
		}
		else if (event.event == FD_READ)
		{
			state->Read(found->second);
		}
		else if (event.event == FD_WRITE)
		{
			state->Flush(found->second);
		}
	}
	// Clients with waiting lines but no read event in this pass. Their sockets are gathered first
	// because ServeLines can erase from the map being walked.
	std::vector<SocketId> unserved;
	for (const auto& [socket, client] : state->clients)
	{
		if (client.linesWaiting && client.servedPass != state->pass)
		{
			unserved.push_back(socket);
		}
	}
	for (SocketId socket : unserved)
	{
		auto found = state->clients.find(socket);
		if (found != state->clients.end())
		{
			found->second.servedPass = state->pass;
			(void)state->ServeLines(found->second);
		}
	}
	std::vector<SocketId> doomed;
	// The time runs from the connection, not from the last traffic: with a limit of 10000 ms, a
	// client that connected 12 seconds ago and has not logged on is closed.
	const auto silentSince = std::chrono::steady_clock::now() - std::chrono::milliseconds(state->config.logOnTimeoutMs);
	for (const auto& [socket, client] : state->clients)
	{
		if (client.doomed || (client.state != eLines && client.connected < silentSince))
		{
			doomed.push_back(socket);
		}
	}
	// Remove sends notices that may doom further clients; those are closed in the next pass.
	for (SocketId socket : doomed)
	{
		state->Remove(socket);
	}
}

void CLobbyServer::Disconnect(const std::string& account)
{
	if (SState::SClient* client = state->ByAccount(account))
	{
		state->Remove(client->socket);
	}
}

// Queues the bytes as they are to the logged-on clients. Unlike Line it adds no final zero, so the
// caller has to include one to complete a line.
void CLobbyServer::SendRaw(const std::string& bytes)
{
	for (auto& [socket, client] : state->clients)
	{
		if (client.state == eLines)
		{
			state->Queue(client, std::vector<u8>(bytes.begin(), bytes.end()));
		}
	}
}
