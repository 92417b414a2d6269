#include "app/Headless.h"

#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Session.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <cstdio>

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
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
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
	CGameController* controller = local ? local->GetGameController() : nullptr;
	CPlayer* player = local ? local->player : nullptr;
	const i32 localFlag = player ? player->localFlag : 0;
	if (local)
	{
		local->SetGameController(nullptr);
	}
	// The selection mark lives in the objects' flags word: taken off for the hash, put back after it. The marked
	// objects are the controller's selection (platoons too) and platoon members that keep the mark outside it.
	std::vector<CActive*> selected;
	const auto unmark = [&selected](CWorldObject* object)
	{
		if (IsOfClass(object, eClassActive) && (object->flags & CActive::eFlagSelected))
		{
			object->flags &= ~static_cast<u32>(CActive::eFlagSelected);
			selected.push_back(static_cast<CActive*>(object));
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
	const u64 hash = HashSessionState();

	for (CWorldObject* object : held)
	{
		++object->refCount;
	}
	for (CActive* active : selected)
	{
		active->flags |= CActive::eFlagSelected;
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

namespace
{
/** Starts a game with @p start (@p name) from the same state every time and runs @p ticks ticks on this thread. */
int RunHeadless(i32 (*start)(const char*), const char* name, u32 ticks)
{
	WorldSemaphore.acquire();
	// The controller and the mission scripts follow the levels and players that come and go, as in the program.
	InstallSessionHooks();
	// The same start every time: no objects, ids from 0, the random generator from its seed.
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(HeadlessRandomSeed);
	const i32 loaded = start(name);
	// The ticks run on this thread, one by one: the game thread gives up its wait for the semaphore at once.
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	if (!loaded)
	{
		return 0;
	}
	for (u32 i = 0; i < ticks && GameMode < eModeFrontEnd; ++i)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		// A tick that went back to the front end (the end of a campaign) stops the thread it would have started.
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
	}
	return 1;
}
} // namespace

int RunHeadlessLevel(const char* name, u32 ticks)
{
	return RunHeadless(&StartLevelGame, name, ticks);
}

int RunHeadlessCampaign(const char* name, u32 ticks)
{
	// The course of the campaign on standard output: the missions as they start and end, and the campaign's end.
	SCampaignObserver observer;
	observer.missionStarted = [](i32 slot, i32 mission)
	{ std::printf("tick %u: mission %d started on slot %d\n", GameTickCounter, mission, slot); };
	observer.missionEnded = [](i32 mission, i32 result)
	{ std::printf("tick %u: mission %d ended with result %d\n", GameTickCounter, mission, result); };
	observer.campaignEnded = [] { std::printf("tick %u: the campaign ended\n", GameTickCounter); };
	CampaignObserver = observer;
	const int ran = RunHeadless(&StartCampaign, name, ticks);
	CampaignObserver = SCampaignObserver();
	return ran;
}
