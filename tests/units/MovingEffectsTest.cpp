// The effects that move with a ground unit and the track marks it leaves on dusty ground.
#include "MoveFixture.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "objects/ExplosionMarks.h"
#include "objects/FollowingEffect.h"
#include "objects/TrailRecord.h"

#include <algorithm>
#include <cstring>

class CMovingEffectsTest : public CMoveWorldTest
{
protected:
	i32 engine = -1, dust = -1, water = -1, idle = -1, track = -1;
	i32 smoker = -1, swimmer = -1;

	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		// A vehicle model with the engine, dust and water points (38 to 43).
		CModel* model = new CModel;
		model->Name = "SmokerModel";
		model->BoxHeights[0] = 64;
		for (CModelSlot& slot : model->Slots)
		{
			slot.x = static_cast<i16>(0x8000);
		}
		for (i32 s = 38; s <= 43; ++s)
		{
			model->Slots[s] = CModelSlot{static_cast<i16>(s - 40), 10, 0, 0, 0};
		}
		AddModelToCache(model);
		engine = Effect("EngineSmoke");
		dust = Effect("DustCloud");
		water = Effect("Spray");
		idle = Effect("Ripples");
		i32 mark[23] = {};
		mark[0] = 0x20401;
		mark[7] = mark[9] = mark[11] = mark[13] = -1;
		mark[21] = 5000;
		mark[eExplosionWordFlags] = eExplosionMarksBit2;
		track = ParameterDatabase.AddRecord(0x6A, "Track0", mark, 23, "TestModel");
		(void)ParameterDatabase.AddRecord(0x6A, "Track1", mark, 23, "TestModel");
		// Every land class costs the same, so the way runs straight along the row a test lays out.
		SMoverDefinition land;
		const i32 even[7] = {16, 16, 16, 16, 0, 0, 0};
		std::memcpy(land.stepTimes, even, sizeof(even));
		const i32 all[5] = {engine, dust, water, idle, track};
		std::memcpy(land.effects, all, sizeof(all));
		land.model = "SmokerModel";
		smoker = DefineMover("Smoker", land, 0x6B);
		SMoverDefinition boat = land;
		const i32 afloat[7] = {0, 0, 0, 0, 16, 16, 0};
		std::memcpy(boat.stepTimes, afloat, sizeof(afloat));
		boat.chassis = 2;
		swimmer = DefineMover("Swimmer", boat, 0x6D);
	}

	/** Rock on both sides of row @p y from @p x0 to @p x1, so that a unit keeps to the row. */
	static void Lane(i32 x0, i32 x1, i32 y)
	{
		for (i32 x = x0 - 1; x <= x1 + 1; ++x)
		{
			Rock(x, y - 1);
			Rock(x, y + 1);
		}
		Rock(x0 - 1, y);
		Rock(x1 + 1, y);
	}

	static i32 Effect(const char* name)
	{
		std::vector<i32> values(33, 0);
		values[0] = 0x80401;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[CFollowingEffect::eWordPhaseDurations] = 4;
		values[CFollowingEffect::eWordPhaseDurations + 1] = 4;
		values[CFollowingEffect::eWordPhaseDurations + 2] = 4;
		values[CFollowingEffect::eWordEmissionInterval] = 2;
		values[CFollowingEffect::eWordSpacing] = 64;
		return ParameterDatabase.AddRecord(0x69, name, values.data(), 33, "TestModel");
	}

	static i32 DefinitionOf(CWorldObject* effect) { return effect ? effect->definitionId : -2; }
	static void Ground(i32 x0, i32 x1, i32 y, u32 nibble)
	{
		for (i32 x = x0; x <= x1; ++x)
		{
			CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~0xFu) | nibble;
		}
	}
};

TEST_F(CMovingEffectsTest, EffectsFollowTheGroundAndStopWithTheUnit)
{
	// Plain ground, dust, plain ground again along one row.
	Ground(20, 23, 30, 0);
	Ground(24, 27, 30, 1);
	Ground(28, 31, 30, 0);
	Lane(20, 31, 30);
	BuildRegions();
	CMovingUnit* unit = Unit(smoker, 20, 30);
	unit->SetUnitCommandPoint(2, 31, 30, 0);
	bool engineSeen = false;
	bool dustSeen = false;
	for (i32 tick = 0; tick < 2000 && !(unit->unitState == 0 && unit->stepLeft == 0); ++tick)
	{
		Tick({unit});
		if (unit->effects[CMovingUnit::eEnginePair][0])
		{
			engineSeen = true;
			EXPECT_EQ(DefinitionOf(unit->effects[CMovingUnit::eEnginePair][0]), engine);
			EXPECT_EQ(DefinitionOf(unit->effects[CMovingUnit::eEnginePair][1]), engine) << "both points exist";
		}
		const bool dusty = (CellWords[CellIndex(unit->CellX(), unit->CellY())] & 15) == 1;
		const i32 ground = DefinitionOf(unit->effects[CMovingUnit::eGroundPair][0]);
		if (ground == dust)
		{
			dustSeen = true;
		}
		EXPECT_EQ(ground == dust, dusty) << "dust on dusty ground only, tick " << tick << " x " << unit->CellX();
	}
	ASSERT_EQ(unit->CellX(), 31);
	EXPECT_TRUE(engineSeen);
	EXPECT_TRUE(dustSeen);
	// Stopped on dry ground: no effect at all.
	EXPECT_EQ(unit->effects[CMovingUnit::eEnginePair][0], nullptr);
	EXPECT_EQ(unit->effects[CMovingUnit::eGroundPair][0], nullptr);
}

