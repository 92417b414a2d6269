/*
 * Runs object searches from one searcher of player 0 at cell (40, 40) and checks which object
 * comes back. A search walks the blocks around the searcher and filters by kind, relation,
 * destination, visibility and level; an order then picks one object, or the matches go into the
 * shared SearchResults list. Here player 1 is an ally, player 2 an enemy and player 3 neutral.
 * Radii count blocks of 4 cells, and positions count 256 units to a cell. Single results of
 * FindObject and its nearest variants come with a reference that the caller must release, and
 * SearchResults holds references until it is cleared.
 */
#include "ActiveFixture.h"
#include "buildings/Building.h"
#include "objects/PassiveObject.h"
#include "units/MovingUnit.h"
#include "units/Repairer.h"

namespace
{
/** A passive object with a presence mark, as walls and containers have. */
class CMarkedPassive : public CPassiveObject
{
public:
	i32 HasPresenceMark() override { return 1; }
};

// Adds to the world fixture the definitions that the filters tell apart, a searcher, and helpers
// that place visible targets and run a search.
class CActiveSearchTest : public CActiveWorldTest
{
protected:
	CActive* searcher = nullptr;
	i32 buildingDefinition = -1;
	i32 tankDefinition = -1;
	i32 boatDefinition = -1;
	i32 wallDefinition = -1;
	i32 containerDefinition = -1;
	// Each entry carries the reference from its creation. The actives are kept by the base
	// fixture, but these must be removed and released here.
	std::vector<CMapObject*> passives;

	void SetUp() override
	{
		// The base must be set up first: Define and MakeActive below depend on its world and its
		// unit definition.
		CActiveWorldTest::SetUp();
		CActiveDefinition words;
		words.classId = 0x10101;
		buildingDefinition = Define("Depot", words);
		words.classId = 0xc00101;
		tankDefinition = Define("Tank", words);
		// The same words are used again, so the boat differs from the tank in its chassis alone.
		words.chassis = 0x10;
		boatDefinition = Define("Boat", words);
		i32 passive[40] = {};
		passive[0] = 0x201;
		passive[7] = -1;
		passive[9] = -1;
		passive[11] = -1;
		passive[13] = -1;
		passive[14] = 50;
		passive[21] = 0x2;
		wallDefinition = ParameterDatabase.AddRecord(0x40, "Wall", passive, 40, "TestModel");
		// The container record repeats the wall record except for this one word, which is what
		// FindNearestContainer has to tell them apart by.
		passive[21] = 0x20;
		containerDefinition = ParameterDatabase.AddRecord(0x40, "Crate", passive, 40, "TestModel");
		searcher = MakeActive(unitDefinition, 0, 40, 40);
	}

	void TearDown() override
	{
		// Each object leaves the map while the list still holds it, and all of them are gone
		// before the base tears down the world.
		for (CMapObject* object : passives)
		{
			object->RemoveFromMap(0);
			object->Release();
		}
		passives.clear();
		CActiveWorldTest::TearDown();
	}

	/** An object of @p definition for @p player at cell (x, y), seen by every player. */
	template <class T = CActive>
	T* Visible(i32 definition, i32 player, i32 x, i32 y, i32 level = 0)
	{
		T* object = MakeActive<T>(definition, player, x, y, level);
		// Sets the bits of all 16 players. Without this a search for player 0 would pass the
		// object over, as the hidden unit in a later test shows.
		object->AddVisibility(0xFFFF);
		return object;
	}

	CMapObject* Passive(i32 definition, i32 x, i32 y)
	{
		CMarkedPassive* object = new CMarkedPassive;
		// EXPECT, since the fatal ASSERT form cannot be used in a function that returns a value.
		EXPECT_EQ(object->InitFromDefinition(definition), 1);
		object->PlaceAtCell(x, y, 0, 0, 1);
		passives.push_back(object);
		return object;
	}

