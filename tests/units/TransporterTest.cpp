#include "units/Transporter.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Speed, landing height and door frames of the test transporter. */
constexpr i32 HaulerSpeed = 64;
constexpr i32 HaulerLandingHeight = 40;
constexpr i32 HaulerCapacity = 2;

/** A building record of @p kind on the one-cell model "Pad". */
i32 DefinePadBuilding(const char* name, i32 kind)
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
	return ParameterDatabase.AddRecord(0x66, name, values, 82, "Pad");
}

/** Bytes of a saved transporter. */
struct STransporterBytes
{
	u8* data = nullptr;
	u32 size = 0;
	STransporterBytes() = default;
	STransporterBytes(const STransporterBytes&) = delete;
	STransporterBytes& operator=(const STransporterBytes&) = delete;
	~STransporterBytes() { FreeMemory(data); }
};

/** What a transporter shows after one tick: altitude, state, sub-state, band and units aboard. */
struct STransporterTrace
{
	i32 z, mode, subState, band, aboard;
	bool operator==(const STransporterTrace&) const = default;
};

/**
 * The movement test world with a transporter definition ("Hauler", two places, door ranges of 4 frames), a transport
 * centre definition (kind 29), player 0's centre on level 0 at (20, 20) landing at (21, 20), and a second level (slot
 * 1, cells 128..255 x 0..127) where player 0 has a base-level level player.
 */
class CTransporterTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		CModel* pad = new CModel;
		pad->Name = "Pad";
		pad->Footprint = 0x8000;
		for (u32& word : pad->FootprintWords)
		{
			word = 0x8000;
		}
		pad->Slots[48] = CModelSlot{256, 0, 0, 0, 0}; // the landing place: one cell east of the centre
		AddModelToCache(pad);
		CModel* hauler = new CModel;
		hauler->Name = "Hauler";
		hauler->Footprint = 0x8000;
		hauler->FrameCounts = 8; // eight door frames (animation track 3)
		AddModelToCache(hauler);
		i32 words[43] = {};
		words[0] = 0x4040101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		words[CAircraft::eWordSpeed] = HaulerSpeed;
		words[CTransporter::eWordCapacity] = HaulerCapacity;
		words[CTransporter::eWordLandingHeight] = HaulerLandingHeight;
		const i32 doors[8] = {0, 4, 4, 0, 0, 4, 4, 0};
		for (i32 i = 0; i < 8; ++i)
		{
			words[CTransporter::eWordDoorRanges + i] = doors[i];
		}
		haulerDefinition = ParameterDatabase.AddRecord(0x65, "Hauler", words, 43, "Hauler");
		centreDefinition = DefinePadBuilding("Centre", 29);

		base = new CLevelMap;
		base->x0 = 128;
		base->x1 = 256;
		base->y0 = 0;
		base->y1 = 128;
		LevelTable[1] = base;
		baseOwner = CLevelPlayer::CreateOnLevel(players[0], base, 1);
		ASSERT_NE(baseOwner, nullptr);
		baseOwner->baseLevel = 1;
		centre = PlaceBuilding(centreDefinition, levelPlayers[0], 20, 20);
		ASSERT_EQ(levelPlayers[0]->GetTransportCenter(), centre);
	}

	void TearDown() override
	{
		if (transporter)
		{
			if (transporter->flags & CWorldObject::eFlagOnGrid)
			{
				transporter->RemoveFromMap(0);
			}
			transporter->Release();
		}
		for (CWorldObject* building : buildings)
		{
			building->RemoveFromMap(0);
			building->Release();
		}
		// Units that changed level belong to the base level's level player: they go before it does.
		RemoveAllObjects();
		CLevelPlayer::RemoveFromLevel(players[0], 1);
		LevelTable[1] = nullptr;
		delete base;
		CMoveWorldTest::TearDown();
	}

	CBuilding* PlaceBuilding(i32 definition, CLevelPlayer* owner, i32 x, i32 y)
	{
		CBuilding* building = static_cast<CBuilding*>(CreateObjectFromDefinition(definition, owner, 1));
		EXPECT_NE(building, nullptr);
		if (building)
		{
			EXPECT_EQ(building->PlaceAtCell(x, y, 0, 64, 1), 1);
			buildings.push_back(building);
		}
		return building;
	}

	/** The transporter of player 0, flown in to the centre of level 0. */
	CTransporter* FlyIn()
	{
		transporter = static_cast<CTransporter*>(CreateObjectFromDefinition(haulerDefinition, levelPlayers[0], 1));
		EXPECT_NE(transporter, nullptr);
		transporter->FlyToBuilding(centre);
		return transporter;
	}

	/** Ticks of the transporter until @p done holds; the ticks taken, limit + 1 when it never did. */
	template <class Done>
	i32 RunUntil(CTransporter* t, i32 limit, Done done)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			++GameTickCounter;
			(void)t->Update(0);
			if (done())
			{
				return tick;
			}
		}
		return limit + 1;
	}

	/** A command of @p kind with parameter byte @p parameter, given to the transporter. */
	static i32 Order(CTransporter* t, u16 kind, i32 parameter = 0)
	{
		CCommand* command = new CCommand(kind);
		command->cellX = static_cast<u8>(parameter);
		const i32 taken = t->StartCommand(command);
		command->Release();
		return taken;
	}

	STransporterTrace Trace(const CTransporter* t) const
	{
		return {t->position.z, t->mode, t->subState, t->heightBand, t->UnitsAboard()};
	}

	i32 haulerDefinition = -1;
	i32 centreDefinition = -1;
	CLevelMap* base = nullptr;
	CLevelPlayer* baseOwner = nullptr;
	CBuilding* centre = nullptr;
	CTransporter* transporter = nullptr;
	std::vector<CWorldObject*> buildings;
};
} // namespace

