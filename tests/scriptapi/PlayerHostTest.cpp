// The player type's host functions on the test world's level players: money and statistics, numbers, script data
// and units, start points and fog, counting and handing over the objects of a player's level, alliances.
#include "HostApiFixture.h"
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "level/RegionGraph.h"
#include "objects/PassiveObject.h"
#include "script/ScriptClass.h"
#include "scriptapi/PlayerHostFunctions.h"
#include "units/MovingUnit.h"
#include "units/Sapper.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"

namespace
{
// Adds four mover definitions to the host API fixture, which the tests turn into units with
// MakeActive. They differ in just two values, class id and chassis, because the counting functions
// sort units by those.
class CPlayerHostTest : public CHostApiTest
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first because DefineMover registers through the Define it
		// inherits.
		CHostApiTest::SetUp();
		tankDefinition = DefineMover("Tank", 0xc00101, 0);
		flyerDefinition = DefineMover("Drone", 0xc00101, 3);
		oddDefinition = DefineMover("Crawler", 0xc00101, 6);
		sapperDefinition = DefineMover("Sapper", 0x8c00101, 0);
	}

	// Registers a mover in section 0x61 and returns its definition id. The chassis number sits
	// above the three lowest bits of the field, so chassis 3 is stored as 24 and chassis 6 as 48.
	i32 DefineMover(const char* name, u32 classId, i32 chassis)
	{
		CActiveDefinition d;
		d.classId = classId;
		d.chassis = chassis << 3;
		return Define(name, d, 0x61);
	}

	// Definition ids, -1 until SetUp has registered the movers.
	i32 tankDefinition = -1;
	i32 flyerDefinition = -1;
	i32 oddDefinition = -1;
	i32 sapperDefinition = -1;
};
} // namespace

// Follows one player's money through adding and setting. Adding 250 to the initial 1000 gives
// 1250, then setting replaces the sum with -40. The income total takes the value that was set, not
// the change it caused, so it ends at 250 - 40 = 210.
TEST_F(CPlayerHostTest, MoneyAndItsStatistics)
{
	CLevelPlayer* two = levelPlayers[2];
	EXPECT_EQ(Call(474, Player(2)).result, 1000u);
	Call(476, Player(2), {250});
	EXPECT_EQ(two->money, 1250);
	Call(475, Player(2), {-40});
	// Results come back as unsigned words, so a negative amount has to be cast before it is
	// compared.
	EXPECT_EQ(Call(474, Player(2)).result, static_cast<u32>(-40));
	EXPECT_EQ(two->statistics.words[0], 250 - 40) << "the income total counts what was set";
	EXPECT_EQ(Call(442, Player(2)).result, static_cast<u32>(210));
	// A value is planted straight into the table to show that function 441 reads word 14, while
	// 442 above read word 0.
	two->statistics.words[14] = 77;
	EXPECT_EQ(Call(441, Player(2)).result, 77u);
	EXPECT_EQ(levelPlayers[1]->money, 1000) << "the other players keep theirs";
}

TEST_F(CPlayerHostTest, NumbersOfThePlayerAndItsOwner)
{
	players[3]->race = 2;
	players[3]->unitsLimit = 900;
	EXPECT_EQ(Call(430, Player(3)).result, 3u);
	// The same player as a mask: 1 << 3 is 8.
	EXPECT_EQ(Call(431, Player(3)).result, 8u);
	EXPECT_EQ(Call(425, Player(3)).result, 2u);
	EXPECT_EQ(Call(436, Player(3)).result, 900u);
	Call(437, Player(3), {1200});
	Call(438, Player(3), {0});
	EXPECT_EQ(players[3]->unitsLimit, 1200);
	EXPECT_EQ(players[3]->unitsLimitOn, 0);
	Call(439, Player(3), {0});
	EXPECT_EQ(levelPlayers[3]->sendingToBase, 0);
	players[3]->AddOrbitTransfer(5000, 1);
	EXPECT_EQ(Call(1003, Player(3)).result, 5000u);
	// A level player without an owner is refused where the owner is needed.
	const u32 three = Player(3);
	// The handle was taken while the owner was still in place, so the calls below differ from the
	// earlier ones only in the missing owner.
	levelPlayers[3]->player = nullptr;
	EXPECT_EQ(Call(425, three).display, Line("GetRace", three, "()"));
	EXPECT_EQ(Call(1003, three).display, Line("GetMoneySentToOrbit", three, "()"));
	EXPECT_EQ(Call(430, three).result, 3u) << "the level player's own number needs no owner";
	// The owner is put back before the fixture is torn down.
	levelPlayers[3]->player = players[3];
}

