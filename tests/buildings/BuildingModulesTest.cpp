/*
 * Checks how a parent building takes on modules: whether it has room for another, which cells suit
 * one, which way it faces, and how it is built or ordered by air. Each test starts from the plant
 * and generator records made in SetUp. A module counts against the parent's limit once connected,
 * and an air delivery counts from the order on through pendingDeliveries and deliveryCells.
 * BuildModule ties these together: it either connects a module at once and adds its power to the
 * network root, or queues an order with the player.
 */
#include "BuildingFixture.h"
#include "world/Command.h"

#include <string>

namespace
{
class CBuildingModulesTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		// Defined first because the plant's record stores this id as its module definition.
		generator = Define(2, "Generator", 22, "One", {{CBuilding::eWordRatedPower, 7}});
		plant = Define(3, "Plant", 1, "One",
					   {{CBuilding::eWordRatedPower, 10},
						{CBuilding::eWordSourceRange, 6},
						{CBuilding::eWordConsumerRange, 6},
						{CBuilding::eWordModuleDefinition, generator},
						{CBuilding::eWordMaxModules, 3}});
	}

	i32 generator = -1, plant = -1;
};

TEST_F(CBuildingModulesTest, OrdersCountConnectedPendingAndDeliveredModules)
{
	CBuilding* parent = Place(plant, 20, 20);
	struct SCase
	{
		i32 connected;
		u8 deliveries;
		i32 answer;
	};
	// The limit is 3 and both numbers count towards it: 2 connected and 1 ordered leave no room, 1
	// and 1 leave one place. IsConnectionFull looks at connected modules alone, so 2 and 1 is not
	// full.
	const SCase cases[] = {{0, 0, 1}, {2, 0, 1}, {2, 1, 0}, {3, 0, 0}, {1, 1, 1}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.connected) + " connected, " + std::to_string(c.deliveries) + " ordered");
		parent->modules.SetSize(0);
		for (i32 i = 0; i < c.connected; ++i)
		{
			(void)parent->AddConnection(Make(generator));
		}
		parent->pendingDeliveries = c.deliveries;
		EXPECT_EQ(parent->CanAddModule(), c.answer);
		EXPECT_EQ(parent->IsConnectionFull(), c.connected >= 3 ? 1 : 0);
	}
	parent->modules.SetSize(0);
	parent->pendingDeliveries = 0;
	// A module being built that is not a dome never blocks a further order.
	CBuilding* pending = Make(generator);
	// This reference is the one pendingModule holds until the Reset() at the end.
	pending->AddRef();
	parent->pendingModule.Reset(pending);
	(void)parent->AddConnection(Make(generator));
	(void)parent->AddConnection(Make(generator));
	// With two connected, counting the pending module would make three and give 0.
	EXPECT_EQ(parent->CanAddModule(), 1);
	parent->pendingModule.Reset();
}

TEST_F(CBuildingModulesTest, ReportForAnUncountedDeliveryLeavesTheCountAtZero)
{
	CBuilding* parent = Place(plant, 20, 20);
	// A side that has its modules delivered keeps a count and a cell per order until the lifter reports back.
	parent->pendingDeliveries = 1;
	parent->deliveryCells.Add(CMapPoint{22, 20, 0});
	// Reporting a cell removes it from the list and takes one off the count, which must stay in
	// step.
	parent->RemoveCellPair(22, 20);
	EXPECT_EQ(parent->pendingDeliveries, 0);
	EXPECT_EQ(parent->deliveryCells.Count(), 0);
	// The lifter's failure paths report again: the count must not wrap to 255, which refuses every module.
	parent->RemoveCellPair(22, 20);
	// The first call repeats a cell already removed, the second names one that was never ordered;
	// neither may change the count.
	parent->RemoveCellPair(5, 5);
	EXPECT_EQ(parent->pendingDeliveries, 0);
	EXPECT_EQ(parent->CanAddModule(), 1);
}