TEST_F(CTransporterTest, LandsBoardsFliesToBaseAndUnloads)
{
	CTransporter* t = FlyIn();
	ASSERT_EQ(t->mode, CTransporter::eModeDescending);
	EXPECT_EQ(t->position.z, centre->position.z + 4096);
	EXPECT_NE(AirLayerGrid[CellIndex(21, 20)] & CAircraft::AirOccupied, 0);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	EXPECT_EQ(t->position.z, centre->position.z + HaulerLandingHeight) << "the landing ends at the landing height";
	EXPECT_EQ(t->subState, 3) << "no ramp: waits for units";
	EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), CTalkEvent{"player", 0, 16, 0, true}),
			  listener.events.end());

	// A unit that drives onto the cell is taken in: the door opens, the unit leaves the map, the door closes.
	CMovingUnit* unit = Unit(tank, 21, 20);
	ASSERT_EQ(Occupancy(21, 20), 2u);
	ASSERT_LE(RunUntil(t, 40, [&] { return t->UnitsAboard() == 1 && t->subState == 3; }), 40);
	EXPECT_EQ(t->UnitAboard(0), unit);
	EXPECT_EQ(unit->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(t->CanBoard(), 1) << "one place left";

	// Money for the journey, then the flight to the base level (parameter 11 names level slot 1).
	levelPlayers[0]->money = 1000;
	EXPECT_EQ(Order(t, CTransporter::eCommandTakeMoney), 1);
	EXPECT_EQ(t->moneyAboard, 1000);
	EXPECT_EQ(levelPlayers[0]->money, 0);
	EXPECT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 11), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeTravelling);
	EXPECT_EQ(t->targetLevelPlayer, baseOwner);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeWaiting; }), 200);
	EXPECT_EQ(t->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(AirLayerGrid[CellIndex(21, 20)], 0) << "the air bit and the bands went with it";

	// The player's tick ends the transit: without a centre on the base level it stays; with one it lands there.
	players[0]->Tick(0);
	EXPECT_EQ(t->mode, CTransporter::eModeWaiting) << "nowhere to land on the base level";
	CBuilding* baseCentre = PlaceBuilding(centreDefinition, baseOwner, 150, 30);
	players[0]->Tick(0);
	ASSERT_EQ(t->mode, CTransporter::eModeDescending);
	EXPECT_EQ(t->GetLevelPlayer(), baseOwner);
	EXPECT_EQ(unit->GetLevelPlayer(), baseOwner) << "the units aboard change owner with it";
	EXPECT_EQ(t->CellX(), 151);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);

	// Unloading: the unit comes out on the transporter's cell; then the pause and waiting again.
	EXPECT_EQ(Order(t, CTransporter::eCommandUnload), 1);
	ASSERT_EQ(t->mode, CTransporter::eModeUnloading);
	ASSERT_LE(RunUntil(t, 40, [&] { return t->mode == CTransporter::eModePause; }), 40);
	EXPECT_EQ(t->UnitsAboard(), 0);
	EXPECT_NE(unit->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(unit->CellX(), 151);
	EXPECT_EQ(unit->CellY(), 30);
	EXPECT_EQ(t->cellMarked, 0);
	EXPECT_EQ(Order(t, CTransporter::eCommandPutMoney), 1);
	EXPECT_EQ(baseOwner->money, 1000);
	EXPECT_EQ(t->moneyAboard, 0);
	(void)baseCentre;
	ASSERT_LE(RunUntil(t, 110, [&] { return t->mode == CTransporter::eModeLanded; }), 110);
	EXPECT_EQ(t->subState, 3);
}

