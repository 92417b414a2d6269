/*
 * Watches a running game of computer players and records a fault line when something has stood
 * still or piled up for too long. Observe takes the current tick, sends the in-game players
 * through the watches, drops stale entries and now and then looks at the map's blocks. A watch
 * compares the present state with a remembered one, restarts its clock on a change and reports
 * through Fail or FailMap once its limit is reached. The per-unit watches stamp their entries with
 * the tick, so ForgetUnseen has to run after them. The free functions answer the costlier
 * questions behind the hoard and miner watches.
 */
#include "app/LongGameCheck.h"

#include "ai/PlayerAI.h"
#include "app/Headless.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/LiveObject.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
/** The command kind of a move order (the order a click on the ground gives). */
constexpr u16 MoveCommandKind = 7;

/** The cell of @p object as one number: level, row, column. */
i32 CellKey(const CWorldObject* object)
{
	// A cell is 256 position units wide, and bit 13 of z tells the level. Position x 0x1234, y
	// 0x0560, z 0x2000 is column 18, row 5, level 1, which gives the key 0x10512.
	return ((object->position.z >> 13) & 1) << 16 | ((object->position.y >> 8) & 255) << 8 |
		   ((object->position.x >> 8) & 255);
}

/** The definition name of @p object for the messages ("?" without one). */
const char* NameOf(const CWorldObject* object)
{
	const char* name = GetDefinitionName(object->definitionId);
	return name ? name : "?";
}

/** The id of @p object in the object id table (-1 none). */
i32 IdOf(const CWorldObject* object)
{
	// The cast is unchecked, so the object must really be a CMapObject; the callers here pass
	// units and miners only.
	return static_cast<const CMapObject*>(object)->objectId;
}
} // namespace

// Takes the largest of the building definitions' costs and the designs' total costs. WatchHoard
// reads the answer 0 as having nothing to buy.
i32 MostExpensiveBuildable(const CPlayer* player)
{
	if (!player)
	{
		return 0;
	}
	const CTechnologyState& technology = player->technology;
	i32 most = 0;
	const CSortedIdArray& buildings = technology.levelAvailableBuildings[0];
	for (i32 i = 0; i < buildings.count; ++i)
	{
		most = std::max(most, GetDefinitionValue(buildings.items[i], CBuilding::eWordCost, 0));
	}
	for (const CUnitDesignArray* designs :
		 {&technology.militaryDesigns, &technology.civilDesigns, &technology.waterDesigns})
	{
		for (i32 i = 0; i < designs->count; ++i)
		{
			most = std::max(most, designs->items[i].totalCost);
		}
	}
	return most;
}

// The first builder with work settles the answer as 0; dead builders are passed over.
i32 BuildersIdle(const CLevelPlayer* levelPlayer)
{
	const CPlayerAI* ai = PlayerAIOf(levelPlayer);
	if (!ai)
	{
		// A player without a computer AI counts as idle, so for it the hoard watch rests on money
		// and prices alone.
		return 1;
	}
	// The side that builds without builders counts its constructions under way instead.
	if (ai->GetSide() == 3)
	{
		return ai->ConstructionLoad == 0 ? 1 : 0;
	}
	for (i32 i = 0; i < ai->Builders.count; ++i)
	{
		const CWorldObject* builder = ai->Builders.items[i];
		if (!IsLiveObject(builder))
		{
			continue;
		}
		const CActive* active = static_cast<const CActive*>(builder);
		// The current command exists only on scripted units, hence the class test before that
		// cast; a pending command is read from the common base.
		if (active->pendingCommand ||
			(IsOfClass(builder, eClassScriptedUnit) && static_cast<const CScriptedUnit*>(builder)->currentCommand))
		{
			return 0;
		}
	}
	return 1;
}

