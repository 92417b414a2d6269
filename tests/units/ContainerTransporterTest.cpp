#include "units/ContainerTransporter.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFixture.h"
#include "level/RegionGraph.h"
#include "objects/ContainerEquipment.h"
#include "objects/PassiveObject.h"
#include "units/MoveFixture.h"
#include "world/ParameterTable.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct SCarrierBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SCarrierBytes() = default;
	SCarrierBytes(const SCarrierBytes&) = delete;
	SCarrierBytes& operator=(const SCarrierBytes&) = delete;
	~SCarrierBytes() { FreeMemory(data); }
};

/** Frames of the arm: the empty motion 0..4, the loaded motion 5..8. */
constexpr i32 EmptyFrames = 4;
constexpr i32 LoadedFrames = 3;

/** The records of the container trade. */
struct SContainerTrade
{
	i32 mine = -1;
	i32 refinery = -1;
	i32 crate = -1;
	i32 arm = -1;
	i32 carrier = -1;
};

/** A building record of @p kind with the transport flags @p flags on the depot model, in table @p table of @p race. */
i32 DefineContainerBuilding(u16 table, const char* name, i32 kind, i32 flags, i32 race)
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
	values[CBuilding::eWordEntranceFlags] = flags;
	const i32 id = ParameterDatabase.AddRecord(table, name, values, 82, "Depot");
	const_cast<CParameterTable*>(ParameterDatabase.GetTable(table))->race = race;
	return id;
}

/**
 * The depot model (one cell, loading anchors west (0), east (1) and on top (2, for flyers)), a mine and a refinery on
 * it for @p race, a crate, an arm and a ground transporter crossing the land classes in @p stepTimes; the records
 * go to tables @p table to @p table + 3.
 */
SContainerTrade DefineContainerTrade(u16 table, i32 race, const SMoverDefinition& carrier)
{
	CModel* model = new CModel;
	model->Name = "Depot";
	model->Footprint = 0x8000;
	for (u32& word : model->FootprintWords)
	{
		word = 0x8000;
	}
	// Offsets as the building stands facing east (heading 64); the anchor headings add to the building's.
	model->Slots[20] = CModelSlot{-256, 0, 0, 0, 0};
	model->Slots[21] = CModelSlot{256, 0, 0, 128, 0};
	model->Slots[22] = CModelSlot{0, 0, 512, 0, 0};
	AddModelToCache(model);
	SContainerTrade trade;
	trade.mine = DefineContainerBuilding(table, "Mine", 9, 0x01, race);
	trade.refinery = DefineContainerBuilding(table, "Refinery", 10, 0x01, race);
	i32 crate[40] = {};
	crate[0] = 0x201;
	crate[7] = crate[9] = crate[11] = crate[13] = -1;
	crate[CMapObject::eWordFlags] = CPassiveObject::eFlagContainer;
	trade.crate = ParameterDatabase.AddRecord(static_cast<u16>(table + 1), "Crate", crate, 40, "TestModel");
	i32 arm[23] = {};
	arm[0] = 0x402;
	arm[7] = arm[9] = arm[11] = arm[13] = -1;
	arm[CContainerEquipment::eWordEmptyFirst] = 0;
	arm[CContainerEquipment::eWordEmptyLast] = EmptyFrames;
	arm[CContainerEquipment::eWordLoadedFirst] = 5;
	arm[CContainerEquipment::eWordLoadedLast] = 5 + LoadedFrames;
	trade.arm = ParameterDatabase.AddRecord(static_cast<u16>(table + 2), "Arm", arm, 23, "TestModel");
	trade.carrier = CMoveWorldTest::DefineMover("Carrier", carrier, static_cast<u16>(table + 3));
	return trade;
}

/** A fresh container of @p definition in the building's slot 0. */
void PutCrate(CBuilding* building, i32 definition)
{
	CWorldObject* crate = CWorldObject::CreateObjectForDefinition(definition);
	ASSERT_NE(crate, nullptr);
	ASSERT_EQ(building->AttachCargo(crate, 0), 1);
	crate->Release();
}

/** Mounts an arm of @p definition on @p carrier and lets it find the arm. */
void MountArm(CContainerTransporter* carrier, i32 definition)
{
	CWorldObject* arm = CWorldObject::CreateObjectForDefinition(definition);
	ASSERT_NE(arm, nullptr);
	EXPECT_EQ(carrier->AttachPart(arm, 0, 0), 1);
	arm->Release();
	carrier->AfterCreate();
	EXPECT_NE(carrier->equipment.Get(), nullptr);
}

