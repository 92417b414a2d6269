/*
 * Hands buildings from one side to another and back, and checks what they keep, lose or give up.
 * SetUp adds a second player with its own level player and one definition for each building type
 * needed; the tests place a building, put it into some state and call ChangeOwner, Disable or
 * Enable. A building in foreign hands has kind 33 and keeps its real kind in keptKind, from which
 * it is restored. The last test covers which buildings count as armed.
 */
#include "BuildingKindsFixture.h"

namespace
{
class COwnerChangeTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		enemy = new CPlayer;
		ASSERT_EQ(enemy->Setup(2, 2, 2, 0, "Q"), 1);
		enemy->technologyRefresh = 0;
		// The player is entered in the table before its level player is created from it.
		PlayerTable[1] = enemy;
		enemyLevel = CLevelPlayer::CreateOnLevel(enemy, level, 0);
		ASSERT_NE(enemyLevel, nullptr);
		plant = Define(
			2, "Plant", 1, "One",
			{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
		factory = Define(3, "Works", 5, "One");
		headquarters = Define(4, "Headquarters", 13, "One");
		lab = Define(5, "Lab", 12, "One");
		// The same kind as the lab; only the power demand differs, and that decides whether it
		// keeps working after a capture.
		consumer = Define(6, "Consumer", 12, "One", {{CBuilding::eWordPowerDemand, 4}});
		// With no beam record the towers can still be linked and switched on.
		tower = Define(7, "Tower", 27, "One", {{CBuilding::eWordWallBeamDefinition, -1}});
		dome = Define(8, "Dome", 26, "One");
	}
	void TearDown() override
	{
		// The base class cleans up while the second player still exists; its table entry is
		// cleared before the player is deleted, so the table never points to a deleted player.
		CBuildingKindsTest::TearDown();
		PlayerTable[1] = nullptr;
		delete enemy;
	}

	CPlayer* enemy = nullptr;
	CLevelPlayer* enemyLevel = nullptr;
	i32 plant = -1, factory = -1, headquarters = -1, lab = -1, consumer = -1, tower = -1, dome = -1;
};

TEST_F(COwnerChangeTest, AnotherSidesBuildingIsInactiveUntilItsSideTakesItBack)
{
	struct SCase
	{
		const char* what;
		i32* id;
		bool worksForTheOtherSide;
	};
	i32 column = 4;
	// Only the lab goes on working for the other side. It needs no power, whereas the consumer
	// with demand stops and, being in no network, does not even wait for power.
	for (const SCase& c : {SCase{"power plant", &plant, false}, SCase{"lab without demand", &lab, true},
						   SCase{"consumer with demand", &consumer, false}, SCase{"dome", &dome, false}})
	{
		CBuilding* building = Place(*c.id, column, 10);
		column += 4;
		const i32 kind = building->buildingKind;
		building->SetWorking(1);
		building->ChangeOwner(enemyLevel);
		EXPECT_EQ(building->owner, enemyLevel) << c.what;
		EXPECT_EQ(building->buildingKind, 33) << c.what;
		EXPECT_EQ(building->keptKind, kind) << c.what;
		EXPECT_EQ(building->tickRoutine, CBuilding::eRoutineNone) << c.what;
		EXPECT_EQ(building->working, c.worksForTheOtherSide ? 1 : 0) << c.what;
		EXPECT_EQ(building->waitingForPower, 0) << c.what;
		EXPECT_EQ(building->isNetworkRoot, 0) << c.what << " joins no network";

		// Going back to the first side restores the kind from keptKind.
		building->ChangeOwner(levelPlayer);
		EXPECT_EQ(building->buildingKind, kind) << c.what << " back with its side";
		EXPECT_EQ(building->owner, levelPlayer);
	}
}

TEST_F(COwnerChangeTest, ACapturedFactoryLosesItsQueueAndItsReservationButNoMoneyComesBack)
{
	CBuilding* works = Place(factory, 10, 10);
	for (i32 design : {3, 4, 3})
	{
		works->productionQueue.Add(design);
	}
	// The middle of a production is set up by hand: 120 already paid and 50 reserved, without
	// running any ticks.
	works->workState = 1;
	works->currentProduction = 3;
	works->limitReserved = 0x10;
	works->reservedLimitCost = 50;
	works->amountPaid = 120;
	works->animation[1] = 3;
	levelPlayer->money = 1000;
	works->ChangeOwner(enemyLevel);
	EXPECT_EQ(works->productionQueue.Count(), 0);
	EXPECT_EQ(works->workState, 0);
	EXPECT_EQ(works->reservedLimitCost, 0) << "the reservation went back to the former owner";
	EXPECT_EQ(works->animation[1], 0);
	// Unlike a unit that cannot be made, a capture refunds nothing, and the new owner gets nothing
	// either.
	EXPECT_EQ(levelPlayer->money, 1000) << "what was paid stays paid";
	EXPECT_EQ(enemyLevel->money, 0);
}

TEST_F(COwnerChangeTest, CaptureGivesUpWallPartnersAndHeadquartersModes)
{
	CBuilding* a = Place(tower, 10, 10);
	CBuilding* b = Place(tower, 13, 10);
	a->SetWorking(1);
	b->SetWorking(1);
	a->LinkLaserWall(b, 0);
	ASSERT_EQ(a->WallSlotOf(b), 0);
	ASSERT_EQ(a->beamOn[0], 1);
	a->ChangeOwner(enemyLevel);
	EXPECT_EQ(a->WallSlotOf(b), -1);
	// The partner stays with its side but loses both its slot and its beam.
	EXPECT_EQ(b->WallSlotOf(a), -1);
	EXPECT_EQ(b->beamOn[0], 0);

	CBuilding* hq = Place(headquarters, 20, 20);
	hq->SetHeadquartersMode(CLevelPlayer::eModeCannons);
	// The mode is held by the level player, so the capture has to switch it off there as well as
	// in the building, which answers 255 afterwards.
	ASSERT_TRUE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeCannons));
	hq->ChangeOwner(enemyLevel);
	EXPECT_FALSE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeCannons));
	EXPECT_EQ(hq->GetHeadquartersMode(), 255);
}

