#include "MoveFixture.h"
#include "buildings/Building.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ParameterTable.h"

namespace
{
/** The movement world with two linked teleports without a door: entrance one cell north, exit one cell south. */
class CBuildingStepTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		CModel* model = new CModel;
		model->Name = "Portal";
		model->Footprint = 0x8000;
		for (u32& word : model->FootprintWords)
		{
			word = 0x8000;
		}
		model->Slots[46] = CModelSlot{0, -256, 0, 0, 0};
		model->Slots[47] = CModelSlot{0, 256, 0, 0, 0};
		AddModelToCache(model);
		const i32 id = DefinePortal(0x62, 16);
		gate = MakeActive<CBuilding>(id, 0, 40, 40, 0, false);
		far = MakeActive<CBuilding>(id, 0, 60, 60, 0, false);
		(void)gate->PlaceAtCell(40, 40, 0, 64, 1);
		(void)far->PlaceAtCell(60, 60, 0, 64, 1);
		gate->SetLinkedBuilding(far);
	}
	/** A building definition of @p kind in table @p table with the "Portal" model, of player 0's side. */
	i32 DefinePortal(u16 table, i32 kind, const char* name = "Portal") const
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
		values[CBuilding::eWordBuildingKind] = kind;
		const i32 id = ParameterDatabase.AddRecord(table, name, values, 82, "Portal");
		const_cast<CParameterTable*>(ParameterDatabase.GetTable(table))->race = players[0]->race;
		return id;
	}
	/** A unit inside the gate at (@p x, @p y) whose whole path is planned, first direction @p first. */
	CMovingUnit* Visitor(i32 x, i32 y, i32 first)
	{
		CMovingUnit* unit = Unit(tank, x, y);
		unit->flags |= CMovingUnit::eInsideBuilding;
		unit->path = PathComplete | CMovingUnit::MakePath(1, first);
		return unit;
	}
	/** Ticks of the unit and the two buildings of its way until all are at rest, at most @p limit; answers the ticks
	 * taken. */
	i32 Journey(CMovingUnit* unit, CBuilding* first, CBuilding* second, i32 limit)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			Tick({unit});
			first->Update(0);
			second->Update(0);
			if (unit->unitState == 0 && unit->stepLeft == 0 && first->workState == 0 && second->workState == 0 &&
				!(unit->flags & CMovingUnit::eInsideBuilding))
			{
				return tick;
			}
		}
		return limit + 1;
	}

	CBuilding* gate = nullptr;
	CBuilding* far = nullptr;
};

TEST_F(CBuildingStepTest, BuildingGuidesAUnitInsideIt)
{
	ASSERT_EQ(gate->working, 1);
	ASSERT_EQ(Occupancy(40, 40), 4u);

	// Beside the entrance, the building ahead (south-west) admits the unit and sends it west onto the entrance.
	CMovingUnit* unit = Visitor(41, 39, 7);
	EXPECT_EQ(unit->ChooseGroundDirection(41, 39, 0, 0), 3);
	EXPECT_EQ(gate->heldObject.Get(), unit);
	EXPECT_EQ(gate->workState, 25);
	EXPECT_EQ(far->workState, 27) << "the far end is reserved";
	EXPECT_EQ(Occupancy(40, 39), 1u) << "the entrance cell is taken for the step";
	EXPECT_NE(unit->flags & CMovingUnit::eEntering, 0u);
	EXPECT_EQ(unit->FirstDirection(), 3);

	// On the entrance the unit has arrived: the building takes it and the unit waits for the transfer.
	unit->SetCellOccupancy(0, 40, 39, 0, 0);
	(void)unit->PlaceAtCell(40, 39, 0, 0, 1);
	unit->flags = (unit->flags | CMovingUnit::eInsideBuilding) & ~(CMovingUnit::eEntering | 0x1000u);
	unit->path = PathComplete | CMovingUnit::MakePath(1, 2);
	EXPECT_EQ(unit->ChooseGroundDirection(40, 39, 0, 0), -1);
	EXPECT_EQ(gate->workState, 28);
}

