// Passive objects: the placement variation a cell gives, wall joins, bridge pieces, their cell bits and their line.
#include "PassiveFixture.h"
#include "base/CountedString.h"
#include "units/MovingUnit.h"

#include <string>

// The wall and bridge families each fill a table of their own, so the low word of a definition id
// is the piece's version within its family. The tests read a join as a change of that version and
// of the direction. Objects made through Make go into made and are taken off the map and released
// in TearDown.
class PassiveObjectTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 WallTable = 0x30;
	static constexpr u16 BridgeTable = 0x31;
	static constexpr u16 SceneryTable = 0x32;

	i32 wall[6] = {};
	i32 bridge[7] = {};

	// The base SetUp has to come first, because the definitions name PieceModel, which it puts
	// into the model cache.
	void SetUp() override
	{
		CPassiveWorldTest::SetUp();
		// The order of adding matters: record v of the table becomes version v, the number that
		// Version reads back and ChooseWallPiece answers.
		for (i32 v = 0; v < 6; ++v)
		{
			wall[v] = DefinePassive(WallTable, ("Wall" + std::to_string(v)).c_str(), CPassiveObject::eFlagWall);
		}
		for (i32 v = 0; v < 7; ++v)
		{
			bridge[v] = DefinePassive(BridgeTable, ("Bridge" + std::to_string(v)).c_str(), CPassiveObject::eFlagBridge);
		}
	}

	// The piece starts as version 0, but placing it may change its definition and direction, and
	// those of a wall piece already standing next to it.
	CPassiveObject* Wall(i32 x, i32 y)
	{
		CPassiveObject* piece = Make<CPassiveObject>(wall[0]);
		piece->PlaceAtCell(x, y, 0, 0, 1);
		return piece;
	}

	// Version and heading are only the starting shape: a piece placed later beside this one at the
	// same height can still change both.
	CPassiveObject* Bridge(i32 x, i32 y, i32 version, i32 heading, i32 height, i32 variant)
	{
		CPassiveObject* piece = Make<CPassiveObject>(bridge[version]);
		piece->PlaceOnCell(x, y, heading, height, variant);
		return piece;
	}

	// The high word of the id selects the table and is masked off.
	static i32 Version(const CPassiveObject* piece) { return piece->definitionId & 0xFFFF; }
	// Keeps the four join bits and drops the cell kind in the low four bits. 0x10 marks a join
	// with the cell at y-1 and 0x20 one with the cell at x-1, so a join is stored in only one of
	// its two cells.
	static u32 CellBits(i32 x, i32 y) { return CellWords[CellIndex(x, y)] & 0xF0; }
};

