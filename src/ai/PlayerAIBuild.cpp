/** @file
 * The computer player's building orders, placement, cell search, production start and tags.
 */
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/ScriptedUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <bitset>

namespace
{
/** The buildings a computer player's base counts before it researches towards its first tower. */
constexpr i32 BaseBeforeTowers = 7;

/** Building kinds of mines. */
bool IsMineKind(i32 kind)
{
	return kind == 9 || kind == 30 || kind == 31;
}

/** The shared placement bitmaps and the cell search state (one search at a time, inside one step). */
std::bitset<GridCellCount> BlockedCells;
// Cells within three of the player's own mines. SearchCells rebuilds it through
// MarkMineSurroundings before each search, so MineResource can rely on it inside a predicate.
std::bitset<GridCellCount> MineCells;
std::bitset<GridCellCount> VisitedCells;
constexpr i32 SearchQueueSize = 2049;
// A ring of packed cells, x in the low 16 bits and y in the high 16: cell (5, 2) is stored as
// 0x00020005.
u32 SearchQueue[SearchQueueSize];

/** Marks the cell when it lies on the grid. */
void MarkCell(std::bitset<GridCellCount>& map, i32 x, i32 y)
{
	// Both axes are tested, because x equal to GridSize would otherwise land on the first cell of
	// the next row.
	if (x >= 0 && y >= 0 && x < GridSize && y < GridSize)
	{
		map.set(static_cast<size_t>(y * GridSize + x));
	}
}

// A cell off the grid counts as unmarked, so a caller that needs to stay on the grid must check
// that itself.
bool IsMarked(const std::bitset<GridCellCount>& map, i32 x, i32 y)
{
	return x >= 0 && y >= 0 && x < GridSize && y < GridSize && map.test(static_cast<size_t>(y * GridSize + x));
}

/** The resource byte of a cell, 0 off the grid or where a mine already digs. */
i32 MineResource(i32 x, i32 y)
{
	if (x < 0 || y < 0 || x >= GridSize || y >= GridSize || MineCells.test(static_cast<size_t>(y * GridSize + x)))
	{
		return 0;
	}
	return ResourceLayer[y * GridSize + x];
}

/** The blocked cells of @p object standing at (@p cx, @p cy). */
void MarkFootprint(CWorldObject* object, i32 cx, i32 cy)
{
	CMapObject* mapObject = static_cast<CMapObject*>(object);
	i32 cells = 0;
	for (i32 dy = -3; dy <= 2; ++dy)
	{
		for (i32 dx = -3; dx <= 2; ++dx)
		{
			cells += mapObject->FootprintHasCell(dx, dy) ? 1 : 0;
		}
	}
	// The margin grows with the footprint. A one-cell object at (10, 10) blocks 9 to 11 on both
	// axes; one covering offsets -1 and 0 blocks 7 to 12.
	const i32 reach = cells > 1 ? 2 : 1;
	for (i32 dy = -3; dy <= 2; ++dy)
	{
		for (i32 dx = -3; dx <= 2; ++dx)
		{
			if (!mapObject->FootprintHasCell(dx, dy))
			{
				continue;
			}
			for (i32 oy = -reach; oy <= reach; ++oy)
			{
				for (i32 ox = -reach; ox <= reach; ++ox)
				{
					MarkCell(BlockedCells, cx + dx + ox, cy + dy + oy);
				}
			}
		}
	}
}

// A cell is 256 position units wide, so position 0x0A80 lies in cell 10.
i32 CellX(const CWorldObject* object)
{
	return object->position.x >> 8;
}

i32 CellY(const CWorldObject* object)
{
	return object->position.y >> 8;
}

// Predicate for SearchCells whose context is the trial building itself. It reads BlockedCells, so
// BuildBlockedMap has to run before the search. The cell is left where it was.
i32 CanPlaceBuilding(void* context, i32* x, i32* y)
{
	CBuilding* trial = static_cast<CBuilding*>(context);
	const i32 result = trial->TestPlacement(*x, *y, 0, 0, 0);
	if (!result)
	{
		return 0;
	}
	// Only the cells the trial itself covers are tested, since the spacing is already part of
	// BlockedCells. A neighbour marked with a reach of 2 thus keeps two cells free between the
	// buildings.
	for (i32 dy = -3; dy <= 3; ++dy)
	{
		for (i32 dx = -3; dx <= 3; ++dx)
		{
			if (trial->FootprintHasCell(dx, dy) && CPlayerAI::IsBlockedCell(*x + dx, *y + dy))
			{
				return 0;
			}
		}
	}
	return result;
}

// What CanPlaceModule needs behind the single context pointer. It holds plain pointers without
// references, so the caller keeps both objects alive for the length of the search.
struct SModuleContext
{
	CBuilding* parent;
	CBuilding* module;
};

// The parent alone decides where its module may stand; BlockedCells is not consulted here.
i32 CanPlaceModule(void* context, i32* x, i32* y)
{
	SModuleContext* modules = static_cast<SModuleContext*>(context);
	return modules->parent->CanStandOnCell(modules->module, *x, *y, 0, 0, 0);
}

/** The sum of the resources of the 7 x 7 window around a cell. */
i32 WindowTotal(i32 x, i32 y)
{
	i32 total = 0;
	for (i32 dy = -3; dy <= 3; ++dy)
	{
		for (i32 dx = -3; dx <= 3; ++dx)
		{
			total += MineResource(x + dx, y + dy);
		}
	}
	return total;
}

// The seven cells centred on x in one row, the same width as the window, so that CanPlaceMine can
// compare a whole edge at once.
i32 RowSum(i32 x, i32 y)
{
	i32 sum = 0;
	for (i32 dx = -3; dx <= 3; ++dx)
	{
		sum += MineResource(x + dx, y);
	}
	return sum;
}

i32 ColumnSum(i32 x, i32 y)
{
	i32 sum = 0;
	for (i32 dy = -3; dy <= 3; ++dy)
	{
		sum += MineResource(x, y + dy);
	}
	return sum;
}

// Predicate that may move the cell it is given. The result is the window total at the cell first
// offered, taken before sliding, so a cell with no free resources around it is refused even if the
// walk has moved x and y.
i32 CanPlaceMine(void* context, i32* x, i32* y)
{
	CBuilding* trial = static_cast<CBuilding*>(context);
	if (!trial->TestPlacement(*x, *y, 0, 0, 0))
	{
		return 0;
	}
	const i32 total = WindowTotal(*x, *y);
	// Slides towards the resources; each step moves one cell, and a window can slide only as far as the grid
	// reaches (MineResource reads nothing off it), so the walk ends.
	for (i32 steps = 0; steps < 2 * GridSize; ++steps)
	{
		// A slide is taken only when the edge left behind is empty and the edge gained is not, so
		// no resources are lost. At y = 20 the window covers rows 17 to 23; if row 17 is empty and
		// row 24 is not, y becomes 21 and the window covers 18 to 24.
		i32 nx = *x;
		i32 ny = *y;
		if (RowSum(*x, *y - 3) == 0 && RowSum(*x, *y + 4) != 0)
		{
			ny = *y + 1;
		}
		else if (RowSum(*x, *y + 3) == 0 && RowSum(*x, *y - 4) != 0)
		{
			ny = *y - 1;
		}
		else if (ColumnSum(*x - 3, *y) == 0 && ColumnSum(*x + 4, *y) != 0)
		{
			nx = *x + 1;
		}
		else if (ColumnSum(*x + 3, *y) == 0 && ColumnSum(*x - 4, *y) != 0)
		{
			nx = *x - 1;
		}
		else
		{
			break;
		}
		// Every step is tested before it is taken, so x and y hold a cell that passed
		// TestPlacement whenever the walk stops.
		if (!trial->TestPlacement(nx, ny, 0, 0, 0))
		{
			break;
		}
		*x = nx;
		*y = ny;
	}
	return total;
}

// Coordinates wrap here instead of being refused: x = 256 reads column 0 and x = -1 reads column
// 255.
i32 HasResources(void*, i32* x, i32* y)
{
	return ResourceLayer[(*y & 255) * GridSize + (*x & 255)] != 0 ? 1 : 0;
}

/** The start point of @p player on @p map as a grid cell; false when it is not set. */
bool StartCell(CLevelMap* map, i32 player, i32& x, i32& y)
{
	if (!map || player < 0 || player >= CLevelDescription::eStartPoints)
	{
		return false;
	}
	const CStartPoint& point = map->description.startPoints[player];
	if (!(point.flags & CStartPoint::eSet))
	{
		return false;
	}
	// Start points are stored relative to the map's corner: with x0 = 32 a point at 10 becomes
	// grid column 42. On failure x and y keep the caller's values.
	x = point.x + map->x0;
	y = point.y + map->y0;
	return true;
}

} // namespace

