/*
 * Follows units through building doors and buildings through their moves, losses and power
 * networks. The passage tests call TestUnitEntry again and again, as a waiting unit would, and set
 * work states, animation frames and positions by hand where the game would take many ticks.
 * Recording units note the commands they receive instead of carrying them out. Several tests write
 * occupancy and tunnel bits straight into the global cell grids, so those bits have to agree with
 * the objects placed there. The last group checks what switching a building on or off changes
 * elsewhere.
 */
#include "BuildingFixture.h"
#include "ai/PlayerAI.h"
#include "game/Player.h"
#include "world/Command.h"
#include "world/GameRandom.h"

#include <string>

namespace
{
/** A command a test unit was given: its kind and cell. */
struct SGivenCommand
{
	// Plain copies of the command's fields, so that they can still be checked once the command
	// itself is gone.
	u16 kind;
	i32 x, y, level;
};

/** A unit that records the commands it is given; with @p flying set it answers as an aircraft in flight. */
template <u32 Id, bool Flying>
class CRecordingUnit : public CActive
{
public:
	// The id is a template argument, so that each kind of unit registers as a class of its own and
	// can be named in a definition record.
	static constexpr u32 TypeId = Id;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	i32 IsFlying() override { return Flying ? 1 : 0; }
	i32 StartCommand(CCommand* command) override
	{
		given.push_back(SGivenCommand{command->kind, command->cellX, command->cellY, command->cellLayer});
		// Reports the command as accepted, though nothing is started and the unit stays where the
		// test put it.
		return 1;
	}
	CCommand* GetCurrentCommand() override { return current; }
	void OnLeftBuilding(i32 sentOn) override { leftWith.push_back(sentOn); }
	std::vector<SGivenCommand> given;
	CCommand* current = nullptr; ///< not counted; the test keeps it alive
	std::vector<i32> leftWith;
};
template <u32 Id, bool Flying>
CClassRegistration CRecordingUnit<Id, Flying>::classRegistration(Id, sizeof(CRecordingUnit<Id, Flying>),
																 CreateRegisteredObject<CRecordingUnit<Id, Flying>>);

/** A ground unit (an active object) and an aircraft (it carries the moving-unit class bits). */
using CWalker = CRecordingUnit<0x40000101u, false>;
using CParkedAircraft = CRecordingUnit<0x40c00101u, true>;

class CBuildingPassageTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		// A static member of a class template comes into being only when something uses it. Taking
		// the address here forces both registrations; without that, the definitions below would
		// name classes that were never registered.
		ASSERT_NE(&CWalker::classRegistration, nullptr);
		ASSERT_NE(&CParkedAircraft::classRegistration, nullptr);
		// Points are offsets from the building's centre, 256 to a cell. Point 46 is the entrance,
		// one cell north, and 47 the exit, one cell south: a gate at (20, 20) is entered at (20,
		// 19) and left at (20, 21). The gate has six door frames, so frame 5 is fully open. Works
		// and Tunnel have an exit alone and no door, with the tunnel's facing east.
		AddModel("Gate", 0x8000, {{46, 0, -256, 0}, {47, 0, 256, 0}}, 6);
		AddModel("Works", 0x8000, {{47, 0, 256, 0}}, 0);
		AddModel("Tunnel", 0x8000, {{47, 256, 0, 0}}, 0);
		teleport = Define(2, "Teleport", 16, "Gate");
		factory = Define(3, "Works", 5, "Works");
		tunnel = Define(4, "Tunnel", 25, "Tunnel");
		i32 words[40] = {};
		// Word 0 decides which class is created from the record. The aircraft reuses the same
		// words with just this one changed.
		words[0] = static_cast<i32>(CWalker::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		walker = ParameterDatabase.AddRecord(5, "Walker", words, 40, "One");
		words[0] = static_cast<i32>(CParkedAircraft::TypeId);
		aircraft = ParameterDatabase.AddRecord(6, "Aircraft", words, 40, "One");
	}
	/** A unit of definition @p id standing at cell (@p x, @p y). */
	template <class T>
	T* MakeUnit(i32 id, i32 x, i32 y)
	{
		// Nothing checks the class at run time: the cast below is valid only if the definition id
		// names the class T.
		CWorldObject* object = CreateObjectFromDefinition(id, levelPlayer, 0);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		T* unit = static_cast<T*>(object);
		(void)unit->PlaceAtCell(x, y, 0, 0, 1);
		return unit;
	}

