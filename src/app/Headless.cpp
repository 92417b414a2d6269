#include "app/Headless.h"

#include "ai/PlayerAI.h"
#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/LongGameCheck.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "controller/GameController.h"
#include "engine/frame/WorldRenderer.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
/** The seed of the game random generator at the start of a headless game. */
constexpr i32 HeadlessRandomSeed = 1;
} // namespace

int WriteSessionState(std::vector<u8>& out)
{
	u8* data = nullptr;
	u32 size = 0;
	int good = 0;
	{
		// The state takes megabytes: the buffer grows a megabyte at a time rather than copying itself at every 2 KB.
		constexpr u32 GrowthStep = 1u << 20;
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite, -1, GrowthStep));
		for (CLevelMap* level : LevelTable)
		{
			archive.WriteObjectRef(level);
		}
		archive.Write(&GameTickCounter, sizeof GameTickCounter);
		good = archive.status == 0 ? 1 : 0;
		archive.Close();
	}
	if (data)
	{
		out.insert(out.end(), data, data + size);
		FreeMemory(data);
	}
	return good;
}

u64 HashSessionState()
{
	std::vector<u8> bytes;
	if (!WriteSessionState(bytes))
	{
		return 0;
	}
	u64 hash = 0xCBF29CE484222325ull;
	for (u8 byte : bytes)
	{
		hash = (hash ^ byte) * 0x100000001B3ull;
	}
	return hash;
}

u64 HashSharedState()
{
	// The local player's record is written as a remote player's would be: no controller, no local flag.
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	CLevelPlayerController* controller = local ? local->GetGameController() : nullptr;
	CPlayer* player = local ? local->player : nullptr;
	const i32 localFlag = player ? player->localFlag : 0;
	if (local)
	{
		local->SetGameController(nullptr);
	}
	// The selection mark and the commands-changed mark live in the objects' flags word: taken off for the hash, put
	// back after it. The selected objects are the controller's selection (platoons too) and platoon members that keep
	// the mark outside it; the commands-changed mark is cleared by this machine's panel when it rebuilds the buttons
	// of its own selection, so that it stands on one machine and not on another.
	constexpr u32 LocalMarks =
		static_cast<u32>(CActive::eFlagSelected) | static_cast<u32>(CWorldObject::eFlagCommandsChanged);
	std::vector<std::pair<CWorldObject*, u32>> selected;
	const auto unmark = [&selected](CWorldObject* object)
	{
		if (IsOfClass(object, eClassActive) && (object->flags & LocalMarks))
		{
			selected.emplace_back(object, object->flags & LocalMarks);
			object->flags &= ~LocalMarks;
		}
	};
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		unmark(GetObjectIdEntry(static_cast<i32>(id)));
	}
	// The controller's selection and selection groups hold counted references, and an object's count is saved.
	std::vector<CWorldObject*> held;
	const auto release = [&held, &unmark](CLazyList* list)
	{
		for (i32 i = 0; list && i < list->count; ++i)
		{
			if (CWorldObject* object = list->items[i])
			{
				unmark(object);
				--object->refCount;
				held.push_back(object);
			}
		}
	};
	if (GameController)
	{
		for (CLazyList* list : GameController->selectionLists)
		{
			release(list);
		}
		for (i32 i = 0; i < GameController->selectionGroups.count; ++i)
		{
			release(&GameController->selectionGroups.items[i].objects);
		}
	}
	// So does the pick under this machine's pointer.
	CSharedObject* const picked = ObjectUnderCursor;
	if (picked)
	{
		--picked->refCount;
	}
	// Whatever else holds an object on this machine alone (its interface, its sounds, its views) shows in the saved
	// counts too: every object of the id table is hashed with one count, and gets its own back afterwards.
	std::vector<std::pair<CWorldObject*, i32>> counts;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		if (CWorldObject* object = GetObjectIdEntry(static_cast<i32>(id)))
		{
			counts.emplace_back(object, object->refCount);
			object->refCount = 1;
		}
	}
	const u64 hash = HashSessionState();
	for (auto it = counts.rbegin(); it != counts.rend(); ++it)
	{
		it->first->refCount = it->second;
	}

	if (picked)
	{
		++picked->refCount;
	}
	for (CWorldObject* object : held)
	{
		++object->refCount;
	}
	for (const auto& [object, marks] : selected)
	{
		object->flags |= marks;
	}
	if (local)
	{
		local->SetGameController(controller);
	}
	if (player)
	{
		player->localFlag = localFlag;
	}
	return hash;
}

