/*
 * Drives placed buildings tick by tick and checks how map resources turn into loads, containers,
 * stock and money, and how power searches and destruction countdowns run. Seed fills the resource
 * layer and the level's total, Define and Place make a building, and Run raises the game tick and
 * updates it. Results are read from the building's fields, the resource layer and the level
 * player's money and statistics. Looped cases share that global state, so they reset it or compare
 * with a value taken beforehand. In workState, 0 is idle or waiting, 1 digging, 2 exhausted, 3
 * moving a container and 4 moving the miner door.
 */
#include "BuildingFixture.h"
#include "app/GameThread.h"
#include "game/PlayerStatistics.h"
#include "objects/PassiveObject.h"

namespace
{
/** Restores the two game-wide load settings a test changes. */
struct SLoadSettings
{
	// The initialisers copy the globals when the object is constructed, so it must exist before a
	// test writes to them.
	i32 units = ResourceUnitsPerLoad;
	i32 money = MoneyPerLoad;
	~SLoadSettings()
	{
		// Running in the destructor puts the values back even when a fatal assertion leaves the
		// test early.
		ResourceUnitsPerLoad = units;
		MoneyPerLoad = money;
	}
};

class CBuildingMiningTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		ResourceUnitsPerLoad = 8;
		MoneyPerLoad = 250;
		i32 crate[40] = {};
		crate[0] = 0x201;
		crate[7] = crate[9] = crate[11] = crate[13] = -1;
		crate[CMapObject::eWordFlags] = CPassiveObject::eFlagContainer;
		crateId = ParameterDatabase.AddRecord(20, "MiningCrate", crate, 40, "One");
		// Track 1 of the loading animation: three frames.
		CModel* model = new CModel;
		// Definitions that name "Loader" get this animated model; the container and dock tests
		// depend on its frames.
		model->Name = "Loader";
		model->Footprint = 0x8000;
		for (u32& word : model->FootprintWords)
		{
			word = 0x8000;
		}
		// The 3 goes into the upper 16 bits and the lower half stays 0. The animation tests below
		// therefore see frame 2 after two ticks and the end of the movement on the third.
		model->FrameCounts = 3u << 16;
		AddModelToCache(model);
	}

	/** Resources @p units at cell (@p x, @p y), counted in the level's total. */
	void Seed(i32 x, i32 y, i32 units)
	{
		// The cell is overwritten while the total is added to, so seed a cell once between clears.
		// The cell holds a u8: more than 255 units would be cut there but counted in full in the
		// total.
		ResourceLayer[CellIndex(x, y)] = static_cast<u8>(units);
		level->description.totalResources += units;
	}
	/** @p ticks building ticks of @p building, each one game tick. */
	static void Run(CBuilding* building, i32 ticks)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			// The counter moves before the update, so the building sees a new game tick each time.
			// Update must answer 1 here, which is why the tick that destroys a building is not run
			// through this helper.
			++GameTickCounter;
			EXPECT_EQ(building->Update(0), 1);
		}
	}

	// Constructed with the fixture, before SetUp changes the globals, so it holds the values from
	// before the test.
	SLoadSettings settings;
	i32 crateId = -1;
};

