// Game ticks with 500 missiles in flight over a 128 x 128 level with 400 target units: each tick runs every missile's
// step (homing, straight, arc and ballistic flights with their collision tests), the impacts with their damage, impact
// explosions and shock waves, and the explosions' own ticks; every missile that ended is replaced by a new launch, so
// 500 stay in the air. Left out: the units' own ticks (the targets stand still) and the weapons that would fire.

#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "objects/Missile.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"
#include "world/SightCircles.h"

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 MissileCount = 500;
constexpr i32 TargetCount = 400;
constexpr i32 LevelSize = 128;
constexpr u16 BenchGround = 512;

class CMissileBenchWorld
{
public:
	CLevelMap map;
	CPlayer players[2];
	CLevelPlayer levelPlayers[2];
	std::vector<CActive*> targets;
	std::vector<CMissile*> missiles;
	std::vector<i32> ammo;
	u32 seed = 11;
	i32 launched = 0;

	CMissileBenchWorld()
	{
		ClearCellGrid();
		BuildSightCircles();
		SetGameRandomSeed(3);
		CModel* model = new CModel;
		model->Name = "MissileBenchModel";
		model->BoxHeights[0] = 64;
		model->Footprint = 0x8000;
		AddModelToCache(model);
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			GroundHeights[i] = BenchGround;
			TerrainHeights[i] = BenchGround;
		}
		map.x1 = LevelSize;
		map.y1 = LevelSize;
		LevelTable[0] = &map;
		CurrentLevel = &map;
		CurrentLevelRect = CCellRect{0, 0, LevelSize, LevelSize};
		for (i32 n = 0; n < 2; ++n)
		{
			players[n].number = n;
			players[n].ownBit = static_cast<u16>(1u << n);
			players[n].visionMask = players[n].ownBit;
			players[n].enemyMask = static_cast<u16>(1u << (1 - n));
			levelPlayers[n].player = &players[n];
			levelPlayers[n].playerNumber = n;
			levelPlayers[n].ownBit = players[n].ownBit;
			levelPlayers[n].levelMap = &map;
			levelPlayers[n].visionMask = players[n].visionMask;
			PlayerTable[n] = &players[n];
		}
		const i32 unit = DefineUnit();
		const i32 impact = DefineImpact();
		// Homing, straight, arc and ballistic flights; every fourth homing rocket with area damage of one cell.
		ammo = {DefineShot("BenchHoming", 6, impact, 0), DefineShot("BenchStraight", 13, impact, 0),
				DefineShot("BenchArc", 10, impact, 0), DefineShot("BenchBallistic", 7, impact, 0),
				DefineShot("BenchArea", 6, impact, 1)};
		for (i32 i = 0; i < TargetCount; ++i)
		{
			CActive* target = new CActive;
			if (!target->InitFromDefinition(unit))
			{
				target->Release();
				continue;
			}
			target->SetLevelPlayer(&levelPlayers[1]);
			target->Setup(-1);
			const i32 x = 8 + Next(LevelSize - 16);
			const i32 y = 8 + Next(LevelSize - 16);
			target->PlaceAtCell(x, y, 0, 0, 1);
			CPosition p = target->position;
			p.z = BenchGround;
			(void)target->SetPosition(p, 0, 0, 0, 3);
			SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
			targets.push_back(target);
		}
		while (static_cast<i32>(missiles.size()) < MissileCount)
		{
			Launch();
		}
	}

	~CMissileBenchWorld()
	{
		for (CMissile* missile : missiles)
		{
			missile->RemoveIfPlaced();
			missile->ReleaseReferences();
			missile->Release();
		}
		// Explosions and shock waves still on the map go with the level's objects.
		for (CActive* target : targets)
		{
			target->RemoveFromMap(0);
			target->Release();
		}
		map.Detach();
		ClearCellGrid();
		PlayerTable[0] = PlayerTable[1] = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		CurrentLevelRect = CCellRect{0, 0, 0, 0};
		ParameterDatabase.Clear();
		ClearModelCache();
	}

	i32 Next(i32 range)
	{
		seed = seed * 1103515245u + 12345u;
		return static_cast<i32>((seed >> 16) % static_cast<u32>(range));
	}

	/** A new missile from a random point 3-8 cells from a random target, aimed at it. */
	void Launch()
	{
		CActive* target = targets[static_cast<std::size_t>(Next(static_cast<i32>(targets.size())))];
		const i32 kind = launched++ % static_cast<i32>(ammo.size());
		CMissile* missile = dynamic_cast<CMissile*>(CWorldObject::CreateObjectForDefinition(ammo[kind]));
		if (!missile)
		{
			return;
		}
		missile->SetVisibilityMask(0xFFFF);
		missile->Launch(0, 0, nullptr, 255, 0);
		const i32 dx = (3 + Next(6)) * (Next(2) ? 256 : -256);
		const i32 dy = (Next(7) - 3) * 256;
		CPosition from = target->position;
		from.x = static_cast<u16>(std::clamp(from.x + dx, 256, (LevelSize - 1) * 256));
		from.y = static_cast<u16>(std::clamp(from.y + dy, 256, (LevelSize - 1) * 256));
		from.z = static_cast<u16>(BenchGround + 96);
		(void)missile->SetPosition(from, 0, kind == 2 ? 24 : 0, 0, 1);
		missile->SetTargetObject(target, 0);
		missiles.push_back(missile);
	}

	/** One tick of the level's objects; ended missiles are let go of and replaced. Answers how many ended. */
	i32 Tick()
	{
		++GameTickCounter;
		(void)map.Tick(1);
		i32 ended = 0;
		for (std::size_t i = 0; i < missiles.size();)
		{
			CMissile* missile = missiles[i];
			if (missile->flags & CWorldObject::eFlagOnGrid)
			{
				++i;
				continue;
			}
			missile->ReleaseReferences();
			missile->Release();
			missiles[i] = missiles.back();
			missiles.pop_back();
			++ended;
		}
		while (static_cast<i32>(missiles.size()) < MissileCount)
		{
			Launch();
		}
		return ended;
	}

