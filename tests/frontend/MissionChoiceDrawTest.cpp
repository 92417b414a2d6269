// The mission choice screen drawn headless through the OpenGL driver over the whole sample data set and read back:
// the globe of the sample campaign "SampleChoice" in the middle of its square above the panel, and the markers and
// space around it.

#include "app/Campaign.h"
#include "dialogs/SampleDialogsFixture.h"
#include "engine/model/Model.h"
#include "frontend/MissionChoice.h"
#include "gui/ScreenDrawing.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
class MissionChoiceDrawing : public CSampleDialogsFixture, protected CScreenDrawing
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
		CSampleDialogsFixture::SetUp();
		ResetMissionChoice();
	}

	void TearDown() override
	{
		ResetMissionChoice();
		Campaign.missions.clear();
		CSampleDialogsFixture::TearDown();
		ReleaseAllModels();
		StopScreen();
	}
};

TEST_F(MissionChoiceDrawing, TheGlobeShowsInTheMiddleOfItsSquare)
{
	// The sample campaign's table as its script declares it: two missions to choose, the base of state 2.
	for (const auto& [state, longitude, latitude] : {std::tuple{0x30, 30, 20}, {0x30, 200, -35}, {0x02, 100, 0}})
	{
		SCampaignMission mission;
		mission.script = "SampleCampaignFirst";
		mission.title = "A mission";
		mission.Word(3) = state;
		mission.Word(5) = longitude;
		mission.Word(6) = latitude;
		Campaign.missions.push_back(mission);
	}
	GameMode = eModeCampaign;
	MissionChoice.flags |= eMissionScreenWanted;
	ASSERT_EQ(OpenMissionScreen(), 1);
	CDialog* screen = nullptr;
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		auto* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
		screen = dialog && dialog->GetControl(eIdMissionGlobe) ? dialog : screen;
	}
	ASSERT_NE(screen, nullptr);
	auto* globe = dynamic_cast<CAnimButton*>(screen->GetControl(eIdMissionGlobe));
	ASSERT_NE(globe, nullptr);
	ASSERT_NE(globe->models[0], nullptr) << "the sample data holds the globe's model";
	const CRect square = globe->rect;
	ASSERT_GT(square.Width(), 100);

	const std::vector<u32> pixels = Draw();
	const i32 cx = (square.left + square.right) / 2;
	const i32 cy = (square.top + square.bottom) / 2;
	// The globe covers the middle of its square well beyond the small glow at its centre; the square's corner and
	// the ends of its middle row show what lies behind the globe.
	const u32 corner = At(pixels, square.left + 2, square.top + 2);
	const i32 quarter = square.Width() / 4;
	for (const auto& [x, y] :
		 {std::pair{cx, cy}, {cx - quarter, cy}, {cx + quarter, cy}, {cx, cy - quarter}, {cx, cy + quarter}})
	{
		EXPECT_NE(At(pixels, x, y), corner) << x << "," << y << " shows the globe";
	}
	EXPECT_EQ(At(pixels, square.left + 4, cy), corner);
	EXPECT_EQ(At(pixels, square.right - 4, cy), corner);
	// Beside the square, across the screen at the globe's height, nothing of the globe is drawn.
	EXPECT_EQ(At(pixels, square.left / 2, cy), At(pixels, square.left / 2, cy + 10));
}
} // namespace