TEST_F(CBuildingModulesTest, ModuleCellsTouchTheParentAModuleOrADeliveryCell)
{
	CBuilding* parent = Place(plant, 20, 20);
	CBuilding* module = Place(generator, 21, 20);
	// The link is made by hand in both directions: the module knows its parent and the parent
	// lists the module.
	module->SetParentBuilding(parent);
	(void)parent->AddConnection(module);
	parent->deliveryCells.Add(CMapPoint{20, 21, 0});
	struct SCase
	{
		i32 x, y;
		i32 answer;
		const char* why;
	};
	// Only a shared side counts as touching. The module is at (21, 20) and the ordered cell at
	// (20, 21), so (22, 20) and (20, 22) qualify although both are two cells from the parent.
	const SCase cases[] = {
		{20, 19, 1, "beside the parent"},
		{22, 20, 1, "beside a module"},
		{22, 21, 0, "diagonal to a module, not touching the parent"},
		{20, 22, 1, "beside a delivery cell"},
		{23, 23, 0, "nowhere near"},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(parent->IsModuleCell(c.x, c.y, 0, 0), c.answer) << c.why;
	}
	// A building beside the cell standing more than 48 above the levelled height blocks it.
	CBuilding* tall = Place(Define(4, "Tall", 12, "One"), 19, 18);
	for (const auto& [height, answer] : {std::pair{48, 1}, std::pair{49, 0}})
	{
		// Written directly, without placing the building again; the check reads the height at each
		// call. A difference of 48 still passes.
		tall->position.z = static_cast<u16>(height);
		EXPECT_EQ(parent->IsModuleCell(20, 19, 0, 0), answer) << height;
	}
}

TEST_F(CBuildingModulesTest, CanStandOnCellTestsGroundOccupancyAndEdges)
{
	CBuilding* parent = Place(plant, 20, 20);
	// 3 is the answer for a usable cell and 0 for a refusal. Each obstacle below is removed before
	// the next one is tried, so every refusal has one cause.
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 0, 0, 0), 3) << "generators need no power";
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 1, 0, 0), 0) << "another level";
	ResourceLayer[CellIndex(21, 20)] = 1;
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 0, 0, 0), 0) << "resources";
	ResourceLayer[CellIndex(21, 20)] = 0;
	CellWords[CellIndex(21, 20)] |= 11;
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 0, 0, 0), 0) << "rock";
	// Clears the four low bits that held the 11, making the ground usable again.
	CellWords[CellIndex(21, 20)] &= ~0xFu;
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 20, 20, 0, 0, 0), 0) << "the parent's own cell";
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 20, 20, 0, 0, 1), 0) << "occupied allowed, but not beside the parent";
	parent->deliveryCells.Add(CMapPoint{21, 20, 0});
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 0, 0, 0), 0) << "a module is ordered there";
	EXPECT_EQ(parent->CanStandOnCell(nullptr, 21, 20, 0, 1, 0), 3) << "unless delivery cells are ignored";
}

TEST_F(CBuildingModulesTest, CarrierFacingFollowsTheSideAndTheFlags)
{
	CBuilding* parent = Place(plant, 20, 20);
	struct SCase
	{
		i32 x, y, flags, heading;
	};
	// The side gives the base heading: north 0, east 64, south 128, west 192. The flags choose
	// what is subtracted, and the result wraps at 256: 64 - 192 = -128 becomes 128.
	const SCase cases[] = {
		{21, 20, 8, 0},    // east of the parent: 64 - 64
		{21, 20, 0, 128},  // 64 - 192, modulo 256
		{21, 20, 2, 0},    // bit 1: always 0
		{21, 20, 4, 64},   // bit 2: offset 0
		{21, 20, 16, 192}, // bit 4: 64 - 128
		{20, 21, 4, 128},  // south
		{19, 20, 4, 192},  // west
		{20, 19, 4, 0},    // north
		{25, 25, 4, 0},    // touching nothing
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(parent->GetModuleFacing(c.x, c.y, c.flags), c.heading) << c.x << ", " << c.y << " flags " << c.flags;
	}
	// A cell beside a module of the parent faces that module.
	CBuilding* module = Place(generator, 21, 20);
	(void)parent->AddConnection(module);
	// The cell is east of the module, hence 64. It does not touch the parent, so without the
	// module it would give 0.
	EXPECT_EQ(parent->GetModuleFacing(22, 20, 4), 64);
}