TEST_F(COwnerChangeTest, ACarriedBuildingIsDestroyedInsteadOfTakenOrDisabled)
{
	for (bool capture : {true, false})
	{
		CBuilding* carried = Place(lab, capture ? 30 : 34, 30);
		// Kind 35 marks a building that is being carried. Both calls must take it off the grid,
		// and Disable must not set its flag on it.
		carried->buildingKind = 35;
		if (capture)
		{
			carried->ChangeOwner(enemyLevel);
		}
		else
		{
			carried->Disable();
		}
		EXPECT_FALSE(carried->flags & CWorldObject::eFlagOnGrid) << (capture ? "captured" : "disabled");
		EXPECT_FALSE(carried->flags & CWorldObject::eFlagDisabled);
	}
}

TEST_F(COwnerChangeTest, DisablingARootDissolvesItsNetworkAndEnablingSearchesAgain)
{
	CBuilding* root = Place(plant, 10, 10);
	// Two cells away, within the range of 6, and its demand of 4 is below the plant's 10, so it
	// joins the plant's network at once.
	CBuilding* user = Place(consumer, 12, 10);
	ASSERT_EQ(root->isNetworkRoot, 1);
	ASSERT_EQ(user->powerParent.Get(), root);
	root->Disable();
	EXPECT_TRUE(root->flags & CWorldObject::eFlagDisabled);
	EXPECT_EQ(root->isNetworkRoot, 0);
	EXPECT_EQ(root->working, 0);
	EXPECT_EQ(user->powerParent.Get(), nullptr) << "the members lost their network";
	root->Enable();
	EXPECT_FALSE(root->flags & CWorldObject::eFlagDisabled);
	EXPECT_EQ(root->isNetworkRoot, 1) << "the plant found a network again";

	// A disabled consumer leaves its network; the supply answers follow the weapons.
	user->Disable();
	EXPECT_EQ(user->working, 0);
	EXPECT_EQ(user->powerParent.Get(), nullptr);
	EXPECT_EQ(user->SendSupplyRequest(), 0) << "no weapons, no supply request";
	EXPECT_EQ(user->OnAmmoLow(nullptr), 1);
}
} // namespace

namespace
{
TEST_F(COwnerChangeTest, WeaponSlotsAreThoseOfTheDefinitionOrAFittedShield)
{
	struct SCase
	{
		i32 partWord;
		i32 expected;
	};
	u16 table = 40;
	// A part word of -1 or 0 is no weapon slot and 0x00050000 is one; the same word with bit 30
	// set does not count.
	for (const SCase& c : {SCase{-1, 0}, SCase{0, 0}, SCase{0x00050000, 1}, SCase{0x40050000, 0}})
	{
		// Table numbers start at 40, clear of 2 to 8 used in SetUp.
		const i32 id = Define(table++, "Armed", 12, "One", {{CBuilding::eWordFirstPartDefinition + 2, c.partWord}});
		CBuilding* building = Make(id);
		EXPECT_EQ(building->HasWeaponSlots(), c.expected) << std::hex << c.partWord;
		building->hasShield = 1;
		EXPECT_EQ(building->HasWeaponSlots(), 1) << "a fitted shield counts";
		building->hasShield = 0;
		// Cleared first, so that only OnTechnologyChanged can set it. The shield is off again by
		// then, so the result depends on the part word alone.
		building->flags &= ~CWorldObject::eFlagCommandsChanged;
		building->OnTechnologyChanged();
		EXPECT_EQ((building->flags & CWorldObject::eFlagCommandsChanged) != 0, c.expected == 1);
	}
}
} // namespace