TEST_F(CMovingEffectsTest, AUnitOnWaterSpraysAndLeavesRipplesWhenItStops)
{
	Ground(20, 26, 50, 8);
	Lane(20, 26, 50);
	BuildRegions();
	CMovingUnit* unit = Unit(swimmer, 20, 50);
	unit->SetUnitCommandPoint(2, 26, 50, 0);
	Tick({unit});
	EXPECT_EQ(DefinitionOf(unit->effects[CMovingUnit::eGroundPair][0]), water) << "spray as it sets off on water";
	ASSERT_LE(RunUntilIdle({unit}, 2000), 2000);
	ASSERT_EQ(unit->CellX(), 26);
	// No engine; the ripples at the unit's own place (a single effect).
	EXPECT_EQ(unit->effects[CMovingUnit::eEnginePair][0], nullptr);
	CWorldObject* ripples = unit->effects[CMovingUnit::eGroundPair][0];
	EXPECT_EQ(DefinitionOf(ripples), idle);
	EXPECT_EQ(unit->effects[CMovingUnit::eGroundPair][1], nullptr);
	ASSERT_NE(ripples, nullptr);
	EXPECT_EQ(ripples->position.x, unit->position.x);

	// Taken off the map, the unit lets its effects die out.
	ripples->AddRef();
	unit->RemoveFromMap(0);
	EXPECT_EQ(unit->effects[CMovingUnit::eGroundPair][0], nullptr);
	EXPECT_EQ(static_cast<CFollowingEffect*>(ripples)->phase, CFollowingEffect::ePhaseDyingOut);
	ripples->Release();
}

TEST_F(CMovingEffectsTest, TracksAreLeftOnDustyCellsThatTakeThem)
{
	// The track marks mark bit 2 of their cell, which then takes no more tracks.
	Ground(40, 50, 40, 0);
	Ground(42, 43, 40, 1);
	Ground(44, 45, 40, 3);
	Lane(40, 50, 40);
	std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
	ExplosionMarkMap[CellIndex(44, 40)] = 4; // a cell that takes no tracks already
	BuildRegions();
	CMovingUnit* unit = Unit(smoker, 40, 40);
	unit->SetUnitCommandPoint(2, 50, 40, 0);
	ASSERT_LE(RunUntilIdle({unit}, 2000), 2000);
	ASSERT_EQ(unit->CellX(), 50);
	for (i32 x = 40; x <= 50; ++x)
	{
		const bool marked = x >= 42 && x <= 45;
		EXPECT_EQ((ExplosionMarkMap[CellIndex(x, 40)] & 4) != 0, marked) << "cell " << x;
	}
	std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
}

TEST_F(CMovingEffectsTest, TheEffectsOfAMovingUnitSurviveItsRecord)
{
	Ground(60, 70, 60, 1);
	Lane(60, 70, 60);
	BuildRegions();
	CMovingUnit* unit = Unit(smoker, 60, 60, -1); // no owner: the record holds the unit alone
	unit->SetUnitCommandPoint(2, 70, 60, 0);
	for (i32 tick = 0; tick < 40; ++tick)
	{
		Tick({unit});
	}
	ASSERT_NE(unit->effects[CMovingUnit::eEnginePair][0], nullptr);
	ASSERT_NE(unit->effects[CMovingUnit::eGroundPair][0], nullptr);
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	CMovingUnit* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	for (i32 pair = 0; pair < 2; ++pair)
	{
		for (i32 k = 0; k < 2; ++k)
		{
			SCOPED_TRACE(testing::Message() << "pair " << pair << " effect " << k);
			ASSERT_NE(loaded->effects[pair][k], nullptr);
			EXPECT_NE(loaded->effects[pair][k], unit->effects[pair][k]) << "a copy of its own";
			EXPECT_EQ(loaded->effects[pair][k]->definitionId, unit->effects[pair][k]->definitionId);
			EXPECT_EQ(loaded->effects[pair][k]->position.x, unit->effects[pair][k]->position.x);
		}
	}
	EXPECT_EQ(DefinitionOf(loaded->effects[CMovingUnit::eGroundPair][0]), dust);
	// The effects follow the unit they belong to: the copy lets them go before it goes.
	loaded->ReleaseReferences();
	EXPECT_EQ(loaded->effects[CMovingUnit::eEnginePair][0], nullptr);
	loaded->Release();
}

