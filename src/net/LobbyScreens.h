/** @file
 * The lobby's front-end screens on the GUI toolkit: the searching screen (`DIALOG8A`), the login screen
 * (`DIALOG8B`), the lobby screen (`DIALOG8C`) and the profile dialog (resource 15533), each built from its dialog
 * template in the program's resources, and the CLobbyFrontEnd that the lobby client reports to.
 *
 * The screens close themselves the way the front end's common screen callback does: a command whose id is at most
 * 0x1FF, which the screen's own callback lets through, closes the screen and shows the screen of that code next.
 * Searching, login and lobby are shown here; any other code (the connection screen, the set-up screens) is only
 * recorded in CurrentScreen for the program's shell, which shows it.
 *
 * Secrets: the password fields are password-style edit boxes (drawn masked, never copied to the clipboard); their
 * text goes into the log-on frame and nowhere else, and both fields are emptied once it is sent.
 *
 * Threading: the user-interface thread only. One CLobbyScreens exists at a time (the callbacks find it through
 * LobbyScreens).
 */
#pragma once

#include "net/LobbyFrontEnd.h"

#include <functional>
#include <string>
#include <vector>

class CDialog;
class CLobbyClient;

/** Control ids of the login screen. */
enum : i32
{
	eLoginName = 1380,
	eLoginPassword = 1242,
	eLoginPasswordAgain = 1243,
	eLoginNewAccount = 1381,
	eLoginExistingAccount = 1382,
	eLoginButton = 12393,
	eLoginSimilarList = 1379,
	eLoginSimilarCaption = 1378,
	eLoginEmail = 1405,
	eLoginLocation = 1406,
	eLoginAge = 1407,
	eLoginGender = 1408,
	eLoginDescription = 1409,
};

/** Control ids of the lobby screen. */
enum : i32
{
	eLobbyTitle = 1391,
	eLobbyTextList = 1372,
	eLobbyInput = 1383,
	eLobbyKindSelector = 1392,
	eLobbyNameList = 1395,
	eLobbyWhisper = 1386,
	eLobbyChannelButton = 1384,
	eLobbyCreate = 1233,
	eLobbyJoin = 1301,
};

/** Control ids of the profile dialog. */
enum : i32
{
	eProfileUser = 1380,
	eProfileSecond = 1205,
	eProfilePlayed = 1399,
	eProfileVictories = 1400,
	eProfileDefeats = 1401,
	eProfileLastPlayed = 1402,
	eProfileDisconnections = 1403,
	eProfileRank = 1404,
	eProfileUpdate = 1418,
	eProfileClose = 1417,
	eProfileCloseOther = 1419,
};

/** The profile dialog's resource id. */
constexpr u16 LobbyProfileResource = 15533;
/** The lobby screen's text list keeps this many rows; the oldest goes first. */
constexpr i32 LobbyTextRows = 256;
/** The longest password read from a password field. */
constexpr i32 LobbyPasswordMaximum = 260;

class CLobbyScreens : public CLobbyFrontEnd
{
public:
	CLobbyScreens();
	~CLobbyScreens() override;
	CLobbyScreens(const CLobbyScreens&) = delete;
	CLobbyScreens& operator=(const CLobbyScreens&) = delete;

	/**
	 * The client whose lines the screens send; set before the first screen is shown, and set to null before that
	 * client goes (an open message box stops answering into it).
	 */
	void Attach(CLobbyClient* lobbyClient);
	/** Builds searching (10), login (11) or lobby (12) from its template and runs it. 0 when it cannot be made. */
	i32 ShowScreen(i32 screenNumber);
	/** The running screen's dialog, or null (another screen, or none). */
	CDialog* ScreenDialog() const { return dialog; }
	/** The running profile dialog, or null. */
	CDialog* ProfileDialog() const { return profileDialog; }
	/** Releases the dialogs closed since the last call (a dialog is never freed inside its own callback). */
	void Tick();
	/**
	 * A screen that the program's front end built and runs: from its init on, @p shown is searching, login or lobby
	 * screen @p screenNumber here. The front end closes it and shows the next screen itself (a front end that runs
	 * the screens overrides CurrentScreen and CloseScreen).
	 */
	void Adopt(CDialog* shown, i32 screenNumber);
	/** @p closed is closing or no longer shown: it is forgotten here (released at Tick), with the profile dialog. */
	void Disown(CDialog* closed);

	// CLobbyFrontEnd.
	i32 CurrentScreen() override;
	void CloseScreen(i32 result) override;
	bool NetworkGameRunning() override;
	void AddLobbyTextLine(const std::string& text) override;
	void ShowLobbyText(const char* key, const std::vector<std::string>& args) override;
	void SetLobbyTitle(const std::string& channel) override;
	int UpdateLobbyRow(ELobbyListKind kind, const std::string& name, bool hadOld, bool hasNew) override;
	void ShowLobbyMessageBox(const std::string& text) override;
	void ShowSimilarNames(bool show, const std::vector<std::string>& names) override;
	void EnableLoginControls() override;
	std::string AccountName() override { return account; }
	void StoreAccountName(const std::string& name) override { account = name; }
	void OpenProfile(const SLobbyProfile& profile) override;
	int OpenLobbyGameSession(const std::string& game, const std::string& password, u32 address,
							 const std::string& guid) override;

	/** The profile's lobby account name. */
	std::string account;
	/** Opens a lobby game's network session in place of LobbyGameHooks (tests). Null: the hooks open it. */
	std::function<int(const std::string&, const std::string&, u32, const std::string&)> openSession;
	/** Plays the interface click that refuses a typed character; the sound system sets it. Null: silent. */
	std::function<void()> refusalSound;

	// The screens' steps, called by their callbacks.
	i32 OnLoginMessage(u32 type, i32 id, u32 parameter);
	i32 OnLobbyMessage(u32 type, i32 id, u32 parameter);
	i32 OnSearchMessage(u32 type);
	i32 OnProfileMessage(u32 type, i32 id);

private:
	void Retire(CDialog*& which, i32 result);
	void DropMessageBox();
	void ShowNewAccountControls(bool show);
	void LogOn();
	void FillKindList();
	void OnNameSelected();
	std::string ControlText(i32 id) const;
	void SetText(i32 id, const std::string& text);
	std::string SelectedName() const;
	void FillProfile();
	void SendProfileUpdate();

	CLobbyClient* client = nullptr;
	i32 screen = -1;
	CDialog* dialog = nullptr;
	CDialog* profileDialog = nullptr;
	CDialog* messageBox = nullptr; ///< the last message box shown, while it answers into the client
	std::vector<CDialog*> retired;
	ELobbyListKind shownKind = eLobbyUsers;
	SLobbyProfile profile;
};

/** The screens the callbacks report to; null when none exist. */
extern CLobbyScreens* LobbyScreens;

/** The callbacks (dialog, type, id, parameter) of the four windows. */
i32 LobbySearchProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 LobbyLoginProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 LobbyDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 LobbyProfileProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