// The unit being taken in stands on the ramp while the door closes, and the last one aboard while the door opens to let
// it out: an attachment of the transporter in the place its definition's carry word gives (2: the second place).
// The ramp is cleared when the door has closed (of its snow, too) and before the unit is put out.
TEST_F(CTransporterTest, UnitsStandOnTheRampWhileTheDoorMoves)
{
	SMoverDefinition liftedDefinition;
	liftedDefinition.carry = 2;
	const i32 lifted = DefineMover("Lifted", liftedDefinition);
	for (const auto& [definition, place] : {std::pair{tank, 0}, std::pair{lifted, 1}})
	{
		CTransporter* t = transporter ? transporter : FlyIn();
		ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded && t->subState == 3; }), 200);
		CMovingUnit* unit = Unit(definition, 21, 20);
		unit->direction = 100;
		const u8 turned = static_cast<u8>(100 - t->direction);
		ASSERT_LE(RunUntil(t, 40, [&] { return t->subState == 6; }), 40);
		EXPECT_EQ(t->GetCargo(place), unit) << place;
		EXPECT_EQ(t->GetCargo(1 - place), nullptr);
		EXPECT_EQ(unit->carrier, t);
		EXPECT_EQ(unit->direction, turned) << "its heading is kept relative to the transporter's";
		unit->snowCover = 90;
		ASSERT_LE(RunUntil(t, 40, [&] { return t->subState == 3; }), 40);
		EXPECT_EQ(t->GetCargo(place), nullptr) << "the door closed: off the ramp";
		EXPECT_EQ(unit->carrier, nullptr);
		EXPECT_EQ(unit->snowCover, 0);

		EXPECT_EQ(Order(t, CTransporter::eCommandUnload), 1);
		ASSERT_LE(RunUntil(t, 40, [&] { return t->subState == 8; }), 40);
		EXPECT_EQ(t->GetCargo(place), unit) << "the last unit aboard waits on the ramp";
		EXPECT_EQ(unit->direction, 0) << "facing the way out";
		ASSERT_LE(RunUntil(t, 40, [&] { return t->subState == 10; }), 40);
		EXPECT_EQ(t->GetCargo(place), nullptr);
		EXPECT_EQ(unit->carrier, nullptr);
		EXPECT_NE(unit->flags & CWorldObject::eFlagOnGrid, 0u) << "put out on the map";
		ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
		// Out of the way of the next unit.
		unit->RemoveFromMap(0);
	}
}

// Flying snow off: every step of a landing lowers the transporter's snow cover by 10, not below 0.
TEST_F(CTransporterTest, LandingShedsSnow)
{
	CTransporter* t = FlyIn();
	t->snowCover = 25;
	(void)RunUntil(t, 1, [] { return true; });
	EXPECT_EQ(t->snowCover, 15);
	(void)RunUntil(t, 2, [] { return false; });
	EXPECT_EQ(t->snowCover, 0);
}

TEST_F(CTransporterTest, FailedLandingKeepsTransporterAndCargoInTransit)
{
	CTransporter* t = FlyIn();
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	CMovingUnit* unit = Unit(tank, 21, 20);
	ASSERT_LE(RunUntil(t, 40, [&] { return t->UnitsAboard() == 1 && t->subState == 3; }), 40);
	t->moneyAboard = 700;
	// A level of kind 2 without a landing building, where none can be made: the transit ends, the landing fails.
	baseOwner->baseLevel = 2;
	ASSERT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeWaiting; }), 200);
	for (i32 tick = 0; tick < 3; ++tick)
	{
		players[0]->Tick(0);
		ASSERT_EQ(t->mode, CTransporter::eModeWaiting);
	}
	EXPECT_EQ(t->UnitsAboard(), 1);
	EXPECT_EQ(t->UnitAboard(0), unit);
	EXPECT_EQ(t->moneyAboard, 700);
	EXPECT_EQ(players[0]->transportersToBase ? players[0]->transportersToBase->count : 0, 1)
		<< "still listed as travelling";

	// Once the level has a transport centre the next tick lands it there, with its cargo.
	PlaceBuilding(centreDefinition, baseOwner, 140, 40);
	players[0]->Tick(0);
	EXPECT_EQ(t->mode, CTransporter::eModeDescending);
	EXPECT_EQ(t->UnitsAboard(), 1);
	EXPECT_EQ(players[0]->transportersToBase, nullptr);
}