// Gives the search predicate above a name that other source files can link to.
i32 AIHasResources(void* context, i32* x, i32* y)
{
	return HasResources(context, x, y);
}

// A tag carries the order kind in its high 16 bits and a running number in its low 16, so 0x60001
// is the second building of kind 6. Objects that are not buildings give 0.
u32 BuildingTagOf(const CWorldObject* building)
{
	return IsOfClass(building, eClassBuilding) ? static_cast<const CBuilding*>(building)->GetAITag() : 0;
}

// ---- Tags and counts ----

CBuilding* CPlayerAI::FindBuildingByTag(u32 tag)
{
	if (!LevelPlayer)
	{
		return nullptr;
	}
	// No reference is added to the building found, so the pointer is for immediate use; a caller
	// that stores it has to add its own.
	for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		if (BuildingTagOf(building) == tag)
		{
			return static_cast<CBuilding*>(building);
		}
	}
	return nullptr;
}

i32 CPlayerAI::CountBuildings(i32 kind)
{
	i32 count = 0;
	if (!LevelPlayer)
	{
		return 0;
	}
	for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		// Counts by the kind in the AI tag, not by buildingKind; the two use different numbers.
		// Tag 0x100002 counts for kind 16.
		count += static_cast<i32>(BuildingTagOf(building) >> 16) == kind ? 1 : 0;
	}
	return count;
}