TEST_F(CBuildingModulesTest, BuiltModuleConnectsAndFeedsTheNetworkRoot)
{
	CBuilding* root = Place(plant, 20, 20);
	CBuilding* member = Place(plant, 24, 20);
	// The member is 4 cells away, within the range of 6, so it joins the first plant's network: 10
	// + 10 = 20.
	ASSERT_EQ(member->powerParent.Get(), root);
	ASSERT_EQ(root->networkProduction, 20);
	// The last argument is the facing in quarter turns, so 1 becomes direction 64.
	member->BuildModule(25, 20, 1);
	ASSERT_EQ(member->GetConnectedCount(), 1);
	CBuilding* module = member->GetConnection(0);
	EXPECT_EQ(module->GetParentBuilding(), member);
	EXPECT_EQ(module->working, 1);
	EXPECT_EQ(module->CellX(), 25);
	EXPECT_EQ(module->direction, 64);
	EXPECT_EQ(member->pendingModule.Get(), nullptr) << "connecting clears the pending module";
	EXPECT_EQ(member->powerOutput, 17);
	EXPECT_EQ(root->networkProduction, 27) << "the root of the member's network gains the output";
	// BuildModule made this object, not the fixture, so it is added to the fixture's list with a
	// reference of its own. That comes before the switch-off, which removes it from the parent.
	objects.push_back(module);
	module->AddRef();

	// Switching the generator off takes its output back.
	module->SwitchPowerOff();
	EXPECT_EQ(member->GetConnectedCount(), 0);
	EXPECT_EQ(member->powerOutput, 10);
	EXPECT_EQ(root->networkProduction, 20);
}

TEST_F(CBuildingModulesTest, AirDeliveredModuleIsOrderedFromThePlayer)
{
	// A side whose modules come by air: the parent counts the order, keeps the cell and the player queues the
	// delivery with the parent as the one that asked.
	const i32 airPlant = Define(4, "AirPlant", 1, "One",
								{{CBuilding::eWordModuleDefinition, generator}, {CBuilding::eWordMaxModules, 3}}, 3);
	CBuilding* parent = Make(airPlant);
	parent->BuildModule(21, 20, 2);
	EXPECT_EQ(parent->GetConnectedCount(), 0) << "nothing is built on the spot";
	EXPECT_EQ(parent->pendingDeliveries, 1);
	ASSERT_EQ(parent->deliveryCells.Count(), 1);
	EXPECT_EQ(parent->deliveryCells[0].x, 21);
	// The order waits with the player object, while its levelPlayer field names the side it is
	// for.
	ASSERT_EQ(player->waitingOrders.count, 1);
	const CPlayerOrder& order = player->waitingOrders[0];
	EXPECT_EQ(order.target, parent);
	EXPECT_EQ(order.levelPlayer, levelPlayer);
	EXPECT_EQ(order.GetRecordId(), generator);
	ASSERT_NE(order.command, nullptr);
	EXPECT_EQ(order.command->cellX, 21);
	EXPECT_EQ(order.command->cellY, 20);
	EXPECT_EQ(order.command->cellLayer, 0);
	// The facing is stored as passed to BuildModule, in quarter turns and not as a heading of 128.
	EXPECT_EQ(order.command->cell2X, 2) << "the module's facing";
}

TEST_F(CBuildingModulesTest, ModulePlacementFindsTheParentThroughItsModules)
{
	CBuilding* parent = Place(plant, 20, 20);
	// Made but not placed, so it occupies no cell and can ask about several positions.
	CBuilding* probe = Make(generator);
	EXPECT_EQ(probe->FindModuleParent(21, 20, 0), parent);
	EXPECT_EQ(probe->TestModulePlacement(21, 20, 0), 3);
	EXPECT_EQ(probe->TestModulePlacement(30, 30, 0), 0) << "no parent beside";
	parent->BuildModule(21, 20, 1);
	ASSERT_EQ(parent->GetConnectedCount(), 1);
	objects.push_back(parent->GetConnection(0));
	parent->GetConnection(0)->AddRef();
	EXPECT_EQ(probe->FindModuleParent(22, 20, 0), parent) << "found through the module";
	EXPECT_EQ(probe->TestModulePlacement(22, 20, 0), 3);
	// With the module already built, these two fill the limit of 3. The cell is the same as
	// before, so only the full parent explains the refusal.
	for (i32 i = 0; i < 2; ++i)
	{
		(void)parent->AddConnection(Make(generator));
	}
	EXPECT_EQ(probe->FindModuleParent(22, 20, 0), nullptr) << "the parent is full";
	EXPECT_EQ(probe->TestModulePlacement(22, 20, 0), 0);
}
} // namespace
