#include "PlayerWorldFixture.h"
#include "world/Command.h"

namespace
{
/** A command of kind 292 for one building of @p recordId at (@p x, @p y). */
CCommand* OrdersTestBuildingCommand(i32 recordId, u8 x, u8 y, u8 levelByte = 0, u8 directionByte = 0)
{
	CCommand* command = new CCommand(292);
	command->cellX = x;
	command->cellY = y;
	command->cellLayer = levelByte;
	command->cell2X = directionByte;
	command->value = recordId;
	return command;
}

/** A command of kind 293 for a line of buildings of @p recordId from (@p fromX, @p fromY) to (@p toX, @p toY). */
CCommand* OrdersTestLineCommand(i32 recordId, u8 fromX, u8 fromY, u8 toX, u8 toY)
{
	CCommand* command = new CCommand(293);
	command->cellX = fromX;
	command->cellY = fromY;
	command->cell2X = toX;
	command->cell2Y = toY;
	command->value = recordId;
	return command;
}

/** Hands @p command to the player as a peer's order of @p levelPlayer and lets go of it; the player's answer. */
int OrdersTestExecute(CPlayer* player, CCommand* command, CLevelPlayer* levelPlayer)
{
	const int result = player->ExecuteConstructionCommand(command, levelPlayer);
	command->Release();
	return result;
}
} // namespace

class ConstructionOrdersTest : public CPlayerWorldFixture
{
};

TEST_F(ConstructionOrdersTest, OrdersTakeTheirFiguresFromTheDefinition)
{
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 10, 12, 0, 2), levelPlayer), 1);
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hall, 20, 12), levelPlayer), 1);
	ASSERT_EQ(player->waitingOrders.count, 2);
	const CPlayerOrder& single = player->waitingOrders[0];
	EXPECT_EQ(single.weight, 1);
	EXPECT_EQ(single.cost, 500);
	EXPECT_EQ(single.moneyReason, 5);
	EXPECT_EQ(single.delay, 300 - 4096 / 16) << "build time less the carrier's descent to flat ground";
	EXPECT_EQ(single.paid, 0);
	EXPECT_EQ(single.neighbours[0], -1);
	EXPECT_EQ(single.neighbours[3], -1);
	const CPlayerOrder& large = player->waitingOrders[1];
	EXPECT_EQ(large.weight, 3) << "a building on four cells";
	EXPECT_EQ(large.moneyReason, 7);
	EXPECT_EQ(large.delay, 0) << "a descent longer than the build time leaves no delay, never a negative one";

	// The descent from high ground is shorter; the reasons by building kind.
	EXPECT_EQ(DeliveryDescentTicks(3839, 16), 256);
	EXPECT_EQ(DeliveryDescentTicks(3840, 16), (7936 - 3840) / 16);
	EXPECT_EQ(DeliveryDescentTicks(5000, 0), 0);
	const i32 reasons[][2] = {{19, 5}, {20, 9}, {23, 9}, {24, 5}, {27, 7}};
	for (const auto& [kind, reason] : reasons)
	{
		EXPECT_EQ(ConstructionMoneyReason(kind), reason) << "kind " << kind;
	}
}

TEST_F(ConstructionOrdersTest, AtMostSixDeliveryAircraftByWeight)
{
	CDeliveryAircraftDouble::Answer() = 3;
	for (u8 x : {10, 20, 30})
	{
		ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hall, x, 12, 0, 1), levelPlayer), 1);
	}
	// The first pass (first tick) pays all three; 0 + 3 and 3 + 3 fit into six aircraft, 6 + 3 does not.
	RunTicks(1);
	EXPECT_EQ(levelPlayer->money, 10000 - 3 * 900);
	EXPECT_EQ(levelPlayer->statistics.words[7], 3 * 900);
	EXPECT_EQ(player->constructionDeliveries, 6);
	EXPECT_EQ(player->constructionDeliveriesPerSlot[0], 6);
	ASSERT_EQ(player->deliveringOrders.count, 2);
	ASSERT_EQ(player->waitingOrders.count, 1);
	EXPECT_EQ(player->waitingOrders[0].paid, 1);
	EXPECT_EQ(player->deliveringOrders[0].cost, 0) << "a delivering order costs nothing more";
	ASSERT_EQ(CDeliveryAircraftDouble::Calls().size(), 2u);
	const SDeliveryCall& call = CDeliveryAircraftDouble::Calls()[1];
	EXPECT_EQ(call.cellX, 20);
	EXPECT_EQ(call.cellY, 12);
	EXPECT_EQ(call.direction, 64);
	EXPECT_EQ(call.recordId, hall);
	EXPECT_EQ(call.neighbours[0], -1);

	// One delivery ends: its three aircraft leave and its order goes. The next pass comes 21 ticks after the first.
	CWorldObject* aircraft = Make(carrier);
	player->ReduceDeliveryCount(aircraft, 3);
	player->CancelPlayerOrder(10, 12, 0, 64, hall, nullptr);
	EXPECT_EQ(player->deliveringOrders.count, 1);
	EXPECT_EQ(player->deliveringOrders[0].command->cellX, 20);
	player->CancelPlayerOrder(20, 12, 0, 0, hall, nullptr);
	EXPECT_EQ(player->deliveringOrders.count, 1) << "another direction: no match";
	RunTicks(20);
	EXPECT_EQ(player->waitingOrders.count, 1);
	RunTicks(1);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(player->constructionDeliveries, 6);
	EXPECT_EQ(player->deliveringOrders.count, 2);
}

