// A base on the sample level runs 5,000 ticks through the game tick: a factory producing without pause, a mine that
// refines what it digs, a mine that stores it, and a supply centre dispatching. Two runs give the same world, and a
// run saved and loaded half-way ends in the same world as one that ran straight through.
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/PlayerProfile.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "buildings/BuildingFixture.h"
#include "controller/GameController.h"
#include "databuilder/LevelData.h"
#include "game/PlayerStatistics.h"
#include "level/LevelFixture.h"
#include "world/GameRandom.h"
#include "world/UnitDesign.h"

#include <vector>

namespace
{
/** A unit the factory makes: it stands for a moving unit (which needs the script runtime) and steps out of the
 * factory as soon as it is let out. */
class CBaseRunUnit : public CActive
{
public:
	static constexpr u32 TypeId = 0x60000101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	void ExitBuilding(CActive* building, CWorldObject*) override
	{
		if (CBuilding* factory = dynamic_cast<CBuilding*>(building))
		{
			++released;
			factory->OnUnitReachedExit(this);
		}
	}
	/** Units let out of a factory since the count was last reset. */
	static inline i32 released = 0;
};
CClassRegistration CBaseRunUnit::classRegistration(CBaseRunUnit::TypeId, sizeof(CBaseRunUnit),
												   CreateRegisteredObject<CBaseRunUnit>);

/** The building fixture's definition helper, for a test that is not one of the building world's. */
struct SBaseDefinitions : CBuildingWorldTest
{
	using CBuildingWorldTest::Define;
};

int BaseSaveGuid(GUID& out)
{
	out = GUID{};
	out.Data1 = 0xBA5E;
	return 1;
}

void BaseSaveClock(u16 out[8])
{
	const u16 time[8] = {2026, 12, 15, 5, 0, 0, 0, 0};
	for (i32 i = 0; i < 8; ++i)
	{
		out[i] = time[i];
	}
}

/** Design number of the unit the factory builds. */
constexpr i32 BaseDesign = 7;
/** Price and production ticks of that unit. */
constexpr i32 UnitPrice = 1200;
constexpr i32 UnitTicks = 300;
/** Money the owner starts with. */
constexpr i32 StartMoney = 30000;

class CBaseRunTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		ASSERT_NE(&CGameController::classRegistration, nullptr);
		SetSaveGuidSource(&BaseSaveGuid);
		SetSaveClockSource(&BaseSaveClock);
		ResetPlayerProfile();
		ResourceUnitsPerLoad = 8;
		MoneyPerLoad = 250;
		const i32 race = PlayerTable[0]->race;
		i32 words[40] = {};
		words[0] = static_cast<i32>(CBaseRunUnit::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		chassis = ParameterDatabase.AddRecord(0x70, "BaseUnit", words, 40, "TestModel");
		factory = SBaseDefinitions::Define(0x71, "BaseFactory", 6, "TestModel", {}, race);
		refiningMine = SBaseDefinitions::Define(
			0x72, "BaseRefiningMine", 30, "TestModel",
			{{CBuilding::eWordExtractionInterval, 20}, {CBuilding::eWordRefiningTicks, 50}}, race);
		storingMine = SBaseDefinitions::Define(
			0x73, "BaseStoringMine", 31, "TestModel",
			{{CBuilding::eWordExtractionInterval, 30}, {CBuilding::eWordStoreCapacity, 1000}}, race);
		centre = SBaseDefinitions::Define(0x74, "BaseSupplyCentre", 8, "TestModel", {}, race);
	}
	void TearDown() override
	{
		WorldSemaphore.acquire();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		(void)DeleteGameController();
		GameMode = eModeStartUp;
		SetSaveGuidSource(nullptr);
		SetSaveClockSource(nullptr);
		CLevelFixture::TearDown();
	}

