/*
 * Checks what a building does with the commands handed to StartCommand: which it answers, and
 * which fields of the building and its owner they change. Each test places its buildings with
 * Building(), sends orders through Give() and reads the resulting state straight from the objects.
 * Several tests run a table of cases over the same buildings, so each case first writes the state
 * it depends on. The tick rate and TerrainKind are globals shared with other tests, which is why
 * the fixture sets them back.
 */
#include "BuildingFixture.h"
#include "app/GameThread.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/Command.h"

// Pins the tick rate at 20 and the owner's money at 0, so that durations and sums can be compared
// as exact numbers.
class CBuildingCommandsTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		// This has to run first, because it creates the levelPlayer whose money is set below.
		CBuildingWorldTest::SetUp();
		savedTickRate = GetTickRate();
		SetTickRate(20);
		levelPlayer->money = 0;
	}
	void TearDown() override
	{
		// Both globals outlive the test. TearDown also runs after a failed ASSERT, so they are put
		// back on that way out too.
		SetTickRate(savedTickRate);
		TerrainKind = 0;
		CBuildingWorldTest::TearDown();
	}

	/** A building of kind @p kind placed at a free cell. */
	CBuilding* Building(i32 kind)
	{
		// Each call takes a new table number and moves two cells east: the first building gets
		// table 2 and x = 4, the second table 3 and x = 6. One-cell buildings therefore never
		// overlap, and 30 of them fit on the 64-cell level.
		const i32 id =
			Define(static_cast<u16>(2 + nextTable), ("Kind" + std::to_string(nextTable)).c_str(), kind, "One");
		CBuilding* building = Place(id, 4 + 2 * nextTable, 10);
		++nextTable;
		return building;
	}
	/** Gives @p building a command of @p kind with parameter byte @p p0 (and the cell bytes @p p1, @p p2). */
	static i32 Give(CBuilding* building, u16 kind, u8 p0 = 0, CWorldObject* target = nullptr, u8 p1 = 0, u8 p2 = 0)
	{
		// The creating reference is given up after StartCommand returns, so the answer is kept in
		// a local and the command is not touched again.
		CCommand* command = new CCommand(kind);
		command->cellX = p0;
		command->cellY = p1;
		command->cellLayer = p2;
		command->SetTarget(target);
		const i32 answer = building->StartCommand(command);
		command->Release();
		return answer;
	}

	u32 savedTickRate = 20;
	i32 nextTable = 0;
};

TEST_F(CBuildingCommandsTest, BuildingKindsAnswerOneEvenWhenNothingHappens)
{
	CBuilding* post = Building(3);
	// An answer of 1 means that the command was recognised, not that it had an effect. All of them
	// go to one building in this order, so later ones meet whatever state the earlier ones left.
	const u16 kinds[] = {8,   9,   26,  44,  248, 249, 250, 251, 252, 253, 254, 255, 256,
						 257, 258, 259, 260, 261, 262, 267, 268, 269, 270, 271, 272};
	for (u16 kind : kinds)
	{
		SCOPED_TRACE(kind);
		EXPECT_EQ(Give(post, kind), 1);
	}
	EXPECT_EQ(post->supplyMode, 2) << "a supply setting on another kind changes nothing";
	EXPECT_EQ(Give(post, 42), 0) << "not a building command";
	EXPECT_EQ(Give(post, 273), 0);

	// Copied at this point because the commands above may have changed the flags; the comparison
	// is with their current value, not with zero.
	const u8 destruction = post->destructionFlags;
	// Clearing the flag by hand imitates a dead building. It is set again at the end, before the
	// fixture takes the building down.
	post->flags &= ~CWorldObject::eFlagInitialised;
	EXPECT_EQ(Give(post, 259), 0) << "a building that has just died takes no command";
	EXPECT_EQ(post->destructionFlags, destruction);
	post->flags |= CWorldObject::eFlagInitialised;
}

