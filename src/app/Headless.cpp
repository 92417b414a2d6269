#include "app/Headless.h"

#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Session.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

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

namespace
{
/** Starts a game with @p start (@p name) from the same state every time and runs @p ticks ticks on this thread. */
int RunHeadless(i32 (*start)(const char*), const char* name, u32 ticks)
{
	WorldSemaphore.acquire();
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
	return RunHeadless(&StartCampaign, name, ticks);
}
