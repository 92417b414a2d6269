// The objects page's list, start points and mark points, and the players the editor keeps consistent with them.
#include "EditorFixture.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "editor/EditorLand.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ObjectCreation.h"

namespace
{
class EditorPointsTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		if (!GetTranslationTable())
		{
			CreateTranslationTable();
		}
		// Short fixed texts let the tests spell out whole rows and messages, such as "Player 0" or
		// "No start: 1,3", where the list of players replaces %s.
		GetTranslationTable()->Insert("translateEditorStartPointPlayer", "Player");
		GetTranslationTable()->Insert("translateEditorMarkPoint", "Mark");
		GetTranslationTable()->Insert("translateEditorStartingPointRequired", "No start: %s");
		GetTranslationTable()->Insert("translateRIR_Headquarters", "HQ");
		GetTranslationTable()->Insert("translateED_Headquarters", "ED HQ");
		// Both headquarters give each side a building as palette item 0; the two markers are what
		// start points and mark points show on the map.
		WritePalette("RIR_Headquarters\nED_Headquarters\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		// InitMapEditor leaves commands in the queue. They are run off here so that each test
		// starts with an empty queue and player 0's start point already set.
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
	}

	/** Start point @p player placed at cell (@p x, @p y) as a click in start-point mode places it. */
	void PlaceStart(i32 player, i32 x, i32 y)
	{
		// PlacePoint is given only a cell: the list kind chosen here decides that it places a
		// start point, and currentPlayer decides whose.
		editor->SelectListKind(CMapEditor::eListStartPoints);
		editor->currentPlayer = player;
		ASSERT_EQ(editor->PlacePoint(x, y, 0), 1);
	}

	/** A building of side @p side for player @p player at cell (@p x, @p y). */
	void PlaceBuilding(i32 side, i32 player, i32 x, i32 y)
	{
		// SelectPaletteDefinition takes its choice from this state, so category, item and player
		// have to be set before it is called.
		editor->SelectListKind(CMapEditor::eListBuildings);
		editor->objectCategory = side;
		editor->paletteItem = 0;
		editor->currentPlayer = player;
		ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
		// The cell travels in one word, x in the low 16 bits and y in the high ones: (30, 60)
		// becomes 0x003C001E.
		ASSERT_EQ(editor->PlaceObject(static_cast<u32>(x) | (static_cast<u32>(y) << 16), 0), 1);
	}

	static const CStartPoint& Start(i32 n) { return LevelTable[0]->description.startPoints[n]; }

	/** A moving unit of movement kind @p movement (definition word 38) for player 0 at cell (@p x, @p y); the
	 * level's block list holds it. */
	static CWorldObject* PlaceMover(i32 movement, i32 x, i32 y)
	{
		// Static, so each call registers its record under a fresh table number and a name made
		// from it. The first call uses table 0x180 and the name "Mover384", the next 0x181 and
		// "Mover385".
		static u16 table = 0x180;
		i32 words[49] = {};
		words[0] = 0xC00101;
		words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
		words[14] = words[17] = words[18] = 100;
		for (i32 i = 31; i < 38; ++i)
		{
			words[i] = 16;
		}
		words[38] = movement;
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		const std::string name = "Mover" + std::to_string(table);
		const i32 id = ParameterDatabase.AddRecord(table++, name.c_str(), words, 49, "TestModel");
		EXPECT_GE(id, 0);
		CMovingUnit* unit = new CMovingUnit;
		EXPECT_EQ(unit->InitFromDefinition(id), 1);
		unit->SetLevelPlayer(PlayerTable[0]->GetLevelPlayer(0));
		unit->Setup(-1);
		unit->PlaceAtCell(x, y, 0, 0, 1);
		unit->Release();
		// The creator's reference is already released, so the caller gets a borrowed pointer, or
		// null if nothing stands in the cell. A test that looks at the unit after a removing check
		// must take its own reference first.
		return ObjectAt(x, y, 0);
	}

	/** Water over the cells of the rectangle (right and bottom exclusive). */
	static void Flood(i32 x0, i32 y0, i32 x1, i32 y1)
	{
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				// The surface follows the ground, 100 above each cell's own height, so every cell
				// is under water whatever the relief: ground at 2048 gets water at 2148. The whole
				// word is overwritten, including any flag bits it had.
				WaterLayer[CellIndex(x, y)] = static_cast<u16>(HeightAt(x, y) + 100);
			}
		}
	}
};
} // namespace

