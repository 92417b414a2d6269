// Fuzz target: orders from peers, as a network turn delivers them, applied by the level players of a small level.
// Four players (0 and 1 allies, 2 their enemy, 3 neutral) each have two armed tanks and a building on a 64 x 64 level;
// the input is read as a sequence of orders, each queued on the level player of the player that sent it and applied
// at the next tick of every level player:
//
// | bytes | meaning |
// |---|---|
// | 1 | sending player (any value: the target takes it modulo 4) |
// | 2 | command kind (little-endian, any value) |
// | 4 | parameter bytes 0..3 |
// | 4 | integer parameter |
// | 4 | second and third integers (two bytes each, sign-extended) |
// | 1 | target object: an index into the objects of the level, 255 none |
// | 1 | unit count n (at most 8 taken) |
// | n | units: indices into the objects of the level |
//
// Afterwards the statistics snapshot is taken and the world is torn down, so every input starts from the same level.

#include "app/GameThread.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/SightCircles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int Players = 4;
constexpr size_t MaxUnitsPerOrder = 8;

i32 TankDefinition = -1;
i32 BuildingDefinition = -1;

/** A definition of 40 values of class @p classId in table @p table. */
i32 Define(u16 table, const char* name, u32 classId)
{
	i32 words[40] = {};
	words[0] = static_cast<i32>(classId);
	words[4] = 300;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	for (int i = 27; i < 31; ++i)
	{
		words[i] = 1;
	}
	return ParameterDatabase.AddRecord(table, name, words, 40, "FuzzModel");
}

/** What stays from one input to the next: the definitions, the model, the sight circles. */
void StartOnce()
{
	static bool started = false;
	if (started)
	{
		return;
	}
	started = true;
	// Programs link the class libraries whole; this target names the classes it makes.
	if (!CMovingUnit::classRegistration.create || !CBuilding::classRegistration.create ||
		!CPlatoon::classRegistration.create)
	{
		std::abort();
	}
	BuildSightCircles();
	CModel* model = new CModel;
	model->Name = "FuzzModel";
	model->BoxHeights[0] = 64;
	model->Footprint = 0x8000; // one cell
	AddModelToCache(model);
	// As at the program's end, the cache lets go of its models.
	std::atexit(&ClearModelCache);
	TankDefinition = Define(0x60, "FuzzTank", 0xc00101);
	BuildingDefinition = Define(0x61, "FuzzDepot", 0x10101);
	const i32 platoon = Define(0x62, "FuzzPlatoon", 0x20101);
	(void)Define(0x62, "FuzzPlatoon2", 0x20101);
	ParameterDatabase.SetSpecialUpdateId(6, platoon);
	ParameterDatabase.research.SetSize(2, -1, 1);
	ParameterDatabase.research[1].requirements.Add(0);
}

/** The small level of one input. */
struct CFuzzLevel
{
	CLevelMap* map = nullptr;
	CPlayer* players[Players] = {};
	std::vector<CWorldObject*> objects;

	CFuzzLevel()
	{
		ClearCellGrid();
		GameTickCounter = 6144;
		map = new CLevelMap;
		map->x1 = 64;
		map->y1 = 64;
		LevelTable[0] = map;
		CurrentLevel = map;
		const u16 allies[Players] = {0x0002, 0x0001, 0x0000, 0x0000};
		const u16 enemies[Players] = {0x0004, 0x0004, 0x0003, 0x0000};
		for (int n = 0; n < Players; ++n)
		{
			CPlayer* player = new CPlayer;
			(void)player->Setup(static_cast<u16>(1u << n), 1 + n % 3, 2, 0, "Fuzz");
			player->AddAllies(allies[n]);
			player->enemyMask = enemies[n];
			player->neutralMask = static_cast<u16>(0x000F & ~(allies[n] | enemies[n] | player->ownBit));
			players[n] = player;
			PlayerTable[n] = player;
			CLevelPlayer* levelPlayer = CLevelPlayer::CreateOnLevel(player, map, 0);
			levelPlayer->money = 1000;
			for (int k = 0; k < 3; ++k)
			{
				const bool building = k == 2;
				CWorldObject* object =
					CreateObjectFromDefinition(building ? BuildingDefinition : TankDefinition, levelPlayer, 1);
				if (!object)
				{
					continue;
				}
				object->PlaceAtCell(8 + 12 * n + 3 * k, 20 + 4 * k, 0, 0, 1);
				if (building)
				{
					levelPlayer->AddBuilding(object);
				}
				else
				{
					static_cast<CActive*>(object)->roleFlags = CActive::eRoleArmed;
					levelPlayer->AddUnit(object, 0, 0);
				}
				objects.push_back(object);
			}
		}
	}

	~CFuzzLevel()
	{
		for (CWorldObject* object : objects)
		{
			object->RemoveFromMap(0);
			object->ReleaseReferences();
			object->Release();
		}
		for (int n = 0; n < Players; ++n)
		{
			PlayerTable[n] = nullptr;
			delete players[n];
		}
		CurrentLevel = nullptr;
		LevelTable[0] = nullptr;
		delete map;
		ClearObjectIdTable();
		ResetObjectIds();
		ClearCellGrid();
	}

	CWorldObject* Object(u8 index) const { return index < objects.size() ? objects[index] : nullptr; }
};

/** Reads from the input; zeros past its end. */
struct CReader
{
	const uint8_t* data;
	size_t size;
	size_t at = 0;

	bool More() const { return at < size; }
	u8 Byte() { return at < size ? data[at++] : 0; }
	u16 Word() { return static_cast<u16>(Byte() | (Byte() << 8)); }
	i32 Int()
	{
		const u32 low = Word();
		return static_cast<i32>(low | (static_cast<u32>(Word()) << 16));
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	StartOnce();
	CFuzzLevel level;
	CReader in{data, size};
	while (in.More())
	{
		const int sender = in.Byte() % Players;
		CCommand* command = new CCommand(in.Word());
		command->cellX = in.Byte();
		command->cellY = in.Byte();
		command->cellLayer = in.Byte();
		command->cell2X = in.Byte();
		command->value = in.Int();
		command->definitionId1 = static_cast<i16>(in.Word());
		command->definitionId2 = static_cast<i16>(in.Word());
		command->SetTarget(level.Object(in.Byte()));
		CLazyList units;
		const size_t count = in.Byte();
		for (size_t i = 0; i < count; ++i)
		{
			CWorldObject* unit = level.Object(in.Byte());
			if (unit && i < MaxUnitsPerOrder)
			{
				unit->AddRef();
				units.Add(unit);
			}
		}
		level.players[sender]->levelPlayers[0]->QueueCommand(command, &units);
		command->Release();
		++GameTickCounter;
		for (CPlayer* player : level.players)
		{
			(void)player->levelPlayers[0]->Tick(0);
		}
	}
	for (CPlayer* player : level.players)
	{
		(void)player->levelPlayers[0]->TakeStatisticsSnapshot();
	}
	return 0;
}
