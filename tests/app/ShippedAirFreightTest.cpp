// Air freight and refits in a skirmish on the shipped data as the program starts it (`orvale --headless --level
// Sample --players 2`): a mine with an air-freight base calls a freighter that flies its load to the air base, whose
// store the panel's button or the computer player takes as money, and a computer player refits a unit whose part
// research has made obsolete.
#include "ai/PlayerAI.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandList.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ResearchEntry.h"
#include "world/UnitDesign.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
class ShippedAirFreightTest : public CShippedGameTest
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(CShippedGameTest::SetUp());
		SHeadlessRun run;
		run.ticks = 1;
		ASSERT_EQ(RunHeadlessGame("Sample", 2, run), 1);
		map = LevelPlayer(0)->GetLevelMap();
		ASSERT_NE(map, nullptr);
	}

	/**
	 * The building @p name of player 0 standing on the first cell, walking the map's rows from its middle, where it
	 * stands and that @p wanted accepts; null when none.
	 */
	template <class TWanted>
	CBuilding* PlaceBuilding(const std::string& name, const TWanted& wanted)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
		if (id < 0)
		{
			ADD_FAILURE() << name << " is not in the data";
			return nullptr;
		}
		WorldSemaphore.acquire();
		CBuilding* placed = nullptr;
		for (i32 y = map->y0 + map->borderWidth + 2; y < map->y1 - map->borderWidth - 2 && !placed; ++y)
		{
			for (i32 x = map->x0 + map->borderWidth + 2; x < map->x1 - map->borderWidth - 2 && !placed; ++x)
			{
				if (!wanted(x, y))
				{
					continue;
				}
				CWorldObject* made = CreateObjectFromDefinition(id, LevelPlayer(0), 1);
				if (made && made->PlaceAtCell(x, y, 0, 0, 1))
				{
					placed = dynamic_cast<CBuilding*>(made);
				}
				if (made)
				{
					made->Release();
				}
			}
		}
		WorldSemaphore.release();
		if (!placed)
		{
			ADD_FAILURE() << name << " stands nowhere";
		}
		return placed;
	}

	/**
	 * Player 0's power plant, air base and mine with an air-freight base on resources (all three working), its own
	 * computer player kept from taking the air base's store as money.
	 */
	void PlaceFreight(CBuilding*& airBase, CBuilding*& mine)
	{
		PlayerAIOf(LevelPlayer(0))->SetFeatures(0x100000, 0);
		// Both need power.
		const char* plant = CPlayerAI::BuildingNameOf(PlayerTable[0]->race, 1);
		ASSERT_NE(plant, nullptr);
		ASSERT_NE(
			PlaceBuilding(plant, [](i32 x, i32 y) { return ResourceLayer[CellIndex(x, y)] == 0 && (x + y) % 5 == 0; }),
			nullptr);
		airBase = PlaceBuilding(Side(0) + "AirBase",
								[](i32 x, i32 y) { return ResourceLayer[CellIndex(x, y)] == 0 && (x + y) % 7 == 0; });
		ASSERT_NE(airBase, nullptr);
		EXPECT_EQ(airBase->buildingKind, 28);
		// Side 3 has no mine of its own with an air-freight base; any side's player can own one.
		mine = PlaceBuilding(PlayerTable[0]->race == 2 ? "EDBTC" : "RIRBTB",
							 [](i32 x, i32 y) { return ResourceLayer[CellIndex(x, y)] != 0; });
		ASSERT_NE(mine, nullptr);
		EXPECT_EQ(mine->buildingKind, 31);
		ASSERT_GT(mine->LoadSize(), 0);
	}

	/** Presses the command button @p kind of @p building's panel as the game screen gives it; fails when the panel
	 * offers no such button. */
	static void Press(CBuilding* building, i32 kind)
	{
		CCommandList buttons;
		building->FillCommandPanel(buttons);
		bool offered = false;
		for (i32 i = 0; i < buttons.count; ++i)
		{
			offered = offered || buttons.items[i].kind == kind;
		}
		EXPECT_TRUE(offered) << "the panel offers order " << kind;
		CCommand* command = new CCommand(static_cast<u16>(kind));
		WorldSemaphore.acquire();
		(void)building->StartCommand(command);
		WorldSemaphore.release();
		command->Release();
	}

	const CLevelMap* map = nullptr;
};
} // namespace

// No aircraft ever docked at an air base: the sides' tables offered none. A mine with an air-freight base that digs
// its loads calls a freighter once its store holds a full load; the freighter lands on it, takes the load, and lands
// on the player's air base, whose store then holds it.
TEST_F(ShippedAirFreightTest, AFreighterFliesAMinesLoadToTheAirBase)
{
	CBuilding* airBase = nullptr;
	CBuilding* mine = nullptr;
	ASSERT_NO_FATAL_FAILURE(PlaceFreight(airBase, mine));
	// Only a freighter adds to an air base's store in a skirmish.
	TickUntil(3000, [&] { return airBase->stock > 0; });
	EXPECT_EQ(airBase->stock, mine->LoadSize()) << "the air base holds the mine's load";
	EXPECT_LT(mine->stock, mine->LoadSize()) << "the load left the mine";
}

