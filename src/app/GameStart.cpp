#include "app/GameStart.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/LoadProgress.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "app/SessionCommands.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "editor/MapEditor.h"
#include "engine/frame/PlayerBanners.h"
#include "game/Player.h"
#include "level/LevelDescription.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"
#include "scriptapi/PlayerHostFunctions.h"

#include <string>

namespace
{

/** Tick rate of a network game until the multiplayer set-up sets its own. */
constexpr u32 NetworkTickRate = 20;

/** To the front end (the game torn down on the way), then the teardown once more: every start begins empty, with
 * no campaign and no cheats. */
void StartFromFrontEnd()
{
	if (GameMode != eModeFrontEnd)
	{
		EnterGameMode(eModeFrontEnd);
		GameMode = eModeFrontEnd;
	}
	TearDownSession();
	ResetCampaign();
	ResetCheats();
}

/** The files that the set-up screens list: game types and computer players. */
constexpr const char* GameTypePattern = "Scripts\\GameTypes\\*.eco";
constexpr const char* ComputerPlayerPattern = "Scripts\\AIPlayers\\*.eco";
/** The game-type function that sets the default options. */
constexpr i32 GameTypeDefaultsFunction = 2;

/** The path of the first file that @p pattern finds, in search order; empty when there is none. */
std::string FirstFileOf(const char* pattern)
{
	CFileSystem* files = GetFileSystem();
	CCountedString found;
	const int search = files ? files->FindFirst(pattern, found) : -1;
	if (search < 0)
	{
		return std::string();
	}
	(void)files->FindClose(search);
	return found.Text();
}

/** An instance of the data set's first game type with its default options, as the set-up screens make it; null when
 * the data set has none or it does not load. */
CScriptInstance* CreateFirstGameType()
{
	const std::string path = FirstFileOf(GameTypePattern);
	CScriptClass* scriptClass = path.empty() ? nullptr : LoadScriptClass(path.c_str());
	if (!scriptClass)
	{
		return nullptr;
	}
	CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
	// The instance holds a reference of its own.
	(void)ReleaseScriptClass(scriptClass);
	if (instance)
	{
		(void)CallScriptFunction(instance, GameTypeDefaultsFunction);
	}
	return instance;
}

/** The name of the data set's first computer-player script (the file name without folder and extension). */
std::string FirstComputerPlayerName()
{
	std::string name = FirstFileOf(ComputerPlayerPattern);
	const size_t slash = name.find_last_of('\\');
	if (slash != std::string::npos)
	{
		name.erase(0, slash + 1);
	}
	const size_t dot = name.rfind('.');
	return dot == std::string::npos ? name : name.substr(0, dot);
}

/** Destroys a game-type instance that no level took. */
void DropGameType(CScriptInstance* instance)
{
	if (instance)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
	}
}

/**
 * Starts the level called @p name with a player at each of its first start points in order, of the side the start
 * point fixes (RIR where it fixes none), and the first game type. @p computers below 0: the first player is the local
 * human and every other one a computer player; else exactly that many computer players and no human.
 */
i32 StartDefaultGame(const char* name, i32 computers)
{
	GUID level{};
	CLevelHeader header;
	if (!FindLevelFileGuid(eMissionFile, name, level) || !ReadLevelHeaders(level, header, 15))
	{
		return 0;
	}
	CGameSetup setup;
	const std::string computerScript = FirstComputerPlayerName();
	i32 placed = 0;
	for (i32 j = 0; j < CGameSetup::eSlots - 1; ++j)
	{
		const u32 flags = header.startPoints[j].flags;
		if (!(flags & CStartPoint::eSet) || (computers >= 0 && placed == computers))
		{
			continue;
		}
		const u32 fixed = (flags >> 2) & 3;
		const u32 race = fixed ? fixed : 1;
		const bool human = computers < 0 && placed == 0;
		setup.SetPlayerSlot(j, human ? 0u : static_cast<u32>(eSlotComputer), race, human ? 1 : 0, nullptr, 0);
		if (!human)
		{
			setup.aiScripts[j] = computerScript.c_str();
		}
		++placed;
	}
	if (computers >= 0 && placed < computers)
	{
		return 0;
	}
	if (placed == 0)
	{
		// A level without start points (one fresh from the editor): the human as player 0 and a computer player of
		// side 3 as player 1.
		setup.SetPlayerSlot(0, 0, 1, 1, nullptr, 0);
		setup.SetPlayerSlot(1, eSlotComputer, 3, 0, nullptr, 0);
		setup.aiScripts[1] = computerScript.c_str();
	}
	setup.SetLevel(level, CreateFirstGameType(), 15, 0, 0);
	return StartGameFromSetup(setup);
}

/** Enters game mode @p mode from @p startTick with the game thread running, unless the session is in it already. */
void EnterPlayMode(int mode, u32 startTick)
{
	if (GameMode == mode)
	{
		return;
	}
	GameTickCounter = startTick;
	ShutdownNetworkSession(mode);
	(void)PauseGameThread(0);
	(void)StartStopGameThread(1);
	GameMode = mode;
}
/** The campaign's loading dialog: its script file's translated title, kept while the first mission's level loads; no
 * dialog for a script whose file carries no title or whose title has no translation. */
