#include "world/LevelFile.h"

#include "LevelFixture.h"
#include "app/GameThread.h"
#include "base/CountedString.h"
#include "base/ObjectArchive.h"
#include "editor/LevelObjectText.h"
#include "game/LevelPlayer.h"
#include "level/LevelFiles.h"
#include "world/Active.h"
#include "world/MapObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace
{
/** The header GUID of a data file. */
GUID FileGuid(const std::string& name)
{
	CFileInfo info;
	GetFileSystem()->FindFile(name.c_str(), &info);
	return info.Guid() ? *info.Guid() : GUID{};
}

/** A land body with bit 7 of its corner bytes cleared: the diagonals that the terrain recompute chooses. */
std::vector<u8> WithoutDiagonals(std::vector<u8> body)
{
	if (body.size() < 16)
	{
		return body;
	}
	const u32 width = body[0] | body[1] << 8;
	const u32 height = body[4] | body[5] << 8;
	const u32 nameLength = body[12] | body[13] << 8;
	const size_t cells = static_cast<size_t>(width * height);
	const size_t corners = 16 + nameLength + 16 + cells * 3;
	for (size_t i = corners; i < corners + cells && i < body.size(); ++i)
	{
		body[i] &= 0x7F;
	}
	return body;
}
} // namespace

class LevelFileTest : public CLevelFixture
{
};

