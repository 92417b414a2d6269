#include "app/Session.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/LoadProgress.h"
#include "app/SaveNames.h"
#include "app/SettingsRecord.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/WorldRenderer.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/AirPlanner.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "level/RegionRoute.h"
#include "net/NetGameProgram.h"
#include "script/ScriptInstance.h"
#include "scriptapi/LevelCameras.h"
#include "scriptapi/MissionScript.h"
#include "world/CellGrid.h"
#include "world/LevelFile.h"
#include "world/ObjectIdTable.h"
#include "world/SearchResults.h"
#include "world/SightCircles.h"

u32 EditorTickCounter = 0;

void InitSessionHashTables()
{
	if (CTranslationTable* table = GetTranslationTable())
	{
		table->SetBucketCount(CTranslationTable::eSessionBuckets);
	}
}

u32 ComputeTickFlags(u32 flags, u32 tick, int fullTick)
{
	if (tick % 21 == 0)
	{
		flags |= eTickFlagSecond;
	}
	if (fullTick)
	{
		flags |= eTickFlagSecond | eTickFlagFull;
	}
	if (tick % 19 == 0 || fullTick)
	{
		flags |= eTickFlagCostly;
	}
	return flags;
}

namespace
{
/** Makes the level of the controller's local player current; nothing without a controller or local player. */
void SelectControllerLevel()
{
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	if (local && local->GetLevelMap())
	{
		CurrentLevel = local->GetLevelMap();
	}
}

CTickTimes* TickTimes = nullptr;
CCampaignHooks CampaignHooks;
void (*NetworkSessionShutdown)(int mode) = nullptr;

/** Adds the time since @p since to @p part when tick times are taken; answers the present time (0 when not). */
u64 AddTickTime(u64 since, u64 CTickTimes::*part)
{
	if (!TickTimes)
	{
		return 0;
	}
	const u64 now = GameClockNow();
	TickTimes->*part += now - since;
	return now;
}

/** The game tick's steps in their fixed order (see GameTick). */
i32 RunGameTick(u32 flags)
{
	// Every script class starts the tick with its whole instruction budget.
	BeginScriptTick();
	if (GameMode >= eModeEditor)
	{
		++EditorTickCounter;
		// A missing controller (no editor open) is passed over rather than ticked.
		SelectControllerLevel();
		if (GameMode == eModeEditor && GameController)
		{
			(void)GameController->Tick();
		}
		if (EditorTickCounter % 11 == 0)
		{
			FlushMinimapRedraws();
		}
		return 0;
	}
	++GameTickCounter;
	// The periods multiply unsigned, as the tick counter counts.
	const u32 autosavePeriod = AutosavePeriod(GetTickRate());
	if (autosavePeriod != 0 && GameTickCounter % autosavePeriod == 0)
	{
		(void)AutoSave();
	}
	const int fullTick = FullTickRequest;
	flags = ComputeTickFlags(flags, GameTickCounter, fullTick);
	u64 since = TickTimes ? GameClockNow() : 0;
	for (CPlayer* player : PlayerTable)
	{
		if (player)
		{
			(void)player->Tick(flags);
		}
	}
	since = AddTickTime(since, &CTickTimes::players);
	if (GameMode == eModeCampaign)
	{
		const CCampaignHooks& campaign = GetCampaignHooks();
		if (!campaign.tick || !campaign.tick(flags))
		{
			// A campaign without its script has nothing to run the game: back to the front end.
			SetGameMode(eModeFrontEnd);
			return 0;
		}
		since = AddTickTime(since, &CTickTimes::campaign);
	}
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		if (CLevelMap* level = LevelTable[slot])
		{
			CurrentLevel = level;
			// The level's mission script runs first, in every kind of game; a mission that ends here is taken
			// off by the next tick's campaign step.
			if (CMissionScript* mission = GetSlotMissionScript(slot))
			{
				(void)mission->Tick();
			}
			(void)level->Tick(flags);
		}
	}
	(void)AddTickTime(since, &CTickTimes::levels);
	// The controller's tick runs with the local player's level current; a game without a controller (a campaign
	// whose script has not made it yet) passes it over.
	SelectControllerLevel();
	if (GameController)
	{
		(void)GameController->Tick();
	}
	if (fullTick)
	{
		(void)RedrawMinimapRect(-1, -1, -1, -1, -1, 1);
		FullTickRequest = 0;
	}
	if (GameTickCounter % 11 == 0)
	{
		FlushMinimapRedraws();
	}
	return 0;
}
} // namespace

i32 GameTick(u32 flags)
{
	const u64 start = TickTimes ? GameClockNow() : 0;
	const i32 result = RunGameTick(flags);
	if (TickTimes)
	{
		TickTimes->total += GameClockNow() - start;
		++TickTimes->ticks;
	}
	return result;
}

void SetCampaignHooks(const CCampaignHooks& hooks)
{
	CampaignHooks = hooks;
}

