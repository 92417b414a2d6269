/** @file
 * A test fixture for games on the shipped data: the sample data set with the skirmish maps written as the data
 * builder writes them, the program's own start-up run on it, and the game and the program ended afterwards.
 */
#pragma once

#include "app/GameThread.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/CellGrid.h"
#include "world/RecordLayout.h"

#include <cstdio>

#include <gtest/gtest.h>

class CShippedGameTest : public CFileSystemFixture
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
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		TearDownSession();
		GameMode = eModeStartUp;
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}

	/** Player @p n's level player on the level in slot 0. */
	static CLevelPlayer* LevelPlayer(i32 n) { return PlayerTable[n]->GetLevelPlayer(0); }

	/** Where the reports and the check's lines go: a temporary file that nothing reads. */
	std::FILE* sink = nullptr;
};