TEST_F(PassiveObjectTest, PlacementVariationComesFromTheCellAlone)
{
	// Heading from the table, scale 0.5..1, jitter of up to 64, a sink of up to a half of the model height.
	const i32 tree =
		DefinePassive(SceneryTable, "Tree", 1, {{CPassiveObject::eWordPlacement, 0x4 | 0xC0 | 0x300 | 0x30}});
	CPassiveObject* a = Make<CPassiveObject>(tree);
	CPassiveObject* b = Make<CPassiveObject>(tree);
	CPassiveObject* c = Make<CPassiveObject>(tree);
	a->PlaceAtCell(10, 10, 0, 0, 1);
	b->PlaceAtCell(10, 10, 0, 0, 1);
	c->PlaceAtCell(23, 41, 0, 0, 1);
	// Two objects in one cell must agree exactly, so the variation cannot come from a running
	// random state or from the order of placing.
	EXPECT_EQ(a->direction, b->direction);
	EXPECT_EQ(a->scale, b->scale);
	EXPECT_EQ(a->position.x, b->position.x);
	EXPECT_EQ(a->position.y, b->position.y);
	EXPECT_EQ(a->position.z, b->position.z);
	EXPECT_GE(a->scale, 0.5f);
	EXPECT_LE(a->scale, 1.0f);
	// The cell centre is 10 * 256 + 128 = 2688, so x has to lie between 2624 and 2752.
	EXPECT_LE(std::abs(a->position.x - (10 * 256 + 128)), 64);
	EXPECT_LE(a->position.z, GroundLevel);
	// The model is 64 high, so half of it allows a sink of at most 32.
	EXPECT_GE(a->position.z, GroundLevel - 32);
	// Either difference is enough, since two cells may happen to get the same heading or the same
	// offset inside the cell.
	EXPECT_TRUE(a->direction != c->direction || a->position.x - 10 * 256 != c->position.x - 23 * 256)
		<< "another cell gives another variation";

	// A plain object stays at the centre, unturned, on the ground, and marks its cell.
	const i32 rock = DefinePassive(SceneryTable, "Rock", 1);
	CPassiveObject* plain = Make<CPassiveObject>(rock);
	plain->PlaceAtCell(12, 12, 0, 64, 1);
	EXPECT_EQ(plain->position.x, 12 * 256 + 128);
	EXPECT_EQ(plain->direction, 64);
	EXPECT_EQ(plain->position.z, GroundLevel);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(12, 12)], 0), eOccupancyStatic);
	plain->RemoveFromMap(0);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(12, 12)], 0), 0u);
}

// The second piece reshapes the first as well as itself. Heading 0 on a version 1 piece means a
// join towards y+1, 64 towards x-1, 128 towards y-1 and 192 towards x+1. The first piece therefore
// gets 192 for its neighbour at x 11, and the second gets 64.
TEST_F(PassiveObjectTest, AWallPieceJoinsItsNeighbourAndTheChangeSpreads)
{
	CPassiveObject* first = Wall(10, 10);
	EXPECT_EQ(Version(first), 0);
	CPassiveObject* second = Wall(11, 10);
	EXPECT_EQ(Version(first), 1);
	EXPECT_EQ(first->direction, 192);
	EXPECT_EQ(Version(second), 1);
	EXPECT_EQ(second->direction, 64);
}

TEST_F(PassiveObjectTest, AWallInTheMiddleOfFourJoinsThemAllAndRemovingItLeavesTheirShapes)
{
	struct SSide
	{
		i32 x, y;
		u8 heading; ///< of the version 1 piece that joins the middle
	};
	// The four cells around (20, 20), each with the heading that joins it to the middle. The piece
	// at (20, 19) has the middle at y+1 and so takes heading 0.
	const SSide sides[4] = {{20, 19, 0}, {21, 20, 64}, {20, 21, 128}, {19, 20, 192}};
	CPassiveObject* around[4] = {};
	for (i32 i = 0; i < 4; ++i)
	{
		around[i] = Wall(sides[i].x, sides[i].y);
	}
	for (CPassiveObject* piece : around)
	{
		EXPECT_EQ(Version(piece), 0) << "pieces that touch only at a corner do not join";
	}
	CPassiveObject* middle = Wall(20, 20);
	EXPECT_EQ(Version(middle), 5);
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(Version(around[i]), 1) << i;
		EXPECT_EQ(around[i]->direction, sides[i].heading) << i;
	}
	// Removal does not run the joining again on the neighbours, so they keep version 1 and their
	// headings although the middle is now empty.
	middle->RemoveFromMap(0);
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(Version(around[i]), 1) << "a piece never loses a join";
		EXPECT_EQ(around[i]->direction, sides[i].heading);
	}
	i32 version = -1;
	i32 heading = -1;
	// The question is put for an empty cell: the four pieces still standing around it give version
	// 5. The pair -1, -1 names no extra cell.
	ChooseWallPiece(wall[0], 20, 20, -1, -1, version, heading);
	EXPECT_EQ(version, 5);
	// No wall stands near (30, 30). The extra cell (31, 30) alone counts as a neighbour, which
	// gives an end piece joined towards x+1, heading 192.
	ChooseWallPiece(wall[0], 30, 30, 31, 30, version, heading);
	EXPECT_EQ(version, 1);
	EXPECT_EQ(heading, 192);
}

