// The artefacts of the shipped sample level in a game as the program starts it: a unit that drives onto one takes it.
#include "ai/PlayerAI.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace
{
class ArtefactsTest : public CShippedGameTest
{
protected:
	/** A tank of side RIR for player 0 at (@p dx, @p dy) from the level's corner. */
	static CMovingUnit* PlaceTank(i32 dx, i32 dy)
	{
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		return PlaceDesign("RIR_Tank0", LevelPlayer(0), map->x0 + dx, map->y0 + dy);
	}

	/** Sends @p unit to (@p dx, @p dy) from the level's corner and runs up to @p limit ticks until @p done. */
	template <class TDone>
	static void DriveUntil(CMovingUnit* unit, i32 dx, i32 dy, i32 limit, const TDone& done)
	{
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		Order(unit, 7, map->x0 + dx, map->y0 + dy);
		TickUntil(limit, done);
	}
};
} // namespace

// The sample level's two artefacts were never taken in any game (the money artefact lay in the closed border, where
// no unit drives). A tank that drives onto the money artefact brings its owner 500; a damaged tank that drives onto
// the repair artefact is whole again. A tank that only stops beside them takes nothing.
TEST_F(ArtefactsTest, TanksDrivingOntoTheSampleLevelsArtefactsTakeThem)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Sample", 0, run), 1);
	CLevelPlayer* owner = LevelPlayer(0);
	CMovingUnit* tank = PlaceTank(12, 40);
	ASSERT_NE(tank, nullptr);
	const i32 before = owner->money;
	DriveUntil(tank, 12, 47, 300, [] { return false; });
	EXPECT_EQ(owner->money, before) << "nothing taken from beside the artefacts";

	DriveUntil(tank, 10, 46, 600, [&] { return owner->money != before; });
	EXPECT_EQ(owner->money, before + 500) << "the money artefact";

	const u16 full = tank->GetMaxHP();
	tank->hitPoints = static_cast<u16>(full / 4);
	DriveUntil(tank, 10, 48, 600, [&] { return tank->GetHP() >= full; });
	EXPECT_EQ(tank->GetHP(), full) << "the repair artefact";
}

// No artefact lay on a skirmish map, so none was ever taken in a skirmish. Beside each start point of every skirmish
// map lie a money and a repair artefact, within the start's first sight and on open ground that the start's land units
// reach (a region of the land routes linked to the start's own).
TEST_F(ArtefactsTest, EverySkirmishStartHasArtefactsItsLandUnitsReach)
{
	constexpr i32 Near = 12;
	const struct
	{
		const char* level;
		i32 players;
	} cases[] = {{"Highlands", 2}, {"Riverside", 2}, {"Crossroads", 4}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.level);
		SHeadlessRun run;
		run.ticks = 1;
		ASSERT_EQ(RunHeadlessGame(c.level, c.players, run), 1);
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		ASSERT_NE(map, nullptr);
		for (i32 n = 0; n < c.players; ++n)
		{
			i32 sx = 0;
			i32 sy = 0;
			ASSERT_TRUE(map->GetStartCell(n, &sx, &sy));
			const CRegionNode* home = RegionNear(sx, sy, 0);
			ASSERT_NE(home, nullptr) << "start " << n;
			i32 money = 0;
			i32 repair = 0;
			for (i32 y = sy - Near; y <= sy + Near; ++y)
			{
				for (i32 x = sx - Near; x <= sx + Near; ++x)
				{
					CMapObject* found = ScanBlock(x, y,
												  [&](CMapObject& object) {
													  return IsOfClass(&object, eClassArtefact) &&
															 object.position.x >> 8 == x && object.position.y >> 8 == y;
												  });
					if (!found)
					{
						continue;
					}
					const std::string name = found->definition ? found->definition->GetName() : "";
					found->Release();
					const CRegionNode* there = RegionAt(x, y, 0);
					EXPECT_TRUE(there && (there == home || RegionsConnected(home, there)))
						<< name << " at " << x - sx << ", " << y - sy << " from start " << n << " lies out of reach";
					money += name == "SampleMoneyArtefact";
					repair += name == "SampleRepairArtefact";
				}
			}
			EXPECT_EQ(money, 1) << "start " << n;
			EXPECT_EQ(repair, 1) << "start " << n;
		}
	}
}