TEST_F(LevelFileTest, SampleLevelLoadsItsLandMarksAndObjects)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* map = LevelTable[0];
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(CurrentLevel, map);
	EXPECT_EQ(map->x0, 0);
	EXPECT_EQ(map->x1, 96);
	EXPECT_EQ(map->y1, 96);
	EXPECT_STREQ(map->name.Text(), "Sample");
	EXPECT_STREQ(map->description.name.Text(), "Sample");
	EXPECT_EQ(map->description.landGuid, SampleLandGuid);
	EXPECT_EQ(map->description.CountStartPoints(), 2);
	EXPECT_EQ(map->borderWidth, 8);
	EXPECT_EQ(map->seaLevel, 1900);
	EXPECT_EQ(CurrentTerrainSetGuid, SampleTerrainSetGuid);
	EXPECT_STREQ(TerrainSetName.Text(), "TEREN1");
	EXPECT_EQ(TerrainKind, 3);
	EXPECT_EQ(map->temperature, GetDayPhaseTemperature(GameTickCounter));
	EXPECT_EQ(map->mapFlags & CLevelMap::eTerrainUpdatesHeld, 0u) << "loading ends with the updates released";

	const SLevelSample sample = MakeSampleLevel();
	i32 mismatches = 0;
	for (i32 y = 0; y < 96; ++y)
	{
		for (i32 x = 0; x < 96; ++x)
		{
			const size_t i = static_cast<size_t>(y * 96 + x);
			const i32 cell = CellIndex(x, y);
			const bool border = x < 8 || x >= 88 || y < 8 || y >= 88;
			mismatches += TerrainHeights[cell] != sample.heights[i];
			mismatches += TunnelLayer[cell] != sample.tunnels[i];
			// Bit 7 of a corner byte is the diagonal of its cell's quad, which the terrain recompute chooses.
			mismatches += (CornerKindLayer[cell] & 0x7F) != sample.corners[i];
			mismatches += ResourceLayer[cell] != sample.resources[i];
			mismatches += WaterLayer[cell] != sample.water[i];
			mismatches += GroundHeights[GridCellCount + cell] != (sample.tunnels[i] < 64 ? 2048 : 2560);
			if (border)
			{
				mismatches += CellWords[cell] != 255 || GroundHeights[cell] != 8191;
			}
			else
			{
				mismatches += ((CellWords[cell] & CellTunnelOpen) != 0) != (sample.tunnels[i] < 64);
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_EQ(CellWords[CellIndex(48, 56)] & 0xF, 8u) << "a lake cell is water";
	EXPECT_EQ(CellWords[CellIndex(30, 20)] & 0xF, 7u) << "a hill's flank is a slope";
	EXPECT_EQ(CellWords[CellIndex(50, 40)] & 0xF, 2u) << "open land round it is wide open ground";
	EXPECT_NE(SmoothedHeights[CellIndex(30, 28)], 0) << "the smoothed heights were computed";
	// The ground's kinds: each cell takes a tile of its corners' kinds (grass alone: tiles 8 and 9, soil alone 6 and
	// 7), the rock outcrop is rock and the lake's wet shore sand is sand.
	const u32 grassTile = TerrainTiles[CellIndex(50, 30)] & 0x1FF;
	EXPECT_TRUE(grassTile == 8 || grassTile == 9) << grassTile;
	const u32 soilTile = TerrainTiles[CellIndex(20, 80)] & 0x1FF;
	EXPECT_TRUE(soilTile == 6 || soilTile == 7) << soilTile;
	EXPECT_EQ(CellWords[CellIndex(48, 34)] & 0xF, 11u) << "the rock outcrop";
	const u32 shore = CellWords[CellIndex(38, 56)] & 0xF;
	EXPECT_TRUE(shore == 1 || shore == 3) << "the lake's shore is sand: " << shore;

	i32 x = 0, y = 0, level = 0, value = 0;
	ASSERT_EQ(map->FindPoint(17, x, y, level, value), 1);
	EXPECT_EQ((std::vector<i32>{x, y, level, value}), (std::vector<i32>{28, 41, 1, 0}));
	ASSERT_EQ(map->FindPoint(40, x, y, level, value), 1);
	EXPECT_EQ(value, 4095);
	EXPECT_EQ(map->CountPoints(), 4);

	EXPECT_EQ(CountObjects(*map), 18) << "every object line placed its object";
	CActive* blueBase = static_cast<CActive*>(ObjectAt(84, 12, 0));
	ASSERT_NE(blueBase, nullptr);
	EXPECT_EQ(blueBase->GetTypeId(), 0x10101u);
	EXPECT_EQ(blueBase->owner, PlayerTable[1]->GetLevelPlayer(0));
	CWorldObject* tunnelRock = ObjectAt(28, 41, 1);
	ASSERT_NE(tunnelRock, nullptr) << "an object in the tunnels";
	EXPECT_EQ(tunnelRock->GetTypeId(), 0x201u);
	EXPECT_EQ(tunnelRock->GetLevelPlayer(), nullptr) << "no player's object where no way leads";
	// Side RIR's tanks stand in the local player's first view, beside its start point; side ED's stand clear of the
	// ground round the start points where the computer players put up their bases: standing there, they once held the
	// exit cells of the buildings raised beside them.
	for (const auto& [tx, ty] : {std::pair{16, 76}, std::pair{18, 76}})
	{
		ASSERT_NE(ObjectAt(tx, ty, 0), nullptr) << tx << "," << ty;
	}
	for (const auto& [tx, ty] : {std::pair{74, 14}, std::pair{74, 16}})
	{
		ASSERT_NE(ObjectAt(tx, ty, 0), nullptr) << tx << "," << ty;
		for (i32 p = 0; p < map->description.CountStartPoints(); ++p)
		{
			const CStartPoint& start = map->description.startPoints[p];
			EXPECT_GE(std::max(std::abs(start.x - tx), std::abs(start.y - ty)), 6) << tx << "," << ty;
		}
	}
	const CActive* damaged = static_cast<CActive*>(ObjectAt(74, 16, 0));
	ASSERT_NE(damaged, nullptr);
	EXPECT_EQ(damaged->kills, 1);
	EXPECT_EQ(damaged->disabledCounter, 10 * 1024 / 100);
	const CMapObject* tank = static_cast<CMapObject*>(ObjectAt(18, 76, 0));
	ASSERT_NE(tank, nullptr);
	EXPECT_EQ(tank->hitPoints, 80) << "80 percent of 100";
	EXPECT_EQ(tank->direction, 64);
	const CWorldObject* bridge = ObjectAt(58, 56, 0);
	ASSERT_NE(bridge, nullptr);
	EXPECT_EQ(bridge->GetTypeId(), 0x201u);
	EXPECT_EQ(bridge->position.z, 1900) << "the bridge stands at its height";
	EXPECT_EQ(static_cast<const CPassiveObject*>(bridge)->variant, 10);
	CCountedString bridgeLine;
	ASSERT_EQ(WriteObjectLine(const_cast<CWorldObject*>(bridge), 8, 6, bridgeLine), 1);
	EXPECT_STREQ(bridgeLine.Text(), "bridge SampleBridge 50, 50, 64, 1900, 10") << "written relative to the origin";
	CBuilding* teleport = static_cast<CBuilding*>(ObjectAt(22, 80, 0));
	CBuilding* otherTeleport = static_cast<CBuilding*>(ObjectAt(26, 84, 0));
	ASSERT_NE(teleport, nullptr);
	ASSERT_NE(otherTeleport, nullptr);
	EXPECT_EQ(teleport->buildingKind, 16) << "the kind comes from the definition";
	EXPECT_EQ(teleport->GetLinkedBuilding(), otherTeleport) << "the teleports are linked after every object exists";
	EXPECT_EQ(otherTeleport->GetLinkedBuilding(), teleport);

	for (i32 tick = 0; tick < 25; ++tick)
	{
		EXPECT_EQ(map->Tick(static_cast<u32>(tick % 4)), 0);
	}
	EXPECT_EQ(map->tickCount, 25);
	EXPECT_EQ(CountObjects(*map), 18) << "ticking keeps the objects";
}

TEST_F(LevelFileTest, LoadFlagsScaleResourcesAndLeaveOutUnitsAndBuildings)
{
	// Scale 7 of 15 turns 200 into 93; bit 4 leaves out units, buildings and the mine but not the bridge, the two
	// rocks, the four wall pieces and the two artefacts.
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 0x10 | 7, 0, 0), 1);
	EXPECT_EQ(ResourceLayer[CellIndex(15, 15)], 93);
	EXPECT_EQ(ResourceLayer[CellIndex(77, 77)], 120 * 7 / 15);
	// Two 6 x 6 fields of 200 and 120, and a 4 x 4 field of 150 near each start point.
	EXPECT_EQ(LevelTable[0]->description.totalResources, 36 * 93 + 36 * (120 * 7 / 15) + 2 * 16 * (150 * 7 / 15));
	EXPECT_EQ(CountObjects(*LevelTable[0]), 9);
}

