/** @file
 * The session list of the network front end (screen 0x85, dialog `DIALOG85`): the sessions that the host named on
 * the connection screen offers, found by asking it every frame; a new session created under a name and an optional
 * password; a listed session joined. Creating leads to the host's set-up screen (0x86), joining to the client's
 * (0x87); the network game made stays in the game slot for them.
 *
 * Session names carry a state character before the visible name, written by the host's set-up screen: only sessions
 * marked open for joining ('1') are listed, and the marker is never shown. A session whose game has started is not
 * listed, but a line under the rows names it and says that it takes no more players. Passwords are checked by the host;
 * the list never learns them.
 *
 * Threading: the user-interface thread only. The program has one list (SessionList); tests make several, each with
 * its own game slot, in one process.
 */
#pragma once

#include "gui/Dialog.h"
#include "net/NetConnections.h"
#include "net/NetSession.h"
#include "platform/Net.h"

#include <memory>
#include <string>
#include <vector>

class CNetworkGame;

/** Control ids of the session list. */
enum : i32
{
	eSessionRows = 1235,
	eSessionName = 1234,
	eSessionPassword = 1205,
	eSessionCreate = 134,
	eSessionJoin = 135,
	eSessionBack = 132,
	eSessionStartedLine = 1237, ///< names a session heard whose game has started
};

/** Session-name markers. */
enum : u8
{
	eMarkerCreated = '0', ///< made by the session list, not yet open
	eMarkerOpen = '1',    ///< open for joining: listed
	eMarkerClosed = '3',  ///< no longer open
	eMarkerGone = 8,      ///< no longer open
	eMarkerLobbyHost = 'A',
	eMarkerLobbyClient = 'B',
};

/** A session not heard of for more than this many frames leaves the list. */
constexpr u32 SessionAgeLimit = 100;
/** The players a created session takes. */
constexpr u32 SessionMaxPlayers = 15;
/** The longest name and password read from the fields. */
constexpr size_t SessionNameLimit = 259;
constexpr size_t SessionPasswordLimit = 260;

/** The session name as it travels: @p marker and @p visible, encoded. */
std::string EncodeSessionName(u8 marker, const std::string& visible);
/** Splits a travelling session name into its marker (0 for an empty name) and the visible name, which is cut at the
 * first zero and has every control character made a space. */
u8 DecodeSessionName(const std::string& encoded, std::string& visible);

class CSessionList
{
public:
	/** A list whose network game goes into @p gameSlot, opened over @p connection (both outlive the list). */
	CSessionList(std::unique_ptr<CNetworkGame>& gameSlot, const SConnectionSettings& connection);
	~CSessionList();
	CSessionList(const CSessionList&) = delete;
	CSessionList& operator=(const CSessionList&) = delete;

	/** The screen's callback: 0 ends the message here, non-zero lets the front end go on. */
	i32 OnMessage(CDialog* dialog, u32 type, i32 id, u32 parameter);
	/** One session that the host reported. */
	void SessionFound(CDialog* dialog, const SNetSessionDesc& desc);

	/** The request state: 0 idle (listing), 2 a join waiting for the host's answer. */
	[[nodiscard]] u32 State() const { return state; }
	/** The visible names of the listed sessions, in table order. */
	[[nodiscard]] std::vector<std::string> ListedNames() const;

	/** The local player's name in the session. */
	std::string playerName = "Player";
	/** The name typed for a new session (empty after a join); the set-up screens show it. */
	std::string sessionName;
	/** The last message shown (a translated text); tests read it. */
	std::string lastMessage;
	/**
	 * Makes @p result the result of the screen that could not open (the front end adds the screen group's bits).
	 * Set by the front end; null: the screen just does not open.
	 */
	void (*redirectClose)(i32 result) = nullptr;

private:
	struct SEntry
	{
		SNetSessionDesc desc;
		u32 seen = 0; ///< frame number
	};
	i32 Open(CDialog* dialog, bool create);
	i32 OnTimer(CDialog* dialog);
	/** The table index of listed row @p row, or -1. */
	i32 EntryOfRow(i32 row) const;
	/** The number of listed entries before table index @p index. */
	i32 ListedBefore(size_t index) const;
	void ShowWrongPassword();
	/** The host refused the join for another program version or other data: the message names what differs. */
	void ShowDifferentGame();
	/** The line under the rows: a session heard whose game has started (so it is not listed) and why it cannot be
	 * joined; empty while there is none. */
	void ShowStartedSessions(CDialog* dialog) const;

	std::unique_ptr<CNetworkGame>& game;
	const SConnectionSettings& connection;
	std::vector<SEntry> table;
	u32 state = 0;
	u32 frame = 0;
	u8 joinInstance[16] = {};
	std::string password; ///< the password of the request under way; emptied once it is answered
};

/** The program's session list, over the program's network game and the connection screen's choice. */
extern CSessionList* SessionList;
/** The callback that the front end calls for screen 5. */
i32 SessionListProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/**
 * Connects the network front end to the program: the connection screen (4) and the session list (5) become front-end
 * screens, the session list opens the connection screen's choice into the program's network game, lobby games open
 * their sessions through LobbyGameSession, and the players take the profile's name. @p lobby: the program's lobby
 * client (StartProgramLobby), whose screens become front-end screens 10 to 12; or null (no lobby item, no lobby
 * screens).
 */
class CLobbyClient;
void InstallNetworkScreens(CLobbyClient* lobby);
