// Object spawners: the sequence of eight entries, due ticks that do not rise, spawn positions and nested spawners.
#include "objects/ObjectSpawner.h"

#include "PassiveFixture.h"
#include "objects/FollowingEffect.h"

#include <vector>

// Gives each test one smoke definition and the means to define, start and count. Sequences advance
// only through the map's TickSpawners; their progress is read from the length of the map's spawner
// list and from the smoke effects found in the block lists.
class ObjectSpawnerTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 SpawnerTable = 0x36;
	static constexpr u16 EffectTable = 0x35;

	i32 smoke = -1; ///< a following effect that lives long enough to be counted

	void SetUp() override
	{
		CPassiveWorldTest::SetUp();
		// Three phases of 50 ticks are far longer than the 13 ticks of the longest count, so no
		// effect runs out before it is counted.
		smoke = DefineObject(EffectTable, "Smoke", 0x80401, 33,
							 {{CFollowingEffect::eWordPhaseDurations, 50},
							  {CFollowingEffect::eWordPhaseDurations + 1, 50},
							  {CFollowingEffect::eWordPhaseDurations + 2, 50},
							  {CFollowingEffect::eWordEmissionInterval, 5},
							  {CFollowingEffect::eWordParticleLifetimes, 10}});
	}

	struct SEntry
	{
		i32 id;
		i32 due;
		i32 direction;
		i32 distance;
	};

	/** A spawner definition of @p entries (the rest empty). */
	static i32 DefineSpawner(const char* name, std::initializer_list<SEntry> entries)
	{
		i32 values[57] = {};
		values[0] = 0x10004;
		values[7] = values[9] = values[11] = values[13] = -1;
		for (i32 i = 0; i < CObjectSpawner::eEntryCount; ++i)
		{
			// The zero fill would leave id 0 in unused entries, so the id word of each entry is
			// first set to -1, which stands for an empty entry.
			values[CObjectSpawner::eWordEntries + i * CObjectSpawner::eEntryWords + 1] = -1;
		}
		i32 i = 0;
		for (const SEntry& entry : entries)
		{
			// Words 1 to 4 of an entry are id, due tick, direction and distance; word 0 stays 0.
			// The caller must pass at most eight entries, since the loop does not check against
			// the array's end.
			i32* words = values + CObjectSpawner::eWordEntries + i * CObjectSpawner::eEntryWords;
			words[1] = entry.id;
			words[2] = entry.due;
			words[3] = entry.direction;
			words[4] = entry.distance;
			++i;
		}
		return ParameterDatabase.AddRecord(SpawnerTable, name, values, 57, "");
	}

	CObjectSpawner* Start(i32 definition, const CPosition& where, u8 heading = 0)
	{
		CObjectSpawner* spawner = new CObjectSpawner;
		spawner->Start(definition, map, where, heading, 0, 0, 0x5);
		// The test's own reference goes here; from now on the map's list keeps the spawner alive,
		// and one that was not listed ends with this call.
		spawner->Release();
		// The last of the list is taken for the new spawner, so Start must be called while no
		// other spawner is listed; otherwise an unlisted one would answer with its neighbour
		// instead of null.
		return map->spawners.empty() ? nullptr : static_cast<CObjectSpawner*>(map->spawners.back());
	}

	/** The live objects of class @p classId in the block lists. */
	static std::vector<CWorldObject*> Live(u32 classId)
	{
		std::vector<CWorldObject*> found;
		for (CBlockObjectList* list : BlockObjectLists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				// An object counts as live while it is attached, and its type id must match
				// exactly, so listed objects without the flag are left out.
				if (object && (object->flags & CWorldObject::eFlagAttached) && object->GetTypeId() == classId)
				{
					found.push_back(object);
				}
			}
		}
		return found;
	}

	// Takes world units, 256 to a cell, so callers write the cell times 256; the height is the
	// ground level.
	static CPosition At(i32 x, i32 y) { return CPosition{static_cast<u16>(x), static_cast<u16>(y), GroundLevel}; }
};