private:
	static i32 DefineUnit()
	{
		i32 words[40] = {};
		words[0] = 0x101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 30000;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		return ParameterDatabase.AddRecord(0x7E, "MissileBenchUnit", words, 40, "MissileBenchModel");
	}

	static i32 DefineImpact()
	{
		i32 first = -1;
		for (i32 version = 0; version < 5; ++version)
		{
			i32 words[23] = {};
			words[0] = 0x20401;
			words[7] = words[9] = words[11] = words[13] = -1;
			words[21] = 6;
			const i32 id = ParameterDatabase.AddRecord(0x7D, version == 0 ? "BenchImpact" : "BenchImpactVersion", words,
													   23, "MissileBenchModel");
			first = version == 0 ? id : first;
		}
		return first;
	}

	static i32 DefineShot(const char* name, i32 type, i32 impact, i32 area)
	{
		i32 words[36] = {};
		words[0] = 0x10401;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[CMissile::eWordFlightType] = type;
		words[CMissile::eWordSpeed] = 48;
		words[CMissile::eWordRange] = 10;
		words[CMissile::eWordDamage] = 5;
		words[CMissile::eWordAreaDamage] = area;
		words[CMissile::eWordAreaRadius] = area;
		words[CMissile::eWordImpactExplosion] = impact;
		return ParameterDatabase.AddRecord(0x7C, name, words, 36, "MissileBenchModel");
	}
};

void BM_MissileTick(benchmark::State& state)
{
	CMissileBenchWorld world;
	i64 ended = 0;
	for (auto _ : state)
	{
		ended += world.Tick();
	}
	state.counters["endedPerTick"] =
		benchmark::Counter(static_cast<double>(ended) / static_cast<double>(std::max<i64>(state.iterations(), 1)));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MissileTick)->Unit(benchmark::kMicrosecond);
} // namespace
