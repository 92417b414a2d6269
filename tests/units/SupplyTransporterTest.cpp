/*
 * Takes a supply transporter through its trips against a real centre, target unit and gun. A trip
 * starts with the centre planning a need, goes on with docking at home, where the rounds are paid
 * for and loaded as orders, then with docking at the target, where they are handed over, and ends
 * at home with a refund of what is left. The tests set the transporter down on its docking points
 * instead of driving it there, and step its state machine tick by tick. Other cases cover refused
 * docking, interruption, route order, saving, tunnels, a vanished centre and a missile silo.
 */
#include "units/SupplyTransporter.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "objects/Weapon.h"
#include "units/MoveFixture.h"
#include "world/ParameterTable.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr i32 RoundPrice = 2;
constexpr u16 SupplyUnitTable = 0x69;

/** The memory a saved transporter is written to. */
struct SSupplyTripBytes
{
	// Filled through its address by the memory stream that writes the archive; this struct frees
	// the block.
	u8* data = nullptr;
	u32 size = 0;
	SSupplyTripBytes() = default;
	// A copy would free the same block a second time, so copying is ruled out.
	SSupplyTripBytes(const SSupplyTripBytes&) = delete;
	SSupplyTripBytes& operator=(const SSupplyTripBytes&) = delete;
	~SSupplyTripBytes() { FreeMemory(data); }
};

/**
 * The movement world with a one-cell supply centre of player 0 at (40, 40) and a unit of player 0 at (50, 40) whose
 * gun lacks 30 of 100 rounds; a round costs 2 and takes 1 of the transporter's capacity of 500.
 */
class CSupplyTransporterTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		InstallSupplierHooks();
		// The building definitions name this model, the silo's included, so it goes into the cache
		// before anything is built from them.
		CModel* model = new CModel;
		model->Name = "SupplyDepot";
		model->Footprint = 0x8000;
		for (u32& word : model->FootprintWords)
		{
			word = 0x8000;
		}
		AddModelToCache(model);
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		// The array starts out as zeros, so a reference that names no record has to be set to -1
		// explicitly.
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		// Kind 8 makes the building a supply centre; the silo test uses the same words with kind
		// 20.
		values[CBuilding::eWordBuildingKind] = 8;
		const i32 centreDefinition = ParameterDatabase.AddRecord(0x6a, "SupplyDepot", values, 82, "SupplyDepot");
		// GetTable hands out a const table, hence the cast. The building table gets the race of
		// player 0, who owns the centre made from it.
		const_cast<CParameterTable*>(ParameterDatabase.GetTable(0x6a))->race = players[0]->race;
		i32 round[40] = {};
		round[CBuilding::eWordSupplyPrice] = RoundPrice;
		round[CBuilding::eWordSupplyLoad] = 1;
		ammo = ParameterDatabase.AddRecord(0x6b, "Rounds", round, 40, "");
		ParameterDatabase.tables[0x6b].kind = 3;
		players[0]->technology.AddResearched(ammo);
		i32 gunWords[40] = {};
		gunWords[0] = 0x102;
		gunWords[7] = gunWords[11] = gunWords[13] = -1;
		// The capacity belongs to the definition: a gun read back from an archive gets its 100
		// from here.
		gunWords[CWeapon::eWordCapacity] = 100;
		gun = ParameterDatabase.AddRecord(0x6c, "SupplyGun", gunWords, 40, "TestModel");
		i32 words[54] = {};
		words[0] = 0x1c00101;
		words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
		words[14] = words[17] = words[18] = 100;
		words[21] = 3;
		for (i32 i = 31; i < 38; ++i)
		{
			words[i] = 16;
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		words[CSupplyTransporter::eWordCapacity] = 500;
		// The closing range starts at the extended frame, 3, and ends at 0, so closing picks up
		// where extending stopped.
		words[CSupplyTransporter::eWordExtendedFrame] = 3;
		words[CSupplyTransporter::eWordClosingFirst] = 3;
		words[CSupplyTransporter::eWordClosingSecond] = 0;
		transporterDefinition = ParameterDatabase.AddRecord(SupplyUnitTable, "Supplier", words, 54, "TestModel");

		centre = MakeActive<CBuilding>(centreDefinition, 0, 40, 40, 0, false);
		(void)centre->PlaceAtCell(40, 40, 0, 64, 1);
		centre->working = 1;
		target = MakeActive<CActive>(unitDefinition, 0, 50, 40);
		CWorldObject* object = CWorldObject::CreateObjectForDefinition(gun);
		ASSERT_NE(object, nullptr);
		ASSERT_EQ(target->AttachPart(object, 0, 0), 1);
		// The unit holds the gun now, so the test gives up its own reference. The pointer fetched
		// next is borrowed and lasts only as long as the target keeps the part.
		object->Release();
		weapon = static_cast<CWeapon*>(target->GetPart(0));
		weapon->maxAmmo = 100;
		weapon->ammoCount = 70;
		weapon->ammoRecord = ammo;
		// Enough for the 30 missing rounds at 2 each: 940 is left after loading.
		levelPlayers[0]->money = 1000;
	}

	void TearDown() override
	{
		// Objects go first, while the players and the world they refer to still exist; the base
		// class takes those down afterwards.
		RemoveAllObjects();
		CMoveWorldTest::TearDown();
	}

	CSupplyTransporter* Transporter(i32 x, i32 y)
	{
		CSupplyTransporter* transporter = MakeActive<CSupplyTransporter>(transporterDefinition, 0, x, y);
		// A fixed heading makes docking start the same way in each test.
		transporter->direction = 0;
		return transporter;
	}

	/** Moves @p unit to cell (@p x, @p y). */
	static void Put(CMovingUnit* unit, i32 x, i32 y)
	{
		unit->RemoveFromMap(1);
		// A failed ASSERT leaves only this helper; the calling test runs on.
		ASSERT_EQ(unit->PlaceAtCell(x, y, 0, 0, 1), 1);
	}

	/** Ticks until idle; answers the states passed, without repeats. */
	static std::vector<i32> RunDocking(CSupplyTransporter* transporter, i32 limit = 600)
	{
		std::vector<i32> states;
		// The limit ends the loop if the machine never gets back to 0. The counter is advanced by
		// hand because StepState is called directly.
		for (i32 tick = 0; tick < limit && transporter->unitState != 0; ++tick)
		{
			++GameTickCounter;
			transporter->StepState();
			// The state before the first tick is not recorded, only what a tick leaves behind. A
			// run from 54 can thus begin with 55, and a final 0 shows that it became idle rather
			// than ran into the limit.
			if (states.empty() || states.back() != transporter->unitState)
			{
				states.push_back(transporter->unitState);
			}
		}
		return states;
	}

	/** Docks @p transporter at home and lets the centre load it. */
	void LoadAtHome(CSupplyTransporter* transporter)
	{
		// The transporter has to stand on its home docking point already; otherwise the command
		// leaves it in state 0 and the next check fails. Loading and refunding both pass through
		// 55 and 57, without the states 58 to 60 of a delivery.
		transporter->StartCommand23();
		ASSERT_EQ(transporter->unitState, 54);
		EXPECT_EQ(transporter->IsLoadingSupply(), 1);
		EXPECT_EQ(RunDocking(transporter), (std::vector<i32>{55, 57, 0}));
	}

	i32 ammo = -1;
	i32 gun = -1;
	i32 transporterDefinition = -1;
	CBuilding* centre = nullptr;
	CActive* target = nullptr;
	CWeapon* weapon = nullptr;
};
} // namespace