TEST_F(CBuildingMiningTest, MineDigsOneLoadEveryIntervalAndSearchesTheCellsAroundWhenOneRunsDry)
{
	struct SCase
	{
		const char* name;
		i32 unitsPerLoad;
		i32 units;
		i32 left;
	};
	const SCase cases[] = {
		{"whole load", 8, 20, 12},
		{"the last 5 units are one load", 8, 5, 0},
		{"units per load below 1 take one unit", 0, 20, 19},
		{"negative units per load take one unit", -4, 20, 19},
	};
	// Counts on through all cases and the later mine, giving each definition its own number.
	u16 table = 30;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		ResourceUnitsPerLoad = c.unitsPerLoad;
		std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
		// The total has to restart with the layer, because it is compared with what is left in the
		// single seeded cell.
		level->description.totalResources = 0;
		Seed(20, 20, c.units);
		const i32 mineId = Define(table++, "Mine", 9, "One", {{CBuilding::eWordExtractionInterval, 40}});
		CBuilding* mine = Place(mineId, 20, 20);
		ASSERT_EQ(mine->working, 1);
		ASSERT_EQ(mine->workState, 1);
		// With an interval of 40, the 39 ticks end just short of the dig and the single tick after
		// them triggers it.
		Run(mine, 39);
		EXPECT_EQ(ResourceLayer[CellIndex(20, 20)], c.units) << "no dig before the 40th tick";
		Run(mine, 1);
		EXPECT_EQ(ResourceLayer[CellIndex(20, 20)], c.left);
		EXPECT_EQ(level->description.totalResources, c.left);
		EXPECT_EQ(mine->workState, 0) << "without containers the load waits";
		// Frees the cell for the next case, which places its mine at the same spot.
		mine->RemoveFromMap(0);
	}

	// A dry cell: the search takes the first cell of the 7 x 7 around, column by column, and not a cell 4 away.
	ResourceUnitsPerLoad = 8;
	std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
	Seed(20, 20, 8);
	const i32 mineId = Define(table++, "Mine", 9, "One", {{CBuilding::eWordExtractionInterval, 5}});
	CBuilding* mine = Place(mineId, 20, 20);
	// Emptied only after placement, so the mine starts out digging and discovers the dry cell when
	// its interval ends.
	ResourceLayer[CellIndex(20, 20)] = 0;
	Seed(23, 17, 8);
	Seed(17, 23, 8);
	Seed(16, 20, 8);
	// Columns run from x = 17 to 23. Column 17 is searched down to y = 23 before column 23 is
	// reached, so (17, 23) wins; a row by row search would have met (23, 17) first.
	Run(mine, 5);
	EXPECT_EQ(mine->resourceCell.x, 17);
	EXPECT_EQ(mine->resourceCell.y, 23);
	EXPECT_EQ(mine->workState, 1);
	EXPECT_EQ(mine->workTicks, 5) << "the next dig comes a whole interval later";
	Run(mine, 5);
	EXPECT_EQ(ResourceLayer[CellIndex(17, 23)], 0);

	// Nothing left in reach: exhausted and switched off.
	ResourceLayer[CellIndex(23, 17)] = 0;
	// Both cells within reach are now 0, so the search started here finds nothing and the mine
	// goes to state 2.
	mine->ResumeMining();
	EXPECT_EQ(mine->workState, 2);
	EXPECT_EQ(mine->switchedOn, 0);
	EXPECT_EQ(ResourceLayer[CellIndex(16, 20)], 8) << "4 cells away is out of reach";
}

TEST_F(CBuildingMiningTest, ResourcesAroundAreCountedInWholeLoadsOfMoney)
{
	struct SCase
	{
		i32 unitsPerLoad;
		i32 units;
		i32 money;
	};
	// A started load counts as a whole one: 17 units at 8 a load are 3 loads, 3 * 250 = 750, while
	// 16 are exactly 2. A load size below 1 counts as 1, so 17 units are 17 loads.
	const SCase cases[] = {{8, 17, 750}, {8, 16, 500}, {8, 0, 0}, {0, 17, 17 * 250}, {-1, 3, 750}};
	const i32 mineId = Define(30, "Mine", 9, "One", {{CBuilding::eWordExtractionInterval, 40}});
	Seed(0, 0, 1); // keeps the mine at the map's corner from exhausting at once
	CBuilding* mine = Place(mineId, 0, 0);
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.units << " units, " << c.unitsPerLoad << " a load");
		// The same mine serves all cases, so the load size has to be read at the time of the call.
		ResourceUnitsPerLoad = c.unitsPerLoad;
		std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
		// Split over two cells at the edge of the reach; cells beyond it and off the map do not count.
		Seed(3, 3, c.units / 2);
		Seed(0, 3, c.units - c.units / 2);
		// One column past the reach of 3; counting it would add 200 units to every case.
		Seed(4, 0, 200);
		EXPECT_EQ(mine->GetResourcesAroundInMoney(), c.money);
	}
	// The last case's units still lie within reach, so the 0 comes from the state and not from an
	// empty layer.
	mine->workState = 2;
	EXPECT_EQ(mine->GetResourcesAround(), 0) << "an exhausted mine reports nothing";
}