TEST_F(ObjectSpawnerTest, EightEntriesPlayInTheirTicksAndTheLastEndsTheSequence)
{
	const i32 definition = DefineSpawner("Eight", {{smoke, 0, 0, 0},
												   {smoke, 0, 0, 0},
												   {smoke, 3, 0, 0},
												   {smoke, 5, 0, 0},
												   {smoke, 5, 0, 0},
												   {smoke, 8, 0, 0},
												   {smoke, 9, 0, 0},
												   {smoke, 12, 0, 0}});
	ASSERT_NE(Start(definition, At(20 * 256, 20 * 256)), nullptr);
	// Live effects after each tick of the level's spawner list, and whether the spawner is still listed.
	struct SStep
	{
		i32 tick;
		i32 live;
		bool listed;
	};
	// Counting starts at 0, so an entry due at d appears in tick d + 1: both of due 0 in tick 1,
	// due 3 in tick 4, both of due 5 in tick 6, which makes 2, 3 and 5 live effects. Due 12 falls
	// in tick 13, and with the eighth entry the spawner leaves the list.
	const SStep steps[] = {{1, 2, true}, {3, 2, true},  {4, 3, true},  {6, 5, true},
						   {9, 6, true}, {10, 7, true}, {12, 7, true}, {13, 8, false}};
	i32 tick = 0;
	for (const SStep& step : steps)
	{
		while (tick < step.tick)
		{
			map->TickSpawners();
			++tick;
		}
		EXPECT_EQ(static_cast<i32>(Live(0x80401).size()), step.live) << "tick " << step.tick;
		EXPECT_EQ(!map->spawners.empty(), step.listed) << "tick " << step.tick;
	}
	for (CWorldObject* effect : Live(0x80401))
	{
		EXPECT_EQ(static_cast<CMapObject*>(effect)->visibilityMask, 0x5) << "spawned objects take the spawner's mask";
	}
}

TEST_F(ObjectSpawnerTest, AnOverdueEntryIsSpawnedAtOnceAndTheSpawnerLeavesTheList)
{
	// Due ticks that fall back: the second entry is overdue when the first is spawned.
	const i32 definition = DefineSpawner("Backwards", {{smoke, 5, 0, 0}, {smoke, 2, 0, 0}});
	ASSERT_NE(Start(definition, At(30 * 256, 30 * 256)), nullptr);
	// Due 5 is reached in tick 6, and the second entry, due at 2 and so already past, comes out in
	// that same tick; six ticks are enough for both.
	for (i32 tick = 1; tick <= 6; ++tick)
	{
		map->TickSpawners();
	}
	EXPECT_EQ(Live(0x80401).size(), 2u);
	EXPECT_TRUE(map->spawners.empty()) << "the sequence is over, not stuck";

	const i32 empty = DefineSpawner("Empty", {});
	EXPECT_EQ(Start(empty, At(30 * 256, 30 * 256)), nullptr) << "an empty sequence is not listed";
}

TEST_F(ObjectSpawnerTest, EntriesLandAtTheirOffsetUnlessItLeavesTheLevel)
{
	struct SCase
	{
		const char* name;
		i32 x, y;
		u8 heading;
		// A full turn is 256: direction 64 points to +x, and with a heading of 64 added, 128
		// points to +y. One unit of distance is 64 world units, so 16 makes 1024, or 4 cells.
		i32 direction, distance;
		i32 expectedX, expectedY;
	};
	// In the last case 126 + 4 = 130 cells lies outside the level, and the object is expected at
	// the spawner's own position instead.
	const SCase cases[] = {
		{"no distance", 40 * 256, 40 * 256, 0, 64, 0, 40 * 256, 40 * 256},
		{"four cells (distance 16) towards +x", 40 * 256, 50 * 256, 0, 64, 16, 44 * 256, 50 * 256},
		{"the spawner's heading turns the offset", 40 * 256, 60 * 256, 64, 64, 16, 40 * 256, 64 * 256},
		{"off the level", 126 * 256, 70 * 256, 0, 64, 16, 126 * 256, 70 * 256},
	};
	for (const SCase& c : cases)
	{
		// Never started and so never listed: the test calls Spawn directly, having set just the
		// position and direction that the offset is worked out from.
		CObjectSpawner spawner;
		spawner.position = At(c.x, c.y);
		spawner.direction = c.heading;
		spawner.Spawn(map, smoke, c.direction, c.distance);
		bool found = false;
		for (CWorldObject* effect : Live(0x80401))
		{
			// Effects of the earlier cases are still live, so the whole set is searched; no two
			// cases expect the same place.
			found = found || (effect->position.x == c.expectedX && effect->position.y == c.expectedY);
		}
		EXPECT_TRUE(found) << c.name;
	}
}