/** The container in @p carrier's arm (left there), or null. */
CWorldObject* HeldCrate(CContainerTransporter* carrier)
{
	CWorldObject* crate = carrier->equipment->TakeContainer();
	if (crate)
	{
		EXPECT_EQ(carrier->equipment->PutContainer(crate), 1);
		crate->Release();
	}
	return crate;
}

/** Ticks @p carrier @p count times. */
void TickCarrier(CContainerTransporter* carrier, i32 count)
{
	for (i32 tick = 0; tick < count; ++tick)
	{
		++GameTickCounter;
		carrier->StepState();
	}
}

/** Ticks @p carrier while it aligns at a loading point (states 25 and 33); answers the ticks taken. How long the
 * turn lasts is the movement's business. */
i32 AlignCarrier(CContainerTransporter* carrier)
{
	i32 ticks = 0;
	while (ticks < 100 && (carrier->unitState == 25 || carrier->unitState == 33))
	{
		TickCarrier(carrier, 1);
		++ticks;
	}
	return ticks;
}

/** Ticks @p carrier until it is idle; answers its state at every tick. */
std::vector<i32> RunCarrierWork(CContainerTransporter* carrier, i32 limit = 2000)
{
	std::vector<i32> states;
	for (i32 tick = 0; tick < limit && carrier->unitState != 0; ++tick)
	{
		TickCarrier(carrier, 1);
		states.push_back(carrier->unitState);
	}
	return states;
}

/** The expected states of an arm motion of @p frames frames, then the state after it. */
void AppendMotion(std::vector<i32>& states, i32 state, i32 frames, i32 next)
{
	states.insert(states.end(), static_cast<size_t>(frames), state);
	states.push_back(next);
}

/** The states of a load from the end of the alignment: the wait, the empty motion, the grab, the loaded motion. */
std::vector<i32> LoadStates()
{
	std::vector<i32> states = {28};
	AppendMotion(states, 28, EmptyFrames, 29);
	AppendMotion(states, 30, LoadedFrames + 1, 0);
	return states;
}

/** The states of an unload from the end of the alignment. */
std::vector<i32> UnloadStates()
{
	std::vector<i32> states = {36};
	AppendMotion(states, 36, LoadedFrames, 37);
	AppendMotion(states, 38, EmptyFrames + 1, 0);
	return states;
}

/**
 * The movement world with a one-cell mine at (40, 40) holding a crate and a one-cell refinery at (60, 40), both of
 * player 0 and facing east.
 */
class CContainerTransporterTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		SMoverDefinition carrier;
		carrier.classId = 0x10c00101;
		trade = DefineContainerTrade(0x62, players[0]->race, carrier);
		mine = MakeActive<CBuilding>(trade.mine, 0, 40, 40, 0, false);
		refinery = MakeActive<CBuilding>(trade.refinery, 0, 60, 40, 0, false);
		(void)mine->PlaceAtCell(40, 40, 0, 64, 1);
		(void)refinery->PlaceAtCell(60, 40, 0, 64, 1);
		// Idle and ready: the buildings' own work (digging, refining) is not ticked here.
		mine->working = refinery->working = 1;
		mine->workState = refinery->workState = 0;
		PutCrate(mine, trade.crate);
	}

	i32 DefineBuilding(const char* name, i32 kind, i32 flags)
	{
		return DefineContainerBuilding(0x62, name, kind, flags, players[0]->race);
	}

	/** A transporter of @p player with its arm at cell (@p x, @p y), facing @p heading. */
	CContainerTransporter* Carrier(i32 x, i32 y, i32 heading, i32 player = 0)
	{
		CContainerTransporter* carrier = MakeActive<CContainerTransporter>(trade.carrier, player, x, y);
		MountArm(carrier, trade.arm);
		carrier->direction = static_cast<u8>(heading);
		return carrier;
	}

	SContainerTrade trade;
	CBuilding* mine = nullptr;
	CBuilding* refinery = nullptr;
};
} // namespace

