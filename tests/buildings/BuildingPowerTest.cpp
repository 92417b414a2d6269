#include "BuildingFixture.h"
#include "ai/PlayerAI.h"
#include "app/GameThread.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
class CBuildingPowerTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		plant = Define(
			2, "Plant", 1, "One",
			{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
		battery = Define(3, "Battery", 4, "One",
						 {{CBuilding::eWordAccumulatorCapacity, 1}, {CBuilding::eWordConsumerRange, 3}});
		relay = Define(4, "Relay", 3, "One", {{CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
		for (i32 demand : {4, 5, 8})
		{
			const std::string name = "Consumer" + std::to_string(demand);
			consumers[demand] =
				Define(static_cast<u16>(10 + demand), name.c_str(), 12, "One", {{CBuilding::eWordPowerDemand, demand}});
		}
	}
	/** A root built by hand: production and demand as given, no members. */
	CBuilding* MakeRoot(i32 production, i32 demand)
	{
		CBuilding* root = Make(plant);
		root->isNetworkRoot = 1;
		root->networkProduction = production;
		root->networkDemand = demand;
		return root;
	}
	/** Appends @p member to @p array (created on first use) with a reference of its own. */
	static void Append(CObjectRefArray*& array, CBuilding* member)
	{
		if (!array)
		{
			array = new CObjectRefArray;
		}
		member->AddRef();
		array->Add(member);
	}

	i32 plant = -1, battery = -1, relay = -1;
	i32 consumers[9] = {};
};

TEST_F(CBuildingPowerTest, ConsumerWaitsUnlessTheNetworkOrAnAccumulatorCoversIt)
{
	// Production 10 and demand 8: a consumer of 5 fits neither the free power nor any surplus.
	CBuilding* root = Place(plant, 10, 10);
	ASSERT_EQ(root->isNetworkRoot, 1) << "the first plant becomes a root";
	CBuilding* busy = Place(consumers[8], 11, 10);
	EXPECT_EQ(busy->working, 1);
	EXPECT_EQ(root->networkDemand, 8);
	EXPECT_EQ(CBuilding::CanSupply(root, 5), 0);
	CBuilding* waiting = Place(consumers[5], 12, 10);
	EXPECT_EQ(waiting->working, 0);
	EXPECT_EQ(waiting->waitingForPower, 1);
	EXPECT_EQ(waiting->powerRetryTicks, 80);
	EXPECT_EQ(root->networkDemand, 8);

	// An accumulator at 2 % of its capacity makes the difference: the consumer joins and the accumulator covers the
	// deficit of 3.
	CBuilding* accumulator = Place(battery, 10, 11);
	ASSERT_EQ(accumulator->powerParent.Get(), root);
	accumulator->chargeCapacity = 1000;
	accumulator->storedCharge = 20;
	EXPECT_EQ(CBuilding::CanSupply(root, 5), 1);
	waiting->waitingForPower = 0;
	EXPECT_EQ(waiting->FindPowerNetwork(), 1);
	EXPECT_EQ(waiting->powerParent.Get(), root);
	EXPECT_EQ(root->networkDemand, 13);
	EXPECT_EQ(accumulator->workState, 40) << "discharging";
	EXPECT_EQ(accumulator->chargeRate, 3);
	EXPECT_EQ(root->networkDeficit, 3);
	EXPECT_EQ(waiting->GetPowerSupply(), 13);
	EXPECT_EQ(waiting->GetPowerDemand(), 13);
}

// Fault: the failed retry chose its announcement by the owner's side instead of the level's kind for the player.
TEST_F(CBuildingPowerTest, AFailedRetryAnnouncesByTheLevelKindNotTheSide)
{
	CAnnouncementRecorder recorder;
	struct SCase
	{
		u8 side;
		u8 baseLevel;
		i32 talk;
	};
	const SCase cases[] = {{0, 0, 6}, {1, 0, 6}, {0, 1, 7}, {1, 1, 7}, {0, 2, 6}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "side " << i32(c.side) << ", level kind " << i32(c.baseLevel));
		CBuilding* waiting = Make(consumers[5]);
		CLevelPlayer* owner = waiting->owner;
		ASSERT_NE(owner, nullptr);
		owner->side = c.side;
		owner->baseLevel = c.baseLevel;
		std::fill(std::begin(owner->talkLimiter.playerTicks), std::end(owner->talkLimiter.playerTicks),
				  CTalkLimiter::eNeverPlayed);
		recorder.talks.clear();
		waiting->RetryPowerConnection();
		ASSERT_EQ(recorder.talks.size(), 1u);
		EXPECT_EQ(recorder.talks[0], c.talk);
		EXPECT_EQ(waiting->powerRetryTicks, 80);
	}
}

TEST_F(CBuildingPowerTest, AccumulatorPercentageDoesNotOverflow)
{
	// 42,949,673 x 100 wraps to 4 at 32 bits, which would read as "empty" and refuse the consumer.
	CBuilding* root = MakeRoot(10, 10);
	CBuilding* large = Make(Define(5, "Large", 4, "One", {{CBuilding::eWordAccumulatorCapacity, 2622}}));
	large->storedCharge = 42949673;
	Append(root->networkSources, large);
	EXPECT_EQ(CBuilding::CanSupply(root, 5), 1);
	root->networkProduction = 5;
	CBuilding::RecomputePowerBalance(root);
	EXPECT_EQ(large->workState, 40);
	EXPECT_EQ(large->chargeRate, 5);
}

TEST_F(CBuildingPowerTest, DeficitAndSurplusAreSharedFirstTakingTheRest)
{
	struct SCase
	{
		i32 production;
		i32 demand;
		i32 workState;
		i32 rates[3];
		i32 deficit;
		i32 surplus;
	};
	const SCase cases[] = {
		{10, 17, 40, {3, 2, 2}, 7, 0}, // short by 7
		{17, 10, 39, {3, 2, 2}, 0, 7}, // 7 to spare
		{10, 10, 39, {0, 0, 0}, 0, 0}, // even: charging at rate 0
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.demand);
		CBuilding* root = MakeRoot(c.production, c.demand);
		CBuilding* batteries[3];
		for (CBuilding*& member : batteries)
		{
			member = Make(battery);
			Append(root->networkSources, member);
		}
		CBuilding::RecomputePowerBalance(root);
		for (i32 i = 0; i < 3; ++i)
		{
			EXPECT_EQ(batteries[i]->workState, c.workState);
			EXPECT_EQ(batteries[i]->chargeRate, c.rates[i]);
			EXPECT_EQ(batteries[i]->working, 1);
		}
		EXPECT_EQ(root->networkDeficit, c.deficit);
		EXPECT_EQ(root->networkSurplus, c.surplus);
	}
}

TEST_F(CBuildingPowerTest, ShortNetworkShedsConsumersInArrayOrder)
{
	CBuilding* root = MakeRoot(5, 12);
	CBuilding* members[3];
	for (CBuilding*& member : members)
	{
		member = Make(consumers[4]);
		member->SetWorking(1);
		root->AddRef();
		member->powerParent.Reset(root);
		Append(root->networkConsumers, member);
	}
	CBuilding::RecomputePowerBalance(root);
	EXPECT_EQ(root->networkDemand, 4);
	for (i32 i = 0; i < 2; ++i)
	{
		EXPECT_EQ(members[i]->working, 0);
		EXPECT_EQ(members[i]->waitingForPower, 1);
		EXPECT_EQ(members[i]->powerRetryTicks, 40 + i);
		EXPECT_EQ(members[i]->powerParent.Get(), nullptr);
	}
	EXPECT_EQ(members[2]->working, 1);
	ASSERT_NE(root->networkConsumers, nullptr);
	EXPECT_EQ(root->networkConsumers->count, 1);
	root->ReleaseReferences();
	members[2]->ReleaseReferences();
}

TEST_F(CBuildingPowerTest, PlantBetweenTwoNetworksMergesThem)
{
	CBuilding* west = Place(plant, 14, 20);
	CBuilding* east = Place(plant, 26, 20);
	CBuilding* westUser = Place(consumers[4], 15, 20);
	ASSERT_EQ(Roots().size(), 2u) << "12 cells apart: beyond a source range of 6";
	// 6 cells from each: in the reach of both.
	CBuilding* middle = Place(plant, 20, 20);
	ASSERT_EQ(middle->powerParent.Get(), west) << "joins the first network found";
	std::vector<CWorldObject*> roots = Roots();
	ASSERT_EQ(roots.size(), 1u);
	EXPECT_EQ(roots[0], west);
	EXPECT_EQ(east->isNetworkRoot, 0);
	EXPECT_EQ(east->powerParent.Get(), west);
	EXPECT_EQ(west->networkProduction, 30);
	EXPECT_EQ(west->networkDemand, 4);
	EXPECT_EQ(westUser->GetPowerSupply(), 30);

	// Switching the root off dissolves the network: plants search first, the consumer last.
	west->SwitchPowerOff();
	EXPECT_EQ(west->isNetworkRoot, 0);
	EXPECT_TRUE(Roots().empty());
	EXPECT_EQ(east->powerRetryTicks, 0);
	EXPECT_EQ(middle->powerRetryTicks, 0);
	EXPECT_EQ(westUser->powerRetryTicks, 2);
	EXPECT_EQ(westUser->waitingForPower, 1);
	EXPECT_EQ(westUser->working, 0);
	EXPECT_EQ(westUser->GetPowerSupply(), 0);
}

TEST_F(CBuildingPowerTest, RangeRuleCountsExactReachAndMembersReach)
{
	CBuilding* root = Place(plant, 10, 10);
	const CPosition exact{static_cast<u16>(16 * 256 + 128), static_cast<u16>(10 * 256 + 128), 0};
	const CPosition beyond{static_cast<u16>(17 * 256 + 128), static_cast<u16>(10 * 256 + 128), 0};
	EXPECT_EQ(CBuilding::InConsumerRange(root, exact), 1) << "distance exactly the consumer range";
	EXPECT_EQ(CBuilding::InConsumerRange(root, beyond), 0);
	// A relay extends the plants' reach; an accumulator extends only the consumers'.
	CBuilding* extender = Place(relay, 15, 10);
	ASSERT_EQ(extender->powerParent.Get(), root);
	const CPosition far{static_cast<u16>(21 * 256 + 128), static_cast<u16>(10 * 256 + 128), 0};
	EXPECT_EQ(CBuilding::InPlantRange(root, far), 1);
	EXPECT_EQ(CBuilding::InConsumerRange(root, far), 1);
	CBuilding* store = Place(battery, 10, 14);
	ASSERT_EQ(store->powerParent.Get(), root);
	const CPosition south{static_cast<u16>(10 * 256 + 128), static_cast<u16>(17 * 256 + 128), 0};
	EXPECT_EQ(CBuilding::InPlantRange(root, south), 0);
	EXPECT_EQ(CBuilding::InConsumerRange(root, south), 1);
}

TEST_F(CBuildingPowerTest, SolarOutputFollowsDaylightAndWeather)
{
	const i32 solar =
		Define(7, "Solar", 2, "One", {{CBuilding::eWordRatedPower, 100}, {CBuilding::eWordConsumerRange, 5}});
	struct SCase
	{
		u8 weather;
		i32 percent;
		i32 output;
	};
	const SCase cases[] = {{0, 100, 100}, {255, 100, 40}, {128, 100, 69}, {0, 50, 50}, {0, 0, 0}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.weather);
		CBuilding* building = Make(solar);
		(void)building->PlaceAtCell(40, 40, 0, 64, 0);
		PrecipitationMarks[(40 >> 2) * BlockGridSize + (40 >> 2)] = c.weather;
		building->UpdateSolarOutput(c.percent, 1);
		EXPECT_EQ(building->powerOutput, c.output);
		EXPECT_EQ(building->sunlightPercent, c.percent);
	}
	PrecipitationMarks[(40 >> 2) * BlockGridSize + (40 >> 2)] = 0;
}

