/*
 * Takes a player's orders for buildings delivered by air from command to launch. Checked commands
 * and requests of a target object become entries of waitingOrders; the tick update charges their
 * cost, lets their delay run out and launches aircraft while the delivery limit allows. A launched
 * order moves to deliveringOrders as a copy without cost, where it is later found again by its
 * cell, direction, definition and target, to be dropped or put back in the queue. The aircraft
 * counts raised at launch must be lowered through ReduceDeliveryCount, or the limit stays used up.
 */
#include "game/ConstructionOrders.h"

#include "base/ObjectArchive.h"
#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "game/OrderLinePlanner.h"
#include "game/Player.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

#include <utility>

// While this is null, a line command is still accepted but queues nothing.
OrderLinePlanFunction OrderLinePlanner = nullptr;

namespace
{
/** Command kinds of the construction orders. */
constexpr u16 KindOrderBuilding = 292;
// Here the second cell is the far end of the line; in kind 292 its x byte holds the direction
// instead.
constexpr u16 KindOrderLine = 293;

/** Definition words read by the construction orders. */
constexpr i32 WordCost = 4;
constexpr i32 WordBuildTime = 5;
constexpr i32 WordBuildingKind = 31;
constexpr i32 WordDeliveryAircraft = 50;
// The same word number as the building kind, but read from the aircraft's record, not the
// building's.
constexpr i32 WordAircraftSpeed = 31;

/** Ticks between two passes over the waiting orders. */
constexpr i32 OrderPassTicks = 20;

// A missing record reads as 0, so a building without a delivery aircraft gets speed 0 and no
// descent time.
i32 DefinitionValue(i32 recordId, i32 word)
{
	const CParameterRecord* record = GetDefinitionRecord(recordId);
	return record ? record->GetWord(word) : 0;
}

// Writes the raw bytes of the value, so the size of a field's type is part of the saved form; Get
// must read back the same type.
template <class T>
void Put(CStream& stream, const T& value)
{
	stream.Write(&value, sizeof(T));
}

template <class T>
void Get(CStream& stream, T& value)
{
	stream.Read(&value, sizeof(T));
}

// A counted reference keeps the memory of a removed object, so a non-null pointer does not prove
// that it is still in the world; the attached flag does.
bool IsAlive(const CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagAttached) != 0;
}

// Keeps the sequence of the remaining orders: taking index 1 out of four moves 2 and 3 down and
// cuts the last slot. Afterwards a reference to the removed entry names its successor or nothing,
// so callers must not use it again.
void RemoveOrderAt(CPlayerOrderArray& orders, i32 index)
{
	for (i32 i = index; i + 1 < orders.count; ++i)
	{
		orders[i] = std::move(orders[i + 1]);
	}
	orders.SetSize(orders.count - 1, -1, 1);
}

/** A new command of kind 292 for one building. */
CCommand* NewBuildingCommand(i32 x, i32 y, i32 level, i32 directionByte, i32 recordId)
{
	// The caller owns the reference of the new command and releases it once an order has taken its
	// own.
	CCommand* command = new CCommand(KindOrderBuilding);
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = static_cast<u8>(level);
	command->cell2X = static_cast<u8>(directionByte);
	command->value = recordId;
	return command;
}
} // namespace

// Kinds 20 to 23 give 9, kind 27 gives 7 and others 5, all below the 16 that Load accepts.
u8 ConstructionMoneyReason(i32 buildingKind)
{
	if (buildingKind >= 20 && buildingKind <= 23)
	{
		return 9;
	}
	return buildingKind == 27 ? 7 : 5;
}

// The two formulas meet at height 3,840, where 7,936 - 3,840 is 4,096 again. At speed 64 the
// descent takes 64 ticks up to there and 32 ticks at height 5,888.
i32 DeliveryDescentTicks(i32 height, i32 speed)
{
	if (speed <= 0)
	{
		return 0;
	}
	return height < 3840 ? 4096 / speed : (7936 - height) / speed;
}

