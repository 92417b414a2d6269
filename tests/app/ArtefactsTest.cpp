// The artefacts of the shipped sample level in a game as the program starts it: a unit that drives onto one takes it.
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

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