// Looks for one usable refinery first, then for a resource region linked to the miner's own. It
// may scan the whole level rectangle, which is why WatchMiner asks only after its window has run
// out.
i32 MinerCanDeliver(CMiner* miner)
{
	CLevelPlayer* owner = miner ? miner->GetLevelPlayer() : nullptr;
	CLevelMap* map = owner ? owner->GetLevelMap() : nullptr;
	if (!map)
	{
		return 0;
	}
	bool refinery = false;
	CLazyList* buildings = *owner->GetBuildingListAddress();
	for (i32 i = 0; CWorldObject* object = NextLiveObject(buildings, i); ++i)
	{
		// A refinery that stands without power (or is not finished) takes no loads: the miner cannot deliver there.
		const CBuilding* building = IsOfClass(object, eClassBuilding) ? static_cast<CBuilding*>(object) : nullptr;
		// A refinery is known by its tick routine, not by its definition, so each definition that
		// runs this routine counts. One is enough.
		if (building && building->tickRoutine == CBuildingFields::eRoutineRefinery && building->working &&
			!building->waitingForPower)
		{
			refinery = true;
			break;
		}
	}
	// The level bit becomes plane 0 or 2. A miner with z 0x2000 is looked up in plane 2, and so
	// are the resource cells below.
	const i32 plane = ((miner->position.z >> 13) & 1) * 2;
	const CRegionNode* start = RegionAt(miner->position.x >> 8, miner->position.y >> 8, plane);
	if (!refinery || !start)
	{
		return 0;
	}
	// The regions of the cells with resources, each asked once.
	std::vector<const CRegionNode*> fields;
	// The level's rectangle is end exclusive and is cut to the grid, so that the index into
	// ResourceLayer stays in range.
	for (i32 y = std::max(map->y0, 0); y < std::min(map->y1, GridSize); ++y)
	{
		for (i32 x = std::max(map->x0, 0); x < std::min(map->x1, GridSize); ++x)
		{
			// The region is looked up only for a cell that holds resources; a cell without a
			// region is dropped.
			const CRegionNode* node = ResourceLayer[y * GridSize + x] ? RegionAt(x, y, plane) : nullptr;
			if (node && std::find(fields.begin(), fields.end(), node) == fields.end())
			{
				fields.push_back(node);
			}
		}
	}
	// The link is asked from the miner's region towards the field. Without a resource region
	// any_of is false and the answer is 0.
	return std::any_of(fields.begin(), fields.end(),
					   [start](const CRegionNode* node) { return RegionsConnected(start, node); })
			   ? 1
			   : 0;
}

// The answer comes from the whole fault list, which nothing here empties: once a fault is
// recorded, later calls keep answering 0.
i32 CLongGameCheck::Observe(std::FILE* out)
{
	// Read once, so that the watches and ForgetUnseen compare against the same number.
	tick = GameTickCounter;
	const size_t before = faults.size();
	for (const CPlayer* player : PlayerTable)
	{
		// A player who has left the game is not watched; its units get no stamp at this tick, and
		// ForgetUnseen then drops their entries.
		if (player && player->GetLevelPlayer(0) && IsPlayerInGame(player))
		{
			WatchPlayer(out, player);
		}
	}
	ForgetUnseen();
	// Walking the whole block grid is kept to ticks divisible by 100.
	if (tick % 100 == 0)
	{
		WatchBlocks(out);
	}
	// Flushed only when this call added a line, so a fault reaches the output even if the program
	// ends soon after.
	if (faults.size() != before)
	{
		std::fflush(out);
	}
	return faults.empty() ? 1 : 0;
}

// Keeps the line in the fault list and writes it with a line end. A text too long for the buffer
// is cut, not overrun.
void CLongGameCheck::Fail(std::FILE* out, const CPlayer* player, const char* what)
{
	char line[512];
	std::snprintf(line, sizeof line, "check failed: tick %u player %d side %s: %s", tick, player->number,
				  SideName(player->race), what);
	faults.emplace_back(line);
	std::fprintf(out, "%s\n", line);
}

void CLongGameCheck::FailMap(std::FILE* out, const char* what)
{
	char line[512];
	std::snprintf(line, sizeof line, "check failed: tick %u: %s", tick, what);
	faults.emplace_back(line);
	std::fprintf(out, "%s\n", line);
}