TEST_F(PassiveObjectTest, ANarrowBridgeLineHasTwoEndsAndAMiddle)
{
	// Triples of x, y and 1 for three cells running along y, closed by a triple of zeros.
	const u16 line[] = {30, 10, 1, 30, 11, 1, 30, 12, 1, 0, 0, 0};
	// Variants 0 and 1 tie the two ends to the land, while -1 in the middle adds no such join.
	const i32 variants[3] = {0, -1, 1};
	const i32 versions[3] = {0, 1, 0};
	const i32 headings[3] = {0, 0, 128};
	CPassiveObject* pieces[3] = {};
	for (i32 i = 0; i < 3; ++i)
	{
		i32 version = -1;
		i32 heading = -1;
		CPassiveObject::ConnectionMaskAt(line, 4, i, variants[i], 1200, version, heading);
		EXPECT_EQ(version, versions[i]) << i;
		EXPECT_EQ(heading, headings[i]) << i;
		pieces[i] = Bridge(30, 10 + i, version, heading, 1200, variants[i]);
	}
	// The cell bits are updated only after the whole line stands, so that each piece finds its
	// neighbours in place.
	for (i32 i = 0; i < 3; ++i)
	{
		EXPECT_EQ(GetSurfaceKind(CellWords[CellIndex(30, 10 + i)]), eCellKindBridge);
		EXPECT_EQ(GroundHeights[CellIndex(30, 10 + i)], 1200);
		pieces[i]->UpdateBridgeCellBits();
	}
	// Joins between the pieces and, through the variants, to the land at both ends; nothing across.
	EXPECT_EQ(CellBits(30, 10), 0x10u);
	EXPECT_EQ(CellBits(30, 11), 0x10u);
	EXPECT_EQ(CellBits(30, 12), 0x10u);
	// Cell (30, 13) holds no piece. Its bit comes from the last piece, whose variant 1 joins it to
	// the land at y+1, and that join is stored in the cell beyond.
	EXPECT_EQ(CellBits(30, 13), 0x10u);
	EXPECT_EQ(CellBits(31, 11), 0u);

	CCountedString text;
	ASSERT_EQ(pieces[1]->WriteBridgeLine(text, 0, 0), 1);
	// After the name come the cell, the heading, the height and the variant.
	EXPECT_STREQ(text.Text(), "bridge Bridge1 30, 11, 0, 1200, -1");
}

TEST_F(PassiveObjectTest, BridgePiecesJoinOnlyTheirOwnHeight)
{
	// Both pieces start as version 0 with heading 0. Equal heights make the first one version 2
	// with heading 192, while the pair at 1200 and 1300 below keeps its shape and gets no 0x20 bit
	// between its cells.
	CPassiveObject* a = Bridge(50, 10, 0, 0, 1200, -1);
	Bridge(51, 10, 0, 0, 1200, -1);
	EXPECT_EQ(Version(a), 2) << "joined towards x+1 as well";
	EXPECT_EQ(a->direction, 192);

	CPassiveObject* low = Bridge(60, 10, 0, 0, 1200, -1);
	CPassiveObject* high = Bridge(61, 10, 0, 0, 1300, -1);
	EXPECT_EQ(Version(low), 0);
	EXPECT_EQ(low->direction, 0);
	low->UpdateBridgeCellBits();
	high->UpdateBridgeCellBits();
	EXPECT_EQ(CellBits(61, 10) & 0x20, 0u);
	EXPECT_EQ(CellBits(60, 10) & 0x20, 0u);

	// A 2 x 2 bridge of one height sets the corner bit of its lower right cell.
	CPassiveObject* block[4] = {Bridge(70, 20, 4, 0, 1200, -1), Bridge(71, 20, 4, 0, 1200, -1),
								Bridge(70, 21, 4, 0, 1200, -1), Bridge(71, 21, 4, 0, 1200, -1)};
	for (CPassiveObject* piece : block)
	{
		piece->UpdateBridgeCellBits();
	}
	EXPECT_EQ(CellBits(71, 21), 0x70u);
	// 0x10 is the join with (70, 20). Bit 0x20 is missing because no piece stands at x 69.
	EXPECT_EQ(CellBits(70, 21), 0x90u);
}