TEST_F(CPlayerHostTest, ScriptDataAndScriptUnitsCheckTheirIndex)
{
	// The first and the last valid slot. They get different values, 100 and 119, so a write that
	// landed in the wrong slot would show.
	for (i32 index : {0, 19})
	{
		Call(470, Player(1), {index, 100 + index});
		EXPECT_EQ(Call(469, Player(1), {index}).result, static_cast<u32>(100 + index));
	}
	// Outside the 20 slots the functions refuse with their report instead of reaching past the table.
	for (i32 index : {-1, 20, 0x7FFFFFFF})
	{
		const std::string shape = "(" + std::to_string(index) + ")";
		EXPECT_EQ(Call(469, Player(1), {index}).display, Line("GetScriptData", Player(1), shape));
		// The setter's report lists both arguments, for example (-1,5), where the getter's lists
		// the index alone.
		EXPECT_EQ(Call(470, Player(1), {index, 5}).display,
				  Line("SetScriptData", Player(1), "(" + std::to_string(index) + ",5)"));
		EXPECT_EQ(Call(467, Player(1), {index}).display, Line("GetScriptUnit", Player(1), shape));
	}
	// The unit setter does not answer like the data setter: a negative index is reported under the
	// name GetScriptUnit, and index 20 passes silently.
	EXPECT_EQ(Call(468, Player(1), {-1, 0}).display, Line("GetScriptUnit", Player(1), "(-1)"));
	EXPECT_EQ(Call(468, Player(1), {20, 0}).display, "") << "past the slots: ignored without a report";

	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 1, 10, 10);
	CActive* building = MakeActive(unitDefinition, 1, 20, 20);
	Call(468, Player(1), {4, static_cast<i32>(Handle(tank))});
	EXPECT_EQ(Call(467, Player(1), {4}).result, Handle(tank));
	// A refused write leaves the slot as it was, so the tank stays. The same holds for the null
	// handle further down: passing 0 does not empty a slot.
	Call(468, Player(1), {4, static_cast<i32>(Handle(building))});
	EXPECT_EQ(Call(467, Player(1), {4}).result, Handle(tank)) << "only moving units are kept";
	Call(468, Player(1), {4, 0});
	EXPECT_EQ(Call(467, Player(1), {4}).result, Handle(tank));
}

TEST_F(CPlayerHostTest, StartingPointsAreAbsoluteCells)
{
	// A map origin other than zero makes the difference between map-relative and absolute cells
	// visible. With the start point at (5, 7), x is 16 + 5 = 21 and y is 32 + 7 = 39.
	map->x0 = 16;
	map->y0 = 32;
	// Until the start point carries its eSet flag, both coordinates read as -1.
	EXPECT_EQ(Call(452, Player(1)).result, static_cast<u32>(-1));
	EXPECT_EQ(Call(451, Player(1)).result, static_cast<u32>(-1));
	map->description.startPoints[1].x = 5;
	map->description.startPoints[1].y = 7;
	map->description.startPoints[1].flags = CStartPoint::eSet;
	EXPECT_EQ(Call(452, Player(1)).result, 21u);
	EXPECT_EQ(Call(451, Player(1)).result, 39u);
	// A level player without a map gets 0, not the -1 that stands for an unset start point.
	levelPlayers[1]->levelMap = nullptr;
	EXPECT_EQ(Call(452, Player(1)).result, 0u);
	levelPlayers[1]->levelMap = map;
	// The origin goes back to zero, where the other tests expect their cells to be counted from.
	map->x0 = 0;
	map->y0 = 0;
}

TEST_F(CPlayerHostTest, PointsAreLocatedWhereTheFogDoesNotHideThem)
{
	// Each fog word holds one bit per player, and a set bit hides the block: 1 << 1 for player 1,
	// 1 << 2 for player 2. The tunnel words follow the surface words, hence the offset of
	// GridBlockCount.
	FogPlane[BlockIndexOfCell(40, 44)] = 0x0002;                  // surface: hidden from player 1
	FogPlane[GridBlockCount + BlockIndexOfCell(40, 44)] = 0x0004; // tunnels: hidden from player 2
	EXPECT_EQ(Call(449, Player(1), {40, 44}).result, 0u);
	EXPECT_EQ(Call(449, Player(2), {41, 45}).result, 1u);
	// Function 450 takes the level as a third argument, while 449 looks at the surface. Hiding the
	// block from a different player on each level proves that the right plane is read.
	EXPECT_EQ(Call(450, Player(2), {40, 44, 1}).result, 0u);
	EXPECT_EQ(Call(450, Player(1), {40, 44, 1}).result, 1u);
	// Outside the level or on no level: refused with the point.
	for (const auto& point : {std::vector<CHostArgument>{128, 5, 0}, {-1, 5, 0}, {5, 5, 2}})
	{
		const CHostCallResult call = Call(450, Player(1), point);
		EXPECT_EQ(call.result, 0u);
		// Only the function's name is looked for, so the way the report writes its arguments is
		// left open here.
		EXPECT_NE(call.display.find("->IsPointLocated("), std::string::npos);
	}
	// The fog plane is global, so the words changed here are cleared again.
	FogPlane[BlockIndexOfCell(40, 44)] = 0;
	FogPlane[GridBlockCount + BlockIndexOfCell(40, 44)] = 0;
}