TEST_F(CContainerTransporterTest, CarriesAContainerFromTheMineToTheRefinery)
{
	// At the mine's west anchor (39, 40), facing east towards it.
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(static_cast<CWorldObject*>(mine)), 1);
	ASSERT_EQ(carrier->SetContainerDestination(static_cast<CWorldObject*>(refinery)), 1);
	CWorldObject* crate = mine->GetCargo(0);
	ASSERT_NE(crate, nullptr);

	carrier->StartCommand16();
	EXPECT_EQ(carrier->unitState, 25);
	EXPECT_EQ(carrier->IsLoadingContainer(), 1);
	EXPECT_GE(AlignCarrier(carrier), 1);
	EXPECT_EQ(carrier->unitState, 27);
	EXPECT_EQ(carrier->direction, 64) << "aligned to the anchor's heading";
	const u32 start = GameTickCounter;
	EXPECT_EQ(RunCarrierWork(carrier), LoadStates());
	// The wait, the empty motion and one tick to end it, the grab, the loaded motion and one tick to end it.
	EXPECT_EQ(GameTickCounter - start, static_cast<u32>(EmptyFrames + LoadedFrames + 4));
	EXPECT_EQ(mine->GetCargo(0), nullptr);
	EXPECT_EQ(carrier->HasContainer(), 1);
	EXPECT_EQ(HeldCrate(carrier), crate);
	EXPECT_EQ(mine->transporterMark, 0) << "the mark is cleared when the container is taken";

	// A second load with a full arm is refused at once.
	carrier->StartCommand16();
	EXPECT_EQ(carrier->unitState, 0);

	// Drive to the refinery's west anchor (59, 40) and unload.
	EXPECT_EQ(carrier->GetContainerDestinationX(), 59);
	EXPECT_EQ(carrier->GetContainerDestinationY(), 40);
	carrier->SetUnitCommandPoint(2, carrier->GetContainerDestinationX(), carrier->GetContainerDestinationY(), 0);
	ASSERT_LE(RunUntilIdle({carrier}, 2000), 2000);
	ASSERT_EQ(carrier->CellX(), 59);
	carrier->StartCommand17();
	EXPECT_EQ(carrier->unitState, 33);
	EXPECT_EQ(carrier->IsUnloadingContainer(), 1);
	EXPECT_GE(AlignCarrier(carrier), 1);
	EXPECT_EQ(carrier->unitState, 35);
	EXPECT_EQ(RunCarrierWork(carrier), UnloadStates());
	EXPECT_EQ(carrier->HasContainer(), 0);
	EXPECT_EQ(refinery->GetCargo(0), crate);
	EXPECT_EQ(refinery->workState, 3) << "the refinery books the load by unloading it";
	EXPECT_EQ(refinery->transporterMark, 0);
	EXPECT_EQ(Occupancy(59, 40), 2u) << "an idle transporter can be pushed again";
}

TEST_F(CContainerTransporterTest, AMarkHoldsTheBuildingFor400TicksForOtherTransporters)
{
	CContainerTransporter* first = Carrier(39, 40, 64);
	CContainerTransporter* second = Carrier(41, 40, 192);
	ASSERT_EQ(first->SetContainerSource(mine), 1);
	ASSERT_EQ(second->SetContainerSource(mine), 1);
	first->StartCommand16();
	AlignCarrier(first);
	TickCarrier(first, 1); // the mine gives: the mark is set
	ASSERT_EQ(first->unitState, 28);
	ASSERT_EQ(mine->transporterMark, 1);
	second->StartCommand16();
	AlignCarrier(second);
	TickCarrier(second, 3);
	EXPECT_EQ(second->unitState, 27) << "waits while the first holds the mark";

	// A transporter that vanished without letting go: the mark set at tick 1000 still holds at 1400.
	first->RemoveFromMap(1);
	EXPECT_EQ(mine->transporterMark, 0) << "leaving the map lets go of the mark";
	GameTickCounter = 1000;
	mine->SetContainerTransporterMark();
	i32 proceededAt = -1;
	while (GameTickCounter < 1500 && proceededAt < 0)
	{
		++GameTickCounter;
		second->StepState();
		if (second->unitState == 28)
		{
			proceededAt = static_cast<i32>(GameTickCounter);
		}
	}
	EXPECT_EQ(proceededAt, 1401);
	EXPECT_EQ(mine->transporterMark, 1) << "the second holds its own mark now";
	EXPECT_EQ(mine->transporterMarkTick, 1401);
}

TEST_F(CContainerTransporterTest, ABuildingLostMidCycleEndsTheWorkWithoutTheTransfer)
{
	// The source goes while the transporter waits for it: it is dropped and the transporter is idle.
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	mine->workState = 1; // busy: nothing to give yet
	carrier->StartCommand16();
	AlignCarrier(carrier);
	EXPECT_EQ(RunCarrierWork(carrier, 5), (std::vector<i32>{27, 27, 27, 27, 27}));
	mine->ClearAttached();
	EXPECT_EQ(RunCarrierWork(carrier), (std::vector<i32>{0}));
	EXPECT_EQ(carrier->source.Get(), nullptr);
	EXPECT_EQ(carrier->GetContainerSource(), nullptr);
	EXPECT_EQ(carrier->GetContainerSourceX(), 0);

	// The destination goes while the arm lowers the container: the arm keeps it and rises empty-handed back.
	CContainerTransporter* other = Carrier(59, 40, 64);
	CWorldObject* crate = CWorldObject::CreateObjectForDefinition(trade.crate);
	ASSERT_EQ(other->equipment->PutContainer(crate), 1);
	crate->Release();
	ASSERT_EQ(other->SetContainerDestination(refinery), 1);
	other->StartCommand17();
	AlignCarrier(other);
	TickCarrier(other, 1);
	ASSERT_EQ(other->unitState, 36);
	refinery->ClearAttached();
	std::vector<i32> rest;
	AppendMotion(rest, 36, LoadedFrames, 37);
	AppendMotion(rest, 38, EmptyFrames + 1, 0);
	EXPECT_EQ(RunCarrierWork(other), rest);
	EXPECT_EQ(other->HasContainer(), 1);
	EXPECT_EQ(other->destination.Get(), nullptr);
	EXPECT_EQ(refinery->GetCargo(0), nullptr);
}