/** A unit east of the gate whose last step leads west into it. */
TEST_F(CBuildingStepTest, LastStepIntoABuildingAsksItForPassage)
{
	struct SCase
	{
		u32 doorFrames;
		i32 answer;       ///< of the direction choice
		i32 gateState;    ///< after it
		bool held;        ///< the gate holds the unit
		u32 entranceMark; ///< occupancy of the entrance cell (40, 39)
	};
	// Without a door the unit is taken at once and sent north-west onto the entrance; with one it waits while the
	// door opens.
	const SCase cases[] = {{0, 4, 25, true, 1}, {6u << 24, -1, 5, false, 0}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.doorFrames);
		gate->model->FrameCounts = c.doorFrames;
		CMovingUnit* unit = Unit(tank, 41, 40);
		unit->SetMoveTarget(40, 40, 0, 0, 0, -1);
		unit->path = PathComplete | CMovingUnit::MakePath(1, 3);
		EXPECT_EQ(unit->ChooseGroundDirection(41, 40, 0, 0), c.answer);
		EXPECT_EQ(gate->workState, c.gateState);
		EXPECT_EQ(gate->heldObject.Get() == unit, c.held);
		EXPECT_EQ(far->workState, 27) << "the far end is reserved";
		EXPECT_NE(unit->flags & CMovingUnit::eInsideBuilding, 0u);
		EXPECT_NE(unit->flags & CMovingUnit::eHoldsPlace, 0u);
		EXPECT_EQ(Occupancy(41, 40), 3u) << "a unit on its way in cannot be pushed out of its cell";
		EXPECT_EQ(Occupancy(40, 39), c.entranceMark);

		// The unit leaves the map on its way in: the gate and its far end are free again.
		unit->RemoveFromMap(1);
		EXPECT_EQ(gate->heldObject.Get(), nullptr);
		EXPECT_EQ(gate->linkState, 0);
		EXPECT_EQ(far->workState, 0);
		EXPECT_EQ(gate->workState, c.doorFrames ? 8 : 0) << "a door closes behind the unit that gave up";
		EXPECT_EQ(unit->flags & CMovingUnit::eInsideBuilding, 0u);
		EXPECT_EQ(Occupancy(41, 40), 0u);
		EXPECT_EQ(Occupancy(40, 39), 0u);
		gate->workState = 0;
	}
}

TEST_F(CBuildingStepTest, UnitDrivesIntoTheGate)
{
	// The entrance on the gate's own cell, as a gate's model has it.
	gate->model->Slots[46] = CModelSlot{0, 0, 0, 0, 0};
	CMovingUnit* unit = Unit(tank, 44, 40);
	unit->SetUnitCommandPoint(2, 40, 40, 0);
	i32 ticks = 0;
	for (; ticks < 400 && gate->workState != 28; ++ticks)
	{
		Tick({unit});
	}
	EXPECT_LT(ticks, 400) << "the unit never reached the entrance";
	EXPECT_EQ(unit->CellX(), 40);
	EXPECT_EQ(unit->CellY(), 40);
	EXPECT_EQ(gate->heldObject.Get(), unit);
	EXPECT_EQ(far->workState, 27);
	EXPECT_NE(unit->flags & CMovingUnit::eInsideBuilding, 0u);
	EXPECT_EQ(Occupancy(40, 40), 4u) << "the gate's mark stays under the unit";
	EXPECT_EQ(UnitMarkedCells(), 0);

	// On the entrance the transfer owns the unit: taking it off the map leaves the gate's hold as it is.
	unit->RemoveFromMap(2);
	EXPECT_EQ(gate->heldObject.Get(), unit);
	EXPECT_EQ(gate->workState, 28);
	EXPECT_EQ(far->workState, 27);
	EXPECT_EQ(Occupancy(40, 40), 4u);
}

TEST_F(CBuildingStepTest, UnitLostOnItsWayOutFreesTheGate)
{
	// A unit sent out of the gate (south, toward the exit) is taken off the map before it reaches the exit.
	CMovingUnit* unit = Visitor(40, 41, 2);
	unit->AddRef();
	gate->heldObject.Reset(unit);
	gate->workState = 7;
	unit->RemoveFromMap(1);
	EXPECT_EQ(gate->heldObject.Get(), nullptr);
	EXPECT_EQ(gate->workState, 0);
	EXPECT_EQ(unit->flags & CMovingUnit::eInsideBuilding, 0u);
	EXPECT_EQ(Occupancy(40, 40), 4u);
}