TEST_F(CPlayerHostTest, UnitCountsByRoleAndChassis)
{
	MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	MakeActive<CMovingUnit>(tankDefinition, 0, 90, 100);
	MakeActive<CMovingUnit>(flyerDefinition, 0, 30, 30);
	MakeActive<CMovingUnit>(oddDefinition, 0, 31, 30);
	MakeActive<CSapper>(sapperDefinition, 0, 32, 30);
	MakeActive<CMovingUnit>(tankDefinition, 1, 33, 30);
	MakeActive(unitDefinition, 0, 50, 50); // not a moving unit
	// Five movers belong to player 0: two tanks, the drone, the crawler and the sapper. The tank
	// of player 1 and the plain active object are left out.
	EXPECT_EQ(Call(461, Player(0)).result, 5u);
	// A unit is counted when the mask has both its role bit and its chassis bit. For 0x1001 that
	// gives the two tanks: the sapper shares chassis 0 but has role bit 0x100, and the drone is on
	// another chassis. With all bits set, two tanks, the drone and the sapper make 4.
	const struct
	{
		u32 mask;
		u32 count;
	} cases[] = {
		{0x300f, 3},     // combat units of chassis 0..5: the tanks and the drone, not the sapper
		{0x1001, 2},     // unarmed on chassis 0
		{0x1008, 1},     // chassis 3 counts as 0x8
		{0x1002, 0},     // no unit on chassis 1
		{0x0101, 1},     // the sapper
		{0xffffffff, 4}, // chassis 6 is never counted
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(Call(460, Player(0), {static_cast<i32>(c.mask)}).result, c.count) << std::hex << c.mask;
	}
	// The forms that take three integers answer 0 even though player 0 has units on the map.
	EXPECT_EQ(Call(459, Player(0), {1, 2, 3}).result, 0u);
	EXPECT_EQ(Call(456, Player(0), {1, 2, 3}).result, 0u);
}

// A destroyed unit's wreck belongs to nobody, whether it marks its cell or not: once a player's last unit has burnt
// out, the counts that the game type's watch and a mission's destroy goal read answer 0 for it, and no block of the
// map shows it present, though the wreck stands where the unit died.
TEST_F(CPlayerHostTest, AWreckLeftByThePlayersLastUnitHoldsNothingForIt)
{
	for (const i32 passiveType : {0, 0x8000})
	{
		i32 words[24] = {};
		words[0] = 0x201;
		words[7] = words[9] = words[11] = words[13] = -1; // no sounds, effects, explosion or remains of its own
		words[21] = passiveType;
		CActiveDefinition tank;
		tank.classId = 0xc00101;
		// The number goes into both names, giving Wreck0 and Wreck32768, so that the second pass
		// registers records of its own.
		const std::string kind = std::to_string(passiveType);
		tank.remains = ParameterDatabase.AddRecord(0x62, ("Wreck" + kind).c_str(), words, 24, "TestModel");
		CMovingUnit* unit = MakeActive<CMovingUnit>(Define(("BurntTank" + kind).c_str(), tank, 0x61), 0, 40, 40);
		// Exactly one unit at the start of each pass also shows that the unit of the pass before
		// is no longer counted.
		ASSERT_EQ(Call(461, Player(0)).result, 1u);
		const i32 block = BlockIndexOfCell(40, 40);
		// The block has to show the player present first, otherwise the zero expected after the
		// kill would prove nothing.
		ASSERT_GT(BlockPlayerCounts[block][0], 0);

		unit->Kill(0, 0);
		CWorldObject* wreck = nullptr;
		// The block may have no list at all and a list may hold empty entries, so both are tested.
		// The wreck is recognised by its definition id, which is the remains record and not the
		// dead unit's own definition.
		for (i32 i = 0; BlockObjectLists[block] && i < BlockObjectLists[block]->count; ++i)
		{
			CWorldObject* object = (*BlockObjectLists[block])[i];
			if (object && object->definitionId == tank.remains)
			{
				wreck = object;
			}
		}
		ASSERT_NE(wreck, nullptr) << std::hex << passiveType;
		EXPECT_EQ(wreck->GetLevelPlayer(), nullptr);
		EXPECT_EQ(BlockPlayerCounts[block][0], 0);
		EXPECT_EQ(Call(461, Player(0)).result, 0u);
		// All mask bits are set, so no role or chassis filter can be the reason for the zero.
		EXPECT_EQ(Call(460, Player(0), {-1}).result, 0u);
		EXPECT_EQ(Call(458, Player(0)).result, 0u);
		// Both passes use the same cell, so the wreck must be gone before the next unit is placed
		// there.
		wreck->RemoveFromMap(0);
	}
}