TEST_F(CContainerTransporterTest, AContainerTheDestinationCannotTakeStaysInTheArm)
{
	// The refinery is idle but its slot still holds the last container.
	PutCrate(refinery, trade.crate);
	CWorldObject* stored = refinery->GetCargo(0);
	CContainerTransporter* carrier = Carrier(59, 40, 64);
	CWorldObject* crate = CWorldObject::CreateObjectForDefinition(trade.crate);
	ASSERT_EQ(carrier->equipment->PutContainer(crate), 1);
	crate->Release();
	ASSERT_EQ(carrier->SetContainerDestination(refinery), 1);
	carrier->StartCommand17();
	AlignCarrier(carrier);
	EXPECT_EQ(RunCarrierWork(carrier), UnloadStates());
	EXPECT_EQ(HeldCrate(carrier), crate);
	EXPECT_EQ(refinery->GetCargo(0), stored);
	EXPECT_EQ(refinery->workState, 0) << "nothing was booked";
}

TEST_F(CContainerTransporterTest, ACommandDuringTheArmMotionLetsTheArmFinishFirst)
{
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	carrier->StartCommand16();
	AlignCarrier(carrier);
	TickCarrier(carrier, 2);
	ASSERT_EQ(carrier->unitState, 28);
	ASSERT_EQ(mine->transporterMark, 1);

	// A move order: the lock goes, the arm rises with the loaded motion although it took nothing, then the move runs.
	carrier->SetUnitCommandPoint(2, 30, 40, 0);
	EXPECT_EQ(carrier->unitState, 30);
	EXPECT_EQ(mine->transporterMark, 0);
	EXPECT_EQ(carrier->commandCode, 2) << "the move waits until the vehicle is idle";
	std::vector<i32> windDown;
	AppendMotion(windDown, 30, LoadedFrames, 2);
	std::vector<i32> states;
	for (i32 tick = 0; tick < LoadedFrames + 1; ++tick)
	{
		TickCarrier(carrier, 1);
		states.push_back(carrier->unitState);
	}
	EXPECT_EQ(states, windDown);
	EXPECT_EQ(carrier->HasContainer(), 0);
	EXPECT_EQ(mine->GetCargo(0) != nullptr, true);

	// After the aborted load, the same command at the loading point lets the motion finish (31) and loads again.
	CContainerTransporter* again = Carrier(41, 40, 192);
	ASSERT_EQ(again->SetContainerSource(mine), 1);
	again->StartCommand16();
	AlignCarrier(again);
	TickCarrier(again, 2);
	ASSERT_EQ(again->unitState, 28);
	again->SetUnitCommandPoint(2, 45, 45, 0);
	ASSERT_EQ(again->unitState, 30);
	again->commandCode = 0; // the move is withdrawn; the script asks for the load again
	again->StartCommand16();
	EXPECT_EQ(again->unitState, 31);
	EXPECT_EQ(again->IsLoadingContainer(), 1);
	const std::vector<i32> reload = RunCarrierWork(again);
	ASSERT_FALSE(reload.empty());
	EXPECT_EQ(reload.back(), 0);
	EXPECT_EQ(again->HasContainer(), 1);
}

