#include "editor/LevelObjectText.h"

#include "app/Session.h"
#include "base/CountedString.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/LevelFixture.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/ParameterTable.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

/**
 * The small test level in slot 0 (32 x 32 cells, origin 0, 0; a tunnel at x 6..11, y 24), the sample definitions, a
 * weapon part "LineCannon" with its ammunition "LineShell", and a building "LineFort" whose slot 0 holds a fixed part.
 */
class LevelObjectTextTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		// Naming the registration nodes links the part classes into the test program.
		ASSERT_NE(&CWeapon::classRegistration, nullptr);
		ASSERT_NE(&CMissile::classRegistration, nullptr);
		i32 weapon[37] = {};
		weapon[0] = 0x102;
		weapon[7] = weapon[9] = weapon[11] = weapon[13] = -1;
		weapon[25] = weapon[36] = -1;
		cannon = ParameterDatabase.AddRecord(0x70, "LineCannon", weapon, 37, "TestModel");
		i32 shell[36] = {};
		shell[0] = 0x10401;
		shell[7] = shell[9] = shell[11] = shell[13] = -1;
		shell[25] = shell[35] = -1;
		ParameterDatabase.AddRecord(0x71, "LineShell", shell, 36, "TestModel");
		i32 fort[82] = {};
		fort[0] = 0x10101;
		fort[7] = fort[9] = fort[11] = fort[13] = -1;
		fort[14] = 100;
		fort[18] = 100;
		fort[23] = fort[25] = -1;
		for (i32 i = 0; i < 4; ++i)
		{
			fort[27 + i] = 1;
			fort[35 + 2 * i] = -1;
		}
		fort[35] = cannon; // slot 0 is fixed
		ParameterDatabase.AddRecord(0x72, "LineFort", fort, 82, "TestModel");
		ASSERT_EQ(StartLevel(TestMissionGuid, 0, 0x10 | 15, 0, 0), 1);
		CurrentLevel = LevelTable[0];
		baseCount = CountObjects(*CurrentLevel);
	}

	/** Loads @p line; null when refused. */
	static CWorldObject* Load(const std::string& line, i32 refuseActives = 0)
	{
		i32 linkX = 0, linkY = 0, linkLevel = 0;
		return LoadObjectLine(line.c_str(), refuseActives, linkX, linkY, linkLevel);
	}

	/** The line written for @p object relative to the level's origin. */
	static std::string Written(CWorldObject* object)
	{
		CCountedString out;
		EXPECT_EQ(WriteObjectLine(object, 0, 0, out), 1);
		return out.Text();
	}

	i32 cannon = -1;
	i32 baseCount = 0;
};

TEST_F(LevelObjectTextTest, EveryObjectKindRoundTripsThroughItsLine)
{
	const char* lines[] = {
		"10, 12, 0, 64, 0, 80, 3, 50, -1 RIR_Tank0",
		"8, 24, 1, 128, 1, 100, 0, 25, -1 ED_Tank0", // in the tunnels
		"14, 14, 0, 0, 1, 100, 0, 0, -1, -1, -1, -1, -1 ED_Headquarters",
		"20, 8, 0, 192, 0, 60, 7, 0, -1, -1, -1, -1, -1 RIR_Headquarters",
		"4, 20, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 SampleTeleport",
		"bridge SampleBridge 22, 22, 64, 1900, 10",
		"8, 16, 0, 0, 0, 50, 0, 0, -1 SampleRock",
		"12, 4, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0 # LineCannon LineCannon",
		"16, 4, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineFort # LineCannon LineCannon",
		"24, 4, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0 # LineCannon@LineShell LineCannon",
	};
	for (const char* line : lines)
	{
		CWorldObject* object = Load(line);
		ASSERT_NE(object, nullptr) << line;
		EXPECT_EQ(Written(object), line);
	}
	EXPECT_EQ(CountObjects(*CurrentLevel), baseCount + 10);
}

TEST_F(LevelObjectTextTest, BuildingPartsFillTheFreeSlotsInOrder)
{
	// Slot 0 of the fort is fixed: the two tokens go to slots 1 and 2, and the writer gives them back in that order
	// (reading token i into slot i would have dropped the first token).
	CActive* fort = static_cast<CActive*>(Load("16, 4, 0, 0, 0, 100, 0, 0, -1 LineFort # LineCannon LineCannon"));
	ASSERT_NE(fort, nullptr);
	// The building's set-up mounts the fixed part of slot 0 itself.
	ASSERT_NE(fort->parts[0], nullptr);
	EXPECT_EQ(fort->parts[0]->definitionId, cannon);
	ASSERT_NE(fort->parts[1], nullptr);
	ASSERT_NE(fort->parts[2], nullptr);
	EXPECT_EQ(fort->parts[3], nullptr);
	EXPECT_EQ(fort->parts[1]->definitionId, cannon);
}