// A wreck that marks no cell lets units drive over it; a unit standing there is the cell's target, not the wreck under
// it (the wreck came first in the block's list, so every line of fire met the wreck and no weapon found the unit).
TEST_F(CPlayerHostTest, AUnitStandingOverAWreckIsTheTargetInItsCell)
{
	i32 words[24] = {};
	words[0] = 0x201;
	words[7] = words[9] = words[11] = words[13] = -1;
	// With this value the wreck marks no cell, the second of the two kinds in the test above.
	words[21] = 0x8000;
	CActiveDefinition tank;
	tank.classId = 0xc00101;
	tank.remains = ParameterDatabase.AddRecord(0x62, "FlatWreck", words, 24, "TestModel");
	const i32 tankId = Define("WreckedTank", tank, 0x61);
	MakeActive<CMovingUnit>(tankId, 0, 40, 40)->Kill(0, 0);
	CMapObjectHolder found;
	ASSERT_EQ(FindTargetInCell(40, 40, 0, found), nullptr) << "the wreck marks no cell";
	// The dead tank's entry leaves the block's list, so that the wreck comes before any unit placed later.
	CMapObject* wreck = nullptr;
	// The callback returns false for each object, so the scan runs through the whole block and
	// ends with null. The wreck is picked up on the way through the captured pointer.
	EXPECT_EQ(ScanBlock(40, 40,
						[&wreck](CMapObject& object)
						{
							wreck = IsClassId(object.GetTypeId(), eClassPassiveObject) ? &object : wreck;
							return false;
						}),
			  nullptr);
	ASSERT_NE(wreck, nullptr);
	wreck->singleCell = 1; // as the one-cell model of the sample data's wreck makes it
	// The unit is placed only after the wreck is in the block's list. In the other order the unit
	// would be met first and the test would pass without checking anything.
	CMovingUnit* over = MakeActive<CMovingUnit>(tankId, 1, 40, 40);
	EXPECT_EQ(FindTargetInCell(40, 40, 0, found), over);
	EXPECT_EQ(FindGroundObjectInCell(40, 40, 0, found), over);
}

TEST_F(CPlayerHostTest, HandingObjectsToAnotherPlayer)
{
	// The two units stand near opposite corners of the map, so a handover limited to one region
	// would miss one of them.
	CMovingUnit* mine = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	CMovingUnit* far = MakeActive<CMovingUnit>(tankDefinition, 0, 120, 120);
	CActive* building = MakeActive(unitDefinition, 0, 20, 20);
	CMovingUnit* stranger = MakeActive<CMovingUnit>(tankDefinition, 2, 30, 30);

	CActiveDefinition structure;
	// Unlike the plain active object above, this one has a building's class id and C++ type, which
	// is what function 464 selects by.
	structure.classId = 0x10101;
	CBuilding* depot = MakeActive<CBuilding>(Define("Depot", structure), 0, 24, 20);

	// The three-integer forms do nothing.
	Call(465, Player(0), {static_cast<i32>(Player(1)), 1, 2, 3});
	EXPECT_EQ(mine->owner, levelPlayers[0]);

	// Function 466 hands over all units of the player, and 464 below does the same for buildings.
	// Each must leave the other kind alone.
	EXPECT_EQ(Call(466, Player(0), {static_cast<i32>(Player(1))}).display, "");
	EXPECT_EQ(mine->owner, levelPlayers[1]);
	EXPECT_EQ(far->owner, levelPlayers[1]);
	EXPECT_EQ(building->owner, levelPlayers[0]) << "units only";
	EXPECT_EQ(Call(461, Player(0)).result, 0u);
	EXPECT_EQ(Call(461, Player(1)).result, 2u);
	EXPECT_EQ(Call(464, Player(0), {static_cast<i32>(Player(1))}).display, "");
	EXPECT_EQ(depot->owner, levelPlayers[1]);
	EXPECT_EQ(building->owner, levelPlayers[0]) << "an active object that is no building stays";

	// GiveTo takes any active object, even one of a third player.
	EXPECT_EQ(Call(462, Player(0), {static_cast<i32>(Player(3)), static_cast<i32>(Handle(stranger))}).display, "");
	EXPECT_EQ(stranger->owner, levelPlayers[3]);
	// A passive object is made by hand, as the object GiveTo has to refuse. The test therefore
	// also has to take it off the map and release it.
	CPassiveObject* wall = new CPassiveObject;
	CActiveDefinition d;
	d.classId = 0x201;
	ASSERT_EQ(wall->InitFromDefinition(Define("Wall", d, 0x63)), 1);
	wall->PlaceAtCell(60, 60, 0, 0, 1);
	EXPECT_EQ(Call(462, Player(0), {static_cast<i32>(Player(3)), static_cast<i32>(Handle(wall))}).display,
			  Line(
				  "GiveTo", Player(0),
				  "(00000004," +
					  [&]
					  {
						  // Eight hexadecimal digits and the terminator. Reports write handles
						  // this way, and the handle of player 3 appears as 00000004, one more
						  // than the player's number.
						  char h[9];
						  std::snprintf(h, sizeof h, "%08X", Handle(wall));
						  return std::string(h);
					  }() +
					  ")"));
	wall->RemoveFromMap(0);
	wall->Release();
}