TEST_F(CSupplyTransporterTest, AFullTripRefundsWhatDidNotFit)
{
	CSupplyTransporter* transporter = Transporter(39, 40);
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	EXPECT_EQ(transporter->GetHomeX(), 39) << "the free cell beside the centre nearest to the transporter";
	EXPECT_EQ(transporter->GetHomeY(), 40);
	// The centre lies one cell towards larger x, from 39 to 40, which is heading 64.
	EXPECT_EQ(transporter->homeDockHeading, 64) << "facing the centre";
	// The need has to be planned before the transporter docks: loading turns it into the single
	// order checked below.
	ASSERT_GE(centre->FindSupplyTarget(target, 0, 1), 0);

	LoadAtHome(transporter);
	// The whole load is paid for when it is taken on: 30 rounds at 2 make 60, leaving 940.
	EXPECT_EQ(levelPlayers[0]->money, 1000 - 30 * RoundPrice);
	ASSERT_EQ(transporter->orders.size(), 1u);
	EXPECT_EQ(transporter->load, 30);
	EXPECT_EQ(transporter->HasSupplyTargets(), 1);
	EXPECT_EQ(transporter->GetSupplyTarget(), target);
	EXPECT_EQ(transporter->IsSupplyTargetValid(), 1);

	// Meanwhile the gun got 27 rounds elsewhere: 3 of the 30 fit.
	weapon->ammoCount = 97;
	// The call answers the x of the free cell beside the target at (50, 40); the y comes from a
	// getter of its own.
	EXPECT_EQ(transporter->FindSupplyTargetPoint(), 49);
	EXPECT_EQ(transporter->GetSupplyTargetPointY(), 40);
	Put(transporter, 49, 40);
	EXPECT_EQ(transporter->NextSupplyTarget(), 1) << "can dock at the target";
	transporter->StartCommand24();
	ASSERT_EQ(transporter->unitState, 54);
	EXPECT_EQ(transporter->IsDeliveringSupply(), 1);
	// State 59 is the hand-over and 60 closes the animation again, so the rounds have changed
	// hands before the transporter becomes idle.
	EXPECT_EQ(RunDocking(transporter), (std::vector<i32>{55, 58, 59, 60, 0}));
	EXPECT_EQ(weapon->ammoCount, 100);
	EXPECT_EQ(transporter->IsSupplyTargetGone(), 1);
	ASSERT_EQ(transporter->orders[0].deliveries.size(), 1u);
	// What did not fit stays in the order as the count to refund: 30 loaded less 3 taken is 27.
	// The target itself is already let go.
	EXPECT_EQ(transporter->orders[0].deliveries[0].count, 27);
	EXPECT_EQ(transporter->DeliverSupply(), 0) << "no further target";
	EXPECT_EQ(transporter->HasSupplyTargets(), 0);

	// Back home the 27 rounds are refunded; nothing is left to plan.
	Put(transporter, 39, 40);
	LoadAtHome(transporter);
	// The refund is 27 times 2, or 54, so the account goes from 940 to 994: only the 3 delivered
	// rounds were paid for in the end.
	EXPECT_EQ(levelPlayers[0]->money, 1000 - 3 * RoundPrice);
	EXPECT_TRUE(transporter->orders.empty());
	EXPECT_EQ(transporter->load, 0);
}

TEST_F(CSupplyTransporterTest, DockingCodesAwayFromTheirPointsLeaveItIdle)
{
	// Ten cells from the centre on both axes, so it does not stand on the docking point that
	// SetSupplyTarget works out later.
	CSupplyTransporter* transporter = Transporter(30, 30);
	transporter->StartCommand23();
	EXPECT_EQ(transporter->unitState, 0) << "no home";
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	transporter->StartCommand23();
	EXPECT_EQ(transporter->unitState, 0) << "away from the docking point";
	EXPECT_EQ(transporter->dockMode, CSupplyTransporter::eDockNone);
	transporter->StartCommand24();
	EXPECT_EQ(transporter->unitState, 0) << "no order";
	// A home of another player, or no supply centre, is refused.
	CSupplyTransporter* foreign = MakeActive<CSupplyTransporter>(transporterDefinition, 1, 32, 30);
	EXPECT_EQ(foreign->SetSupplyTarget(centre), 0);
	EXPECT_EQ(transporter->SetSupplyTarget(target), 0);
	// A refused call must leave the home set earlier as it was.
	EXPECT_EQ(transporter->GetHomeBuilding(), centre);
}