TEST_F(CBuildingPowerTest, NightShedsConsumersOfASolarNetwork)
{
	const i32 solar =
		Define(7, "Solar", 2, "One", {{CBuilding::eWordRatedPower, 100}, {CBuilding::eWordConsumerRange, 5}});
	CBuilding* root = Make(solar);
	root->powerOutput = 100;
	(void)root->PlaceAtCell(20, 20, 0, 64, 1);
	ASSERT_EQ(root->isNetworkRoot, 1);
	CBuilding* user = Place(consumers[8], 21, 20);
	ASSERT_EQ(user->working, 1);
	root->UpdateSolarOutput(0, 0);
	EXPECT_EQ(root->networkProduction, 0);
	EXPECT_EQ(user->working, 0);
	EXPECT_EQ(user->waitingForPower, 1);
	EXPECT_EQ(user->powerRetryTicks, 40);
	// A waiting consumer in reach counts in the demand shown beside the supply; one switched off does not.
	EXPECT_EQ(root->GetPowerDemandWithWaiting(), 8);
	user->switchedOn = 0;
	EXPECT_EQ(root->GetPowerDemandWithWaiting(), 0);
}

TEST_F(CBuildingPowerTest, SolarBatteryPanelsTurnByDayAndCloseAtNight)
{
	CBuilding* cell = Make(Define(7, "Cell", 23, "One"));
	cell->direction = 16;
	cell->TrackSun(71);
	EXPECT_EQ(cell->workState, 29) << "a closed battery turns at the first day phase";
	EXPECT_EQ(cell->sideOrAngle, 55);
	cell->TrackSun(80);
	EXPECT_EQ(cell->workState, 29) << "turning: left alone";
	cell->workState = 30;
	cell->TrackSun(211);
	EXPECT_EQ(cell->workState, 32) << "closing at night";
	cell->workState = 33;
	cell->TrackSun(70);
	EXPECT_EQ(cell->workState, 33);
}
} // namespace