TEST_F(CPlayerHostTest, BuildingCounts)
{
	EXPECT_EQ(Call(458, Player(0)).result, 0u) << "no list yet";
	CActive* first = MakeActive(unitDefinition, 0, 20, 20);
	CActive* second = MakeActive(unitDefinition, 0, 22, 20);
	// The count follows the player's building list and not the map: these two objects are on the
	// map already, but they count only once they are added.
	levelPlayers[0]->AddBuilding(first);
	levelPlayers[0]->AddBuilding(second);
	EXPECT_EQ(Call(458, Player(0)).result, 2u);
	EXPECT_EQ(Call(457, Player(0), {0}).result, 0u) << "no building of that kind";
	// The entries added by hand are taken out by hand, so the list does not keep naming these
	// objects.
	levelPlayers[0]->RemoveBuilding(first);
	levelPlayers[0]->RemoveBuilding(second);
}

TEST_F(CPlayerHostTest, AllianceCommandsActAtOnce)
{
	// The test world begins with players 0 and 1 allied, which makes the change to enemy a real
	// one. Masks use 1 << number, so player 1 is 0x2 and player 2 is 0x4.
	ASSERT_TRUE(players[0]->allyMask & 0x2);
	EXPECT_EQ(Call(473, Player(0), {static_cast<i32>(Player(1))}).display, "");
	EXPECT_TRUE(players[0]->enemyMask & 0x2);
	Call(472, Player(0), {static_cast<i32>(Player(2))});
	EXPECT_TRUE(players[0]->neutralMask & 0x4);
	// A null handle for the other player is refused with a report.
	EXPECT_EQ(Call(471, Player(0), {0}).display, Line("SetAlly", Player(0), "(00000000)"));
}

TEST_F(CPlayerHostTest, NamesResearchAndBuildings)
{
	Call(444, Player(2), {std::string("Commander")});
	EXPECT_STREQ(players[2]->name.Text(), "Commander");
	// A name longer than a name may be is refused whole.
	const std::string longName(MaxScriptPlayerNameLength + 1, 'n');
	EXPECT_EQ(Call(444, Player(2), {longName}).display, Line("SetName", Player(2), "('" + longName + "')"));
	EXPECT_STREQ(players[2]->name.Text(), "Commander");
	// Without its first character the name has exactly MaxScriptPlayerNameLength characters, the
	// longest that is accepted.
	Call(444, Player(2), {longName.substr(1)});
	EXPECT_EQ(players[2]->name.Text(), longName.substr(1));
	EXPECT_NE(Call(443, Player(2)).result, 0u);
	// Unknown names change nothing and print nothing.
	EXPECT_EQ(Call(428, Player(2), {std::string("NoSuchResearch")}).display, "");
	EXPECT_EQ(Call(429, Player(2), {std::string("NoSuchResearch"), 1}).display, "");
	EXPECT_EQ(Call(427, Player(2), {std::string("NoSuchBuilding"), 1}).display, "");
}

namespace
{
/** The GUIDs of the unit scripts asked for; every script can be had (as an empty class). */
std::vector<GUID> AskedScripts;

// Notes the GUID and returns a new, empty class that carries it. The object is allocated here and
// given up through ReleaseScriptClass, the other half of the loader below.
CScriptClass* LoadAnyScript(const GUID& guid)
{
	AskedScripts.push_back(guid);
	CScriptClass* scriptClass = new CScriptClass;
	scriptClass->guid = guid;
	return scriptClass;
}

const SScriptClassLoader AnyScriptLoader = {&LoadAnyScript, &ReleaseScriptClass};

// Creates units through the script functions with a loader that accepts any script, so no script
// files are needed. The loader is global state: SetUp remembers the current one and TearDown puts
// it back.
class CUnitCreationTest : public CPlayerHostTest
{
protected:
	void SetUp() override
	{
		CPlayerHostTest::SetUp();
		// The list is global and would otherwise still hold the GUIDs of an earlier test.
		AskedScripts.clear();
		previousLoader = GetScriptClassLoader();
		SetScriptClassLoader(&AnyScriptLoader);
	}

	void TearDown() override
	{
		SetScriptClassLoader(previousLoader);
		// Units made by scripts are known here only by handle. They leave the map before the base
		// fixture is torn down, and a handle that no longer resolves to a map object is skipped.
		for (u32 handle : created)
		{
			if (CWorldObject* unit = ResolveScriptMapObject(handle, eClassMapObject))
			{
				unit->RemoveFromMap(0);
			}
		}
		CPlayerHostTest::TearDown();
	}

	// Registers a chassis with two slot masks. A mask of 0 accepts no weapon, and the other two
	// slots are closed in this way for every chassis.
	i32 Chassis(const char* name, u32 classId, i32 slot0, i32 slot1)
	{
		CActiveDefinition d;
		d.classId = classId;
		d.slots[0] = slot0;
		d.slots[1] = slot1;
		d.slots[2] = 0;
		d.slots[3] = 0;
		return Define(name, d, 0x61);
	}