TEST_F(CBuildingMiningTest, RefineryPaysEachQueuedLoadOverItsRefiningTicks)
{
	struct SCase
	{
		i32 refiningTicks;
		i32 perLoadTicks; ///< ticks one load takes
		i32 firstTickPay;
	};
	// 250 over 100 ticks: 2 a tick and the other 50 on the 101st; 0 refining ticks count as 1 (no division by
	// zero); over 300 ticks the step is 0 and the whole load is paid on the 301st.
	const SCase cases[] = {{100, 101, 2}, {0, 2, 250}, {-5, 2, 250}, {1, 2, 250}, {300, 301, 0}};
	u16 table = 30;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.refiningTicks << " refining ticks");
		const i32 refineryId =
			Define(table++, "Refinery", 10, "One", {{CBuilding::eWordRefiningTicks, c.refiningTicks}});
		CBuilding* refinery = Place(refineryId, 30, 30);
		ASSERT_EQ(refinery->working, 1);
		// Earlier cases have already paid into the same player, so only the difference is
		// compared.
		const i32 money = levelPlayer->money;
		const i32 refined = levelPlayer->statistics.words[1];
		refinery->BookLoads(3);
		EXPECT_EQ(refinery->refining, 1);
		Run(refinery, 1);
		EXPECT_EQ(levelPlayer->money - money, c.firstTickPay);
		Run(refinery, c.perLoadTicks - 1);
		EXPECT_EQ(levelPlayer->money - money, 250) << "one load by its last tick";
		EXPECT_EQ(refinery->refineBatches, 2);
		// One tick short of the end: at 101 ticks a load, three loads take 303 ticks, and after
		// 302 the refinery is still busy.
		Run(refinery, 2 * c.perLoadTicks - 1);
		EXPECT_EQ(refinery->refining, 1);
		Run(refinery, 1);
		EXPECT_EQ(refinery->refining, 0);
		EXPECT_EQ(levelPlayer->money - money, 750);
		EXPECT_EQ(levelPlayer->statistics.words[1] - refined, 750);
		refinery->RemoveFromMap(0);
	}
}

TEST_F(CBuildingMiningTest, ContainerMineFillsAContainerThatARefineryUnloadsAndRefines)
{
	Seed(40, 40, 16);
	const i32 mineId = Define(30, "Mine", 9, "Loader",
							  {{CBuilding::eWordExtractionInterval, 10},
							   {CBuilding::eWordEntranceFlags, 0x01},
							   {CBuilding::eWordContainerDefinition, crateId}});
	const i32 refineryId = Define(31, "Refinery", 10, "Loader",
								  {{CBuilding::eWordEntranceFlags, 0x01}, {CBuilding::eWordRefiningTicks, 10}});
	CBuilding* mine = Place(mineId, 40, 40);
	CBuilding* refinery = Place(refineryId, 44, 40);
	ASSERT_EQ(mine->workState, 1);

	Run(mine, 10);
	EXPECT_EQ(mine->workState, 3) << "the container rises";
	ASSERT_NE(mine->cargo[0], nullptr);
	EXPECT_EQ(mine->CanGiveContainer(), 0);
	// Two ticks bring the animation to its last frame, 2, but the state changes only on the tick
	// after that.
	Run(mine, 2);
	EXPECT_EQ(mine->animation[1], 2);
	EXPECT_EQ(mine->workState, 3);
	Run(mine, 1);
	EXPECT_EQ(mine->workState, 0);
	EXPECT_EQ(mine->CanGiveContainer(), 1);
	// Long enough for five more digs at an interval of 10, yet only the first 8 of the 16 units
	// are gone.
	Run(mine, 50);
	EXPECT_EQ(ResourceLayer[CellIndex(40, 40)], 8) << "a full mine waits for the pickup";

	CWorldObject* container = mine->GiveContainer();
	ASSERT_NE(container, nullptr);
	EXPECT_EQ(mine->workState, 1) << "the pickup sets the mine digging again";
	EXPECT_EQ(mine->workTicks, 10);

	const i32 money = levelPlayer->money;
	ASSERT_EQ(refinery->AcceptContainer(container), 1);
	// The test gives up the reference it got from GiveContainer only after the refinery has
	// accepted the container.
	container->Release();
	EXPECT_EQ(refinery->workState, 3);
	Run(refinery, 2);
	EXPECT_EQ(refinery->refining, 0) << "refining waits for the unloading animation";
	Run(refinery, 1);
	EXPECT_EQ(refinery->workState, 0);
	EXPECT_EQ(refinery->cargo[0], nullptr) << "the empty container is taken off";
	EXPECT_EQ(refinery->refining, 1);
	// 250 over 10 ticks is 25 a tick; the load is paid after ten and the eleventh ends the
	// refining.
	Run(refinery, 11);
	EXPECT_EQ(levelPlayer->money - money, 250);
	EXPECT_EQ(refinery->refining, 0);
}