CPlayerOrder::CPlayerOrder(CCommand* newCommand, CLevelPlayer* newLevelPlayer, CWorldObject* newTarget, i32 previousX,
						   i32 previousY, i32 nextX, i32 nextY, i32 noCost)
	: command(newCommand), levelPlayer(newLevelPlayer),
	  target(newTarget), neighbours{previousX, previousY, nextX, nextY}
{
	if (command)
	{
		command->AddRef();
	}
	if (target)
	{
		target->AddRef();
	}
	// The order already holds its references here; the copies that DeliverOrder files stop at this
	// point with weight, cost and delay 0.
	if (noCost || !command)
	{
		return;
	}
	const i32 recordId = command->value;
	// The building is made just to learn whether it fills a single cell, and is released at once.
	CWorldObject* building = CreateObjectFromDefinition(recordId, levelPlayer, 0);
	if (building)
	{
		const CMapObject* mapObject = dynamic_cast<const CMapObject*>(building);
		weight = mapObject && mapObject->singleCell ? 1 : 3;
		building->Release();
	}
	else
	{
		weight = 1;
	}
	cost = DefinitionValue(recordId, WordCost);
	moneyReason = ConstructionMoneyReason(DefinitionValue(recordId, WordBuildingKind));
	const i32 height = TerrainHeights[command->cellY * GridSize + command->cellX];
	const i32 speed = DefinitionValue(DefinitionValue(recordId, WordDeliveryAircraft), WordAircraftSpeed);
	// The descent counts as part of the build time: 200 ticks with a descent of 64 leave a delay
	// of 136, while 50 ticks leave 0 after the clamp.
	delay = DefinitionValue(recordId, WordBuildTime) - DeliveryDescentTicks(height, speed);
	delay = delay < 0 ? 0 : delay;
}

CPlayerOrder::CPlayerOrder(CPlayerOrder&& other) noexcept
{
	*this = std::move(other);
}

CPlayerOrder& CPlayerOrder::operator=(CPlayerOrder&& other) noexcept
{
	// Without this test a move onto itself would clear the order and lose its references.
	if (this != &other)
	{
		Clear();
		// The references change hands without touching their counts. As the source is left with
		// null pointers, its Clear below releases nothing and just zeroes the values.
		command = std::exchange(other.command, nullptr);
		levelPlayer = std::exchange(other.levelPlayer, nullptr);
		target = std::exchange(other.target, nullptr);
		weight = other.weight;
		cost = other.cost;
		paid = other.paid;
		moneyReason = other.moneyReason;
		delay = other.delay;
		for (i32 i = 0; i < 4; ++i)
		{
			neighbours[i] = other.neighbours[i];
		}
		other.Clear();
	}
	return *this;
}

void CPlayerOrder::Assign(const CPlayerOrder& other)
{
	if (this == &other)
	{
		return;
	}
	// The new references are taken before Clear gives up the old ones, so the count of a command
	// or target that both orders share does not dip in between.
	if (other.command)
	{
		other.command->AddRef();
	}
	if (other.target)
	{
		other.target->AddRef();
	}
	Clear();
	command = other.command;
	levelPlayer = other.levelPlayer;
	target = other.target;
	weight = other.weight;
	cost = other.cost;
	paid = other.paid;
	moneyReason = other.moneyReason;
	delay = other.delay;
	for (i32 i = 0; i < 4; ++i)
	{
		neighbours[i] = other.neighbours[i];
	}
}

void CPlayerOrder::Clear()
{
	if (command)
	{
		command->Release();
		command = nullptr;
	}
	if (target)
	{
		target->Release();
		target = nullptr;
	}
	levelPlayer = nullptr;
	weight = cost = paid = delay = 0;
	moneyReason = 0;
	for (i32& word : neighbours)
	{
		word = 0;
	}
}

i32 CPlayerOrder::GetRecordId() const
{
	return command ? command->value : -1;
}

int CPlayerOrder::Save(CStream& stream)
{
	CObjectArchive::WriteRef(stream, command);
	CObjectArchive::WriteRef(stream, levelPlayer);
	CObjectArchive::WriteRef(stream, target);
	Put(stream, weight);
	Put(stream, cost);
	Put(stream, paid);
	stream.WriteByte(moneyReason);
	Put(stream, delay);
	stream.Write(neighbours, sizeof(neighbours));
	return stream.status == CStreamBase::eStatusGood;
}

