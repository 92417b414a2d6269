// Two games in one process, each after the program's own start-up and with the program shut down between them: the
// second plays as the first, and a land made with the editor's tools between them is the land a fresh process makes.
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "app/ShippedGameFixture.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/RecordLayout.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

class ProgramRestartTest : public CShippedDataTest
{
protected:
	/** The skirmish maps as the data builder writes them into @p root: every file's bytes by its path. */
	std::map<std::string, std::vector<u8>> BuildMaps(const std::string& root) const
	{
		CDataSet data(root);
		AddSkirmishMaps(data);
		data.WriteArchives();
		EXPECT_EQ(data.GetFailures(), 0);
		std::map<std::string, std::vector<u8>> files;
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
		{
			if (entry.is_regular_file())
			{
				std::ifstream file(entry.path(), std::ios::binary);
				files[fs::relative(entry.path(), root).string()] =
					std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
			}
		}
		return files;
	}

	/** The computer players' game on the two-player map after the program's start-up, 300 ticks: the world then. */
	static std::vector<u8> PlayAfterStartUp()
	{
		std::vector<u8> bytes;
		EXPECT_EQ(ProgramStartUp(), 1);
		SHeadlessRun run;
		run.ticks = 300;
		EXPECT_EQ(RunHeadlessGame("Highlands", 2, run), 1);
		EXPECT_EQ(WriteSessionState(bytes), 1);
		return bytes;
	}
};
} // namespace

// Guards two faults that made a game played after another one in the same process (the benchmark's second army
// size) a different game: the record layouts were applied to the first parameter file only, so the next start-up's
// file kept its references unresolved and the computer players got no platoons; and the game torn down left its
// cells on the grid, where the editor's land tools (new land, texturing) took the old diagonals into the next land.
TEST_F(ProgramRestartTest, AGameAfterAnotherGameInTheProcessPlaysAsTheFirst)
{
	const std::map<std::string, std::vector<u8>> freshMaps = BuildMaps(folder.File("fresh"));
	ASSERT_FALSE(freshMaps.empty());
	const std::vector<u8> first = PlayAfterStartUp();
	ASSERT_FALSE(first.empty());
	EndProgram();

	EXPECT_EQ(BuildMaps(folder.File("again")), freshMaps) << "the land made after a game is the fresh one";
	EXPECT_EQ(PlayAfterStartUp(), first) << "the game after a game and a restart is the first game";
}