u32 CPlayerAI::FreshTag(i32 kind)
{
	u32 tag = static_cast<u32>(kind) << 16;
	// Takes the lowest number that no standing building uses: with 0x60000 and 0x60001 standing
	// the result is 0x60002. The stop at 0xFFFF keeps the number from running over into the next
	// kind.
	while (FindBuildingByTag(tag) && (tag & 0xFFFF) != 0xFFFF)
	{
		++tag;
	}
	return tag;
}

// ---- The queue ----

i32 CPlayerAI::RequestBuilding(i32 kind, i32 tag, i32 x, i32 y, i32 priority)
{
	// The result tells whether the order is in the queue, newly added or already there. 0 means
	// the kind cannot be ordered now, which callers such as SiloStep take as the sign to research
	// it. A tag of -1 asks for a fresh one, and x and y of -1 leave the place to DispatchBuilders.
	const char* name = OrderedBuildingName(kind);
	CPlayer* player = GetPlayer();
	if (!name || !player || !LevelPlayer)
	{
		return 0;
	}
	const i32 recordId = ParameterDatabase.FindRecordIdByName(name);
	const i32 slot = LevelPlayer->GetLevelIndex();
	if (recordId < 0 || slot < 0 || slot >= CTechnologyState::eLevelSlots ||
		!player->technology.levelAvailableBuildings[slot].Contains(recordId))
	{
		return 0;
	}
	for (size_t i = 0; i < BuildOrders.size(); ++i)
	{
		const CBuildOrder& order = BuildOrders[i];
		// Without a tag, one queued order of the kind is enough, so calling this every step does
		// not pile up orders. It also means FreshTag, which sees only standing buildings, is not
		// asked twice for the same number. With a tag, only that exact building counts as a
		// duplicate.
		const bool same = tag == -1 ? order.BuildingKind == static_cast<u32>(kind) : order.Tag == static_cast<u32>(tag);
		if (order.OrderKind == 0 && same)
		{
			// Priority 255 also moves an order that is already waiting, to the place right behind
			// the head. In a queue A B C D, asking for D again gives A D C B.
			if (priority == 255 && i != 0 && BuildOrders.size() > 1)
			{
				std::swap(BuildOrders[i], BuildOrders[1]);
			}
			return 1;
		}
	}
	const u32 newTag = tag == -1 ? FreshTag(kind) : static_cast<u32>(tag);
	CBuildOrder& order = NewQueueEntry(priority);
	order.OrderKind = 0;
	order.BuildingKind = static_cast<u32>(kind);
	order.Tag = newTag;
	order.X = x;
	order.Y = y;
	order.Count = 0;
	return 1;
}

// Any nonzero urgency counts as urgent. The returned reference holds only until the queue next
// changes, so callers fill in the entry at once.
CBuildOrder& CPlayerAI::NewQueueEntry(i32 urgent)
{
	// An urgent order goes behind the head so that the order being worked on stays first.
	if (urgent && !BuildOrders.empty())
	{
		return *BuildOrders.insert(BuildOrders.begin() + 1, CBuildOrder());
	}
	BuildOrders.emplace_back();
	return BuildOrders.back();
}

// The count is the total of modules the building should have, not a number to add. Repeated calls
// raise it to the largest value asked for and never lower it.
void CPlayerAI::RequestModules(u32 tag, u32 count)
{
	for (CBuildOrder& order : BuildOrders)
	{
		if (order.OrderKind == 1 && order.Tag == tag)
		{
			order.Count = std::max(order.Count, count);
			return;
		}
	}
	CBuildOrder& order = NewQueueEntry(1);
	order.OrderKind = 1;
	order.Tag = tag;
	order.Count = count;
}