int CPlayerOrder::Load(CStream& stream)
{
	Clear();
	CObjectArchive::ReadRef(stream, command);
	// Read without counting because Clear does not release the level player; a counted read would
	// leave a reference that nobody gives back.
	CObjectArchive::ReadUncountedRef(stream, levelPlayer);
	CObjectArchive::ReadRef(stream, target);
	Get(stream, weight);
	Get(stream, cost);
	Get(stream, paid);
	stream.ReadByte(moneyReason);
	Get(stream, delay);
	stream.Read(neighbours, sizeof(neighbours));
	// The reason names a statistics word of the money spent (words 0..15) when the order is paid or refunded.
	if (stream.status == CStreamBase::eStatusGood && moneyReason >= 16)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return stream.status == CStreamBase::eStatusGood;
}

// The upper 16 bits of the id are the table number, so 0x00120003 lies in table 18. A table of
// race 0 is open to all races, and the record itself must be of the building class.
i32 CPlayer::IsBuildingAvailable(i32 recordId) const
{
	const CParameterRecord* record = GetDefinitionRecord(recordId);
	const CParameterTable* table = ParameterDatabase.GetTable(recordId >> 16);
	if (!record || !table || !IsClassId(static_cast<u32>(record->GetWord(0)), eClassBuilding))
	{
		return 0;
	}
	return table->race == 0 || table->race == race ? 1 : 0;
}

int CPlayer::ExecuteConstructionCommand(CCommand* command, CLevelPlayer* levelPlayer)
{
	// The command comes from a peer: its level-player must be one of ours, the building one this player may have,
	// the level byte a plane and the direction byte one of the four directions; the cells must lie on the level.
	const i32 slot = SlotOfLevelPlayer(levelPlayer);
	if (!command || slot == -1 || !IsBuildingAvailable(command->value))
	{
		return 0;
	}
	// The slot test above has shown that the level player belongs to this player, so it can be
	// used from here on.
	const CLevelMap* map = levelPlayer->GetLevelMap();
	if (command->kind == KindOrderBuilding)
	{
		// The cell bytes are unsigned, so the direction needs no lower bound.
		if (command->cell2X > 3 || !IsInsideLevelMap(map, command->cellX, command->cellY, command->cellLayer))
		{
			return 0;
		}
		waitingOrders.Add(CPlayerOrder(command, levelPlayer, nullptr, -1, -1, -1, -1, 0));
		return 1;
	}
	if (command->kind != KindOrderLine || !IsInsideLevelMap(map, command->cellX, command->cellY, 0) ||
		!IsInsideLevelMap(map, command->cell2X, command->cell2Y, 0))
	{
		return 0;
	}
	const CCellPoint from{command->cellX, command->cellY, 0};
	const CCellPoint to{command->cell2X, command->cell2Y, 0};
	// The line is planned as a builder plans a wall on level 0; its usable cells are taken while each lies more than
	// the spacing from the one taken before.
	CPointArray taken;
	if (OrderLinePlanner)
	{
		OrderLinePlanner(from, to, taken);
	}
	for (i32 k = 0; k < taken.count; ++k)
	{
		CCommand* building = NewBuildingCommand(taken[k].x, taken[k].y, 0, 0, command->value);
		// Each cell becomes an order of its own, paid and delivered separately, that knows the
		// cells beside it. Of three cells, the first has -1 as its previous and the last -1 as its
		// next.
		const i32 previousX = k > 0 ? taken[k - 1].x : -1;
		const i32 previousY = k > 0 ? taken[k - 1].y : -1;
		const i32 nextX = k + 1 < taken.count ? taken[k + 1].x : -1;
		const i32 nextY = k + 1 < taken.count ? taken[k + 1].y : -1;
		waitingOrders.Add(CPlayerOrder(building, levelPlayer, nullptr, previousX, previousY, nextX, nextY, 0));
		building->Release();
	}
	return 1;
}

