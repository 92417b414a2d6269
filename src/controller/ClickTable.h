/** @file
 * `CClickTable`: the controller's click table of 51 situations, and the click-command rows that its entries name.
 */
#pragma once

#include "objects/ClickCommandTable.h"
#include "platform/Types.h"

/** One row of the click-command table: what a ground click and an object click give, and the cursor it shows. */
struct CClickRow
{
	u16 groundKind; ///< command kind of a click on the ground; 2 nothing, 52 the pending kind
	u16 objectKind; ///< command kind of a click on an object; 2 nothing, 52 the pending kind
	u16 cursorBase; ///< low part of the cursor code
};

/** Number of click-command rows. */
constexpr i32 ClickRowCount = 42;
/** The click-command rows 0..41. Rows 0, 1 and 2 mean: nothing happens, the click is refused, the click selects. */
extern const CClickRow ClickRows[ClickRowCount];

/**
 * The click table of the local player's selection: for each of the 51 situations (e0-e5 ground cells, e6-e50 objects)
 * the click-command row that a left click there runs. It is the equipment's click-command table (load, save, fill
 * and merge by row priority) with the two starting tables the controller needs.
 */
class CClickTable : public CClickCommandTable
{
public:
	/** Fixed rows. */
	enum : i32
	{
		eRowNothing = 0,
		eRowRefused = 1,
		eRowSelect = 2,
		eRowMove = 8,
		eRowAttack = 15,
	};

	/** The situations that the controller itself names. */
	enum : i32
	{
		eEntryPassable = 0,      ///< e0: passable ground
		eEntryWater = 3,         ///< e3: surface cells of classes 8 and 10
		eEntryResources = 5,     ///< e5: passable ground that holds resources
		eEntryFirstObject = 6,   ///< e6: the first object situation
		eEntryGeneralIntact = 13 ///< e13: a building of the general case, intact
	};

	/** Command kind in a row that stands for the kind chosen on the panel. */
	static constexpr u16 PendingKind = 52;
	/** Command kind that does nothing. */
	static constexpr u16 NoKind = 2;

	/** The no-own-selection defaults. */
	CClickTable() = default;

	/** Nothing of ours selected: ground clicks do nothing, units and buildings are selected, the rest does nothing. */
	void SetNoSelectionDefaults() { SetDefaults(); }
	/** An own selection before its objects write their rows: ground refused, units and buildings selected, aircraft
	 * nothing, passive objects refused. */
	void SetOwnSelectionDefaults();

	/** Row @p row of the click-command table, or null outside 0..41. */
	static const CClickRow* GetRow(i32 row) { return row >= 0 && row < ClickRowCount ? &ClickRows[row] : nullptr; }
};