// There are two ways to say yes: a builder is returned, or, for side 3, null comes back with a
// nonzero weight. Callers must therefore test both before they give up.
CWorldObject* CPlayerAI::FindFreeBuilder(CWorldObject* trial, i32& weight)
{
	weight = 0;
	if (GetSide() == 3)
	{
		// Side 3 has no builder units to look for and is held to a construction load of 6 instead.
		// At a load of 4 a single-cell building still fits (4 + 1), while a larger one does not (4
		// + 3 = 7).
		weight = static_cast<CMapObject*>(trial)->singleCell ? 1 : 3;
		if (ConstructionLoad + weight > 6)
		{
			weight = 0;
		}
		return nullptr;
	}
	while (Builders.count > 0)
	{
		// Only the first entry is considered. Entries that are dead or stand in no region are
		// removed and the next one moves up, but a busy first builder ends the search even if
		// others are idle.
		CWorldObject* builder = Builders.items[0];
		if (!IsLiveObject(builder))
		{
			RemoveListEntry(Builders, 0);
			continue;
		}
		CActive* active = static_cast<CActive*>(builder);
		if (active->pendingCommand ||
			(IsOfClass(builder, eClassScriptedUnit) && static_cast<CScriptedUnit*>(builder)->currentCommand))
		{
			return nullptr;
		}
		const i32 x = CellX(builder);
		const i32 y = CellY(builder);
		// One level is 8192 height units; its lowest bit picks which of the two grids stored one
		// after the other in RegionCells applies.
		const i32 level = builder->position.z >> 13;
		if (RegionCells[(level & 1) * GridCellCount + (y & 255) * GridSize + (x & 255)] == 0)
		{
			RemoveListEntry(Builders, 0);
			continue;
		}
		return builder;
	}
	return nullptr;
}

void CPlayerAI::AddPendingBuild(CWorldObject* builder, i32 x, i32 y, i32 definitionId, u32 tag)
{
	if (GetSide() == 3)
	{
		// The object is created only to read its size and is released at once. The weights must
		// match those in FindFreeBuilder, which checks the limit against this load.
		if (CWorldObject* trial = CreateObjectFromDefinition(definitionId, LevelPlayer, 1))
		{
			ConstructionLoad += static_cast<CMapObject*>(trial)->singleCell ? 1 : 3;
			trial->Release();
		}
	}
	CPendingBuild entry;
	if (builder)
	{
		// The entry holds a reference of its own, so the builder stays valid while the order is
		// pending. Side 3 passes null here.
		builder->AddRef();
	}
	entry.Builder.Reset(builder);
	entry.X = static_cast<i16>(x);
	entry.Y = static_cast<i16>(y);
	entry.Tag = tag;
	PendingBuildings.push_back(std::move(entry));
}

void CPlayerAI::DropPendingBuild(i32 x, i32 y)
{
	for (auto it = PendingBuildings.begin(); it != PendingBuildings.end(); ++it)
	{
		if (it->X == x && it->Y == y)
		{
			// Only the first entry at the cell is dropped. The erase invalidates the iterator, so
			// the loop must not go on after it.
			PendingBuildings.erase(it);
			// The load of an order goes down by 3 when its building arrives; a refused one gives back as much.
			ConstructionLoad = ConstructionLoad > 3 ? ConstructionLoad - 3 : 0;
			return;
		}
	}
}