// A unit survives the loss of the bridge only where its chassis suits what lies beneath: the
// floating one over water. Each of the other three pairings destroys it.
TEST_F(PassiveObjectTest, RemovingABridgeDestroysTheUnitOnIt)
{
	struct SCase
	{
		const char* name;
		i32 chassisKind;
		bool water;
		bool destroyed;
	};
	const SCase cases[] = {
		{"tank on a dry crossing", 0, false, true},
		{"floating unit over water", 1, true, false},
		{"floating unit over dry land", 1, false, true},
		{"tank over water", 0, true, true},
	};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		// Cases stand four cells apart, at x 40, 44, 48 and 52, so one case's bridge cannot join
		// or disturb the next.
		const i32 x = 40 + 4 * n;
		const i32 y = 40;
		WaterLayer[CellIndex(x, y)] = static_cast<u16>(c.water ? GroundLevel + 100 : 0);
		CPassiveObject* piece = Bridge(x, y, 0, 0, 1200, -1);
		CActiveDefinition vehicle;
		vehicle.classId = 0xc00101;
		// The chassis kind sits above the low three bits of the word, so kind 1 is stored as 8.
		vehicle.chassis = c.chassisKind << 3;
		CMovingUnit* unit = MakeActive<CMovingUnit>(Define(("Vehicle" + std::to_string(n)).c_str(), vehicle), 0, x, y);
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
		piece->RemoveFromMap(0);
		// Being off the map or having no hit points left both count as destroyed, since a unit at
		// zero may still be attached.
		const bool gone = !(unit->flags & CWorldObject::eFlagAttached) || unit->GetHP() == 0;
		EXPECT_EQ(gone, c.destroyed) << c.name;
		EXPECT_NE(GetSurfaceKind(CellWords[CellIndex(x, y)]), eCellKindBridge) << c.name;
		++n;
	}
}

// A bridge is written as one line of text, so a line break in its name would split it and make the
// rest read as a second bridge entry.
TEST_F(PassiveObjectTest, ABridgeLineRefusesANameWithControlCharacters)
{
	const i32 bad = DefinePassive(BridgeTable, "Evil\nbridge 1 2", CPassiveObject::eFlagBridge);
	CPassiveObject* piece = Make<CPassiveObject>(bad);
	piece->PlaceOnCell(80, 80, 0, 1200, -1);
	CCountedString text;
	// The old text shows that a refusal also empties the output instead of leaving earlier content
	// in it.
	text = "old";
	EXPECT_EQ(piece->WriteBridgeLine(text, 0, 0), 0);
	EXPECT_STREQ(text.Text(), "");
}

TEST_F(PassiveObjectTest, TheVariantSurvivesASaveRecord)
{
	CPassiveObject* piece = Bridge(90, 90, 0, 0, 1200, 3);
	i32 closed = 0;
	CPassiveObject* copy = RoundTrip<CPassiveObject>(piece, closed);
	EXPECT_EQ(closed, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->variant, 3);
	EXPECT_EQ(copy->definitionId, piece->definitionId);
}

