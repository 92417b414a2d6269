// The network front end's screens and lobby games hooked into the program's front end.

#include "controller/PlayerProfileRecord.h"
#include "frontend/LobbyGameSession.h"
#include "frontend/NetSetupScreen.h"
#include "frontend/SessionList.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "net/ConnectionScreen.h"
#include "net/LobbyScreens.h"
#include "net/NetGameStart.h"

namespace
{
void SetPendingClose(i32 result)
{
	Interface.pendingCloseResult = result;
}

std::string ProfileName()
{
	const char* name = CurrentProfile.name.Text();
	return name && *name ? name : "Player";
}

i32 ProgramSessionListProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type == DialogInit && SessionList)
	{
		SessionList->playerName = ProfileName();
	}
	return SessionListProc(dialog, type, id, parameter);
}

int OpenProgramLobbyGame(CLobbyFrontEnd& frontEnd, CLobbyClient& client, const std::string& game,
						 const std::string& password, u32 address, const std::string& guid)
{
	if (!LobbyGameSession)
	{
		return 0;
	}
	LobbyGameSession->playerName = ProfileName();
	return LobbyGameSession->Open(frontEnd, client, game, password, address, guid);
}

void StepProgramLobbyGame(CLobbyFrontEnd& frontEnd, CLobbyClient& client)
{
	if (LobbyGameSession)
	{
		LobbyGameSession->Step(frontEnd, client);
	}
}

/**
 * A lobby screen as a front-end screen: the front end built @p dialog from the screen's template; from its init on the
 * program's lobby screens run it with their own callback, and the front end's handling goes on after it (closing the
 * screen with a command's id). A timer message already had the default handling.
 */
template <DialogProc Proc, i32 Screen>
i32 LobbyFrontEndScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CLobbyScreens* screens = LobbyScreens;
	if (!screens)
	{
		return 1;
	}
	if (type == DialogInit)
	{
		(void)screens->AccountName();
		screens->Adopt(dialog, Screen);
	}
	if (screens->ScreenDialog() != dialog)
	{
		return 1;
	}
	const i32 result = Proc(dialog, type, id, parameter);
	if (type == DialogClosed)
	{
		screens->Disown(dialog);
	}
	return type == DialogTimer ? 0 : result;
}
} // namespace

void InstallNetworkScreens(CLobbyClient* lobby)
{
	static CSessionList programList(ProgramNetworkGame, ConnectionScreen.chosen);
	static CLobbyGameSession programLobbyGame(ProgramNetworkGame);
	ConnectionScreen.lobby = lobby;
	ConnectionScreen.redirectClose = &SetPendingClose;
	programList.redirectClose = &SetPendingClose;
	SessionList = &programList;
	LobbyGameSession = &programLobbyGame;
	FrontEndHooks.screenHandlers[4] = &ConnectionScreenProc;
	FrontEndHooks.screenHandlers[5] = &ProgramSessionListProc;
	FrontEndHooks.screenHandlers[0x86 & 0x1F] = &MultiplayerSetupProc;
	FrontEndHooks.screenHandlers[0x87 & 0x1F] = &MultiplayerSetupProc;
	LobbyGameHooks.open = &OpenProgramLobbyGame;
	LobbyGameHooks.step = &StepProgramLobbyGame;
	const bool lobbyScreens = lobby && LobbyScreens;
	FrontEndHooks.screenHandlers[eScreenSearching] =
		lobbyScreens ? &LobbyFrontEndScreenProc<LobbySearchProc, eScreenSearching> : nullptr;
	FrontEndHooks.screenHandlers[eScreenLogin] =
		lobbyScreens ? &LobbyFrontEndScreenProc<LobbyLoginProc, eScreenLogin> : nullptr;
	FrontEndHooks.screenHandlers[eScreenLobby] =
		lobbyScreens ? &LobbyFrontEndScreenProc<LobbyDialogProc, eScreenLobby> : nullptr;
}
