// One game tick of 2,000 active objects: their per-tick update, the sighting pass of the 19th tick, and one search for
// the nearest enemy each.

#include "app/GameThread.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "level/CellGrid.h"
#include "level/LevelMap.h"
#include "world/Active.h"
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
		model->name = "BenchModel";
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

	/** One tick: every object's Update with @p tickFlags and one nearest-enemy search within its sight. */
	i32 Tick(i32 tickFlags)
	{
		i32 found = 0;
		++GameTickCounter;
		for (CActive* object : objects)
		{
			object->Update(tickFlags);
			if (CWorldObject* enemy = object->FindNearestEnemy(6))
			{
				++found;
				enemy->Release();
			}
		}
		return found;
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
		// The 19th tick: every object also clears the fog and looks for what its side does not see yet.
		found = world.Tick(1);
		benchmark::DoNotOptimize(found);
	}
	state.counters["enemiesFound"] = found;
	state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_ActiveSightingTick)->Unit(benchmark::kMicrosecond);
} // namespace