TEST_F(PassiveObjectTest, TheNearestTargetAndEffectPointsSkipAbsentSlots)
{
	CModel* model = new CModel;
	model->Name = "PointsModel";
	model->BoxHeights[0] = 64;
	model->Footprint = 0x8000;
	for (u32& word : model->FootprintWords)
	{
		word = 0x8000;
	}
	// An x of 0x8000 marks a slot as absent. Every slot starts that way, so only the three set
	// below can be found.
	for (CModelSlot& slot : model->Slots)
	{
		slot.x = static_cast<i16>(0x8000);
	}
	// At heading 0 a slot's y runs along the world's x and its x against the world's y.
	model->Slots[24] = CModelSlot{0, -100, 10, 0, 0};
	model->Slots[26] = CModelSlot{0, 100, 20, 0, 0};
	model->Slots[29] = CModelSlot{-50, 0, 0, 0, 0};
	AddModelToCache(model);
	// The record is built by hand because DefinePassive ties its definitions to PieceModel. The
	// words set to -1 are the references, which would otherwise name record 0.
	i32 values[28] = {};
	values[7] = values[9] = values[11] = values[13] = values[19] = values[23] = -1;
	values[0] = 0x201;
	const i32 id = ParameterDatabase.AddRecord(SceneryTable, "Pointed", values, 28, "PointsModel");
	CPassiveObject* rock = Make<CPassiveObject>(id);
	ASSERT_NE(rock, nullptr);
	rock->PlaceAtCell(20, 20, 0, 0, 1);
	rock->direction = 0;
	CPosition from = rock->position;
	from.x = static_cast<u16>(from.x + 300);
	CPosition point;
	EXPECT_EQ(rock->GetNearestTargetPoint(from, point), 2) << "slot 26, nearer than 24";
	EXPECT_EQ(point.x, rock->position.x + 100);
	from.x = static_cast<u16>(rock->position.x - 300);
	EXPECT_EQ(rock->GetNearestTargetPoint(from, point), 0);
	EXPECT_EQ(rock->GetNearestEffectPoint(from, point), 1) << "the only effect point";
	// The slot's x of -50 runs against the world's y and so becomes +50.
	EXPECT_EQ(point.y, rock->position.y + 50);
}

// The front cell wins when it is free, and also when it is held by a unit or a reservation while
// the back is blocked for good. The result is 0 only when water or a building closes both sides,
// yet a cell and heading are still given.
TEST_F(PassiveObjectTest, TheApproachCellIsInFrontUnlessBlockedForGood)
{
	// Occupancy codes and cell kinds of the cells in front (A) and behind (B) along the object's axis.
	struct SCase
	{
		const char* name;
		u8 heading;
		i32 occupancyA, kindA, occupancyB, kindB;
		i32 cellX, cellY;
		u8 answerHeading;
		i32 result;
	};
	// The answered heading is rounded down to a multiple of 32 and turned by 128 for the back
	// cell: 232 gives 224 in front, and 64 gives 192 behind.
	const SCase cases[] = {
		{"front free", 0x10, 0, 0, 0, 0, 20, 19, 0x00, 1},
		{"a unit in front, back free", 64, 2, 0, 0, 0, 19, 20, 192, 1},
		{"a building in front, a unit behind", 128, 4, 0, 2, 0, 20, 19, 0, 1},
		{"a unit in front, water behind", 232, 2, 0, 0, 8, 19, 20, 224, 1},
		{"water in front, a building behind", 0, 0, 9, 4, 0, 20, 21, 128, 0},
		{"a reservation in front, a building behind", 64, 1, 0, 4, 0, 21, 20, 64, 1},
	};
	const i32 defId = DefinePassive(SceneryTable, "Crate", CPassiveObject::eFlagContainer);
	for (const SCase& c : cases)
	{
		CPassiveObject* crate = Make<CPassiveObject>(defId);
		crate->PlaceAtCell(20, 20, 0, c.heading, 1);
		static constexpr i32 Fx[4] = {0, 1, 0, -1};
		static constexpr i32 Fy[4] = {-1, 0, 1, 0};
		// The top two bits of the heading pick the axis: 232 >> 6 is 3, so the front is x-1, cell
		// (19, 20), and the back is (21, 20).
		const i32 q = c.heading >> 6;
		const i32 cells[2][4] = {{20 + Fx[q], 20 + Fy[q], c.occupancyA, c.kindA},
								 {20 - Fx[q], 20 - Fy[q], c.occupancyB, c.kindB}};
		for (const auto& cell : cells)
		{
			u32& word = CellWords[CellIndex(cell[0], cell[1])];
			word = (word & ~0xFu) | static_cast<u32>(cell[3]);
			SetCellMark(cell[2], cell[0], cell[1], 0, 0);
		}
		CPosition out{};
		u8 heading = 0xFF;
		EXPECT_EQ(crate->GetApproachCell(out, 0, heading), c.result) << c.name;
		// The answer is the corner of the cell, not its centre.
		EXPECT_EQ(out.x, c.cellX * 256) << c.name;
		EXPECT_EQ(out.y, c.cellY * 256) << c.name;
		EXPECT_EQ(out.z, crate->position.z) << c.name;
		EXPECT_EQ(heading, c.answerHeading) << c.name;

		// With the flag the object's own place, whatever surrounds it.
		EXPECT_EQ(crate->GetApproachCell(out, 1, heading), 1) << c.name;
		EXPECT_EQ(out.x, crate->position.x) << c.name;
		EXPECT_EQ(heading, crate->direction) << c.name;

		// The next case uses the same cells around (20, 20), so kinds and marks are cleared here.
		for (const auto& cell : cells)
		{
			CellWords[CellIndex(cell[0], cell[1])] &= ~0xFu;
			SetCellMark(0, cell[0], cell[1], 0, 0);
		}
		crate->RemoveFromMap(0);
	}
}