TEST_F(CContainerTransporterTest, ANewSourceDuringALoadWindsItDown)
{
	CBuilding* second = MakeActive<CBuilding>(trade.mine, 0, 80, 40, 0, false);
	(void)second->PlaceAtCell(80, 40, 0, 64, 1);
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	carrier->StartCommand16();
	AlignCarrier(carrier);
	TickCarrier(carrier, 2);
	ASSERT_EQ(carrier->unitState, 28);
	const i32 left = carrier->equipment->framesLeft;
	// The same source again only computes its loading point again.
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	EXPECT_EQ(carrier->unitState, 28);
	EXPECT_EQ(carrier->equipment->framesLeft, left);
	// Another one during the arm's motion: the arm rises with the loaded motion, then the transporter is idle.
	ASSERT_EQ(carrier->SetContainerSource(second), 1);
	EXPECT_EQ(carrier->unitState, 30);
	EXPECT_EQ(carrier->equipment->framesLeft, LoadedFrames);
	std::vector<i32> rise;
	AppendMotion(rise, 30, LoadedFrames, 0);
	EXPECT_EQ(RunCarrierWork(carrier), rise);
	EXPECT_EQ(carrier->HasContainer(), 0);

	// While aligning, a new source cancels the load: idle on arrival.
	carrier->StartCommand16();
	EXPECT_EQ(carrier->unitState, 0) << "away from the new source's loading point";
	CContainerTransporter* aligning = Carrier(41, 40, 0);
	ASSERT_EQ(aligning->SetContainerSource(mine), 1);
	aligning->StartCommand16();
	ASSERT_EQ(aligning->unitState, 25);
	ASSERT_EQ(aligning->SetContainerSource(second), 1);
	EXPECT_EQ(aligning->unitState, 26);
	const std::vector<i32> cancelled = RunCarrierWork(aligning);
	ASSERT_FALSE(cancelled.empty());
	EXPECT_EQ(cancelled.back(), 0);
	EXPECT_EQ(mine->transporterMark, 0);
}

TEST_F(CContainerTransporterTest, BuildingsThatCannotServeAreRefusedAndTheOldOneKept)
{
	const i32 depot = DefineBuilding("PlainDepot", 9, 0x20);
	CBuilding* noFlag = MakeActive<CBuilding>(depot, 0, 80, 80, 0, false);
	CBuilding* enemyMine = MakeActive<CBuilding>(trade.mine, 2, 90, 90, 0, false);
	CBuilding* allyMine = MakeActive<CBuilding>(trade.mine, 1, 90, 80, 0, false);
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	struct SCase
	{
		const char* what;
		CWorldObject* building;
		bool asSource;
		i32 answer;
	};
	const SCase cases[] = {
		{"a refinery gives no containers", refinery, true, 0},
		{"a mine takes none", mine, false, 0},
		{"no container-transport flag", noFlag, true, 0},
		{"an enemy's mine", enemyMine, true, 0},
		{"not a building", carrier, true, 0},
		{"an ally's mine", allyMine, true, 1},
	};
	for (const SCase& c : cases)
	{
		CWorldObject* before = c.asSource ? carrier->source.Get() : carrier->destination.Get();
		const i32 answer =
			c.asSource ? carrier->SetContainerSource(c.building) : carrier->SetContainerDestination(c.building);
		EXPECT_EQ(answer, c.answer) << c.what;
		CWorldObject* after = c.asSource ? carrier->source.Get() : carrier->destination.Get();
		EXPECT_EQ(after, c.answer ? c.building : before) << c.what;
	}
	// Null drops the source.
	EXPECT_EQ(carrier->SetContainerSource(static_cast<CWorldObject*>(nullptr)), 0);
	EXPECT_EQ(carrier->source.Get(), nullptr);

	// A load away from the loading point is refused: idle and pushable.
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	CContainerTransporter* away = Carrier(30, 30, 0);
	ASSERT_EQ(away->SetContainerSource(mine), 1);
	away->StartCommand16();
	EXPECT_EQ(away->unitState, 0);
	EXPECT_EQ(Occupancy(30, 30), 2u);

	// A change of owner to an enemy forgets the buildings; to an ally keeps them.
	carrier->ChangeOwner(levelPlayers[1]);
	EXPECT_EQ(carrier->source.Get(), mine);
	carrier->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(carrier->source.Get(), nullptr);
}

TEST_F(CContainerTransporterTest, ALoadingPointAlternatesOnTheGroundAndIsOnTopForFlyers)
{
	CContainerTransporter* carrier = Carrier(20, 20, 0);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	const i32 firstX = carrier->GetContainerSourceX();
	ASSERT_EQ(carrier->SetContainerSource(mine), 1); // the same source again: the point is computed again
	const i32 secondX = carrier->GetContainerSourceX();
	EXPECT_EQ((std::vector<i32>{std::min(firstX, secondX), std::max(firstX, secondX)}), (std::vector<i32>{39, 41}));
	EXPECT_EQ(carrier->GetContainerSourceY(), 40);
	EXPECT_EQ(carrier->GetContainerSourceZ(), 0);

	SMoverDefinition flyer;
	flyer.classId = 0x10c00101;
	flyer.stepTimes[6] = 8;
	flyer.chassis = 3;
	CContainerTransporter* flying = MakeActive<CContainerTransporter>(DefineMover("FlyingCarrier", flyer), 0, 45, 45);
	flying->position.x = 40 * 256 + 128;
	flying->position.y = 40 * 256 + 128;
	ASSERT_EQ(flying->SetContainerSource(mine), 1);
	EXPECT_EQ(flying->GetContainerSourceX(), 40);
	EXPECT_EQ(flying->sourcePoint.z, mine->position.z + 512);
	u8 heading = 1;
	u16 altitude = 0;
	ASSERT_EQ(flying->IsAtLoadingPoint(mine, heading, altitude), 1);
	EXPECT_EQ(altitude, flying->sourcePoint.z) << "a flyer settles at the height of the anchor";
}

