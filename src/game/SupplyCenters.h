/** @file
 * Choosing a supply centre for a supplier: the distance cost and the comparison of two centres, which
 * `CLevelPlayer::FindSupplyCenter` applies to the level player's buildings of kind 8.
 */
#pragma once

#include "platform/Types.h"

struct CPosition;
class CTechnologyState;
class CWorldObject;

/** Building kinds the level player treats on its own. */
enum : i32
{
	eBuildingKindSupplyCenter = 8,
	eBuildingKindAirBase = 28,
	eBuildingKindTransportCenter = 29,
};

/** The building kind of @p object, or -1 when it is no building (or null). */
i32 BuildingKindOf(const CWorldObject* object);

/** Distance between @p a and @p b in 1/256 cell: the larger of the x and y differences plus half the smaller. */
i32 SupplyDistance(const CPosition& a, const CPosition& b);
/** The cost of @p distance (1/256 cell): 5 per cell up to 16 cells, rising to 25 per cell beyond 100 cells. */
i32 SupplyDistanceCost(i32 distance);

/** What the choice of a supply centre reads of one centre. */
struct CSupplyCenterFacts
{
	i32 working = 0; ///< the building works
	i32 targets = 0; ///< entries of its first supply-target list
	i32 total = 0;   ///< suppliers assigned to it
	i32 idle = 0;    ///< of those, idle ones
	i32 cost = 0;    ///< SupplyDistanceCost from the supplier

	/** Lower is better: 10 per target, 15 less per supplier and per idle supplier, plus the distance cost. */
	i32 Score() const { return 10 * targets - 15 * (total + idle) + cost; }
};

/**
 * 1 when @p candidate replaces @p current as the chosen centre: a working centre beats one that does not work;
 * then one with suppliers beats one without; then only a strictly lower score wins, so the earlier centre keeps
 * ties.
 */
bool SupplyCenterBeats(const CSupplyCenterFacts& candidate, const CSupplyCenterFacts& current);

/**
 * The building definition a player without a transport centre gets as its landing base on level slot @p slot: the
 * first definition, in the order of @p technology's buildings available on that level, whose building kind (value
 * 31) is 29; -1 for none (also for a slot outside 0..3).
 */
i32 FindLandingBaseDefinition(const CTechnologyState& technology, i32 slot);

/** Where a landing base may go on one level. Cells are cells of the shared grid. */
struct CLandingArea
{
	i32 hasStart = 0; ///< the level has a start point for the player
	i32 startX = 0;   ///< the start point, relative to the level's origin
	i32 startY = 0;
	i32 originX = 0; ///< the level's first cell in the grid
	i32 originY = 0;
	i32 width = 0; ///< the level's size in cells
	i32 height = 0;
	i32 borderWidth = 0; ///< cells of the closed border along each edge
};

/** Answers whether the landing base can stand on cell (@p x, @p y). */
typedef bool (*LandingCellTestFn)(void* context, i32 x, i32 y);

/**
 * The first cell that @p fits accepts, in this order: the start cell; the other cells of the 4 x 4 block from
 * start - 2 to start + 1 (rows by increasing y, cells by increasing x); then every cell of the level at least
 * borderWidth + 2 cells from each edge, in the same order. Answers 1 with the cell in @p x and @p y, or 0.
 */
i32 FindLandingCell(const CLandingArea& area, LandingCellTestFn fits, void* context, i32& x, i32& y);
