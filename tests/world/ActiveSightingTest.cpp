/*
 * Sets the clock, the random seed, the fog and the terrain by hand, updates an observer and checks
 * what changed: its light, the fog over the blocks around it, the visibility bits of other objects
 * and the talk events. Update runs a unit's whole tick, while UpdateMarks runs the looking around
 * directly. The tick counter, the seed, the fog and the map layers are globals shared by all the
 * tests, so a test sets those it depends on first. In each mask bit n stands for player n; players
 * 0 and 1 are allies and share what they see.
 */
#include "ActiveFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"

#include <cstring>
#include <vector>

namespace
{
/** Game ticks at the start of hour @p hour of the first day. */
u32 TickOfHour(u32 hour)
{
	// An hour lasts 64 ticks, so hour 100 begins at tick 6400.
	return hour << 6;
}

/** Draws of the game random generator between two seeds (at most 16). */
i32 DrawsBetween(i32 from, i32 to)
{
	u32 seed = static_cast<u32>(from);
	// Replays the generator from the first seed until it reaches the second, so the number of
	// steps is the number of draws. Equal seeds give 0, and a seed not reached within 16 steps
	// gives -1.
	for (i32 n = 0; n <= 16; ++n)
	{
		if (static_cast<i32>(seed) == to)
		{
			return n;
		}
		seed = seed * 214013u + 2531011u;
	}
	return -1;
}

// Adds to the world fixture helpers that cover the map with fog, read the fog of one block, and
// make an observer for player 0.
class CActiveSightingTest : public CActiveWorldTest
{
protected:
	/** Hides every block of both levels from every player. */
	static void HideEverything() { std::memset(FogPlane, 0xFF, sizeof(FogPlane)); }

	// The plane has rows of 64 blocks: block (10, 10) is word 650.
	static u16 SurfaceFog(i32 blockX, i32 blockY) { return FogPlane[blockY * 64 + blockX]; }
	// The tunnels follow the 64 x 64 = 4096 words of the surface, so the same block is word 4746
	// here.
	static u16 TunnelFog(i32 blockX, i32 blockY) { return FogPlane[4096 + blockY * 64 + blockX]; }

