#include "PlayerWorldFixture.h"
#include "world/Command.h"

class PlayerTickTest : public CPlayerWorldFixture
{
protected:
	void SetUp() override
	{
		CPlayerWorldFixture::SetUp();
		ParameterDatabase.research.SetSize(1, -1, 1);
		ParameterDatabase.research[0].costOneLevel = 400;
		ParameterDatabase.research[0].timeOneLevel = 1;
	}
	/** A second level at cells 64..127 x 0..63 in slot 1, entered with @p localPlayer as the local player. */
	CLevelMap* AddSecondLevel(i32 localPlayer)
	{
		CLevelMap* second = new CLevelMap;
		second->x0 = 64;
		second->x1 = 128;
		second->y1 = 64;
		EXPECT_EQ(AddLevel(second, 1, localPlayer), 1);
		return second;
	}
};

TEST_F(PlayerTickTest, SevenHundredTicksOfResearchOrdersOrbitAndEvents)
{
	CBuilding* airBase = MakeBuilding(base);
	airBase->working = 1;
	player->SetAirBase(airBase);
	player->AddWorkingBuilding(MakeBuilding(store));
	player->StartResearch(0);
	player->QueueBuildOrder(MakeBuilding(store), hut, 10, 12, 0);
	player->AddOrbitTransfer(5000, 4);
	player->RecordEventPosition(CPosition{300, 400, 0}, 100);
	ASSERT_EQ(player->currentResearch, 0);
	EXPECT_EQ(player->perStepPayment, 400 / (1200 / 20) + 1);

	RunTicks(99);
	EXPECT_EQ(player->eventPositions[0].x, 300);
	RunTicks(1);
	EXPECT_EQ(player->eventPositions[0].z, 0xFFFF) << "the event position lapses after 100 ticks";

	// Research pays 7 on ticks 1, 22, 43, ... (34 steps by tick 700); the order was paid on tick 1, its delay of
	// 44 ran out on tick 45 and it was delivered in the pass of tick 64; the orbit's first chunk came on tick 601.
	RunTicks(600);
	EXPECT_EQ(player->researchList[0].paid, 34 * 7);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 700);
	EXPECT_EQ(levelPlayer->statistics.words[8], 34 * 7);
	EXPECT_EQ(levelPlayer->statistics.words[5], 500);
	EXPECT_EQ(levelPlayer->money, 10000 - 34 * 7 - 500);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(player->deliveringOrders.count, 1);
	EXPECT_EQ(player->constructionDeliveries, 1);
	EXPECT_EQ(airBase->stock, 2000);
	EXPECT_EQ(player->GetMoneySentToOrbit(), 3000);

	// Out of money the research stalls at its next step (tick 715): what was there is charged, time stands still.
	levelPlayer->money = 3;
	RunTicks(15);
	EXPECT_EQ(player->stalled, 1);
	EXPECT_EQ(levelPlayer->money, 0);
	EXPECT_EQ(player->researchList[0].paid, 34 * 7 + 3);
	const i32 stalledAt = player->researchList[0].timeLeft;
	RunTicks(20);
	EXPECT_EQ(player->researchList[0].timeLeft, stalledAt);

	// With money again it pays on and completes once its time has run out: 1,200 ticks plus the stalled ones.
	levelPlayer->money = 1000;
	RunTicks(1);
	EXPECT_EQ(player->stalled, 0);
	RunTicks(stalledAt);
	EXPECT_EQ(player->GetResearchCount(), 0);
	EXPECT_EQ(player->technology.IsResearchCompleted(0), 1);
	EXPECT_EQ(levelPlayer->statistics.words[8], 400);
}

TEST_F(PlayerTickTest, LevelsJoinHiddenWithTheirRolesAndLeaveCleanly)
{
	CPlayer* second = new CPlayer;
	ASSERT_EQ(second->Setup(2, 2, 2, 0, "Q"), 1);
	PlayerTable[1] = second;
	player->AllyWith(0x0002);
	CLevelMap* extra = AddSecondLevel(0);
	CLevelPlayer* away = player->levelPlayers[1];
	ASSERT_NE(away, nullptr);
	ASSERT_NE(second->levelPlayers[1], nullptr);
	EXPECT_EQ(away->baseLevel, 1) << "the local player is at home on a further level";
	EXPECT_EQ(second->levelPlayers[1]->baseLevel, 2);
	EXPECT_EQ(levelPlayer->baseLevel, 0);
	// Every block of the new level is hidden from both players on both planes; the blocks beside it are not.
	for (i32 plane = 0; plane < 2; ++plane)
	{
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 0 * BlockGridSize + 16], 0x0003);
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 15 * BlockGridSize + 31], 0x0003);
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 16 * BlockGridSize + 16], 0);
	}

	// What the player keeps of the further level: an order paid there, a delivery under way, research money, a
	// working building and a transport call.
	away->money = 5000;
	player->ExecuteConstructionCommand(
		[&]
		{
			CCommand* command = new CCommand(292);
			command->cellX = 70;
			command->cellY = 5;
			command->value = hut;
			return command;
		}(),
		away);
	player->constructionDeliveries = 2;
	player->constructionDeliveriesPerSlot[1] = 2;
	player->inFlightCount = 1;
	player->inFlightPerSlot[1] = 1;
	CResearchListEntry entry;
	entry.researchNumber = 0;
	entry.cost = 400;
	entry.paidPerSlot[0] = 10;
	entry.paidPerSlot[1] = 30;
	player->researchList.Add(entry);
	player->AddWorkingBuilding(Make(store, away));
	player->SetAirBase(Make(base, away));
	levelPlayer->baseLevel = 1;
	ASSERT_EQ(player->workingPerSlot[1], 1);

	RemoveLevel(1);
	EXPECT_EQ(player->levelPlayers[1], nullptr);
	EXPECT_EQ(second->levelPlayers[1], nullptr);
	EXPECT_EQ(player->allyMask, 0) << "leaving a level ends every alliance";
	EXPECT_EQ(second->allyMask, 0);
	EXPECT_EQ(player->enemyMask, 0xFFFE);
	EXPECT_EQ(player->waitingOrders.count, 0);
	EXPECT_EQ(player->constructionDeliveries, 0);
	EXPECT_EQ(player->constructionDeliveriesPerSlot[1], 0);
	EXPECT_EQ(player->inFlightCount, 0);
	EXPECT_EQ(player->workingBuildingCount, 0);
	EXPECT_EQ(player->workingPerSlot[1], 0);
	EXPECT_EQ(player->airBase, nullptr);
	EXPECT_EQ(player->researchList[0].paidPerSlot[0], 40) << "the money paid there passes to the base level";
	EXPECT_EQ(player->researchList[0].paidPerSlot[1], 0);
	(void)extra;
	PlayerTable[1] = nullptr;
	delete second;
}