TEST_F(EditorPointsTest, StartPointsMoveTheirMarkerAndListTheirPlayers)
{
	// Counted after the start commands, so only the objects this test adds show up in the
	// differences.
	const i32 before = CountObjects(*LevelTable[0]);
	ASSERT_GE(editor->palette.startMarkerDefinition, 0);
	PlaceStart(1, 30, 40);
	ASSERT_NE(editor->startMarkers[1], nullptr);
	PlaceStart(3, 50, 60);
	ASSERT_NE(PlayerTable[1], nullptr) << "a start point makes its player";
	ASSERT_NE(PlayerTable[3], nullptr);
	EXPECT_EQ(CountObjects(*LevelTable[0]), before + 2);
	// The second placement for player 1: its marker has to leave (30, 40) and turn up at (70, 20),
	// with the total unchanged.
	PlaceStart(1, 70, 20);
	EXPECT_EQ(CountObjects(*LevelTable[0]), before + 2) << "moving a start point moves its marker";
	EXPECT_EQ(Start(1).x, 70);
	EXPECT_EQ(Start(1).y, 20);
	EXPECT_NE(ObjectAt(70, 20, 0), nullptr);
	EXPECT_EQ(ObjectAt(30, 40, 0), nullptr);
	// Player 0's start point comes from the editor's start; then 1 and 3, in player order.
	EXPECT_EQ(editor->listRows, (std::vector<std::string>{"Player 0", "Player 1", "Player 3"}));
	// The numbers run parallel to the rows, so a row's position is not its player: row 2 stands
	// for player 3.
	EXPECT_EQ(editor->listNumbers, (std::vector<i32>{0, 1, 3}));
}

TEST_F(EditorPointsTest, AMarkPointPlacedTwiceMoves)
{
	editor->SelectListKind(CMapEditor::eListMarkPoints);
	const i32 before = CountObjects(*LevelTable[0]);
	editor->markPointId = 5;
	ASSERT_EQ(editor->PlacePoint(20, 20, 0), 1);
	editor->markPointId = 9;
	ASSERT_EQ(editor->PlacePoint(40, 30, 0), 1);
	// Three placements with two different ids leave two markers. Point 5 also keeps its place
	// ahead of 9 in the list, although it was placed last.
	editor->markPointId = 5;
	ASSERT_EQ(editor->PlacePoint(60, 50, 0), 1);
	EXPECT_EQ(CountObjects(*LevelTable[0]), before + 2) << "the old marker of 5 is gone";
	EXPECT_EQ(ObjectAt(20, 20, 0), nullptr);
	EXPECT_EQ(editor->listRows, (std::vector<std::string>{"Mark: 5 (60,50,0)", "Mark: 9 (40,30,0)"}));
}