TEST_F(CTransporterTest, CommandsByStateAndMoney)
{
	CTransporter* t = FlyIn();
	// In the air an unload is ignored; a move to its own level does nothing unless it is taking off.
	EXPECT_EQ(Order(t, CTransporter::eCommandUnload), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeDescending);
	EXPECT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 0), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeDescending);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	EXPECT_EQ(Order(t, CTransporter::eCommandUnload), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeLanded) << "nothing aboard to unload";
	EXPECT_EQ(Order(t, 7), 0) << "not a transporter command";

	struct SMoneyCase
	{
		i32 aboard, account, wantAboard, wantAccount;
	};
	const SMoneyCase cases[] = {
		{4800, 1000, 5000, 800}, {4800, 0, 4800, 0}, {0, 9000, 5000, 4000}, {5000, 10, 5000, 10}};
	for (const SMoneyCase& c : cases)
	{
		t->moneyAboard = c.aboard;
		levelPlayers[0]->money = c.account;
		EXPECT_EQ(Order(t, CTransporter::eCommandTakeMoney), 1);
		EXPECT_EQ(t->moneyAboard, c.wantAboard) << c.aboard << " aboard, " << c.account << " in the account";
		EXPECT_EQ(levelPlayers[0]->money, c.wantAccount) << c.aboard << " aboard, " << c.account << " in the account";
	}

	// A move to the own level while taking off turns it back to land here.
	EXPECT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	ASSERT_EQ(t->mode, CTransporter::eModeTravelling);
	(void)RunUntil(t, 3, [] { return false; });
	const i32 climbed = t->position.z;
	EXPECT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 0), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeDescending);
	EXPECT_EQ(t->targetLevelPlayer, nullptr);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	EXPECT_LT(t->position.z, climbed);
}

TEST_F(CTransporterTest, MoveOrderDuringBoardingWaitsForTheDoor)
{
	CTransporter* t = FlyIn();
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	(void)Unit(tank, 21, 20);
	ASSERT_LE(RunUntil(t, 10, [&] { return t->subState == 4; }), 10);
	EXPECT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	EXPECT_EQ(t->mode, CTransporter::eModeLanded) << "held back while the unit passes the door";
	ASSERT_LE(RunUntil(t, 40, [&] { return t->mode != CTransporter::eModeLanded; }), 40);
	EXPECT_EQ(t->mode, CTransporter::eModeTravelling);
	EXPECT_EQ(t->UnitsAboard(), 1);
	EXPECT_EQ(t->targetLevelPlayer, baseOwner);
}

TEST_F(CTransporterTest, UpperTransporterHoversAboveALowerOnesBand)
{
	CTransporter* lower = FlyIn();
	ASSERT_LE(RunUntil(lower, 200, [&] { return lower->mode == CTransporter::eModeLanded; }), 200);
	CTransporter* upper = static_cast<CTransporter*>(CreateObjectFromDefinition(haulerDefinition, levelPlayers[0], 1));
	upper->FlyToBuilding(centre);
	// The lower one holds its band and every band above it up to 14: the upper one cannot come below band 14.
	(void)RunUntil(upper, 200, [] { return false; });
	EXPECT_EQ(upper->mode, CTransporter::eModeDescending);
	EXPECT_GE((upper->position.z - 2 * (TerrainHeights[CellIndex(21, 20)] & 0xFFF)) / 64, 14);
	lower->RemoveFromMap(0);
	ASSERT_LE(RunUntil(upper, 200, [&] { return upper->mode == CTransporter::eModeLanded; }), 200);
	upper->RemoveFromMap(0);
	upper->Release();
}

