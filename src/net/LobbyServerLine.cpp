// The lobby client's line protocol: the server's lines, the lines the screens send, and the three lobby lists.

#include "base/Guid.h"
#include "net/LobbyClient.h"
#include "net/LobbyText.h"
#include "net/NetworkFlags.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
// Encoding turns a '"' inside the text into a '%' pair, so the closing quote added here is the
// only one a reader can take as the argument's end. Empty text still yields a pair of quotes,
// which keeps its place among the arguments.
std::string Quoted(const std::string& text)
{
	std::string quoted(1, '"');
	quoted += EncodeLobbyText(text);
	quoted += '"';
	return quoted;
}

/** The keywords of command lines, in the order they are tried. */
const char* const LobbyCommandKeywords[] = {"join", "send", "msg", "msgc", "plays", "playc", "whois", "error"};
/** The keywords of list lines, in ELobbyListKind order. */
const char* const LobbyListKeywords[] = {"user", "channel", "game"};

std::vector<std::string> SplitEntries(const std::string& text)
{
	std::vector<std::string> entries;
	size_t start = 0;
	for (;;)
	{
		const size_t end = text.find(';', start);
		entries.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
		{
			return entries;
		}
		start = end + 1;
	}
}
} // namespace

void CLobbyClient::SetUser(const std::string& name, const LobbyUserInfo& info)
{
	// Asked before Insert, since afterwards the name is found either way and the front end could
	// not tell a new row from a changed one.
	const bool had = users.Lookup(name.c_str()) != nullptr;
	users.Insert(CCountedString(name.c_str()), info);
	frontEnd.UpdateLobbyRow(eLobbyUsers, name, had, true);
}

void CLobbyClient::SetChannel(const std::string& name, const LobbyChannelInfo& info)
{
	const bool had = channels.Lookup(name.c_str()) != nullptr;
	channels.Insert(CCountedString(name.c_str()), info);
	frontEnd.UpdateLobbyRow(eLobbyChannels, name, had, true);
}

void CLobbyClient::SetGame(const std::string& name, const LobbyGameInfo& info)
{
	const bool had = games.Lookup(name.c_str()) != nullptr;
	games.Insert(CCountedString(name.c_str()), info);
	frontEnd.UpdateLobbyRow(eLobbyGames, name, had, true);
}

// Adds a bare entry for a name met in a message. A user already listed is left alone, so details
// from a list line are not overwritten with defaults.
void CLobbyClient::SeenUser(const std::string& name)
{
	if (!name.empty() && !users.Lookup(name.c_str()))
	{
		SetUser(name, LobbyUserInfo());
	}
}

void CLobbyClient::ChangeChannelCount(i32 change)
{
	// The server's number comes from the wire: an unknown count stays unknown, and a joining or leaving user moves
	// a known one without running past either end.
	LobbyChannelInfo* channel = channels.Lookup(CurrentLobbyChannel.c_str());
	if (!channel || channel->userCount < 0)
	{
		return;
	}
	// The sum is made in 64 bits so that the clamp sees the true value: 0 with -1 stays 0, and the
	// largest i32 with +1 stays there instead of overflowing.
	const i64 moved = static_cast<i64>(channel->userCount) + change;
	channel->userCount = static_cast<i32>(std::clamp<i64>(moved, 0, std::numeric_limits<i32>::max()));
}

void CLobbyClient::ResetLobbyLists()
{
	users.RemoveAll();
	channels.RemoveAll();
	games.RemoveAll();
}

void CLobbyClient::OnLobbyScreenOpened()
{
	CurrentLobbyChannel = "OrvaleNet";
	SetChannel(CurrentLobbyChannel, LobbyChannelInfo());
	const std::string account = frontEnd.AccountName();
	if (!account.empty())
	{
		SetUser(account, LobbyUserInfo());
	}
}

// Sorts a line by its first characters: '$' adds to a list and '&' removes, a '/' before either
// also announces users, any other '/' line is a command, and the rest is shown as text. Lines that
// come while another screen is up are dropped, list changes included.
void CLobbyClient::LobbyServerLine(const std::string& line)
{
	if (frontEnd.CurrentScreen() != eScreenLobby)
	{
		return;
	}
	if (line.size() >= 2 && line[0] == '/' && (line[1] == '$' || line[1] == '&'))
	{
		ListLine(line, 2, true, line[1] == '&');
	}
	else if (!line.empty() && line[0] == '/')
	{
		CommandLine(line);
	}
	else if (!line.empty() && (line[0] == '$' || line[0] == '&'))
	{
		ListLine(line, 1, false, line[0] == '&');
	}
	else
	{
		frontEnd.AddLobbyTextLine(line);
	}
}