	i32 teleport = -1, factory = -1, tunnel = -1, walker = -1, aircraft = -1;
};

// Plays a whole passage in order, each step relying on the state left by the one before: the door
// opens, the unit is admitted, goes in, and is let out at the far end. The result is either a
// heading to step in, here 2 for south, or one of the named codes. The value -1 can mean both
// inside and refused, so the work state is checked beside it.
TEST_F(CBuildingPassageTest, UnitWalksThroughATeleportDoor)
{
	CBuilding* gate = Place(teleport, 20, 20);
	CBuilding* far = Place(teleport, 40, 40);
	ASSERT_EQ(gate->working, 1) << "a teleport needs no power";
	// Only one direction is linked, which is enough to go in. The far end needs no link back to
	// let the unit out.
	gate->SetLinkedBuilding(far);
	CWalker* unit = MakeUnit<CWalker>(walker, 20, 16);

	EXPECT_EQ(gate->TestUnitEntry(unit), CBuilding::eEntryWait) << "the door starts to open";
	EXPECT_EQ(gate->workState, 5);
	EXPECT_EQ(gate->linkState, 1);
	EXPECT_EQ(far->workState, 27) << "the far end is reserved";
	EXPECT_EQ(gate->TestUnitEntry(unit), CBuilding::eEntryWait) << "still opening";
	// Jumps to the last door frame instead of running the animation; until then each call answers
	// with a wait.
	gate->animation[0] = 5;
	EXPECT_EQ(gate->TestUnitEntry(unit), 2) << "admitted; step south towards the entrance";
	EXPECT_EQ(gate->heldObject.Get(), unit);
	EXPECT_EQ(gate->workState, 25);

	(void)unit->PlaceAtCell(20, 19, 0, 0, 1);
	// This flag marks the unit as still moving. Standing on the right cell is not enough: the
	// building waits until the step is finished.
	unit->flags |= 0x1000;
	EXPECT_EQ(gate->TestUnitEntry(unit), CBuilding::eEntryHold) << "on the entrance but still moving";
	unit->flags &= ~0x1000u;
	EXPECT_EQ(gate->TestUnitEntry(unit), -1) << "inside";
	EXPECT_EQ(gate->workState, 8) << "the door closes behind it";
	EXPECT_EQ(gate->animation[0], 5);

	// The transfer (not part of this test) hands the unit to the far end, which lets it out.
	unit->AddRef();
	// The holder takes over the reference added just before, as it would after a real transfer.
	far->heldObject.Reset(unit);
	far->workState = 7;
	(void)unit->PlaceAtCell(40, 39, 0, 0, 1);
	// The unit stands on the entrance cell (40, 39) and has to go two cells south to the exit at
	// (40, 41).
	EXPECT_EQ(far->TestUnitEntry(unit), 2) << "towards the exit";
	(void)unit->PlaceAtCell(40, 41, 0, 0, 1);
	EXPECT_EQ(far->TestUnitEntry(unit), CBuilding::eEntryDone);
	// Exactly one command: the order to go on is given when the unit is out, not while it is still
	// on its way through.
	ASSERT_EQ(unit->given.size(), 1u);
	EXPECT_EQ(unit->given[0].kind, 7);
	EXPECT_EQ(unit->given[0].x, far->destinationPoint.x);
	EXPECT_EQ(unit->given[0].y, far->destinationPoint.y);
	EXPECT_EQ(far->heldObject.Get(), nullptr);
	EXPECT_EQ(far->workState, 8);
}