// Stops at the first block over the bound, so one look gives at most one line however many blocks
// are crowded.
void CLongGameCheck::WatchBlocks(std::FILE* out)
{
	for (i32 block = 0; block < GridBlockCount; ++block)
	{
		const CBlockObjectList* list = BlockObjectLists[block];
		// The bound itself still passes: with 256, a block of 256 objects is fine and one of 257
		// is a fault.
		if (!list || static_cast<u32>(list->count) <= limits.blockBound)
		{
			continue;
		}
		// The class most of the block's objects belong to says what piles up.
		std::map<u32, i32> classes;
		for (i32 i = 0; i < list->count; ++i)
		{
			if (list->items[i])
			{
				++classes[list->items[i]->GetTypeId()];
			}
		}
		// The map is ordered by class id and max_element keeps the first of equals, so a tie goes
		// to the lowest id and the line stays the same from run to run.
		const auto most = std::max_element(classes.begin(), classes.end(),
										   [](const auto& a, const auto& b) { return a.second < b.second; });
		char what[256];
		std::snprintf(what, sizeof what, "block %d,%d lists %d objects, more than %u (%d of class 0x%x)",
					  block % BlockGridSize, block / BlockGridSize, list->count, limits.blockBound,
					  most != classes.end() ? most->second : 0, most != classes.end() ? most->first : 0);
		FailMap(out, what);
		return;
	}
}

