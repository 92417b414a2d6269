#include "app/ProgramServices.h"

#include "app/Campaign.h"
#include "app/LoadProgress.h"
#include "app/Session.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "controller/KeyCommands.h"
#include "engine/terrain/TerrainGrid.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerServices.h"
#include "gui/KeyboardState.h"
#include "gui/VideoPlayer.h"
#include "interface/FrontEnd.h"
#include "level/LevelMap.h"
#include "level/LocalView.h"
#include "level/RegionGraph.h"
#include "level/WeatherController.h"
#include "objects/WeatherStrike.h"
#include "render/RenderDriver.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"
#include "sound/SoundUpdateCounter.h"
#include "sound/SoundWorld.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"
#include "world/SelectionListener.h"
#include "world/ShortcutKeyState.h"

#include <cstdio>

namespace
{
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

private:
	static CGameController* ControllerOf(CLevelPlayer* levelPlayer)
	{
		return levelPlayer ? levelPlayer->GetGameController() : nullptr;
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
	{"LevelPlayerListener", [] { return LevelPlayerListener == &ProgramLevelPlayerListener; },
	 [] { LevelPlayerListener = &ProgramLevelPlayerListener; }},
	{"BlockVisibilityListener", [] { return BlockVisibilityListener == &RefreshBlockObjects; },
	 [] { BlockVisibilityListener = &RefreshBlockObjects; }},
	{"WeatherStrikeLauncher", [] { return WeatherStrikeLauncher == &LaunchWeatherStrike; },
	 [] { WeatherStrikeLauncher = &LaunchWeatherStrike; }},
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
	// The video player asks the program whether a network game runs, and pauses the game and the music around a film.
	{"VideoPlayerHooks",
	 [] { return VideoPlayerHooks.networkGame != nullptr && VideoPlayerHooks.pauseGame != nullptr; },
	 &InstallVideoPlayerHooks},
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