// Guards the fault where the level player's daily pass walked its power sources and told them nothing: on a side-3
// player's tick the solar network's production follows the sunlight of the new day phase, and consumers go at night.
TEST_F(CBuildingPowerTest, ASide3PlayersTickTurnsSolarOutputWithTheDay)
{
	const i32 solar =
		Define(7, "Solar", 2, "One", {{CBuilding::eWordRatedPower, 100}, {CBuilding::eWordConsumerRange, 5}});
	const u32 savedTick = GameTickCounter;
	GameTickCounter = 100u << 6; // full day
	levelPlayer->SetAttached();
	CBuilding* root = Make(solar);
	root->powerOutput = 100;
	(void)root->PlaceAtCell(20, 20, 0, 64, 1);
	ASSERT_EQ(root->isNetworkRoot, 1);
	ASSERT_EQ(root->networkProduction, 100);
	CBuilding* user = Place(consumers[8], 21, 20);
	ASSERT_EQ(user->working, 1);
	// The daily pass is the third side's alone.
	player->race = 3;
	(void)levelPlayer->Tick(0);
	EXPECT_EQ(root->networkProduction, 100) << "no change of phase, no pass";

	const struct
	{
		u32 phase;
		i32 production;
	} phases[] = {{195, 50}, {205, 16}, {220, 0}};
	for (const auto& p : phases)
	{
		GameTickCounter = p.phase << 6;
		(void)levelPlayer->Tick(0);
		EXPECT_EQ(root->sunlightPercent, CLevelPlayer::SunlightPercent(static_cast<i32>(p.phase))) << p.phase;
		EXPECT_EQ(root->networkProduction, p.production) << p.phase;
	}
	EXPECT_EQ(user->working, 0) << "night sheds the consumer";
	player->race = 1;
	GameTickCounter = savedTick;
}