// Works through the queue from the head. A result of 1 means the pass stopped at an order, whether
// that order was finished, dropped, started or left waiting; 0 means the end of the queue was
// reached. At most one building is placed per call, while module orders let the pass continue.
i32 CPlayerAI::DispatchBuilders()
{
	CPlayer* player = GetPlayer();
	if (!player || !LevelPlayer)
	{
		return 0;
	}
	for (size_t i = 0; i < BuildOrders.size();)
	{
		CBuildOrder& order = BuildOrders[i];
		if (order.OrderKind == 0)
		{
			// A building order stays queued after its builder is sent and is removed only once a
			// building with its tag stands.
			if (FindBuildingByTag(order.Tag))
			{
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				return 1;
			}
			const u32 tag = order.Tag;
			// An order under way is passed over, so the orders behind it get their turn and no
			// second builder is sent for the same tag.
			if (std::any_of(PendingBuildings.begin(), PendingBuildings.end(),
							[tag](const CPendingBuild& p) { return p.Tag == tag; }))
			{
				++i;
				continue;
			}
			const char* name = OrderedBuildingName(static_cast<i32>(order.BuildingKind));
			const i32 definition = name ? ParameterDatabase.FindRecordIdByName(name) : -1;
			// The trial object serves the size and placement tests. It belongs to this function,
			// and each path out of the branch has to release it.
			CWorldObject* trial = definition < 0 ? nullptr : CreateObjectFromDefinition(definition, LevelPlayer, 1);
			if (trial && !IsOfClass(trial, eClassBuilding))
			{
				trial->Release();
				trial = nullptr;
			}
			if (!trial)
			{
				// A kind that has no record, or whose record yields no building, could never be
				// finished and would hold up the queue, so the order goes.
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				return 1;
			}
			i32 weight = 0;
			CWorldObject* builder = FindFreeBuilder(trial, weight);
			// With nobody free to build, the order keeps its place and the pass ends, so later
			// orders cannot overtake it.
			if (!builder && weight == 0)
			{
				trial->Release();
				return 1;
			}
			i32 x = 0;
			i32 y = 0;
			CLevelMap* map = LevelPlayer->GetLevelMap();
			// A given cell is only where the search begins; the building may end up some cells
			// away from it.
			if (order.X != -1 && order.Y != -1)
			{
				x = order.X;
				y = order.Y;
			}
			else if (Features2 & 0x4)
			{
				if (!StartCell(map, LevelPlayer->playerNumber, x, y) && map)
				{
					x = (map->x0 + map->x1) / 2;
					y = (map->y0 + map->y1) / 2;
				}
			}
			else
			{
				GetHomePoint(x, y);
			}
			// Rebuilt for each search, because buildings and deliveries may have changed since the
			// last one.
			BuildBlockedMap();
			CBuilding* trialBuilding = static_cast<CBuilding*>(trial);
			// Kinds beyond the table share entry 0, which the module orders use as well.
			const i32 kind =
				static_cast<i32>(order.BuildingKind) < eRetryKinds ? static_cast<i32>(order.BuildingKind) : 0;
			i32 cellX = 0;
			i32 cellY = 0;
			// A failed search can walk every reachable cell, so it is not repeated at once.
			// Failure sets the counter to 64; the next 64 attempts for the kind skip the search,
			// count down by one and drop their order, and the one after that searches again.
			if (PlacementRetry[kind] != 0 ||
				!SearchCells(trial, x, y, cellX, cellY,
							 IsMineKind(trialBuilding->DefinitionKind()) ? CanPlaceMine : CanPlaceBuilding))
			{
				PlacementRetry[kind] = PlacementRetry[kind] > 0 ? PlacementRetry[kind] - 1 : 64;
				trial->Release();
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				return 1;
			}
			trial->Release();
			if (GetSide() == 3)
			{
				// Side 3 builds through the player itself, with no unit sent, so the pending entry
				// has no builder and AddPendingBuild charges the load instead.
				CCommand* command = NewAICellCommand(292, cellX, cellY, 0, 0, definition);
				(void)player->ExecuteConstructionCommand(command, LevelPlayer);
				command->Release();
				AddPendingBuild(nullptr, cellX, cellY, definition, tag);
			}
			else if (builder)
			{
				CCommand* command = NewAICellCommand(28, cellX, cellY, 0, 0, definition);
				(void)static_cast<CActive*>(builder)->GiveCommand(command);
				command->Release();
				// Recording the tag as pending is what keeps the next call from sending another
				// builder for the same order.
				AddPendingBuild(builder, cellX, cellY, definition, tag);
			}
			return 1;
		}
		if (order.OrderKind == 1)
		{
			// In a module order the tag names the building that is to receive the modules. If that
			// building is gone or takes none, the order is dropped.
			CBuilding* parent = FindBuildingByTag(order.Tag);
			const i32 moduleDefinition = parent ? parent->GetModuleDefinition() : -1;
			if (!parent || moduleDefinition == -1)
			{
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				return 1;
			}
			CWorldObject* trial = CreateObjectFromDefinition(moduleDefinition, LevelPlayer, 1);
			if (trial && !IsOfClass(trial, eClassBuilding))
			{
				trial->Release();
				trial = nullptr;
			}
			i32 weight = 0;
			// The builder is only a go-ahead here: it gets no command, since the parent building
			// raises the module.
			if (!trial || (!FindFreeBuilder(trial, weight) && weight == 0))
			{
				if (trial)
				{
					trial->Release();
				}
				return 1;
			}
			const i32 connected = parent->GetConnectedCount();
			if (connected >= static_cast<i32>(order.Count))
			{
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				trial->Release();
				return 1;
			}
			const u32 tag = order.Tag;
			const i32 missing = static_cast<i32>(order.Count) - connected;
			const i32 covered = static_cast<i32>(std::count_if(PendingModules.begin(), PendingModules.end(),
															   [tag](const CPendingBuild& p) { return p.Tag == tag; }));
			// Modules already ordered count against the shortfall. With a count of 2 and none
			// connected, one pending module still lets another be placed; with two pending the
			// order just waits.
			if (covered >= missing)
			{
				trial->Release();
				++i;
				continue;
			}
			BuildBlockedMap();
			SModuleContext context = {parent, static_cast<CBuilding*>(trial)};
			i32 cellX = 0;
			i32 cellY = 0;
			// The search starts at the parent, so modules settle as near to it as CanStandOnCell
			// allows. All module orders share retry entry 0.
			if (PlacementRetry[0] != 0 ||
				!SearchCells(&context, CellX(parent), CellY(parent), cellX, cellY, CanPlaceModule))
			{
				PlacementRetry[0] = PlacementRetry[0] > 0 ? PlacementRetry[0] - 1 : 64;
				trial->Release();
				BuildOrders.erase(BuildOrders.begin() + static_cast<std::ptrdiff_t>(i));
				return 1;
			}
			CCommand* command = NewAICellCommand(CBuilding::eCommandBuildModule, cellX, cellY, 0, 0, moduleDefinition);
			(void)parent->GiveCommand(command);
			command->Release();
			if (GetSide() == 3)
			{
				// Modules are recorded in PendingModules without AddPendingBuild, so their load of
				// 1 is added here.
				++ConstructionLoad;
			}
			CPendingBuild entry;
			entry.X = static_cast<i16>(cellX);
			entry.Y = static_cast<i16>(cellY);
			entry.Tag = tag;
			PendingModules.push_back(std::move(entry));
			trial->Release();
			// The order stays queued until enough modules are connected, and the pass moves on to
			// the next order in the same call.
			++i;
			continue;
		}
		++i;
	}
	return 0;
}