// The prefix is the offset of the list keyword: 2 after "/$", 1 after "$". The keyword's index
// serves as the ELobbyListKind, one line may carry several entries separated by ';', and a line
// with no known keyword is ignored.
void CLobbyClient::ListLine(const std::string& line, size_t prefix, bool announce, bool removal)
{
	std::string rest;
	i32 kind = -1;
	for (i32 i = 0; i < 3 && kind < 0; ++i)
	{
		if (MatchLobbyKeyword(line, prefix, LobbyListKeywords[i], rest))
		{
			kind = i;
		}
	}
	if (kind < 0)
	{
		return;
	}
	for (std::string entry : SplitEntries(rest))
	{
		// An empty entry (a line ending in ';', or ";;") names nobody: it neither adds a nameless row nor counts as
		// a user leaving.
		std::string probe = entry;
		if (NextLobbyToken(probe, true).empty())
		{
			continue;
		}
		if (removal)
		{
			const std::string name = NextLobbyToken(entry, true);
			const bool removed = kind == eLobbyUsers      ? users.Remove(name.c_str()) != 0
								 : kind == eLobbyChannels ? channels.Remove(name.c_str()) != 0
														  : games.Remove(name.c_str()) != 0;
			if (removed)
			{
				frontEnd.UpdateLobbyRow(static_cast<ELobbyListKind>(kind), name, true, false);
			}
			// The announcement and the count do not depend on removed: they follow the server's
			// word even when the name was not listed here.
			if (announce && kind == eLobbyUsers)
			{
				frontEnd.ShowLobbyText("translateBNUser_sLeftChannel", {name});
				ChangeChannelCount(-1);
			}
			continue;
		}
		// Each NextLobbyToken call cuts its argument off the entry, so the reads below must keep
		// the order of the line. Fields missing at the end come back empty, and numbers then read
		// as 0.
		const std::string name = NextLobbyToken(entry, false);
		if (kind == eLobbyUsers)
		{
			LobbyUserInfo info;
			info.listed = 1;
			for (i32& number : info.numbers)
			{
				number = LobbyNumber(NextLobbyToken(entry, false));
			}
			info.text = NextLobbyToken(entry, true).c_str();
			SetUser(name, info);
			if (announce)
			{
				frontEnd.ShowLobbyText("translateBNUser_sEnterChannel", {name});
				ChangeChannelCount(1);
			}
		}
		else if (kind == eLobbyChannels)
		{
			LobbyChannelInfo info;
			info.listed = 1;
			info.userCount = LobbyNumber(NextLobbyToken(entry, false));
			info.owner = NextLobbyToken(entry, true).c_str();
			SetChannel(name, info);
		}
		else
		{
			LobbyGameInfo info;
			info.listed = 1;
			info.text = NextLobbyToken(entry, true).c_str();
			SetGame(name, info);
		}
	}
}