TEST_F(ConstructionOrdersTest, DelayRunsOnlyOncePaid)
{
	levelPlayer->money = 0;
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 10, 12), levelPlayer), 1);
	RunTicks(30);
	EXPECT_EQ(player->waitingOrders[0].paid, 0);
	EXPECT_EQ(player->waitingOrders[0].delay, 44);

	// Passes run at ticks 1, 22, 43, 64, 85, 106: paid at 43, the delay runs out at tick 87, delivered at 106.
	levelPlayer->money = 10000;
	RunTicks(30);
	EXPECT_EQ(player->waitingOrders[0].paid, 1);
	EXPECT_EQ(player->waitingOrders[0].delay, 44 - 17);
	EXPECT_EQ(levelPlayer->money, 9500);
	RunTicks(45);
	ASSERT_EQ(player->waitingOrders.count, 1);
	EXPECT_EQ(player->waitingOrders[0].delay, 0);
	RunTicks(1);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(player->deliveringOrders.count, 1);
	EXPECT_EQ(player->constructionDeliveries, 1);
}

TEST_F(ConstructionOrdersTest, RefundsForDeadTargetsRefusalsAndCancels)
{
	CBuilding* paidFor = MakeBuilding(store);
	CBuilding* unpaid = MakeBuilding(store);
	player->QueueBuildOrder(paidFor, hut, 10, 12, 0);
	RunTicks(1);
	ASSERT_EQ(player->waitingOrders.count, 1);
	EXPECT_EQ(player->waitingOrders[0].target, paidFor);
	EXPECT_EQ(levelPlayer->money, 9500);

	// The target dies after payment: the order goes with a refund.
	paidFor->flags &= ~CWorldObject::eFlagAttached;
	RunTicks(21);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(levelPlayer->money, 10000);
	EXPECT_EQ(levelPlayer->statistics.words[5], 0);

	// The target dies before payment: the order goes without one.
	levelPlayer->money = 100;
	player->QueueBuildOrder(unpaid, hut, 10, 12, 0);
	RunTicks(21);
	unpaid->flags &= ~CWorldObject::eFlagAttached;
	RunTicks(21);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(levelPlayer->money, 100);

	// The aircraft refuses the delivery: the money comes back and the order goes.
	levelPlayer->money = 10000;
	CDeliveryAircraftDouble::Answer() = 0;
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hall, 10, 12), levelPlayer), 1);
	RunTicks(21);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(player->deliveringOrders.count, 0);
	EXPECT_EQ(player->constructionDeliveries, 0);
	EXPECT_EQ(levelPlayer->money, 10000);

	// Cancelling takes the last waiting order of that building on that level, refunding it when paid.
	CDeliveryAircraftDouble::Answer() = 1;
	for (u8 x : {10, 11, 12})
	{
		ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, x, 12), levelPlayer), 1);
	}
	RunTicks(21);
	ASSERT_EQ(player->waitingOrders.count, 3);
	EXPECT_EQ(levelPlayer->money, 8500);
	player->CancelConstructionOrder(1, hut);
	player->CancelConstructionOrder(0, hall);
	EXPECT_EQ(player->waitingOrders.count, 3) << "no level-player in slot 1, no order of that building";
	player->CancelConstructionOrder(0, hut);
	ASSERT_EQ(player->waitingOrders.count, 2);
	EXPECT_EQ(player->waitingOrders[1].command->cellX, 11);
	EXPECT_EQ(levelPlayer->money, 9000);
}

