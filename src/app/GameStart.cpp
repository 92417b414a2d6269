#include "app/GameStart.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "app/SessionCommands.h"
#include "controller/GameController.h"
#include "editor/MapEditor.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "scriptapi/PlayerHostFunctions.h"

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

/** Enters game mode @p mode from @p startTick with the game thread running, unless the session is in it already. */
void EnterPlayMode(int mode, u32 startTick)
{
	if (GameMode == mode)
	{
		return;
	}
	GameTickCounter = startTick;
	(void)PauseGameThread(0);
	(void)StartStopGameThread(1);
	GameMode = mode;
}
} // namespace

CGameSetup::CGameSetup()
{
	for (i32 i = 0; i < eSlots; ++i)
	{
		slots[i] = 1u << 8 | eSlotEmpty;
	}
}

void CGameSetup::SetPlayerSlot(i32 slot, u32 kind, u32 race, i32 local, const char* name, i32 data)
{
	if (slot < 0 || slot >= eSlots)
	{
		return;
	}
	slots[slot] = race << 8 | (local ? eLocalBit : 0) | (kind & 31);
	slotData[slot] = data;
	names[slot] = name ? name : "";
}

void CGameSetup::SetLevel(const GUID& guid, i32 scriptInstance, u32 resourceScale, i32 leaveOut, i32 network)
{
	level = guid;
	script = scriptInstance;
	flags = (network ? eNetworkGame : 0) | (leaveOut ? eLeaveOutActives : 0) | resourceScale;
}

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
	}
	const u32 loadFlags =
		((setup.flags & CGameSetup::eLeaveOutActives) ? 0x10 : 0) | (setup.flags & CGameSetup::eResourceScaleMask);
	if (!StartLevel(setup.level, setup.script, loadFlags, 0, -1))
	{
		return 0;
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
		GameController->OnGameStarted();
		// The minimap shows the game as the local player sees it.
		SetMinimapPlayer(PlayerTable[i]);
	}
	const bool network = (setup.flags & CGameSetup::eNetworkGame) != 0;
	if (network)
	{
		SetTickRate(NetworkTickRate);
	}
	EnterPlayMode(network ? eModeNetwork : eModeCustom, GameStartTick);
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
	const CCampaignHooks& campaign = GetCampaignHooks();
	if (!campaign.load || !name || !campaign.load(name))
	{
		// No script, no campaign: a campaign without one would tick with nothing to run it.
		StartFromFrontEnd();
		return 0;
	}
	EnterPlayMode(eModeCampaign, GameStartTick);
	// The mission-start save: a restart of the mission goes back to it.
	(void)SaveMissionStartGame();
	return 1;
}

i32 StartLevelGame(const char* name)
{
	GUID level{};
	if (!FindLevelFileGuid(eMissionFile, name, level))
	{
		return 0;
	}
	CGameSetup setup;
	setup.SetPlayerSlot(0, 0, 1, 1, nullptr, 0);
	setup.SetPlayerSlot(1, eSlotComputer, 3, 0, nullptr, 0);
	setup.SetLevel(level, 0, 15, 0, 0);
	return StartGameFromSetup(setup);
}