	/** CreateUnit for player 0 at (x, y) with the six names. */
	u32 Create(i32 x, i32 y, const char* script, const char* chassis, const char* weapon1 = "",
			   const char* weapon2 = "", const char* ammunition1 = "", const char* ammunition2 = "")
	{
		const CHostCallResult call = Call(426, Player(0),
										  {x, y, 0, std::string(script), std::string(chassis), std::string(weapon1),
										   std::string(weapon2), std::string(ammunition1), std::string(ammunition2)});
		EXPECT_EQ(call.display, "") << "creation never reports";
		EXPECT_TRUE(call.balanced);
		if (call.result)
		{
			// Only real handles are kept for TearDown, since a failed creation returns 0.
			created.push_back(call.result);
		}
		return call.result;
	}

	// Handles of the units made during a test. A test that calls the host function directly has to
	// add its handles itself.
	std::vector<u32> created;
	const SScriptClassLoader* previousLoader = nullptr;
};
} // namespace

TEST_F(CUnitCreationTest, AUnitIsMadeFromItsNamesAndPlacedAtTheCell)
{
	Chassis("Walker", 0xc00101, 0, 0);
	const u32 handle = Create(40, 41, "", "Walker");
	ASSERT_NE(handle, 0u);
	CWorldObject* unit = ResolveScriptMapObject(handle, eClassMovingUnit);
	ASSERT_NE(unit, nullptr);
	EXPECT_EQ(unit->GetLevelPlayer(), levelPlayers[0]);
	// Positions have 256 steps to a cell, so 10240 to 10495 all lie in cell 40.
	EXPECT_EQ(unit->position.x >> 8, 40);
	EXPECT_EQ(unit->position.y >> 8, 41);
	EXPECT_EQ(Call(461, Player(0)).result, 1u);
	// A script name that is no plain name is never made into a path: the chassis's own script runs.
	AskedScripts.clear();
	// The list was emptied just before, so its single entry belongs to this creation. The rejected
	// name must not leave an entry of its own.
	EXPECT_NE(Create(44, 41, "..\\..\\Players\\x", "Walker"), 0u);
	ASSERT_EQ(AskedScripts.size(), 1u);
	GUID fallback = {};
	GetDefaultUnitScriptGuid(0xc00101, 0, 0, fallback, 0);
	EXPECT_EQ(AskedScripts[0], fallback);
}

TEST_F(CUnitCreationTest, CreationFailsWithNothingLeftBehind)
{
	Chassis("Walker", 0xc00101, 0, 0);
	Chassis("Tower", 0x10101, 0, 0);
	// Each row spoils one thing in a call that otherwise resembles the successful creation above.
	// Create itself expects an empty display, so these failures must also be silent.
	const struct
	{
		i32 x;
		const char* chassis;
		const char* weapon1;
		const char* ammunition2;
		const char* why;
	} cases[] = {
		{40, "NoSuchChassis", "", "", "unknown chassis"},
		{40, "", "", "", "no chassis"},
		{40, "Tower", "", "", "not a moving unit"},
		{40, "Walker", "Gun", "", "a weapon on a slot with mask 0"},
		{40, "Walker", "", "Shells", "ammunition without a weapon"},
		{300, "Walker", "", "", "the cell is off the grid"},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(Create(c.x, 40, "", c.chassis, c.weapon1, "", "", c.ammunition2), 0u) << c.why;
	}
	// No attempt may leave a half-made unit in the player's list.
	EXPECT_EQ(Call(461, Player(0)).result, 0u);
}

TEST_F(CUnitCreationTest, CreateUnitNearTakesTheFirstCellOfTheComputerPlayersSearch)
{
	Chassis("Walker", 0xc00101, 0, 0);
	// Flat open land: every surface passage of the test level open, as the terrain recompute leaves it.
	for (i32 i = 0; i < 128 * GridSize; ++i)
	{
		// Covers the first 128 rows of a grid that is GridSize cells wide. The passages are opened
		// before the regions are rebuilt, so that the regions reflect the open land.
		CellWords[i] |= 0xF0;
	}
	ASSERT_EQ(RebuildRegions(*map, 0, 0, 128, 128, 0), 1);
	// Occupies the requested cell, which forces the search below to move on.
	ASSERT_NE(Create(40, 41, "", "Walker"), 0u);
	const CHostCallResult near = Call(
		1136, Player(0),
		{40, 41, 0, std::string(), std::string("Walker"), std::string(), std::string(), std::string(), std::string()});
	EXPECT_EQ(near.display, "");
	ASSERT_NE(near.result, 0u);
	// This unit did not come from Create, so its handle is recorded here for TearDown.
	created.push_back(near.result);
	CWorldObject* unit = ResolveScriptMapObject(near.result, eClassMovingUnit);
	ASSERT_NE(unit, nullptr);
	EXPECT_EQ(unit->position.x >> 8, 41) << "the taken cell is passed over; the search tries x + 1 first";
	EXPECT_EQ(unit->position.y >> 8, 41);
	EXPECT_EQ(Call(1136, Player(0),
				   {40, 41, 0, std::string(), std::string("NoSuchChassis"), std::string(), std::string(), std::string(),
					std::string()})
				  .result,
			  0u);
	// The regions were built for this test alone and are dropped again.
	ClearAllRegions();
}

