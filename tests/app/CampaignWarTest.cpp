// A side's campaign as the program starts it on the shipped data, played to its end by its missions' own drives: the
// convoy sets out in a wind, runs onto the raiders' mines and takes the supplies on its way, and meteors fall and a
// wind blows while the crossing is held.
#include "CensusReport.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"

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
