// A crowd ordered away at once in a skirmish that the program started (`orvale --headless --level Crossroads
// --players 2`): its route plans do not all fall on one tick but spread over the next ticks, and every unit gets its
// way within a few ticks.
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "units/MovingUnit.h"
#include "world/Command.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class CrowdRoutePlanningTest : public CShippedSkirmishTest
{
protected:
	void TearDown() override
	{
		WorldSemaphore.acquire();
		for (CMovingUnit* unit : crowd)
		{
			unit->Release();
		}
		WorldSemaphore.release();
		crowd.clear();
		CShippedSkirmishTest::TearDown();
	}

	/** Player 0's tanks, unarmed, @p count of them on free land cells round the map's middle, a cell apart. */
	void PlaceCrowd(i32 count)
	{
		CUnitDesign design;
		const i32 race = PlayerTable[0]->race;
		design.chassis = ParameterDatabase.FindRecordIdByName(race == 1   ? "RIR_Tank0"
															  : race == 2 ? "ED_Tank0"
																		  : "LC_Tank0");
		ASSERT_GE(design.chassis, 0);
		WorldSemaphore.acquire();
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		const i32 midX = (map->x0 + map->x1) / 2;
		const i32 midY = (map->y0 + map->y1) / 2;
		for (i32 radius = 0; radius < 70 && static_cast<i32>(crowd.size()) < count; radius += 2)
		{
			for (i32 y = midY - radius; y <= midY + radius && static_cast<i32>(crowd.size()) < count; y += 2)
			{
				for (i32 x = midX - radius; x <= midX + radius && static_cast<i32>(crowd.size()) < count; x += 2)
				{
					if (std::max(std::abs(x - midX), std::abs(y - midY)) != radius)
					{
						continue;
					}
					CMovingUnit* unit = static_cast<CMovingUnit*>(CreateObjectWithParts(design, LevelPlayer(0)));
					if (unit && unit->PlaceAtCell(x, y, 0, 0, 1))
					{
						crowd.push_back(unit);
					}
					else if (unit)
					{
						unit->Release();
					}
				}
			}
		}
		WorldSemaphore.release();
		ASSERT_EQ(static_cast<i32>(crowd.size()), count);
	}

	/** Orders the whole crowd, in one tick, to the map's corner beyond player 1's start. */
	void OrderAway()
	{
		WorldSemaphore.acquire();
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		for (CMovingUnit* unit : crowd)
		{
			CCommand* move = new CCommand(7);
			move->cellX = static_cast<u8>(map->x1 - 6);
			move->cellY = static_cast<u8>(map->y1 - 6);
			move->issuingPlayer = 0;
			(void)unit->GiveCommand(move);
			move->Release();
		}
		WorldSemaphore.release();
	}

	std::vector<CMovingUnit*> crowd;
};
} // namespace

// Guards the slow ticks of large armies: every unit of a crowd that met a jam, or that was given one order, planned
// its route in the same tick. Within a tick the plans beyond a budget of searched cells wait for their cell's tick.
TEST_F(CrowdRoutePlanningTest, ACrowdOrderedAwayPlansOverSeveralTicksAndEveryUnitGetsItsWay)
{
	constexpr i32 CrowdSize = 600;
	ASSERT_NO_FATAL_FAILURE(PlaceCrowd(CrowdSize));
	OrderAway();
	// The tick on which each unit first held a plan: a region route, or a path.
	std::map<u32, i32> firstPlans;
	std::vector<bool> planned(crowd.size(), false);
	const u32 ordered = GameTickCounter;
	for (u32 t = 0; t < 16; ++t)
	{
		PlayOn(1);
		for (std::size_t i = 0; i < crowd.size(); ++i)
		{
			if (!planned[i] && IsLiveObject(crowd[i]) && (crowd[i]->route.count > 0 || PathCount(crowd[i]->path) > 0))
			{
				planned[i] = true;
				++firstPlans[GameTickCounter - ordered];
			}
		}
	}
	i32 total = 0;
	i32 most = 0;
	for (const auto& [tick, count] : firstPlans)
	{
		total += count;
		most = std::max(most, count);
	}
	EXPECT_EQ(total, CrowdSize) << "every unit has its way within 16 ticks of the order";
	EXPECT_LE(most, CrowdSize * 2 / 3) << "the crowd's first plans spread over several ticks";
	EXPECT_GE(firstPlans.size(), 3u);
}