TEST_F(CBuildingMiningTest, StoresCollectLoadsAndHandOutAtMostALoadSize)
{
	Seed(10, 10, 20);
	const i32 baseMineId = Define(30, "BaseMine", 31, "One",
								  {{CBuilding::eWordExtractionInterval, 1}, {CBuilding::eWordStoreCapacity, 250}});
	CBuilding* mine = Place(baseMineId, 10, 10);
	ASSERT_EQ(mine->workState, 1);
	const i32 income = levelPlayer->statistics.words[CPlayerStatistics::eIncomeTotal];
	// An interval of 1 gives one dig a tick. The stock reaches 750 although the store capacity is
	// 250, so digging is not stopped by that value.
	Run(mine, 3);
	EXPECT_EQ(mine->stock, 3 * 250) << "20 units: 8, 8 and the last 4 are three loads";
	EXPECT_EQ(levelPlayer->statistics.words[CPlayerStatistics::eIncomeTotal] - income, 0) << "stock is not money yet";
	EXPECT_EQ(mine->workState, 2) << "nothing left around";
	EXPECT_EQ(mine->switchedOn, 1) << "a mine with a base stays switched on";

	struct SCase
	{
		i32 stock;
		i32 taken;
		i32 left;
	};
	// The amount taken is the smaller of the stock and 250: 750 gives 250 and keeps 500, 180 is
	// handed out whole.
	const SCase cases[] = {{750, 250, 500}, {180, 180, 0}, {0, 0, 0}};
	for (const SCase& c : cases)
	{
		mine->stock = c.stock;
		// Set to a nonzero value so that the reset shows, even in the case where the stock is
		// empty and nothing is taken.
		mine->resourcesSent = 250;
		EXPECT_EQ(mine->TakeContainerLoad(), c.taken);
		EXPECT_EQ(mine->stock, c.left);
		EXPECT_EQ(mine->resourcesSent, 0);
	}
}