	CActive* Observer(i32 sight, i32 x, i32 y, i32 level = 0)
	{
		CActiveDefinition definition;
		definition.sight = sight;
		// Spotting something makes the observer talk, and the talk events can be checked only if
		// it has a voice.
		definition.voice = VoicePackId;
		CActive* observer = MakeActive(Define("Observer", definition), 0, x, y, level);
		return observer;
	}
};

TEST_F(CActiveSightingTest, GameRandomSequence)
{
	SetGameRandomSeed(1);
	// From seed 1 the next seed is 214013 + 2531011 = 2745024, whose upper half is 41. The light
	// tests rely on this first value.
	EXPECT_EQ(NextGameRandom(), 41);
	EXPECT_EQ(NextGameRandom(), 18467);
	EXPECT_EQ(NextGameRandom(), 6334);
}

TEST_F(CActiveSightingTest, LightsByTheHour)
{
	// Each case states the light before and after one update and the number of random draws. The
	// draws matter because the generator is shared: an extra one would shift every later random
	// result of the game.
	struct CCase
	{
		const char* name;
		u32 hour;
		u8 lightBefore;
		u8 mode;
		i32 level;
		u8 lightAfter;
		i32 draws;
	};
	// From seed 1 the first draw is 41: below 3276, so a twilight light switches at once.
	const CCase cases[] = {
		{"dawn: a light that is on draws and goes off", 75, 255, 0, 0, 0, 1},
		{"dawn: a light that is off draws nothing", 75, 0, 0, 0, 0, 0},
		{"hour 80 is still dawn", 80, 255, 0, 0, 0, 1},
		{"hour 81 is day: off at once", 81, 255, 0, 0, 0, 0},
		{"hour 194 is day", 194, 255, 0, 0, 0, 0},
		{"dusk: a light that is off draws and comes on", 200, 0, 0, 0, 255, 1},
		{"dusk: a light that is on stays", 200, 255, 0, 0, 255, 0},
		{"hour 195 is dusk", 195, 0, 0, 0, 255, 1},
		{"hour 205 is dusk", 205, 0, 0, 0, 255, 1},
		{"hour 206 is night", 206, 0, 0, 0, 255, 0},
		{"hour 69 is night", 69, 0, 0, 0, 255, 0},
		{"a dimmed light at night comes fully on", 10, 100, 0, 0, 255, 0},
		{"underground the light is always on", 120, 0, 0, 1, 255, 0},
		{"a light switched on by hand stays on by day", 120, 255, 1, 0, 255, 0},
		{"a light switched off by hand stays off at night", 10, 0, 2, 0, 0, 0},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActive* unit = MakeActive(unitDefinition, 0, 10, 10, c.level);
		unit->lightMode = c.mode;
		unit->light = c.lightBefore;
		GameTickCounter = TickOfHour(c.hour);
		// Seeded just before the update, after the unit has been made, so that the draws counted
		// below belong to the update alone.
		SetGameRandomSeed(1);
		unit->Update(0);
		EXPECT_EQ(unit->light, c.lightAfter);
		EXPECT_EQ(DrawsBetween(1, GameRandomSeed), c.draws);
	}
}

TEST_F(CActiveSightingTest, TwilightLightsSwitchOnTheirOwnTick)
{
	// A draw of 3276 or more keeps the light: find a seed whose next draw is large.
	u32 seed = 1;
	// Uses the generator's own formula. A draw lies between 0 and 32767, so 3276 is about a tenth
	// of the range; seed 1 draws 41 and is passed over.
	while (((seed * 214013u + 2531011u) >> 16 & 0x7FFF) < 3276)
	{
		++seed;
	}
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	unit->light = 255;
	GameTickCounter = TickOfHour(72);
	SetGameRandomSeed(static_cast<i32>(seed));
	unit->Update(0);
	EXPECT_EQ(unit->light, 255);
	EXPECT_EQ(DrawsBetween(static_cast<i32>(seed), GameRandomSeed), 1);
	// About one draw in ten switches: over many ticks the light goes off.
	for (i32 tick = 0; tick < 200 && unit->light; ++tick)
	{
		unit->Update(0);
	}
	EXPECT_EQ(unit->light, 0);
}

TEST_F(CActiveSightingTest, FogIsClearedForTheSideOnly)
{
	HideEverything();
	GameTickCounter = TickOfHour(100);
	// A sight of 3 reaches 3 blocks by day, 2 at night and 1 at night in dense weather. The three
	// passes below check the last block seen and the first one not seen.
	CActive* observer = Observer(3, 40, 40); // block (10, 10)
	observer->UpdateMarks();
	// 0xFFFC has bits 0 and 1 clear.
	EXPECT_EQ(SurfaceFog(10, 10), 0xFFFC) << "players 0 and 1 (allies) see it; the others do not";
	EXPECT_EQ(SurfaceFog(13, 10), 0xFFFC) << "three blocks away by day";
	EXPECT_EQ(SurfaceFog(14, 10), 0xFFFF);
	// Block (12, 12) is 2 right and 2 down, about 2.8 blocks away; (13, 13) is about 4.2 away.
	EXPECT_EQ(SurfaceFog(12, 12), 0xFFFC) << "inside the circle of radius 3";
	EXPECT_EQ(SurfaceFog(13, 13), 0xFFFF) << "outside the circle";
	EXPECT_EQ(TunnelFog(10, 10), 0xFFFF) << "the surface pass leaves the tunnels";

	// Fog that has been cleared stays cleared, so it must be laid again before each pass or the
	// earlier, wider view would hide a mistake.
	HideEverything();
	GameTickCounter = TickOfHour(10);
	observer->UpdateMarks();
	EXPECT_EQ(SurfaceFog(12, 10), 0xFFFC);
	EXPECT_EQ(SurfaceFog(13, 10), 0xFFFF) << "one block less at night";

	HideEverything();
	map->weatherKind = 1;
	// Marks the observer's own block, (10, 10), as having dense weather.
	PrecipitationMarks[10 * 64 + 10] = 204;
	observer->UpdateMarks();
	EXPECT_EQ(SurfaceFog(11, 10), 0xFFFC);
	EXPECT_EQ(SurfaceFog(12, 10), 0xFFFF) << "and one less again in dense weather";
}

TEST_F(CActiveSightingTest, SightRangeOneAtNightSeesTheSquare)
{
	HideEverything();
	GameTickCounter = TickOfHour(10);
	CActive* observer = Observer(1, 40, 40);
	observer->UpdateMarks();
	// The night would take the sight from 1 to 0. The unit still sees its own block and the eight
	// around it, corners included.
	for (i32 by = 9; by <= 11; ++by)
	{
		for (i32 bx = 9; bx <= 11; ++bx)
		{
			EXPECT_EQ(SurfaceFog(bx, by), 0xFFFC) << bx << ", " << by;
		}
	}
	EXPECT_EQ(SurfaceFog(12, 10), 0xFFFF);
}

TEST_F(CActiveSightingTest, SightBeyondTheCircleTableIsItsLargestCircle)
{
	HideEverything();
	// Widens the map to 256 cells, which is 64 blocks, so that the map's edge does not cut the
	// circle off before its radius does.
	map->x1 = 256;
	map->y1 = 256;
	GameTickCounter = TickOfHour(100);
	CActive* observer = Observer(60, 4, 64); // block (1, 16)
	observer->UpdateMarks();
	// Block 1 + 31 = 32 is the last one uncovered, although the sight asked for is 60.
	EXPECT_EQ(SurfaceFog(32, 16), 0xFFFC) << "radius 31";
	EXPECT_EQ(SurfaceFog(33, 16), 0xFFFF) << "but no further";
	EXPECT_EQ(SurfaceFog(1, 16 + 31), 0xFFFC);
	EXPECT_EQ(SurfaceFog(1, 16 + 32), 0xFFFF);
}

TEST_F(CActiveSightingTest, NightRuleForDarkObjects)
{
	struct CCase
	{
		const char* name;
		u32 hour;
		u8 lightMode;
		bool revealed;
	};
	const CCase cases[] = {
		{"lights off at night, five blocks away: unseen", 10, 2, false},
		{"automatic lights at night: seen", 10, 0, true},
		{"lights off by day: seen", 100, 2, true},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		GameTickCounter = TickOfHour(c.hour);
		CActive* observer = Observer(8, 40, 40);
		// 20 cells are five blocks, inside the sight of 8 by day or night, so the lights decide
		// the result and not the range.
		CActive* tank = MakeActive(unitDefinition, 2, 60, 40); // 20 cells = 5120 units
		tank->lightMode = c.lightMode;
		// Drops whatever was reported while the two units were made.
		listener.events.clear();
		observer->UpdateMarks();
		EXPECT_EQ(tank->IsVisibleTo(0x0001) != 0, c.revealed);
		EXPECT_EQ(tank->IsVisibleTo(0x0002) != 0, c.revealed) << "allies see it too";
		EXPECT_EQ(tank->IsVisibleTo(0x0008), 0);
		// One report for one sighting, though two players gain sight of the tank.
		const std::vector<CTalkEvent> spotted = {{"object", 0, 4, 0, true}};
		EXPECT_EQ(listener.events, c.revealed ? spotted : std::vector<CTalkEvent>{});
		// Both units leave the map, so the next case starts with the same two cells free.
		tank->RemoveFromMap(0);
		observer->RemoveFromMap(0);
	}
}

TEST_F(CActiveSightingTest, OnlyNewlySpottedEnemyUnitsAreReported)
{
	GameTickCounter = TickOfHour(100);
	CActive* observer = Observer(4, 40, 40);
	CActiveDefinition buildingWords;
	buildingWords.classId = 0x10101;
	CBuilding* building = MakeActive<CBuilding>(Define("Bunker", buildingWords), 2, 44, 40);
	CActive* neutral = MakeActive(unitDefinition, 3, 44, 44);
	CActive* enemy = MakeActive(unitDefinition, 2, 36, 40);
	// The ally's bit alone is enough to keep the observer silent, because news is judged for the
	// whole side.
	enemy->visibleToPrevious = 0x0002; // an ally saw it in the previous period
	observer->UpdateMarks();
	EXPECT_TRUE(listener.events.empty()) << "buildings, neutrals and enemies seen before make no talk";
	EXPECT_NE(building->IsVisibleTo(0x0001), 0);
	EXPECT_NE(neutral->IsVisibleTo(0x0001), 0);
	EXPECT_NE(enemy->IsVisibleTo(0x0001), 0);

	// A second observer of the side skips what is visible now.
	CActive* second = Observer(4, 41, 40);
	listener.events.clear();
	// With the previous mask cleared, what keeps the second observer silent is the current mask
	// that the first one has just set.
	enemy->visibleToPrevious = 0;
	second->UpdateMarks();
	EXPECT_TRUE(listener.events.empty());
}

TEST_F(CActiveSightingTest, TerrainBlocksTheView)
{
	GameTickCounter = TickOfHour(100);
	CActive* observer = Observer(6, 40, 40);
	CActive* enemy = MakeActive(unitDefinition, 2, 56, 40);
	// The ridge crosses the whole map height, halfway between the two units, so there is no way
	// round it.
	for (i32 y = 0; y < 256; ++y)
	{
		TerrainHeights[CellIndex(48, y)] = 1000;
	}
	observer->UpdateMarks();
	EXPECT_EQ(enemy->IsVisibleTo(0x0001), 0) << "behind a ridge";
	// Lowering the single cell on the straight line between them is enough to open the view.
	TerrainHeights[CellIndex(48, 40)] = 0;
	observer->UpdateMarks();
	EXPECT_NE(enemy->IsVisibleTo(0x0001), 0);
}

TEST_F(CActiveSightingTest, TunnelSightRunsAlongDugCells)
{
	HideEverything();
	GameTickCounter = TickOfHour(100);
	// Block (10, 10) covers cells 40 to 43. The neighbour at 45 is one block away and the far unit
	// at 49 two.
	CActive* observer = Observer(8, 41, 41, 1); // block (10, 10) of the tunnels
	CActive* neighbour = MakeActive(unitDefinition, 2, 45, 41, 1);
	CActive* far = MakeActive(unitDefinition, 2, 49, 41, 1);
	observer->UpdateMarks();
	EXPECT_EQ(TunnelFog(10, 10), 0xFFFC) << "the own block is uncovered";
	EXPECT_EQ(TunnelFog(11, 10), 0xFFFF) << "nothing dug towards the neighbour";
	EXPECT_EQ(neighbour->IsVisibleTo(0x0001), 0);
	EXPECT_EQ(SurfaceFog(10, 10), 0xFFFF) << "the tunnel pass leaves the surface";
	// Digs a passage through the far unit's block and beyond, so that from here on distance is the
	// one thing hiding it.
	for (i32 x = 40; x <= 52; ++x)
	{
		CellWords[CellIndex(x, 41)] |= 0x80000;
	}
	observer->UpdateMarks();
	EXPECT_EQ(TunnelFog(11, 10), 0xFFFC);
	EXPECT_NE(neighbour->IsVisibleTo(0x0001), 0);
	EXPECT_EQ(far->IsVisibleTo(0x0001), 0) << "two blocks away is never seen in the tunnels";
}

TEST_F(CActiveSightingTest, ResourceFieldsAreAnnouncedOnce)
{
	HideEverything();
	GameTickCounter = TickOfHour(100);
	// The three cells form one field across two blocks: 49 and 51 lie in block 12, which the
	// observer sees, and 52 in block 13, which it does not see yet.
	ResourceLayer[CellIndex(49, 41)] = 5;    // block (12, 10), inside
	ResourceLayer[CellIndex(52, 41)] = 5;    // block (13, 10), on its left edge ...
	ResourceLayer[CellIndex(51, 41)] = 5;    // ... continuing from block (12, 10)
	CActive* observer = Observer(2, 40, 40); // sees blocks up to (12, 10)
	observer->UpdateMarks();
	std::vector<CTalkEvent> expected = {{"player", 0, 21, 0, true}, {"player", 1, 21, 0, true}};
	EXPECT_EQ(listener.events, expected) << "one field, announced to the owner and its ally";
	// At 1024 units to a block, 13 * 1024 is the x where block 12 ends and block 13 begins.
	EXPECT_EQ(levelPlayers[0]->lastEventPosition.x, 13 * 1024);

	listener.events.clear();
	// Cell 44 lies in block 11, so a sight of 2 now reaches block 13.
	observer->position.x = static_cast<u16>(44 * 256 + 128); // now sees block (13, 10)
	observer->UpdateMarks();
	EXPECT_TRUE(listener.events.empty()) << "the field goes on from an explored block";
	// The layer is global, so it is emptied for the tests that follow.
	std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
}

TEST_F(CActiveSightingTest, StepVisibilityStartsANewPeriod)
{
	CActive* unit = MakeActive(unitDefinition, 2, 40, 40);
	unit->RevealTo(0x0001);
	// The light must be off for the next call to count: AddSeenBy ignores a lit object, as the end
	// of this test shows.
	unit->light = 0;
	unit->AddSeenBy(0x0008);
	unit->SetShieldBonus(2);
	unit->StepVisibility(0);
	// The step moves the current marks into the previous ones and starts afresh with the owner's
	// bit, 0x0004 for player 2. Player 0 loses its current mark but still sees the unit through
	// the previous one.
	EXPECT_EQ(unit->visibleToPrevious, 0x0005);
	EXPECT_EQ(unit->visibilityMask, 0x0004);
	EXPECT_EQ(unit->seenByPrevious, 0x0008);
	EXPECT_EQ(unit->seenByCurrent, 0);
	EXPECT_EQ(unit->bonusFlags, 0x80);
	EXPECT_NE(unit->IsVisibleTo(0x0001), 0);
	// Player 3 noticed the unit in the previous period and player 0 did not, so the answer is yes
	// for player 0 and no for player 3.
	EXPECT_EQ(unit->IsSeenOnlyByOthers(0x0001), 1);
	EXPECT_EQ(unit->IsSeenOnlyByOthers(0x0008), 0);
	// Both periods joined: 0x0005 | 0x0004.
	EXPECT_EQ(unit->GetVisibilityMask(), 0x0005);
	unit->light = 255;
	unit->AddSeenBy(0x0001);
	EXPECT_EQ(unit->seenByCurrent, 0) << "a lit object is seen anyway";
}
} // namespace