TEST_F(EditorPointsTest, ThePaletteListNamesRecordsAndStopsAtTheFirstUnknownOne)
{
	// No record has this name, and at 200 characters it also tries the limit on the length of a
	// part. Together with "#" and "Nothing" it has to drop out of the composite entry.
	const std::string longName(200, 'x');
	WritePalette("RIR_Headquarters # ED_Headquarters Nothing " + longName + "\nStartMarker\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	// Added to the loaded category directly, so the unknown name sits between two good entries.
	// The composite before it is listed, while the valid ED_Headquarters after it is not reached.
	editor->palette.categories[1].emplace_back("NoSuchRecord");
	editor->palette.categories[1].emplace_back("ED_Headquarters");
	editor->objectCategory = 1;
	editor->FillObjectList(CMapEditor::eListBuildings, 1);
	ASSERT_GE(editor->listRows.size(), 1u);
	EXPECT_EQ(editor->listRows[0], "HQ + ED HQ") << "parts without a record are left out, long names are cut";
	for (const std::string& row : editor->listRows)
	{
		EXPECT_NE(row, "ED HQ") << "the list ends at the unknown record";
	}
	// The second argument selects the category here: objectCategory is still 1, yet the neutral
	// category's empty list is expected.
	editor->FillObjectList(CMapEditor::eListUnits, 0);
	EXPECT_TRUE(editor->listRows.empty()) << "no units for the neutral category";
}

TEST_F(EditorPointsTest, CheckPlayersRemovesPlayersWithoutObjectsAndNamesMissingStartPoints)
{
	// A single player is never removed.
	EXPECT_EQ(editor->CheckPlayers(0), 1);
	ASSERT_NE(PlayerTable[0], nullptr);
	// Players 1 and 3 with buildings and no start points; player 2 with nothing at all.
	PlaceBuilding(1, 1, 30, 30);
	PlaceBuilding(2, 3, 60, 60);
	// This makes the player alone, with nothing on the map, which is the state CheckPlayers
	// removes.
	ASSERT_NE(editor->MakeEditorPlayer(2, 2), nullptr);
	(void)LevelTable[0]->description.SetStartPoint(1, -1, -1);
	(void)LevelTable[0]->description.SetStartPoint(3, -1, -1);
	// One call does both jobs: it removes player 2 and fails because 1 and 3, whose start points
	// were cleared above, have buildings but nowhere to start.
	EXPECT_EQ(editor->CheckPlayers(1), 0);
	EXPECT_EQ(PlayerTable[2], nullptr) << "a player without objects goes";
	ASSERT_NE(PlayerTable[1], nullptr);
	ASSERT_NE(PlayerTable[3], nullptr);
	// The missing players are gathered into one message in number order, not reported one at a
	// time.
	EXPECT_EQ(editor->lastMessage, "No start: 1,3");
	// An alliance is a bit test: player 1's mask has to contain player 3's own bit.
	EXPECT_NE(PlayerTable[1]->allyMask & PlayerTable[3]->ownBit, 0) << "the remaining players are allies";
	PlaceStart(1, 30, 40);
	PlaceStart(3, 60, 70);
	EXPECT_EQ(editor->CheckPlayers(1), 1);
	// A check that succeeds also clears the message left by the failed one.
	EXPECT_TRUE(editor->lastMessage.empty());
}

TEST_F(EditorPointsTest, ThePlayersCommandDeletesPlayersOnTheNextTick)
{
	PlaceStart(1, 30, 40);
	PlaceBuilding(1, 1, 50, 50);
	PlaceStart(2, 70, 70);
	// Taken once everything is placed, so the drop of two below can only be player 1's marker and
	// building.
	const i32 before = CountObjects(*LevelTable[0]);
	// The argument is a mask with one bit per player: 1 << 1 names player 1 alone.
	ASSERT_EQ(editor->QueueCommand(CMapEditor::eCommandPlayers, 1 << 1), 1);
	EXPECT_NE(PlayerTable[1], nullptr) << "nothing happens before the tick";
	editor->Tick();
	EXPECT_EQ(PlayerTable[1], nullptr);
	EXPECT_EQ(Start(1).flags & CStartPoint::eSet, 0u);
	EXPECT_EQ(CountObjects(*LevelTable[0]), before - 2) << "its marker and its building";
	EXPECT_NE(PlayerTable[2], nullptr);
	// Players 0 and 2 still have their start points, so the deletion leaves a level that passes
	// the check.
	EXPECT_EQ(editor->CheckPlayers(1), 1);
}

TEST_F(EditorPointsTest, ALevelWithoutStartPointsGetsPlayerZeroAtItsCentre)
{
	// The description is edited while the level is detached. Attaching it again makes the editor
	// build players and markers from the start points it then finds.
	editor->OnLevelDetached();
	for (i32 n = 0; n < 16; ++n)
	{
		(void)LevelTable[0]->description.SetStartPoint(n, -1, -1);
	}
	(void)LevelTable[0]->description.SetStartPoint(4, 10, 12);
	// The race is kept in the flags from bit 2 upwards: 2u << 2 sets the value 8, which comes back
	// as race 2 on the player.
	LevelTable[0]->description.startPoints[4].flags |= 2u << 2;
	editor->OnLevelAttached(LevelTable[0]);
	ASSERT_NE(PlayerTable[4], nullptr) << "a start point brings its player back";
	EXPECT_EQ(PlayerTable[4]->race, 2);
	// With player 0's start point cleared, the local player comes from the only one that is set,
	// not from a fixed number.
	EXPECT_EQ(editor->GetLocalPlayer(), PlayerTable[4]->GetLevelPlayer(0));
	EXPECT_NE(ObjectAt(10, 12, 0), nullptr) << "with its marker";

	// The second round clears the last start point too, which leads to the fallback: player 0 with
	// race 1 in the middle of the map.
	editor->OnLevelDetached();
	(void)LevelTable[0]->description.SetStartPoint(4, -1, -1);
	editor->OnLevelAttached(LevelTable[0]);
	ASSERT_NE(PlayerTable[0], nullptr);
	EXPECT_EQ(PlayerTable[0]->race, 1);
	EXPECT_NE(Start(0).flags & CStartPoint::eSet, 0u);
	// Half of the 96-cell side.
	EXPECT_EQ(Start(0).x, 48);
	EXPECT_EQ(Start(0).y, 48);
	EXPECT_EQ(editor->currentPlayerGlobal, 0);
}

TEST_F(EditorPointsTest, ABuildingInWaterIsReportedThenRemoved)
{
	PlaceBuilding(1, 0, 40, 40);
	// The argument chooses the mode: 0 only reports and 1 removes. A result of 1 means that
	// nothing wrong remains.
	EXPECT_EQ(editor->CheckWrongObjects(0), 1) << "on dry land nothing is wrong";
	const i32 before = CountObjects(*LevelTable[0]);
	// Covers cells 36 to 45 in both directions, so the building at (40, 40) has water on every
	// side as well as under it.
	Flood(36, 36, 46, 46);
	EXPECT_EQ(editor->CheckWrongObjects(0), 0);
	EXPECT_NE(EditorFlags & eEditorQuestion, 0u) << "the question waits";
	EXPECT_EQ(editor->CheckWrongObjects(0), 0) << "and a second check stops at once";
	EXPECT_EQ(CountObjects(*LevelTable[0]), before);
	// Clearing the flag stands for the question having been answered. While it is set, a check
	// returns 0 without looking further, so this has to come before the removing call.
	EditorFlags &= ~static_cast<u32>(eEditorQuestion);
	EXPECT_EQ(editor->CheckWrongObjects(1), 1);
	EXPECT_EQ(CountObjects(*LevelTable[0]), before - 1);
}

// The rule is a plain function of four values, so this test needs no fixture, level or editor.
TEST(WrongPlaces, UnitsAreJudgedByTheirMovementAndBuildingsByTheWater)
{
	const i32 ground = 0;
	// Water is judged apart from the cell class: a ground unit may stand on class 0 when it is dry
	// but not when it is flooded. A flying unit may be over blocked class 12 on dry land and is
	// still wrong over water.
	const struct
	{
		i32 judged;
		// Only units have a movement kind; the rows for buildings and other objects pass -1.
		i32 movement;
		u32 cellClass;
		bool flooded;
		bool wrong;
	} cases[] = {
		// Dry land: steep (11) and blocked (12) cells hold only flying units.
		{eJudgedUnit, ground, 0, false, false},
		{eJudgedUnit, ground, 7, false, false},
		{eJudgedUnit, ground, 11, false, true},
		{eJudgedUnit, ground, 12, false, true},
		{eJudgedUnit, eMovementHover, 12, false, true},
		{eJudgedUnit, eMovementWater, 11, false, true},
		{eJudgedUnit, eMovementFlyingLow, 11, false, false},
		{eJudgedUnit, eMovementFlying, 12, false, false},
		{eJudgedUnit, eMovementFlyingHigh, 12, false, false},
		{eJudgedBuilding, -1, 12, false, false},
		{eJudgedOther, -1, 12, false, false},
		// Under water only hover and water units stand; no building does.
		{eJudgedUnit, ground, 0, true, true},
		{eJudgedUnit, eMovementHover, 9, true, false},
		{eJudgedUnit, eMovementWater, 9, true, false},
		{eJudgedUnit, eMovementFlying, 9, true, true},
		{eJudgedBuilding, -1, 0, true, true},
		{eJudgedOther, -1, 9, true, false},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsWrongPlace(c.judged, c.movement, c.cellClass, c.flooded), c.wrong)
			<< c.judged << " movement " << c.movement << " class " << c.cellClass << " flooded " << c.flooded;
	}
}