// Three separate reasons for refusal. Each cause is removed before the next is set, so that a
// refusal can be put down to a single one.
TEST_F(CBuildingPassageTest, BusyFarEndOrDeadLinkRefusesEntry)
{
	CBuilding* gate = Place(teleport, 20, 20);
	CBuilding* far = Place(teleport, 40, 40);
	CWalker* unit = MakeUnit<CWalker>(walker, 20, 16);
	EXPECT_EQ(gate->TestUnitEntry(unit), -1) << "no destination";
	gate->SetLinkedBuilding(far);
	far->workState = 25;
	EXPECT_EQ(gate->TestUnitEntry(unit), -1) << "the far end is busy";
	far->workState = 0;
	gate->SetWorking(0);
	EXPECT_EQ(gate->TestUnitEntry(unit), -1) << "not working";
}

TEST_F(CBuildingPassageTest, FinishedUnitLeavesAFactoryForItsDestination)
{
	CBuilding* works = Place(factory, 20, 20);
	// Stands on the factory's exit cell already, one south of its centre, so that only the moving
	// flag can hold it back.
	CWalker* unit = MakeUnit<CWalker>(walker, 20, 21);
	unit->AddRef();
	works->heldObject.Reset(unit);
	works->workState = 7;
	works->destinationPoint = CPosition{25, 26, 0};
	unit->flags |= 0x1000;
	EXPECT_EQ(works->TestUnitEntry(unit), CBuilding::eEntryHold);
	unit->flags &= ~0x1000u;
	EXPECT_EQ(works->TestUnitEntry(unit), CBuilding::eEntryDone);
	ASSERT_EQ(unit->given.size(), 1u);
	EXPECT_EQ(unit->given[0].x, 25);
	EXPECT_EQ(unit->given[0].y, 26);
	// The closing state 8 seen at the teleport is skipped, as this model has no door to close.
	EXPECT_EQ(works->workState, 9) << "no door: ready for the next production";
	EXPECT_EQ(unit->leftWith, std::vector<i32>{1}) << "told it left, as a unit its factory sent on";
}