// Finds the keyword, then takes the arguments off args one by one in the order the line holds
// them. A line with an unknown keyword is dropped without notice.
void CLobbyClient::CommandLine(const std::string& line)
{
	std::string args;
	const char* keyword = nullptr;
	for (const char* candidate : LobbyCommandKeywords)
	{
		// A blank or the end must follow the keyword, so "msg" does not catch a "msgc" line
		// although it is tried first.
		if (MatchLobbyKeyword(line, 1, candidate, args))
		{
			keyword = candidate;
			break;
		}
	}
	if (!keyword)
	{
		return;
	}
	const std::string command = keyword;
	if (command == "join")
	{
		const std::string channel = NextLobbyToken(args, false);
		LobbyChannelInfo info;
		info.listed = 1;
		info.userCount = LobbyNumber(NextLobbyToken(args, false));
		info.owner = NextLobbyToken(args, true).c_str();
		if (!channel.empty())
		{
			SetChannel(channel, info);
		}
		const std::string account = frontEnd.AccountName();
		frontEnd.ShowLobbyText("translateBNOwnerEnterChannel", {account});
		CurrentLobbyChannel = channel;
		frontEnd.SetLobbyTitle(channel);
		// The old channel's users go at a join, and the empty name below stands for no single row.
		// SeenUser has to follow RemoveAll, or the player's own entry would be wiped with the
		// others.
		users.RemoveAll();
		frontEnd.UpdateLobbyRow(eLobbyUsers, std::string(), false, false);
		SeenUser(account);
	}
	else if (command == "send")
	{
		const std::string user = NextLobbyToken(args, false);
		const std::string text = NextLobbyToken(args, true);
		frontEnd.ShowLobbyText("translateBNUser_sSendMessage_s", {user, text});
		SeenUser(user);
	}
	else if (command == "msg")
	{
		// Two forms: "/msg #den bob hi" has target "#den", sender "bob" and text "hi", while "/msg
		// bob hi" has no target and "bob" as sender. Only the '#' or '$' in front tells them
		// apart.
		std::string target = NextLobbyToken(args, false);
		std::string sender;
		if (!target.empty() && (target[0] == '#' || target[0] == '$'))
		{
			sender = NextLobbyToken(args, false);
		}
		else
		{
			sender = target;
			target.clear();
		}
		const std::string text = NextLobbyToken(args, true);
		frontEnd.ShowLobbyText("translateBNUser_sWhisperMessageFrom_s", {sender, text});
		SeenUser(sender);
		// A channel or game named by the message is added with default details when unknown; the
		// Lookup keeps a known entry's details. The + 1 and substr(1) drop the prefix, which is
		// not part of the stored name.
		if (!target.empty() && target[0] == '#' && !channels.Lookup(target.c_str() + 1))
		{
			SetChannel(target.substr(1), LobbyChannelInfo());
		}
		else if (!target.empty() && target[0] == '$' && !games.Lookup(target.c_str() + 1))
		{
			SetGame(target.substr(1), LobbyGameInfo());
		}
	}
	else if (command == "msgc")
	{
		const std::string target = NextLobbyToken(args, false);
		const std::string text = NextLobbyToken(args, true);
		frontEnd.ShowLobbyText("translateBNUser_sWhisperMessageTo_s", {target, text});
		if (!target.empty() && target[0] != '#' && target[0] != '$')
		{
			SeenUser(target);
		}
	}
	else if (command == "plays" || command == "playc")
	{
		const std::string game = NextLobbyToken(args, false);
		const std::string password = NextLobbyToken(args, false);
		const u32 address = LobbyUnsigned(NextLobbyToken(args, false));
		const std::string guidText = NextLobbyToken(args, false);
		GUID guid = {};
		TextToGuid(guid, guidText.c_str());
		if (command == "plays")
		{
			if (address != LobbyAddress)
			{
				frontEnd.ShowLobbyText("translateGame_salreadyexist", {game});
			}
			else if (!frontEnd.OpenLobbyGameSession(game, password, address, guidText))
			{
				frontEnd.ShowLobbyText("translateCannotCreateGame_s", {game});
				SendGameSession(game, LobbyNullGuidText);
			}
		}
		else if (address == LobbyAddress)
		{
			frontEnd.ShowLobbyText("translateGame_snotexist", {game});
			SendLobbyLine("/nop");
		}
		else if (address == 0)
		{
			// Address 0 is tested before the GUID, since a refusal that also carries a null GUID
			// would otherwise be asked again below instead of being shown.
			frontEnd.ShowLobbyText("translateInvalidPasswordForGame_s", {game});
		}
		else if (IsNullGuid(guid))
		{
			// An address with a null GUID: the same request is sent once more, and again for each
			// such answer, until a line brings a GUID or another outcome.
			SendLobbyLine("/playc " + Quoted(game) + " " + Quoted(password));
		}
		else if (!frontEnd.OpenLobbyGameSession(game, password, address, guidText))
		{
			frontEnd.ShowLobbyText("translateCannotJoinGame_s", {game});
		}
	}
	else if (command == "whois")
	{
		SLobbyProfile profile;
		profile.name = NextLobbyToken(args, false);
		profile.second = NextLobbyToken(args, false);
		profile.email = NextLobbyToken(args, false);
		profile.location = NextLobbyToken(args, false);
		// The cast keeps the low eight bits: 300 would become 44.
		profile.age = static_cast<u8>(LobbyNumber(NextLobbyToken(args, false)));
		profile.gender = static_cast<u8>(LobbyNumber(NextLobbyToken(args, false)));
		profile.description = NextLobbyToken(args, false);
		for (i32* number :
			 {&profile.lastPlayed, &profile.victories, &profile.defeats, &profile.disconnections, &profile.rank})
		{
			*number = LobbyNumber(NextLobbyToken(args, false));
		}
		frontEnd.OpenProfile(profile);
	}
}

