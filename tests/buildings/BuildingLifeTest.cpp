/*
 * Follows buildings from their registration out of a level file through refreshes of visibility,
 * moves and attacks to their removal from the map. Place puts a building into play, while Read
 * only sets it on the grid, so that a test can run RegisterId by itself and see what it adds. The
 * results are read from the building, from its owner's lists and statistics, and from the global
 * cell grids. Listeners, the level-file mode and the game mode are globals too, so a test that
 * changes one puts it back.
 */
#include "BuildingFixture.h"
#include "app/Session.h"
#include "objects/FollowingEffect.h"
#include "world/LevelFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/** Records the units handed to a supply centre. */
class CSupplyRecorder : public CLevelPlayerListener
{
public:
	void ObjectTalk(CLevelPlayer*, CWorldObject*, CSoundPack*, i32, const CPosition*, i32) override {}
	i32 PlayerTalk(CLevelPlayer*, i32, const CPosition*, i32) override { return 0; }
	void AttackNoted(CLevelPlayer*) override {}
	void ObjectChanged(CLevelPlayer*, CWorldObject*, i32) override {}
	// Keeps bare pointers without a reference, so they are good only while the fixture's object
	// list holds the units.
	void SupplyRequested(CLevelPlayer*, CWorldObject* unit, i32) override { handed.push_back(unit); }
	std::vector<CWorldObject*> handed;
};