TEST_F(CSupplyTransporterTest, AMoveOrderDuringTheHandOverClosesFirstAndDeliversNothing)
{
	CSupplyTransporter* transporter = Transporter(39, 40);
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	ASSERT_GE(centre->FindSupplyTarget(target, 0, 1), 0);
	LoadAtHome(transporter);
	Put(transporter, 49, 40);
	transporter->StartCommand24();
	// Stepping stops as soon as 59 is entered, so the move order arrives before any round has
	// passed.
	while (transporter->unitState != 59)
	{
		++GameTickCounter;
		transporter->StepState();
	}
	// The order is held instead of run at once: the state goes to 60 and the command stays pending
	// until closing is over.
	transporter->StartCommand2(45, 45, 0);
	EXPECT_EQ(transporter->unitState, 60);
	EXPECT_EQ(transporter->HasUnitCommand(), 1);
	for (i32 tick = 0; tick < 20 && transporter->unitState == 60; ++tick)
	{
		++GameTickCounter;
		transporter->StepState();
	}
	EXPECT_EQ(transporter->HasUnitCommand(), 0) << "the move runs once the animation has closed";
	EXPECT_EQ(weapon->ammoCount, 70);
	// The gun still lacks its 30 rounds, so the order keeps its target.
	EXPECT_EQ(transporter->IsSupplyTargetGone(), 0);
}

TEST_F(CSupplyTransporterTest, TheRouteTakesTheNearestTargetNextAndKeepsTiesInOrder)
{
	CSupplyTransporter* transporter = Transporter(10, 10);
	const struct
	{
		i32 x, y;
	} cells[] = {{30, 10}, {14, 10}, {10, 14}, {20, 10}};
	// Seen from (10, 10) the targets are 20, 4, 4 and 10 cells away in the order they are added,
	// so the route has to differ from that order.
	for (const auto& cell : cells)
	{
		CActive* unit = MakeActive<CActive>(unitDefinition, 0, cell.x, cell.y);
		CSupplyOrder order;
		// Reset takes over a reference, so one is added for it; otherwise the order would later
		// release one that belongs to another holder.
		unit->AddRef();
		order.target.Reset(unit);
		i32 freeCapacity = 0;
		ASSERT_EQ(transporter->AddOrder(order, 10, freeCapacity), 1);
	}
	i32 freeCapacity = 0;
	// Four orders of 10 leave 460 of the 500, so 461 is one too many. The refused call still
	// reports the free capacity.
	EXPECT_EQ(transporter->AddOrder(CSupplyOrder{}, 461, freeCapacity), 0);
	EXPECT_EQ(freeCapacity, 460);
	transporter->StartRoute();
	std::vector<i32> route;
	for (const CSupplyOrder& order : transporter->orders)
	{
		// Positions count 256 to a cell, so the shift gives the cell. Both coordinates are packed
		// into one number: (14, 10) becomes 1410.
		route.push_back((order.target->position.x >> 8) * 100 + (order.target->position.y >> 8));
	}
	EXPECT_EQ(route, (std::vector<i32>{1410, 1014, 2010, 3010})) << "(14, 10) and (10, 14) tie: the earlier first";
	EXPECT_EQ(transporter->currentOrder, 0);
	EXPECT_EQ(transporter->boundObject, transporter->orders[0].target.Get());
}