TEST_F(LevelFileTest, SavedLevelsRoundTripByteForByte)
{
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	const std::vector<u8> builderLand = WithoutDiagonals(Body("Levels\\TestLevel.lnd"));
	ASSERT_FALSE(builderLand.empty());
	// The mission is saved under its new name; the land keeps the name of its file and gets a new GUID.
	ASSERT_EQ(SaveLevel("TestCopy", GUID{}, 0), 1);
	const GUID firstLand = FileGuid("Levels\\TestLevel.lnd");
	EXPECT_NE(firstLand, TestLandGuid);
	EXPECT_EQ(LevelTable[0]->description.landGuid, firstLand);
	// The builder's land and the game's land of the same level are the same bytes.
	const std::vector<u8> gameLand = WithoutDiagonals(Body("Levels\\TestLevel.lnd"));
	EXPECT_EQ(gameLand, builderLand);
	const GUID copyGuid = FileGuid("Levels\\TestCopy.mis");

	ASSERT_EQ(StartLevel(copyGuid, 0, 15, 0, 0), 1);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 2);
	ASSERT_EQ(SaveLevel("TestCopy2", GUID{}, 0), 1);
	EXPECT_EQ(WithoutDiagonals(Body("Levels\\TestLevel.lnd")), gameLand);
	EXPECT_NE(FileGuid("Levels\\TestLevel.lnd"), firstLand);
	// Every save gives the land a new GUID, which the mission names; the rest of the mission is the same.
	std::vector<u8> first = Body("Levels\\TestCopy.mis");
	std::vector<u8> second = Body("Levels\\TestCopy2.mis");
	ASSERT_GT(first.size(), 29u);
	ASSERT_EQ(first.size(), second.size());
	const size_t guidAt = 4 + std::strlen("TestLevel");
	EXPECT_NE(std::memcmp(&first[guidAt], &second[guidAt], 16), 0);
	std::memset(&first[guidAt], 0, 16);
	std::memset(&second[guidAt], 0, 16);
	EXPECT_EQ(first, second);

	// The terrain set the game holds writes back to the builder's bytes.
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite);
		ASSERT_EQ(WriteTerrainSetBody(stream), 1);
		stream.Close();
	}
	EXPECT_EQ(std::vector<u8>(buffer, buffer + size), EncodeTerrainSetBody());
	FreeMemory(buffer);
}

TEST_F(LevelFileTest, WithoutTheObjectLinesAMissionWithObjectsIsRefusedAndNoLevelIsSaved)
{
	ObjectLineHooks = SObjectLineHooks{};
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 0) << "its objects would be lost";
	EXPECT_EQ(LevelTable[0], nullptr);

	InstallObjectLineHooks();
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	const GUID land = FileGuid("Levels\\TestLevel.lnd");
	ObjectLineHooks.write = nullptr;
	EXPECT_EQ(SaveLevel("TestCopy", GUID{}, 0), 0);
	EXPECT_EQ(FileGuid("Levels\\TestLevel.lnd"), land) << "the land keeps the GUID its mission names";
	EXPECT_TRUE(Body("Levels\\TestCopy.mis").empty());
}

