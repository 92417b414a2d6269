#include "app/ProgramServices.h"

#include "ai/PlayerAI.h"
#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/LoadProgress.h"
#include "app/OptionsDialog.h"
#include "app/PlayerProfile.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/GameMode.h"
#include "buildings/Building.h"
#include "controller/ControllerNetCalls.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "controller/InterfaceMessages.h"
#include "controller/KeyCommands.h"
#include "controller/MissionStatistics.h"
#include "editor/LevelObjectText.h"
#include "editor/MapEditor.h"
#include "engine/frame/GameModeSwitch.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/model/Model.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/MinimapTextures.h"
#include "frontend/PlayerProfileStore.h"
#include "game/ComputerPlayer.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/MessageNotice.h"
#include "game/OrderLinePlanner.h"
#include "game/Player.h"
#include "game/PlayerServices.h"
#include "gui/KeyboardState.h"
#include "gui/MessageBox.h"
#include "gui/VideoPlayer.h"
#include "interface/EditorHooks.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "interface/OptionsDialogOpener.h"
#include "level/ArtefactMaker.h"
#include "level/LevelMap.h"
#include "level/ObjectLines.h"
#include "level/PlayerBannerLoader.h"
#include "level/RegionGraph.h"
#include "level/WeatherController.h"
#include "net/GameSetupStarter.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameProgram.h"
#include "objects/Artefact.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "objects/WeatherStrike.h"
#include "render/RenderDriver.h"
#include "scriptapi/MissionConsole.h"
#include "scriptapi/MissionEnd.h"
#include "scriptapi/ScriptHostEntries.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"
#include "sound/SoundUpdateCounter.h"
#include "sound/SoundWorld.h"
#include "sound/WavePack.h"
#include "units/Builder.h"
#include "world/CellGrid.h"
#include "world/EffectSpawner.h"
#include "world/LocalView.h"
#include "world/MapObject.h"
#include "world/ModelLoader.h"
#include "world/ObjectOwner.h"
#include "world/SelectionListener.h"
#include "world/ShortcutKeyState.h"
#include "world/SoundPack.h"

#include <cstdio>

namespace
{
/** The game controller @p levelPlayer holds (the local view's), or null. */
CGameController* ControllerOf(CLevelPlayer* levelPlayer)
{
	return levelPlayer ? static_cast<CGameController*>(levelPlayer->GetGameController()) : nullptr;
}

/** The level player of @p levelPlayer's owner that holds the local view (itself first), or null. */
CLevelPlayer* LocalViewOf(CLevelPlayer* levelPlayer)
{
	if (!levelPlayer || levelPlayer->GetGameController())
	{
		return levelPlayer;
	}
	if (levelPlayer->player)
	{
		for (CLevelPlayer* other : levelPlayer->player->levelPlayers)
		{
			if (other && other->GetGameController())
			{
				return other;
			}
		}
	}
	return nullptr;
}

/**
 * The local view's side of the level players: the voices play through the sound output, the notices go to the game
 * controller of the local view, which passes them on to the interface. A level player without the local view is not
 * heard; its notices reach nobody.
 */
class CProgramLevelPlayerListener final : public CLevelPlayerListener
{
public:
	void ObjectTalk(CLevelPlayer* levelPlayer, CWorldObject*, CSoundPack* voicePack, i32 index, const CPosition*,
					i32 arg) override
	{
		if (levelPlayer && levelPlayer->GetGameController())
		{
			(void)PlayUnitTalk(voicePack, index, arg);
		}
	}

	i32 PlayerTalk(CLevelPlayer* levelPlayer, i32 index, const CPosition*, i32) override
	{
		CLevelPlayer* local = LocalViewOf(levelPlayer);
		if (local && local->talkPack)
		{
			(void)PlaySoundSetEntry(local->talkPack, index);
		}
		// The game goes on by the answer, so it must be the same on every machine, with sound or without, whoever's
		// view is local (and whichever sound packs a machine could load): the voice is only heard, never reported
		// back.
		return 0;
	}