TEST_F(CBuildingStepTest, RefusedUnitStaysOutside)
{
	// The far end is busy with a transfer of its own: the gate refuses and the unit keeps its ordinary state.
	far->workState = 7;
	CMovingUnit* unit = Unit(tank, 41, 40);
	unit->SetMoveTarget(40, 40, 0, 0, 0, -1);
	unit->path = PathComplete | CMovingUnit::MakePath(1, 3);
	EXPECT_EQ(unit->ChooseGroundDirection(41, 40, 0, 0), -1);
	EXPECT_EQ(unit->flags & (CMovingUnit::eInsideBuilding | CMovingUnit::eHoldsPlace), 0u);
	EXPECT_EQ(gate->heldObject.Get(), nullptr);
	EXPECT_EQ(Occupancy(41, 40), 2u);

	// Leaving the map then leaves the gate alone.
	gate->workState = 3;
	unit->RemoveFromMap(1);
	EXPECT_EQ(gate->workState, 3);
	EXPECT_EQ(far->workState, 7);
}

TEST_F(CBuildingStepTest, UnitLeavingTheFarEndKeepsOrdersOfItsOwn)
{
	struct SCase
	{
		const char* name;
		u16 kind;            ///< of the unit's current command
		bool throughGate;    ///< its target is the gate linked to the far end
		bool sentToTheRally; ///< the far end gives it a move to its destination point
	};
	const SCase cases[] = {
		{"came through the gate", 25, true, true},
		{"walks into the far end itself", 25, false, false},
		{"has a move of its own", 7, false, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// On the far end's exit cell, its path leading back north into the building.
		CMovingUnit* unit = Visitor(60, 61, 0);
		CCommand* own = new CCommand(c.kind);
		own->cellX = 10;
		own->SetTarget(c.throughGate ? gate : far);
		own->AddRef(); // kept alive to compare with what the unit holds afterwards
		unit->currentCommand = own;
		unit->AddRef();
		far->heldObject.Reset(unit);
		far->workState = 7;
		far->destinationPoint = CPosition{64, 66, 0};

		(void)unit->ChooseGroundDirection(60, 61, 0, 0);
		EXPECT_EQ(far->heldObject.Get(), nullptr);
		EXPECT_EQ(far->workState, 0);
		EXPECT_EQ(unit->flags & (CMovingUnit::eInsideBuilding | CMovingUnit::eHoldsPlace), 0u)
			<< "out of the building the unit moves and may be pushed again";
		if (c.sentToTheRally)
		{
			// The move replaced the command it came with (a unit without a script may end the move at once).
			EXPECT_NE(unit->currentCommand, own);
			if (unit->currentCommand)
			{
				EXPECT_EQ(unit->currentCommand->kind, 7);
				EXPECT_EQ(unit->currentCommand->cellX, 64);
				EXPECT_EQ(unit->currentCommand->cellY, 66);
			}
		}
		else
		{
			EXPECT_EQ(unit->currentCommand, own) << "its own command stays";
		}
		own->Release();
		unit->RemoveFromMap(0);
	}
}

TEST_F(CBuildingStepTest, CommandTwelveSettlesOnlyOnTheSupplyCentresLandingPlace)
{
	// A one-cell building of @p kind whose landing place lies @p aside cells north of it, 40 height units up, facing
	// 32 past the building.
	auto define = [&](const char* name, i32 kind, i32 aside)
	{
		CModel* model = new CModel;
		model->Name = name;
		model->Footprint = 0x8000;
		for (u32& word : model->FootprintWords)
		{
			word = 0x8000;
		}
		model->Slots[48] = CModelSlot{0, static_cast<i16>(-256 * aside), 40, 32, 0};
		AddModelToCache(model);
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
		values[CBuilding::eWordBuildingKind] = kind;
		return ParameterDatabase.AddRecord(0x62, name, values, 82, name);
	};
	const i32 depot = define("Depot", CMovingUnit::eSupplyCenterKind, 0);
	const i32 depotAside = define("DepotAside", CMovingUnit::eSupplyCenterKind, 1);
	const i32 portal = define("LandingPortal", 16, 0);

	struct SCase
	{
		const char* name;
		i32 building;
		bool flying;
		bool settles;
		bool landed = false; ///< an aircraft standing on the ground there (else one hovering over it)
		u8 heading = 0;      ///< its heading before the command
	};
	const SCase cases[] = {
		{"ground unit on the landing place", depot, false, true},
		{"aircraft on the landing place", depot, true, true},
		{"landed aircraft facing the landing heading", depot, true, true, true, 96},
		{"landed aircraft facing away", depot, true, true, true, 0},
		{"beside the landing place", depotAside, false, false},
		{"on a building that supplies nothing", portal, true, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CMovingUnit* unit = Unit(c.flying ? plane : tank, c.flying && !c.landed ? 26 : 30, 30);
		const i32 ground = unit->position.z & 0x1FFF;
		if (c.flying && !c.landed)
		{
			// Hovering over the place before the building stands there.
			unit->SetMoveTarget(30, 30, 2, 255, 2, -1);
			unit->SetUnitState(2);
			ASSERT_LE(RunUntilIdle({unit}, 1500), 1500);
			ASSERT_EQ(unit->CellX(), 30);
			ASSERT_NE(unit->airLayers, 0u);
		}
		CBuilding* building = MakeActive<CBuilding>(c.building, 0, 30, 30, 0, false);
		(void)building->PlaceAtCell(30, 30, 0, 64, 1);
		if (c.landed)
		{
			unit->SetPosition(unit->position, c.heading, 0, 0, 0);
			unit->stepEndHeading = c.heading;
		}
		ASSERT_EQ(Occupancy(30, 30), 4u);
		CPosition anchor;
		u8 anchorHeading = 0;
		building->GetAnchor48Cell(anchor, anchorHeading);
		ASSERT_EQ((anchor.x >> 8) == 30 && (anchor.y >> 8) == 30, c.building != depotAside)
			<< "the test model's landing place";
		const u16 flagsBefore = unit->targetFlags;

		unit->SetUnitCommandPoint(12, 0, 0, 0);
		EXPECT_EQ(unit->commandCode, 0);
		if (!c.settles)
		{
			EXPECT_EQ(unit->unitState, 0);
			EXPECT_EQ(unit->targetFlags, flagsBefore);
			EXPECT_EQ(unit->flags & CMovingUnit::eLandAtHeight, 0u);
		}
		else
		{
			EXPECT_EQ(unit->unitState, 4);
			EXPECT_EQ(unit->targetX, 30);
			EXPECT_EQ(unit->targetY, 30);
			EXPECT_EQ(unit->targetFlags & 0xF0, 3 << 5) << "the landing place's heading, 64 + 32";
			if (c.flying)
			{
				EXPECT_EQ(unit->targetFlags & 3, 1) << "the lowest band";
				EXPECT_NE(unit->flags & CMovingUnit::eLandAtHeight, 0u);
				EXPECT_EQ(unit->landingHeight, (building->position.z + 40) & 0x1FFF);
			}
			if (c.landed)
			{
				// Its first step takes it from the ground to the place's height, still landed on its cell (turning
				// by an eighth towards the place's heading on the way).
				Tick({unit});
				EXPECT_EQ(unit->stepDz, unit->landingHeight - ground);
				EXPECT_EQ(unit->stepEndHeading, c.heading == 96 ? 96 : 32);
				EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
			}
			i32 ticks = 0;
			for (; ticks < 1500 && unit->unitState == 4; ++ticks)
			{
				Tick({unit});
				if (c.landed)
				{
					EXPECT_EQ(unit->airLayers, 0u) << "a landed unit takes no air layer here";
				}
			}
			EXPECT_EQ(unit->unitState, 6) << "it waits on the landing place to be served";
			EXPECT_EQ(unit->entryWait, 60);
			EXPECT_EQ(unit->CellX(), 30);
			EXPECT_EQ(unit->direction, 96);
			EXPECT_EQ(unit->flags & CMovingUnit::eLandAtHeight, 0u);
			if (c.flying)
			{
				EXPECT_EQ(unit->position.z & 0x1FFF, (building->position.z + 40) & 0x1FFF) << "at the place's height";
				EXPECT_EQ((unit->flags & CMovingUnit::eLanded) != 0, c.landed);
				EXPECT_FALSE(unit->flags & (CMovingUnit::eMoving | CMovingUnit::eNearGround));
				EXPECT_EQ(Occupancy(30, 30), 4u) << "the building's cell stays the building's";
			}
			// A centre that does not work keeps it waiting, 60 ticks at a time; once it works it serves the unit.
			building->working = 0;
			for (i32 tick = 0; tick < 61; ++tick)
			{
				Tick({unit});
			}
			EXPECT_EQ(unit->unitState, 6);
			EXPECT_EQ(unit->entryWait, 60) << "a new wait began";
			building->working = 1;
			for (ticks = 0; ticks < 100 && unit->unitState == 6; ++ticks)
			{
				Tick({unit});
			}
			EXPECT_EQ(ticks, 61) << "the wait runs out, then the centre serves it";
			EXPECT_EQ(unit->unitState, 0) << "served, it is free again";
			EXPECT_EQ(unit->flags & CMovingUnit::eHoldsPlace, 0u);
		}
		unit->RemoveFromMap(0);
		building->RemoveFromMap(0);
	}
}

TEST_F(CBuildingStepTest, UnitInsideWithoutABuildingAheadWaits)
{
	CMovingUnit* unit = Visitor(40, 37, 2);
	EXPECT_EQ(unit->ChooseGroundDirection(40, 37, 0, 0), -2000) << "the cell ahead holds no building";
	EXPECT_EQ(gate->heldObject.Get(), nullptr);
}
} // namespace

namespace
{
/** Two teleports on either side of a rock wall: a unit ordered to a goal beyond the wall goes through them. */
class CTeleportJourneyTest : public CBuildingStepTest
{
protected:
	void SetUp() override
	{
		CBuildingStepTest::SetUp();
		// The entrance (anchor 46) on the gate's own cell, as a gate's model has it; the exit one cell south.
		gate->model->Slots[46] = CModelSlot{0, 0, 0, 0, 0};
		for (i32 y = 0; y < 128; ++y)
		{
			Rock(50, y);
		}
		// The route planner learns of the link as the program's start-up tells it.
		CellLinkSource = &EnumerateBuildingCellLinks;
		gate->SetTeleportDestination(nullptr);
		gate->SetTeleportDestination(far);
		BuildRegions();
	}
	void TearDown() override
	{
		CellLinkSource = nullptr;
		CBuildingStepTest::TearDown();
	}
};

/** Guards the unit that lost its goal at the far teleport and stopped at its exit. */
TEST_F(CTeleportJourneyTest, AUnitGoesThroughTheTeleportOnToItsGoal)
{
	struct SCase
	{
		const char* name;
		i32 goalX, goalY; ///< of the unit's move
		i32 endX, endY;   ///< where it comes to rest
	};
	const SCase cases[] = {
		{"a goal beyond the wall", 66, 64, 66, 64},
		{"the teleport itself: it stops at the far exit", 40, 40, 60, 61},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CMovingUnit* unit = Unit(tank, 44, 40);
		unit->SetUnitCommandPoint(2, c.goalX, c.goalY, 0);
		EXPECT_LE(Journey(unit, gate, far, 3000), 3000) << "the unit never came to rest";
		EXPECT_EQ(unit->CellX(), c.endX) << "the unit stopped at " << unit->CellX() << ", " << unit->CellY();
		EXPECT_EQ(unit->CellY(), c.endY);
		EXPECT_EQ(unit->flags & CMovingUnit::eInsideBuilding, 0u);
		EXPECT_EQ(UnitMarkedCells(), 1) << "only the unit's own cell is marked";
		i32 listed = 0;
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(levelPlayers[0]->units, i); ++i)
		{
			listed += entry == unit ? 1 : 0;
		}
		EXPECT_EQ(listed, 1) << "the unit is listed once with its owner";
		unit->RemoveFromMap(0);
	}
}

/** A surface tunnel entrance at (20, 20) linked to its partner below, and tunnels open around it. */
class CTunnelJourneyTest : public CTeleportJourneyTest
{
protected:
	void SetUp() override
	{
		CTeleportJourneyTest::SetUp();
		PlacePair();
		ASSERT_NE(surface, nullptr);
		ASSERT_NE(tunnel, nullptr);
		ASSERT_EQ(surface->HasOpenEntrance(), 1);
		for (i32 y = 10; y < 36; ++y)
		{
			for (i32 x = 10; x < 36; ++x)
			{
				CellWords[CellIndex(x, y)] |= CellTunnelOpen | 0xF00;
			}
		}
		BuildRegions();
		ASSERT_EQ(RebuildRegions(*map, 0, 0, 128, 128, 1), 1);
	}
	/** The two ends at (20, 20) on the surface and in the tunnels. */
	virtual void PlacePair()
	{
		const i32 id = DefinePortal(0x63, 25, "TunnelPortal");
		surface = MakeActive<CBuilding>(id, 0, 20, 20, 0, false);
		tunnel = MakeActive<CBuilding>(id, 0, 20, 20, 1, false);
		// Linked before the second end comes to work, as a dome raises the pair: its start opens the entrance.
		(void)surface->PlaceAtCell(20, 20, 0, 64, 1);
		surface->SetLinkedBuilding(tunnel);
		tunnel->SetLinkedBuilding(surface);
		(void)tunnel->PlaceAtCell(20, 20, 1, 64, 1);
	}

	CBuilding* surface = nullptr;
	CBuilding* tunnel = nullptr;
};

/** A real moving unit sent to a cell of the tunnels drives into the entrance, comes out below and goes on to its
 * goal; the way back up takes it to a goal on the surface. */
TEST_F(CTunnelJourneyTest, AUnitGoesDownThroughATunnelEntranceOnToItsGoal)
{
	CMovingUnit* unit = Unit(tank, 24, 20);
	unit->SetUnitCommandPoint(2, 30, 30, 1);
	EXPECT_LE(Journey(unit, surface, tunnel, 3000), 3000) << "the unit never came to rest";
	EXPECT_EQ(unit->Level(), 1);
	EXPECT_EQ(unit->CellX(), 30) << "the unit stopped at " << unit->CellX() << ", " << unit->CellY();
	EXPECT_EQ(unit->CellY(), 30);
	EXPECT_EQ(unit->flags & CMovingUnit::eInsideBuilding, 0u);

	unit->SetUnitCommandPoint(2, 26, 14, 0);
	EXPECT_LE(Journey(unit, surface, tunnel, 3000), 3000) << "the unit never came back";
	EXPECT_EQ(unit->Level(), 0);
	EXPECT_EQ(unit->CellX(), 26) << "the unit stopped at " << unit->CellX() << ", " << unit->CellY();
	EXPECT_EQ(unit->CellY(), 14);
}

/** The tunnel-entrance pair of a level file: each end read from its own object line. */
class CTunnelLineJourneyTest : public CTunnelJourneyTest
{
protected:
	void PlacePair() override
	{
		DefinePortal(0x63, 25, "TunnelPortal");
		CurrentLevel = map;
		i32 linkX = 0, linkY = 0, linkLevel = 0;
		for (const char* line : {"20, 20, 0, 64, 0, 100, 0, 0, -1, -1, -1, -1, -1 TunnelPortal",
								 "20, 20, 1, 64, 0, 100, 0, 0, -1, -1, -1, -1, -1 TunnelPortal"})
		{
			CBuilding* building = AsBuilding(LoadObjectLine(line, 0, linkX, linkY, linkLevel));
			if (!building)
			{
				continue;
			}
			// The fixture takes the buildings off the map at its end.
			building->AddRef();
			objects.push_back(building);
			(building->Level() ? tunnel : surface) = building;
		}
	}
	void TearDown() override
	{
		CurrentLevel = nullptr;
		CTunnelJourneyTest::TearDown();
	}
};

/** Guards the tunnel entrances of a level file that were linked only after both had started: their entrance stayed
 * closed and no unit could go through. */
TEST_F(CTunnelLineJourneyTest, AUnitGoesThroughTheTunnelEntrancesOfALevelFile)
{
	EXPECT_EQ(surface->GetLinkedBuilding(), tunnel);
	EXPECT_EQ(tunnel->GetLinkedBuilding(), surface);
	CMovingUnit* unit = Unit(tank, 24, 20);
	unit->SetUnitCommandPoint(2, 30, 30, 1);
	EXPECT_LE(Journey(unit, surface, tunnel, 3000), 3000) << "the unit never came to rest";
	EXPECT_EQ(unit->Level(), 1);
	EXPECT_EQ(unit->CellX(), 30) << "the unit stopped at " << unit->CellX() << ", " << unit->CellY();
	EXPECT_EQ(unit->CellY(), 30);
}
} // namespace