TEST_F(ObjectSpawnerTest, AnEntryMayStartANestedSequence)
{
	const i32 inner = DefineSpawner("Inner", {{smoke, 1, 0, 0}});
	const i32 outer = DefineSpawner("Outer", {{inner, 0, 64, 2}, {smoke, 4, 0, 0}});
	ASSERT_NE(Start(outer, At(20 * 256, 80 * 256)), nullptr);
	map->TickSpawners();
	ASSERT_EQ(map->spawners.size(), 2u);
	const CObjectSpawner* nested = static_cast<const CObjectSpawner*>(map->spawners[1]);
	EXPECT_EQ(nested->position.x, 20 * 256 + 128) << "the nested spawner starts at the entry's offset";
	EXPECT_EQ(nested->counter, 0) << "a spawner started in a pass is first ticked in the next";
	// These passes are the nested spawner's first and second, and its entry, due at 1, comes in
	// the second. The outer smoke, due at 4, would not come before pass 5, so the outer spawner
	// stays listed and the one live effect is the inner one's.
	map->TickSpawners();
	map->TickSpawners();
	EXPECT_EQ(map->spawners.size(), 1u) << "the nested sequence is over after its one entry";
	EXPECT_EQ(Live(0x80401).size(), 1u);
}

// Fault: an entry that starts its own definition at due tick 0 made the level's pass over the list endless, and
// one that does so from several entries grew the list without bound.
TEST_F(ObjectSpawnerTest, ADefinitionThatStartsItselfNeitherHangsTheTickNorGrowsWithoutEnd)
{
	// A record's id is known once it is added: define it with a placeholder and patch the entries to name it.
	const i32 once = DefineSpawner("Self", {{smoke, 0, 0, 0}});
	const i32 twice = DefineSpawner("SelfTwice", {{smoke, 0, 0, 0}, {smoke, 0, 0, 0}});
	for (i32 definition : {once, twice})
	{
		CParameterRecord* record = const_cast<CParameterRecord*>(GetDefinitionRecord(definition));
		ASSERT_NE(record, nullptr);
		for (i32 i = 0; i < (definition == once ? 1 : 2); ++i)
		{
			// Word 1 of an entry is its id. The due tick stays 0, so a spawner of this definition
			// starts its successor in its very first tick.
			record->SetWord(CObjectSpawner::eWordEntries + i * CObjectSpawner::eEntryWords + 1, definition);
		}
	}
	ASSERT_NE(Start(once, At(20 * 256, 20 * 256)), nullptr);
	for (i32 tick = 0; tick < 5; ++tick)
	{
		map->TickSpawners();
		EXPECT_EQ(map->spawners.size(), 1u) << "each tick hands the sequence on to one new spawner";
	}
	// The list is emptied so that the second part starts from one spawner, as Start and the count
	// against the limit need.
	map->ClearSpawners();
	ASSERT_NE(Start(twice, At(20 * 256, 20 * 256)), nullptr);
	// Two entries double the list each tick; without a limit 18 ticks would make 2 to the power of
	// 18, or 262144 spawners.
	for (i32 tick = 0; tick < 18; ++tick)
	{
		map->TickSpawners();
		ASSERT_LE(map->spawners.size(), CLevelMap::eMaxSpawners) << "a doubling sequence stops at the list's limit";
	}
	EXPECT_GE(map->spawners.size(), CLevelMap::eMaxSpawners / 2) << "it goes on, within the limit";
	map->ClearSpawners();
}

TEST_F(ObjectSpawnerTest, ALoadedSpawnerIsSeenByEveryPlayer)
{
	const i32 definition = DefineSpawner("Saved", {{smoke, 0, 0, 0}, {smoke, 7, 0, 0}});
	CObjectSpawner* spawner = Start(definition, At(20 * 256, 90 * 256), 32);
	ASSERT_NE(spawner, nullptr);
	// One tick plays the entry due at 0, so the record is taken between entries: counter 1, entry
	// 1 next, due at 7.
	map->TickSpawners();
	i32 closed = 0;
	CObjectSpawner* copy = RoundTrip<CObjectSpawner>(spawner, closed);
	EXPECT_EQ(closed, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->definitionId, definition);
	// The mask 0x5 given by Start does not come back; the loaded spawner has all 16 bits set.
	EXPECT_EQ(copy->visibilityMask, 0xFFFF);
	EXPECT_EQ(copy->counter, 1);
	EXPECT_EQ(copy->nextDue, 7);
	EXPECT_EQ(copy->entry, 1);
	EXPECT_EQ(copy->direction, 32);
	EXPECT_EQ(copy->position.y, 90 * 256);
	copy->Release();
}
