/*
 * Tests how loading progress is divided into stage weights and how those weights move the loading
 * bar. The first two tests plan a load and read back the weight that one advance of a stage adds.
 * The third opens a dialog, advances it and checks bar, text and drawn frames. Plan, dialog, frame
 * hook and game mode are shared global state, so a load is planned before its weights are read or
 * used.
 */
#include "app/LoadProgress.h"

#include "app/Session.h"
#include "level/TerrainSet.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
int ProgressFrames = 0;
void CountProgressFrame()
{
	++ProgressFrames;
}

class LoadProgressTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ProgressFrames = 0;
		SetLoadProgressFrame(&CountProgressFrame);
		savedMode = GameMode;
	}
	void TearDown() override
	{
		// The dialog and the hook outlive a test, so both are taken down here before the next one
		// starts.
		CloseLoadingDialog();
		SetLoadProgressFrame(nullptr);
		GameMode = savedMode;
	}
	int savedMode = 0;
};

TEST_F(LoadProgressTest, ASavedGamesStagesShareTheBarByLevelsAreaAndPlayers)
{
	GameMode = eModeFrontEnd;
	const GUID newSet{0x1234, 1, 2, {3}};
	// The set must differ from the current one, or stage 1 would weigh 0 as it does at the end of
	// this test.
	ASSERT_NE(std::memcmp(&newSet, &CurrentTerrainSetGuid, sizeof newSet), 0);
	const CLoadRect level{0, 0, 96, 96}; // 576 blocks of 4 x 4 cells
	InitGameLoadProgress(newSet, 1, &level, 2);
	const float share = 100.0f / 10.3f; // stage 0 off in the front end
	// Stage 4 is divided per block, 5 and 8 per player, 6 by both: 576 * 2 = 1152 parts.
	const struct
	{
		i32 stage;
		float weight;
	} cases[] = {{0, 0.0f},
				 {1, 1.5f * share},
				 {2, 0.7f * share},
				 {4, 1.8f * share / 576},
				 {5, 0.4f * share / 2},
				 {6, 1.0f * share / 576 / 2},
				 {8, 1.0f * share / 2},
				 {11, 0.9f * share},
				 {12, 0.0f}};
	for (const auto& c : cases)
	{
		EXPECT_NEAR(GetLoadStageWeight(c.stage), c.weight, 1e-4f) << "stage " << c.stage;
	}

	// Planning nothing keeps the weights: no players, no levels, an empty area.
	const CLoadRect empty{0, 0, 0, 0};
	InitGameLoadProgress(newSet, 1, &level, 0);
	InitGameLoadProgress(newSet, 0, &level, 2);
	InitGameLoadProgress(newSet, 1, &empty, 2);
	EXPECT_NEAR(GetLoadStageWeight(4), 1.8f * share / 576, 1e-6f);

	// In a game stage 0 counts, and the loaded terrain set's stage 1 does not.
	GameMode = eModeCustom;
	InitGameLoadProgress(CurrentTerrainSetGuid, 1, &level, 2);
	// Stage 1's 1.5 leaves the sum and stage 0's 1.0 joins it: 10.3 - 1.5 + 1.0 = 9.8.
	EXPECT_NEAR(GetLoadStageWeight(0), 100.0f / 9.8f, 1e-4f);
	EXPECT_EQ(GetLoadStageWeight(1), 0.0f);
}

TEST_F(LoadProgressTest, ALevelsLandFillsTheBarByLoadMode)
{
	// The terrain set is loaded: stage 1 off, sum 7.4; load mode 1: a = 3, b = 6 (no levels counted).
	InitLevelLoadProgress(CurrentTerrainSetGuid, 1);
	// The stages share 100 - a, here 97; load mode 0 below shares 99.
	const float share = 97.0f / 7.4f;
	const struct
	{
		i32 stage;
		float weight;
	} cases[] = {{0, 0.0f},
				 {1, 0.0f},
				 {2, 0.7f * share / 3},
				 {4, 1.8f * share / 3},
				 {5, 0.0f},
				 {7, 0.8f * share / 3},
				 {8, 1.0f * share / 12},
				 {10, 0.5f * share / 6}};
	for (const auto& c : cases)
	{
		EXPECT_NEAR(GetLoadStageWeight(c.stage), c.weight, 1e-4f) << "stage " << c.stage;
	}
	InitLevelLoadProgress(CurrentTerrainSetGuid, 0);
	EXPECT_NEAR(GetLoadStageWeight(2), 0.7f * 99.0f / 7.4f, 1e-4f) << "load mode 0: a = 1";
}

TEST_F(LoadProgressTest, OnlyAnOpenDialogMovesAndDrawsWhenTheBarMoves)
{
	GameMode = eModeCustom;
	const CLoadRect level{0, 0, 96, 96};
	InitGameLoadProgress(CurrentTerrainSetGuid, 1, &level, 2);
	AdvanceLoadProgress(1);
	StepLoadProgress("Lost");
	EXPECT_EQ(GetLoadProgress(), 0.0f) << "no dialog: nothing";
	EXPECT_EQ(ProgressFrames, 0);

	OpenLoadingDialog("Campaign", 1);
	EXPECT_EQ(ProgressFrames, 1);
	AdvanceLoadProgress(4); // about 0.003: the bar stays at 0
	EXPECT_EQ(ProgressFrames, 1);
	EXPECT_EQ(GetLoadProgressBar(), 0);
	AdvanceLoadProgress(0); // 10.2: the bar moves
	EXPECT_EQ(ProgressFrames, 2);
	EXPECT_EQ(GetLoadProgressBar(), 10);
	StepLoadProgress("Level one");
	EXPECT_EQ(ProgressFrames, 3);
	EXPECT_EQ(GetLoadProgressBar(), 11);
	EXPECT_STREQ(GetLoadingText(), "Campaign") << "a fixed text stays";
	// From 11, 120 steps of one would pass 100, so this reaches the clamp.
	for (int i = 0; i < 120; ++i)
	{
		StepLoadProgress(nullptr);
	}
	EXPECT_EQ(GetLoadProgressBar(), 100) << "the bar stops at its end";

	CloseLoadingDialog();
	OpenLoadingDialog(nullptr, 0);
	StepLoadProgress("Level two");
	EXPECT_STREQ(GetLoadingText(), "Level two");
	// A reopened dialog starts again from 0, so one step gives 1 although the last bar ended at
	// 100.
	EXPECT_EQ(GetLoadProgressBar(), 1);
}
} // namespace
