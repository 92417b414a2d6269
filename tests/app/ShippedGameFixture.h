/** @file
 * A test fixture for games on the shipped data: the sample data set with the skirmish maps written as the data
 * builder writes them, the program's own start-up run on it, and the game and the program ended afterwards.
 */
#pragma once

#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/GameTick.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/RecordLayout.h"

#include <cstdio>

#include <gtest/gtest.h>

/** The shipped data written into the fixture's folder and named by the machine's registry; the game and the program
 * are ended afterwards. The program is not started: tests that need it call ProgramStartUp. */
class CShippedDataTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		// The process as it starts: no layouts applied yet, an empty grid.
		ResetRecordLayouts();
		ClearCellGrid();
		CDataSet data(DataRoot());
		BuildSampleData(data);
		AddSkirmishMaps(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		WriteRegistry(DefaultDataPath(), DataRoot() + "/");
	}
	void TearDown() override
	{
		EndProgram();
		CFileSystemFixture::TearDown();
	}

	/** Ends the game as the program does on its way out, then the program. */
	static void EndProgram()
	{
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		TearDownSession();
		GameMode = eModeStartUp;
		ProgramShutDown();
	}
};

/** The shipped data with the program's own start-up run on it. */
class CShippedGameTest : public CShippedDataTest
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(CShippedDataTest::SetUp());
		ASSERT_EQ(ProgramStartUp(), 1);
		sink = std::tmpfile();
		ASSERT_NE(sink, nullptr);
	}
	void TearDown() override
	{
		if (sink)
		{
			std::fclose(sink);
		}
		CShippedDataTest::TearDown();
	}

	/** Player @p n's level player on the level in slot 0. */
	static CLevelPlayer* LevelPlayer(i32 n) { return PlayerTable[n]->GetLevelPlayer(0); }

	/** Where the reports and the check's lines go: a temporary file that nothing reads. */
	std::FILE* sink = nullptr;
};

/** A computer players' skirmish on Crossroads with two players, started as `orvale --headless --level Crossroads
 * --players 2` starts it and played for its first two ticks. */
class CShippedSkirmishTest : public CShippedGameTest
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(CShippedGameTest::SetUp());
		SHeadlessRun run;
		run.ticks = 2;
		ASSERT_EQ(RunHeadlessGame("Crossroads", 2, run), 1);
	}

	/** Plays @p ticks more ticks of the running game, each under the world semaphore. */
	static void PlayOn(u32 ticks)
	{
		for (u32 i = 0; i < ticks; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
	}
};