TEST_F(LevelObjectTextTest, PartListsStopAtTheFirstBadToken)
{
	const std::string longToken(300, 'L');
	const struct
	{
		std::string parts;
		i32 kept;
	} cases[] = {
		{"", 0},
		{" # LineCannon Unknown LineCannon", 1},
		{" # LineCannon " + longToken + " LineCannon", 1}, // the tail of a long token is no part of its own
		{" # LineCannon LineCannon LineCannon LineCannon LineCannon", 4},
		{" #LineCannon", 1},
	};
	i32 x = 4;
	for (const auto& c : cases)
	{
		const std::string line = std::to_string(x) + ", 4, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0" + c.parts;
		x += 2;
		CActive* unit = static_cast<CActive*>(Load(line));
		ASSERT_NE(unit, nullptr) << c.parts;
		i32 parts = 0;
		for (CWorldObject* part : unit->parts)
		{
			parts += part != nullptr;
		}
		EXPECT_EQ(parts, c.kept) << c.parts;
	}
}

TEST_F(LevelObjectTextTest, BadLinesCreateNothing)
{
	PlayerTable[1]->GetLevelPlayer(0); // player 1 is on the level; players 2..15 are not
	const std::string longName(300, 'N');
	const char* refused[] = {
		"",
		"garbage",
		"40, 10, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0",  // east of the level
		"-1, 10, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0",  // west of the origin
		"10, 32, 0, 0, 0, 100, 0, 0, -1 SampleRock", // south of the level
		"2147483647, 10, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0",
		"-2147483648, -2147483648, 0, 0, 0, 100, 0, 0, -1 SampleRock",
		"10, 10, 0, 0, 0, 100, 0, 0, -1 Unknown",
		"10, 10, 0, 0, 16, 100, 0, 0, -1 RIR_Tank0",
		"10, 10, 0, 0, -1, 100, 0, 0, -1 RIR_Tank0",
		"10, 10, 0, 0, 5, 100, 0, 0, -1 RIR_Tank0", // player 5 has no level-player here
		"10, 10, 0, 0, 0, 100, 0, 0, -1",           // no name
		"10, 10, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1",
		"bridge Unknown 10, 10, 0, 1900, 0",
		"bridge SampleRock",
		"bridge SampleBridge 99, 10, 0, 1900, 0",
		"bridge SampleBridge 10, 10, 0, 9000, 0",
		"bridge SampleBridge 10, 10, 0, 1900, 256",
	};
	for (const char* line : refused)
	{
		EXPECT_EQ(Load(line), nullptr) << line;
	}
	EXPECT_EQ(Load("10, 10, 0, 0, 0, 100, 0, 0, -1 " + longName), nullptr) << "an over-long name";
	EXPECT_EQ(Load("10, 10, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0", 1), nullptr) << "units refused on request";
	EXPECT_EQ(Load("10, 10, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 RIR_Headquarters", 1), nullptr);
	EXPECT_NE(Load("10, 10, 0, 0, 0, 100, 0, 0, -1 SampleRock", 1), nullptr) << "passive objects stay";
	EXPECT_EQ(CountObjects(*CurrentLevel), baseCount + 1);
}

TEST_F(LevelObjectTextTest, NumbersAreClampedToTheirRanges)
{
	const struct
	{
		const char* line;
		i32 x, level, hitPoints, kills, disabled;
		bool isDisabled;
	} cases[] = {
		{"4, 10, 0, 0, 0, 150, 0, 0, -1 RIR_Tank0", 4, 0, 100, 0, 0, false},
		{"6, 10, 0, 0, 0, -5, 0, 0, -1 RIR_Tank0", 6, 0, 0, 0, 0, false},
		{"8, 24, 3, 0, 0, 100, 5000, 0, -1 RIR_Tank0", 8, 1, 100, 1020, 0, false},
		{"10, 10, -2, 0, 0, 100, -9, 300, -1 RIR_Tank0", 10, 0, 100, 0, 1024, true},
		{"12, 10, 0, 0, 0, 100, 0, 9, -1 RIR_Tank0", 12, 0, 100, 0, 92, false},
	};
	for (const auto& c : cases)
	{
		CActive* unit = static_cast<CActive*>(Load(c.line));
		ASSERT_NE(unit, nullptr) << c.line;
		EXPECT_EQ(unit->position.x >> 8, c.x);
		EXPECT_EQ(unit->position.z >> 13, c.level) << c.line;
		EXPECT_EQ(unit->hitPoints, c.hitPoints) << c.line;
		EXPECT_EQ(unit->kills, c.kills) << c.line;
		EXPECT_EQ(unit->disabledCounter, c.disabled) << c.line;
		EXPECT_EQ((unit->flags & CWorldObject::eFlagDisabled) != 0, c.isDisabled) << c.line;
	}
}