// Adds two door models and eight ready definitions to the building world; a test refers to a
// definition by the id kept in the member of that name.
class CBuildingLifeTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		// This comes first because it clears the parameter database; definitions made before it
		// would be lost.
		CBuildingWorldTest::SetUp();
		// Doors: the entrance one cell west of the own cell, the exit three or six cells east.
		AddModel("Door", 0x8000, {{46, -256, 0, 0}, {47, 768, 0, 0}}, 0);
		// Offsets count 256 to a cell: -256 is one cell west, 768 is three cells east and 1536
		// six. For a building at x = 20 the exit thus lies at 23 or at 26.
		AddModel("LongDoor", 0x8000, {{46, -256, 0, 0}, {47, 1536, 0, 0}}, 0);
		// The rated power of 10 covers the hut's demand of 5, and the ranges of 6 reach a hut two
		// cells away but not one at the far side of the level.
		plant = Define(
			2, "Plant", 1, "One",
			{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
		hut = Define(3, "Hut", 12, "One", {{CBuilding::eWordPowerDemand, 5}});
		shed = Define(4, "Shed", 12, "One");
		mine = Define(5, "Mine", 9, "One");
		centre = Define(6, "Centre", 8, "One");
		teleport = Define(7, "Teleport", 16, "Door");
		tunnel = Define(8, "Tunnel", 25, "LongDoor");
		works = Define(9, "Works", 5, "Door");
	}
	/** A building of @p id put on the grid at (@p x, @p y) without being placed for play, as a level file leaves it. */
	CBuilding* Read(i32 id, i32 x, i32 y)
	{
		CBuilding* building = Make(id);
		if (building)
		{
			// The centre of the cell in 1/256 cell: cell 20 gives 20 * 256 + 128 = 5248.
			const CPosition where{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
			(void)building->SetPosition(where, 64, 0, 0, 1);
		}
		return building;
	}
	/** RegisterId as the level-file reader runs it. */
	static void RegisterFromLevelFile(CBuilding* building)
	{
		// The mode is global and is switched off again at once, so that later calls of RegisterId
		// run as they do in play.
		SetLevelFileMode(1, 0);
		building->RegisterId();
		SetLevelFileMode(0, 0);
	}
	/** The number of live buildings in the owner's building list. */
	i32 ListedBuildings()
	{
		// Walks the list until NextLiveObject returns null, so an empty list gives 0.
		i32 count = 0;
		CLazyList* list = *levelPlayer->GetBuildingListAddress();
		for (i32 i = 0; NextLiveObject(list, i); ++i)
		{
			++count;
		}
		return count;
	}
	// The tests expect 4 for a cell on which a building stands and 0 for a freed one.
	static u32 Occupancy(i32 x, i32 y) { return GetOccupancyCode(CellWords[CellIndex(x, y)], 0); }

	i32 plant = -1, hut = -1, shed = -1, mine = -1, centre = -1, teleport = -1, tunnel = -1, works = -1;
};

TEST_F(CBuildingLifeTest, LevelFileBuildingIsRestoredWhenItGetsItsId)
{
	(void)Place(plant, 22, 20);
	// Counted after the plant is placed, so the one more expected below can only be the hut.
	const i32 listedBefore = ListedBuildings();

	CBuilding* hut1 = Read(hut, 20, 20);
	hut1->working = 1; // as written, but the network it worked in is not there yet
	RegisterFromLevelFile(hut1);
	// The plant placed before does not count towards this number: the first hut gets 1 and the
	// next one 2.
	EXPECT_EQ(hut1->typeNumber, 1);
	EXPECT_EQ(ListedBuildings(), listedBefore + 1);
	EXPECT_EQ(hut1->working, 1) << "joined the plant's network";
	EXPECT_EQ(hut1->waitingForPower, 0);
	EXPECT_EQ(Occupancy(20, 20), 4u) << "its cells are marked";

	// This hut lies 28 columns from the plant, well outside the ranges of 6.
	CBuilding* far = Read(hut, 50, 50);
	RegisterFromLevelFile(far);
	EXPECT_EQ(far->typeNumber, 2);
	EXPECT_EQ(far->working, 0) << "no network reaches it";

	CBuilding* dry = Read(mine, 30, 30);
	RegisterFromLevelFile(dry);
	EXPECT_EQ(dry->workState, 2) << "no resources under it: exhausted";
	EXPECT_EQ(dry->switchedOn, 0);

	CBuilding* foreign = Read(shed, 40, 20);
	// The real kind has to be saved in keptKind before 33 overwrites it. The shed has no power
	// demand, so it can work although no network is near.
	foreign->keptKind = foreign->buildingKind;
	foreign->buildingKind = 33;
	RegisterFromLevelFile(foreign);
	EXPECT_EQ(foreign->working, 1) << "another side's building that needs no power works";

	// Outside the level-file mode only the cells are marked: no second entry in the owner's list.
	const i32 listed = ListedBuildings();
	// Its number stays -1, because outside the level-file mode RegisterId does not enter it with
	// the owner.
	CBuilding* placedLater = Read(hut, 10, 10);
	placedLater->RegisterId();
	EXPECT_EQ(placedLater->typeNumber, -1);
	EXPECT_EQ(ListedBuildings(), listed);
	EXPECT_EQ(Occupancy(10, 10), 4u);
}

TEST_F(CBuildingLifeTest, RegisterIdReopensTheEntranceOfAWorkingPair)
{
	CBuilding* gate = Read(teleport, 20, 20);
	CBuilding* other = Read(teleport, 40, 20);
	// The link is set in one direction only, which is why the far end stays closed although both
	// teleports work.
	gate->SetLinkedBuilding(other);
	gate->working = other->working = 1;
	gate->RegisterId();
	EXPECT_TRUE(gate->HasOpenEntrance());
	EXPECT_FALSE(other->HasOpenEntrance()) << "the far end has no destination of its own";

	CBuilding* idle = Read(teleport, 20, 30);
	idle->SetLinkedBuilding(other);
	// Only the destination is stopped. The teleport itself works and has a link, so a closed
	// entrance can come from nothing but the far end.
	other->working = 0;
	idle->working = 1;
	idle->RegisterId();
	EXPECT_FALSE(idle->HasOpenEntrance()) << "its destination does not work";
}

TEST_F(CBuildingLifeTest, VisibilityIsRefreshedEvery30thCallOrWhenForced)
{
	CBuilding* building = Place(shed, 20, 20);
	// A second shed plays the effect, since only its visibility mask is looked at. The extra
	// reference belongs to the slot; the fixture's object list keeps its own.
	CBuilding* effect = Make(shed);
	effect->AddRef();
	building->effects[0].Reset(effect);
	building->hasEffects = 1;
	levelPlayer->visionMask = 0x5;
	building->visibilityMask = 0x2;
	building->visibleToPrevious = 0;
	building->effectVisibility = 0x2;
	// With 2 to start from, two calls count down to 0 and the third does the refresh.
	building->visibilityTicks = 2;

	building->StepVisibility(0);
	building->StepVisibility(0);
	EXPECT_EQ(building->visibilityTicks, 0);
	EXPECT_EQ(building->visibilityMask, 0x2) << "counting down leaves the masks";
	building->StepVisibility(0);
	EXPECT_EQ(building->visibilityTicks, 30);
	EXPECT_EQ(building->visibleToPrevious, 0x2);
	EXPECT_EQ(building->visibilityMask, 0x5);
	// The refresh moves the old mask 0x2 to visibleToPrevious and takes 0x5 from the owner; the
	// effects get 0x2 | 0x5 = 0x7.
	EXPECT_EQ(building->effectVisibility, 0x7);
	EXPECT_EQ(effect->visibilityMask, 0x7) << "the effects follow the union of both masks";

	levelPlayer->visionMask = 0x8;
	building->StepVisibility(1);
	EXPECT_EQ(building->visibilityTicks, 30) << "forced: at once, and the countdown starts again";
	EXPECT_EQ(building->visibilityMask, 0x8);
	// Only the last two masks are joined: 0x5 | 0x8 = 0xD, and the older 0x2 has dropped out.
	EXPECT_EQ(effect->visibilityMask, 0xD);

	building->AddVisibility(0x10);
	EXPECT_EQ(effect->visibilityMask, 0x1D) << "marking visible passes on to the effects too";
	// The shed is no real effect, so it leaves the slot before the fixture takes the building off
	// the map.
	building->effects[0].Reset();
}

TEST_F(CBuildingLifeTest, RemovedLevelTakesItsObjectsOutOfTheBuilding)
{
	// A second level in slot 1 gives the same player another level player, which becomes the owner
	// of the far unit.
	CLevelMap* second = new CLevelMap;
	second->x1 = 64;
	second->y1 = 64;
	ASSERT_EQ(AddLevel(second, 1, -1), 1);
	CLevelPlayer* elsewhere = player->levelPlayers[1];
	ASSERT_NE(elsewhere, nullptr);
	// Make would create it for the level player of slot 0, so it is created directly and entered
	// by hand in the list that TearDown releases.
	CWorldObject* farUnit = CreateObjectFromDefinition(shed, elsewhere, 0);
	ASSERT_NE(farUnit, nullptr);
	objects.push_back(farUnit);
	CBuilding* nearUnit = Make(shed);

	CBuilding* holder = Place(centre, 20, 20);
	// The slot takes over a reference without adding one, so it is added here first.
	auto hold = [](CRefHolder<CWorldObject>& slot, CWorldObject* object)
	{
		object->AddRef();
		slot.Reset(object);
	};
	hold(holder->heldObject, farUnit);
	holder->workState = 5;
	// In each list one entry stays and one goes, with the one to go last.
	holder->supplyTargets[0].resize(2);
	hold(holder->supplyTargets[0][0].unit, nearUnit);
	hold(holder->supplyTargets[0][1].unit, farUnit);
	// The first request has no supplier at all, and that must not count as lying on the removed
	// level. The second has a near unit but a far supplier.
	holder->supplyRequests.resize(2);
	hold(holder->supplyRequests[0].unit, nearUnit);
	hold(holder->supplyRequests[1].unit, nearUnit);
	hold(holder->supplyRequests[1].supplier, farUnit);
	holder->suppliers = new CObjectRefArray;
	for (CWorldObject* supplier : {static_cast<CWorldObject*>(nearUnit), farUnit})
	{
		supplier->AddRef();
		(void)holder->suppliers->Add(supplier);
	}

	// The argument is the slot number of the removed level. The level itself is still there, so
	// only the building's own clearing is tested.
	holder->OnLevelRemoved(1);
	EXPECT_EQ(holder->heldObject.Get(), nullptr);
	EXPECT_EQ(holder->workState, 0);
	ASSERT_EQ(holder->supplyTargets[0].size(), 1u);
	EXPECT_EQ(holder->supplyTargets[0][0].unit.Get(), nearUnit) << "what lies on the building's own level stays";
	ASSERT_EQ(holder->supplyRequests.size(), 1u) << "a pair goes when either of its objects lay there";
	EXPECT_EQ(holder->supplyRequests[0].supplier.Get(), nullptr);
	ASSERT_EQ(holder->suppliers->Count(), 1);
	EXPECT_EQ((*holder->suppliers)[0], nearUnit);
}

TEST_F(CBuildingLifeTest, RemovedSupplyCentreHandsItsUnitsOn)
{
	CSupplyRecorder recorder;
	CLevelPlayerListener* before = LevelPlayerListener;
	LevelPlayerListener = &recorder;
	// One unit for each of the two lists, so that a list left out, or handed on in the other
	// order, would show.
	CBuilding* served[2] = {Make(shed), Make(shed)};
	CBuilding* supply = Place(centre, 20, 20);
	for (i32 list = 0; list < 2; ++list)
	{
		supply->supplyTargets[list].resize(1);
		served[list]->AddRef();
		supply->supplyTargets[list][0].unit.Reset(served[list]);
	}
	supply->RemoveFromMap(0);
	// Put back before the first ASSERT: a failed one leaves the test, and the global would then
	// point to a recorder that no longer exists.
	LevelPlayerListener = before;
	ASSERT_EQ(recorder.handed.size(), 2u);
	EXPECT_EQ(recorder.handed[0], served[0]);
	EXPECT_EQ(recorder.handed[1], served[1]);
	EXPECT_TRUE(supply->supplyTargets[0].empty());
	EXPECT_TRUE(supply->supplyTargets[1].empty());
}

TEST_F(CBuildingLifeTest, DoorPassageIsOpenedFromTheEntranceTowardsTheExit)
{
	struct SCase
	{
		const char* what;
		i32 id;
		i32 level;
		std::vector<i32> open; ///< x of the cells of row 20 that get the passage bit
	};
	// With the exit at 23 the teleport opens 20 to 22. The tunnel's exit at 26 would allow 20 to
	// 25, but the limit of four cells ends it at 23. The factory uses the same door model as the
	// teleport, so its empty list comes from its kind and not from its anchors.
	const SCase cases[] = {
		{"teleport: stops before the exit cell", teleport, 0, {20, 21, 22}},
		{"tunnel entrance: at most four cells", tunnel, 0, {20, 21, 22, 23}},
		{"tunnel entrance below ground", tunnel, 1, {20, 21, 22, 23}},
		{"a factory keeps no door open", works, 0, {}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* building = Place(c.id, 20, 20, c.level);
		ASSERT_EQ(building->Level(), c.level);
		// Side 1 (east): the bit of passages along x on the building's level.
		const u32 passage = 1u << (5 + 4 * c.level);
		building->RemoveFootprint();
		// The range starts two cells before the building and ends one past the farther exit, so
		// bits set outside the passage are noticed too.
		for (i32 x = 18; x <= 27; ++x)
		{
			const bool expected = std::find(c.open.begin(), c.open.end(), x) != c.open.end();
			EXPECT_EQ((CellWords[CellIndex(x, 20)] & passage) != 0, expected) << "cell " << x;
		}
		building->RemoveFromMap(0);
		for (i32 x = 18; x <= 27; ++x)
		{
			// Clears bits 4 to 11, which include the passage bits tested on both levels (5 and 9),
			// because the next case uses the same cells.
			CellWords[CellIndex(x, 20)] &= ~0xFF0u;
		}
	}
}

TEST_F(CBuildingLifeTest, CarriedBuildingTakenOffTheMapFreesItsCellsAndAirSpace)
{
	CBuilding* carried = Make(shed);
	// This state marks both the cell and the air layer above it. The two ASSERTs make sure that
	// the marks were there, so the zeros after the removal mean something.
	carried->EnterCarriedState(CPosition{20 * 256 + 128, 20 * 256 + 128, 1024}, 64, 0);
	ASSERT_EQ(Occupancy(20, 20), 4u);
	ASSERT_NE(AirLayerGrid[CellIndex(20, 20)] & 0x8000, 0);
	carried->RemoveFromMap(0);
	EXPECT_EQ(Occupancy(20, 20), 0u);
	EXPECT_EQ(AirLayerGrid[CellIndex(20, 20)] & 0x8000, 0) << "nothing is in flight over the cell any more";
}

// Guards the fault where a building taken off the map left the passages around its cells closed: the terrain refresh
// of its removal ran while it still stood in the block lists, so it closed them again. A loaded game, whose cells are
// computed afresh, had them open and its units took other routes.
TEST_F(CBuildingLifeTest, BuildingTakenOffTheMapOpensItsCellsAgain)
{
	// The model's cell mask 0xCC00 has bits 15, 14, 11 and 10 set, which are the cells (0,0),
	// (1,0), (0,1) and (1,1).
	const i32 block = Define(10, "Block", 12, "Two");
	// Terrain updates must not be held back, since the refresh during the removal is what the test
	// looks at.
	level->mapFlags &= ~CLevelMap::eTerrainUpdatesHeld;
	ASSERT_EQ(level->UpdateTerrainRect(0, 0, 64, 64, 0), 1);
	// A copy of the whole grid with nothing built on it, to which every removal has to lead back.
	const std::vector<u32> open(CellWords, CellWords + GridCellCount);
	const struct
	{
		const char* what;
		i32 id;
	} cases[] = {{"one cell", shed}, {"two by two cells", block}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* building = Place(c.id, 20, 20);
		ASSERT_EQ(Occupancy(20, 20), 4u);
		// Bits 4 to 7 contain the surface passages; they must differ while the building stands, or
		// the comparison after the removal would prove nothing.
		ASSERT_NE(CellWords[CellIndex(20, 20)] & 0xF0u, open[CellIndex(20, 20)] & 0xF0u)
			<< "placed, it closes its cells";
		building->RemoveFromMap(0);
		// The area reaches at least four cells beyond the building on each side, and whole words
		// are compared, so changes left on neighbouring cells count as well.
		for (i32 y = 16; y < 26; ++y)
		{
			for (i32 x = 16; x < 26; ++x)
			{
				EXPECT_EQ(CellWords[CellIndex(x, y)], open[CellIndex(x, y)]) << "cell " << x << "," << y;
			}
		}
	}
}

TEST_F(CBuildingLifeTest, MovedBuildingTakesItsMarksAndGroundAlong)
{
	// Raises the ground only around the new place, so a height of 300 after the move can only come
	// from there.
	for (i32 y = 29; y <= 32; ++y)
	{
		for (i32 x = 29; x <= 32; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 300;
		}
	}
	CBuilding* building = Place(hut, 20, 20);
	const i32 listed = ListedBuildings();
	building->MoveToCell(30, 30, 0, 64);
	EXPECT_EQ(building->CellX(), 30);
	EXPECT_EQ(building->CellY(), 30);
	EXPECT_EQ(building->position.z, 300);
	EXPECT_EQ(Occupancy(20, 20), 0u);
	EXPECT_EQ(Occupancy(30, 30), 4u);
	EXPECT_EQ(building->typeNumber, 1) << "moving does not register it again";
	EXPECT_EQ(ListedBuildings(), listed);
}

// The attacked object only says that it was hit; the building answers with its owner's announcement of its kind.
TEST_F(CBuildingLifeTest, AnAttackedBuildingHasItsOwnerAnnounceTheAttackByItsKind)
{
	const i32 kind28 = Define(10, "Kind28", 28, "One");
	CAnnouncementRecorder recorder;
	struct SCase
	{
		const char* what;
		i32 definition;
		i32 x;
		i32 talk;
	};
	for (const SCase& c :
		 {SCase{"a factory", works, 10, 0}, SCase{"kind 28", kind28, 20, 2}, SCase{"any other building", hut, 30, 1}})
	{
		SCOPED_TRACE(c.what);
		// Emptied before the building is placed, so the comparison with a single entry also shows
		// that placing it announces nothing.
		recorder.talks.clear();
		CBuilding* building = Place(c.definition, c.x, 40);
		ASSERT_NE(building, nullptr);
		(void)building->Hit(nullptr, building->position, 0, 0, 0, nullptr, 1);
		EXPECT_EQ(recorder.talks, std::vector<i32>{c.talk});
	}
}

// A destroyed building counts for the side that destroyed it, except walls (kinds 20 to 23), kind 27 and a tunnel
// entrance on the tunnel level; an object that is no building never counts as one.
TEST_F(CBuildingLifeTest, DestroyedBuildingsCountExceptWallsKind27AndTunnelEntrancesBelow)
{
	struct SCase
	{
		const char* what;
		i32 kind;
		u16 z;
		i32 counted;
	};
	const SCase cases[] = {
		{"a hut", 12, 0, 1},
		{"the first wall kind", 20, 0, 0},
		{"the last wall kind", 23, 0, 0},
		{"kind 24 after the walls", 24, 0, 1},
		{"kind 27", 27, 0, 0},
		{"a tunnel entrance on the surface", 25, 0, 1},
		{"a tunnel entrance on the tunnel level", 25, 0x2000, 0},
	};
	// The owner's counter for buildings of its own player number. It runs on from case to case, so
	// each case compares the difference.
	const i32& destroyed =
		levelPlayer->statistics.words[CPlayerStatistics::eBuildingsDestroyed + (levelPlayer->playerNumber & 15)];
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* building = Make(Define(11, c.what, c.kind, "One"));
		ASSERT_NE(building, nullptr);
		// The building is never put on the grid; the count needs only a position. 0x1480 is the
		// centre of cell 20, and a z of 0x2000 puts it on the tunnel level.
		building->position = CPosition{0x1480, 0x1480, c.z};
		const i32 before = destroyed;
		CountDestroyedObject(levelPlayer, building);
		EXPECT_EQ(destroyed - before, c.counted);
	}
}

} // namespace