// Guards the fault where the level's temperature changed without its objects: a building on the level takes the new
// ambient temperature as its base, at once and when the weather's hourly step changes it.
TEST_F(CBuildingPowerTest, TheLevelsTemperatureReachesItsObjects)
{
	CBuilding* building = Place(plant, 10, 10);
	ASSERT_NE(building, nullptr);
	building->calorificCapacity = 345;
	level->SetTemperature(55);
	EXPECT_EQ(level->temperature, 55);
	EXPECT_EQ(building->baseTemperature, 55 + 45);

	const u32 savedTick = GameTickCounter;
	GameTickCounter = 0; // midnight: the night value of the terrain kind
	(void)level->Tick(0);
	EXPECT_EQ(level->temperature, GetDayPhaseTemperature(GameTickCounter));
	EXPECT_EQ(building->baseTemperature, level->temperature + 45);
	GameTickCounter = savedTick;
}

// A computer player's power step looks at every plant that can reach a building waiting for power, in the order of
// the power sources: the first plant here takes no module, so the second, whose spare power is too small as well,
// gets one (the step looked only at the building's own power parent, which a waiting building does not have, and
// asked for a new plant instead).
TEST_F(CBuildingPowerTest, TheComputerPlayersPowerStepGrowsAnyPlantInReach)
{
	player->race = 1;
	const i32 full = Define(5, "FullPlant", 1, "One",
							{{CBuilding::eWordRatedPower, 10},
							 {CBuilding::eWordSourceRange, 6},
							 {CBuilding::eWordConsumerRange, 6},
							 {CBuilding::eWordMaxModules, 0}});
	const i32 growing = Define(6, "GrowingPlant", 1, "One",
							   {{CBuilding::eWordRatedPower, 10},
								{CBuilding::eWordSourceRange, 6},
								{CBuilding::eWordConsumerRange, 6},
								{CBuilding::eWordMaxModules, 2}});
	CBuilding* west = Place(full, 14, 20);
	CBuilding* east = Place(growing, 24, 20);
	(void)Place(consumers[8], 13, 20);
	(void)Place(consumers[8], 25, 20);
	CBuilding* waiting = Place(consumers[5], 19, 20);
	ASSERT_EQ(Roots().size(), 2u);
	ASSERT_EQ(waiting->working, 0) << "2 spare in each network, 5 needed";
	i32 index = -1;
	std::vector<CBuilding*> reach;
	while (CBuilding* found = waiting->NextPowerPlantInRange(index))
	{
		reach.push_back(found);
		found->Release();
	}
	EXPECT_EQ(reach, (std::vector<CBuilding*>{west, east}));

	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	ASSERT_NE(east->GetAITag(), 0u);
	ai->BuildOrders.clear();
	ai->PowerStep();
	ASSERT_EQ(ai->BuildOrders.size(), 1u) << "a module, no new plant";
	EXPECT_EQ(ai->BuildOrders[0].OrderKind, 1u);
	EXPECT_EQ(ai->BuildOrders[0].Tag, east->GetAITag());
	EXPECT_EQ(ai->BuildOrders[0].Count, 1u);
	EXPECT_EQ(ai->StateBits & 0x10u, 0u);
}