TEST_F(LevelObjectTextTest, NineAndThirteenNumberLinesLoadAlike)
{
	CActive* nine = static_cast<CActive*>(Load("4, 8, 0, 64, 1, 70, 2, 0, -1 ED_Headquarters"));
	CActive* thirteen = static_cast<CActive*>(Load("12, 8, 0, 64, 1, 70, 2, 0, -1, 3, 3, 5, 5 ED_Headquarters"));
	ASSERT_NE(nine, nullptr);
	ASSERT_NE(thirteen, nullptr);
	EXPECT_EQ(nine->hitPoints, thirteen->hitPoints);
	EXPECT_EQ(nine->kills, thirteen->kills);
	EXPECT_EQ(nine->direction, thirteen->direction);
	EXPECT_EQ(nine->owner, thirteen->owner);
}

TEST_F(LevelObjectTextTest, WriterRoundsTheFacingToQuarterTurnsAndWritesTheKillCounter)
{
	CActive* unit = static_cast<CActive*>(Load("4, 4, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0"));
	ASSERT_NE(unit, nullptr);
	unit->kills = 40;
	unit->experienceLevel = 3;
	const struct
	{
		u8 facing;
		const char* line;
	} cases[] = {
		{31, "4, 4, 0, 0, 0, 100, 40, 0, -1 RIR_Tank0"},
		{32, "4, 4, 0, 64, 0, 100, 40, 0, -1 RIR_Tank0"},
		{224, "4, 4, 0, 0, 0, 100, 40, 0, -1 RIR_Tank0"},
	};
	for (const auto& c : cases)
	{
		unit->direction = c.facing;
		EXPECT_EQ(Written(unit), c.line) << int(c.facing);
	}
}

TEST_F(LevelObjectTextTest, EditorAndConsoleLinesPlaceAtAbsoluteCells)
{
	CWorldObject* placed = ParseEditorObjectLine("10, 12, 64, 1, 50, 0, 0, -1 ED_Tank0 # LineCannon");
	ASSERT_NE(placed, nullptr);
	EXPECT_EQ(Written(placed), "10, 12, 0, 64, 1, 50, 0, 0, -1 ED_Tank0 # LineCannon");
	EXPECT_EQ(static_cast<CMapObject*>(placed)->GetVisibilityMask() & 0xFFFF, 0xFFFF) << "seen by every player";
	const i32 bridgeId = ParameterDatabase.FindRecordIdByName("SampleBridge");
	const std::string bridge = "bridge " + std::to_string(bridgeId) + ", 20, 20, 0, 1900, 5";
	CWorldObject* segment = ParseEditorObjectLine(bridge.c_str());
	ASSERT_NE(segment, nullptr);
	EXPECT_EQ(Written(segment), "bridge SampleBridge 20, 20, 0, 1900, 5");
	const char* editorRefused[] = {
		"10, 12, 64, 16, 50, 0, 0, -1 ED_Tank0", "99, 12, 64, 1, 50, 0, 0, -1 ED_Tank0",
		"bridge 123456789, 20, 20, 0, 1900, 5",
		"10, 12, 0, 64, 1, 50, 0, 0, -1 ED_Tank0 trailing", // a level line is not an editor line
	};
	for (const char* line : editorRefused)
	{
		EXPECT_EQ(ParseEditorObjectLine(line), nullptr) << line;
	}

	const i32 before = CountObjects(*CurrentLevel);
	EXPECT_EQ(ParseObjectLine("6, 6, 128 SampleRock"), 1);
	EXPECT_EQ(ParseObjectLine("8, 6 SampleRock"), 1);
	EXPECT_EQ(ParseObjectLine("8, 6"), 0);
	EXPECT_EQ(ParseObjectLine("500, 6 SampleRock"), 0);
	EXPECT_EQ(ParseObjectLine("6, 8 Unknown"), 0);
	EXPECT_EQ(CountObjects(*CurrentLevel), before + 2);
	EXPECT_EQ(ObjectAt(6, 6, 0)->direction, 128);
}

