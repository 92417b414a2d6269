// A side's campaign as the program starts it on the shipped data, played to its end by its missions' own drives: the
// convoy sets out in a wind, runs onto the raiders' mines and takes the supplies on its way, and meteors fall and a
// wind blows while the crossing is held.
#include "CensusReport.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "scriptapi/MissionScript.h"
#include "world/MapObject.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace
{
using CampaignWarTest = CShippedGameTest;
} // namespace

TEST_F(CampaignWarTest, TheMissionsStartTheirWeatherAndTheConvoyMeetsMinesAndSupplies)
{
	SHeadlessEnd end;
	SHeadlessRun run;
	run.ticks = 4000;
	run.end = &end;
	ASSERT_EQ(RunHeadlessCampaign("ED\\CampaignED", run), 1);
	EXPECT_EQ(end.ended, 1) << "every mission was won and the campaign ended";
	const std::string report = CensusReport();
	std::map<std::string, long long> totals = CensusTotals(report);
	EXPECT_EQ(totals["meteor-rains"], 1) << report;
	EXPECT_EQ(totals["winds"], 2) << report;
	EXPECT_GE(totals["mines-gone-off"], 1) << report;
	EXPECT_EQ(totals["artefacts-taken"], 2) << report;
}

// No building was ever captured in a campaign. The field holds the raiders' tower in the north-west, disabled as the
// level lays it out; in the first mission the mission's repairer takes it over, which meets the mission's second goal.
TEST_F(CampaignWarTest, TheRaidersTowerIsTakenOverInTheirMission)
{
	SHeadlessRun run;
	// The first mission starts 101 ticks after the campaign (when nobody chose one) and ends after 771.
	run.ticks = 101 + 400;
	ASSERT_EQ(RunHeadlessCampaign("LC\\CampaignLC", run), 1);
	CLevelPlayer* player = PlayerTable[2] ? PlayerTable[2]->GetLevelPlayer(0) : nullptr;
	ASSERT_NE(player, nullptr);
	const CLevelMap* map = player->GetLevelMap();
	std::string towers;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(*player->GetBuildingListAddress(), i); ++i)
	{
		const CBuilding* building = static_cast<CBuilding*>(object);
		towers += " " + std::to_string(building->buildingKind) + " at (" + std::to_string(building->CellX() - map->x0) +
				  ", " + std::to_string(building->CellY() - map->y0) + ")";
	}
	EXPECT_EQ(towers, " 18 at (8, 6)") << "the side's buildings on the field";
	EXPECT_EQ(CensusTotals(CensusReport())["captures"], 1);
	CMissionScript* mission = GetSlotMissionScript(0);
	ASSERT_NE(mission, nullptr);
	ASSERT_NE(mission->Goal(1), nullptr);
	EXPECT_EQ(mission->Goal(1)->state, 1) << "the goal of the capture is met";
	EXPECT_EQ(mission->Goal(0)->state, 0) << "the raiders' tanks are still there";
}

// Nothing went into the tunnels in a campaign. While the crossing is held, the mission sends its last tank down the
// field's tunnel entrance, south-east of the crossing, and on to the far end of the tunnel east of it.
TEST_F(CampaignWarTest, TheHoldsScoutGoesDownTheTunnelEntranceToTheTunnelsEnd)
{
	SHeadlessRun run;
	// The campaign's first three missions end 1,831 ticks after its start; the scout has 500 ticks of the fourth.
	run.ticks = 1831 + 500;
	ASSERT_EQ(RunHeadlessCampaign("RIR\\CampaignRIR", run), 1);
	CLevelPlayer* player = PlayerTable[0] ? PlayerTable[0]->GetLevelPlayer(0) : nullptr;
	ASSERT_NE(player, nullptr);
	const CLevelMap* map = player->GetLevelMap();
	std::string below;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*player->GetUnitList(), i); ++i)
	{
		const CMapObject* at = static_cast<CMapObject*>(unit);
		if (at->Level() == 1)
		{
			below += " (" + std::to_string(at->CellX() - map->x0) + ", " + std::to_string(at->CellY() - map->y0) + ")";
		}
	}
	EXPECT_EQ(below, " (46, 40)") << "the player's units on the tunnel level";
	EXPECT_GE(CensusTotals(CensusReport())["tunnel-moves"], 5);
}
