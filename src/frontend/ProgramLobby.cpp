// The program's lobby objects and the lobby screens as front-end screens.

#include "frontend/ProgramLobby.h"

#include "base/DataFile.h"
#include "controller/PlayerProfileRecord.h"
#include "frontend/PlayerProfileStore.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "net/ConnectionScreen.h"
#include "net/LobbyClient.h"
#include "net/LobbyScreens.h"
#include "platform/Sockets.h"
#include "scriptapi/MissionHostFunctions.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <memory>

namespace
{
/** The lobby screens of the program: the front end runs them and its current screen is theirs. */
class CProgramLobbyScreens final : public CLobbyScreens
{
public:
	i32 CurrentScreen() override
	{
		return ShownFrontEndDialog() ? static_cast<i32>((InterfaceFlags >> eFlagScreenCodeShift) & 0x1F) : -1;
	}

	void CloseScreen(i32 result) override
	{
		Disown(ScreenDialog());
		if (CDialog* shown = ShownFrontEndDialog())
		{
			(void)shown->Close(result);
		}
		else if (InterfaceMode == eInterfaceFrontEnd)
		{
			// Between two screens: this result replaces the switch that waits.
			Interface.pendingCloseResult = result;
		}
	}

	std::string AccountName() override
	{
		const char* name = CurrentProfile.lobbyUserName.Text();
		account = name ? name : "";
		return account;
	}

	void StoreAccountName(const std::string& name) override
	{
		account = name;
		CurrentProfile.lobbyUserName = name.c_str();
		if (CurrentProfile.kind != eProfileNone && PlayerProfileStore.save)
		{
			(void)PlayerProfileStore.save();
		}
	}

private:
	/** The front end's open, visible screen dialog (its picture screen when the screen has no dialog), or null. */
	static CDialog* ShownFrontEndDialog()
	{
		if (InterfaceMode != eInterfaceFrontEnd)
		{
			return nullptr;
		}
		for (CDialog* shown : {Interface.frontEndDialog, Interface.frontEndScreen})
		{
			if (shown && shown->IsOpen())
			{
				return (shown->dialogState & DialogHidden) ? nullptr : shown;
			}
		}
		return nullptr;
	}
};

/** The interface click that refuses a character typed into the login screen. */
void PlayRefusalClick()
{
	CCountedString path;
	(void)FormatPath(path, "Interface", "ButtonLC.wav");
	if (CWaveSound* sample = GetWaveSound(path.Text()))
	{
		(void)PlayUiSound(sample);
		(void)sample->Release();
	}
}

struct SProgramLobby
{
	CSockets sockets;
	CProgramLobbyScreens screens;
	std::unique_ptr<CLobbyClient> client;
};
std::unique_ptr<SProgramLobby> Lobby;

/** The victory and defeat scripts' report of a lobby game (game thread: the client posts it to the interface's). */
void ReportResultToLobby(i32 victory)
{
	if (CLobbyClient* lobby = ProgramLobbyClient.load())
	{
		(void)lobby->ReportLobbyGameResult(victory);
	}
}
} // namespace

CLobbyClient* StartProgramLobby(u16 port)
{
	if (Lobby)
	{
		return Lobby->client.get();
	}
	auto made = std::make_unique<SProgramLobby>();
	if (!made->sockets.Valid())
	{
		return nullptr;
	}
	made->client = std::make_unique<CLobbyClient>(made->sockets, made->screens, port);
	made->screens.Attach(made->client.get());
	made->screens.refusalSound = &PlayRefusalClick;
	(void)made->screens.AccountName();
	Lobby = std::move(made);
	ProgramLobbyClient = Lobby->client.get();
	LobbyGameResultReport = &ReportResultToLobby;
	return Lobby->client.get();
}

void RunProgramLobbyFrame()
{
	if (Lobby)
	{
		Lobby->client->Pump(0);
		Lobby->screens.Tick();
	}
}

void StopProgramLobby()
{
	if (!Lobby)
	{
		return;
	}
	for (i32 screen : {eScreenSearching, eScreenLogin, eScreenLobby})
	{
		FrontEndHooks.screenHandlers[screen] = nullptr;
	}
	if (ConnectionScreen.lobby == Lobby->client.get())
	{
		ConnectionScreen.lobby = nullptr;
	}
	ProgramLobbyClient = nullptr;
	LobbyGameResultReport = nullptr;
	// The front end's screen stays the front end's; the screens only let go of it and of the client.
	Lobby->screens.Disown(Lobby->screens.ScreenDialog());
	Lobby->screens.Attach(nullptr);
	Lobby->client.reset();
	Lobby->screens.Tick();
	Lobby.reset();
}