// ---- Production ----

i32 CPlayerAI::StartProduction(i32 purpose, i32 designSlot)
{
	CProductionPlanner* planner = GetPlanner();
	CPlayer* player = GetPlayer();
	if (!planner || !player || !LevelPlayer)
	{
		return 0;
	}
	const i32 number = planner->GetBestDesign(designSlot, 0);
	const CUnitDesign* design = number == -1 ? nullptr : player->technology.FindDesignAnyList(number);
	if (!design)
	{
		return 0;
	}
	const bool civil = (design->flags & CUnitDesign::eFlagCivil) != 0;
	CBuilding* factory = nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		if (!IsOfClass(object, eClassBuilding))
		{
			continue;
		}
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		// Civil designs need a factory of kind 5 and all others one of kind 6, while kind 32 takes
		// both. The first one in the list that is working, has workState 0 and is not disabled
		// gets the job.
		if ((kind == (civil ? 5 : 6) || kind == 32) && building->working && building->workState == 0 &&
			!(building->flags & CWorldObject::eFlagDisabled))
		{
			factory = building;
			break;
		}
	}
	if (!factory)
	{
		return 0;
	}
	CCommand* command = new CCommand(261);
	command->value = number;
	command->cellX = 1;
	command->cellY = 1;
	(void)factory->GiveCommand(command);
	command->Release();
	CProductionJob job;
	// The job keeps its own reference to the factory, so the pointer stays valid for as long as
	// the job is listed.
	factory->AddRef();
	job.Factory.Reset(factory);
	job.DesignSlot = static_cast<u32>(designSlot);
	job.DesignId = static_cast<u32>(number);
	job.Purpose = purpose;
	ProductionJobs.push_back(std::move(job));
	return 1;
}

// ---- Placement ----

std::vector<CBuilding*> CPlayerAI::LaserWallPosts() const
{
	std::vector<CBuilding*> posts;
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	// Laser-wall posts are kept in no building list: the blocks of the level name them.
	if (!map)
	{
		return posts;
	}
	// Blocks are four cells wide and both ends are included. The map is clipped to the grid first:
	// x0 = 5 begins at block 1 (cells 4 to 7), and x1 = 130 ends at block 32, which holds cell
	// 129.
	const i32 bx0 = std::max(map->x0, 0) >> 2;
	const i32 by0 = std::max(map->y0, 0) >> 2;
	const i32 bx1 = (std::min(map->x1, GridSize) - 1) >> 2;
	const i32 by1 = (std::min(map->y1, GridSize) - 1) >> 2;
	for (i32 by = by0; by <= by1; ++by)
	{
		for (i32 bx = bx0; bx <= bx1; ++bx)
		{
			(void)ScanBlock(bx * 4, by * 4,
							[this, &posts](CMapObject& object)
							{
								CBuilding* post = AsBuilding(&object);
								if (post && post->buildingKind == 27 && post->owner == LevelPlayer)
								{
									posts.push_back(post);
								}
								return false;
							});
		}
	}
	return posts;
}

void CPlayerAI::BuildBlockedMap()
{
	// Cleared before the player check, so without a level player the map is empty rather than left
	// over from an earlier search.
	BlockedCells.reset();
	if (!LevelPlayer)
	{
		return;
	}
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		MarkFootprint(object, CellX(object), CellY(object));
		if (!IsOfClass(object, eClassBuilding))
		{
			continue;
		}
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		// These kinds carry modules, which are marked one by one at their own cells; slots in the
		// list may be empty.
		if (kind == 1 || kind == 2 || kind == 14 || kind == 15)
		{
			for (CBuilding* module : building->modules)
			{
				if (module)
				{
					MarkFootprint(module, CellX(module), CellY(module));
				}
			}
		}
	}
	for (CBuilding* post : LaserWallPosts())
	{
		MarkFootprint(post, CellX(post), CellY(post));
	}
	const CLevelMap* map = LevelPlayer->GetLevelMap();
	// Buildings the player ordered by air and that have not come down yet.
	if (CPlayer* player = GetPlayer())
	{
		for (CPlayerOrderArray* orders : {&player->waitingOrders, &player->deliveringOrders})
		{
			for (i32 i = 0; i < orders->Count(); ++i)
			{
				const CPlayerOrder& order = (*orders)[i];
				const i32 definition = order.GetRecordId();
				// The player's order lists can also hold orders for other level players; those,
				// and orders without a command or a record, block nothing here.
				if (order.levelPlayer != LevelPlayer || !order.command || definition < 0)
				{
					continue;
				}
				// Nothing stands at the target cell yet, so a trial object supplies the footprint
				// and is released after marking.
				if (CWorldObject* trial = CreateObjectFromDefinition(definition, LevelPlayer, 1))
				{
					MarkFootprint(trial, order.command->cellX, order.command->cellY);
					trial->Release();
				}
			}
		}
	}
	// Side 1 keeps its ordinary buildings off resource cells. Mines are unaffected, because
	// CanPlaceMine does not read this map. The far edges are exclusive: x0 = 0, x1 = 128 and a
	// border of 4 give columns 4 to 123.
	if (GetSide() == 1 && map)
	{
		const i32 m = map->borderWidth;
		for (i32 y = map->y0 + m; y < map->y1 - m; ++y)
		{
			for (i32 x = map->x0 + m; x < map->x1 - m; ++x)
			{
				if (x >= 0 && y >= 0 && x < GridSize && y < GridSize && ResourceLayer[y * GridSize + x])
				{
					MarkCell(BlockedCells, x, y);
				}
			}
		}
	}
}