void CLongGameCheck::WatchPlayer(std::FILE* out, const CPlayer* player)
{
	CLevelPlayer* levelPlayer = player->GetLevelPlayer(0);
	const i32* words = levelPlayer->statistics.words;
	// The order must match the message below. Mined money is the income total without the gifts.
	const i32 values[7] = {CountLiveObjects(*levelPlayer->GetUnitList()),
						   CountLiveObjects(*levelPlayer->GetBuildingListAddress()),
						   levelPlayer->money,
						   words[CPlayerStatistics::eIncomeTotal] - words[CPlayerStatistics::eIncomeGifts],
						   words[CPlayerStatistics::eUnitsGained],
						   words[CPlayerStatistics::eResearchDone],
						   words[CPlayerStatistics::eUnitsLost]};
	CensusPeakUnits(player->number, values[0]);
	// The mask keeps the index inside the 16 entries.
	SPlayerState& state = players[player->number & 15];
	// One changed value is enough to restart the clock, as is the first sight of the player. With
	// the limit 20000 and the last change at tick 5000, the fault comes at tick 25000.
	if (!state.seen || !std::equal(values, values + 7, state.values))
	{
		std::copy(values, values + 7, state.values);
		state.changedAt = tick;
		state.seen = true;
	}
	else if (tick - state.changedAt >= limits.stallTicks)
	{
		char what[256];
		std::snprintf(what, sizeof what,
					  "nothing changed since tick %u (units %d, buildings %d, money %d, mined %d, produced %d, "
					  "research %d, lost %d)",
					  state.changedAt, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
		Fail(out, player, what);
		// Restarting the clock makes a lasting stall give one line per window instead of one per
		// tick.
		state.changedAt = tick;
	}
	WatchHoard(out, player, state);
	WatchQueues(out, player);
	WatchUnits(out, player);
	WatchBuildingKinds(player);
}

void CLongGameCheck::WatchBuildingKinds(const CPlayer* player)
{
	// A building stands for far longer than this; looking every tick would only cost time.
	constexpr u32 Every = 20;
	SBuildingKinds& kinds = buildingKinds[player->number & 15];
	// The first look happens at whatever tick the player is first seen; after that only ticks
	// divisible by 20 count.
	if (kinds.seen && tick % Every != 0)
	{
		return;
	}
	kinds.seen = true;
	kinds.race = player->race;
	// Added to the set at each look and never removed, so a kind offered for only part of the game
	// is still reported.
	const CSortedIdArray& offered = player->technology.levelAvailableBuildings[0];
	for (i32 i = 0; i < offered.count; ++i)
	{
		kinds.offered.insert(offered.items[i]);
	}
	CLazyList* buildings = *player->GetLevelPlayer(0)->GetBuildingListAddress();
	for (i32 i = 0; CWorldObject* building = NextLiveObject(buildings, i); ++i)
	{
		// Neither a construction site (kind 26) nor the building it sets down, until the site has gone (kind 34),
		// counts as raised.
		const i32 kind = IsOfClass(building, eClassBuilding) ? static_cast<CBuilding*>(building)->buildingKind : 26;
		// An object that is no CBuilding was given kind 26 above and is left out here as well.
		if (kind != 26 && kind != 34)
		{
			kinds.raised.insert(building->definitionId);
		}
	}
}

// The sets are ordered by definition id, which keeps the names in a steady order. The second line
// holds the offered kinds minus the raised ones; a kind raised but never offered appears in the
// first line only.
void CLongGameCheck::ReportBuildingKinds(std::FILE* out) const
{
	for (i32 number = 0; number < 16; ++number)
	{
		const SBuildingKinds& kinds = buildingKinds[number];
		if (!kinds.seen)
		{
			continue;
		}
		std::string raised;
		std::string unraised;
		for (const i32 id : kinds.raised)
		{
			const char* name = GetDefinitionName(id);
			raised += std::string(" ") + (name ? name : "?");
		}
		for (const i32 id : kinds.offered)
		{
			const char* name = GetDefinitionName(id);
			if (!kinds.raised.contains(id))
			{
				unraised += std::string(" ") + (name ? name : "?");
			}
		}
		std::fprintf(out, "raised building kinds player %d side %s:%s\n", number, SideName(kinds.race), raised.c_str());
		std::fprintf(out, "unraised building kinds player %d side %s:%s\n", number, SideName(kinds.race),
					 unraised.c_str());
	}
}

void CLongGameCheck::WatchHoard(std::FILE* out, const CPlayer* player, SPlayerState& state)
{
	CLevelPlayer* levelPlayer = player->GetLevelPlayer(0);
	const i32 money = levelPlayer->money;
	// The cheap tests first: the price list is walked only for a player with money and nothing to build with.
	i32 most = 0;
	// The order of the tests matters: the price is assigned inside the condition and used by the
	// last test. A price of 0 is ruled out, or a player with nothing to buy would hoard with any
	// money. With a dearest item of 500, money 1000 passes and 1001 counts as hoarding.
	const bool hoarding =
		money > 0 && BuildersIdle(levelPlayer) && (most = MostExpensiveBuildable(player)) > 0 && money > 2 * most;
	if (!hoarding)
	{
		// One tick that fails a test ends the run; the next hoard is timed from its own start.
		state.hoarding = false;
		return;
	}
	if (!state.hoarding)
	{
		state.hoarding = true;
		state.hoardingSince = tick;
	}
	else if (tick - state.hoardingSince >= limits.hoardTicks)
	{
		char what[256];
		std::snprintf(what, sizeof what,
					  "holds %d money, more than twice its dearest item (%d), with its builders idle since tick %u",
					  money, most, state.hoardingSince);
		Fail(out, player, what);
		state.hoardingSince = tick;
	}
}

// Has no time window: a queue over its bound fails at once, and again at each tick it stays there.
// Players without an AI have no queues to check.
void CLongGameCheck::WatchQueues(std::FILE* out, const CPlayer* player)
{
	const CPlayerAI* ai = PlayerAIOf(player->GetLevelPlayer(0));
	if (!ai)
	{
		return;
	}
	const struct
	{
		const char* name;
		size_t size;
	} queues[] = {
		{"building orders", ai->BuildOrders.size()},        {"production requests", ai->ProductionQueue.size()},
		{"production jobs", ai->ProductionJobs.size()},     {"deferred commands", ai->DeferredCommands.size()},
		{"pending buildings", ai->PendingBuildings.size()}, {"pending modules", ai->PendingModules.size()}};
	for (const auto& queue : queues)
	{
		if (queue.size > limits.queueBound)
		{
			char what[160];
			std::snprintf(what, sizeof what, "its queue of %s holds %zu entries, more than %u", queue.name, queue.size,
						  limits.queueBound);
			Fail(out, player, what);
		}
	}
}

void CLongGameCheck::WatchUnits(std::FILE* out, const CPlayer* player)
{
	CLazyList* units = *player->GetLevelPlayer(0)->GetUnitList();
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(units, i); ++i)
	{
		// A destroyed unit stays on the list while something still holds it; it neither mines nor moves any more.
		if (!IsLiveObject(unit))
		{
			continue;
		}
		// The two class tests are independent, so a unit that is both a miner and a moving unit
		// goes through both watches.
		if (IsOfClass(unit, eClassMiner))
		{
			WatchMiner(out, player, static_cast<CMiner*>(unit));
		}
		if (IsOfClass(unit, eClassMovingUnit))
		{
			WatchMove(out, player, static_cast<CMovingUnit*>(unit));
		}
	}
}