TEST_F(EditorPointsTest, UnitsInWrongPlacesGoByTheirMovement)
{
	// Two units go on land that will be blocked and three where the water will come, so each group
	// holds at least one that must go and one that may stay.
	CWorldObject* walker = PlaceMover(0, 30, 30);
	CWorldObject* flyer = PlaceMover(eMovementFlying, 32, 30);
	CWorldObject* wader = PlaceMover(0, 50, 50);
	CWorldObject* hover = PlaceMover(eMovementHover, 52, 50);
	CWorldObject* boat = PlaceMover(eMovementWater, 54, 50);
	for (CWorldObject* unit : {walker, flyer, wader, hover, boat})
	{
		ASSERT_NE(unit, nullptr);
		ASSERT_TRUE(IsOfClass(unit, eClassMovingUnit));
		// The removing check takes some of these units out of the level. The reference keeps the
		// pointers valid for the comparisons below and is given back at the end.
		unit->AddRef();
	}
	EXPECT_EQ(editor->CheckWrongObjects(0), 1) << "every unit stands on open dry land";
	for (i32 x = 30; x <= 32; x += 2)
	{
		// The low four bits of the word hold the cell class. They are replaced by 12, blocked, and
		// the other bits are kept; the step of 2 reaches just the walker's and the flyer's cells.
		CellWords[CellIndex(x, 30)] = (CellWords[CellIndex(x, 30)] & ~0xFu) | 12;
	}
	// Columns 49 to 55 and rows 49 to 51 take in the units at x = 50, 52 and 54 and miss the two
	// in row 30.
	Flood(49, 49, 56, 52);
	EXPECT_EQ(editor->CheckWrongObjects(0), 0);
	EditorFlags &= ~static_cast<u32>(eEditorQuestion);
	EXPECT_EQ(editor->CheckWrongObjects(1), 1);
	EXPECT_EQ(ObjectAt(30, 30, 0), nullptr) << "a ground unit on blocked land";
	EXPECT_EQ(ObjectAt(50, 50, 0), nullptr) << "a ground unit in water";
	EXPECT_EQ(ObjectAt(32, 30, 0), flyer) << "a flying unit over blocked land";
	EXPECT_EQ(ObjectAt(52, 50, 0), hover);
	EXPECT_EQ(ObjectAt(54, 50, 0), boat);
	// The units that may stay must not raise the question again.
	EXPECT_EQ(editor->CheckWrongObjects(0), 1) << "nothing wrong is left";
	for (CWorldObject* unit : {walker, flyer, wader, hover, boat})
	{
		unit->Release();
	}
}