namespace
{
/** Guards aircraft passing under a building being set down that were sent aside, and ones bound for a cell under it
 * that were left there. */
TEST_F(CMoveWorldTest, ASetDownSendsAsideTheAircraftParkedOrBoundUnderIt)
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
	values[CBuilding::eWordBuildingKind] = 12;
	const i32 crateId = ParameterDatabase.AddRecord(0x62, "Crate", values, 82, "TestModel");
	struct SCase
	{
		const char* name;
		bool inTransit;
		i32 goalX; ///< of its movement, on row 30
		bool sentAside;
	};
	// A unit without a script ends a command of a kind the table knows at once; with the table empty the command
	// stays with the unit, where the test sees it. The table is filled again afterwards when it was.
	const bool kindsFilled = CommandKindTable.Count() > 0;
	CommandKindTable.RemoveAll();
	const SCase cases[] = {
		{"parked", false, 20, true},
		{"passing through to another cell", true, 40, false},
		{"bound for the cell under the building", true, 20, true},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Heights count from twice the cell's band floor (0 here): the building in band 5, the aircraft in band 1.
		SmoothedHeights[CellIndex(20, 30)] = 0;
		AirLayerGrid[CellIndex(20, 30)] = 0;
		const i32 base = 0;
		CMovingUnit* aircraft = Unit(plane, 20, 30);
		CBuilding* crate = MakeActive<CBuilding>(crateId, 0, 20, 30, 0, false);
		crate->EnterCarriedState(CPosition{20 * 256 + 128, 30 * 256 + 128, static_cast<u16>(base + 320)}, 64, 0);
		// Hovering in band 1: it holds an air layer there.
		aircraft->flags &= ~CMovingUnit::eLanded;
		aircraft->airLayers = 0x11;
		aircraft->position.z = static_cast<u16>(base + 100);
		AirLayerGrid[CellIndex(20, 30)] |= 1u << 1;
		aircraft->targetX = static_cast<u8>(c.goalX);
		aircraft->targetY = 30;
		if (c.inTransit)
		{
			aircraft->flags |= 0x1000;
		}
		crate->CrushObjectsBelow(1, 0);
		EXPECT_NE(aircraft->flags & CWorldObject::eFlagOnGrid, 0u) << "below the body: not struck";
		const CCommand* command = aircraft->currentCommand;
		EXPECT_EQ(command && command->kind == 7 && command->cellX == 25 && command->cellY == 30, c.sentAside);
		AirLayerGrid[CellIndex(20, 30)] = 0;
		aircraft->airLayers = 0;
		aircraft->RemoveFromMap(0);
		crate->RemoveFromMap(0);
	}
	if (kindsFilled)
	{
		InitCommandKindTable();
	}
}
} // namespace