void OpenCampaignLoadingDialog(const char* name)
{
	const CCountedString key = name ? GetCampaignTitleKey(name) : CCountedString();
	CCountedString title;
	if (key.Length() > 0 && TranslateToString(title, key.Text()))
	{
		OpenLoadingDialog(title.Text(), 1);
	}
}

} // namespace

i32 StartGameFromSetup(const CGameSetup& setup)
{
	StartFromFrontEnd();
	for (i32 i = 0; i < CGameSetup::eSlots; ++i)
	{
		const u32 word = setup.slots[i];
		if (CGameSetup::SlotKind(word) == eSlotEmpty)
		{
			continue;
		}
		CPlayer* player = new CPlayer;
		const i32 kind = CGameSetup::SlotKind(word) == eSlotComputer ? 2 : 1;
		if (!player->Setup(static_cast<u16>(1u << i), static_cast<i32>(CGameSetup::SlotRace(word)), kind,
						   CGameSetup::IsLocalSlot(word) ? 1 : 0, setup.names[i].Text()))
		{
			delete player;
			continue;
		}
		delete PlayerTable[player->number];
		PlayerTable[player->number] = player;
		LoadPlayerBanner(player);
	}
	const u32 loadFlags =
		((setup.flags & CGameSetup::eLeaveOutActives) ? 0x10 : 0) | (setup.flags & CGameSetup::eResourceScaleMask);
	if (!StartLevel(setup.level, setup.script, loadFlags, 0, -1))
	{
		DropGameType(setup.script);
		return 0;
	}
	if (!LevelTableHooks.missionScript)
	{
		// Nobody ran it: the level has no mission object to hand it to.
		DropGameType(setup.script);
	}
	for (i32 i = 0; i < CGameSetup::eSlots; ++i)
	{
		if (PlayerTable[i])
		{
			PlayerTable[i]->SetComputerPlayerData(setup.slotData[i]);
		}
	}
	// Each computer player's script goes to the computer player of the player's first level player.
	for (i32 i = 0; i < CGameSetup::eSlots; ++i)
	{
		if (CGameSetup::SlotKind(setup.slots[i]) == eSlotComputer && PlayerTable[i] && !setup.aiScripts[i].IsEmpty())
		{
			(void)LoadAIScript(PlayerTable[i]->GetLevelPlayer(0), setup.aiScripts[i].Text());
		}
	}
	for (i32 i = 0; i < CGameSetup::eSlots; ++i)
	{
		const u32 word = setup.slots[i];
		if (CGameSetup::SlotKind(word) == eSlotEmpty || !CGameSetup::IsLocalSlot(word) || !PlayerTable[i])
		{
			continue;
		}
		if (GameController)
		{
			// One controller runs the game; a second local slot has nothing to drive it.
			continue;
		}
		GameController = new CGameController;
		GameController->SetLocalPlayer(PlayerTable[i]->GetLevelPlayer(0));
		// The minimap shows the game as the local player sees it.
		SetMinimapPlayer(PlayerTable[i]);
	}
	const bool network = (setup.flags & CGameSetup::eNetworkGame) != 0;
	if (network)
	{
		SetTickRate(NetworkTickRate);
	}
	EnterPlayMode(network ? eModeNetwork : eModeCustom, GameStartTick);
	if (GameController)
	{
		// Once the game's mode is set: the game menu it builds is the one of that mode (a network game's has no
		// save, load or restart).
		GameController->OnGameStarted();
	}
	if (!network)
	{
		// The mission-start save: a restart of the game goes back to it.
		(void)SaveMissionStartGame();
	}
	return 1;
}

i32 StartEditor()
{
	RemoveAllLevels();
	CLevelMap* level = new CLevelMap;
	if (!level->InitEmptyLand(EditorLevelSize, EditorLevelSize, 0, 0) || !AddLevel(level, 0, -1))
	{
		delete level;
		if (GameMode != eModeFrontEnd)
		{
			EnterGameMode(eModeFrontEnd);
			GameMode = eModeFrontEnd;
		}
		return 0;
	}
	(void)ResetLevelCells(level, 1);
	// The editor's controller takes the game controller's place on the new level.
	(void)StartMapEditorController();
	EnterPlayMode(eModeEditor, EditorStartTick);
	return 1;
}

i32 StartCampaign(const char* name)
{
	StartFromFrontEnd();
	OpenCampaignLoadingDialog(name);
	const CCampaignHooks& campaign = GetCampaignHooks();
	if (!campaign.load || !name || !campaign.load(name))
	{
		// No script, no campaign: a campaign without one would tick with nothing to run it.
		CloseLoadingDialog();
		StartFromFrontEnd();
		return 0;
	}
	// The first mission's level load closes the dialog; a script that started none must not leave it up.
	CloseLoadingDialog();
	EnterPlayMode(eModeCampaign, GameStartTick);
	// The mission-start save: a restart of the mission goes back to it.
	(void)SaveMissionStartGame();
	return 1;
}

i32 StartLevelGame(const char* name)
{
	return StartDefaultGame(name, -1);
}

i32 StartComputerGame(const char* name, i32 computers)
{
	return computers >= 1 && computers < CGameSetup::eSlots ? StartDefaultGame(name, computers) : 0;
}
