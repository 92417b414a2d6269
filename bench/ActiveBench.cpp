// One game tick of 2,000 active objects: their per-tick update, the sighting pass of the 19th tick (in a new visibility
// period, as the game's ticks start one every 21 ticks), and one search for the nearest enemy each; and the
// nearest-enemy search when it finds nothing.

#include "app/GameThread.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ParameterDatabase.h"
#include "world/SightCircles.h"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 ObjectCount = 2000;
constexpr i32 PlayerCount = 4;

/** A whole map of 256 x 256 cells with four players (0 and 1 allied against 2 and 3) and 2,000 objects. */
class CBenchWorld
{
public:
	CLevelMap map;
	CPlayer players[PlayerCount];
	CLevelPlayer levelPlayers[PlayerCount];
	std::vector<CActive*> objects;

	CBenchWorld()
	{
		ClearCellGrid();
		BuildSightCircles();
		CModel* model = new CModel;
		model->Name = "BenchModel";
		AddModelToCache(model);
		i32 words[40] = {};
		words[0] = 0x101;
		words[7] = -1;
		words[9] = -1;
		words[11] = -1;
		words[13] = -1;
		words[14] = 200;
		words[15] = 1;
		words[17] = 100;
		words[18] = 100;
		words[21] = 6;
		words[23] = -1;
		words[25] = -1;
		const i32 definition = ParameterDatabase.AddRecord(0x7F, "BenchUnit", words, 40, "BenchModel");
		map.x1 = 256;
		map.y1 = 256;
		LevelTable[0] = &map;
		for (i32 n = 0; n < PlayerCount; ++n)
		{
			CPlayer& player = players[n];
			player.number = n;
			player.ownBit = static_cast<u16>(1u << n);
			player.visionMask = n < 2 ? 0x3 : 0xC;
			player.allyMask = static_cast<u16>(player.visionMask & ~player.ownBit);
			player.enemyMask = n < 2 ? 0xC : 0x3;
			levelPlayers[n].player = &player;
			levelPlayers[n].playerNumber = n;
			levelPlayers[n].levelMap = &map;
			levelPlayers[n].visionMask = player.visionMask;
			PlayerTable[n] = &player;
		}
		u32 seed = 7;
		auto next = [&seed](u32 range)
		{
			seed = seed * 1103515245u + 12345u;
			return static_cast<i32>((seed >> 16) % range);
		};
		for (i32 i = 0; i < ObjectCount; ++i)
		{
			CActive* object = new CActive;
			if (!object->InitFromDefinition(definition))
			{
				continue;
			}
			object->SetLevelPlayer(&levelPlayers[i % PlayerCount]);
			object->Setup(-1);
			object->PlaceAtCell(next(256), next(256), 0, 0, 1);
			objects.push_back(object);
		}
		// A first look around, so that the searches find what the sides see.
		for (CActive* object : objects)
		{
			object->UpdateMarks();
		}
	}

	~CBenchWorld()
	{
		for (CActive* object : objects)
		{
			object->RemoveFromMap(0);
			object->Release();
		}
		ClearCellGrid();
		for (i32 n = 0; n < PlayerCount; ++n)
		{
			PlayerTable[n] = nullptr;
		}
		LevelTable[0] = nullptr;
		ParameterDatabase.Clear();
		ClearModelCache();
	}

	/**
	 * A new visibility period for every object, as the level map starts one before the updates of its periodic tick:
	 * what the sides saw becomes the previous period's, so the next sighting pass tests its lines of sight again.
	 */
	void StartVisibilityPeriod()
	{
		for (CActive* object : objects)
		{
			object->StepVisibility(0);
		}
	}

	/** One nearest-enemy search within its sight for every object; answers how many found one. */
	i32 SearchNearestEnemies()
	{
		i32 found = 0;
		for (CActive* object : objects)
		{
			if (CWorldObject* enemy = object->FindNearestEnemy(6))
			{
				++found;
				enemy->Release();
			}
		}
		return found;
	}

	/** One tick: every object's Update with @p tickFlags and one nearest-enemy search within its sight. */
	i32 Tick(i32 tickFlags)
	{
		++GameTickCounter;
		for (CActive* object : objects)
		{
			object->Update(tickFlags);
		}
		return SearchNearestEnemies();
	}
};

void BM_ActiveTick(benchmark::State& state)
{
	CBenchWorld world;
	i32 found = 0;
	for (auto _ : state)
	{
		found = world.Tick(0);
		benchmark::DoNotOptimize(found);
	}
	state.counters["enemiesFound"] = found;
	state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_ActiveTick)->Unit(benchmark::kMicrosecond);

void BM_ActiveSightingTick(benchmark::State& state)
{
	CBenchWorld world;
	i32 found = 0;
	for (auto _ : state)
	{
		// The 19th tick: every object also clears the fog and looks for what its side does not see yet. The sides'
		// sightings belong to the period before, so every enemy in a circle gets its line-of-sight test again.
		world.StartVisibilityPeriod();
		found = world.Tick(1);
		benchmark::DoNotOptimize(found);
	}
	state.counters["enemiesFound"] = found;
	state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_ActiveSightingTick)->Unit(benchmark::kMicrosecond);

// The search's worst case: nothing to find. Two visibility periods have begun without a sighting pass, so every enemy
// in a circle is hidden from the searcher's side (a search takes what the side saw in this period or the one before):
// the search walks every block of its circle and looks at every enemy there, with no best distance to stop it early.
void BM_NearestEnemyNothingFound(benchmark::State& state)
{
	CBenchWorld world;
	world.StartVisibilityPeriod();
	world.StartVisibilityPeriod();
	i32 found = 0;
	for (auto _ : state)
	{
		found = world.SearchNearestEnemies();
		benchmark::DoNotOptimize(found);
	}
	state.counters["enemiesFound"] = found;
	state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_NearestEnemyNothingFound)->Unit(benchmark::kMicrosecond);
} // namespace
