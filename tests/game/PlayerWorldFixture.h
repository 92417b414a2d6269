/** @file
 * A player on a small level with definitions of buildings and aircraft in the global database, for the tests of the
 * player's air transport, construction orders and tick. Delivery and transport aircraft are test doubles registered
 * under class ids of their own, so the tests see what the player asks of them.
 */
#pragma once

#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/OrderLinePlanner.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/Builder.h"
#include "units/DockingAircraft.h"
#include "units/LinkedAircraft.h"
#include "world/CellGrid.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

/** One StartDelivery call that a delivery aircraft double received. */
struct SDeliveryCall
{
	i32 cellX, cellY, direction, recordId;
	CWorldObject* target;
	i32 neighbours[4];
};

/** A delivery aircraft that answers a set number of aircraft and records each call. */
class CDeliveryAircraftDouble : public CLinkedAircraft
{
public:
	static constexpr u32 TypeId = 0x41040101;
	static CClassRegistration classRegistration;
	/** Aircraft the next deliveries answer (0 refuses). */
	static i32& Answer()
	{
		static i32 answer = 1;
		return answer;
	}
	static std::vector<SDeliveryCall>& Calls()
	{
		static std::vector<SDeliveryCall> calls;
		return calls;
	}
	u32 GetTypeId() const override { return TypeId; }
	i32 StartDelivery(i32 cellX, i32 cellY, i32 direction, i32 recordId, CWorldObject* target,
					  const i32 neighbours[4]) override
	{
		Calls().push_back(SDeliveryCall{
			cellX, cellY, direction, recordId, target, {neighbours[0], neighbours[1], neighbours[2], neighbours[3]}});
		return Answer();
	}
};
inline CClassRegistration CDeliveryAircraftDouble::classRegistration(CDeliveryAircraftDouble::TypeId,
																	 sizeof(CDeliveryAircraftDouble),
																	 CreateRegisteredObject<CDeliveryAircraftDouble>);

/** A transport aircraft that records the home each new aircraft is sent to. */
class CTransportAircraftDouble : public CDockingAircraft
{
public:
	static constexpr u32 TypeId = 0x42040101;
	static CClassRegistration classRegistration;
	static std::vector<CWorldObject*>& Homes()
	{
		static std::vector<CWorldObject*> homes;
		return homes;
	}
	u32 GetTypeId() const override { return TypeId; }
	void SetHomeBuilding(CWorldObject* building) override
	{
		Homes().push_back(building);
		CDockingAircraft::SetHomeBuilding(building);
	}
};
inline CClassRegistration CTransportAircraftDouble::classRegistration(CTransportAircraftDouble::TypeId,
																	  sizeof(CTransportAircraftDouble),
																	  CreateRegisteredObject<CTransportAircraftDouble>);

/**
 * Level 0 (cells 0..63 x 0..63) in slot 0 with player 0 (race 1, human) on it holding 10,000; the definitions:
 * a single-cell building "Hut" (cost 500, build time 300, kind 5), a four-cell building "Hall" (cost 900, build
 * time 100, kind 27), both delivered by the "Carrier" (speed 16); a store "Store" (kind 11, container capacity 40,
 * transport aircraft "Freighter"); an air base "Base" (kind 28, its aircraft "Freighter"); the "Freighter" (role 1,
 * a video every 10 unloadings).
 */
class CPlayerWorldFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ParameterDatabase.Clear();
		ClearCellGrid();
		std::memset(FogPlane, 0, sizeof(FogPlane));
		AddModel("Small", 0x8000);
		AddModel("Large", 0xCC00);
		carrier = AddDefinition(0x40, "Carrier", CDeliveryAircraftDouble::TypeId, "Small", {{31, 16}});
		freighter = AddDefinition(0x41, "Freighter", CTransportAircraftDouble::TypeId, "Small", {{33, 1}, {35, 10}});
		hut = AddDefinition(0x42, "Hut", 0x10101, "Small", {{4, 500}, {5, 300}, {31, 5}, {50, carrier}});
		hall = AddDefinition(0x43, "Hall", 0x10101, "Large", {{4, 900}, {5, 100}, {31, 27}, {50, carrier}});
		store = AddDefinition(0x44, "Store", 0x10101, "Small", {{31, 11}, {66, 40}, {68, freighter}});
		base = AddDefinition(0x45, "Base", 0x10101, "Small", {{31, 28}, {68, freighter}});
		level = new CLevelMap;
		level->x1 = 64;
		level->y1 = 64;
		player = new CPlayer;
		ASSERT_EQ(player->Setup(1, 1, 1, 1, "P"), 1);
		player->technologyRefresh = 0;
		PlayerTable[0] = player;
		ASSERT_EQ(AddLevel(level, 0, -1), 1);
		levelPlayer = player->levelPlayers[0];
		ASSERT_NE(levelPlayer, nullptr);
		levelPlayer->money = 10000;
		CDeliveryAircraftDouble::Answer() = 1;
		CDeliveryAircraftDouble::Calls().clear();
		CTransportAircraftDouble::Homes().clear();
		// Line orders take their cells as the program's start-up has them taken.
		OrderLinePlanner = &PlanOrderedLine;
	}
	void TearDown() override
	{
		for (CWorldObject* object : objects)
		{
			object->Release();
		}
		objects.clear();
		RemoveAllLevels();
		PlayerTable[0] = nullptr;
		delete player;
		ClearModelCache();
		ClearCellGrid();
		ParameterDatabase.Clear();
		std::memset(FogPlane, 0, sizeof(FogPlane));
		OrderLinePlanner = nullptr;
	}

	/** A model of height 64 covering the cells of @p footprint (4 x 4 cells, bit 15 - (x + 4 x row)). */
	static void AddModel(const char* name, u32 footprint)
	{
		CModel* model = new CModel;
		model->Name = name;
		model->BoxHeights[0] = 64;
		model->Footprint = footprint;
		AddModelToCache(model);
	}
	/** A definition of @p classId with the words an active object needs and @p words (index, value) on top. */
	static i32 AddDefinition(u16 table, const char* name, u32 classId, const char* model,
							 std::initializer_list<std::pair<i32, i32>> words)
	{
		i32 values[70] = {};
		values[0] = static_cast<i32>(classId);
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		values[68] = -1;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		return ParameterDatabase.AddRecord(table, name, values, 70, model);
	}
	/** A live object of definition @p id owned by @p owner (the level-player of slot 0 by default), kept by the
	 * fixture. */
	CWorldObject* Make(i32 id, CLevelPlayer* owner = nullptr)
	{
		CWorldObject* object = CreateObjectFromDefinition(id, owner ? owner : levelPlayer, 0);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		return object;
	}
	CBuilding* MakeBuilding(i32 id) { return static_cast<CBuilding*>(Make(id)); }
	void RunTicks(i32 n)
	{
		for (i32 i = 0; i < n; ++i)
		{
			player->Tick(0);
		}
	}

	i32 carrier = -1, freighter = -1, hut = -1, hall = -1, store = -1, base = -1;
	CLevelMap* level = nullptr;
	CPlayer* player = nullptr;
	CLevelPlayer* levelPlayer = nullptr;
	std::vector<CWorldObject*> objects;
};