TEST_F(LevelFileTest, SavingMarksTheStartPointsOfPlayersWithObjects)
{
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 0x10 | 15, 0, 0), 1);
	ASSERT_EQ(SaveLevel("NoUnits", GUID{}, 0), 1);
	ASSERT_EQ(StartLevel(FileGuid("Levels\\NoUnits.mis"), 0, 15, 0, 0), 1);
	EXPECT_EQ(LevelTable[0]->description.startPoints[0].flags & CStartPoint::eOwnsObjects, 0u);
	EXPECT_EQ((LevelTable[0]->description.startPoints[1].flags >> 2) & 3, 2u) << "the race of player 1";
}

TEST_F(LevelFileTest, UnsafeNamesAreRefused)
{
	const struct
	{
		const char* name;
		int safe;
	} cases[] = {
		{"Sample", 1}, {"TEREN1", 1}, {"", 0},          {"../Sample", 0}, {"a..b", 0},  {"Levels\\x", 0},
		{"dir/x", 0},  {"c:x", 0},    {"tab\there", 0}, {"ok name", 1},   {nullptr, 0},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsSafeLevelName(c.name), c.safe) << (c.name ? c.name : "(null)");
	}
	// Fault: the check of a counted name read from a file stopped at a NUL, so "Teren1\0.tex" passed as "Teren1".
	const struct
	{
		const char* text;
		i32 length;
		int safe;
	} counted[] = {{"Teren1", 6, 1}, {"Teren1\0.tex", 11, 0}, {"\0Teren1", 7, 0}, {"Teren1\0", 7, 0}};
	for (const auto& c : counted)
	{
		CCountedString name;
		AppendText(name, c.text, c.length);
		EXPECT_EQ(name.Length(), c.length);
		EXPECT_EQ(IsSafeLevelName(name), c.safe) << c.length;
	}
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	EXPECT_EQ(SaveLevel("..\\Escape", GUID{}, 0), 0);
	EXPECT_EQ(LevelTable[0]->SaveLand("x/y", GUID{}, 0), 0);
}

namespace
{
i32 DialogOpen = 0;
i32 DialogOpens = 0;
i32 DialogCloses = 0;
} // namespace

TEST_F(LevelFileTest, TheLoadingDialogIsClosedOnlyByTheCallThatOpenedIt)
{
	LoadingDialogHooks.isOpen = [] { return DialogOpen; };
	LoadingDialogHooks.open = []
	{
		DialogOpen = 1;
		++DialogOpens;
	};
	LoadingDialogHooks.close = []
	{
		DialogOpen = 0;
		++DialogCloses;
	};
	const struct
	{
		i32 alreadyOpen;
		GUID mission;
		i32 opens;
		i32 closes;
		i32 stillOpen;
	} cases[] = {
		{0, TestMissionGuid, 1, 1, 0},
		{1, TestMissionGuid, 0, 0, 1},
		{0, GUID{}, 1, 1, 0}, // a refused load closes it too
	};
	for (const auto& c : cases)
	{
		DialogOpen = c.alreadyOpen;
		DialogOpens = DialogCloses = 0;
		(void)StartLevel(c.mission, 0, 15, 0, 0);
		EXPECT_EQ(DialogOpens, c.opens);
		EXPECT_EQ(DialogCloses, c.closes);
		EXPECT_EQ(DialogOpen, c.stillOpen);
	}
}

/** One way of damaging the test level's files. */
struct SDamage
{
	const char* what;
	bool mission; ///< damage the mission file, else the land file
	bool inBody;  ///< the damage lies in the mission body, read after the land was loaded
	void (*apply)(std::vector<u8>& body, u32& value);
};