TEST_F(CBuildingPassageTest, LinkEndSendsOnOnlyUnitsWithoutOrdersOfTheirOwn)
{
	CBuilding* gate = Place(teleport, 20, 20);
	CBuilding* far = Place(tunnel, 40, 40);
	// Linked to the gate and not to the tunnel, so a unit that heads for this building is not one
	// that arrives at the tunnel end.
	CBuilding* stranger = Place(teleport, 60, 20);
	gate->SetLinkedBuilding(far);
	stranger->SetLinkedBuilding(gate);
	enum EOrder
	{
		eNone,
		eThroughLink,
		eThroughOtherLink,
		eOtherKind,
		eQueued,
	};
	struct SCase
	{
		const char* name;
		EOrder order;
		bool sent;
	};
	const SCase cases[] = {
		{"no command, no order", eNone, true},
		{"came through the link to this end", eThroughLink, true},
		{"walks into a building linked elsewhere", eThroughOtherLink, false},
		{"works on a command of another kind", eOtherKind, false},
		{"has an order waiting to start", eQueued, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CWalker* unit = MakeUnit<CWalker>(walker, 41, 43);
		// Lives on the stack for one pass of the loop. The unit keeps a plain pointer to it, which
		// is why that pointer is cleared at the end of the pass.
		CCommand current(c.order == eOtherKind ? 7 : 25);
		// For the row that came through the link, the target is the gate whose other end is this
		// tunnel. The other rows aim at the stranger, which matters only where the command is
		// actually given to the unit.
		current.SetTarget(c.order == eThroughLink ? gate : stranger);
		unit->current = (c.order == eNone || c.order == eQueued) ? nullptr : &current;
		if (c.order == eQueued)
		{
			// Waiting and not current: the current command is null in this row, so looking at that
			// alone would wrongly send the unit on.
			unit->pendingCommand = new CCommand(7);
		}
		unit->AddRef();
		far->heldObject.Reset(unit);
		far->workState = 7;
		far->destinationPoint = CPosition{44, 45, 0};
		(void)unit->PlaceAtCell(41, 40, 0, 0, 1);
		ASSERT_EQ(far->TestUnitEntry(unit), CBuilding::eEntryDone);
		EXPECT_EQ(unit->given.size(), c.sent ? 1u : 0u);
		if (c.sent)
		{
			EXPECT_EQ(unit->given[0].kind, 7);
			EXPECT_EQ(unit->given[0].x, 44);
			EXPECT_EQ(unit->given[0].y, 45);
		}
		// Zero, where the factory passes 1: the unit leaves a link and was not sent out as newly
		// built, even when it receives an order.
		EXPECT_EQ(unit->leftWith, std::vector<i32>{0}) << "told it left in every case";
		EXPECT_EQ(far->heldObject.Get(), nullptr);
		EXPECT_EQ(far->workState, 0);
		unit->current = nullptr;
		current.SetTarget(nullptr);
		// The next unit is placed on the same cell, so this one has to leave the map first.
		unit->RemoveFromMap(0);
	}
}

// Headings run from 0 to 255. The step up comes at 15, one before the midpoint: 14 gives 0, 15
// gives 32 and 47 gives 64. 255 would round to 256, which wraps to 0.
TEST_F(CBuildingPassageTest, ExitHeadingRoundsToAMultipleOf32)
{
	CBuilding* works = Place(factory, 20, 20);
	for (const auto& [heading, rounded] : {std::pair{14, 0}, std::pair{15, 32}, std::pair{47, 64}, std::pair{255, 0}})
	{
		works->direction = static_cast<u8>(heading);
		CPosition exit;
		u8 out = 0;
		works->GetExitPoint(exit, out);
		EXPECT_EQ(out, rounded) << heading;
		// A cell is 256 units wide, so a low byte of 128 is its middle.
		EXPECT_EQ(exit.x & 255, 128) << "snapped to the cell centre";
	}
}

TEST_F(CBuildingPassageTest, FactoryExitSearchRingsAroundABlockedCell)
{
	CBuilding* works = Place(factory, 20, 20);
	CCellPoint cell{};
	works->FindExitCell(cell);
	EXPECT_EQ(cell.x, 24) << "four cells ahead of the exit, heading east";
	EXPECT_EQ(cell.y, 21);
	// Marks the preferred cell as occupied: code 4 in the ground level's bits, which start at bit
	// 12. The search then tries the ring around (24, 21), whose top left corner is (23, 20).
	CellWords[CellIndex(24, 21)] |= 4u << 12;
	works->FindExitCell(cell);
	EXPECT_EQ(cell.x, 23) << "the top row of the first ring, from the left";
	EXPECT_EQ(cell.y, 20);
}

TEST_F(CBuildingPassageTest, TunnelExitStopsAtTheLastSuitableCell)
{
	// Exit cell (31, 30); the search steps east along the tunnel.
	CellWords[CellIndex(30, 30)] |= 1u << 19;
	CBuilding* entrance = Place(tunnel, 30, 30, 1);
	// The tunnel level is level 1. The building goes there because the cell was opened as a
	// tunnel, with bit 19, before it was placed.
	ASSERT_EQ(entrance->Level(), 1);
	struct SCase
	{
		std::vector<std::pair<i32, i32>> tunnels;
		i32 x, y;
		const char* why;
	};
	const SCase cases[] = {
		{{{32, 30}, {33, 30}}, 33, 30, "two steps"},
		{{{32, 30}}, 32, 30, "the second cell is rock: the first one"},
		{{{31, 31}, {31, 29}}, 31, 31, "no step ahead: the neighbour to the south first"},
		{{}, 31, 30, "nowhere to go: the exit cell"},
	};
	for (const SCase& c : cases)
	{
		// Closes the cells around the exit again, including the exit itself, so that a tunnel
		// opened by an earlier row cannot lead this one further.
		for (i32 x = 31; x <= 34; ++x)
		{
			for (i32 y = 29; y <= 31; ++y)
			{
				CellWords[CellIndex(x, y)] &= ~(1u << 19);
			}
		}
		for (const auto& [x, y] : c.tunnels)
		{
			CellWords[CellIndex(x, y)] |= 1u << 19;
		}
		CCellPoint cell{};
		entrance->FindExitCell(cell);
		EXPECT_EQ(cell.x, c.x) << c.why;
		EXPECT_EQ(cell.y, c.y) << c.why;
		EXPECT_EQ(cell.level, 1);
	}
	// A blocked second cell counts as unsuitable as well.
	CellWords[CellIndex(32, 30)] |= 1u << 19;
	// Open as a tunnel but occupied: level 1 keeps its occupancy code three bits above the ground
	// level's, from bit 15. The search must stop at the last good cell, x = 32.
	CellWords[CellIndex(33, 30)] |= (1u << 19) | (4u << 15);
	CCellPoint cell{};
	entrance->FindExitCell(cell);
	EXPECT_EQ(cell.x, 32);
}

// A building is lowered onto a parked aircraft, which must be told to move and not be destroyed.
// The x it is sent to is limited to the level's last column.
TEST_F(CBuildingPassageTest, SetDownSendsParkedAircraftAsideWithinTheLevel)
{
	struct SCase
	{
		i32 x;
		i32 expectedX;
	};
	// Five cells east, but never past the level's last column (63): 61 + 5 would leave the level.
	const SCase cases[] = {{20, 25}, {58, 63}, {61, 63}};
	u16 table = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.x);
		const std::string name = "Crate" + std::to_string(table);
		CBuilding* crate = Make(Define(table++, name.c_str(), 5, "One"));
		// Positions are in 256ths of a cell, so x * 256 + 128 is the middle of column x. Being
		// carried turns the building into kind 35 and halves its hit points from 100 to 50.
		crate->EnterCarriedState(CPosition{static_cast<u16>(c.x * 256 + 128), 30 * 256 + 128, 320}, 64, 0);
		EXPECT_EQ(crate->buildingKind, 35);
		EXPECT_EQ(crate->GetHP(), 50);
		EXPECT_EQ(crate->GetMaxHP(), 50);
		CParkedAircraft* parked = MakeUnit<CParkedAircraft>(aircraft, c.x, 30);
		// The height and the air grid bit set below are written by hand and belong together: the
		// bit tells the building that something is in that band of the cell, the height where the
		// aircraft really is.
		parked->position.z = 100;
		AirLayerGrid[CellIndex(c.x, 30)] |= 1u << 2;
		crate->CrushObjectsBelow(1, 0);
		ASSERT_EQ(parked->given.size(), 1u);
		EXPECT_EQ(parked->given[0].kind, 7);
		EXPECT_EQ(parked->given[0].x, c.expectedX);
		EXPECT_EQ(parked->given[0].y, 30);
		// Still attached, so it was sent away unharmed.
		EXPECT_EQ(parked->flags & CWorldObject::eFlagAttached, CWorldObject::eFlagAttached);
		// Clears the whole cell by hand before both objects leave the map, so that no bit set here
		// is left in the grid.
		AirLayerGrid[CellIndex(c.x, 30)] = 0;
		parked->RemoveFromMap(0);
		crate->RemoveFromMap(0);
	}
}