TEST_F(PassiveObjectTest, IsAtApproachCellChecksTheAxisTheSideAndTheLevel)
{
	struct SCase
	{
		u8 objectHeading;
		i32 x, y, level;
		i32 result;
		u8 heading;
	};
	// Both cells along the axis count, each with its own heading. The refused cases lie on the
	// other axis, two cells away, on the object's own cell or on another level.
	const SCase cases[] = {
		{64, 19, 20, 0, 1, 192}, {64, 21, 20, 0, 1, 64}, {64, 20, 19, 0, 0, 0},    {64, 22, 20, 0, 0, 0},
		{200, 21, 20, 0, 1, 64}, {0, 20, 19, 0, 1, 0},   {128, 20, 21, 0, 1, 128}, {0, 19, 20, 0, 0, 0},
		{0, 20, 18, 0, 0, 0},    {0, 20, 19, 1, 0, 0},   {0, 20, 20, 0, 0, 0},
	};
	const i32 defId = DefinePassive(SceneryTable, "Crate", CPassiveObject::eFlagContainer);
	CPassiveObject* crate = Make<CPassiveObject>(defId);
	for (const SCase& c : cases)
	{
		crate->PlaceAtCell(20, 20, 0, c.objectHeading, 0);
		// The offsets 40 and 200 show that a position anywhere in the cell will do. The level goes
		// into the bits of z from 13 up.
		const CPosition at{static_cast<u16>(c.x * 256 + 40), static_cast<u16>(c.y * 256 + 200),
						   static_cast<u16>((c.level << 13) | GroundLevel)};
		u8 heading = 0;
		u16 height = 7;
		EXPECT_EQ(crate->IsAtApproachCell(at, 0, heading, height), c.result)
			<< int(c.objectHeading) << " " << c.x << "," << c.y;
		if (c.result)
		{
			EXPECT_EQ(heading, c.heading) << int(c.objectHeading) << " " << c.x << "," << c.y;
		}
		EXPECT_EQ(height, 7) << "the height is only given over the object";
		crate->RemoveFromMap(0);
	}

	// With the flag: over the object itself, at the standing height of its cell.
	crate->PlaceAtCell(20, 20, 0, 96, 0);
	GroundHeights[CellIndex(20, 20)] = 1500;
	u8 heading = 0;
	u16 height = 0;
	// The point lies near two edges of cell (20, 20) and still counts, while x 21 * 256 is already
	// the next cell. The height comes from the ground, 1500 + 32 = 1532, not from the 1600 passed
	// in.
	const CPosition over{20 * 256 + 3, 20 * 256 + 250, 1600};
	EXPECT_EQ(crate->IsAtApproachCell(over, 1, heading, height), 1);
	EXPECT_EQ(heading, 96);
	EXPECT_EQ(height, 1532);
	const CPosition beside{21 * 256, 20 * 256, 1600};
	EXPECT_EQ(crate->IsAtApproachCell(beside, 1, heading, height), 0);
	GroundHeights[CellIndex(20, 20)] = GroundLevel;
}