	/** FindObject as a counted result, released at once (the object stays held by the test). */
	CWorldObject* Find(i32 kinds, i32 relations, i32 order, i32 destinations, i32 radius)
	{
		CWorldObject* found = searcher->FindObject(kinds, relations, order, destinations, radius);
		if (found)
		{
			found->Release();
		}
		return found;
	}
};

TEST_F(CActiveSearchTest, NearestByRelation)
{
	// The ally and the searcher's own unit stand closer than this enemy, so a search that ignored
	// the relation would give a wrong answer. The relation bits are 1 enemy, 2 ally, 4 neutral and
	// 8 own.
	CActive* nearEnemy = Visible(unitDefinition, 2, 44, 40);
	Visible(unitDefinition, 2, 52, 40);
	CActive* ally = Visible(unitDefinition, 1, 41, 40);
	CActive* own = Visible(unitDefinition, 0, 42, 41);
	CActive* neutral = Visible(unitDefinition, 3, 40, 43);
	EXPECT_EQ(Find(15, 1, 1, 15, 5), nearEnemy);
	EXPECT_EQ(Find(15, 2, 1, 15, 5), ally);
	EXPECT_EQ(Find(15, 8, 1, 15, 5), own) << "the searcher itself is never a result";
	EXPECT_EQ(Find(15, 4, 1, 15, 5), neutral);
	// 3 would be the orders 1 and 2 together; orders are single choices and cannot be combined.
	EXPECT_EQ(Find(15, 1, 3, 15, 5), nullptr) << "an order that is not one of the five finds nothing";
	const i32 held = nearEnemy->refCount;
	CWorldObject* nearest = searcher->FindNearestEnemy(5);
	EXPECT_EQ(nearest, nearEnemy);
	EXPECT_EQ(nearest->refCount, held + 1) << "the caller holds a reference of its own";
	nearest->Release();
}

TEST_F(CActiveSearchTest, OnlyVisibleObjectsOnTheSameLevelWithinTheRadius)
{
	CActive* hidden = MakeActive(unitDefinition, 2, 44, 40);
	Visible(unitDefinition, 2, 44, 44, 1);
	EXPECT_EQ(Find(15, 1, 1, 15, 5), nullptr) << "unseen, or underground";
	hidden->RevealTo(0x0001);
	EXPECT_EQ(Find(15, 1, 1, 15, 5), hidden);
	// 80 cells are 20 blocks, exactly on the rim of radius 20 and well outside radius 10.
	CActive* far = Visible(unitDefinition, 2, 40 + 4 * 20, 40);
	// Both masks are cleared because an object seen in the previous period still counts as
	// visible.
	hidden->visibilityMask = 0;
	hidden->visibleToPrevious = 0;
	EXPECT_EQ(Find(15, 1, 1, 15, 10), nullptr);
	EXPECT_EQ(Find(15, 1, 1, 15, 20), far);
	EXPECT_EQ(Find(15, 1, 1, 15, 1000), far) << "a radius beyond the circle table is its largest circle";
	EXPECT_EQ(Find(15, 1, 1, 15, -5), nullptr) << "a negative radius is the searcher's own block";
}

TEST_F(CActiveSearchTest, KindAndDestinationFilters)
{
	CBuilding* building = Visible<CBuilding>(buildingDefinition, 2, 42, 40);
	CMovingUnit* tank = Visible<CMovingUnit>(tankDefinition, 2, 44, 40);
	CMovingUnit* boat = Visible<CMovingUnit>(boatDefinition, 2, 46, 40);
	CRepairer* repairer = Visible<CRepairer>(tankDefinition, 2, 48, 40);
	struct CCase
	{
		const char* name;
		i32 kinds;
		i32 destinations;
		CWorldObject* expected;
	};
	// All targets stand in one row, 2, 4, 6 and 8 cells away, so each expected object is the
	// nearest one that passes the filters. Kinds 5 is 4 + 1 and admits the boat, but the tank is
	// closer.
	const CCase cases[] = {
		{"buildings need kind 8", 8, 15, building},
		{"moving units need kind 4", 4, 15, tank},
		{"a water chassis needs kind 1 as well", 5, 15, tank},
		{"civil destinations", 15, 1, building},
		{"repairers are destination 4", 15, 4, repairer},
		{"no armed object here", 15, 2, nullptr},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Find(c.kinds, 1, 1, c.destinations, 5), c.expected);
	}
	// Puts the searcher in the middle of cell 46, on the boat. The tank and the repairer are now
	// both 2 cells away; the tank shares block 11 with the searcher and is met first.
	searcher->position.x = static_cast<u16>(46 * 256 + 128);
	EXPECT_EQ(Find(5, 1, 1, 15, 5), boat);
	EXPECT_EQ(Find(4, 1, 1, 15, 5), tank) << "the boat is skipped without kind 1";
}

TEST_F(CActiveSearchTest, Orders)
{
	CActive* a = Visible(unitDefinition, 2, 41, 40);
	CActive* b = Visible(unitDefinition, 2, 44, 40);
	CActive* c = Visible(unitDefinition, 2, 48, 40);
	// Hit points and distance rank the three differently: order 2 takes the fewest points, order 4
	// the most, and order 16 the fewest among hurt objects.
	a->hitPoints = 100;
	b->hitPoints = 30;
	c->hitPoints = 80;
	EXPECT_EQ(Find(15, 1, 2, 15, 5), b);
	EXPECT_EQ(Find(15, 1, 4, 15, 5), a);
	EXPECT_EQ(Find(15, 1, 16, 15, 5), b);
	b->hitPoints = 100;
	EXPECT_EQ(Find(15, 1, 16, 15, 5), c) << "unhurt objects are not sick";
	c->hitPoints = 100;
	EXPECT_EQ(Find(15, 1, 16, 15, 5), nullptr);
	EXPECT_EQ(Find(15, 1, 8, 15, 5), nullptr) << "nobody at the disabled threshold";
	a->disabledCounter = 150;
	c->disabledCounter = 400;
	// The object with the counter of 400 wins although the one with 150 is much nearer.
	EXPECT_EQ(Find(15, 1, 8, 15, 5), c);
}

