// The computer player's works: its builders bridge the water that parts its start from the enemy's, level uneven
// ground behind its base for the buildings to come, raise a wall and dig trenches across the way the enemy comes;
// a sapper lays a line of mines across that way.
#include "ai/PlayerAI.h"
#include "buildings/BuildingQueries.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "units/Sapper.h"
#include "units/ScriptedUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** The builder's commands of the works along a line, and the sapper's mine line. */
constexpr u16 CommandTrench = 29;
constexpr u16 CommandLevelling = 30;
constexpr u16 CommandWall = 31;
constexpr u16 CommandWideBridge = 33;
constexpr u16 CommandMineLine = 40;
/** Design slots of the production planner: the sapper and the builder. */
constexpr i32 SapperSlot = 5;
constexpr i32 BuilderSlot = 7;
/** Buildings a base counts before its side spends on works beyond bridges. */
constexpr i32 WorksBaseSize = 7;
/** Money a side keeps before its builders work on walls, trenches or levelling (they are paid from it), and before it
 * orders a sapper. */
constexpr i32 WorksReserve = 200;
/** The longest water crossing a builder is sent to bridge, in cells. */
constexpr i32 LongestBridge = 14;
/** Cells from the start towards the enemy: the mine line, the wall, the first trench (later ones lie two cells
 * further out each); and behind the start, the ground levelled. */
constexpr i32 MineDistance = 3;
constexpr i32 WallDistance = 9;
constexpr i32 TrenchDistance = 11;
constexpr i32 LevellingDistance = 10;
/** Cells either side of the middle of a line across the way. */
constexpr i32 HalfLine = 3;
/** Cells either side of the middle of the way that the wall leaves open. */
constexpr i32 WallGap = 2;
/** The works steps (200 ticks apart) between two trenches: one every 8,000 ticks, at three places in turn. */
constexpr u32 TrenchPeriod = 40;
/** A cell whose highest and lowest corners differ by more is uneven: the ground behind the base is levelled. */
constexpr i32 UnevenCell = 48;

/** A point @p distance cells from (@p x, @p y) along the direction (@p dx, @p dy) (any length, not zero). */
void StepTowards(i32 x, i32 y, i32 dx, i32 dy, i32 distance, i32& outX, i32& outY)
{
	const i32 length = std::max(std::abs(dx), std::abs(dy));
	outX = x + dx * distance / length;
	outY = y + dy * distance / length;
}

/** The ends of a line of 2 * HalfLine + 1 cells through (@p x, @p y) across the direction (@p dx, @p dy). */
void LineAcross(i32 x, i32 y, i32 dx, i32 dy, i32 ends[4])
{
	const bool alongX = std::abs(dx) >= std::abs(dy);
	ends[0] = alongX ? x : x - HalfLine;
	ends[1] = alongX ? y - HalfLine : y;
	ends[2] = alongX ? x : x + HalfLine;
	ends[3] = alongX ? y + HalfLine : y;
}

/** A command of @p kind along the surface cells from (@p ends[0], @p ends[1]) to (@p ends[2], @p ends[3]), given to
 * @p unit. */
void GiveLineCommand(CScriptedUnit* unit, u16 kind, const i32 ends[4])
{
	CCommand* command = new CCommand(kind);
	command->cellX = static_cast<u8>(ends[0]);
	command->cellY = static_cast<u8>(ends[1]);
	command->cell2X = static_cast<u8>(ends[2]);
	command->cell2Y = static_cast<u8>(ends[3]);
	(void)unit->GiveCommand(command);
	command->Release();
}

/** 1 when some cell of the line from (@p ends[0], @p ends[1]) to (@p ends[2], @p ends[3]) is uneven. */
bool IsLineUneven(const i32 ends[4])
{
	for (i32 y = std::min(ends[1], ends[3]); y <= std::max(ends[1], ends[3]); ++y)
	{
		for (i32 x = std::min(ends[0], ends[2]); x <= std::max(ends[0], ends[2]); ++x)
		{
			if (x < 0 || y < 0 || x + 1 >= GridSize || y + 1 >= GridSize || IsWaterCell(x, y))
			{
				continue;
			}
			const i32 h[4] = {TerrainHeights[CellIndex(x, y)], TerrainHeights[CellIndex(x + 1, y)],
							  TerrainHeights[CellIndex(x, y + 1)], TerrainHeights[CellIndex(x + 1, y + 1)]};
			if (*std::max_element(h, h + 4) - *std::min_element(h, h + 4) > UnevenCell)
			{
				return true;
			}
		}
	}
	return false;
}
} // namespace

CScriptedUnit* CPlayerAI::FindWorksBuilder(bool urgent)
{
	DropDeadEntries(Builders);
	// The first builder raises the base (the build orders take it); works go to another while there is one.
	for (i32 i = Builders.count - 1; i >= (urgent ? 0 : 1); --i)
	{
		CWorldObject* builder = Builders.items[i];
		if (IsOfClass(builder, eClassBuilder) && IsIdleScriptedUnit(builder))
		{
			return static_cast<CScriptedUnit*>(builder);
		}
	}
	return nullptr;
}

