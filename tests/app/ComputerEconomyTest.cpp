// A computer player's economy in a skirmish that the program started (`orvale --headless --level L --players 2`) on
// the shipped data: as the game goes on it adds mining sites beyond the one its enemy holds, with the miners the
// mining step gives each, and its research goes on through its side's tree.
#include "ai/PlayerAI.h"
#include "app/ShippedGameFixture.h"
#include "game/Player.h"
#include "level/LevelMap.h"

#include <gtest/gtest.h>

using ComputerEconomyTest = CShippedSkirmishTest;

// Each computer player held as many refineries as its enemy, one each all game: its money went out as it came in, it
// finished a handful of research projects and its army never passed 30 units. Player 0 (side RIR, refineries fed by
// miners) now has a second refinery once 4,000 ticks have passed, each with its four miners, and its research has
// gone beyond the projects its designs ask for. Its enemy rests, so that no raid takes a site.
TEST_F(ComputerEconomyTest, AComputerPlayerAddsRefineriesWithTheirMinersAsTheGameGoesOn)
{
	ASSERT_EQ(PlayerTable[0]->race, 1);
	PlayerAIOf(LevelPlayer(1))->SetFeatures(0x100000, 0);
	CPlayerAI* ai = PlayerAIOf(LevelPlayer(0));
	ai->Features2 |= CPlayerAI::eEconomyGrowthFeature;
	const i32 researchAtStart = PlayerTable[0]->technology.completedResearch.count;
	const struct
	{
		i32 tick, refineries;
	} cases[] = {{3900, 1}, {7900, 2}};
	for (const auto& c : cases)
	{
		PlayOn(static_cast<u32>(c.tick - LevelPlayer(0)->GetLevelMap()->tickCount));
		EXPECT_EQ(ai->CountBuildings(7), c.refineries) << "tick " << c.tick;
	}
	EXPECT_GE(ai->Harvesters.count, 4 * 2) << "four miners a refinery";
	EXPECT_GE(PlayerTable[0]->technology.completedResearch.count - researchAtStart, 3) << "research projects";
}