namespace
{
// Faults that held a factory's next unit inside for ever on the skirmish maps: the unit on its way out was pushed off
// the passage (it never found its building again); the unit pushed off the exit left the cell marked for a pusher
// that no longer came; and a platoon's halt replaced the path that told the unit where its building lies.
TEST_F(CBuildingStepTest, AUnitOnItsWayOutIsNotPushedOffThePassage)
{
	CMovingUnit* leaving = Visitor(40, 41, 2);
	leaving->AddRef();
	gate->heldObject.Reset(leaving);
	gate->workState = 7;
	CMovingUnit* other = Unit(tank, 40, 42);
	EXPECT_LT(other->RequestPushAside(40, 41, 0, 0, 1, CMovingUnit::MakePath(1, 0)), 0);
	EXPECT_EQ(leaving->flags & (CMovingUnit::ePushed | CMovingUnit::eEntering), 0u) << "it stays on its passage";
	EXPECT_EQ(leaving->CellY(), 41);

	// A halt in place (a platoon's) drops the path's direction back into the gate: the gate is found around it.
	leaving->SetMoveTarget(40, 41, 0, 0, 0, -1);
	leaving->path = 0;
	(void)leaving->ChooseGroundDirection(40, 41, 0, 0);
	EXPECT_EQ(gate->heldObject.Get(), nullptr) << "the unit on the exit was let out";
	EXPECT_EQ(leaving->flags & CMovingUnit::eInsideBuilding, 0u);
	leaving->RemoveFromMap(0);
	other->RemoveFromMap(0);
}

TEST_F(CBuildingStepTest, AnExitMarkThatNoUnitHoldsDoesNotKeepTheLeavingUnitInside)
{
	struct SCase
	{
		const char* name;
		bool enteringNeighbour; ///< a unit beside the exit is stepping into it
		bool takesTheExit;
	};
	const SCase cases[] = {{"mark left behind", false, true}, {"a unit steps in", true, false}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The unit walks from the gate's cell south onto the exit (40, 41), which carries a reservation.
		gate->model->Slots[46] = CModelSlot{0, 0, 0, 0, 0};
		CMovingUnit* leaving = Visitor(38, 40, 2);
		leaving->AddRef();
		gate->heldObject.Reset(leaving);
		gate->workState = 7;
		leaving->SetCellOccupancy(0, 38, 40, 0, 1);
		leaving->SetPosition(CPosition{40 * 256 + 128, 40 * 256 + 128, 0}, 128, 0, 0, 0);
		CMovingUnit* neighbour = nullptr;
		if (c.enteringNeighbour)
		{
			neighbour = Unit(tank, 41, 42);
			neighbour->path = CMovingUnit::MakePath(1, 4);
			neighbour->flags |= CMovingUnit::eEntering;
		}
		leaving->SetCellOccupancy(1, 40, 41, 0, 0);
		const i32 answer = leaving->ChooseGroundDirection(40, 40, 0, 0);
		EXPECT_EQ(answer == 2, c.takesTheExit) << answer;
		EXPECT_EQ((leaving->flags & CMovingUnit::eEntering) != 0, c.takesTheExit);
		EXPECT_EQ(Occupancy(40, 41), 1u);
		if (neighbour)
		{
			neighbour->flags &= ~CMovingUnit::eEntering;
			neighbour->RemoveFromMap(0);
		}
		leaving->flags &= ~CMovingUnit::eEntering;
		leaving->SetCellOccupancy(0, 40, 41, 0, 0);
		gate->heldObject.Reset();
		gate->workState = 0;
		leaving->RemoveFromMap(0);
	}
}
// A flying unit's steps never ask the building for the passage (the unit's move step does it once the unit rests):
// at rest on the exit it is let out; at rest elsewhere it gives the passage up. Either way the building serves its
// next unit (a factory stayed in state 7 for ever).
TEST_F(CBuildingStepTest, AFlyingUnitAtRestEndsItsPassage)
{
	// On the exit (40, 41), and beside the gate off the exit.
	for (i32 x : {40, 41})
	{
		SCOPED_TRACE(x);
		CMovingUnit* flyer = Unit(plane, x, 41);
		flyer->flags |= CMovingUnit::eInsideBuilding;
		flyer->AddRef();
		gate->heldObject.Reset(flyer);
		gate->workState = 7;
		flyer->EndPassageAtRest();
		EXPECT_EQ(gate->heldObject.Get(), nullptr);
		EXPECT_EQ(gate->workState, 0);
		EXPECT_EQ(flyer->flags & CMovingUnit::eInsideBuilding, 0u);
		flyer->RemoveFromMap(0);
	}
}

// A factory's new aircraft is steered by the factory over the ground to the exit even when it is given an order of
// its own at once (a computer player's platoon takes it): the factory lets it out there and makes its next unit. It
// once flew straight to its order and the factory stayed in state 7 for ever.
TEST_F(CBuildingStepTest, AFactorysNewAircraftIsLetOutAtTheExitWhateverItIsToldMeanwhile)
{
	const i32 hangarId = DefinePortal(0x62, 5, "Hangar");
	for (const bool ordered : {false, true})
	{
		SCOPED_TRACE(ordered ? "sent elsewhere at once" : "no order of its own");
		CBuilding* hangar = MakeActive<CBuilding>(hangarId, 0, 50, 40, 0, false);
		(void)hangar->PlaceAtCell(50, 40, 0, 64, 1);
		hangar->destinationPoint = CPosition{50, 46, 0};
		CPosition inside;
		CPosition exit;
		u8 heading = 0;
		hangar->GetAnchorPoint(inside, heading);
		hangar->GetExitPoint(exit, heading);
		// As the factory makes and releases it.
		CMovingUnit* flyer = MakeActive<CMovingUnit>(plane, 0, inside.x >> 8, inside.y >> 8, 0, false);
		flyer->PlaceAt(inside, heading, CMovingUnit::ePlaceNew);
		flyer->AddRef();
		hangar->heldObject.Reset(flyer);
		hangar->workState = 7;
		flyer->ExitBuilding(hangar, nullptr);
		if (ordered)
		{
			flyer->SetUnitCommandPoint(2, 80, 20, 0);
		}
		bool crossedExit = false;
		i32 tick = 0;
		for (; tick < 600 && hangar->heldObject.Get(); ++tick)
		{
			Tick({flyer});
			hangar->Update(0);
			crossedExit |= flyer->CellX() == exit.x >> 8 && flyer->CellY() == exit.y >> 8;
		}
		ASSERT_LT(tick, 600) << "the factory still holds its aircraft";
		EXPECT_TRUE(crossedExit);
		EXPECT_NE(hangar->workState, 7);
		EXPECT_EQ(flyer->flags & CMovingUnit::eInsideBuilding, 0u);
		EXPECT_LT(RunUntilIdle({flyer}, 2000), 2000);
		flyer->RemoveFromMap(0);
		hangar->RemoveFromMap(0);
	}
}
} // namespace