/** A building definition named @p name of @p kind for player 0's side, with @p words (index, value) on top. */
static i32 DefineLineBuilding(u16 table, const char* name, i32 kind, std::vector<std::pair<i32, i32>> words = {})
{
	i32 values[82] = {};
	values[0] = 0x10101;
	values[7] = values[9] = values[11] = values[13] = -1;
	values[14] = values[18] = 100;
	values[23] = values[25] = -1;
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
	const_cast<CParameterTable*>(ParameterDatabase.GetTable(table))->race = PlayerTable[0]->race;
	return id;
}

/** Guards laser walls that a saved level lost: the towers' links were neither written nor read. */
TEST_F(LevelObjectTextTest, LaserWallTowersKeepTheirLinksThroughTheirLines)
{
	DefineLineBuilding(0x73, "LineTower", 27);
	CWorldObject* first = Load("4, 8, 0, 0, 0, 100, 0, 0, -1, 7, 8, -1, -1 LineTower");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Written(first), "4, 8, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineTower")
		<< "the tower its line names does not stand yet";
	CWorldObject* second = Load("7, 8, 0, 0, 0, 100, 0, 0, -1, 4, 8, -1, -1 LineTower");
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(Written(first), "4, 8, 0, 0, 0, 100, 0, 0, -1, 7, 8, -1, -1 LineTower");
	EXPECT_EQ(Written(second), "7, 8, 0, 0, 0, 100, 0, 0, -1, 4, 8, -1, -1 LineTower");
	// A line naming a cell without a tower links nothing.
	CWorldObject* lone = Load("12, 8, 0, 0, 0, 100, 0, 0, -1, 14, 8, -1, -1 LineTower");
	ASSERT_NE(lone, nullptr);
	EXPECT_EQ(Written(lone), "12, 8, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineTower");
}

/** Guards modules placed in the editor beside their building that stood alone, attached to nothing. */
TEST_F(LevelObjectTextTest, AnEditorModuleTakesTheBuildingBesideItAsItsParent)
{
	const i32 silo = DefineLineBuilding(0x74, "LineSilo", 20);
	DefineLineBuilding(0x75, "LineControl", 14,
					   {{CBuilding::eWordMaxModules, 3}, {CBuilding::eWordModuleDefinition, silo}});
	CWorldObject* control = ParseEditorObjectLine("14, 8, 0, 0, 100, 0, 0, -1 LineControl");
	ASSERT_NE(control, nullptr);
	CWorldObject* module = ParseEditorObjectLine("13, 8, 0, 0, 100, 0, 0, -1 LineSilo");
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(static_cast<CBuilding*>(module)->GetParentBuilding(), control);
	CWorldObject* lone = ParseEditorObjectLine("4, 8, 0, 0, 100, 0, 0, -1 LineSilo");
	ASSERT_NE(lone, nullptr);
	EXPECT_EQ(static_cast<CBuilding*>(lone)->GetParentBuilding(), nullptr) << "no building beside it";
}

namespace
{
i32 shownLevelForTest = 0;
i32 ShownLevelForTest()
{
	return shownLevelForTest;
}

/** Both versions of a tunnel-entrance definition "LineEntrance" (version 0 surface, 1 tunnels); answers version 0. */
i32 DefineEntrancePair()
{
	const i32 surface = DefineLineBuilding(0x76, "LineEntrance", 25);
	DefineLineBuilding(0x76, "LineEntrance", 25);
	return surface;
}

/** The building of class 0x10101 standing in the cell, or null. */
CBuilding* BuildingAt(i32 x, i32 y, i32 level)
{
	CMapObjectHolder holder;
	return AsBuilding(FindStaticObjectInCell(x, y, level, holder));
}
} // namespace

/** Guards tunnel entrances read from a level whose pair stayed closed (linked only after the second one started),
 * and accumulators that a level left at their starting charge. */