namespace
{
/** A loose container that stands still on its cell, as the map's static objects do. */
class CStandingCrate : public CPassiveObject
{
public:
	i32 IsStatic() override { return 1; }
	/** The hand-built test model has no footprint words per quarter, from which a passive object learns that it
	 * covers one cell. */
	int InitFromDefinition(i32 id) override
	{
		const int made = CPassiveObject::InitFromDefinition(id);
		singleCell = 1;
		return made;
	}
};
} // namespace

TEST_F(CContainerTransporterTest, ALooseContainerIsPickedUpFromBesideIt)
{
	// A crate at (20, 20) facing east: the pick-up points are the cells east (in front) and west of it.
	CStandingCrate* crate = new CStandingCrate;
	ASSERT_EQ(crate->InitFromDefinition(trade.crate), 1);
	(void)crate->PlaceAtCell(20, 20, 0, 64, 1);
	u32& word = CellWords[CellIndex(20, 20)];
	word = (word & ~(7u << 12)) | (5u << 12);

	// The point one transporter computes is the one every transporter reads afterwards.
	CContainerTransporter* scout = Carrier(10, 10, 0);
	CContainerTransporter* other = Carrier(12, 10, 0);
	EXPECT_EQ(scout->IsContainerBuildingAt(20, 20, 0), 21);
	EXPECT_EQ(other->GetBuildingPointYAt(5, 5, 0), 20);
	EXPECT_EQ(other->GetBuildingPointZAt(5, 5, 0), 0);
	EXPECT_EQ(other->GetBuildingPointYAt(200, 5, 0), 0) << "outside the map";
	EXPECT_EQ(scout->IsContainerBuildingAt(30, 30, 0), 0) << "no container there";

	// Away from the crate the pick-up is refused; beside it, facing it, the arm lowers, grabs and rises.
	scout->StartCommand18(20, 20, 0);
	EXPECT_EQ(scout->unitState, 0);
	CContainerTransporter* carrier = Carrier(21, 20, 192);
	carrier->StartCommand18(20, 20, 0);
	ASSERT_EQ(carrier->unitState, 25);
	EXPECT_GE(AlignCarrier(carrier), 1);
	EXPECT_EQ(carrier->unitState, 28);
	std::vector<i32> pickUp;
	AppendMotion(pickUp, 28, EmptyFrames, 29);
	AppendMotion(pickUp, 30, LoadedFrames + 1, 0);
	EXPECT_EQ(RunCarrierWork(carrier), pickUp);
	EXPECT_EQ(HeldCrate(carrier), crate);
	EXPECT_EQ(crate->flags & CWorldObject::eFlagOnGrid, 0u) << "taken off the map";
	EXPECT_EQ(carrier->pickUpKind, CContainerTransporter::ePickUpNone);

	// With the arm full, another crate is left where it is.
	CStandingCrate* second = new CStandingCrate;
	ASSERT_EQ(second->InitFromDefinition(trade.crate), 1);
	(void)second->PlaceAtCell(21, 21, 0, 0, 1); // south of the carrier, facing north
	u32& secondWord = CellWords[CellIndex(21, 21)];
	secondWord = (secondWord & ~(7u << 12)) | (5u << 12);
	carrier->direction = 128;
	TickCarrier(carrier, 1);
	carrier->StartCommand18(21, 21, 0);
	EXPECT_EQ(carrier->unitState, 0);
	EXPECT_NE(second->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(HeldCrate(carrier), crate);
	second->RemoveFromMap(0);
	second->Release();

	// A crate that is gone by the time the transporter has aligned ends the pick-up: idle and pushable.
	CStandingCrate* gone = new CStandingCrate;
	ASSERT_EQ(gone->InitFromDefinition(trade.crate), 1);
	(void)gone->PlaceAtCell(30, 20, 0, 64, 1);
	u32& goneWord = CellWords[CellIndex(30, 20)];
	goneWord = (goneWord & ~(7u << 12)) | (5u << 12);
	CContainerTransporter* late = Carrier(31, 20, 192);
	late->StartCommand18(30, 20, 0);
	ASSERT_EQ(late->unitState, 25);
	gone->RemoveFromMap(0);
	AlignCarrier(late);
	EXPECT_EQ(late->unitState, 0);
	EXPECT_EQ(late->HasContainer(), 0);
	EXPECT_EQ(Occupancy(31, 20), 2u);
	gone->Release();
	crate->Release();
}

TEST_F(CContainerTransporterTest, LoadingAndUnloadingAnswersFollowTheStates)
{
	CContainerTransporter* carrier = Carrier(20, 20, 0);
	for (i32 state = 0; state <= 45; ++state)
	{
		carrier->SetUnitState(state);
		const bool loading = (state >= 25 && state <= 31) || state == 39;
		const bool unloading = (state >= 32 && state <= 38) || state == 40;
		EXPECT_EQ(carrier->IsLoadingContainer(), loading ? 1 : 0) << state;
		EXPECT_EQ(carrier->IsUnloadingContainer(), unloading ? 1 : 0) << state;
	}
	carrier->SetUnitState(0);
}

TEST_F(CContainerTransporterTest, SavedMidLoadTheTransporterContinuesAsBefore)
{
	CContainerTransporter* carrier = Carrier(39, 40, 64);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	ASSERT_EQ(carrier->SetContainerDestination(refinery), 1);
	carrier->StartCommand16();
	AlignCarrier(carrier);
	TickCarrier(carrier, 3);
	ASSERT_EQ(carrier->unitState, 28);
	ASSERT_EQ(carrier->lockHeld, 1u);
	// Level players are saved with the game, not with these objects.
	for (CActive* object :
		 {static_cast<CActive*>(carrier), static_cast<CActive*>(mine), static_cast<CActive*>(refinery)})
	{
		object->SetLevelPlayer(nullptr);
	}
	SCarrierBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(carrier);
		ASSERT_EQ(archive.Close(), 1);
	}
	const u32 savedAt = GameTickCounter;
	const std::vector<i32> original = RunCarrierWork(carrier);
	ASSERT_EQ(original.back(), 0);
	ASSERT_EQ(carrier->HasContainer(), 1);

	carrier->RemoveFromMap(1);
	GameTickCounter = savedAt;
	CContainerTransporter* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	ASSERT_NE(loaded->equipment.Get(), nullptr);
	EXPECT_EQ(loaded->equipment->framesLeft, EmptyFrames - 2);
	EXPECT_EQ(loaded->lockHeld, 1u);
	ASSERT_NE(loaded->lockedBuilding.Get(), nullptr);
	EXPECT_EQ(loaded->lockedBuilding.Get(), loaded->source.Get());
	EXPECT_EQ(loaded->lockedBuilding->transporterMark, 1);
	EXPECT_NE(loaded->destination.Get(), nullptr);
	CWorldObject* savedCrate = loaded->source->GetCargo(0);
	ASSERT_NE(savedCrate, nullptr);
	EXPECT_EQ(RunCarrierWork(loaded), original);
	EXPECT_EQ(HeldCrate(loaded), savedCrate);
	EXPECT_EQ(loaded->source->GetCargo(0), nullptr);
	EXPECT_EQ(loaded->source->transporterMark, 0);
}