i32 CPlayerAI::BridgeTowardsEnemy(i32 x, i32 y, i32 enemyX, i32 enemyY)
{
	const CRegionNode* own = RegionNear(x, y, 0);
	const CRegionNode* theirs = RegionNear(enemyX, enemyY, 0);
	if (!own || !theirs || own == theirs || RegionsConnected(own, theirs))
	{
		return 0;
	}
	for (CWorldObject* builder : Builders)
	{
		if (IsOfClass(builder, eClassBuilder) && static_cast<CBuilder*>(builder)->GetJobKind() == buildWideBridge)
		{
			return 1;
		}
	}
	// The first water on the straight way to the enemy's start, crossed along the way's main axis from the last
	// dry cell before it to the first one after it.
	const i32 dx = enemyX - x;
	const i32 dy = enemyY - y;
	const i32 length = std::max(std::abs(dx), std::abs(dy));
	const bool alongX = std::abs(dx) >= std::abs(dy);
	const i32 stepX = alongX ? (dx < 0 ? -1 : 1) : 0;
	const i32 stepY = alongX ? 0 : (dy < 0 ? -1 : 1);
	for (i32 t = 1; t < length; ++t)
	{
		const i32 cx = x + dx * t / length;
		const i32 cy = y + dy * t / length;
		if (!IsWaterCell(cx, cy))
		{
			continue;
		}
		i32 ends[4] = {cx, cy, cx, cy};
		while (IsWaterCell(ends[0], ends[1]) && std::abs(ends[0] - cx) + std::abs(ends[1] - cy) <= LongestBridge)
		{
			ends[0] -= stepX;
			ends[1] -= stepY;
		}
		while (IsWaterCell(ends[2], ends[3]) &&
			   std::abs(ends[2] - ends[0]) + std::abs(ends[3] - ends[1]) <= LongestBridge)
		{
			ends[2] += stepX;
			ends[3] += stepY;
		}
		if (std::abs(ends[2] - ends[0]) + std::abs(ends[3] - ends[1]) > LongestBridge)
		{
			return 1;
		}
		// The bridge leaves the bank where the land lets a wide bridge start (the shore cells by the water do not)
		// and lands one cell onto the far bank.
		for (i32 back = 0; back < 3 && !CanStartWideBridgeAt(ends[0], ends[1], 0); ++back)
		{
			ends[0] -= stepX;
			ends[1] -= stepY;
		}
		ends[2] += stepX;
		ends[3] += stepY;
		if (CScriptedUnit* builder = FindWorksBuilder(true))
		{
			GiveLineCommand(builder, CommandWideBridge, ends);
		}
		return 1;
	}
	return 1;
}

void CPlayerAI::WorksStep()
{
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	CLevelPlayer* enemy = GetEnemyLevelPlayer();
	i32 x = 0, y = 0, enemyX = 0, enemyY = 0;
	if (IsNotComputerControlled() || !map || !enemy || !map->GetStartCell(LevelPlayer->playerNumber, &x, &y) ||
		!map->GetStartCell(enemy->playerNumber, &enemyX, &enemyY) || (x == enemyX && y == enemyY))
	{
		return;
	}
	const bool bridging = BridgeTowardsEnemy(x, y, enemyX, enemyY) != 0;
	const bool grown = LevelPlayer->GetBuildingList()->count >= WorksBaseSize;
	// A second builder for the works, and a sapper, once the base stands (a bridge wants its builder at once).
	if ((bridging || grown) && Builders.count < 2 && CountPending(BuilderSlot) == 0)
	{
		AddProductionRequest(BuilderSlot, -1);
	}
	if (!grown)
	{
		return;
	}
	DropDeadEntries(Sappers);
	if (Sappers.count + CountPending(SapperSlot) < 1 && LevelPlayer->money >= WorksReserve)
	{
		AddProductionRequest(SapperSlot, -1);
	}
	const i32 dx = enemyX - x;
	const i32 dy = enemyY - y;
	i32 ends[4];
	i32 cx = 0, cy = 0;
	for (CWorldObject* sapper : Sappers)
	{
		if (IsOfClass(sapper, eClassSapper) && IsIdleScriptedUnit(sapper) &&
			static_cast<CSapper*>(sapper)->mineCount > 0)
		{
			StepTowards(x, y, dx, dy, MineDistance, cx, cy);
			LineAcross(cx, cy, dx, dy, ends);
			GiveLineCommand(static_cast<CScriptedUnit*>(sapper), CommandMineLine, ends);
			break;
		}
	}
	CScriptedUnit* builder = FindWorksBuilder(false);
	if (!builder || LevelPlayer->money < WorksReserve)
	{
		return;
	}
	// In turn: the ground behind the base while it is uneven, a trench every TrenchPeriod steps, else the wall (a
	// wall that stands leaves no cell to work, and the order ends at once).
	const u32 step = static_cast<u32>(map->tickCount) / 200;
	StepTowards(x, y, -dx, -dy, LevellingDistance, cx, cy);
	LineAcross(cx, cy, dx, dy, ends);
	if (IsLineUneven(ends))
	{
		GiveLineCommand(builder, CommandLevelling, ends);
		return;
	}
	if (step % TrenchPeriod == TrenchPeriod / 2)
	{
		StepTowards(x, y, dx, dy, TrenchDistance + 2 * static_cast<i32>(step / TrenchPeriod % 3), cx, cy);
		LineAcross(cx, cy, dx, dy, ends);
		GiveLineCommand(builder, CommandTrench, ends);
		return;
	}
	// The wall stands in two pieces either side of the way, one piece a step: the way itself stays open (a wall
	// right across it closed the only pass out of a base).
	StepTowards(x, y, dx, dy, WallDistance, cx, cy);
	LineAcross(cx, cy, dx, dy, ends);
	const i32 side = step % 2 ? 1 : -1;
	for (i32 end : {0, 2})
	{
		const bool upright = ends[0] == ends[2];
		(upright ? ends[end + 1] : ends[end]) = (upright ? cy : cx) + side * (end == 0 ? WallGap : HalfLine + 1);
	}
	GiveLineCommand(builder, CommandWall, ends);
}