TEST_F(PassiveObjectTest, ABridgePieceLeavesRemainsAtItsHeightOnARaisedCell)
{
	const i32 rubble = DefinePassive(SceneryTable, "Rubble", 0);
	// These definitions go into tables of their own, which keeps them out of the seven bridge
	// versions.
	const i32 broken = DefinePassive(BridgeTable + 0x10, "BrokenBridge", CPassiveObject::eFlagBridge,
									 {{CParameterRecord::eWordRemains, rubble}});
	const i32 bare = DefinePassive(BridgeTable + 0x11, "BareBridge", CPassiveObject::eFlagBridge);
	const i32 rock = DefinePassive(SceneryTable + 0x10, "Rock", 1, {{CParameterRecord::eWordRemains, rubble}});

	CPassiveObject* piece = Make<CPassiveObject>(broken);
	piece->PlaceOnCell(100, 30, 64, 1300, -1);
	// The destroyed piece is still held in made. TearDown checks the attached flag, so it is
	// released there without being removed from the map twice.
	piece->Destroy(0, 0);
	const i32 cell = CellIndex(100, 30);
	EXPECT_NE(GetSurfaceKind(CellWords[cell]), eCellKindBridge);
	CMapObjectHolder holder;
	CWorldObject* left = FindStaticObjectInCell(100, 30, 0, holder);
	ASSERT_NE(left, nullptr);
	EXPECT_EQ(left->definitionId, rubble);
	EXPECT_EQ(static_cast<CPassiveObject*>(left)->position.z, 1300);
	EXPECT_EQ(GroundHeights[cell], 1300) << "the cell stays raised to the bridge's height";
	EXPECT_EQ(GetOccupancyCode(CellWords[cell], 0), 4u);
	// The remains were created by Destroy, not by Make. The extra reference balances the Release
	// that TearDown gives each object in made.
	made.push_back(left);
	left->AddRef();

	// Without a remains definition a bridge leaves nothing; other passive objects leave theirs on the ground.
	CPassiveObject* plain = Make<CPassiveObject>(bare);
	plain->PlaceOnCell(104, 30, 0, 1300, -1);
	plain->Destroy(0, 0);
	CMapObjectHolder none;
	EXPECT_EQ(FindStaticObjectInCell(104, 30, 0, none), nullptr);

	CPassiveObject* stone = Make<CPassiveObject>(rock);
	stone->PlaceAtCell(108, 30, 0, 0, 1);
	stone->Destroy(0, 0);
	CMapObjectHolder found;
	CWorldObject* ground = FindStaticObjectInCell(108, 30, 0, found);
	ASSERT_NE(ground, nullptr);
	// The object found must be the new rubble and not the destroyed stone still standing in the
	// cell.
	EXPECT_NE(ground, stone);
	EXPECT_EQ(ground->definitionId, rubble);
	EXPECT_EQ(static_cast<CPassiveObject*>(ground)->position.z, GroundLevel);
	EXPECT_EQ(GroundHeights[CellIndex(108, 30)], GroundLevel + 64) << "an ordinary mark: the rubble stands on it";
	made.push_back(ground);
	ground->AddRef();
}
