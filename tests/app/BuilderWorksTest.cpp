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
	/** Starts the shipped map @p name as `orvale --headless --level` does, with the local player's money raised. */
	void Start(const char* name)
	{
		SHeadlessRun run;
		run.ticks = 2;
		ASSERT_EQ(RunHeadlessGame(name, 0, run), 1);
		ASSERT_NE(GameController, nullptr);
		local = GameController->GetLocalPlayer();
		ASSERT_NE(local, nullptr);
		local->SetMoney(20000);
		map = local->GetLevelMap();
		ASSERT_NE(map, nullptr);
	}

	/** Plays @p ticks ticks, or fewer when @p done answers true first; answers the ticks played. */
	template <typename Done>
	static i32 PlayUntil(i32 ticks, Done done)
	{
		i32 played = 0;
		for (; played < ticks && !done(); ++played)
		{
			PlayTick();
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
		ASSERT_TRUE(
			std::any_of(buttons.begin(), buttons.end(), [&](const CCommandButton& b) { return b.kind == kind; }))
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

// The channel round the island of Highlands is water five cells wide that no land unit crosses; the builder's
// wide bridge spans it from bank to bank (the sample script did not answer the bridge command before), and a tank
// on the western bank then drives onto the island.
TEST_F(BuilderWorksTest, ABuilderBridgesTheChannelAndATankDrivesAcrossToTheIsland)
{
	ASSERT_NO_FATAL_FAILURE(Start("Highlands"));
	CMovingUnit* builder = Place("RIR_Builder", 96, 114);
	CMovingUnit* tank = Place("RIR_Tank0", 93, 116);
	ASSERT_NE(builder, nullptr);
	ASSERT_NE(tank, nullptr);
	const auto water = [&]
	{
		i32 cells = 0;
		for (i32 x = 100; x <= 108; ++x)
		{
			const u32 kind = Cell(x, 114) & 15;
			cells += kind >= 8 && kind <= 10 ? 1 : 0;
		}
		return cells;
	};
	ASSERT_GE(water(), 5) << "the channel lies across the row";
	Order(builder, 33, 99, 114, 109, 114);
	const auto bridged = [&]
	{
		for (i32 x = 100; x <= 107; ++x)
		{
			if ((Cell(x, 114) & 15) != 5)
			{
				return false;
			}
		}
		return true;
	};
	const i32 ticks = PlayUntil(1500, bridged);
	ASSERT_TRUE(bridged()) << "the bridge stands after " << ticks << " ticks";
	EXPECT_EQ(water(), 0) << "the row crosses the channel on bridge cells";
	Order(tank, 7, 113, 114, 113, 114);
	const auto onIsland = [&] { return tank->CellX() - map->x0 >= 110; };
	const i32 driven = PlayUntil(1500, onIsland);
	EXPECT_TRUE(onIsland()) << "the tank stands at (" << tank->CellX() << ", " << tank->CellY() << ") after " << driven
							<< " ticks";
}

// A wall, a trench and levelled ground, each ordered from the builder's command button along a line of cells, all
// worked at once by three builders: the wall stands on every cell of its line and leaves the land as it was, the
// trench only lowers the land, and the levelling on the bank of the channel lowers the high corners and raises the
// low ones so that its cells are flatter than they were.
TEST_F(BuilderWorksTest, BuildersRaiseAWallDigATrenchAndLevelTheGroundAlongTheirLines)
{
	ASSERT_NO_FATAL_FAILURE(Start("Highlands"));
	struct SWork
	{
		const char* name;
		i32 kind;
		i32 x0, y0, x1, y1;
		i32 standX, standY;
		i32 walled;    ///< cells of the line a wall piece stands on
		bool lowers;   ///< some corners go down
		bool raises;   ///< some corners go up
		bool flattens; ///< the cells' slopes (highest minus lowest corner) shrink
	};
	const SWork works[] = {
		{"wall", 31, 84, 100, 89, 100, 86, 98, 6, false, false, false},
		{"trench", 29, 84, 110, 89, 110, 86, 108, 0, true, false, false},
		{"levelling", 30, 97, 101, 97, 106, 95, 103, 0, true, true, true},
	};
	const auto corners = [&](const SWork& w)
	{
		std::vector<i32> heights;
		for (i32 y = w.y0; y <= w.y1 + 1; ++y)
		{
			for (i32 x = w.x0; x <= w.x1 + 1; ++x)
			{
				heights.push_back(Vertex(x, y));
			}
		}
		return heights;
	};
	const auto slopes = [&](const SWork& w)
	{
		i32 sum = 0;
		for (i32 y = w.y0; y <= w.y1; ++y)
		{
			for (i32 x = w.x0; x <= w.x1; ++x)
			{
				const i32 h[4] = {Vertex(x, y), Vertex(x + 1, y), Vertex(x, y + 1), Vertex(x + 1, y + 1)};
				sum += *std::max_element(h, h + 4) - *std::min_element(h, h + 4);
			}
		}
		return sum;
	};
	const auto walledCells = [&](const SWork& w)
	{
		i32 walled = 0;
		for (i32 y = w.y0; y <= w.y1; ++y)
		{
			for (i32 x = w.x0; x <= w.x1; ++x)
			{
				walled += ((Cell(x, y) >> 12) & 7) == eOccupancyStatic ? 1 : 0;
			}
		}
		return walled;
	};
	std::vector<std::vector<i32>> before;
	std::vector<i32> slopesBefore;
	for (const SWork& w : works)
	{
		before.push_back(corners(w));
		slopesBefore.push_back(slopes(w));
		ASSERT_EQ(walledCells(w), 0) << w.name << ": the line is free";
		CMovingUnit* builder = Place("RIR_Builder", w.standX, w.standY);
		ASSERT_NE(builder, nullptr) << w.name;
		Order(builder, w.kind, w.x0, w.y0, w.x1, w.y1);
	}
	PlayUntil(2500, [] { return false; });
	for (size_t n = 0; n < std::size(works); ++n)
	{
		const SWork& w = works[n];
		const std::vector<i32> after = corners(w);
		i32 lowered = 0;
		i32 raised = 0;
		for (size_t i = 0; i < after.size(); ++i)
		{
			lowered += after[i] < before[n][i] ? 1 : 0;
			raised += after[i] > before[n][i] ? 1 : 0;
		}
		EXPECT_EQ(walledCells(w), w.walled) << w.name;
		EXPECT_EQ(lowered > 0, w.lowers) << w.name << ": " << lowered << " corners lowered";
		EXPECT_EQ(raised > 0, w.raises) << w.name << ": " << raised << " corners raised";
		if (w.flattens)
		{
			EXPECT_LT(slopes(w), slopesBefore[n]) << w.name;
		}
		if (w.kind == 29)
		{
			EXPECT_GE(lowered, (w.x1 - w.x0 + 1)) << "the trench runs along the whole line";
		}
	}
}

// The tunnel under the mesa of Highlands ends in rock to the west. A builder in the tunnel digs it on, and a tank in
// the tunnel then drives to its new end.
TEST_F(BuilderWorksTest, ABuilderDigsTheTunnelOnAndATankDrivesThroughIt)
{
	ASSERT_NO_FATAL_FAILURE(Start("Highlands"));
	CMovingUnit* builder = Place("RIR_Builder", 54, 60, 1);
	CMovingUnit* tank = Place("RIR_Tank0", 70, 61, 1);
	ASSERT_NE(builder, nullptr);
	ASSERT_NE(tank, nullptr);
	const auto dug = [&]
	{
		i32 open = 0;
		for (i32 x = 47; x <= 51; ++x)
		{
			open += (Cell(x, 60) & CellTunnelOpen) ? 1 : 0;
		}
		return open;
	};
	ASSERT_EQ(dug(), 0) << "rock beyond the tunnel's end";
	Order(builder, 36, 51, 60, 47, 60, 1);
	const i32 ticks = PlayUntil(2000, [&] { return dug() == 5; });
	ASSERT_EQ(dug(), 5) << "the tunnel is dug after " << ticks << " ticks";
	Order(tank, 7, 48, 60, 48, 60, 1);
	const auto arrived = [&] { return tank->CellX() - map->x0 <= 49 && tank->Level() == 1; };
	const i32 driven = PlayUntil(1500, arrived);
	EXPECT_TRUE(arrived()) << "the tank stands at (" << tank->CellX() << ", " << tank->CellY() << ") after " << driven
						   << " ticks";
}

// Riverside, the shipped map across a river: the river parts the two starts from the north border to the south one
// with no bridge over it (a tunnel section with no way in runs under it), so that no tank crosses it until a
// builder bridges it; the wide bridge a builder lays then carries a tank across.
TEST_F(BuilderWorksTest, ABuilderBridgesRiversideAndATankDrivesAcrossTheRiver)
{
	ASSERT_NO_FATAL_FAILURE(Start("Riverside"));
	const auto kindsAcross = [&](i32 y, u32 first, u32 last)
	{
		i32 cells = 0;
		for (i32 x = 56; x <= 70; ++x)
		{
			const u32 kind = Cell(x, y) & 15;
			cells += kind >= first && kind <= last ? 1 : 0;
		}
		return cells;
	};
	for (i32 y = 16; y < 112; ++y)
	{
		EXPECT_EQ(kindsAcross(y, 5, 5), 0) << "bridge cells in row " << y;
		EXPECT_GE(kindsAcross(y, 8, 10), 4) << "the river crosses row " << y;
	}
	i32 open = 0;
	for (i32 x = 56; x <= 70; ++x)
	{
		open += (Cell(x, 30) & CellTunnelOpen) ? 1 : 0;
	}
	EXPECT_EQ(open, 15) << "the tunnel section under the river";
	CMovingUnit* tank = Place("RIR_Tank0", 50, 65);
	CMovingUnit* builder = Place("RIR_Builder", 54, 63);
	ASSERT_NE(tank, nullptr);
	ASSERT_NE(builder, nullptr);
	const auto across = [&] { return tank->CellX() - map->x0 >= 70; };
	Order(tank, 7, 78, 64, 78, 64);
	PlayUntil(300, across);
	ASSERT_FALSE(across()) << "no way across the river before the bridge";
	Order(builder, 33, 58, 63, 67, 63);
	// The bridge is done when its builder has finished the order: the last piece and the far ramp come after the water
	// is covered.
	const auto bridged = [&]
	{ return kindsAcross(63, 5, 5) >= 6 && kindsAcross(63, 8, 10) == 0 && !builder->GetCurrentCommand(); };
	const i32 built = PlayUntil(2500, bridged);
	std::string row;
	for (i32 x = 56; x <= 70; ++x)
	{
		row += std::to_string(Cell(x, 63) & 15) + " ";
	}
	ASSERT_TRUE(bridged()) << "the bridge stands after " << built << " ticks; row 63: " << row;
	Order(tank, 7, 78, 64, 78, 64);
	const i32 ticks = PlayUntil(1000, across);
	EXPECT_TRUE(across()) << "the tank stands at (" << tank->CellX() << ", " << tank->CellY() << ") after " << ticks
						  << " ticks";
}

// Two computer players on Riverside, each side's start beyond the river from the other's: the region graph links no
// way between them, and a computer player sends its builder to bridge the river on the way to the enemy.
TEST_F(BuilderWorksTest, AComputerPlayersBuilderBridgesTheRiverBetweenTheStarts)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Riverside", 2, run), 1);
	map = LevelPlayer(0)->GetLevelMap();
	ASSERT_NE(map, nullptr);
	const auto bridgeCells = [&]
	{
		i32 cells = 0;
		for (i32 y = 16; y < 112; ++y)
		{
			for (i32 x = 56; x <= 70; ++x)
			{
				cells += (Cell(x, y) & 15) == 5 ? 1 : 0;
			}
		}
		return cells;
	};
	ASSERT_EQ(bridgeCells(), 0);
	const i32 ticks = PlayUntil(8000, [&] { return bridgeCells() >= 6; });
	EXPECT_GE(bridgeCells(), 6) << "bridge cells over the river after " << ticks << " ticks";
}

// Riverside's tunnel entrances: one in each base, with a stub of tunnel under it. A tank of the western base drives
// down through its entrance into the stub and back up; a builder on the surface goes down the same way to dig a wide
// tunnel on from the stub towards the east.
TEST_F(BuilderWorksTest, UnitsGoDownThroughRiversidesTunnelEntranceAndABuilderDigsOnFromTheStub)
{
	ASSERT_NO_FATAL_FAILURE(Start("Riverside"));
	CMovingUnit* tank = Place("RIR_Tank0", 44, 46);
	CMovingUnit* builder = Place("RIR_Builder", 44, 38);
	ASSERT_NE(tank, nullptr);
	ASSERT_NE(builder, nullptr);
	Order(tank, 7, 40, 44, 40, 44, 1);
	const auto below = [&] { return tank->Level() == 1 && !tank->GetCurrentCommand(); };
	i32 ticks = PlayUntil(1500, below);
	ASSERT_TRUE(below()) << "the tank stands at (" << tank->CellX() - map->x0 << ", " << tank->CellY() - map->y0
						 << ") on level " << tank->Level() << " after " << ticks << " ticks";
	Order(tank, 7, 44, 46, 44, 46, 0);
	const auto back = [&] { return tank->Level() == 0 && !tank->GetCurrentCommand(); };
	ticks = PlayUntil(1500, back);
	EXPECT_TRUE(back()) << "the tank stands at (" << tank->CellX() - map->x0 << ", " << tank->CellY() - map->y0
						<< ") on level " << tank->Level() << " after " << ticks << " ticks";

	const auto dug = [&]
	{
		i32 open = 0;
		for (i32 x = 41; x <= 45; ++x)
		{
			open += (Cell(x, 42) & CellTunnelOpen) ? 1 : 0;
		}
		return open;
	};
	ASSERT_EQ(dug(), 0) << "rock east of the stub";
	Order(builder, 35, 40, 42, 45, 42, 1);
	ticks = PlayUntil(3000, [&] { return dug() == 5; });
	EXPECT_EQ(dug(), 5) << "the tunnel after " << ticks << " ticks; the builder stands at ("
						<< builder->CellX() - map->x0 << ", " << builder->CellY() - map->y0 << ") on level "
						<< builder->Level();
}

// Two computer players on Riverside: each one's builder digs from the stub under its entrance towards the other's,
// and the region graph then links the two entrances' feet on the tunnel level.
TEST_F(BuilderWorksTest, ComputerPlayersDigATunnelBetweenTheirEntrancesOnRiverside)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Riverside", 2, run), 1);
	map = LevelPlayer(0)->GetLevelMap();
	ASSERT_NE(map, nullptr);
	const auto tunnelCells = [&]
	{
		i32 cells = 0;
		for (i32 y = 44; y <= 84; ++y)
		{
			for (i32 x = 41; x <= 85; ++x)
			{
				cells += (Cell(x, y) & CellTunnelOpen) ? 1 : 0;
			}
		}
		return cells;
	};
	ASSERT_EQ(tunnelCells(), 0) << "rock between the stubs";
	const i32 ticks = PlayUntil(4000, [&] { return tunnelCells() >= 20; });
	EXPECT_GE(tunnelCells(), 20) << "tunnel cells between the entrances after " << ticks << " ticks";
}