TEST_F(CBuildingPassageTest, LoweredBuildingCrushesAircraftInItsBandsAndSetsDown)
{
	CBuilding* crate = Make(Define(20, "Crate", 12, "One"));
	crate->EnterCarriedState(CPosition{20 * 256 + 128, 30 * 256 + 128, 320}, 64, 0);
	// A carried building marks its cell twice: with bit 15 in the air grid and with occupancy code
	// 4 on the ground, so the place stays reserved beneath it.
	EXPECT_NE(AirLayerGrid[CellIndex(20, 30)] & 0x8000, 0);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(20, 30)], 0), 4u);
	CParkedAircraft* struck = MakeUnit<CParkedAircraft>(aircraft, 20, 30);
	// Higher than the parked aircraft in the test before, and within the body of the building, so
	// this one is destroyed and not sent aside.
	struck->position.z = 300;
	AirLayerGrid[CellIndex(20, 30)] |= 1u << 5;
	crate->CrushObjectsBelow(1, 0);
	EXPECT_EQ(struck->flags & CWorldObject::eFlagOnGrid, 0u) << "in a band the building's body takes";
	AirLayerGrid[CellIndex(20, 30)] &= ~(1u << 5);

	// Carried elsewhere meanwhile, then set down on the cell it was picked up for.
	crate->LowerTo(CPosition{25 * 256 + 128, 30 * 256 + 128, 200}, 64);
	crate->FinishDelivery(20, 30, 64);
	// The kind it had before being carried returns, and the maximum hit points go back to 100 with
	// it.
	EXPECT_EQ(crate->buildingKind, 12);
	EXPECT_EQ(crate->GetMaxHP(), 100);
	EXPECT_EQ(AirLayerGrid[CellIndex(20, 30)] & 0x8000, 0) << "the bits set at pick-up are cleared";
	EXPECT_EQ(crate->CellX(), 20);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(20, 30)], 0), 4u) << "marked again as an ordinary building";
	EXPECT_EQ(crate->working, 1) << "activated: it needs no power";
}