TEST_F(CTransporterTest, SavedMidFlightLandsAsAnUninterruptedRun)
{
	CTransporter* t = FlyIn();
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	(void)Unit(tank, 21, 20);
	ASSERT_LE(RunUntil(t, 40, [&] { return t->UnitsAboard() == 1 && t->subState == 3; }), 40);
	ASSERT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	(void)RunUntil(t, 5, [] { return false; });
	ASSERT_EQ(t->mode, CTransporter::eModeTravelling);

	// Level players are saved with the game, not with these objects.
	CLevelPlayer* owner = t->GetLevelPlayer();
	t->owner.Set(nullptr);
	t->UnitAboard(0)->SetLevelPlayer(nullptr);
	CLevelPlayer* destination = t->targetLevelPlayer;
	t->targetLevelPlayer = nullptr;
	STransporterBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(t);
		ASSERT_EQ(archive.Close(), 1);
	}
	t->owner.Set(owner);
	t->targetLevelPlayer = destination;
	auto run = [&](CTransporter* flying)
	{
		std::vector<STransporterTrace> trace;
		for (i32 tick = 0; tick < 120 && flying->mode == CTransporter::eModeTravelling; ++tick)
		{
			(void)flying->Update(0);
			trace.push_back(Trace(flying));
		}
		return trace;
	};
	const u32 savedAt = GameTickCounter;
	const std::vector<STransporterTrace> original = run(t);
	ASSERT_EQ(original.back().mode, CTransporter::eModeWaiting);
	// The original stays listed for its trip; the copy goes its own way.
	players[0]->Tick(0);

	GameTickCounter = savedAt;
	CTransporter* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	loaded->owner.Set(owner);
	loaded->targetLevelPlayer = destination;
	ASSERT_EQ(loaded->UnitsAboard(), 1);
	EXPECT_EQ(loaded->mode, CTransporter::eModeTravelling);
	EXPECT_EQ(run(loaded), original);
	loaded->RemoveFromMap(0);
	loaded->Release();
}

TEST_F(CTransporterTest, DestinationIsForgottenWhenItsLevelGoes)
{
	CTransporter* t = FlyIn();
	players[0]->SetTransporter(t);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	ASSERT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeWaiting; }), 200);
	ASSERT_EQ(t->targetLevelPlayer, baseOwner);
	players[0]->LevelUpdate(base, 0);
	EXPECT_EQ(players[0]->levelPlayers[1], nullptr);
	EXPECT_EQ(t->targetLevelPlayer, nullptr);
	EXPECT_EQ(t->boundLevelPlayer, nullptr);
	// In transit without a destination it never arrives, and nothing reads the level player that went.
	EXPECT_EQ(t->Update(0), 0);
	players[0]->Tick(0);
	EXPECT_EQ(t->mode, CTransporter::eModeWaiting);
	players[0]->SetTransporter(nullptr);
}

TEST_F(CTransporterTest, CommandPanelOffersWhatTheStateAllows)
{
	InitCommandKindTable(); // the panel lists one entry per level for the level command
	PlaceBuilding(centreDefinition, baseOwner, 150, 30);
	CTransporter* t = FlyIn();
	auto panel = [&]
	{
		CCommandList list;
		t->FillCommandPanel(list);
		std::vector<std::pair<std::string, i32>> entries;
		for (const CCommandButton& entry : list)
		{
			entries.emplace_back(entry.text.Text(), entry.value);
			EXPECT_EQ(std::string(entry.text3.Text()), std::string(entry.text.Text()) + "Description");
		}
		return entries;
	};
	using SEntries = std::vector<std::pair<std::string, i32>>;
	EXPECT_EQ(panel(), (SEntries{{"translateCommandMoveToMission", 0}, {"translateCommandMoveToBase", 1}}))
		<< "in the air";
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeLanded; }), 200);
	EXPECT_EQ(panel(), (SEntries{{"translateCommandMoveToBase", 1}, {"translateCommandGetMoneyToTransporter", 0}}))
		<< "landed, empty";
	(void)Unit(tank, 21, 20);
	ASSERT_LE(RunUntil(t, 40, [&] { return t->UnitsAboard() == 1 && t->subState == 3; }), 40);
	t->moneyAboard = CTransporter::MaxMoneyAboard;
	EXPECT_EQ(panel(), (SEntries{{"translateCommandUnloadTransporter", 0},
								 {"translateCommandMoveToBase", 1},
								 {"translateCommandPutMoneyFromTransporter", 0}}))
		<< "landed with a unit and full of money";
	ASSERT_EQ(Order(t, CTransporter::eCommandMoveToLevel, 1), 1);
	ASSERT_LE(RunUntil(t, 200, [&] { return t->mode == CTransporter::eModeWaiting; }), 200);
	EXPECT_TRUE(panel().empty()) << "in transit";
}