	void AttackNoted(CLevelPlayer* levelPlayer) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->NotifyHit();
		}
	}

	void ObjectChanged(CLevelPlayer* levelPlayer, CWorldObject* object, i32 kind) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnObjectChanged(object, kind);
		}
	}

	// A unit that finds no supply centre waits on its owner's list; the interface shows nothing of it.
	void SupplyRequested(CLevelPlayer*, CWorldObject*, i32) override {}

	void DesignAdded(CLevelPlayer* levelPlayer, const CUnitDesign& design) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnDesignAdded(design);
		}
	}

	void DesignRemoved(CLevelPlayer* levelPlayer, i32 number, i32 other, i32 change) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnDesignChanged(number, other, change);
		}
	}

	void BuildingEnabled(CLevelPlayer* levelPlayer, i32 recordId, i32 flag) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnBuildingAvailabilityChanged(recordId, flag);
		}
	}

	void ResearchCompleted(CLevelPlayer* levelPlayer, i32 number) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnResearchCompleted(number);
		}
	}

	// The research centres set the pace of the research: the research dialog shows the new times.
	void WorkingBuildingsChanged(CLevelPlayer* levelPlayer) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->OnResearchChanged();
		}
	}

	void BuildingListChanged(CLevelPlayer* levelPlayer, CWorldObject* building, i32 added) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			if (added)
			{
				controller->OnBuildingAdded(building);
			}
			else
			{
				controller->OnBuildingRemoved(building);
			}
		}
	}

	void UnitListChanged(CLevelPlayer* levelPlayer, CWorldObject* unit, i32 added) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			if (added)
			{
				controller->OnUnitAdded(unit);
			}
			else
			{
				controller->OnUnitRemoved(unit);
			}
		}
	}

	// The platoon the local player just formed becomes the selection.
	void PlatoonFormed(CLevelPlayer* levelPlayer, CWorldObject* platoon) override
	{
		if (CGameController* controller = ControllerOf(levelPlayer))
		{
			controller->SelectNewPlatoon(platoon);
		}
	}

	// The alliance messages go to the current controller, which shows those of the local player.
	void AllianceChanged(i32 a, i32 b, i32 kind) override
	{
		if (GameController)
		{
			GameController->ShowAllianceMessage(a, b, kind);
		}
	}
};

CProgramLevelPlayerListener ProgramLevelPlayerListener;

/** The level loader's loading dialog: the program's, opened without a text. */
void OpenLevelLoadingDialog()
{
	OpenLoadingDialog(nullptr, 0);
}

i32 IsLevelLoadingDialogOpen()
{
	return IsLoadingDialogOpen();
}

/**
 * The objects of a block whose fog the local view lost refresh their look. The block's list is only read: the refresh
 * follows the local view, which differs between the machines of one game, so it must leave the list as it is.
 */
void RefreshBlockObjects(i32 blockX, i32 blockY, i32)
{
	if (blockX < 0 || blockY < 0 || blockX >= BlockGridSize || blockY >= BlockGridSize)
	{
		return;
	}
	const CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
	for (i32 i = 0; list && i < list->count; ++i)
	{
		CWorldObject* entry = list->items[i];
		CWorldObject* object = entry && (entry->flags & CWorldObject::eFlagAttached) ? entry->GetLiveObject() : nullptr;
		if (object && IsMapObject(object))
		{
			static_cast<CMapObject*>(object)->RefreshView(1);
		}
	}
}

/** The local view's level player: the current game controller's, none without a controller. */
CLevelPlayer* ControllerLocalPlayer()
{
	return GameController ? GameController->GetLocalPlayer() : nullptr;
}

// The notices a level player gives the game controller it holds.
void NoteControllerBattle(CLevelPlayer* levelPlayer)
{
	if (CGameController* controller = ControllerOf(levelPlayer))
	{
		controller->NoteBattle();
	}
}

void PlayControllerVideo(CLevelPlayer* levelPlayer, const char* name)
{
	if (CGameController* controller = ControllerOf(levelPlayer))
	{
		(void)controller->PlayVideo(name);
	}
}

void NotePlatoonMemberChanged(CLevelPlayer* levelPlayer, CWorldObject* unit)
{
	if (CGameController* controller = ControllerOf(levelPlayer))
	{
		controller->OnPlatoonMemberChanged(unit);
	}
}

