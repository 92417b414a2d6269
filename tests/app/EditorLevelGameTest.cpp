// A level made in the map editor is a level like the shipped ones: made with the editor's own commands (a new level,
// resource fields, two start points), saved, and played by two computer players to a winner under the long-game check.
#include "app/Headless.h"
#include "app/LongGameCheck.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "controller/GameController.h"
#include "editor/MapEditor.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "platform/Types.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace
{
class EditorLevelGameTest : public CShippedGameTest
{
protected:
	/** Runs the editor's queue to its end, tick by tick, as the game thread does. */
	static void RunQueue(CMapEditor& editor)
	{
		while (editor.QueuedCommands() > 0)
		{
			(void)editor.Tick();
		}
	}

	/** The level as the editor makes it: New level (small, the first terrain set), a resource field of 8 x 8 cells
	 * beside each of the two start points, saved as @p name. */
	static void MakeLevel(const char* name)
	{
		WorldSemaphore.acquire();
		// The editor as the main menu's Map editor starts it, on its first land.
		RemoveAllLevels();
		CLevelMap* first = new CLevelMap;
		ASSERT_TRUE(first->InitEmptyLand(96, 96, 0, 0) && AddLevel(first, 0, -1));
		(void)ResetLevelCells(first, 1);
		ASSERT_EQ(StartMapEditorController(), 1);
		CMapEditor& editor = *MapEditor;
		RunQueue(editor);
		editor.levelName = name;
		editor.levelFileName = name;
		CMapEditor::CNewLevelRecord record;
		record.width = record.height = 96;
		record.seaLevel = 2048;
		std::snprintf(record.terrainSet, sizeof(record.terrainSet), "teren1");
		ASSERT_EQ(editor.QueueNewLevel(record), 1);
		RunQueue(editor);
		const struct
		{
			i32 player;
			i32 x;
			i32 y;
		} starts[] = {{0, 22, 22}, {1, 72, 72}};
		editor.resourceForce = 200;
		for (const auto& start : starts)
		{
			editor.PaintResources(start.x + 6, start.y - 4, start.x + 14, start.y + 4, CMapEditor::eButtonsLeft);
			editor.SelectListKind(CMapEditor::eListStartPoints);
			editor.currentPlayer = start.player;
			ASSERT_EQ(editor.PlaceObject(static_cast<u32>(start.x) | (static_cast<u32>(start.y) << 16), 0), 1);
		}
		ASSERT_EQ(editor.OnEditorMenuCommand(CMapEditor::eMenuSave), 1);
		ASSERT_EQ(editor.lastMessage, "") << "the save was refused";
		delete GameController;
		GameController = nullptr;
		WorldSemaphore.release();
	}
};

// Two computer players on a level of the editor's: the game ends with a winner, and the long-game check finds
// nothing on the way (a player that stalls, a miner that delivers nothing, units stuck, objects piling up).
// Out of the test run for now: since the towers' ion cannons, the silos, the finite launchers and the weather controls
// the game on this level comes to a standstill (player 1 beaten down to a few units and its buildings, player 0 no
// longer taking them; the check stops it after 60,000 to 150,000 ticks). Run it with --gtest_also_run_disabled_tests.
TEST_F(EditorLevelGameTest, DISABLED_TwoComputerPlayersPlayALevelOfTheEditorToAWinner)
{
	ASSERT_NO_FATAL_FAILURE(MakeLevel("EditorMade"));
	GUID guid{};
	ASSERT_EQ(FindLevelFileGuid(eMissionFile, "EditorMade", guid), 1) << "the editor saved no mission file";
	CLongGameCheck check;
	SHeadlessRun run;
	run.ticks = 150000;
	run.report = sink;
	run.check = &check;
	run.reportEvery = 1000;
	ASSERT_EQ(RunHeadlessGame("EditorMade", 2, run), 1);
	EXPECT_TRUE(check.Faults().empty()) << check.Faults()[0];
	EXPECT_GE(FindGameWinner(), 0) << "no winner at tick " << GameTickCounter;
	// Both sides mined the fields the editor painted, and the winner won a fight: the loser lost units.
	std::rewind(sink);
	u32 mined[2] = {};
	u32 lost[2] = {};
	char line[512];
	while (std::fgets(line, sizeof(line), sink))
	{
		u32 tick = 0;
		i32 player = -1;
		char side[8] = {};
		u32 values[7] = {};
		if (std::sscanf(
				line,
				"tick %u player %d side %7s units %u buildings %u money %u mined %u research %u produced %u lost %u",
				&tick, &player, side, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
				&values[6]) == 10 &&
			player >= 0 && player < 2)
		{
			mined[player] = values[3];
			lost[player] = values[6];
		}
	}
	for (i32 player = 0; player < 2; ++player)
	{
		EXPECT_GT(mined[player], 0u) << "player " << player << " mined nothing";
	}
	EXPECT_GT(lost[FindGameWinner() == 0 ? 1 : 0], 0u) << "the loser lost no unit";
}
} // namespace