i32 CPlayerAI::IsBlockedCell(i32 x, i32 y)
{
	return IsMarked(BlockedCells, x, y) ? 1 : 0;
}

void CPlayerAI::MarkMineSurroundings()
{
	MineCells.reset();
	if (!LevelPlayer)
	{
		return;
	}
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		if (IsOfClass(object, eClassBuilding) && IsMineKind(static_cast<CBuilding*>(object)->buildingKind))
		{
			// The same 7 x 7 window that WindowTotal sums, so a new mine is credited only with
			// resources none of the player's mines covers. A mine at (20, 20) takes out 17 to 23
			// on both axes.
			for (i32 dy = -3; dy <= 3; ++dy)
			{
				for (i32 dx = -3; dx <= 3; ++dx)
				{
					MarkCell(MineCells, CellX(object) + dx, CellY(object) + dy);
				}
			}
		}
	}
}

// Spreads breadth first from the start and returns the first cell the predicate accepts, possibly
// moved by it. When nothing fits, the result is 0 and outX and outY are untouched. The bitmaps and
// the queue are shared, so a predicate must not start another search.
i32 CPlayerAI::SearchCells(void* context, i32 startX, i32 startY, i32& outX, i32& outY, CellPredicate predicate)
{
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	if (!map)
	{
		return 0;
	}
	const i32 border = map->borderWidth;
	const i32 left = map->x0 + border;
	const i32 top = map->y0 + border;
	const i32 right = map->x1 - border;
	const i32 bottom = map->y1 - border;
	MarkMineSurroundings();
	VisitedCells.reset();
	// The start cell sits alone in the last slot. Taking it wraps head to 0, exactly where tail
	// writes the first neighbours.
	i32 head = SearchQueueSize - 1;
	i32 tail = 0;
	// A negative start becomes a large number (-1 turns into 65535) and is then thrown out by the
	// grid check below.
	SearchQueue[head] = static_cast<u32>(startX & 0xFFFF) | (static_cast<u32>(startY & 0xFFFF) << 16);
	i32 waiting = 1;
	while (waiting > 0)
	{
		const u32 entry = SearchQueue[head];
		head = (head + 1) % SearchQueueSize;
		--waiting;
		const i32 x = static_cast<i32>(entry & 0xFFFF);
		const i32 y = static_cast<i32>(entry >> 16);
		if (x < 0 || y < 0 || x >= GridSize || y >= GridSize)
		{
			continue;
		}
		const i32 cell = y * GridSize + x;
		// A cell with no region stops the spread unless its occupancy is static, so the search can
		// pass over such occupied cells but not through the rest.
		if (RegionCells[cell] == 0 && GetOccupancyCode(CellWords[cell], 0) != eOccupancyStatic)
		{
			continue;
		}
		// The predicate works on copies: it may slide them, while the spread goes on from the cell
		// taken from the queue.
		i32 cx = x;
		i32 cy = y;
		if (predicate(context, &cx, &cy))
		{
			outX = cx;
			outY = cy;
			return 1;
		}
		static constexpr i32 Steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
		for (const auto& step : Steps)
		{
			// Keeps each step inside the border: with left = 4 and right = 124, column 123 takes
			// no step to the right. A start outside the border can still step inwards.
			if ((step[0] > 0 && x >= right - 1) || (step[0] < 0 && x <= left) || (step[1] > 0 && y >= bottom - 1) ||
				(step[1] < 0 && y <= top))
			{
				continue;
			}
			const i32 nx = x + step[0];
			const i32 ny = y + step[1];
			if (IsMarked(VisitedCells, nx, ny))
			{
				continue;
			}
			// A full queue takes no more cells: the cells already waiting are still examined in order.
			if (waiting >= SearchQueueSize)
			{
				continue;
			}
			// Marked when queued rather than when examined, so two neighbours cannot both queue
			// the same cell.
			VisitedCells.set(static_cast<size_t>(ny * GridSize + nx));
			SearchQueue[tail] = static_cast<u32>(nx) | (static_cast<u32>(ny) << 16);
			tail = (tail + 1) % SearchQueueSize;
			++waiting;
		}
	}
	return 0;
}