/** A notice in a raised message box with its OK button. */
void ShowNoticeBox(const char* text)
{
	(void)ShowMessageBox(text, 0, nullptr, nullptr, nullptr, nullptr, 1);
}

/** A won or lost game's text in the interface's end-of-mission box: its OK leads to the statistics. A network game is
 * decided at this tick on every machine alike: its statistics are those of this tick, not of the answer's; the machine
 * of a player who left on his own is on its way out already. */
void ShowMissionEndBox(const char* text)
{
	if (GameMode == eModeNetwork)
	{
		if (GameController && GameController->HasLeftNetworkGame())
		{
			return; // a player who left is not told that his objects, which went with him, lost the game
		}
		KeepNetworkGameEndStatistics();
	}
	(void)EndMissionWithMessage(text);
}

/** The mission scripts' console lines go to the current game controller. */
void SetMissionConsoleText(CLevelMap* level, const CCountedString& text)
{
	if (GameController)
	{
		GameController->SetConsoleText(level, text.Text());
	}
}

void SetMissionConsoleTextCol(CLevelMap* level, i32 player, const CCountedString& text)
{
	if (GameController)
	{
		GameController->SetConsoleTextCol(level, player, text.Text());
	}
}

/** One service: its name, whether it is installed now, and how it is installed. */
struct SProgramService
{
	const char* name;
	bool (*installed)();
	void (*install)();
};