TEST_F(ConstructionOrdersTest, NoMoneyOrDebtPaysForNothing)
{
	// A free building waits while the money is 0 or below (not only while it is exactly 0).
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 10, 12), levelPlayer), 1);
	player->waitingOrders[0].cost = 0;
	const i32 balances[][2] = {{0, 0}, {-250, 0}, {1, 1}};
	for (const auto& [money, paid] : balances)
	{
		levelPlayer->money = money;
		RunTicks(21);
		EXPECT_EQ(player->waitingOrders[0].paid, paid) << "money " << money;
		EXPECT_EQ(levelPlayer->money, money);
	}
	// Not enough for the cost: unpaid, nothing charged.
	levelPlayer->money = 499;
	ASSERT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 11, 12), levelPlayer), 1);
	RunTicks(21);
	EXPECT_EQ(player->waitingOrders[1].paid, 0);
	EXPECT_EQ(levelPlayer->money, 499);
}

TEST_F(ConstructionOrdersTest, PeersOrdersAreCheckedBeforeTheyAreQueued)
{
	CPlayer other;
	ASSERT_EQ(other.Setup(2, 1, 1, 0, "O"), 1);
	CLevelPlayer* foreign = CLevelPlayer::CreateOnLevel(&other, level, 1);
	struct Case
	{
		const char* what;
		i32 recordId;
		u8 x, levelByte, directionByte;
		int expected;
	};
	const Case cases[] = {
		{"a building on the level", hut, 10, 0, 3, 1}, {"in the tunnels", hut, 10, 1, 0, 1},
		{"direction byte 4", hut, 10, 0, 4, 0},        {"level byte 2", hut, 10, 2, 0, 0},
		{"a cell beyond the level", hut, 64, 0, 0, 0}, {"an aircraft, not a building", carrier, 10, 0, 0, 0},
		{"no definition", 0x7F0000, 10, 0, 0, 0},      {"definition -1", -1, 10, 0, 0, 0},
	};
	for (const Case& c : cases)
	{
		const i32 before = player->waitingOrders.count;
		EXPECT_EQ(OrdersTestExecute(player,
									OrdersTestBuildingCommand(c.recordId, c.x, 12, c.levelByte, c.directionByte),
									levelPlayer),
				  c.expected)
			<< c.what;
		EXPECT_EQ(player->waitingOrders.count, before + c.expected) << c.what;
	}
	const i32 before = player->waitingOrders.count;
	EXPECT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 10, 12), foreign), 0)
		<< "another player's level-player";
	EXPECT_EQ(OrdersTestExecute(player, OrdersTestBuildingCommand(hut, 10, 12), nullptr), 0);
	CCommand* wrongKind = OrdersTestBuildingCommand(hut, 10, 12);
	wrongKind->kind = 294;
	EXPECT_EQ(OrdersTestExecute(player, wrongKind, levelPlayer), 0);
	EXPECT_EQ(player->waitingOrders.count, before);
	CLevelPlayer::RemoveFromLevel(&other, 1);
}

TEST_F(ConstructionOrdersTest, LineOrdersTakeBothEndsAndSpaceTheRest)
{
	struct Case
	{
		u8 fromX, toX;
		std::vector<i32> columns;
	};
	const Case cases[] = {
		{10, 20, {10, 14, 18, 20}},
		{10, 12, {10, 12}},
		{10, 11, {10, 11}},
		{10, 10, {10}},
		{60, 70, {}}, // an end beyond the level: refused
	};
	for (const Case& c : cases)
	{
		player->waitingOrders.SetSize(0, -1, 1);
		const int expected = c.toX < 64 ? 1 : 0;
		ASSERT_EQ(OrdersTestExecute(player, OrdersTestLineCommand(hut, c.fromX, 5, c.toX, 5), levelPlayer), expected)
			<< int(c.fromX) << ".." << int(c.toX);
		if (!expected)
		{
			continue;
		}
		ASSERT_EQ(player->waitingOrders.count, static_cast<i32>(c.columns.size()));
		for (size_t k = 0; k < c.columns.size(); ++k)
		{
			const CPlayerOrder& order = player->waitingOrders[static_cast<i32>(k)];
			EXPECT_EQ(order.command->kind, 292);
			EXPECT_EQ(order.command->cellX, c.columns[k]);
			EXPECT_EQ(order.command->cellY, 5);
			EXPECT_EQ(order.command->value, hut);
			EXPECT_EQ(order.neighbours[0], k > 0 ? c.columns[k - 1] : -1);
			EXPECT_EQ(order.neighbours[1], k > 0 ? 5 : -1);
			EXPECT_EQ(order.neighbours[2], k + 1 < c.columns.size() ? c.columns[k + 1] : -1);
			EXPECT_EQ(order.neighbours[3], k + 1 < c.columns.size() ? 5 : -1);
		}
	}
}