i32 IsPlayerInGame(const CPlayer* player)
{
	const CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
	const CPlayerAI* ai = PlayerAIOf(levelPlayer);
	return ai && (ai->Features & 1) ? 1 : 0;
}

const char* SideName(i32 race)
{
	static const char* const SideNames[] = {"-", "RIR", "ED", "LC"};
	return SideNames[race & 3];
}

i32 CountLiveObjects(CLazyList* list)
{
	i32 count = 0;
	for (i32 i = 0; NextLiveObject(list, i); ++i)
	{
		++count;
	}
	return count;
}

namespace
{
/** The report's line of each player at the present tick. */
void ReportPlayers(std::FILE* out)
{
	for (const CPlayer* player : PlayerTable)
	{
		CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
		if (!levelPlayer)
		{
			continue;
		}
		const CPlayerStatistics& statistics = levelPlayer->statistics;
		const i32* words = statistics.words;
		std::fprintf(out,
					 "tick %u player %d side %s units %d buildings %d money %d mined %d research %d produced %d lost %d"
					 "%s\n",
					 GameTickCounter, player->number, SideName(player->race),
					 CountLiveObjects(*levelPlayer->GetUnitList()),
					 CountLiveObjects(*levelPlayer->GetBuildingListAddress()), levelPlayer->money,
					 words[CPlayerStatistics::eIncomeTotal] - words[CPlayerStatistics::eIncomeGifts],
					 words[CPlayerStatistics::eResearchDone], words[CPlayerStatistics::eUnitsGained],
					 words[CPlayerStatistics::eUnitsLost], IsPlayerInGame(player) ? "" : " out");
	}
}
} // namespace

i32 FindGameWinner()
{
	i32 players = 0;
	i32 inGame = 0;
	i32 winner = -1;
	for (const CPlayer* player : PlayerTable)
	{
		if (!player || !player->GetLevelPlayer(0))
		{
			continue;
		}
		++players;
		if (IsPlayerInGame(player))
		{
			++inGame;
			winner = player->number;
		}
	}
	if (players < 2 || inGame > 1)
	{
		return -2;
	}
	return inGame == 1 ? winner : -1;
}

namespace
{
/** Where the running headless game notes its end; null outside a run. */
SHeadlessEnd* NotedEnd = nullptr;

/** Notes the present game in NotedEnd (the ticks run are counted by the run). */
void NoteGameState()
{
	if (!NotedEnd)
	{
		return;
	}
	NotedEnd->tick = GameTickCounter;
	NotedEnd->state = HashSessionState();
	NotedEnd->players = 0;
	for (const CPlayer* player : PlayerTable)
	{
		NotedEnd->players += player ? 1 : 0;
	}
	NotedEnd->mission = Campaign.currentMission;
}

/** The game goes back to the front end: its state is noted before it is torn down. */
void NoteEndedGame()
{
	NoteGameState();
	if (NotedEnd)
	{
		NotedEnd->ended = 1;
	}
}

/** The winner of the running custom game (FindGameWinner); -2 also in a campaign or outside a game. */
i32 FindRunningGameWinner()
{
	return GameMode < eModeFrontEnd && GameMode != eModeCampaign ? FindGameWinner() : -2;
}

/** RunHeadless's start and ticks; the ticks run are counted in NotedEnd, and a game that goes back to the front end
 * notes its state there before it is torn down. A @p saved game that had ended when it was saved runs no tick: it is
 * reported as the run that saved it ended. */
int RunHeadlessTicks(const std::function<i32()>& start, const SHeadlessRun& run, bool saved)
{
	WorldSemaphore.acquire();
	// The controller and the mission scripts follow the levels and players that come and go, as in the program.
	InstallSessionHooks();
	// The same start every time: no objects, ids from 0, the random generator from its seed.
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(HeadlessRandomSeed);
	const i32 loaded = start();
	// The ticks run on this thread, one by one: the game thread gives up its wait for the semaphore at once.
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	if (run.started)
	{
		run.started(loaded ? 1 : 0);
	}
	if (!loaded)
	{
		return 0;
	}
	WorldSemaphore.acquire();
	i32 winner = saved ? FindRunningGameWinner() : -2;
	WorldSemaphore.release();
	// The census counts what the ticks run from here do: a loaded game from its load.
	ResetCensus();
	// A tick that ends the game tears it down: its state is noted first.
	GameEndObserver = &NoteEndedGame;
	for (u32 i = 0; i < run.ticks && GameMode < eModeFrontEnd && winner == -2; ++i)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		++NotedEnd->ticksRun;
		const u32 ran = NotedEnd->ticksRun;
		const bool hashed =
			std::any_of(run.stateTicks.begin(), run.stateTicks.end(),
						[ran](const std::pair<u32, u32>& range) { return ran >= range.first && ran <= range.second; });
		if (hashed && GameMode < eModeFrontEnd)
		{
			std::printf("tick %u state %016llx\n", GameTickCounter,
						static_cast<unsigned long long>(HashSessionState()));
		}
		// A tick that went back to the front end (the end of a campaign) stops the thread it would have started.
		(void)StartStopGameThread(0);
		winner = FindRunningGameWinner();
		if (run.report && run.reportEvery && (GameTickCounter % run.reportEvery == 0 || winner != -2))
		{
			ReportPlayers(run.report);
		}
		const bool checked = !run.check || run.check->Observe(run.report ? run.report : stdout);
		WorldSemaphore.release();
		if (!checked)
		{
			break;
		}
	}
	GameEndObserver = nullptr;
	if (run.check)
	{
		run.check->ReportBuildingKinds(run.report ? run.report : stdout);
		WriteCensus(run.report ? run.report : stdout);
	}
	if (run.report && winner >= 0)
	{
		std::fprintf(run.report, "winner player %d at tick %u\n", winner, GameTickCounter);
	}
	else if (run.report && winner == -1)
	{
		std::fprintf(run.report, "no winner: the game ended at tick %u\n", GameTickCounter);
	}
	else if (run.report)
	{
		std::fprintf(run.report, "no winner yet at tick %u\n", GameTickCounter);
	}
	return 1;
}