TEST_F(CBuildingMiningTest, BuildingWithoutPowerSearchesEvery81TicksOnlyWhileSwitchedOn)
{
	const i32 consumerId = Define(30, "Consumer", 12, "One", {{CBuilding::eWordPowerDemand, 5}});
	CBuilding* consumer = Place(consumerId, 50, 50);
	ASSERT_EQ(consumer->waitingForPower, 1);
	ASSERT_EQ(consumer->powerRetryTicks, 80);
	Run(consumer, 80);
	EXPECT_EQ(consumer->powerRetryTicks, 0) << "counted down, the search comes on the next tick";
	consumer->switchedOn = 0;
	// The countdown already stands at 0, so a search in these ticks would have set it back to 80.
	Run(consumer, 30);
	EXPECT_EQ(consumer->powerRetryTicks, 0) << "switched off: no search";
	consumer->switchedOn = 1;
	Run(consumer, 1);
	EXPECT_EQ(consumer->powerRetryTicks, 80) << "the failed search starts a new countdown";

	// Power comes: the next search succeeds and ends the waiting.
	const i32 plantId = Define(
		31, "Plant", 1, "One",
		{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
	(void)Place(plantId, 51, 50);
	// A full countdown of 80 ticks and the search on the one after it.
	Run(consumer, 81);
	EXPECT_EQ(consumer->waitingForPower, 0);
	EXPECT_EQ(consumer->working, 1);
}

TEST_F(CBuildingMiningTest, RefiningMineRefinesEachDigAndSwitchesOffOnceTheLastLoadIsPaid)
{
	Seed(10, 10, 12);
	const i32 mineId = Define(30, "RefiningMine", 30, "One",
							  {{CBuilding::eWordExtractionInterval, 3}, {CBuilding::eWordRefiningTicks, 4}});
	CBuilding* mine = Place(mineId, 10, 10);
	ASSERT_EQ(mine->workState, 1);
	const i32 money = levelPlayer->money;
	Run(mine, 3);
	EXPECT_EQ(mine->refining, 1);
	EXPECT_EQ(mine->refineBatches, 1);
	Run(mine, 3);
	EXPECT_EQ(mine->workState, 2) << "12 units: 8 and the last 4";
	EXPECT_EQ(mine->refineBatches, 2) << "the second load joins the one being refined";
	EXPECT_EQ(mine->switchedOn, 1) << "on until its loads are refined";
	// 250 over 4 ticks: 62 a tick and 2 on the 5th, for each load.
	Run(mine, 6);
	// Twelve ticks have run. The first load was paid on ticks 4 to 8 and the second began on tick
	// 9, so it has had four steps of 62 and lacks its last 2.
	EXPECT_EQ(mine->switchedOn, 1);
	EXPECT_EQ(mine->refining, 1);
	EXPECT_EQ(levelPlayer->money - money, 250 + 4 * 62);
	Run(mine, 1);
	EXPECT_EQ(levelPlayer->money - money, 500);
	EXPECT_EQ(mine->refining, 0);
	EXPECT_EQ(mine->switchedOn, 0);
}

TEST_F(CBuildingMiningTest, TransportBaseCreditsAContainerOnlyWhileTheOwnerSendsToBase)
{
	const i32 baseId =
		Define(30, "Base", 11, "Loader", {{CBuilding::eWordEntranceFlags, 0x21}, {CBuilding::eWordStoreCapacity, 500}});
	CBuilding* base = Place(baseId, 10, 10);
	ASSERT_EQ(base->working, 1);
	// Must be off before the load is booked, so that the container arrives but its unloading
	// cannot begin.
	levelPlayer->sendingToBase = 0;
	base->BookLoads(1);
	ASSERT_EQ(base->workState, 3);
	Run(base, 20);
	EXPECT_EQ(base->animation[1], 0) << "the unloading waits";
	EXPECT_EQ(base->stock, 0);
	levelPlayer->sendingToBase = 1;
	Run(base, 2);
	EXPECT_EQ(base->stock, 0);
	Run(base, 1);
	EXPECT_EQ(base->stock, 250);
	EXPECT_EQ(base->workState, 0);

	// The miner dock: from closed, the door opens over the track's frames while a miner holds the dock, and closes
	// after.
	base->animation[1] = 0;
	base->SetMinerMark(1);
	ASSERT_EQ(base->workState, 4);
	// The argument selects the question: 1 asks whether the door is open, 2 whether it is closed.
	EXPECT_EQ(base->IsReadyForMiner(1), 0);
	Run(base, 2);
	EXPECT_EQ(base->animation[1], 2);
	EXPECT_EQ(base->IsReadyForMiner(1), 1);
	Run(base, 1);
	EXPECT_EQ(base->workState, 0);
	base->SetMinerMark(0);
	// Closing takes as long as opening: the end frame after two ticks, state 0 on the third.
	Run(base, 2);
	EXPECT_EQ(base->IsReadyForMiner(2), 1) << "closed";
	Run(base, 1);
	EXPECT_EQ(base->workState, 0);
}

TEST_F(CBuildingMiningTest, DestructionCountdownEndsWithTheBuildingHittingItself)
{
	struct SCase
	{
		const char* name;
		u8 flags;
		i32 kind;
		i32 counted;
	};
	// Modules and the laser-wall tower are not counted as destroyed by their own player.
	const SCase cases[] = {{"autodestruction", CBuilding::eAutodestruction, 12, 1},
						   {"chain destruction", CBuilding::eChainDestruction, 12, 1},
						   {"module", CBuilding::eChainDestruction, 20, 0},
						   {"laser-wall tower", CBuilding::eAutodestruction, 27, 0}};
	u16 table = 30;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		const i32 id = Define(table, "Doomed", c.kind, "One");
		// Tables 30 to 33 give x = 10, 12, 14 and 16, which keeps the buildings apart.
		CBuilding* building = Place(id, 2 * table - 50, 10);
		++table;
		// A reference, so it follows later changes. The low four bits of the player number pick
		// the entry, here the owner's own.
		i32& destroyedByOwn =
			levelPlayer->statistics.words[CPlayerStatistics::eBuildingsDestroyed + (levelPlayer->playerNumber & 15)];
		const i32 destroyedBefore = destroyedByOwn;
		building->destructionFlags = c.flags;
		building->destructionTicks = 3;
		Run(building, 3);
		EXPECT_NE(building->flags & CWorldObject::eFlagOnGrid, 0u) << "still counting";
		++GameTickCounter;
		// The fourth tick, after a countdown of 3, destroys the building; Update answers 0 for a
		// building that is gone.
		EXPECT_EQ(building->Update(0), 0);
		EXPECT_EQ(building->flags & CWorldObject::eFlagOnGrid, 0u) << "off the map";
		EXPECT_EQ(building->hitPoints, 0) << "destroyed by its own hit";
		EXPECT_EQ(destroyedByOwn - destroyedBefore, c.counted);
	}
}
} // namespace