void CPlayer::QueueBuildOrder(CWorldObject* target, i32 recordId, i32 cellX, i32 cellY, i32 directionByte)
{
	// The target's level player pays, so a request without a target, or for one of another player,
	// is dropped silently.
	CLevelPlayer* levelPlayer = target ? target->GetLevelPlayer() : nullptr;
	if (SlotOfLevelPlayer(levelPlayer) == -1 || !GetDefinitionRecord(recordId))
	{
		return;
	}
	// The mask wraps the direction into 0 to 3, so 5 becomes 1.
	CCommand* command = NewBuildingCommand(cellX, cellY, 0, directionByte & 3, recordId);
	waitingOrders.Add(CPlayerOrder(command, levelPlayer, target, -1, -1, -1, -1, 0));
	command->Release();
}

void CPlayer::CancelConstructionOrder(i32 slot, i32 recordId)
{
	CLevelPlayer* levelPlayer = GetLevelPlayer(slot);
	if (!levelPlayer)
	{
		return;
	}
	// The search runs from the end, so of several equal orders the latest goes, one per call.
	// Orders already under way are not touched.
	for (i32 i = waitingOrders.count - 1; i >= 0; --i)
	{
		CPlayerOrder& order = waitingOrders[i];
		if (order.levelPlayer == levelPlayer && order.GetRecordId() == recordId)
		{
			if (order.paid)
			{
				levelPlayer->RefundMoney(order.cost, order.moneyReason);
			}
			RemoveOrderAt(waitingOrders, i);
			return;
		}
	}
}

namespace
{
/** The index of the order of @p orders for that cell, level, direction, definition and target; -1 when none. */
i32 FindMatchingOrder(const CPlayerOrderArray& orders, i32 cellX, i32 cellY, i32 levelByte, i32 direction, i32 recordId,
					  const CWorldObject* target)
{
	// The direction comes in the units given to the aircraft, 64 per quarter turn: a command byte
	// of 2 matches 128. Of several matches the first is taken.
	for (i32 i = 0; i < orders.count; ++i)
	{
		const CPlayerOrder& order = orders[i];
		const CCommand* command = order.command;
		if (command && command->cellX == cellX && command->cellY == cellY && command->cellLayer == levelByte &&
			command->cell2X * 64 == direction && command->value == recordId && order.target == target)
		{
			return i;
		}
	}
	return -1;
}
} // namespace

// Drops the entry without a refund and leaves the aircraft counts alone.
void CPlayer::CancelPlayerOrder(i32 cellX, i32 cellY, i32 levelByte, i32 direction, i32 recordId, CWorldObject* target)
{
	const i32 i = FindMatchingOrder(deliveringOrders, cellX, cellY, levelByte, direction, recordId, target);
	if (i != -1)
	{
		RemoveOrderAt(deliveringOrders, i);
	}
}

void CPlayer::RequeueBuildOrder(i32 cellX, i32 cellY, i32 levelByte, i32 direction, i32 recordId, CWorldObject* target)
{
	const i32 i = FindMatchingOrder(deliveringOrders, cellX, cellY, levelByte, direction, recordId, target);
	if (i == -1)
	{
		return;
	}
	// The entry was paid before its launch, so it is marked paid and without delay; the next pass
	// then neither charges it again nor makes it wait.
	CPlayerOrder waiting(deliveringOrders[i]);
	waiting.delay = 0;
	waiting.paid = 1;
	waitingOrders.Add(waiting);
	RemoveOrderAt(deliveringOrders, i);
}

// Takes back what DeliverOrder added. The total falls even if the aircraft's level player is not
// one of ours; the count per slot then stays.
void CPlayer::ReduceDeliveryCount(CWorldObject* aircraft, i32 n)
{
	constructionDeliveries -= n;
	const i32 slot = SlotOfLevelPlayer(aircraft ? aircraft->GetLevelPlayer() : nullptr);
	if (slot != -1)
	{
		constructionDeliveriesPerSlot[slot] -= n;
	}
}