void CLongGameCheck::WatchMove(std::FILE* out, const CPlayer* player, CMovingUnit* unit)
{
	const CCommand* command = unit->currentCommand;
	// Leaving here skips the stamp, so ForgetUnseen drops the entry. Time spent inside a building
	// therefore never counts, and the clock starts afresh outside.
	if (!command || command->kind != MoveCommandKind || (unit->flags & CMovingUnit::eInsideBuilding))
	{
		return;
	}
	const i32 cell = CellKey(unit);
	// A unit in the cell its order names has arrived.
	if ((cell & 0xFFFF) == (command->cellY << 8 | command->cellX))
	{
		return;
	}
	// A new entry has no command and cell -1, which no key can equal, so the test below starts its
	// clock. The stored command is only compared, never followed.
	SMoveWatch& watch = moves[IdOf(unit)];
	// A new order, or a step into another cell, starts the watch again; a unit not seen at the last look was
	// forgotten then.
	if (watch.command != command || watch.cell != cell)
	{
		watch.command = command;
		watch.cell = cell;
		watch.since = tick;
	}
	watch.lastSeen = tick;
	// A unit without path directions is not reported, however long it has stood.
	if (tick - watch.since >= limits.moveTicks && unit->PathDirectionCount() > 0)
	{
		char what[256];
		std::snprintf(what, sizeof what,
					  "unit %d (%s) under a move order to cell (%d, %d) has a path and stayed in cell (%d, %d) "
					  "since tick %u",
					  IdOf(unit), NameOf(unit), command->cellX, command->cellY, cell & 255, (cell >> 8) & 255,
					  watch.since);
		Fail(out, player, what);
		watch.since = tick;
	}
}

void CLongGameCheck::WatchMiner(std::FILE* out, const CPlayer* player, CMiner* miner)
{
	// The insertion also tells whether the miner is new; its first sight is treated as a delivery
	// so that it gets a full window.
	const auto [entry, added] = miners.try_emplace(IdOf(miner));
	SMinerWatch& watch = entry->second;
	// A delivery is seen as cargo going down between two looks: 300 to 200 restarts the clock,
	// while 200 to 300 or no change does not. The old cargo must be compared before it is
	// overwritten.
	if (added || miner->cargo < watch.cargo)
	{
		watch.deliveredAt = tick;
	}
	watch.cargo = miner->cargo;
	watch.lastSeen = tick;
	if (tick - watch.deliveredAt < limits.minerTicks)
	{
		return;
	}
	// When delivery is impossible the clock is set back only in part. With the limit 10000 it is
	// put 9500 ticks into the past, so the question comes up again after 500 ticks.
	if (MinerCanDeliver(miner))
	{
		char what[256];
		std::snprintf(what, sizeof what,
					  "miner %d (%s) delivered nothing since tick %u with a refinery and a resource field in reach",
					  IdOf(miner), NameOf(miner), watch.deliveredAt);
		Fail(out, player, what);
		watch.deliveredAt = tick;
	}
	else
	{
		// Nothing to deliver to or from: looked at again a little later.
		watch.deliveredAt = tick - limits.minerTicks + std::min<u32>(limits.minerTicks, 500);
	}
}

void CLongGameCheck::ForgetUnseen()
{
	// An entry not stamped at this tick is dropped, so a unit that comes back under watch begins
	// with a new clock.
	std::erase_if(moves, [this](const auto& entry) { return entry.second.lastSeen != tick; });
	std::erase_if(miners, [this](const auto& entry) { return entry.second.lastSeen != tick; });
}