TEST_F(ConstructionOrdersTest, WithoutTheLinePlannerALineOrderPlacesNothing)
{
	OrderLinePlanner = nullptr;
	EXPECT_EQ(OrdersTestExecute(player, OrdersTestLineCommand(hut, 10, 5, 20, 5), levelPlayer), 1)
		<< "the order is valid";
	EXPECT_EQ(player->waitingOrders.count, 0);
}

TEST_F(ConstructionOrdersTest, TheLevelPlayerHandsItsBuildAndCancelOrdersToThePlayer)
{
	// Guards the orders a player issues being taken and dropped: 292, 293 and 294 reach the player's orders.
	const auto execute = [&](CCommand* command)
	{
		const i32 taken = levelPlayer->ExecutePlayerCommand(command);
		command->Release();
		return taken;
	};
	ASSERT_EQ(execute(OrdersTestBuildingCommand(hut, 10, 12, 0, 1)), 1);
	ASSERT_EQ(player->waitingOrders.count, 1);
	EXPECT_EQ(player->waitingOrders[0].levelPlayer, levelPlayer);
	EXPECT_EQ(player->waitingOrders[0].command->cell2X, 1);
	EXPECT_EQ(player->waitingOrders[0].paid, 0);

	EXPECT_EQ(execute(OrdersTestLineCommand(hut, 10, 20, 12, 20)), 1);
	ASSERT_EQ(player->waitingOrders.count, 3) << "a line from 10 to 12: a building at each end";
	EXPECT_EQ(player->waitingOrders[2].command->cellX, 12);

	// A bad order is taken by the level player (its kind is the player's) but queues nothing.
	EXPECT_EQ(execute(OrdersTestBuildingCommand(hut, 64, 12)), 1);
	EXPECT_EQ(player->waitingOrders.count, 3);

	RunTicks(1);
	EXPECT_EQ(levelPlayer->money, 10000 - 3 * 500) << "the first pass pays all three";

	// Cancelling names the level slot in byte 0 and the building in the first definition, as the controller does.
	const auto cancel = [&](u8 slot, i32 recordId)
	{
		CCommand* command = new CCommand(294);
		command->cellX = slot;
		command->definitionId1 = recordId;
		EXPECT_EQ(execute(command), 1);
	};
	const struct
	{
		const char* what;
		u8 slot;
		i32 recordId;
	} refused[] = {
		{"slot 255 (no level)", 255, hut},
		{"slot 4, beyond the table", 4, hut},
		{"a slot without a level player", 1, hut},
		{"a building with no order", 0, hall},
	};
	for (const auto& c : refused)
	{
		cancel(c.slot, c.recordId);
		EXPECT_EQ(player->waitingOrders.count, 3) << c.what;
		EXPECT_EQ(levelPlayer->money, 10000 - 3 * 500) << c.what;
	}
	cancel(0, hut);
	ASSERT_EQ(player->waitingOrders.count, 2) << "the last order of that building goes";
	EXPECT_EQ(player->waitingOrders[1].command->cellX, 10);
	EXPECT_EQ(player->waitingOrders[1].command->cellY, 20);
	EXPECT_EQ(levelPlayer->money, 10000 - 2 * 500) << "refunded";

	// Without its player a level player takes the order and does nothing with it.
	CPlayer* owner = levelPlayer->player;
	levelPlayer->player = nullptr;
	EXPECT_EQ(execute(OrdersTestBuildingCommand(hut, 10, 12)), 1);
	levelPlayer->player = owner;
	EXPECT_EQ(player->waitingOrders.count, 2);
}
