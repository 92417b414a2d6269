// The network front end's screens and lobby games hooked into the program's front end.

#include "app/PlayerProfile.h"
#include "frontend/LobbyGameSession.h"
#include "frontend/SessionList.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "net/ConnectionScreen.h"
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
	LobbyGameHooks.open = &OpenProgramLobbyGame;
	LobbyGameHooks.step = &StepProgramLobbyGame;
}