int CPlayer::DeliverOrder(const CPlayerOrder& order)
{
	CLevelPlayer* levelPlayer = order.levelPlayer;
	const i32 slot = SlotOfLevelPlayer(levelPlayer);
	if (slot == -1 || !order.command)
	{
		return 0;
	}
	CLevelMap* const saved = CurrentLevel;
	// Creation and launch run with the order's own level as the current one. The old level must be
	// restored before any return below.
	CurrentLevel = levelPlayer->GetLevelMap();
	CWorldObject* created =
		CreateObjectFromDefinition(DefinitionValue(order.GetRecordId(), WordDeliveryAircraft), levelPlayer, 1);
	CActive* aircraft = dynamic_cast<CActive*>(created);
	i32 n = 0;
	if (aircraft)
	{
		const CCommand& command = *order.command;
		n = aircraft->StartDelivery(command.cellX, command.cellY, command.cell2X * 64, command.value, order.target,
									order.neighbours);
	}
	if (created)
	{
		created->Release();
	}
	CurrentLevel = saved;
	// StartDelivery answers how many aircraft it started; an object that is no CActive leaves n at
	// 0 and fails the same way.
	if (n < 1)
	{
		return 0;
	}
	constructionDeliveries += n;
	constructionDeliveriesPerSlot[slot] += n;
	// Filed without cost because money and delay are settled; the neighbours are kept so that a
	// repeated delivery gets the same place in its line.
	deliveringOrders.Add(CPlayerOrder(order.command, levelPlayer, order.target, order.neighbours[0],
									  order.neighbours[1], order.neighbours[2], order.neighbours[3], 1));
	return 1;
}

void CPlayer::UpdateConstructionOrders()
{
	// Delays run on each call, before the pass countdown can return; those of unpaid orders stand
	// still.
	for (CPlayerOrder& order : waitingOrders)
	{
		if (order.paid && order.delay > 0)
		{
			--order.delay;
		}
	}
	if (constructionCountdown > 0)
	{
		--constructionCountdown;
		return;
	}
	// The next 20 calls count down to 0 and the one after them makes the pass, so passes are 21
	// calls apart.
	constructionCountdown = OrderPassTicks;
	// No step in the loop head: after a removal the next order already sits at index i.
	for (i32 i = 0; i < waitingOrders.count;)
	{
		CPlayerOrder& order = waitingOrders[i];
		CLevelPlayer* levelPlayer = order.levelPlayer;
		if (order.target && !IsAlive(order.target))
		{
			if (order.paid && levelPlayer)
			{
				levelPlayer->RefundMoney(order.cost, order.moneyReason);
			}
			RemoveOrderAt(waitingOrders, i);
			continue;
		}
		// Money that has run to 0 or below pays for nothing: an order waits unpaid until the level-player has the
		// whole cost.
		if (!order.paid && levelPlayer && levelPlayer->money > 0 && levelPlayer->money >= order.cost)
		{
			// Orders are paid in queue order, but a dear one does not block those behind it: with
			// 500 in hand, an order of 800 waits while a later one of 300 is paid.
			levelPlayer->SpendMoney(order.cost, order.moneyReason);
			order.paid = 1;
		}
		// With 4 aircraft under way an order of weight 3 would make 7 and waits, while a later one
		// of weight 1 may still go. An order paid just now with no delay can launch in this same
		// pass.
		if (!order.paid || order.delay > 0 ||
			constructionDeliveries + order.weight > CPlayerOrder::eMaxDeliveryAircraft)
		{
			++i;
			continue;
		}
		if (!DeliverOrder(order) && levelPlayer)
		{
			levelPlayer->RefundMoney(order.cost, order.moneyReason);
			// The computer player that ordered it would otherwise wait for the building for ever.
			if (CComputerPlayer* ai = levelPlayer->GetComputerPlayer(); ai && order.command)
			{
				ai->DropPendingBuild(order.command->cellX, order.command->cellY);
			}
		}
		// The entry goes in both cases: a launched order lives on as its copy in deliveringOrders,
		// a refused one has been refunded.
		RemoveOrderAt(waitingOrders, i);
	}
}

// Orders hold their level player uncounted, so both arrays must be emptied of it before it is
// deleted. Nothing is refunded, and walking backwards keeps a removal from skipping an entry.
void CPlayer::DropOrdersOf(const CLevelPlayer* levelPlayer)
{
	for (CPlayerOrderArray* orders : {&waitingOrders, &deliveringOrders})
	{
		for (i32 i = orders->count - 1; i >= 0; --i)
		{
			if ((*orders)[i].levelPlayer == levelPlayer)
			{
				RemoveOrderAt(*orders, i);
			}
		}
	}
}