TEST_F(CActiveSightingTest, ObjectsLookAroundOnceAPeriodEachOnItsOwnTick)
{
	// Observers in neighbouring and distant blocks, updated on 19 ticks in a row with the flags the session passes (the
	// costly flag every 19th tick): each looks around on exactly one of them, and neighbours not on the same one. On a
	// full tick every one looks around.
	GameTickCounter = TickOfHour(100);
	const i32 cells[][2] = {{40, 40}, {44, 40}, {40, 44}, {44, 44}, {8, 60}};
	std::vector<CActive*> observers;
	for (const auto& cell : cells)
	{
		observers.push_back(Observer(1, cell[0], cell[1]));
	}
	std::vector<i32> looked(observers.size(), 0);
	std::vector<u32> lookedAt(observers.size(), 0);
	FullTickRequest = 0;
	for (i32 n = 0; n < 19; ++n)
	{
		++GameTickCounter;
		// The ticks run from 6401 to 6419, and 6403 = 337 * 19 is the one that carries the flag.
		const i32 flags = GameTickCounter % 19 == 0 ? 1 : 0;
		for (std::size_t k = 0; k < observers.size(); ++k)
		{
			// Laid again before every single update, so that an uncovered block can only be the
			// work of the observer just updated.
			HideEverything();
			observers[k]->Update(flags);
			if (SurfaceFog(cells[k][0] / 4, cells[k][1] / 4) != 0xFFFF)
			{
				++looked[k];
				lookedAt[k] = GameTickCounter;
			}
		}
	}
	for (std::size_t k = 0; k < observers.size(); ++k)
	{
		EXPECT_EQ(looked[k], 1) << k;
	}
	// Compares neighbours side by side (0 and 1) and one above the other (0 and 2, 1 and 3), which
	// must look on different ticks so that the cost is spread.
	EXPECT_NE(lookedAt[0], lookedAt[1]);
	EXPECT_NE(lookedAt[0], lookedAt[2]);
	EXPECT_NE(lookedAt[1], lookedAt[3]);

	FullTickRequest = 1;
	// Tick 6420 is no multiple of 19, so every observer looking now is due to the request and the
	// flag, not to the regular turn.
	++GameTickCounter;
	for (std::size_t k = 0; k < observers.size(); ++k)
	{
		HideEverything();
		observers[k]->Update(1);
		EXPECT_NE(SurfaceFog(cells[k][0] / 4, cells[k][1] / 4), 0xFFFF) << "full tick " << k;
	}
	// The request is global and would make later tests run full ticks.
	FullTickRequest = 0;
}