const CCampaignHooks& GetCampaignHooks()
{
	return CampaignHooks;
}

void SetTickTimes(CTickTimes* times)
{
	TickTimes = times;
}

void SetTimeOfDay(u32 phase)
{
	constexpr u32 DayTicks = 16384;
	const u32 target = phase * 64;
	const u32 inDay = GameTickCounter & (DayTicks - 1);
	const u32 day = GameTickCounter & ~(DayTicks - 1);
	GameTickCounter = inDay < target ? day + target : day + DayTicks + target;
	SetTickRate(GetTickRate());
}

namespace
{
void TellLevelAdded(CLevelMap* level)
{
	if (GameController)
	{
		GameController->OnLevelAdded(level);
	}
	GetLevelViews().AddLevel(level);
}

void TellLevelRemoving(CLevelMap* level)
{
	// The level's mission goes with it: its players and its level are about to be freed.
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		if (LevelTable[slot] == level && GetSlotMissionScript(slot))
		{
			SetSlotMissionScript(slot, nullptr);
		}
	}
	GetLevelViews().RemoveLevel(level);
	ClearObjectUnderCursor();
	if (GameController)
	{
		GameController->OnLevelRemoved(level, 0);
	}
}

i32 PlayersEndWithTheirLevels()
{
	return GameMode < eModeEditor ? 1 : 0;
}

/** The mission object of a level that a custom or network game starts: it runs the game-type script. */
void MakeLevelMission(CLevelMap* level, i32 slot, CScriptInstance* instance)
{
	CMissionScript* mission = new CMissionScript(level, instance);
	SetSlotMissionScript(slot, mission);
	(void)mission->FillPlayers();
}

void TellPlayerRemoving(CPlayer* player)
{
	// Its banner image goes with it: a player made later in the same slot starts without the old one.
	ClearPlayerBanner(player);
	for (CMissionScript* mission : MissionScriptTable)
	{
		if (mission)
		{
			mission->RemovePlayer(player);
		}
	}
}
} // namespace

void InstallSessionHooks()
{
	LevelTableHooks.added = &TellLevelAdded;
	LevelTableHooks.removing = &TellLevelRemoving;
	LevelTableHooks.playersEnd = &PlayersEndWithTheirLevels;
	LevelTableHooks.removingPlayer = &TellPlayerRemoving;
	LevelTableHooks.missionScript = &MakeLevelMission;
}

void InstallNetGameProgramHooks()
{
	NetGameProgramHooks.tearDownSession = &TearDownSession;
	NetGameProgramHooks.stopGameThread = [] { (void)StartStopGameThread(0); };
	NetGameProgramHooks.stateHash = &HashSharedState;
}

i32 DeleteGameController()
{
	if (!GameController)
	{
		return 0;
	}
	delete GameController;
	GameController = nullptr;
	return 1;
}

void TearDownSession()
{
	ClearObjectIdTable();
	RemoveAllLevels();
	for (CPlayer*& player : PlayerTable)
	{
		delete player;
		player = nullptr;
	}
	(void)DeleteGameController();
	// The cells the levels leave behind: a land made next (the editor's, the data builder's) starts from an empty grid,
	// not from the tiles and diagonals of this game.
	ClearCellGrid();
	SearchResults.SetSize(0, -1, 1);
	// What the last game left pending belongs to it: a new game starts without a full tick asked for, and its path
	// searches count their stamps from the start (a loaded game then sets the request it saved).
	FullTickRequest = 0;
	PushStamp = 0;
	RegionSearchStamp = 0;
	// Every start of a game, a load and the headless runs pass through here before their objects exist: the sight
	// passes and the target searches walk this table from the first tick on.
	BuildSightCircles();
}

void (*GameEndObserver)() = nullptr;

void EnterGameMode(int mode)
{
	if (mode >= eModeFrontEnd)
	{
		if (GameEndObserver && GameMode < eModeFrontEnd)
		{
			GameEndObserver();
		}
		TearDownSession();
		// The campaign ends with the game it ran: its script, its missions, its pending save and its byte.
		ResetCampaign();
		ShutdownCampaign();
	}
	GameTickCounter = mode == eModeEditor ? EditorStartTick : GameStartTick;
	ShutdownNetworkSession(mode);
	(void)PauseGameThread(0);
	(void)StartStopGameThread(mode <= eModeEditor ? 1 : 0);
}

void ShutdownNetworkSession(int mode)
{
	if (NetworkSessionShutdown)
	{
		NetworkSessionShutdown(mode);
	}
}

void SetNetworkSessionShutdown(void (*shutdown)(int mode))
{
	NetworkSessionShutdown = shutdown;
}

void SetGameMode(int mode)
{
	if (mode == GameMode)
	{
		return;
	}
	EnterGameMode(mode);
	GameMode = mode;
}

i32 ResetSessionMode()
{
	GameMode = eModeStartUp;
	SetLevelFileMode(0, 0);
	CloseLoadingDialog();
	FullTickRequest = 0;
	return 1;
}