TEST_F(CActiveSearchTest, ResultList)
{
	// Made in the order far, near, middle, so the sequence read below can come only from the sort.
	CActive* far = Visible(unitDefinition, 2, 50, 40);
	CActive* near = Visible(unitDefinition, 2, 42, 40);
	CActive* middle = Visible(unitDefinition, 2, 45, 40);
	const i32 held = far->refCount;
	searcher->FindObjectsInRange(15, 1, 15, 5);
	EXPECT_EQ(searcher->GetSearchResultCount(), 3);
	EXPECT_EQ(searcher->NextSearchResult(), nullptr) << "nothing before FirstSearchResult";
	searcher->SortSearchResults();
	// Moves the read cursor to the start and answers whether there is anything to read; after the
	// list is cleared it answers 0.
	EXPECT_EQ(searcher->FirstSearchResult(), 1);
	EXPECT_EQ(searcher->NextSearchResult(), near);
	EXPECT_EQ(searcher->NextSearchResult(), middle);
	EXPECT_EQ(searcher->NextSearchResult(), far);
	EXPECT_EQ(searcher->NextSearchResult(), nullptr);
	// The sort value is the distance in position units: 2 cells are 512.
	EXPECT_EQ(SearchResults.items[0].value, 2 * 256);
	EXPECT_EQ(far->refCount, held + 1) << "the list holds a reference";
	searcher->ClearSearchResults();
	EXPECT_EQ(far->refCount, held);
	EXPECT_EQ(searcher->GetSearchResultCount(), 0);
	EXPECT_EQ(searcher->FirstSearchResult(), 0);
}

TEST_F(CActiveSearchTest, NearestIsTheFirstOfTheNearestInWalkOrder)
{
	// Random crowds, with many objects at equal distances: the nearest search, which stops early, must answer the
	// object that the full walk meets first among the nearest (FindObjectsInRange lists them in walk order).
	u32 seed = 99;
	// A small generator with a fixed seed, so a failing round can be repeated. The upper bits are
	// used because the low bits of such a generator repeat after short cycles.
	auto next = [&seed](u32 range)
	{
		seed = seed * 1103515245u + 12345u;
		return static_cast<i32>((seed >> 16) % range);
	};
	for (i32 round = 0; round < 20; ++round)
	{
		SCOPED_TRACE(round);
		// Between 5 and 44 objects in a square of 48 by 48 cells. About half belong to the neutral
		// player and one in eight is underground, so the filters have work to do as well.
		const i32 count = 5 + next(40);
		for (i32 i = 0; i < count; ++i)
		{
			// Whole cells only, so that distances repeat; some objects underground.
			Visible(unitDefinition, 2 + next(2), 20 + next(48), 20 + next(48), next(8) == 0 ? 1 : 0);
		}
		searcher->position.x = static_cast<u16>((24 + next(40)) * 256 + 128);
		searcher->position.y = static_cast<u16>((24 + next(40)) * 256 + 128);
		const i32 radius = 1 + next(12);
		searcher->FindObjectsInRange(15, 1, 15, radius);
		CWorldObject* expected = nullptr;
		i32 best = 0;
		for (i32 i = 0; i < SearchResults.count; ++i)
		{
			// The strict comparison keeps the earlier of two equal distances, which makes the
			// first object in walk order the expected one.
			if (!expected || SearchResults.items[i].value < best)
			{
				expected = SearchResults.items[i].object;
				best = SearchResults.items[i].value;
			}
		}
		EXPECT_EQ(Find(15, 1, 1, 15, radius), expected);
		// Cleared after the comparison, since the expected pointer was borrowed from the list and
		// carries no reference of its own.
		searcher->ClearSearchResults();
		// Empties the map for the next round. The objects themselves stay in the fixture's list;
		// the searcher stays on the map.
		for (CActive* object : objects)
		{
			if (object != searcher)
			{
				object->RemoveFromMap(0);
			}
		}
	}
}