/** Starts a game with @p start from the same state every time and runs the ticks of @p run on this thread (@p saved:
 * the game comes from a save). */
int RunHeadless(const std::function<i32()>& start, const SHeadlessRun& run, bool saved = false)
{
	SHeadlessEnd unused;
	NotedEnd = run.end ? run.end : &unused;
	*NotedEnd = SHeadlessEnd();
	const int ran = RunHeadlessTicks(start, run, saved);
	if (!NotedEnd->ended)
	{
		WorldSemaphore.acquire();
		NoteGameState();
		WorldSemaphore.release();
	}
	NotedEnd = nullptr;
	return ran;
}

} // namespace

int RunHeadlessLevel(const char* name, u32 ticks)
{
	SHeadlessRun run;
	run.ticks = ticks;
	return RunHeadlessGame(name, 0, run);
}

int RunHeadlessGame(const char* name, i32 computers, const SHeadlessRun& run)
{
	if (computers == 0)
	{
		return RunHeadless([name] { return StartLevelGame(name); }, run);
	}
	return RunHeadless([name, computers] { return StartComputerGame(name, computers); }, run);
}

int RunHeadlessSave(const char* path, const SHeadlessRun& run)
{
	return RunHeadless([path] { return LoadGameFromPath(path); }, run, true);
}

int RunHeadlessCampaign(const char* name, u32 ticks)
{
	SHeadlessRun run;
	run.ticks = ticks;
	return RunHeadlessCampaign(name, run);
}

int RunHeadlessCampaign(const char* name, const SHeadlessRun& given)
{
	// The course of the campaign on standard output: the missions as they start and end, and the campaign's end.
	SCampaignObserver observer;
	observer.missionStarted = [](i32 slot, i32 mission)
	{ std::printf("tick %u: mission %d started on slot %d\n", GameTickCounter, mission, slot); };
	observer.missionEnded = [](i32 mission, i32 result)
	{ std::printf("tick %u: mission %d ended with result %d\n", GameTickCounter, mission, result); };
	observer.campaignEnded = [] { std::printf("tick %u: the campaign ended\n", GameTickCounter); };
	CampaignObserver = observer;
	SHeadlessRun run = given;
	run.report = nullptr;
	run.reportEvery = 0;
	const int ran = RunHeadless([name] { return StartCampaign(name); }, run);
	CampaignObserver = SCampaignObserver();
	return ran;
}