TEST_F(EditorPointsTest, AWrongBuildingGoesWithItsModules)
{
	i32 words[40] = {};
	words[0] = 0x10101;
	words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
	words[14] = words[17] = words[18] = 100;
	words[CBuilding::eWordBuildingKind] = 21;
	const i32 id = ParameterDatabase.AddRecord(0x1A0, "TestModule", words, 40, "TestModel");
	ASSERT_GE(id, 0);
	PlaceBuilding(1, 0, 40, 40);
	CBuilding* parent = dynamic_cast<CBuilding*>(ObjectAt(40, 40, 0));
	ASSERT_NE(parent, nullptr);
	// The object comes with a reference for the test, released in the last line. That is why the
	// module can still be asked for its parent after it has left the map.
	CWorldObject* made = CreateObjectFromDefinition(id, PlayerTable[0]->GetLevelPlayer(0), 1);
	CBuilding* module = dynamic_cast<CBuilding*>(made);
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->PlaceAtCell(60, 60, 0, 0, 1), 1) << "on dry land away from the water";
	// The link has two ends: the module knows its parent, and the parent counts the module among
	// its connected ones. Both are set here and both must be empty after the removal.
	module->SetParentBuilding(parent);
	(void)CBuilding::ConnectModule(parent, module);
	ASSERT_EQ(parent->GetConnectedCount(), 1);
	parent->AddRef();
	// The water ends at cell 45, far from the module at (60, 60), so the module is not wrong by
	// itself and can only go because its parent does.
	Flood(36, 36, 46, 46);
	// A question still waiting would stop the check before it removed anything.
	EditorFlags &= ~static_cast<u32>(eEditorQuestion);
	EXPECT_EQ(editor->CheckWrongObjects(1), 1);
	EXPECT_EQ(ObjectAt(40, 40, 0), nullptr);
	EXPECT_EQ(ObjectAt(60, 60, 0), nullptr) << "the module goes with its building";
	EXPECT_EQ(parent->GetConnectedCount(), 0);
	EXPECT_EQ(module->GetParentBuilding(), nullptr);
	parent->Release();
	made->Release();
}

