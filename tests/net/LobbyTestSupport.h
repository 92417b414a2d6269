/** @file
 * What the lobby tests share: a front end that records what the client shows, pumping several parties until a
 * condition holds, and a scripted server peer for hostile or exact-byte cases.
 */
#pragma once

#include "net/LobbyClient.h"

#include <functional>
#include <string>
#include <vector>

/** A front end that records; the current screen follows CloseScreen, as the shell would show the next screen. */
class CRecordingLobbyFrontEnd : public CLobbyFrontEnd
{
public:
	i32 screen = eScreenSearching;
	bool gameRunning = false;
	std::string account;
	std::vector<i32> closed;
	std::vector<std::string> textLines; ///< AddLobbyTextLine
	std::vector<std::string> shown;     ///< ShowLobbyText as "key|arg|arg"
	std::vector<std::string> boxes;     ///< message boxes
	std::vector<std::string> similar;   ///< the last similar-names list shown
	std::vector<std::string> rows[3];   ///< the name list of each kind, as if each were shown
	std::vector<SLobbyProfile> profiles;
	std::string title;
	int loginEnabled = 0;
	std::function<int(const std::string&, const std::string&, u32, const std::string&)> openSession;

	i32 CurrentScreen() override { return screen; }
	void CloseScreen(i32 result) override;
	bool NetworkGameRunning() override { return gameRunning; }
	void AddLobbyTextLine(const std::string& text) override { textLines.push_back(text); }
	void ShowLobbyText(const char* key, const std::vector<std::string>& args) override;
	void SetLobbyTitle(const std::string& channel) override { title = channel; }
	int UpdateLobbyRow(ELobbyListKind kind, const std::string& name, bool hadOld, bool hasNew) override;
	void ShowLobbyMessageBox(const std::string& text) override { boxes.push_back(text); }
	void ShowSimilarNames(bool show, const std::vector<std::string>& names) override;
	void EnableLoginControls() override { ++loginEnabled; }
	std::string AccountName() override { return account; }
	void StoreAccountName(const std::string& name) override { account = name; }
	void OpenProfile(const SLobbyProfile& profile) override { profiles.push_back(profile); }
	int OpenLobbyGameSession(const std::string& game, const std::string& password, u32 address,
							 const std::string& guid) override;

	/** True when "key|args" was shown. */
	bool Showed(const std::string& entry) const;
};

/** A plain connection (a POSIX socket, not the client's) to the lobby server at @p port on loopback that has said
 * nothing yet; -1 when it failed. */
int ConnectToLobbyServer(u16 port);

/** Calls @p step until @p done holds or five seconds pass; answers @p done's last answer. */
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done);

/** A server peer run by the test: accepts one client and sends and reads exactly what the test says. */
class CScriptedLobbyPeer
{
public:
	CScriptedLobbyPeer();
	u16 Port() const { return port; }
	/** Pumps @p client until the peer has accepted it. */
	bool AcceptFrom(CLobbyClient& client);
	/** Pumps @p client until a whole frame from it arrived. */
	bool ReadFrame(CLobbyClient& client, std::vector<u8>& frame);
	/** Pumps @p client until a whole line from it arrived. */
	bool ReadLine(CLobbyClient& client, std::string& line);
	/** Sends bytes to the client. */
	void Send(const std::vector<u8>& bytes);
	void SendLine(const std::string& line);
	/** Runs the hand-shake: hello reply (address @p address), login reply status 0. */
	bool LogIn(CLobbyClient& client, CRecordingLobbyFrontEnd& screens, u32 address);

	CSockets sockets;

private:
	SocketId listener = InvalidSocket;
	SocketId peer = InvalidSocket;
	u16 port = 0;
	std::vector<u8> received;
	bool Fill(CLobbyClient& client, const std::function<bool()>& done);
};