TEST_F(CBuildingPassageTest, DestroyingOneTunnelEndDestroysTheOther)
{
	CellWords[CellIndex(30, 30)] |= 1u << 19;
	CBuilding* top = Place(tunnel, 30, 30);
	// The same cell on the level below; both ends share column and row and differ in level alone.
	CBuilding* bottom = Place(tunnel, 30, 30, 1);
	top->SetLinkedBuilding(bottom);
	bottom->SetLinkedBuilding(top);
	const i32 lost = levelPlayer->statistics.words[CPlayerStatistics::eBuildingsLost];
	// Only the upper end is killed here. The link takes the lower one with it, but the player's
	// losses rise by one and not by two.
	top->Kill(0, 0);
	EXPECT_EQ(top->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(bottom->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(levelPlayer->statistics.words[CPlayerStatistics::eBuildingsLost], lost + 1)
		<< "the end on the tunnel level is not counted";
}

TEST_F(CBuildingPassageTest, DestroyedPlantGivesItsGeneratorsIndependentCountdowns)
{
	const i32 generator = Define(21, "Generator", 22, "One", {{CBuilding::eWordRatedPower, 7}});
	CBuilding* plant = Place(Define(22, "Plant", 1, "One",
									{{CBuilding::eWordRatedPower, 10},
									 {CBuilding::eWordModuleDefinition, generator},
									 {CBuilding::eWordMaxModules, 2}}),
							 20, 20);
	// Modules stand on cells beside the plant and become its connections, up to the two its
	// definition allows.
	plant->BuildModule(21, 20, 1);
	plant->BuildModule(19, 20, 1);
	ASSERT_EQ(plant->GetConnectedCount(), 2);
	// Fetched before the kill, because the modules lose their parent when the plant goes and could
	// no longer be reached through it.
	CBuilding* generators[2] = {plant->GetConnection(0), plant->GetConnection(1)};
	for (CBuilding* module : generators)
	{
		// The extra reference is for the objects list, so that the modules stay valid after the
		// plant has let go of them.
		module->AddRef();
		objects.push_back(module);
	}
	const i32 modulesLost = levelPlayer->statistics.words[CPlayerStatistics::eModulesLost];
	// A fixed seed makes the draws repeatable. With a random one, the two countdowns could now and
	// then come out equal and fail the check below.
	SetGameRandomSeed(12345);
	plant->Kill(0, 0);
	for (CBuilding* module : generators)
	{
		EXPECT_EQ(module->destructionFlags & CBuilding::eChainDestruction, CBuilding::eChainDestruction);
		EXPECT_LT(module->destructionTicks, 240);
		EXPECT_EQ(module->GetParentBuilding(), nullptr);
		EXPECT_EQ(module->flags & CWorldObject::eFlagAttached, CWorldObject::eFlagAttached) << "not at once";
	}
	EXPECT_NE(generators[0]->destructionTicks, generators[1]->destructionTicks) << "one draw each";
	// Still standing while their countdowns run, so they do not count as lost yet.
	EXPECT_EQ(levelPlayer->statistics.words[CPlayerStatistics::eModulesLost], modulesLost);
}
} // namespace

namespace
{
class CBuildingWorkingTest : public CBuildingWorldTest
{
};

TEST_F(CBuildingWorkingTest, LinkedTeleportsOpenAndCloseBothEntrances)
{
	AddModel("Door", 0x8000, {{46, 0, -256, 0}, {47, 0, 256, 0}}, 0);
	const i32 teleport = Define(2, "Door", 16, "Door");
	CBuilding* a = Place(teleport, 20, 20);
	CBuilding* b = Place(teleport, 30, 20);
	// Bit 18 of a cell word marks an open entrance. The cells to ask about lie one north of each
	// teleport, where the model has its entrance point.
	auto open = [](i32 x, i32 y) { return (CellWords[CellIndex(x, y)] & 0x40000) != 0; };
	a->SetTeleportDestination(b);
	b->SetTeleportDestination(a);
	EXPECT_TRUE(open(20, 19));
	EXPECT_TRUE(open(30, 19));
	a->SetWorking(0);
	EXPECT_FALSE(open(20, 19)) << "switching one off closes both";
	EXPECT_FALSE(open(30, 19));
	a->SetWorking(1);
	EXPECT_TRUE(open(20, 19));
	EXPECT_TRUE(open(30, 19));
	// With the destination off first, switching this end off and on again must not open its
	// entrance: both ends have to work.
	b->SetWorking(0);
	a->SetWorking(0);
	a->SetWorking(1);
	EXPECT_FALSE(open(20, 19)) << "the destination does not work";
}

TEST_F(CBuildingWorkingTest, HeadquartersHandsItsModeToTheComputerPlayerWhileItWorks)
{
	CBuilding* headquarters = Make(Define(2, "Quarters", 13, "One"));
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	// Starts from zero, so that any bit found later was set by the headquarters.
	ai->Features = 0;
	headquarters->SetWorking(1);
	headquarters->SetWorking(0);
	EXPECT_EQ(ai->Features, 0u) << "mode 255: the computer player is not told";
	headquarters->headquartersMode = CLevelPlayer::eModeDefence;
	headquarters->SetWorking(1);
	EXPECT_EQ(ai->Features, 0x2000u) << "defence";
	EXPECT_EQ(levelPlayer->headquartersModes, 0) << "the mode bits belong to the headquarters' commands";
	// Taken while the building works already. A second SetWorking(1) must return before it marks
	// anything as changed.
	const u8 changes = headquarters->changeFlags;
	headquarters->SetWorking(1);
	EXPECT_EQ(headquarters->changeFlags, changes) << "already working: nothing else changes";
	headquarters->SetWorking(0);
	EXPECT_EQ(ai->Features, 0u);
}

TEST_F(CBuildingWorkingTest, ResearchCentreCountsForItsOwnerWhileItWorks)
{
	CBuilding* centre = Make(Define(2, "Lab", 12, "One"));
	CPlayer* owner = levelPlayer->player;
	ASSERT_NE(owner, nullptr);
	centre->SetWorking(1);
	// The repeated call must not list the centre twice, or the count would stay at 1 after the
	// single switch-off below.
	centre->SetWorking(1);
	EXPECT_EQ(owner->workingBuildingCount, 1) << "listed once";
	centre->SetWorking(0);
	EXPECT_EQ(owner->workingBuildingCount, 0);
	// The list is given up with its last entry, so readers have to expect null here and not an
	// empty list.
	EXPECT_EQ(owner->workingBuildings, nullptr);
}

TEST_F(CBuildingWorkingTest, LoadingPlaceFallsBackToTheFreeOne)
{
	AddModel("Store", 0x8000, {{20, -256, 0, 0}, {21, 256, 0, 0}}, 0);
	CBuilding* store = Place(Define(2, "Store", 11, "Store", {{CBuilding::eWordEntranceFlags, 1}}), 20, 20);
	CPosition point;
	u8 heading = 0;
	store->GetLoadingPoint(point, heading, 0);
	EXPECT_EQ(point.x >> 8, 19);
	// Occupies the place west of the store. A request for side 0 is then answered with the one to
	// the east, at x = 21.
	CellWords[CellIndex(19, 20)] |= 4u << 12;
	store->GetLoadingPoint(point, heading, 0);
	EXPECT_EQ(point.x >> 8, 21) << "the first place is blocked";
	// With -1 the caller asks for no particular side and the store chooses; just such a call is
	// followed by a check of sideOrAngle.
	store->GetLoadingPoint(point, heading, -1);
	EXPECT_EQ(point.x >> 8, 21);
	EXPECT_EQ(store->sideOrAngle, 1) << "the next call takes the other side";
}

TEST_F(CBuildingWorkingTest, MembersLeavingTheNetwork)
{
	const i32 plant = Define(
		2, "Plant", 1, "One",
		{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
	const i32 user = Define(3, "User", 12, "One", {{CBuilding::eWordPowerDemand, 4}});
	CBuilding* root = Place(plant, 20, 20);
	CBuilding* on = Place(user, 21, 20);
	CBuilding* off = Place(user, 22, 20);
	ASSERT_EQ(root->networkDemand, 8);
	// Sets the field directly instead of calling SwitchPowerOff, so the demand still holds this
	// user's 4. RemoveFromNetwork must see the switch and subtract nothing: the total stays at 4 +
	// 4 = 8.
	off->switchedOn = 0;
	root->RemoveFromNetwork(off);
	EXPECT_EQ(root->networkDemand, 8) << "a consumer its player switched off took nothing";
	// The proper way off: it leaves the network, its 4 is subtracted and its power parent is
	// cleared. Removing it once more must then change nothing.
	on->SwitchPowerOff();
	EXPECT_EQ(root->networkDemand, 4);
	EXPECT_EQ(on->powerParent.Get(), nullptr);
	root->RemoveFromNetwork(on);
	EXPECT_EQ(root->networkDemand, 4) << "not a member: nothing changes";
	// Dissolving without keeping the root leaves it waiting one update after the plants.
	CBuilding* second = Place(plant, 24, 20);
	// Placed within range, the second plant joins the existing network and does not become a root
	// itself.
	ASSERT_EQ(second->powerParent.Get(), root);
	root->DissolveNetwork(0, 1);
	EXPECT_EQ(root->working, 0);
	// The former root retries one update later than the other plant, which has 0 and can go first.
	EXPECT_EQ(root->powerRetryTicks, 1);
	EXPECT_EQ(second->powerRetryTicks, 0);
	EXPECT_TRUE(Roots().empty());
}
} // namespace