namespace
{
/** The sample level with a container trade of player 0: a mine near one start point, a refinery near the other. */
class CContainerSampleTest : public CLevelFixture
{
protected:
	/** 1 when a land unit may stand on the surface cell: a region's land, free. */
	static bool FreeLand(i32 x, i32 y)
	{
		if (!IsGridCell(x, y, 0) || !RegionAt(x, y, 0) || GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != 0)
		{
			return false;
		}
		const i32 terrainClass = CMovingUnit::NibbleClass(GetSurfaceKind(CellWords[CellIndex(x, y)]));
		return terrainClass >= 0 && terrainClass <= 3;
	}

	/** The nearest cell to (@p x, @p y) with free land on it and on both sides along x: a depot with its two
	 * loading points. */
	static std::pair<i32, i32> DepotCellNear(i32 x, i32 y)
	{
		for (i32 r = 0; r < 16; ++r)
		{
			for (i32 dy = -r; dy <= r; ++dy)
			{
				for (i32 dx = -r; dx <= r; ++dx)
				{
					if (FreeLand(x + dx - 1, y + dy) && FreeLand(x + dx, y + dy) && FreeLand(x + dx + 1, y + dy))
					{
						return {x + dx, y + dy};
					}
				}
			}
		}
		return {-1, -1};
	}