// An amphibian that tilts with the ground rides 32 below the water surface; its wake is laid on the surface behind it
// all along its way, not only where it set off.
TEST_F(CMovingEffectsTest, AnAmphibiansWakeLiesOnTheWaterBehindItAllAlongItsWay)
{
	std::vector<i32> values(33, 0);
	values[0] = 0x80401;
	values[7] = values[9] = values[11] = values[13] = -1;
	const i32 phases[3] = {20, 200, 20};
	for (i32 k = 0; k < 3; ++k)
	{
		values[static_cast<size_t>(CFollowingEffect::eWordPhaseDurations + k)] = phases[k];
		values[static_cast<size_t>(CFollowingEffect::eWordParticleLifetimes + k)] = 40;
	}
	values[CFollowingEffect::eWordEmissionInterval] = 4;
	values[CFollowingEffect::eWordSpacing] = 64;
	const i32 wake = ParameterDatabase.AddRecord(0x69, "Wake", values.data(), 33, "TestModel");
	// A body with its two stern points a third of a cell behind its middle, low on either side.
	CModel* body = new CModel;
	body->Name = "SternModel";
	body->BoxHeights[0] = 64;
	for (CModelSlot& slot : body->Slots)
	{
		slot.x = static_cast<i16>(0x8000);
	}
	body->Slots[42] = CModelSlot{-87, -30, 5, 0, 0};
	body->Slots[43] = CModelSlot{-87, 30, 5, 0, 0};
	AddModelToCache(body);
	SMoverDefinition amphibious;
	const i32 both[7] = {16, 16, 16, 16, 8, 8, 0};
	std::memcpy(amphibious.stepTimes, both, sizeof(both));
	amphibious.chassis = 1;
	amphibious.model = "SternModel";
	amphibious.groundFit = 1;
	amphibious.effects[2] = wake;
	const i32 amphibian = DefineMover("Amphibian", amphibious, 0x6E);
	// A lake floor at 1700 under water at 1900, the unit 32 below the surface.
	constexpr u16 Floor = 1700, Surface = 1900;
	Ground(19, 41, 50, 8);
	for (i32 y = 49; y <= 52; ++y)
	{
		for (i32 x = 18; x <= 43; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = Floor;
			WaterLayer[CellIndex(x, y)] = Surface;
		}
	}
	Lane(20, 40, 50);
	BuildRegions();
	CMovingUnit* unit = Unit(amphibian, 20, 50);
	ASSERT_EQ(unit->position.z & 0x1FFF, Surface - 32);
	unit->SetUnitCommandPoint(2, 40, 50, 0);
	i32 checked = 0;
	for (i32 tick = 0; tick < 2000 && unit->CellX() < 38; ++tick)
	{
		Tick({unit});
		for (CWorldObject* effect : unit->effects[CMovingUnit::eGroundPair])
		{
			if (effect)
			{
				(void)effect->Update(0);
			}
		}
		if (unit->CellX() < 24)
		{
			continue;
		}
		// Far from the start: a wake node within a cell and a half behind the stern, on the water.
		for (CWorldObject* held : unit->effects[CMovingUnit::eGroundPair])
		{
			ASSERT_NE(held, nullptr) << "tick " << tick;
			const CFollowingEffect* effect = static_cast<CFollowingEffect*>(held);
			EXPECT_EQ(effect->position.z & 0x1FFF, Surface) << "tick " << tick;
			i32 nearest = 0x7FFF;
			for (const CTrailRecord* node = effect->particles; node; node = node->next)
			{
				EXPECT_EQ(node->z & 0x1FFF, Surface) << "tick " << tick;
				EXPECT_LT(node->x, unit->position.x) << "behind the unit";
				nearest = std::min(nearest, unit->position.x - node->x);
			}
			EXPECT_LT(nearest, 384) << "tick " << tick << " at x " << unit->position.x;
			++checked;
		}
	}
	EXPECT_GT(checked, 100);
	for (i32 y = 49; y <= 52; ++y)
	{
		for (i32 x = 18; x <= 43; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 0;
			WaterLayer[CellIndex(x, y)] = 0;
		}
	}
}