TEST_F(LevelFileTest, DamagedFilesAreRefusedWithoutChangingAnything)
{
	const SDamage damages[] = {
		{"land cut in the heights", false, false, [](std::vector<u8>& b, u32&) { b.erase(b.begin() + 200, b.end()); }},
		{"land cut in the water", false, false, [](std::vector<u8>& b, u32&) { b.erase(b.end() - 3, b.end()); }},
		{"land cut in the header", false, false, [](std::vector<u8>& b, u32&) { b.erase(b.begin() + 6, b.end()); }},
		{"land border of half the width", false, false, [](std::vector<u8>& b, u32&) { b[8] = 16; }},
		{"land width not a multiple of 16", false, false, [](std::vector<u8>& b, u32&) { b[0] = 33; }},
		{"land width too large", false, false, [](std::vector<u8>& b, u32&) { b[1] = 0x10; }},
		{"land name length too large", false, false, [](std::vector<u8>& b, u32&) { b[15] = 0x7F; }},
		{"land of another version", false, false, [](std::vector<u8>&, u32& v) { v = 0x0500444C; }},
		{"land with no type", false, false, [](std::vector<u8>&, u32& v) { v = 0; }},
		{"mission of another version", true, false, [](std::vector<u8>&, u32& v) { v = 0x0800444D; }},
		{"mission cut in the description", true, false,
		 [](std::vector<u8>& b, u32&) { b.erase(b.begin() + 40, b.end()); }},
		{"mission size differs from the land", true, false,
		 [](std::vector<u8>& b, u32&) { b[4 + 9 + 16 + 1 + 4] = 48; }},
		{"mission mark count too large", true, true,
		 [](std::vector<u8>& b, u32&)
		 {
			 const size_t at = 4 + 9 + 16 + 1 + 4 + 2 + 2 + 4 + 16 * 6 + 2;
			 b[at] = 0xFF;
			 b[at + 1] = 0xFF;
		 }},
		{"mission land changes cut short", true, true,
		 [](std::vector<u8>& b, u32&)
		 {
			 const size_t at = 4 + 9 + 16 + 1 + 4 + 2 + 2 + 4 + 16 * 6;
			 b[at] = 1;
		 }},
		{"mission object line too long", true, true,
		 [](std::vector<u8>& b, u32&)
		 {
			 const size_t at = 4 + 9 + 16 + 1 + 4 + 2 + 2 + 4 + 16 * 6 + 2 + 2 + 8;
			 b[at + 2] = 0x7F;
		 }},
		// Fault: a mission cut inside its object lines loaded what was left with success.
		{"mission cut inside an object line", true, true,
		 [](std::vector<u8>& b, u32&) { b.erase(b.end() - 9, b.end()); }},
		{"mission cut inside its closing line", true, true,
		 [](std::vector<u8>& b, u32&) { b.erase(b.end() - 2, b.end()); }},
		{"mission cut inside a line's length", true, true,
		 [](std::vector<u8>& b, u32&)
		 {
			 const size_t at = 4 + 9 + 16 + 1 + 4 + 2 + 2 + 4 + 16 * 6 + 2 + 2 + 8;
			 b.erase(b.begin() + static_cast<std::ptrdiff_t>(at) + 3, b.end());
		 }},
	};
	const SLevelSample level = MakeTestLevel();
	for (const SDamage& damage : damages)
	{
		SCOPED_TRACE(damage.what);
		std::vector<u8> body =
			damage.mission ? EncodeMissionBody(level, TestLandGuid) : EncodeLandBody(level, SampleTerrainSetGuid);
		u32 value = damage.mission ? 0x0700444D : 0x0400444C;
		damage.apply(body, value);
		WriteSamples();
		WriteLevelFile(damage.mission ? "Levels\\TestLevel.mis" : "Levels\\TestLevel.lnd",
					   Header("TestLevel", value, damage.mission ? TestMissionGuid : TestLandGuid), body);
		Rescan();
		const u64 before = GridChecksum();
		EXPECT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 0);
		EXPECT_EQ(LevelTable[0], nullptr);
		EXPECT_EQ(CurrentLevel, nullptr);
		if (!damage.inBody)
		{
			EXPECT_EQ(GridChecksum(), before) << "nothing was read into the grids";
		}
		// A level refused after it entered the table takes the players without the keep flag with it.
		for (i32 n = 0; n < 2; ++n)
		{
			EXPECT_TRUE(!PlayerTable[n] || !PlayerTable[n]->GetLevelPlayer(0)) << n;
		}
	}
	// The undamaged files still load afterwards.
	WriteSamples();
	Rescan();
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
}

// Fault: a mission whose object list ended with the file at a line boundary, without the closing line of length 0,
// was refused whole; missing lines simply end the list.
TEST_F(LevelFileTest, AMissionEndingAtALineBoundaryLoadsTheLinesItHas)
{
	const SLevelSample level = MakeTestLevel();
	std::vector<u8> whole = EncodeMissionBody(level, TestLandGuid);
	WriteLevelFile("Levels\\TestLevel.mis", Header("TestLevel", 0x0700444D, TestMissionGuid), whole);
	Rescan();
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	const i32 objects = CountObjects(*LevelTable[0]);
	ASSERT_GT(objects, 0);
	RemoveLevel(0);

	std::vector<u8> body = whole;
	body.erase(body.end() - 4, body.end());
	WriteSamples();
	WriteLevelFile("Levels\\TestLevel.mis", Header("TestLevel", 0x0700444D, TestMissionGuid), body);
	Rescan();
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	EXPECT_EQ(CountObjects(*LevelTable[0]), objects);
}