// The original and a copy read back from the archive are run from the same tick, and must pass the
// same states and fill the gun alike.
TEST_F(CSupplyTransporterTest, SavedDuringTheHandOverTheTripEndsAsAnUninterruptedOne)
{
	CSupplyTransporter* transporter = Transporter(39, 40);
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	ASSERT_GE(centre->FindSupplyTarget(target, 0, 1), 0);
	LoadAtHome(transporter);
	Put(transporter, 49, 40);
	transporter->StartCommand24();
	while (transporter->unitState != 59)
	{
		++GameTickCounter;
		transporter->StepState();
	}
	// Writing the transporter also writes the centre and the target it refers to, so all three are
	// parted from their level player for the write and given it back afterwards.
	for (CActive* object : {static_cast<CActive*>(transporter), static_cast<CActive*>(centre), target})
	{
		object->SetLevelPlayer(nullptr);
	}
	SSupplyTripBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(transporter);
		ASSERT_EQ(archive.Close(), 1);
	}
	for (CActive* object : {static_cast<CActive*>(transporter), static_cast<CActive*>(centre), target})
	{
		object->SetLevelPlayer(levelPlayers[0]);
	}
	// The counter is set back to this value before the copy runs, so that both runs start at the
	// same tick.
	const u32 savedAt = GameTickCounter;
	const std::vector<i32> original = RunDocking(transporter);
	ASSERT_EQ(weapon->ammoCount, 100);

	// The copy stands on the same cell, so the original leaves the map first.
	transporter->RemoveFromMap(1);
	GameTickCounter = savedAt;
	CSupplyTransporter* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	// Handed to the fixture's list so that TearDown removes it with the others.
	objects.push_back(loaded);
	ASSERT_NE(loaded->home.Get(), nullptr);
	ASSERT_EQ(loaded->orders.size(), 1u);
	CWorldObject* loadedTarget = loaded->orders[0].target.Get();
	ASSERT_TRUE(IsOfClass(loadedTarget, 0x101));
	loadedTarget->AddRef(); // the order lets go of it when it is served
	objects.push_back(static_cast<CActive*>(loadedTarget));
	// The level player was not saved, so the copies get it back by hand before they are stepped.
	loaded->SetLevelPlayer(levelPlayers[0]);
	static_cast<CActive*>(loadedTarget)->SetLevelPlayer(levelPlayers[0]);
	ASSERT_EQ(loaded->orders[0].deliveries.size(), 1u);
	EXPECT_EQ(loaded->orders[0].deliveries[0].recordId, ammo);
	EXPECT_EQ(loaded->unitState, 59);
	EXPECT_EQ(RunDocking(loaded), original);
	CWorldObject* loadedGun = loadedTarget->GetPart(0);
	ASSERT_TRUE(IsOfClass(loadedGun, 0x102));
	EXPECT_EQ(static_cast<CWeapon*>(loadedGun)->maxAmmo, 100) << "the capacity comes back with the definition";
	EXPECT_EQ(static_cast<CWeapon*>(loadedGun)->ammoCount, 100);
	EXPECT_EQ(loaded->IsSupplyTargetGone(), 1);
}

TEST_F(CSupplyTransporterTest, DockingPointsInTheTunnelsCarryTheirLevel)
{
	for (i32 y = 66; y < 75; ++y)
	{
		for (i32 x = 66; x < 75; ++x)
		{
			// The bit is added to the cell word, leaving the other bits alone. The opened square
			// runs from 66 to 74 on both axes and holds the centre, the target and the docking
			// cells.
			CellWords[CellIndex(x, y)] |= CellTunnelOpen;
		}
	}
	CBuilding* tunnelCentre = MakeActive<CBuilding>(centre->definitionId, 0, 70, 70, 1, false);
	(void)tunnelCentre->PlaceAtCell(70, 70, 1, 64, 1);
	tunnelCentre->working = 1;
	CActive* tunnelTarget = MakeActive<CActive>(unitDefinition, 0, 72, 72, 1);
	ASSERT_EQ(tunnelTarget->Level(), 1);
	CSupplyTransporter* transporter = MakeActive<CSupplyTransporter>(transporterDefinition, 0, 69, 70, 1);
	ASSERT_EQ(transporter->Level(), 1);
	ASSERT_EQ(transporter->SetSupplyTarget(tunnelCentre), 1);
	EXPECT_EQ(transporter->GetHomeX(), 69);
	EXPECT_EQ(transporter->GetHomeZ(), 1);
	// The level sits above the low 13 bits: 8192 for level 1 plus a height of 2048 gives 10240.
	EXPECT_EQ(transporter->homeDock.z, (1 << 13) + 2048);
	transporter->StartCommand23();
	EXPECT_EQ(transporter->unitState, 54) << "standing on its docking point in the tunnels, it docks";
	EXPECT_EQ(transporter->dockMode, CSupplyTransporter::eDockHome);

	CSupplyOrder order;
	tunnelTarget->AddRef();
	order.target.Reset(tunnelTarget);
	i32 freeCapacity = 0;
	ASSERT_EQ(transporter->AddOrder(order, 1, freeCapacity), 1);
	transporter->StartRoute();
	EXPECT_EQ(transporter->FindSupplyTargetPoint(), 71);
	EXPECT_EQ(transporter->GetSupplyTargetPointZ(), 1);
}

