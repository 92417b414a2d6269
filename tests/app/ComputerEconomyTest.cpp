// A computer player's economy in a skirmish that the program started (`orvale --headless --level L --players 2`) on
// the shipped data: as the game goes on it adds mining sites beyond the one its enemy holds, with the miners the
// mining step gives each, and its research goes on through its side's tree.
#include "ai/PlayerAI.h"
#include "app/ShippedGameFixture.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/LiveObject.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

using ComputerEconomyTest = CShippedSkirmishTest;

// Each computer player held as many refineries as its enemy, one each all game: its money went out as it came in, it
// finished a handful of research projects and its army never passed 30 units. Player 0 (side RIR, refineries fed by
// miners) now has a second refinery once 4,000 ticks have passed, each with its four miners, and by tick 8,400 its
// research has gone beyond the projects its designs ask for. Its enemy rests, so that no raid takes a site.
TEST_F(ComputerEconomyTest, AComputerPlayerAddsRefineriesWithTheirMinersAsTheGameGoesOn)
{
	ASSERT_EQ(PlayerTable[0]->race, 1);
	PlayerAIOf(LevelPlayer(1))->SetFeatures(0x100000, 0);
	CPlayerAI* ai = PlayerAIOf(LevelPlayer(0));
	ai->Features2 &= ~CPlayerAI::eEconomyGrowthHeld;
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
	// The third project finishes a little later, by tick 8,400 (the money artefact beside the start takes the
	// money's course elsewhere).
	PlayOn(500);
	EXPECT_GE(PlayerTable[0]->technology.completedResearch.count - researchAtStart, 3) << "research projects";
}

// Side ED's refinery went beside its base whichever mine it was ordered for: the container transporters of a mine in
// the middle of the map hauled across half of it, and the second site earned next to nothing. Player 1 (side ED) now
// has its second mine by tick 7,900, and a refinery within 10 cells of each of its mines.
TEST_F(ComputerEconomyTest, ASideEdMineHasItsRefineryBesideIt)
{
	ASSERT_EQ(PlayerTable[1]->race, 2);
	PlayerAIOf(LevelPlayer(0))->SetFeatures(0x100000, 0);
	CPlayerAI* ai = PlayerAIOf(LevelPlayer(1));
	ai->Features2 &= ~CPlayerAI::eEconomyGrowthHeld;
	PlayOn(static_cast<u32>(7900 - LevelPlayer(1)->GetLevelMap()->tickCount));
	std::vector<const CBuilding*> mines;
	std::vector<const CBuilding*> refineries;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer(1)->GetBuildingList(), i); ++i)
	{
		const u32 kind = BuildingTagOf(object) >> 16;
		if (kind == 6 || kind == 7)
		{
			(kind == 6 ? mines : refineries).push_back(static_cast<const CBuilding*>(object));
		}
	}
	ASSERT_EQ(mines.size(), 2u);
	for (const CBuilding* mine : mines)
	{
		EXPECT_TRUE(std::any_of(refineries.begin(), refineries.end(),
								[mine](const CBuilding* refinery) {
									return std::abs(refinery->CellX() - mine->CellX()) <= 10 &&
										   std::abs(refinery->CellY() - mine->CellY()) <= 10;
								}))
			<< "mine at " << mine->CellX() << "," << mine->CellY();
	}
}

// The statistics' money did not add up: a load put in a mine's or a base's store counted as income and again when the
// refinery paid it, and a load an aircraft took to the base counted as spent without being earned (a computer player
// held 0 against 35,500 earned less 29,500 spent). Every 250 ticks of a skirmish, with refineries paying, loads flown
// to the base and money sent back from the station, each player's income total less its spent total is the money it
// holds (the start money counts as income).
TEST_F(ComputerEconomyTest, EachPlayersIncomeLessSpendingIsTheMoneyItHolds)
{
	i32 sentToBase = 0;
	for (i32 step = 0; step < 24; ++step)
	{
		PlayOn(250);
		for (i32 p = 0; p < 2; ++p)
		{
			const CLevelPlayer* player = LevelPlayer(p);
			const i32* words = player->statistics.words;
			EXPECT_EQ(words[CPlayerStatistics::eIncomeTotal] - words[CPlayerStatistics::eSpentTotal], player->money)
				<< "player " << p << " tick " << player->GetLevelMap()->tickCount;
			sentToBase = std::max(sentToBase, words[14]);
		}
	}
	EXPECT_GT(LevelPlayer(0)->statistics.words[CPlayerStatistics::eIncomeProduced], 0) << "refineries paid";
	EXPECT_GT(sentToBase, 0) << "a load flown to the base";
}