// Fault: a mission that carries land changes loaded with other corner heights and water than its changes give.
// The changes raise a patch of ground, deepen the lake and raise its water; every cell is compared after the load.
TEST_F(LevelFileTest, AMissionsLandChangesGiveTheLoadedHeightsAndWater)
{
	const SLevelSample level = MakeTestLevel();
	const size_t cells = static_cast<size_t>(level.width * level.height);
	std::vector<u16> heightChanges(cells, 0);
	std::vector<u16> water = level.water;
	for (i32 y = 0; y < level.height; ++y)
	{
		for (i32 x = 0; x < level.width; ++x)
		{
			const size_t i = static_cast<size_t>(y * level.width + x);
			if (x >= 6 && x < 12 && y >= 14 && y < 20)
			{
				heightChanges[i] = 64;
			}
			if (x >= 21 && x < 25 && y >= 21 && y < 25)
			{
				heightChanges[i] = static_cast<u16>(-100);
			}
			if ((water[i] & WaterLevelMask) != 0)
			{
				water[i] = static_cast<u16>((water[i] & ~WaterLevelMask) | 2000);
			}
		}
	}
	std::vector<u8> changes;
	const auto add = [&changes](const void* data, size_t size)
	{
		const u8* bytes = static_cast<const u8*>(data);
		changes.insert(changes.end(), bytes, bytes + size);
	};
	const u16 form = 1;
	add(&form, 2);
	add(heightChanges.data(), cells * 2);
	changes.insert(changes.end(), cells * 3, 0); // tunnels, corner kinds and resources unchanged
	add(&level.seaLevel, 4);
	add(water.data(), cells * 2);
	std::vector<u8> body = EncodeMissionBody(level, TestLandGuid);
	const size_t formAt = 4 + 9 + 16 + 1 + 4 + 2 + 2 + 4 + 16 * 6;
	ASSERT_EQ(body[formAt], 0);
	body.erase(body.begin() + static_cast<std::ptrdiff_t>(formAt),
			   body.begin() + static_cast<std::ptrdiff_t>(formAt) + 2);
	body.insert(body.begin() + static_cast<std::ptrdiff_t>(formAt), changes.begin(), changes.end());
	WriteLevelFile("Levels\\TestLevel.mis", Header("TestLevel", 0x0700444D, TestMissionGuid), body);
	Rescan();
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	const CLevelMap* map = LevelTable[0];
	ASSERT_NE(map, nullptr);
	i32 wrong = 0;
	for (i32 y = 0; y < level.height; ++y)
	{
		for (i32 x = 0; x < level.width; ++x)
		{
			const size_t i = static_cast<size_t>(y * level.width + x);
			const i32 index = CellIndex(map->x0 + x, map->y0 + y);
			const u16 height = static_cast<u16>(level.heights[i] + heightChanges[i]);
			if (TerrainHeights[index] != height || (WaterLayer[index] & WaterLevelMask) != (water[i] & WaterLevelMask))
			{
				ADD_FAILURE() << "cell " << x << ", " << y << ": height " << TerrainHeights[index] << " for " << height
							  << ", water " << (WaterLayer[index] & WaterLevelMask) << " for "
							  << (water[i] & WaterLevelMask);
				if (++wrong == 10)
				{
					return;
				}
			}
		}
	}
	EXPECT_EQ(map->seaLevel, static_cast<i32>(level.seaLevel));
}

TEST_F(LevelFileTest, SlotRulesPlaceExtraLevelsAndRefuseMisfits)
{
	// The test level is 32 x 32: no extra level may be that size.
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 15, 1, 0), 0);
	EXPECT_EQ(LevelTable[1], nullptr);
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 15, 4, 0), 0);
	// A version whose high word is not the file's is refused.
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 0x0006000F, 0, 0), 0);
	EXPECT_EQ(StartLevel(TestMissionGuid, 0, 0x0700000F, 0, 0), 1);
}

namespace
{
/** A checksum of the land layers of the rectangle (x0, y0) - (x1, y1). */
u64 LandChecksum(const CLevelMap& map)
{
	u64 sum = 0;
	for (i32 y = map.y0; y < map.y1; ++y)
	{
		for (i32 x = map.x0; x < map.x1; ++x)
		{
			const i32 i = CellIndex(x, y);
			sum = sum * 31 + TerrainHeights[i] + TunnelLayer[i] * 3u + (CornerKindLayer[i] & 0x7Fu) * 5u +
				  ResourceLayer[i] * 7u + WaterLayer[i] * 11u;
		}
	}
	return sum;
}

std::vector<u8> LittleEndian(u32 value)
{
	return {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
			static_cast<u8>(value >> 24)};
}

std::vector<u8> CountedText(const std::string& text)
{
	std::vector<u8> out = LittleEndian(static_cast<u32>(text.size()));
	out.insert(out.end(), text.begin(), text.end());
	return out;
}
} // namespace