TEST_F(CSupplyTransporterTest, ACentreThatGoesAwayLetsItsTransportersGo)
{
	CSupplyTransporter* transporter = Transporter(39, 40);
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	// Leaving the map is enough to clear the home of a transporter bound to it, although the test
	// still holds the centre's pointer.
	centre->RemoveFromMap(0);
	EXPECT_EQ(transporter->GetHomeBuilding(), nullptr);
	transporter->StartCommand23();
	EXPECT_EQ(transporter->unitState, 0) << "no home to dock at";
}

// Guards the fault where a silo's missile stayed on the transporter and was refunded: the hand-over loads it into the
// silo, which is then ready with it.
TEST_F(CSupplyTransporterTest, ASiloTakesItsMissileAtTheHandOver)
{
	i32 values[82] = {};
	values[0] = 0x10101;
	values[7] = values[9] = values[11] = values[13] = -1;
	values[14] = values[17] = values[18] = 100;
	values[21] = 3;
	values[23] = values[25] = -1;
	for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
	{
		values[reference] = -1;
	}
	values[CBuilding::eWordFoundationTerrain] = -1;
	values[CBuilding::eWordBuildingKind] = 20;
	// Shares the one-cell model of the supply centre.
	const i32 siloDefinition = ParameterDatabase.AddRecord(0x6a, "SupplySilo", values, 82, "SupplyDepot");
	i32 missileWords[40] = {};
	const i32 missile = ParameterDatabase.AddRecord(0x6b, "SupplyMissile", missileWords, 40, "");
	CBuilding* silo = MakeActive<CBuilding>(siloDefinition, 0, 50, 44, 0, false);
	(void)silo->PlaceAtCell(50, 44, 0, 64, 1);
	ASSERT_EQ(silo->buildingKind, 20);

	CSupplyTransporter* transporter = Transporter(49, 44);
	ASSERT_EQ(transporter->SetSupplyTarget(centre), 1);
	CSupplyOrder order;
	silo->AddRef();
	order.target.Reset(silo);
	order.deliveries.push_back(CSupplyDelivery{-1, missile, 1});
	// The order goes in directly, past AddOrder and StartRoute, so the current order has to be set
	// by hand below.
	transporter->orders.push_back(std::move(order));
	transporter->currentOrder = 0;
	ASSERT_EQ(transporter->NextSupplyTarget(), 1) << "can dock at the silo";
	transporter->StartCommand24();
	ASSERT_EQ(transporter->unitState, 54);
	(void)RunDocking(transporter);
	EXPECT_EQ(silo->missileDefinition, missile);
	EXPECT_EQ(silo->workState, 10) << "ready to launch";
	// The served order may be gone or may remain without deliveries; either way a later visit home
	// finds no missile to pay back.
	EXPECT_TRUE(transporter->orders.empty() || transporter->orders[0].deliveries.empty()) << "nothing to refund";
}