TEST_F(LevelObjectTextTest, LevelBuildingsAreLinkedAndChargedBeforeTheyStart)
{
	DefineEntrancePair();
	DefineLineBuilding(0x77, "LineAccumulator", 4, {{CBuilding::eWordAccumulatorCapacity, 40}});
	CBuilding* surface = AsBuilding(Load("8, 24, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineEntrance"));
	ASSERT_NE(surface, nullptr);
	EXPECT_EQ(surface->GetLinkedBuilding(), nullptr) << "no partner stands yet";
	EXPECT_EQ(surface->HasOpenEntrance(), 0);
	CBuilding* tunnel = AsBuilding(Load("8, 24, 1, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineEntrance"));
	ASSERT_NE(tunnel, nullptr);
	EXPECT_EQ(tunnel->Level(), 1);
	EXPECT_EQ(surface->GetLinkedBuilding(), tunnel);
	EXPECT_EQ(tunnel->GetLinkedBuilding(), surface);
	EXPECT_EQ(surface->HasOpenEntrance(), 1) << "the pair's entrance opens when its second end starts";

	CBuilding* accumulator = AsBuilding(Load("4, 8, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 LineAccumulator"));
	ASSERT_NE(accumulator, nullptr);
	EXPECT_EQ(accumulator->storedCharge, 40 * 16384);
	EXPECT_EQ(accumulator->storedCharge, accumulator->chargeCapacity);
}

/** Guards editor objects of a player the map had not got yet, lone tunnel entrances and detached modules. */
TEST_F(LevelObjectTextTest, EditorLinesMakeWhatTheirObjectNeeds)
{
	const i32 entrance = DefineEntrancePair();
	const i32 panel = DefineLineBuilding(0x78, "LinePanel", 23);
	DefineLineBuilding(0x79, "LinePlant", 2,
					   {{CBuilding::eWordMaxModules, 3}, {CBuilding::eWordModuleDefinition, panel}});
	ASSERT_NE(ParseEditorObjectLine("20, 8, 0, 0, 100, 0, 0, -1 LinePlant"), nullptr);
	SetShownLevelHook(&ShownLevelForTest);
	const struct
	{
		const char* line;
		i32 shownLevel;
		i32 player;       ///< the owner's number
		i32 version;      ///< of the definition placed
		i32 partnerLevel; ///< where its linked partner stands, -1 none
		bool attached;    ///< a module joined to the plant at (20, 8)
	} cases[] = {
		{"10, 12, 0, 5, 100, 0, 0, -1 ED_Tank0", 0, 5, 0, -1, false}, // player 5 is made as it is named
		{"7, 24, 0, 0, 100, 0, 0, -1 LineEntrance", 0, 0, 0, 1, false},
		{"10, 24, 64, 0, 100, 0, 0, -1 LineEntrance", 1, 0, 1, 0, false},
		{"19, 8, 0, 0, 100, 0, 0, -1 LinePanel", 0, 0, 0, -1, true},
		{"4, 4, 0, 0, 100, 0, 0, -1 LinePanel", 0, 0, 0, -1, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.line);
		shownLevelForTest = c.shownLevel;
		CActive* object = static_cast<CActive*>(ParseEditorObjectLine(c.line));
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->Level(), c.shownLevel);
		ASSERT_NE(object->owner, nullptr);
		EXPECT_EQ(object->owner->playerNumber, c.player);
		EXPECT_EQ(object->definitionId & 0xFFFF, c.version);
		CBuilding* building = AsBuilding(object);
		CBuilding* partner = building ? building->GetLinkedBuilding() : nullptr;
		if (c.partnerLevel == -1)
		{
			EXPECT_EQ(partner, nullptr);
		}
		else
		{
			ASSERT_NE(partner, nullptr);
			EXPECT_EQ(partner, BuildingAt(object->CellX(), object->CellY(), c.partnerLevel));
			EXPECT_EQ(partner->GetLinkedBuilding(), building);
			EXPECT_EQ(partner->definitionId, (entrance & ~0xFFFF) | (1 - c.version));
			EXPECT_EQ(partner->direction, object->direction);
			EXPECT_EQ(partner->HasOpenEntrance(), 1);
		}
		EXPECT_EQ(building && building->GetParentBuilding() == BuildingAt(20, 8, 0), c.attached);
	}
	SetShownLevelHook(nullptr);
	ASSERT_NE(PlayerTable[5], nullptr);
	EXPECT_EQ(PlayerTable[5]->race, 3) << "race (number mod 3) + 1";
	EXPECT_EQ(PlayerTable[5]->kind, 2) << "a computer player";
	EXPECT_EQ(ParseEditorObjectLine("10, 14, 0, 16, 100, 0, 0, -1 ED_Tank0"), nullptr) << "no player 16";
}