TEST_F(LevelFileTest, SaveGameLandChangesComeBackOverTheLandFile)
{
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* map = LevelTable[0];
	const u64 original = LandChecksum(*map);
	TerrainHeights[CellIndex(3, 3)] = 100; // lower than the file: the difference wraps
	TunnelLayer[CellIndex(4, 4)] = 7;
	CornerKindLayer[CellIndex(5, 5)] = 2;
	WaterLayer[CellIndex(6, 6)] = 0x2000 | 1234;
	ResourceLayer[CellIndex(25, 7)] = 0;
	const u64 changed = LandChecksum(*map);

	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream out(&buffer, &size, CStream::eModeWrite);
		ASSERT_EQ(map->WriteLandChanges(out, "TestLevel"), 1);
		out.Close();
	}
	EXPECT_EQ(size, 32u * 32u * 7u);
	EXPECT_EQ(map->WriteLandChanges(*std::make_unique<CMemoryStream>(), "Sample"), 0) << "a land of another size";

	ASSERT_EQ(map->ReadSavedLandBase("TestLevel"), 1);
	EXPECT_EQ(LandChecksum(*map), original);
	u32 cut = size - 1;
	{
		CMemoryStream in(&buffer, &cut, CStream::eModeRead);
		EXPECT_EQ(map->ReadLandChanges(in, "TestLevel"), 0) << "cut short";
	}
	EXPECT_EQ(LandChecksum(*map), original) << "nothing was added";
	{
		CMemoryStream in(&buffer, &size, CStream::eModeRead);
		EXPECT_EQ(map->ReadLandChanges(in, "Sample"), 0) << "a land of another size";
	}
	{
		CMemoryStream in(&buffer, &size, CStream::eModeRead);
		ASSERT_EQ(map->ReadLandChanges(in, "TestLevel"), 1);
	}
	EXPECT_EQ(LandChecksum(*map), changed);
	EXPECT_EQ(TerrainHeights[CellIndex(3, 3)], 100);
	EXPECT_EQ(WaterLayer[CellIndex(6, 6)], 0x2000 | 1234);
	FreeMemory(buffer);
}

TEST_F(LevelFileTest, OldLandAndMissionVersionsAreRead)
{
	const SLevelSample level = MakeTestLevel();
	// A version-3 land: no header value, the type first in the body, the terrain set named (in another case).
	const std::vector<u8> land = EncodeLandBody(level, SampleTerrainSetGuid);
	const size_t terrainAt = 12 + 4 + level.name.size();
	std::vector<u8> oldLand = LittleEndian(0x0300444C);
	oldLand.insert(oldLand.end(), land.begin(), land.begin() + static_cast<long>(terrainAt));
	const std::vector<u8> terrainName = CountedText("teren1");
	oldLand.insert(oldLand.end(), terrainName.begin(), terrainName.end());
	oldLand.insert(oldLand.end(), land.begin() + static_cast<long>(terrainAt + 16), land.end());
	WriteLevelFile("Levels\\OldLand.lnd", Header("OldLand", 0, TestGuid(31)), oldLand);
	// A version-6 mission: the land named by its file name in place of its GUID.
	const std::vector<u8> mission = EncodeMissionBody(level, GUID{});
	const size_t guidAt = 4 + level.name.size();
	std::vector<u8> oldMission = LittleEndian(0x0600444D);
	oldMission.insert(oldMission.end(), mission.begin(), mission.begin() + static_cast<long>(guidAt));
	const std::vector<u8> landName = CountedText("OldLand");
	oldMission.insert(oldMission.end(), landName.begin(), landName.end());
	oldMission.insert(oldMission.end(), mission.begin() + static_cast<long>(guidAt + 16), mission.end());
	WriteLevelFile("Levels\\OldMission.mis", Header("OldMission", 0, TestGuid(32)), oldMission);
	Rescan();

	ASSERT_EQ(StartLevel(TestGuid(32), 0, 15, 0, 0), 1);
	EXPECT_EQ(LevelTable[0]->description.landGuid, TestGuid(31));
	EXPECT_EQ(CurrentTerrainSetGuid, SampleTerrainSetGuid);
	EXPECT_EQ(TerrainHeights[CellIndex(10, 10)], level.heights[10 * 32 + 10]);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 2);

	CLevelHeader header;
	ASSERT_EQ(ReadLevelHeaders(SampleMissionGuid, header, 15), 1);
	EXPECT_STREQ(header.levelName.Text(), "Sample");
	EXPECT_STREQ(header.terrainSetName.Text(), "TEREN1");
	EXPECT_EQ(header.terrainSetGuid, SampleTerrainSetGuid);
	EXPECT_EQ(header.terrainKind, 3);
	EXPECT_EQ(header.width, 96);
	CLevelHeader old;
	ASSERT_EQ(ReadLevelHeaders(TestGuid(32), old, 15), 1);
	EXPECT_EQ(old.terrainSetGuid, SampleTerrainSetGuid);
	EXPECT_EQ(ReadLevelHeaders(TestGuid(99), old, 15), 0);
}