TEST_F(CActiveSearchTest, NearestEnemyTargetPrefersMovingUnits)
{
	Visible<CBuilding>(buildingDefinition, 2, 42, 40);
	// The tank is 20 cells away and the building 2, so distance alone would have chosen the
	// building.
	CMovingUnit* tank = Visible<CMovingUnit>(tankDefinition, 2, 60, 40);
	CWorldObject* target = searcher->FindNearestEnemyTarget(15, 8);
	EXPECT_EQ(target, tank);
	if (target)
	{
		target->Release();
	}
	CMovingUnit* flyer = tank;
	// Brings the same tank onto the searcher's own column, nearer than the plain unit one cell
	// away.
	flyer->position.x = static_cast<u16>(40 * 256 + 128);
	CActive* plain = Visible(unitDefinition, 2, 41, 40);
	target = searcher->FindNearestEnemyTarget(15, 8);
	EXPECT_EQ(target, flyer) << "a unit replaces a plain object only when nearer";
	if (target)
	{
		target->Release();
	}
	EXPECT_NE(plain, nullptr);
}

TEST_F(CActiveSearchTest, WallsAndContainers)
{
	CMapObject* wall = Passive(wallDefinition, 43, 40);
	wall->visibilityMask = 0xFFFF;
	CMapObject* crate = Passive(containerDefinition, 45, 40);
	// A container, like a wall piece, starts unseen until a unit uncovers it.
	crate->visibilityMask = 0xFFFF;
	EXPECT_EQ(Find(15, 1, 1, 15, 5), nullptr) << "walls only with kind 16";
	// 31 is the 15 used elsewhere plus 16. The wall is 3 cells away and the crate 5, so the wall
	// comes first here, while the container search below must pass over it.
	EXPECT_EQ(Find(31, 1, 1, 15, 5), wall);
	CWorldObject* found = searcher->FindNearestContainer(5);
	EXPECT_EQ(found, crate);
	if (found)
	{
		found->Release();
	}
}

TEST_F(CActiveSearchTest, DeadEntriesLeaveTheBlockList)
{
	CActive* victim = Visible(unitDefinition, 2, 44, 40);
	const i32 block = BlockIndexOfCell(44, 40);
	const i32 before = BlockObjectLists[block]->count;
	// Without this flag the entry counts as dead. The search both skips it and takes it out of the
	// block list, so a search can change the lists it walks.
	victim->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	EXPECT_EQ(Find(15, 1, 1, 15, 5), nullptr);
	EXPECT_EQ(BlockObjectLists[block]->count, before - 1);
	// The object is really still alive, and the flag is put back before the teardown deals with
	// it.
	victim->flags |= CWorldObject::eFlagAttached;
}

TEST_F(CActiveSearchTest, NearestOwnBuildingPrefersSwitchedOn)
{
	CBuilding* nearOff = MakeActive<CBuilding>(buildingDefinition, 0, 42, 40);
	CBuilding* farOn = MakeActive<CBuilding>(buildingDefinition, 0, 60, 40);
	CBuilding* nearestOn = MakeActive<CBuilding>(buildingDefinition, 0, 55, 40);
	CBuilding* otherKind = MakeActive<CBuilding>(buildingDefinition, 0, 41, 40);
	CBuilding* gone = MakeActive<CBuilding>(buildingDefinition, 0, 70, 40);
	// Placed buildings enter their owner's list themselves; the list is built here in a known order instead.
	levelPlayers[0]->GetBuildingList()->SetSize(0);
	for (CBuilding* building : {nearOff, farOn, nearestOn, otherKind, gone})
	{
		// The building of kind 9 is the nearest of all at 1 cell, so it would win if the kind were
		// ignored.
		building->buildingKind = building == otherKind ? 9 : 4;
		building->switchedOn = 0;
		// This Add stores the pointer without counting it, so the list's reference is taken by
		// hand.
		building->AddRef();
		levelPlayers[0]->GetBuildingList()->Add(building);
	}
	EXPECT_EQ(searcher->FindNearestOwnBuilding(4), nearOff) << "nothing switched on: the nearest";
	farOn->switchedOn = 1;
	// Being switched on outranks distance: this building is 20 cells away and the switched-off one
	// 2. Among switched-on buildings the nearer wins, 15 cells against 20.
	EXPECT_EQ(searcher->FindNearestOwnBuilding(4), farOn);
	nearestOn->switchedOn = 1;
	EXPECT_EQ(searcher->FindNearestOwnBuilding(4), nearestOn);
	gone->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	// Called for its side effect: the search drops the dead entry, leaving 4 of the 5.
	searcher->FindNearestOwnBuilding(4);
	EXPECT_EQ(levelPlayers[0]->GetBuildingList()->count, 4) << "a dead building leaves the list";
	gone->flags |= CWorldObject::eFlagAttached;
	EXPECT_EQ(searcher->FindNearestOwnBuilding(5), nullptr);
}
} // namespace
