/** @file
 * What the lobby client needs of the front-end screens: which screen is shown, closing it, the lobby screen's text
 * and name lists, the login screen's controls, message boxes, the profile dialog and the start of a lobby game's
 * session. The program's screens implement it; tests put a recording one in its place.
 *
 * Threading: called on the user-interface thread only, from inside CLobbyClient's calls.
 */
#pragma once

#include "net/LobbyLists.h"

#include <string>
#include <vector>

/** Front-end screen numbers that the lobby client tells apart. */
enum : i32
{
	eScreenConnection = 4,
	eScreenHostSetup = 6,
	eScreenClientSetup = 7,
	eScreenSearching = 10,
	eScreenLogin = 11,
	eScreenLobby = 12,
};

/** A user's profile as a "whois" line gives it. */
struct SLobbyProfile
{
	std::string name, second, email, location;
	u8 age = 0, gender = 0;
	std::string description;
	i32 lastPlayed = 0, victories = 0, defeats = 0, disconnections = 0, rank = 0;
};

class CLobbyFrontEnd
{
public:
	virtual ~CLobbyFrontEnd() = default;
	/** The current front-end screen's number (the low five bits of its code); -1 when none is visible. */
	virtual i32 CurrentScreen() = 0;
	/** Closes the current screen; the shell shows screen @p result next. */
	virtual void CloseScreen(i32 result) = 0;
	/** A game (set-up screen or running) is in progress: a lost connection does not return to the connection screen. */
	virtual bool NetworkGameRunning() = 0;

	/** The lobby screen's text list: one line, shown as text (never as tags). */
	virtual void AddLobbyTextLine(const std::string& text) = 0;
	/** Formats the translation of @p key with @p args and passes it to AddLobbyTextLine. */
	virtual void ShowLobbyText(const char* key, const std::vector<std::string>& args) = 0;
	/** The lobby screen's title (its channel). */
	virtual void SetLobbyTitle(const std::string& channel) = 0;
	/**
	 * Mirrors a change of one list into the lobby screen's name list: no old record and a new one appends a row, an old
	 * record and none deletes the first row beginning with the name, neither empties the list (users only). Answers 0
	 * when the lobby screen is not shown.
	 */
	virtual int UpdateLobbyRow(ELobbyListKind kind, const std::string& name, bool hadOld, bool hasNew) = 0;

	/** A server's refusal or login problem: the translated text in a message box. */
	virtual void ShowLobbyMessageBox(const std::string& text) = 0;
	/** The login screen's similar-names list: shown with @p names, or hidden. */
	virtual void ShowSimilarNames(bool show, const std::vector<std::string>& names) = 0;
	/** Enables the login screen's fields and its Login button again after a refused login. */
	virtual void EnableLoginControls() = 0;

	/** The own lobby account name (the profile's); empty when none. */
	virtual std::string AccountName() = 0;
	/** Keeps @p name as the profile's lobby account name. Never the password. */
	virtual void StoreAccountName(const std::string& name) = 0;

	/** Opens the profile dialog (modal). */
	virtual void OpenProfile(const SLobbyProfile& profile) = 0;
	/**
	 * Opens the network session of a lobby game: the host's when @p address is this machine's, else joins the host at
	 * @p address. Answers 0 on failure.
	 */
	virtual int OpenLobbyGameSession(const std::string& game, const std::string& password, u32 address,
									 const std::string& guid) = 0;
};

class CLobbyClient;

/**
 * The network side of a lobby game, installed by the front end: @c open does what
 * CLobbyFrontEnd::OpenLobbyGameSession asks (for the screens of @p frontEnd, the lobby of @p client); @c step is the
 * lobby screen's step, once a frame, while a lobby game's session is still being created (session state 2) or
 * looked for and joined (3). Null: lobby games cannot be opened.
 */
struct SLobbyGameHooks
{
	int (*open)(CLobbyFrontEnd& frontEnd, CLobbyClient& client, const std::string& game, const std::string& password,
				u32 address, const std::string& guid) = nullptr;
	void (*step)(CLobbyFrontEnd& frontEnd, CLobbyClient& client) = nullptr;
};
extern SLobbyGameHooks LobbyGameHooks;