TEST_F(LevelFileTest, SavedLevelStateRoundTripsAndBadRectanglesAreRefused)
{
	ASSERT_EQ(StartLevel(TestMissionGuid, 0, 0x10 | 15, 0, 0), 1); // no units or buildings
	CLevelMap* map = LevelTable[0];
	map->SetPoint(33, 7, 8, 1, 12);
	map->seaLevel = 1234;
	map->tickCount = 77;
	map->wind[4] = -5;
	map->weather.AddStorm(40, 40, 20, 5, 100, 5, 4, 6, 3);
	TerrainHeights[CellIndex(9, 9)] = 3000;
	struct SBuffer
	{
		u8* data = nullptr;
		u32 size = 0;
		~SBuffer() { FreeMemory(data); }
	} buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeWrite));
		archive.WriteObjectRef(map);
		ASSERT_EQ(archive.status, 0);
		archive.Close();
	}
	RemoveLevel(0);
	TerrainHeights[CellIndex(9, 9)] = 0;

	CLevelMap* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.status, 0);
		archive.Close();
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->x1, 32);
	EXPECT_STREQ(loaded->name.Text(), "TestLevel");
	EXPECT_EQ(loaded->description.landGuid, FileGuid("Levels\\TestLevel.lnd"));
	EXPECT_EQ(loaded->seaLevel, 1234);
	EXPECT_EQ(loaded->tickCount, 77);
	EXPECT_EQ(loaded->wind[4], -5);
	ASSERT_EQ(loaded->weather.areas.count, 2) << "the storm's rain and lightning";
	EXPECT_EQ(loaded->weather.rainCount, 1);
	EXPECT_EQ(loaded->weather.lightningCount, 1);
	EXPECT_EQ(loaded->weather.areas[1].powerRow, 3);
	EXPECT_EQ(loaded->weather.owner, loaded);
	EXPECT_EQ(TerrainHeights[CellIndex(9, 9)], 3000) << "the land's changes came back";
	i32 x = 0, y = 0, level = 0, value = 0;
	EXPECT_EQ(loaded->FindPoint(33, x, y, level, value), 1);
	EXPECT_EQ((std::vector<i32>{x, y, level, value}), (std::vector<i32>{7, 8, 1, 12}));
	ASSERT_EQ(AddLevel(loaded, 0, 0), 1);
	EXPECT_EQ(loaded->PlaceLoadedObjects(), 1);
	EXPECT_EQ(CellWords[CellIndex(0, 0)], 255u);

	// A rectangle that is not one AddLevel takes is refused before it drives any loop.
	const struct
	{
		const char* what;
		i32 index; ///< 0..3: x0, y0, x1, y1
		i32 value;
	} cases[] = {
		{"x0 not a multiple of 16", 0, 8},
		{"x1 past the grid", 2, 272},
		{"empty", 3, 0},
		{"negative", 1, -16},
	};
	// The rectangle follows the archive's id and class words and the flags word.
	const size_t rectAt = 4 + 4 + 4;
	for (const auto& c : cases)
	{
		std::vector<u8> damaged(buffer.data, buffer.data + buffer.size);
		std::memcpy(&damaged[rectAt + 4 * static_cast<size_t>(c.index)], &c.value, 4);
		u8* data = static_cast<u8*>(AllocZeroed(damaged.size()));
		std::memcpy(data, damaged.data(), damaged.size());
		u32 size = static_cast<u32>(damaged.size());
		CLevelMap* refused = nullptr;
		{
			CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeRead));
			archive.ReadObjectRef(refused);
			EXPECT_NE(archive.status, 0) << c.what;
			archive.Close();
		}
		EXPECT_EQ(refused, nullptr) << c.what;
		FreeMemory(data);
	}
}