	CBuilding* PlaceDepot(i32 definition, std::pair<i32, i32> cell, CLevelPlayer* owner)
	{
		CBuilding* building = new CBuilding;
		EXPECT_EQ(building->InitFromDefinition(definition), 1);
		building->SetLevelPlayer(owner);
		building->Setup(-1);
		EXPECT_EQ(building->PlaceAtCell(cell.first, cell.second, 0, 64, 1), 1);
		// Idle and ready: the buildings' own work (digging, refining) is not ticked here.
		building->working = 1;
		building->workState = 0;
		return building;
	}

	/** Drives @p carrier to cell (@p x, @p y) as its unit script would; answers the ticks taken. */
	static i32 DriveTo(CContainerTransporter* carrier, i32 x, i32 y)
	{
		carrier->SetUnitCommandPoint(2, x, y, 0);
		i32 ticks = 0;
		while (ticks < 20000 && carrier->unitState != 0)
		{
			TickCarrier(carrier, 1);
			++ticks;
		}
		return ticks;
	}
};
} // namespace

TEST_F(CContainerSampleTest, ACarrierBringsTheMinesContainerAcrossTheSampleLevelToTheRefinery)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	const CLevelMap* map = LevelTable[0];
	const CStartPoint& a = map->description.startPoints[0];
	const CStartPoint& b = map->description.startPoints[1];
	CLevelPlayer* owner = PlayerTable[0]->GetLevelPlayer(0);
	ASSERT_NE(owner, nullptr);
	SMoverDefinition land;
	land.classId = 0x10c00101;
	const i32 steps[7] = {8, 10, 12, 14, 0, 0, 0};
	std::copy(steps, steps + 7, land.stepTimes);
	const SContainerTrade trade = DefineContainerTrade(0x70, PlayerTable[0]->race, land);

	const auto mineCell = DepotCellNear(map->x0 + a.x, map->y0 + a.y);
	const auto refineryCell = DepotCellNear(map->x0 + b.x, map->y0 + b.y);
	ASSERT_GE(mineCell.first, 0);
	ASSERT_GE(refineryCell.first, 0);
	CBuilding* mine = PlaceDepot(trade.mine, mineCell, owner);
	CBuilding* refinery = PlaceDepot(trade.refinery, refineryCell, owner);
	PutCrate(mine, trade.crate);
	CWorldObject* crate = mine->GetCargo(0);

	// The carrier starts a few cells from the mine.
	CContainerTransporter* carrier = new CContainerTransporter;
	ASSERT_EQ(carrier->InitFromDefinition(trade.carrier), 1);
	carrier->SetLevelPlayer(owner);
	carrier->Setup(-1);
	const auto startCell = DepotCellNear(mineCell.first, mineCell.second + 4);
	ASSERT_EQ(carrier->PlaceAtCell(startCell.first, startCell.second, 0, 0, 1), 1);
	MountArm(carrier, trade.arm);
	ASSERT_EQ(carrier->SetContainerSource(mine), 1);
	ASSERT_EQ(carrier->SetContainerDestination(refinery), 1);

	// The trip as a unit script drives it: to the source's loading point, load, to the destination's, unload.
	EXPECT_LT(DriveTo(carrier, carrier->GetContainerSourceX(), carrier->GetContainerSourceY()), 20000);
	ASSERT_EQ(carrier->CellX(), carrier->GetContainerSourceX());
	ASSERT_EQ(carrier->CellY(), carrier->GetContainerSourceY());
	carrier->StartCommand16();
	ASSERT_EQ(carrier->unitState, 25);
	AlignCarrier(carrier);
	ASSERT_EQ(carrier->unitState, 27);
	EXPECT_EQ(RunCarrierWork(carrier), LoadStates());
	EXPECT_EQ(HeldCrate(carrier), crate);

	EXPECT_LT(DriveTo(carrier, carrier->GetContainerDestinationX(), carrier->GetContainerDestinationY()), 20000);
	ASSERT_EQ(carrier->CellX(), carrier->GetContainerDestinationX());
	ASSERT_EQ(carrier->CellY(), carrier->GetContainerDestinationY());
	carrier->StartCommand17();
	ASSERT_EQ(carrier->unitState, 33);
	AlignCarrier(carrier);
	ASSERT_EQ(carrier->unitState, 35);
	EXPECT_EQ(RunCarrierWork(carrier), UnloadStates());
	EXPECT_EQ(carrier->HasContainer(), 0);
	EXPECT_EQ(refinery->GetCargo(0), crate);
	EXPECT_EQ(refinery->workState, 3) << "the delivered load is booked: the refinery unloads it";

	for (CActive* object :
		 {static_cast<CActive*>(carrier), static_cast<CActive*>(mine), static_cast<CActive*>(refinery)})
	{
		object->RemoveFromMap(0);
		object->Release();
	}
}