TEST_F(CUnitCreationTest, ScriptsMakeOnlySoManyUnitsATickAndForAFullList)
{
	Chassis("Walker", 0xc00101, 0, 0);
	const std::vector<CHostArgument> walker = {
		40, 40, 0, std::string(), std::string("Walker"), std::string(), std::string(), std::string(), std::string()};
	// A tick's share: the calls past it report and make nothing; the next tick makes units again.
	i32 made = 0;
	for (i32 i = 0; i < MaxScriptUnitsPerTick + 5; ++i)
	{
		// Every second column is used, 10, 12, 14 and so on, so no creation can fail because an
		// earlier unit is in the way.
		const i32 x = 10 + 2 * i;
		std::vector<CHostArgument> at = walker;
		at[0] = x;
		const CHostCallResult call = Call(426, Player(0), at);
		if (call.result)
		{
			created.push_back(call.result);
			++made;
		}
		// The report shows the cell and the level but not the six names.
		const std::string refusal = Line("CreateUnit", Player(0), "(" + std::to_string(x) + ",40,0)");
		EXPECT_EQ(call.display, i < MaxScriptUnitsPerTick ? "" : refusal) << i;
	}
	EXPECT_EQ(made, MaxScriptUnitsPerTick);
	EXPECT_EQ(Call(461, Player(0)).result, static_cast<u32>(MaxScriptUnitsPerTick));
	// Both creating functions draw on the same share: once CreateUnit has used it up,
	// CreateUnitAtBase is refused as well.
	const CHostCallResult refused = Call(1136, Player(0), walker);
	EXPECT_EQ(refused.result, 0u);
	EXPECT_EQ(refused.display, Line("CreateUnitAtBase", Player(0), "(40,40,0)"));
	BeginScriptTick();
	std::vector<CHostArgument> next = walker;
	// Another row, clear of the units already standing in row 40.
	next[1] = 60;
	const u32 again = Call(426, Player(0), next).result;
	EXPECT_NE(again, 0u) << "a new tick, a new share";
	created.push_back(again);
	// A player whose unit list is full gets no unit from a script, in any tick.
	CLazyList** units = levelPlayers[1]->GetUnitList();
	CActive* filler = MakeActive(unitDefinition, 1, 70, 70);
	// The list pointer may be null until something is added, so it is read again on each pass. One
	// object entered many times is enough, because it is the number of entries that counts.
	while (!*units || (*units)->count < MaxScriptPlayerUnits)
	{
		AddToLazyList(*units, filler);
	}
	// A new tick gives a fresh share, so only the full list can be the reason for the refusal.
	BeginScriptTick();
	next[1] = 62;
	const CHostCallResult full = Call(426, Player(1), next);
	EXPECT_EQ(full.result, 0u);
	EXPECT_EQ(full.display, Line("CreateUnit", Player(1), "(40,62,0)"));
	// The repeated entries are removed before teardown, which would otherwise find the filler
	// listed many times.
	while (*units && (*units)->count > 0)
	{
		RemoveFromLazyList(*units, filler);
	}
}

// Race 2 gets the chassis registered here as EDUBU1. Race 4 gets nothing, so the count stays at 1,
// and a null player is refused with a report.
TEST_F(CUnitCreationTest, TheDefaultUnitFollowsTheRace)
{
	Chassis("EDUBU1", 0xc00101, 0, 0);
	players[0]->race = 2;
	EXPECT_EQ(Call(424, Player(0), {50, 50, 0}).display, "");
	EXPECT_EQ(Call(461, Player(0)).result, 1u);
	players[0]->race = 4;
	Call(424, Player(0), {52, 50, 0});
	EXPECT_EQ(Call(461, Player(0)).result, 1u) << "no default unit for another race";
	EXPECT_EQ(Call(424, 0, {1, 2, 3}).display, Line("CreateDefaultUnit", 0, "(1,2,3)"));
}