// The '#' or '$' goes inside the quotes, so prefix and name arrive as one argument, the form
// CommandLine tests for in a "msg" line. The text follows as it is, unencoded.
int CLobbyClient::SendWhisper(ELobbyListKind kind, const std::string& name, const std::string& text)
{
	const char* prefix = kind == eLobbyChannels ? "#" : kind == eLobbyGames ? "$" : "";
	return SendLobbyLine("/msg \"" + std::string(prefix) + EncodeLobbyText(name) + "\" " + text);
}

int CLobbyClient::SendJoinChannel(const std::string& channel)
{
	return SendLobbyLine("/join " + Quoted(channel));
}

int CLobbyClient::SendCreateGame(const std::string& game)
{
	return SendLobbyLine("/plays " + Quoted(game) + " \"\"");
}

int CLobbyClient::SendJoinGame(const std::string& game)
{
	return SendLobbyLine("/playc " + Quoted(game) + " \"\"");
}

int CLobbyClient::SendWhois(const std::string& user)
{
	return SendLobbyLine("/whois " + Quoted(user));
}

int CLobbyClient::SendProfileUpdate(const SLobbyProfile& profile)
{
	char numbers[32];
	std::snprintf(numbers, sizeof numbers, "\"%02i\" \"%02i\"", profile.age, profile.gender);
	return SendLobbyLine("/update " + Quoted(profile.name) + " " + Quoted(profile.email) + " " +
						 Quoted(profile.location) + " " + numbers + " " + Quoted(profile.description));
}

int CLobbyClient::SendGameSession(const std::string& game, const std::string& guid)
{
	char address[16];
	// Twelve characters and the end mark fit the 16 bytes: 0x1234 gives "0x00001234" with its
	// quotes. LobbyUnsigned can read that form back through the 0x prefix.
	std::snprintf(address, sizeof address, "\"0x%08x\"", LobbyAddress);
	return SendLobbyLine("/plays " + Quoted(game) + " " + address + " " + Quoted(guid));
}

namespace
{
std::string GameReportLine(char kind, const std::string& session, const std::string& password, const std::string& guid)
{
	return std::string("/play") + kind + " " + Quoted(session) + " " + Quoted(password) + " " + Quoted(guid);
}
} // namespace

// All three strings change under one lock, so PostGameReport cannot build a line from the parts of
// two sessions.
void CLobbyClient::SetLobbyGameSession(const std::string& session, const std::string& password, const std::string& guid)
{
	std::lock_guard<std::mutex> guard(postedLock);
	gameSession[0] = session;
	gameSession[1] = password;
	gameSession[2] = guid;
}

// Answers 0 and posts nothing unless the flags mark a lobby game whose session is in the host-game
// or client-game state. The kind becomes the letter behind "/play": 'v' gives "/playv".
int CLobbyClient::PostGameReport(char kind)
{
	const u32 flags = NetworkFlags;
	const u32 state = flags & eSessionStateMask;
	if (!(flags & eNetworkLobbyGame) || (state != eSessionHostGame && state != eSessionClientGame))
	{
		return 0;
	}
	std::string line;
	{
		// The inner block ends the lock before PostLobbyLine runs, so postedLock is held only
		// while the line is built.
		std::lock_guard<std::mutex> guard(postedLock);
		line = GameReportLine(kind, gameSession[0], gameSession[1], gameSession[2]);
	}
	PostLobbyLine(line);
	return 1;
}

int CLobbyClient::ReportLobbyGameResult(int victory)
{
	return PostGameReport(victory ? 'v' : 'd');
}

int CLobbyClient::ReportLobbyGameInterim()
{
	return PostGameReport('i');
}