TEST_F(CBuildingCommandsTest, AutodestructionStartsCancelsAndKeepsALowerCountdown)
{
	CBuilding* post = Building(3);
	ASSERT_EQ(Give(post, CBuilding::eCommandAutodestruction), 1);
	EXPECT_TRUE(post->destructionFlags & CBuilding::eAutodestruction);
	EXPECT_EQ(post->destructionTicks, 200) << "ten seconds at 20 ticks a second";
	(void)Give(post, CBuilding::eCommandAutodestruction);
	// The same command works as a switch: the second one clears the flag and parks the countdown
	// at 32767, far above the 200 of a fresh start.
	EXPECT_FALSE(post->destructionFlags & CBuilding::eAutodestruction);
	EXPECT_EQ(post->destructionTicks, 32767);
	// Starting behaves like taking the smaller value: from 32767 the countdown became 200, while
	// from 120 it has to stay 120.
	post->destructionTicks = 120;
	(void)Give(post, CBuilding::eCommandAutodestruction);
	EXPECT_EQ(post->destructionTicks, 120) << "a countdown already below ten seconds is kept";
}

TEST_F(CBuildingCommandsTest, SettingCommandsStepOrSet)
{
	CBuilding* centre = Building(8);
	CBuilding* factory = Building(5);
	struct SCase
	{
		const char* what;
		CBuilding* building;
		u16 kind;
		u8 p0;
		// A pointer to member lets one table check different fields on different buildings.
		u8 CBuilding::*field;
		u8 before, after;
	};
	// A parameter of 255 steps from the present value, so supply mode goes 2, 0, 1 and production
	// mode flips between 1 and 0.
	const SCase cases[] = {
		{"supply mode steps quick to slow", centre, CBuilding::eCommandSupplyMode, 255, &CBuilding::supplyMode, 2, 0},
		{"supply mode steps slow to average", centre, CBuilding::eCommandSupplyMode, 255, &CBuilding::supplyMode, 0, 1},
		{"any other value sets slow", centre, CBuilding::eCommandSupplyMode, 1, &CBuilding::supplyMode, 2, 0},
		{"continuous production with 255 ends", factory, CBuilding::eCommandProductionMode, 255,
		 &CBuilding::productionMode, 1, 0},
		{"continuous production with 3 ends", factory, CBuilding::eCommandProductionMode, 3, &CBuilding::productionMode,
		 1, 0},
		{"normal production with 255 turns continuous", factory, CBuilding::eCommandProductionMode, 255,
		 &CBuilding::productionMode, 0, 1},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		c.building->*c.field = c.before;
		// Cleared for each case, so that finding it set afterwards proves that this very command
		// raised it.
		c.building->flags &= ~CWorldObject::eFlagCommandsChanged;
		ASSERT_EQ(Give(c.building, c.kind, c.p0), 1);
		EXPECT_EQ(c.building->*c.field, c.after);
		EXPECT_TRUE(c.building->flags & CWorldObject::eFlagCommandsChanged);
	}

	CBuilding* post = Building(3);
	// The modes expected after each of four steps. They run in a ring of three, 0 to 1 to 2 and
	// back to 0, starting from mode 0.
	const u8 steps[] = {1, 2, 0, 1};
	for (u8 mode : steps)
	{
		(void)Give(post, CBuilding::eCommandLight, 255);
		EXPECT_EQ(post->GetLightMode(), mode);
	}
	(void)Give(post, CBuilding::eCommandLight, 0);
	(void)Give(post, CBuilding::eCommandLight, 1);
	// The loop left mode 1, so a 0 is sent first; the 1 read here then has to come from the last
	// command.
	EXPECT_EQ(post->GetLightMode(), 1) << "another value sets the mode";
}