// Once their tunnel is through, the computer players' fighting units go down through their own entrance and come up
// through the enemy's, inside the enemy's base (Riverside's entrances stand at (38, 42) and (88, 86)).
TEST_F(BuilderWorksTest, ComputerPlayersUnitsComeUpThroughTheEnemysTunnelEntrance)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Riverside", 2, run), 1);
	map = LevelPlayer(0)->GetLevelMap();
	ASSERT_NE(map, nullptr);
	const i32 entrances[2][2] = {{38, 42}, {88, 86}};
	std::vector<const CWorldObject*> below[2];
	const auto cameUp = [&]
	{
		for (i32 p = 0; p < 2; ++p)
		{
			for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer(p)->GetUnitList(), i); ++i)
			{
				const CMapObject* at = static_cast<CMapObject*>(unit);
				const bool seen = std::find(below[p].begin(), below[p].end(), unit) != below[p].end();
				if (at->Level() == 1 && !seen)
				{
					below[p].push_back(unit);
				}
				const i32* enemy = entrances[1 - p];
				if (at->Level() == 0 && seen && std::abs(at->CellX() - map->x0 - enemy[0]) <= 8 &&
					std::abs(at->CellY() - map->y0 - enemy[1]) <= 8)
				{
					return true;
				}
			}
		}
		return false;
	};
	const i32 ticks = PlayUntil(10000, cameUp);
	EXPECT_TRUE(cameUp()) << "no unit came up by the enemy's entrance in " << ticks
						  << " ticks; units below: " << below[0].size() << " and " << below[1].size();
}
