/** @file
 * `CPlayerOrder`: a building a player ordered by air, from its order until its delivery aircraft report the end, and
 * `CPlayerOrderArray`, the player's two arrays of them (waiting and delivering orders).
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

class CCommand;
class CLevelPlayer;
class CStream;
class CWorldObject;

/**
 * One construction order. The command (kind 292: cell x, cell y, level byte, direction / 64 in its cell bytes, the
 * building's definition in definitionId1) and the target are counted references; the level-player that pays and
 * receives is not counted (its player owns it).
 *
 * Saved form: command, level-player and target as archive references, weight, cost, paid (u32 each), money reason
 * (byte), delay (u32), the four neighbour words (u32 each).
 */
class CPlayerOrder
{
public:
	/** Most delivery aircraft under way for one player at once. */
	static constexpr i32 eMaxDeliveryAircraft = 6;

	/** An empty order: no references, zeros, neighbours 0. */
	CPlayerOrder() = default;
	/**
	 * An order of @p command for @p levelPlayer on behalf of @p target (null allowed), between the previous building
	 * (@p previousX, @p previousY) and the next one of a line (-1 where there is none). With @p noCost weight, cost,
	 * reason and delay stay 0; otherwise they come from the building the definition makes and from its delivery
	 * aircraft's descent (see ConstructionOrders.cpp).
	 */
	CPlayerOrder(CCommand* command, CLevelPlayer* levelPlayer, CWorldObject* target, i32 previousX, i32 previousY,
				 i32 nextX, i32 nextY, i32 noCost);
	CPlayerOrder(const CPlayerOrder& other) { Assign(other); }
	CPlayerOrder(CPlayerOrder&& other) noexcept;
	CPlayerOrder& operator=(const CPlayerOrder& other)
	{
		Assign(other);
		return *this;
	}
	CPlayerOrder& operator=(CPlayerOrder&& other) noexcept;
	~CPlayerOrder() { Clear(); }

	/** Copies everything of @p other, taking references of its own. */
	void Assign(const CPlayerOrder& other);
	/** Releases the references and zeroes the order. */
	void Clear();

	[[nodiscard]] int Save(CStream& stream);
	/** Reads the saved form; a money reason outside the statistics slots is bad data (status 2) and answers 0. */
	[[nodiscard]] int Load(CStream& stream);

	/** The definition the command orders, or -1 without a command. */
	i32 GetRecordId() const;

	CCommand* command = nullptr;         ///< counted; kind 292
	CLevelPlayer* levelPlayer = nullptr; ///< pays and receives; not counted
	CWorldObject* target = nullptr;      ///< counted; the builder or building that asked; the order dies with it
	i32 weight = 0;                      ///< delivery aircraft the order counts for: 1 single-cell building, else 3
	i32 cost = 0;                        ///< definition word 4
	i32 paid = 0;                        ///< 0 or 1
	u8 moneyReason = 0;                  ///< statistics slot of the payment: 9, 7 or 5
	i32 delay = 0;                       ///< ticks before the delivery may start, counted down once paid
	i32 neighbours[4] = {};              ///< previous x, y and next x, y of a line order; -1 where none
};

/** The player's waiting or delivering orders: saved as u32 count, i32 grow step and the orders. */
typedef CDynArray<CPlayerOrder> CPlayerOrderArray;

/** Statistics slot that paying for a building of @p buildingKind (definition word 31) counts under. */
u8 ConstructionMoneyReason(i32 buildingKind);
/**
 * Ticks the delivery aircraft of speed @p speed takes to come down at a cell of ground height @p height: 4,096 / speed
 * below 3,840, else (7,936 - height) / speed; 0 for a speed of 0 or less.
 */
i32 DeliveryDescentTicks(i32 height, i32 speed);