TEST_F(EditorPointsTest, BuildingsWhosePlantIsDeletedLookForPowerAgain)
{
	// Registers a building record from common defaults. The caller's index and value pairs are
	// written last, so they override any default at the same index.
	const auto define = [](u16 table, const char* name, i32 kind, const std::vector<std::pair<i32, i32>>& words)
	{
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = values[23] = values[25] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		// These words refer to other records, and -1 means none; a 0 left from the initializer
		// would be an index.
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordBuildingKind] = kind;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		const i32 id = ParameterDatabase.AddRecord(table, name, values, 82, "TestModel");
		EXPECT_GE(id, 0);
		ParameterDatabase.tables.items[table].race = 1;
		return id;
	};
	// The plant's rating of 10 covers the consumer's demand of 4, and its range of 6 reaches the
	// consumer, which is placed 3 cells away at x = 43. Changing these numbers or cells can break
	// the link the test starts from.
	const i32 plantId = define(
		0x1A1, "TestPlant", 1,
		{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
	const i32 consumerId = define(0x1A2, "TestConsumer", 12, {{CBuilding::eWordPowerDemand, 4}});
	// Returns the building with the creation reference still held, so the caller has to release
	// it, even after the building has been removed from the level.
	const auto place = [](i32 id, i32 x, i32 y)
	{
		CWorldObject* made = CreateObjectFromDefinition(id, PlayerTable[0]->GetLevelPlayer(0), 0);
		CBuilding* building = dynamic_cast<CBuilding*>(made);
		EXPECT_NE(building, nullptr);
		if (building)
		{
			(void)building->PlaceAtCell(x, y, 0, 64, 1);
		}
		return building;
	};
	CBuilding* plant = place(plantId, 40, 40);
	CBuilding* consumer = place(consumerId, 43, 40);
	ASSERT_NE(plant, nullptr);
	ASSERT_NE(consumer, nullptr);
	// The starting state is asserted first: without a working link, the checks after the removal
	// would pass for the wrong reason.
	ASSERT_EQ(plant->isNetworkRoot, 1);
	ASSERT_EQ(consumer->powerParent.Get(), plant);
	ASSERT_EQ(consumer->working, 1);
	// Columns 39 to 41 flood the plant at x = 40 and leave the consumer at x = 43 dry.
	Flood(39, 39, 42, 42);
	EditorFlags &= ~static_cast<u32>(eEditorQuestion);
	EXPECT_EQ(editor->CheckWrongObjects(1), 1);
	EXPECT_EQ(ObjectAt(40, 40, 0), nullptr) << "the plant in the water";
	EXPECT_EQ(ObjectAt(43, 40, 0), consumer);
	// The test still holds the plant, so the object exists at this point: the link is empty
	// because the removal cut it, not because the plant was destroyed.
	EXPECT_EQ(consumer->powerParent.Get(), nullptr) << "the link to the deleted plant is gone";
	EXPECT_EQ(consumer->working, 0);
	EXPECT_EQ(consumer->waitingForPower, 1) << "and it waits for another";
	// No tick runs between the removal and this line, so the counter still shows its full waiting
	// time.
	EXPECT_EQ(consumer->powerRetryTicks, 80);
	plant->Release();
	consumer->Release();
}

TEST_F(EditorPointsTest, LeftShiftOnAMarkerKeepsStartMarkersAndDeletesMarkPoints)
{
	struct SCase
	{
		const char* what;
		u32 tool;
		bool markPointMode;
		i32 buttons;
		bool startMarker; ///< the click is on player 1's start marker, else on mark point 7's marker
		bool deleted;
	};
	// Deleting a mark point takes both Left Shift and one of the objects, bridges or wrecks tools,
	// whichever list is shown. A start marker survives even with both.
	const SCase cases[] = {
		{"start marker, objects tool", eToolObjects, false, CMapEditor::eButtonsShift, true, false},
		{"start marker, mark-points list", eToolObjects, true, CMapEditor::eButtonsShift, true, false},
		{"mark point, mark-points list", eToolObjects, true, CMapEditor::eButtonsShift, false, true},
		{"mark point, objects tool", eToolObjects, false, CMapEditor::eButtonsShift, false, true},
		{"mark point, bridges tool", eToolBridges, false, CMapEditor::eButtonsShift, false, true},
		{"mark point, wrecks tool", eToolWrecks, false, CMapEditor::eButtonsShift, false, true},
		{"mark point, textures tool", eToolTextures, false, CMapEditor::eButtonsShift, false, false},
		{"mark point, no Left Shift", eToolObjects, true, CMapEditor::eButtonsLeft, false, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Repeating this in each case is harmless: player 1 keeps one marker, which is put back on
		// the same cell.
		PlaceStart(1, 30, 40);
		editor->SelectListKind(CMapEditor::eListMarkPoints);
		for (const i32 id : {3, 7})
		{
			editor->markPointId = id;
			// Point 7 at (50, 60) is the one clicked; point 3 at (20, 60) is there to show that a
			// deletion takes only its own point.
			ASSERT_EQ(editor->PlacePoint(id == 7 ? 50 : 20, 60, 0), 1);
		}
		// Mark points can only be placed with their list chosen, so the case switches to another
		// list afterwards.
		if (!c.markPointMode)
		{
			editor->SelectListKind(CMapEditor::eListBuildings);
		}
		editor->SetTool(c.tool);
		const i32 objects = CountObjects(*LevelTable[0]);
		CWorldObject* marker = c.startMarker ? ObjectAt(30, 40, 0) : ObjectAt(50, 60, 0);
		ASSERT_NE(marker, nullptr);
		marker->AddRef();
		// ClickObject gets only the object and reads the buttons from the editor's pointer, so
		// they must be set before the call.
		editor->pointer.buttons = c.buttons;
		editor->ClickObject(marker);

		i32 x = 0;
		i32 y = 0;
		i32 level = 0;
		i32 value = 0;
		EXPECT_EQ(CountObjects(*LevelTable[0]), objects - (c.deleted ? 1 : 0));
		EXPECT_NE(ObjectAt(30, 40, 0), nullptr) << "the start marker stays";
		EXPECT_NE(Start(1).flags & CStartPoint::eSet, 0u);
		// FindPoint returns 1 and fills in the position when the id exists, and 0 when it does
		// not.
		EXPECT_EQ(LevelTable[0]->FindPoint(7, x, y, level, value), c.deleted ? 0 : 1);
		EXPECT_EQ(ObjectAt(50, 60, 0) == nullptr, c.deleted);
		EXPECT_EQ(LevelTable[0]->FindPoint(3, x, y, level, value), 1) << "the other point stays";
		// This x comes from the lookup of point 3 just above, not from the clicked point.
		EXPECT_EQ(x, 20);
		EXPECT_EQ(LevelTable[0]->CountPoints(), c.deleted ? 1 : 2);
		// The rows hold mark points only while that list is shown; in the other cases they belong
		// to the buildings list.
		if (c.markPointMode && c.buttons == CMapEditor::eButtonsShift)
		{
			EXPECT_EQ(editor->listRows, c.deleted
											? std::vector<std::string>{"Mark: 3 (20,60,0)"}
											: (std::vector<std::string>{"Mark: 3 (20,60,0)", "Mark: 7 (50,60,0)"}));
		}

		// The next case starts from no mark points.
		editor->pointer.buttons = CMapEditor::eButtonsNone;
		editor->OnRightClick();
		editor->SelectListKind(CMapEditor::eListMarkPoints);
		for (const i32 id : {3, 7})
		{
			// The clean-up uses the same Left Shift click that the cases test. A point already
			// deleted by its case is skipped, so at most two clicks are needed.
			if (LevelTable[0]->FindPoint(static_cast<u32>(id), x, y, level, value))
			{
				CWorldObject* left = ObjectAt(x, y, 0);
				ASSERT_NE(left, nullptr);
				left->AddRef();
				editor->pointer.buttons = CMapEditor::eButtonsShift;
				editor->ClickObject(left);
			}
		}
		editor->pointer.buttons = CMapEditor::eButtonsNone;
		// A leftover point would upset the next case's counts, so the loop stops here and does not
		// report a misleading failure later.
		ASSERT_EQ(LevelTable[0]->CountPoints(), 0);
	}
}