TEST_F(CBuildingCommandsTest, MoneyTransfersNeverTakeMoreThanTheOwnerHas)
{
	CBuilding* base = Building(11);
	CBuilding* station = Building(28);
	struct SCase
	{
		const char* what;
		CBuilding* building;
		u16 kind;
		// The state written before the command: the owner's money and sendingToBase, then the
		// building's stock and resourcesSent.
		i32 money, sending, stock, sent;
		i32 moneyAfter, stockAfter;
	};
	// Money plus stock is the same before and after in every row. To the base goes at most 2000,
	// so 9000 splits into 7000 and 2000. From the station comes the stock not yet sent, at most
	// 5000: 6000 - 2500 = 3500 moves and 2500 stays, while 9000 - 0 is cut to 5000 and leaves
	// 4000.
	const SCase cases[] = {
		{"to the base: all of 1500", base, CBuilding::eCommandMoneyToBase, 1500, 1, 0, 0, 0, 1500},
		{"to the base: 2000 of 9000", base, CBuilding::eCommandMoneyToBase, 9000, 1, 0, 0, 7000, 2000},
		{"to the base: nothing of 0", base, CBuilding::eCommandMoneyToBase, 0, 1, 0, 0, 0, 0},
		{"to the base: a debt moves nothing", base, CBuilding::eCommandMoneyToBase, -300, 1, 0, 0, -300, 0},
		{"to the base: sending switched off", base, CBuilding::eCommandMoneyToBase, 1500, 0, 0, 0, 1500, 0},
		{"to the station: 5000 of 9000", station, CBuilding::eCommandMoneyToStation, 9000, 1, 0, 0, 4000, 5000},
		{"from the station: 3500 not yet sent", station, CBuilding::eCommandMoneyFromStation, 0, 1, 6000, 2500, 3500,
		 2500},
		{"from the station: at most 5000", station, CBuilding::eCommandMoneyFromStation, 0, 1, 9000, 0, 5000, 4000},
		{"from the station: all sent already", station, CBuilding::eCommandMoneyFromStation, 10, 1, 2000, 2000, 10,
		 2000},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// All four values are written each time, because the transfer of the case before has
		// changed money and stock.
		levelPlayer->money = c.money;
		levelPlayer->sendingToBase = c.sending;
		c.building->stock = c.stock;
		c.building->resourcesSent = c.sent;
		ASSERT_EQ(Give(c.building, c.kind), 1);
		EXPECT_EQ(levelPlayer->money, c.moneyAfter);
		EXPECT_EQ(c.building->stock, c.stockAfter);
	}
}

TEST_F(CBuildingCommandsTest, TeleportDestinationNeedsAnotherAlliedTeleport)
{
	// The refused orders come first and the accepted one last: once a link is set, the null checks
	// could no longer tell a refusal from an older link.
	CBuilding* teleport = Building(16);
	CBuilding* other = Building(16);
	CBuilding* post = Building(3);
	(void)Give(teleport, CBuilding::eCommandTeleportDestination, 0, post);
	EXPECT_EQ(teleport->GetLinkedBuilding(), nullptr) << "not a teleport";
	(void)Give(teleport, CBuilding::eCommandTeleportDestination, 0, teleport);
	EXPECT_EQ(teleport->GetLinkedBuilding(), nullptr) << "itself";
	// With an empty mask even the owner's own bit is missing, so a teleport of the same owner is
	// refused until the bit is put back.
	levelPlayer->visionMask = 0;
	(void)Give(teleport, CBuilding::eCommandTeleportDestination, 0, other);
	EXPECT_EQ(teleport->GetLinkedBuilding(), nullptr) << "an owner outside the allies' mask";
	levelPlayer->visionMask = levelPlayer->ownBit;
	(void)Give(teleport, CBuilding::eCommandTeleportDestination, 0, other);
	EXPECT_EQ(teleport->GetLinkedBuilding(), other);
}