void CPlayerAI::GetHomePoint(i32& x, i32& y)
{
	// The first building (number 0) of kind 1, then of kind 8, then of kind 6. The fallbacks after
	// it run from any building to a builder, the start point and the map's middle, so x and y are
	// set on every path.
	for (u32 tag : {0x10000u, 0x80000u, 0x60000u})
	{
		if (CBuilding* building = FindBuildingByTag(tag))
		{
			x = CellX(building);
			y = CellY(building);
			return;
		}
	}
	if (LevelPlayer)
	{
		i32 i = 0;
		if (CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i))
		{
			x = CellX(building);
			y = CellY(building);
			return;
		}
	}
	for (i32 i = 0; i < Builders.count;)
	{
		CWorldObject* builder = Builders.items[i];
		if (!builder || !(builder->flags & CWorldObject::eFlagInitialised))
		{
			// The index stays put after a removal, because another entry now occupies this slot.
			RemoveListEntry(Builders, i);
			continue;
		}
		x = CellX(builder);
		y = CellY(builder);
		return;
	}
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	if (map && StartCell(map, LevelPlayer->playerNumber, x, y))
	{
		return;
	}
	x = map ? (map->x0 + map->x1) / 2 : 0;
	y = map ? (map->y0 + map->y1) / 2 : 0;
}

void CPlayerAI::DefenceStep()
{
	if (!(Features & 0x40000000) || !LevelPlayer)
	{
		return;
	}
	// Indexed directly by kind, hence 23 entries of which only 17 to 22 are used.
	i32 n[23] = {};
	i32 total = 0;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		const u32 kind = BuildingTagOf(building) >> 16;
		if (kind >= 17 && kind <= 22)
		{
			++n[kind];
		}
		++total;
	}
	// Kinds 18, 19 and 20 weigh double, and the weighted sum must reach half of all buildings.
	// With 10 buildings, one of kind 17 and one of kind 18 give 3 * 2 = 6, so another is ordered;
	// a second of kind 18 gives 5 * 2 = 10 and is enough.
	if ((n[22] + 2 * n[18] + 2 * n[19] + 2 * n[20] + n[21] + n[17]) * 2 >= total)
	{
		return;
	}
	CPlayer* player = GetPlayer();
	const i32 slot = LevelPlayer->GetLevelIndex();
	const auto available = [&](i32 kind)
	{
		const char* name = AIBuildingName(kind);
		const i32 id = name ? ParameterDatabase.FindRecordIdByName(name) : -1;
		return id >= 0 && player && slot >= 0 && slot < CTechnologyState::eLevelSlots &&
			   player->technology.levelAvailableBuildings[slot].Contains(id);
	};
	// A random kind is tried first for variety. If it is not offered, the lowest offered kind is
	// taken, and research starts only when none is.
	const i32 k = 17 + NextGameRandom() % 6;
	if (available(k))
	{
		(void)RequestBuilding(k, -1, -1, -1, 0);
		return;
	}
	for (i32 kind = 17; kind <= 22; ++kind)
	{
		if (available(kind))
		{
			(void)RequestBuilding(kind, -1, -1, -1, 0);
			return;
		}
	}
	(void)ResearchTowardsTower();
}

i32 CPlayerAI::ResearchTowardsTower()
{
	CProductionPlanner* planner = GetPlanner();
	CPlayer* player = GetPlayer();
	const i32 slot = LevelPlayer ? LevelPlayer->GetLevelIndex() : -1;
	// Both feature bits are required; the masked comparison fails if just one of them is set.
	if (!planner || !player || (Features & 0x40001000) != 0x40001000 || slot < 0 ||
		slot >= CTechnologyState::eLevelSlots)
	{
		return 0;
	}
	// Towers come once the base stands: its money goes to power, mining, factories and research first.
	i32 buildings = 0;
	for (i32 i = 0; NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		++buildings;
	}
	if (buildings < BaseBeforeTowers)
	{
		return 0;
	}
	// The first tower kind the side has; none while one is offered already.
	i32 first = -1;
	// The loop may not stop at the first kind found, because a later kind that is already offered
	// cancels the research.
	for (i32 kind = 17; kind <= 22; ++kind)
	{
		const char* name = AIBuildingName(kind);
		const i32 id = name ? ParameterDatabase.FindRecordIdByName(name) : -1;
		if (id >= 0 && player->technology.levelAvailableBuildings[slot].Contains(id))
		{
			return 0;
		}
		// Keeps the earliest valid record: ids of -1, 40 and 52 leave 40.
		first = first == -1 ? id : first;
	}
	return first >= 0 ? planner->QueueResearchForBuilding(first) : 0;
}