// A side-3 computer player counts a solar plant by what it gives in full daylight: at night (output 0) it still sees
// enough power for its one consumer and orders no new plant.
TEST_F(CBuildingPowerTest, TheComputerPlayerCountsASolarPlantAtItsDaylightOutput)
{
	// The side's own buildings: one of another side's tables would stand as kind 33.
	player->race = 3;
	const i32 solar =
		Define(7, "Solar", 2, "One", {{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordConsumerRange, 5}}, 3);
	const i32 store = Define(8, "Store", 4, "One",
							 {{CBuilding::eWordAccumulatorCapacity, 50}, {CBuilding::eWordConsumerRange, 3}}, 3);
	const i32 user = Define(9, "User", 12, "One", {{CBuilding::eWordPowerDemand, 4}}, 3);
	CBuilding* root = Make(solar);
	root->powerOutput = 10;
	(void)root->PlaceAtCell(20, 20, 0, 64, 1);
	(void)Place(store, 22, 20);
	(void)Place(user, 21, 20);
	root->UpdateSolarOutput(0, 0);
	ASSERT_EQ(root->powerOutput, 0) << "night";
	EXPECT_EQ(root->GetNominalPowerOutput(), 10);

	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	ai->BuildOrders.clear();
	ai->PowerStep();
	EXPECT_TRUE(ai->BuildOrders.empty()) << "10 in daylight is more than twice the demand of 4";
	EXPECT_NE(ai->StateBits & 0x10u, 0u);
}
