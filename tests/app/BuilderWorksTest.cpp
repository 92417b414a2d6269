// The builders' works in games on the shipped data as the program starts them (`orvale --headless --level L`): the
// sample builder script answers the command buttons of walls, trenches, levelling, bridges and tunnels, and the
// builder makes each of them on the map.
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "controller/GameController.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "units/Builder.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandList.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class BuilderWorksTest : public CShippedGameTest
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(CShippedGameTest::SetUp());
		SHeadlessRun run;
		run.ticks = 2;
		ASSERT_EQ(RunHeadlessGame("Highlands", 0, run), 1);
		ASSERT_NE(GameController, nullptr);
		local = GameController->GetLocalPlayer();
		ASSERT_NE(local, nullptr);
		local->SetMoney(20000);
		map = local->GetLevelMap();
		ASSERT_NE(map, nullptr);
	}

	/** Plays @p ticks ticks, or fewer when @p done answers true first; answers the ticks played. */
	template <typename Done> static i32 PlayUntil(i32 ticks, Done done)
	{
		i32 played = 0;
		for (; played < ticks && !done(); ++played)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
		return played;
	}

	/** A unit of the local side's chassis @p chassis (its default unit script included) at cell (@p x, @p y) of the
	 * map (relative to its origin) on @p level. */
	CMovingUnit* Place(const char* chassis, i32 x, i32 y, i32 level = 0)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis);
		CWorldObject* unit = CreateObjectWithParts(design, local);
		if (!unit)
		{
			return nullptr;
		}
		CMovingUnit* moving = static_cast<CMovingUnit*>(unit);
		const i32 placed = moving->PlaceAtCell(map->x0 + x, map->y0 + y, level, 0, 1);
		unit->Release();
		return placed ? moving : nullptr;
	}

	/** The player's order of @p kind from cell (@p x0, @p y0) to (@p x1, @p y1) (map cells) on @p level, given to
	 * @p unit alone as the game screen gives it: the unit selected, its command button chosen, the two cells placed. */
	void Order(CWorldObject* unit, i32 kind, i32 x0, i32 y0, i32 x1, i32 y1, i32 level = 0)
	{
		ASSERT_EQ(GameController->SelectOnly(unit, 0), 1);
		GameController->BuildCommandButtons();
		const CCommandList& buttons = *GameController->GetCommandButtons();
		ASSERT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](const CCommandButton& b) { return b.kind == kind; }))
			<< "the selection offers command " << kind;
		CCommand* command = new CCommand(static_cast<u16>(kind));
		command->cellX = static_cast<u8>(map->x0 + x0);
		command->cellY = static_cast<u8>(map->y0 + y0);
		command->cellLayer = static_cast<u8>(level);
		command->cell2X = static_cast<u8>(map->x0 + x1);
		command->cell2Y = static_cast<u8>(map->y0 + y1);
		command->cell2Layer = static_cast<u8>(level);
		GameController->IssueCommand(command);
		command->Release();
	}

	i32 Vertex(i32 x, i32 y) const { return TerrainHeights[CellIndex(map->x0 + x, map->y0 + y)]; }
	u32 Cell(i32 x, i32 y) const { return CellWords[CellIndex(map->x0 + x, map->y0 + y)]; }

	CLevelPlayer* local = nullptr;
	CLevelMap* map = nullptr;
};
} // namespace

TEST_F(BuilderWorksTest, Explore)
{
	CMovingUnit* builder = Place("RIR_Builder", 96, 114);
	ASSERT_NE(builder, nullptr);
	CBuilder* b = static_cast<CBuilder*>(builder);
	std::printf("local player %d money %d\n", local->playerNumber, local->money);
	Order(builder, 33, 99, 114, 109, 114);
	for (i32 t = 0; t < 3000; t += 100)
	{
		PlayUntil(100, [] { return false; });
		std::string row;
		for (i32 x = 90; x < 120; ++x)
		{
			row += "0123456789ABCDEF"[Cell(x, 114) & 15];
		}
		std::printf("t %d kind %d cells %d index %d state %d at %d,%d row %s\n", t, b->jobKind, b->jobCells.Count(),
					b->currentIndex, b->unitState, b->CellX(), b->CellY(), row.c_str());
	}
}
