// The save games and land files as the screens ask for them, before the program installed its own: a quicksave key,
// a save dialog or the editor's land file never reaches a missing function.
#include "controller/GameFileActions.h"

#include <gtest/gtest.h>

namespace
{
TEST(GameFileActionsTest, WithoutTheProgramsActionsEveryRequestRefusesAndNamesNothing)
{
	GameFileActions = SGameFileActions{};
	CCountedString text;
	text = "left";
	EXPECT_EQ(RequestSaveGameInfo("Players\\000001.sav", text), eSaveHeaderNotASave);
	EXPECT_STREQ(text.Text(), "left");
	EXPECT_EQ(RequestSaveFileName(text, 1).Length(), 0) << "an empty name: the dialog reports the save as failed";
	text = "left";
	RequestLevelNameWithTime(text);
	EXPECT_EQ(text.Length(), 0);
	const GUID land{};
	for (const i32 answer :
		 {RequestSaveGame("a", "b", 1), RequestLoadGame("a", 1), RequestDeleteSaveGame("a"), RequestQuickSave(),
		  RequestRestartMission(), RequestEndMissionSave(3), RequestLandFileLoad(land, 0)})
	{
		EXPECT_EQ(answer, 0);
	}
}

TEST(GameFileActionsTest, AnInstalledActionIsCalledWithTheRequestsArguments)
{
	static i32 mission = -1;
	GameFileActions = SGameFileActions{};
	GameFileActions.saveEndMission = [](i32 number)
	{
		mission = number;
		return 1;
	};
	EXPECT_EQ(RequestEndMissionSave(7), 1);
	EXPECT_EQ(mission, 7);
	EXPECT_EQ(RequestQuickSave(), 0) << "the other actions stay missing";
	GameFileActions = SGameFileActions{};
}
} // namespace