// No store was ever emptied by a person's order. The panel of a mine with an air-freight base that holds less than a
// load calls the freighter: it takes the whole store off the mine and lands it on the air base; the air base's panel
// then takes its store as money, and the store is empty.
TEST_F(ShippedAirFreightTest, APersonEmptiesAMinesStoreByFreighterAndTheAirBasesStoreAsMoney)
{
	CBuilding* airBase = nullptr;
	CBuilding* mine = nullptr;
	ASSERT_NO_FATAL_FAILURE(PlaceFreight(airBase, mine));
	ASSERT_GT(mine->LoadSize(), 500);
	WorldSemaphore.acquire();
	mine->stock = 250;
	WorldSemaphore.release();

	Press(mine, CBuilding::eCommandRequestPickup);
	i32 last = mine->stock;
	i32 emptiedTo = -1;
	TickUntil(3000,
			  [&]
			  {
				  if (mine->stock < last)
				  {
					  emptiedTo = mine->stock;
				  }
				  last = mine->stock;
				  return airBase->stock > 0;
			  });
	EXPECT_EQ(emptiedTo, 0) << "the freighter took the whole store";
	ASSERT_GE(airBase->stock, 250) << "and landed it on the air base";
	ASSERT_LT(airBase->stock, mine->LoadSize()) << "less than a load";

	const i32 money = LevelPlayer(0)->money;
	const i32 stored = airBase->stock;
	Press(airBase, CBuilding::eCommandMoneyFromStation);
	EXPECT_EQ(airBase->stock, 0) << "the air base's store emptied";
	EXPECT_EQ(LevelPlayer(0)->money, money + stored);
}

// A computer player with money to spare orders an air base and then the mines whose freighters fly to it, and takes
// what its air base holds as money.
TEST_F(ShippedAirFreightTest, AComputerPlayerWithMoneyToSpareOrdersAnAirBaseAndTakesItsStore)
{
	CPlayerAI* ai = PlayerAIOf(LevelPlayer(0));
	ASSERT_NE(ai, nullptr);
	const bool freight = ai->AIBuildingName(9) != nullptr;
	const auto ordered = [&](u32 kind)
	{
		for (const CBuildOrder& order : ai->BuildOrders)
		{
			if (order.OrderKind == 0 && order.BuildingKind == kind)
			{
				return true;
			}
		}
		return false;
	};
	WorldSemaphore.acquire();
	LevelPlayer(0)->money = 1000;
	ai->AirFreightStep();
	EXPECT_FALSE(ordered(CPlayerAI::eAirBaseOrderKind)) << "no money to spare";
	LevelPlayer(0)->money = 6000;
	ai->AirFreightStep();
	EXPECT_EQ(ordered(CPlayerAI::eAirBaseOrderKind), freight) << "an air base for its air-freight mines";
	WorldSemaphore.release();

	CBuilding* airBase = PlaceBuilding(Side(0) + "AirBase", [](i32 x, i32 y)
									   { return ResourceLayer[CellIndex(x, y)] == 0 && (x + y) % 7 == 0; });
	ASSERT_NE(airBase, nullptr);
	WorldSemaphore.acquire();
	airBase->SetAITag(static_cast<u32>(CPlayerAI::eAirBaseOrderKind) << 16);
	airBase->stock = 700;
	LevelPlayer(0)->money = 6000;
	ai->AirFreightStep();
	EXPECT_EQ(airBase->stock, 0) << "the store taken";
	EXPECT_EQ(LevelPlayer(0)->money, 6700);
	EXPECT_EQ(ordered(9), freight) << "then an air-freight mine";
	WorldSemaphore.release();
}

// No part was ever exchanged in a game. A computer player refits its tank beside its factory whose light cannon the
// cannon research has made obsolete; it leaves a tank far from its factories, and one that carries the newest cannon,
// as they are.
TEST_F(ShippedAirFreightTest, AComputerPlayerRefitsAUnitBesideItsFactoryWhosePartResearchMadeObsolete)
{
	const std::string own = Side(0);
	PlayerTable[0]->AddResearch(FindEntryByName((own + "Cannon2").c_str()));
	const char* factoryName = CPlayerAI::BuildingNameOf(PlayerTable[0]->race, PlayerTable[0]->race == 3 ? 13 : 12);
	ASSERT_NE(factoryName, nullptr);
	CBuilding* factory = PlaceBuilding(factoryName, [](i32 x, i32 y) { return ResourceLayer[CellIndex(x, y)] == 0; });
	ASSERT_NE(factory, nullptr);
	const i32 fx = factory->position.x >> 8;
	const i32 fy = factory->position.y >> 8;
	const struct
	{
		const char* cannon;
		i32 dx; ///< cells east of the factory where the tank stands
		bool refitted;
	} cases[] = {{"Cannon0", 4, true}, {"Cannon0", 30, false}, {"Cannon1", 4, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.cannon) + " " + std::to_string(c.dx) + " cells from the factory");
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName((own + "Tank0").c_str());
		design.slots[0].part = ParameterDatabase.FindRecordIdByName((own + c.cannon).c_str());
		WorldSemaphore.acquire();
		CWorldObject* tank = CreateObjectWithParts(design, LevelPlayer(0));
		ASSERT_NE(tank, nullptr);
		i32 placed = 0;
		for (i32 d = 0; d < 4 && !placed; ++d)
		{
			placed = tank->PlaceAtCell(fx + c.dx, fy + d, 0, 0, 1);
		}
		ASSERT_EQ(placed, 1);
		const i32 before = tank->GetPart(0)->definitionId;
		LevelPlayer(0)->money = 5000;
		PlayerAIOf(LevelPlayer(0))->RefitArmyStep();
		const i32 after = tank->GetPart(0) ? tank->GetPart(0)->definitionId : -1;
		EXPECT_EQ(after != before, c.refitted) << "part " << before << " now " << after;
		EXPECT_EQ(LevelPlayer(0)->money < 5000, c.refitted) << "the new part paid for";
		EXPECT_NE(after, -1);
		tank->Kill(0, 0);
		tank->Release();
		WorldSemaphore.release();
	}
}