TEST_F(CPlayerHostTest, ComputerPlayerSwitches)
{
	CPlayerAI* ai = PlayerAIOf(levelPlayers[1]);
	ASSERT_NE(ai, nullptr);
	Call(454, Player(1), {-1, 0});
	// Switching off every bit leaves 0xD. Adding 0x30 then gives 0x3D, and function 455 sets and
	// clears bit 0x100000 without touching the rest.
	EXPECT_EQ(ai->Features, 0xDu) << "in the game and the first update's bits stay";
	Call(454, Player(1), {0x30, 1});
	EXPECT_EQ(ai->Features, 0x3Du);
	Call(455, Player(1), {1});
	EXPECT_EQ(ai->Features, 0x10003Du);
	Call(455, Player(1), {0});
	EXPECT_EQ(ai->Features, 0x3Du);
	Call(453, Player(1), {-1, 0});
	EXPECT_EQ(ai->Features2, 0x1u);
	// The report for a null player shows the mask alone, without the on or off argument.
	EXPECT_EQ(Call(453, 0, {6, 1}).display, Line("AIEnableFeatures2", 0, "(6)"));

	EXPECT_EQ(Call(419, Player(1), {static_cast<i32>(Player(1))}).display,
			  Line("ChooseEnemy", Player(1), "(00000002)"));
	// The field holds a player's number, with -1 for none, so the refused call must leave it at
	// -1.
	EXPECT_EQ(ai->EnemyPlayer, -1) << "no player is its own enemy";
	Call(419, Player(1), {static_cast<i32>(Player(2))});
	EXPECT_EQ(ai->EnemyPlayer, 2);
}

// Runs the same checks on four setters, each paired through a member pointer with the list it
// should fill. Writing index 5 to an empty list makes it 6 long, with points 0 to 4 zeroed.
TEST_F(CPlayerHostTest, PointListsGrowToTheIndexAndRefuseBadOnes)
{
	CPlayerAI* ai = PlayerAIOf(levelPlayers[0]);
	const struct
	{
		i32 index;
		CPointArray CPlayerAI::*list;
	} setters[] = {
		{435, &CPlayerAI::AssemblePoints},
		{434, &CPlayerAI::GuardPoints},
		{432, &CPlayerAI::QuarterPoints},
		{433, &CPlayerAI::AvoidPoints},
	};
	for (const auto& setter : setters)
	{
		const CPointArray& list = ai->*setter.list;
		EXPECT_EQ(Call(setter.index, Player(0), {5, 40, -3, 1}).display, "");
		ASSERT_EQ(list.count, 6) << setter.index;
		for (i32 i = 0; i < 5; ++i)
		{
			// Joined by or, the three coordinates give 0 only when each of them is 0.
			EXPECT_EQ(list.items[i].x | list.items[i].y | list.items[i].z, 0) << setter.index;
		}
		EXPECT_EQ(list.items[5].x, 40);
		// The cast reads the low 16 bits as a signed number, so 0xFFFD compares as -3.
		EXPECT_EQ(static_cast<i16>(list.items[5].y), -3);
		EXPECT_EQ(list.items[5].z, 1);
		Call(setter.index, Player(0), {2, 7, 8, 0});
		EXPECT_EQ(list.count, 6) << "the lists never shrink";
		// A negative index and one past the limit are refused: nothing is written or allocated.
		for (i32 index : {-1, MaxScriptPoints, 0x7FFFFFFF})
		{
			// The expected name is taken from the host function table, so one check serves all
			// four setters. These reports have empty parentheses.
			EXPECT_EQ(Call(setter.index, Player(0), {index, 1, 1, 0}).display,
					  Line(GetScriptHostEntry(setter.index).name, Player(0), "()"));
		}
		EXPECT_EQ(list.count, 6);
	}
}

TEST_F(CPlayerHostTest, AttackTargetListsStopAtTheirCaps)
{
	CPlayerAI* ai = PlayerAIOf(levelPlayers[1]);
	ASSERT_NE(ai, nullptr);
	// Filled to one below the cap, so that of the two calls that follow the first still fits and
	// the second does not.
	ai->AttackTargetKinds.assign(MaxScriptAttackTargetKinds - 1, 3);
	Call(404, Player(1), {7});
	Call(404, Player(1), {8});
	ASSERT_EQ(ai->AttackTargetKinds.size(), MaxScriptAttackTargetKinds);
	EXPECT_EQ(ai->AttackTargetKinds.back(), 7u) << "the last that fits is kept, later ones are dropped";

	CActive* target = MakeActive(unitDefinition, 0, 20, 20);
	// The count before any entry is made, against which the references held by the list are
	// measured.
	const i32 references = target->refCount;
	for (i32 n = 0; n < MaxScriptAttackTargets - 1; ++n)
	{
		AppendCounted(ai->AttackTargets, target);
	}
	Call(406, Player(1), {static_cast<i32>(Handle(target))});
	Call(406, Player(1), {static_cast<i32>(Handle(target))});
	EXPECT_EQ(ai->AttackTargets.count, MaxScriptAttackTargets);
	// The list holds one reference per entry, even for the same object: the entries added by the
	// loop plus the one accepted call make exactly the cap.
	EXPECT_EQ(target->refCount, references + MaxScriptAttackTargets) << "a dropped add takes no reference";
	Call(405, Player(1));
	// Emptying the list gives back every reference it took, so the count returns to its starting
	// value.
	EXPECT_EQ(target->refCount, references);
}