const SProgramService ProgramServices[] = {
	{"LevelTableHooks", [] { return LevelTableHooks.added != nullptr; }, &InstallSessionHooks},
	{"CampaignHooks", [] { return GetCampaignHooks().load != nullptr && GetCampaignHooks().tick != nullptr; },
	 &InstallCampaignController},
	{"PlayerCampaignLink",
	 []
	 { return PlayerCampaignLink.isLevelActive && PlayerCampaignLink.levelMission && PlayerCampaignLink.travelTime; },
	 &InstallCampaignController},
	{"VideoPlayerHook", [] { return CGameController::VideoPlayerHook != nullptr; }, &InstallCampaignController},
	// Every level player gets a computer player, every player a production planner.
	{"ComputerPlayerMakers",
	 []
	 {
		 return ComputerPlayerMakers.newComputerPlayer == PlayerAIMakers.newComputerPlayer &&
				ComputerPlayerMakers.newPlanner == PlayerAIMakers.newPlanner;
	 },
	 [] { ComputerPlayerMakers = PlayerAIMakers; }},
	{"LevelPlayerListener", [] { return LevelPlayerListener == &ProgramLevelPlayerListener; },
	 [] { LevelPlayerListener = &ProgramLevelPlayerListener; }},
	// Objects that level files give to a player find its level player there.
	{"LevelFileOwnerSource", [] { return LevelFileOwnerSource == &FindLevelPlayerOwner; },
	 [] { LevelFileOwnerSource = &FindLevelPlayerOwner; }},
	// Without the object lines a mission file with objects is refused, and none is written.
	{"ObjectLineHooks", [] { return HasObjectLineHooks(); }, &InstallObjectLineHooks},
	{"BlockVisibilityListener", [] { return BlockVisibilityListener == &RefreshBlockObjects; },
	 [] { BlockVisibilityListener = &RefreshBlockObjects; }},
	// A taken artefact with a return delay comes back where it stood.
	{"ArtefactMaker", [] { return ArtefactMaker == &CreateArtefactById; }, [] { ArtefactMaker = &CreateArtefactById; }},
	{"WeatherStrikeLauncher", [] { return WeatherStrikeLauncher == &LaunchWeatherStrike; },
	 [] { WeatherStrikeLauncher = &LaunchWeatherStrike; }},
	// Without the makers, a destroyed object leaves no explosion and a hit one shows no damage effect.
	{"EffectSpawner",
	 []
	 {
		 return EffectSpawner.explosion == &CExplosion::ShowOrSpawn &&
				EffectSpawner.damageEffect == &CFollowingEffect::StartDamageEffect;
	 },
	 &InstallEffectSpawner},
	// Without the loader, a model the cache does not hold yet is not read from the data: objects have no shape.
	{"ModelLoader", [] { return ModelLoader == &LoadModel; }, [] { ModelLoader = &LoadModel; }},
	// The computer players a mission creates show their side's banner on their objects.
	{"PlayerBannerLoader", [] { return PlayerBannerLoader == &LoadPlayerBanner; },
	 [] { PlayerBannerLoader = &LoadPlayerBanner; }},
	// Without the engine's textures the minimap reads no colours and has no picture to draw.
	{"MinimapTextureSource", [] { return MinimapTextureSource == EngineMinimapTextures; },
	 [] { MinimapTextureSource = EngineMinimapTextures; }},
	{"LoadingDialogHooks",
	 []
	 {
		 return LoadingDialogHooks.open && LoadingDialogHooks.close && LoadingDialogHooks.isOpen &&
				LoadingDialogHooks.advance && LoadingDialogHooks.step && LoadingDialogHooks.planLevel;
	 },
	 []
	 {
		 LoadingDialogHooks =
			 SLoadingDialogHooks{&IsLevelLoadingDialogOpen, &OpenLevelLoadingDialog, &CloseLoadingDialog,
								 &AdvanceLoadProgress,      &StepLoadProgress,       &InitLevelLoadProgress};
	 }},
	// The ground shows its arrows while the player holds the arrows shortcut.
	{"ArrowsShortcutHeld", [] { return ArrowsShortcutHeld == &IsShortcutHeld; },
	 [] { ArrowsShortcutHeld = &IsShortcutHeld; }},
	// The shortcuts read the modifier keys from the input poll's keyboard state.
	{"ShortcutKeyState", [] { return ShortcutKeyState == KeyboardState; }, [] { ShortcutKeyState = KeyboardState; }},
	{"SoundWorldPass", [] { return SoundWorldPass == &PlayWorldSounds; }, [] { SoundWorldPass = &PlayWorldSounds; }},
	// Without the source, the sound packs hold no wave packs: objects and players make no sound.
	{"WavePackSource", [] { return WavePackSource.get == &GetWavePack && WavePackSource.release == &ReleaseWavePack; },
	 &InstallWavePackSource},
	// Without the frame counter as its stamp, the view's collection takes no object: nothing on the map is drawn or
	// picked under the cursor.
	{"SearchStampSources",
	 [] { return SearchStampSources[0] == &FrameNumber && SearchStampSources[1] == &SoundUpdateCounter; },
	 &InitSearchStampSources},
	// A selected object that changes owner leaves the selection or moves between the players' lists.
	{"SelectedOwnerChangedListener", [] { return SelectedOwnerChangedListener == &PassSelectedOwnerChange; },
	 [] { SelectedOwnerChangedListener = &PassSelectedOwnerChange; }},
	{"CellLinkSource", [] { return CellLinkSource == &EnumerateBuildingCellLinks; },
	 [] { CellLinkSource = &EnumerateBuildingCellLinks; }},
	// A line of buildings ordered from the air takes the cells a builder would take for a wall.
	{"OrderLinePlanner", [] { return OrderLinePlanner == &PlanOrderedLine; },
	 [] { OrderLinePlanner = &PlanOrderedLine; }},
	// Without the game's entries the scripts' host calls reach nothing.
	{"ScriptHostEntries", [] { return &GetScriptHostEntry(0) == GetScriptHostEntries(); }, &InstallScriptHostEntries},
	// The set-up screens and a network game start their games from the set-up record.
	{"GameSetupStarter", [] { return GameSetupStarter == &StartGameFromSetup; },
	 [] { GameSetupStarter = &StartGameFromSetup; }},
	// The front end's profile screen and the lobby read and write the profile files.
	{"PlayerProfileStore",
	 []
	 {
		 return PlayerProfileStore.list && PlayerProfileStore.find && PlayerProfileStore.create &&
				PlayerProfileStore.select && PlayerProfileStore.save && PlayerProfileStore.remove;
	 },
	 &InstallPlayerProfileStore},
	// The video player asks the program whether a network game runs, and pauses the game and the music around a film.
	{"VideoPlayerHooks",
	 [] { return VideoPlayerHooks.networkGame != nullptr && VideoPlayerHooks.pauseGame != nullptr; },
	 &InstallVideoPlayerHooks},
	// The drawing and the scripts ask the controller whose view is shown.
	{"LocalPlayerSource", [] { return LocalPlayerSource == &ControllerLocalPlayer; },
	 [] { LocalPlayerSource = &ControllerLocalPlayer; }},
	{"MessageNoticeShower", [] { return MessageNoticeShower == &ShowNoticeBox; },
	 [] { MessageNoticeShower = &ShowNoticeBox; }},
	{"MissionEndShower", [] { return MissionEndShower == &ShowMissionEndBox; },
	 [] { MissionEndShower = &ShowMissionEndBox; }},
	{"MissionConsoleHooks",
	 []
	 {
		 return MissionConsoleHooks.text == &SetMissionConsoleText &&
				MissionConsoleHooks.colouredText == &SetMissionConsoleTextCol;
	 },
	 [] {
		 MissionConsoleHooks = SMissionConsoleHooks{&SetMissionConsoleText, &SetMissionConsoleTextCol};
	 }},
	{"ControllerNotices",
	 []
	 {
		 return ControllerNotices.battle == &NoteControllerBattle && ControllerNotices.video == &PlayControllerVideo &&
				ControllerNotices.platoonMemberChanged == &NotePlatoonMemberChanged &&
				ControllerNotices.levelPlayerGone == &ForgetControllerLevelPlayer;
	 },
	 []
	 {
		 ControllerNotices = SControllerNotices{&NoteControllerBattle, &PlayControllerVideo, &NotePlatoonMemberChanged,
												&ForgetControllerLevelPlayer};
	 }},
	{"NetControllerCalls", [] { return &GetNetControllerCalls() == &GetControllerNetCalls(); },
	 [] { SetNetControllerCalls(&GetControllerNetCalls()); }},
	// The first frame at start-up and the interface's return from a finished game switch the session's mode.
	{"GameModeSwitch", [] { return GameModeSwitch == &SetGameMode; }, [] { GameModeSwitch = &SetGameMode; }},
	// The game menu's entry opens the options dialog.
	{"OptionsDialogOpener", [] { return OptionsDialogOpener == &OpenOptionsDialog; },
	 [] { OptionsDialogOpener = &OpenOptionsDialog; }},
	// The quicksave key, the restart question, the mission choice's end save and the editor's land files.
	{"GameFileActions",
	 []
	 {
		 return GameFileActions.quickSave && GameFileActions.restartMission && GameFileActions.saveEndMission &&
				GameFileActions.loadLandFile;
	 },
	 &InstallGameFileActions},
	// Without the editor's hooks, the game screen's keys and pointer go to the game controller in the map editor too.
	{"EditorHooks", [] { return EditorHooks.running && EditorHooks.keyDown && EditorHooks.pointerMoved; },
	 &InstallEditorHooks},
	// A network game tears the running game down before its start and stops the game thread at its end.
	{"NetGameProgramHooks",
	 [] { return NetGameProgramHooks.tearDownSession != nullptr && NetGameProgramHooks.stopGameThread != nullptr; },
	 &InstallNetGameProgramHooks},
	// The controller's console answers and notices go to the interface's message list.
	{"InterfaceMessageWriter", [] { return InterfaceMessageWriter == &AddInterfaceMessage; },
	 [] { InterfaceMessageWriter = &AddInterfaceMessage; }},
};
} // namespace

void InstallProgramServices()
{
	for (const SProgramService& service : ProgramServices)
	{
		service.install();
	}
}

std::vector<const char*> FindMissingProgramServices()
{
	std::vector<const char*> missing;
	for (const SProgramService& service : ProgramServices)
	{
		if (!service.installed())
		{
			missing.push_back(service.name);
		}
	}
	return missing;
}

i32 ReportMissingProgramServices()
{
	const std::vector<const char*> missing = FindMissingProgramServices();
#ifndef NDEBUG
	for (const char* name : missing)
	{
		std::fprintf(stderr, "orvale: the service %s is not installed\n", name);
	}
#endif
	return static_cast<i32>(missing.size());
}