TEST_F(CBuildingCommandsTest, WeatherOrdersNeedTerrainAndCharge)
{
	CBuilding* control = Building(24);
	TerrainKind = 1;
	struct SCase
	{
		const char* what;
		u16 kind;
		i32 state, charge, terrain;
		bool accepted;
	};
	// In state 36 rain needs 9000 ticks of charge, and 8999 is refused. State 37 counts as fully
	// charged whatever the ticks say, so the storm passes there with 0 but not in state 36 with
	// 20000. State 38 takes no order.
	const SCase cases[] = {
		{"rain one tick short", 262, 36, 8999, 1, false},
		{"rain charged", 262, 36, 9000, 1, true},
		{"snow on rain terrain", 263, 37, 9000, 1, false},
		{"snow on snow terrain", 263, 36, 9500, 0, true},
		{"storm needs a full charge", 264, 36, 20000, 1, false},
		{"storm fully charged", 264, 37, 0, 1, true},
		{"wind anywhere", 266, 36, 9000, 4, true},
		{"clear sky without weather", 267, 37, 0, 1, false},
		{"a weather order on another state", 262, 38, 9000, 1, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		TerrainKind = c.terrain;
		control->workState = c.state;
		control->workTicks = c.charge;
		// The value 255 is none of the weather numbers expected here, so finding it again shows
		// that a refused order wrote nothing.
		control->weatherSettings[2] = 255;
		// A refused order is answered with 1 as well, so acceptance can only be read from the
		// building's state.
		ASSERT_EQ(Give(control, c.kind, 12, nullptr, 13), 1);
		if (c.accepted)
		{
			EXPECT_EQ(control->workState, 38);
			EXPECT_EQ(control->workTicks, 0) << "the charge starts again";
			EXPECT_EQ(control->weatherSettings[0], 12);
			EXPECT_EQ(control->weatherSettings[1], 13);
			// The weather number is the command kind less 262: rain 262 gives 0, wind 266 gives 4,
			// and clearing the sky, 267, gives the 5 checked further down.
			EXPECT_EQ(control->weatherSettings[2], c.kind - 262);
		}
		else
		{
			EXPECT_EQ(control->workState, c.state);
			EXPECT_EQ(control->workTicks, c.charge);
			EXPECT_EQ(control->weatherSettings[2], 255);
		}
	}

	// Clearing the sky takes weather over the chosen cell, not just somewhere on the level.
	(void)level->Rain(40, 40, 8, 10, 100, 10, 5);
	TerrainKind = 1;
	// The last case left state 38, in which orders are refused. The refused order below keeps 37,
	// so the second one needs no new set-up.
	control->workState = 37;
	control->weatherSettings[2] = 255;
	(void)Give(control, 267, 12, nullptr, 13);
	EXPECT_EQ(control->workState, 37) << "the rain is far from cell (12, 13)";
	(void)Give(control, 267, 41, nullptr, 39);
	EXPECT_EQ(control->workState, 38) << "cell (41, 39) lies under the rain";
	EXPECT_EQ(control->weatherSettings[2], 5);
}

TEST_F(CBuildingCommandsTest, PowerSwitchAndDestination)
{
	CBuilding* factory = Building(5);
	CBuilding* post = Building(3);
	(void)Give(factory, CBuilding::eCommandPower, 0);
	EXPECT_EQ(factory->switchedOn, 0);
	(void)Give(factory, CBuilding::eCommandPower, 255);
	EXPECT_EQ(factory->switchedOn, 1);
	(void)Give(factory, CBuilding::eCommandPower, 255);
	EXPECT_EQ(factory->switchedOn, 0) << "255 on a building switched on switches it off";

	(void)Give(factory, CBuilding::eCommandDestination, 20, nullptr, 21, 1);
	EXPECT_EQ(factory->destinationPoint.x, 20);
	EXPECT_EQ(factory->destinationPoint.y, 21);
	EXPECT_EQ(factory->destinationPoint.z, 1);
	(void)Give(post, CBuilding::eCommandDestination, 20, nullptr, 21, 1);
	// The order carried x = 20, so a 0 here means that it was ignored.
	EXPECT_EQ(post->destinationPoint.x, 0) << "a kind without a destination keeps none";
}

TEST_F(CBuildingCommandsTest, AttackOrdersReachEveryWeaponAndMissilesOnlyTheFirstLaser)
{
	i32 words[40] = {};
	words[0] = 0x102;
	words[7] = words[11] = words[13] = -1;
	const i32 gunDefinition = ParameterDatabase.AddRecord(40, "CommandGun", words, 40, "One");
	CBuilding* tower = Building(3);
	CBuilding* enemy = Building(3);
	CWeapon* weapons[3] = {};
	const i32 kinds[3] = {1, 2, 2}; // a gun, then two anti-missile lasers
	for (i32 i = 0; i < 3; ++i)
	{
		weapons[i] = static_cast<CWeapon*>(CWorldObject::CreateObjectForDefinition(gunDefinition));
		ASSERT_NE(weapons[i], nullptr);
		// One definition serves all three weapons; the kind written here is what makes them a gun
		// or a laser. The test does not release them itself but leaves them to the tower's parts.
		weapons[i]->kind = kinds[i];
		tower->parts[i] = weapons[i];
	}
	ASSERT_EQ(Give(tower, CBuilding::eCommandAttack, 0, enemy), 1);
	EXPECT_EQ(weapons[0]->target, enemy);
	EXPECT_EQ(weapons[1]->target, nullptr) << "anti-missile lasers take no orders";

	// The enemy building stands in for a missile. The parts are told apart by kind: the gun at 0
	// is passed over, the laser at 1 takes the target and the one at 2 is left alone.
	WarnWeaponsOfMissile(tower, enemy);
	EXPECT_EQ(weapons[1]->target, enemy);
	EXPECT_EQ(weapons[2]->target, nullptr) << "only the first laser is told";

	// A ballistic rocket at the start of its dive warns the missile defences (building kind 17) around its target;
	// their first laser takes it. Buildings of other kinds are not warned.
	i32 ammo[36] = {};
	ammo[0] = 0x10401;
	ammo[7] = ammo[11] = ammo[13] = -1;
	ammo[CMissile::eWordTrail] = -1;
	ammo[CMissile::eWordImpactExplosion] = -1;
	ammo[CWeapon::eAmmoWordShownRocket] = -1;
	ammo[CMissile::eWordFlightType] = 7;
	ammo[CMissile::eWordSpeed] = 64;
	ammo[CMissile::eWordRange] = 1536;
	const i32 rocketDefinition = ParameterDatabase.AddRecord(0x51, "CommandRocket", ammo, 36, "One");
	// The third building stands at (8, 10), four cells from the tower at (4, 10).
	CBuilding* defence = Building(17);
	CWeapon* laser = static_cast<CWeapon*>(CWorldObject::CreateObjectForDefinition(gunDefinition));
	ASSERT_NE(laser, nullptr);
	laser->kind = 2;
	defence->parts[0] = laser;
	CMissile* rocket = dynamic_cast<CMissile*>(CWorldObject::CreateObjectForDefinition(rocketDefinition));
	ASSERT_NE(rocket, nullptr);
	// This rectangle is a global. The checks after the change are EXPECTs, which do not leave the
	// test, so the line that restores it is reached.
	const CCellRect savedRect = CurrentLevelRect;
	CurrentLevelRect = CCellRect{0, 0, 64, 64};
	// The warning above left this laser aimed at the enemy; without clearing it, the null check
	// below would fail.
	weapons[1]->SetTarget(nullptr, -1);
	rocket->Launch(0, 0, nullptr, 0, 0);
	rocket->SetTargetPoint(defence->position);
	rocket->WarnDefences();
	EXPECT_EQ(laser->target, rocket);
	EXPECT_EQ(weapons[1]->target, nullptr) << "the tower is no missile defence";
	// The laser lets go of the rocket before the test releases it. The rocket is not in the
	// fixture's object list, so the test gives up its reference itself.
	laser->SetTarget(nullptr, -1);
	CurrentLevelRect = savedRect;
	rocket->Release();
}
