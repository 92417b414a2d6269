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
#include "units/MovingUnit.h"
#include "world/Active.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/UnitDesign.h"

#include <cstdio>
#include <string>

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

	/** Player @p n's side prefix ("RIR_"). */
	static std::string Side(i32 n)
	{
		const i32 race = PlayerTable[n]->race;
		return race == 1 ? "RIR_" : race == 2 ? "ED_" : "LC_";
	}

	/** Plays one more tick of the running game, as the game thread does: under the world lock. */
	static void PlayTick()
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}

	/** Plays @p ticks more ticks of the running game. */
	static void PlayOn(u32 ticks)
	{
		for (u32 i = 0; i < ticks; ++i)
		{
			PlayTick();
		}
	}

	/** Plays ticks until @p done answers true or @p limit ticks have passed. */
	template <class TDone>
	static void TickUntil(i32 limit, const TDone& done)
	{
		for (i32 tick = 0; tick < limit && !done(); ++tick)
		{
			PlayTick();
		}
	}

	/** A unit of the design of chassis @p chassis with part @p part (null: none) in the first slot and its default
	 * script, for @p owner at cell (@p x, @p y) of its level; null when it could not be made or placed. The level
	 * holds it; the caller holds no reference. */
	static CMovingUnit* PlaceDesign(const char* chassis, CLevelPlayer* owner, i32 x, i32 y, const char* part = nullptr)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis);
		if (part)
		{
			design.slots[0].part = ParameterDatabase.FindRecordIdByName(part);
		}
		CWorldObject* made = CreateObjectWithParts(design, owner);
		CMovingUnit* unit = dynamic_cast<CMovingUnit*>(made);
		if (!unit)
		{
			if (made)
			{
				made->Release();
			}
			return nullptr;
		}
		const i32 placed = unit->PlaceAtCell(x, y, 0, 0, 1);
		unit->Release();
		return placed ? unit : nullptr;
	}

	/** Gives @p unit the order @p kind with cells (@p x1, @p y1) and (@p x2, @p y2) on the surface; a one-cell order
	 * leaves the second at 0, as a new order has it. */
	static void Order(CActive* unit, u16 kind, i32 x1, i32 y1, i32 x2 = 0, i32 y2 = 0)
	{
		CCommand* command = new CCommand(kind);
		command->cellX = static_cast<u8>(x1);
		command->cellY = static_cast<u8>(y1);
		command->cell2X = static_cast<u8>(x2);
		command->cell2Y = static_cast<u8>(y2);
		(void)unit->StartCommand(command);
		command->Release();
	}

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
};