	/** The sample level from a fresh start with the base of the test built for player 0. */
	void StartBase()
	{
		TearDownSession();
		CBaseRunUnit::released = 0;
		MakeCustomGamePlayers();
		ResetObjectIds();
		SetGameRandomSeed(1);
		PlayerTable[0]->localFlag = 1;
		GameTickCounter = GameStartTick;
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
		GameController = new CGameController;
		owner = PlayerTable[0]->GetLevelPlayer(0);
		ASSERT_NE(owner, nullptr);
		GameController->SetLocalPlayer(owner);
		GameMode = eModeCustom;
		owner->money = StartMoney;
		CUnitDesign design;
		design.number = BaseDesign;
		design.chassis = chassis;
		design.totalCost = UnitPrice;
		design.totalTime = UnitTicks;
		PlayerTable[0]->technology.militaryDesigns.Add(design);

		const CLevelMap* map = LevelTable[0];
		ASSERT_NE(map, nullptr);
		// The sample level's field covers cells 14 to 19 in both directions.
		CBuilding* works = Build(factory, map->x0 + 24, map->y0 + 8);
		works->productionMode = 1;
		ASSERT_EQ(works->OrderProduction(BaseDesign, 1), 0);
		CBuilding* refining = Build(refiningMine, map->x0 + 14, map->y0 + 14);
		ASSERT_EQ(refining->workState, 1) << "it stands on the field and digs";
		CBuilding* storing = Build(storingMine, map->x0 + 19, map->y0 + 19);
		ASSERT_EQ(storing->workState, 1);
		CBuilding* supply = Build(centre, map->x0 + 24, map->y0 + 24);
		ASSERT_EQ(supply->working, 1);
		// A unit waiting for supplies and a supplier standing by: the centre looks for work every 41 ticks.
		CWorldObject* supplier = CreateObjectFromDefinition(chassis, owner, 1);
		CWorldObject* waiting = CreateObjectFromDefinition(chassis, owner, 1);
		ASSERT_NE(supplier, nullptr);
		ASSERT_NE(waiting, nullptr);
		(void)supplier->PlaceAtCell(map->x0 + 26, map->y0 + 24, 0, 0, 1);
		(void)waiting->PlaceAtCell(map->x0 + 30, map->y0 + 24, 0, 0, 1);
		supply->AddSupplier(supplier);
		(void)supply->FindSupplyTarget(waiting, -1, 1);
		supplier->Release();
		waiting->Release();
	}
	CBuilding* Build(i32 id, i32 x, i32 y)
	{
		CWorldObject* object = CreateObjectFromDefinition(id, owner, 1);
		EXPECT_NE(object, nullptr);
		CBuilding* building = static_cast<CBuilding*>(object);
		EXPECT_EQ(building->PlaceAtCell(x, y, 0, 64, 1), 1);
		object->Release();
		return building;
	}
	/** The building of definition @p id of the owner, or null. */
	CBuilding* Find(i32 id) const
	{
		CLazyList* list = *owner->GetBuildingListAddress();
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			if (entry->definitionId == id)
			{
				return static_cast<CBuilding*>(entry);
			}
		}
		return nullptr;
	}
	static void RunTicks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			(void)GameTick(0);
		}
	}
	static std::vector<u8> World()
	{
		std::vector<u8> bytes;
		EXPECT_EQ(WriteSessionState(bytes), 1);
		const u8* seed = reinterpret_cast<const u8*>(&GameRandomSeed);
		bytes.insert(bytes.end(), seed, seed + sizeof GameRandomSeed);
		return bytes;
	}
	static i32 Load(const char* name)
	{
		WorldSemaphore.acquire();
		const i32 result = LoadGame(name, 0);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return result;
	}

	i32 chassis = -1, factory = -1, refiningMine = -1, storingMine = -1, centre = -1;
	CLevelPlayer* owner = nullptr;
};
} // namespace

// Guards the fault where a loaded base went on differently: the ground that buildings levelled had its tiles and
// their diagonals chosen again on load, and the cells' passages and classes changed with them.
TEST_F(CBaseRunTest, ABaseRuns5000TicksTheSameEveryTimeAndAcrossASave)
{
	StartBase();
	RunTicks(5000);
	const std::vector<u8> first = World();
	owner = PlayerTable[0]->GetLevelPlayer(0);
	const CPlayerStatistics& statistics = owner->statistics;
	const i32 refined = statistics.words[CPlayerStatistics::eIncomeProduced];
	const i32 spent = statistics.words[CBuilding::ProductionMoneySlot];
	CBuilding* works = Find(factory);
	CBuilding* storing = Find(storingMine);
	ASSERT_NE(works, nullptr);
	ASSERT_NE(storing, nullptr);

	// The refining mine digs a load on every 20th tick, the first on tick 20, and refines each in 51 ticks: 5 a tick
	// for 50 ticks, then the next load. Refining never runs dry, so ticks 21 to 5,000 hold 97 whole loads and 33
	// paid ticks of the 98th; the other loads wait.
	CBuilding* refining = Find(refiningMine);
	ASSERT_NE(refining, nullptr);
	EXPECT_EQ(refined, 97 * 250 + 33 * 5);
	EXPECT_EQ(refining->refineTicks, 50 - 33);
	EXPECT_EQ(refining->refineBatches, 5000 / 20 - 97);
	// The storing mine keeps a load for each 30 ticks; its field is not the refining mine's.
	EXPECT_EQ(storing->stock, (5000 / 30) * 250);
	// A unit comes out every 303 ticks (300 of production, then the release, the way out and the next item take a
	// tick each): 16 units let out, and the 17th is being paid for.
	const i32 units = CBaseRunUnit::released;
	EXPECT_EQ(units, 16);
	EXPECT_EQ(works->currentProduction, BaseDesign);
	EXPECT_EQ(spent, units * UnitPrice + works->amountPaid);
	EXPECT_EQ(owner->money, StartMoney + refined - spent) << "refining brings in, production takes out";
	// The waiting unit needs nothing a supplier carries: it stays queued, and nothing was charged for it.
	CBuilding* supply = Find(centre);
	ASSERT_NE(supply, nullptr);
	ASSERT_EQ(supply->supplyTargets[0].size(), 1u);
	EXPECT_EQ(supply->supplyTargets[0][0].unit->GetTypeId(), CBaseRunUnit::TypeId);
	i32 total = 0;
	i32 idle = 0;
	supply->CountSuppliers(total, idle);
	EXPECT_EQ(total, 1);

	StartBase();
	RunTicks(5000);
	EXPECT_EQ(World(), first) << "a second run from the same start is the same world";

	StartBase();
	RunTicks(2500);
	ASSERT_EQ(SaveGame("000001.sav", "Base", 0), 1);
	SetGameRandomSeed(1);
	ASSERT_EQ(Load("000001.sav"), 1);
	RunTicks(2500);
	EXPECT_EQ(World(), first) << "saved and loaded half-way, it ends in the same world";
}