/** Guards the smoke and lights of anchors 36 and 37 that never showed, and effects left behind by a removed building.
 */
TEST_F(CBuildingLifeTest, AnchorEffectsRunWhileTheBuildingWorksAndDieOutWhenItGoes)
{
	std::vector<i32> values(33, 0);
	values[0] = 0x80401;
	values[7] = values[9] = values[11] = values[13] = -1;
	for (i32 phase = 0; phase < 3; ++phase)
	{
		values[static_cast<size_t>(CFollowingEffect::eWordPhaseDurations + phase)] = 4;
		values[static_cast<size_t>(CFollowingEffect::eWordParticleLifetimes + phase)] = 5;
	}
	values[CFollowingEffect::eWordEmissionInterval] = 2;
	const i32 smoke = ParameterDatabase.AddRecord(0x35, "Smoke", values.data(), 33, "One");
	// Anchor 36 belongs to effect slot 0 and anchor 37 to slot 1. Only the first is defined, 200
	// above the building's origin, so slot 1 has to stay empty.
	AddModel("Chimney", 0x8000, {{36, 0, 0, 200}}, 0);
	const i32 factoryId = Define(11, "Smoky", 12, "Chimney", {{CBuilding::eWordEffectDefinition, smoke}});
	// Gives null for an empty slot as well as for an object of another class.
	auto effectOf = [](CBuilding* building, i32 k)
	{ return dynamic_cast<CFollowingEffect*>(building->effects[k].Get()); };

	CBuilding* building = Place(factoryId, 20, 20);
	ASSERT_EQ(building->working, 1) << "it needs no power";
	CFollowingEffect* effect = effectOf(building, 0);
	ASSERT_NE(effect, nullptr) << "anchor 36";
	EXPECT_EQ(effectOf(building, 1), nullptr) << "the model has no anchor 37";
	EXPECT_EQ(building->hasEffects, 1);
	EXPECT_EQ(effect->position.x, building->position.x);
	EXPECT_EQ(effect->position.z, building->position.z + 200);
	EXPECT_EQ(effect->phase, 0) << "restarted when the building began to work";
	EXPECT_NE(effect->effectFlags & CFollowingEffect::eFlagRepeat, 0u);

	// The pointer is not fetched again between the steps: stopping and starting must hold and
	// restart this same effect, not replace it.
	building->SetWorking(0);
	EXPECT_EQ(effect->phase, CFollowingEffect::ePhaseHeld) << "held while the building does not work";
	building->SetWorking(1);
	EXPECT_EQ(effect->phase, 0);
	EXPECT_EQ(effect->effectFlags & CFollowingEffect::eFlagHold, 0u);

	// Removing the building empties its slot and gives up that reference, so the test takes its
	// own to be able to look at the effect afterwards; the holder releases it at the end.
	effect->AddRef();
	CRefHolder<CFollowingEffect> keep(effect);
	building->RemoveFromMap(0);
	EXPECT_EQ(effect->phase, CFollowingEffect::ePhaseDyingOut) << "it dies out with its building";
	EXPECT_EQ(building->effects[0].Get(), nullptr);
	// An effect that is dying out may still be on the map, and the fixture's object list does not
	// know it, so the test takes it off itself.
	if (effect->flags & CWorldObject::eFlagAttached)
	{
		effect->RemoveFromMap(0);
	}

	// The map editor shows no effects.
	const int mode = GameMode;
	// The editor mode is needed only while the building is placed, and it is put back before the
	// checks.
	GameMode = eModeEditor;
	CBuilding* edited = Place(factoryId, 30, 30);
	GameMode = mode;
	EXPECT_EQ(effectOf(edited, 0), nullptr);
	EXPECT_EQ(edited->hasEffects, 0);
}
